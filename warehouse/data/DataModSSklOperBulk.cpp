/*
 * Appends lines to warehouse documents in bulk, with their movements and the stock changes these
 * cause. A run works on items kept in memory: a document is opened first, FillLine proposes a line
 * from its item, and AppendLine checks it, queues the inserts and moves the item's stock in memory
 * only. PrepareItems may come before this to lock and read many items at once. Finish must end the
 * run, since it is what writes the remaining changed items and the header totals. The work belongs
 * inside the caller's unit of work, because a pending question to the user makes Finish raise.
 */
#include "warehouse/data/QSklOperLineBulk.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "warehouse/data/DataModSSklad.h"
#include "warehouse/data/QCenikItemLocks.h"
#include "warehouse/data/QSRefusals.h"
#include "warehouse/data/QSkladRules.h"

#include <algorithm>
#include <stdexcept>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kItemNotInCenik =
    u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do ceníku."_s;

// Empty text is stored as a null of the string type, not as an empty string.
QVariant TextOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}
// An invalid date becomes a null that still carries the date type.
QVariant DateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
}
QVariant Null() { return QVariant(); }

// The fields of a line row, in the order of LineValues.
const QStringList& LineFields()
{
    // The order is binding: AppendLine lists its values by position. A field added here needs its
    // value at the same place there, or the values after it land in the wrong columns.
    static const QStringList fields = {
        u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"KlicSkladP"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s,
        u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s, u"ZaklJednVJedn"_s, u"JednCena"_s, u"Celkem"_s, u"AditMnozstvi"_s,
        u"Pohyb"_s, u"NazevPohybu"_s, u"Stornovano"_s, u"Prijem"_s, u"PocStav"_s, u"UcetMD"_s, u"UcetDal"_s,
        u"Odepisovat"_s, u"Poznamka"_s, u"Zmeneno"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, u"UID"_s,
        u"Inventura"_s, u"Prevod"_s, u"StrediskoP"_s, u"VykonP"_s, u"ZakazkaP"_s, u"PCMnozstvi"_s, u"Uctovano"_s,
        u"DokladUctA"_s, u"DatumUctA"_s, u"SkladP"_s, u"PolozkaSkladuP"_s, u"TextP"_s, u"JednotkaP"_s, u"MnozstviP"_s,
        u"ZaklJednVJednP"_s, u"JednCenaP"_s, u"CelkemP"_s, u"PohybP"_s,
        // The numbers and flags no rule fills, stored as 0 as a line's save stores them.
        u"KlicSklad"_s, u"ID"_s, u"CastkavCizi"_s, u"SazbaDPH"_s, u"FillerN1"_s, u"FillerN2"_s, u"FillerI1"_s,
        u"FillerI2"_s, u"FillerB1"_s, u"FillerB2"_s};
    return fields;
}

// Takes only the names from a list of field values. The field lists below are made this way from
// the module's own value builders, so a field added to a builder reaches the statement and its
// values together.
QStringList NamesOf(const TSFieldValues& values)
{
    QStringList names;
    for (const auto& [name, value] : values)
        names << name;
    return names;
}

// The fields of a new movement row: its key, the fields the movement
// writer stores, its valuation and the stamps.
const QStringList& PohybFieldsWritten()
{
    // Built once from a default row, so PohybRowValues and PohybValuationValues must give the same
    // names in the same order for every row. AppendLine fills the values in this sequence: key,
    // row, valuation, user, time.
    static const QStringList fields = QStringList{u"Klic"_s} + NamesOf(TdmSSklad::PohybRowValues(TSPohybRow())) +
                                      NamesOf(TdmSSklad::PohybValuationValues({})) +
                                      QStringList{u"UID"_s, u"Zmeneno"_s};
    return fields;
}

// The stock, price and supplier fields a movement moves in its item, and
// the stamps.
const QStringList& ItemStockFields()
{
    static const QStringList fields =
        NamesOf(TdmSSklad::CenikStockUpdateValues({})) + QStringList{u"UID"_s, u"Zmeneno"_s};
    return fields;
}

// The price-list fields the writer reads of the items announced to it:
// those that fill a line, test its issue, value its movements and move the
// item's stock, prices and supplier.
const QStringList& ItemFieldsRead()
{
    // A field that FillLine or AppendLine newly takes from an item must be in this list, or items
    // loaded by PrepareItems would not carry it. Items read singly by Item do not go through this
    // list.
    static const QStringList fields = [] {
        QStringList f = {u"Nazev"_s,         u"TypPolozky"_s,    u"Jednotka"_s,      u"Jednotka1"_s,
                         u"MnozstviJ1"_s,    u"Jednotka2"_s,     u"MnozstviJ2"_s,    u"GenerovatPohyb"_s,
                         u"Ucet"_s,          u"Blokace"_s,       u"MinMnozstvi"_s,   u"AktualDodav"_s,
                         u"AktualizaceNC"_s, u"AktualizacePC"_s, u"AktualizaceDC"_s, u"PocetMistZ"_s,
                         u"ZaokrNahoruZ"_s,  u"Prirazka"_s,      u"Marze"_s,         u"MarzeD1"_s,
                         u"MarzeD2"_s,       u"MarzeD3"_s,       u"MarzeD4"_s};
        // The stock fields are added from the update's own list, and a name already present is not
        // asked for twice.
        for (const auto& [name, value] : TdmSSklad::CenikStockUpdateValues({}))
            if (!f.contains(name))
                f << name;
        return f;
    }();
    return fields;
}

}  // namespace

// Reads the settings once and builds the text of the three statements, so each line only binds
// values. A setting changed during the run does not reach it.
TSklOperLineBulk::TSklOperLineBulk(TdmSSklad& module) : m_module(module)
{
    if (!data::dmLsys)
        throw std::logic_error("TdmS: no key generators");
    db::Database& database = module.SharedDb();
    m_locks = std::make_unique<TCenikItemLocks>(database, module.taCenik);
    m_firmaOpen = module.Ledger().IsFirmaOpen();
    m_methodA = module.SklOperMethodA();
    m_oceneni = module.GetSklParOceneniSkladu();
    TSRecord par;
    module.ReadSklParRecord(par);
    m_minusProdej = par.Bool(u"MinusProdej"_s);
    const QString sklady = database.requireTable(module.taSklady.TableName());
    // With exactly one warehouse, its code stands in for lines that name none; with more,
    // m_onlySklad stays empty.
    if (database.rowCount(sklady) == 1) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(sklady);
        m_onlySklad = database.scalar(q).toString();
    }
    m_uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
    // One time stamp serves all lines and movements of the run; changed items take the time of
    // their own write.
    m_zmeneno = QDateTime::currentDateTime();
    m_lineKeys.Name = module.taSklOperP.TableName();
    // The generator the movement writer takes its keys from.
    m_pohybKeys.Name = u"SPOHYBY.DB"_s;
    // Lists of nulls, as long as the field lists, only give the builder its shape. Just the SQL
    // text is kept, and the real values come with each queue call.
    const auto placeholders = [](const QStringList& fields) { return QVariantList(fields.size()); };
    m_lineInsert = SqlBuilder::insert(database.requireTable(module.taSklOperP.TableName()), LineFields(),
                                      placeholders(LineFields()))
                       .sql();
    m_pohybInsert = SqlBuilder::insert(database.requireTable(module.taPohyby.TableName()), PohybFieldsWritten(),
                                       placeholders(PohybFieldsWritten()))
                        .sql();
    // The two key values only shape the condition as well. WriteItem must therefore bind the
    // warehouse and the item after all the fields.
    m_itemUpdate = SqlBuilder::update(database.requireTable(module.taCenik.TableName()), ItemStockFields(),
                                      placeholders(ItemStockFields()),
                                      SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {QString(), QString()}))
                       .sql();
}

TSklOperLineBulk::~TSklOperLineBulk()
{
    try {
        // Releasing the locks may throw, and an exception leaving a destructor would end the
        // program, so it is stopped here.
        m_locks.reset();
    } catch (const std::exception&) {
        // The lock rows name this station's session; its logoff clears them.
    }
}

int TSklOperLineBulk::TakeKey(TKeyBlock& block)
{
    // Keys are taken from the generator in blocks that grow with the run,
    // so that a few lines waste few keys and many lines ask seldom.
    if (block.Next == block.End) {
        // The size doubles before each request, up to 1024. From 8 the next block has 16 keys: if
        // it starts at 101, keys 101 to 116 are given out and End is 117. Size has to start above
        // zero, as doubling zero would never give a block.
        block.Size = std::min(block.Size * 2, 1024);
        block.Next = data::dmLsys->KeyGenBlock(block.Name, block.Size);
        block.End = block.Next + block.Size;
    }
    return block.Next++;
}

// Returns the run's own copy of an item, read at the first request and then reused, so later lines
// see the stock that earlier ones have moved. An item that was not found is remembered too, with
// Found false, and is not searched for again.
TSklOperLineBulk::TItem& TSklOperLineBulk::Item(const QString& sklad, const QString& polozkaSkladu)
{
    const auto key = std::make_pair(sklad, polozkaSkladu);
    auto it = m_items.find(key);
    if (it != m_items.end())
        return it->second;
    TItem& item = m_items[key];
    // Read under the item's lock when it can be had; otherwise the line
    // that moves the item reads it again once it holds the lock.
    QString held;
    // A refused lock is no error here and its text is dropped; Fresh records that the copy may be
    // out of date.
    item.Fresh = m_locks->Acquire({key}, held);
    item.Found = m_module.ReadCenikRecord(sklad, polozkaSkladu, item.Record);
    return item;
}

// Queues the update of one changed item from its copy in memory. Clearing Dirty lets AppendLine
// write an item early without Finish writing it again, unless a later movement changes it.
void TSklOperLineBulk::WriteItem(const std::pair<QString, QString>& key, TItem& item)
{
    if (!item.Dirty)
        return;
    const TSRecord& r = item.Record;
    QVariantList values;
    for (const QString& field : ItemStockFields()) {
        if (field == u"UID"_s)
            values << m_uid;
        else if (field == u"Zmeneno"_s)
            values << QDateTime::currentDateTime();
        else if (field.startsWith(u"DatPos"_s))
            values << DateOrNull(r.Date(field));
        else
            values << r.Value(field);
    }
    // The key comes last, as the condition stands at the end of the statement.
    values << key.first << key.second;
    m_module.SharedDb().queue(m_itemUpdate, values);
    item.Dirty = false;
}

// Optional head start for a run with many items: one common lock request and one common read. An
// item for which no record arrives gets no entry, so Item looks it up on its own later.
void TSklOperLineBulk::PrepareItems(const std::vector<std::pair<QString, QString>>& items)
{
    std::vector<std::pair<QString, QString>> unknown;
    // Lines without an item code and items already known need no read.
    for (const auto& key : items)
        if (!key.second.isEmpty() && m_items.find(key) == m_items.end())
            unknown.push_back(key);
    // Locked first, so that what is read is what no other station changes
    // until this run's unit of work ends.
    const bool locked = m_locks->AcquireAll(items);
    if (!unknown.empty())
        m_module.ReadCenikRecords(
            unknown,
            [&](const std::pair<QString, QString>& key, const TSRecord& record) {
                // An item the run has read already keeps the state it has moved to.
                const auto [it, inserted] = m_items.try_emplace(key);
                if (inserted) {
                    it->second.Record = record;
                    it->second.Found = true;
                    // If the locks were not all had, the copies count as not fresh, and AppendLine
                    // reads each again once it holds that item's lock.
                    it->second.Fresh = locked;
                }
            },
            ItemFieldsRead());
}

// Finds the movement type for direction, item type and transfer, asking the warehouse parameters
// once for each combination. The result is kept even when it is empty.
QString TSklOperLineBulk::TypPohybu(bool prijem, const QString& typPolozky, bool prevod)
{
    const auto key = std::make_tuple(prijem, typPolozky, prevod);
    auto it = m_typy.find(key);
    if (it != m_typy.end())
        return it->second;
    QString typ;
    m_module.SklParTypPohybu(prijem, typPolozky, prevod, false, typ);
    m_typy.emplace(key, typ);
    return typ;
}

// Keeps failed searches as well, as an empty optional, so an unknown type is looked up only once.
// The pointer leads into the cache, so it is meant for use at once and not for keeping.
const TSRecord* TSklOperLineBulk::TypPohybuInfo(const QString& typPohybu)
{
    auto it = m_typyInfo.find(typPohybu);
    if (it == m_typyInfo.end()) {
        TSRecord info;
        std::optional<TSRecord> found;
        if (m_module.GetTypPohybuInfo(typPohybu, info))
            found = info;
        it = m_typyInfo.insert(typPohybu, found);
    }
    return it->has_value() ? &**it : nullptr;
}

// Gives null for an item not in the price list. The record belongs to m_items and shows the stock
// as this run has moved it.
const TSRecord* TSklOperLineBulk::ItemRecord(const QString& sklad, const QString& polozkaSkladu)
{
    const TItem& item = Item(sklad, polozkaSkladu);
    return item.Found ? &item.Record : nullptr;
}

// Fills both accounts of a line, one from the item and one from its movement type. A receipt has
// the item's account in UcetMD and the type's in UcetDal; an issue has them the other way round.
// Outside method A both stay empty, and a missing item or type leaves its side empty.
void TSklOperLineBulk::FillDocumentAccounts(TSklOperLineValues& line)
{
    line.UcetMD.clear();
    line.UcetDal.clear();
    if (!m_methodA)
        return;
    const TSRecord* item = ItemRecord(line.Sklad, line.PolozkaSkladu);
    const TSRecord* typ = line.Pohyb.isEmpty() ? nullptr : TypPohybuInfo(line.Pohyb);
    const QString itemUcet = item ? item->Text(u"Ucet"_s) : QString();
    const QString typUcet = typ ? typ->Text(u"Ucet"_s) : QString();
    line.UcetMD = line.Prijem ? itemUcet : typUcet;
    line.UcetDal = line.Prijem ? typUcet : itemUcet;
}

// Opens a document by its key from the database. The previous header is dropped first, so after a
// failure FillLine and AppendLine refuse and cannot write into the document before it.
bool TSklOperLineBulk::BeginDocument(const QString& rada, const QString& cislo, QString& errorText)
{
    errorText.clear();
    m_header.reset();
    db::Database& database = m_module.SharedDb();
    SqlBuilder q;
    q.raw(u"select * from "_s).ident(database.requireTable(m_module.taSklOperH.TableName()));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    db::Statement st = database.prepare(q);
    if (!st.next()) {
        errorText = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;
        return false;
    }
    // The reader takes its values from the open statement, which is why they are copied into the
    // header before this method returns.
    BeginDocument([&st](const QString& n) { return st.value(st.columnIndex(n)); });
    m_header->Rada = rada;
    m_header->Cislo = cislo;
    return true;
}

// Takes the header from any source that can give a field by name. The new header is put together
// aside and set as the last step, so an exception while reading leaves the earlier one in place.
void TSklOperLineBulk::BeginDocument(const TSFieldReader& field)
{
    THeader h;
    h.Rada = field(u"DoklSRada"_s).toString();
    h.Cislo = field(u"DoklSCislo"_s).toString();
    h.Values = TSklOperHeaderValues::Read(field);
    h.Prijem = field(u"Prijem"_s).toBool();
    h.Stredisko = field(u"Stredisko"_s).toString();
    h.Vykon = field(u"Vykon"_s).toString();
    h.Zakazka = field(u"Zakazka"_s).toString();
    m_header = std::move(h);
}

// Proposes a line for the open document from the requested item, unit, quantity and price. It
// queues nothing; the caller may still change the line before giving it to AppendLine. On an error
// the line can be partly filled and is not to be used.
bool TSklOperLineBulk::FillLine(const TSklOperItemLine& request, TSklOperLineValues& line, QString& errorText)
{
    errorText.clear();
    if (!m_header) {
        errorText = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;
        return false;
    }
    const THeader& h = *m_header;
    const QString& typ = h.Values.TypDokladu;
    const bool prevod = typ == u"S"_s, inventura = typ == u"I"_s;
    // A new line's defaults.
    line = TSklOperLineValues();
    line.DoklSRada = h.Rada;
    line.DoklSCislo = h.Cislo;
    line.MnozstviNull = false;
    line.Prijem = h.Prijem && !prevod && !inventura;
    line.Prevod = prevod;
    line.Inventura = inventura;
    line.Stredisko = h.Stredisko;
    line.Vykon = h.Vykon;
    line.Zakazka = h.Zakazka;
    // The target fields take only the first five characters of the header's values.
    line.StrediskoP = h.Stredisko.left(5);
    line.VykonP = h.Vykon.left(5);
    line.ZakazkaP = h.Zakazka.left(5);
    line.Sklad = request.Sklad.isEmpty() ? m_onlySklad : request.Sklad;
    if (prevod) {
        line.SkladP = h.Values.Sklad;
        line.ZaklJednVJednP = 1.0;
    }
    // The item's values, its movement type and the accounts.
    line.PolozkaSkladu = request.PolozkaSkladu;
    TItem& item = Item(line.Sklad, line.PolozkaSkladu);
    if (!item.Found) {
        errorText = kItemNotInCenik;
        return false;
    }
    const TSRecord& r = item.Record;
    line.Text = r.Text(u"Nazev"_s);
    line.JednCena = r.Float(u"SkladovaCena"_s);
    line.Jednotka = r.Text(u"Jednotka"_s);
    line.ZaklJednVJedn = 1.0;
    line.TypPolozky = r.Text(u"TypPolozky"_s);
    if (!inventura) {
        line.Pohyb = TypPohybu(h.Prijem, line.TypPolozky, prevod);
        if (m_firmaOpen)
            if (const TSRecord* info = TypPohybuInfo(line.Pohyb)) {
                // The movement type's flags replace those taken from the header, Prevod included.
                // The test of line.Prevod further down therefore follows the type and not the
                // document.
                line.Prijem = info->Bool(u"Prijem"_s);
                line.PocStav = info->Bool(u"PocStav"_s);
                line.NazevPohybu = info->Text(u"Nazev"_s);
                line.Prevod = info->Bool(u"Prevod"_s);
            }
    }
    line.Odepisovat = r.Bool(u"GenerovatPohyb"_s);
    line.UcetMD.clear();
    line.UcetDal.clear();
    if (m_methodA) {
        const QString ucet = r.Text(u"Ucet"_s);
        if (inventura)
            line.UcetMD = line.UcetDal = ucet;
        else if (h.Prijem)
            line.UcetMD = ucet;
        else
            line.UcetDal = ucet;
    }
    // Another unit: its base units, the price converted to it.
    if (!request.Jednotka.isEmpty() && request.Jednotka != line.Jednotka) {
        // If Jednotka1 is the requested unit, holds 12 base units and the stock price is 5, the
        // line gets the price 60 and ZaklJednVJedn 12. A unit that matches neither alternative, or
        // one with no positive content, keeps the factor 1 and the base price.
        double factor = 1.0;
        if (request.Jednotka == r.Text(u"Jednotka1"_s) && r.Float(u"MnozstviJ1"_s) > 0)
            factor = r.Float(u"MnozstviJ1"_s);
        else if (request.Jednotka == r.Text(u"Jednotka2"_s) && r.Float(u"MnozstviJ2"_s) > 0)
            factor = r.Float(u"MnozstviJ2"_s);
        line.Jednotka = request.Jednotka;
        line.JednCena = line.JednCena * factor;
        line.ZaklJednVJedn = factor;
    }
    line.Mnozstvi = request.Mnozstvi;
    if (line.Prevod)
        line.MnozstviP = line.Mnozstvi;
    // A price in the request is taken as it is, per unit of the line, so it must come after the
    // conversion above.
    if (request.JednCena)
        line.JednCena = *request.JednCena;
    return true;
}

// Writes one line into the run. The order matters: keys, movements, locks, a fresh read, the stock
// test, and only then the inserts and the change of the items in memory. The line is completed on
// the way with its document key, its own keys and AditMnozstvi. A refusal returns before this
// line's insert is queued.
bool TSklOperLineBulk::AppendLine(TSklOperLineValues& line, QString& errorText)
{
    errorText.clear();
    if (!m_header) {
        errorText = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;
        return false;
    }
    // Written as a negation so that a value that is not a number is refused along with zero and
    // negative ones.
    if (!(line.ZaklJednVJedn > 0.0)) {
        errorText = TdmSSklad::ZaklJednVJednError();
        return false;
    }
    const THeader& h = *m_header;
    line.DoklSRada = h.Rada;
    line.DoklSCislo = h.Cislo;
    const bool prevod = h.Values.TypDokladu == u"S"_s;
    // The line's keys first: its movements name them.
    if (line.Klic == 0) {
        line.Klic = TakeKey(m_lineKeys);
        line.KlicSkladP = TakeKey(m_lineKeys);
    }
    // The movements, built as the line's save builds them.
    TSklOperMovements movements;
    // Only lines marked Odepisovat in a document of agenda SO move stock; the others are stored
    // without movements and so ask for no locks here.
    const bool moving = line.Odepisovat && h.Values.Agenda == u"SO"_s;
    if (moving && !m_module.SklOperLineMovements(h.Values, line, movements, errorText))
        return false;
    // The locks follow the movements and not the line, so each warehouse that a movement touches
    // is covered.
    std::vector<std::pair<QString, QString>> held;
    for (const TSPohybRow& row : movements.Rows)
        held.emplace_back(row.Sklad, row.PolozkaSkladu);
    if (!held.empty() && !m_locks->Acquire(held, errorText))
        return false;
    // An item read before its lock was had is read again under it.
    for (const auto& key : held)
        if (auto it = m_items.find(key); it != m_items.end() && !it->second.Fresh && !it->second.Dirty) {
            it->second.Found = m_module.ReadCenikRecord(key.first, key.second, it->second.Record);
            it->second.Fresh = true;
        }
    // The issue under the item's lock, against the stock the run has left.
    const double issued = line.IssuedBaseQuantity(h.Values);
    if (issued > 0 && !m_minusProdej && m_availabilityTested) {
        const TItem& item = Item(line.Sklad, line.PolozkaSkladu);
        const TSRecord& r = item.Record;
        const double available = data::AvailableQuantity(0.0, r.Float(u"Blokace"_s), r.Float(u"Mnozstvi"_s));
        // With 10 available and a minimum of 4, an issue of 11 is refused here, 7 leads to the
        // question below because it is more than 6, and 6 passes without one.
        if (issued > available) {
            errorText = QString::asprintf(
                "Na skladě není požadované množství %6.3f jednotek. Změňte požadované "
                "množství",
                issued);
            return false;
        }
        // Below the minimum the run needs the user's decision, which is
        // asked once the unit has ended: without it the line goes on and is
        // remembered for the question, a "no" refuses the line.
        if (issued > available - r.Float(u"MinMnozstvi"_s)) {
            // m_belowMinimum has three states: not set means the user has not been asked, false
            // refuses the line, and true lets it through without noting it.
            if (m_belowMinimum == std::optional<bool>(false)) {
                errorText = u"Výdej pod minimální množství nebyl potvrzen."_s;
                return false;
            }
            if (!m_belowMinimum)
                m_belowMinimumLines.emplace_back(
                    line.PolozkaSkladu, QString::asprintf("Výdejem %6.3f jednotek se dostanete pod minimální množství "
                                                          "(%6.3f) jednotek na skladě",
                                                          issued, r.Float(u"MinMnozstvi"_s)));
        }
    }
    db::Database& database = m_module.SharedDb();
    if (!movements.CreateInSklad.isEmpty()) {
        const auto target = std::make_pair(movements.CreateInSklad, line.PolozkaSkladu);
        const auto known = m_items.find(target);
        if (known == m_items.end() || !known->second.Found) {
            // The target item is made from the source item as it stands.
            const auto source = std::make_pair(line.Sklad, line.PolozkaSkladu);
            // The source item's changes are so far only in memory. They are queued before the
            // copy, so that the new item does not start from older figures.
            if (auto it = m_items.find(source); it != m_items.end())
                WriteItem(source, it->second);
            QStringList messages;
            m_module.CopyCenikItemToSklad(line.Sklad, movements.CreateInSklad, line.PolozkaSkladu, messages);
            // Drops the remembered "not found", so the movement loop below reads the item that has
            // just been made.
            m_items.erase(target);
        }
    }
    const bool received = line.Prijem;
    const double adit = data::SignedQuantity(received, line.Mnozstvi, line.ZaklJednVJedn);
    // Handed back in the line, so the caller sees the same quantity as the stored row.
    line.AditMnozstvi = adit;
    const QVariant mnozstvi = line.MnozstviNull ? Null() : QVariant(line.Mnozstvi);
    // The values follow LineFields one for one, with the fixed zeros and flags at the end. The
    // target's fields are filled only for document type S, taken from the header and not from
    // line.Prevod. A line without its own Stornovano takes the header's.
    database.queue(m_lineInsert, {line.DoklSRada,
                                  line.DoklSCislo,
                                  line.Klic,
                                  line.KlicSkladP,
                                  line.Sklad,
                                  line.PolozkaSkladu,
                                  line.TypPolozky,
                                  line.Text,
                                  mnozstvi,
                                  line.Jednotka,
                                  line.ZaklJednVJedn,
                                  line.JednCena,
                                  data::SklOperLineTotal(line.JednCena, line.Mnozstvi),
                                  adit,
                                  line.Pohyb,
                                  line.NazevPohybu,
                                  line.Stornovano.value_or(h.Values.Stornovano),
                                  line.Prijem,
                                  line.PocStav,
                                  line.UcetMD,
                                  line.UcetDal,
                                  line.Odepisovat,
                                  TextOrNull(line.Poznamka),
                                  m_zmeneno,
                                  line.Stredisko,
                                  line.Vykon,
                                  line.Zakazka,
                                  m_uid,
                                  line.Inventura,
                                  line.Prevod,
                                  line.StrediskoP,
                                  line.VykonP,
                                  line.ZakazkaP,
                                  line.PCMnozstvi,
                                  line.Uctovano,
                                  line.Uctovano ? TextOrNull(line.DokladUctA) : Null(),
                                  line.Uctovano ? DateOrNull(line.DatumUctA) : Null(),
                                  prevod ? TextOrNull(line.SkladP) : Null(),
                                  prevod ? TextOrNull(line.PolozkaSkladuP) : Null(),
                                  prevod ? TextOrNull(line.TextP) : Null(),
                                  prevod ? TextOrNull(line.JednotkaP) : Null(),
                                  prevod ? line.MnozstviP : 0.0,
                                  prevod ? line.ZaklJednVJednP : 0.0,
                                  prevod ? line.JednCenaP : 0.0,
                                  prevod ? data::SklOperLineTotal(line.JednCenaP, line.MnozstviP) : 0.0,
                                  prevod ? TextOrNull(line.PohybP) : Null(),
                                  0,
                                  0,
                                  0.0,
                                  0.0,
                                  0.0,
                                  0.0,
                                  0,
                                  0,
                                  false,
                                  false});
    // Notes the document for Finish, which stores the totals of the headers that received lines.
    m_documents.emplace(h.Rada, h.Cislo);

    // Each movement valued on its item's stock as the run has moved it, and
    // the item moved on in memory; Finish writes it.
    for (const TSPohybRow& row : movements.Rows) {
        TItem& item = Item(row.Sklad, row.PolozkaSkladu);
        // Valued before the item is moved on, so the movement sees the stock that stood ahead of
        // it, and a second movement of the same item sees the result of the first.
        const TdmSSklad::TPohybValuation valuation = TdmSSklad::PohybValuationOf(item.Record, row, row.AditMnozstvi);
        QVariantList values;
        values.reserve(PohybFieldsWritten().size());
        // The key goes first and the stamps last, in the order of PohybFieldsWritten.
        values << TakeKey(m_pohybKeys);
        for (auto& [name, value] : TdmSSklad::PohybRowValues(row))
            values << std::move(value);
        for (auto& [name, value] : TdmSSklad::PohybValuationValues(valuation))
            values << std::move(value);
        values << m_uid << m_zmeneno;
        database.queue(m_pohybInsert, values);
        // Without a price-list item the movement row is still queued, but there is no stock to
        // move.
        if (!item.Found)
            continue;
        const TSPohybChange change = TdmSSklad::PohybChangeOf(row, valuation.SkladovaCena, nullptr);
        for (auto& [name, value] :
             TdmSSklad::CenikStockUpdateValues(TdmSSklad::CenikStockUpdateOf(item.Record, change, m_oceneni)))
            item.Record.Set(name, value);
        // From here on the copy is ahead of the database, and it must not be read again until
        // WriteItem has queued it.
        item.Dirty = true;
    }
    return true;
}

// Gives the question about issues below the minimum, or an empty refusal when no line needs one.
// All such lines of the run are gathered into a single question.
dataset::TRefusal TSklOperLineBulk::PendingDecision() const
{
    if (m_belowMinimumLines.empty())
        return {};
    // One line as its own save asks; several each under their item.
    QStringList lines;
    for (const auto& [polozka, text] : m_belowMinimumLines)
        lines << (m_belowMinimumLines.size() == 1 ? text : polozka + u": "_s + text);
    return dataset::TRefusal::Confirm(kDecisionBelowMinimum,
                                      lines.join(u"\r\n"_s) + u"\r\nChcete přesto pokračovat ve výdeji"_s, u"Ceník"_s);
}

// Ends a run by queuing the changed items and storing the header totals. The copies and the locks
// stay, so more lines can be appended and Finish called again.
void TSklOperLineBulk::Finish(bool headerTotals)
{
    // Nothing is finished while a decision is missing: the caller's unit
    // rolls back, and the question is asked outside it.
    PendingDecision().RaiseIfRefused();
    for (auto& [key, item] : m_items)
        WriteItem(key, item);
    // Without headerTotals no header is stored, yet the list of documents is still emptied below,
    // so a later call does not make up for it.
    if (headerTotals) {
        for (const auto& [rada, cislo] : m_documents)
            m_module.StoreSklOperHeaderTotals(rada, cislo, m_methodA);
        if (!m_documents.empty())
            m_module.RefreshSklOperHeaderAfterUnit();
    }
    m_documents.clear();
}

}  // namespace pelorn::warehouse
