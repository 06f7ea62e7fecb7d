/*
 * Recomputes stored figures from the rows they derive from: document headers from their items,
 * series totals from cash documents and bank statements, posted states from the journal, and paid
 * amounts of receivables and payables from the records that pay them. Most of the work is
 * set-based SQL built from quoted names, with values bound in the order their placeholders appear
 * in the text. Money is summed in whole hundredths and turned back into units when it is stored.
 * The steps build on one another: headers must be right before the series totals read them, resets
 * come before the additions, and records refreshed from invoices need their payments counted again
 * afterwards. Optional tables are looked up with findTable and skipped when it returns nothing.
 */
#include "documents/data/QCMaintDocs.h"

#include "documents/data/QCJournalAmounts.h"
#include "documents/data/QCMaintRecount.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Names spliced into the SQL text are quoted here, because a placeholder can carry a value but not
// an identifier.
QString Q(const QString& name) { return db::quoteIdentifier(name); }

// a.Field
QString F(const QString& alias, const QString& field) { return alias + u'.' + Q(field); }

// The sum of a money column of the items of the document in hundredths,
// as a correlated subquery over Items for the row of Header; Condition
// narrows the items.
QString ItemSum(const QString& items, const QString& header, const QString& field, const QString& condition = {})
{
    // Adding integers keeps the sum exact, and the division comes once at the end. Without
    // matching items sum() is null, which coalesce turns into 0. A condition that holds a
    // placeholder needs its value bound once for each call whose text ends up in the statement.
    return u"coalesce((select sum(%1) from %2 i where i.%3 = %4.%3 and i.%5 = %4.%5%6), 0) / 100.0"_s.arg(
        HundredthsSql(F(u"i"_s, field)), Q(items), Q(u"DoklRada"_s), Q(header), Q(u"DoklCislo"_s),
        condition.isEmpty() ? QString() : u" and "_s + condition);
}

// The link of an item (alias i) to the row of Header.
QString ItemOf(const QString& header)
{
    // Series and number together identify the document. The link names the header by its table
    // name, not an alias, so it works only inside a statement whose outer table is that header.
    return u"i.%1 = %2.%1 and i.%3 = %2.%3"_s.arg(Q(u"DoklRada"_s), Q(header), Q(u"DoklCislo"_s));
}

// Header totals and VAT from the items, for cash and internal documents.
void RebuildFromItems(db::Database& database, const QString& headerName, const QString& itemsName, bool withMena)
{
    const QString header = database.requireTable(headerName);
    const QString items = database.requireTable(itemsName);
    // Splits the headers into two groups below: those with items are recomputed, those without
    // keep their own amounts and only lose the composite flag.
    const QString hasItems = u"exists (select 1 from %1 i where %2)"_s.arg(Q(items), ItemOf(header));
    // The items that carry VAT into the header: ZpracovatDPH and a VAT date
    // (seven uses below, each with its one value).
    const QString vat = u"i.%1 = ? and i.%2 is not null"_s.arg(Q(u"ZpracovatDPH"_s), Q(u"DatumDPH"_s));
    // Takes the value from the VAT-carrying item with the highest Klic. With items 1, 2 and 3
    // where 3 has no DatumDPH, the date and the type both come from item 2; with no such item the
    // header's field becomes null.
    const auto lastVat = [&](const QString& field) {
        return u"(select i.%1 from %2 i where %3 and %4 order by i.%5 desc limit 1)"_s.arg(
            Q(field), Q(items), ItemOf(header), vat, Q(u"Klic"_s));
    };
    QString sql = u"update %1 set %2 = %3, %4 = %5, %6 = (select count(*) from %7 i where %8), %9 = %10, %11 = %12"_s
                      .arg(Q(header), Q(u"Castka"_s), ItemSum(items, header, u"Castka"_s), Q(u"CastkaVlastni"_s),
                           ItemSum(items, header, u"CastkaVlastni"_s), Q(u"PocetPolozek"_s), Q(items), ItemOf(header),
                           Q(u"DatumDPH"_s), lastVat(u"DatumDPH"_s))
                      .arg(Q(u"TypDPH"_s), lastVat(u"TypDPH"_s));
    // The VAT bases and taxes add up only the items that pass the vat condition, unlike Castka and
    // CastkaVlastni above, which take in all items of the document.
    for (const QString& field : {u"ZaklDPHz"_s, u"ZaklDPHs"_s, u"DPHz"_s, u"DPHs"_s, u"BezDane"_s})
        sql += u", %1 = %2"_s.arg(Q(field), ItemSum(items, header, field, vat));
    // The two flags follow the seven vat placeholders in the text, so their values must be bound
    // last. The where clause keeps documents without items out; without it their own amounts would
    // be overwritten with 0.
    sql += u", %1 = ?, %2 = ? where %3"_s.arg(Q(u"SlozenyDokl"_s), Q(u"ZpracovatDPH"_s), hasItems);
    QVariantList values;
    // The count must match the uses of vat in the statement: two in lastVat and five in the loop
    // over the VAT fields. Adding or removing a field there changes this number too.
    for (int i = 0; i < 7; ++i)
        values << true;
    values << true << false;
    database.exec(sql, values);

    SqlBuilder single;
    single.raw(u"update "_s).ident(header).raw(u" set "_s).ident(u"SlozenyDokl"_s).raw(u" = "_s).value(false);
    single.raw(u" where not "_s + hasItems);
    database.exec(single);

    // Items without a rate take the header's; internal items without a
    // currency its currency.
    const QString headerOfItem = u"h.%1 = %2.%1 and h.%3 = %2.%3"_s.arg(Q(u"DoklRada"_s), Q(items), Q(u"DoklCislo"_s));
    const auto fromHeader = [&](const QString& field) {
        return u"(select h.%1 from %2 h where %3)"_s.arg(Q(field), Q(header), headerOfItem);
    };
    // Kurz and KurzMn are copied together, since a rate means something only with the quantity it
    // is quoted for; a KurzMn already on the item is replaced as well. The exists test leaves
    // items without a header alone, whose subqueries would otherwise write null.
    database.exec(
        u"update %1 set %2 = %3, %4 = %5 where coalesce(%2, 0) = 0 and exists (select 1 from %6 h where %7)"_s.arg(
            Q(items), Q(u"Kurz"_s), fromHeader(u"Kurz"_s), Q(u"KurzMn"_s), fromHeader(u"KurzMn"_s), Q(header),
            headerOfItem));
    if (withMena)
        database.exec(
            u"update %1 set %2 = %3 where coalesce(%2, '') = '' and exists (select 1 from %4 h where %5)"_s.arg(
                Q(items), Q(u"Mena"_s), fromHeader(u"Mena"_s), Q(header), headerOfItem));
}

// Paid amounts of one receivable or payable, in hundredths, with the
// first and last payment date.
struct TPaid {
    // Zn is in the currency of the paid document and Vlastni in the home currency. They are summed
    // apart because a payment in another currency can count in Vlastni while adding 0 to Zn.
    std::int64_t Zn = 0, Vlastni = 0;
    // Both stay invalid until a dated payment arrives.
    QDate First, Last;
};
using TPaidMap = std::map<std::pair<QString, QString>, TPaid>;

// Adds the grouped payments of Query (key, Uhrazeno, UhrazVlastni, first
// and last date) to Paid.
void CollectPayments(db::Database& database, const QString& sql, const QVariantList& values, TPaidMap& paid)
{
    // Can be called repeatedly with the same map: each call adds to what earlier ones collected,
    // so payments from several tables end up in one entry per designation. The query must return
    // its columns in the fixed order read below.
    db::Statement st = database.prepare(sql);
    // Parameters are numbered from 1, while the result columns below are numbered from 0.
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    while (st.next()) {
        // A designation seen for the first time starts with zero amounts and invalid dates, so no
        // separate insert is needed.
        TPaid& p = paid[{st.text(0), st.text(1)}];
        p.Zn += st.int64(2);
        p.Vlastni += st.int64(3);
        const QDate first = st.date(4), last = st.date(5);
        // The range only widens. Groups dated 5 to 9 May and 2 to 7 May give 2 to 9 May; a group
        // without a valid date adds its amounts but leaves the range as it is.
        if (first.isValid() && (!p.First.isValid() || first < p.First))
            p.First = first;
        if (last.isValid() && (!p.Last.isValid() || last > p.Last))
            p.Last = last;
    }
}

}  // namespace

void RebuildPokladnaFromItems(db::Database& database)
{
    // Cash items get no currency filled in, hence the false; only their rate is completed from the
    // header.
    RebuildFromItems(database, u"CPOKL.DB"_s, u"CPOKLSD.DB"_s, false);
}

void RebuildIntDoklFromItems(db::Database& database)
{
    RebuildFromItems(database, u"CINTDOKL.DB"_s, u"CINTDOKLSD.DB"_s, true);
}

void CompleteBankaItemDates(db::Database& database)
{
    const QString header = database.requireTable(u"CBANKA.DB"_s);
    const QString items = database.requireTable(u"CBANKAP.DB"_s);
    const QString link = u"h.%1 = %2.%1 and h.%3 = %2.%3"_s.arg(Q(u"DoklRada"_s), Q(items), Q(u"DoklCislo"_s));
    // Only items with no date are touched, so a date entered on an item survives. The payment
    // query for bank items falls back to the same KdyVystaveno, so payment dates agree whether or
    // not this has run.
    database.exec(
        u"update %1 set %2 = (select h.%3 from %4 h where %5) where %2 is null and exists "
        "(select 1 from %4 h where %5)"_s.arg(Q(items), Q(u"KdyUcPripad"_s), Q(u"KdyVystaveno"_s), Q(header), link));
}

void RecalcBankaHeaders(db::Database& database, const QString& druhPS)
{
    const QString header = database.requireTable(u"CBANKA.DB"_s);
    const QString items = database.requireTable(u"CBANKAP.DB"_s);
    // A receipt, or an expense with a negative amount, is a credit.
    const QString credit =
        u"(i.%1 = ? and i.%2 >= 0) or (i.%1 = ? and i.%2 < 0)"_s.arg(Q(u"SmerPlatby"_s), Q(u"Castka"_s));
    // The direction is settled by the credit test, so the size alone is summed: an expense of -50
    // adds 50 to the credit, and a receipt of -50 adds 50 to the debit.
    const QString amount = u"abs(%1)"_s.arg(HundredthsSql(F(u"i"_s, u"Castka"_s)));
    const QString sum = u"coalesce((select sum(case when %1 then %2 else 0 end) from %3 i where %4), 0) / 100.0"_s;
    // The credit test appears twice, plain and negated, with two placeholders each, and the kind
    // comes last; the bound values follow that order. An item with a null direction makes both
    // tests unknown and counts in neither sum. Without a DruhPS null is bound, and as nothing
    // equals null, ZaznamPS becomes 0 instead of matching items with an empty kind.
    const QString sql =
        u"update %1 set %2 = (select count(*) from %3 i where %4), %5 = %6, %7 = %8, %9 = case when exists "
        "(select 1 from %3 i where %4 and i.%10 = ?) then 1 else 0 end"_s.arg(
            Q(header), Q(u"PocetPolozek"_s), Q(items), ItemOf(header), Q(u"CelkemKredit"_s),
            sum.arg(credit, amount, Q(items), ItemOf(header)), Q(u"CelkemDebet"_s),
            sum.arg(u"not ("_s + credit + u")"_s, amount, Q(items), ItemOf(header)), Q(u"ZaznamPS"_s), Q(u"Druh"_s));
    // ZaznamPS is a flag: stored 1 or 0.
    database.exec(sql, {u"P"_s, u"V"_s, u"P"_s, u"V"_s, druhPS.isEmpty() ? QVariant() : QVariant(druhPS)});
}

void RecalcPrevPrikHeaders(db::Database& database)
{
    const QString header = database.requireTable(u"CPREPR.DB"_s);
    const QString items = database.requireTable(u"CPREPRP.DB"_s);
    // All orders are rewritten, so one whose items are gone drops to a count and a total of 0.
    database.exec(u"update %1 set %2 = (select count(*) from %3 i where %4), %5 = %6"_s.arg(
        Q(header), Q(u"PocetPolozek"_s), Q(items), ItemOf(header), Q(u"Celkem"_s),
        ItemSum(items, header, u"Castka"_s)));
}

namespace {

// Adds the sums of Query (series, then PS, Prijem and Vydej in hundredths)
// to the stored totals of the document series.
void AddToSeriesTotals(db::Database& database, const QString& sql, const QVariantList& values)
{
    const QString series = database.requireTable(u"LDOKLADY.DB"_s);
    // Grouped by series first, so that each series is read and written once. A new entry starts
    // with three zeros.
    std::map<QString, std::array<std::int64_t, 3>> totals;  // PS, Prijem, Vydej
    {
        db::Statement st = database.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values[i]);
        while (st.next()) {
            // Column 0 is the series, hence the shift by one when the three sums are read.
            auto& t = totals[st.text(0)];
            for (int i = 0; i < 3; ++i)
                t[static_cast<size_t>(i)] += st.int64(i + 1);
        }
    }
    const QStringList fields{u"PS"_s, u"Prijem"_s, u"Vydej"_s};
    for (auto& [rada, t] : totals) {
        // Nothing to add, so the stored row can stay as it is.
        if (t[0] == 0 && t[1] == 0 && t[2] == 0)
            continue;
        {
            // Reads the stored totals as hundredths and adds them in integers: a stored Prijem of
            // 100.00 plus collected 2550 gives 12550, written back as 125.50. Because the result
            // builds on what is stored, running the same addition twice counts the documents
            // twice; a full recount has to reset the totals first.
            db::Statement st = database.prepare(u"select %1, %2, %3 from %4 where %5 = ?"_s.arg(
                HundredthsSql(Q(fields[0])), HundredthsSql(Q(fields[1])), HundredthsSql(Q(fields[2])), Q(series),
                Q(u"Rada"_s)));
            st.bind(1, rada);
            // A series that documents use but LDOKLADY does not hold has no row to update and is
            // passed over.
            if (!st.next())
                continue;
            for (int i = 0; i < 3; ++i)
                t[static_cast<size_t>(i)] += st.int64(i);
        }
        // Runs after the block above has closed its statement, so no read of the series is open
        // during the write.
        database.exec(SqlBuilder::update(series, fields,
                                         {FromHundredths(t[0]), FromHundredths(t[1]), FromHundredths(t[2])},
                                         SqlBuilder::equals({u"Rada"_s}, {rada})));
    }
}

}  // namespace

void ResetSeriesTotals(db::Database& database)
{
    // Clears all series, including those no document uses any more, which the additions later
    // would not reach.
    database.exec(u"update %1 set %2 = 0, %3 = 0, %4 = 0"_s.arg(Q(database.requireTable(u"LDOKLADY.DB"_s)), Q(u"PS"_s),
                                                                Q(u"Prijem"_s), Q(u"Vydej"_s)));
}

void AddPokladnaToSeriesTotals(db::Database& database, const QString& druhPS)
{
    // The opening-balance kind into PS (receipts add, expenses take off),
    // the rest into receipts and expenses.
    const QString castka = HundredthsSql(Q(u"Castka"_s));
    // coalesce keeps the test from becoming unknown for a document without a kind. Under the "not"
    // in the other two sums an unknown would stay unknown, and the document would vanish from
    // receipts and expenses.
    const QString ps = u"coalesce(%1, '') = ?"_s.arg(Q(u"Druh"_s));
    const QString smer = Q(u"SmerPlatby"_s);
    // The kind and the direction alternate as placeholders through the three sums, four pairs in
    // all, and the values repeat in that order. With an opening receipt of 500, an opening expense
    // of 100 and an ordinary receipt of 30, a series gets PS 400, Prijem 30 and Vydej 0.
    AddToSeriesTotals(
        database,
        u"select %1, sum(case when %2 and %3 = ? then %4 when %2 and %3 = ? then -%4 else 0 end), "
        "sum(case when not (%2) and %3 = ? then %4 else 0 end), sum(case when not (%2) and %3 = ? then %4 "
        "else 0 end) from %5 group by %1"_s.arg(Q(u"DoklRada"_s), ps, smer, castka,
                                                Q(database.requireTable(u"CPOKL.DB"_s))),
        {druhPS, u"P"_s, druhPS, u"V"_s, druhPS, u"P"_s, druhPS, u"V"_s});
}

void AddBankaToSeriesTotals(db::Database& database)
{
    // With an item of the opening-balance kind the statement's net into PS.
    const QString kredit = HundredthsSql(Q(u"CelkemKredit"_s));
    const QString debet = HundredthsSql(Q(u"CelkemDebet"_s));
    const QString zaznamPS = u"%1 = ?"_s.arg(Q(u"ZaznamPS"_s));
    // The flag moves the whole statement: credit 500 and debit 200 give PS 300 and nothing else
    // when ZaznamPS is set, otherwise Prijem 500 and Vydej 200. Each of the three sums holds the
    // flag test once, hence the three values.
    AddToSeriesTotals(database,
                      u"select %1, sum(case when %2 then %3 - %4 else 0 end), sum(case when %2 then 0 else %3 end), "
                      "sum(case when %2 then 0 else %4 end) from %5 group by %1"_s.arg(
                          Q(u"DoklRada"_s), zaznamPS, kredit, debet, Q(database.requireTable(u"CBANKA.DB"_s))),
                      {true, true, true});
}

void RecalcSeriesTotals(db::Database& database, const QString& druhPS)
{
    // Has to come first, since both additions start from the stored totals.
    ResetSeriesTotals(database);
    AddPokladnaToSeriesTotals(database, druhPS);
    AddBankaToSeriesTotals(database);
}

void RepairPostedStates(db::Database& database, const QString& tableName, TPostedStateTable kind)
{
    const QString table = database.requireTable(tableName);
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    // Receivables and payables carry their designation in DoklSRada and DoklSCislo, but the
    // journal side of the comparison is DoklRada and DoklCislo for all three kinds.
    const bool pz = kind == TPostedStateTable::PZ;
    const QString rada = pz ? u"DoklSRada"_s : u"DoklRada"_s;
    const QString cislo = pz ? u"DoklSCislo"_s : u"DoklCislo"_s;
    QString key;
    // A document's own journal lines have key 0 and an item's lines the key of the item. Without
    // this condition a posted item would mark its header and its sibling items as posted too.
    // Receivables and payables are matched by designation alone, under whatever key the line has.
    if (kind == TPostedStateTable::Header)
        key = u" and d.%1 = 0"_s.arg(Q(u"Klic"_s));
    else if (kind == TPostedStateTable::Items)
        key = u" and d.%1 = %2.%1"_s.arg(Q(u"Klic"_s), Q(table));
    const QString posted = u"exists (select 1 from %1 d where d.%2 = %3.%4 and d.%5 = %3.%6%7)"_s.arg(
        Q(denik), Q(u"DoklRada"_s), Q(table), Q(rada), Q(u"DoklCislo"_s), Q(cislo), key);
    // Rows whose ZpusobUctovani is "A" keep their state. coalesce lets rows with a null there
    // through, as comparing null with "A" would be unknown and leave them out.
    QString sql = u"update %1 set %2 = case when %3 then ? else ? end where coalesce(%4, '') <> ?"_s.arg(
        Q(table), Q(u"Uctovano"_s), posted, Q(u"ZpusobUctovani"_s));
    QVariantList values{u"R"_s, u"N"_s, u"A"_s};
    // A receivable or payable in state "M" is kept too, whatever the journal holds; its value is
    // the last one bound.
    if (pz) {
        sql += u" and coalesce(%1, '') <> ?"_s.arg(Q(u"Uctovano"_s));
        values << u"M"_s;
    }
    database.exec(sql, values);
}

int RemoveOrphanInvoicePZ(db::Database& database)
{
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    int removed = 0;
    // Pairs each agenda with the invoice table its records come from; records of other agendas are
    // not touched.
    for (const auto& [agenda, table] : {std::pair{u"PF"_s, u"SPFH.DB"_s}, std::pair{u"VF"_s, u"SVFH.DB"_s}}) {
        const QString invoices = database.findTable(table);
        // Without the invoice table there is nothing to compare with, so the records of that
        // agenda stay.
        if (invoices.isEmpty())
            continue;
        removed += static_cast<int>(database.exec(
            u"delete from %1 where %2 = ? and not exists (select 1 from %3 h where h.%4 = %1.%4 and h.%5 = %1.%5)"_s
                .arg(Q(pz), Q(u"Agenda"_s), Q(invoices), Q(u"DoklSRada"_s), Q(u"DoklSCislo"_s)),
            {agenda}));
    }
    return removed;
}

int UpdatePZFromInvoices(db::Database& database)
{
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    // Invoice field and the field of CPZ where the name differs.
    static const QStringList copied = {u"DoklSRada"_s,
                                       u"DoklSCislo"_s,
                                       u"DokladS"_s,
                                       u"Agenda"_s,
                                       u"DokladSkladu"_s,
                                       u"SouvisejiciDoklad"_s,
                                       u"ParZnak"_s,
                                       u"VarSym"_s,
                                       u"KonSym"_s,
                                       u"TypDokladu"_s,
                                       u"KdyVyhotUD=KdyVystaveno"_s,
                                       u"KdyUskutUP=KdyUcPripad"_s,
                                       u"DatumSpl"_s,
                                       u"Text"_s,
                                       u"Druh"_s,
                                       u"SmerPlatby"_s,
                                       u"UcetMD"_s,
                                       u"UcetDal=UcetD"_s,
                                       u"Celkem"_s,
                                       u"Zalohy"_s,
                                       u"CelkemVlastni"_s,
                                       u"ZalohyVlastni"_s,
                                       u"UhrazenoVse"_s,
                                       u"Mena"_s,
                                       u"Kurz"_s,
                                       u"KurzMn"_s,
                                       u"ZpracovatDPH"_s,
                                       u"Stredisko"_s,
                                       u"Vykon"_s,
                                       u"Zakazka"_s,
                                       u"DovozVyvoz"_s,
                                       u"Zaokrouhleni"_s,
                                       u"ZpusobUctovani"_s,
                                       u"Uctovano"_s,
                                       u"Stornovano"_s,
                                       u"BaUcet"_s,
                                       u"KodBanky"_s,
                                       u"SpecSym"_s,
                                       u"Firma"_s,
                                       u"FirmaNazev"_s,
                                       u"FirmaOddeleni"_s,
                                       u"FirmaJmeno"_s,
                                       u"FirmaUlice"_s,
                                       u"FirmaPSC"_s,
                                       u"FirmaMisto"_s,
                                       u"FirmaStat"_s,
                                       u"FirmaICO"_s,
                                       u"FirmaDIC"_s,
                                       u"ProcPenale"_s,
                                       u"Poznamka"_s,
                                       u"PoznKlic"_s,
                                       u"Zmeneno"_s,
                                       u"Vyber"_s};
    static const QStringList vatFields = {u"DatumDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s,
                                          u"ZaklDPHs"_s, u"DPHs"_s,   u"BezDane"_s};
    // Read once, as the target is the same for both invoice tables, while the source definition is
    // fetched for each of them.
    const db::TableDef pzDef = database.tableDef(pz);
    // Compares names without regard to case, so a column stored in other capitals still counts as
    // present.
    const auto hasField = [](const db::TableDef& def, const QString& name) {
        for (const db::FieldDef& f : def.fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    int copiedCount = 0;
    for (const QString& table : {u"SVFH.DB"_s, u"SPFH.DB"_s}) {
        const QString invoices = database.findTable(table);
        if (invoices.isEmpty())
            continue;
        const db::TableDef def = database.tableDef(invoices);
        QStringList from, to;
        for (const QString& pair : copied) {
            // "KdyVyhotUD=KdyVystaveno" splits into source KdyVyhotUD and target KdyVystaveno; an
            // entry without "=" serves as both.
            const QString source = pair.section(u'=', 0, 0);
            const QString target = pair.contains(u'=') ? pair.section(u'=', 1, 1) : source;
            // A field missing on either side is left out of both lists, which keeps from and to
            // the same length and in step, position by position. The designation columns must be
            // present in both tables, because the key below is looked up in from.
            if (hasField(def, source) && hasField(pzDef, target)) {
                from << source;
                to << target;
            }
        }
        QStringList vatFrom;
        for (const QString& field : vatFields)
            if (hasField(def, field) && hasField(pzDef, field))
                vatFrom << field;
        // The invoices are read into memory in full, so the select is finished before the writes
        // to CPZ begin.
        std::vector<QVariantList> rows;
        {
            SqlBuilder q;
            // The VAT columns follow the plain ones, so the first of them sits at index
            // from.size(); the split of each row below depends on this.
            q.raw(u"select "_s).identList(from + vatFrom).raw(u" from "_s).ident(invoices);
            db::Statement st = database.prepare(q);
            const int n = static_cast<int>(from.size() + vatFrom.size());
            while (st.next()) {
                QVariantList row;
                for (int i = 0; i < n; ++i)
                    row << (st.isNull(i) ? QVariant() : st.value(i));
                rows.push_back(std::move(row));
            }
        }
        // Payment figures do not come from the invoice. They are cleared on existing records as
        // well, so payments must be counted again after this, as RecalcPZPayments does.
        const QStringList cleared{u"Uhrazeno"_s,      u"UhrazenoPrevPrik"_s, u"UhrazVlastni"_s,
                                  u"DatumPrevPrik"_s, u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s};
        for (const QVariantList& row : rows) {
            QStringList fields = to;
            QVariantList values = row.mid(0, from.size());
            // The VAT fields only from an invoice with a VAT date.
            const int vatDate = static_cast<int>(from.size());
            // DatumDPH heads the list of VAT fields, so when it was selected it is the first value
            // after the plain ones. For an invoice without that date the VAT fields are left out
            // of the write rather than set to null, and a record that already exists keeps its
            // own.
            if (!vatFrom.isEmpty() && vatFrom.first() == u"DatumDPH"_s && !row[vatDate].isNull()) {
                fields << vatFrom;
                values << row.mid(vatDate);
            }
            for (const QString& field : cleared) {
                fields << field;
                // Fields named Datum... are emptied to null, the amounts set to 0.
                values << (field.startsWith(u"Datum"_s) ? QVariant() : QVariant(0.0));
            }
            const QString rada = row[from.indexOf(u"DoklSRada"_s)].toString();
            const QString cislo = row[from.indexOf(u"DoklSCislo"_s)].toString();
            const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
            // Tries the update first; when it touches no row the record does not exist yet and is
            // inserted. The field list includes the designation, which the update merely rewrites
            // but the insert needs.
            if (database.exec(SqlBuilder::update(pz, fields, values, key)) == 0)
                database.exec(SqlBuilder::insert(pz, fields, values));
            // Counts invoices processed, whether their record was updated or inserted.
            ++copiedCount;
        }
    }
    return copiedCount;
}

namespace {

// The payments of every paying record to the receivables and payables of
// PZ, the row source "p" (DoklSRada, DoklSCislo, SmerPlatby, Mena) that
// PZValues binds, summed per designation into Paid: the journal's payment
// lines (the document's currency when it is the home one), cash documents
// and their items (in the series' currency), bank items of an existing
// statement (in the series' currency, else in the item's foreign one),
// internal documents in their currency and their items in the header's.
void CollectPaymentsTo(db::Database& database, const QString& homeMena, const QString& pz, const QVariantList& pzValues,
                       TPaidMap& paid)
{
    const QString key = u"p.%1, p.%2"_s.arg(Q(u"DoklSRada"_s), Q(u"DoklSCislo"_s));
    // An inner join, so a paying record whose designation matches nothing in the row source drops
    // out. The row source goes into the text as given: the caller passes either a quoted table
    // name or a subquery in parentheses.
    const QString joinPZ =
        u" join %1 p on p.%2 = s.%2 and p.%3 = s.%3"_s.arg(pz, Q(u"DoklSRada"_s), Q(u"DoklSCislo"_s));
    // +1 when the paying record goes the paid document's way, else -1.
    const QString sign =
        u"(case when coalesce(s.%1, '') = coalesce(p.%1, '') then 1 else -1 end)"_s.arg(Q(u"SmerPlatby"_s));
    // An empty currency and a null one are treated alike from here on.
    const QString mena = u"coalesce(p.%1, '')"_s.arg(Q(u"Mena"_s));
    // Placeholders stand in the select list, then in the row source of the
    // receivables, then in the condition.
    const auto source = [&](const QString& table, const QString& joins, const QString& vlastni, const QString& zn,
                            const QString& date, const QString& where, const QVariantList& selectValues,
                            const QVariantList& whereValues = {}) {
        // A table that is not there simply contributes nothing.
        const QString stored = database.findTable(table);
        if (stored.isEmpty())
            return;
        // The select puts the amount in the document's currency before the home one, the order
        // CollectPayments reads, although the lambda takes them the other way round. For one
        // record from PaymentsToPZ the journal query binds the home currency, then the four fields
        // of the record, then the Uhrada flag.
        CollectPayments(database,
                        u"select %1, sum(%2 * (%3)), sum(%2 * %4), min(%5), max(%5) from %6 s%7%8%9 group by %1"_s.arg(
                            key, sign, zn, vlastni, date, Q(stored), joinPZ, joins,
                            where.isEmpty() ? QString() : u" where "_s + where),
                        selectValues + pzValues + whereValues, paid);
    };
    const auto h = [](const QString& alias, const QString& field) { return HundredthsSql(F(alias, field)); };
    // The journal amount is used for both figures when the document has the home currency or none.
    // For a document in another currency a payment of 2500 adds 2500 to the home amount and 0 to
    // the amount in its own currency, the same rule as in ComputeJournalLineAmounts.
    source(u"CDENIK.DB"_s, {}, h(u"s"_s, u"Celkem"_s),
           u"case when %1 in ('', ?) then %2 else 0 end"_s.arg(mena, h(u"s"_s, u"Celkem"_s)),
           F(u"s"_s, u"KdyUcPripad"_s), u"s.%1 = ?"_s.arg(Q(u"Uhrada"_s)), {homeMena}, {true});
    const QString series = database.findTable(u"LDOKLADY.DB"_s);
    const QString statements = database.findTable(u"CBANKA.DB"_s);
    const QString internal = database.findTable(u"CINTDOKL.DB"_s);
    if (!series.isEmpty()) {
        // The currency of a cash or bank record is that of its series, so a record whose series is
        // not in LDOKLADY falls out of the join and is not counted.
        const QString seriesOf = u" join %1 r on r.%2 = s.%3"_s.arg(Q(series), Q(u"Rada"_s), Q(u"DoklRada"_s));
        // A series without a currency keeps the home one, as the rules of
        // the paying records read it.
        const QString seriesMena = u"coalesce(nullif(r.%1, ''), ?)"_s.arg(Q(u"Mena"_s));
        // Headers and items are both asked, since either can carry the designation of a paid
        // document. In a EUR series, a Castka of 40 with CastkaVlastni 1000 paying a EUR document
        // adds 40 and 1000.
        for (const QString& table : {u"CPOKL.DB"_s, u"CPOKLSD.DB"_s})
            source(table, seriesOf, h(u"s"_s, u"CastkaVlastni"_s),
                   u"case when %1 = %2 then %3 else 0 end"_s.arg(mena, seriesMena, h(u"s"_s, u"Castka"_s)),
                   F(u"s"_s, u"KdyUcPripad"_s), {}, {homeMena});
        // The series' currency is tried first. When it differs, an item whose MenaCizi is the
        // document's currency counts with CastkaCizi: a EUR invoice paid from a CZK account with
        // CastkaCizi 40 adds 40. If neither matches, only the home amount grows.
        if (!statements.isEmpty())
            source(u"CBANKAP.DB"_s,
                   seriesOf + u" join %1 b on b.%2 = s.%2 and b.%3 = s.%3"_s.arg(Q(statements), Q(u"DoklRada"_s),
                                                                                 Q(u"DoklCislo"_s)),
                   h(u"s"_s, u"CastkaVlastni"_s),
                   u"case when %1 = %2 then %3 when %1 = coalesce(s.%4, '') then %5 else 0 end"_s.arg(
                       mena, seriesMena, h(u"s"_s, u"Castka"_s), Q(u"MenaCizi"_s), h(u"s"_s, u"CastkaCizi"_s)),
                   u"coalesce(s.%1, b.%2)"_s.arg(Q(u"KdyUcPripad"_s), Q(u"KdyVystaveno"_s)), {}, {homeMena});
    }
    if (!internal.isEmpty()) {
        source(u"CINTDOKL.DB"_s, {}, h(u"s"_s, u"CastkaVlastni"_s),
               u"case when %1 = coalesce(nullif(s.%2, ''), ?) then %3 else 0 end"_s.arg(mena, Q(u"Mena"_s),
                                                                                        h(u"s"_s, u"Castka"_s)),
               F(u"s"_s, u"KdyUcPripad"_s), {}, {homeMena});
        // Items are converted by the currency of their header d, not their own, and the join
        // leaves out items whose document does not exist.
        source(u"CINTDOKLSD.DB"_s,
               u" join %1 d on d.%2 = s.%2 and d.%3 = s.%3"_s.arg(Q(internal), Q(u"DoklRada"_s), Q(u"DoklCislo"_s)),
               h(u"s"_s, u"CastkaVlastni"_s),
               u"case when %1 = coalesce(nullif(d.%2, ''), ?) then %3 else 0 end"_s.arg(mena, Q(u"Mena"_s),
                                                                                        h(u"s"_s, u"Castka"_s)),
               F(u"s"_s, u"KdyUcPripad"_s), {}, {homeMena});
    }
}

}  // namespace

TPZPaid PaymentsToPZ(db::Database& database, const QString& homeMena, const QString& doklSRada,
                     const QString& doklSCislo, const QString& smerPlatby, const QString& mena)
{
    // The record as it stands in the buffer, not as stored.
    const QString row =
        u"(select cast(? as varchar(5)) as %1, cast(? as varchar(11)) as %2, cast(? as varchar(1)) "
        "as %3, cast(? as varchar(3)) as %4)"_s.arg(Q(u"DoklSRada"_s), Q(u"DoklSCislo"_s), Q(u"SmerPlatby"_s),
                                                    Q(u"Mena"_s));
    TPaidMap paid;
    // The row source holds four placeholders and appears once in each query, so the four values
    // follow its column order. Running the shared queries over this single row gives the same
    // figures the full recount would store for it.
    CollectPaymentsTo(database, homeMena, row, {doklSRada, doklSCislo, smerPlatby, mena}, paid);
    TPZPaid result;
    const auto it = paid.find({doklSRada, doklSCislo});
    // Nothing pays the record, so the default result goes back.
    if (it == paid.end())
        return result;
    result.Uhrazeno = FromHundredths(it->second.Zn);
    result.UhrazVlastni = FromHundredths(it->second.Vlastni);
    result.DatumPrvniUhrady = it->second.First;
    result.DatumPoslUhrady = it->second.Last;
    return result;
}

void ResetPZPayments(db::Database& database)
{
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    {
        // Own rows: an empty direction is an income, empty flags are false.
        const QString own = u"coalesce(%1, '') not in (?, ?)"_s.arg(Q(u"Agenda"_s));
        // The direction must be filled before payments are counted, as the sign compares it:
        // against an empty direction a "P" payment would count as -1. Records of agendas PF and VF
        // are left out here; theirs is copied from the invoices.
        database.exec(u"update %1 set %2 = ? where coalesce(%2, '') = '' and %3"_s.arg(Q(pz), Q(u"SmerPlatby"_s), own),
                      {u"P"_s, u"PF"_s, u"VF"_s});
        for (const QString& flag : {u"ZpracovatDPH"_s, u"Stornovano"_s, u"DovozVyvoz"_s, u"UhrazenoVse"_s})
            database.exec(u"update %1 set %2 = ? where %2 is null and %3"_s.arg(Q(pz), Q(flag), own),
                          {false, u"PF"_s, u"VF"_s});
        // Covers all records, those from invoices too. AddPZPayments writes only records that
        // something pays, so a record whose last payment was deleted would otherwise keep its old
        // amounts.
        database.exec(u"update %1 set %2 = 0, %3 = 0, %4 = 0, %5 = null, %6 = null, %7 = null"_s.arg(
            Q(pz), Q(u"Uhrazeno"_s), Q(u"UhrazVlastni"_s), Q(u"UhrazenoPrevPrik"_s), Q(u"DatumPrvniUhrady"_s),
            Q(u"DatumPoslUhrady"_s), Q(u"DatumPrevPrik"_s)));
    }
}

void AddPZPayments(db::Database& database, const QString& homeMena)
{
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    TPaidMap paid;
    // The whole table is the row source here, so it brings no values to bind.
    CollectPaymentsTo(database, homeMena, Q(pz), {}, paid);
    const QString key = u"p.%1, p.%2"_s.arg(Q(u"DoklSRada"_s), Q(u"DoklSCislo"_s));
    const QString joinPZ =
        u" join %1 p on p.%2 = s.%2 and p.%3 = s.%3"_s.arg(Q(pz), Q(u"DoklSRada"_s), Q(u"DoklSCislo"_s));
    const QString mena = u"coalesce(p.%1, '')"_s.arg(Q(u"Mena"_s));
    const auto h = [](const QString& alias, const QString& field) { return HundredthsSql(F(alias, field)); };
    const QStringList fields{u"Uhrazeno"_s, u"UhrazVlastni"_s, u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s};
    // Writes the collected totals over the stored ones rather than adding to them, so a repeated
    // run changes nothing. A payment range without a valid date is stored as null.
    for (const auto& [k, p] : paid)
        database.exec(SqlBuilder::update(
            pz, fields,
            {FromHundredths(p.Zn), FromHundredths(p.Vlastni), p.First.isValid() ? QVariant(p.First) : QVariant(),
             p.Last.isValid() ? QVariant(p.Last) : QVariant()},
            SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {k.first, k.second})));

    // Payment orders: their items in the order's currency, and the latest
    // due date.
    const QString orders = database.findTable(u"CPREPR.DB"_s);
    const QString orderItems = database.findTable(u"CPREPRP.DB"_s);
    // Paid amounts are already written by now; without orders only the ordered amounts stay as the
    // reset left them.
    if (orders.isEmpty() || orderItems.isEmpty())
        return;
    std::vector<std::tuple<QString, QString, std::int64_t, QVariant>> ordered;
    {
        // An order in another currency adds 0 to the amount, yet its due date still takes part in
        // the maximum. No sign is applied here: ordered amounts are summed as they stand, whatever
        // the direction of the record.
        db::Statement st = database.prepare(
            u"select %1, sum(case when %2 = coalesce(o.%3, '') then %4 else 0 end), max(o.%5) from %6 s join %7 o "
            "on o.%8 = s.%8 and o.%9 = s.%9%10 group by %1"_s.arg(key, mena, Q(u"Mena"_s), h(u"s"_s, u"Castka"_s),
                                                                  Q(u"DatumSpl"_s), Q(orderItems), Q(orders),
                                                                  Q(u"DoklRada"_s), Q(u"DoklCislo"_s), joinPZ));
        while (st.next())
            ordered.emplace_back(st.text(0), st.text(1), st.int64(2), st.isNull(3) ? QVariant() : QVariant(st.date(3)));
    }
    // Written after the select has closed; records without an order item are not visited and keep
    // the cleared values.
    for (const auto& [rada, cislo, castka, datum] : ordered)
        database.exec(SqlBuilder::update(pz, {u"UhrazenoPrevPrik"_s, u"DatumPrevPrik"_s},
                                         {FromHundredths(castka), datum},
                                         SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
}

void RecalcPZPayments(db::Database& database, const QString& homeMena)
{
    // The reset also completes directions and flags that the counting relies on, so it cannot be
    // moved behind it.
    ResetPZPayments(database);
    AddPZPayments(database, homeMena);
}

}  // namespace pelorn::documents
