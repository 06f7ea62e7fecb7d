#pragma once

#include "foundation/FDBTable.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "tests/data/DataTestSupport.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>

namespace pelorn::reports::test {

// A program-data database on each engine with the documents table
// "Doklady" (ID, Rada, Cislo, Datum, Castka, Text; key ID) and the series
// table "Rady" (Rada, Nazev, Agenda; key Rada), both open as tables that a
// window owns ("taDoklady", "taRady"), a reports root with the group
// "Pokladna", the databases registered for reports and a work database.
class ReportDataTest : public data::test::ProgramDataTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a description file into the group "Pokladna" and reloads it.
    TReportRec* AddReport(const QString& fileName, const QByteArray& content);
    void AddDoklad(int id, const QString& rada, int cislo, const QDate& datum, double castka, const QString& text = {});

public:
    // The values of a field over the rows the dataset shows.
    static QStringList ColumnOf(dataset::TDataSet& ds, const QString& field);

protected:
    static QStringList Column(dataset::TDataSet& ds, const QString& field) { return ColumnOf(ds, field); }

    QTemporaryDir m_reports;
    std::unique_ptr<TReportGroup> m_root;
    TReportGroup* m_group = nullptr;
    std::unique_ptr<TFTable> m_doklady;
    std::unique_ptr<TFTable> m_rady;
    std::unique_ptr<db::WorkDatabase> m_work;
};

}  // namespace pelorn::reports::test
