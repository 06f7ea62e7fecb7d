/*
 * Shows a map of the program: sheets of drawn items, each of which runs a command of the main
 * window, beside a tree that selects the sheet and a panel with the description of what the mouse
 * is over. Two constant tables describe the sheets and items, and the form builds its widgets from
 * them once. Selecting a tree node leads through twNavigChange to UpdatePage, which evaluates the
 * rules and stores each item's state for painting and hit testing. Moving over an item puts the
 * single, shared selection frame on it; the frame takes the click, finds the item by its own
 * geometry, checks the rule again and calls the command.
 */
#include "shell/QFGrMapa.h"

#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QMainCommandRegistry.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTreeWidget>

namespace pelorn::shell {

// The one open map, or null. It becomes null by itself when the form is deleted, and FormDestroy
// clears it explicitly.
QPointer<TfmGrMapa> fmGrMapa;

namespace {

using K = TMainKind;

// Rule shorthands of the item table.
TGrMapaRule Menu(const char* command, const char* orElse = nullptr)
{
    // The item follows a main menu command: it opens when that command is visible and enabled, or
    // when the alternative is. The pointers are stored as given, so pass string literals or other
    // text that outlives the rule.
    TGrMapaRule rule;
    rule.Menu = command;
    rule.MenuElse = orElse;
    return rule;
}
TGrMapaRule CompanyGranted(int entity)
{
    // Needs an open company and a yes from the context's CanOpen for the entity.
    TGrMapaRule rule;
    rule.Company = true;
    rule.Granted = entity;
    return rule;
}
TGrMapaRule CompanyRight(int entity, int right, K kind = K::Any)
{
    // Needs an open company and one particular right on the entity; the kind can narrow it
    // further, as K::PU does for posting the payroll.
    TGrMapaRule rule;
    rule.Company = true;
    rule.RightEntity = entity;
    rule.Right = right;
    rule.Kind = kind;
    return rule;
}
TGrMapaRule Right(int entity, int right)
{
    // Asks for the right without an open company, as creating a new company or setting up the
    // program must work before one is open.
    TGrMapaRule rule;
    rule.RightEntity = entity;
    rule.Right = right;
    return rule;
}
TGrMapaRule GrantedRule(int entity)
{
    // Asks CanOpen only; the calendar uses it and so is available with no company open.
    TGrMapaRule rule;
    rule.Granted = entity;
    return rule;
}
TGrMapaRule CompanyOnly()
{
    TGrMapaRule rule;
    rule.Company = true;
    return rule;
}
TGrMapaRule Books()
{
    // Needs an open company that keeps books of either kind, PU or JU.
    TGrMapaRule rule;
    rule.Company = true;
    rule.Books = true;
    return rule;
}
TGrMapaRule CompanyNotHousehold()
{
    // Opens for any open company that is not a household.
    TGrMapaRule rule;
    rule.Company = true;
    rule.Kind = K::NotHousehold;
    return rule;
}
TGrMapaRule NeverOpens()
{
    // For a place on the map with no agenda behind it; GrMapaItemEnabled refuses it before looking
    // at anything else.
    TGrMapaRule rule;
    rule.Never = true;
    return rule;
}

// The order here is the order of the tree and of the notebook pages. The first text is the key
// that ties everything together: the items' sheet, the lookup in m_sheets, the data of the tree
// nodes and the page stored in the settings. Changing one means changing it in the item table and
// in the places that compare it directly.
const std::vector<TGrMapaSheetDef> kSheets = {
    {"IdEkonomikaUc", "Účetnictví",
     "Účetnictví: pokladna, banka, interní doklady, pohledávky a závazky, deník, DPH a daň z příjmů."},
    {"IdNakup", "Nákup", "Nákup: dodavatelé, objednávky, příjem faktur a zboží, úhrady a pořízení majetku."},
    {"IdProdej", "Prodej", "Prodej: odběratelé, ceník, objednávky, výdej zboží, vystavení faktur a jejich úhrady."},
    {"IdMzdy", "Personalistika a mzdy",
     "Personalistika a mzdy: zaměstnanci, měsíční mzdy, průměry, přenos a zaúčtování mezd a sestavy pro úřady."},
    {"IdKancelar", "Kancelář", "Kancelář: adresář, kalendář, kalkulačka, kniha pošty, kniha jízd a tiskopisy."},
    {"IdSprava", "Správa", "Správa: zavedení a výběr firmy, nastavení firmy a programu, zálohování dat."},
};

// The items of the sheets. Each opens what the main window's command of the
// same agenda opens (or the opener a module registers under the named
// function) and follows the rule of the window it opens.
const std::vector<TGrMapaItemDef> kItems = {
    // --- Nákup ------------------------------------------------------------------
    {"IdNakup",
     "NakupDodavatele",
     "Dodavatelé",
     {44, 70, 110, 85},
     "miKAdresy",
     Menu("miKAdresy"),
     "Adresář dodavatelů."},
    {"IdNakup",
     "NakupVystaveniObjednavky",
     "Vystavení\r\nobjednávky",
     {8, 175, 110, 85},
     "miLObjednavky",
     Menu("miLObjednavky"),
     "Vystavení objednávky dodavateli."},
    {"IdNakup",
     "NakupHotovostniUhrada",
     "Hotovostní úhrada",
     {369, 175, 110, 85},
     "miLPokladna",
     Menu("miLPokladna"),
     "Úhrada faktury v hotovosti z pokladny."},
    {"IdNakup",
     "NakupInvesticniMajetek",
     "Dlouhodobý majetek",
     {189, 70, 110, 85},
     "miJDlouhodobyMajetek",
     Menu("miJDlouhodobyMajetek"),
     "Evidence dlouhodobého majetku."},
    {"IdNakup",
     "NakupDrobnyMajetek",
     "Drobný majetek",
     {313, 70, 110, 85},
     "miJDrobnyMajetek",
     Menu("miJDrobnyMajetek"),
     "Evidence drobného majetku."},
    {"IdNakup",
     "NakupPrijemFaktury",
     "Příjem faktury",
     {190, 175, 110, 85},
     "miLPrijateFaktury",
     Menu("miLPrijateFaktury"),
     "Zápis přijatých faktur."},
    {"IdNakup",
     "NakupUhradaPrevodnimPrikazem",
     "Úhrada\r\npřevodním\r\npříkazem",
     {369, 281, 110, 85},
     "miLPrevodniPrikazy",
     Menu("miLPrevodniPrikazy"),
     "Úhrada faktury příkazem k úhradě."},
    {"IdNakup",
     "NakupPrijemZbozi",
     "Příjem zboží",
     {128, 281, 110, 85},
     "miSklOper",
     Menu("miSklOper"),
     "Příjem zboží na sklad."},
    {"IdNakup",
     "NakupPosta",
     nullptr,
     {165, 11, 87, 54},
     nullptr,
     NeverOpens(),
     "Modul Pošta není zatím součástí programu."},
    // --- Prodej -----------------------------------------------------------------
    {"IdProdej",
     "ProdejOdberatele",
     "Odběratelé",
     {8, 49, 110, 85},
     "miKAdresy",
     Menu("miKAdresy"),
     "Adresář odběratelů."},
    {"IdProdej",
     "ProdejCenik",
     "Ceník",
     {179, 49, 110, 85},
     "miSCenik",
     Menu("miSCenik", "miLCenik"),
     "Ceník zboží a služeb."},
    {"IdProdej",
     "ProdejPrijemObjednavky",
     "Příjem\r\nobjednávky",
     {8, 169, 110, 85},
     "miLObjednavky",
     Menu("miLObjednavky"),
     "Zápis přijaté objednávky od odběratele."},
    {"IdProdej",
     "ProdejVydejZbozi",
     "Výdej zboží",
     {137, 288, 110, 85},
     "miSklOper",
     Menu("miSklOper"),
     "Výdej zboží ze skladu."},
    {"IdProdej",
     "ProdejVystaveniFaktury",
     "Vystavení faktury",
     {189, 169, 110, 85},
     "miLVystaveneFaktury",
     Menu("miLVystaveneFaktury"),
     "Vystavení faktury odběrateli."},
    {"IdProdej",
     "ProdejHotovostniUhrada",
     "Hotovostní úhrada",
     {367, 164, 110, 85},
     "miLPokladna",
     Menu("miLPokladna"),
     "Příjem úhrady v hotovosti do pokladny."},
    {"IdProdej",
     "ProdejUhradaNaUcet",
     "Úhrada na účet",
     {367, 278, 110, 85},
     "miLBanka",
     Menu("miLBanka"),
     "Úhrada na bankovní účet podle bankovního výpisu."},
    // --- Účetnictví ---------------------------------------------------------------
    {"IdEkonomikaUc",
     "EkonomikaUcPokladna",
     "Pokladna",
     {8, 62, 110, 85},
     "miLPokladna",
     Menu("miLPokladna"),
     "Pokladní doklady."},
    {"IdEkonomikaUc",
     "EkonomikaUcPocatecniStavy",
     "Počáteční stavy",
     {209, 25, 110, 85},
     "ShowLPSPruvForm",
     Books(),
     "Průvodce zadáním počátečních stavů."},
    {"IdEkonomikaUc",
     "EkonomikaUcUzaverkoveOperace",
     "Uzávěrkové\r\noperace",
     {368, 25, 110, 85},
     "miCUzaverkoveOperace",
     Menu("miCUzaverkoveOperace"),
     "Uzávěrkové operace na konci roku."},
    {"IdEkonomikaUc",
     "EkonomikaUcBanka",
     "Bankovní výpisy",
     {8, 179, 110, 85},
     "miLBanka",
     Menu("miLBanka"),
     "Bankovní výpisy."},
    {"IdEkonomikaUc",
     "EkonomikaUcPenezniDenik",
     "Peněžní deník",
     {215, 172, 110, 85},
     "miCDenik",
     Menu("miCDenik"),
     "Deník zaúčtovaných dokladů."},
    {"IdEkonomikaUc",
     "EkonomikaUcDanZPrijmu",
     "Daň z příjmů",
     {370, 172, 110, 85},
     "miKTiskopisy",
     Menu("miLDanZPrijmu"),
     "Přiznání k dani z příjmů ve správci tiskopisů."},
    {"IdEkonomikaUc",
     "EkonomikaUcOstatniUcetniOperace",
     "Interní\r\ndoklady",
     {8, 294, 110, 85},
     "miLInterniDoklady",
     Menu("miLInterniDoklady"),
     "Interní doklady a ostatní účetní operace."},
    {"IdEkonomikaUc",
     "EkonomikaUcPohledavkyAZavazky",
     "Pohledávky a závazky",
     {215, 283, 110, 85},
     "miLPZ",
     Menu("miLPZ"),
     "Pohledávky a závazky a jejich úhrady."},
    {"IdEkonomikaUc",
     "EkonomikaUcDPH",
     "DPH",
     {370, 283, 110, 85},
     "miLDPH",
     Menu("miLDPH"),
     "Průvodce zpracováním DPH."},
    // --- Personalistika a mzdy ------------------------------------------------------
    {"IdMzdy",
     "MzdyPersonalistika",
     "Personalistika",
     {8, 48, 110, 85},
     "miMPersonalistika",
     CompanyGranted(5010),
     "Osobní údaje zaměstnanců."},
    {"IdMzdy",
     "MzdyMesMzdy",
     "Měsíční\r\nmzdy",
     {153, 48, 110, 85},
     "miMMesicniMzdy",
     CompanyGranted(5020),
     "Zpracování měsíčních mezd."},
    {"IdMzdy",
     "MzdyPrumVyd",
     "Výpočet průměrného \r\nvýdělku",
     {62, 179, 110, 85},
     "miMPrumerVyd",
     CompanyRight(5030, 101),
     "Výpočet průměrného výdělku."},
    {"IdMzdy",
     "MzdyPZ",
     "Přenos do \r\npohledávek\r\na závazků",
     {126, 300, 110, 85},
     "miMPrenosPZ",
     CompanyRight(5040, 101),
     "Přenos mezd do pohledávek a závazků."},
    {"IdMzdy",
     "MzdyID",
     "Zaúčtování",
     {289, 300, 110, 85},
     "miMZauctovani",
     CompanyRight(5050, 101, K::PU),
     "Zaúčtování mezd do deníku."},
    {"IdMzdy",
     "MzdyTskVyplaty",
     "Výplatní\r\npásky",
     {376, 10, 108, 63},
     "ShowMVyplatyReports",
     CompanyOnly(),
     "Sestavy výplatních pásek."},
    {"IdMzdy",
     "MzdyTskFU",
     "Sestavy\r\npro FÚ",
     {376, 82, 108, 63},
     "ShowMDanReports",
     CompanyOnly(),
     "Sestavy pro finanční úřad."},
    {"IdMzdy",
     "MzdyTskZP",
     "Sestavy\r\npro ZP",
     {376, 160, 108, 63},
     "ShowMZdrPojReports",
     CompanyOnly(),
     "Sestavy pro zdravotní pojišťovny."},
    {"IdMzdy",
     "MzdyTskOSSZ",
     "Sestavy\r\npro SSZ",
     {376, 236, 108, 63},
     "ShowMSocPojReports",
     CompanyOnly(),
     "Sestavy pro správu sociálního zabezpečení."},
    // --- Kancelář ---------------------------------------------------------------------
    {"IdKancelar",
     "KancelarAdresar",
     "Adresář",
     {38, 72, 110, 85},
     "miKAdresy",
     CompanyGranted(6020),
     "Adresář obchodních partnerů."},
    {"IdKancelar",
     "KancelarKalendar",
     "Kalendář",
     {190, 72, 110, 85},
     "ShowGKalendarForm",
     GrantedRule(6050),
     "Kalendář s připomínkami."},
    {"IdKancelar",
     "KancelarKalkulacka",
     "Kalkulačka",
     {333, 72, 110, 85},
     "miKKalkulacka",
     TGrMapaRule{},
     "Kalkulačka s výpočtem DPH a páskou."},
    {"IdKancelar",
     "KancelarPosta",
     "Pošta",
     {38, 249, 110, 85},
     "miKPostaD",
     CompanyGranted(6060),
     "Kniha došlé a odeslané pošty."},
    {"IdKancelar",
     "KancelarKnihaJizd",
     "Kniha jízd",
     {190, 249, 110, 85},
     "miKJizdy",
     CompanyGranted(6030),
     "Kniha jízd vozidel."},
    {"IdKancelar",
     "KancelarTiskopisy",
     "Tiskopisy",
     {333, 249, 110, 85},
     "miKTiskopisy",
     CompanyNotHousehold(),
     "Správce tiskopisů a daňových přiznání."},
    // --- Správa -----------------------------------------------------------------------------
    {"IdSprava",
     "SpravaZavedeniNoveDomacnosti",
     "Zavedení nové\r\nfirmy",
     {33, 85, 110, 85},
     "ShowNewFirmaWizard",
     Right(110, 100),
     "Průvodce zavedením nové firmy."},
    {"IdSprava",
     "SpravaZalohovaniDat",
     "Zálohování dat",
     {371, 158, 110, 85},
     "miYZalohovaniDat",
     Right(7050, 101),
     "Zálohování dat do archivu."},
    {"IdSprava",
     "SpravaNastaveniProgramu",
     "Nastavení programu",
     {212, 27, 110, 85},
     "miYNastPrg",
     Right(7030, 102),
     "Nastavení parametrů programu."},
    {"IdSprava",
     "SpravaNastaveniDomacnosti",
     "Nastavení\r\nfirmy",
     {227, 278, 110, 85},
     "miYNastaveniFirmy",
     CompanyRight(7010, 102),
     "Nastavení otevřené firmy."},
    {"IdSprava",
     "SpravaVyberDomacnosti",
     "Výběr firmy",
     {45, 247, 110, 85},
     "miSFirmy",
     TGrMapaRule{},
     "Výběr a otevření firmy."},
};

// The colours of the sheets' drawings.
QColor SheetColor(const QString& id)
{
    if (id == QLatin1String("IdEkonomikaUc"))
        return QColor(0x2e, 0x7d, 0x32);
    if (id == QLatin1String("IdNakup"))
        return QColor(0x1e, 0x5a, 0xa8);
    if (id == QLatin1String("IdProdej"))
        return QColor(0xc0, 0x6a, 0x12);
    if (id == QLatin1String("IdMzdy"))
        return QColor(0x8e, 0x24, 0xaa);
    if (id == QLatin1String("IdKancelar"))
        return QColor(0x00, 0x83, 0x8f);
    // The colour of IdSprava, and of any sheet added without a branch above.
    return QColor(0x5d, 0x40, 0x37);
}

bool MapKindHolds(TMainKind kind, const TMainMenuContext& c)
{
    // Every kind but Any demands an open company, so the flags of the context do not count while
    // none is open.
    switch (kind) {
        case K::Any:
            return true;
        case K::PU:
            return c.FirmaOpen && c.PU;
        case K::JU:
            return c.FirmaOpen && c.JU;
        case K::NotHousehold:
            return c.FirmaOpen && !c.Household;
    }
    // Reached only by a value outside the listed kinds, which opens nothing.
    return false;
}

bool MenuOpen(const QHash<QString, TMainCommandState>& states, const char* name)
{
    // A rule without an alternative command arrives here with null, which counts as closed, so its
    // main command alone decides.
    if (!name)
        return false;
    const TMainCommandState state = states.value(QString::fromLatin1(name));
    return state.Visible && state.Enabled;
}

}  // namespace

// The tables are handed out by reference and live as long as the program, so pointers to their
// entries can be kept.
const std::vector<TGrMapaSheetDef>& GrMapaSheetDefs() { return kSheets; }
const std::vector<TGrMapaItemDef>& GrMapaItemDefs() { return kItems; }

bool GrMapaItemEnabled(const TGrMapaItemDef& item, const TMainMenuContext& context,
                       const QHash<QString, TMainCommandState>& menuStates)
{
    // The conditions are joined by "and": each one that is set can refuse, and one left at zero or
    // null is skipped. The rule is separate from the opener: EkonomikaUcDanZPrijmu runs
    // miKTiskopisy, but is judged by the state of miLDanZPrijmu.
    const TGrMapaRule& rule = item.Rule;
    if (rule.Never || !item.Opener)
        return false;
    // Either command is enough: with miSCenik closed and miLCenik open, the item ProdejCenik
    // passes this test.
    if (rule.Menu && !MenuOpen(menuStates, rule.Menu) && !MenuOpen(menuStates, rule.MenuElse))
        return false;
    if (rule.Company && !context.FirmaOpen)
        return false;
    if (rule.Books && !(context.FirmaOpen && (context.PU || context.JU)))
        return false;
    if (!MapKindHolds(rule.Kind, context))
        return false;
    // CanOpen is a callback that may be empty; an empty one refuses, so an incomplete context
    // never opens an item that needs a grant.
    if (rule.Granted && !(context.CanOpen && context.CanOpen(rule.Granted)))
        return false;
    // The entity says whether there is a condition and the right says which one: Right(110, 100)
    // asks HasRight(110, 100). A missing callback refuses here too.
    if (rule.RightEntity && !(context.HasRight && context.HasRight(rule.RightEntity, rule.Right)))
        return false;
    return true;
}

// --- a sheet --------------------------------------------------------------------------

TGrMapaSheet::TGrMapaSheet(TfmGrMapa& map, const TGrMapaSheetDef& def, QWidget* parent)
    : QWidget(parent), m_map(map), m_def(def)
{
    setObjectName(QString::fromLatin1(def.Id));
    // The areas in the item table are pixels of a sheet of this size, so the sheet must not
    // stretch with the window.
    setFixedSize(500, 390);
    // Without tracking, Qt reports moves only while a button is held, and the frame and the
    // description would not follow the mouse.
    setMouseTracking(true);
    auto* title = new QLabel(QString::fromUtf8(def.Caption), this);
    title->setObjectName(QStringLiteral("laTitle%1").arg(QString::fromLatin1(def.Id)));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    title->setFont(font);
    title->move(16, 16);
    // The labels let the mouse through, so that the sheet itself gets the moves over them.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the object names differ on the payroll sheet: laFrmMzdyID there, laNakupDodavatele
    // elsewhere.
    const bool payroll = QLatin1String(def.Id) == QLatin1String("IdMzdy");
    for (const TGrMapaItemDef& item : kItems) {
        if (QLatin1String(item.Sheet) != QLatin1String(def.Id))
            continue;
        TGrMapaItem entry;
        // Points into the constant item table, which does not change, so the pointer holds for the
        // life of the sheet.
        entry.Def = &item;
        // An item without a caption, such as NakupPosta, gets no label; code that uses the label
        // has to test it.
        if (item.Caption) {
            entry.Caption = QString::fromUtf8(item.Caption);
            auto* label = new QLabel(this);
            label->setObjectName((payroll ? QStringLiteral("laFrm") : QStringLiteral("la")) +
                                 QString::fromLatin1(item.Name));
            label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            label->setWordWrap(true);
            // Inside the item's border and a little higher at the bottom: the area 44, 70, 110 x
            // 85 gives a label at 48, 74 of 102 x 75.
            label->setGeometry(item.Area.adjusted(4, 4, -4, -6));
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Hidden until UpdatePage has decided whether the item is shown.
            label->hide();
            entry.Label = label;
        }
        m_items.push_back(entry);
    }
}

// Gives null for a name that is not on this sheet. The pointer leads into the sheet's own list,
// which is filled in the constructor.
TGrMapaItem* TGrMapaSheet::Item(const QString& name)
{
    for (TGrMapaItem& item : m_items)
        if (name == QLatin1String(item.Def->Name))
            return &item;
    return nullptr;
}

// Goes from the last item to the first, against the order of painting, so that where areas overlap
// the one drawn on top is hit. Hidden items are passed over, as they are not painted.
TGrMapaItem* TGrMapaSheet::ItemAt(const QPoint& pos)
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (it->Visible && it->Def->Area.contains(pos))
            return &*it;
    return nullptr;
}

void TGrMapaSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = SheetColor(m_def.Id);
    // One base colour makes the whole sheet: a very light ground, a lighter fill for the items and
    // darker outlines and letters.
    painter.fillRect(rect(), color.lighter(185));
    for (const TGrMapaItem& item : m_items) {
        if (!item.Visible)
            continue;
        // Drawn one pixel inside the area, which leaves the edge itself to the selection frame.
        const QRectF area = QRectF(item.Def->Area).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(color.darker(130), 1));
        painter.setBrush(color.lighter(130));
        painter.drawRoundedRect(area, 8, 8);
        // The item's sign: the first letter of its caption in a disc.
        if (!item.Caption.isEmpty()) {
            // An item of 110 x 85 is drawn as 108 x 83, so its disc is 83 * 0.45 = 37.35 wide and
            // the letter 22 pixels high. The shorter side decides, which keeps the disc a circle.
            const qreal size = qMin(area.width(), area.height()) * 0.45;
            const QRectF disc(area.center().x() - size / 2, area.top() + 6, size, size);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(disc);
            painter.setPen(color.darker(140));
            QFont font = painter.font();
            font.setBold(true);
            font.setPixelSize(qMax(8, static_cast<int>(size * 0.6)));
            painter.setFont(font);
            painter.drawText(disc, Qt::AlignCenter, item.Caption.left(1));
        }
        // The grey veil of an item that may not be opened; a decoration
        // without an agenda keeps its colours.
        if (item.Tag == 0 && item.Def->Opener) {
            // Painted last so that it also covers the disc and its letter. The caption is a child
            // widget above it and is greyed by its own disabled state.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(128, 128, 128, 170));
            painter.drawRoundedRect(area, 8, 8);
        }
    }
}

void TGrMapaSheet::mouseMoveEvent(QMouseEvent* event)
{
    // An item under the mouse gets the frame and its own description; bare ground hides the frame
    // and brings back the text of the sheet.
    if (TGrMapaItem* item = ItemAt(event->position().toPoint()))
        m_map.OnMapaMouseMove(this, item);
    else
        m_map.PlochaMouseMove(this);
    QWidget::mouseMoveEvent(event);
}

// --- the selection frame --------------------------------------------------------------

TGrMapaFrame::TGrMapaFrame(TfmGrMapa& map, QWidget* parent) : QWidget(parent), m_map(map)
{
    setObjectName(QStringLiteral("pbimSelectionRect"));
    setCursor(Qt::PointingHandCursor);
    // Stays hidden until ZobrazSelectionRect places it over an item.
    hide();
}

void TGrMapaFrame::paintEvent(QPaintEvent*)
{
    // Over an item that may not be opened no outline is drawn; the forbidden cursor set with the
    // tag is then the only sign.
    if (Tag != 1)
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen draws the right and bottom lines just outside the rectangle, so it is made
    // smaller by one to keep them in the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TGrMapaFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on release and only inside the frame, so a press can still be taken back by dragging
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_map.pbimSelectionRectClick();
}

// --- the map -----------------------------------------------------------------------------

TfmGrMapa::TfmGrMapa(QWidget* parent) : TfmAbsMdi(parent)
{
    setObjectName(QStringLiteral("fmGrMapa"));
    SetCaptionText(QStringLiteral("Mapa programu"));
    resize(646, 422);

    auto* obsah = new QLabel(QStringLiteral("O&bsah"), this);
    obsah->setObjectName(QStringLiteral("laObsah"));
    obsah->move(4, 1);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("twNavig"));
    m_tree->setGeometry(4, 17, 125, 117);
    m_tree->setToolTip(QStringLiteral("Seznam listů mapy programu"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Gives the letter marked in the label its effect: Alt+B moves the focus to the tree.
    obsah->setBuddy(m_tree);
    // Mouse, keyboard and SelectPage all change the current node and so share this one path. The
    // handler uses the description label and the notebook, which are created further down; that
    // works because the tree is still empty and cannot signal yet.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { twNavigChange(current); });

    auto* descriptionBevel = new QFrame(this);
    descriptionBevel->setFrameShape(QFrame::Box);
    descriptionBevel->setFrameShadow(QFrame::Sunken);
    descriptionBevel->setGeometry(4, 134, 125, 282);
    m_popis = new QLabel(this);
    m_popis->setObjectName(QStringLiteral("laPopis"));
    m_popis->setGeometry(8, 136, 114, 273);
    m_popis->setWordWrap(true);
    m_popis->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* sheetBevel = new QFrame(this);
    sheetBevel->setFrameShape(QFrame::Box);
    sheetBevel->setFrameShadow(QFrame::Sunken);
    sheetBevel->setGeometry(132, 17, 505, 395);
    m_notebook = new QStackedWidget(this);
    m_notebook->setObjectName(QStringLiteral("Notebook1"));
    m_notebook->setGeometry(134, 19, 501, 391);
    // The sheets must exist before the frame is created, since the frame takes one of them as its
    // parent.
    for (const TGrMapaSheetDef& def : kSheets) {
        auto* sheet = new TGrMapaSheet(*this, def, m_notebook);
        m_notebook->addWidget(sheet);
        m_sheets.insert(QString::fromLatin1(def.Id), sheet);
    }
    // Designed on the office sheet; it moves to whichever sheet the mouse is over.
    m_frame = new TGrMapaFrame(*this, m_sheets.value(QStringLiteral("IdKancelar")));
}

TfmGrMapa::~TfmGrMapa() = default;

TGrMapaSheet* TfmGrMapa::Sheet(const QString& id) const { return m_sheets.value(id); }

TGrMapaItem* TfmGrMapa::FindItem(const QString& name) const
{
    // Item names begin with the name of their agenda and occur once in the table, so the order in
    // which the sheets are searched does not matter.
    for (TGrMapaSheet* sheet : m_sheets)
        if (TGrMapaItem* item = sheet->Item(name))
            return item;
    return nullptr;
}

void TfmGrMapa::FormCreate()
{
    // The tree gets its nodes here; before that SelectPage finds nothing, so a page read from the
    // settings could not be selected.
    RefreshData();
    TfmAbsMdi::FormCreate();
    // Forgets what the panel was last filled from, so the next description is written whatever it
    // comes from.
    m_shownHint = nullptr;
}

void TfmGrMapa::FormDestroy()
{
    TfmAbsMdi::FormDestroy();
    // Cleared now, without waiting for the object to be deleted, so that OpenProgramMap creates a
    // new map and does not activate one that is closing. The test keeps a different, newer map in
    // place.
    if (fmGrMapa == this)
        fmGrMapa = nullptr;
}

void TfmGrMapa::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdi::ReadSettings(ini);
    // With no stored page the administration sheet is selected. A stored id that no node carries
    // changes nothing, as SelectPage then returns false.
    SelectPage(ini.ReadString(GetIniSection(), QStringLiteral("Slozka"), QStringLiteral("IdSprava")));
}

void TfmGrMapa::WriteSettings(TExIniFile& ini)
{
    TfmAbs::WriteSettings(ini);
    ini.WriteString(GetIniSection(), QStringLiteral("Slozka"), GetCurrentPageId());
}

void TfmGrMapa::RefreshData()
{
    // Has to be read before the tree is cleared, because the current page is known only from the
    // current node.
    const QString remembered = GetCurrentPageId();
    {
        // Clearing and filling can change the current node; blocked, the tree does not start an
        // evaluation of rules for each of those passing states.
        const QSignalBlocker blocker(m_tree);
        m_tree->setUpdatesEnabled(false);
        m_tree->clear();
        for (const TGrMapaSheetDef& def : kSheets) {
            auto* node = new QTreeWidgetItem(m_tree, QStringList{QString::fromUtf8(def.Caption)});
            node->setData(0, Qt::UserRole, QString::fromLatin1(def.Id));
        }
        // With no current node, the selection below is a real change and emits the signal. If the
        // node were already current, Qt would emit nothing and the page would not be evaluated.
        m_tree->setCurrentItem(nullptr);
        m_tree->setUpdatesEnabled(true);
    }
    // Outside the block on purpose: the blocker is gone, so the signal reaches twNavigChange and
    // the page is refreshed. On the first call the remembered id is empty and no page is selected.
    SelectPage(remembered);
}

QString TfmGrMapa::GetCurrentPageId() const
{
    QTreeWidgetItem* node = m_tree->currentItem();
    // The tree, not the notebook, says which page is current; with nothing selected the id is
    // empty.
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

// Returns true also when the page was already current. In that case no signal comes and the states
// are not evaluated again; call UpdatePage for that.
bool TfmGrMapa::SelectPage(const QString& id)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = m_tree->topLevelItem(i);
        if (node->data(0, Qt::UserRole).toString() == id) {
            m_tree->setCurrentItem(node);
            return true;
        }
    }
    return false;
}

void TfmGrMapa::twNavigChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    TGrMapaSheet* sheet = m_sheets.value(node->data(0, Qt::UserRole).toString());
    if (!sheet)
        return;
    ZobrazHint(sheet, QString::fromUtf8(sheet->Def().Hint));
    // The states are brought up to date before the sheet is turned up, so it does not first appear
    // with old ones.
    UpdatePage(QString::fromLatin1(sheet->Def().Id));
    m_notebook->setCurrentWidget(sheet);
}

void TfmGrMapa::UpdatePage(const QString& id)
{
    TGrMapaSheet* sheet = m_sheets.value(id);
    if (!sheet)
        return;
    // The context is taken once and the commands are evaluated from it, so all items of the page
    // are judged against the same situation.
    const TMainMenuContext context = CurrentMainMenuContext();
    const QHash<QString, TMainCommandState> menuStates = EvaluateMainCommands(context);
    if (id == QLatin1String("IdSprava")) {
        // Item gives null for an unknown name and the result is used unchecked here, so these
        // names must stay the same as in the item table. The captions reach the labels in the loop
        // below.
        sheet->Item(QStringLiteral("SpravaZavedeniNoveDomacnosti"))->Caption = QStringLiteral("Zavedení nové\nfirmy");
        sheet->Item(QStringLiteral("SpravaNastaveniDomacnosti"))->Caption = QStringLiteral("Nastavení firmy");
        sheet->Item(QStringLiteral("SpravaVyberDomacnosti"))->Caption = QStringLiteral("Výběr firmy");
    }
    if (id == QLatin1String("IdEkonomikaUc")) {
        // The journal is named after the open company's kind of bookkeeping,
        // and named back when a single-entry company is opened later.
        sheet->Item(QStringLiteral("EkonomikaUcPenezniDenik"))->Caption =
            context.FirmaOpen && context.PU ? QStringLiteral("Účetní deník") : QStringLiteral("Peněžní deník");
    }
    for (TGrMapaItem& item : sheet->Items()) {
        const TGrMapaItemDef& def = *item.Def;
        // An item with no opener is always visible, as a decoration. Others show only when a
        // handler is registered under the opener's name, so the agenda of an absent module
        // disappears from the map; an empty callback hides them as well.
        const bool visible = !def.Opener || (context.Registered && context.Registered(QString::fromLatin1(def.Opener)));
        // A hidden item is never enabled, so the tag alone cannot make it clickable.
        SetItemState(item, visible, visible && GrMapaItemEnabled(def, context, menuStates));
    }
    // A frame left on the sheet would show a state of before.
    if (m_frame->parentWidget() == sheet)
        m_frame->hide();
    // The labels repaint by themselves; the shapes and veils are drawn by the sheet and need this.
    sheet->update();
}

void TfmGrMapa::SetItemState(TGrMapaItem& item, bool visible, bool enabled)
{
    // The state is set before anything is drawn, so that no item keeps an
    // earlier evaluation.
    item.Visible = visible;
    // The tag is 1 for an item that opens and 0 otherwise, which includes decorations; the
    // painting, the frame and the click all read it.
    item.Tag = enabled ? 1 : 0;
    if (item.Label) {
        // Works on a copy, so the stored caption stays as it was. The table breaks lines with a
        // carriage return and a line feed, the label gets the line feed alone.
        QString caption = item.Caption;
        caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        item.Label->setText(caption);
        item.Label->setEnabled(enabled);
        item.Label->setVisible(visible);
    }
}

void TfmGrMapa::ZobrazHint(const void* source, const QString& hint)
{
    // The source is only an identity, the address of a sheet or an item, and is never read
    // through. It spares setting the same text at every movement of the mouse.
    if (source == m_shownHint)
        return;
    // An empty description leaves the previous text standing, but its source still counts as
    // shown.
    if (!hint.isEmpty())
        m_popis->setText(hint);
    m_shownHint = source;
}

void TfmGrMapa::ZobrazSelectionRect(TGrMapaSheet* sheet, const TGrMapaItem& item)
{
    // Hidden while the tag, the parent and the place change, so that no mixture of the old and the
    // new item is seen.
    m_frame->hide();
    m_frame->Tag = item.Tag != 0 ? 1 : 0;
    m_frame->setCursor(item.Tag != 0 ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    // A change of parent is needed only between sheets. Qt hides a widget when its parent changes,
    // which is one more reason for the show below.
    if (m_frame->parentWidget() != sheet)
        m_frame->setParent(sheet);
    // Exactly the item's area, without a margin: FindEnabledImageAt recognises the item by
    // comparing these two rectangles.
    m_frame->setGeometry(item.Def->Area);
    m_frame->show();
    // Above the captions, so that the frame gets the click over the whole area.
    m_frame->raise();
}

void TfmGrMapa::OnMapaMouseMove(TGrMapaSheet* sheet, TGrMapaItem* item)
{
    ZobrazSelectionRect(sheet, *item);
    ZobrazHint(item, QString::fromUtf8(item->Def->Hint));
}

void TfmGrMapa::PlochaMouseMove(TGrMapaSheet* sheet)
{
    // Leaving the items also takes away the frame, and with it the only thing that reacts to a
    // click.
    m_frame->hide();
    ZobrazHint(sheet, QString::fromUtf8(sheet->Def().Hint));
}

TGrMapaItem* TfmGrMapa::FindEnabledImageAt() const
{
    // The frame does not remember its item; the parent and the geometry identify it. This relies
    // on no two items of a sheet having the same area, which must be kept when the table is
    // changed.
    auto* sheet = qobject_cast<TGrMapaSheet*>(m_frame->parentWidget());
    if (!sheet)
        return nullptr;
    for (TGrMapaItem& item : sheet->Items())
        if (item.Visible && item.Tag == 1 && item.Def->Area == m_frame->geometry())
            return &item;
    return nullptr;
}

void TfmGrMapa::pbimSelectionRectClick()
{
    TGrMapaItem* item = FindEnabledImageAt();
    if (!item || !item->Def->Opener)
        return;
    // The state may have changed since the map was drawn (another user, a
    // right revoked): the item opens only when its rule holds now.
    const TMainMenuContext context = CurrentMainMenuContext();
    if (!GrMapaItemEnabled(*item->Def, context, EvaluateMainCommands(context))) {
        // The map is drawn anew with the current states, which greys the item and hides the frame,
        // so the user sees why nothing opened.
        UpdatePage(GetCurrentPageId());
        return;
    }
    // The opener is passed by name; the command registry finds the handler, so the map needs no
    // knowledge of the windows it opens.
    CallMainCommandHandler(QString::fromLatin1(item->Def->Opener));
}

bool OpenProgramMap()
{
    // Keeps to one map: an open one is brought forward and the result is true, otherwise one is
    // created and the result is false.
    if (fmGrMapa) {
        fmGrMapa->ShowAndActivate();
        return true;
    }
    fmGrMapa = CreateForm<TfmGrMapa>();
    return false;
}

}  // namespace pelorn::shell
