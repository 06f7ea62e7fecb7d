#include "reports/data/assets/QRepDepreciationPlan.h"

#include "assets/data/DataModJ.h"
#include "assets/data/QJCalc.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/assets/QRepAssetLists.h"

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelorn::reports::assets {

using namespace Qt::Literals::StringLiterals;

namespace {

// The value columns in the table's order; the first nine are given, the
// last four are the tax values less the accounting ones.
constexpr std::array<const char*, 13> kValues = {"TechZhod",   "DVstCenaZv", "DOdpis",   "DSazba",    "DZustCena",
                                                 "UVstCenaZv", "UOdpis",     "USazba",   "UZustCena", "RVstCenaZv",
                                                 "ROdpis",     "RSazba",     "RZustCena"};
// The averaged ones (prices and residual values); the others are summed.
bool Averaged(const QString& column) { return column.contains(u"VstCenaZv"_s) || column.contains(u"ZustCena"_s); }

// The names of the plan table's columns in their order.
QStringList PlanColumnNames()
{
    QStringList names = {u"InvCislo"_s, u"Rok"_s};
    for (const char* c : kValues)
        names << QString::fromLatin1(c);
    return names;
}

// A depreciation or appreciation row of an asset.
struct TAssetRow {
    QString InvCislo;
    int Rok = 0;
    double Castka = 0;
    bool Zahrnout = false;  // an appreciation included in the price
};
// The rows of a detail table by their asset's number.
using TAssetRows = std::unordered_map<QString, std::vector<TAssetRow>>;

// Every row of the module's detail table Rows (its filter does not apply)
// under its asset's number, which the link to the assets compares whole
// (the engine's Czech order holds two texts equal only when they are the
// same). The rows of an asset come in the table's order; the report sums
// them by year, so no order is asked for.
TAssetRows ReadAssetRows(db::Database& shared, const TFTable& rows, bool zahrnout)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"InvCislo"_s, u"Datum"_s, u"Castka"_s});
    if (zahrnout)
        q.raw(u", "_s).ident(u"ZahrnoutDoCeny"_s);
    q.raw(u" from "_s).ident(shared.requireTable(rows.TableName()));
    TAssetRows out;
    for (db::Statement st = shared.prepare(q); st.next();) {
        TAssetRow row;
        row.InvCislo = st.text(0);
        row.Rok = st.date(1).year();
        row.Castka = st.real(2);
        row.Zahrnout = zahrnout && st.boolean(3);
        out[row.InvCislo].push_back(std::move(row));
    }
    return out;
}

// An asset's prices as the module calculates them on its asset table.
struct TAssetPrices {
    QString InvCislo;
    double DVst = 0, DZust = 0, UVst = 0, UZust = 0;
};

// Every asset of the module's asset table Assets (its filter does not
// apply) in the order of its inventory numbers, with the increased prices
// and the residual values calculated from its columns by the module's own
// functions, as its calculated fields are.
std::vector<TAssetPrices> ReadAssetPrices(db::Database& shared, const TFTable& assets)
{
    using namespace pelorn::assets;
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"InvCislo"_s, u"DanovaVstupniCena"_s, u"UcetniVstupniCena"_s, u"TechZhodnoceni"_s,
                    u"DanoveOdepsano"_s, u"UcetneOdepsano"_s})
        .raw(u" from "_s)
        .ident(shared.requireTable(assets.TableName()))
        .append(db::SqlBuilder::orderBy({u"InvCislo"_s}, {}));
    std::vector<TAssetPrices> out;
    for (db::Statement st = shared.prepare(q); st.next();) {
        TAssetPrices a;
        a.InvCislo = st.text(0);
        const double techZhodnoceni = st.real(3);
        a.DVst = CalcDanovaVstupniCenaZvysena(st.real(1), techZhodnoceni);
        a.UVst = CalcUcetniVstupniCenaZvysena(st.real(2), techZhodnoceni);
        a.DZust = CalcDanovaZustatkovaCena(a.DVst, st.real(4));
        a.UZust = CalcUcetniZustatkovaCena(a.UVst, st.real(5));
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace

void CreateDepreciationPlanTable(db::Database& work, const QString& tableName)
{
    const db::FieldDef invCislo = AssetNumberColumn();
    std::vector<db::FieldDef> columns = {invCislo, {u"Rok"_s, db::FieldType::Int32, 1}};
    for (const char* c : kValues)
        columns.push_back({QString::fromLatin1(c), db::FieldType::Money, 1});
    CreateWorkTable(work, tableName, columns);
}

bool FillDepreciationPlanTable(db::Database& work, const QString& tableName)
{
    using pelorn::assets::dmJ;
    if (!dmJ)
        return false;
    // One unit of work for the whole walk; a stopped walk keeps the rows
    // written so far.
    auto tx = work.begin();
    // One plan row by one prepared insert: the nine values given, the four
    // differences computed.
    db::Statement insert =
        work.prepare(db::SqlBuilder::insert(tableName, PlanColumnNames(), QVariantList(2 + int(kValues.size()))));
    const auto insertRow = [&](const QString& invCislo, int rok, const std::array<double, 9>& v) {
        insert.bind(1, invCislo).bind(2, rok);
        int column = 3;
        for (double x : v)
            insert.bind(column++, x);
        for (const double difference : {v[1] - v[5], v[2] - v[6], v[3] - v[7], v[4] - v[8]})
            insert.bind(column++, difference);
        insert.queue();
        insert.reset();
    };
    // Every asset whatever the window shows, and the rows of the three
    // detail tables, each table read once instead of walking the module's
    // tables with a query of the details an asset; the windows see
    // nothing of it.
    db::Database& shared = dmJ->SharedDb();
    const std::vector<TAssetPrices> assets = ReadAssetPrices(shared, dmJ->taMajetek);
    const TAssetRows dan = ReadAssetRows(shared, dmJ->taDanOdpisy, false);
    const TAssetRows uc = ReadAssetRows(shared, dmJ->taUcOdpisy, false);
    const TAssetRows zhod = ReadAssetRows(shared, dmJ->taTechZhod, true);
    std::size_t at = 0;
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Probíhá příprava dat pro sestavu"_s;
    walk.Maximum = int(assets.size());
    walk.Step = [&](TStepWalk&) {
        if (at >= assets.size())
            return true;
        const TAssetPrices& asset = assets[at++];
        // The rate of a depreciation as the module's detail tables
        // calculate it, from the asset's increased tax price.
        const auto write = [&](const TAssetRows& rows, bool tax, bool accounting) {
            const auto it = rows.find(asset.InvCislo);
            if (it == rows.end())
                return;
            for (const TAssetRow& row : it->second) {
                const double techZhod = !tax && !accounting && row.Zahrnout ? row.Castka : 0.0;
                const double odpis = tax || accounting ? row.Castka : 0.0;
                const double sazba =
                    tax || accounting ? pelorn::assets::CalcOdpisySazbaOdpisu(row.Castka, asset.DVst) : 0.0;
                insertRow(row.InvCislo, row.Rok,
                          {techZhod, asset.DVst, tax ? odpis : 0.0, tax ? sazba : 0.0, asset.DZust, asset.UVst,
                           accounting ? odpis : 0.0, accounting ? sazba : 0.0, asset.UZust});
            }
        };
        write(dan, true, false);
        write(uc, false, true);
        write(zhod, false, false);
        return true;
    };
    const bool complete = StepRunner().Run(walk);

    tx.commit();
    return complete;
}

bool AddDepreciationPlan(TrppInfo& info, dataset::TDataSet& assets)
{
    using pelorn::assets::dmJ;
    if (!info.Report || !dmJ)
        return false;
    TReportRec& report = *info.Report;
    db::Database& work = ReportWorkDatabase();
    const QString table = NewWorkTableName(u"PlanJ"_s);
    CreateDepreciationPlanTable(work, table);
    report.Run().WorkTables.push_back({&work, table});

    if (!FillDepreciationPlanTable(work, table)) {
        MsgBoxInfo(QString(), u"Byla přerušena příprava dat"_s);
        report.MarkIncomplete();
    }

    // The years of the current asset.
    QStringList select = {u"t1."_s + db::quoteIdentifier(u"InvCislo"_s), u"t1."_s + db::quoteIdentifier(u"Rok"_s)};
    for (const char* c : kValues) {
        const QString column = QString::fromLatin1(c);
        const QString ref = u"t1."_s + db::quoteIdentifier(column);
        select << (Averaged(column) ? u"avg("_s + ref + u")"_s
                                    : u"("_s + SqlHundredthsSum(work, ref) + u") / 100.0"_s) +
                      u" as "_s + db::quoteIdentifier(column);
    }
    db::SqlBuilder statement;
    statement.raw(u"select "_s + select.join(u", "_s) + u" from "_s + db::quoteIdentifier(table) + u" t1 where (t1."_s +
                  db::quoteIdentifier(u"InvCislo"_s) + u" = :InvCislo) group by t1."_s +
                  db::quoteIdentifier(u"InvCislo"_s) + u", t1."_s + db::quoteIdentifier(u"Rok"_s) + u" order by t1."_s +
                  db::quoteIdentifier(u"InvCislo"_s) + u", t1."_s + db::quoteIdentifier(u"Rok"_s));
    return OpenReportDetailQuery(info, work, assets, statement, {u"InvCislo"_s});
}

}  // namespace pelorn::reports::assets
