#include "documents/data/AgendaWorkSupport.h"
#include "documents/data/PaymentsTestSupport.h"

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// Random work through the rules of the four agendas; afterwards every
// value the rules keep incrementally equals its recomputation from the
// documents by the maintenance's steps.
class AgendasProperty : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddAgendaSeries();
    }
    void TearDown() override
    {
        if (m_documents)
            test::TAgendaWork(*m_documents, *m_ledger, m_series, m_rng).Detach();
        PaymentsTest::TearDown();
    }

    std::mt19937 m_rng;
};

TEST_P(AgendasProperty, RecomputationEqualsIncrementalTotals)
{
    for (const char* kind : {"P", "F"}) {
        SCOPED_TRACE(kind);
        m_ledger->SetFirmaKind(QString::fromLatin1(kind));
        m_rng.seed(20080301u + static_cast<unsigned>(kind[0]));
        test::ClearDocuments(*m_shared);
        for (TFTable* t : {&m_ledger->taDoklRady, &m_documents->taPZ})
            t->Refresh();
        test::TAgendaWork work(*m_documents, *m_ledger, m_series, m_rng);
        work.Attach();
        for (int step = 0; step < 80; ++step) {
            SCOPED_TRACE(step);
            try {
                work.Step();
            } catch (const dataset::EAbort&) {
                // A refusal (a check, a question's default answer): nothing of the step is kept.
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                return;
            }
        }
        const QStringList kept = test::Derived(*m_shared);
        const QStringList recomputed = test::Recomputed(*m_shared, *m_documents);
        for (qsizetype i = 0; i < std::max(kept.size(), recomputed.size()); ++i)
            EXPECT_EQ(kept.value(i).toStdString(), recomputed.value(i).toStdString());
        EXPECT_GT(CountRows(u"CDENIK.DB"_s), 0);
        EXPECT_GT(CountRows(u"CBANKA.DB"_s), 0);
    }
}

PELORN_DATA_BOTH_ENGINES(AgendasProperty);

}  // namespace
}  // namespace pelorn::documents
