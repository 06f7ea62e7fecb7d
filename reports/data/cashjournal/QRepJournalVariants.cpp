/*
 * Builds and opens the SQL behind three cash journal reports. Two of them share
 * PrepareJournalLines, which starts the report query, gathers the conditions, wraps the joined
 * journal lines in a derived table u and adds the where and order by clauses before opening. The
 * third stacks several document tables with union all, where DocumentPart writes the select for
 * one table from its TDocumentPart description. Conditions and sort terms built here with an alias
 * use u, so the alias can't be renamed in one place alone.
 */
#include "reports/data/cashjournal/QRepJournalVariants.h"

#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"

namespace pelorn::reports::cashjournal {

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a logical file name into a quoted identifier that can be pasted straight into SQL text.
QString Table(db::Database& company, const QString& table) { return db::quoteIdentifier(company.requireTable(table)); }

// The journal's lines with the names of their series, kind and column, as
// one derived table u whose columns the conditions name unambiguously.
QString JournalLines(db::Database& company)
{
    // The lookup tables share the column name Nazev, so it gets a different name for t2, t3 and
    // t4; otherwise the outer query could not tell them apart. The outer joins keep a journal line
    // whose series, kind or column has no lookup row, with nulls in the looked-up columns.
    return u"select t1.*, t2."_s + db::quoteIdentifier(u"Nazev"_s) + u" as "_s +
           db::quoteIdentifier(u"NazevDoklRady"_s) + u", t3."_s + db::quoteIdentifier(u"Nazev"_s) + u" as "_s +
           db::quoteIdentifier(u"NazevDruhu"_s) + u", t4."_s + db::quoteIdentifier(u"Typ"_s) + u" as "_s +
           db::quoteIdentifier(u"Typ"_s) + u", t4."_s + db::quoteIdentifier(u"Nazev"_s) + u" as "_s +
           db::quoteIdentifier(u"NazevSloupce"_s) + u" from "_s + Table(company, u"CDENIK.DB"_s) +
           u" t1 left outer join "_s + Table(company, u"LDOKLADY.DB"_s) + u" t2 on (t1."_s +
           db::quoteIdentifier(u"DoklRada"_s) + u" = t2."_s + db::quoteIdentifier(u"Rada"_s) + u") left outer join "_s +
           Table(company, u"LDRUHY.DB"_s) + u" t3 on (t1."_s + db::quoteIdentifier(u"Druh"_s) + u" = t3."_s +
           db::quoteIdentifier(u"Druh"_s) + u") left outer join "_s + Table(company, u"LSLOUPCE.DB"_s) +
           u" t4 on (t1."_s + db::quoteIdentifier(u"Sloupec"_s) + u" = t4."_s + db::quoteIdentifier(u"Sloupec"_s) +
           u")"_s;
}

// The series of the journal window (its line in the description) and the
// record selection.
db::SqlBuilder SeriesAndSelection(TrppInfo& info, dataset::TDataSet* query)
{
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(u"fmCDenik"_s), series, info.Description, u"DoklRada"_s,
                            u"Dokladová řada %s "_s);
    // Kept in its own builder, so the series condition and the selection are joined by one combine
    // whether or not a series is chosen.
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    return db::SqlBuilder::combine(series, u"and"_s, selection);
}

// byDate switches both the two exclusions and the sort order; the select itself is the same for
// both reports.
bool PrepareJournalLines(TrppInfo& info, bool byDate)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    // Only query is tested, yet company is dereferenced below, so a non-null query has to come
    // with a valid database.
    if (!query)
        return false;
    db::SqlBuilder condition = SeriesAndSelection(info, query);
    if (byDate) {
        // The alias passed to both exclusions must match the name given to the derived table in
        // the from clause below.
        condition = db::SqlBuilder::combine(condition, u"and"_s, ColumnExclusion(CompanyKeepsDoubleEntryBooks(), "u"));
        condition = db::SqlBuilder::combine(condition, u"and"_s, OpeningBalanceExclusion(OverviewDruhPS(), "u"));
    }
    db::SqlBuilder q;
    q.raw(u"select * from ("_s + JournalLines(*company) + u") u"_s);
    q.where(condition);
    const QStringList order =
        byDate ? QStringList{u"KdyUcPripad"_s, u"Doklad"_s} : QStringList{u"Sloupec"_s, u"Druh"_s, u"KdyUcPripad"_s};
    QStringList terms;
    // Lines with a null sort value come first, instead of at a position that depends on the
    // database engine.
    for (const QString& o : order)
        terms << u"u."_s + db::quoteIdentifier(o) + u" nulls first"_s;
    q.raw(u" order by "_s + terms.join(u", "_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

// One part of the journal of primary documents: the document table with
// its partner and series, read as the derived table u; the expressions of
// the columns that differ between the parts.
struct TDocumentPart {
    // Also compared with CBANKAP.DB when the query is assembled, to decide whether that part needs
    // its extra join.
    QString Table;
    // Pasted into the inner select list just before its from clause, so a non-empty value has to
    // begin with a comma. The bank part uses it to add tH's Doklad.
    QString From;  // the joins after the table's alias tD
    // Complete SQL expressions for the outer select, already qualified with u where they name a
    // column.
    QString DoklRada, Doklad, Klic, TypDokladuS, Castka;
    // A bare column name, since it is used under two aliases: tD in the join to the series table
    // and u in the series condition.
    QString SeriesField;
};

// Returns an unfinished statement: the derived table's parenthesis is still open after the last
// join. The caller may append further joins on tD, then has to close it with ") u" before adding
// conditions.
db::SqlBuilder DocumentPart(db::Database& company, const TDocumentPart& p)
{
    // Text is cast to an explicit length so that the branches of the union agree on column types.
    // The lengths come from fixed reference tables, not from the part's own table.
    auto text = [](const QString& expr, int size) {
        return u"cast("_s + expr + u" as varchar("_s + QString::number(size) + u"))"_s;
    };
    auto field = [&](const QString& name) {
        return text(u"u."_s + db::quoteIdentifier(name), CompanyFieldSize(u"CPOKL"_s, name));
    };
    // The order must match names below, because the two lists are paired by position. Null amounts
    // count as zero: DPHz 21 with DPHs null gives a DPH of 21, not null.
    QStringList items = {
        u"u."_s + db::quoteIdentifier(u"KdyUcPripad"_s),
        text(p.DoklRada, CompanyFieldSize(u"CPOKL"_s, u"DoklRada"_s)),
        text(u"u."_s + db::quoteIdentifier(u"NazevDoklRady"_s), CompanyFieldSize(u"LDOKLADY"_s, u"Nazev"_s)),
        text(p.Doklad, CompanyFieldSize(u"CPOKL"_s, u"Doklad"_s)),
        u"cast("_s + p.Klic + u" as integer)"_s,
        field(u"DokladS"_s),
        text(p.TypDokladuS, CompanyFieldSize(u"CPZ"_s, u"TypDokladu"_s)),
        field(u"UcetMD"_s),
        field(u"UcetD"_s),
        field(u"Firma"_s),
        text(u"u."_s + db::quoteIdentifier(u"NazevFirmy"_s), CompanyFieldSize(u"LADRESY"_s, u"Nazev"_s)),
        field(u"Text"_s),
        field(u"VarSym"_s),
        field(u"SmerPlatby"_s),
        u"u."_s + db::quoteIdentifier(u"DatumDPH"_s),
        u"cast(coalesce("_s + p.Castka + u", 0) as double precision)"_s,
        u"cast(coalesce(u."_s + db::quoteIdentifier(u"DPHz"_s) + u", 0) + coalesce(u."_s +
            db::quoteIdentifier(u"DPHs"_s) + u", 0) as double precision)"_s,
        field(u"Druh"_s),
        field(u"Stredisko"_s),
        field(u"Vykon"_s),
        field(u"Zakazka"_s),
    };
    static const QStringList names = {
        u"KdyUcPripad"_s, u"DoklRada"_s,   u"NazevDoklRady"_s, u"Doklad"_s,        u"Klic"_s,  u"DokladS"_s,
        u"TypDokladuS"_s, u"UcetMD"_s,     u"UcetD"_s,         u"Firma"_s,         u"Nazev"_s, u"Text"_s,
        u"VarSym"_s,      u"SmerPlatby"_s, u"DatumDPH"_s,      u"CastkaVlastni"_s, u"DPH"_s,   u"Druh"_s,
        u"Stredisko"_s,   u"Vykon"_s,      u"Zakazka"_s,
    };
    // Adding a column means extending both lists at the same place; an extra item without a name
    // would index past the end of names.
    for (int i = 0; i < items.size(); ++i)
        items[i] += u" as "_s + db::quoteIdentifier(names.at(i));
    db::SqlBuilder q;
    // The partner and series joins are outer joins, so a document with no matching row stays in
    // the report with null names.
    q.raw(u"select "_s + items.join(u", "_s) + u" from (select tD.*, tA."_s + db::quoteIdentifier(u"Nazev"_s) +
          u" as "_s + db::quoteIdentifier(u"NazevFirmy"_s) + u", tR."_s + db::quoteIdentifier(u"Nazev"_s) + u" as "_s +
          db::quoteIdentifier(u"NazevDoklRady"_s) + p.From + u" from "_s + Table(company, p.Table) +
          u" tD left outer join "_s + Table(company, u"LADRESY.DB"_s) + u" tA on (tD."_s +
          db::quoteIdentifier(u"Firma"_s) + u" = tA."_s + db::quoteIdentifier(u"Firma"_s) + u") left outer join "_s +
          Table(company, u"LDOKLADY.DB"_s) + u" tR on (tD."_s + db::quoteIdentifier(p.SeriesField) + u" = tR."_s +
          db::quoteIdentifier(u"Rada"_s) + u")"_s);
    return q;
}

}  // namespace

bool PrepareJournalLinesByColumnReport(TrppInfo& info) { return PrepareJournalLines(info, false); }

bool PrepareJournalLinesByDateReport(TrppInfo& info) { return PrepareJournalLines(info, true); }

bool PreparePrimaryDocumentJournalReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    const TNavigSelection* navig = FindWindowNavig(u"fmCDenik"_s);
    // Stays null when nothing is selected, which inSeries reads as "no series condition".
    QString series;
    if (NavigHasSelection(navig)) {
        series = navig->SelectedValue();
        info.Description += u"\r\nDokladová řada %1 "_s.arg(series);
    }
    // The field is a parameter because the series is held in DoklSRada in CPZ.DB and in DoklRada
    // in the other parts. The value goes in through value(), apart from the raw SQL text.
    auto inSeries = [&series](const QString& field) {
        db::SqlBuilder b;
        if (!series.isNull())
            b.raw(u"(u."_s + db::quoteIdentifier(field) + u" = "_s).value(series).raw(u")"_s);
        return b;
    };
    auto col = [](const QString& field) { return u"u."_s + db::quoteIdentifier(field); };
    // Parts without a key of their own supply 0 as Klic, which keeps the integer column present in
    // each branch. The amount comes from CastkaVlastni for CPOKL.DB and from Castka for the next
    // two.
    std::vector<TDocumentPart> parts = {
        {u"CPOKL.DB"_s,
         {},
         col(u"DoklRada"_s),
         col(u"Doklad"_s),
         u"0"_s,
         col(u"TypDokladuS"_s),
         col(u"CastkaVlastni"_s),
         u"DoklRada"_s},
        {u"CINTDOKL.DB"_s,
         {},
         col(u"DoklRada"_s),
         col(u"Doklad"_s),
         u"0"_s,
         col(u"TypDokladuS"_s),
         col(u"Castka"_s),
         u"DoklRada"_s},
        // A bank item carries its statement's designation and its own key.
        {u"CBANKAP.DB"_s, u", tH."_s + db::quoteIdentifier(u"Doklad"_s) + u" as "_s + db::quoteIdentifier(u"Doklad"_s),
         col(u"DoklRada"_s), col(u"Doklad"_s), col(u"Klic"_s), col(u"TypDokladuS"_s), col(u"Castka"_s), u"DoklRada"_s},
    };
    // Here the DoklS columns stand in for the series and designation, so the outer Doklad and
    // DokladS both show u.DokladS.
    if (CompanyKeepsDoubleEntryBooks())
        parts.push_back({u"CPZ.DB"_s,
                         {},
                         col(u"DoklSRada"_s),
                         col(u"DokladS"_s),
                         u"0"_s,
                         col(u"TypDokladu"_s),
                         col(u"Celkem"_s),
                         u"DoklSRada"_s});
    db::SqlBuilder q;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TDocumentPart& p = parts[i];
        if (i)
            q.raw(u" union all "_s);
        db::SqlBuilder part = DocumentPart(*company, p);
        // Supplies the alias tH that this part's From already refers to. It must be added while
        // the derived table is still open, and it matches on both series and DoklCislo.
        if (p.Table == u"CBANKAP.DB"_s)
            part.raw(u" left outer join "_s + Table(*company, u"CBANKA.DB"_s) + u" tH on (tD."_s +
                     db::quoteIdentifier(u"DoklRada"_s) + u" = tH."_s + db::quoteIdentifier(u"DoklRada"_s) +
                     u") and (tD."_s + db::quoteIdentifier(u"DoklCislo"_s) + u" = tH."_s +
                     db::quoteIdentifier(u"DoklCislo"_s) + u")"_s);
        part.raw(u") u"_s);
        // The conditions are applied inside each branch, so they see the columns of u and not the
        // output names; the selection is therefore repeated once per part.
        part.where(db::SqlBuilder::combine(inSeries(p.SeriesField), u"and"_s, selection));
        q.append(part);
    }
    // Placed after the last branch, this sorts the whole union, so it has to use an output column
    // name without the alias u.
    q.raw(u" order by "_s + db::quoteIdentifier(u"Doklad"_s) + u" nulls first"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace pelorn::reports::cashjournal
