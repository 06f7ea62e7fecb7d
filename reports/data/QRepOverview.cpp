/*
 * Computes a one-row financial overview of a company as at a date and turns it into the dataset of
 * a report. PrepareFinancialOverview settles the date and the row selection, has
 * ComputeFinancialOverview run one sum per amount over receivables, cash and bank tables, then
 * stores the row in a work table and opens the report's query on it. The sums go through
 * TOverviewAmount, which adds the shared selection to the conditions passed in. Amounts travel as
 * whole hundredths and become decimals only when the row is written or an amount is asked for by
 * name.
 */
#include "reports/data/QRepOverview.h"

#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions in TFinancialOverview::Hundredths, in the order of the names in
// FinancialOverviewColumns; the two lists must be changed together. The order within a block
// matters as well: the computation fills pohPoSpl as pohCelkem + 1 and the receipts of the day as
// obrDPoklPrij (14) and the three places after it, so a value inserted in between would shift
// amounts into wrong columns.
enum TOverviewColumn : int {
    pohCelkem,
    pohPoSpl,
    pohSplBrzy,
    zavCelkem,
    zavPoSpl,
    zavSplBrzy,
    poklVyd,
    poklPrij,
    poklValVyd,
    poklValPrij,
    bankaVyd,
    bankaPrij,
    bankaDevVyd,
    bankaDevPrij,
    obrDPoklPrij,
    obrDFakPrij,
    obrDZFakPrij,
    obrDPFFakPrij,
    obrMPoklPrij,
    obrMFakPrij,
    obrMZFakPrij,
    obrMPFFakPrij,
    obrRPoklPrij,
    obrRFakPrij,
    obrRZFakPrij,
    obrRPFFakPrij,
};

// The company settings the overview needs: the own currency, the near-due
// days and the kind of cash entries that are opening balances.
struct TOverviewSettings {
    QString Mena;
    int BlizkaSplat = 0;
    QString DruhPS;
};

// One statement's pieces: the tables, the condition parts joined with "and".
class TOverviewAmount {
public:
    TOverviewAmount(db::Database& database, const db::SqlBuilder& selection) : m_db(database), m_selection(selection) {}

    // (alias.Field op ?) with the value bound.
    static db::SqlBuilder Cmp(const char* alias, const QString& field, const char* op, const QVariant& value)
    {
        // Alias and operator go into the text as they are, so they must be constants of the code;
        // the value is bound. The operator brings its own spaces.
        db::SqlBuilder b;
        b.raw(u"("_s + QLatin1String(alias) + u"."_s).ident(field).raw(QLatin1String(op)).value(value).raw(u")"_s);
        return b;
    }
    QString Table(const QString& name) { return db::quoteIdentifier(m_db.requireTable(name)); }
    QString Col(const char* alias, const QString& field) const
    {
        return QLatin1String(alias) + u"."_s + db::quoteIdentifier(field);
    }
    QString Sum(const char* alias, const QString& field) const
    {
        // A sum over no rows is null in SQL, and one null term would make a whole difference null;
        // with coalesce it counts as 0.
        return u"coalesce("_s + SqlHundredthsSum(m_db, Col(alias, field)) + u", 0)"_s;
    }

    // The hundredths of "select Expression from From where selection and
    // the parts".
    std::int64_t Run(const QString& expression, const QString& from, const std::vector<db::SqlBuilder>& parts)
    {
        // The same selection enters every statement, whether it reads CPZ, CPOKL or the bank
        // lines, so its fields must be known in each of them.
        db::SqlBuilder condition = m_selection;
        for (const db::SqlBuilder& p : parts)
            condition = db::SqlBuilder::combine(condition, u"and"_s, p);
        db::SqlBuilder q;
        q.raw(u"select "_s + expression + u" from "_s + from);
        q.where(condition);
        return m_db.scalar(q).toLongLong();
    }

private:
    db::Database& m_db;
    db::SqlBuilder m_selection;
};

TOverviewSettings ReadOverviewSettings(db::Database& company)
{
    TOverviewSettings s;
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"Mena"_s, u"BlizkaSplat"_s, u"DruhPS"_s}).raw(u" from "_s);
    q.ident(company.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = company.prepare(q);
    // Without a settings row the defaults stand: no currency, zero near-due days and no
    // opening-balance kind.
    if (st.next()) {
        s.Mena = st.text(0);
        s.BlizkaSplat = st.isNull(1) ? 0 : st.value(1).toInt();
        s.DruhPS = st.text(2);
    }
    return s;
}

// A bound of a period: none for Null and for the stored zero date (at or
// before 30.12.1899).
QDate PeriodBound(const db::Statement& st, int column)
{
    const QDate date = st.isNull(column) ? QDate() : st.date(column);
    return date.isValid() && date > QDate(1899, 12, 30) ? date : QDate();
}

// Not cancelled: a blank flag counts as not cancelled.
db::SqlBuilder OverviewNotCancelled()
{
    db::SqlBuilder b;
    b.raw(u"(coalesce(t1."_s).ident(u"Stornovano"_s).raw(u", "_s).value(false).raw(u") = "_s).value(false).raw(u")"_s);
    return b;
}

// Not paid or paid in part.
db::SqlBuilder OverviewOpen()
{
    return db::SqlBuilder::combine(TOverviewAmount::Cmp("t1", u"StavUhrad"_s, " = ", u"N"_s), u"or"_s,
                                   TOverviewAmount::Cmp("t1", u"StavUhrad"_s, " = ", u"C"_s));
}

// A non-empty currency of the series other than the company's own.
db::SqlBuilder OverviewForeignSeries(const QString& ownCurrency)
{
    // A row whose series is not found by the outer join has a null currency; both comparisons are
    // then unknown and the row is left out.
    db::SqlBuilder notEmpty;
    notEmpty.raw(u"(tD."_s).ident(u"Mena"_s).raw(u" <> '')"_s);
    return db::SqlBuilder::combine(TOverviewAmount::Cmp("tD", u"Mena"_s, " <> ", ownCurrency), u"and"_s, notEmpty);
}

// The accounting date from First to Last.
db::SqlBuilder OverviewPeriod(const QDate& first, const QDate& last)
{
    if (first == last)
        return TOverviewAmount::Cmp("t1", u"KdyUcPripad"_s, " = ", last);
    return db::SqlBuilder::combine(TOverviewAmount::Cmp("t1", u"KdyUcPripad"_s, " >= ", first), u"and"_s,
                                   TOverviewAmount::Cmp("t1", u"KdyUcPripad"_s, " <= ", last));
}

}  // namespace

const QStringList& FinancialOverviewColumns()
{
    static const QStringList columns = {
        u"pohCelkem"_s,     u"pohPoSpl"_s,      u"pohSplBrzy"_s,    u"zavCelkem"_s,    u"zavPoSpl"_s,
        u"zavSplBrzy"_s,    u"poklVyd"_s,       u"poklPrij"_s,      u"poklValVyd"_s,   u"poklValPrij"_s,
        u"bankaVyd"_s,      u"bankaPrij"_s,     u"bankaDevVyd"_s,   u"bankaDevPrij"_s, u"obrDPoklPrij"_s,
        u"obrDFakPrij"_s,   u"obrDZFakPrij"_s,  u"obrDPFFakPrij"_s, u"obrMPoklPrij"_s, u"obrMFakPrij"_s,
        u"obrMZFakPrij"_s,  u"obrMPFFakPrij"_s, u"obrRPoklPrij"_s,  u"obrRFakPrij"_s,  u"obrRZFakPrij"_s,
        u"obrRPFFakPrij"_s,
    };
    return columns;
}

double TFinancialOverview::Amount(const QString& column) const
{
    // The search is case-sensitive; an unknown name gives -1 and so 0 instead of an index out of
    // range. A stored 12345 reads as 123.45.
    const qsizetype i = FinancialOverviewColumns().indexOf(column);
    return i < 0 ? 0.0 : double(Hundredths[std::size_t(i)]) / 100.0;
}

QString DaysText(int days)
{
    if (days == 1)
        return u"1 den"_s;
    if (days >= 2 && days <= 4)
        return QString::number(days) + u" dny"_s;
    return QString::number(days) + u" dnů"_s;
}

// Fills the amounts with 26 separate sums over the same selection. The table expressions use t1
// for the summed rows, tD for the series and tB for the bank statement, because the condition
// builders above name t1 and tD literally.
TFinancialOverview ComputeFinancialOverview(db::Database& company, const QDate& date, const db::SqlBuilder& selection,
                                            bool doubleEntry)
{
    TFinancialOverview r;
    r.Date = date;
    const TOverviewSettings settings = ReadOverviewSettings(company);
    r.NearDueDays = settings.BlizkaSplat;
    auto& h = r.Hundredths;
    TOverviewAmount a(company, selection);

    const QString cpz = a.Table(u"CPZ.DB"_s) + u" t1"_s;
    const QString cpokl = a.Table(u"CPOKL.DB"_s) + u" t1"_s;
    const QString seriesOfCash = u" left outer join "_s + a.Table(u"LDOKLADY.DB"_s) + u" tD on (t1."_s +
                                 db::quoteIdentifier(u"DoklRada"_s) + u" = tD."_s + db::quoteIdentifier(u"Rada"_s) +
                                 u")"_s;
    // The amounts lie on the statement lines (t1), while the series is looked up through the
    // statement (tB), so seriesOfBank can only follow this join. Each join must find at most one
    // row for a line; a second match would count its amount twice.
    const QString bank = a.Table(u"CBANKAP.DB"_s) + u" t1 left outer join "_s + a.Table(u"CBANKA.DB"_s) +
                         u" tB on (t1."_s + db::quoteIdentifier(u"DoklRada"_s) + u" = tB."_s +
                         db::quoteIdentifier(u"DoklRada"_s) + u") and (t1."_s + db::quoteIdentifier(u"DoklCislo"_s) +
                         u" = tB."_s + db::quoteIdentifier(u"DoklCislo"_s) + u")"_s;
    const QString seriesOfBank = u" left outer join "_s + a.Table(u"LDOKLADY.DB"_s) + u" tD on (tB."_s +
                                 db::quoteIdentifier(u"DoklRada"_s) + u" = tD."_s + db::quoteIdentifier(u"Rada"_s) +
                                 u")"_s;

    // What remains to be paid: total less advances less payments. A document of 1000.00 with
    // 200.00 in advances and 300.00 paid adds 50000 hundredths.
    const QString open = a.Sum("t1", u"CelkemVlastni"_s) + u" - "_s + a.Sum("t1", u"ZalohyVlastni"_s) + u" - "_s +
                         a.Sum("t1", u"UhrazVlastni"_s);
    const QString lessAdvances = a.Sum("t1", u"CelkemVlastni"_s) + u" - "_s + a.Sum("t1", u"ZalohyVlastni"_s);
    const QString cash = a.Sum("t1", u"CastkaVlastni"_s);
    const QDate soon = date.addDays(settings.BlizkaSplat);

    // Open receivables (P) and payables (V): all, due on or before the date,
    // due from the date to the near-due date.
    const std::pair<const char*, int> directions[] = {{"P", pohCelkem}, {"V", zavCelkem}};
    // Each direction fills three neighbouring amounts from its first index. The ranges overlap on
    // the date: as at 10 May with 14 days, a document due on 3 May counts in the second amount,
    // one due on 20 May in the third, and one due on 10 May in both, so the two must not be added
    // up. Documents without a due date count only in the first.
    for (const auto& [smer, first] : directions) {
        const db::SqlBuilder dir = TOverviewAmount::Cmp("t1", u"SmerPlatby"_s, " = ", QString::fromLatin1(smer));
        h[first] = a.Run(open, cpz, {dir, OverviewNotCancelled(), OverviewOpen()});
        h[first + 1] = a.Run(
            open, cpz,
            {dir, TOverviewAmount::Cmp("t1", u"DatumSpl"_s, " <= ", date), OverviewNotCancelled(), OverviewOpen()});
        h[first + 2] =
            a.Run(open, cpz,
                  {dir, TOverviewAmount::Cmp("t1", u"DatumSpl"_s, " >= ", date),
                   TOverviewAmount::Cmp("t1", u"DatumSpl"_s, " <= ", soon), OverviewNotCancelled(), OverviewOpen()});
    }

    // Cash and bank, all series and the series of foreign currencies.
    const db::SqlBuilder out = TOverviewAmount::Cmp("t1", u"SmerPlatby"_s, " = ", u"V"_s);
    const db::SqlBuilder in = TOverviewAmount::Cmp("t1", u"SmerPlatby"_s, " = ", u"P"_s);
    h[poklVyd] = a.Run(cash, cpokl, {out});
    h[poklPrij] = a.Run(cash, cpokl, {in});
    // The series is joined only where its currency is tested. The foreign amounts are parts of the
    // two above, not additions to them.
    h[poklValVyd] = a.Run(cash, cpokl + seriesOfCash, {out, OverviewForeignSeries(settings.Mena)});
    h[poklValPrij] = a.Run(cash, cpokl + seriesOfCash, {in, OverviewForeignSeries(settings.Mena)});
    h[bankaVyd] = a.Run(cash, bank, {out});
    h[bankaPrij] = a.Run(cash, bank, {in});
    h[bankaDevVyd] = a.Run(cash, bank + seriesOfBank, {out, OverviewForeignSeries(settings.Mena)});
    h[bankaDevPrij] = a.Run(cash, bank + seriesOfBank, {in, OverviewForeignSeries(settings.Mena)});

    // Cash receipts that pay no receivable, of other kinds than the opening
    // balances, and for single-entry books outside the transit columns.
    db::SqlBuilder receipts = in;
    {
        db::SqlBuilder kind;
        // A null kind is read as blank, and the second branch keeps blank kinds even when the
        // company has set no opening-balance kind; the first comparison alone would then drop
        // them.
        kind.raw(u"((coalesce(t1."_s).ident(u"Druh"_s).raw(u", '') <> "_s).value(settings.DruhPS);
        kind.raw(u") or (coalesce(t1."_s).ident(u"Druh"_s).raw(u", '') = ''))"_s);
        receipts = db::SqlBuilder::combine(receipts, u"and"_s, kind);
    }
    QString cashFrom = cpokl;
    if (!doubleEntry) {
        cashFrom += u" left outer join "_s + a.Table(u"LSLOUPCE.DB"_s) + u" tS on (t1."_s +
                    db::quoteIdentifier(u"Sloupec"_s) + u" = tS."_s + db::quoteIdentifier(u"Sloupec"_s) + u")"_s;
        db::SqlBuilder column;
        // A receipt whose column is not found in LSLOUPCE has a null type; coalesce makes it
        // differ from X, so the receipt stays counted.
        column.raw(u"(coalesce(tS."_s).ident(u"Typ"_s).raw(u", '') <> "_s).value(u"X"_s).raw(u")"_s);
        receipts = db::SqlBuilder::combine(receipts, u"and"_s, column);
    }
    {
        db::SqlBuilder notPaying;
        // A receipt is left out when its DokladS occurs in any row of CPZ: the subquery tests
        // neither direction, cancellation nor the selection. A null DokladS matches nothing, so
        // such a receipt counts.
        notPaying.raw(u"not exists (select tF."_s).ident(u"DokladS"_s).raw(u" from "_s + a.Table(u"CPZ.DB"_s));
        notPaying.raw(u" tF where t1."_s).ident(u"DokladS"_s).raw(u" = tF."_s).ident(u"DokladS"_s).raw(u")"_s);
        receipts = db::SqlBuilder::combine(receipts, u"and"_s, notPaying);
    }

    // Receipts of the day, of the month and of the year up to the date.
    const std::pair<QDate, int> periods[] = {
        {date, obrDPoklPrij},
        {QDate(date.year(), date.month(), 1), obrMPoklPrij},
        {QDate(date.year(), 1, 1), obrRPoklPrij},
    };
    const db::SqlBuilder notCancelled = OverviewNotCancelled();
    // As at 15 March the three passes start on 15 March, 1 March and 1 January and all end on 15
    // March, so the year contains the month and the month contains the day.
    for (const auto& [first, column] : periods) {
        const db::SqlBuilder period = OverviewPeriod(first, date);
        h[column] = a.Run(cash, cashFrom, {period, receipts});
        // Documents of every type, with payments left out of account; the amounts of types Z and P
        // that follow are parts of this one.
        h[column + 1] = a.Run(lessAdvances, cpz, {period, in, notCancelled});
        h[column + 2] = a.Run(lessAdvances, cpz,
                              {period, in, TOverviewAmount::Cmp("t1", u"TypDokladu"_s, " = ", u"Z"_s), notCancelled});
        h[column + 3] = a.Run(lessAdvances, cpz,
                              {period, in, TOverviewAmount::Cmp("t1", u"TypDokladu"_s, " = ", u"P"_s), notCancelled});
    }
    return r;
}

QDate FinancialOverviewDefaultDate(db::Database& company, const QDate& today)
{
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList(
            {u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s, u"ZdanovaciObdobiOd"_s, u"ZdanovaciObdobiDo"_s})
        .raw(u" from "_s)
        .ident(company.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = company.prepare(q);
    if (!st.next())
        return today;
    QDate from = PeriodBound(st, 0);
    QDate to = PeriodBound(st, 1);
    // One set bound is enough to keep the processed period; the taxable period replaces it only as
    // a whole, so bounds of the two are not mixed.
    if (!from.isValid() && !to.isValid()) {
        from = PeriodBound(st, 2);
        to = PeriodBound(st, 3);
    }
    // With a period of 1.1.2023 to 31.12.2023, today 5.3.2024 gives 31.12.2023 and today
    // 20.12.2022 gives 1.1.2023. A missing bound leaves its side open.
    if (to.isValid() && today > to)
        return to;
    if (from.isValid() && today < from)
        return from;
    return today;
}

// Answers false when no company database is found or the query cannot be created or opened;
// info.DataSet is set only after the query has opened. info.Report must not be null.
bool PrepareFinancialOverview(TrppInfo& info)
{
    TReportRec& report = *info.Report;
    TReportRunState& run = report.Run();
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    db::Database& work = ReportWorkDatabase();
    const QDate date =
        info.DateTo.isValid() ? info.DateTo : FinancialOverviewDefaultDate(*company, QDate::currentDate());
    const QString name = run.SourceName.isEmpty() ? u"Prehled"_s : run.SourceName;
    TAuxQuery* query = CreateReportQuery(name, report, work);
    if (!query)
        return false;
    info.Description = u"Všechny záznamy\r\nk "_s + CzechDateText(date);
    db::SqlBuilder selection;
    // Has to come before the computation, which restricts every sum by this condition.
    ApplyReportSelection(info, query, selection);
    const TFinancialOverview overview =
        ComputeFinancialOverview(*company, date, selection, CompanyKeepsDoubleEntryBooks());

    const QString table = NewWorkTableName(u"Prehled"_s);
    std::vector<db::FieldDef> columns;
    for (const QString& c : FinancialOverviewColumns())
        columns.push_back({c, db::FieldType::Money, 1});
    columns.push_back({u"DatumDo"_s, db::FieldType::Date, 1});
    columns.push_back({u"dnyBlizSpl"_s, db::FieldType::String, 10});
    CreateWorkTable(work, table, columns);
    // Column definitions, names and values share one order: the 26 amounts, the date, the text of
    // the near-due days. A column added to one needs its counterpart in the others.
    QStringList fields = FinancialOverviewColumns();
    fields << u"DatumDo"_s << u"dnyBlizSpl"_s;
    QVariantList values;
    for (std::int64_t v : overview.Hundredths)
        values << double(v) / 100.0;
    values << date << DaysText(overview.NearDueDays);
    auto tx = work.begin();
    work.exec(db::SqlBuilder::insert(table, fields, values));
    tx.commit();

    query->SetSQL(u"select * from "_s + db::quoteIdentifier(table));
    if (!query->OpenChecked())
        return false;
    info.DataSet = query;
    info.DataSetNames << name;
    report.CopyFieldFormats(*query);
    if (TemplateHooks().LogoAndLabels)
        run.AfterLoadHook = TemplateHooks().LogoAndLabels;
    return true;
}

}  // namespace pelorn::reports
