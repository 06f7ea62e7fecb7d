// The data-closing wizard through its real window offscreen, over the stock
// posting fixture's company: wrong or missing warehouse inputs are refused
// before anything runs, and a confirmed run closes the ledger and the stock
// with its steps shown on the progress bar.
#include "warehouse/posting/QFLUzavPruv.h"

#include "warehouse/data/StockPostingATestSupport.h"

#include "framework/FrameworkTestSupport.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::warehouse {
namespace {

using namespace Qt::Literals::StringLiterals;

class LUzavPruvWindow : public test::YearEndTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        YearEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_form = std::make_unique<TfmLUzavPruv>(*m_documents, m_sklad.get(), &m_work->database());
        m_form->show();
        m_form->feDatum->setDate(D(10));
        m_form->edRadaID->setText(u"ID"_s);
    }
    void TearDown() override
    {
        m_form.reset();
        shell::test::Flush();
        SetMsgBoxHandler(m_previousBoxes);
        YearEndTest::TearDown();
    }

    std::unique_ptr<TfmLUzavPruv> m_form;
    test::ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
};
PELORN_DATA_BOTH_ENGINES(LUzavPruvWindow);

TEST_P(LUzavPruvWindow, RefusesWrongWarehouseInputsAndClosesAfterConfirmation)
{
    EXPECT_EQ(m_form->windowTitle(), u"Průvodce datovou uzávěrkou"_s);
    ASSERT_TRUE(m_form->WarehouseShown());
    // The maintenance with re-posting runs after a closing that was done,
    // and only then.
    int maintenances = 0;
    SetYearEndMaintenance([&maintenances] { ++maintenances; });
    const auto noMaintenance = qScopeGuard([] { SetYearEndMaintenance({}); });
    EXPECT_TRUE(m_form->gbSklad->isVisible());
    const QStringList before = StockDocuments();
    ASSERT_EQ(before.size(), 2);

    // An issue series and a movement type that is no opening state: each
    // refused with its message before any question, nothing changed.
    struct Case {
        QString rada, typ, message;
    };
    const Case cases[] = {
        {QString(), u"PSP"_s,
         u"Průvodce datovou uzávěrkou: Není zadána řada příjemek počátečního stavu. Vyberte řadu skladových příjemek."_s},
        {u"SV"_s, u"PSP"_s,
         u"Průvodce datovou uzávěrkou: Dokladová řada SV není řadou skladových příjemek. Vyberte řadu příjemek."_s},
        {u"SP"_s, u"XX"_s,
         u"Průvodce datovou uzávěrkou: Typ pohybu XX není pohybem počátečního stavu. Vyberte pohyb počátečního stavu."_s},
    };
    for (const Case& c : cases) {
        m_boxes.shown.clear();
        m_form->edRadaPrijemek->setText(c.rada);
        m_form->edTypPohybu->setText(c.typ);
        EXPECT_FALSE(m_form->btProvestClick());
        EXPECT_EQ(m_boxes.shown, QStringList{c.message});
        EXPECT_EQ(StockDocuments(), before);
    }

    // Valid inputs, but the question answered No: nothing runs.
    m_form->edRadaPrijemek->setText(u"SP"_s);
    m_form->edTypPohybu->setText(u"PSP"_s);
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    EXPECT_FALSE(m_form->btProvestClick());
    EXPECT_EQ(m_boxes.shown, QStringList{u"Průvodce datovou uzávěrkou: Opravdu provést datovou uzávěrku k 10.3.2008? "
                                         u"Doklady do tohoto data budou odstraněny."_s});
    EXPECT_EQ(StockDocuments(), before);

    // Confirmed: the stock up to the date goes into the opening receipt of
    // the next day, and the ledger's period starts then.
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    ASSERT_TRUE(m_form->btProvestClick()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(m_boxes.shown.size(), 2);
    EXPECT_EQ(m_boxes.shown.value(1), u"Průvodce datovou uzávěrkou: Datová uzávěrka k 10.3.2008 byla provedena."_s);
    EXPECT_EQ(maintenances, 1);
    // The bar went through the closing's seven steps and is hidden again.
    EXPECT_EQ(m_form->pbPrubeh->maximum(), 7);
    EXPECT_EQ(m_form->pbPrubeh->value(), 6);
    EXPECT_FALSE(m_form->pbPrubeh->isVisible());
    EXPECT_EQ(StockDocuments(), (QStringList{u"SP3|2008-03-11"_s, u"SP2|2008-03-20"_s}));
    EXPECT_EQ(Value(u"LFIRMA.DB"_s, u"UcetniObdobiOd"_s, {}, {}).toDate(), D(11));

    // A second closing of the same date is refused with the closing's reason.
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    EXPECT_FALSE(m_form->btProvestClick());
    EXPECT_EQ(m_boxes.shown.value(1), u"Průvodce datovou uzávěrkou: Uzávěrka k 10.3.2008 již byla provedena."_s);
    EXPECT_EQ(maintenances, 1);
    EXPECT_EQ(StockDocuments(), (QStringList{u"SP3|2008-03-11"_s, u"SP2|2008-03-20"_s}));
}

// Tables another task holds: the closing cannot prepare them, says so under
// the maintenance's caption and changes nothing.
// The closing date offered is the end of the company's processed period,
// never a year end taken from today's date, which for a company of another
// year would close (and remove) far more than its own period.
TEST_P(LUzavPruvWindow, OffersTheEndOfTheProcessedPeriod)
{
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
    TfmLUzavPruv fresh(*m_documents, m_sklad.get(), &m_work->database());
    EXPECT_EQ(fresh.feDatum->date(), QDate(2008, 12, 31));
}

TEST_P(LUzavPruvWindow, TablesThatCannotBePreparedAreReported)
{
    const QStringList before = StockDocuments();
    m_form->edRadaPrijemek->setText(u"SP"_s);
    m_form->edTypPohybu->setText(u"PSP"_s);
    TFTable& held = m_documents->taPrevPrik;
    if (!held.Active())
        held.Open();
    ASSERT_TRUE(held.OpenForBatch(false));
    m_boxes.answers = {IDYES};
    const bool done = m_form->btProvestClick();
    held.CloseForBatch();
    EXPECT_FALSE(done);
    EXPECT_EQ(m_boxes.shown.value(1),
              u"Údržba aditivních změn: Nelze připravit tabulky pro spuštění uzávěrky, příčinou může být zablokování "
              "záznamu jiným uživatelem nebo jinou úlohou. Zkuste ukončit program a spustit znovu."_s)
        << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(StockDocuments(), before);
    EXPECT_TRUE(Value(u"LFIRMA.DB"_s, u"UcetniObdobiOd"_s, {}, {}).toDate() != D(11));
}

}  // namespace
}  // namespace pelorn::warehouse
