/*
 * Builds and runs the window over the employees' table: editors for the current employee, a list,
 * and lower tabs with detail grids over further payroll tables. The constructor lays out widgets
 * and menus; FormCreate then binds the detail grids, subscribes to notifications and adapts to the
 * company, and FormDestroy undoes the bindings. One lower-tab number indexes tables, grids,
 * sources and field infos alike, so their orders must agree. Leaving a lower tab or entering a
 * detail grid first tries to store pending data. The last personal number and category set are
 * remembered to propose values for new employees.
 */
#include "payroll/forms/EMZamest.h"
#include "payroll/forms/QMBankAccounts.h"
#include "payroll/forms/QMBulkDialogs.h"
#include "payroll/forms/QMTabbedWindow.h"

#include "data/DataModUtils.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QGridViews.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMBulk.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/data/QMShared.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"
#include "reports/data/QRepPrint.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelorn::payroll {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// Becomes null when the window is deleted; FormDestroy clears it earlier if it points to the
// window being closed.
QPointer<TfmMZamest> fmMZamest;

namespace {

// Names of report files in PersonnelFormsReportDir. They are matched to the disk without regard to
// case but otherwise literally, so a renamed report makes its menu item disappear.
const QString kPrihlaska = u"01090FS@JCPRVN@Přihláška k nemocenskému pojištění - odhláška.txt"_s;
const QString kPotvrzeni = u"02010FS@JCPRVN@Formulář potvrzení o zaměstnání.txt"_s;
const QString kTiskopisyGroup = u"MPTiskopisy"_s;

// The captions stand in the order of the lower-tab numbers, the same order as m_tables and the
// grids. An ampersand marks the letter used with Alt.
const QStringList kLowerTabs = {
    u"&Seznam"_s, u"Slo&žky mzdy"_s, u"Opakované s&rážky"_s,     u"Slev&y a zvýhodnění"_s, u"Dovo&lená"_s,
    u"&Děti"_s,   u"Příjm&ení"_s,    u"Archiv nep&řítomností"_s, u"Ar&chiv mezd"_s,        u"Vyměřovací základy"_s};

// The whole trimmed text has to be a number: " 105 " passes, "A12" and an empty text do not.
// ZamestFieldDefault uses this to decide whether personal numbers can be counted on.
bool IsIntegerText(const QString& text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

}  // namespace

// The window's designed colour, a light lavender.
constexpr shell::TColor kZamestColor = 0x00F1CDCDu;

// The last folder bears the same name as the report group that PrintTiskopis passes on; the menu
// check and the printing both take the path from here.
QString PersonnelFormsReportDir() { return QDir(data::ReportsDir()).filePath(u"Mzdy/Personalistika/MPTiskopisy"_s); }

// Only layout and menus are made here. The detail grids stay without data until FormCreate gives
// them their sources.
TfmMZamest::TfmMZamest(QWidget* parent)
    : TfmMRegisterBase(
          PayrollAgenda("TfmMZamest"), PayrollModule().taZamest, PayrollModule().dsZamest,
          {u"Prac"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s},
          parent)
{
    setObjectName(u"fmMZamest"_s);
    setWindowTitle(u"Personalistika"_s);
    resize(820, 620);
    TdmM& m = PayrollModule();
    // Position in this list is the lower-tab number: the employees come first, for the list tab,
    // and the details follow in the order of the captions. Insert a new table at the same place in
    // the sources, names and captions.
    m_tables = {&m.taZamest,  &m.taZa2OpSloz, &m.taZa2OpSr,  &m.taZa2OpNezdC, &m.taZa2Dovol,
                &m.taZa2Deti, &m.taZa2Prijm,  &m.taZa2Nesch, &m.taZa2ArMz,    &m.taZa2RocVz};
    BuildDetail();
    BuildGrids();
    BuildCommands();
}

// The tab sets were given this window and, being child widgets, are deleted only by the QWidget
// base, after this class's part is gone. Detaching them first keeps them from calling back into
// it.
TfmMZamest::~TfmMZamest()
{
    for (shell::TAbsDbTabSet* tabs : {m_tbSZam, m_tsBydl})
        if (tabs)
            tabs->DetachForm();
}

// One value for the whole program, so it outlives the window and a window opened later goes on
// from it. DataChange writes it, the settings load and save it, and ZamestFieldDefault reads it.
QString& TfmMZamest::LastZaPrac()
{
    static QString value;
    return value;
}

// Kept in the same way as LastZaPrac, for the employee category.
QString& TfmMZamest::LastZaOdvod()
{
    static QString value;
    return value;
}

// --- the detail -----------------------------------------------------------------------------------

QWidget* TfmMZamest::AddEditor(QWidget* parent, QGridLayout* layout, int row, int column, const QString& field,
                               const QString& label, bool check, const QString& nameField)
{
    // Makes one labelled editor over the employees' table. Each takes two cells of the grid
    // layout: the caption at column and the control at column + 1, so neighbouring editors have to
    // start two columns apart.
    QWidget* editor = nullptr;
    // Ties a control to its field and lets it ask ZamestFieldDefault for a default. The inner
    // lambda must not capture field, a reference that is gone when the callback runs.
    const auto bind = [this, &field](TFDBFieldControl& control) {
        control.SetDataSource(&PayrollModule().dsZamest);
        control.SetDataField(field);
        control.OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* f) {
            if (f)
                f->SetValue(ZamestFieldDefault(f));
        };
    };
    // A check box carries its own text, so the caption cell beside it stays empty.
    if (check) {
        auto* box = new TFDBCheckBox(parent);
        box->setText(label);
        bind(*box);
        layout->addWidget(box, row, column + 1);
        editor = box;
    } else {
        auto* edit = new TFDBEdit(parent);
        bind(*edit);
        auto* caption = new QLabel(label, parent);
        // FirmaChanged finds captions by this "la" name to hide them together with their editor.
        caption->setObjectName(u"la"_s + field);
        caption->setBuddy(edit);
        layout->addWidget(caption, row, column);
        if (nameField.isEmpty()) {
            layout->addWidget(edit, row, column + 1);
        } else {
            // The code's name is shown beside it, never typed.
            auto* name = new TFDBEdit(parent);
            name->setObjectName(u"ed"_s + nameField);
            name->SetDataSource(&PayrollModule().dsZamest);
            name->SetDataField(nameField);
            ledger::SetEditEditable(name, false);
            name->setFocusPolicy(Qt::NoFocus);
            auto* pair = new QHBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(edit, 1);
            pair->addWidget(name, 2);
            layout->addLayout(pair, row, column + 1);
        }
        editor = edit;
    }
    // Editor and FirmaChanged look controls up by this name, for example "edAU" for the field AU.
    // A renamed field therefore needs its lookups changed too.
    editor->setObjectName(u"ed"_s + field);
    return editor;
}

// Fills the panel from left to right: personal data, then the stacked pages with the addresses
// under them. The Enter handlers come last because they look up editors that must exist by then.
void TfmMZamest::BuildDetail()
{
    auto* columns = new QHBoxLayout(DetailPanel());
    columns->setContentsMargins(4, 4, 4, 4);
    // Personal data, always shown.
    auto* personal = new QWidget(DetailPanel());
    personal->setObjectName(u"paOsobni"_s);
    auto* left = new QGridLayout(personal);
    left->setVerticalSpacing(2);
    const struct {
        const char16_t* field;
        const char16_t* label;
        const char16_t* name = nullptr;  // the field showing the code's name
    } personalFields[] = {
        {u"Prac", u"Osobní číslo"},
        {u"Titul", u"Titul"},
        {u"KrestniJmeno", u"Jméno"},
        {u"Prijmeni", u"Příjmení"},
        {u"RodnePrijmeni", u"Rodné příjmení"},
        {u"Narozeni", u"Narozen"},
        {u"MistoNarozeni", u"Místo narození"},
        {u"RC", u"Rodné číslo"},
        {u"OP", u"Číslo OP"},
        {u"RodinnyStav", u"Rodinný stav", u"CaNazevStavu"},
    };
    // After the loop, row is the number of fields, so the stretch goes to the empty row below the
    // last one and keeps the editors together at the top.
    int row = 0;
    for (const auto& f : personalFields)
        AddEditor(personal, left, row++, 0, QString::fromUtf16(f.field), QString::fromUtf16(f.label), false,
                  f.name ? QString::fromUtf16(f.name) : QString());
    left->setRowStretch(row, 1);
    columns->addWidget(personal, 1);

    // The three pages of the employee, with their tab bar under them.
    auto* right = new QWidget(DetailPanel());
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    m_pages = new QStackedWidget(right);
    rightLayout->addWidget(m_pages, 1);
    // Adds an empty page to the stack and returns it with its layout. The order of these calls
    // sets the page numbers that ShowPage and the tab bar use.
    const auto page = [this](const QString& name) {
        auto* p = new QWidget(m_pages);
        p->setObjectName(name);
        auto* layout = new QGridLayout(p);
        layout->setVerticalSpacing(2);
        layout->setContentsMargins(4, 2, 4, 2);
        m_pages->addWidget(p);
        return std::pair{p, layout};
    };
    struct TFieldRow {
        const char16_t* field;
        const char16_t* label;
        bool check;
        const char16_t* name = nullptr;  // the field showing the code's name
    };
    // Places the fields downwards, eleven to a column, and then moves two grid columns right for
    // the next caption and control. On the first page MzdaNaUcet is the eleventh field, at row 10,
    // so BaUcet starts again at row 0 with its caption in column 2.
    const auto fill = [this](QWidget* p, QGridLayout* layout, std::initializer_list<TFieldRow> fields) {
        int r = 0, c = 0;
        for (const TFieldRow& f : fields) {
            AddEditor(p, layout, r, c, QString::fromUtf16(f.field), QString::fromUtf16(f.label), f.check,
                      f.name ? QString::fromUtf16(f.name) : QString());
            if (++r == 11) {
                r = 0;
                c += 2;
            }
        }
    };
    auto [paPracPomer, pracPomer] = page(u"paPracPomer"_s);
    fill(paPracPomer, pracPomer,
         {{u"PracPravVztah", u"Prac. vztah", false, u"CaNazevPracPravVz"},
          {u"DatumNastupu", u"Nástup", false},
          {u"DatumUkonceni", u"Ukončení", false},
          {u"TydUvazDnu", u"Úvazek dnů", false},
          {u"TydUvazHod", u"Úvazek hod.", false},
          {u"Trida", u"Třída", false},
          {u"HodTarif", u"Hod. tarif", false},
          {u"MesTarif", u"Měs. tarif", false},
          {u"AU", u"Účet", false},
          {u"Zaloha", u"Obvyklá záloha", false},
          {u"MzdaNaUcet", u"Mzda na účet", true},
          {u"BaUcet", u"Bank. účet", false},
          {u"KodBanky", u"Kód banky", false},
          {u"VarSym", u"Var. symbol", false},
          {u"KonSym", u"Konst. symbol", false},
          {u"Zamestnanec", u"Zaměstnanec", true},
          {u"Vyrazen", u"Vyřazen", true},
          {u"PrumVydelek", u"Průměrný výdělek", false},
          {u"PrumerNemoc", u"Průměr pro nemoc", false},
          {u"ZaklPrVyd", u"Základ prům.", false}});
    auto [paZarazeni, zarazeni] = page(u"paZarazeni"_s);
    fill(paZarazeni, zarazeni,
         {{u"Stredisko", u"Středisko", false},
          {u"Vykon", u"Výkon", false},
          {u"Zakazka", u"Zakázka", false},
          {u"Pracoviste", u"Pracoviště", false, u"CaNazevPracoviste"},
          {u"Funkce", u"Funkce", false, u"CaNazevFunkce"},
          {u"Vzdelani", u"Vzdělání", false, u"CaNazevVzdelani"},
          {u"Odvod", u"Kategorie", false, u"CaNazevOdvodu"},
          {u"Pojistovna", u"Pojišťovna", false, u"CaNazevPojist"},
          {u"ZaklDanZv", u"Daňové zvýhodnění", false},
          {u"Prohlaseni", u"Prohlášení k dani", true},
          {u"PrehlOSSZ", u"Vystupovat v přehledech", true},
          {u"ZPCisloPoj", u"Číslo pojištěnce", false},
          {u"ZdanitPrijemT", u"Zdanit. příjem (text)", false},
          {u"ZdanitPrijem", u"Zdanitelný příjem", false}});
    auto [paOstatni, ostatni] = page(u"paOstatni"_s);
    fill(paOstatni, ostatni,
         {{u"ZPS", u"ZPS", false, u"CaZPSNazev"},
          {u"DuchodDruh", u"Druh důchodu", false, u"CaDuchodDruhNazev"},
          {u"Duchod", u"Důchod", false},
          {u"DuchodOd", u"Důchod od", false},
          {u"MinZamestnavatel", u"Min. zaměstnavatel", false, u"CaMinZamNazev"},
          {u"OdpracRoky", u"Odprac. roky", false},
          {u"OdpracDny", u"Odprac. dny", false},
          {u"ZakladDane", u"Základ daně", false},
          {u"OdvedUhrn", u"Odvedená daň", false},
          {u"ZakladPojistne", u"Základ pojistného", false},
          {u"OdvedPojistne", u"Odvedené pojistné", false},
          {u"ZPKodZmeny", u"Kód změny ZP", false},
          {u"ZPDatumZmeny", u"Datum změny ZP", false}});
    m_tbSZam = new shell::TAbsDbTabSet(this, right);
    m_tbSZam->setObjectName(u"TbSZam"_s);
    // The captions have to follow the order in which the pages were added, since the tab index is
    // passed to ShowPage unchanged.
    for (const QString& caption : {u"&Pracovní poměr"_s, u"Z&ařazení"_s, u"Doplň&ující informace"_s})
        m_tbSZam->addTab(caption);
    m_tbSZam->SetHooks([](int) { return -1; },
                       [this](int newTab, bool&) {
                           // Changes of tab while the window is being built or torn down must not
                           // switch pages or move the focus.
                           if (!IsLoadingOrDestroying())
                               ShowPage(newTab);
                       });
    m_tbSZam->show();
    rightLayout->addWidget(m_tbSZam);

    // The addresses.
    m_addresses = new QStackedWidget(right);
    // Both address pages have the same build and differ only in their fields; they are added in
    // the order of the tabs of m_tsBydl, whose index picks the page.
    for (const auto& [name, fields] :
         {std::pair{u"paTrvaleBydl"_s, QStringList{u"Ulice"_s, u"PSC"_s, u"Misto"_s}},
          std::pair{u"paPrechBydl"_s, QStringList{u"PrechBydUlice"_s, u"PrechBydPSC"_s, u"PrechBydMisto"_s}}}) {
        auto* p = new QWidget(m_addresses);
        p->setObjectName(name);
        auto* layout = new QGridLayout(p);
        // The function panel stands under the pages' tab bar, at the right
        // end of the address row: the editors leave it room.
        layout->setContentsMargins(4, 2, fontMetrics().horizontalAdvance(u"Pohledy Sestavy Funkce"_s) + 32, 2);
        const QStringList labels = {u"Ulice"_s, u"PSČ"_s, u"Místo"_s};
        // The three editors share row 0: the captions land in columns 0, 2 and 4, the controls in
        // 1, 3 and 5.
        for (int i = 0; i < 3; ++i)
            AddEditor(p, layout, 0, 2 * i, fields.at(i), labels.at(i));
        m_addresses->addWidget(p);
    }
    rightLayout->addWidget(m_addresses);
    m_tsBydl = new shell::TAbsDbTabSet(this, right);
    m_tsBydl->setObjectName(u"TSBydl"_s);
    m_tsBydl->addTab(u"Trvalé bydliště"_s);
    m_tsBydl->addTab(u"Přechodné bydliště"_s);
    // The tab index goes straight to the stack; unlike ShowPage, this leaves the focus where it
    // is.
    m_tsBydl->SetHooks([](int) { return -1; }, [this](int newTab, bool&) { m_addresses->setCurrentIndex(newTab); });
    m_tsBydl->show();
    rightLayout->addWidget(m_tsBydl);
    columns->addWidget(right, 3);

    // Enter walks the pages.
    const auto toPage = [this](int target) {
        return [this, target](QWidget*, QWidget*& next) {
            ShowPage(target);
            next = nullptr;
            if (target == 0)
                next = Editor(u"PracPravVztah"_s);
            else if (target == 1)
                next = Editor(u"Stredisko"_s);
            else
                next = Editor(u"ZPS"_s);
        };
    };
    // Enter on the account, the last editor of this chain in a double-entry company, goes on to
    // the second page.
    static_cast<TFDBEdit*>(Editor(u"AU"_s))->OnKeyEnterPress = toPage(1);
    // FirmaChanged hides the account in a single-entry company, and the handler on it can then not
    // be reached. The advance payment before it takes over the step to the second page, while with
    // the account shown it leaves next alone.
    static_cast<TFDBEdit*>(Editor(u"Zaloha"_s))->OnKeyEnterPress = [this, toPage](QWidget* s, QWidget*& next) {
        if (Editor(u"AU"_s)->isHidden())
            toPage(1)(s, next);
    };
    // These two close the circle: the last field of the second page leads to the third, and the
    // last field of the third leads back to the first.
    static_cast<TFDBEdit*>(Editor(u"ZdanitPrijem"_s))->OnKeyEnterPress = toPage(2);
    static_cast<TFDBEdit*>(Editor(u"ZPDatumZmeny"_s))->OnKeyEnterPress = toPage(0);
}

// Searches the panel by object name and gives null when the field has no editor there. Editors on
// pages not shown are found as well.
QWidget* TfmMZamest::Editor(const QString& field) const { return DetailPanel()->findChild<QWidget*>(u"ed"_s + field); }

QWidget* TfmMZamest::CurrentPage() const { return m_pages->currentWidget(); }

QWidget* TfmMZamest::CurrentAddressPage() const { return m_addresses->currentWidget(); }

// Single place where the employee's pages are switched, used by the tab bar, the Enter handlers
// and FormCreate. A number outside the stack is ignored.
void TfmMZamest::ShowPage(int page)
{
    if (page < 0 || page >= m_pages->count())
        return;
    // The hook of the tab bar calls ShowPage in its turn, so the bar is moved only when it does
    // not stand on the page already.
    if (m_tbSZam->currentIndex() != page)
        m_tbSZam->setCurrentIndex(page);
    m_pages->setCurrentIndex(page);
    // One entry for each page, in page order. A fourth page needs a fourth entry here, because the
    // range check above goes by the stack and not by this array.
    static const char16_t* const first[] = {u"PracPravVztah", u"Stredisko", u"ZPS"};
    // The focus is moved only in a window on the screen, so the first call from FormCreate just
    // sets the page.
    if (!IsLoadingOrDestroying() && isVisible())
        if (QWidget* edit = Editor(QString::fromUtf16(first[page])))
            edit->setFocus(Qt::OtherFocusReason);
}

// --- the lower tabs -------------------------------------------------------------------------------

void TfmMZamest::BuildGrids()
{
    // The list tab reuses the grid of the base class; the other tabs get grids of their own, which
    // take the same place in the layout.
    m_grids[tabSeznam] = FDBGrid1();
    auto* gridLayout = static_cast<QVBoxLayout*>(paGrid()->layout());
    static const char* const names[] = {nullptr,   "dbgOpSloz", "dbgOpSr",  "dbgOpNezdC", "dbgDovol",
                                        "dbgDeti", "dbgPrijm",  "dbgNesch", "dbgArMz",    "dbgRocVz"};
    for (int tab = tabOpSloz; tab < kLowerTabCount; ++tab) {
        auto* grid = new TFDBGrid(paGrid());
        grid->setObjectName(QString::fromLatin1(names[tab]));
        gridLayout->insertWidget(tab, grid, 1);
        // The detail grids start hidden, leaving the list as the one shown until TabSet1Change
        // switches.
        grid->hide();
        // The filter reports the focus entering a detail grid, which leads to DetailGridEntered.
        grid->installEventFilter(this);
        m_grids[tab] = grid;
    }
    // The tabs are added after m_grids is complete, since a change of tab reads that array.
    for (const QString& caption : kLowerTabs)
        TabSet1()->addTab(caption);
    TabSet1()->show();
}

// Any number that is no lower tab gives null, which callers have to expect.
TFDBGrid* TfmMZamest::GridOfTab(int tab) const { return tab >= 0 && tab < kLowerTabCount ? m_grids[tab] : nullptr; }

TFTable* TfmMZamest::TableOfTab(int tab) const { return tab >= 0 && tab < kLowerTabCount ? m_tables[tab] : nullptr; }

// The base class may veto the change first. After that a row that cannot be stored vetoes it, and
// only then are the grids switched, so a refused change leaves the old grid in place.
void TfmMZamest::TabSet1Change(int newTab, bool& allowChange)
{
    TfmMRegisterBase::TabSet1Change(newTab, allowChange);
    if (!allowChange || IsLoadingOrDestroying() || newTab < 0 || newTab >= kLowerTabCount)
        return;
    // The tab is left only when the row of the grid shown now could be stored.
    for (int tab = 0; tab < kLowerTabCount; ++tab)
        if (m_grids[tab]->isVisibleTo(this) && tab != newTab && !data::PostWithErrorMessage(*m_tables[tab])) {
            allowChange = false;
            return;
        }
    for (int tab = 0; tab < kLowerTabCount; ++tab)
        m_grids[tab]->setVisible(tab == newTab);
    if (isVisible())
        m_grids[newTab]->setFocus(Qt::OtherFocusReason);
}

// The list tab and numbers out of range get -1. A detail tab shows the "on" image when its table
// has rows for the current state, and the "off" image when it is empty or when it or the
// employees' table is closed.
int TfmMZamest::GetTabImageIndex(int index)
{
    if (index <= tabSeznam || index >= kLowerTabCount || !dmM)
        return -1;
    TFTable* table = m_tables[index];
    if (!table->Active() || !PayrollModule().taZamest.Active())
        return shell::kStateImageZalPolozkyOff;
    return table->IsEmpty() ? shell::kStateImageZalPolozkyOff : shell::kStateImageZalPolozkyOn;
}

// The source follows the lower grid on show; the base class decides only when none of them is
// visible.
dataset::TDataSource* TfmMZamest::GetActiveDataSource()
{
    for (TFDBGrid* grid : m_grids)
        if (grid->isVisibleTo(this))
            return grid->DataSource();
    return TfmMRegisterBase::GetActiveDataSource();
}

// Gives the bottom right corner of the pages' tab bar in window coordinates, the spot for which
// the address rows leave room on the right.
bool TfmMZamest::GetFunctionPanelPos(QPoint& pos)
{
    pos = m_tbSZam->mapTo(this, QPoint(m_tbSZam->width(), m_tbSZam->height()));
    return true;
}

// --- creation ------------------------------------------------------------------------------------------

void TfmMZamest::FormCreate()
{
    // Binds the grids first, lets the base class create its part, then subscribes to the details,
    // and sets pages and colours last. The sources stand in lower-tab order, as the tables do.
    TdmM& m = PayrollModule();
    const std::array<dataset::TDataSource*, kLowerTabCount> sources = {
        &m.dsZamest,  &m.dsZa2OpSloz, &m.dsZa2OpSr,  &m.dsZa2OpNezdC, &m.dsZa2Dovol,
        &m.dsZa2Deti, &m.dsZa2Prijm,  &m.dsZa2Nesch, &m.dsZa2ArMz,    &m.dsZa2RocVz};
    static const char* const infoNames[] = {nullptr,  "fiOpSloz", "fiOpSr",  "fiOpNezdC", "fiDovol",
                                            "fiDeti", "fiPrijm",  "fiNesch", "fiArMz",    "fiRocVz"};
    // Starts behind the list tab, whose grid and source are the base class's concern.
    for (int tab = tabOpSloz; tab < kLowerTabCount; ++tab) {
        AddDataSource(sources[tab]);
        m_infos[tab].SetName(QString::fromLatin1(infoNames[tab]));
        m_infos[tab].SetDataSource(sources[tab]);
        AddFieldsInfo(&m_infos[tab]);
        m_grids[tab]->SetDataSource(sources[tab]);
        m_grids[tab]->SetFieldsInfo(&m_infos[tab]);
        // The tables belong to the shared data module and may already be open, in which case they
        // are left as they are.
        if (!m_tables[tab]->Active())
            m_tables[tab]->Open();
    }
    // New rows typed in the list get the same defaults as those made through the editors, because
    // both ask ZamestFieldDefault.
    FDBGrid1()->OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* f) {
        if (f)
            f->SetValue(ZamestFieldDefault(f));
    };
    using TProvider = QVariant (*)(TdmM&, TField*);
    // Details with a provider in the payroll defaults; the remaining detail grids get no default
    // handler here.
    const std::pair<int, TProvider> providers[] = {{tabOpSloz, &Za2OpSlozDefaultValue},
                                                   {tabOpSr, &Za2OpSrDefaultValue},
                                                   {tabOpNezdC, &Za2OpNezdCDefaultValue},
                                                   {tabDovol, &Za2DovolDefaultValue},
                                                   {tabDeti, &Za2DetiDefaultValue}};
    // The provider is captured by value, as the loop variable does not outlive the loop. The
    // module is checked on each call because the handler may run after it has gone.
    for (const auto& [tab, provider] : providers)
        m_grids[tab]->OnDefaultDBValue = [provider](QObject*, dataset::TDataSet*, TField* f) {
            if (f && dmM)
                f->SetValue(provider(*dmM, f));
        };
    // From here on each detail grid is given its columns and their order by field name; this needs
    // the sources bound above.
    shell::ShowGridColumns(m_grids[tabOpSloz],
                           {u"Skladba"_s, u"Nazev"_s, u"CaNazevDruhu"_s, u"Sazba"_s, u"CaJednotka"_s, u"Stredisko"_s,
                            u"Vykon"_s, u"Zakazka"_s, u"Poznamka"_s});
    shell::ShowGridColumns(m_grids[tabOpSr],
                           {u"Nazev"_s, u"Castka"_s, u"Firma"_s, u"CaNazevFirmy"_s, u"BaUcet"_s, u"KodBanky"_s,
                            u"VarSym"_s, u"KonSym"_s, u"SpecSym"_s, u"PlatnostOd"_s, u"PlatnostDo"_s, u"Druh"_s,
                            u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, u"Poznamka"_s});
    shell::ShowGridColumns(m_grids[tabOpNezdC],
                           {u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s, u"RocCastka"_s, u"Poznamka"_s});
    shell::ShowGridColumns(m_grids[tabDovol], {u"Rok"_s, u"Narok"_s, u"Vybrana"_s, u"Proplacena"_s, u"ZMinRoku"_s,
                                               u"CaZbyva"_s, u"Poznamka"_s});
    shell::ShowGridColumns(m_grids[tabDeti], {u"Jmeno"_s, u"Narozeni"_s, u"RC"_s, u"UplatnitNezdC"_s, u"Poznamka"_s});
    shell::ShowGridColumns(m_grids[tabPrijm], {u"Prijmeni"_s, u"DatumOd"_s, u"DatumDo"_s, u"Poznamka"_s});
    shell::ShowGridColumns(m_grids[tabNesch], {u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s, u"Hod"_s, u"Diagnoza"_s});
    shell::ShowGridColumns(m_grids[tabArMz],
                           {u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"CistaMzda"_s, u"HrubaMzda"_s, u"ZdanitPrijem"_s,
                            u"ZaklSP"_s, u"ZaklZP"_s, u"OmluvAbsence"_s, u"VylouceneDoby"_s});
    shell::ShowGridColumns(m_grids[tabRocVz], {u"Rok"_s, u"ZaklZP"_s, u"ZaklSP"_s});
    DetailPanel()->adjustSize();
    // The top panel gets the height its editors ask for plus the scroll box's frame at both edges:
    // a hint of 300 with a frame of 2 gives 304.
    SetTopPanelFit(DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth());
    TfmMRegisterBase::FormCreate();
    // The details' notifications (the yearly bases have no multiplexer).
    for (int tab = tabOpSloz; tab < kLowerTabCount; ++tab) {
        if (tab == tabRocVz)
            continue;
        // The adapter is owned by m_detailNotify while the notifier gets only its raw pointer, so
        // it has to be unhooked before the vector lets it go.
        auto adapter = std::make_unique<data::TFormNotifyAdapter<shell::TfmAbsDb>>(*this);
        m.Notify(*sources[tab]).AddHooks(adapter.get(), kHooks);
        m_detailNotify.push_back(std::move(adapter));
    }
    // Tells FormDestroy that there are hooks to remove; it stays false if the window closes before
    // getting this far.
    m_detailSubscribed = true;
    // Brings page, address tab and address page to the first position together, so that the bars
    // and the stacks agree from the start.
    ShowPage(0);
    m_tsBydl->setCurrentIndex(0);
    m_addresses->setCurrentIndex(0);
    // Called once by hand so that the editors are shown or hidden to suit the company that is open
    // now.
    FirmaChanged();
    PaintTabSets(GetColorForm(), {TabSet1(), m_tbSZam, m_tsBydl});
}

// Proposes the current employee's surname, stripped of characters a file name cannot hold. Without
// an open employees' table the name is empty.
QString TfmMZamest::GetTemplateDefaultName()
{
    const TField* surname = dmM && dmM->taZamest.Active() ? dmM->taZamest.FindField(u"Prijmeni"_s) : nullptr;
    return surname ? RemoveInvalidFileChars(surname->AsString()) : QString();
}

shell::TColor TfmMZamest::GetDefaultColorForm() const { return PayrollWindowColor(kZamestColor); }

// The base class does not know the two tab bars inside the panel, so they are repainted here along
// with the lower one.
void TfmMZamest::SetColorForm(shell::TColor color)
{
    TfmMRegisterBase::SetColorForm(color);
    PaintTabSets(color, {TabSet1(), m_tbSZam, m_tsBydl});
}

// Hands the search to the shared helper, which gets at the grids by tab number through GridOfTab.
void TfmMZamest::FocusGridField(TField* field)
{
    FocusFieldInLowerTabs(
        TabSet1(), [this](int tab) { return GridOfTab(tab); }, field);
}

// Takes the window apart in the reverse sense of FormCreate: hooks and event filters go first,
// then the base class's part, and the grids lose their sources last.
void TfmMZamest::FormDestroy()
{
    if (m_detailSubscribed && dmM) {
        // The order must be that in which FormCreate added the adapters, because entry i is
        // unhooked with adapter i. The yearly bases are left out of both.
        const std::array<dataset::TDataSource*, 8> sources = {&dmM->dsZa2OpSloz, &dmM->dsZa2OpSr, &dmM->dsZa2OpNezdC,
                                                              &dmM->dsZa2Dovol,  &dmM->dsZa2Deti, &dmM->dsZa2Prijm,
                                                              &dmM->dsZa2Nesch,  &dmM->dsZa2ArMz};
        for (size_t i = 0; i < sources.size() && i < m_detailNotify.size(); ++i)
            dmM->Notify(*sources[i]).RemoveHooks(m_detailNotify[i].get(), kHooks);
    }
    m_detailSubscribed = false;
    // With the filter gone, focus changes during the teardown no longer reach DetailGridEntered
    // and so store nothing.
    for (int tab = tabOpSloz; tab < kLowerTabCount; ++tab)
        m_grids[tab]->removeEventFilter(this);
    TfmMRegisterBase::FormDestroy();
    for (int tab = tabOpSloz; tab < kLowerTabCount; ++tab)
        m_grids[tab]->SetDataSource(nullptr);
    // Another window may have taken the global pointer meanwhile; it is cleared only when it still
    // means this one.
    if (fmMZamest == this)
        fmMZamest = nullptr;
}

// --- the company -----------------------------------------------------------------------------------------

void TfmMZamest::FirmaChanged()
{
    // Runs at creation and whenever the company changes. With no company open it stops before the
    // visibility of the editors is touched.
    TfmMRegisterBase::FirmaChanged();
    AdaptToFirma();
    if (!dmM || !dmM->IsFirmaOpen())
        return;
    // A single-entry company keeps no accounts.
    const bool doubleEntry = dmM->Ledger().IsDoubleEntry();
    // The caption is switched with its editor. Setting the visibility both ways brings them back
    // when a double-entry company is opened next.
    for (const QString& name : {u"edAU"_s, u"laAU"_s})
        if (QWidget* w = DetailPanel()->findChild<QWidget*>(name))
            w->setVisible(doubleEntry);
    // A small organisation computes no average for sickness.
    bool malaOrg = false;
    // If the parameters are closed or empty the flag stays false, so the average for sickness
    // remains visible.
    if (dmM->taMParZpr.Active() && !dmM->taMParZpr.IsEmpty())
        if (TField* f = dmM->taMParZpr.FindField(u"MalaOrg"_s))
            malaOrg = f->AsBoolean();
    for (const QString& name : {u"edPrumerNemoc"_s, u"laPrumerNemoc"_s})
        if (QWidget* w = DetailPanel()->findChild<QWidget*>(name))
            w->setVisible(!malaOrg);
}

// Rereads the employees for the company now open.
void TfmMZamest::AdaptToFirma()
{
    TfmMRegisterBase::AdaptToFirma();
    if (!dmM || !dmM->IsFirmaOpen())
        return;
    // Refreshing is limited to browse state so that an employee being edited or inserted is not
    // disturbed.
    if (dmM->taZamest.Active() && dmM->taZamest.State() == TDataSetState::dsBrowse)
        dmM->taZamest.Refresh();
}

// --- data events -----------------------------------------------------------------------------------------

void TfmMZamest::DataChange(dataset::TDataSource* source, TField* field)
{
    // Remembers the personal number and the category as soon as they change in the employees'
    // table; other sources and calls without a field are passed over. The values serve the next
    // new employee.
    TfmMRegisterBase::DataChange(source, field);
    if (!dmM || source != &dmM->dsZamest || !field)
        return;
    if (field->FieldName() == u"Prac"_s)
        LastZaPrac() = field->AsString();
    else if (field->FieldName() == u"Odvod"_s)
        LastZaOdvod() = field->AsString();
}

// Keeps the employee's editors locked while a detail is being edited. The lock is reconsidered
// only when a detail grid has the focus, so state changes made from the panel do not affect it.
void TfmMZamest::DataStateChanged(dataset::TDataSource* source)
{
    TfmMRegisterBase::DataStateChanged(source);
    if (!dmM || IsLoadingOrDestroying())
        return;
    bool detailFocused = false;
    for (int tab = tabOpSloz; tab < kLowerTabCount; ++tab)
        detailFocused = detailFocused || m_grids[tab]->hasFocus();
    if (detailFocused) {
        bool allBrowse = true;
        // A closed table counts as being at rest; a single detail in edit or insert state is
        // enough to lock the editors.
        for (int tab = tabOpSloz; tab < kLowerTabCount; ++tab)
            allBrowse = allBrowse && (!m_tables[tab]->Active() || m_tables[tab]->State() == TDataSetState::dsBrowse);
        if (allBrowse)
            UnlockDetailEditors();
        else
            LockDetailEditors();
    }
    // The tabs are redrawn because their images depend on whether the tables are open and have
    // rows.
    TabSet1()->update();
}

void TfmMZamest::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmMRegisterBase::DataSetChanged(dataSet);
    // Rows may have appeared or gone, and with them the image that GetTabImageIndex picks for the
    // tab.
    TabSet1()->update();
}

// The window's own proposals come before those of the payroll defaults, which answer for the other
// fields. Without a module or a field the result is an invalid QVariant.
QVariant TfmMZamest::ZamestFieldDefault(TField* field)
{
    if (!dmM || !field)
        return {};
    // Numbers are counted on only while the last one used was a whole number. If it was "105" and
    // the highest in the table is 120, "121" is proposed; after "A12" the payroll defaults decide
    // instead.
    if (field->FieldName() == u"Prac"_s && IsIntegerText(LastZaPrac())) {
        const double max = MaxIntegerFieldValue(dmM->SharedDb(), dmM->taZamest.TableName(), u"Prac"_s);
        return QString::number(static_cast<qint64>(max) + 1);
    }
    // The category is repeated from the employee last changed, even when it is still blank.
    if (field->FieldName() == u"Odvod"_s)
        return LastZaOdvod();
    return ZamestDefaultValue(*dmM, field);
}

// In the grid of repeated deductions the bank account is picked through PickPartnerAccount, not
// through a register. A read-only table refuses the lookup for whichever column is selected; other
// grids and fields go to the base class.
bool TfmMZamest::OpenFieldLookup()
{
    if (dmM && m_grids[tabOpSr]->hasFocus()) {
        if (dmM->taZa2OpSr.ReadOnly()) {
            MsgBoxInfo(u"Opakované srážky"_s, u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
            return false;
        }
        if (const TField* field = m_grids[tabOpSr]->SelectedField(); field && field->FieldName() == u"BaUcet"_s)
            return PickPartnerAccount(dmM->taZa2OpSr, u"Opakované srážky"_s);
    }
    return TfmMRegisterBase::OpenFieldLookup();
}

void TfmMZamest::MapLookupFields(const QString& formClass, TField* field, QString& registerFields,
                                 QString& callerFields)
{
    // The base class fills both lists first; they are replaced only for the registers named below.
    // The lists run in parallel, so the first register field goes to the first caller field and so
    // on.
    TfmMRegisterBase::MapLookupFields(formClass, field, registerFields, callerFields);
    if (!field || !dmM)
        return;
    const QString name = field->FieldName();
    // Picking a municipality from either the postcode or the town fills both, with the register's
    // Obec going to the employee's Misto.
    if (formClass.compare(u"TfmGObce"_s, Qt::CaseInsensitive) == 0 && field->DataSet() == &dmM->taZamest &&
        (name == u"Misto"_s || name == u"PSC"_s)) {
        registerFields = u"PSC;Obec"_s;
        callerFields = u"PSC;Misto"_s;
    } else if (formClass.compare(u"TfmMSkladby"_s, Qt::CaseInsensitive) == 0 && name == u"Skladba"_s) {
        // The focused grid or the field's own table tells which detail asked. Wage components take
        // DruhSkladby over as well, while the absences take only the component, its type and its
        // name.
        if (m_grids[tabOpSloz]->hasFocus() || field->DataSet() == &dmM->taZa2OpSloz)
            registerFields = callerFields = u"Skladba;DruhSkladby;TypSkladby;Nazev"_s;
        else if (m_grids[tabNesch]->hasFocus() || field->DataSet() == &dmM->taZa2Nesch)
            registerFields = callerFields = u"Skladba;TypSkladby;Nazev"_s;
    }
}

// --- settings ------------------------------------------------------------------------------------------------

void TfmMZamest::ReadSettings(TExIniFile& ini)
{
    // The current value is passed as the default, so a missing key leaves what the program
    // remembers already.
    TfmMRegisterBase::ReadSettings(ini);
    LastZaPrac() = ini.ReadString(GetIniSection(), u"LastZaPrac"_s, LastZaPrac());
    LastZaOdvod() = ini.ReadString(GetIniSection(), u"LastZaOdvod"_s, LastZaOdvod());
}

void TfmMZamest::WriteSettings(TExIniFile& ini)
{
    TfmMRegisterBase::WriteSettings(ini);
    // Saved under the same keys that ReadSettings uses, so the proposals carry on in the next run.
    ini.WriteString(GetIniSection(), u"LastZaPrac"_s, LastZaPrac());
    ini.WriteString(GetIniSection(), u"LastZaOdvod"_s, LastZaOdvod());
}

// --- entering a detail grid ---------------------------------------------------------------------------------

bool TfmMZamest::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched: it still goes on to the base class, and the grid gets its focus
    // as usual.
    if (event->type() == QEvent::FocusIn)
        for (int tab = tabOpSloz; tab < kLowerTabCount; ++tab)
            if (watched == m_grids[tab])
                DetailGridEntered(m_grids[tab]);
    return TfmMRegisterBase::eventFilter(watched, event);
}

// Stores the employee before work on the details begins, so that the details are not entered while
// their master row is pending.
void TfmMZamest::DetailGridEntered(TFDBGrid* grid)
{
    if (!dmM || IsLoadingOrDestroying())
        return;
    // The refocus is queued because the grid is just receiving the focus; setting it elsewhere at
    // once would interfere with that change. With this as the context, Qt drops the call if the
    // window is destroyed first.
    if (!data::PostWithErrorMessage(dmM->taZamest))
        // The employee stays in edit: back to the panel once this focus change ends.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (QWidget* first = GetFirstTabControl())
                    first->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    grid->viewport()->update();
}

// --- commands ------------------------------------------------------------------------------------------------

void TfmMZamest::BuildCommands()
{
    // The functions menu is filled once. Each command is found later by its object name through
    // Command, so the odd names are part of the interface and must stay.
    QMenu* functions = pmEditor()->FunctionsMenu();
    const auto add = [this](QMenu* menu, const QString& name, const QString& caption,
                            std::function<TMBulkResult()> run) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        // The command is captured by value because it runs long after this function has returned.
        connect(action, &QAction::triggered, this, [this, run] { RunBulk(run); });
        return action;
    };
    QMenu* clear = functions->addMenu(u"Vymazat údaje"_s);
    clear->setObjectName(u"miVymazatUdaje"_s);
    add(clear, u"ProHromadnoznmenzamstnavatele2"_s, u"Pro Hromadné oznámení zaměstnavatele"_s,
        [this] { return ClearHealthReportFields(PayrollModule()); });
    add(clear, u"Poronmztovndandajeodjinchpltc2"_s, u"Po ročním zúčtování daně (údaje od jiných plátců)"_s,
        [this] { return ClearTaxSettlementFields(PayrollModule()); });
    QMenu* fill = functions->addMenu(u"Doplnit záznamy"_s);
    fill->setObjectName(u"miDoplnitZaznamy"_s);
    // Ask is called inside the lambda, at the moment of the click, so dialogs set in m_ask after
    // the menu was built are still used.
    add(fill, u"Nezdanitelnstky1"_s, u"Slevy a zvýhodnění"_s,
        [this] { return CreateNonTaxableYearForEmployees(PayrollModule(), Ask()); });
    add(fill, u"Dovolenou2"_s, u"Dovolenou"_s, [this] { return CreateLeaveYearForEmployees(PayrollModule(), Ask()); });
    add(functions, u"Aktualizovatzstatekzminroku1"_s, u"Aktualizovat zůstatek dovolené"_s,
        [this] { return UpdateCarriedLeaveForEmployees(PayrollModule(), Ask()); });
    m_miTiskopisy = functions->addMenu(u"Tiskopisy"_s);
    m_miTiskopisy->setObjectName(u"miTiskopisy"_s);
    m_miTskPrihl = m_miTiskopisy->addAction(u"Přihláška k nemocenskému pojištění - odhláška"_s);
    m_miTskPrihl->setObjectName(u"miTskPrihl"_s);
    connect(m_miTskPrihl, &QAction::triggered, this, [this] { PrintTiskopis(kPrihlaska); });
    m_miTskPZ = m_miTiskopisy->addAction(u"Potvrzení o zaměstnání"_s);
    m_miTskPZ->setObjectName(u"miTskPZ"_s);
    connect(m_miTskPZ, &QAction::triggered, this, [this] { PrintTiskopis(kPotvrzeni); });
    // Reports may be added or removed while the window is open, so the forms are looked up again
    // each time the menu is about to show.
    connect(functions, &QMenu::aboutToShow, this, &TfmMZamest::UpdateTiskopisy);
    UpdateTiskopisy();
}

// Uses the dialogs set in m_ask when there are some and the payroll's shared ones otherwise. The
// reference is not owned by the caller.
TMBulkAsk& TfmMZamest::Ask() { return m_ask ? *m_ask : PayrollBulkDialogs(); }

// The search goes down into the submenus too, since their actions are descendants of the functions
// menu. An unknown name gives null.
QAction* TfmMZamest::Command(const QString& name) const
{
    return pmEditor()->FunctionsMenu()->findChild<QAction*>(name);
}

// The window title serves as the caption for the command's messages. The tabs are redrawn
// afterwards, as a bulk command may have added the first rows of a detail.
void TfmMZamest::RunBulk(const std::function<TMBulkResult()>& command)
{
    RunBulkCommand(windowTitle(), command);
    TabSet1()->update();
}

// Shows a form only when its report file exists in the directory, with case ignored.
void TfmMZamest::UpdateTiskopisy()
{
    const QString dir = PersonnelFormsReportDir();
    const auto exists = [&dir](const QString& file) {
        return !db::findPathIgnoringCase(QDir(dir).filePath(file)).isEmpty();
    };
    m_miTskPrihl->setVisible(exists(kPrihlaska));
    m_miTskPZ->setVisible(exists(kPotvrzeni));
    // The submenu disappears when neither form is there, so the user never opens an empty one. It
    // has to come after the two items are set.
    m_miTiskopisy->menuAction()->setVisible(m_miTskPrihl->isVisible() || m_miTskPZ->isVisible());
}

void TfmMZamest::PrintTiskopis(const QString& file)
{
    // The group lists its reports by the names they have on the disk, which
    // may differ from ours in case.
    const QString found = db::findPathIgnoringCase(QDir(PersonnelFormsReportDir()).filePath(file));
    // A file removed since the menu was shown is passed over silently. The group gets the bare
    // file name, without its directory.
    if (!found.isEmpty())
        reports::PrintReportDirect(QFileInfo(found).fileName(), kTiskopisyGroup, true);
}

}  // namespace pelorn::payroll
