/*
 * Shows the dialog that exports a dataset to CSV: the user ticks and orders fields, picks the
 * format and the range of records, and csv::ExportCsvRows writes the file. The constructor only
 * builds widgets; Setup must follow, since it fills Infos from the dataset and the saved settings,
 * and the destructor saves them again. Infos keeps a tick for every field, listed or not, and each
 * list row carries its index into Infos. NextPage performs the run and pumps events meanwhile, so
 * CancelWizard can raise a flag that the writing loop polls.
 */
#include "exchange/forms/QCsvCommands.h"
#include "exchange/forms/QCsvFormatBoxes.h"
#include "exchange/forms/QFExportCSVPruv.h"

#include "data/DataModG.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "exchange/csv/QCsvSettings.h"
#include "exchange/csv/QCsvValues.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "framework/QFUnivExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pelorn::exchange::forms {

using dataset::TField;

bool TCSVUdajInfo::IsCalculated() const { return Field->FieldKind() == dataset::TFieldKind::fkCalculated; }
QString TCSVUdajInfo::GetCaption() const { return Field->DisplayLabel(); }

namespace {

QString SettingsSection(dataset::TDataSet& table) { return csv::CsvSettingsSection(table.Name()); }

}  // namespace

TfmExportCSVPruv::TfmExportCSVPruv(dataset::TDataSet& table, TExportCsvOptions options, QWidget* parent)
    : TfmAbsPruv(parent), m_table(table), m_options(std::move(options))
{
    setWindowFlags(Qt::Dialog);
    setMinimumSize(600, 380);
    resize(640, 420);
    // There is no further page to go to, so Back is hidden and Next is labelled as OK.
    bibZpet->hide();
    bibDalsi->setText(QStringLiteral("&OK"));
    auto* main = new QVBoxLayout(paMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(new QLabel(QStringLiteral("Vyberte údaje, které chcete exportovat"), paMain));
    PageControl1 = new QTabWidget(paMain);
    main->addWidget(PageControl1, 1);
    pbExport = NewRunProgressBar(paMain);
    main->addWidget(pbExport);

    auto* udaje = new QWidget;
    auto* udajeLayout = new QGridLayout(udaje);
    lbUdaje = new QListWidget(udaje);
    lbUdaje->setObjectName(QStringLiteral("lbUdaje"));
    lbUdaje->setToolTip(QStringLiteral("Zaškrtněte údaje, které mají být exportovány"));
    // Dragging rows sets the order of the exported columns, because GetExportFields reads the list
    // from top to bottom.
    lbUdaje->setDragDropMode(QAbstractItemView::InternalMove);
    udajeLayout->addWidget(lbUdaje, 0, 0, 5, 1);
    laZobrazit = new QLabel(QStringLiteral("Zobrazit údaje"), udaje);
    ckShowVypoctene = new QCheckBox(QStringLiteral("vypo&čtené"), udaje);
    ckShowSystemove = new QCheckBox(QStringLiteral("systé&mové"), udaje);
    btOznacitVse = new QPushButton(QStringLiteral("Označit v&še"), udaje);
    btOznacitVse->setToolTip(QStringLiteral("Označit/zrušit označení všech"));
    udajeLayout->addWidget(laZobrazit, 0, 1);
    udajeLayout->addWidget(ckShowVypoctene, 1, 1);
    udajeLayout->addWidget(ckShowSystemove, 2, 1);
    udajeLayout->addWidget(btOznacitVse, 3, 1);
    PageControl1->addTab(udaje, QStringLiteral("Ú&daje"));

    auto* nastaveni = new QWidget;
    auto* grid = new QGridLayout(nastaveni);
    auto* format = new QGroupBox(QStringLiteral(" Formát "), nastaveni);
    auto* formatLayout = new QGridLayout(format);
    cbSeparator = NewFormatBox(format, "cbSeparator", QStringLiteral("Oddělovač hodnot"),
                               {QStringLiteral(","), QStringLiteral(";"), csv::kTabText});
    cbDelimiter = NewFormatBox(format, "cbDelimiter", QStringLiteral("Omezovač hodnot"),
                               {QStringLiteral("\""), QStringLiteral("'")});
    cbKodovani = new QComboBox(format);
    cbKodovani->setObjectName(QStringLiteral("cbKodovani"));
    cbKodovani->addItems({QStringLiteral("windows-1250"), QStringLiteral("UTF-8")});
    cbKodovani->setToolTip(QStringLiteral("Kódování znaků v souboru"));
    // The buddy link makes the "&" shortcut of the label move the focus to its box.
    const auto labelled = [format, formatLayout](int row, const QString& text, QWidget* w) {
        auto* label = new QLabel(text, format);
        label->setBuddy(w);
        formatLayout->addWidget(label, row, 0);
        formatLayout->addWidget(w, row, 1);
    };
    labelled(0, QStringLiteral("Odd&ělovač"), cbSeparator);
    labelled(1, QStringLiteral("Omezova&č"), cbDelimiter);
    labelled(2, QStringLiteral("&Kódování"), cbKodovani);
    formatLayout->addWidget(new QLabel(QStringLiteral("Použít omezovač hodnot"), format), 3, 0, 1, 2);
    rbDelimNone = new QRadioButton(QStringLiteral("nepou&žívat"), format);
    rbDelimNone->setToolTip(QStringLiteral("Omezovač bude použit pouze pro hodnoty obsahující oddělovač."));
    rbDelimOnText = new QRadioButton(QStringLiteral("jen pro te&xtové údaje"), format);
    rbDelimOnText->setToolTip(
        QStringLiteral("Omezovač hodnot bude použit pro textové údaje a hodnoty obsahující oddělovač."));
    rbDelimAll = new QRadioButton(QStringLiteral("pro v&šechny údaje"), format);
    rbDelimAll->setToolTip(QStringLiteral("Omezovač hodnot bude použit vždy."));
    formatLayout->addWidget(rbDelimNone, 4, 0, 1, 2);
    formatLayout->addWidget(rbDelimOnText, 5, 0, 1, 2);
    formatLayout->addWidget(rbDelimAll, 6, 0, 1, 2);
    // Qt makes radio buttons exclusive within one parent widget, so this second group box keeps
    // the choice of records independent of the delimiter choice.
    auto* records = new QGroupBox(QStringLiteral(" Exportovat záznamy "), nastaveni);
    auto* recordsLayout = new QVBoxLayout(records);
    rbOznacene = new QRadioButton(QStringLiteral("O&značené"), records);
    rbPodleFiltru = new QRadioButton(QStringLiteral("&Podle filtru"), records);
    rbVsechny = new QRadioButton(QStringLiteral("Vše&chny"), records);
    ckDisconnectMaster = new QCheckBox(records);
    for (QWidget* w : std::initializer_list<QWidget*>{rbOznacene, rbPodleFiltru, rbVsechny, ckDisconnectMaster})
        recordsLayout->addWidget(w);
    QHBoxLayout* presets = NewPresetRow(nastaveni, btFmtExcel, btFmtOutlook);
    grid->addLayout(presets, 0, 0, 1, 2);
    grid->addWidget(format, 1, 0);
    grid->addWidget(records, 1, 1);
    PageControl1->addTab(nastaveni, QStringLiteral("N&astavení"));

    connect(ckShowVypoctene, &QCheckBox::toggled, this, [this] { FillFieldList(); });
    connect(ckShowSystemove, &QCheckBox::toggled, this, [this] { FillFieldList(); });
    connect(btOznacitVse, &QPushButton::clicked, this, [this] { ToggleAll(); });
    // The signal also fires for changes made by code. In FillFieldList a new row gets its index
    // before its check state, so without the flag StoreCheckStates would see it unticked and
    // overwrite the tick in Infos before it is read.
    connect(lbUdaje, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            StoreCheckStates();
    });
    for (QPushButton* preset : {btFmtExcel, btFmtOutlook}) {
        // The presets differ only in the separator; the encoding is left as the user set it.
        connect(preset, &QPushButton::clicked, this, [this, preset] {
            cbSeparator->setEditText(preset == btFmtExcel ? csv::ExcelPresetSeparator()
                                                          : csv::OutlookPresetSeparator());
            cbDelimiter->setEditText(csv::kDefaultDelimiterText);
            rbDelimNone->setChecked(true);
        });
    }
}

// Settings are saved however the dialog was closed, cancelling included. The dataset and its
// fields must still exist at this point, as their names form the sections and keys.
TfmExportCSVPruv::~TfmExportCSVPruv() { WriteOptions(); }

// Must run once the widgets exist and before the dialog is shown. Infos is built first, then the
// saved settings are read, then the controls are set from them.
void TfmExportCSVPruv::Setup()
{
    // Without the main window's folder the file goes where every export is
    // proposed, never into the folder the program happens to run in.
    const QString folder = m_options.ImportExportDir.isEmpty() ? shell::ExportFolder() : m_options.ImportExportDir;
    FileName = QDir(folder).filePath(csv::DefaultCsvFileName(m_table));
    setWindowTitle(QStringLiteral("Export dat %1").arg(DataSetCaption(&m_table)));
    auto* table = dynamic_cast<dataset::TTable*>(&m_table);
    Infos.clear();
    for (int i = 0; i < m_table.FieldCount(); ++i) {
        TCSVUdajInfo info;
        info.Field = m_table.Fields(i);
        // For a TTable with the data module present, the field dictionary decides: a field is
        // normal when it is visible and applies to the company, and a field it does not know is
        // not normal. Otherwise a field is normal unless its name is that of a system stamp.
        if (table && data::dmG) {
            if (data::dmG->LocateFieldInfo(table->TableName(), info.Field->FieldName())) {
                info.Normal = data::dmG->FieldInfo().Visible && data::dmG->FieldAppliesToFirma();
                info.ReadOnly = data::dmG->FieldInfo().ReadOnly;
            } else {
                info.Normal = false;
            }
        } else {
            info.Normal = !csv::IsSystemStampField(info.Field->FieldName());
            info.ReadOnly = info.Field->ReadOnly();
        }
        Infos.push_back(info);
    }
    csv::TCsvExportOptions o;
    const QString file = csv::CsvSettingsFileName(GetIniFileName());
    std::unique_ptr<TExIniFile> ini;
    // Without a settings file the defaults are delimiters only where needed and all records. The
    // ini pointer then stays null, which makes the ticks below depend on the grid alone.
    if (!file.isEmpty()) {
        ini = std::make_unique<TExIniFile>(file);
        o.Read(*ini, SettingsSection(m_table), FileName, m_options.MasterDefault);
    } else {
        o.FileName = FileName;
        o.DisconnectMaster = m_options.MasterDefault;
        o.DelimNone = o.Vsechny = true;
    }
    for (TCSVUdajInfo& info : Infos) {
        // With no grid test given, every field counts as shown.
        const bool shown = !m_options.ShownInGrid || m_options.ShownInGrid(info.Field);
        info.Checked = ini ? csv::ReadExportFieldChecked(*ini, csv::CsvFieldsSection(m_table.Name()),
                                                         info.Field->FieldName(), shown)
                           : shown;
    }
    FileName = o.FileName;
    // Infos must be complete by now: changing either box emits toggled, which calls FillFieldList
    // at once.
    ckShowVypoctene->setChecked(o.ShowVypoctene);
    ckShowSystemove->setChecked(o.ShowSystemove);
    cbSeparator->setEditText(o.Separator);
    cbDelimiter->setEditText(o.Delimiter);
    // Index 0 is windows-1250 and 1 is UTF-8, following the order of the items added in the
    // constructor; NextPage and WriteOptions rely on the same order.
    cbKodovani->setCurrentIndex(o.CodePage == csv::TCsvCodePage::Utf8 ? 1 : 0);
    auto* program = dynamic_cast<TFTable*>(&m_table);
    // Marked rows exist only in a TFTable. A saved choice is restored only where it can apply now:
    // "marked" saved earlier, with 0 rows marked today, leaves rbOznacene off, and unless the
    // filter choice holds, rbVsechny is taken.
    const bool hasMarks = program && program->MarkedRows().Count() > 0;
    rbOznacene->setEnabled(hasMarks);
    rbPodleFiltru->setEnabled(m_table.Filtered());
    rbOznacene->setChecked(o.Oznacene && hasMarks);
    rbPodleFiltru->setChecked(o.PodleFiltru && m_table.Filtered() && !rbOznacene->isChecked());
    rbVsechny->setChecked(!rbOznacene->isChecked() && !rbPodleFiltru->isChecked());
    // Exactly one mode ends up checked even if the saved flags disagree: text wins over all, and
    // with neither set the delimiter is used only where needed.
    rbDelimOnText->setChecked(o.DelimOnText);
    rbDelimAll->setChecked(o.DelimAll && !o.DelimOnText);
    rbDelimNone->setChecked(!rbDelimOnText->isChecked() && !rbDelimAll->isChecked());
    ckDisconnectMaster->setText(m_options.MasterCaption);
    ckDisconnectMaster->setToolTip(m_options.MasterHint);
    ckDisconnectMaster->setVisible(m_options.MasterVisible);
    // A hidden box is also unticked, so NextPage does not ask about link fields the user was never
    // offered.
    ckDisconnectMaster->setChecked(o.DisconnectMaster && m_options.MasterVisible);
    bool calculated = false, system = false;
    for (const TCSVUdajInfo& info : Infos) {
        calculated = calculated || info.IsCalculated();
        system = system || info.IsSystem();
    }
    ckShowVypoctene->setEnabled(calculated);
    ckShowSystemove->setEnabled(system);
    laZobrazit->setEnabled(calculated || system);
    FillFieldList();
}

// Rebuilds the rows from Infos in three passes: normal fields, then calculated ones, then system
// ones, each pass in the order of the dataset's fields. The last two depend on their check boxes.
void TfmExportCSVPruv::FillFieldList()
{
    // Read before clear() drops the current row. It is clamped afterwards: row 7 of a list that
    // now has 5 rows becomes 4, and -1 (no current row) becomes 0.
    const int selected = lbUdaje->currentRow();
    m_filling = true;
    lbUdaje->clear();
    const auto add = [this](int index) {
        const TCSVUdajInfo& info = Infos[index];
        auto* item = new QListWidgetItem(info.GetCaption(), lbUdaje);
        // The index travels with the item when it is moved, so the row number must not be used to
        // find the field.
        item->setData(Qt::UserRole, index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(info.Checked ? Qt::Checked : Qt::Unchecked);
        if (info.IsCalculated())
            item->setForeground(QColor(0, 0, 160));
        else if (info.IsSystem())
            item->setForeground(Qt::red);
    };
    for (int i = 0; i < int(Infos.size()); ++i)
        if (Infos[i].IsNormal())
            add(i);
    if (ckShowVypoctene->isChecked())
        for (int i = 0; i < int(Infos.size()); ++i)
            if (Infos[i].IsCalculated())
                add(i);
    if (ckShowSystemove->isChecked())
        for (int i = 0; i < int(Infos.size()); ++i)
            if (Infos[i].IsSystem())
                add(i);
    m_filling = false;
    if (lbUdaje->count() > 0)
        lbUdaje->setCurrentRow(std::clamp(selected, 0, lbUdaje->count() - 1));
    // Needed here because the flag kept the item signals from updating the buttons.
    UpdateButtons();
}

// Copies the ticks of the rows into Infos through the stored index: a row 0 that carries index 4
// sets Infos[4]. Fields not listed at the moment keep their tick, so it returns when they are
// shown again.
void TfmExportCSVPruv::StoreCheckStates()
{
    for (int i = 0; i < lbUdaje->count(); ++i)
        Infos[lbUdaje->item(i)->data(Qt::UserRole).toInt()].Checked = lbUdaje->item(i)->checkState() == Qt::Checked;
    UpdateButtons();
}

// With an empty list both flags are false, so the button offers to tick all and OK is disabled. OK
// also stays disabled during a run.
void TfmExportCSVPruv::UpdateButtons()
{
    bool all = lbUdaje->count() > 0;
    bool any = false;
    for (int i = 0; i < lbUdaje->count(); ++i) {
        const bool checked = lbUdaje->item(i)->checkState() == Qt::Checked;
        all = all && checked;
        any = any || checked;
    }
    btOznacitVse->setText(all ? QStringLiteral("Zrušit v&še") : QStringLiteral("Označit v&še"));
    bibDalsi->setEnabled(any && !Exporting);
}

// Clears the ticks only when every row has one; with 3 of 5 ticked, all 5 become ticked.
void TfmExportCSVPruv::ToggleAll()
{
    bool all = true;
    for (int i = 0; i < lbUdaje->count(); ++i)
        all = all && lbUdaje->item(i)->checkState() == Qt::Checked;
    // Without the flag each changed row would store the whole list again; now it is stored once at
    // the end.
    m_filling = true;
    for (int i = 0; i < lbUdaje->count(); ++i)
        lbUdaje->item(i)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
    m_filling = false;
    StoreCheckStates();
}

// The target is the row the item has after the move: in A B C D, moving 0 to 2 gives B C A D.
// Infos is not reordered.
void TfmExportCSVPruv::MoveItem(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= lbUdaje->count() || to >= lbUdaje->count())
        return;
    m_filling = true;
    // takeItem passes ownership to this method until insertItem gives the item back to the list.
    QListWidgetItem* item = lbUdaje->takeItem(from);
    lbUdaje->insertItem(to, item);
    m_filling = false;
    lbUdaje->setCurrentRow(to);
}

// Returns the ticked fields in row order. Only listed rows count, so a ticked field whose group is
// hidden is not among them.
std::vector<TField*> TfmExportCSVPruv::GetExportFields() const
{
    std::vector<TField*> fields;
    for (int i = 0; i < lbUdaje->count(); ++i)
        if (lbUdaje->item(i)->checkState() == Qt::Checked)
            fields.push_back(Infos[lbUdaje->item(i)->data(Qt::UserRole).toInt()].Field);
    return fields;
}

// Checks the format, offers the link fields, asks for the file and writes it. A refusal, a
// cancelled file dialog or a failed run returns with the dialog still open.
void TfmExportCSVPruv::NextPage()
{
    const QString refusal = csv::CsvExportFormatRefusal(cbSeparator->currentText(), cbDelimiter->currentText());
    if (!refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    auto* table = dynamic_cast<dataset::TTable*>(&m_table);
    if (ckDisconnectMaster->isChecked() && table) {
        QStringList missing;
        // The pointers refer into Infos, which must not grow or shrink until the ticks are set.
        std::vector<TCSVUdajInfo*> untick;
        for (TField* field : csv::MasterLinkExportFields(*table))
            for (TCSVUdajInfo& info : Infos)
                if (info.Field == field && !info.Checked) {
                    missing << field->DisplayLabel();
                    untick.push_back(&info);
                }
        // The question is asked only when a link field is unticked. Answering no does not stop the
        // export; it goes on with the fields as they are.
        const bool add =
            missing.isEmpty() ||
            MsgBoxQuestion(QString(),
                           QStringLiteral("Doporučujeme exportovat vazební údaje k nadřízenému záznamu.\n\n"
                                          "Chcete exportovat i vazební údaje (%1)?")
                               .arg(missing.join(QLatin1Char(','))),
                           MB_YESNO) == IDYES;
        if (add) {
            for (TCSVUdajInfo* info : untick)
                info->Checked = true;
            FillFieldList();
        }
    }
    // A caller's AskFileName replaces the file dialog; an empty answer from either one means
    // cancelled.
    const QString chosen = m_options.AskFileName ? m_options.AskFileName(FileName)
                                                 : QFileDialog::getSaveFileName(
                                                       this, QString(), FileName,
                                                       QStringLiteral("Textové CSV soubory (*.csv);;Textové soubory "
                                                                      "(*.txt);;Všechny soubory (*)"));
    if (chosen.isEmpty())
        return;
    // Kept before the run, so WriteOptions saves this name even if the export fails.
    FileName = chosen;
    SetCsvImportExportDir(QFileInfo(chosen).absolutePath());
    csv::TCsvExportFormat format;
    format.Separator = csv::ExportSeparatorFromText(cbSeparator->currentText());
    // Only the first character of the box is used, and at(0) needs a text that is not empty.
    format.Delimiter = cbDelimiter->currentText().at(0);
    // The "none" button maps to Needed rather than to no delimiter at all: a value that contains
    // the separator is still enclosed, as its hint says.
    format.Mode = rbDelimNone->isChecked()     ? csv::TCsvDelimiterMode::Needed
                  : rbDelimOnText->isChecked() ? csv::TCsvDelimiterMode::Text
                                               : csv::TCsvDelimiterMode::All;
    format.CodePage = cbKodovani->currentIndex() == 1 ? csv::TCsvCodePage::Utf8 : csv::TCsvCodePage::Windows1250;
    format.Records = rbOznacene->isChecked()      ? csv::TCsvRecordChoice::Marked
                     : rbPodleFiltru->isChecked() ? csv::TCsvRecordChoice::Filtered
                                                  : csv::TCsvRecordChoice::All;
    format.DisconnectMaster = ckDisconnectMaster->isChecked();
    // Set before any event is processed, because CancelWizard and UpdateButtons behave differently
    // during a run. A cancel request left from an earlier run is cleared, and the pages are locked
    // so that the fields cannot change while rows are written.
    Exporting = true;
    CancelRequested = false;
    PageControl1->setEnabled(false);
    bibDalsi->setEnabled(false);
    // At least 1, because QProgressBar shows a busy indicator when its minimum and maximum are
    // both 0.
    pbExport->setMaximum(std::max(1, m_table.RecordCount()));
    pbExport->show();
    int written = -1;
    // Runs on every way out of the export. Exporting has to be cleared before UpdateButtons, which
    // would otherwise leave OK disabled.
    const auto finish = [this] {
        pbExport->hide();
        Exporting = false;
        PageControl1->setEnabled(true);
        UpdateButtons();
    };
    try {
        written = csv::ExportCsvRows(
            m_table, GetExportFields(), format, FileName,
            [this](int n) {
                pbExport->setValue(n);
                // The rows are written in the GUI thread, so without this call a click on Cancel
                // would not arrive until the export had ended.
                QCoreApplication::processEvents();
            },
            [this] {
                // Returning true stops the export. After a "no" the request is withdrawn, so the
                // question appears again only at the next cancel.
                if (!CancelRequested)
                    return false;
                if (MsgBoxQuestion(QString(), QStringLiteral("Opravdu chcete přerušit export dat?"), MB_YESNO) == IDYES)
                    return true;
                CancelRequested = false;
                return false;
            });
    } catch (const csv::ECsvExportError& e) {
        // The controls are restored before the message, and the user can correct the cause and try
        // again.
        finish();
        MsgBoxError(QString(), e.message());
        return;
    } catch (...) {
        // An exception of another kind is passed on to the caller, but not before the dialog is
        // usable again.
        finish();
        throw;
    }
    finish();
    // A negative count means the run was broken off and the dialog stays open; 0 rows written
    // still counts as done.
    if (written < 0) {
        MsgBoxInfo(QString(), QStringLiteral("Export dat nebyl dokončen."));
        return;
    }
    CloseWithResult(IDOK);
    MsgBoxInfo(QString(), QStringLiteral("Export dat byl proveden."));
}

// During a run this only leaves a request, which the writing loop picks up and confirms with the
// user. Closing at once would end the dialog while NextPage is still working with it.
void TfmExportCSVPruv::CancelWizard()
{
    if (Exporting) {
        CancelRequested = true;
        return;
    }
    TfmAbsPruv::CancelWizard();
}

// Does nothing without a logged-on user or a settings file name. The values are taken from the
// controls, so these must still exist.
void TfmExportCSVPruv::WriteOptions()
{
    if (!data::CurrentUser || !data::CurrentUser->LoggedOn())
        return;
    const QString file = csv::CsvSettingsFileName(GetIniFileName());
    if (file.isEmpty())
        return;
    csv::TCsvExportOptions o;
    o.FileName = FileName;
    o.ShowVypoctene = ckShowVypoctene->isChecked();
    o.ShowSystemove = ckShowSystemove->isChecked();
    o.Separator = cbSeparator->currentText();
    o.Delimiter = cbDelimiter->currentText();
    o.CodePage = cbKodovani->currentIndex() == 1 ? csv::TCsvCodePage::Utf8 : csv::TCsvCodePage::Windows1250;
    o.DelimNone = rbDelimNone->isChecked();
    o.DelimOnText = rbDelimOnText->isChecked();
    o.DelimAll = rbDelimAll->isChecked();
    o.Oznacene = rbOznacene->isChecked();
    o.PodleFiltru = rbPodleFiltru->isChecked();
    o.Vsechny = rbVsechny->isChecked();
    TExIniFile ini(file);
    o.Write(ini, SettingsSection(m_table));
    // The ticks of unlisted fields are saved as well, because Infos holds them all.
    for (const TCSVUdajInfo& info : Infos)
        csv::WriteExportFieldChecked(ini, csv::CsvFieldsSection(m_table.Name()), info.Field->FieldName(), info.Checked);
}

// Setup has to come before ShowModal. The wizard lives on the stack, so its destructor saves the
// settings when this function returns.
void RunExportCSVWizard(dataset::TDataSet& table, const TExportCsvOptions& options, QWidget* parent)
{
    TfmExportCSVPruv wizard(table, options, parent);
    wizard.Setup();
    wizard.ShowModal();
}

}  // namespace pelorn::exchange::forms
