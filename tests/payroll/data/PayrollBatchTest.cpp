// The monthly wages handed over in batches: the lines of a month's wages
// for the receivables and payables and for the journal, their checks and
// grouping, and the documents written from the batch in one unit of work.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "documents/data/AgendaWorkSupport.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/data/PayrollBatchSupport.h"
#include "payroll/data/QMBatch.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

// These helpers need no database, so the test stands outside the fixture and runs once instead of
// once per engine.
TEST(PayrollBatchShared, PeriodCodeSymbolPatternAndNote)
{
    // The month is padded to two digits, so March gives 200803 and the code keeps six characters.
    EXPECT_EQ(PayrollPeriodCode(2008, 11), u"200811"_s);
    EXPECT_EQ(PayrollPeriodCode(2008, 3), u"200803"_s);
    // Year letters, Y or R in either case, give the full year even when only two are written: YY
    // and RR become 2008. One M gives 3 and MM gives 03. Other characters pass through, so MMX
    // becomes 03X and is left for the symbol check to refuse.
    const struct {
        const char* pattern;
        int mesic;
        const char* expected;
    } patterns[] = {
        {"MM/YYYY", 11, "11/2008"},
        {"RRRRMM", 11, "200811"},
        {"YY", 11, "2008"},
        {"rrrrmm", 3, "200803"},
        {"M", 3, "3"},
        {"123456", 3, "123456"},
        {"MMX", 3, "03X"},
        {"RR", 3, "2008"},
    };
    // The pattern is printed on failure, since the loop would otherwise not tell which row broke.
    for (const auto& p : patterns)
        EXPECT_EQ(ResolveSymbolPattern(2008, p.mesic, QString::fromUtf8(p.pattern)), QString::fromUtf8(p.expected))
            << p.pattern;
    // An empty note adds no brackets.
    EXPECT_EQ(TextWithParamNote(u"Exekuce"_s, QString()), u"Exekuce"_s);
    // Letters with diacritics keep their case.
    EXPECT_EQ(TextWithParamNote(u"Exekuce"_s, u"Srážky ČR"_s), u"Exekuce (srážky Čr)"_s);
    // The bounds are tested from both sides: 12 is a month, while 13 and 0 are not.
    EXPECT_TRUE(IsMonthNumber(12));
    EXPECT_FALSE(IsMonthNumber(13));
    EXPECT_FALSE(IsMonthNumber(0));
}

// Answers every question Yes and keeps what it was asked.
class TYesBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        // The text is stored before the answer, so a test can count the questions as well as read
        // them.
        texts << text;
        // The flags also carry the icon and the default button; the mask leaves just the button
        // set, so a Yes/No question is recognised whatever its default is.
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    void BringToFront() override {}
    QStringList texts;
};

// The order of the columns is the order of the fields in the expected rows below; a change here
// means rewriting those strings.
const QStringList kPostingColumns{u"Text"_s,   u"Firma"_s, u"VarSym"_s, u"ParZnak"_s,
                                  u"UcetMD"_s, u"UcetD"_s, u"Castka"_s};

// The posting lines of the month grouped: the employees' lines on account
// 331 carry the period code, the members' rows 2000-2100 do not; the
// employer's social insurance is computed once on the summed bases.
const QStringList kPostingBatch{
    u"Exekuce (srážky)|EXEK||200811|331100|379100|500.00"_s,
    u"Hrubé mzdy|||200811|521100|331100|38000.00"_s,
    u"Odměny společníků||||523100|366100|10000.00"_s,
    u"Pohledávka|NOV2||200811|335100|331100|300.00"_s,
    u"SP společník|OSSZ|||366100|336100|800.00"_s,
    u"SP zaměstnanec|OSSZ||200811|331100|336100|3040.00"_s,
    u"SP zaměstnavatel společníci|OSSZ|||524100|336100|2600.00"_s,
    u"SP zaměstnavatel|OSSZ|||524100|336100|9880.00"_s,
    u"Srážková daň|FU|||366100|342200|1500.00"_s,
    u"ZP společník|VZP|200811||366100|336200|450.00"_s,
    u"ZP zaměstnanec|OZP||200811|331100|336200|810.00"_s,
    u"ZP zaměstnanec|VZP|200811|200811|331100|336200|900.00"_s,
    u"ZP zaměstnavatel|OZP|||524100|336200|1620.00"_s,
    u"ZP zaměstnavatel|VZP|200811||524100|336200|2700.00"_s,
    u"Záloha na daň|FU||200811|331100|342100|3435.00"_s,
};

TEST_P(PayrollBatch, PostingTheMonthMakesOnePostedDocumentPerBatchRow)
{
    // Run fills the work tables and leaves the company alone; Finish turns the batch rows into
    // documents. The test checks the batch first, so a wrong sum is found before it is spread over
    // the documents.
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    TBatchRun run;
    ASSERT_TRUE(batch.Run(November(), run)) << run.Refusal.join(u'\n').toStdString();
    // The error rows are printed with the count, because a bare number would not say which account
    // or partner was rejected.
    EXPECT_EQ(run.Errors, 0) << WorkRows(TPayrollBatch::kErrorTable, {u"Text"_s, u"Chyba"_s}).join(u'\n').toStdString();
    EXPECT_EQ(run.Warnings, 0);
    // Comparing the joined text shows all differing rows in one failure. The employer's social
    // insurance is 26 percent of the summed bases: 38000 gives 9880 for the employees and 10000
    // gives 2600 for the member. The employer's health insurance at one insurer is 9 percent of
    // 30000, or 2700.
    EXPECT_EQ(WorkRows(TPayrollBatch::kBatchTable, kPostingColumns).join(u'\n').toStdString(),
              kPostingBatch.join(u'\n').toStdString());

    // Taken after the Run, so the comparison at the end covers the effect of the Finish alone.
    const std::string before = CompanyState();
    TBatchFinish finish;
    ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
    // One document for each of the 15 batch rows, all accepted by the journal.
    EXPECT_EQ(finish.Count, 15);
    EXPECT_EQ(finish.Unposted, 0);
    // The range in the message is the first and last number taken from series MU.
    EXPECT_EQ(finish.Message, u"Do interních dokladů bylo přeneseno 15 záznamů (od dokladu MU1 do MU15)."_s);
    // The documents and their journal lines, read back by plain SQL.
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"DoklRada\" = ? and \"KdyUcPripad\" = ? and \"Uctovano\" = ?"_s,
                        {u"MU"_s, QDate(2008, 11, 30), u"A"_s}),
              15);
    // The documents must carry the current user as their writer.
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"UID\" = ?"_s, {data::CurrentUser->ID()}), 15);
    // Three rows name this insurer with its resolved symbol: the employee's 900, the member's 450
    // and the employer's 2700.
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"VarSym\" = ? and \"Firma\" = ?"_s, {u"200811"_s, u"VZP"_s}), 3);
    // The sum of the 15 batch rows, so no amount was lost or doubled on the way into the
    // documents.
    EXPECT_DOUBLE_EQ(
        Scalar(u"select sum(\"Castka\") from %1"_s.arg(m_shared->requireTable(u"CINTDOKL.DB"_s))).toDouble(), 76535.0);
    // The two gross wages of 20000 and 18000 reach the journal as a single line.
    EXPECT_EQ(CountRows(u"CDENIK.DB"_s, u"\"UcetMD\" = ? and \"UcetD\" = ? and \"Celkem\" = ?"_s,
                        {u"521100"_s, u"331100"_s, 38000.0}),
              1);
    // The stamp is the first day of the posted month, not the date of the documents.
    EXPECT_EQ(Scalar(u"select \"LastZauct\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toDate(),
              QDate(2008, 11, 1));
    // The stored derived values must equal those computed afresh from the documents, which shows
    // that the batch updated them along with the rows.
    EXPECT_EQ(documents::test::Derived(*m_shared).join(u'\n').toStdString(),
              documents::test::Recomputed(*m_shared, *m_documents).join(u'\n').toStdString());
    // The snapshot has to react to a successful Finish; otherwise the tests that expect it
    // unchanged after a failure would prove nothing.
    EXPECT_NE(CompanyState(), before);
}

// The partner's name appears in FirmaNazev for institutions and in FirmaJmeno for persons, so both
// columns are compared and one of them is empty in each expected row.
const QStringList kTransferColumns{u"DoklSRada"_s,  u"Text"_s,    u"Firma"_s,  u"FirmaNazev"_s,
                                   u"FirmaJmeno"_s, u"VarSym"_s,  u"KonSym"_s, u"BaUcet"_s,
                                   u"KodBanky"_s,   u"ParZnak"_s, u"Celkem"_s};

// The payables of the month grouped: both parts of the health insurance per
// insurer, the social insurance with the employer's part on all bases, the
// tax by its kind, the net wages per employee, the deduction to its
// creditor and the receivable from the employee who owes.
const QStringList kTransferBatch{
    u"MP|Pohledávka za zaměstnancem (11.2008)|NOV2||Jana Nováková|||||200811|300.00"_s,
    u"MZ|Exekuce (srážky)|EXEK|Exekutorský úřad||777||||200811|500.00"_s,
    u"MZ|Mzda na účet (11.2008)|NOV1||Jan Novák||0138|19-2000145399|0800|200811|15065.00"_s,
    u"MZ|Mzda na účet (11.2008)|NOV2||Jana Nováková||0138|||200811|14250.00"_s,
    u"MZ|Mzda v hotovosti (11.2008)|O'BRIEN||Patrick O'Brien|||||200811|7250.00"_s,
    u"MZ|Sociální pojištění|OSSZ|Okresní správa sociálního zabezpečení||12345|0558|||200811|16320.00"_s,
    u"MZ|Srážková daň|FU|Finanční úřad||7655|1148|||200811|1500.00"_s,
    u"MZ|Zdravotní pojištění|OZP|Oborová zdravotní pojišťovna||||||200811|2430.00"_s,
    u"MZ|Zdravotní pojištění|VZP|Všeobecná zdravotní pojišťovna||200811||||200811|4050.00"_s,
    u"MZ|Záloha na daň|FU|Finanční úřad||7654|1148|||200811|3435.00"_s,
};

TEST_P(PayrollBatch, TransferringTheMonthMakesOnePayableOrReceivablePerBatchRow)
{
    // The transfer groups the same wages differently from the posting: employees' and members'
    // lines to one institution become a single payable.
    TPayrollBatch batch = Batch(TBatchKind::TransferPZ);
    TBatchRun run;
    ASSERT_TRUE(batch.Run(November(), run)) << run.Refusal.join(u'\n').toStdString();
    EXPECT_EQ(run.Errors, 0) << WorkRows(TPayrollBatch::kErrorTable, {u"Text"_s, u"Chyba"_s}).join(u'\n').toStdString();
    EXPECT_EQ(run.Warnings, 0)
        << WorkRows(TPayrollBatch::kErrorTable, {u"Text"_s, u"Chyba"_s}).join(u'\n').toStdString();
    // Health insurance at one insurer is 900 and 450 from the wages plus the employer's 2700,
    // together 4050. Social insurance is 3840 from the wages plus 26 percent of 48000, which is
    // 12480, together 16320.
    EXPECT_EQ(WorkRows(TPayrollBatch::kBatchTable, kTransferColumns).join(u'\n').toStdString(),
              kTransferBatch.join(u'\n').toStdString());

    TBatchFinish finish;
    ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
    EXPECT_EQ(finish.Count, 10);
    EXPECT_EQ(finish.Message, u"Do pohledávek a závazků bylo přeneseno 10 záznamů."_s);
    // The documents are not posted by the transfer, so Uctovano stays N on all ten.
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"ParZnak\" = ? and \"Agenda\" = ? and \"Uctovano\" = ?"_s,
                        {u"200811"_s, u"PZ"_s, u"N"_s}),
              10);
    // The debt of the employee is the one incoming document, in series MP with direction P; the
    // other nine are payables in MZ with direction V.
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"DoklSRada\" = ? and \"SmerPlatby\" = ?"_s, {u"MP"_s, u"P"_s}), 1);
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"DoklSRada\" = ? and \"SmerPlatby\" = ?"_s, {u"MZ"_s, u"V"_s}), 9);
    // Issued on the last day of the wage month and due on payday, the 15th, of the month after.
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"KdyVystaveno\" = ? and \"DatumSpl\" = ?"_s,
                        {QDate(2008, 11, 30), QDate(2008, 12, 15)}),
              10);
    // The bank details of the employee must arrive in the stored document and not just in the
    // batch.
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"FirmaJmeno\" = ? and \"BaUcet\" = ?"_s, {u"Jan Novák"_s, u"19-2000145399"_s}),
              1);
    EXPECT_EQ(CountRows(u"CPZZ.DB"_s), 10);
    // The transfer keeps its own stamp, LastPZ, separate from LastZauct of the posting.
    EXPECT_EQ(Scalar(u"select \"LastPZ\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toDate(),
              QDate(2008, 11, 1));
}

// A concurrent secondary wage of the employee NOV2 (linked to her main
// wage, withholding tax): its lines join those of the same text, partner
// and accounts, so the employee still gets one payable of her net pay, and
// its own withholding tax makes the employees' row of that tax. Every other
// batch row stays as it was.
TEST_P(PayrollBatch, AConcurrentSecondaryWageJoinsTheLinesOfItsKind)
{
    // Expectations and not assertions are used inside, because a fatal assertion returns without a
    // value and cannot stand in a lambda that returns rows.
    const auto rows = [this](TBatchKind kind, const QStringList& columns) {
        TPayrollBatch batch = Batch(kind);
        TBatchRun run;
        EXPECT_TRUE(batch.Run(November(), run));
        EXPECT_EQ(run.Errors, 0)
            << WorkRows(TPayrollBatch::kErrorTable, {u"Text"_s, u"Chyba"_s}).join(u'\n').toStdString();
        return WorkRows(TPayrollBatch::kBatchTable, columns);
    };
    // Both batches are read before the new wage is added. No Finish follows, so the second round
    // starts from the same company and differs only by that wage.
    const QStringList posting = rows(TBatchKind::Posting, kPostingColumns);
    const QStringList transfer = rows(TBatchKind::TransferPZ, kTransferColumns);
    // The wage is consistent in itself: 9000 less 405, 720 and 1350 leaves 6525. PPSKlicMzdy 12
    // ties it to the main wage of the same employee.
    AddNovemberWage(13, u"NOV2"_s, u"OZP"_s,
                    {{u"HrubaMzda"_s, 9000.0},
                     {u"ZaklZP"_s, 9000.0},
                     {u"ZPZa"_s, 405.0},
                     {u"ZaklSP"_s, 9000.0},
                     {u"SPZa"_s, 720.0},
                     {u"TypDan"_s, u"S"_s},
                     {u"Dan"_s, 1350.0},
                     {u"NaUcet"_s, 6525.0},
                     {u"Dobirka"_s, 6525.0},
                     {u"Stredisko"_s, u"S2"_s},
                     {u"PPSKlicMzdy"_s, 12}});
    // The rows that change, before and after; a row without a "before" is new.
    const struct {
        // The differences follow from the wage: gross pay rises by 9000, the employer's social
        // insurance by 26 percent of it, 2340, and the social insurance payable by 2340 and 720,
        // from 16320 to 19380. The net pay becomes 14250 plus 6525, or 20775.
        QString Before, After;
    } changes[] = {
        {u"Hrubé mzdy|||200811|521100|331100|38000.00"_s, u"Hrubé mzdy|||200811|521100|331100|47000.00"_s},
        {u"SP zaměstnanec|OSSZ||200811|331100|336100|3040.00"_s,
         u"SP zaměstnanec|OSSZ||200811|331100|336100|3760.00"_s},
        {u"SP zaměstnavatel|OSSZ|||524100|336100|9880.00"_s, u"SP zaměstnavatel|OSSZ|||524100|336100|12220.00"_s},
        {u"ZP zaměstnanec|OZP||200811|331100|336200|810.00"_s, u"ZP zaměstnanec|OZP||200811|331100|336200|1215.00"_s},
        {u"ZP zaměstnavatel|OZP|||524100|336200|1620.00"_s, u"ZP zaměstnavatel|OZP|||524100|336200|2430.00"_s},
        {QString(), u"Srážková daň|FU||200811|331100|342200|1350.00"_s},
        {u"MZ|Mzda na účet (11.2008)|NOV2||Jana Nováková||0138|||200811|14250.00"_s,
         u"MZ|Mzda na účet (11.2008)|NOV2||Jana Nováková||0138|||200811|20775.00"_s},
        {u"MZ|Sociální pojištění|OSSZ|Okresní správa sociálního zabezpečení||12345|0558|||200811|16320.00"_s,
         u"MZ|Sociální pojištění|OSSZ|Okresní správa sociálního zabezpečení||12345|0558|||200811|19380.00"_s},
        {u"MZ|Srážková daň|FU|Finanční úřad||7655|1148|||200811|1500.00"_s,
         u"MZ|Srážková daň|FU|Finanční úřad||7655|1148|||200811|2850.00"_s},
        {u"MZ|Zdravotní pojištění|OZP|Oborová zdravotní pojišťovna||||||200811|2430.00"_s,
         u"MZ|Zdravotní pojištění|OZP|Oborová zdravotní pojišťovna||||||200811|3645.00"_s},
    };
    // The expected lists begin as copies of the first results, so a row not named among the
    // changes must come out exactly as before.
    QStringList expectedPosting = posting, expectedTransfer = transfer;
    for (const auto& c : changes) {
        // A transfer row begins with its series and a posting row with its text, so the prefix
        // decides which list a change belongs to.
        QStringList& expected =
            c.After.startsWith(u"MZ|"_s) || c.After.startsWith(u"MP|"_s) ? expectedTransfer : expectedPosting;
        if (!c.Before.isEmpty()) {
            // A row that cannot be removed means the starting batch was not as described, which is
            // reported here and not just as a difference at the end.
            EXPECT_TRUE(expected.removeOne(c.Before)) << c.Before.toStdString();
        }
        expected << c.After;
    }
    // New rows were appended at the end, while WorkRows returns sorted ones, so the order has to
    // be restored before comparing.
    expectedPosting.sort();
    expectedTransfer.sort();
    EXPECT_EQ(rows(TBatchKind::Posting, kPostingColumns).join(u'\n').toStdString(),
              expectedPosting.join(u'\n').toStdString());
    EXPECT_EQ(rows(TBatchKind::TransferPZ, kTransferColumns).join(u'\n').toStdString(),
              expectedTransfer.join(u'\n').toStdString());
}

// A second Finish of the period asks, naming the documents, No the
// default: No writes nothing, Yes writes the batch again.
TEST_P(PayrollBatch, ASecondFinishOfThePeriodAsks)
{
    // Both kinds run in one company: the posting's stamp and documents must not make the transfer
    // believe it was already done.
    for (const TBatchKind kind : {TBatchKind::Posting, TBatchKind::TransferPZ}) {
        SCOPED_TRACE(kind == TBatchKind::Posting ? "posting" : "transfer");
        TPayrollBatch batch = Batch(kind);
        TBatchRun run;
        ASSERT_TRUE(batch.Run(November(), run));
        // A Run alone leaves no trace; the period counts as handed over only after a Finish.
        EXPECT_FALSE(batch.EarlierRun(2008, 11).Found);
        TBatchFinish finish;
        ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
        const TBatchEarlierRun earlier = batch.EarlierRun(2008, 11);
        EXPECT_TRUE(earlier.Found);
        // The range spans two series: the receivable MP1 comes first and the ninth payable MZ9
        // last.
        if (kind == TBatchKind::TransferPZ) {
            EXPECT_EQ(earlier.First + u'-' + earlier.Last, u"MP1-MZ9"_s);
        }
        const std::string before = CompanyState();
        // Earlier messages are dropped, so the count below covers this Finish alone.
        m_boxes.texts.clear();
        // The same batch object is finished again without a new Run; the check of the earlier run
        // belongs to the Finish.
        EXPECT_FALSE(batch.Finish(November(), finish));
        ASSERT_EQ(m_boxes.texts.size(), 1);
        // The question names the period and the range of documents, so the user can look them up
        // before answering.
        EXPECT_EQ(
            m_boxes.texts[0].toStdString(),
            (kind == TBatchKind::Posting
                 ? u"Mzdy za období 11.2008 již byly zaúčtovány (doklady MU1 až MU15). Chcete je zaúčtovat znovu?"_s
                 : u"Mzdy za období 11.2008 již byly přeneseny do pohledávek a závazků (doklady %1 až %2). Chcete "
                   u"je přenést znovu?"_s.arg(earlier.First, earlier.Last))
                .toStdString());
        // The refusal has to come before the first write: no number is taken from the series and
        // no stamp is moved.
        EXPECT_EQ(CompanyState(), before);

        // The handler lives on the stack, so the previous one is put back before the result is
        // checked.
        TYesBoxes yes;
        TMsgBoxHandler* previous = SetMsgBoxHandler(&yes);
        const bool again = batch.Finish(November(), finish);
        SetMsgBoxHandler(previous);
        EXPECT_TRUE(again) << finish.Message.toStdString();
        EXPECT_EQ(yes.texts.size(), 1);
        // The second writing is complete, with as many documents as the first.
        EXPECT_EQ(finish.Count, kind == TBatchKind::Posting ? 15 : 10);
    }
}

// A failure at the third document leaves the documents, the journal, the
// series, the stamps and the turnovers as they were.
TEST_P(PayrollBatch, AFailureMidwayLeavesNothing)
{
    for (const TBatchKind kind : {TBatchKind::Posting, TBatchKind::TransferPZ}) {
        SCOPED_TRACE(kind == TBatchKind::Posting ? "posting" : "transfer");
        TPayrollBatch batch = Batch(kind);
        TBatchRun run;
        ASSERT_TRUE(batch.Run(November(), run));
        const std::string before = CompanyState();
        // The hook is called with the running number of the document. Its second argument is
        // ignored here, so the third document fails at its first call, when two documents are
        // already written inside the unit of work.
        TPayrollBatch::SetDocumentHook([](int document, bool) {
            if (document == 3)
                throw std::runtime_error("disk full");
        });
        TBatchFinish finish;
        EXPECT_FALSE(batch.Finish(November(), finish));
        // The reason of the failure has to reach the user at the end of the message.
        EXPECT_TRUE(finish.Message.endsWith(u"disk full"_s)) << finish.Message.toStdString();
        // The series are part of the comparison: the numbers given to the documents taken back
        // must be free again.
        EXPECT_EQ(CompanyState(), before);
        // Without a stamp the period still counts as not handed over, so a repeated Finish would
        // not ask about an earlier run.
        EXPECT_FALSE(batch.EarlierRun(2008, 11).Found);
        // Cleared within the loop because the hook is static and would otherwise still be set when
        // the next kind starts.
        TPayrollBatch::SetDocumentHook({});
    }
}

// Another station holds the series row of the member's payables or
// internal documents during the Finish: the documents written before it
// are taken back with the stamp, the message names the holder, and the
// same Finish goes through once the station lets go.
TEST_P(PayrollBatch, ASeriesHeldByAnotherStationStopsTheFinishAndLeavesNothing)
{
    // The lock table must exist before either station asks for a lock.
    db::RecordLocks::ensureLockTable(*m_shared);
    // A second connection to the same database, because a lock has to be held by somebody other
    // than the connection that runs the Finish.
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // The ledger's series table now locks through this station's object, so taking a number meets
    // the other station's lock.
    m_ledger->taDoklRady.SetRecordLocks(&mine);
    // The transfer writes the receivable of series MP first, then meets MZ.
    for (const auto& [kind, rada] :
         {std::pair{TBatchKind::Posting, u"MU"_s}, std::pair{TBatchKind::TransferPZ, u"MZ"_s}}) {
        SCOPED_TRACE(rada.toStdString());
        TPayrollBatch batch = Batch(kind);
        TBatchRun run;
        ASSERT_TRUE(batch.Run(November(), run));
        const std::string before = CompanyState();
        // The lock is set on the series row after the Run, so the Run is not affected and the
        // Finish is the first to meet it.
        theirs.acquire(m_shared->requireTable(u"LDOKLADY.DB"_s), rada);
        TBatchFinish finish;
        EXPECT_FALSE(batch.Finish(November(), finish));
        // Both parts are needed by the user: who holds the series, and that nothing was written.
        EXPECT_TRUE(finish.Message.contains(u"Novák"_s)) << finish.Message.toStdString();
        EXPECT_TRUE(finish.Message.contains(u"nic nebylo zapsáno"_s)) << finish.Message.toStdString();
        EXPECT_EQ(CompanyState(), before);
        EXPECT_FALSE(batch.EarlierRun(2008, 11).Found);
        theirs.releaseAll();
        // The batch is still in the work tables, so the Finish can be repeated without a new Run,
        // and it gives the full number of documents.
        EXPECT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
        EXPECT_EQ(finish.Count, kind == TBatchKind::Posting ? 15 : 10);
    }
    // The table keeps a plain pointer to an object local to this test, so it is detached before
    // that object goes out of scope.
    m_ledger->taDoklRady.SetRecordLocks(nullptr);
}

// After the commit the agenda's open table shows the run's documents, and
// only those, as marked rows; a second run marks its own.
TEST_P(PayrollBatch, TheNewDocumentsAreMarkedAfterTheCommit)
{
    // The second pass finishes a period already handed over and would be asked about it; this
    // handler answers Yes, so each pass writes its own documents.
    TYesBoxes yes;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&yes);
    for (const auto& [kind, field] :
         {std::pair{TBatchKind::Posting, u"Doklad"_s}, std::pair{TBatchKind::TransferPZ, u"DokladS"_s}}) {
        // Internal documents are read by Doklad and receivables and payables by DokladS, each from
        // the table that the agenda itself would have open.
        TFTable& table = kind == TBatchKind::Posting ? m_documents->taIntDokl : m_documents->taPZ;
        SCOPED_TRACE(table.TableName().toStdString());
        table.Open();
        // The second pass shows that the marks are replaced: if those of the first run stayed, the
        // marked list would be twice as long as the written one.
        for (int pass = 0; pass < 2; ++pass) {
            TPayrollBatch batch = Batch(kind);
            TBatchRun run;
            ASSERT_TRUE(batch.Run(November(), run));
            TBatchFinish finish;
            ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
            // Stops before the comparison if the list of documents and the reported count do not
            // agree.
            ASSERT_EQ(finish.Documents.size(), finish.Count);
            QStringList marked;
            TMarkedRows& marks = table.MarkedRows();
            // Moving through the marks also moves the table to the marked row, which is why the
            // number can be read from the current record.
            for (bool on = marks.First(); on; on = marks.Next())
                marked << table.FieldByName(field)->AsString();
            // The marks need not come in the order of writing, so both lists are sorted.
            marked.sort();
            QStringList written = finish.Documents;
            written.sort();
            EXPECT_EQ(marked, written) << pass;
        }
        table.Close();
    }
    SetMsgBoxHandler(previous);
}

// The journal refuses the second document: it is stored unposted ("P",
// "N") and the others are posted.
TEST_P(PayrollBatch, ADocumentTheJournalRefusesStaysUnposted)
{
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    TBatchRun run;
    ASSERT_TRUE(batch.Run(November(), run));
    // The exception is raised only when posted is true, that is at the posting of the second
    // document. Such a failure costs that document its posting and not the whole run, unlike the
    // failure that ignores the flag.
    TPayrollBatch::SetDocumentHook([](int document, bool posted) {
        if (document == 2 && posted)
            throw std::runtime_error("journal refused");
    });
    TBatchFinish finish;
    // The Finish still succeeds; the caller learns about the refused document from Unposted.
    ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
    EXPECT_EQ(finish.Count, 15);
    EXPECT_EQ(finish.Unposted, 1);
    // The refused document is kept, switched to P and marked as not posted, while the other 14
    // carry A.
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"ZpusobUctovani\" = ? and \"Uctovano\" = ?"_s, {u"P"_s, u"N"_s}), 1);
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"Uctovano\" = ?"_s, {u"A"_s}), 14);
    // Nothing of the refused document may remain in the journal, not even a part of its lines.
    EXPECT_EQ(CountRows(u"CDENIK.DB"_s, u"\"Doklad\" = ?"_s, {u"MU2"_s}), 0);
    // The derived values must leave out the refused document as well, which the fresh computation
    // confirms.
    EXPECT_EQ(documents::test::Derived(*m_shared).join(u'\n').toStdString(),
              documents::test::Recomputed(*m_shared, *m_documents).join(u'\n').toStdString());
}

// The lines' checks as rows of the error table: errors block the Finish,
// warnings only tell.
TEST_P(PayrollBatch, TheLineChecksFillTheErrorTable)
{
    // Each case changes one field of one row and names one error row expected from it. The pattern
    // RRRRX, for example, resolves to 2008X and fails for its letter, and a text of more than 40
    // characters is cut to 40 in the row while the message quotes it whole.
    const struct {
        const char* name;
        TBatchKind kind;
        QString table, keyField;
        QVariant key;
        QString field;
        QVariant value;
        QString expected;  // one row of the error table: kind, text, partner, message
    } cases[] = {
        {"unknown account", TBatchKind::Posting, u"MPARUCT.DB"_s, u"ID"_s, 1090, u"UcetMD"_s, u"999999"_s,
         u"E|Pohledávka|NOV2|Účet 999999 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s},
        {"synthetic account with analytics", TBatchKind::Posting, u"MPARUCT.DB"_s, u"ID"_s, 1090, u"UcetMD"_s, u"521"_s,
         u"E|Pohledávka|NOV2|Použitý syntetický účet 521 bez analytiky. U účtů, které mají v účtovém rozvrhu "
         u"analytické účty, použijte analytický účet."_s},
        {"insurer pattern with another letter", TBatchKind::Posting, u"MPOJIST.DB"_s, u"Pojistovna"_s, u"OZP"_s,
         u"VarSym"_s, u"RRRRX"_s, u"E|ZP zaměstnanec|OZP|Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s},
        {"hyphen read plainly on the social insurance", TBatchKind::TransferPZ, u"MPARUCT.DB"_s, u"ID"_s, 3010,
         u"KonSym"_s, u"-"_s, u"E|Sociální pojištění|OSSZ|Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s},
        {"bank account with the bank code", TBatchKind::TransferPZ, u"MZAMEST.DB"_s, u"Prac"_s, u"NOV2"_s, u"BaUcet"_s,
         u"2000145399/0800"_s,
         u"V|Mzda na účet (11.2008)|NOV2|Nepovolený znak (/) v čísle účtu. Odtraňte lomítko z čísla účtu, kód banky "
         u"zadejte do samostatného údaje."_s},
        {"a text longer than the documents'", TBatchKind::TransferPZ, u"MPARUCT.DB"_s, u"ID"_s, 3050, u"Text"_s,
         u"srážky ze mzdy podle rozhodnutí soudu"_s,
         u"V|Exekuce (srážky ze mzdy podle rozhodnutí|EXEK|Text „Exekuce (srážky ze mzdy podle rozhodnutí soudu)“ je "
         u"delší než 40 znaků, doklad dostane zkrácený text."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old value is read before the change, so the cases do not have to know the fixture's
        // data. The names are quoted because they are in mixed case.
        const QVariant old =
            Scalar(u"select %1 from %2 where %3 = ?"_s.arg(
                       db::quoteIdentifier(c.field), m_shared->requireTable(c.table), db::quoteIdentifier(c.keyField)),
                   {c.key});
        Update(c.table, {c.keyField}, {c.key}, {c.field}, {c.value});
        TPayrollBatch batch = Batch(c.kind);
        TBatchRun run;
        // The Run succeeds although it finds errors: they are reported as rows, and only a Finish
        // is blocked by them.
        ASSERT_TRUE(batch.Run(November(), run));
        const QStringList rows =
            WorkRows(TPayrollBatch::kErrorTable, {u"TypChyby"_s, u"Text"_s, u"FirmaNazev"_s, u"Chyba"_s});
        // Only the presence of the row is required, since one wrong parameter can spoil the lines
        // of several wages.
        EXPECT_TRUE(rows.contains(c.expected)) << rows.join(u'\n').toStdString();
        // Each row of the table is counted once, as an error or as a warning.
        EXPECT_EQ(run.Errors + run.Warnings, rows.size());
        // The value is put back so the next case starts from the unchanged month.
        Update(c.table, {c.keyField}, {c.key}, {c.field}, {old});
    }
}

// The rules of single lines, each shown by a row the batch has (or has
// not) after a change of the fixture month.
TEST_P(PayrollBatch, TheLineRulesShowInTheBatch)
{
    // One field of one row; a case may need several of these before the rule shows.
    struct TChange {
        QString table, keyField;
        QVariant key;
        QString field;
        QVariant value;
    };
    const QStringList posting{u"Text"_s, u"Firma"_s, u"UcetMD"_s, u"UcetD"_s, u"Castka"_s};
    const QStringList transfer{u"DoklSRada"_s, u"Text"_s, u"Firma"_s, u"KonSym"_s, u"Celkem"_s};
    // The expected sums come from the month: NaUcet 0 on wage 12 makes 7250 and 14250 one cash
    // payable of 21500, and a settlement of 2435 against a tax of 1935 gives minus 500, which with
    // the other 1500 leaves 1000. With AU 01, account 331 becomes 33101 under PA, while pa leaves
    // 524 as it is.
    const struct {
        const char* name;
        TBatchKind kind;
        std::vector<TChange> changes;
        bool stred, sumMzHot;
        QStringList columns;
        QStringList present, absent;
    } cases[] = {
        {"gross wage equal to the piece work writes no gross line",
         TBatchKind::Posting,
         {{u"MMZDY.DB"_s, u"Klic"_s, 11, u"UkolovaMzda"_s, 10000.0}},
         false,
         false,
         posting,
         {},
         {u"Odměny společníků||523100|366100|10000.00"_s}},
        {"mode PA with an insurer without a suffix takes the employee's; a mode in lower case none",
         TBatchKind::Posting,
         {{u"MZAMEST.DB"_s, u"Prac"_s, u"NOV1"_s, u"AU"_s, u"01"_s},
          {u"MPARUCT.DB"_s, u"ID"_s, 1010, u"UcetMD"_s, u"331"_s},
          {u"MPARUCT.DB"_s, u"ID"_s, 1010, u"ZpAUMD"_s, u"PA"_s},
          {u"MPARUCT.DB"_s, u"ID"_s, 1020, u"UcetMD"_s, u"524"_s},
          {u"MPARUCT.DB"_s, u"ID"_s, 1020, u"ZpAUMD"_s, u"pa"_s}},
         false,
         false,
         posting,
         {u"ZP zaměstnanec|VZP|33101|336200|900.00"_s, u"ZP zaměstnavatel|VZP|524|336200|1800.00"_s},
         {}},
        {"the centres kept apart when grouped by them",
         TBatchKind::Posting,
         {},
         true,
         false,
         QStringList(posting) << u"Stredisko"_s,
         {u"Hrubé mzdy||521100|331100|20000.00|S1"_s, u"Hrubé mzdy||521100|331100|18000.00|S2"_s},
         {}},
        {"the cash wages as one payable without a partner",
         TBatchKind::TransferPZ,
         {{u"MMZDY.DB"_s, u"Klic"_s, 12, u"NaUcet"_s, 0.0}},
         false,
         true,
         transfer,
         {u"MZ|Mzda v hotovosti (11.2008)|||21500.00"_s},
         {u"MZ|Mzda na účet (11.2008)|NOV2|0138|14250.00"_s}},
        {"a larger settlement of the tax gives a negative part",
         TBatchKind::TransferPZ,
         {{u"MMZDY.DB"_s, u"Klic"_s, 10, u"RocniVyuct"_s, 2435.0}},
         false,
         false,
         transfer,
         {u"MZ|Záloha na daň|FU|1148|1000.00"_s},
         {}},
        {"no tax payable for a tax of another kind",
         TBatchKind::TransferPZ,
         {{u"MMZDY.DB"_s, u"Klic"_s, 11, u"TypDan"_s, u"X"_s}},
         false,
         false,
         transfer,
         {},
         {u"MZ|Srážková daň|FU|1148|1500.00"_s}},
        {"a hyphen on the bank row leaves the employee's constant symbol empty",
         TBatchKind::TransferPZ,
         {{u"MPARUCT.DB"_s, u"ID"_s, 3060, u"KonSym"_s, u"-"_s}},
         false,
         false,
         transfer,
         {u"MZ|Mzda na účet (11.2008)|NOV1||15065.00"_s},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QVariant> old;
        // The old values are stored in the order of the changes, each read just before its own
        // change.
        for (const TChange& ch : c.changes) {
            old.push_back(Scalar(
                u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(ch.field), m_shared->requireTable(ch.table),
                                                        db::quoteIdentifier(ch.keyField)),
                {ch.key}));
            Update(ch.table, {ch.keyField}, {ch.key}, {ch.field}, {ch.value});
        }
        // Both switches are set from the case each time, so no case depends on the defaults of the
        // options.
        TBatchOptions options = November();
        options.Stred = c.stred;
        options.SumMzHot = c.sumMzHot;
        TBatchRun run;
        // The batch is a temporary; the rows are read afterwards from the work database.
        ASSERT_TRUE(Batch(c.kind).Run(options, run));
        const QStringList rows = WorkRows(TPayrollBatch::kBatchTable, c.columns);
        // The absent rows matter as much as the present ones: they are the rows the unchanged
        // month would have produced.
        for (const QString& row : c.present)
            EXPECT_TRUE(rows.contains(row)) << row.toStdString() << "\n" << rows.join(u'\n').toStdString();
        for (const QString& row : c.absent)
            EXPECT_FALSE(rows.contains(row)) << row.toStdString();
        // Restored from the last change to the first, so that two changes of one field would still
        // end at its first value. The index is unsigned, hence the decrement inside the condition.
        for (std::size_t i = c.changes.size(); i-- > 0;)
            Update(c.changes[i].table, {c.changes[i].keyField}, {c.changes[i].key}, {c.changes[i].field}, {old[i]});
    }
}

// A month without wages: an empty batch, no employer's social insurance,
// and a Finish that says nothing was transferred.
TEST_P(PayrollBatch, AMonthWithoutWagesMakesAnEmptyBatch)
{
    // October is inside the open period and has no wages, so nothing but the missing data makes
    // the batch empty.
    TBatchOptions october = November();
    october.Mesic = 10;
    for (const TBatchKind kind : {TBatchKind::Posting, TBatchKind::TransferPZ}) {
        TPayrollBatch batch = Batch(kind);
        TBatchRun run;
        ASSERT_TRUE(batch.Run(october, run));
        // The employer's share is computed from summed bases and not from a single wage, so it
        // needs this check: a base of zero must not produce a line.
        EXPECT_EQ(run.BatchRows, 0);
        TBatchFinish finish;
        // An empty batch is a success with a count of 0, not a refusal, and each kind has its own
        // sentence for it.
        ASSERT_TRUE(batch.Finish(october, finish)) << finish.Message.toStdString();
        EXPECT_EQ(finish.Count, 0);
        EXPECT_EQ(finish.Message, kind == TBatchKind::Posting
                                      ? u"Do interních dokladů nebyly přeneseny žádné záznamy."_s
                                      : u"Do pohledávek a závazků nebyly přeneseny žádné záznamy."_s);
    }
}

// In single-entry books an empty kind is an error that blocks the Finish.
TEST_P(PayrollBatch, AnEmptyKindInSingleEntryBooksIsAnError)
{
    UseSingleEntry();
    // Row 1000 is the employees' gross wage; without its kind the line has no column to go to in
    // single-entry books.
    Update(u"MPARUCT.DB"_s, {u"ID"_s}, {1000}, {u"Druh"_s}, {QString()});
    TBatchRun run;
    ASSERT_TRUE(Batch(TBatchKind::Posting).Run(November(), run));
    const QStringList rows = WorkRows(TPayrollBatch::kErrorTable, {u"TypChyby"_s, u"Text"_s, u"Chyba"_s});
    // The label is taken from the field of the documents' table, so the test follows the caption
    // that the user sees for that field.
    EXPECT_TRUE(
        rows.contains(u"E|Hrubé mzdy|Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s.arg(
            m_documents->taIntDokl.FindField(u"Druh"_s)->DisplayLabel())))
        << rows.join(u'\n').toStdString();
    // The error count is what blocks the Finish, so the row alone would not be enough.
    EXPECT_GT(run.Errors, 0);
}

TEST_P(PayrollBatch, ARunIsRefusedForAMissingSeriesAndAFinishOutsideTheProcessedPeriod)
{
    // Two faults at once: the posting series is empty and the series for payables is one that the
    // list does not contain. Each kind must report only its own.
    Update(u"MPARZPR.DB"_s, {}, {}, {u"DoklRadaU"_s, u"DoklRadaZ"_s}, {QString(), u"XX"_s});
    TBatchRun run;
    EXPECT_FALSE(Batch(TBatchKind::Posting).Run(November(), run));
    // The whole list is compared, so a second reason would fail the test. The same run object is
    // used again below, where the list must hold the new reason alone.
    EXPECT_EQ(run.Refusal, QStringList{u"Zadejte dokladovou řadu pro účtování měsíčních mezd"_s});
    EXPECT_FALSE(Batch(TBatchKind::TransferPZ).Run(November(), run));
    EXPECT_EQ(run.Refusal, QStringList{u"Dokladová řada pro přenos mezd do závazků není v seznamu dokladových řad"_s});
    // The check of the settings can be asked without a Run and gives its own wording, which tells
    // the user where the series is entered.
    EXPECT_EQ(Batch(TBatchKind::Posting).SeriesSettingsError(),
              u"Dokladová řada pro přenos mezd do Interních dokladů zadaná v Nastavení firmy, záložka Zpracování mezd "
              u"neexistuje v seznamu dokladových řad"_s);

    // Valid series are put back, so the refusal below can only come from the period.
    Update(u"MPARZPR.DB"_s, {}, {}, {u"DoklRadaU"_s, u"DoklRadaZ"_s}, {u"MU"_s, u"MZ"_s});
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    ASSERT_TRUE(batch.Run(November(), run));
    // The period is cut to the end of October after the Run, so the November batch is complete and
    // the Finish is the one to notice that its month is closed.
    m_ledger->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 10, 31), QTime()));
    const std::string before = CompanyState();
    TBatchFinish finish;
    EXPECT_FALSE(batch.Finish(November(), finish));
    EXPECT_TRUE(finish.Message.startsWith(u"Vybrané mzdové období pro přenos do účetnictví není"_s));
    // The refusal comes before any document, number or stamp is written.
    EXPECT_EQ(CompanyState(), before);
}

TEST_P(PayrollBatch, ThePaydayMustBeADayOfThePeriodAndTheNextMonth)
{
    // One batch object serves for all the questions, so the payday has to be read from the
    // settings at each call and not kept from its creation.
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    // An empty text means that the payday is acceptable: the 15th exists in November and in
    // December.
    EXPECT_EQ(batch.PaydayError(2008, 11), QString());
    // Day 31 fails for November itself, which has 30 days, and for October, whose wages are paid
    // in November. December passes, because both it and January have 31 days.
    Update(u"MPARZPR.DB"_s, {}, {}, {u"DenVyplaty"_s}, {31});
    EXPECT_FALSE(batch.PaydayError(2008, 11).isEmpty()) << "November has 30 days";
    EXPECT_FALSE(batch.PaydayError(2008, 10).isEmpty()) << "November follows";
    EXPECT_EQ(batch.PaydayError(2008, 12), QString());
}

// Parameterized tests run only when they are instantiated; this makes each TEST_P above run for
// the engines the fixture supports.
PELORN_DATA_BOTH_ENGINES(PayrollBatch);

}  // namespace
}  // namespace pelorn::payroll::test
