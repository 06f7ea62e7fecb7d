#pragma once

// The fixture of the document windows' tests: a small company with cash,
// bank and receivable series, the rights of the windows and a fake main
// window; every window the tests open is freed after each test.
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCDenik.h"
#include "documents/forms/QFCDocuments.h"
#include "documents/forms/QFCSmallWindows.h"

#include "documents/data/PaymentsTestSupport.h"
#include "foundation/forms/FDBCtrls.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbFunkce.h"

#include <gtest/gtest.h>

#include <QSplitter>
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
        for (shell::TfmAbs* form :
             {static_cast<shell::TfmAbs*>(fmCPokladna.data()), static_cast<shell::TfmAbs*>(fmCBanka.data()),
              static_cast<shell::TfmAbs*>(fmCDenik.data()), static_cast<shell::TfmAbs*>(fmCIntDokl.data()),
              static_cast<shell::TfmAbs*>(fmCUzavOp.data()), static_cast<shell::TfmAbs*>(fmCPSSaldo.data())})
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

    // The editor of a field of the data source in the area, shown or not.
    static TFDBEdit* EditIn(QWidget* area, dataset::TDataSource* source, const QString& field)
    {
        for (TFDBEdit* e : area->findChildren<TFDBEdit*>())
            if (e->DataSource() == source && e->DataField() == field)
                return e;
        return nullptr;
    }
    static TFDBCheckBox* CheckIn(QWidget* area, dataset::TDataSource* source, const QString& field)
    {
        for (TFDBCheckBox* b : area->findChildren<TFDBCheckBox*>())
            if (b->DataSource() == source && b->DataField() == field)
                return b;
        return nullptr;
    }
    // The internal documents' window, with their series ID.
    TfmCIntDokl& OpenInternal()
    {
        if (!m_ledger->taDoklRady.Locate(QStringLiteral("Rada"), QStringLiteral("ID"))) {
            AddSeries(QStringLiteral("ID"), QStringLiteral("1"), QStringLiteral("ID"));
            m_ledger->taDoklRady.Refresh();
        }
        ShowCIntDoklForm();
        shell::test::Flush();
        EXPECT_TRUE(fmCIntDokl);
        return *fmCIntDokl;
    }
    // A statement BU/1 with one item.
    void AddStatement()
    {
        Insert(QStringLiteral("CBANKA.DB"),
               {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Doklad"),
                QStringLiteral("KdyVystaveno"), QStringLiteral("PocetPolozek"), QStringLiteral("KurzMn")},
               {QStringLiteral("BU"), QStringLiteral("1"), QStringLiteral("BU1"), QDate(2008, 3, 10), 1, 100.0});
        Insert(QStringLiteral("CBANKAP.DB"),
               {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"), QStringLiteral("Text"),
                QStringLiteral("SmerPlatby"), QStringLiteral("Castka"), QStringLiteral("CastkaVlastni"),
                QStringLiteral("KdyUcPripad"), QStringLiteral("ZpusobUctovani")},
               {QStringLiteral("BU"), QStringLiteral("1"), 1, QStringLiteral("Platba"), QStringLiteral("P"), 100.0,
                100.0, QDate(2008, 3, 10), QStringLiteral("N")});
        m_documents->taBanka.Refresh();
        m_documents->taBankaP.Refresh();
    }
    // A summary cash document of mode "S" with items, stored through the rules;
    // the items' texts in the order given.
    static void AddSummaryItems(TdmC& dm, const QStringList& texts)
    {
        TFTable& items = dm.taPokladnaSD;
        for (const QString& text : texts) {
            items.Append();
            items.FieldByName(QStringLiteral("Text"))->SetValue(text);
            items.FieldByName(QStringLiteral("Druh"))->SetValue(QStringLiteral("PR"));
            items.FieldByName(QStringLiteral("KdyUcPripad"))->SetValue(QDate(2008, 3, 10));
            items.FieldByName(QStringLiteral("CastkaVlastni"))->SetValue(100.0);
            items.FieldByName(QStringLiteral("ZpusobUctovani"))->SetValue(QStringLiteral("N"));
            items.Post();
        }
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// The window's function panel (views, reports, functions) hangs from the
// bottom-right corner of the group named Bevel (its right edge 2 pixels left
// of the corner, its top 2 pixels below) while the detail shows that corner:
// at the designed size it may be scrolled away (no panel), in a large
// window with most of the height for the detail it is in sight.
inline void ExpectFunctionPanelUnder(shell::TfmAbsDb& w, const QString& bevel)
{
    w.show();
    w.SetViewMode(5);
    shell::test::Flush();
    const QWidget* group = w.findChild<QWidget*>(bevel);
    ASSERT_NE(group, nullptr) << bevel.toStdString();
    ASSERT_TRUE(group->isVisibleTo(&w)) << bevel.toStdString();
    shell::TAbsDbFunctionPanel* panel = shell::TAbsDbFunctionPanel::Of(&w);
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "designed");
        if (large) {
            w.FormWindow()->resize(1600, 1400);
            shell::test::Flush();
            // The detail given most of the height.
            auto* splitter = w.findChild<QSplitter*>(QStringLiteral("Splitter1"));
            ASSERT_NE(splitter, nullptr);
            splitter->setSizes({1000, 300});
            shell::test::Flush();
        }
        QPoint corner;
        const bool placed = w.GetFunctionPanelPos(corner);
        panel->UpdateFunctionPanel();
        EXPECT_EQ(panel->isVisibleTo(&w), placed);
        if (!placed) {
            EXPECT_FALSE(large);
            continue;
        }
        EXPECT_EQ(corner, group->mapTo(&w, QPoint(group->width(), group->height())));
        EXPECT_EQ(panel->geometry().right() + 1, corner.x() - 2);
        EXPECT_EQ(panel->geometry().top(), corner.y() + 2);
    }
}

}  // namespace pelorn::documents::forms
