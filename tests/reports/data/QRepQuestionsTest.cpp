/*
 * Checks the questions that reports put to the user: a date, a year, a free text, a yes or no and
 * a document series. A scripted dialog object is installed through SetReportQuestions, so the Ask
 * functions talk to it, and the tests compare what was offered, what came back and what was
 * stored. Stored answers live in the INI file set by SetReportsIniFileName. Both settings outlive
 * a single call, so the fixture makes them in SetUp and withdraws them in TearDown.
 */
#include "reports/data/QRepQuestions.h"

#include "data/QReportsIni.h"
#include "foundation/FErrors.h"
#include "platform/db/Database.h"
#include "reports/data/QRepTypes.h"
#include "tests/reports/data/ReportsTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace pelorn::reports::test {
namespace {

// Answers the questions as a user would: records what was offered, types
// the prepared value and presses OK or Storno.
class AnsweringQuestions : public TReportQuestions {
public:
    // The offered value is saved before a typed one replaces it, otherwise the default would be
    // lost. The value is written even when ok is false, which is how a test plays a user who types
    // something and then cancels.
    bool AskDateTime(const QString& caption, const QString& label, QDateTime& value) override
    {
        asked << caption + QLatin1Char('/') + label;
        offeredDate = value;
        if (typedDate.isValid())
            value = typedDate;
        return ok;
    }
    bool AskInteger(const QString& caption, const QString& label, int& value) override
    {
        asked << caption + QLatin1Char('/') + label;
        offeredInt = value;
        if (typedInt)
            value = typedInt;
        return ok;
    }
    bool AskText(const QString& caption, const QString& label, QString& value, int) override
    {
        asked << caption + QLatin1Char('/') + label;
        offeredText = value;
        // The test is isNull and not isEmpty: a typed empty string still replaces the offer, while
        // a default QString leaves it. For numbers 0 means nothing typed, and for dates an invalid
        // one.
        if (!typedText.isNull())
            value = typedText;
        return ok;
    }
    bool AskTwoDates(const QString& caption, const QString& label1, QDateTime& value1, const QString& label2,
                     QDateTime& value2) override
    {
        asked << caption + QLatin1Char('/') + label1 + QLatin1Char('/') + label2;
        if (typedDate.isValid())
            value1 = value2 = typedDate;
        return ok;
    }
    bool PickLine(const QString& caption, const QStringList& lines, QString& chosen) override
    {
        asked << caption;
        offeredLines = lines;
        // QStringList::value gives an empty string for a pick outside the list. The result is ok
        // even for an empty list, so the caller has to notice the empty choice itself.
        chosen = lines.isEmpty() ? QString() : lines.value(pick);
        return ok;
    }
    bool AskYesNo(const QString& caption, const QString& text) override
    {
        asked << caption + QLatin1Char('/') + text;
        return yes;
    }

    bool ok = true;
    QDateTime typedDate;
    int typedInt = 0;
    QString typedText;
    int pick = 0;
    bool yes = false;
    QStringList asked;
    QDateTime offeredDate;
    int offeredInt = 0;
    QString offeredText;
    QStringList offeredLines;
};

class ReportQuestions : public ReportDataTest {
protected:
    void SetUp() override
    {
        ReportDataTest::SetUp();
        // A return or skip in the base SetUp ends just that function, so this one has to check
        // before it goes on.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::SetReportsIniFileName(QDir(m_dir.path()).filePath(QStringLiteral("jan.Reports.Ini")));
        SetReportQuestions(&m_answers);
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too. The pointer to m_answers is withdrawn here,
        // before the fixture and its member are destroyed.
        SetReportQuestions(nullptr);
        data::SetReportsIniFileName(QString());
        ReportDataTest::TearDown();
    }
    AnsweringQuestions m_answers;
};

TEST_P(ReportQuestions, FirstUseOffersTodayThisYearAndNoText)
{
    // One second of slack on either side lets a time cut to whole seconds still pass.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QDateTime date;
    EXPECT_TRUE(AskReportDate(QStringLiteral("Datum úhrady"), date));
    EXPECT_GE(m_answers.offeredDate, before);
    EXPECT_LE(m_answers.offeredDate, QDateTime::currentDateTime().addSecs(1));
    int year = 0;
    EXPECT_TRUE(AskReportYear(year, QString()));
    EXPECT_EQ(m_answers.offeredInt, QDate::currentDate().year());
    EXPECT_TRUE(AskPowerOfAttorneyText(40));
    EXPECT_EQ(m_answers.offeredText, QString());
    EXPECT_EQ(m_answers.asked, (QStringList{QStringLiteral("Zadejte datum/Datum úhrady"),
                                            QStringLiteral("Zadejte rok/Rok pro zpracování"),
                                            QStringLiteral("Zadejte předmět plné moci/Předmět plné moci")}));
}

// The thousands question of the financial statements: Yes is thousands,
// No crowns, and without dialogs the statements stay in crowns.
TEST_P(ReportQuestions, StatementsInThousandsAnsweredBothWays)
{
    for (const bool yes : {true, false}) {
        m_answers.yes = yes;
        EXPECT_EQ(AskStatementsInThousands(), yes);
    }
    EXPECT_EQ(m_answers.asked, QStringList(2, QStringLiteral("Přepočet výkazů/Hodnoty výkazů vypočítat v tisících?")));
    SetReportQuestions(nullptr);
    EXPECT_FALSE(AskStatementsInThousands());
}

TEST_P(ReportQuestions, StornoStoresTheTypedValueAndTwoReportsShareIt)
{
    // Cancelling returns false to the caller, yet 30.6.2008 is stored all the same. The next
    // question therefore offers that date, and with typedDate cleared to invalid the double
    // accepts it unchanged, so date comes back as 30.6.2008 too.
    m_answers.ok = false;
    m_answers.typedDate = QDateTime(QDate(2008, 6, 30), QTime(0, 0));
    EXPECT_FALSE(AskReportPaymentDate());
    EXPECT_EQ(StoredReportDate(), m_answers.typedDate);
    // Another report's question starts from the same answer.
    m_answers.ok = true;
    m_answers.typedDate = {};
    QDateTime date;
    EXPECT_TRUE(AskReportDate(QStringLiteral("Ke dni"), date));
    EXPECT_EQ(m_answers.offeredDate, QDateTime(QDate(2008, 6, 30), QTime(0, 0)));
    EXPECT_EQ(date, QDateTime(QDate(2008, 6, 30), QTime(0, 0)));
    m_answers.typedText = QStringLiteral("Zastupování ve věcech daně z příjmů");
    EXPECT_TRUE(AskPowerOfAttorneyText(0));
    EXPECT_EQ(StoredPowerOfAttorneyText(), m_answers.typedText);
}

TEST_P(ReportQuestions, EachProgramUserKeepsHisAnswers)
{
    const QString jan = data::ReportsIniFileName();
    m_answers.typedInt = 2007;
    int year = 0;
    EXPECT_TRUE(AskReportYear(year, QStringLiteral("Rok")));
    EXPECT_EQ(year, 2007);
    // Another file name stands for another user. That file has no stored year, so the current one
    // is the fallback. Going back to jan's file gives 2007 again, so the answer follows the file
    // and not the last question asked.
    data::SetReportsIniFileName(QDir(m_dir.path()).filePath(QStringLiteral("eva.Reports.Ini")));
    EXPECT_EQ(StoredReportYear(), QDate::currentDate().year());
    data::SetReportsIniFileName(jan);
    EXPECT_EQ(StoredReportYear(), 2007);
    // Without a fixed file the name follows the user's INI.
    data::SetReportsIniFileName(QString());
    EXPECT_TRUE(data::ReportsIniFileName().endsWith(QStringLiteral(".Reports.Ini")));
    data::SetReportsIniFileName(jan);
}

TEST_P(ReportQuestions, DocumentSeriesOfAnAgenda)
{
    db::Database& db = programDb();
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("LDoklady.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Rada"), db::FieldType::String, 10);
    b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 40);
    b.AddFieldDesc(QStringLiteral("Agenda"), db::FieldType::String, 3);
    b.AddPrimaryKey({QStringLiteral("Rada")});
    db.createTable(b.Finish());
    const QStringList fields = {QStringLiteral("Rada"), QStringLiteral("Nazev"), QStringLiteral("Agenda")};
    // PV goes in before PP so that the sorted offer below cannot come from insertion order. The
    // agenda P' carries an apostrophe, which must survive both the insert and the lookup.
    db.exec(db::SqlBuilder::insert(QStringLiteral("LDoklady"), fields,
                                   {QStringLiteral("PV"), QStringLiteral("Pokladna výdaje"), QStringLiteral("P'")}));
    db.exec(db::SqlBuilder::insert(QStringLiteral("LDoklady"), fields,
                                   {QStringLiteral("PP"), QStringLiteral("Pokladna příjmy"), QStringLiteral("P'")}));
    db.exec(db::SqlBuilder::insert(QStringLiteral("LDoklady"), fields,
                                   {QStringLiteral("BV"), QStringLiteral("Banka"), QStringLiteral("B")}));
    QString series;
    // pick counts from zero, so 1 takes the second line, 'PV - Pokladna výdaje', and series gets
    // just the code PV.
    m_answers.pick = 1;
    EXPECT_TRUE(AskDocumentSeries(db, QStringLiteral("P'"), series));
    EXPECT_EQ(m_answers.offeredLines,
              (QStringList{QStringLiteral("PP - Pokladna příjmy"), QStringLiteral("PV - Pokladna výdaje")}));
    EXPECT_EQ(series, QStringLiteral("PV"));
    // No row has the agenda ID. The double still answers OK, but the empty choice makes the result
    // false and clears the PV left in series.
    EXPECT_FALSE(AskDocumentSeries(db, QStringLiteral("ID"), series));
    EXPECT_TRUE(m_answers.offeredLines.isEmpty());
    EXPECT_EQ(series, QString());
    EXPECT_EQ(m_answers.asked.last(), QStringLiteral("Vyberte dokladovou řadu"));
    // Several agendas offer the series of each of them, none of the others.
    m_answers.pick = 0;
    EXPECT_TRUE(AskDocumentSeries(db, QStringList{QStringLiteral("B"), QStringLiteral("P'")}, series));
    EXPECT_EQ(m_answers.offeredLines, (QStringList{QStringLiteral("BV - Banka"), QStringLiteral("PP - Pokladna příjmy"),
                                                   QStringLiteral("PV - Pokladna výdaje")}));
    EXPECT_EQ(series, QStringLiteral("BV"));
    EXPECT_TRUE(AskDocumentSeries(db, QStringList{QStringLiteral("ID"), QStringLiteral("B")}, series));
    EXPECT_EQ(m_answers.offeredLines, QStringList{QStringLiteral("BV - Banka")});
}

// Empty text gives an invalid date and not an exception, whereas text with something left over at
// the end raises EConvertError. The day comes first: 1.3.2008 is 1 March.
TEST(ReportQuestionTexts, ReportStrToDateReadsCzechDates)
{
    EXPECT_FALSE(ReportStrToDate(QString()).isValid());
    EXPECT_EQ(ReportStrToDate(QStringLiteral("1.3.2008")).date(), QDate(2008, 3, 1));
    EXPECT_THROW(ReportStrToDate(QStringLiteral("2008-03-01x")), EConvertError);
}

PELORN_DATA_BOTH_ENGINES(ReportQuestions);

}  // namespace
}  // namespace pelorn::reports::test
