/*
 * Checks asset records where they stand in the data module's tables and turns each message into a
 * report row. Each Prepare function fills a TAssetCheckRun with tables and check callbacks and
 * passes it to RunAssetCheck. That walks the master and its details, writes the messages to a work
 * table and opens a query joining them to the master's company table. The callbacks get only a
 * list to fill, so they rely on the tables standing on the record to check. Guarding, linking,
 * opening and walking must therefore keep their order.
 */
#include "reports/data/assets/QRepAssetChecks.h"

#include "assets/data/DataModJ.h"
#include "data/DataModLsys.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/assets/QRepAssetLists.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <functional>
#include <vector>

namespace pelorn::reports::assets {

using namespace Qt::Literals::StringLiterals;

namespace {

using TCheck = std::function<bool(data::TCheckList&)>;

// A detail table walked under each master row with its error check, the
// key it writes (a field, or -1) and whether its rows carry their date.
struct TDetailCheck {
    TFTable* Table;
    TCheck Errors;
    QString KeyField;  // empty: -1
    // True makes the walk read Datum from the row, so the table must have that field. Otherwise
    // the message is stored without a date.
    bool Dated;
};

// Describes one check for RunAssetCheck. A master without details leaves both Details and Link
// empty.
struct TAssetCheckRun {
    TFTable* Master;
    QString MasterTable;  // the company table joined to the messages
    TCheck Errors, Warnings;
    std::vector<TDetailCheck> Details;
    std::function<bool()> Link;  // links the details to the master for the walk
};

// Writes one row per message. The asset number is read from the row passed in, also for a detail
// row, so that table must still stand on the checked record when this is called.
void InsertMessages(db::Database& work, const QString& table, const data::TCheckList& list, TFTable& row, int klic,
                    const QDate& datum, const QString& typ)
{
    // Cut to the width of TblPolozek in the check table.
    const QString label = row.DisplayLabel().left(20);
    for (const QString& message : list.Lines)
        InsertAssetCheckRow(work, table, row.FieldByName(u"InvCislo"_s)->AsString(), klic, datum, label, typ, message);
}

// Returns false before any walk when the report, the company database, the master or the query is
// missing. A stopped walk is no failure: the report still opens with the messages found so far.
bool RunAssetCheck(TrppInfo& info, const TAssetCheckRun& check)
{
    // Looked up only when there is a report, so the test below covers both cases before
    // info.Report is dereferenced.
    db::Database* company = info.Report ? FindReportDatabase(QString()) : nullptr;
    if (!company || !check.Master)
        return false;
    TReportRec& report = *info.Report;
    db::SqlBuilder selection;
    TAuxQuery* query = CreateRunReportQuery(info, *company, selection);
    if (!query)
        return false;

    // Every record is checked whatever the windows show; the details are
    // guarded first, so that they come back after their master.
    std::vector<std::unique_ptr<TTableWalkGuard>> guards;
    for (const TDetailCheck& d : check.Details)
        guards.push_back(std::make_unique<TTableWalkGuard>(d.Table));
    guards.push_back(std::make_unique<TTableWalkGuard>(check.Master));
    // Linked only once every table is guarded, because the links are part of what the tables have
    // to get back after the walk.
    if (check.Link)
        check.Link();

    db::Database& work = ReportWorkDatabase();
    const QString table = NewWorkTableName(u"KontrolaJ"_s);
    CreateAssetCheckTable(work, table);
    // Recorded before the walk, so the run knows the table on every later exit, also when the
    // query does not open.
    report.Run().WorkTables.push_back({&work, table});

    TFTable& master = *check.Master;
    if (!master.Active())
        master.Open();
    for (const TDetailCheck& d : check.Details)
        if (!d.Table->Active())
            d.Table->Open();
    master.First();
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = master.DisplayLabel();
    walk.Maximum = master.RecordCount();
    // One call handles one master row and moves to the next. A call at the end of the table, as
    // with an empty one, writes nothing and still returns true.
    walk.Step = [&](TStepWalk&) {
        if (master.Eof())
            return true;
        data::TCheckList errors, warnings;
        if (check.Errors(errors))
            InsertMessages(work, table, errors, master, -1, {}, u"Ch"_s);
        if (check.Warnings(warnings))
            InsertMessages(work, table, warnings, master, 0, {}, u"V"_s);
        for (const TDetailCheck& d : check.Details) {
            // The master's links are silent while its controls are off.
            d.Table->MasterChanged(false);
            for (d.Table->First(); !d.Table->Eof(); d.Table->Next()) {
                data::TCheckList rowErrors;
                if (!d.Errors(rowErrors))
                    continue;
                // For example, an appreciation with Klic 7 is stored as 7 without a date, while a
                // tax depreciation row is stored as -1 and told apart by its Datum.
                const int klic = d.KeyField.isEmpty() ? -1 : d.Table->FieldByName(d.KeyField)->AsInteger();
                const QDate datum = d.Dated ? d.Table->FieldByName(u"Datum"_s)->AsDateTime().date() : QDate();
                InsertMessages(work, table, rowErrors, *d.Table, klic, datum, u"Ch"_s);
            }
        }
        master.Next();
        return true;
    };
    // If the walk stops after 4 of 10 assets, the messages of those 4 stay in the work table and
    // are listed.
    if (!StepRunner().Run(walk)) {
        MsgBoxInfo(QString(), u"Byla přerušena příprava dat"_s);
        report.MarkIncomplete();
    }

    // The messages with their asset's record, under names of their own.
    TSelectList list(*company);
    for (const char* column : {"InvCislo", "Klic", "Datum", "TblPolozek", "TypChyby", "Chyba"})
        list.Column(u"tK"_s, QString::fromLatin1(column));
    list.AllOf(check.MasterTable, u"tM"_s);
    db::SqlBuilder statement;
    // The left join keeps a message whose asset record is not found; its asset columns are then
    // null. The inner select is wrapped as q so that the selection can name columns without the tK
    // and tM aliases.
    statement.raw(u"select * from (select "_s + list.Sql() + u" from "_s + ledger::WorkTableRef(*company, table) +
                  u" tK left outer join "_s + db::quoteIdentifier(company->requireTable(check.MasterTable)) +
                  u" tM on (tM."_s + db::quoteIdentifier(u"InvCislo"_s) + u" = tK."_s +
                  db::quoteIdentifier(u"InvCislo"_s) + u")) q"_s);
    // The selection narrows the messages listed, not the records checked, as the walk is over by
    // now.
    statement.where(selection);
    SetReportQueryStatement(*query, statement);
    // The work table's date is no column of a company table, whose
    // definitions give the query its types: it is declared here.
    if (!query->FindField(u"Datum"_s))
        query->AddField(std::make_unique<dataset::TDateField>(query, u"Datum"_s));
    // info receives the query only after it has opened, so a failure here leaves its dataset as it
    // was.
    if (!query->OpenChecked())
        return false;
    info.DataSet = query;
    if (!info.DataSetNames.contains(query->Name()))
        info.DataSetNames << query->Name();
    report.CopyFieldFormats(*query);
    report.Run().AfterLoadHook = TemplateHooks().LogoAndLabels;
    return true;
}

}  // namespace

void CreateAssetCheckTable(db::Database& work, const QString& tableName)
{
    // The number column follows the asset table's own definition, so that the join on InvCislo
    // compares like with like.
    const db::FieldDef invCislo = AssetNumberColumn();
    CreateWorkTable(work, tableName,
                    {invCislo,
                     {u"Klic"_s, db::FieldType::Int32, 1},
                     {u"Datum"_s, db::FieldType::Date, 1},
                     {u"TblPolozek"_s, db::FieldType::String, 20},
                     {u"TypChyby"_s, db::FieldType::String, 2},
                     {u"Chyba"_s, db::FieldType::String, 150}});
}

void InsertAssetCheckRow(db::Database& work, const QString& tableName, const QString& invCislo, int klic,
                         const QDate& datum, const QString& tblPolozek, const QString& typChyby, const QString& chyba)
{
    // Values pair with columns by position, so both lists must change together. An invalid date
    // becomes an SQL null.
    work.exec(db::SqlBuilder::insert(
        tableName, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"TblPolozek"_s, u"TypChyby"_s, u"Chyba"_s},
        {invCislo, klic, datum.isValid() ? QVariant(datum) : QVariant(), tblPolozek, typChyby, chyba}));
}

bool PrepareAssetCheck(TrppInfo& info)
{
    using pelorn::assets::dmJ;
    if (!dmJ)
        return false;
    TAssetCheckRun run;
    run.Master = &dmJ->taMajetek;
    run.MasterTable = u"JMAJETEK.DB"_s;
    run.Errors = [](data::TCheckList& l) { return dmJ->CheckMajetekErrors(l, nullptr); };
    run.Warnings = [](data::TCheckList& l) { return dmJ->CheckMajetekWarnings(l, nullptr); };
    // The items have no check of their own.
    run.Details = {
        {&dmJ->taTechZhod, [](data::TCheckList& l) { return dmJ->CheckTechZhodErrors(l, nullptr); }, u"Klic"_s, false},
        {&dmJ->taDanOdpisy, [](data::TCheckList& l) { return dmJ->CheckDanOdpisyErrors(l, nullptr); }, QString(), true},
        {&dmJ->taUcOdpisy, [](data::TCheckList& l) { return dmJ->CheckUcOdpisyErrors(l, nullptr); }, QString(), true},
    };
    // The details must follow the current asset, or each asset would be given the rows of others.
    run.Link = [] { return dmJ->AttachMajetekDetails(); };
    return RunAssetCheck(info, run);
}

// With no details, each step checks just the master row.
bool PrepareSmallAssetCheck(TrppInfo& info)
{
    using pelorn::assets::dmJ;
    if (!dmJ)
        return false;
    TAssetCheckRun run;
    run.Master = &dmJ->taDrobMaj;
    run.MasterTable = u"JDROBMAJ.DB"_s;
    run.Errors = [](data::TCheckList& l) { return dmJ->CheckDrobMajErrors(l, nullptr); };
    run.Warnings = [](data::TCheckList& l) { return dmJ->CheckDrobMajWarnings(l, nullptr); };
    return RunAssetCheck(info, run);
}

bool PrepareLeasingCheck(TrppInfo& info)
{
    using pelorn::assets::dmJ;
    if (!dmJ)
        return false;
    TAssetCheckRun run;
    run.Master = &dmJ->taLeasing;
    run.MasterTable = u"JLEASING.DB"_s;
    run.Errors = [](data::TCheckList& l) { return dmJ->CheckLeasingErrors(l, nullptr); };
    run.Warnings = [](data::TCheckList& l) { return dmJ->CheckLeasingWarnings(l, nullptr); };
    // Instalments store PorCislo as Klic, so number 3 gives 3; tax cost rows store -1. Both carry
    // their Datum.
    run.Details = {
        {&dmJ->taSplatKal, [](data::TCheckList& l) { return dmJ->CheckSplatKalErrors(l, nullptr); }, u"PorCislo"_s,
         true},
        {&dmJ->taDanNakl, [](data::TCheckList& l) { return dmJ->CheckDanNaklErrors(l, nullptr); }, QString(), true},
    };
    run.Link = [] { return dmJ->AttachLeasingDetails(); };
    return RunAssetCheck(info, run);
}

}  // namespace pelorn::reports::assets
