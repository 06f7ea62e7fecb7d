#pragma once

#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepRun.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelorn::reports::documents::test {

// Records the boxes shown and answers each with its default button.
class TShownBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList texts;
};

// A company on each engine with the accounting documents' tables and a work
// database registered for the reports.
class DocumentReportsTest : public ledger::test::LedgerTest {
protected:
    QString MoreSharedTablesKey() const override { return QStringLiteral("C"); }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        LedgerTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        SetReportDatabase(QString(), m_shared.get());
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_workDir.path());
        SetReportDatabase(QStringLiteral("WORK"), &m_work->database());
    }
    void TearDown() override
    {
        SetStepRunner(nullptr);
        ClearReportDatabases();
        // A work database on the server lives on the company's connection.
        m_work.reset();
        SetMsgBoxHandler(m_previousBoxes);
        LedgerTest::TearDown();
    }

    db::Database& Work() { return m_work->database(); }
    // The rows of a work table as lines "value|value|..." in the order given:
    // amounts with two decimals, dates (the fields named Datum... and
    // Kdy...) as yyyy-MM-dd, null values empty.
    QStringList Rows(const QString& table, const QStringList& fields, const QStringList& order)
    {
        QString sql = QStringLiteral("select ");
        for (int i = 0; i < fields.size(); ++i)
            sql += (i ? QStringLiteral(", ") : QString()) + db::quoteIdentifier(fields.at(i));
        sql += QStringLiteral(" from ") + db::quoteIdentifier(table) + QStringLiteral(" order by ");
        for (int i = 0; i < order.size(); ++i)
            sql += (i ? QStringLiteral(", ") : QString()) + db::quoteIdentifier(order.at(i));
        QStringList rows;
        db::Statement st = Work().prepare(sql);
        while (st.next()) {
            QStringList values;
            for (int c = 0; c < fields.size(); ++c) {
                const QString& field = fields.at(c);
                if (st.isNull(c))
                    values << QString();
                else if (field.startsWith(u"Datum") || field.startsWith(u"Kdy"))
                    values << st.date(c).toString(Qt::ISODate);
                else if (st.kind(c) == db::driver::ValueKind::Real)
                    values << QString::number(st.real(c), 'f', 2);
                else
                    values << st.text(c);
            }
            rows << values.join(u'|');
        }
        return rows;
    }

    TShownBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    QTemporaryDir m_workDir;
    std::unique_ptr<db::WorkDatabase> m_work;
};

}  // namespace pelorn::reports::documents::test
