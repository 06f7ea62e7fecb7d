// The warehouse parameters' page of the company settings offscreen: a new
// company without its parameter row gets it from the page, through the
// parameters' checks, and the main menu then offers the e-shop.
#include "warehouse/forms/QFSParamPage.h"

#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include "company/forms/QFFirmaNastaveni.h"
#include "data/DataModG.h"
#include "data/QGRegisters.h"
#include "platform/db/Storage.h"
#include "data/DataTestSupport.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/forms/QSFormServices.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QMainCommandRegistry.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::warehouse::forms {
namespace {

using namespace Qt::Literals::StringLiterals;

// The view, the form services and the page registration outlive a single test, so TearDown takes
// them back before the base class closes its databases.
class SParamPage : public test::WarehouseWindowTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        WarehouseWindowTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function only, so it
        // has to be asked about here before the databases are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetVariant(test::TFirmaVariant::SingleEntry);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        invoicing::forms::RegisterInvoicingFormsServices();
        RegisterSParamPage();
    }
    void TearDown() override
    {
        UnregisterSParamPage();
        invoicing::forms::UnregisterInvoicingFormsServices();
        data::SetErrorWarningListView(m_previousView);
        WarehouseWindowTest::TearDown();
    }
    // Sets the text of the page's edit for the field. The assertion leaves this method only, so
    // after a wrong field name the test goes on with the failure recorded.
    void Type(TfmSParamPage& page, const QString& field, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(page.Control(field));
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setText(text);
    }
    // Counts in the database itself and not in the dataset, so a row that was filled in but not
    // stored does not count.
    qint64 Rows() { return m_shared->rowCount(m_shared->requireTable(u"SPARAMSKL.DB"_s)); }

    test::RecordingDiscrepancies m_discrepancies;
    data::TErrorWarningListView* m_previousView = nullptr;
};

// The page's rules are the data module's, tested on both engines there.
INSTANTIATE_TEST_SUITE_P(Engines, SParamPage, ::testing::Values(data::test::Engine::Sqlite), data::test::engineName);

TEST_P(SParamPage, ANewCompanyGetsItsParametersAndTheShopFromThePage)
{
    EXPECT_TRUE(company::FirmaSettingsPageNames().contains(u"tsSklad"_s));
    // Without its row the company is in the state of a new one; the row has to come back through
    // SavePage below.
    m_shared->exec(u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"SPARAMSKL.DB"_s))));
    AddSeries(u"eobj"_s, u"0001"_s, u"O"_s);
    TFTable& par = invoicing::dmS->taSklPar;
    // The row was deleted by SQL behind the dataset, which would go on showing it if it was
    // already open.
    if (par.Active())
        par.Refresh();
    // The shipped field descriptions, as a company's opening applies them:
    // the checks name the fields by their captions.
    {
        // The order of the declarations matters: the database is destroyed before the directory
        // that holds its file.
        QTemporaryDir dir;
        std::unique_ptr<db::Database> local =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, dir.path()));
        ASSERT_NE(local, nullptr);
        data::SetGeneralDatabases(local.get(), &programDb());
        {
            data::TdmG general;
            general.SetFirmaKind(true, u"J"_s);
            general.ApplyDisplayLabels(*invoicing::dmS);
        }
        // The global pointers are cleared while the local database still exists, so that none of
        // them is left pointing to a closed one.
        data::SetGeneralDatabases(nullptr, nullptr);
    }

    auto page = std::make_unique<TfmSParamPage>();
    page->Create();
    page->LoadPage();
    EXPECT_EQ(page->PageCaption(), u"Sklad"_s);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(page->Control(u"PTypPohybuZ"_s))->text().isEmpty());
    // Eight letters by six prefixes fill 48 movement type fields. The lower case "prij" is
    // deliberate input: it reads back as "PRIJ" after the save.
    for (const QString& letter : {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s}) {
        Type(*page, u"PTypPohybu"_s + letter, u"prij"_s);
        Type(*page, u"VTypPohybu"_s + letter, u"VYD"_s);
        Type(*page, u"SPTypP"_s + letter, u"PREVP"_s);
        Type(*page, u"SVTypP"_s + letter, u"PREVV"_s);
        Type(*page, u"IPTypP"_s + letter, u"PRIJ"_s);
        Type(*page, u"IVTypP"_s + letter, u"VYD"_s);
    }
    qobject_cast<QCheckBox*>(page->Control(u"EObchod"_s))->setChecked(true);
    page->show();
    shell::test::SaveScreenshot(page.get(), u"warehouse-parameters-page"_s);

    // Without the e-shop's series the checks refuse the save.
    QString reason;
    // CheckPage passes even with the series missing; the refusal comes from SavePage, as an EAbort
    // with one line in the discrepancies.
    EXPECT_TRUE(page->CheckPage(reason)) << reason.toStdString();
    EXPECT_THROW(page->SavePage(reason), dataset::EAbort);
    ASSERT_EQ(m_discrepancies.lines.size(), 1) << m_discrepancies.lines.join(u'\n').toStdString();
    EXPECT_TRUE(m_discrepancies.lines.first().startsWith(u"Nezadaná hodnota údaje Řada objednávek z E-shopu."_s))
        << m_discrepancies.lines.first().toStdString();
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(shell::TestMainCondition(u"EObchod"_s));

    Type(*page, u"EDoklRadaObj"_s, u"eobj"_s);
    EXPECT_TRUE(page->SavePage(reason)) << reason.toStdString();
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(shell::TestMainCondition(u"EObchod"_s));
    // Loading again replaces what was typed by what was stored, so the two checks below are about
    // the row.
    page->LoadPage();
    EXPECT_EQ(qobject_cast<QLineEdit*>(page->Control(u"PTypPohybuZ"_s))->text(), u"PRIJ"_s);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(page->Control(u"EObchod"_s))->isChecked());
}

// The wheel over a spin box the user has not entered leaves its value and
// is left to the page under it (not accepted, so it scrolls the page); in
// the entered spin box it changes the value.
TEST_P(SParamPage, TheWheelChangesOnlyAnEnteredSpinBox)
{
    auto page = std::make_unique<TfmSParamPage>();
    page->Create();
    page->LoadPage();
    page->resize(600, 240);
    page->show();
    page->activateWindow();
    // A widget has the keyboard focus only in an active window, so the focus checks below depend
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    for (const QString& field : {u"PocetMistPC"_s, u"Marze"_s}) {
        SCOPED_TRACE(field.toStdString());
        auto* spin = qobject_cast<QAbstractSpinBox*>(page->Control(field));
        ASSERT_NE(spin, nullptr);
        // Qt gives spin boxes WheelFocus by default, with which the wheel itself would enter them;
        // StrongFocus leaves Tab and a click.
        EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);
        const QString before = spin->text();
        // Sends one notch upwards (120 eighths of a degree) to the centre of the spin box. The
        // delivery is synchronous, so the accepted flag can be read at once.
        const auto wheel = [&] {
            const QPointF at = QPointF(spin->rect().center());
            QWheelEvent event(at, QPointF(spin->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &event);
            return event.isAccepted();
        };
        // On the second pass the spin box of the first one still has the focus, so the page takes
        // it first.
        page->setFocus();
        ASSERT_FALSE(spin->hasFocus());
        EXPECT_FALSE(wheel());
        EXPECT_EQ(spin->text(), before);

        spin->setFocus();
        ASSERT_TRUE(spin->hasFocus());
        wheel();
        EXPECT_NE(spin->text(), before);
    }
}

}  // namespace
}  // namespace pelorn::warehouse::forms
