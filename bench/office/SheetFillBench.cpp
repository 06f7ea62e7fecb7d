// The spreadsheet's fill of 100,000 journal lines × 12 columns from a table
// into a sheet, and the sheet saved as ".xlsx". Ours: the table walked from
// its first record into a new workbook (dates as dates, every other field
// as its text entered as typed), then the workbook written. The floor: one
// ordered scan of the same rows with libxlsxwriter writing the same cells
// directly.
#include "office/sheet/QSheetFill.h"
#include "office/sheet/QWorkbook.h"
#include "office/sheet/QWorkbookBook.h"

#include "../ledger/BenchJournal.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/xlsx/XlsxBook.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

// PELORN_BENCH_ROWS asks for another number of lines.
const int kRows = [] {
    // The Qt call gives 0 for a variable that is unset or not a number, so these cases, like a
    // zero or negative count, fall back to 100000.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ROWS");
    return n > 0 ? n : 100000;
}();
constexpr int kColumns = 12;

using bench::Engine;

// The journal of kRows lines.
struct Fixture : bench::TBenchDatabases<> {
    // Kept as a member because ScanAndWrite also reads it, for the field names and types and for
    // the primary key.
    db::TableDef journal = bench::findDef(tables::TablesC(), u"Cdenik.DB"_s);

    db::Database& get(Engine engine)
    {
        return Get(engine, engine, u"PelornSheet"_s, bench::ProcessSchema(u"sheet"_s), u"Pelorn-S.db"_s,
                   bench::CreateOptions(), [this](db::Database& database) {
                       database.createTable(journal);
                       bench::fillJournal(database, kRows);
                   });
    }
};

// Built at the first call, so the table definition is looked up while main runs and not during
// static initialization.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The journal opened as a table, and its first twelve fields as the grid's columns.
std::vector<office::TSheetFillColumn> OpenJournal(dataset::TTable& table)
{
    table.SetTableName(u"Cdenik.DB"_s);
    table.Open();
    std::vector<office::TSheetFillColumn> columns;
    // Each column pairs a field's name with its index in the table. A table with fewer than
    // kColumns fields gives fewer columns.
    for (int i = 0; i < kColumns && i < table.FieldCount(); ++i)
        columns.push_back({table.Fields(i)->FieldName(), i});
    return columns;
}

// Table, workbook and row list are made anew in each pass, so opening the table and destroying all
// three are timed along with the fill and the save. Every pass writes to the same path.
void FillAndSave(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine);
    const QString path = fixture().dir.filePath(u"ours.xlsx"_s);
    int written = 0;
    for (auto _ : state) {
        dataset::TTable table(&database);
        const auto columns = OpenJournal(table);
        office::TWorkbook book;
        const auto rows = office::SheetFillAllRows(table);
        written = office::FillSheetFromDataSet(book, false, table, columns, *rows, {});
        office::WriteWorkbookXlsx(book, path);
    }
    state.counters["rows"] = written;
}

// The two halves of ours apart: the fill alone, and the save of a filled workbook.
void FillOnly(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine);
    for (auto _ : state) {
        dataset::TTable table(&database);
        const auto columns = OpenJournal(table);
        office::TWorkbook book;
        const auto rows = office::SheetFillAllRows(table);
        benchmark::DoNotOptimize(office::FillSheetFromDataSet(book, false, table, columns, *rows, {}));
    }
}

// The fill runs once, ahead of the timed loop, so each pass measures only the writing of the same
// filled workbook.
void SaveOnly(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine);
    const QString path = fixture().dir.filePath(u"saved.xlsx"_s);
    dataset::TTable table(&database);
    const auto columns = OpenJournal(table);
    office::TWorkbook book;
    const auto rows = office::SheetFillAllRows(table);
    office::FillSheetFromDataSet(book, false, table, columns, *rows, {});
    for (auto _ : state)
        office::WriteWorkbookXlsx(book, path);
}

void ScanAndWrite(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine);
    const db::TableDef& def = fixture().journal;
    const QString path = fixture().dir.filePath(u"floor.xlsx"_s);
    QStringList names;
    for (int i = 0; i < kColumns && i < int(def.fields.size()); ++i)
        names << db::quoteIdentifier(def.fields[size_t(i)].name);
    // SQL promises no row order by itself; sorting by the primary key fixes it.
    QStringList order;
    for (const QString& f : def.primaryKey()->fields)
        order << db::quoteIdentifier(f);
    // The three texts go into one arg call, which replaces all markers in a single pass, so a
    // percent sign inside a name is not taken for a marker.
    const QString sql = u"select %1 from %2 order by %3"_s.arg(
        names.join(u", "_s), db::quoteIdentifier(database.requireTable(u"Cdenik.DB"_s)), order.join(u", "_s));
    // Day 0 of the spreadsheet's date serials. 1 March 1900 comes out as 61, and serials agree
    // with Excel's from that day on.
    const QDate epoch(1899, 12, 30);
    int written = 0;
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(path.toLocal8Bit().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "List 1");
        lxw_format* dateFormat = workbook_add_format(wb);
        // Date and timestamp cells share this format; without it they would show as bare numbers.
        format_set_num_format_index(dateFormat, 14);
        // Rows and columns count from 0 here, so the headings start at B2 and the data at B3.
        // Headings take the plain field names, since those in names are quoted for SQL.
        for (int c = 0; c < names.size(); ++c)
            worksheet_write_string(ws, 1, lxw_col_t(c + 1), def.fields[size_t(c)].name.toUtf8().constData(), nullptr);
        // Prepared inside the loop, so the query's preparation and its scan are part of each
        // measured pass.
        auto st = database.prepare(sql);
        lxw_row_t row = 2;
        while (st.next()) {
            for (int c = 0; c < names.size(); ++c) {
                // A null field leaves its cell unwritten instead of turning into 0 or an empty
                // text.
                if (st.isNull(c))
                    continue;
                const lxw_col_t col = lxw_col_t(c + 1);
                switch (def.fields[size_t(c)].type) {
                    case db::FieldType::Date:
                        worksheet_write_number(ws, row, col, double(epoch.daysTo(st.date(c))), dateFormat);
                        break;
                    // The braces are needed: without them the later case labels would jump past
                    // the initialization of t, which C++ rejects.
                    case db::FieldType::Timestamp: {
                        const QDateTime t = st.timestamp(c);
                        // Whole days plus the fraction of the day: 1 March 1900 at 18:00 is 61 +
                        // 64800000 / 86400000.0 = 61.75. The divisor is a double, as an integer
                        // division would drop the time.
                        worksheet_write_number(
                            ws, row, col, double(epoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0,
                            dateFormat);
                        break;
                    }
                    case db::FieldType::String:
                    case db::FieldType::BlobMemo:
                        worksheet_write_string(ws, row, col, st.text(c).toUtf8().constData(), nullptr);
                        break;
                    // Every remaining type is read as a double and written as a plain number.
                    default:
                        worksheet_write_number(ws, row, col, st.real(c), nullptr);
                        break;
                }
            }
            ++row;
        }
        // Closing is what assembles and writes the file, so it belongs inside the timed loop. It
        // also frees the workbook, after which wb, ws and dateFormat must not be used.
        workbook_close(wb);
        // The row counter started at 2 and stands one past the last record: after 3 records it is
        // 5, giving 3.
        written = int(row) - 2;
    }
    state.counters["rows"] = written;
}

void Register()
{
    const std::pair<Engine, const char*> engines[] = {{Engine::Sqlite, "sqlite"}, {Engine::Postgres, "postgres"}};
    for (const auto& [engine, name] : engines) {
        // With no server configured, the Postgres runs are not registered at all and the SQLite
        // ones still are.
        if (engine == Engine::Postgres && bench::benchServer().isEmpty())
            continue;
        const std::pair<const char*, void (*)(benchmark::State&, Engine)> runs[] = {
            {"SheetFillAndSave/", FillAndSave},
            {"SheetFillOnly/", FillOnly},
            {"SheetSaveOnly/", SaveOnly},
            {"ScanAndXlsxwriter/", ScanAndWrite}};
        // Wall-clock time is used because CPU time of this process would miss the work done in a
        // database server.
        for (const auto& [what, run] : runs)
            benchmark::RegisterBenchmark((std::string(what) + name).c_str(), run, engine)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The static fixture outlives app, which is destroyed when main returns, so it is cleared here
    // while the application object still exists.
    fixture().Clear();
    benchmark::Shutdown();
    return 0;
}
