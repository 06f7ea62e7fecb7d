#pragma once

// The fixture of the document windows' tests: a small company with cash,
// bank and receivable series, the rights of the windows and a fake main
// window; every window the tests open is freed after each test.
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCDenik.h"
#include "documents/forms/QFCDocuments.h"
#include "documents/forms/QFCSmallWindows.h"

#include "documents/data/PaymentsTestSupport.h"
#include "ledger/forms/QLNavigator.h"
#include "shell/framework/FrameworkTestSupport.h"

#include <QTreeWidgetItemIterator>

#include <memory>

namespace pelorn::documents::forms {

class DocumentWindowsFixture : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main = std::make_unique<shell::test::TFakeMain>();
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int entity : {1020, 1040})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
    }
    void TearDown() override
    {
        for (shell::TfmAbs* form : {static_cast<shell::TfmAbs*>(fmCPokladna.data()),
                                    static_cast<shell::TfmAbs*>(fmCBanka.data()),
                                    static_cast<shell::TfmAbs*>(fmCDenik.data()),
                                    static_cast<shell::TfmAbs*>(fmCIntDokl.data()),
                                    static_cast<shell::TfmAbs*>(fmCUzavOp.data()),
                                    static_cast<shell::TfmAbs*>(fmCPSSaldo.data())})
            shell::FreeForm(form);
        shell::test::Flush();
        m_main.reset();
        PaymentsTest::TearDown();
    }
    // A stored cash document of the series PK (through the rules).
    void StoreCash(const QString& druh, double castka)
    {
        NewDocument(druh, castka, QStringLiteral("N"));
        m_documents->taPokladna.FieldByName(QStringLiteral("DoklRada"))->SetValue(QStringLiteral("PK"));
        m_documents->taPokladna.Post();
    }
    TfmCPokladna& OpenCash()
    {
        // The window links the documents to its own navigator.
        m_documents->taPokladna.SetMasterSource(nullptr);
        ShowCPokladnaForm();
        shell::test::Flush();
        return *fmCPokladna;
    }
    void SelectSeries(shell::TfmAbsDbNvg& form, const QString& rada)
    {
        for (QTreeWidgetItemIterator it(form.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                form.twNavig()->setCurrentItem(*it);
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
};

}  // namespace pelorn::documents::forms
