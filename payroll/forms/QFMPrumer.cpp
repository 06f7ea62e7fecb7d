/*
 * Runs two wizards that work out average earnings and sickness averages for a period and, after
 * the user has looked at them, hand them over for storing. A shared base owns the two pages, the
 * work table and the flow; the derived windows supply the table name, the computation, the
 * transfer and the columns. Next on the first page checks the dates, computes and opens the table
 * for the grid; finishing collects the marked rows and passes them to Transfer. The table is
 * closed before each new computation and again after a successful transfer.
 */
#include "payroll/forms/QFMPrumer.h"

#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "foundation/FDateUtils.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/QGridViews.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMAverages.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

QPointer<TfmMPrumVydelek> fmMPrumVydelek;
QPointer<TfmMPrumNem> fmMPrumNem;

namespace {

// The values are also the indexes of the pages in nbPages, so they must follow the order of the
// addWidget calls in the constructor; ShowCurrentPage passes PageIndex on unchanged.
enum { kObdobi = 0, kVyber = 1 };

QLineEdit* DateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(10);
    edit->setFixedWidth(96);
    return edit;
}

// Gives an invalid date for empty or unreadable text; blanks around the date are ignored. Callers
// must ask isValid before they use the result.
QDate DateOf(const QLineEdit* edit)
{
    QDate date;
    if (!TryStrToDate(edit->text().trimmed(), date))
        return {};
    return date;
}

// True lets the caller open the table. A refusal with a text is shown here; one without a text
// gives no box but still returns false, so the page does not change.
bool Shows(const TAveragesComputation& result)
{
    // Unsaved wage edits were told by the data module's own box.
    if (result.Refusal && !result.Refusal.Message().isEmpty())
        MsgBoxError({}, result.Refusal.Message());
    return !result.Refusal;
}

}  // namespace

TfmMPrumerBase::TfmMPrumerBase(QWidget* parent) : TfmAbsMdiPruv(parent)
{
    LastPage = kVyber;
    // The grid print binds its rows to the dataset by its name.
    taWork.SetName(u"taWork"_s);
    dsWork.SetDataSet(&taWork);
    auto* main = new QVBoxLayout(paMain);
    nbPages = new QStackedWidget(paMain);
    main->addWidget(nbPages);

    Obdobi = new QWidget(nbPages);
    Obdobi->setObjectName(u"Obdobi"_s);
    {
        auto* layout = new QVBoxLayout(Obdobi);
        layout->addWidget(new QLabel(u"Zadejte rozhodné období, za které se průměry vypočtou:"_s, Obdobi));
        auto* dates = new QHBoxLayout;
        feDatumOd = DateEdit(Obdobi, u"feDatumOd"_s);
        feDatumDo = DateEdit(Obdobi, u"feDatumDo"_s);
        auto* od = new QLabel(u"&Od"_s, Obdobi);
        od->setBuddy(feDatumOd);
        auto* doLabel = new QLabel(u"&do"_s, Obdobi);
        doLabel->setBuddy(feDatumDo);
        dates->addWidget(od);
        dates->addWidget(feDatumOd);
        dates->addWidget(doLabel);
        dates->addWidget(feDatumDo);
        dates->addStretch();
        layout->addLayout(dates);
        layout->addStretch();
        for (QLineEdit* edit : {feDatumOd, feDatumDo})
            connect(edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
        // Entering the end makes Next the default button, the start not.
        connect(feDatumDo, &QLineEdit::editingFinished, this, [this] { bibDalsi->setDefault(true); });
    }
    nbPages->addWidget(Obdobi);

    Vyber = new QWidget(nbPages);
    Vyber->setObjectName(u"Vyber"_s);
    {
        auto* layout = new QVBoxLayout(Vyber);
        laVyber = new QLabel(Vyber);
        laVyber->setWordWrap(true);
        layout->addWidget(laVyber);
        grid = new TFDBGrid(Vyber);
        grid->setObjectName(u"grid"_s);
        grid->SetDataSource(&dsWork);
        grid->SetReadOnly(true);
        layout->addWidget(grid, 1);
        auto* buttons = new QHBoxLayout;
        btnOpis = new QPushButton(u"&Tisk"_s, Vyber);
        btnOpis->setObjectName(u"btnOpis"_s);
        buttons->addWidget(btnOpis);
        buttons->addStretch();
        layout->addLayout(buttons);
        connect(btnOpis, &QPushButton::clicked, this, [this] { btnOpisClick(); });
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QMenu menu(grid);
            menu.addAction(u"Opis podkladů"_s, this, [this] { btnOpisClick(); });
            menu.exec(grid->viewport()->mapToGlobal(at));
        });
    }
    nbPages->addWidget(Vyber);
    resize(900, 460);
}

// The grid is a child widget, deleted by the QWidget destructor after the members dsWork and
// taWork are gone. It must let go of the data source here, or it would be left pointing at a
// destroyed object.
TfmMPrumerBase::~TfmMPrumerBase() { grid->SetDataSource(nullptr); }

QDate TfmMPrumerBase::DatumOd() const { return DateOf(feDatumOd); }
QDate TfmMPrumerBase::DatumDo() const { return DateOf(feDatumDo); }

void TfmMPrumerBase::SetPeriod(const QDate& from, const QDate& to)
{
    feDatumOd->setText(CzechDateText(from));
    feDatumDo->setText(CzechDateText(to));
}

// LastPage is set after the inherited start, which may leave another value, and before
// UpdateButtons, which takes the caption of Next and the visibility of Cancel from it.
void TfmMPrumerBase::StartWizard()
{
    TfmAbsMdiPruv::StartWizard();
    LastPage = kVyber;
    UpdateButtons();
}

void TfmMPrumerBase::ShowCurrentPage() { nbPages->setCurrentIndex(PageIndex); }

// On the first page Next needs two readable dates; whether they make an acceptable period is left
// to NextPage. On the second it needs at least one computed row, so an empty result cannot be
// finished.
void TfmMPrumerBase::UpdateButtons()
{
    SetNextCaption(PageIndex == LastPage);
    bibStorno->setVisible(PageIndex < LastPage);
    bibZpet->setVisible(PageIndex == kVyber);
    bibZpet->setEnabled(PageIndex == kVyber);
    if (PageIndex == kObdobi) {
        // Typing in either date takes the default mark off Next; leaving the end date puts it
        // back.
        bibDalsi->setDefault(false);
        bibDalsi->setEnabled(DatumOd().isValid() && DatumDo().isValid());
    } else {
        bibDalsi->setEnabled(taWork.Active() && !taWork.IsEmpty());
    }
}

// SetColumns comes after Open because it looks up fields of the opened table. The result is true
// so that the call can stand behind Compute in one condition.
bool TfmMPrumerBase::OpenWork()
{
    if (taWork.Active())
        taWork.Close();
    taWork.SetDatabase(&reports::ReportWorkDatabase());
    taWork.SetTableName(WorkTable());
    taWork.Open();
    SetColumns();
    return true;
}

bool TfmMPrumerBase::NextPage()
{
    if (PageIndex == kObdobi) {
        if (const dataset::TRefusal period = CheckAveragesPeriod(DatumOd(), DatumDo())) {
            MsgBoxError(windowTitle(), period.Message());
            return false;
        }
        // The grid may still hold the table open from an earlier pass, for example after Back and
        // a new period. It is released first because Compute fills the same table.
        if (taWork.Active())
            taWork.Close();
        bool computed = false;
        if (!ReportedCall([&] {
                TWaitCursorScope wait;
                computed = Compute() && OpenWork();
            }) ||
            !computed)
            return false;
    }
    return TfmAbsMdiPruv::NextPage();
}

// Fields are looked up by name, so the table must be open. A field listed in neither averages nor
// wholes keeps its own format, as KalDny does in the sickness wizard.
void TfmMPrumerBase::ShowColumns(const std::vector<std::pair<QString, QString>>& columns, const QStringList& averages,
                                 const QStringList& wholes)
{
    QStringList fields;
    for (const auto& [field, label] : columns) {
        taWork.FieldByName(field)->SetDisplayLabel(label);
        fields << field;
    }
    for (const QString& field : averages)
        taWork.FieldByName(field)->SetDisplayFormat(u",0.00"_s);
    for (const QString& field : wholes)
        taWork.FieldByName(field)->SetDisplayFormat(u",0"_s);
    shell::ShowGridColumns(grid, fields);
}

// An empty list means that no row is marked, which the transfer takes as all rows. Walking the
// marks moves the current row, so its Prac is noted first and located again at the end. With the
// cursor on C3 and marks on A1 and B2, the list holds A1 and B2 and the cursor returns to C3.
QStringList TfmMPrumerBase::ChosenRows()
{
    QStringList chosen;
    TMarkedRows& marks = taWork.MarkedRows();
    if (marks.Count() == 0)
        return chosen;
    const QString key = taWork.FieldByName(u"Prac"_s)->AsString();
    for (bool at = marks.First(); at; at = marks.Next())
        chosen << taWork.FieldByName(u"Prac"_s)->AsString();
    taWork.Locate(u"Prac"_s, key);
    return chosen;
}

// Finishing closes the window only after Transfer returned true. On a refusal or an exception the
// table stays open, so the user can change the choice and try again. Cancelling transfers nothing.
void TfmMPrumerBase::CloseWizard(bool finished)
{
    if (finished) {
        bool done = false;
        if (!ReportedCall([&] { done = Transfer(ChosenRows()); }) || !done)
            return;
        taWork.Close();
    }
    TfmAbsMdiPruv::CloseWizard(finished);
}

void TfmMPrumerBase::btnOpisClick()
{
    if (!taWork.Active())
        return;
    const QString title = taWork.DisplayLabel().isEmpty() ? windowTitle() : taWork.DisplayLabel();
    ReportedCall([&] { reports::PrintGridAutoReport(taWork, title, u"sestava je prázdná"_s, true); });
}

// --- average earnings ----------------------------------------------------------------------------

TfmMPrumVydelek::TfmMPrumVydelek(QWidget* parent) : TfmMPrumerBase(parent)
{
    setObjectName(u"fmMPrumVydelek"_s);
    setWindowTitle(u"Zpracování průměrného výdělku"_s);
    rgZaokrouhleni = new TFDBRadioGroup(Obdobi);
    rgZaokrouhleni->setObjectName(u"rgZaokrouhleni"_s);
    rgZaokrouhleni->setTitle(u"Zaokrouhlení průměrného výdělku"_s);
    rgZaokrouhleni->SetItems({u"na setiny (0,01)"_s, u"na desetiny (0,1)"_s, u"na jednotky (1)"_s});
    // Items and values pair by position, and the values are powers of ten: -2 rounds to 0.01, -1
    // to 0.1 and 0 to whole units. Rad returns the same numbers, with -2 when the settings table
    // is not open.
    rgZaokrouhleni->SetValues({u"-2"_s, u"-1"_s, u"0"_s});
    if (dmM) {
        rgZaokrouhleni->SetDataSource(&dmM->dsMParZpr);
        rgZaokrouhleni->SetDataField(u"ZaokrPrumNahr"_s);
    }
    // Index 2 lies behind the heading and the row of dates and before the stretch, so the group
    // sits under the dates and the free space stays below it.
    static_cast<QVBoxLayout*>(Obdobi->layout())->insertWidget(2, rgZaokrouhleni);
    laVyber->setText(
        u"Tlačítkem Dokončit převezmete nové průměry všech pracovníků, pokud klávesou F8 neoznačíte "
        u"jen některé. Úpravu základu pro výpočet průměru zadáte v personalistice."_s);
}

void TfmMPrumVydelek::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntityPrumernyVydelek); }

// Each start puts back the default period for today's date, whatever was entered before.
void TfmMPrumVydelek::StartWizard()
{
    QDate from, to;
    PrumVydelekDefaultPeriod(QDate::currentDate(), from, to);
    SetPeriod(from, to);
    TfmMPrumerBase::StartWizard();
}

QString TfmMPrumVydelek::WorkTable() const { return kPrumVydelekTable; }

int TfmMPrumVydelek::Rad() const
{
    if (!dmM || !dmM->taMParZpr.Active())
        return -2;
    return dmM->taMParZpr.FieldByName(u"ZaokrPrumNahr"_s)->AsInteger();
}

bool TfmMPrumVydelek::Compute() { return dmM && Shows(ComputePrumVydelekTable(*dmM, DatumOd(), DatumDo(), Rad())); }

bool TfmMPrumVydelek::Transfer(const QStringList& chosen)
{
    if (!dmM)
        return false;
    // The rounding order chosen on the first page is stored with the stamp.
    const int rad = Rad();
    // Cancel drops an unsaved choice from the record, so rad has to be read before it. With -2
    // stored and 0 just picked, Rad gives 0, Cancel puts the field back to -2, and the transfer
    // still gets 0.
    if (dmM->taMParZpr.State() != dataset::TDataSetState::dsBrowse)
        dmM->taMParZpr.Cancel();
    const TAveragesTransfer result = TransferPrumVydelek(*dmM, chosen, DatumDo(), rad);
    if (result.Refusal) {
        MsgBoxError(windowTitle(), result.Refusal.Message());
        return false;
    }
    if (const QString kept = KeptAveragesText(result); !kept.isEmpty())
        MsgBoxInfo(windowTitle(), kept);
    return true;
}

void TfmMPrumVydelek::SetColumns()
{
    ShowColumns({{u"Prac"_s, u"Pracovník"_s},
                 {u"KrestniJmeno"_s, u"Jméno"_s},
                 {u"Prijmeni"_s, u"Příjmení"_s},
                 {u"ZaklPrVyd"_s, u"Úprava prům.výd."_s},
                 {u"OdprHod"_s, u"Odpr.hod"_s},
                 {u"HrMz"_s, u"Hrubá mzda"_s},
                 {u"Nahr"_s, u"Náhrady"_s},
                 {u"PrumVydelek"_s, u"Dosazený prům. výdělek"_s},
                 {u"NewPV"_s, u"Vypočtený prům.výd."_s}},
                {u"ZaklPrVyd"_s, u"HrMz"_s, u"Nahr"_s, u"PrumVydelek"_s, u"NewPV"_s}, {});
}

// --- sickness averages ---------------------------------------------------------------------------

TfmMPrumNem::TfmMPrumNem(QWidget* parent) : TfmMPrumerBase(parent)
{
    setObjectName(u"fmMPrumNem"_s);
    setWindowTitle(u"Zpracování průměrů pro nemocenské dávky"_s);
    laVyber->setText(
        u"Tlačítkem Dokončit převezmete nové průměry všech pracovníků, pokud klávesou F8 neoznačíte "
        u"jen některé."_s);
    // The twelve months up to this one, unless the settings keep a period.
    QDate from, to;
    PrumNemDefaultPeriod(QDate::currentDate(), from, to);
    SetPeriod(from, to);
}

// The texts already in the fields are the defaults, so the period from the constructor holds until
// a stored one is found. An unreadable stored text merely keeps Next disabled.
void TfmMPrumNem::ReadSettings(TExIniFile& ini)
{
    TfmMPrumerBase::ReadSettings(ini);
    feDatumOd->setText(ini.ReadString(GetIniSection(), u"feDatumOd"_s, feDatumOd->text()));
    feDatumDo->setText(ini.ReadString(GetIniSection(), u"feDatumDo"_s, feDatumDo->text()));
}

void TfmMPrumNem::WriteSettings(TExIniFile& ini)
{
    TfmMPrumerBase::WriteSettings(ini);
    ini.WriteString(GetIniSection(), u"feDatumOd"_s, feDatumOd->text());
    ini.WriteString(GetIniSection(), u"feDatumDo"_s, feDatumDo->text());
}

void TfmMPrumNem::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntityPrumeryNemoc); }

QString TfmMPrumNem::WorkTable() const { return kPrumNemTable; }

bool TfmMPrumNem::Compute() { return dmM && Shows(ComputePrumNemTable(*dmM, DatumOd(), DatumDo())); }

// Both new dates are computed before the transfer but reach the fields only after it succeeded. A
// refusal thus leaves the period alone, and another attempt does not move it a second month. A
// start of 1.3.2024 becomes 1.4.2024.
bool TfmMPrumNem::Transfer(const QStringList& chosen)
{
    if (!dmM)
        return false;
    // The next run proposes the period one month on; the stamp is its end.
    const QDate from = PrumNemNextPeriodDate(DatumOd());
    const QDate to = PrumNemNextPeriodDate(DatumDo());
    const TAveragesTransfer result = TransferPrumNem(*dmM, chosen, to);
    if (result.Refusal) {
        MsgBoxError(windowTitle(), result.Refusal.Message());
        return false;
    }
    // The moved period reaches the settings when the window closes.
    SetPeriod(from, to);
    if (const QString kept = KeptAveragesText(result); !kept.isEmpty())
        MsgBoxInfo(windowTitle(), kept);
    return true;
}

void TfmMPrumNem::SetColumns()
{
    ShowColumns({{u"Prac"_s, u"Zkratka"_s},
                 {u"KrestniJmeno"_s, u"Jméno"_s},
                 {u"Prijmeni"_s, u"Příjmení"_s},
                 {u"HrMz"_s, u"Vyměřovací základ"_s},
                 {u"ZdanitPrijem"_s, u"Mimo zdanit. příjem"_s},
                 {u"KalDny"_s, u"Kal. dny."_s},
                 {u"OmluvAbsence"_s, u"Omluv. absence"_s},
                 {u"PrumerNemoc"_s, u"Dosazený průměr"_s},
                 {u"NewPN"_s, u"Nový průměr"_s}},
                {u"PrumerNemoc"_s, u"NewPN"_s}, {u"HrMz"_s, u"ZdanitPrijem"_s});
}

}  // namespace pelorn::payroll
