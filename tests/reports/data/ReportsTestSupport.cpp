/*
 * Builds the surroundings a report needs: two tables, open as a window would have them, a work
 * database and a group tree over a temporary folder. Reports reach these through registrations
 * made outside the fixture, so SetUp creates the objects before it registers them and TearDown
 * withdraws them again. The helpers then add report files and rows and read a column back.
 */
#include "tests/reports/data/ReportsTestSupport.h"

#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <QDir>

namespace pelorn::reports::test {

using data::test::WriteFile;

void ReportDataTest::SetUp()
{
    ProgramDataTest::SetUp();
    // A skip or fatal failure in the base leaves nothing to build on. The test body then doesn't
    // run, but TearDown still does, with these pointers null.
    if (IsSkipped() || HasFatalFailure())
        return;
    db::Database& db = programDb();
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Doklady.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("ID"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Rada"), db::FieldType::String, 10);
    b.AddFieldDesc(QStringLiteral("Cislo"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Datum"), db::FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Castka"), db::FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 40);
    b.AddPrimaryKey({QStringLiteral("ID")});
    db.createTable(b.Finish());
    db::TableDescBuilder r;
    r.NewTableDesc(QStringLiteral("Rady.DB"), 2048);
    r.AddFieldDesc(QStringLiteral("Rada"), db::FieldType::String, 10);
    r.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 40);
    r.AddFieldDesc(QStringLiteral("Agenda"), db::FieldType::String, 2);
    r.AddPrimaryKey({QStringLiteral("Rada")});
    db.createTable(r.Finish());

    m_doklady = std::make_unique<TFTable>(&db);
    m_doklady->SetTableName(QStringLiteral("Doklady"));
    m_doklady->SetName(QStringLiteral("taDoklady"));
    m_doklady->SetDisplayLabel(QStringLiteral("Pokladní doklady"));
    m_doklady->SetConfirmUsrPost(false);
    m_doklady->SetConfirmUsrDelete(false);
    m_doklady->Open();
    m_rady = std::make_unique<TFTable>(&db);
    m_rady->SetTableName(QStringLiteral("Rady"));
    m_rady->SetName(QStringLiteral("taRady"));
    m_rady->Open();
    // The lambda reads the members at each call and returns null for other names. It captures
    // this, so TearDown replaces it before the tables go.
    SetWindowTableLookup([this](const QString& name) -> TFTable* {
        if (name == QStringLiteral("taDoklady"))
            return m_doklady.get();
        if (name == QStringLiteral("taRady"))
            return m_rady.get();
        return nullptr;
    });
    m_work = db.isServer() ? std::make_unique<db::WorkDatabase>(db) : std::make_unique<db::WorkDatabase>(m_dir.path());
    SetReportDatabase(QString(), &db);
    SetReportDatabase(QStringLiteral("WORK"), &m_work->database());
    SetReportsRootDir(m_reports.path());
    m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    m_group = m_root->AddSubgroup(QStringLiteral("Pokladna"), QStringLiteral("Pokladna"), QString());
}

void ReportDataTest::TearDown()
{
    // The reports go first, then the registrations that point at tables and databases, then those
    // objects, and the base class last because the tables were made on its database.
    m_root.reset();
    SetWindowTableLookup({});
    ClearReportDatabases();
    SetReportsRootDir(QString());
    m_doklady.reset();
    m_rady.reset();
    m_work.reset();
    ProgramDataTest::TearDown();
}

TReportRec* ReportDataTest::AddReport(const QString& fileName, const QByteArray& content)
{
    WriteFile(QDir(m_reports.path()).filePath(QStringLiteral("Pokladna/") + fileName), content);
    // The new file is known to the group only after a reload, so the search has to follow it.
    m_root->Reload(TReportCompany::Of(QLatin1Char('J')));
    return m_group->FindReport(fileName);
}

void ReportDataTest::AddDoklad(int id, const QString& rada, int cislo, const QDate& datum, double castka,
                               const QString& text)
{
    m_doklady->Append();
    m_doklady->FieldByName(QStringLiteral("ID"))->SetValue(id);
    m_doklady->FieldByName(QStringLiteral("Rada"))->SetValue(rada);
    m_doklady->FieldByName(QStringLiteral("Cislo"))->SetValue(cislo);
    m_doklady->FieldByName(QStringLiteral("Datum"))->SetValue(datum);
    m_doklady->FieldByName(QStringLiteral("Castka"))->SetValue(castka);
    // An empty text leaves the field unset instead of storing an empty string.
    if (!text.isEmpty())
        m_doklady->FieldByName(QStringLiteral("Text"))->SetValue(text);
    m_doklady->Post();
}

QStringList ReportDataTest::ColumnOf(dataset::TDataSet& ds, const QString& field)
{
    QStringList out;
    // The walk moves the dataset's current row, so the place is kept first. An empty dataset has
    // no row to mark and gives an empty list.
    const dataset::TBookmark here = ds.IsEmpty() ? dataset::TBookmark() : ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field)->AsString();
    if (!here.isEmpty() && ds.BookmarkValid(here))
        ds.GotoBookmark(here);
    return out;
}

}  // namespace pelorn::reports::test
