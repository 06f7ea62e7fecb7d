#include "reports/data/assets/QRepDepreciationPlan.h"

#include "assets/data/DataModJ.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/assets/QRepAssetLists.h"

#include <array>
#include <memory>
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

double Num(dataset::TDataSet& ds, const QString& field) { return ds.FieldByName(field)->AsFloat(); }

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
    const QString insert =
        db::SqlBuilder::insert(tableName, PlanColumnNames(), QVariantList(2 + int(kValues.size()))).sql();
    // One plan row: the nine values given, the four differences computed.
    const auto insertRow = [&](const QString& invCislo, int rok, const std::array<double, 9>& v) {
        QVariantList values = {invCislo, rok};
        for (double x : v)
            values << x;
        values << v[1] - v[5] << v[2] - v[6] << v[3] - v[7] << v[4] - v[8];
        work.queue(insert, values);
    };
    bool complete = true;
    {
        // Every asset whatever the window shows, its rows through the links
        // of its detail tables; the tables come back as they were.
        TFTable& majetek = dmJ->taMajetek;
        std::vector<std::unique_ptr<TTableWalkGuard>> guards;
        for (TFTable* t : {&dmJ->taDanOdpisy, &dmJ->taUcOdpisy, &dmJ->taTechZhod, &majetek})
            guards.push_back(std::make_unique<TTableWalkGuard>(t));
        dmJ->AttachMajetekDetails();
        for (TFTable* t : {&majetek, &dmJ->taDanOdpisy, &dmJ->taUcOdpisy, &dmJ->taTechZhod})
            if (!t->Active())
                t->Open();
        majetek.First();
        TStepWalk walk;
        walk.Caption = u"Příprava dat"_s;
        walk.Action = u"Probíhá příprava dat pro sestavu"_s;
        walk.Maximum = majetek.RecordCount();
        walk.Step = [&](TStepWalk&) {
            if (majetek.Eof())
                return true;
            const QString inv = majetek.FieldByName(u"InvCislo"_s)->AsString();
            const double dVst = Num(majetek, u"caDanovaVstupniCenaZvysena"_s);
            const double dZust = Num(majetek, u"caDanovaZustatkovaCena"_s);
            const double uVst = Num(majetek, u"caUcetniVstupniCenaZvysena"_s);
            const double uZust = Num(majetek, u"caUcetniZustatkovaCena"_s);
            const auto walkRows = [&](TFTable& rows, const std::function<std::array<double, 3>()>& amounts) {
                // The asset's links are silent while its controls are off.
                rows.MasterChanged(false);
                for (rows.First(); !rows.Eof(); rows.Next()) {
                    const std::array<double, 3> a = amounts();  // TechZhod, DOdpis/DSazba or UOdpis/USazba
                    const int rok = rows.FieldByName(u"Datum"_s)->AsDateTime().date().year();
                    const bool tax = &rows == &dmJ->taDanOdpisy;
                    const bool accounting = &rows == &dmJ->taUcOdpisy;
                    insertRow(rows.FieldByName(u"InvCislo"_s)->AsString(), rok,
                              {a[0], dVst, tax ? a[1] : 0.0, tax ? a[2] : 0.0, dZust, uVst, accounting ? a[1] : 0.0,
                               accounting ? a[2] : 0.0, uZust});
                }
            };
            const auto depreciation = [](TFTable& rows) {
                return [&rows]() -> std::array<double, 3> {
                    return {0.0, Num(rows, u"Castka"_s), Num(rows, u"caSazba"_s)};
                };
            };
            walkRows(dmJ->taDanOdpisy, depreciation(dmJ->taDanOdpisy));
            walkRows(dmJ->taUcOdpisy, depreciation(dmJ->taUcOdpisy));
            TFTable& zhod = dmJ->taTechZhod;
            walkRows(zhod, [&zhod]() -> std::array<double, 3> {
                return {zhod.FieldByName(u"ZahrnoutDoCeny"_s)->AsBoolean() ? Num(zhod, u"Castka"_s) : 0.0, 0.0, 0.0};
            });
            majetek.Next();
            return true;
        };
        complete = StepRunner().Run(walk);
    }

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
