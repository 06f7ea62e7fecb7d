#include "exchange/forms/QCsvFormatBoxes.h"
#include "exchange/forms/QFImportCSVPruv.h"

#include "admin/forms/QAdminCommands.h"
#include "data/DAbs.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "exchange/csv/QCsvLines.h"
#include "exchange/csv/QCsvValues.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "framework/QFShowRTF.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::exchange::forms {

using dataset::TField;

namespace {

// The wizard now in its modal loop, not owned, or null outside one. RunImportCSVWizard sets and
// clears it; the target-field dialog takes it as parent and anchor for its position.
TfmImportCSVPruv* s_running = nullptr;

}  // namespace

// --- target-field dialog ---------------------------------------------------------------------

TfmCsvExAskUdaj::TfmCsvExAskUdaj(const QString& columnName, dataset::TDataSet& table, TField* field, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Vyberte udaj"));
    auto* layout = new QVBoxLayout(this);
    laInfo = new QLabel(QStringLiteral("Vyberte údaj, do kterého se bude importovat zdrojový údaj %1.").arg(columnName),
                        this);
    laInfo->setObjectName(QStringLiteral("laInfo"));
    laInfo->setWordWrap(true);
    layout->addWidget(laInfo);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Cílový údaj"), this);
    cbCil = new QComboBox(this);
    cbCil->setObjectName(QStringLiteral("cbCil"));
    label->setBuddy(cbCil);
    row->addWidget(label);
    row->addWidget(cbCil, 1);
    layout->addLayout(row);
    // Without a field from the caller, the column name is looked up among the display labels to
    // get a proposal. This may still find nothing.
    if (!field)
        field = csv::FindImportTargetByDisplayLabel(table, columnName);
    for (int i = 0; i < table.FieldCount(); ++i) {
        TField* f = table.Fields(i);
        if (!csv::IsImportTarget(f))
            continue;
        // The item carries the field pointer itself, so SelectedField needs no second lookup and
        // equal labels cannot be confused. The cast there must go back to the same TField type.
        cbCil->addItem(f->DisplayLabel(), QVariant::fromValue(static_cast<void*>(f)));
        if (f == field)
            cbCil->setCurrentIndex(cbCil->count() - 1);
    }
    // A combo box selects its first item by itself when items are added. Without this reset, a
    // column with no matching field would silently propose the first field of the table.
    if (!field || !csv::IsImportTarget(field))
        cbCil->setCurrentIndex(-1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOk = new QPushButton(QStringLiteral("&Ok"), this);
    btOk->setDefault(true);
    btStorno = new QPushButton(QStringLiteral("&Storno"), this);
    buttons->addWidget(btOk);
    buttons->addWidget(btStorno);
    layout->addLayout(buttons);
    // The connection below reports later changes only, so the starting state is set by hand. With
    // index -1 the button stays disabled until a field is picked.
    btOk->setEnabled(cbCil->currentIndex() >= 0);
    connect(cbCil, &QComboBox::currentIndexChanged, this, [this](int index) { btOk->setEnabled(index >= 0); });
    connect(btOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(btStorno, &QPushButton::clicked, this, [this] { reject(); });
    if (s_running)
        move(s_running->x() + s_running->paMain->x(), s_running->y() + 15);
}

// Null stands for no selection; otherwise the pointer stored by the constructor comes back.
TField* TfmCsvExAskUdaj::SelectedField() const
{
    return cbCil->currentIndex() < 0 ? nullptr : static_cast<TField*>(cbCil->currentData().value<void*>());
}

// The field parameter works both ways: going in it is the preselected target, coming out the
// chosen one. On cancel it is left untouched and false is returned.
bool AskTargetField(const QString& columnName, dataset::TDataSet& table, TField*& field)
{
    TfmCsvExAskUdaj dialog(columnName, table, field, s_running);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    field = dialog.SelectedField();
    return true;
}

// --- the wizard ------------------------------------------------------------------------------

TfmImportCSVPruv::TfmImportCSVPruv(const QString& fileName, data::TdmAbs* module, dataset::TDataSet& table,
                                   TImportCsvOptions options, QWidget* parent)
    : TfmAbsPruv(parent), m_fileName(fileName), m_module(module), m_table(table), m_options(std::move(options))
{
    setWindowFlags(Qt::Dialog);
    setMinimumSize(640, 360);
    resize(760, 420);
    // There is one step only, so going back has no use and the forward button reads as the
    // confirmation that starts the import.
    bibZpet->hide();
    bibDalsi->setText(QStringLiteral("&OK"));
    auto* main = new QVBoxLayout(paMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(new QLabel(QStringLiteral("Vyberte údaje, které se budou importovat"), paMain));
    PageControl1 = new QTabWidget(paMain);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    main->addWidget(PageControl1, 1);
    pbImport = NewRunProgressBar(paMain);
    main->addWidget(pbImport);

    auto* udaje = new QWidget;
    auto* udajeLayout = new QVBoxLayout(udaje);
    lbUdaje = new QTreeWidget(udaje);
    lbUdaje->setObjectName(QStringLiteral("lbUdaje"));
    lbUdaje->setRootIsDecorated(false);
    lbUdaje->setColumnCount(3);
    lbUdaje->setHeaderLabels({QStringLiteral("v souboru"), QStringLiteral("v tabulce %1").arg(DataSetCaption(&table)),
                              QStringLiteral("hodnota")});
    lbUdaje->header()->resizeSection(0, 105);
    lbUdaje->header()->resizeSection(1, 150);
    lbUdaje->header()->resizeSection(2, 500);
    lbUdaje->setToolTip(QStringLiteral("Poklepáním můžete změnit mapování údajů ze souboru do tabulky"));
    udajeLayout->addWidget(lbUdaje);
    PageControl1->addTab(udaje, QStringLiteral("Ú&daje"));

    auto* nastaveni = new QWidget;
    auto* grid = new QGridLayout(nastaveni);
    auto* rozsah = new QGroupBox(QStringLiteral(" Rozsah importu "), nastaveni);
    auto* rozsahLayout = new QGridLayout(rozsah);
    rbScopeAll = new QRadioButton(QStringLiteral("Vše&chny záznamy"), rozsah);
    rbScopeFirst = new QRadioButton(QStringLiteral("Pr&vních"), rozsah);
    seScopeFirst = new QSpinBox(rozsah);
    ckWithMaster = new QCheckBox(rozsah);
    rozsahLayout->addWidget(rbScopeAll, 0, 0, 1, 2);
    rozsahLayout->addWidget(rbScopeFirst, 1, 0);
    rozsahLayout->addWidget(seScopeFirst, 1, 1);
    rozsahLayout->addWidget(ckWithMaster, 2, 0, 1, 2);
    auto* format = new QGroupBox(QStringLiteral(" Formát "), nastaveni);
    auto* formatLayout = new QGridLayout(format);
    cbSeparator = NewFormatBox(format, "cbSeparator", QStringLiteral("Oddělovač hodnot"),
                               {QStringLiteral(";"), QStringLiteral(","), csv::kTabText});
    cbDelimiter = NewFormatBox(format, "cbDelimiter", QStringLiteral("Omezovač hodnot"),
                               {QStringLiteral("\""), QStringLiteral("'")});
    auto* sepLabel = new QLabel(QStringLiteral("Odd&ělovač"), format);
    sepLabel->setBuddy(cbSeparator);
    auto* delLabel = new QLabel(QStringLiteral("Omezova&č"), format);
    delLabel->setBuddy(cbDelimiter);
    formatLayout->addWidget(sepLabel, 0, 0);
    formatLayout->addWidget(cbSeparator, 0, 1);
    formatLayout->addWidget(delLabel, 1, 0);
    formatLayout->addWidget(cbDelimiter, 1, 1);
    auto* duplicity = new QGroupBox(QStringLiteral(" Duplicitní záznamy "), nastaveni);
    auto* duplicityLayout = new QVBoxLayout(duplicity);
    rbKVKeepOld = new QRadioButton(QStringLiteral("&Ponechat původní"), duplicity);
    rbKVOverwrite = new QRadioButton(QStringLiteral("Přepsa&t"), duplicity);
    rbKVCreateNew = new QRadioButton(QStringLiteral("V&ytvořit nové"), duplicity);
    for (QRadioButton* b : {rbKVKeepOld, rbKVOverwrite, rbKVCreateNew})
        duplicityLayout->addWidget(b);
    QHBoxLayout* presets = NewPresetRow(nastaveni, btFmtExcel, btFmtOutlook);
    grid->addWidget(rozsah, 0, 0);
    grid->addWidget(format, 0, 1);
    grid->addWidget(duplicity, 1, 0);
    grid->addLayout(presets, 1, 1);
    PageControl1->addTab(nastaveni, QStringLiteral("N&astavení"));

    // The buttons are placed by hand, not by a layout. Each is 30 wide and the step is 32, so they
    // start at 8, 40, 72 and 104; the order of the nav calls is their order on screen.
    int left = 8;
    const auto nav = [this, &left](const char* text, const QString& hint) {
        auto* b = new QPushButton(QString::fromLatin1(text), paButtons);
        b->setToolTip(hint);
        b->setGeometry(left, 8, 30, bibStorno->height());
        left += 32;
        return b;
    };
    btFirst = nav("<<", QStringLiteral("První záznam"));
    btPrior = nav("<", QStringLiteral("Předchozí záznam"));
    btNext = nav(">", QStringLiteral("Další záznam"));
    btLast = nav(">>", QStringLiteral("Poslední záznam"));
    connect(btFirst, &QPushButton::clicked, this, [this] { Navigate(1); });
    // Rows are held between 1 and the last index, since row 0 is the header. With five lines the
    // rows run from 1 to 4: stepping back from 1 stays at 1, stepping on from 4 stays at 4.
    connect(btPrior, &QPushButton::clicked, this, [this] { Navigate(std::max(1, CurrentRow - 1)); });
    connect(btNext, &QPushButton::clicked, this, [this] { Navigate(std::min(int(Lines.size()) - 1, CurrentRow + 1)); });
    connect(btLast, &QPushButton::clicked, this, [this] { Navigate(int(Lines.size()) - 1); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ShowPage(); });
    connect(rbScopeAll, &QRadioButton::toggled, this, [this] { UpdateView(); });
    connect(rbScopeFirst, &QRadioButton::toggled, this, [this] { UpdateView(); });
    // Typing in either box splits the header anew at each change, because another separator gives
    // other columns. Targets and ticks set by hand are lost with the old pairs.
    for (QComboBox* box : {cbSeparator, cbDelimiter})
        connect(box, &QComboBox::editTextChanged, this, [this] { BuildMapping(); });
    // Setting the texts rebuilds the mapping only where a text really changes. The direct call
    // rebuilds in every case, so pressing the preset again also restores the automatic mapping.
    connect(btFmtExcel, &QPushButton::clicked, this, [this] {
        cbSeparator->setEditText(csv::ExcelPresetSeparator());
        cbDelimiter->setEditText(csv::kDefaultDelimiterText);
        BuildMapping();
    });
    connect(btFmtOutlook, &QPushButton::clicked, this, [this] {
        cbSeparator->setEditText(csv::OutlookPresetSeparator());
        cbDelimiter->setEditText(csv::kDefaultDelimiterText);
        BuildMapping();
    });
    connect(lbUdaje, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ChangeMapping(lbUdaje->indexOfTopLevelItem(item)); });
    // This signal also comes for changes made by code, so the methods that write to the list raise
    // m_filling around their updates.
    connect(lbUdaje, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { CheckChanged(item); });
    setWindowTitle(QStringLiteral("Import souboru %1").arg(fileName));
}

// The choices are stored here, while the child widgets still exist; the base class deletes them
// only after this body has finished.
TfmImportCSVPruv::~TfmImportCSVPruv() { WriteOptions(); }

// Both getters read the box text at each call, so no separate copy of the format has to be kept in
// step with the boxes.
QChar TfmImportCSVPruv::SeparatorChar() const { return csv::ImportCharFromText(cbSeparator->currentText()); }
QChar TfmImportCSVPruv::DelimiterChar() const { return csv::ImportCharFromText(cbDelimiter->currentText()); }

void TfmImportCSVPruv::Setup()
{
    BeginWaitCursor();
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The wait cursor is ended on this path too, before the exception leaves; otherwise it
        // would stay on behind the error message.
        EndWaitCursor();
        throw EInOutError(QStringLiteral("Soubor %1 nelze otevřít: %2").arg(m_fileName, file.errorString()));
    }
    const QString text = csv::DecodeCsvBytes(file.readAll());
    EndWaitCursor();
    // Has to precede the split, since SeparatorChar and DelimiterChar take their values from the
    // boxes filled here.
    ReadOptions();
    // The records need the delimiter: a wrapped value may span lines.
    Lines = csv::SplitCsvRecords(text, SeparatorChar(), DelimiterChar());
    CurrentRow = 1;
    seScopeFirst->setMinimum(1);
    // The header does not count as a record: 13 lines allow at most 12. The lower bound of 1 keeps
    // the range valid for an empty file or a header alone.
    seScopeFirst->setMaximum(std::max(1, int(Lines.size()) - 1));
    // The master option is offered only if the caller asks for it and the dataset is a TTable that
    // really has a master source.
    auto* linked = dynamic_cast<dataset::TTable*>(&m_table);
    const bool masterVisible = m_options.MasterVisible && linked && linked->MasterSource();
    ckWithMaster->setText(m_options.MasterCaption);
    ckWithMaster->setToolTip(m_options.MasterHint);
    ckWithMaster->setVisible(masterVisible);
    // A stored choice may have ticked the box in ReadOptions. While it is hidden the user could
    // not clear it, yet NextPage would still pass it on.
    if (!masterVisible)
        ckWithMaster->setChecked(false);
    // Keeping the old record is also the fallback: when the caller allows none of the three modes,
    // this button is enabled so that one choice remains.
    rbKVKeepOld->setEnabled(m_options.AllowKeepOld || (!m_options.AllowOverwrite && !m_options.AllowCreateNew));
    rbKVOverwrite->setEnabled(m_options.AllowOverwrite);
    rbKVCreateNew->setEnabled(m_options.AllowCreateNew);
    BuildMapping();
}

void TfmImportCSVPruv::ReadOptions()
{
    csv::TCsvImportOptions o;
    const QString file = csv::CsvSettingsFileName(GetIniFileName());
    if (!file.isEmpty()) {
        TExIniFile ini(file);
        o.Read(ini, csv::CsvSettingsSection(m_table.Name()), m_options.MasterDefault);
    } else {
        // Without a settings file the defaults of the options structure apply, and only the master
        // choice comes from the caller.
        o.WithMaster = m_options.MasterDefault;
    }
    // Setting the texts below would otherwise call BuildMapping while Setup has not yet filled
    // Lines. The blockers end with this method, and Setup builds the mapping itself later.
    const QSignalBlocker a(cbSeparator), b(cbDelimiter);
    rbScopeAll->setChecked(o.ScopeAll);
    // Stored flags may contradict each other, and ticking a later button would untick an earlier
    // one. The conditions give a fixed priority: with both KeepOld and Overwrite stored, KeepOld
    // wins.
    rbScopeFirst->setChecked(o.ScopeFirst && !o.ScopeAll);
    seScopeFirst->setValue(o.ScopeFirstCount);
    rbKVKeepOld->setChecked(o.KeepOld);
    rbKVOverwrite->setChecked(o.Overwrite && !o.KeepOld);
    rbKVCreateNew->setChecked(o.CreateNew && !o.KeepOld && !o.Overwrite);
    cbSeparator->setEditText(o.Separator);
    cbDelimiter->setEditText(o.Delimiter);
    ckWithMaster->setChecked(o.WithMaster);
}

void TfmImportCSVPruv::WriteOptions()
{
    // Nothing is stored unless a user is logged on, nor when no settings file name is available.
    if (!data::CurrentUser || !data::CurrentUser->LoggedOn())
        return;
    const QString file = csv::CsvSettingsFileName(GetIniFileName());
    if (file.isEmpty())
        return;
    csv::TCsvImportOptions o;
    o.ScopeAll = rbScopeAll->isChecked();
    o.ScopeFirst = rbScopeFirst->isChecked();
    o.ScopeFirstCount = seScopeFirst->value();
    o.KeepOld = rbKVKeepOld->isChecked();
    o.Overwrite = rbKVOverwrite->isChecked();
    o.CreateNew = rbKVCreateNew->isChecked();
    o.Separator = cbSeparator->currentText();
    o.Delimiter = cbDelimiter->currentText();
    TExIniFile ini(file);
    o.Write(ini, csv::CsvSettingsSection(m_table.Name()));
}

void TfmImportCSVPruv::BuildMapping()
{
    // Starts from nothing, so an empty file leaves no pairs and an empty list. Pair i is taken as
    // column i of the file by the rest of the wizard, so the order of Pairs must not change.
    Pairs.clear();
    if (!Lines.isEmpty()) {
        QStringList header;
        csv::SplitCsvLine(SeparatorChar(), DelimiterChar(), Lines.first(), header);
        Pairs = csv::BuildImportMapping(m_table, header);
    }
    FillList();
    ShowPage();
}

void TfmImportCSVPruv::FillList()
{
    // Ticking a row already in the tree emits itemChanged. Without the flag, CheckChanged would
    // treat the filling as user clicks and alter Pairs while they are being looped over.
    m_filling = true;
    lbUdaje->clear();
    for (const csv::TImportPair& pair : Pairs) {
        auto* item = new QTreeWidgetItem(lbUdaje, {pair.Name, pair.GetFieldLabel(), QString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, pair.Checked ? Qt::Checked : Qt::Unchecked);
        // The value column is only a preview, so it is drawn in the colour of disabled text.
        // UpdateView fills it.
        item->setForeground(2, palette().brush(QPalette::Disabled, QPalette::Text));
    }
    m_filling = false;
}

void TfmImportCSVPruv::CheckChanged(QTreeWidgetItem* item)
{
    if (m_filling)
        return;
    const int index = lbUdaje->indexOfTopLevelItem(item);
    if (index < 0 || index >= int(Pairs.size()))
        return;
    Pairs[index].Checked = item->checkState(0) == Qt::Checked;
    // Two columns cannot both feed one field, so the row just ticked takes precedence over the
    // others. As this may alter other pairs, the loop below copies every tick back from Pairs.
    if (Pairs[index].Checked)
        csv::UncheckDuplicateTargets(Pairs, index);
    m_filling = true;
    for (int i = 0; i < int(Pairs.size()); ++i)
        lbUdaje->topLevelItem(i)->setCheckState(0, Pairs[i].Checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    ShowPage();
}

void TfmImportCSVPruv::ChangeMapping(int index)
{
    if (index < 0 || index >= int(Pairs.size()))
        return;
    // The dialog works on a copy, so cancelling leaves the pair as it was.
    TField* field = Pairs[index].Field;
    if (!AskTargetField(Pairs[index].Name, m_table, field))
        return;
    Pairs[index].Field = field;
    // Choosing a target also ticks the column, so it takes part in the import without a further
    // click.
    Pairs[index].Checked = true;
    csv::UncheckDuplicateTargets(Pairs, index);
    m_filling = true;
    lbUdaje->topLevelItem(index)->setText(1, Pairs[index].GetFieldLabel());
    for (int i = 0; i < int(Pairs.size()); ++i)
        lbUdaje->topLevelItem(i)->setCheckState(0, Pairs[i].Checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    ShowPage();
}

void TfmImportCSVPruv::Navigate(int line)
{
    CurrentRow = line;
    ShowPage();
}

void TfmImportCSVPruv::ShowPage()
{
    UpdateView();
    lbUdaje->viewport()->update();
}

void TfmImportCSVPruv::UpdateView()
{
    // Stepping through records makes sense only beside the mapping list, so the buttons are hidden
    // on the settings tab.
    const bool udaje = PageControl1->currentIndex() == 0;
    for (QPushButton* b : {btFirst, btPrior, btNext, btLast})
        b->setVisible(udaje);
    const int last = int(Lines.size()) - 1;
    // A file with just a header has last 0, so the starting row 1 falls outside and the preview is
    // emptied. With five lines, row 4 is the last and only the two backward buttons are enabled.
    if (CurrentRow >= 1 && CurrentRow <= last) {
        csv::SplitCsvLine(SeparatorChar(), DelimiterChar(), Lines.at(CurrentRow), Values);
        btFirst->setEnabled(CurrentRow > 1);
        btPrior->setEnabled(CurrentRow > 1);
        btNext->setEnabled(CurrentRow < last);
        btLast->setEnabled(CurrentRow < last);
    } else {
        Values.clear();
        for (QPushButton* b : {btFirst, btPrior, btNext, btLast})
            b->setEnabled(false);
    }
    m_filling = true;
    // Reading past the end of Values gives an empty string, so a record with two values under a
    // three-column header shows a blank third row.
    for (int i = 0; i < lbUdaje->topLevelItemCount(); ++i)
        lbUdaje->topLevelItem(i)->setText(2, Values.value(i));
    m_filling = false;
    bool mapped = false;
    // A start needs at least one ticked pair with a field, a header plus one record, and no import
    // in progress.
    for (const csv::TImportPair& pair : Pairs)
        mapped = mapped || (pair.Checked && pair.Field);
    bibDalsi->setEnabled(mapped && Lines.size() >= 2 && !Importing);
    seScopeFirst->setEnabled(rbScopeFirst->isChecked());
}

void TfmImportCSVPruv::NextPage()
{
    auto* table = dynamic_cast<TFTable*>(&m_table);
    if (!m_module || !table)
        return;
    csv::TCsvImportParams params;
    params.Separator = SeparatorChar();
    params.Delimiter = DelimiterChar();
    // The value -1 means all records; otherwise the run is limited to the number in the spin box.
    params.LineCount = rbScopeFirst->isChecked() ? seScopeFirst->value() : -1;
    params.Mode = rbKVKeepOld->isChecked()     ? csv::TCsvDuplicateMode::KeepOld
                  : rbKVOverwrite->isChecked() ? csv::TCsvDuplicateMode::Overwrite
                                               : csv::TCsvDuplicateMode::CreateNew;
    params.WithMaster = ckWithMaster->isChecked();
    params.MasterCaption = ckWithMaster->text();
    params.RequiredFields = m_options.RequiredFields;
    csv::TCsvImportRun run(*m_module, *table, Lines, Pairs, params);
    // A failed check returns before any state is changed, so the wizard stays open and the user
    // can correct the mapping.
    if (!run.CheckBeforeRun())
        return;
    FillList();
    // Set before the first event is pumped, so that cancel and close act as requests to the run.
    // The disabled pages and button prevent edits and a second start meanwhile.
    Importing = true;
    CancelRequested = false;
    PageControl1->setEnabled(false);
    bibDalsi->setEnabled(false);
    // With 101 lines the maximum is 100 for all records, 20 for a limit of 20, and 100 again for a
    // limit of 500. It is at least 1, because a Qt bar with range 0 to 0 shows a busy animation.
    pbImport->setMaximum(
        std::max(1, params.LineCount < 0 ? int(Lines.size()) - 1 : std::min(params.LineCount, int(Lines.size()) - 1)));
    pbImport->setValue(0);
    pbImport->show();
    run.OnLine = [this](int line) {
        pbImport->setValue(line);
        // The import runs on the thread of the window, so this call is what lets the bar repaint
        // and a click on cancel arrive.
        QCoreApplication::processEvents();
    };
    run.OnCancelRequested = [this] { return CancelRequested; };
    // When the user decides to go on, the request is dropped; left set, it would count as a new
    // one at the next query.
    run.OnCancelDeclined = [this] { CancelRequested = false; };
    // Shared by the normal and the failing path. Importing is cleared before ShowPage, because
    // UpdateView would otherwise keep the start button disabled.
    const auto finish = [this] {
        pbImport->hide();
        PageControl1->setEnabled(true);
        Importing = false;
        ShowPage();
    };
    try {
        BeginWaitCursor();
        run.Run();
        EndWaitCursor();
    } catch (...) {
        // The window is made usable again before the exception goes on to the caller, so the user
        // can change the settings and retry.
        EndWaitCursor();
        finish();
        throw;
    }
    finish();
    run.ShowResults([](const QString& caption, const QStringList& lines) {
        shell::ShowRtfText(caption, lines.join(QLatin1Char('\n')), QString(), 0, QString());
    });
    // Reached whenever Run returns without an exception. IDOK is what RunImportCSVWizard takes as
    // the sign to ask about maintenance.
    CloseWithResult(IDOK);
}

void TfmImportCSVPruv::CancelWizard()
{
    // During a run only the flag is set: NextPage is still on the stack and uses this window, so
    // the run has to end by itself first.
    if (Importing) {
        CancelRequested = true;
        return;
    }
    TfmAbsPruv::CancelWizard();
}

void TfmImportCSVPruv::closeEvent(QCloseEvent* event)
{
    // The first attempt to close during a run becomes a cancel request, and ignoring the event
    // keeps the window open for the run.
    if (Importing && !CancelRequested) {
        CancelRequested = true;
        event->ignore();
        return;
    }
    TfmAbsPruv::closeEvent(event);
}

void RunImportCSVWizard(const QString& fileName, data::TdmAbs* module, dataset::TDataSet& table,
                        const TImportCsvOptions& options, QWidget* parent)
{
    auto wizard = std::make_unique<TfmImportCSVPruv>(fileName, module, table, options, parent);
    // If reading the file fails, the exception leaves before s_running is set, and the smart
    // pointer frees the wizard.
    wizard->Setup();
    s_running = wizard.get();
    int result = IDCANCEL;
    try {
        result = wizard->ShowModal();
    } catch (...) {
        // Cleared on both paths before the wizard is destroyed, so the pointer is never left aimed
        // at a deleted window.
        s_running = nullptr;
        throw;
    }
    s_running = nullptr;
    // Destroying the wizard first stores its options and removes the window before maintenance can
    // open. After a cancel the question is not asked.
    wizard.reset();
    if (result == IDOK &&
        MsgBoxQuestion(QString(),
                       QStringLiteral("Doporučujeme provést údržbu dat po každém importu dat.\n\nChcete "
                                      "provést údržbu dat?"),
                       MB_YESNO) == IDYES)
        admin::OpenDataMaintenance();
}

}  // namespace pelorn::exchange::forms
