// The ending of received and issued invoices: the invoice's goods written
// into the stock through its receipt or issue, made here or repriced when
// the invoice already names one, the blocking rows of an issued invoice
// released and its orders' deliveries counted, the invoice marked ended.
// Everything runs in one unit of work: a failure anywhere leaves the stock
// documents, movements, price list, reservations, orders and the invoice as
// they were.
#include "invoicing/data/DataModS.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSklOperLineBulk.h"
#include "warehouse/data/QSklOperMovements.h"
#include "warehouse/data/QSkladRules.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace pelorn::invoicing {

using db::SqlBuilder;
using warehouse::TSklOperHeaderValues;
using warehouse::TSklOperLineValues;
using namespace Qt::Literals::StringLiterals;

namespace {

// The hook is a function-local static, so it is built on first use and shared by the whole
// process. It starts empty, which is why EndInvoice tests it before calling.
std::function<void()>& EndingHook()
{
    static std::function<void()> hook;
    return hook;
}

// Headers and lines of invoices and stock documents are all selected by this pair. The values
// beside it must come in the same order, Rada first and then Cislo, because they are matched by
// position.
const QStringList kKey = {u"DoklSRada"_s, u"DoklSCislo"_s};
constexpr int kEntitySkladoveOperace = data::EntitySkladoveOperace;

// One stored row read into name/value pairs (a column the table does not
// have reads as Null).
class TStoredRow {
public:
    // Takes the first row of the query and ignores the rest. Without a row it returns false and
    // the map stays empty, so Text gives an empty string, Float 0 and Bool false. Names are
    // lowered both here and in Value, which makes the lookup independent of letter case.
    bool Read(db::Database& database, const SqlBuilder& query)
    {
        db::Statement st = database.prepare(query);
        if (!st.next())
            return false;
        for (int i = 0; i < st.columnCount(); ++i)
            m_values.insert(st.columnName(i).toLower(), st.value(i));
        return true;
    }
    QVariant Value(const QString& name) const { return m_values.value(name.toLower()); }
    QString Text(const QString& name) const { return Value(name).toString(); }
    double Float(const QString& name) const { return Value(name).toDouble(); }
    bool Bool(const QString& name) const { return Value(name).toBool(); }

private:
    QHash<QString, QVariant> m_values;
};

// The stored lines of a stock document, in key order.
std::vector<TSklOperLineValues> StoredSklOperLines(db::Database& database, const QString& table, const QString& rada,
                                                   const QString& cislo)
{
    SqlBuilder q;
    q.raw(u"select * from "_s).ident(table).where(SqlBuilder::equals(kKey, {rada, cislo}));
    q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
    db::Statement st = database.prepare(q);
    std::vector<TSklOperLineValues> lines;
    while (st.next())
        lines.push_back(TSklOperLineValues::Read([&st](const QString& n) {
            // A column missing from the table gives an empty QVariant instead of an access with a
            // negative index, the same tolerance TStoredRow has.
            const int i = st.columnIndex(n);
            return i < 0 ? QVariant() : st.value(i);
        }));
    return lines;
}

// The invoice items that write stock off, in key order.
struct TInvoiceItem {
    // KlicSklad is the Klic of the stock line made from this item. FillSklOperFromInvoice writes
    // it to the database and UpdateLinkedSklOper searches by it. KlicPolObj together with
    // DokladObj points to one order line in the same way and is filled for issued invoices;
    // received ones keep 0 and an empty string.
    int Klic = 0, KlicSklad = 0, KlicPolObj = 0;
    QString Sklad, PolozkaSkladu, TypPolozky, Text, Jednotka, Stredisko, Vykon, Zakazka, DokladObj;
    double ZaklJednVJedn = 1.0, Mnozstvi = 0.0, ZakladDPH = 0.0, CelkemDPH = 0.0;
    bool Odepsat = false, Stornovano = false;
};

// Returns every item of the invoice, including those with Odepsat false, so the callers filter.
// The stock methods skip items that are not written off, while AddOrderDeliveries looks at
// DokladObj alone.
std::vector<TInvoiceItem> ReadInvoiceItems(db::Database& database, const QString& table, const QString& rada,
                                           const QString& cislo, bool received)
{
    // The order of this list is a contract with the numbered reads below: a field inserted in the
    // middle shifts every index after it without any error from the compiler.
    QStringList fields = {u"Klic"_s,       u"KlicSklad"_s, u"Sklad"_s,         u"PolozkaSkladu"_s,
                          u"TypPolozky"_s, u"Text"_s,      u"Jednotka"_s,      u"Stredisko"_s,
                          u"Vykon"_s,      u"Zakazka"_s,   u"ZaklJednVJedn"_s, u"Mnozstvi"_s,
                          u"ZakladDPH"_s,  u"CelkemDPH"_s, u"Odepsat"_s,       u"Stornovano"_s};
    // The order columns are appended at the end, as 16 and 17, so that indexes 0 to 15 mean the
    // same for both kinds of invoice.
    if (!received)
        fields << u"DokladObj"_s << u"KlicPolObj"_s;
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(table);
    q.where(SqlBuilder::equals(kKey, {rada, cislo}));
    q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
    db::Statement st = database.prepare(q);
    std::vector<TInvoiceItem> items;
    while (st.next()) {
        TInvoiceItem i;
        i.Klic = st.value(0).toInt();
        i.KlicSklad = st.value(1).toInt();
        i.Sklad = st.text(2);
        i.PolozkaSkladu = st.text(3);
        i.TypPolozky = st.text(4);
        i.Text = st.text(5);
        i.Jednotka = st.text(6);
        i.Stredisko = st.text(7);
        i.Vykon = st.text(8);
        i.Zakazka = st.text(9);
        // A Null ratio counts as one base unit per unit. A stored zero or negative number is kept
        // as it is, so that the callers' check on ZaklJednVJedn can refuse it.
        i.ZaklJednVJedn = st.value(10).isNull() ? 1.0 : st.real(10);
        i.Mnozstvi = st.real(11);
        i.ZakladDPH = st.real(12);
        i.CelkemDPH = st.real(13);
        i.Odepsat = st.value(14).toBool();
        i.Stornovano = st.value(15).toBool();
        if (!received) {
            i.DokladObj = st.text(16);
            i.KlicPolObj = st.value(17).toInt();
        }
        items.push_back(i);
    }
    return items;
}

// A record lock held for the time of the ending; none without a lock table.
class THeldLock {
public:
    // Construction only remembers the record. Nothing is locked until Take succeeds, so an object
    // whose Take was refused or not called releases nothing when it goes out of scope.
    THeldLock(db::RecordLocks* locks, QString table, QString key)
        : m_locks(locks), m_table(std::move(table)), m_key(std::move(key))
    {
    }
    // A copy would carry m_taken along and release the same record a second time, possibly while
    // the first object still relies on it.
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;
    ~THeldLock()
    {
        if (m_taken)
            m_locks->release(m_table, m_key);
    }
    // False with the holder's user when another station holds the record.
    bool Take(QString& holderUser)
    {
        // A lock already held here counts as success but m_taken stays false. The destructor then
        // leaves it to whoever took it earlier, so an ending does not drop a lock that was there
        // before it began.
        if (!m_locks || m_locks->holds(m_table, m_key))
            return true;
        db::LockInfo holder;
        if (!m_locks->tryAcquire(m_table, m_key, &holder)) {
            holderUser = holder.user;
            return false;
        }
        m_taken = true;
        return true;
    }

private:
    db::RecordLocks* m_locks;
    QString m_table, m_key;
    bool m_taken = false;
};

}  // namespace

// The new hook replaces the previous one, and an empty function switches it off. It is called
// inside EndInvoice's unit of work, so an exception derived from std::exception thrown by it stops
// the ending before the commit.
void TdmS::SetInvoiceEndingHook(std::function<void()> hook) { EndingHook() = std::move(hook); }

double TdmS::DistributedUnitPrice(double base, double celkemOdepsat, double celkemRozpustit, double mnozstvi)
{
    // Each item takes a share of celkemRozpustit in proportion to its part of celkemOdepsat. With
    // base 200, celkemOdepsat 1000, celkemRozpustit 50 and mnozstvi 4 the share is 50 * 200 / 1000
    // = 10, the adjusted amount 210 and the unit price 52.5. A zero celkemOdepsat adds no share,
    // which also avoids the division by zero.
    const double adjusted = base + (celkemOdepsat != 0.0 ? celkemRozpustit * base / celkemOdepsat : 0.0);
    // With no quantity the whole adjusted amount is returned as the price. The absolute value
    // keeps the price positive for negative amounts: a base of -200 with the same totals and
    // quantity gives -210 / 4 and returns 52.5.
    return std::fabs(mnozstvi != 0.0 ? adjusted / mnozstvi : adjusted);
}

bool TdmS::HasOrderLinkedItems()
{
    // The invoice is the current row of taVydaneFaktH, so that table must stand on the right
    // record when this is called. The items are counted in the database, not in the open item
    // table, and a Null DokladObj counts the same as an empty one.
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select count(*) from "_s).ident(database.requireTable(taVydaneFaktP.TableName()));
    q.where(SqlBuilder::combine(SqlBuilder::equals(kKey, {taVydaneFaktH.FieldByName(u"DoklSRada"_s)->AsString(),
                                                          taVydaneFaktH.FieldByName(u"DoklSCislo"_s)->AsString()}),
                                u"and"_s,
                                SqlBuilder().raw(u"coalesce("_s).ident(u"DokladObj"_s).raw(u", '') <> ''"_s)));
    return database.scalar(q).toLongLong() > 0;
}

bool TdmS::FillSklOperFromInvoice(const QString& agenda, const QString& invoiceRada, const QString& invoiceCislo,
                                  const QString& sklOperDoklad, QString& errorText)
{
    errorText.clear();
    // Any agenda other than PF and VF is accepted and does nothing; the true result then means
    // there was no work, not that lines were written.
    const bool received = agenda == u"PF"_s;
    if (!received && agenda != u"VF"_s)
        return true;
    db::Database& database = SharedDb();
    QString hRada, hCislo;
    Ledger().SplitDocumentNumber(sklOperDoklad, hRada, hCislo);
    // The lines, their movements and the items' stock go in bulk, inside
    // the caller's unit of work; the invoice's goods move whatever the
    // stock, and the caller stores the document's totals.
    warehouse::TSklOperLineBulk bulk(*this);
    bulk.SetAvailabilityTested(false);
    if (!bulk.BeginDocument(hRada, hCislo, errorText))
        return false;
    bool prijem = false;
    {
        // The direction comes from the stored stock header, so the header must exist before this
        // method runs. It chooses the movement type of each line and stands in for the direction
        // where that type is not found.
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Prijem"_s).raw(u" from "_s);
        q.ident(database.requireTable(taSklOperH.TableName())).where(SqlBuilder::equals(kKey, {hRada, hCislo}));
        prijem = database.scalar(q).toBool();
    }
    TStoredRow invoice;
    {
        SqlBuilder q;
        q.raw(u"select * from "_s)
            .ident(database.requireTable(received ? taPrijateFaktH.TableName() : taVydaneFaktH.TableName()))
            .where(SqlBuilder::equals(kKey, {invoiceRada, invoiceCislo}));
        invoice.Read(database, q);
    }
    // This setting decides what a price is built from: the base without tax alone, or the base
    // plus its tax. With ZakladDPH 100 and CelkemDPH 21 an item enters with 100 or with 121.
    // UpdateLinkedSklOper reads the same setting, so creating and repricing must keep the same
    // rule.
    const bool bezDPH = GetSklParCenyBezDPH();
    const double odepsat = invoice.Float(u"CelkemOdepsat"_s), rozpustit = invoice.Float(u"CelkemRozpustit"_s);

    const QString itemsTable = database.requireTable(received ? taPrijateFaktP.TableName() : taVydaneFaktP.TableName());
    std::vector<TInvoiceItem> items = ReadInvoiceItems(database, itemsTable, invoiceRada, invoiceCislo, received);
    // Items without a stock item or not marked for writing off make no stock line. They are
    // removed before PrepareItems, so the later steps see just the goods that move.
    std::erase_if(items, [](const TInvoiceItem& i) { return i.PolozkaSkladu.isEmpty() || !i.Odepsat; });
    {
        // The stock items of all lines are handed over together before the first line is appended,
        // instead of one by one inside the loop.
        std::vector<std::pair<QString, QString>> moved;
        for (const TInvoiceItem& i : items)
            moved.emplace_back(i.Sklad, i.PolozkaSkladu);
        bulk.PrepareItems(moved);
    }
    // The invoice item names its line, as a line loaded from a stock
    // document does: a later ending reprices this line.
    const QString linkItem =
        SqlBuilder::update(itemsTable, {u"KlicSklad"_s}, {0},
                           SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {QString(), QString(), 0}))
            .sql();
    // Remembers movement types by their code for this call. A type that was not found is stored as
    // an empty optional, so it is not looked up again for every line that would use it.
    QHash<QString, std::optional<warehouse::TSRecord>> typy;
    for (const TInvoiceItem& i : items) {
        // A unit must hold a positive number of base units.
        if (i.ZaklJednVJedn <= 0.0) {
            errorText = ZaklJednVJednError();
            return false;
        }
        const double base = bezDPH ? i.ZakladDPH : i.ZakladDPH + i.CelkemDPH;
        // A received item also carries its share of the distributed amount, an issued one does
        // not: an issued base of 300 for 4 units gives 75. An issued item without quantity gets
        // the price 0, where DistributedUnitPrice would return the whole amount.
        const double cena = received ? DistributedUnitPrice(base, odepsat, rozpustit, i.Mnozstvi)
                                     : (i.Mnozstvi != 0.0 ? base / i.Mnozstvi : 0.0);
        QString pohyb;
        SklParTypPohybu(prijem, i.TypPolozky, false, false, pohyb);
        auto known = typy.find(pohyb);
        if (known == typy.end()) {
            warehouse::TSRecord typ;
            std::optional<warehouse::TSRecord> found;
            if (!pohyb.isEmpty() && GetTypPohybuInfo(pohyb, typ))
                found = typ;
            known = typy.insert(pohyb, found);
        }
        // This reference points into the hash and is valid until the next insertion, which can
        // come no sooner than the next pass of the loop.
        const std::optional<warehouse::TSRecord>& typ = *known;
        TSklOperLineValues line;
        line.Sklad = i.Sklad;
        line.PolozkaSkladu = i.PolozkaSkladu;
        line.Text = i.Text;
        line.Jednotka = i.Jednotka;
        line.Mnozstvi = i.Mnozstvi;
        line.MnozstviNull = false;
        line.ZaklJednVJedn = i.ZaklJednVJedn;
        line.JednCena = cena;
        line.Odepisovat = true;
        line.TypPolozky = i.TypPolozky;
        line.Pohyb = pohyb;
        line.NazevPohybu = typ ? typ->Text(u"Nazev"_s) : QString();
        // The movement type decides the line's direction when it is known; otherwise the line
        // follows its document.
        line.Prijem = typ ? typ->Bool(u"Prijem"_s) : prijem;
        line.PocStav = typ && typ->Bool(u"PocStav"_s);
        line.Stredisko = i.Stredisko;
        line.Vykon = i.Vykon;
        line.Zakazka = i.Zakazka;
        line.Stornovano = i.Stornovano;
        bulk.FillDocumentAccounts(line);
        if (!bulk.AppendLine(line, errorText))
            return false;
        // The values follow the order of the placeholders in linkItem: first the new KlicSklad,
        // then the three parts of the item's key. The zeros and empty strings used to build that
        // statement are not what is written. This must stay after a successful AppendLine, because
        // the key of the new line is taken from it.
        database.queue(linkItem, {line.Klic, invoiceRada, invoiceCislo, i.Klic});
    }
    bulk.Finish(false);
    return true;
}

bool TdmS::CreateSklOperForInvoice(const QString& agenda, QString& newDoklad, QString& errorText)
{
    // Cleared at once and set at the very end, so a failure or an invoice without goods leaves it
    // empty. EndInvoice stores an empty designation as Null.
    newDoklad.clear();
    errorText.clear();
    const bool received = agenda == u"PF"_s;
    if (!received && agenda != u"VF"_s)
        return true;
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    const auto text = [&h](const QString& name) { return h.FieldByName(name)->AsString(); };
    const QString rada = text(u"DoklSRada"_s), cislo = text(u"DoklSCislo"_s);
    // An invoice that writes nothing off needs no stock document. Returning true here lets the
    // ending go on, before a number series is looked for or chosen.
    if (h.FieldByName(u"CelkemOdepsat"_s)->AsFloat() == 0.0)
        return true;
    const QString typ = received ? u"N"_s : u"R"_s;
    QString series;
    // The count decides how the series is found: none refuses the ending, exactly one is used
    // straight away as returned in series, and with more the user chooses. Type N selects the
    // series of receipts and R those of issues.
    const int count = FindSklOperDoklRada(typ, series);
    if (count == 0) {
        errorText = received ? u"V seznamu dokladových řad neexistuje žádná dokladová řada skladových operací, "
                               u"která je příjemkou. Vytvořte dokladovou řadu"_s
                             : u"V seznamu dokladových řad neexistuje žádná dokladová řada skladových operací, "
                               u"která je výdejkou. Vytvořte dokladovou řadu"_s;
        return false;
    }
    if (count > 1) {
        // The series found by the search is dropped before the choice, so an empty string
        // afterwards reliably means that nothing was chosen.
        series.clear();
        if (!Ledger().SelectDoklRada(received ? u"Přijaté faktury"_s : u"Vydané faktury"_s, u"SO"_s, series, typ) ||
            series.isEmpty()) {
            errorText = received ? u"Nevybral jste dokladovou řadu pro vytvoření příjemky. Doklad nemůže být "
                                   u"ukončen. Opakujte znovu."_s
                                 : u"Nevybral jste dokladovou řadu pro vytvoření výdejky. Doklad nemůže být "
                                   u"ukončen. Opakujte znovu."_s;
            return false;
        }
    }
    warehouse::TSSklOperHeader header;
    header.Rada = series;
    header.Datum = h.FieldByName(u"KdyVyhotUD"_s)->AsDate();
    header.Faktura = text(u"DokladS"_s);
    header.Objednavka = text(u"Objednavka"_s);
    header.Text = text(u"Text"_s);
    header.Firma = text(u"Firma"_s);
    header.FirmaNazev = text(u"FirmaNazev"_s);
    header.FirmaJmeno = text(u"FirmaJmeno"_s);
    header.FirmaOddeleni = text(u"FirmaOddeleni"_s);
    header.FirmaUlice = text(u"FirmaUlice"_s);
    header.FirmaPSC = text(u"FirmaPSC"_s);
    header.FirmaMisto = text(u"FirmaMisto"_s);
    header.FirmaStat = text(u"FirmaStat"_s);
    header.Stredisko = text(u"Stredisko"_s);
    header.Vykon = text(u"Vykon"_s);
    header.Zakazka = text(u"Zakazka"_s);
    QString designation;
    // The header comes first, because the filling of the lines needs its designation and reads the
    // direction back from its stored row.
    if (!CreateSklOperHeader(header, designation, errorText))
        return false;
    if (!FillSklOperFromInvoice(agenda, rada, cislo, designation, errorText))
        return false;
    // The header's totals from its new lines.
    QString hRada, hCislo;
    Ledger().SplitDocumentNumber(designation, hRada, hCislo);
    double total = 0.0;
    int lines = 0;
    // The sum must follow the filling, since it is taken from the stored lines and
    // FillSklOperFromInvoice leaves the header's totals to its caller.
    if (!SumSklOperPolozky(hRada, hCislo, total, lines)) {
        errorText = received ? u"Nepodařilo se provést nápočet do hlavičky příjemky. Spusťte údržby dat."_s
                             : u"Nepodařilo se provést nápočet do hlavičky výdejky. Spusťte údržby dat."_s;
        return false;
    }
    db::Database& database = SharedDb();
    database.exec(SqlBuilder::update(database.requireTable(taSklOperH.TableName()),
                                     {u"CelkemVlastni"_s, u"PocetPolozek"_s}, {total, lines},
                                     SqlBuilder::equals(kKey, {hRada, hCislo})));
    // The goods leave the stock: the invoice no longer blocks them.
    QString warning;
    // Only issued invoices have reservations to release here. It comes after the goods were
    // written off, and a failure returns false, so the caller does not commit the new document
    // either.
    if (!received && !DeleteVydaneFaktReservations(rada, cislo, warning, errorText))
        return false;
    errorText.clear();
    newDoklad = designation;
    return true;
}

bool TdmS::UpdateLinkedSklOper(bool received, const QString& invoiceRada, const QString& invoiceCislo,
                               const QString& rada, const QString& cislo, QString& errorText)
{
    errorText.clear();
    db::Database& database = SharedDb();
    const QString operH = database.requireTable(taSklOperH.TableName());
    const QString operP = database.requireTable(taSklOperP.TableName());
    TStoredRow header, invoice;
    {
        SqlBuilder q;
        q.raw(u"select * from "_s).ident(operH).where(SqlBuilder::equals(kKey, {rada, cislo}));
        // The stock document has to exist, as this method only changes it. A missing one is an
        // error and not a reason to create another.
        if (!header.Read(database, q)) {
            errorText = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;
            return false;
        }
    }
    {
        SqlBuilder q;
        q.raw(u"select * from "_s)
            .ident(database.requireTable(received ? taPrijateFaktH.TableName() : taVydaneFaktH.TableName()))
            .where(SqlBuilder::equals(kKey, {invoiceRada, invoiceCislo}));
        invoice.Read(database, q);
    }
    const bool bezDPH = GetSklParCenyBezDPH();
    const double odepsat = invoice.Float(u"CelkemOdepsat"_s), rozpustit = invoice.Float(u"CelkemRozpustit"_s);
    TSklOperHeaderValues h = TSklOperHeaderValues::Read([&header](const QString& n) { return header.Value(n); });
    h.Agenda = u"SO"_s;
    // The lines are read once before the loop, and each invoice item is then matched against this
    // list.
    const std::vector<TSklOperLineValues> lines = StoredSklOperLines(database, operP, rada, cislo);
    const QString itemsTable = database.requireTable(received ? taPrijateFaktP.TableName() : taVydaneFaktP.TableName());
    for (const TInvoiceItem& i : ReadInvoiceItems(database, itemsTable, invoiceRada, invoiceCislo, received)) {
        if (!i.Odepsat)
            continue;
        // The match rests on KlicSklad, not on the stock item or the quantity. An item whose key
        // fits no line is skipped: no line is added here, and lines that no item names keep their
        // price.
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&i](const TSklOperLineValues& l) { return l.Klic == i.KlicSklad; });
        if (found == lines.end())
            continue;
        const double base = bezDPH ? i.ZakladDPH : i.ZakladDPH + i.CelkemDPH;
        double cena = 0.0;
        if (received) {
            cena = DistributedUnitPrice(base, odepsat, rozpustit, i.Mnozstvi);
        } else {
            if (i.ZaklJednVJedn <= 0.0) {
                errorText = ZaklJednVJednError();
                return false;
            }
            // The price of one unit of the line, as the creation gives it
            // (a line in boxes keeps the price of a box); no quantity: no price.
            cena = i.Mnozstvi != 0.0 ? base / i.Mnozstvi : 0.0;
        }
        // The copy carries the new price into the rewriting of the movements below, while the list
        // that is being searched stays unchanged.
        TSklOperLineValues line = *found;
        line.JednCena = cena;
        // Only the price and the total change. The total uses the quantity of the stock line, not
        // that of the invoice item, so a quantity changed on the invoice does not move goods by
        // itself.
        database.exec(SqlBuilder::update(
            operP, {u"JednCena"_s, u"Celkem"_s}, {cena, data::PohybLineTotal(cena, line.Mnozstvi)},
            SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {rada, cislo, line.Klic})));
        QString warning;
        // The movements are written again from the repriced line, otherwise they would keep the
        // old price. Lines that do not write off are left out.
        if (line.Odepisovat && !WriteSklOperLinePohyby(h, line, errorText, warning))
            return false;
    }
    double total = 0.0;
    int count = 0;
    if (!SumSklOperPolozky(rada, cislo, total, count)) {
        errorText = received ? u"Nepodařilo se provést nápočet do hlavičky příjemky. Spusťte údržby dat."_s
                             : u"Nepodařilo se provést nápočet do hlavičky výdejky. Spusťte údržby dat."_s;
        return false;
    }
    QStringList fields = {u"CelkemVlastni"_s, u"PocetPolozek"_s, u"Faktura"_s, u"Zmeneno"_s};
    QVariantList values = {total, count, invoice.Text(u"DokladS"_s), QDateTime::currentDateTime()};
    // The order number is filled in when the stock document has none; one that is already there is
    // kept. Faktura, in contrast, is written each time.
    if (header.Text(u"Objednavka"_s).isEmpty() && !invoice.Text(u"Objednavka"_s).isEmpty()) {
        fields << u"Objednavka"_s;
        values << invoice.Text(u"Objednavka"_s);
    }
    database.exec(SqlBuilder::update(operH, fields, values, SqlBuilder::equals(kKey, {rada, cislo})));
    return true;
}

void TdmS::RefreshSklOpersFromInvoices(QStringList& errors, const TSklOperRefreshProgress& progress)
{
    errors.clear();
    // The lines of any user's stock documents are replaced: full rights.
    if (data::CurrentUser)
        data::CurrentUser->CheckCanDelete(kEntitySkladoveOperace);
    db::Database& database = SharedDb();
    const QString operH = database.requireTable(taSklOperH.TableName());
    const QString operP = database.requireTable(taSklOperP.TableName());
    // Every stock document that names an invoice.
    struct TLinked {
        QString Rada, Cislo, DokladS, Faktura;
        bool Prijem = false;
    };
    // The whole list is read before any document is touched, so the query is finished when the
    // loop starts to change the same table, and the progress knows its total.
    std::vector<TLinked> linked;
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Faktura"_s, u"Prijem"_s});
        q.raw(u" from "_s).ident(operH).raw(u" where coalesce("_s).ident(u"Faktura"_s).raw(u", '') <> ''"_s);
        q.append(SqlBuilder::orderBy(kKey, {false, false}));
        db::Statement st = database.prepare(q);
        while (st.next()) {
            TLinked d{st.text(0), st.text(1), st.text(2), st.text(3), st.value(4).toBool()};
            // The designation is used both for the error texts and for finding the document when
            // it is filled, so an empty one is composed from its parts: Rada "A1" and Cislo "0007"
            // give "A10007".
            if (d.DokladS.isEmpty())
                d.DokladS = d.Rada + d.Cislo;
            linked.push_back(std::move(d));
        }
    }
    // Finishing from a destructor closes the progress on every way out, including an exception
    // thrown between the documents.
    struct TFinish {
        const TSklOperRefreshProgress& progress;
        ~TFinish()
        {
            if (progress.Finish)
                progress.Finish();
        }
    } finish{progress};
    if (progress.Start)
        progress.Start(int(linked.size()), u"Generování"_s);
    // Asked once for the whole run: with no serial numbers stored there is nothing to release, and
    // the step is skipped for each document.
    const bool serialNumbers = database.rowCount(database.requireTable(taVyrCis.TableName())) > 0;
    int done = 0;
    for (const TLinked& d : linked) {
        QString invoiceRada, invoiceCislo;
        Ledger().SplitDocumentNumber(d.Faktura, invoiceRada, invoiceCislo);
        // The lines come back only from an invoice that exists and writes
        // something off; otherwise the document is left without lines.
        bool fill = false;
        {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"CelkemOdepsat"_s).raw(u" from "_s);
            q.ident(database.requireTable(d.Prijem ? taPrijateFaktH.TableName() : taVydaneFaktH.TableName()));
            q.where(SqlBuilder::equals(kKey, {invoiceRada, invoiceCislo}));
            db::Statement st = database.prepare(q);
            // A missing invoice and one with a zero CelkemOdepsat both give false. The document is
            // then emptied, its totals are stored as the sum of no lines, and that counts as
            // success.
            fill = st.next() && st.real(0) != 0.0;
        }
        QString errorText, holder;
        bool ok = false;
        // The key has the same form as in EndInvoice, Rada and Cislo joined by a tab, so the two
        // operations exclude each other on one document. The lock is declared outside the try
        // block and therefore outlives the transaction: it is released after the commit or the
        // rollback.
        THeldLock lock(taSklOperH.RecordLocks(), operH, d.Rada + u'\t' + d.Cislo);
        if (!lock.Take(holder)) {
            errorText = warehouse::RecordLockedText(holder);
        } else {
            try {
                // Each document has a unit of work of its own. One that fails keeps its old lines
                // and is reported, while those already done stay regenerated and the loop goes on.
                auto tx = database.begin();
                TStoredRow header;
                {
                    SqlBuilder q;
                    q.raw(u"select * from "_s).ident(operH).where(SqlBuilder::equals(kKey, {d.Rada, d.Cislo}));
                    header.Read(database, q);
                }
                TSklOperHeaderValues h =
                    TSklOperHeaderValues::Read([&header](const QString& n) { return header.Value(n); });
                h.Agenda = u"SO"_s;
                ok = true;
                // The lines leave with their movements: the stock is taken back.
                for (const TSklOperLineValues& line : ReadSklOperLines(d.Rada, d.Cislo))
                    if (line.Odepisovat && !DeleteSklOperLineMovements(h, line, errorText)) {
                        ok = false;
                        break;
                    }
                if (ok) {
                    // The lines may go only after their movements, because the deletion of
                    // movements works from the values of the line. The serial numbers are released
                    // before the filling, so that the new lines start without them.
                    database.exec(SqlBuilder::remove(operP, SqlBuilder::equals(kKey, {d.Rada, d.Cislo})));
                    if (serialNumbers)
                        ReleaseDokladVyrCisla(d.Rada, d.Cislo);
                    if (fill)
                        ok = FillSklOperFromInvoice(d.Prijem ? u"PF"_s : u"VF"_s, invoiceRada, invoiceCislo, d.DokladS,
                                                    errorText);
                }
                double total = 0.0;
                int count = 0;
                if (ok && !SumSklOperPolozky(d.Rada, d.Cislo, total, count)) {
                    errorText = d.Prijem ? u"Nepodařilo se provést nápočet do hlavičky příjemky. Spusťte údržby dat."_s
                                         : u"Nepodařilo se provést nápočet do hlavičky výdejky. Spusťte údržby dat."_s;
                    ok = false;
                }
                if (ok) {
                    database.exec(SqlBuilder::update(operH, {u"CelkemVlastni"_s, u"PocetPolozek"_s, u"Zmeneno"_s},
                                                     {total, count, QDateTime::currentDateTime()},
                                                     SqlBuilder::equals(kKey, {d.Rada, d.Cislo})));
                    // This is the only commit. Each refusal above clears ok and an exception skips
                    // this place, so the transaction then ends without being stored.
                    tx.commit();
                }
            } catch (const db::EngineError& e) {
                QString lockHolder;
                // A lock conflict with a known holder is shown as a locked record with the user's
                // name; other database errors keep their own message.
                errorText = e.isLockConflict(&lockHolder) && !lockHolder.isEmpty()
                                ? warehouse::RecordLockedText(lockHolder)
                                : e.message();
                ok = false;
            } catch (const std::exception& e) {
                errorText = QString::fromUtf8(e.what());
                ok = false;
            }
        }
        // The three values are put in by one call of arg, so a percent sign with a digit inside an
        // error text is not taken for another placeholder. The general sentence is used when a
        // step failed without giving a reason.
        if (!ok)
            errors << u"Doklad %1 (faktura %2): %3"_s.arg(
                d.DokladS, d.Faktura,
                errorText.isEmpty() ? u"položky dokladu nelze vytvořit podle faktury."_s : errorText);
        // The step counts failed documents too, so the progress reaches the total announced at the
        // start.
        if (progress.Step)
            progress.Step(++done);
    }
    // Tables being edited are left alone, because a refresh is made only in browse state and the
    // user's unsaved record must not be disturbed.
    for (TFTable* table : {&taCenik, &taCenikP, &taPohyby, &taSklOperH, &taSklOperP})
        if (table->Active() && table->State() == dataset::TDataSetState::dsBrowse)
            table->Refresh();
    RefreshSerialNumberViews();
}

void TdmS::AddOrderDeliveries(const QString& invoiceRada, const QString& invoiceCislo)
{
    // Works in two passes: first the quantities of all items are added to their order lines, then
    // the states of each order are set from the sums. Setting a state after every item would judge
    // an order line before its other deliveries were counted.
    db::Database& database = SharedDb();
    const QString objP = database.requireTable(taObjP.TableName());
    QStringList orders;
    for (const TInvoiceItem& i : ReadInvoiceItems(database, database.requireTable(taVydaneFaktP.TableName()),
                                                  invoiceRada, invoiceCislo, false)) {
        if (i.DokladObj.isEmpty())
            continue;
        QString rada, cislo;
        Ledger().SplitDocumentNumber(i.DokladObj, rada, cislo);
        // An order named by several items is kept once, so its states are worked out a single
        // time.
        if (!orders.contains(i.DokladObj))
            orders << i.DokladObj;
        SqlBuilder q;
        // The quantity is added to what is stored, with Null as 0, so a second run for the same
        // invoice would count it twice. EndInvoice prevents that by checking whether the invoice
        // was already ended.
        q.raw(u"update "_s).ident(objP).raw(u" set "_s).ident(u"Dodano"_s).raw(u" = coalesce("_s).ident(u"Dodano"_s);
        q.raw(u", 0) + "_s).value(i.Mnozstvi);
        q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {rada, cislo, i.KlicPolObj}));
        database.exec(q);
    }
    for (const QString& order : orders) {
        QString rada, cislo;
        Ledger().SplitDocumentNumber(order, rada, cislo);
        // For an ordered quantity of 10, a Dodano of 4 gives state C and a Dodano of 10 gives V.
        // With nothing delivered, with more than ordered, or with no positive ordered quantity,
        // neither condition holds and the line keeps its state.
        const auto setStav = [&](const QString& stav, const QString& relation) {
            SqlBuilder q;
            q.raw(u"update "_s).ident(objP).raw(u" set "_s).ident(u"Stav"_s).raw(u" = "_s).value(stav);
            q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
            q.raw(u" and "_s).ident(u"Mnozstvi"_s).raw(u" > 0 and "_s).ident(u"Mnozstvi"_s).raw(relation);
            q.raw(u"coalesce("_s).ident(u"Dodano"_s).raw(u", 0)"_s);
            // Without this condition an order line with nothing delivered would also fall under C,
            // since any positive quantity is greater than 0.
            if (stav == u"C"_s)
                q.raw(u" and coalesce("_s).ident(u"Dodano"_s).raw(u", 0) > 0"_s);
            database.exec(q);
        };
        setStav(u"C"_s, u" > "_s);
        setStav(u"V"_s, u" = "_s);
        // Comes after both updates of the lines, so that the order as a whole is judged by their
        // new states.
        UpdateObjednavkaStav(order);
    }
}

bool TdmS::EndPrijateFakt() { return EndInvoice(true); }

bool TdmS::EndVydaneFakt() { return EndInvoice(false); }

// Returns false only when a stock document or the price list has an unsaved record. A failed
// ending is shown in a message box and still returns true, as does a document type that does not
// concern the stock, so the result does not tell whether the invoice was ended.
bool TdmS::EndInvoice(bool received)
{
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    const QString caption = received ? u"Přijaté faktury"_s : u"Vydané faktury"_s;
    if (!IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()))
        return true;
    // Returns true when the table is being edited and the user has been told. The conditions below
    // stop at the first such table, so one message appears and not several.
    const auto busy = [&](TFTable& table, const QString& text) {
        if (!data::WarnIfTableEditing(table))
            return false;
        MsgBoxError(caption, text);
        return true;
    };
    const QString sklOperBusy =
        u"Ve skladových operacích je rozpracovaný a neuložený záznam. Uložte záznam ve "
        u"skladových operacích a funkci opakujte."_s;
    if (busy(taSklOperH, sklOperBusy) || busy(taSklOperP, sklOperBusy) ||
        busy(taCenik, u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s))
        return false;
    if (data::CurrentUser)
        data::CurrentUser->CheckCanEdit(received ? kEntityPrijateFaktury : kEntityVydaneFaktury, h);
    // The invoice's own unsaved changes are stored first, through its rules.
    if (h.State() == dataset::TDataSetState::dsEdit || h.State() == dataset::TDataSetState::dsInsert)
        h.Post();

    // The key is read after the Post above, so it belongs to the stored row. The locks and all
    // statements below work with this key and not with the position of the table.
    const QString rada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    const QString agenda = received ? u"PF"_s : u"VF"_s;
    const QString failure = received ? u"Nepodařilo se vytvořit skladovou příjemku z důvodu:\n%1\nOpakujte ukončení "
                                       u"dokladu později."_s
                                     : u"Nepodařilo se vytvořit skladovou výdejku z důvodu:\n%1\nOpakujte ukončení "
                                       u"dokladu později."_s;
    db::Database& database = SharedDb();
    const QString invoiceTable = database.requireTable(h.TableName());
    QString errorText, holder;
    bool ok = false;
    {
        // The invoice and its stock document are held for the time of the
        // ending: a second station ending the same invoice, or editing the
        // document, is refused with the holder named.
        THeldLock invoiceLock(h.RecordLocks(), invoiceTable, rada + u'\t' + cislo);
        QString opRada, opCislo;
        const QString dokladSkladu = h.FieldByName(u"DokladSkladu"_s)->AsString();
        // This decides between the two ways of ending: a document that is found is repriced,
        // otherwise a new one is made, even if DokladSkladu holds a designation that leads
        // nowhere.
        const bool linked = LocateSklOperByDoklad(dokladSkladu, opRada, opCislo);
        // The second lock exists only for a linked document, hence the pointer. It must live until
        // the end of the block, past the commit, just like the lock of the invoice.
        std::unique_ptr<THeldLock> operLock;
        if (linked)
            operLock = std::make_unique<THeldLock>(
                taSklOperH.RecordLocks(), database.requireTable(taSklOperH.TableName()), opRada + u'\t' + opCislo);
        // The invoice is locked before its document. If the document is refused, the invoice's
        // lock is released at the end of the block and nothing has been changed.
        if (!invoiceLock.Take(holder) || (operLock && !operLock->Take(holder))) {
            errorText = warehouse::RecordLockedText(holder);
        } else {
            try {
                auto tx = database.begin();
                bool wasEnded = false;
                {
                    // The flag is read from the database inside the transaction and before the
                    // update below sets it; read later it would be true every time and no delivery
                    // would be counted.
                    SqlBuilder q;
                    q.raw(u"select "_s).ident(u"Ukonceno"_s).raw(u" from "_s).ident(invoiceTable);
                    q.where(SqlBuilder::equals(kKey, {rada, cislo}));
                    wasEnded = database.scalar(q).toBool();
                }
                // Starts as the present designation, so repricing writes the same value back.
                // CreateSklOperForInvoice replaces it with the new one, or empties it when there
                // are no goods.
                QString newDoklad = dokladSkladu;
                if (linked)
                    ok = UpdateLinkedSklOper(received, rada, cislo, opRada, opCislo, errorText);
                else
                    ok = CreateSklOperForInvoice(agenda, newDoklad, errorText);
                if (ok) {
                    if (EndingHook())
                        EndingHook()();
                    // The deliveries count once: an ended invoice ended
                    // again only reprices its stock document.
                    if (!received && !wasEnded && HasOrderLinkedItems())
                        AddOrderDeliveries(rada, cislo);
                    // Marking the invoice is the last change before the commit, so an invoice is
                    // stored as ended only together with its stock document, reservations and
                    // order deliveries.
                    database.exec(SqlBuilder::update(invoiceTable, {u"Ukonceno"_s, u"DokladSkladu"_s},
                                                     {true, newDoklad.isEmpty() ? QVariant() : QVariant(newDoklad)},
                                                     SqlBuilder::equals(kKey, {rada, cislo})));
                    tx.commit();
                }
            } catch (const db::EngineError& e) {
                QString lockHolder;
                errorText = e.isLockConflict(&lockHolder) && !lockHolder.isEmpty()
                                ? warehouse::RecordLockedText(lockHolder)
                                : e.message();
                ok = false;
            } catch (const std::exception& e) {
                errorText = QString::fromUtf8(e.what());
                ok = false;
            }
        }
    }
    // The message waits for the user, so it is shown after the block has closed: by then the
    // transaction is over and the locks taken here are free for other stations.
    if (!ok)
        MsgBoxError(caption, failure.arg(errorText));
    TFTable& items = received ? taPrijateFaktP : taVydaneFaktP;
    // The key of the current item is remembered before the refreshes, because the refreshed table
    // need not stand on the same row; LocateByKeyStr returns to it below.
    const QString item = items.Active() && !items.IsEmpty() ? RecordKeyToStr(&items) : QString();
    if (h.State() == dataset::TDataSetState::dsBrowse)
        h.Refresh();
    if (items.Active() && items.State() == dataset::TDataSetState::dsBrowse) {
        items.Refresh();
        if (!item.isEmpty())
            LocateByKeyStr(items, item);
    }
    // This refresh runs after a failure as well, so the open tables show what is really stored.
    // Reservations and orders are included, since the ending can change them too.
    for (TFTable* table : {&taCenik, &taCenikP, &taPohyby, &taCenikR, &taSklOperH, &taSklOperP, &taObjH, &taObjP})
        if (table->Active() && table->State() == dataset::TDataSetState::dsBrowse)
            table->Refresh();
    return true;
}

}  // namespace pelorn::invoicing
