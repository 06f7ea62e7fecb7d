#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

using namespace Qt::Literals::StringLiterals;

// The general-ledger lines of one side of the journal: every line with an
// account on that side, dated within the period (an open end: every date
// on that side), except the opening-balance lines, under its synthetic
// account. Lines after the period are not copied: the listing never shows
// them.
static db::SqlBuilder GeneralLedgerSideCopy(db::Database& company, const QString& work, const QString& states,
                                            bool debit, const QDate& from, const QDate& to, const QString& druhPS)
{
    const QString side = u"t1."_s + Ident(debit ? u"UcetMD"_s : u"UcetD"_s);
    const QString su = u"substr(coalesce("_s + side + u", ''), 1, 3)"_s;
    db::SqlBuilder q;
    q.raw(u"insert into "_s + WorkTableRef(company, work) + u" ("_s);
    q.identList({u"KdyUcPripad"_s, u"MesRok"_s, u"Trida"_s, u"Ucet"_s, u"Nazev"_s, u"TypUctu"_s, u"TypUctuRV"_s,
                 u"CelkemMD"_s, u"CelkemD"_s, u"NazevTridy"_s});
    const QString date = u"t1."_s + Ident(u"KdyUcPripad"_s);
    // The month of the line: its first day.
    const QString month = company.isServer() ? u"cast(date_trunc('month', "_s + date + u") as date)"_s
                                             : u"substr("_s + date + u", 1, 8) || '01'"_s;
    q.raw(u") select "_s + date + u", "_s + month + u", substr("_s + su + u", 1, 1), "_s + su + u", n."_s +
          Ident(u"Nazev"_s) + u", tR."_s + Ident(u"TypUctu"_s) + u", "_s);
    q.append(SqlBalanceOrResultKind(u"tR."_s + Ident(u"TypUctu"_s)));
    const QString amount = u"coalesce(t1."_s + Ident(u"Celkem"_s) + u", 0)"_s;
    q.raw(u", "_s + (debit ? amount : u"0"_s) + u", "_s + (debit ? u"0"_s : amount) + u", c."_s + Ident(u"Nazev"_s));
    q.raw(u" from "_s + CompanyTableRef(company, u"CDENIK.DB"_s) + u" t1 left outer join "_s +
          WorkTableRef(company, states) + u" tR on ("_s + side + u" = tR."_s + Ident(u"Ucet"_s) + u")"_s);
    // The names are looked up once per synthetic account and class, not
    // once per line: the synthetic row is the three characters and three
    // blanks, older data may lack the blanks.
    const QString chartUcet = u"s."_s + Ident(u"Ucet"_s);
    const QString chartSu = u"substr("_s + chartUcet + u", 1, 3)"_s;
    const QString chartName = u"s."_s + Ident(u"Nazev"_s);
    q.raw(u" left outer join (select "_s + chartSu + u" su, coalesce(min(case when "_s + chartUcet + u" = "_s +
          chartSu + u" || "_s)
        .value(u"   "_s);
    q.raw(u" then "_s + chartName + u" end), min(case when "_s + chartUcet + u" = "_s + chartSu + u" then "_s +
          chartName + u" end)) "_s + Ident(u"Nazev"_s) + u" from "_s + CompanyTableRef(company, u"LROZVRH.DB"_s) +
          u" s group by "_s + chartSu + u") n on (n.su = "_s + su + u")"_s);
    q.raw(u" left outer join (select c."_s + Ident(u"Trida"_s) + u", min(c."_s + Ident(u"Nazev"_s) + u") "_s +
          Ident(u"Nazev"_s) + u" from "_s + CompanyTableRef(company, u"LTRIDY.DB"_s) + u" c group by c."_s +
          Ident(u"Trida"_s) + u") c on (c."_s + Ident(u"Trida"_s) + u" = substr("_s + su + u", 1, 1))"_s);
    db::SqlBuilder where;
    where.raw(u"(trim("_s + su + u") <> '')"_s);
    if (from.isValid()) {
        db::SqlBuilder notBefore;
        notBefore.raw(u"(t1."_s + Ident(u"KdyUcPripad"_s) + u" >= "_s).value(from).raw(u")"_s);
        where = db::SqlBuilder::combine(where, u"and"_s, notBefore);
    }
    if (to.isValid()) {
        db::SqlBuilder notAfter;
        notAfter.raw(u"(t1."_s + Ident(u"KdyUcPripad"_s) + u" <= "_s).value(to).raw(u")"_s);
        where = db::SqlBuilder::combine(where, u"and"_s, notAfter);
    }
    if (!druhPS.isEmpty()) {
        db::SqlBuilder notOpening;
        notOpening.raw(u"(coalesce(t1."_s + Ident(u"Druh"_s) + u", '') <> "_s).value(druhPS).raw(u")"_s);
        where = db::SqlBuilder::combine(where, u"and"_s, notOpening);
    }
    q.where(where);
    return q;
}

// Report type 2431: the synthetic accounts with an opening balance or a
// turnover (master, SourceName + "H") and their movements of the period by
// month (detail, SourceName).
static bool PrepareGeneralLedgerReport(TrppInfo& info)
{
    db::Database* company = LedgerRoutineCompany(info);
    TAuxQuery* master = company ? CreateWorkQuery(info, u"H"_s) : nullptr;
    if (!master)
        return false;
    const QString name = info.Report->Run().SourceName;
    TAuxQuery* detail = CreateWorkQuery(info);
    if (!detail)
        return false;
    const QString states = PrepareReportAccountStates(info, *company, StartedFromJournal(info));
    if (states.isEmpty())
        return false;

    db::SqlBuilder sel;
    ApplyReportSelection(info, detail, sel);
    db::SqlBuilder period;
    AddNumberRangeCondition(u"KdyUcPripad"_s, period, info.DateFrom, info.DateTo);

    const QString lines = NewRunWorkTable(info, u"HlKniha"_s,
                                          {{u"KdyUcPripad"_s, db::FieldType::Date, 1},
                                           {u"MesRok"_s, db::FieldType::Date, 1},
                                           {u"Trida"_s, db::FieldType::String, 1},
                                           {u"Ucet"_s, db::FieldType::String, 6},
                                           {u"Nazev"_s, db::FieldType::String, 60},
                                           {u"TypUctu"_s, db::FieldType::String, 1},
                                           {u"TypUctuRV"_s, db::FieldType::String, 1},
                                           {u"CelkemMD"_s, db::FieldType::Money, 1},
                                           {u"CelkemD"_s, db::FieldType::Money, 1},
                                           {u"NazevTridy"_s, db::FieldType::String, 60}});
    const QString druhPS = ReadLedgerSettings(*company).DruhPS;
    RunCopySteps(info, *company, u"Probíhá příprava dat pro sestavu"_s,
                 {GeneralLedgerSideCopy(*company, lines, states, true, info.DateFrom, info.DateTo, druhPS),
                  GeneralLedgerSideCopy(*company, lines, states, false, info.DateFrom, info.DateTo, druhPS)});

    // The master opens after the work tables are written: an open reading
    // of the work database keeps what it saw when it began.
    db::SqlBuilder masterSql;
    masterSql.raw(u"select * from "_s + Ident(states));
    masterSql.where(
        db::SqlBuilder::combine(SyntheticWithAmounts(QString()), u"and"_s, TypeCondition(QString(), "<>", u"O"_s)));
    masterSql.raw(u" order by "_s + Ident(u"Ucet"_s));
    OpenRunQuery(info, *master, masterSql);

    db::SqlBuilder where = db::SqlBuilder::combine(sel, u"and"_s, period);
    where = db::SqlBuilder::combine(where, u"and"_s, TypeCondition(QString(), "<>", u"O"_s));
    where = db::SqlBuilder::combine(where, u"and"_s,
                                    db::SqlBuilder(u"(rtrim("_s + Ident(u"Ucet"_s) + u") = rtrim(:Ucet))"_s));
    db::SqlBuilder detailSql;
    detailSql.raw(u"select "_s);
    detailSql.identList({u"KdyUcPripad"_s, u"MesRok"_s, u"Trida"_s, u"Ucet"_s, u"Nazev"_s, u"TypUctu"_s, u"TypUctuRV"_s,
                         u"CelkemMD"_s, u"CelkemD"_s, u"NazevTridy"_s});
    detailSql.raw(u" from "_s + Ident(lines));
    detailSql.where(where);
    detailSql.raw(u" order by "_s + Ident(u"Ucet"_s) + u", "_s + Ident(u"KdyUcPripad"_s));
    return OpenAccountDetail(info, *detail, *master, detailSql);
}

void RegisterGeneralLedgerReports() { TReportTypes::Instance().Add(2431, PrepareGeneralLedgerReport); }

}  // namespace pelorn::reports::ledger
