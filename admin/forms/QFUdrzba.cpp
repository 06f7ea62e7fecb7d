/*
 * Lets the user choose what to maintain and how, then hands the choice to the run. Items come from
 * ProgramItems or from the caller, and FillList turns them into tickable rows whose numbers equal
 * the indexes in m_items; row 0 is treated as the one that is not a company. Ticks feed UpdateOK,
 * which controls the OK button and the all-companies box. Accept collects the ticked items, saves
 * the settings, hides the form and calls OnRun with the values from Options. The form owns the
 * items and only lends them, so it has to outlive OnRun.
 */
#include "admin/forms/QFUdrzba.h"

#include "admin/forms/QFPrgsUdrzba.h"
#include "data/QBoFirma.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pelorn::admin {

namespace {

// The program item must come first, because the form treats index 0 specially and everything after
// it as a company. openFirmaId is set even when DbUser is null, in which case the program item is
// the only one returned; -1 means no company is open.
std::vector<std::unique_ptr<TUdrzbaItem>> ProgramItems(int& openFirmaId)
{
    std::vector<std::unique_ptr<TUdrzbaItem>> items;
    items.push_back(std::make_unique<TUdrzbaDataPrgItem>());
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    openFirmaId = env.OpenFirmaId ? env.OpenFirmaId() : -1;
    if (!data::DbUser)
        return items;
    data::TBoFirmy firmy;
    firmy.LoadForThisStation();
    firmy.LoadAllSorted();
    for (int i = 0; i < firmy.Count(); ++i) {
        data::TBoFirma* f = firmy.GetFirma(i);
        items.push_back(std::make_unique<TUdrzbaFirmaItem>(f->ID(), f->Nazev(), f->LocalDataDir(), f->DataDir()));
    }
    return items;
}

}  // namespace

// The items have to be in place before Build, which ends by filling the list from them.
// ProgramItems also sets m_openFirmaId, which decides the company ticked at first.
TfmUdrzba::TfmUdrzba(QWidget* parent) : TfmAbs(parent)
{
    m_items = ProgramItems(m_openFirmaId);
    Build();
}

TfmUdrzba::TfmUdrzba(std::vector<std::unique_ptr<TUdrzbaItem>> items, int openFirmaId, QWidget* parent)
    : TfmAbs(parent), m_items(std::move(items)), m_openFirmaId(openFirmaId)
{
    Build();
}

TfmUdrzba::~TfmUdrzba() = default;

void TfmUdrzba::Build()
{
    setObjectName(QStringLiteral("fmUdrzba"));
    SetBaseCaption(QStringLiteral("Údržba dat"));
    setWindowTitle(BaseCaption());
    // The default action, which can be replaced after construction. The false keeps the run window
    // open at the end, and -1, -1 leaves its position alone.
    OnRun = [](TUdrzbaItems& items, const TUdrzbaOptions& options) { RunMaintenance(items, options, false, -1, -1); };

    auto* layout = new QVBoxLayout(this);
    auto* rangeLabel = new QLabel(QStringLiteral("Vyb&erte rozsah údržby dat "), this);
    layout->addWidget(rangeLabel);
    pcObsah = new QTabWidget(this);
    rangeLabel->setBuddy(pcObsah);
    layout->addWidget(pcObsah);

    // "Obsah": the items.
    auto* pageObsah = new QWidget(pcObsah);
    auto* obsahLayout = new QVBoxLayout(pageObsah);
    cklbObsah = new QListWidget(pageObsah);
    cklbObsah->setObjectName(QStringLiteral("cklbObsah"));
    obsahLayout->addWidget(cklbObsah);
    fckVsechnyFirmy = new QCheckBox(QStringLiteral("&všechny firmy"), pageObsah);
    fckVsechnyFirmy->setObjectName(QStringLiteral("fckVsechnyFirmy"));
    fckVsechnyFirmy->setToolTip(
        QStringLiteral("Označí/zruší označení všech %1.").arg(data::SubjectNounPluralByCase(2)));
    obsahLayout->addWidget(fckVsechnyFirmy);
    pcObsah->addTab(pageObsah, QStringLiteral("O&bsah"));

    // "Nastavení": how.
    auto* pageNastaveni = new QWidget(pcObsah);
    auto* nastLayout = new QVBoxLayout(pageNastaveni);
    auto* tables = new QGroupBox(QStringLiteral(" Kontrola a oprava tabulek "), pageNastaveni);
    auto* tablesLayout = new QVBoxLayout(tables);
    fckRepairRemoveOrphans = new QCheckBox(QStringLiteral("odstranit záznamy bez nadřízeného záznamu"), tables);
    fckRepairPackTables = new QCheckBox(QStringLiteral("komprimovat"), tables);
    rbRepairCorrupted = new QRadioButton(QStringLiteral("rekonstruovat poškozené"), tables);
    rbRepairAllTables = new QRadioButton(QStringLiteral("rekonstruovat všechny"), tables);
    rbRepairCorrupted->setVisible(false);
    rbRepairAllTables->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{fckRepairRemoveOrphans, fckRepairPackTables, rbRepairCorrupted,
                                                      rbRepairAllTables})
        tablesLayout->addWidget(w);
    nastLayout->addWidget(tables);
    auto* vypocty = new QGroupBox(QStringLiteral(" Výpočty "), pageNastaveni);
    auto* vypoctyLayout = new QVBoxLayout(vypocty);
    fckVypoctyKontrolaZaznamu = new QCheckBox(QStringLiteral("zkontrolovat záznamy na chyby a varování"), vypocty);
    fckVypoctyZnovuZauctovat = new QCheckBox(QStringLiteral("znovu zaúčtovat"), vypocty);
    vypoctyLayout->addWidget(fckVypoctyKontrolaZaznamu);
    vypoctyLayout->addWidget(fckVypoctyZnovuZauctovat);
    nastLayout->addWidget(vypocty);
    fckLogOnlyErrors = new QCheckBox(QStringLiteral("vytvořit zkrácený protokol"), pageNastaveni);
    fckLogOnlyErrors->setToolTip(
        QStringLiteral("Zkrácený protokol obsahuje pouze chybová hlášení.\n"
                       "Úplný protokol obsahuje všechny provedené akce údržby."));
    nastLayout->addWidget(fckLogOnlyErrors);
    nastLayout->addStretch();
    pcObsah->addTab(pageNastaveni, QStringLiteral("&Nastavení"));

    // "Moduly": which.
    auto* pageModuly = new QWidget(pcObsah);
    auto* modulyLayout = new QVBoxLayout(pageModuly);
    auto* moduly = new QGroupBox(QStringLiteral("Provádět údržbu modulů"), pageModuly);
    auto* modulesLayout = new QVBoxLayout(moduly);
    fckModulyL = new QCheckBox(QStringLiteral("Základní seznamy a data"), moduly);
    fckModulyC = new QCheckBox(QStringLiteral("Účetnictví"), moduly);
    fckModulyS = new QCheckBox(QStringLiteral("Fakturace, sklady"), moduly);
    fckModulyM = new QCheckBox(QStringLiteral("Mzdy"), moduly);
    fckModulyJ = new QCheckBox(QStringLiteral("Majetek"), moduly);
    fckModulyK = new QCheckBox(QStringLiteral("Kancelář"), moduly);
    for (QCheckBox* box : ModuleBoxes()) {
        modulesLayout->addWidget(box);
        // Qt emits clicked for the user's action but not for setChecked, so code that sets these
        // boxes has to call fckModulyClick itself.
        connect(box, &QCheckBox::clicked, this, [this] { fckModulyClick(); });
    }
    modulyLayout->addWidget(moduly);
    btCheckAllModules = new QPushButton(QStringLiteral("Všechny moduly"), pageModuly);
    btCheckAllModules->setToolTip(QStringLiteral("Zaškrtne všechny moduly"));
    modulyLayout->addWidget(btCheckAllModules);
    modulyLayout->addStretch();
    pcObsah->addTab(pageModuly, QStringLiteral("Moduly"));

    laInfoDilciUdrzba = new QLabel(QStringLiteral("Je nastavena dílčí údržba jen některých modulů. \n"
                                                  "Pro kompletní údržbu nastavte vše v záložce Moduly."),
                                   this);
    laInfoDilciUdrzba->setStyleSheet(QStringLiteral("color: red"));
    laInfoDilciUdrzba->setVisible(false);
    layout->addWidget(laInfoDilciUdrzba);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setToolTip(QStringLiteral("Spustí údržbu dat"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Storno"), this);
    btCancel->setToolTip(QStringLiteral("Zavře formulář bez provedení údržby"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // Unlike clicked, itemChanged is also emitted when code changes a tick, which is why FillList
    // and fckVsechnyFirmyClick block the list's signals.
    connect(cklbObsah, &QListWidget::itemChanged, this, [this] { cklbObsahClickCheck(); });
    connect(fckVsechnyFirmy, &QCheckBox::clicked, this, [this] { fckVsechnyFirmyClick(); });
    connect(btCheckAllModules, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : ModuleBoxes())
            box->setChecked(true);
        fckModulyClick();
    });
    connect(btOK, &QPushButton::clicked, this, [this] { Accept(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { close(); });
    resize(420, 380);

    // The defaults; the user's settings replace them when read.
    rbRepairCorrupted->setChecked(true);
    fckRepairRemoveOrphans->setChecked(true);
    fckVypoctyKontrolaZaznamu->setChecked(true);
    fckLogOnlyErrors->setChecked(true);
    for (QCheckBox* box : ModuleBoxes())
        box->setChecked(true);
    FillList();
}

std::vector<QCheckBox*> TfmUdrzba::ModuleBoxes() const
{
    return {fckModulyL, fckModulyC, fckModulyS, fckModulyM, fckModulyJ, fckModulyK};
}

// Rebuilds the rows, so ticks made by the user are replaced by defaults: row 0 follows m_ckDataPrg
// and a company is ticked only if it is the open one. With m_openFirmaId at 7, only a company row
// whose FirmaId is 7 starts ticked; with -1 none does. m_savedStates gets the same values, one per
// row, before fckVsechnyFirmyClick indexes it.
void TfmUdrzba::FillList()
{
    const QSignalBlocker block(cklbObsah);
    cklbObsah->clear();
    m_savedStates.assign(m_items.size(), false);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto* row = new QListWidgetItem(m_items[i]->Caption, cklbObsah);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        bool ticked = false;
        if (i == 0)
            ticked = m_ckDataPrg;
        else
            ticked = m_openFirmaId >= 0 && m_items[i]->FirmaId == m_openFirmaId;
        row->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        m_savedStates[i] = ticked;
    }
    UpdateOK();
}

// The order matters: m_ckDataPrg is read before FillList uses it, and the all-companies tick is
// applied afterwards, since FillList would overwrite it. The click handlers are called directly
// because setChecked doesn't trigger them.
void TfmUdrzba::ReadSettings(TExIniFile& ini)
{
    TfmAbs::ReadSettings(ini);
    const QString s = GetIniSection();
    rbRepairCorrupted->setChecked(ini.ReadBool(s, QStringLiteral("rbRepairCorrupted"), true));
    rbRepairAllTables->setChecked(ini.ReadBool(s, QStringLiteral("rbRepairAllTables"), false));
    fckRepairRemoveOrphans->setChecked(ini.ReadBool(s, QStringLiteral("fckRepairRemoveOrphans"), true));
    fckRepairPackTables->setChecked(ini.ReadBool(s, QStringLiteral("fckRepairPackTables"), false));
    fckVypoctyKontrolaZaznamu->setChecked(ini.ReadBool(s, QStringLiteral("fckVypoctyKontrolaZaznamu"), true));
    fckVypoctyZnovuZauctovat->setChecked(ini.ReadBool(s, QStringLiteral("fckVypoctyZnovuZauctovat"), false));
    fckLogOnlyErrors->setChecked(ini.ReadBool(s, QStringLiteral("fckLogOnlyErrors"), true));
    for (QCheckBox* box : ModuleBoxes())
        box->setChecked(ini.ReadBool(s, box->objectName(), true));
    bool anyModule = false;
    for (QCheckBox* box : ModuleBoxes())
        anyModule = anyModule || box->isChecked();
    // Settings with no module ticked are taken as all modules, so the form doesn't open with an
    // empty selection.
    if (!anyModule)
        for (QCheckBox* box : ModuleBoxes())
            box->setChecked(true);
    m_ckDataPrg = ini.ReadBool(s, QStringLiteral("CkDataPrg"), true);
    FillList();
    // m_savedStates holds FillList's defaults here, so unticking the box later goes back to the
    // open company alone.
    if (ini.ReadBool(s, QStringLiteral("CkVsechnyFirmy"), false)) {
        fckVsechnyFirmy->setChecked(true);
        fckVsechnyFirmyClick();
    }
    fckModulyClick();
}

void TfmUdrzba::WriteSettings(TExIniFile& ini)
{
    TfmAbs::WriteSettings(ini);
    const QString s = GetIniSection();
    ini.WriteBool(s, QStringLiteral("rbRepairCorrupted"), rbRepairCorrupted->isChecked());
    ini.WriteBool(s, QStringLiteral("rbRepairAllTables"), rbRepairAllTables->isChecked());
    ini.WriteBool(s, QStringLiteral("fckRepairRemoveOrphans"), fckRepairRemoveOrphans->isChecked());
    ini.WriteBool(s, QStringLiteral("fckRepairPackTables"), fckRepairPackTables->isChecked());
    ini.WriteBool(s, QStringLiteral("fckVypoctyKontrolaZaznamu"), fckVypoctyKontrolaZaznamu->isChecked());
    ini.WriteBool(s, QStringLiteral("fckVypoctyZnovuZauctovat"), fckVypoctyZnovuZauctovat->isChecked());
    ini.WriteBool(s, QStringLiteral("fckLogOnlyErrors"), fckLogOnlyErrors->isChecked());
    for (QCheckBox* box : ModuleBoxes())
        ini.WriteBool(s, box->objectName(), box->isChecked());
    // Company ticks are not stored one by one, only through the all-companies box below. An empty
    // list has no row 0, so the stored value is then left alone.
    if (cklbObsah->count() > 0)
        ini.WriteBool(s, QStringLiteral("CkDataPrg"), cklbObsah->item(0)->checkState() == Qt::Checked);
    ini.WriteBool(s, QStringLiteral("CkVsechnyFirmy"), fckVsechnyFirmy->isChecked());
}

void TfmUdrzba::cklbObsahClickCheck() { UpdateOK(); }

// Ticking the box remembers each company's tick and then ticks them all; unticking puts the
// remembered ticks back. Three companies with on, off, on become three ticks, and the next click
// gives on, off, on again. Row 0 is left out. UpdateOK then recalculates the box, so with no
// company rows it returns to unticked at once.
void TfmUdrzba::fckVsechnyFirmyClick()
{
    if (m_inAllClick)
        return;
    m_inAllClick = true;
    {
        // Without the block, each changed tick would call UpdateOK through itemChanged while the
        // rows are half changed.
        const QSignalBlocker block(cklbObsah);
        const bool all = fckVsechnyFirmy->isChecked();
        for (int row = 1; row < cklbObsah->count(); ++row) {
            QListWidgetItem* item = cklbObsah->item(row);
            if (all) {
                m_savedStates[std::size_t(row)] = item->checkState() == Qt::Checked;
                item->setCheckState(Qt::Checked);
            } else {
                item->setCheckState(m_savedStates[std::size_t(row)] ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    m_inAllClick = false;
    UpdateOK();
}

void TfmUdrzba::fckModulyClick()
{
    bool all = true;
    for (QCheckBox* box : ModuleBoxes())
        all = all && box->isChecked();
    laInfoDilciUdrzba->setVisible(!all);
}

// OK needs at least one ticked row of either kind. The all-companies box follows from the rows: it
// is ticked when there is at least one company row and none is unticked, so a list holding only
// row 0 leaves it unticked.
void TfmUdrzba::UpdateOK()
{
    // A late signal during destruction or application shutdown must not reach the widgets used
    // below.
    if (IsDestroying() || QCoreApplication::closingDown())
        return;
    bool any = false;
    bool allFirms = cklbObsah->count() > 1;
    for (int row = 0; row < cklbObsah->count(); ++row) {
        const bool ticked = cklbObsah->item(row)->checkState() == Qt::Checked;
        any = any || ticked;
        if (row > 0 && !ticked)
            allFirms = false;
    }
    btOK->setEnabled(any);
    if (!m_inAllClick) {
        const QSignalBlocker block(fckVsechnyFirmy);
        fckVsechnyFirmy->setChecked(allFirms);
    }
}

// RepairTables, RebuildAll and SkipVerify get fixed values whatever the controls hold; the other
// settings follow their boxes at the moment of the call.
TUdrzbaOptions TfmUdrzba::Options() const
{
    TUdrzbaOptions o;
    o.RepairTables = true;
    o.RemoveOrphans = fckRepairRemoveOrphans->isChecked();
    o.PackTables = fckRepairPackTables->isChecked();
    o.RebuildAll = false;
    o.SkipVerify = false;
    o.CheckRecords = fckVypoctyKontrolaZaznamu->isChecked();
    o.Repost = fckVypoctyZnovuZauctovat->isChecked();
    o.ShortProtocol = fckLogOnlyErrors->isChecked();
    o.ModuleL = fckModulyL->isChecked();
    o.ModuleC = fckModulyC->isChecked();
    o.ModuleK = fckModulyK->isChecked();
    o.ModuleS = fckModulyS->isChecked();
    o.ModuleM = fckModulyM->isChecked();
    o.ModuleJ = fckModulyJ->isChecked();
    return o;
}

void TfmUdrzba::Accept()
{
    // Tested here as well as through the button, so that a direct call can't start a run with
    // nothing ticked.
    if (!btOK->isEnabled())
        return;
    m_accepted = true;
    TUdrzbaItems list;
    // The list receives raw pointers while m_items keeps ownership, so m_items must not be changed
    // until OnRun has returned.
    for (int row = 0; row < cklbObsah->count(); ++row)
        if (cklbObsah->item(row)->checkState() == Qt::Checked)
            list.Add(m_items.at(std::size_t(row)).get());
    // The settings are kept before the run, which may take long.
    SaveFormSettings();
    // Hiding ends the condition of ShowModal's loop, yet ShowModal can't return before this
    // function does when the click was dispatched from that loop. Its caller therefore waits for
    // the whole maintenance run.
    hide();
    if (list.Count() > 0 && OnRun)
        OnRun(list, Options());
    close();
}

// Answers whether Accept got past its check, not whether the maintenance took place:
// RunMaintenance may still refuse, and its answer isn't passed back. Clearing m_accepted first
// keeps an earlier showing from affecting the result.
bool TfmUdrzba::ShowModal()
{
    m_accepted = false;
    setWindowModality(Qt::ApplicationModal);
    show();
    while (isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return m_accepted;
}

}  // namespace pelorn::admin
