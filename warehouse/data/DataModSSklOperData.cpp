/*
 * Checks stock document headers and lines, carries a renumbering, cancellation or release over to
 * the dependent tables, and creates inventory documents from the stock at a given date. The checks
 * read the current records of the header and line datasets and gather messages in lists, looking
 * for warnings only once no error was found. The changes to existing documents run as direct SQL
 * keyed by document series and number. The inventory first computes the stock and asks about any
 * errors, and only then starts writing, one header at a time followed by its lines and its totals.
 */
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSklOperMovements.h"
#include "warehouse/data/QSkladRules.h"

#include <QDateTime>

#include <map>

namespace pelorn::warehouse {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One hook for the whole process, not one per module object. CreateInventory calls it after each
// line it queues, still inside the unit of work; an empty function means no call.
std::function<void()> g_inventoryLineHook;

QString OperText(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsString(); }

// Whether the table holds a row with the values.
bool RowExists(db::Database& database, const QString& table, const QStringList& fields, const QVariantList& values)
{
    // Table lookup and query both stand inside the try, so a database failure reaches the user as
    // an ordinary message about an unknown warehouse, item or centre, not as a technical error.
    try {
        SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(database.requireTable(table)).where(SqlBuilder::equals(fields, values));
        return database.scalar(q).toLongLong() > 0;
    } catch (const db::EngineError&) {
        return false;  // a failing lookup counts as not found
    }
}

}  // namespace

// Replaces the hook for every TdmSSklad object, because the target is a variable of the file.
// Passing an empty function switches it off.
void TdmSSklad::SetInventoryLineHook(std::function<void()> hook) { g_inventoryLineHook = std::move(hook); }

// --- checks ------------------------------------------------------------------------------------------

bool TdmSSklad::CheckSklOperHErrors(data::TCheckList& errors)
{
    // Works on the current header record. Each finding goes into the list and raises the count,
    // and the checks run on after a finding, so the user sees all header errors at once; the
    // result is true when there is at least one.
    TFTable& h = taSklOperH;
    int count = 0;
    ledger::CheckRequiredField(h.FieldByName(u"DokladS"_s), errors, count, false);
    ledger::CheckRequiredField(h.FieldByName(u"KdyUskutUP"_s), errors, count, false);
    if (OperText(h, u"DokladS"_s).isEmpty()) {
        errors.Add(
            u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové záznamy "
            u"vyberte dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s,
            h.FieldByName(u"DokladS"_s));
        // The number is validated only in the other branch, so an empty designation is never sent
        // to the ledger's validation.
        ++count;
    } else if (TSkladWindowHooks* hooks = SkladWindowHooks(); hooks && hooks->WindowExists(u"TfmSklOper"_s)) {
        // While the stock documents window is open the designation belongs
        // to a stock series: at the root any series of the agenda, under a
        // chosen series that series.
        dataset::TDataSource* master = h.MasterSource();
        // Without a master source the flag is true and no dataset is passed on; with one, its
        // dataset tells which series is chosen. The call returns the number of errors it added,
        // which joins the count.
        count += m_ledger.ValidateDocumentNumber(errors, h.FieldByName(u"DokladS"_s), u"SO"_s, !master,
                                                 master ? master->DataSet() : nullptr);
    }
    // A transfer header has two further duties: its series must satisfy IsRadaTypDokladuS, and the
    // target warehouse in Sklad must be filled and listed. The target is needed here because lines
    // without their own SkladP take it over in SklOperLineMovements.
    if (h.FieldByName(u"Prevod"_s)->AsBoolean()) {
        if (!IsRadaTypDokladuS(OperText(h, u"DoklSRada"_s))) {
            errors.Add(u"Skladový převod lze pořídit jen v dokladové řadě inventur. Změňte dokladovou řadu."_s,
                       h.FieldByName(u"Prevod"_s));
            ++count;
        }
        const QString sklad = OperText(h, u"Sklad"_s);
        // The empty test comes first, which spares the query; the message then shows an empty
        // code.
        if (sklad.isEmpty() || !RowExists(SharedDb(), taSklady.TableName(), {u"Sklad"_s}, {sklad})) {
            errors.Add(
                u"Cílový sklad %1 převodu není vyplněn nebo neexistuje v seznamu skladů. Zadejte existující sklad"_s
                    .arg(sklad),
                h.FieldByName(u"Sklad"_s));
            ++count;
        }
    }
    return count > 0;
}

// The centre, activity and job warnings of a record's three fields.
static int CheckCentres(TdmSSklad& module, db::Database& database, TDataSet& ds, const QString& stredisko,
                        const QString& vykon, const QString& zakazka, data::TCheckList& warnings)
{
    // Drives three like checks from one table of field name, list table, key column and message.
    // The field names are parameters so that the same code serves the header, the issue side of a
    // line and, with the names ending in P, its receipt side.
    ledger::TdmL& l = module.Ledger();
    const struct {
        // A reference to the caller's string, which is enough because the array lives only as long
        // as this call.
        const QString& field;
        QString table, key, text;
    } checks[] = {
        {stredisko, l.taStred.TableName(), u"Stredisko"_s,
         u"Středisko %1 není v seznamu středisek. Opravte středisko nebo jej doplňte do seznamu."_s},
        {vykon, l.taVykony.TableName(), u"Vykon"_s,
         u"Výkon %1 není v seznamu výkonů. Opravte výkon nebo jej doplňte do seznamu."_s},
        {zakazka, l.taZakazky.TableName(), u"Zakazka"_s,
         u"Zakázka %1 není v seznamu zakázek. Opravte zakázku nebo ji doplňte do seznamu."_s},
    };
    int count = 0;
    for (const auto& c : checks) {
        const QString value = ds.FieldByName(c.field)->AsString();
        // The three fields are optional: an empty one passes without a query, and only a filled
        // value missing from its list is reported.
        if (!value.isEmpty() && !RowExists(database, c.table, {c.key}, {value})) {
            warnings.Add(c.text.arg(value), ds.FieldByName(c.field));
            ++count;
        }
    }
    return count;
}

// Looks up the centre, activity and job, then the invoice the document refers to. The findings are
// warnings, so they go into a separate list from those of CheckSklOperHErrors.
bool TdmSSklad::CheckSklOperHWarnings(data::TCheckList& warnings)
{
    TFTable& h = taSklOperH;
    int count = CheckCentres(*this, SharedDb(), h, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, warnings);
    const QString faktura = OperText(h, u"Faktura"_s);
    if (!faktura.isEmpty()) {
        QString rada, cislo;
        // The document type picks the invoice agenda: R is looked up under VF, every other type
        // under PF. The series and number that come back are not used; only whether the invoice
        // was found matters.
        if (!LocateFakturaByDoklad(OperText(h, u"TypDokladu"_s) == u"R"_s ? u"VF"_s : u"PF"_s, faktura, rada, cislo)) {
            warnings.Add(u"Zadaný doklad neexistuje ve fakturaci. Vymažte jej nebo zadejte existující."_s,
                         h.FieldByName(u"Faktura"_s));
            ++count;
        }
    }
    return count > 0;
}

// Checks the current line against its header, the price list, the movement types and, under method
// A, the chart of accounts. The header dataset must stand on the document that owns the line,
// because direction, series and transfer flag are taken from there. With no firm open nothing is
// checked and the answer is false.
bool TdmSSklad::CheckSklOperPErrors(data::TCheckList& errors)
{
    if (!m_ledger.IsFirmaOpen())
        return false;
    TFTable& p = taSklOperP;
    TFTable& h = taSklOperH;
    db::Database& database = SharedDb();
    int count = 0;
    // Adds a message tied to a field of the line and counts it in one step, so that the list and
    // the returned answer cannot drift apart.
    const auto add = [&](const QString& text, const QString& field) {
        errors.Add(text, p.FieldByName(field));
        ++count;
    };
    // Accounts are required and looked up only under method A; under any other method a line may
    // have none.
    if (SklOperMethodA()) {
        ledger::CheckRequiredField(p.FieldByName(u"UcetMD"_s), errors, count, false);
        ledger::CheckRequiredField(p.FieldByName(u"UcetDal"_s), errors, count, false);
        for (const QString& field : {u"UcetMD"_s, u"UcetDal"_s}) {
            const QString ucet = OperText(p, field);
            // An empty account has already been reported by CheckRequiredField, so it is not
            // looked up as well.
            if (ucet.isEmpty())
                continue;
            int pocetAU = 1;
            bool found = false;
            try {
                SqlBuilder q;
                q.raw(u"select "_s).ident(u"PocetAU"_s).raw(u" from "_s);
                q.ident(database.requireTable(m_ledger.taRozvrh.TableName()));
                q.where(SqlBuilder::equals({u"Ucet"_s}, {ucet}));
                db::Statement st = database.prepare(q);
                if (st.next()) {
                    found = true;
                    // An account that exists is accepted only with PocetAU equal to 0. With a
                    // value of 3, for example, the line gets the message about missing analytics.
                    pocetAU = st.value(0).toInt();
                }
            } catch (const db::EngineError&) {
                found = false;
            }
            if (!found)
                add(u"Zadaný účet neexistuje v účetním rozvrhu. Změňte účet."_s, field);
            if (pocetAU != 0)
                add(u"Použitý syntetický účet %1 v položce je bez analytiky. Změňte účet (lze zobrazit v pohledu - "
                    u"F5), zkontrolujte v seznamu druhů účtování."_s.arg(ucet),
                    field);
        }
    }
    const QString sklad = OperText(p, u"Sklad"_s);
    const QString carovyKod = OperText(p, u"CarovyKod"_s);
    // The bar code is optional, but once filled it must exist in the price list of the same
    // warehouse. The same code listed only under another warehouse is an error.
    if (!carovyKod.isEmpty() &&
        !RowExists(database, taCenik.TableName(), {u"Sklad"_s, u"CarovyKod"_s}, {sklad, carovyKod}))
        add(u"Čárový kód není v ceníku nebo neexistuje sklad. Opravte čárový kód, sklad nebo zadejte čárový kód do "
            u"ceníku."_s,
            u"CarovyKod"_s);
    const QString polozka = OperText(p, u"PolozkaSkladu"_s);
    // Only a line that names an item is tested here; an empty item is reported by the next check,
    // so it gives one message and not two.
    if (!p.FieldByName(u"Odepisovat"_s)->AsBoolean() && !polozka.isEmpty())
        add(u"Vybraná položka skladu má nastaven příznak neodepisovat. Opravte příznak odepisovat v ceníku nebo "
            u"zadejte "
            u"jinou položku."_s,
            u"PolozkaSkladu"_s);
    // Items are keyed by warehouse and code together, so a valid code combined with the wrong
    // warehouse fails too.
    if (polozka.isEmpty() ||
        !RowExists(database, taCenik.TableName(), {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozka}))
        add(u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do ceníku."_s,
            u"PolozkaSkladu"_s);
    // The line's direction must equal the header's. The two opposite cases are split only to give
    // each its own message; at most one of them can apply.
    const bool prijem = p.FieldByName(u"Prijem"_s)->AsBoolean();
    const bool headerPrijem = h.FieldByName(u"Prijem"_s)->AsBoolean();
    if (!prijem && headerPrijem)
        add(u"U příjmového dokladu nelze zadat výdajový typ skladového pohybu. Změňte typ skladového pohybu"_s,
            u"Pohyb"_s);
    if (prijem && !headerPrijem)
        add(u"U výdajového dokladu nelze zadat příjmový typ skladového pohybu. Změňte typ skladového pohybu"_s,
            u"Pohyb"_s);
    const QString rada = OperText(h, u"DoklSRada"_s);
    // An inventory line needs no movement type, since SklOperLineMovements finds one from the
    // difference between counted and recorded quantity. It needs a series accepted by
    // IsRadaTypDokladuI instead. Every other line must name a listed movement type.
    if (p.FieldByName(u"Inventura"_s)->AsBoolean()) {
        if (!IsRadaTypDokladuI(rada))
            add(u"Skladovou inventuru lze pořídit jen v dokladové řadě inventur. Změňte dokladovou řadu."_s,
                u"Inventura"_s);
    } else {
        ledger::CheckRequiredField(p.FieldByName(u"Pohyb"_s), errors, count, false);
        const QString pohyb = OperText(p, u"Pohyb"_s);
        if (!pohyb.isEmpty() && !RowExists(database, taTypyPoh.TableName(), {u"TypPohybu"_s}, {pohyb}))
            add(u"Zadaný typ skladového pohybu neexistuje v seznamu typů skladových pohybů. Změňte typ skladového "
                u"pohybu"_s,
                u"Pohyb"_s);
    }
    // This tests the line's own transfer flag, the block below the header's. The two are separate
    // fields and are checked independently.
    if (p.FieldByName(u"Prevod"_s)->AsBoolean() && !IsRadaTypDokladuS(rada))
        add(u"Skladový převod lze pořídit jen v dokladové řadě inventur. Změňte dokladovou řadu."_s, u"Prevod"_s);
    // The receipt side of a transfer line may stay empty, and then only the issue side is checked.
    // The movement type in Pohyb is different: an empty one is passed to TypPohybuMatches as well,
    // since the issue needs a transfer issue type.
    if (h.FieldByName(u"Prevod"_s)->AsBoolean()) {
        const QString polozkaP = OperText(p, u"PolozkaSkladuP"_s);
        if (!polozkaP.isEmpty() && !RowExists(database, taCenik.TableName(), {u"Sklad"_s, u"PolozkaSkladu"_s},
                                              {OperText(p, u"SkladP"_s), polozkaP}))
            add(u"Položka pro převod příjem není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte "
                u"položku do ceníku."_s,
                u"PolozkaSkladuP"_s);
        if (!TypPohybuMatches(OperText(p, u"Pohyb"_s), true, false, false))
            add(u"Typ pohybu pro převod musí být převodový výdajový. Změňte typ pohybu"_s, u"Pohyb"_s);
        const QString pohybP = OperText(p, u"PohybP"_s);
        if (!pohybP.isEmpty() && !TypPohybuMatches(pohybP, true, true, false))
            add(u"Typ pohybu pro převod příjem musí být převodový příjmový. Změňte typ pohybu"_s, u"PohybP"_s);
        // Source and target must differ, and the target can come from two places: the header's
        // Sklad or the line's own SkladP. Both are compared with the line's warehouse. For a line
        // issuing from warehouse 1 with header target 2, a SkladP of 1 is still an error.
        if (OperText(h, u"Sklad"_s) == sklad)
            add(u"Výdejový sklad musí být jiný než sklad pro příjem. Změňte sklad výdeje."_s, u"Sklad"_s);
        const QString skladP = OperText(p, u"SkladP"_s);
        if (!skladP.isEmpty() && skladP == sklad)
            add(u"Při převodu mezi sklady musí být sklad pro příjem jiný než sklad pro výdej. Změňte sklad příjmu nebo "
                u"výdeje."_s,
                u"SkladP"_s);
    }
    return count > 0;
}

// The receipt side has its own centre, activity and job, and these are looked at only when the
// header is a transfer. On other documents whatever the P fields hold is ignored.
bool TdmSSklad::CheckSklOperPWarnings(data::TCheckList& warnings)
{
    TFTable& p = taSklOperP;
    int count = CheckCentres(*this, SharedDb(), p, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, warnings);
    if (taSklOperH.FieldByName(u"Prevod"_s)->AsBoolean())
        count += CheckCentres(*this, SharedDb(), p, u"StrediskoP"_s, u"VykonP"_s, u"ZakazkaP"_s, warnings);
    return count > 0;
}

// True means that something was found, not that the header is in order; the caller tells errors
// from warnings by the list that was filled. With SOHeaderRules off nothing is checked. Errors end
// the check early, so the warnings list stays untouched until the errors are gone.
bool TdmSSklad::CheckSklOperH(data::TCheckList& errors, data::TCheckList& warnings)
{
    if (!SOHeaderRules)
        return false;
    if (CheckSklOperHErrors(errors))
        return true;
    return CheckSklOperHWarnings(warnings);
}

// Follows the same order and meaning of the result as CheckSklOperH, but has its own switch,
// SOItemRules, so the line rules can be off while the header rules are on.
bool TdmSSklad::CheckSklOperP(data::TCheckList& errors, data::TCheckList& warnings)
{
    if (!SOItemRules)
        return false;
    if (CheckSklOperPErrors(errors))
        return true;
    return CheckSklOperPWarnings(warnings);
}

// Gives the value to offer for a header field: today for KdyUskutUP, the town found from the
// postal code for FirmaMisto. Any other field, and FirmaMisto without the general databases, gets
// back the value it already has, so a caller may ask for any field without losing its content.
QVariant TdmSSklad::SklOperHDefaultValue(const QString& field)
{
    if (field == u"KdyUskutUP"_s)
        return QDate::currentDate();
    if (field == u"FirmaMisto"_s && data::GeneralDatabasesSet())
        return data::ObecByPSC(OperText(taSklOperH, u"FirmaPSC"_s));
    return taSklOperH.FieldByName(field)->Value();
}

// A line takes over the centre, activity and job of its header; other fields keep their present
// value. The header dataset must therefore stand on the line's document.
QVariant TdmSSklad::SklOperPDefaultValue(const QString& field)
{
    if (field == u"Stredisko"_s || field == u"Vykon"_s || field == u"Zakazka"_s)
        return taSklOperH.FieldByName(field)->Value();
    return taSklOperP.FieldByName(field)->Value();
}

// --- renumbering and cancellation ------------------------------------------------------------------

bool TdmSSklad::RenumberSklOperLines(const QString& oldRada, const QString& oldCislo, const QString& newRada,
                                     const QString& newCislo)
{
    // Moves the lines to the new series and number in one statement. The result is always true and
    // the number of rows is not looked at: a document without lines is no failure, and a database
    // error can leave only as an exception. The other update methods below work the same way.
    db::Database& database = SharedDb();
    database.exec(SqlBuilder::update(database.requireTable(taSklOperP.TableName()), {u"DoklSRada"_s, u"DoklSCislo"_s},
                                     {newRada, newCislo},
                                     SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {oldRada, oldCislo})));
    return true;
}

bool TdmSSklad::RenumberSklOperPohyby(const QString& oldRada, const QString& oldCislo, const QString& newRada,
                                      const QString& newCislo)
{
    db::Database& database = SharedDb();
    // Movements hold the designation twice, in two parts and joined in Doklad, so all three
    // columns change together. Series 10 with number 0005 gives the Doklad 100005. Changing only
    // the parts would leave Doklad with the old number.
    database.exec(SqlBuilder::update(
        database.requireTable(taPohyby.TableName()), {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s},
        {newRada, newCislo, newRada + newCislo}, IndexedEquals({u"DoklRada"_s, u"DoklCislo"_s}, {oldRada, oldCislo})));
    return true;
}

// Sets or takes back the cancelled flag on all lines of a document, in the table given by the
// caller. Mind the order of the arguments: the flag stands between series and number here, but
// last in SetPohybyStornovano.
bool TdmSSklad::SetItemsStornovano(TFTable& lines, const QString& rada, bool stornovano, const QString& cislo)
{
    db::Database& database = SharedDb();
    database.exec(SqlBuilder::update(database.requireTable(lines.TableName()), {u"Stornovano"_s}, {stornovano},
                                     SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
    return true;
}

// The counterpart of SetItemsStornovano for the movements. Neither method calls the other, so a
// caller that cancels a document has to call both to keep lines and movements in agreement.
bool TdmSSklad::SetPohybyStornovano(const QString& rada, const QString& cislo, bool stornovano)
{
    db::Database& database = SharedDb();
    database.exec(SqlBuilder::update(database.requireTable(taPohyby.TableName()), {u"Stornovano"_s}, {stornovano},
                                     IndexedEquals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo})));
    return true;
}

// --- serial numbers ------------------------------------------------------------------------------------

void TdmSSklad::ReleaseDokladVyrCisla(const QString& rada, const QString& cislo)
{
    // Empty item and warehouse mean no restriction, so every piece of the document is released.
    ReleaseDokladPolozkaVyrCisla(rada, cislo, QString(), QString());
}

// Takes a document off its serial numbers. A piece can name a receipt document (DokladP) and an
// issue document (DokladV), and it is kept as long as the other side remains. A piece received on
// 100001 and issued on 200001 goes back to stock when 200001 is released; if it was never issued,
// releasing 100001 deletes it.
void TdmSSklad::ReleaseDokladPolozkaVyrCisla(const QString& rada, const QString& cislo, const QString& polozkaSkladu,
                                             const QString& sklad)
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taVyrCis.TableName());
    const QString d = rada + cislo;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Klic"_s, u"DokladP"_s, u"DokladV"_s}).raw(u" from "_s).ident(table);
    q.raw(u" where (("_s).ident(u"DokladV"_s).raw(u" = "_s).value(d).raw(u") or ("_s).ident(u"DokladP"_s);
    q.raw(u" = "_s).value(d).raw(u"))"_s);
    // The outer brackets around the two document conditions keep this "and" valid for both;
    // without them it would bind to the second one only. If either argument is filled, both
    // columns are compared, so item and warehouse should be given together.
    if (!polozkaSkladu.isEmpty() || !sklad.isEmpty())
        q.raw(u" and "_s).append(SqlBuilder::equals({u"PolozkaSkladu"_s, u"Sklad"_s}, {polozkaSkladu, sklad}));
    // One serial number record: its key and the receipt (p) and issue (v) documents it names.
    struct TPiece {
        int klic;
        QString p, v;
    };
    // The pieces are read out completely and the statement is closed by the inner block before the
    // first change, so the loop does not alter a table that is still being read.
    std::vector<TPiece> pieces;
    {
        db::Statement st = database.prepare(q);
        while (st.next())
            pieces.push_back({st.integer(0), st.text(1), st.text(2)});
    }
    const QStringList issueSide = {u"AgendaV"_s, u"DokladV"_s, u"DoklRadaV"_s, u"DoklCisloV"_s, u"DatumV"_s};
    const QStringList receiptSide = {u"AgendaP"_s, u"DokladP"_s, u"DoklRadaP"_s, u"DoklCisloP"_s, u"DatumP"_s};
    // One null for each of the five columns of a side; the length must follow the two lists above.
    const QVariantList cleared = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    for (const TPiece& piece : pieces) {
        const SqlBuilder key = SqlBuilder::equals({u"Klic"_s}, {piece.klic});
        // The issue side is tested first, and a side is cleared only when the other side is
        // filled. Otherwise a record naming no document at all would be left behind.
        if (piece.v == d && !piece.p.isEmpty())
            database.exec(SqlBuilder::update(table, issueSide, cleared, key));  // back in stock
        else if (piece.p == d && !piece.v.isEmpty())
            database.exec(SqlBuilder::update(table, receiptSide, cleared, key));
        else
            database.exec(SqlBuilder::remove(table, key));  // its last side goes
    }
}

// --- inventory -------------------------------------------------------------------------------------------

bool TdmSSklad::CreateInventory(const QString& sklad, const QString& rada, const QDate& datum, bool splitByWarehouse,
                                bool allWarehouses, QStringList* created)
{
    // Emptied at the start and filled only after success, so a caller never sees designations of
    // documents that were not kept.
    if (created)
        created->clear();
    std::vector<TSStockRow> rows;
    std::vector<TSStockError> errors;
    // Computes the stock before anything is written. The lines below are a copy of this result.
    StockToDate(sklad, allWarehouses, datum, rows, errors);
    // Sales into negative stock do not forbid the inventory, but the user has to choose Ignore.
    // Any other answer ends here with false, and nothing has been written yet.
    if (!errors.empty() &&
        MsgBoxError(QString(),
                    u"Při kontrole stavu skladu byly nalezeny prodeje do mínusy.\r\nSpusťte údržbu dat a chyby "
                    u"odstraňte."_s,
                    MB_ABORTRETRYIGNORE) != IDIGNORE)
        return false;
    // Splitting has a meaning only when all warehouses are taken; for a single one the flag is
    // ignored.
    const bool split = allWarehouses && splitByWarehouse;
    QString metoda;
    GetSklParMetodaSkladu(metoda);
    const QString dateText = datum.toString(u"dd.MM.yyyy"_s);
    db::Database& database = SharedDb();
    const QString lines = database.requireTable(taSklOperP.TableName());
    const QString headers = database.requireTable(taSklOperH.TableName());
    QStringList made;
    QString errorText;
    // Headers, lines and totals in one unit: a failure leaves no inventory.
    const bool ok = RunInSavepointUnit(
        database,
        [&] {
            // State shared by the two lambdas: the document now being filled. start overwrites
            // hRada and hCislo, so finish has to run for the old document before start opens the
            // next one.
            QString currentSklad, designation, hRada, hCislo;
            bool open = false;
            const auto finish = [&] {
                double total = 0;
                int count = 0;
                // Totals are summed from the stored lines of the document, not gathered in the
                // loop.
                SumSklOperPolozky(hRada, hCislo, total, count);
                database.exec(
                    SqlBuilder::update(headers, {u"CelkemVlastni"_s, u"PocetPolozek"_s}, {total, count},
                                       SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {hRada, hCislo})));
            };
            const auto start = [&](const QString& text) {
                // Creates a header and splits the designation it was given into series and number,
                // since lines are keyed by the two parts. On failure the reason is left in
                // errorText and false travels out through the unit.
                TSSklOperHeader header;
                header.Rada = rada;
                header.Datum = datum;
                header.Text = text;
                if (!CreateSklOperHeader(header, designation, errorText))
                    return false;
                m_ledger.SplitDocumentNumber(designation, hRada, hCislo);
                made << designation;
                open = true;
                return true;
            };
            // The first document is opened even when there are no stock rows, so an empty
            // warehouse still gets an inventory, with no lines. The warehouse in its text is then
            // the one passed in.
            const QString firstSklad = rows.empty() ? sklad : rows.front().Sklad;
            if (!start(allWarehouses && !split ? u"Inventura všech skladů ke dni %1"_s.arg(dateText)
                                               : u"Inventura skladu %1 ke dni %2"_s.arg(firstSklad, dateText)))
                return false;
            currentSklad = firstSklad;
            // The order must match the list of values bound in the loop exactly; a column added
            // here needs its value at the same place there. Mnozstvi, the counted quantity, is not
            // among them. SklOperLineMovements makes no movement for an inventory line while that
            // quantity is null, and PCMnozstvi holds the computed stock to compare it with.
            const QStringList fields = {u"DoklSRada"_s,  u"DoklSCislo"_s,    u"Klic"_s,       u"KlicSkladP"_s,
                                        u"Sklad"_s,      u"PolozkaSkladu"_s, u"Text"_s,       u"JednCena"_s,
                                        u"PCMnozstvi"_s, u"Jednotka"_s,      u"TypPolozky"_s, u"UcetMD"_s,
                                        u"Inventura"_s,  u"ZaklJednVJedn"_s, u"Prevod"_s,     u"Prijem"_s,
                                        u"PocStav"_s,    u"AditMnozstvi"_s,  u"Celkem"_s,     u"Odepisovat"_s,
                                        u"Stornovano"_s, u"Uctovano"_s,      u"Zmeneno"_s};
            // The keys of all lines taken at once; one statement for every
            // line, its values bound and queued.
            int klic =
                data::dmLsys && !rows.empty() ? data::dmLsys->KeyGenBlock(taSklOperP.TableName(), int(rows.size())) : 0;
            // Only the text of this statement is used. The empty values just give the builder the
            // right number of places.
            const QString insert = SqlBuilder::insert(lines, fields, QVariantList(fields.size())).sql();
            const QDateTime zmeneno = QDateTime::currentDateTime();
            for (const TSStockRow& row : rows) {
                // A new document begins whenever the warehouse changes from one row to the next,
                // so rows of one warehouse must come together. Rows for warehouses 1, 1, 2 give
                // two documents with two lines and one line; the order 1, 2, 1 would give three.
                if (split && row.Sklad != currentSklad) {
                    finish();
                    if (!start(u"Inventura skladu %1 ke dni %2"_s.arg(row.Sklad, dateText)))
                        return false;
                    currentSklad = row.Sklad;
                }
                // The key is bound twice, as Klic and as KlicSkladP. The account is filled only
                // under method A and is null otherwise.
                database.queue(insert, {hRada,
                                        hCislo,
                                        klic,
                                        klic,
                                        row.Sklad,
                                        row.PolozkaSkladu,
                                        row.Nazev,
                                        row.SkladovaCena,
                                        row.Mnozstvi,
                                        row.Jednotka,
                                        row.TypPolozky,
                                        metoda == u"A"_s ? QVariant(row.Ucet) : QVariant(),
                                        true,
                                        1.0,
                                        false,
                                        false,
                                        false,
                                        0.0,
                                        0.0,
                                        true,
                                        false,
                                        false,
                                        zmeneno});
                // Steps through the reserved block: five rows starting at key 101 use 101 to 105.
                if (klic > 0)
                    ++klic;
                if (g_inventoryLineHook)
                    g_inventoryLineHook();
            }
            // Closes the last document, which no change of warehouse has closed in the loop.
            if (open)
                finish();
            return true;
        },
        [&](const db::EngineError& e) { errorText = e.message(); });
    // Shows the new headers in an open list. It is limited to browsing so that a record being
    // edited or inserted is left alone.
    if (taSklOperH.Active() && taSklOperH.State() == dataset::TDataSetState::dsBrowse)
        taSklOperH.Refresh();
    if (!ok) {
        // A failure that left no text is passed on only as false, without an empty message box.
        if (!errorText.isEmpty())
            MsgBoxError(u"Skladové operace"_s, errorText);
        return false;
    }
    if (created)
        *created = made;
    return true;
}

}  // namespace pelorn::warehouse
