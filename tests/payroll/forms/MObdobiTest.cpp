// The payroll period dialog and the creation of a period's wages in the
// progress window.
#include "data/QReportsIni.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFProgress.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/forms/EMObdobi.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// No event loop runs between setting the fields and reading btOK, so the dialog has to update the
// button directly from the text change.
TEST(MObdobiDialog, OkOnlyForAMonthAndAYearItAccepts)
{
    shell::test::EnsureApp();
    TfmAskMzOb dialog;
    dialog.laPopis->setText(u"Zadejte mzdové období pro vytvoření měsíčních mezd pracovníkům v pracovním poměru."_s);
    dialog.show();
    // The years accepted end with 2019 or, later, with the year after this one.
    const int year = QDate::currentDate().year();
    // With the clock in 2024 the last accepted year is 2025 and the final case expects 2026 to be
    // refused. In 2018 or earlier the limit stays at 2019.
    const QString thisYear = QString::number(year), lastYear = QString::number(std::max(2019, year + 1));
    const struct {
        QString mesic, rok;
        bool ok;
    } cases[] = {{u"3"_s, u"2008"_s, true},
                 {u"13"_s, u"2008"_s, false},
                 {u"3"_s, u"1990"_s, false},
                 {u"12"_s, u"2019"_s, true},
                 {u"12"_s, thisYear, true},
                 {u"12"_s, lastYear, true},
                 {u"1"_s, QString::number(std::max(2019, year + 1) + 1), false}};
    // The month is set first, so for a moment it stands beside the year of the previous case. The
    // button is checked only once both fields hold the new pair.
    for (const auto& c : cases) {
        dialog.feMes->setText(c.mesic);
        dialog.feRok->setText(c.rok);
        EXPECT_EQ(dialog.btOK->isEnabled(), c.ok) << c.mesic.toStdString() << "." << c.rok.toStdString();
    }
    // The last case leaves a refused year in the dialog, so an accepted period is put back before
    // the screenshot.
    dialog.feMes->setText(u"3"_s);
    dialog.feRok->setText(u"2008"_s);
    EXPECT_EQ(dialog.windowTitle(), u"Mzdové období"_s);
    shell::test::SaveScreenshot(&dialog, u"TfmAskMzOb"_s);
}

// Answers the period dialog when it shows: what it offered, then the
// period typed (or Storno).
class TAnswerPeriod {
public:
    // The object has to exist before the call that opens the dialog, because that call blocks. The
    // dialog's own event loop then fires the timer, which fills it in from inside.
    TAnswerPeriod(QString mesic, QString rok) : m_mesic(std::move(mesic)), m_rok(std::move(rok))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Until the period dialog is the active modal window the tick does nothing, and the
            // next one looks again 5 ms later.
            auto* dialog = qobject_cast<TfmAskMzOb*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // One object answers one dialog. Stopping first keeps a later tick from typing the
            // period again.
            m_timer.stop();
            // The offered period has to be copied before the fields are overwritten below.
            Offered = dialog->feMes->text() + u"."_s + dialog->feRok->text();
            Prompt = dialog->laPopis->text();
            dialog->feMes->setText(m_mesic);
            dialog->feRok->setText(m_rok);
            // A disabled button ignores click(), so the period passed in must be one the dialog
            // accepts. Otherwise the dialog stays open and the caller keeps waiting.
            dialog->btOK->click();
        });
        m_timer.start();
    }
    QString Offered, Prompt;

private:
    QString m_mesic, m_rok;
    QTimer m_timer;
};

class MObdobi : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the payroll is reopened.
        if (IsSkipped() || HasFatalFailure())
            return;
        shell::test::EnsureApp();
        // The key generators continue after the company's rows.
        ReopenPayroll();
        ASSERT_TRUE(m_dir.isValid());
        // Each test has its own fixture object and so its own directory, which means no remembered
        // period carries over from another test.
        data::SetReportsIniFileName(m_dir.filePath(u"Reports.Ini"_s));
    }
    void TearDown() override
    {
        // This also runs when SetUp returned early. The name is reset while m_dir still exists,
        // since members are destroyed only after TearDown.
        data::SetReportsIniFileName({});
        PayrollFilledTest::TearDown();
    }
    // Gives the stored period as "month.year", for example "4.2008". A missing key reads as 0, so
    // "0.0" means that nothing is remembered yet.
    QString Remembered(const QString& section)
    {
        TExIniFile ini(data::ReportsIniFileName());
        return QString::number(ini.ReadInteger(section, u"feMes"_s, 0)) + u"."_s +
               QString::number(ini.ReadInteger(section, u"feRok"_s, 0));
    }
    QTemporaryDir m_dir;
};

TEST_P(MObdobi, ThePeriodIsReadFromAndWrittenToReportsIni)
{
    {
        TExIniFile ini(data::ReportsIniFileName());
        ini.WriteInteger(u"AskMzObVM-0"_s, u"feRok"_s, 2008);
        ini.WriteInteger(u"AskMzObVM-0"_s, u"feMes"_s, 3);
        ini.UpdateFile();
    }
    const struct {
        const char* what;
        QString section;
        bool following;
        const char *mesic, *rok, *remembered;
    } cases[] = {
        {"March 2008 created: April is offered next", AskMzObSectionVM(), true, "3", "2008", "4.2008"},
        {"December: January of the next year", AskMzObSectionVM(), true, "12", "2008", "1.2009"},
        {"a report keeps the period as entered", kAskMzObSectionR, false, "5", "2007", "5.2007"},
    };
    // The order of the cases matters, since the first two share a section: the first is offered
    // the 3.2008 written above, the second the 4.2008 that the first left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = Remembered(c.section);
        TAnswerPeriod answer(QString::fromLatin1(c.mesic), QString::fromLatin1(c.rok));
        int mesic = 0, rok = 0;
        ASSERT_TRUE(AskMzOb(u"Zadejte mzdové období"_s, c.section, c.following, mesic, rok));
        // The report section starts out empty, so there is no remembered period to compare the
        // offer with.
        if (before != u"0.0"_s) {
            EXPECT_EQ(answer.Offered, before);
        }
        // The caller gets the period as typed even when the following one is stored: 12.2008 is
        // returned while 1.2009 is remembered.
        EXPECT_EQ(mesic, QString::fromLatin1(c.mesic).toInt());
        EXPECT_EQ(rok, QString::fromLatin1(c.rok).toInt());
        EXPECT_EQ(Remembered(c.section), QString::fromLatin1(c.remembered));
    }
    EXPECT_EQ(AskMzObSectionVM(), u"AskMzObVM-0"_s);
}

// The run in the progress window, "&Storno" pressed after the first
// employee: the wage made before stays, the cancel is told.
TEST_P(MObdobi, TheRunInTheProgressWindowStopsOnStorno)
{
    shell::test::TRecordingBoxes boxes;
    QTimer storno;
    // With interval 0 the timer fires whenever the run lets events be processed, so the press
    // comes as soon as the counter reaches 1.
    storno.setInterval(0);
    int shownAt = -1;
    QObject::connect(&storno, &QTimer::timeout, [&] {
        auto* form = qobject_cast<shell::TfmProgress*>(QApplication::activeModalWidget());
        if (!form || form->Counter() < 1)
            return;
        storno.stop();
        shownAt = form->Counter();
        shell::test::SaveScreenshot(form, u"TfmProgress-MzOb"_s);
        form->StornoButton()->click();
    });
    storno.start();
    // The return value counts the wages made before the cancel, and it has to agree with the rows
    // in the table and with the marked rows.
    const int created = RunCreateMesMzdy(*m_payroll, 2008, 4);
    EXPECT_EQ(shownAt, 1);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Rok\" = 2008 and \"Mesic\" = 4"_s), 1);
    EXPECT_TRUE(boxes.Texts.contains(u"Přerušeno vytvoření měsíčních mezd."_s)) << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(m_payroll->taMzdy.MarkedRows().Count(), 1);
}

// Answers Yes to every box and records its text.
class TObdobiYesBoxes : public TMsgBoxHandler {
public:
    // The previous handler is put back on destruction, so nested handlers must end in the reverse
    // order of their creation.
    TObdobiYesBoxes() { m_previous = SetMsgBoxHandler(this); }
    ~TObdobiYesBoxes() override { SetMsgBoxHandler(m_previous); }
    TObdobiYesBoxes(const TObdobiYesBoxes&) = delete;
    TObdobiYesBoxes& operator=(const TObdobiYesBoxes&) = delete;
    int Show(const QString&, const QString& text, int) override
    {
        Texts << text;
        // Only the planning calendar question takes PlanKalAnswer. With IDNO there, the opening
        // question still gets Yes, so the command goes on to the calendar check.
        return text.startsWith(u"V plánovacím kalendáři"_s) ? PlanKalAnswer : IDYES;
    }
    void BringToFront() override {}
    QStringList Texts;
    int PlanKalAnswer = IDYES;

private:
    TMsgBoxHandler* m_previous = nullptr;
};

// The whole command: the question, the period, the run and the count; run
// again, it says that every wage of the period exists.
TEST_P(MObdobi, TheCommandAsksCreatesAndCounts)
{
    // With 22 working days entered for April the calendar question is not asked, which leaves
    // exactly two boxes: the opening question and the count.
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s},
           {2008, 4, 30.0, 22.0, 0.0});
    TObdobiYesBoxes boxes;
    {
        TAnswerPeriod answer(u"4"_s, u"2008"_s);
        EXPECT_EQ(CreateMesMzdyCommand(*m_payroll), 3);
        EXPECT_EQ(answer.Prompt,
                  u"Zadejte mzdové období pro vytvoření měsíčních mezd pracovníkům v pracovním poměru."_s);
    }
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_TRUE(boxes.Texts.first().startsWith(u"Opravdu vytvořit měsíční mzdy"_s));
    EXPECT_EQ(boxes.Texts.last(), u"Počet vytvořených měsíčních mezd ve mzdovém období 4.2008: 3"_s);
    EXPECT_EQ(Remembered(AskMzObSectionVM()), u"5.2008"_s);
    boxes.Texts.clear();
    {
        // The dialog would now offer 5.2008, so April has to be typed again to meet the wages that
        // already exist.
        TAnswerPeriod answer(u"4"_s, u"2008"_s);
        EXPECT_EQ(CreateMesMzdyCommand(*m_payroll), 0);
    }
    EXPECT_EQ(boxes.Texts.last(),
              u"Ve mzdovém období 4.2008 nebyly vytvořeny žádné měsíční mzdy. Mzdy všem "
              "zaměstnancům za toto mzdové období jsou již vytvořené."_s);
}

// A month missing from the planning calendar (or without working days)
// would give every new wage a fund of 0 days: the command says so after the
// period is entered, No creates nothing, Yes creates the wages.
TEST_P(MObdobi, AMonthWithoutItsPlanningCalendarIsToldBeforeTheRun)
{
    // May has a row with 0 working days and April has no row, so the two months cover both ways to
    // a fund of 0 days.
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s}, {2008, 5, 31.0, 0.0, 0.0});
    // No has to come first: the wages created by Yes stay in the table and would spoil the
    // expected count of 0.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        TObdobiYesBoxes boxes;
        boxes.PlanKalAnswer = answer;
        for (const char* mesic : {"4", "5"}) {
            TAnswerPeriod period(QString::fromLatin1(mesic), u"2008"_s);
            CreateMesMzdyCommand(*m_payroll);
        }
        const QStringList asked = boxes.Texts.filter(u"V plánovacím kalendáři"_s);
        ASSERT_EQ(asked.size(), 2);
        EXPECT_TRUE(
            asked.first().startsWith(u"V plánovacím kalendáři není zadán počet pracovních dnů měsíce 4.2008."_s))
            << asked.first().toStdString();
        EXPECT_TRUE(asked.last().contains(u"měsíce 5.2008."_s));
        EXPECT_TRUE(asked.last().endsWith(u"Chcete přesto mzdy vytvořit?"_s));
        // Yes creates wages for three employees in each of two months, so 6 rows.
        EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Rok\" = 2008 and \"Mesic\" in (4, 5)"_s), answer == IDYES ? 6 : 0);
    }
}

// TEST_P bodies run only for an instantiated fixture. The dialog test above is a plain TEST and
// does not depend on this line.
PELORN_DATA_BOTH_ENGINES(MObdobi);

}  // namespace
}  // namespace pelorn::payroll::test
