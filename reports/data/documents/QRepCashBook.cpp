#include "reports/data/documents/QRepCashBook.h"

#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"

#include <QStringList>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::AmountSumExpr;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

// "having (sum of CastkaVlastni in hundredths <> 0)".
QString NonZeroOwnSum(const db::Database& company)
{
    return u" having "_s + SqlHundredthsSum(company, Col("t1", u"CastkaVlastni"_s)) + u" <> 0"_s;
}

bool PrepareCashBook(TrppInfo& info, const QStringList& order)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    const TPeriodSplit split = BuildOpeningBalanceConditions(u"fmCPokladna"_s, u"KdyUcPripad"_s, info.DateFrom,
                                                             info.Description, info.PeriodSql);
    db::SqlBuilder q(u"select "_s);
    for (const QString& f : {u"KdyUcPripad"_s, u"DoklRada"_s})
        q.raw(Col("t1", f) + u", "_s);
    q.raw(Col("t2", u"Nazev"_s));
    for (const QString& f : {u"DoklCislo"_s, u"Doklad"_s, u"DokladS"_s, u"Druh"_s, u"Text"_s, u"Firma"_s,
                             u"FirmaNazev"_s, u"FirmaJmeno"_s, u"SmerPlatby"_s})
        q.raw(u", "_s + Col("t1", f));
    q.raw(NoMark() + u", "_s + Col("t1", u"CastkaVlastni"_s) + u", "_s + Col("t1", u"Castka"_s) + u", "_s +
          Col("t2", u"Mena"_s));
    q.append(WithSeries(*company, u"CPOKL.DB"_s)).where(split.Period);
    if (info.DateFrom.isValid()) {
        q.raw(u" union all "_s).append(CarryForwardHead(*company, u"KdyUcPripad"_s));
        q.raw(u", "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t2", u"Nazev"_s));
        for (const QString& f : {u"DoklCislo"_s, u"Doklad"_s, u"DokladS"_s, u"Druh"_s, u"Text"_s, u"Firma"_s,
                                 u"FirmaNazev"_s, u"FirmaJmeno"_s})
            q.raw(u", "_s + EmptyText(u"CPOKL"_s, f));
        q.raw(u", "_s + Col("t1", u"SmerPlatby"_s)).append(CarryForwardMark());
        q.raw(u", "_s + AmountSumExpr(*company, Col("t1", u"CastkaVlastni"_s)) + u", "_s +
              AmountSumExpr(*company, Col("t1", u"Castka"_s)) + u", "_s + Col("t2", u"Mena"_s));
        q.append(WithSeries(*company, u"CPOKL.DB"_s)).where(split.Opening);
        q.raw(u" group by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t2", u"Mena"_s) + u", "_s +
              Col("t1", u"SmerPlatby"_s) + u", "_s + Col("t2", u"Nazev"_s) + NonZeroOwnSum(*company));
    }
    q.raw(OrderBy(order));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

TPeriodSplit BuildOpeningBalanceConditions(const QString& windowName, const QString& dateField,
                                           const QDate& periodStart, QString& description,
                                           const db::SqlBuilder& periodCondition)
{
    TPeriodSplit split = SplitPeriodConditions(dateField, periodCondition, periodStart);
    if (periodStart.isValid())
        description = u"Všechny záznamy\r\nObdobí od "_s + CzechDateText(periodStart);
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(windowName), series, description, u"DoklRada"_s, u"Dokladová řada %s "_s);
    split.Period = db::SqlBuilder::combine(series, u"and"_s, split.Period);
    split.Opening = db::SqlBuilder::combine(series, u"and"_s, split.Opening);
    return split;
}

TPeriodSplit SplitPeriodConditions(const QString& dateField, const db::SqlBuilder& condition, const QDate& periodStart)
{
    TPeriodSplit split;
    split.Period = condition;
    if (periodStart.isValid())
        split.Opening.raw(u"("_s).ident(dateField).raw(u" < "_s).value(periodStart).raw(u")"_s);
    return split;
}

bool PrepareCashBookByDateReport(TrppInfo& info)
{
    return PrepareCashBook(info, {u"DoklRada"_s, u"KdyUcPripad"_s, u"DoklCislo"_s, u"SmerPlatby"_s});
}

bool PrepareCashBookByNumberReport(TrppInfo& info)
{
    return PrepareCashBook(info, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s});
}

bool PrepareCashBookSummaryReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    const TPeriodSplit split = BuildOpeningBalanceConditions(u"fmCPokladna"_s, u"KdyUcPripad"_s, info.DateFrom,
                                                             info.Description, info.PeriodSql);
    const QString seriesAndName = Col("t1", u"DoklRada"_s) + u", "_s + Col("t2", u"Nazev"_s) + u", "_s;
    db::SqlBuilder q(u"select "_s + Col("t1", u"KdyUcPripad"_s) + u", "_s + seriesAndName + Col("t1", u"SmerPlatby"_s) +
                     NoMark() + u", "_s + Col("t1", u"CastkaVlastni"_s));
    q.append(WithSeries(*company, u"CPOKL.DB"_s)).where(split.Period);
    if (info.DateFrom.isValid()) {
        q.raw(u" union all "_s).append(CarryForwardHead(*company, u"KdyUcPripad"_s));
        q.raw(u", "_s + seriesAndName + Col("t1", u"SmerPlatby"_s)).append(CarryForwardMark());
        q.raw(u", "_s + AmountSumExpr(*company, Col("t1", u"CastkaVlastni"_s)));
        q.append(WithSeries(*company, u"CPOKL.DB"_s)).where(split.Opening);
        q.raw(u" group by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"SmerPlatby"_s) + u", "_s +
              Col("t2", u"Nazev"_s) + NonZeroOwnSum(*company));
    }
    q.raw(OrderBy({u"DoklRada"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareCashDocumentListReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q(u"select t1.*, "_s + Col("t2", u"Nazev"_s) + u", "_s + Col("t2", u"Mena"_s));
    q.append(WithSeries(*company, u"CPOKL.DB"_s))
        .where(WindowSeriesAndSelection(info, query, u"fmCPokladna"_s, u"DoklRada"_s));
    q.raw(u" order by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"KdyUcPripad"_s) + u", "_s +
          Col("t1", u"DoklCislo"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace pelorn::reports::documents
