/*
 * Checks the calculator window: typed expressions, the VAT grid, the adding machine with its tape,
 * the pocket calculator, and the settings it keeps between openings. The first tests drive a form
 * created by Open directly. The later ones go through the entry functions, which block while the
 * window is up, so WhenShown queues the steps first and they run on the global fmKalkulacka. A
 * second fixture puts the calculator on a field of a data window and checks that the result
 * reaches the field or is refused. The tape printing is tested on its own by counting PDF pages.
 * Both fixtures change the default locale and the settings file name, so SetUp and TearDown have
 * to stay in step.
 */
#include "framework/QFKalkulacka.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "data/DataModUtils.h"
#include "foundation/FExIniFiles.h"
#include "data/QDbFirma.h"
#include "framework/QFAbsDbCalc.h"
#include "framework/QGridViews.h"
#include "framework/QKalkKeypad.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// The calculator that keeps its settings in the test's own file.
class TfmTestKalkulacka : public TfmKalkulacka {
public:
    using TfmKalkulacka::TfmKalkulacka;
    QString GetIniFileName() override { return TestIniFileName(); }
};

// Czech numbers, a fresh settings file and recorded message boxes.
class Calculator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts depend on this locale: a decimal comma, and a no-break space between
        // thousands.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        SetTestIniFileName(ini.FileName());
    }
    void TearDown() override
    {
        // The form may write its settings as it goes, so it is destroyed here, while the settings
        // file object still exists and the Czech locale is still set.
        form.reset();
        Flush();
        QLocale::setDefault(m_previous);
    }
    TfmTestKalkulacka* Open(bool vatOnly = false)
    {
        // The new form is built before reset() drops the old one. A test that needs the old form's
        // settings on disk first has to call form.reset() itself before opening again.
        form.reset(CreateForm<TfmTestKalkulacka>(vatOnly));
        form->InitCalculator(0);
        form->show();
        Flush();
        return form.get();
    }
    // Sends the text as single key clicks, so that the widget's own key handling sees the
    // operators. Characters outside Latin-1 are turned into 0 by toLatin1(), so the text has to
    // stay within digits, signs and the like.
    void Type(QWidget* target, const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(target, c.toLatin1());
        Flush();
    }

    TTestIni ini;
    TRecordingBoxes boxes;
    TFormPtr<TfmTestKalkulacka> form;

private:
    // A default-constructed QLocale takes the current default. This member is built with the
    // fixture, before SetUp runs, so it holds the locale that TearDown has to restore.
    QLocale m_previous;
};

TEST_F(Calculator, OkEvaluatesTheTypedExpression)
{
    Open();
    form->cbValue->setEditText(QStringLiteral("2*(3+4)"));
    // Accepting evaluates the text itself; no computation has to come first.
    EXPECT_TRUE(form->AcceptValue());
    EXPECT_DOUBLE_EQ(form->Value(), 14);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST_F(Calculator, OkRefusesTextThatIsNoExpressionAndStaysOpen)
{
    Open();
    form->cbValue->setEditText(QStringLiteral("2*"));
    EXPECT_FALSE(form->AcceptValue());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.first(), QStringLiteral("Chyba ve výrazu: neočekávaný konec výrazu"));
    // After a refusal the same window takes another try. A blank between thousands and a decimal
    // comma are both read, giving 1234.5.
    form->cbValue->setEditText(QStringLiteral("1 234,50"));
    EXPECT_TRUE(form->AcceptValue());
    EXPECT_DOUBLE_EQ(form->Value(), 1234.5);
}

TEST_F(Calculator, ComputeShowsTheResultAndKeepsTheExpressionOnTop)
{
    Open();
    form->cbValue->setEditText(QStringLiteral("1,5+1.5"));
    form->VatCompute();
    EXPECT_EQ(form->cbValue->currentText(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(form->Value(), 3);
    // The list keeps the expression and not its result, with the decimal comma turned into a
    // point.
    EXPECT_EQ(form->cbValue->itemText(0), QStringLiteral("1.5+1.5"));
    form->cbValue->setEditText(QStringLiteral("8/0"));
    form->VatCompute();
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Chyba ve výrazu: dělení nulou"));
    // A failed computation leaves the last value standing, yet its expression still goes to the
    // top of the list so that it can be corrected.
    EXPECT_DOUBLE_EQ(form->Value(), 3);
    EXPECT_EQ(form->cbValue->itemText(0), QStringLiteral("8/0"));
    EXPECT_EQ(form->cbValue->itemText(1), QStringLiteral("1.5+1.5"));
    // Repeating an expression already in the list moves it to the top instead of adding it twice,
    // so the count stays 2.
    form->cbValue->setEditText(QStringLiteral("1.5+1.5"));
    form->VatCompute();
    EXPECT_EQ(form->cbValue->count(), 2);
    EXPECT_EQ(form->cbValue->itemText(0), QStringLiteral("1.5+1.5"));
}

TEST_F(Calculator, VatGridShowsTheRowsOfTheAmountInCzech)
{
    Open();
    form->cbValue->setEditText(QStringLiteral("1000"));
    form->VatCompute();
    EXPECT_EQ(form->sgDPH->rowCount(), 8);
    EXPECT_EQ(form->sgDPH->horizontalHeaderItem(1)->text(), QStringLiteral("Základ"));
    // Item rows count from 0 and SelectedVatRow from 1, so row 8 below is item row 7. In item row
    // 6 the 1000 is the base: 19% gives 190 and a total of 1190. In item row 7 it is the total,
    // split so that both parts add up to it again: 840.30 + 159.70 = 1000.
    EXPECT_EQ(form->sgDPH->item(6, 0)->text(), QStringLiteral("19% ze základu"));
    EXPECT_EQ(form->sgDPH->item(6, 1)->text(), QStringLiteral("1\u00A0000,00"));
    EXPECT_EQ(form->sgDPH->item(6, 2)->text(), QStringLiteral("190,00"));
    EXPECT_EQ(form->sgDPH->item(6, 3)->text(), QStringLiteral("1\u00A0190,00"));
    EXPECT_EQ(form->sgDPH->item(7, 1)->text(), QStringLiteral("840,30"));
    EXPECT_EQ(form->sgDPH->item(7, 2)->text(), QStringLiteral("159,70"));
    EXPECT_EQ(form->sgDPH->item(7, 3)->text(), QStringLiteral("1\u00A0000,00"));
    // Without a company rounding VAT up, the basic rate's row from the total.
    EXPECT_EQ(form->SelectedVatRow(), 8);
}

TEST_F(Calculator, ChangingARateWritesTheRatesIntoTheLabels)
{
    Open();
    // The new rate shows up in the label of its own rows, while the rows of the other rate keep
    // 19%.
    form->seSazbaS->setValue(10);
    EXPECT_EQ(form->sgDPH->item(0, 0)->text(), QStringLiteral("10% zaokr. ze základu"));
    EXPECT_EQ(form->sgDPH->item(4, 0)->text(), QStringLiteral("19% zaokr. ze základu"));
    form->cbValue->setEditText(QStringLiteral("200"));
    // No VatCompute call follows: changing the rate has to be enough to bring the grid up to date,
    // 20% of 200 being 40.
    form->seSazbaZ->setValue(20);
    EXPECT_EQ(form->sgDPH->item(6, 2)->text(), QStringLiteral("40,00"));
}

TEST_F(Calculator, TwoEntersComputeThenAccept)
{
    Open();
    QWidget* edit = form->cbValue->lineEdit();
    form->cbValue->setEditText(QStringLiteral("2*(3+4)"));
    // The first Enter meets an expression not yet computed, so it puts the result in its place and
    // the window stays. The second finds nothing new to compute and accepts.
    QTest::keyClick(edit, Qt::Key_Return);
    Flush();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->cbValue->currentText(), QStringLiteral("14"));
    QTest::keyClick(edit, Qt::Key_Return);
    Flush();
    EXPECT_FALSE(form->isVisible());
    EXPECT_DOUBLE_EQ(form->Value(), 14);
}

TEST_F(Calculator, OneEscClearsTheSecondLeaves)
{
    Open();
    QWidget* edit = form->cbValue->lineEdit();
    form->cbValue->setEditText(QStringLiteral("55"));
    // The first Esc sets the text back to 0; with nothing left to clear, the second closes the
    // window.
    QTest::keyClick(edit, Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->cbValue->currentText(), QStringLiteral("0"));
    QTest::keyClick(edit, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Calculator, AddingMachineByKeysFillsTheTape)
{
    Open();
    form->SetActivePage(TfmKalkulacka::pgAdder);
    Flush();
    QLineEdit* amount = form->ceSumCastka;
    amount->clear();
    // The tape gives an amount the sign typed before it, and the first amount counts as added:
    // +100, +30, -20. Return then closes the sum with a line of dashes and the total, 110.
    Type(amount, QStringLiteral("100+30-20"));
    QTest::keyClick(amount, Qt::Key_Return);
    Flush();
    EXPECT_EQ(amount->text(), QStringLiteral("110,00"));
    const QStringList lines = form->cxMemo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    // The tape is 21 characters wide: one for the sign, then the amount set flush right. For
    // 100,00 that is 1 + 14 + 6, for 30,00 it is 1 + 15 + 5, and the total leaves the sign's place
    // blank.
    EXPECT_EQ(lines.at(0), QStringLiteral("+") + QString(14, QLatin1Char(' ')) + QStringLiteral("100,00"));
    EXPECT_EQ(lines.at(1), QStringLiteral("+") + QString(15, QLatin1Char(' ')) + QStringLiteral("30,00"));
    EXPECT_EQ(lines.at(2), QStringLiteral("-") + QString(15, QLatin1Char(' ')) + QStringLiteral("20,00"));
    EXPECT_EQ(lines.at(3), QString(21, QLatin1Char('-')));
    EXPECT_EQ(lines.at(4), QString(15, QLatin1Char(' ')) + QStringLiteral("110,00"));
    // Esc clears the tape; the window stays.
    QTest::keyClick(amount, Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(form->cxMemo->toPlainText().isEmpty());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Calculator, ValueTravelsBetweenPages)
{
    Open();
    form->cbValue->setEditText(QStringLiteral("12,5"));
    // The text was not computed before the change of page; the change itself has to carry it over.
    // The adding machine shows two decimals, the pocket calculator no trailing zeros.
    form->SetActivePage(TfmKalkulacka::pgAdder);
    EXPECT_EQ(form->ceSumCastka->text(), QStringLiteral("12,50"));
    form->SetActivePage(TfmKalkulacka::pgClassic);
    EXPECT_EQ(form->edDisplay->text(), QStringLiteral("12,5"));
}

struct KeypadCase {
    const char* Keys;
    const char* Display;
};

TEST_F(Calculator, PocketCalculatorRoundsResultsToHundredths)
{
    Open();
    // The cases share one form, so each starts with C to drop what the last one left. Operators
    // work from left to right without precedence: 2+3*4 is 5*4 = 20. Results are rounded to
    // hundredths, so 1/3 shows 0,33. B takes back the last digit and N changes the sign.
    const KeypadCase cases[] = {
        {"C10/4=", "2,5"},  {"C1/3=", "0,33"}, {"C2+3*4=", "20"}, {"C7-9=", "-2"},
        {"C1,5+1,5=", "3"}, {"C12B", "1"},     {"C5N", "-5"},
    };
    for (const KeypadCase& c : cases) {
        SCOPED_TRACE(c.Keys);
        for (const char* k = c.Keys; *k; ++k)
            form->dxCalculator->Press(QLatin1Char(*k));
        EXPECT_EQ(form->edDisplay->text(), QString::fromUtf8(c.Display));
    }
}

TEST_F(Calculator, PocketCalculatorDivisionByZeroIsNoValue)
{
    Open();
    // AcceptValue works on the active page, so the pocket calculator's page has to be the current
    // one for its error to count.
    form->SetActivePage(TfmKalkulacka::pgClassic);
    Flush();
    for (const char* k = "C5/0="; *k; ++k)
        form->dxCalculator->Press(QLatin1Char(*k));
    EXPECT_EQ(form->edDisplay->text(), QStringLiteral("Dělení nulou"));
    EXPECT_FALSE(form->AcceptValue());
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Chyba ve výrazu: Dělení nulou"));
    // Clears the error before the next input. Of the two Returns that follow, the first computes
    // 42 and the second accepts it.
    form->dxCalculator->Press(u'C');
    Type(form->dxCalculator, QStringLiteral("6*7"));
    QTest::keyClick(form->dxCalculator, Qt::Key_Return);
    QTest::keyClick(form->dxCalculator, Qt::Key_Return);
    Flush();
    EXPECT_FALSE(form->isVisible());
    EXPECT_DOUBLE_EQ(form->Value(), 42);
}

TEST_F(Calculator, SettingsKeepPageAndColumnsButNotThePageOfTheVatWindow)
{
    TLoggedOnUser user;  // settings are written while a user is logged on
    Open();
    form->SetActivePage(TfmKalkulacka::pgClassic);
    form->sgDPH->setColumnWidth(0, 150);
    // Destroying the form is what brings its settings into the file, so this has to come before
    // the file is read.
    form.reset();
    {
        TExIniFile file(ini.FileName());
        EXPECT_EQ(file.ReadInteger(QStringLiteral("Kalkulac"), QStringLiteral("ACTPAGE"), -1), 2);
        EXPECT_EQ(file.ReadInteger(QStringLiteral("Kalkulac"), QStringLiteral("W0"), -1), 150);
    }
    Open();
    EXPECT_EQ(form->ActivePage(), TfmKalkulacka::pgClassic);
    EXPECT_EQ(form->sgDPH->columnWidth(0), 150);
    // The old form must be gone before Open(true) builds the next one; see the order of events in
    // Open.
    form.reset();
    Open(true);
    EXPECT_EQ(form->ActivePage(), TfmKalkulacka::pgDPH);
    // A window for VAT alone ignores the stored page and refuses to leave the VAT page. It must
    // not store that page either: ACTPAGE is still 2 from the full calculator at the end.
    form->SetActivePage(TfmKalkulacka::pgAdder);
    EXPECT_EQ(form->ActivePage(), TfmKalkulacka::pgDPH);
    EXPECT_FALSE(form->cxPageControl1->isTabVisible(TfmKalkulacka::pgAdder));
    form.reset();
    TExIniFile file(ini.FileName());
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Kalkulac"), QStringLiteral("ACTPAGE"), -1), 2);
}

// --- the entry functions ---------------------------------------------------------------------------

// Runs Steps on the calculator once the entry function shows it.
void WhenShown(std::function<void(TfmKalkulacka*)> steps)
{
    // A zero timer fires once an event loop runs, here the one of the blocking entry function. The
    // steps are captured by copy because WhenShown has returned by then.
    QTimer::singleShot(0, [steps] {
        ASSERT_NE(fmKalkulacka, nullptr);
        steps(fmKalkulacka);
    });
}

TEST_F(Calculator, ShowCalculatorReturnsTheAcceptedValueOrNothing)
{
    double value = -1;
    WhenShown([](TfmKalkulacka* f) {
        // (10+5)/4 is 3.75. One Enter computes it, the next accepts it and lets ShowCalculator
        // return.
        f->cbValue->setEditText(QStringLiteral("(10+5)/4"));
        QTest::keyClick(f->cbValue->lineEdit(), Qt::Key_Return);
        QTest::keyClick(f->cbValue->lineEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(ShowCalculator(value, 7));
    EXPECT_DOUBLE_EQ(value, 3.75);
    // The global pointer is set only while the entry function runs, and WhenShown relies on that
    // to find the window.
    EXPECT_EQ(fmKalkulacka, nullptr);

    WhenShown([](TfmKalkulacka* f) {
        EXPECT_EQ(f->cbValue->currentText(), QStringLiteral("7"));
        // Two Escs are needed, as the first merely clears the 7 the window started with. The
        // caller's value then stays at 3.75.
        QTest::keyClick(f->cbValue->lineEdit(), Qt::Key_Escape);
        QTest::keyClick(f->cbValue->lineEdit(), Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowCalculator(value, 7));
    EXPECT_DOUBLE_EQ(value, 3.75);
}

TEST_F(Calculator, VatCalculatorReturnsAmountBaseAndVatOfOneComputation)
{
    bool reduced = false, accepted = false;
    double amount = 0, base = 0, vat = 0;
    WhenShown([](TfmKalkulacka* f) {
        EXPECT_TRUE(f->VatOnlyMode());
        EXPECT_EQ(f->SelectedVatRow(), 8);
        // A new amount typed after the last computation, accepted at once.
        f->cbValue->setEditText(QStringLiteral("2000"));
        // Row 7 takes the amount as the base, so 2000 gives 380 of VAT. The old amount of 1000
        // must not survive in any of the results, although no computation is asked for between
        // typing and accepting.
        f->SelectVatRow(7);
        f->AcceptValue();
    });
    EXPECT_TRUE(ShowVatCalculator(reduced, amount, accepted, QDate(2008, 1, 1), 1000, base, vat));
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(reduced);
    EXPECT_DOUBLE_EQ(amount, 2000);
    EXPECT_DOUBLE_EQ(base, 2000);
    EXPECT_DOUBLE_EQ(vat, 380);

    reduced = true;
    WhenShown([](TfmKalkulacka* f) {
        // The reduced flag decides which row is preselected, here 4 instead of 8. That row splits
        // a total: 105 is a base of 100 and 5 of VAT.
        EXPECT_EQ(f->SelectedVatRow(), 4);
        f->AcceptValue();
    });
    EXPECT_TRUE(ShowVatCalculator(reduced, amount, accepted, QDate(2008, 1, 1), 105, base, vat));
    EXPECT_TRUE(reduced);
    EXPECT_DOUBLE_EQ(amount, 105);
    EXPECT_NEAR(vat, 5, 1e-9);
    EXPECT_NEAR(base, 100, 1e-9);

    accepted = false;
    // Values that no computation here would give, so that a cancelled call writing to the results
    // would be noticed.
    amount = base = vat = -1;
    WhenShown([](TfmKalkulacka* f) { f->CancelWindow(); });
    EXPECT_FALSE(ShowVatCalculator(reduced, amount, accepted, QDate(2008, 1, 1), 105, base, vat));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(amount, -1);
    EXPECT_EQ(base, -1);
}

TEST_F(Calculator, SlovakVatGridHasFourRows)
{
    form.reset(CreateForm<TfmTestKalkulacka>(true));
    // The form is not shown; setting it up is enough to fill the grid. The selected row 2 counts
    // from 1, whereas item row 2 is the third row, the one with the 19% rate.
    form->InitVatCalculator(true, QDate(2008, 1, 1), 100, true);
    EXPECT_EQ(form->sgDPH->rowCount(), 4);
    EXPECT_EQ(form->SelectedVatRow(), 2);
    EXPECT_EQ(form->sgDPH->item(2, 0)->text(), QStringLiteral("19% zaokr. ze základu"));
}

// --- the calculator on a field of a data window ---------------------------------------------

class FieldCalculator : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        SetTestIniFileName(ini.FileName());
        // The program directory and the field gate are global. The old values are kept here and
        // put back in TearDown, so that other tests find them unchanged.
        m_previousDir = data::ProgramDir();
        data::SetProgramDir(data.Root());
        // Lets through every field as writable, which leaves the field's own read-only flag and
        // the form's editor lock as the reasons for a refusal.
        m_previousGate = SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField&, bool& readOnly) {
            readOnly = false;
            return true;
        });
        ShowMainActive(main);
        form = CreateForm<TfmTestFirmy>(data);
        Flush();
        data.taFirmy.First();
        klic = data.taFirmy.FieldByName(QStringLiteral("Klic"));
    }
    void TearDown() override
    {
        // A test may end with the record still in edit, as the one that writes 42 does. The edit
        // is cancelled before the form and the data go.
        if (data.taFirmy.State() != dataset::TDataSetState::dsBrowse)
            data.taFirmy.Cancel();
        FreeForm(form);
        Flush();
        SetViewFieldGate(std::move(m_previousGate));
        data::SetProgramDir(m_previousDir);
        QLocale::setDefault(m_previous);
    }
    // Queues an answer for the next calculator. It expects the field to hold 1, the Klic of the
    // first record, so it fits only as long as no earlier step has changed the field.
    static void Answer(const QString& text)
    {
        WhenShown([text](TfmKalkulacka* f) {
            EXPECT_EQ(f->cbValue->currentText(), QStringLiteral("1"));  // started on the field's value
            f->cbValue->setEditText(text);
            f->AcceptValue();
        });
    }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    TfmTestFirmy* form = nullptr;
    dataset::TField* klic = nullptr;
    QString m_previousDir;
    TViewFieldGate m_previousGate;
    QLocale m_previous;
};

TEST_F(FieldCalculator, TheResultGoesIntoTheFieldInEdit)
{
    Answer(QStringLiteral("6*7"));
    EXPECT_TRUE(EditFieldByCalculator(form, klic));
    // The value is written but not posted: the dataset is left in edit for the user to finish or
    // cancel.
    EXPECT_EQ(data.taFirmy.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(klic->AsInteger(), 42);
}

TEST_F(FieldCalculator, CancelledCalculatorChangesNothing)
{
    WhenShown([](TfmKalkulacka* f) { f->CancelWindow(); });
    EXPECT_FALSE(EditFieldByCalculator(form, klic));
    EXPECT_EQ(data.taFirmy.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(klic->AsInteger(), 1);
}

TEST_F(FieldCalculator, ReadOnlyFieldOrLockedEditorsAreRefused)
{
    klic->SetReadOnly(true);
    // The queued steps need an open calculator, so the test expects the window to come up even
    // here, with the refusal following the accepted value.
    Answer(QStringLiteral("5"));
    EXPECT_FALSE(EditFieldByCalculator(form, klic));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.first(), QStringLiteral("Údaj Klic nelze změnit"));
    // Lifted so that the second refusal can come from the locked editors alone.
    klic->SetReadOnly(false);
    form->LockEditorsIn(form);
    Answer(QStringLiteral("5"));
    EXPECT_FALSE(EditFieldByCalculator(form, klic));
    EXPECT_EQ(boxes.Texts.size(), 2);
    form->UnlockDetailEditors();
    EXPECT_EQ(klic->AsInteger(), 1);
    EXPECT_EQ(data.taFirmy.State(), dataset::TDataSetState::dsBrowse);
}

// --- printing the tape -----------------------------------------------------------------------------

TEST(PrintTape, LongTapePrintsOnAsManyPagesAsNeeded)
{
    EnsureApp();
    QTemporaryDir dir;
    const QFont font(QStringLiteral("Monospace"), 10);
    int file = 0;
    // Prints the given number of lines into a PDF file of its own and returns the page count. The
    // printer is new for each run; a non-null perPage also receives the number of lines that fit
    // on a page.
    const auto print = [&](int lineCount, int* perPage) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("paska%1.pdf").arg(++file)));
        if (perPage) {
            // Lines per page: the page height divided by the text height of "0" + 3.
            *perPage = printer.height() / (QFontMetrics(QFont(font, &printer)).height() + 3);
        }
        QStringList lines;
        for (int i = 0; i < lineCount; ++i)
            lines << QStringLiteral("+ %1").arg(i);
        return PrintTapeTo(printer, lines, font);
    };
    int perPage = 0;
    EXPECT_EQ(print(0, &perPage), 0);
    // Makes sure that the three lines of the next check really fit on one page.
    ASSERT_GT(perPage, 3);
    EXPECT_EQ(print(3, nullptr), 1);
    // An exactly full page must not start an empty second one. If 50 lines fit, 50 lines take one
    // page, 51 take two and 101 take three.
    EXPECT_EQ(print(perPage, nullptr), 1);
    EXPECT_EQ(print(perPage + 1, nullptr), 2);
    EXPECT_EQ(print(2 * perPage + 1, nullptr), 3);
}

}  // namespace
}  // namespace pelorn::shell::test
