/*
 * Drives a four-page wizard that turns one month's wages into documents, either internal documents
 * or receivables and payables, depending on the batch kind. The window collects the period and
 * options and leaves the work to m_batch, which reports its progress back through Start, Step and
 * Finish. Next on the settings page runs the batch into work tables, copies them to the grids and
 * goes to the problems page or, when there are none, to the documents. m_run and m_built keep the
 * outcome for the buttons; the documents are written when the last page is finished.
 */
#include "payroll/forms/QFMPruv.h"

#include "company/forms/QFFirmaNastaveni.h"
#include "data/QboAccessRights.h"
#include "documents/data/DataModC.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/DataModM.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/forms/QFSestavy.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

QPointer<TfmMPrenosPZ> fmMPrenosPZ;
QPointer<TfmMZauctovani> fmMZauctovani;

namespace {

const QString kPeriodText = u"Zadejte období za které chcete zpracovat přenos měsíčních mezd"_s;
const QString kOutsidePeriod =
    u"Zpracovávané období v Nastavení firmy, záložka Zpracovávané období neodpovídá období, pro které chcete "
    u"zpracovat měsíční mzdy"_s;

// The label of a field by the field descriptions of the documents' tables,
// else the field's name.
QString FieldLabel(documents::TdmC& module, TBatchKind kind, const QString& field)
{
    if (kind == TBatchKind::Posting && field == u"Castka"_s)
        return u"Částka"_s;
    // For postings the internal documents are asked first and taPZ second. An empty label counts
    // as none, so the search goes on to the next table and ends at the bare field name.
    for (const TFTable* table : kind == TBatchKind::Posting
                                    ? std::vector<const TFTable*>{&module.taIntDokl, &module.taPZ}
                                    : std::vector<const TFTable*>{&module.taPZ})
        if (const dataset::TField* f = table->FindField(field))
            if (!f->DisplayLabel().isEmpty())
                return f->DisplayLabel();
    return field;
}

}  // namespace

// One class serves both kinds; the kind decides the texts, the extra check box and, through
// m_batch, the caption and the rights. The pages must be added in the order 0 to 3, since
// PageIndex is used as the index in Notebook1.
TfmMPruv::TfmMPruv(TBatchKind kind, TdmM& payroll, documents::TdmC& documents, QWidget* parent)
    : TfmAbsMdiPruv(parent), m_documents(documents), m_batch(payroll, documents, reports::ReportWorkDatabase(), kind)
{
    setWindowTitle(m_batch.Caption());
    LastPage = 3;
    // The grid print binds its rows to the dataset by its name.
    taDavka.SetName(u"taDavka"_s);
    auto* main = new QVBoxLayout(paMain);
    Notebook1 = new QStackedWidget(paMain);
    main->addWidget(Notebook1);

    // 0: the period and the grouping.
    auto* paObdobi = new QWidget(Notebook1);
    {
        auto* l = new QGridLayout(paObdobi);
        l->addWidget(new QLabel(kind == TBatchKind::Posting
                                    ? u"Průvodce zaúčtuje měsíční mzdy zadaného období do interních dokladů."_s
                                    : u"Průvodce přenese měsíční mzdy zadaného období do pohledávek a závazků."_s,
                                paObdobi),
                     0, 0, 1, 4);
        auto* laMesic = new QLabel(u"&Měsíc"_s, paObdobi);
        l->addWidget(laMesic, 1, 0);
        feMesic = new QLineEdit(paObdobi);
        laMesic->setBuddy(feMesic);
        feMesic->setObjectName(u"feMesic"_s);
        feMesic->setValidator(new QIntValidator(0, 99, feMesic));
        l->addWidget(feMesic, 1, 1);
        auto* laRok = new QLabel(u"&Rok"_s, paObdobi);
        l->addWidget(laRok, 1, 2);
        feRok = new QLineEdit(paObdobi);
        laRok->setBuddy(feRok);
        feRok->setObjectName(u"feRok"_s);
        feRok->setValidator(new QIntValidator(0, 9999, feRok));
        l->addWidget(feRok, 1, 3);
        l->addWidget(new QLabel(u"Doklady seskupit také podle:"_s, paObdobi), 2, 0, 1, 4);
        fchkStred = new QCheckBox(u"střediska"_s, paObdobi);
        fchkVykony = new QCheckBox(u"výkony"_s, paObdobi);
        fchkZakaz = new QCheckBox(u"zakázky"_s, paObdobi);
        fchkStred->setObjectName(u"fchkStred"_s);
        fchkVykony->setObjectName(u"fchkVykony"_s);
        fchkZakaz->setObjectName(u"fchkZakaz"_s);
        l->addWidget(fchkStred, 3, 1);
        l->addWidget(fchkVykony, 4, 1);
        l->addWidget(fchkZakaz, 5, 1);
        // The posting wizard goes without this box, so code that reads or stores the boxes tests
        // the pointer first.
        if (kind == TBatchKind::TransferPZ) {
            fchkSumMzHot = new QCheckBox(u"kumulovat mzdy vyplácené v hotovosti"_s, paObdobi);
            fchkSumMzHot->setObjectName(u"fchkSumMzHot"_s);
            l->addWidget(fchkSumMzHot, 6, 1, 1, 3);
        }
        laChyba = new QLabel(paObdobi);
        laChyba->setWordWrap(true);
        laChyba->setStyleSheet(u"color: red"_s);
        laChyba->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->addWidget(laChyba, 7, 0, 1, 4);
        l->setRowStretch(7, 1);
        for (QLineEdit* e : {feMesic, feRok})
            connect(e, &QLineEdit::textChanged, this, [this] { CheckPeriod(); });
    }
    Notebook1->addWidget(paObdobi);

    // 1: the settings and the run.
    auto* paNastaveni = new QWidget(Notebook1);
    {
        auto* l = new QGridLayout(paNastaveni);
        auto* laUvod = new QLabel(
            u"Před zpracováním zkontrolujte nastavení firmy a kontrolní sestavy mezd. "
            u"Tlačítkem Další se vytvoří dávka dokladů."_s,
            paNastaveni);
        laUvod->setWordWrap(true);
        l->addWidget(laUvod, 0, 0, 1, 2);
        btPreviewUO = new QPushButton(u"Sestavy &kontrol"_s, paNastaveni);
        btPar = new QPushButton(u"Nastavení firmy"_s, paNastaveni);
        l->addWidget(btPreviewUO, 1, 0);
        l->addWidget(btPar, 1, 1);
        laChybaDR = new QLabel(paNastaveni);
        laChybaDR->setWordWrap(true);
        laChybaDR->setStyleSheet(u"color: red"_s);
        laChybaDR->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->addWidget(laChybaDR, 2, 0, 1, 2);
        pbZpracovani = new QProgressBar(paNastaveni);
        l->addWidget(pbZpracovani, 3, 0, 1, 2);
        // The settings' messages take the room left.
        l->setRowStretch(2, 1);
        connect(btPreviewUO, &QPushButton::clicked, this, [this] { btPreviewUOClick(); });
        connect(btPar, &QPushButton::clicked, this, [this] { btParClick(); });
    }
    Notebook1->addWidget(paNastaveni);

    // 2: the problems of the batch.
    auto* paChyby = new QWidget(Notebook1);
    {
        auto* l = new QVBoxLayout(paChyby);
        laChyby = new QLabel(paChyby);
        laChyby->setWordWrap(true);
        l->addWidget(laChyby);
        grChyby = new QTableWidget(paChyby);
        grChyby->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(grChyby);
        btReportChyb = new QPushButton(u"Chyby v dávce"_s, paChyby);
        l->addWidget(btReportChyb, 0, Qt::AlignRight);
        connect(btReportChyb, &QPushButton::clicked, this, [this] { btReportChybClick(); });
    }
    Notebook1->addWidget(paChyby);

    // 3: the batch.
    auto* paDavka = new QWidget(Notebook1);
    {
        auto* l = new QVBoxLayout(paDavka);
        l->addWidget(new QLabel(u"Doklady, které budou vytvořeny. Tlačítkem Dokončit se zapíší."_s, paDavka));
        FDBGrid1 = new QTableWidget(paDavka);
        FDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(FDBGrid1);
        FDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(FDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QMenu menu(FDBGrid1);
            menu.addAction(u"Opis dokladů"_s, this, [this] { miOpisClick(); });
            menu.exec(FDBGrid1->viewport()->mapToGlobal(at));
        });
    }
    Notebook1->addWidget(paDavka);
}

TfmMPruv::~TfmMPruv()
{
    if (taDavka.Active())
        taDavka.Close();
}

void TfmMPruv::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(m_batch.RightsEntity()); }

// Object names serve as keys, so renaming a field loses its stored value. Month and year fall back
// to those of one shifted date: on 15 January 2024 that gives 12 and 2023, the year going down
// together with the month.
void TfmMPruv::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdiPruv::ReadSettings(ini);
    const QString section = GetIniSection();
    for (QCheckBox* box : {fchkStred, fchkVykony, fchkZakaz, fchkSumMzHot})
        if (box)
            box->setChecked(ini.ReadBool(section, box->objectName(), false));
    const QDate previous = QDate::currentDate().addMonths(-1);
    feMesic->setText(QString::number(ini.ReadInteger(section, feMesic->objectName(), previous.month())));
    feRok->setText(QString::number(ini.ReadInteger(section, feRok->objectName(), previous.year())));
}

void TfmMPruv::WriteSettings(TExIniFile& ini)
{
    TfmAbsMdiPruv::WriteSettings(ini);
    const QString section = GetIniSection();
    for (QCheckBox* box : {fchkStred, fchkVykony, fchkZakaz, fchkSumMzHot})
        if (box)
            ini.WriteBool(section, box->objectName(), box->isChecked());
    ini.WriteInteger(section, feMesic->objectName(), feMesic->text().toInt());
    ini.WriteInteger(section, feRok->objectName(), feRok->text().toInt());
}

// Read afresh from the first page by each step that needs it. Empty or unreadable numbers become
// 0, but CheckPeriod keeps Next disabled for such a period.
TBatchOptions TfmMPruv::Options() const
{
    TBatchOptions o;
    o.Mesic = feMesic->text().toInt();
    o.Rok = feRok->text().toInt();
    o.Stred = fchkStred->isChecked();
    o.Vykony = fchkVykony->isChecked();
    o.Zakaz = fchkZakaz->isChecked();
    o.SumMzHot = fchkSumMzHot && fchkSumMzHot->isChecked();
    return o;
}

// The previous month is filled in just when both fields are empty, so a period from the settings
// or an earlier run stays.
void TfmMPruv::StartWizard()
{
    if (feMesic->text().isEmpty() && feRok->text().isEmpty()) {
        const QDate previous = QDate::currentDate().addMonths(-1);
        feMesic->setText(QString::number(previous.month()));
        feRok->setText(QString::number(previous.year()));
    }
    TfmAbsMdiPruv::StartWizard();
    // The start leaves one page; the wizard has four.
    LastPage = 3;
    UpdateButtons();
}

void TfmMPruv::ShowPage() { Notebook1->setCurrentIndex(std::clamp(PageIndex, 0, 3)); }

// Sets the state of Next, so it does nothing off the first page, where UpdateButtons applies other
// conditions. The numbers are tested before a QDate is made of them: 5 and 2024 ask the ledger
// about 1.5.2024, while a year of 1900 or less gives the first text. Without a ledger module the
// period counts as outside.
void TfmMPruv::CheckPeriod()
{
    if (PageIndex != 0)
        return;
    bool mesicOk = false, rokOk = false;
    const int mesic = feMesic->text().toInt(&mesicOk);
    const int rok = feRok->text().toInt(&rokOk);
    QString error;
    if (!mesicOk || !rokOk || !IsMonthNumber(mesic) || rok <= 1900)
        error = kPeriodText;
    else if (!ledger::dmL || !ledger::dmL->IsDateInZpracovavaneObdobi(QDate(rok, mesic, 1)))
        error = kOutsidePeriod;
    laChyba->setText(error);
    laChyba->setVisible(!error.isEmpty());
    bibDalsi->setEnabled(error.isEmpty());
}

// Both checks run, so the user sees both problems at once. When just the payday has one, the text
// begins with a line break, which trimmed takes off. An exception replaces the text gathered so
// far, and its message keeps Next disabled.
void TfmMPruv::CheckSettings()
{
    QString error;
    try {
        error = m_batch.SeriesSettingsError();
        const QString payday = m_batch.PaydayError(Options().Rok, Options().Mesic);
        if (!payday.isEmpty())
            error += u"\r\n"_s + payday;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    laChybaDR->setText(error.trimmed());
    laChybaDR->setVisible(!error.isEmpty());
    bibDalsi->setEnabled(error.isEmpty());
}

void TfmMPruv::UpdateButtons()
{
    SetNextCaption(PageIndex == LastPage);
    bibStorno->setVisible(PageIndex < LastPage);
    bibZpet->setVisible(PageIndex > 0);
    bibZpet->setEnabled(PageIndex > 0);
    switch (PageIndex) {
        case 0:
            CheckPeriod();
            break;
        case 1:
            // Coming back to this page clears the bar of the last run and reads the settings
            // again, so a problem put right meanwhile no longer stops Next.
            pbZpracovani->setValue(0);
            pbZpracovani->setVisible(false);
            CheckSettings();
            break;
        case 2:
            // Next leads to the batch when it has no errors.
            btReportChyb->setEnabled(m_run.Errors + m_run.Warnings > 0);
            // Warnings alone do not block: 0 errors and 3 warnings enable the report and leave
            // Next enabled.
            bibDalsi->setEnabled(m_run.Errors == 0);
            break;
        default:
            // The last page can be finished only with a batch built since the first page was last
            // left by Next.
            bibDalsi->setEnabled(m_built);
            break;
    }
}

// Sets PageIndex itself instead of using the inherited step, because the problems page may be
// skipped. True means the page changed; false means it stayed or the last page was handed to
// CloseWizard.
bool TfmMPruv::NextPage()
{
    switch (PageIndex) {
        case 0:
            // The batch of an earlier pass no longer counts, even if the user then declines to
            // repeat the period.
            m_built = false;
            // A period handed over already is confirmed first.
            if (!m_batch.ConfirmRepeat(Options().Rok, Options().Mesic))
                return false;
            PageIndex = 1;
            break;
        case 1: {
            // Next is off for the length of the run. The failing exits below turn it on again by
            // hand; after success UpdateButtons sets it.
            bibDalsi->setEnabled(false);
            // The run makes the batch table anew.
            if (taDavka.Active())
                taDavka.Close();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QString failure;
            bool built = false;
            // The exception is held as text so that the cursor is restored before a message box
            // opens. One with an empty text goes on to the refusal branch, as built is still
            // false.
            try {
                built = m_batch.Run(Options(), m_run, this);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            QApplication::restoreOverrideCursor();
            if (!failure.isEmpty()) {
                MsgBoxError(windowTitle(), failure);
                bibDalsi->setEnabled(true);
                return false;
            }
            if (!built) {
                MsgBoxErrorList(u"Chyby"_s, m_run.Refusal);
                bibDalsi->setEnabled(true);
                return false;
            }
            m_built = true;
            // This one list decides the columns of the select, the headings and, through
            // m_columns, the later print, so columns and labels must keep the same order.
            QStringList columns, labels;
            if (m_batch.Kind() == TBatchKind::TransferPZ)
                columns = {u"DoklSRada"_s, u"Text"_s,    u"Firma"_s,  u"FirmaNazev"_s, u"FirmaJmeno"_s, u"VarSym"_s,
                           u"KonSym"_s,    u"SpecSym"_s, u"BaUcet"_s, u"KodBanky"_s,   u"Druh"_s,       u"Celkem"_s};
            else
                columns = {u"Text"_s, u"Firma"_s,  u"VarSym"_s, u"ParZnak"_s,
                           u"Druh"_s, u"UcetMD"_s, u"UcetD"_s,  u"Castka"_s};
            for (const QString& c : columns)
                labels << FieldLabel(m_documents, m_batch.Kind(), c);
            FillGrid(FDBGrid1, TPayrollBatch::kBatchTable, columns, labels);
            m_columns = columns;
            // The grid already has its own copy of the rows; taDavka is opened on the same table
            // for the print. Its fields take over the headings, and a column it lacks is passed
            // over.
            taDavka.SetDatabase(&reports::ReportWorkDatabase());
            taDavka.SetTableName(TPayrollBatch::kBatchTable);
            taDavka.Open();
            for (int c = 0; c < columns.size(); ++c)
                if (dataset::TField* f = taDavka.FindField(columns[c]))
                    f->SetDisplayLabel(labels[c]);
            FillGrid(grChyby, TPayrollBatch::kErrorTable,
                     {u"TypChyby"_s, u"Text"_s, u"FirmaNazev"_s, u"Castka"_s, u"Chyba"_s},
                     {u"Typ"_s, u"Text"_s, u"Partner"_s, u"Částka"_s, u"Chyba"_s});
            laChyby->setText(u"V dávce bylo nalezeno chyb: %1, varování: %2."_s.arg(m_run.Errors).arg(m_run.Warnings));
            // 2 errors and 1 warning lead to page 2 with Next disabled, 0 and 1 to page 2 with
            // Next enabled, 0 and 0 straight to page 3.
            PageIndex = m_run.Errors + m_run.Warnings > 0 ? 2 : 3;
            break;
        }
        case 2:
            if (m_run.Errors > 0)
                return false;
            PageIndex = 3;
            break;
        default:
            CloseWizard(true);
            return false;
    }
    ShowPage();
    UpdateButtons();
    AfterPageChange();
    return true;
}

bool TfmMPruv::PriorPage()
{
    if (PageIndex == 0)
        return false;
    // Page 1 leads to 0, and pages 2 and 3 both lead to 1. The problems page is not shown again on
    // the way back, and Next on page 1 runs the batch anew.
    PageIndex = PageIndex == 1 ? 0 : 1;
    ShowPage();
    UpdateButtons();
    AfterPageChange();
    return true;
}

// Finish gets the options once more; they are still those of the run, since changing them means
// going back to page 0 and running again. A failed finish leaves the window and the batch in
// place, with a box just when there is a text. After success the result is told before the window
// closes.
void TfmMPruv::CloseWizard(bool finished)
{
    if (finished) {
        TBatchFinish result;
        bool ok = false;
        try {
            ok = m_batch.Finish(Options(), result);
        } catch (const std::exception& e) {
            result.Message = QString::fromUtf8(e.what());
        }
        if (!ok) {
            if (!result.Message.isEmpty())
                MsgBoxError(windowTitle(), result.Message);
            return;
        }
        MsgBoxInfo(windowTitle(), result.Message);
    }
    TfmAbsMdiPruv::CloseWizard(finished);
}

void TfmMPruv::FillGrid(QTableWidget* grid, const QString& table, const QStringList& columns, const QStringList& labels)
{
    // This also removes the headings, so they are set after it. The select below names the columns
    // in the order of the list, which lets c serve as the index in the result and in the grid
    // alike.
    grid->clear();
    grid->setColumnCount(int(columns.size()));
    grid->setHorizontalHeaderLabels(labels);
    grid->setRowCount(0);
    db::Database& work = reports::ReportWorkDatabase();
    db::Statement st = work.prepare(
        SqlBuilder().raw(u"select "_s).identList(columns).raw(u" from "_s).ident(work.requireTable(table)));
    const QLocale czech(QLocale::Czech);
    while (st.next()) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        for (int c = 0; c < columns.size(); ++c) {
            // Amounts are read as numbers so that they can be written the Czech way with two
            // decimals, 1234.5 as 1 234,50, and set to the right; the other columns show the text
            // as read.
            const bool amount = columns[c] == u"Celkem"_s || columns[c] == u"Castka"_s;
            auto* item = new QTableWidgetItem(amount ? czech.toString(st.real(c), 'f', 2) : st.text(c));
            if (amount)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(row, c, item);
        }
    }
    grid->resizeColumnsToContents();
}

void TfmMPruv::Start(int total)
{
    // A maximum of 0 would make QProgressBar show its endless busy state, so an empty run counts
    // as one step.
    pbZpracovani->setMaximum(std::max(1, total));
    pbZpracovani->setValue(0);
    pbZpracovani->setVisible(true);
}

// Events are let through at every sixteenth position, such as 16, 32 and 48, which keeps the bar
// painted at little cost. User input is left out, so a click cannot start another action while the
// run is under way.
void TfmMPruv::Step(int position)
{
    pbZpracovani->setValue(position);
    if (position % 16 == 0)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Ends the progress display; the documents are written by m_batch.Finish, not here.
void TfmMPruv::Finish() { pbZpracovani->setVisible(false); }

void TfmMPruv::btPreviewUOClick()
{
    if (reports::TfmSestavy* manager = reports::OpenReportsManager())
        manager->SelectGroup(u"MMKontroly"_s);
}

void TfmMPruv::btParClick() { company::ShowFirmaNastaveniForm(); }

// The record is a member so that it outlives this call; the next click replaces it. The report is
// named by its file name alone, without the folder, and PrepareErrorReport fills it from within
// RunFilledReport.
void TfmMPruv::btReportChybClick()
{
    m_report = std::make_unique<reports::TReportRec>(QFileInfo(TPayrollBatch::kErrorReport).fileName(), nullptr);
    try {
        reports::RunFilledReport(*m_report, true, [this](reports::TReportRec& r) {
            m_batch.PrepareErrorReport(r);
            return true;
        });
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
    }
}

// Before the first run taDavka is closed and nothing is printed. The print follows the columns of
// the grid; Text and FirmaNazev get 2.0 where the others get 1.0.
void TfmMPruv::miOpisClick()
{
    if (!taDavka.Active())
        return;
    const QString caption = DataSetCaption(&taDavka);
    std::vector<reports::TGridColumn> columns;
    for (const QString& c : m_columns)
        columns.push_back({c, c == u"Text"_s || c == u"FirmaNazev"_s ? 2.0 : 1.0});
    try {
        // A work table has no caption of its own: the window's.
        reports::PrintGridAutoReport(taDavka,
                                     caption.isEmpty() || caption == taDavka.TableName() ? windowTitle() : caption,
                                     u"sestava je prázdná"_s, true, columns);
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
    }
}

// The global pointer is set already here, before CreateForm hands the window back to ShowWizard,
// which assigns it again.
TfmMPrenosPZ::TfmMPrenosPZ(TdmM& payroll, documents::TdmC& documents, QWidget* parent)
    : TfmMPruv(TBatchKind::TransferPZ, payroll, documents, parent)
{
    setObjectName(u"fmMPrenosPZ"_s);
    fmMPrenosPZ = this;
}

TfmMZauctovani::TfmMZauctovani(TdmM& payroll, documents::TdmC& documents, QWidget* parent)
    : TfmMPruv(TBatchKind::Posting, payroll, documents, parent)
{
    setObjectName(u"fmMZauctovani"_s);
    fmMZauctovani = this;
}

namespace {

// True means a window was there already and has been brought forward as it stood, on its page and
// with its batch. False covers a new window as well as none at all, so callers cannot take it as a
// sign of failure.
template <class T>
bool ShowWizard(QPointer<T>& form)
{
    if (form) {
        form->ShowAndActivate();
        return true;
    }
    // The wizard's constructor takes both modules by reference, so neither may be missing when it
    // is created.
    if (!dmM || !documents::dmC)
        return false;
    try {
        form = shell::CreateForm<T>(*dmM, *documents::dmC);
    } catch (const dataset::EAbort&) {
        return false;  // the refusal was shown
    }
    // A new window starts on its first page.
    form->StartWizard();
    form->ShowAndActivate();
    return false;
}

}  // namespace

bool ShowMPrenosPZForm() { return ShowWizard(fmMPrenosPZ); }

bool ShowMZauctovaniForm() { return ShowWizard(fmMZauctovani); }

void RegisterPayrollBatchCommands()
{
    shell::RegisterMainCommand(u"miMZauctovani"_s, [] { ShowMZauctovaniForm(); });
    shell::RegisterMainCommand(u"miMPrenosPZ"_s, [] { ShowMPrenosPZForm(); });
}

void UnregisterPayrollBatchCommands()
{
    // An empty handler under the same name takes the command back, so the names must match those
    // registered above.
    shell::RegisterMainCommand(u"miMZauctovani"_s, {});
    shell::RegisterMainCommand(u"miMPrenosPZ"_s, {});
}

}  // namespace pelorn::payroll
