#include "foundation/FDBTable.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"

#include <QHash>

namespace pelorn::reports::ledger {

using namespace Qt::Literals::StringLiterals;

namespace {

// The journal listings: one row per posted side (2430, 2434) or per line
// (2433).
enum class TJournalKind { Sides, BothAccounts, ByAccount };

// A column of a listing and what the copy of a journal line writes into it
// ("%s" stands for this side's account column, "%o" for the other side's).
struct TListingColumn {
    const char* Name;
    db::FieldType Type;
    int Size;
    const char* Source;
};

const db::FieldType S = db::FieldType::String;

// The columns of the listings in their order. Source: an expression over
// the journal t1, the address book tA and the account states tR of this
// side (tRMD and tRD for 2433); "MD"/"D" for the amount columns.
std::vector<TListingColumn> ListingColumns(TJournalKind kind)
{
    std::vector<TListingColumn> c = {{"KdyUcPripad", db::FieldType::Date, 1, "t1.KdyUcPripad"}};
    if (kind == TJournalKind::ByAccount)
        c.push_back({"MesRok", db::FieldType::Date, 1, nullptr});
    c.insert(c.end(), {{"DoklRada", S, 5, "t1.DoklRada"},
                       {"DoklCislo", S, 11, "t1.DoklCislo"},
                       {"Klic", db::FieldType::Int32, 1, "t1.Klic"},
                       {"Poradi", db::FieldType::Int32, 1, "t1.Poradi"},
                       {"Doklad", S, 12, "t1.Doklad"}});
    if (kind == TJournalKind::Sides)
        c.insert(c.end(), {{"ParZnak", S, 12, "t1.ParZnak"}, {"VarSym", S, 10, "t1.VarSym"}});
    if (kind == TJournalKind::ByAccount)
        c.push_back({"DokladS", S, 12, "t1.DokladS"});
    if (kind == TJournalKind::BothAccounts) {
        c.insert(c.end(), {{"TypUctuMD", S, 1, "tRMD.TypUctu"},
                           {"TypUctuD", S, 1, "tRD.TypUctu"},
                           {"UcetMD", S, 6, "t1.UcetMD"},
                           {"UcetD", S, 6, "t1.UcetD"}});
    } else {
        c.insert(c.end(), {{"TypUctu", S, 1, "tR.TypUctu"}, {"Ucet", S, 6, "%s"}, {"ProtiUcet", S, 6, "%o"}});
    }
    c.insert(c.end(), {{"Druh", S, 5, "t1.Druh"},
                       {"Text", S, 40, "t1.Text"},
                       {"Firma", S, 10, "t1.Firma"},
                       {"Nazev", S, 80, "tA.Nazev"},
                       {"KrestniJmeno", S, 15, "tA.KrestniJmeno"},
                       {"Prijmeni", S, 20, "tA.Prijmeni"},
                       {"Stredisko", S, 5, "t1.Stredisko"},
                       {"Vykon", S, 5, "t1.Vykon"},
                       {"Zakazka", S, 12, "t1.Zakazka"}});
    if (kind == TJournalKind::BothAccounts)
        c.push_back({"Celkem", db::FieldType::Money, 1, "t1.Celkem"});
    else
        c.insert(c.end(), {{"CelkemMD", db::FieldType::Money, 1, "MD"}, {"CelkemD", db::FieldType::Money, 1, "D"}});
    return c;
}

// "t1.KdyUcPripad" -> t1."KdyUcPripad".
QString Column(const QString& source)
{
    const qsizetype dot = source.indexOf(u'.');
    return source.left(dot + 1) + Ident(source.mid(dot + 1));
}

// The copy of the journal lines into the listing: for Sides and ByAccount
// the lines with an account on the side Debit, else every line. Restriction
// narrows the lines copied (over the journal's columns, alias t1).
db::SqlBuilder JournalCopy(db::Database& company, const QString& listing, const QString& states, TJournalKind kind,
                           bool debit, const db::SqlBuilder& restriction, const QStringList& lineColumns)
{
    const QString side = u"t1."_s + Ident(debit ? u"UcetMD"_s : u"UcetD"_s);
    const QString other = u"t1."_s + Ident(debit ? u"UcetD"_s : u"UcetMD"_s);
    const QString amount = u"coalesce(t1."_s + Ident(u"Celkem"_s) + u", 0)"_s;
    QStringList names, values;
    for (const TListingColumn& c : ListingColumns(kind)) {
        if (!c.Source)
            continue;
        const QString src = QLatin1String(c.Source);
        names << QLatin1String(c.Name);
        if (src == u"%s"_s)
            values << side;
        else if (src == u"%o"_s)
            values << other;
        else if (src == u"MD"_s)
            values << (debit ? amount : u"0"_s);
        else if (src == u"D"_s)
            values << (debit ? u"0"_s : amount);
        else
            values << Column(src);
    }
    for (const QString& name : lineColumns) {
        names << name;
        values << u"t1."_s + Ident(name);
    }
    const QString stateRef = WorkTableRef(company, states);
    db::SqlBuilder q;
    q.raw(u"insert into "_s + WorkTableRef(company, listing) + u" ("_s).identList(names);
    q.raw(u") select "_s + values.join(u", "_s) + u" from "_s + CompanyTableRef(company, u"CDENIK.DB"_s) + u" t1"_s);
    q.raw(u" left outer join "_s + CompanyTableRef(company, u"LADRESY.DB"_s) + u" tA on (t1."_s + Ident(u"Firma"_s) +
          u" = tA."_s + Ident(u"Firma"_s) + u")"_s);
    db::SqlBuilder where = restriction;
    if (kind == TJournalKind::BothAccounts) {
        for (const char* s : {"MD", "D"})
            q.raw(u" left outer join "_s + stateRef + u" tR"_s + QLatin1String(s) + u" on (t1."_s +
                  Ident(u"Ucet"_s + QLatin1String(s)) + u" = tR"_s + QLatin1String(s) + u"."_s + Ident(u"Ucet"_s) +
                  u")"_s);
    } else {
        q.raw(u" left outer join "_s + stateRef + u" tR on ("_s + side + u" = tR."_s + Ident(u"Ucet"_s) + u")"_s);
        where = db::SqlBuilder::combine(db::SqlBuilder(u"(coalesce("_s + side + u", '') <> '')"_s), u"and"_s, where);
    }
    q.where(where);
    return q;
}

// The grouping column a variant's name asks for; empty for another name.
QString GroupOf(const QString& sourceName, const QStringList& names)
{
    static const QStringList columns = {u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, u"Firma"_s};
    const qsizetype i = names.indexOf(sourceName);
    return i < 0 ? QString() : columns.at(i);
}

// The period bounds over the journal t1 (each left out when not set).
db::SqlBuilder JournalPeriod(const TrppInfo& info, const QString& alias)
{
    db::SqlBuilder q;
    const QString field = alias + Ident(u"KdyUcPripad"_s);
    if (info.DateFrom.isValid())
        q.raw(u"("_s + field + u" >= "_s).value(info.DateFrom).raw(u")"_s);
    if (info.DateTo.isValid()) {
        db::SqlBuilder to;
        to.raw(u"("_s + field + u" <= "_s).value(info.DateTo).raw(u")"_s);
        q = db::SqlBuilder::combine(q, u"and"_s, to);
    }
    return q;
}

// 2430, 2433, 2434: the journal copied into a listing under the step
// runner, the listing narrowed to the series of the journal window, the
// period and the selection, and handed over ordered by the variant's
// grouping column.
bool PrepareJournalListing(TrppInfo& info, TJournalKind kind)
{
    db::Database* company = LedgerRoutineCompany(info);
    TAuxQuery* query = company ? CreateWorkQuery(info) : nullptr;
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    const QString name = info.Report->Run().SourceName;
    const bool fromJournal = kind != TJournalKind::ByAccount || StartedFromJournal(info);
    const QString states = PrepareReportAccountStates(info, *company, fromJournal);
    if (states.isEmpty())
        return false;

    db::SqlBuilder sel;
    ApplyReportSelection(info, query, sel);
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(u"fmCDenik"_s), series, info.Description, u"DoklRada"_s,
                            u"Dokladová řada %s "_s);
    db::SqlBuilder period;
    AddNumberRangeCondition(u"KdyUcPripad"_s, period, info.DateFrom, info.DateTo);
    const db::SqlBuilder where =
        db::SqlBuilder::combine(db::SqlBuilder::combine(series, u"and"_s, period), u"and"_s, sel);

    std::vector<db::FieldDef> defs;
    for (const TListingColumn& c : ListingColumns(kind))
        defs.push_back({QLatin1String(c.Name), c.Type, c.Size});
    // The listing by account carries each row's whole journal line: the
    // line's other columns travel with the copy.
    QStringList lineColumns;
    if (kind == TJournalKind::ByAccount) {
        QStringList listed;
        for (const db::FieldDef& d : defs)
            listed << d.name.toLower();
        for (const db::FieldDef& f : company->tableDef(company->requireTable(u"CDENIK.DB"_s)).fields) {
            if (listed.contains(f.name.toLower()))
                continue;
            defs.push_back(f);
            lineColumns << f.name;
        }
    }
    const QString listing = NewRunWorkTable(info, u"Denik"_s, defs);

    // From the chart window with its current account only the lines on
    // that account (either side) of the series and the period are copied.
    db::SqlBuilder restriction;
    if (kind == TJournalKind::ByAccount && StartedFrom(info, u"taRozvrh"_s) && info.SelectionKind == skCurrent) {
        db::SqlBuilder seriesOfJournal;
        QString ignored;
        AddNavigSeriesCondition(FindWindowNavig(u"fmCDenik"_s), seriesOfJournal, ignored, u"DoklRada"_s, QString());
        restriction = db::SqlBuilder::combine(
            seriesOfJournal.isEmpty()
                ? JournalPeriod(info, u"t1."_s)
                : db::SqlBuilder::combine(seriesOfJournal, u"and"_s, JournalPeriod(info, u"t1."_s)),
            u"and"_s, EitherSideOfCurrentAccount(info, u"t1."_s));
    }
    std::vector<db::SqlBuilder> copies;
    if (kind == TJournalKind::BothAccounts) {
        copies.push_back(JournalCopy(*company, listing, states, kind, true, restriction, lineColumns));
    } else {
        copies.push_back(JournalCopy(*company, listing, states, kind, true, restriction, lineColumns));
        copies.push_back(JournalCopy(*company, listing, states, kind, false, restriction, lineColumns));
    }
    RunCopySteps(info, *company, u"Probíhá příprava dat pro sestavu"_s, copies);
    if (kind == TJournalKind::ByAccount)
        FillMonthColumn(work, listing, u"KdyUcPripad"_s, u"MesRok"_s);
    if (!NarrowWorkTable(work, listing, where))
        return false;

    db::SqlBuilder sql;
    QString group;
    switch (kind) {
        case TJournalKind::Sides:
            group = GroupOf(name, {u"UcDenS"_s, u"UcDenV"_s, u"UcDenZ"_s, u"UcDenF"_s});
            break;
        case TJournalKind::BothAccounts:
            group = GroupOf(name, {u"UcDenUS"_s, u"UcDenUV"_s, u"UcDenUZ"_s, u"UcDenUF"_s});
            break;
        case TJournalKind::ByAccount:
            group = GroupOf(name, {u"UDSDleUc"_s, u"UDVDleUc"_s, u"UDZDleUc"_s, u"UDFDleUc"_s});
            break;
    }
    QStringList taken;
    for (const db::FieldDef& d : defs)
        taken << d.name;
    if (kind == TJournalKind::BothAccounts) {
        sql.raw(u"select * from "_s + Ident(listing));
    } else {
        // The listing with the account states' columns it lacks.
        sql.raw(u"select t1.*, "_s + OtherColumns(work, states, u"tR"_s, taken).join(u", "_s) + u" from "_s +
                Ident(listing) + u" t1 left outer join "_s + Ident(states) + u" tR on (t1."_s + Ident(u"Ucet"_s) +
                u" = tR."_s + Ident(u"Ucet"_s) + u")"_s);
    }
    const QString t1 = kind == TJournalKind::BothAccounts ? QString() : u"t1."_s;
    sql.raw(u" order by "_s);
    if (!group.isEmpty())
        sql.raw(u"coalesce("_s + t1 + Ident(group) + u", ''), "_s);
    if (kind == TJournalKind::ByAccount)
        sql.raw(t1 + Ident(u"Ucet"_s) + u", "_s);
    sql.raw(t1 + Ident(u"KdyUcPripad"_s) + u", "_s + t1 + Ident(u"DoklRada"_s) + u", "_s + t1 + Ident(u"DoklCislo"_s));
    // The debit side of a line before its credit side.
    sql.raw(u", "_s + t1 + Ident(u"Klic"_s) + u", "_s + t1 + Ident(u"Poradi"_s));
    if (kind != TJournalKind::BothAccounts)
        sql.raw(u", "_s + t1 + Ident(u"CelkemD"_s));
    const bool ok = OpenRunQuery(info, *query, sql);
    HandOver(info, query);
    return ok;
}

// Report type 2437: the closing and opening journal, narrowed by the
// variant to the closing accounts or to the opening account, in its order.
bool PrepareClosingEntriesReport(TrppInfo& info)
{
    db::Database* company = LedgerReportCompany();
    if (!company || !info.Report)
        return false;
    const QString name = info.Report->Run().SourceName;
    TAuxQuery* query = CreateReportQuery(name, *info.Report, *company);
    if (!query)
        return false;
    const TLedgerSettings s = ReadLedgerSettings(*company);
    QStringList accounts;
    if (name == u"UZZavU"_s)
        accounts = {s.UcetKonecnyRozvazny, s.UcetZiskuAZtrat};
    else if (name == u"UZOtevU"_s)
        accounts = {s.UcetPocatecniRozvazny};
    db::SqlBuilder own;
    for (const QString& account : accounts)
        for (const QString& side : {u"UcetMD"_s, u"UcetD"_s}) {
            db::SqlBuilder one;
            one.raw(u"(coalesce("_s + Ident(side) + u", '') = "_s).value(account).raw(u")"_s);
            own = own.isEmpty() ? one : db::SqlBuilder::combine(own, u"or"_s, one);
        }
    db::SqlBuilder sel;
    ApplyReportSelection(info, query, sel);
    db::SqlBuilder sql;
    sql.raw(u"select * from "_s + CompanyTableRef(*company, u"CDENIKZO.DB"_s));
    sql.where(db::SqlBuilder::combine(own, u"and"_s, sel));
    sql.raw(u" order by "_s + Ident(u"Poradi"_s));
    const bool ok = OpenRunQuery(info, *query, sql);
    HandOver(info, query);
    return ok;
}

}  // namespace

void RegisterJournalReports()
{
    TReportTypes& types = TReportTypes::Instance();
    types.Add(2430, [](TrppInfo& info) { return PrepareJournalListing(info, TJournalKind::Sides); });
    types.Add(2433, [](TrppInfo& info) { return PrepareJournalListing(info, TJournalKind::BothAccounts); });
    types.Add(2434, [](TrppInfo& info) { return PrepareJournalListing(info, TJournalKind::ByAccount); });
    types.Add(2437, PrepareClosingEntriesReport);
}

}  // namespace pelorn::reports::ledger
