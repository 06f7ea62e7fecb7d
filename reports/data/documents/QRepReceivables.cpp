#include "reports/data/documents/QRepReceivables.h"

#include "foundation/FDateUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/cashjournal/QRepCashJournal.h"

#include <QStringList>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

std::function<QDate()>& TodaySource()
{
    static std::function<QDate()> source;
    return source;
}

// (Field Op value), the value bound.
db::SqlBuilder Compare(const QString& field, const char* op, const QVariant& value)
{
    db::SqlBuilder b(u"("_s);
    b.ident(field).raw(u" "_s + QLatin1String(op) + u" "_s).value(value).raw(u")"_s);
    return b;
}

// (coalesce(Field, false) = false): an unset flag is not set.
db::SqlBuilder FlagNotSet(const QString& field)
{
    db::SqlBuilder b(u"(coalesce("_s);
    b.ident(field).raw(u", "_s).value(false).raw(u") = "_s).value(false).raw(u")"_s);
    return b;
}

db::SqlBuilder And(const db::SqlBuilder& a, const db::SqlBuilder& b) { return db::SqlBuilder::combine(a, u"and"_s, b); }

// Unpaid or partly paid, not cancelled, not marked settled.
db::SqlBuilder OpenDocument()
{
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
    return st.next() && !st.isNull(0) ? st.integer(0) : 0;
}

// The tables a listing reads: CPZ t1, joined by the given pieces.
struct TJoin {
    const char* Table;
    const char* Alias;
    const char* Field;  // of CPZ
    const char* Key;    // of the joined table
};
const TJoin kSeries{"LDOKLADY.DB", "t2", "DoklSRada", "Rada"};
const TJoin kPartner{"LADRESY.DB", "t2", "Firma", "Firma"};
const TJoin kPartnerAfterSeries{"LADRESY.DB", "t3", "Firma", "Firma"};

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
                      const std::function<db::SqlBuilder(db::Database&)>& own, const QStringList& order)
{
    const auto [company, query] = StartReportQuery(info, name, false);
    if (!query)
        return false;
    db::SqlBuilder condition = WindowSeriesAndSelection(info, query, u"fmCPZ"_s, u"DoklSRada"_s);
    if (own)
        condition = And(condition, own(*company));
    db::SqlBuilder q = FromPZ(*company, joins);
    q.where(condition).raw(OrderByT1(order));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareAging(TrppInfo& info, bool overdue)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    const db::SqlBuilder condition =
        And(WindowSeriesAndSelection(info, query, u"fmCPZ"_s, u"DoklSRada"_s), OpenDocument());
    db::SqlBuilder q;
    bool first = true;
    for (const TAgingGroup& g : AgingGroups(ReceivablesToday(), overdue)) {
        if (!first)
            q.raw(u"\r\nunion all\r\n"_s);
        first = false;
        q.raw(u"select cast("_s).value(g.GrSplat).raw(u" as integer) as "_s).ident(u"GrSplat"_s);
        q.raw(u", tp.* from "_s).ident(company->requireTable(u"CPZ.DB"_s)).raw(u" tp"_s);
        q.where(And(condition, And(Compare(u"DatumSpl"_s, g.Op1, g.Date1), Compare(u"DatumSpl"_s, g.Op2, g.Date2))));
    }
    q.raw(u"\r\norder by "_s).ident(u"GrSplat"_s).raw(u", "_s).ident(u"DatumSpl"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

std::vector<TAgingGroup> AgingGroups(const QDate& today, bool overdue)
{
    const QDate yearAhead = IncDays(IncYears(today, 1), 1);
    std::vector<TAgingGroup> groups;
    if (overdue) {
        const QDate yearAgo = IncDays(IncYears(today, -1), -1);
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
        groups = {{0, "<", today, "<", today}};
    }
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

void SetReceivablesToday(std::function<QDate()> today) { TodaySource() = std::move(today); }

QDate ReceivablesToday() { return TodaySource() ? TodaySource()() : QDate::currentDate(); }

db::SqlBuilder PZStateCondition(const QString& title, const QDate& today, int dueSoonDays)
{
    const QString t = title.toLower();
    if (t.contains(u"neuhrazené"_s))
        return OpenDocument();
    if (t.contains(u"po splatnosti"_s))
        return And(OpenDocument(), Compare(u"DatumSpl"_s, "<=", today));
    if (t.contains(u"splatné brzy"_s))
        return And(OpenDocument(),
                   And(Compare(u"DatumSpl"_s, ">=", today), Compare(u"DatumSpl"_s, "<=", IncDays(today, dueSoonDays))));
    return {};
}

bool PreparePZStateReport(TrppInfo& info)
{
    const QString title = info.Report->GetTitle();
    return PreparePZListing(
        info, {}, {},
        [&title](db::Database& company) { return PZStateCondition(title, ReceivablesToday(), DueSoonDays(company)); },
        {u"Mena"_s, u"KdyVystaveno"_s});
}

bool PreparePZOverdueReceivablesReport(TrppInfo& info)
{
    return PreparePZListing(info, {}, {kPartner},
                            [](db::Database&) {
                                return And(And(OpenDocument(), Compare(u"DatumSpl"_s, "<", ReceivablesToday())),
                                           Compare(u"SmerPlatby"_s, "=", u"P"_s));
                            },
                            {u"Firma"_s, u"KdyVystaveno"_s});
}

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
    return PreparePZListing(
        info, u"PrijVydP"_s, {},
        [](db::Database& company) {
            const auto differs = [&company](const char* a, const char* b) {
                const auto cents = [&company](const char* f) {
                    return SqlHundredths(company,
                                         u"coalesce("_s + db::quoteIdentifier(QString::fromLatin1(f)) + u", 0)"_s);
                };
                return db::SqlBuilder(u"("_s + cents(a) + u" <> "_s + cents(b) + u")"_s);
            };
            return And(FlagNotSet(u"UhrazenoVse"_s),
                       And(differs("Uhrazeno", "Celkem"), differs("UhrazVlastni", "CelkemVlastni")));
        },
        {u"DatumSpl"_s, u"DokladS"_s});
}

bool PreparePrijVydSByDirectionReport(TrppInfo& info)
{
    return PreparePZListing(info, u"PrijVydS"_s, {kPartner}, {}, {u"SmerPlatby"_s, u"DatumSpl"_s, u"DokladS"_s});
}

bool PreparePrijVydSByPartnerReport(TrppInfo& info)
{
    return PreparePZListing(info, u"PrijVydS"_s, {kPartner}, {},
                            {u"Firma"_s, u"SmerPlatby"_s, u"DatumSpl"_s, u"DokladS"_s});
}

bool PreparePZSeriesListBySeriesReport(TrppInfo& info)
{
    return PreparePZListing(info, {}, {kSeries}, {}, {u"DoklSRada"_s, u"KdyVystaveno"_s, u"DoklSCislo"_s});
}

bool PreparePZSeriesListByPartnerReport(TrppInfo& info)
{
    return PreparePZListing(info, {}, {kSeries}, {}, {u"Firma"_s, u"DoklSRada"_s, u"KdyVystaveno"_s, u"DoklSCislo"_s});
}

namespace {

bool PreparePZOpenByDate(TrppInfo& info, const QString& direction)
{
    QDateTime date;
    if (!AskReportDate(u"Zadejte datum"_s, date))
        return false;
    db::SqlBuilder issued;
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
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(u"fmCPZ"_s), series, info.Description, u"DoklSRada"_s,
                            u"Dokladová řada %s "_s);
    const QStringList partner = {u"SmerPlatby"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaJmeno"_s};
    db::SqlBuilder q(u"select "_s);
    q.identList(partner).raw(u", "_s + cashjournal::AmountSumExpr(*company, db::quoteIdentifier(u"CelkemVlastni"_s)));
    q.raw(u" as "_s).ident(u"CelkemVlastni"_s).raw(u" from "_s).ident(company->requireTable(u"CPZ.DB"_s));
    q.where(And(And(series, selection), FlagNotSet(u"Stornovano"_s)));
    q.raw(u" group by "_s).identList(partner).raw(u" order by "_s);
    q.identList({u"SmerPlatby"_s, u"CelkemVlastni"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaJmeno"_s});
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PreparePZOverpaidReport(TrppInfo& info)
{
    QStringList order = {u"Mena"_s, u"DoklSRada"_s};
    order << info.OrderFields;
    order << u"KdyVystaveno"_s;
    return PreparePZListing(
        info, {}, {},
        [](db::Database&) { return And(Compare(u"StavUhrad"_s, "=", u"V"_s), FlagNotSet(u"Stornovano"_s)); }, order);
}

}  // namespace pelorn::reports::documents
