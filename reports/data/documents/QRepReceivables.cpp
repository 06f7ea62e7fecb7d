/*
 * Prepares the listings of receivables and payables held in CPZ. Most reports query the company's
 * table directly: PreparePZListing supplies the joins, series, selection and order, and each
 * report adds its own condition. The reports to a date instead copy the selected documents into a
 * work table, recompute their payments up to the answered date and list that copy, so CPZ itself
 * is not changed. Both paths share the definition of an open document. A title caption is set only
 * after the query has opened.
 */
#include "reports/data/documents/QRepReceivables.h"

#include "data/tables/MakeTables.h"
#include "documents/data/QCTurnovers.h"
#include "foundation/FDBTable.h"
#include "foundation/FDateUtils.h"
#include "foundation/FRecordLocate.h"
#include "foundation/FRounding.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <QHash>
#include <QStringList>

#include <cstdint>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

// Setter and reader share this one function object through the returned reference. It is empty
// until SetReceivablesToday fills it.
std::function<QDate()>& TodaySource()
{
    static std::function<QDate()> source;
    return source;
}

// (Field Op value), the value bound.
db::SqlBuilder Compare(const QString& field, const char* op, const QVariant& value)
{
    // The parentheses let the result be combined with "and" or "or" without changing its meaning.
    // The operator goes into the text as it is, so it has to be a literal from the code; the field
    // is quoted and the value is bound.
    db::SqlBuilder b(u"("_s);
    b.ident(field).raw(u" "_s + QLatin1String(op) + u" "_s).value(value).raw(u")"_s);
    return b;
}

// Callers also pass builders that may be empty, such as a period without bounds, and rely on
// combine to cope with a side that has no text.
db::SqlBuilder And(const db::SqlBuilder& a, const db::SqlBuilder& b) { return db::SqlBuilder::combine(a, u"and"_s, b); }

// Unpaid or partly paid, not cancelled, not marked settled.
db::SqlBuilder OpenDocument()
{
    // The two states need parentheses of their own: "and" binds tighter than "or", so without them
    // the flag tests would apply to state C alone.
    db::SqlBuilder state(u"("_s);
    state.append(Compare(u"StavUhrad"_s, "=", u"N"_s)).raw(u" or "_s).append(Compare(u"StavUhrad"_s, "=", u"C"_s));
    state.raw(u")"_s);
    return And(And(state, FlagNotSet(u"Stornovano"_s)), FlagNotSet(u"UhrazenoVse"_s));
}

// The days of LFIRMA's BlizkaSplat; 0 when unset.
int DueSoonDays(db::Database& company)
{
    db::SqlBuilder q(u"select "_s);
    q.ident(u"BlizkaSplat"_s).raw(u" from "_s).ident(company.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = company.prepare(q);
    // The value comes from the first row; a missing row and a null both give 0, which narrows the
    // due-soon listing to documents due today.
    return st.next() && !st.isNull(0) ? st.integer(0) : 0;
}

// The tables a listing reads: CPZ t1, joined by the given pieces.
struct TJoin {
    const char* Table;
    const char* Alias;
    const char* Field;  // of CPZ
    const char* Key;    // of the joined table
};
// Aliases must differ within one query. The partner table is t2 when it is joined alone and t3
// when the series table already holds t2.
const TJoin kSeries{"LDOKLADY.DB", "t2", "DoklSRada", "Rada"};
const TJoin kPartner{"LADRESY.DB", "t2", "Firma", "Firma"};
const TJoin kPartnerAfterSeries{"LADRESY.DB", "t3", "Firma", "Firma"};

// Outer joins keep documents whose series or partner has no row in the joined table. An empty list
// of joins reads CPZ alone.
db::SqlBuilder FromPZ(db::Database& company, std::initializer_list<TJoin> joins)
{
    db::SqlBuilder q(u"select * from "_s);
    q.ident(company.requireTable(u"CPZ.DB"_s)).raw(u" t1"_s);
    for (const TJoin& j : joins) {
        q.raw(u" left outer join "_s).ident(company.requireTable(QString::fromLatin1(j.Table)));
        q.raw(u" "_s + QLatin1String(j.Alias) + u" on (t1."_s).ident(QString::fromLatin1(j.Field));
        q.raw(u" = "_s + QLatin1String(j.Alias) + u"."_s).ident(QString::fromLatin1(j.Key)).raw(u")"_s);
    }
    return q;
}

// The fields are tied to t1 because a joined table can repeat a name: Firma is in both CPZ and
// LADRESY, and a bare name would be ambiguous. An empty list gives no order clause at all.
QString OrderByT1(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << u"t1."_s + db::quoteIdentifier(f);
    return quoted.isEmpty() ? QString() : u" order by "_s + quoted.join(u", "_s);
}

// The common steps: the query, the selection and the window's series, the
// report's own condition after them, the order.
bool PreparePZListing(TrppInfo& info, const QString& name, std::initializer_list<TJoin> joins,
                      const std::function<db::SqlBuilder(db::Database&)>& own, const QStringList& order,
                      bool asWindow = false)
{
    const auto [company, query] = StartReportQuery(info, name, false);
    if (!query)
        return false;
    db::SqlBuilder condition = WindowSeriesAndSelection(info, query, u"fmCPZ"_s, u"DoklSRada"_s);
    // The report's own condition is requested only now because it may need the opened company
    // database, for instance to read the due-soon days.
    if (own)
        condition = And(condition, own(*company));
    db::SqlBuilder q = FromPZ(*company, joins);
    // With asWindow set, the order comes from the window's table taPZ and the order argument is
    // ignored.
    q.where(condition).raw(asWindow ? OrderAsWindowTable(u"taPZ"_s, "t1") : OrderByT1(order));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareAging(TrppInfo& info, bool overdue)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    const db::SqlBuilder condition =
        And(WindowSeriesAndSelection(info, query, u"fmCPZ"_s, u"DoklSRada"_s), OpenDocument());
    // One pass over the documents: each takes the group whose bounds hold
    // its due date (the groups do not overlap); one with none is left out.
    db::SqlBuilder q(u"select * from (select cast(case"_s);
    // The case expression returns the number of the first group whose two comparisons both hold. A
    // document without a due date satisfies no comparison, so its group is null and the outer
    // condition drops it. The outer select is needed because a where clause cannot use a column
    // computed in its own select list.
    for (const TAgingGroup& g : AgingGroups(ReceivablesToday(), overdue)) {
        q.raw(u" when "_s).append(And(Compare(u"DatumSpl"_s, g.Op1, g.Date1), Compare(u"DatumSpl"_s, g.Op2, g.Date2)));
        q.raw(u" then "_s).value(g.GrSplat);
    }
    // The group numbers are bound values, so the cast fixes the column's type as integer and the
    // groups sort as numbers, with -999 before -7.
    q.raw(u" end as integer) as "_s).ident(u"GrSplat"_s);
    q.raw(u", tp.* from "_s).ident(company->requireTable(u"CPZ.DB"_s)).raw(u" tp"_s).where(condition);
    q.raw(u") tg where "_s).ident(u"GrSplat"_s).raw(u" is not null order by "_s).ident(u"GrSplat"_s);
    q.raw(u", "_s).ident(u"DatumSpl"_s);
    if (!OpenCashJournalReportQuery(info, *query, q))
        return false;
    SetPZTitleLabel(info);
    return true;
}

}  // namespace

// Each group has two comparisons that must both hold. A group with one day or with a single open
// bound repeats the same comparison in both places, so PrepareAging can treat all groups alike.
// Neighbouring bounds lie one day apart; changing one without its neighbour opens a gap, whose
// documents vanish from the report, or an overlap, where the earlier group in the list wins.
std::vector<TAgingGroup> AgingGroups(const QDate& today, bool overdue)
{
    const QDate yearAhead = IncDays(IncYears(today, 1), 1);
    std::vector<TAgingGroup> groups;
    if (overdue) {
        const QDate yearAgo = IncDays(IncYears(today, -1), -1);
        // For 15 March 2024, group -1 is 14 March, group -7 runs from 8 to 13 March, group -30
        // from 15 February to 7 March, and group -60 from 15 January to 14 February. Group -999
        // takes everything up to 14 March 2023.
        groups = {
            {-999, "<=", yearAgo, "<=", yearAgo},
            {-365, "<=", IncDays(IncMonths(today, -6), -1), ">=", IncYears(today, -1)},
            {-180, "<=", IncDays(IncMonths(today, -3), -1), ">=", IncMonths(today, -6)},
            {-90, "<=", IncDays(IncMonths(today, -2), -1), ">=", IncMonths(today, -3)},
            {-60, "<=", IncDays(IncMonths(today, -1), -1), ">=", IncMonths(today, -2)},
            {-30, "<=", IncDays(today, -8), ">=", IncMonths(today, -1)},
            {-7, "<=", IncDays(today, -2), ">=", IncDays(today, -7)},
            {-1, "=", IncDays(today, -1), "=", IncDays(today, -1)},
        };
    } else {
        // Here all documents due before today share the single group 0.
        groups = {{0, "<", today, "<", today}};
    }
    // These groups serve both reports. For 15 March 2024, group 1 is that day, group 7 runs from
    // 16 to 22 March, group 30 from 23 March to 15 April, and group 60 from 16 April to 15 May.
    // Group 999 starts on 16 March 2025.
    const std::vector<TAgingGroup> ahead = {
        {1, ">=", today, "<=", today},
        {7, ">=", IncDays(today, 1), "<=", IncDays(today, 7)},
        {30, ">=", IncDays(today, 8), "<=", IncMonths(today, 1)},
        {60, ">=", IncDays(IncMonths(today, 1), 1), "<=", IncMonths(today, 2)},
        {90, ">=", IncDays(IncMonths(today, 2), 1), "<=", IncMonths(today, 3)},
        {180, ">=", IncDays(IncMonths(today, 3), 1), "<=", IncMonths(today, 6)},
        {365, ">=", IncDays(IncMonths(today, 6), 1), "<=", IncYears(today, 1)},
        {999, ">=", yearAhead, ">=", yearAhead},
    };
    groups.insert(groups.end(), ahead.begin(), ahead.end());
    return groups;
}

bool PreparePZDueAgingReport(TrppInfo& info) { return PrepareAging(info, false); }

bool PreparePZAgingReport(TrppInfo& info) { return PrepareAging(info, true); }

// Replaces the source of today's date for all later calls in the process. Passing an empty
// function brings back the system date.
void SetReceivablesToday(std::function<QDate()> today) { TodaySource() = std::move(today); }

QDate ReceivablesToday() { return TodaySource() ? TodaySource()() : QDate::currentDate(); }

// The report title chooses the condition. It is searched in lower case for a phrase, and the first
// phrase found decides. A title with none of them gives an empty condition, so the listing is
// limited by series and selection alone.
db::SqlBuilder PZStateCondition(const QString& title, const QDate& today, int dueSoonDays)
{
    const QString t = title.toLower();
    if (t.contains(u"neuhrazené"_s))
        return OpenDocument();
    if (t.contains(u"po splatnosti"_s))
        return And(OpenDocument(), Compare(u"DatumSpl"_s, "<=", today));
    // Both ends are included. With today 10 March and 14 days, due dates from 10 to 24 March
    // match.
    if (t.contains(u"splatné brzy"_s))
        return And(OpenDocument(),
                   And(Compare(u"DatumSpl"_s, ">=", today), Compare(u"DatumSpl"_s, "<=", IncDays(today, dueSoonDays))));
    return {};
}

// The title must match exactly here, including upper and lower case, while PZStateCondition
// accepts the phrase anywhere in it. Any other title gives an empty caption. For a household
// "Neuhrazené" becomes "Nezaplacené plánované příjmy a výdaje"; the base is lowered because it no
// longer begins the caption.
QString PZTitleCaption(const QString& title, bool household)
{
    const QString base = household ? u"Plánované příjmy a výdaje"_s : u"Pohledávky a závazky"_s;
    if (title == u"Neuhrazené"_s)
        return u"Nezaplacené "_s + base.toLower();
    if (title == u"Po splatnosti"_s)
        return base + u" po splatnosti"_s;
    if (title == u"Splatné brzy"_s)
        return base + u" splatné brzy"_s;
    return {};
}

namespace {

// An empty caption adds no entry, so nothing is set for the label NazevSestavy. The report object
// must exist.
void SetTitleLabel(TrppInfo& info, const QString& caption)
{
    if (!caption.isEmpty())
        info.Report->Run().LabelCaptions.emplace_back(u"NazevSestavy"_s, caption);
}

// The caption of a company's books, none for a company of another kind.
void SetBooksTitleLabel(TrppInfo& info, const QString& books, const QString& household)
{
    // The frame's logo and labels are not set on these templates.
    info.Report->Run().AfterLoadHook = nullptr;
    const QString kind = CompanyBookKind();
    SetTitleLabel(info, kind == u"H"_s ? household : kind.isEmpty() ? QString() : books);
}

// Opened: the title's caption given to the run.
bool Titled(TrppInfo& info, bool opened, void (*hook)(TrppInfo&))
{
    // The listing is prepared while the arguments are evaluated, so the hook runs after it and is
    // skipped when the preparation failed or was cancelled.
    if (opened)
        hook(info);
    return opened;
}

}  // namespace

void SetPZTitleLabel(TrppInfo& info)
{
    SetTitleLabel(info, PZTitleCaption(info.Report->GetTitle(), CompanyBookKind() == u"H"_s));
}

void SetPrijVydPTitleLabel(TrppInfo& info)
{
    SetBooksTitleLabel(info, u"Plánované pohledávky a závazky"_s, u"Plánované příjmy a výdaje"_s);
}

void SetPrijVydSTitleLabel(TrppInfo& info)
{
    SetBooksTitleLabel(info, u"Stav pohledávek a závazků"_s, u"Stav příjmů a výdajů"_s);
}

// Sorts by currency first, then as the window taPZ is currently sorted, then by date of issue.
// With the index "Firma;DatumSpl" the result is Mena, Firma, DatumSpl, KdyVystaveno; without the
// window it is Mena, KdyVystaveno.
QStringList PZStateOrder()
{
    QStringList order{u"Mena"_s};
    if (TFTable* window = FindTableByName(u"taPZ"_s))
        for (const QString& f : ActiveIndexFields(*window).split(u';', Qt::SkipEmptyParts))
            order << f.trimmed();
    order << u"KdyVystaveno"_s;
    return order;
}

bool PreparePZStateReport(TrppInfo& info)
{
    const QString title = info.Report->GetTitle();
    return Titled(info,
                  PreparePZListing(
                      info, {}, {},
                      [&title](db::Database& company) {
                          // The title is captured by reference, which holds because
                          // PreparePZListing calls this function before it returns. LFIRMA is read
                          // for the number of days whatever the title says.
                          return PZStateCondition(title, ReceivablesToday(), DueSoonDays(company));
                      },
                      PZStateOrder()),
                  SetPZTitleLabel);
}

bool PreparePZOverdueReceivablesReport(TrppInfo& info)
{
    return PreparePZListing(info, {}, {kPartner},
                            [](db::Database&) {
                                // The comparison is strict, so a document due today is not listed
                                // as overdue.
                                return And(And(OpenDocument(), Compare(u"DatumSpl"_s, "<", ReceivablesToday())),
                                           Compare(u"SmerPlatby"_s, "=", u"P"_s));
                            },
                            {u"Firma"_s, u"KdyVystaveno"_s});
}

// Differs from the list by partner only in the order; the selection and the two joins are the
// same.
bool PreparePZPartnerListByDateReport(TrppInfo& info)
{
    return PreparePZListing(info, {}, {kSeries, kPartnerAfterSeries}, {}, {u"KdyVystaveno"_s, u"DokladS"_s});
}

bool PreparePZPartnerListByPartnerReport(TrppInfo& info)
{
    return PreparePZListing(info, {}, {kSeries, kPartnerAfterSeries}, {},
                            {u"Firma"_s, u"KdyVystaveno"_s, u"DokladS"_s});
}

bool PreparePrijVydPReport(TrppInfo& info)
{
    // Not settled in either currency: compared in whole hundredths.
    return Titled(
        info,
        PreparePZListing(info, u"PrijVydP"_s, {},
                         [](db::Database& company) {
                             // Missing amounts count as 0, and comparing hundredths keeps tiny
                             // differences of stored fractions from making equal amounts look
                             // different. Both pairs have to differ: a document with Uhrazeno
                             // equal to Celkem is left out even if UhrazVlastni is 2500.00 and
                             // CelkemVlastni 2510.00.
                             const auto differs = [&company](const char* a, const char* b) {
                                 const auto cents = [&company](const char* f) {
                                     return SqlHundredths(
                                         company,
                                         u"coalesce("_s + db::quoteIdentifier(QString::fromLatin1(f)) + u", 0)"_s);
                                 };
                                 return db::SqlBuilder(u"("_s + cents(a) + u" <> "_s + cents(b) + u")"_s);
                             };
                             return And(FlagNotSet(u"UhrazenoVse"_s),
                                        And(differs("Uhrazeno", "Celkem"), differs("UhrazVlastni", "CelkemVlastni")));
                         },
                         {u"DatumSpl"_s, u"DokladS"_s}),
        SetPrijVydPTitleLabel);
}

bool PreparePrijVydSByDirectionReport(TrppInfo& info)
{
    return Titled(info,
                  PreparePZListing(info, u"PrijVydS"_s, {kPartner}, {}, {u"SmerPlatby"_s, u"DatumSpl"_s, u"DokladS"_s}),
                  SetPrijVydSTitleLabel);
}

bool PreparePrijVydSByPartnerReport(TrppInfo& info)
{
    return Titled(info,
                  PreparePZListing(info, u"PrijVydS"_s, {kPartner}, {},
                                   {u"Firma"_s, u"SmerPlatby"_s, u"DatumSpl"_s, u"DokladS"_s}),
                  SetPrijVydSTitleLabel);
}

bool PreparePZSeriesListBySeriesReport(TrppInfo& info)
{
    return PreparePZListing(info, {}, {kSeries}, {}, {u"DoklSRada"_s, u"KdyVystaveno"_s, u"DoklSCislo"_s});
}

bool PreparePZSeriesListByPartnerReport(TrppInfo& info)
{
    return PreparePZListing(info, {}, {kSeries}, {}, {u"Firma"_s, u"DoklSRada"_s, u"KdyVystaveno"_s, u"DoklSCislo"_s});
}

// The order list is empty because the last argument takes the sort order from the window.
bool PreparePZListReport(TrppInfo& info) { return PreparePZListing(info, {}, {kSeries}, {}, {}, true); }

namespace {

// The date is asked before the query is started, so a cancelled question leaves nothing prepared.
// The date limits the day of issue only; whether a document is open is judged by its present
// state. The reports to a date recompute that state instead.
bool PreparePZOpenByDate(TrppInfo& info, const QString& direction)
{
    QDateTime date;
    if (!AskReportDate(u"Zadejte datum"_s, date))
        return false;
    db::SqlBuilder issued;
    // An answer without a valid date leaves the condition empty, and documents of any issue date
    // are listed.
    if (date.isValid() && date.date().isValid())
        issued = Compare(u"KdyVystaveno"_s, "<=", date.date());
    return PreparePZListing(
        info, {}, {kPartner},
        [&](db::Database&) { return And(And(OpenDocument(), Compare(u"SmerPlatby"_s, "=", direction)), issued); },
        {u"Firma"_s, u"KdyVystaveno"_s});
}

}  // namespace

bool PreparePZOpenReceivablesByDateReport(TrppInfo& info) { return PreparePZOpenByDate(info, u"P"_s); }

bool PreparePZOpenPayablesByDateReport(TrppInfo& info) { return PreparePZOpenByDate(info, u"V"_s); }

bool PreparePZPartnerTotalsReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // The selection puts no filter on the query.
    db::SqlBuilder selection;
    // The null query makes the call collect the selection as a condition alone, which is added to
    // the grouped query by hand below.
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(u"fmCPZ"_s), series, info.Description, u"DoklSRada"_s,
                            u"Dokladová řada %s "_s);
    // The same list is used for the select and for the grouping, which SQL requires of columns
    // that are not summed. Documents with one partner code but different names therefore form
    // separate rows.
    const QStringList partner = {u"SmerPlatby"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaJmeno"_s};
    db::SqlBuilder q(u"select "_s);
    q.identList(partner).raw(u", "_s + cashjournal::AmountSumExpr(*company, db::quoteIdentifier(u"CelkemVlastni"_s)));
    q.raw(u" as "_s).ident(u"CelkemVlastni"_s).raw(u" from "_s).ident(company->requireTable(u"CPZ.DB"_s));
    q.where(And(And(series, selection), FlagNotSet(u"Stornovano"_s)));
    q.raw(u" group by "_s).identList(partner).raw(u" order by "_s);
    // CelkemVlastni names the sum here, so within each direction the partners are sorted from the
    // smallest total to the largest.
    q.identList({u"SmerPlatby"_s, u"CelkemVlastni"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaJmeno"_s});
    return OpenCashJournalReportQuery(info, *query, q);
}

// The run's own order fields come between the fixed currency and series and the final date of
// issue, so they sort only within one series of one currency.
bool PreparePZOverpaidReport(TrppInfo& info)
{
    QStringList order = {u"Mena"_s, u"DoklSRada"_s};
    order << info.OrderFields;
    order << u"KdyVystaveno"_s;
    return Titled(
        info,
        PreparePZListing(
            info, {}, {},
            [](db::Database&) { return And(Compare(u"StavUhrad"_s, "=", u"V"_s), FlagNotSet(u"Stornovano"_s)); },
            order),
        SetPZTitleLabel);
}

// The first six texts go by index with the entries of kPaymentSources, and the seventh belongs to
// writing the recomputed states. A new payment source needs a text at the same position.
const QStringList& PZToDateActions()
{
    static const QStringList actions = {
        u"Probíhá výpočet úhrad pohledávek a závazků z pokladny (1/7)"_s,
        u"Probíhá výpočet úhrad pohledávek a závazků z položek pokladny (2/7)"_s,
        u"Probíhá výpočet úhrad pohledávek a závazků z banky (3/7)"_s,
        u"Probíhá výpočet úhrad pohledávek a závazků z interních dokladů (4/7)"_s,
        u"Probíhá výpočet úhrad pohledávek a závazků z položek interních dokladů (5/7)"_s,
        u"Probíhá výpočet úhrad pohledávek a závazků z rozúčtování (6/7)"_s,
        u"Probíhá výpočet úhrad pohledávek a závazků z rozúčtování (7/7)"_s,
    };
    return actions;
}

namespace {

// A row of the work table as the recomputation keeps it; the paid amounts
// in whole hundredths, starting from nothing.
struct TPZToDateRow {
    // The first nine fields are filled by position from the select in ComputePZPaymentsToDate, so
    // their order must match it. Whole hundredths let many payments be added without rounding
    // drift.
    QString DoklSRada, DoklSCislo, SmerPlatby, Mena, TypDokladu;
    bool UhrazenoVse = false;
    double Celkem = 0.0, Zalohy = 0.0, UhrazenoDrive = 0.0;
    std::int64_t Uhrazeno = 0, UhrazVlastni = 0;
};

// The separator keeps series "1" with number "23" apart from series "12" with number "3".
QString PZKey(const QString& rada, const QString& cislo) { return rada + QChar(0x1f) + cislo; }

// One source of payments: its table, whether its series' currency counts
// (LDOKLADY joined on DoklRada), its own currency field, and the amounts.
struct TPaymentSource {
    const char* Table;
    bool SeriesCurrency;   // the currency of the paying series
    const char* Currency;  // the source's own currency field, or ""
    const char* Own;       // the own-currency amount
    const char* Amount;    // the amount in the source's currency
    const char* Foreign;   // the amount in MenaCizi (bank items), or ""
    bool JournalOnly;      // only the lines marked Uhrada, the company's currency
};

// The flags and the currency field decide which branch of ApplyPayment handles a source. Bank
// items are the one source with both a series currency and a currency field of their own.
const TPaymentSource kPaymentSources[] = {
    {"CPOKL.DB", true, "", "CastkaVlastni", "Castka", "", false},
    {"CPOKLSD.DB", true, "", "CastkaVlastni", "Castka", "", false},
    {"CBANKAP.DB", true, "MenaCizi", "CastkaVlastni", "Castka", "CastkaCizi", false},
    {"CINTDOKL.DB", false, "Mena", "CastkaVlastni", "Castka", "", false},
    {"CINTDOKLSD.DB", false, "Mena", "CastkaVlastni", "Castka", "", false},
    {"CDENIK.DB", false, "", "Celkem", "Celkem", "", true},
};

// One sum per paid document, direction and currency of the source's
// payments up to the date: DoklSRada, DoklSCislo, SmerPlatby, series
// currency, own currency field, own, amount, foreign (in hundredths).
db::SqlBuilder PaymentSums(db::Database& company, const TPaymentSource& src, const QDate& date)
{
    // A source without the named amount delivers a constant 0, so the result has the same eight
    // columns for every source and can be read by position. A sum over nulls alone also becomes 0.
    const auto cents = [&company](const char* field) {
        if (!*field)
            return u"0"_s;
        return u"cast(coalesce("_s + SqlHundredthsSum(company, Col("s", QString::fromLatin1(field))) +
               u", 0) as bigint)"_s;
    };
    // A currency the source does not have is delivered as an empty text constant. It is kept out
    // of the grouping keys, which hold real columns only.
    const QString seriesMena = src.SeriesCurrency ? Col("l", u"Mena"_s) : u"''"_s;
    const QString ownMena = *src.Currency ? Col("s", QString::fromLatin1(src.Currency)) : u"''"_s;
    QStringList keys = {Col("s", u"DoklSRada"_s), Col("s", u"DoklSCislo"_s), Col("s", u"SmerPlatby"_s)};
    if (src.SeriesCurrency)
        keys << seriesMena;
    if (*src.Currency)
        keys << ownMena;
    db::SqlBuilder q(u"select "_s + Col("s", u"DoklSRada"_s) + u", "_s + Col("s", u"DoklSCislo"_s) + u", "_s +
                     Col("s", u"SmerPlatby"_s) + u", "_s + seriesMena + u", "_s + ownMena + u", "_s + cents(src.Own) +
                     u", "_s + cents(src.Amount) + u", "_s + cents(src.Foreign) + u" from "_s);
    q.ident(company.requireTable(QString::fromLatin1(src.Table))).raw(u" s"_s);
    // The outer join keeps payments whose series has no row in LDOKLADY; they still count in the
    // company's own currency.
    if (src.SeriesCurrency) {
        q.raw(u" left outer join "_s).ident(company.requireTable(u"LDOKLADY.DB"_s));
        q.raw(u" l on ("_s + Col("s", u"DoklRada"_s) + u" = "_s + Col("l", u"Rada"_s) + u")"_s);
    }
    db::SqlBuilder condition;
    // Without a valid date there is no upper limit and all payments count.
    if (date.isValid()) {
        condition = db::SqlBuilder(u"("_s + Col("s", u"KdyUcPripad"_s) + u" <= "_s);
        condition.value(date).raw(u")"_s);
    }
    if (src.JournalOnly) {
        // A null Uhrada counts as not marked.
        db::SqlBuilder marked(u"(coalesce("_s + Col("s", u"Uhrada"_s) + u", "_s);
        marked.value(false).raw(u") = "_s).value(true).raw(u")"_s);
        condition = And(condition, marked);
    }
    q.where(condition).raw(u" group by "_s + keys.join(u", "_s));
    return q;
}

// One sum applied to its document: signed by the document's direction,
// counted in the document's currency only where the currencies agree.
struct TPaymentSum {
    // Filled by position from the columns of PaymentSums, so both orders must change together.
    QString Rada, Cislo, Smer, SeriesMena, OwnMena;
    std::int64_t Own = 0, Amount = 0, Foreign = 0;
};

// A payment in the document's direction adds and one in the other direction subtracts: 500.00 one
// way and 200.00 the other leave 50000 - 20000 = 30000 hundredths. The own-currency amount is
// added whatever the currencies are. If no currency agrees, Uhrazeno does not change while
// UhrazVlastni still does.
void ApplyPayment(const TPaymentSource& src, const TPaymentSum& p, const QString& companyMena, TPZToDateRow& row)
{
    const std::int64_t sign = p.Smer == row.SmerPlatby ? 1 : -1;
    row.UhrazVlastni += p.Own * sign;
    std::int64_t amount = 0;
    if (src.JournalOnly)
        amount = row.Mena == companyMena ? p.Amount : 0;
    else if (src.SeriesCurrency && *src.Currency)  // bank items
        amount = row.Mena == p.SeriesMena ? p.Amount : (row.Mena == p.OwnMena ? p.Foreign : 0);
    else if (src.SeriesCurrency)
        amount = row.Mena == p.SeriesMena ? p.Amount : 0;
    else
        amount = row.Mena == p.OwnMena ? p.Amount : 0;
    row.Uhrazeno += amount * sign;
}

QString CompanyCurrency(db::Database& company)
{
    db::SqlBuilder q(u"select "_s);
    q.ident(u"Mena"_s).raw(u" from "_s).ident(company.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = company.prepare(q);
    return st.next() ? st.text(0) : QString();
}

}  // namespace

// The table must already lie in the work database and hold the copied documents. Payments are
// summed in the company database, added to the documents in memory, and the resulting amounts and
// states are written back at the end. A cancelled question returns false before anything is read.
bool ComputePZPaymentsToDate(TrppInfo& info, db::Database& company, const QString& table, QDate& date)
{
    date = QDate();
    QDateTime answer;
    if (!AskReportDate(u"Platby ke dni"_s, answer))
        return false;
    if (answer.isValid() && answer.date().isValid())
        date = answer.date();

    db::Database& work = ReportWorkDatabase();
    std::vector<TPZToDateRow> rows;
    // Maps a document to its index in rows. An index stays valid while the vector grows, which a
    // pointer would not.
    QHash<QString, std::size_t> byKey;
    {
        db::SqlBuilder q(u"select "_s);
        q.identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Mena"_s, u"TypDokladu"_s, u"UhrazenoVse"_s,
                     u"Celkem"_s, u"Zalohy"_s, u"UhrazenoDrive"_s});
        q.raw(u" from "_s).ident(table);
        db::Statement st = work.prepare(q);
        while (st.next()) {
            TPZToDateRow r{st.text(0),    st.text(1), st.text(2), st.text(3), st.text(4),
                           st.boolean(5), st.real(6), st.real(7), st.real(8)};
            // For a designation that occurs again, insert replaces the index, so payments go to
            // the last of its rows.
            byKey.insert(PZKey(r.DoklSRada, r.DoklSCislo), rows.size());
            rows.push_back(std::move(r));
        }
    }
    const QString companyMena = CompanyCurrency(company);
    const QStringList& actions = PZToDateActions();
    bool completed = true;
    // A stopped walk ends the loop, and the remaining sources are not read.
    for (std::size_t s = 0; completed && s < std::size(kPaymentSources); ++s) {
        const TPaymentSource& src = kPaymentSources[s];
        std::vector<TPaymentSum> sums;
        db::Statement st = company.prepare(PaymentSums(company, src, date));
        while (st.next())
            sums.push_back(
                {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.int64(5), st.int64(6), st.int64(7)});
        TStepWalk walk;
        walk.Caption = u"Probíhá příprava dat pro sestavu"_s;
        walk.Action = actions.at(qsizetype(s));
        walk.Maximum = std::int64_t(sums.size());
        walk.Step = [&](TStepWalk& w) {
            const TPaymentSum& p = sums[std::size_t(w.Counter)];
            // A payment of a document outside the selection is skipped.
            const auto found = byKey.constFind(PZKey(p.Rada, p.Cislo));
            if (found != byKey.constEnd())
                ApplyPayment(src, p, companyMena, rows[*found]);
            return true;
        };
        completed = StepRunner().Run(walk);
    }
    // After a stop the documents' table keeps the amounts and states it was copied with, since
    // partial sums are never written.
    if (completed) {
        // The recomputed state of every document goes into a table of its
        // own in one go (on a server in groups of rows), then into the
        // documents' table by one statement.
        const db::TableDef& cpz = DocumentsTableDef(tables::TablesC(), u"CPZ"_s);
        const QStringList names = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s, u"StavUhrad"_s};
        // The types and sizes come from the definition of CPZ, so the values fit the columns they
        // are later copied into. The outer loop runs over names to keep the columns in the order
        // the insert uses.
        std::vector<db::FieldDef> columns;
        for (const QString& name : names)
            for (const db::FieldDef& f : cpz.fields)
                if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                    columns.push_back({name, f.type, f.size});
        const QString paid = NewWorkTableName(u"PZU"_s);
        CreateWorkTable(work, paid, columns);
        // The statement text is built once with empty values, and each row then queues the same
        // text with its own values.
        const QString insert = db::SqlBuilder::insert(paid, names, QVariantList(names.size())).sql();
        auto tx = work.begin();
        TStepWalk walk;
        walk.Caption = u"Probíhá příprava dat pro sestavu"_s;
        walk.Action = actions.at(6);
        walk.Maximum = std::int64_t(rows.size());
        walk.Step = [&](TStepWalk& w) {
            const std::size_t at = std::size_t(w.Counter);
            const TPZToDateRow& r = rows[at];
            // A designation held twice takes the state of its last row,
            // which received the payments.
            if (byKey.value(PZKey(r.DoklSRada, r.DoklSCislo)) != at)
                return true;
            const double uhrazeno = double(r.Uhrazeno) / 100.0;
            // Advances and earlier payments count towards the state but are not stored in
            // Uhrazeno. With Celkem 1000, payments of 300, Zalohy 200 and UhrazenoDrive 100,
            // settled is 600 and the remainder passed on is 400, while Uhrazeno is written as 300.
            const double settled = uhrazeno + r.Zalohy + r.UhrazenoDrive;
            const QString state =
                pelorn::documents::PaymentStateCode(r.TypDokladu, r.UhrazenoVse, r.Celkem - settled, settled);
            work.queue(insert, {r.DoklSRada, r.DoklSCislo, uhrazeno, double(r.UhrazVlastni) / 100.0, state});
            return true;
        };
        completed = StepRunner().Run(walk);
        if (completed) {
            const auto q = [](const QString& name) { return db::quoteIdentifier(name); };
            // The index on series and number is made after the rows are in and lets the update
            // find each document's new state without scanning the whole table.
            work.exec(u"create index "_s + q(paid + u"_klic"_s) + u" on "_s + q(paid) + u" ("_s + q(names.at(0)) +
                      u", "_s + q(names.at(1)) + u")"_s);
            QString update = u"update "_s + q(table) + u" set "_s;
            // The first two names are the key and serve only to match the rows; the setting of
            // values starts at index 2. Rows sharing one designation all receive the same state.
            for (int i = 2; i < names.size(); ++i)
                update += (i > 2 ? u", "_s : QString()) + q(names.at(i)) + u" = u."_s + q(names.at(i));
            update += u" from "_s + q(paid) + u" u where "_s + q(table) + u"."_s + q(names.at(0)) + u" = u."_s +
                      q(names.at(0)) + u" and "_s + q(table) + u"."_s + q(names.at(1)) + u" = u."_s + q(names.at(1));
            work.exec(update);
        }
        // Committed and dropped after a stop as well, so the helper table does not stay behind.
        tx.commit();
        work.dropTable(paid);
    }
    return !info.Report ? completed : cashjournal::MarkStoppedBuild(*info.Report, completed);
}

namespace {

// The work table of the state to a date: every column of CPZ, then those
// of LADRESY, a name CPZ already holds prefixed with "Adr".
std::vector<db::FieldDef> PZToDateColumns(QStringList& cpz, QStringList& partner)
{
    // The two lists receive the names as the source tables know them, while the columns carry the
    // names in the work table. CPZ comes first and LADRESY second in both, because the caller
    // pairs them by position. Firma of LADRESY, for example, is listed as Firma but becomes the
    // column AdrFirma.
    std::vector<db::FieldDef> columns;
    for (const db::FieldDef& f : DocumentsTableDef(tables::TablesC(), u"CPZ"_s).fields) {
        columns.push_back({f.name, f.type, f.size});
        cpz << f.name;
    }
    for (const db::FieldDef& f : DocumentsTableDef(tables::TablesL(), u"LADRESY"_s).fields) {
        const bool repeated = cpz.contains(f.name, Qt::CaseInsensitive);
        columns.push_back({repeated ? u"Adr"_s + f.name : f.name, f.type, f.size});
        partner << f.name;
    }
    return columns;
}

// Steps 1 to 4 of the reports to a date: the query, the work table of the
// selected documents with their partner, the recomputation. Table and Date
// receive the work table and the answered date; the series and selection
// condition chooses the rows copied.
bool StartPZToDate(TrppInfo& info, TAuxQuery*& query, QString& table, QDate& date)
{
    const auto start = StartReportQuery(info, {}, true);
    query = start.Query;
    if (!query)
        return false;
    db::Database& company = *start.Company;
    const db::SqlBuilder condition = WindowSeriesAndSelection(info, query, u"fmCPZ"_s, u"DoklSRada"_s);
    QStringList cpz, partner;
    const std::vector<db::FieldDef> columns = PZToDateColumns(cpz, partner);
    table = ledger::NewRunWorkTable(info, u"PZ"_s, columns);
    // The target names and the selected expressions must line up one to one: AdrFirma in the first
    // list stands where tA's Firma stands in the second.
    QStringList names, selected;
    for (const db::FieldDef& c : columns)
        names << c.name;
    for (const QString& f : cpz)
        selected << Col("tP", f);
    for (const QString& f : partner)
        selected << Col("tA", f);
    db::SqlBuilder rows(u"select "_s + selected.join(u", "_s) + u" from "_s);
    rows.ident(company.requireTable(u"CPZ.DB"_s)).raw(u" tP left outer join "_s);
    rows.ident(company.requireTable(u"LADRESY.DB"_s)).raw(u" tA on (tP."_s).ident(u"Firma"_s);
    rows.raw(u" = tA."_s).ident(u"Firma"_s).raw(u")"_s).where(condition);
    InsertRowsIntoWorkTable(company, table, names, rows);
    // The recomputation reads its documents from the work table, so the rows have to be inserted
    // before this call.
    return ComputePZPaymentsToDate(info, company, table, date);
}

// The work table as it stood at the answered date, under the condition
// Own gives for that date, in the order given.
bool ListPZToDate(TrppInfo& info, const std::function<db::SqlBuilder(const QDate&)>& own, const QStringList& order)
{
    TAuxQuery* query = nullptr;
    QString table;
    QDate date;
    // The condition is built only after this step because the date is known once the user has
    // answered. A cancelled question or a stopped recomputation opens no listing.
    if (!StartPZToDate(info, query, table, date))
        return false;
    db::SqlBuilder q(u"select * from "_s);
    q.ident(table).where(own(date)).raw(OrderBy(order));
    return Titled(info, OpenCashJournalReportQuery(info, *query, q), SetPZTitleLabel);
}

}  // namespace

bool PreparePZToDateReport(TrppInfo& info, const QStringList& order)
{
    // Issued within the run's period.
    return ListPZToDate(
        info,
        [&info](const QDate&) {
            // The answered date limits the payments and not the documents, so it is unused here. A
            // missing bound of the period leaves that side open.
            db::SqlBuilder period;
            if (info.DateFrom.isValid())
                period = Compare(u"KdyVystaveno"_s, ">=", info.DateFrom);
            if (info.DateTo.isValid())
                period = And(period, Compare(u"KdyVystaveno"_s, "<=", info.DateTo));
            return period;
        },
        order);
}

bool PreparePZOpenToDateReport(TrppInfo& info, const QString& direction)
{
    // The work table holds the selected documents of the series with their
    // partner already; those issued after the date are left out.
    return ListPZToDate(info,
                        [&direction](const QDate& date) {
                            // The condition is applied to the recomputed StavUhrad, so a document
                            // paid only after the date can appear as open. The flags Stornovano
                            // and UhrazenoVse are those copied from CPZ.
                            db::SqlBuilder condition = And(OpenDocument(), Compare(u"SmerPlatby"_s, "=", direction));
                            if (date.isValid())
                                condition = And(condition, Compare(u"KdyVystaveno"_s, "<=", date));
                            return condition;
                        },
                        {u"Firma"_s, u"KdyVystaveno"_s});
}

bool PreparePZToDateByDirectionReport(TrppInfo& info)
{
    return PreparePZToDateReport(info, {u"SmerPlatby"_s, u"DatumSpl"_s, u"DokladS"_s});
}

// Currency leads the order, so documents of one currency stand together before they are split by
// direction.
bool PreparePZToDateByCurrencyReport(TrppInfo& info)
{
    return PreparePZToDateReport(info, {u"Mena"_s, u"SmerPlatby"_s, u"DatumSpl"_s, u"DokladS"_s});
}

bool PreparePZToDateByPartnerReport(TrppInfo& info)
{
    return PreparePZToDateReport(info, {u"Firma"_s, u"SmerPlatby"_s, u"DatumSpl"_s, u"DokladS"_s});
}

// The partner's name and FirmaICO follow the code in the order, so documents with the same code
// but different partner details stay in separate blocks.
bool PreparePZToDateByPartnerNameReport(TrppInfo& info)
{
    return PreparePZToDateReport(info, {u"Firma"_s, u"FirmaNazev"_s, u"FirmaJmeno"_s, u"FirmaICO"_s, u"Mena"_s,
                                        u"SmerPlatby"_s, u"DatumSpl"_s, u"DokladS"_s});
}

bool PreparePZOpenReceivablesToDateReport(TrppInfo& info) { return PreparePZOpenToDateReport(info, u"P"_s); }

bool PreparePZOpenPayablesToDateReport(TrppInfo& info) { return PreparePZOpenToDateReport(info, u"V"_s); }

}  // namespace pelorn::reports::documents
