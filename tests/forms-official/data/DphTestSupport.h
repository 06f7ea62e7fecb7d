#pragma once

#include "ledger/data/LedgerTestSupport.h"

#include "data/tables/MakeTables.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::forms_official::test {

// A company on each engine with the accounting documents' and the
// invoices' tables in its shared part, and a work database of its own (on
// the server the temporary tables of the shared part's session).
class DphTest : public ledger::test::LedgerTest {
protected:
    QString MoreSharedTablesKey() const override { return QStringLiteral("CS"); }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        LedgerTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
        ASSERT_TRUE(tables::MakeTablesS(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_workDir.path());
    }
    void TearDown() override
    {
        m_work.reset();
        LedgerTest::TearDown();
    }
    db::Database& Work() { return m_work->database(); }

    QTemporaryDir m_workDir;
    std::unique_ptr<db::WorkDatabase> m_work;
};

}  // namespace pelorn::forms_official::test
