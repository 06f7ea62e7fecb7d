/*
 * Builds two static structures: a registry that owns the rights, and a tree of entities whose
 * lists point into that registry. BuildTree names rights by ID and FillRights turns each ID into a
 * registry pointer, so a right must be registered before an entity can use it. Asking for the tree
 * first is fine, because the lookup builds the registry on demand. Callers then reach an entity
 * through FindAccessEntity and ask it which rights it offers and whether it applies to a company.
 */
#include "data/QboAccessRights.h"

#include "data/QFirmaIdentity.h"
#include "foundation/FErrors.h"

#include <QHash>

namespace pelorn::data {

QString TAccessRight::Caption() const
{
    QString caption = Name;
    caption.remove(QLatin1Char('&'));
    return caption;
}

// --- TAccessRights -------------------------------------------------------------

TAccessRights::~TAccessRights()
{
    // A referring list must leave its entries alone: the same registry right stands in the lists
    // of many entities and would otherwise be freed repeatedly.
    if (m_owning)
        for (const TAccessRight* right : m_items)
            delete right;
}

const TAccessRight* TAccessRights::Add(int id, const QString& name, int imageIndex, const QString& hint)
{
    // Ownership is decided per list, not per entry. A right created in a referring list would have
    // no one to delete it.
    if (!m_owning)
        throw EAssertionFailed(QStringLiteral("TAccessRights.Add: seznam prav nevlastni polozky"));
    auto* right = new TAccessRight{id, name, imageIndex, hint};
    m_items.push_back(right);
    return right;
}

void TAccessRights::AddRef(const TAccessRight* right)
{
    // The opposite case: an owning list deletes all its entries, so a borrowed right in it would
    // be deleted a second time by its real owner.
    if (m_owning)
        throw EAssertionFailed(QStringLiteral("TAccessRights.AddRef: seznam prav vlastni polozky"));
    m_items.push_back(right);
}

const TAccessRight* TAccessRights::FindById(int id) const
{
    // Add and AddRef accept a repeated ID, and the earlier entry then hides the later one here.
    for (const TAccessRight* right : m_items)
        if (right->ID == id)
            return right;
    return nullptr;
}

namespace {

// Every ID used by BuildTree has to be registered here, or FillRights throws while the tree is
// being built. Group and agenda rights have separate IDs even where they look alike: 0 and 10
// share name, image and hint, but only 0 belongs to a group's levels.
std::unique_ptr<TAccessRights> BuildRegistry()
{
    auto r = std::make_unique<TAccessRights>(true);
    const QString none = QStringLiteral("Uživatel nemá pro danou položku žádná práva.");
    r->Add(0, QStringLiteral("&žádná práva"), 0, none);
    r->Add(1, QStringLiteral("&všechna práva"), 5, QStringLiteral("Uživatel má pro danou položku všechna práva."));
    r->Add(10, QStringLiteral("&žádná práva"), 0, none);
    r->Add(11, QStringLiteral("&čtení"), 1,
           QStringLiteral("Uživatel má právo prohlížet záznamy, ale nemůže je opravovat ani přidávat."));
    r->Add(12, QStringLiteral("zápis &nových"), 2,
           QStringLiteral("Uživatel má právo prohlížet záznamy a přidávat další."));
    r->Add(13, QStringLiteral("zápis a zm&ěna vlastních"), 3,
           QStringLiteral("Uživatel má právo prohlížet záznamy, přidávat další a jím vytvořené záznamy opravovat."));
    r->Add(14, QStringLiteral("zápis a změna v&šech"), 4,
           QStringLiteral("Uživatel má právo prohlížet, přidávat další a opravovat všechny záznamy."));
    r->Add(15, QStringLiteral("&bez omezení"), 5,
           QStringLiteral("Uživatel má právo prohlížet, přidávat další, opravovat a mazat všechny záznamy."));
    // Function rights get image index -1 and a hint composed from the third argument: ID 101 with
    // "Použít" gives "Uživatel má právo použít funkci Použít."
    const auto function = [&](int id, const QString& name, const QString& what) {
        r->Add(id, name, -1, QStringLiteral("Uživatel má právo použít funkci %1.").arg(what));
    };
    function(100, QStringLiteral("z&aložit"), QStringLiteral("Založit"));
    function(101, QStringLiteral("pou&žít"), QStringLiteral("Použít"));
    function(102, QStringLiteral("zm&ěnit"), QStringLiteral("Změnit"));
    function(103, QStringLiteral("smaza&t"), QStringLiteral("Smazat"));
    function(200, QStringLiteral("&homebanking"), QStringLiteral("Homebanking"));
    function(250, QStringLiteral("&import"), QStringLiteral("Import"));
    function(251, QStringLiteral("&export"), QStringLiteral("Export"));
    function(260, QStringLiteral("za&účtování"), QStringLiteral("Zaúčtování"));
    function(270, QStringLiteral("import po&štovních poukázek"), QStringLiteral("Import poštovních poukázek"));
    function(300, QStringLiteral("z&amknout tiskopis"), QStringLiteral("Zamknout/Odemknout tiskopis"));
    function(301, QStringLiteral("vytisknout"), QStringLiteral("Náhled a Tisk"));
    r->Add(666, QStringLiteral("povolit p&řístup ke všem"), -1,
           QStringLiteral("Povolit přístup ke všem podle společného nastavení."));
    r->Add(66, QStringLiteral("x"), 6, QStringLiteral("Uživatel má kombinaci práv."));
    return r;
}

// Appends the rights in the order of the IDs, which is the order Items later returns. An unknown
// ID throws instead of being skipped, so a mistyped number in the tree shows up on first use and
// not as a silently absent right.
void FillRights(TAccessRights& list, const std::vector<int>& ids)
{
    for (int id : ids) {
        const TAccessRight* right = AccessRights().FindById(id);
        if (!right)
            throw EAssertionFailed(QStringLiteral("Pravo %1 neni v registru").arg(id));
        list.AddRef(right);
    }
}

// Selects the level rights of an entity in BuildTree; function rights are given separately and may
// accompany an Agenda as well.
enum class Profile { Agenda, Group, Function };

std::unique_ptr<TAccessEntity> BuildTree()
{
    // The root has an empty kind set, so IsAvailable returns false on it for every company except
    // 1. Its children are not affected, because the check does not look at parents.
    auto root = std::make_unique<TAccessEntity>(1, false, QStringLiteral("xxx"), std::set<int>{}, nullptr);
    // The root is made here rather than by a list's Add; its lists are
    // filled once, before anyone can see the tree.
    FillRights(const_cast<TAccessRights&>(root->LevelRights()), {0, 1});
    FillRights(const_cast<TAccessRights&>(root->DefaultLevelA()), {1});
    // Finds parents by ID while the tree grows. The raw pointers stay valid because the child
    // lists hold entities through unique_ptr: a growing vector moves the pointers, not the
    // entities.
    QHash<int, TAccessEntity*> byId{{1, root.get()}};
    const std::set<int> all{0, 1, 2};
    // The names spell out the contents: k02 holds kinds 0 and 2. IsAvailable matches these numbers
    // against the company's rights kind.
    const std::set<int> k01{0, 1};
    const std::set<int> k1{1};
    const std::set<int> k0{0};
    const std::set<int> k02{0, 2};
    const std::set<int> k2{2};
    const std::vector<int> exIm{251, 250};
    // Adds one entity under an already added parent. The functions list is used twice, as the
    // rights offered and as default A, while newUser becomes default B. For 1010 the functions
    // 251, 250 and 260 are offered and all are in default A, but default B holds 260 alone.
    // Leaving newUser out therefore means that default B grants no function.
    const auto add = [&](int parent, int id, bool global, const char* caption, const std::set<int>& kinds,
                         Profile profile, const std::vector<int>& functions = {},
                         const std::vector<int>& newUser = {}) {
        std::vector<int> levels, defB, defA;
        // An agenda offers six levels and defaults to 15 in both sets. A group has a default only
        // in set A; its default B stays empty. A function entity has no levels at all, so its
        // LevelRights list is empty and callers must not expect a first item.
        switch (profile) {
            case Profile::Agenda:
                levels = {10, 11, 12, 13, 14, 15};
                defB = {15};
                defA = {15};
                break;
            case Profile::Group:
                levels = {0, 1};
                defA = {1};
                break;
            case Profile::Function:
                break;
        }
        // 2050, the price list under "Nákup a prodej", exists in no installation.
        std::function<bool()> available;
        // An empty std::function counts as available, so only this entity needs a predicate. It
        // stays in the tree and FindById still returns it, but IsAvailable is false even for
        // company 1.
        if (id == 2050)
            available = [] { return false; };
        TAccessEntity* e =
            byId.value(parent)->AddChild(id, global, QString::fromUtf8(caption), kinds, std::move(available), levels,
                                         defB, defA, functions, newUser, functions);
        // Must follow AddChild, and each parent's line must precede those of its children: value()
        // gives null for an ID not yet inserted, and AddChild would be called through it.
        byId.insert(id, e);
    };
    using enum Profile;
    add(1, 100, true, "Soubor", all, Group);
    // Creating and deleting companies stay with the administrator (and whoever
    // he grants them to): a new user starts without them, as without the
    // users manager's rights.
    add(100, 110, true, "Správce firem", all, Function, {100, 103, 666});
    // Default B is narrower than the offer here: 101 is included, 102 is not.
    add(100, 120, true, "Správce sestav", all, Function, {101, 102}, {101});
    add(100, 7020, true, "Správce uživatelů", all, Function, {100, 102, 103});
    add(100, 130, true, "Import", all, Function, {101}, {101});
    add(1, 1000, false, "Účetnictví", all, Agenda, {251, 250, 200, 260}, {200, 260});
    add(1000, 1010, false, "Pokladna", all, Agenda, {251, 250, 260}, {260});
    add(1000, 1020, false, "Bankovní výpisy", all, Agenda, {251, 250, 270, 200, 260}, {200, 260});
    add(1000, 1030, false, "Příkazy k úhradě", all, Agenda, {251, 250, 200}, {200});
    add(1000, 1040, false, "Interní doklady", k01, Agenda, {251, 250, 260}, {260});
    add(1000, 1050, false, "Pohledávky a závazky", all, Agenda, {251, 250, 260}, {260});
    add(1000, 1070, false, "Deník", all, Agenda, exIm);
    add(1000, 1080, false, "DPH", k01, Function, {101}, {101});
    add(1000, 1090, false, "Daň z příjmů", k01, Function, {101}, {101});
    add(1000, 1100, false, "Druhy účtování", all, Agenda, exIm);
    add(1000, 1110, false, "Účtový rozvrh", k1, Agenda, exIm);
    add(1000, 1120, false, "Účtové třídy", k1, Agenda, exIm);
    add(1000, 1130, false, "Souvztažnosti", k1, Agenda, exIm);
    add(1000, 1140, false, "Algoritmy výkazů", k1, Agenda, exIm);
    add(1000, 1150, false, "Skupiny záznamní povinnosti", k01, Agenda, exIm);
    add(1000, 1160, false, "Uzávěrkové operace", k0, Agenda, exIm);
    add(1000, 1170, false, "Sloupce peněžního deníku", k02, Agenda, exIm);
    add(1000, 1180, false, "Uzávěrka dat", all, Function, {101}, {101});
    add(1, 2000, false, "Nákup a prodej", k01, Agenda, exIm);
    add(2000, 2015, false, "Objednávky", k01, Agenda, exIm);
    add(2000, 2030, false, "Přijaté faktury", k01, Agenda, {251, 250, 260}, {260});
    add(2000, 2040, false, "Vystavené faktury", k01, Agenda, {251, 250, 260}, {260});
    add(2000, 2050, false, "Ceník", k01, Agenda, exIm);
    add(1, 4000, false, "Sklady", k01, Agenda, exIm);
    add(4000, 4010, false, "Ceník", k01, Agenda, exIm);
    add(4000, 4020, false, "Skladové operace", k01, Agenda, exIm);
    add(1, 5000, false, "Mzdy", k01, Agenda, exIm);
    add(5000, 5010, false, "Personalistika", k01, Agenda, exIm);
    add(5000, 5020, false, "Měsíční mzdy", k01, Agenda, exIm);
    add(5000, 5220, false, "Docházka", k01, Agenda, exIm);
    add(5000, 5030, false, "Výpočet průměrného výdělku", all, Function, {101}, {101});
    add(5000, 5035, false, "Výpočet průměrů pro nemoc", all, Function, {101}, {101});
    add(5000, 5060, false, "Výpočet zákonného pojištění a statistických údajů", all, Function, {101}, {101});
    add(5000, 5070, false, "Uzavření měsíčních mezd", all, Function, {101}, {101});
    // Children keep the order of these calls, not of their IDs: 5040 comes after 5070. Sorting the
    // lines by number would change the order in which Children() lists them.
    add(5000, 5040, false, "Přenos mezd do pohledávek a závazků", all, Function, {101}, {101});
    add(5000, 5050, false, "Přenos mezd do deníku", all, Function, {101}, {101});
    // Captions are not unique; "Seznamy" also names 8100, 6100 and 7100. Only the ID identifies an
    // entity.
    add(5000, 5100, false, "Seznamy", all, Agenda, exIm);
    add(5100, 5110, false, "Pojišťovny", all, Agenda, exIm);
    add(5100, 5120, false, "Kategorie", all, Agenda, exIm);
    add(5100, 5130, false, "Skladby", all, Agenda, exIm);
    add(5100, 5140, false, "Práce", all, Agenda, exIm);
    add(5100, 5150, false, "Stavy", all, Agenda, exIm);
    add(5100, 5160, false, "Pracoviště", all, Agenda, exIm);
    add(5100, 5170, false, "Funkce", all, Agenda, exIm);
    add(5100, 5180, false, "Vzdělání", all, Agenda, exIm);
    add(5100, 5190, false, "Platové třídy", all, Agenda, exIm);
    add(5100, 5200, false, "Plánovací kalendář", all, Agenda, exIm);
    add(5100, 5210, false, "Platidla", all, Agenda, exIm);
    add(1, 8000, false, "Majetek", all, Agenda, exIm);
    add(8000, 8010, false, "Dlouhodobý majetek", all, Agenda, exIm);
    add(8000, 8020, false, "Drobný majetek", all, Agenda, exIm);
    add(8000, 8030, false, "Leasingový majetek", all, Agenda, exIm);
    add(8000, 8040, false, "Zaúčtování majetku", all, Function, {101}, {101});
    add(8000, 8050, false, "Přenos a účt. leasingu", all, Function, {101}, {101});
    add(8000, 8100, false, "Seznamy", all, Agenda, exIm);
    add(8100, 8110, false, "Klasifikace", all, Agenda, exIm);
    add(1, 6000, false, "Kancelář", all, Agenda, exIm);
    // A function entity despite its agenda siblings: it has no levels, and all seven functions are
    // in both default sets.
    add(6000, 6010, false, "Tiskopisy", k01, Function, {100, 102, 301, 103, 300, 251, 250},
        {100, 102, 301, 103, 300, 251, 250});
    add(6000, 6020, false, "Adresář", all, Agenda, exIm);
    add(6000, 6030, false, "Kniha jízd", all, Agenda, exIm);
    add(6000, 6040, false, "Spotřeby", k2, Agenda, exIm);
    // The global flag is not inherited in either direction. This entity is global under the
    // non-global 6000, so for a company other than 1 it is unavailable while 6000 can be
    // available.
    add(6000, 6050, true, "Kalendář", all, Agenda, exIm);
    add(6000, 6060, false, "Kniha pošta", all, Agenda, exIm);
    add(6000, 6100, false, "Seznamy", all, Agenda, exIm);
    add(6100, 6110, false, "Vozidla", all, Agenda, exIm);
    add(6100, 6120, false, "Opakované cesty", all, Agenda, exIm);
    add(6100, 6130, false, "Typy spotřeb", k2, Agenda, exIm);
    add(6100, 6140, false, "Typy pošty", all, Agenda, exIm);
    add(6100, 6150, false, "Zásilky", all, Agenda, exIm);
    add(1, 7000, false, "Ostatní", all, Group);
    add(7000, 7010, false, "Nastavení firmy", all, Function, {102}, {102});
    add(7000, 7030, true, "Nastavení programu", all, Function, {102}, {102});
    add(7000, 7040, false, "Údržba dat", all, Function, {101}, {101});
    add(7000, 7050, true, "Zálohování dat", all, Function, {101}, {101});
    add(7000, 7060, true, "Obnova dat", all, Function, {101}, {101});
    add(7000, 7070, true, "Aktualizace programu", all, Function, {101}, {101});
    add(7000, 7100, false, "Seznamy", all, Agenda, exIm);
    add(7100, 7110, false, "Dokladové řady", all, Agenda, exIm);
    add(7100, 7120, false, "Typy DPH", all, Agenda, exIm);
    add(7100, 7130, false, "Měny", all, Agenda, exIm);
    add(7100, 7140, false, "Střediska", all, Agenda, exIm);
    add(7100, 7150, false, "Výkony", all, Agenda, exIm);
    add(7100, 7160, false, "Zakázky", all, Agenda, exIm);
    add(7100, 7170, false, "Texty", all, Agenda, exIm);
    // Because the flag is not inherited, each entity of this branch sets it for itself; a new
    // child added with false would become available to single companies.
    add(7000, 7200, true, "Seznamy společné", all, Agenda, exIm);
    add(7200, 7210, true, "Banky", all, Agenda, exIm);
    add(7200, 7220, true, "Obce", all, Agenda, exIm);
    add(7200, 7230, true, "Právní formy", all, Agenda, exIm);
    add(7200, 7240, true, "Finanční úřady", all, Agenda, exIm);
    add(7200, 7250, true, "Odpisové sazby", all, Agenda, exIm);
    return root;
}

}  // namespace

const TAccessRights& AccessRights()
{
    // The static local is initialized once, on the first call, even with several threads calling.
    // Pointers to rights remain valid until the program's static objects are destroyed.
    static const std::unique_ptr<TAccessRights> registry = BuildRegistry();
    return *registry;
}

// --- TAccessEntity ---------------------------------------------------------------

TAccessEntity::TAccessEntity(int id, bool global, const QString& caption, std::set<int> kinds,
                             std::function<bool()> available)
    : m_id(id),
      m_global(global),
      m_caption(caption),
      m_kinds(std::move(kinds)),
      m_available(std::move(available)),
      m_children(std::make_unique<TAccessEntities>())
{
}

// Defined here because the header only forward-declares TAccessEntities before this class, and
// destroying the unique_ptr member needs the complete type.
TAccessEntity::~TAccessEntity() = default;

// Five adjacent parameters share one type, so swapped lists compile without complaint. For levels
// and functions alike, default B comes before default A.
TAccessEntity* TAccessEntity::AddChild(int id, bool global, const QString& caption, std::set<int> kinds,
                                       std::function<bool()> available, const std::vector<int>& levelRights,
                                       const std::vector<int>& defaultLevelB, const std::vector<int>& defaultLevelA,
                                       const std::vector<int>& functionRights, const std::vector<int>& defaultFunctionB,
                                       const std::vector<int>& defaultFunctionA)
{
    return m_children->Add(id, global, caption, std::move(kinds), std::move(available), levelRights, defaultLevelB,
                           defaultLevelA, functionRights, defaultFunctionB, defaultFunctionA);
}

// Searches by ID alone, regardless of availability, and goes through a child's whole subtree
// before its next sibling. IDs should stay unique across the tree, since a duplicate further on
// could never be found.
const TAccessEntity* TAccessEntity::FindById(int id) const
{
    if (m_id == id)
        return this;
    for (int i = 0; i < m_children->Count(); ++i)
        if (const TAccessEntity* found = m_children->Items(i)->FindById(id))
            return found;
    return nullptr;
}

bool TAccessEntity::IsAvailable(int firmaId, int kind) const
{
    bool result = true;
    // Company 1 skips the kind and global tests. Entity 1110 has kind 1 only: company 5 of kind 1
    // gets true, company 5 of kind 0 false, and company 1 true with either kind. A negative kind
    // fails for other companies.
    if (firmaId != 1)
        result = kind >= 0 && kind <= 7 && m_kinds.count(kind) > 0 && !m_global;
    return result && Available();
}

bool TAccessEntity::IsAvailableFor(const TFirmaIdentity* firma) const
{
    // The kind 0 passed without a company has no effect, as company 1 is not tested for its kind.
    return firma ? IsAvailable(firma->FirmaId(), firma->RightsKind()) : IsAvailable(1, 0);
}

bool TAccessEntity::HasOnlyGroupLevels() const
{
    // The count together with both lookups rules out extra or repeated entries: a list of 0 and 0
    // has two items but lacks 1. In this tree the root, 100 and 7000 qualify.
    return m_levelRights.Count() == 2 && m_levelRights.Contains(0) && m_levelRights.Contains(1) &&
           m_functionRights.Count() == 0;
}

TAccessEntity* TAccessEntities::Add(int id, bool global, const QString& caption, std::set<int> kinds,
                                    std::function<bool()> available, const std::vector<int>& levelRights,
                                    const std::vector<int>& defaultLevelB, const std::vector<int>& defaultLevelA,
                                    const std::vector<int>& functionRights, const std::vector<int>& defaultFunctionB,
                                    const std::vector<int>& defaultFunctionA)
{
    // The entity is completed before it joins the list. If FillRights throws on an unknown ID, the
    // unique_ptr frees the entity and the list is unchanged.
    auto e = std::make_unique<TAccessEntity>(id, global, caption, std::move(kinds), std::move(available));
    FillRights(e->m_levelRights, levelRights);
    FillRights(e->m_defaultLevelB, defaultLevelB);
    FillRights(e->m_defaultLevelA, defaultLevelA);
    FillRights(e->m_functionRights, functionRights);
    FillRights(e->m_defaultFunctionB, defaultFunctionB);
    FillRights(e->m_defaultFunctionA, defaultFunctionA);
    m_items.push_back(std::move(e));
    return m_items.back().get();
}

const TAccessEntity& AccessEntityRoot()
{
    // Building the tree calls AccessRights, so the registry is always finished before the tree is.
    // Statics are destroyed in reverse order of completion, and the tree goes before the rights it
    // points to.
    static const std::unique_ptr<TAccessEntity> root = BuildTree();
    return *root;
}

// The search starts at the root, so ID 1 returns the root itself.
const TAccessEntity* FindAccessEntity(int id) { return AccessEntityRoot().FindById(id); }

}  // namespace pelorn::data
