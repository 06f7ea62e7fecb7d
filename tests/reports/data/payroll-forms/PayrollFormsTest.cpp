/*
 * Checks the payroll forms from the employee's rows to the text handed over: a reader fills a
 * record from open queries, a writer appends "Name=value" lines, and the result is wrapped with a
 * head and an optional comment and given to a sink. Plain tests cover the text and the small
 * rules, fixtures over a filled database cover readers and statements, and entry fixtures run a
 * report description through its questions, row window and form procedure. The sink, message
 * boxes, questions, window opener and step runner are process-wide hooks, so each scope or fixture
 * that replaces one puts it back.
 */
#include "forms-official/data/QTskpBody.h"
#include "forms-official/data/QTskpData.h"
#include "foundation/FMsgBoxes.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "foundation/FRounding.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/dataset/TQuery.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll-forms/QRepMTskpProhl.h"
#include "reports/data/payroll-forms/QRepMTskpEldp.h"
#include "reports/data/payroll-forms/QRepMTskpEvidDoch.h"
#include "reports/data/payroll/QRepMEmployees.h"
#include "reports/data/payroll-forms/QRepMTskpInfo.h"
#include "reports/data/payroll-forms/QRepMTskpNastup.h"
#include "reports/data/payroll-forms/QRepMTskpPotvrzeni.h"
#include "reports/data/payroll-forms/QRepMTskpRocZuct.h"
#include "reports/data/payroll-forms/QRepMTskpZPPP.h"
#include "reports/data/payroll-forms/QRepMTskpZapList.h"
#include "payroll/data/QMFormulasDb.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so the function has to stand in the
// namespace of QString. Without it a failed comparison would not print the text in readable form.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelorn::reports::payroll_forms {
namespace {

using namespace Qt::Literals::StringLiterals;

// The sink of the test: keeps every text handed over and answers Accept.
struct SinkScope {
    // The closure refers to this object, so the scope must stay where it was built until it ends.
    // A text is kept even when the answer is a refusal, which lets a test tell "refused" from
    // "never handed over".
    explicit SinkScope(bool accept = true)
    {
        m_before = SetPayrollFormSink([this, accept](const QString& text) {
            texts << text;
            return accept;
        });
    }
    // Puts back the sink found at construction. Scopes therefore nest, as long as they end in the
    // reverse order of their start.
    ~SinkScope() { SetPayrollFormSink(std::move(m_before)); }
    QStringList texts;

private:
    TPayrollFormSink m_before;
};

// Every kind of value once: an empty text, a zero integer, an amount that
// rounds to nothing, an unset date, an unset date written always, and set
// values of each kind.
void WriteSample(QStringList& v)
{
    forms_official::AddTskpValue(v, u"Jmeno"_s, u"Jan"_s);
    forms_official::AddTskpValue(v, u"Titul"_s, QString());
    forms_official::AddTskpInt(v, u"PocetDeti"_s, 0);
    // The number before the amount is the rounding place: 0 for whole units, -2 for hundredths.
    // 0.4 becomes 0 and a zero amount leaves no line, while the integer 0 above is written as
    // "PocetDeti=0".
    forms_official::AddTskpAmount(v, u"Mzda"_s, 0, 0.4);
    // Rounded to hundredths and written with a decimal comma: 12345.678 becomes "12345,68".
    forms_official::AddTskpAmount(v, u"Tarif"_s, -2, 12345.678);
    // An unset date leaves no line here; the function used for DatNar below writes "DatNar=" for
    // the same input. Forms that must show the field even when blank need the second one.
    forms_official::AddTskpDate(v, u"DatUkZam"_s, QDateTime());
    AddPayrollDateAlways(v, u"DatNar"_s, QDate());
    AddPayrollDateAlways(v, u"DatNastupu"_s, QDate(2008, 3, 15));
    forms_official::AddTskpBool(v, u"Zena"_s, false);
}

TEST(PayrollFormText, HeadValuesExtraLineAndComment)
{
    // Seven lines come from the nine calls of WriteSample; Mzda and DatUkZam are the two that
    // vanish. An empty text still gives its line, "Titul=".
    const QString values =
        u"Jmeno=Jan\r\nTitul=\r\nPocetDeti=0\r\nTarif=12345,68\r\nDatNar=\r\n"
        u"DatNastupu=15.3.2008\r\nZena=0\r\n"_s;
    // Without a comment value the [Comment] section is missing altogether, but the blank line
    // after the values stays in both cases.
    struct Case {
        const char* name;
        std::optional<QString> comment;
        QString tail;
    };
    const Case cases[] = {
        {"employee form", u"Jan Novák"_s, u"\r\n[Comment]\r\nJan Novák\r\n"_s},
        {"insurer overview", std::nullopt, u"\r\n"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SinkScope sink;
        EXPECT_TRUE(SubmitPayrollForm(u"no_03PracSmlouva"_s, WriteSample, c.comment));
        ASSERT_EQ(sink.texts.size(), 1);
        EXPECT_EQ(sink.texts[0], u"[FormHead]\r\nDefID=no_03PracSmlouva\r\n[Values]\r\n"_s + values + c.tail);
        // The nesting count has to be back at 0 once the form is submitted; a higher count would
        // leave the wait cursor on for the user.
        EXPECT_EQ(WaitCursorNesting(), 0);

        // The forms manager reads it as a form of that definition.
        forms_official::TTskpDataText parsed;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], parsed, error)) << error.toStdString();
        EXPECT_EQ(parsed.DefID(), u"no_03PracSmlouva"_s);
        EXPECT_EQ(parsed.ValueOf(u"DatNar"_s), QString());
        EXPECT_EQ(parsed.HasComment, c.comment.has_value());
    }
}

// Three ways to fail, with different traces. An exception of the writer passes through to the
// caller before the sink is reached, a refusing sink has seen the text but makes the result false,
// and with no sink set the result is false as well.
TEST(PayrollFormText, FailuresCreateNoForm)
{
    {
        SinkScope sink;
        EXPECT_THROW(SubmitPayrollForm(
                         u"no_07ZapList"_s,
                         [](QStringList& v) {
                             // One value is written before the exception, so the test also shows
                             // that a half-filled list is not handed over.
                             forms_official::AddTskpValue(v, u"Jmeno"_s, u"Jan"_s);
                             throw std::runtime_error("chybný údaj");
                         },
                         u"Jan"_s),
                     std::runtime_error);
        EXPECT_TRUE(sink.texts.isEmpty());
        EXPECT_EQ(WaitCursorNesting(), 0);
    }
    {
        SinkScope refusing(false);
        EXPECT_FALSE(SubmitPayrollForm(u"no_07ZapList"_s, WriteSample, u"Jan"_s));
        EXPECT_EQ(refusing.texts.size(), 1);
    }
    // The sink is taken out and put back by hand, since SinkScope can only install one. The check
    // in between is an EXPECT, so the previous sink returns even when it fails.
    const TPayrollFormSink before = SetPayrollFormSink({});
    EXPECT_FALSE(SubmitPayrollForm(u"no_07ZapList"_s, WriteSample, u"Jan"_s));
    SetPayrollFormSink(before);
}

// Answers every box with one button and keeps the texts and flags.
class AnsweringBoxes : public TMsgBoxHandler {
public:
    // Installs itself while its members are being initialised. The handler found before is stored
    // last, when the list of texts, the flags and the answer already exist.
    explicit AnsweringBoxes(int answer) : m_answer(answer), m_before(SetMsgBoxHandler(this)) {}
    ~AnsweringBoxes() override { SetMsgBoxHandler(m_before); }
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        // Holds the flags of the latest box only, whereas the texts of earlier boxes are kept.
        // Tests that look at the flags therefore expect a single box.
        this->flags = flags;
        return m_answer;
    }
    void BringToFront() override {}
    QStringList texts;
    int flags = 0;

private:
    int m_answer;
    TMsgBoxHandler* m_before;
};

// A period from 1 January to 31 December of one year passes without a question; otherwise the
// user's answer is the result. The period 1.1.2007 to 31.12.2008 begins and ends on the right days
// but spans two years, so it is asked about too.
TEST(PayrollFormQuestions, TaxYearPeriod)
{
    struct Case {
        QDate from, to;
        int answer;
        bool asked, result;
    };
    // The first case is set to answer No and still expects true, which proves that the full year
    // does not depend on the box.
    const Case cases[] = {
        {{2008, 1, 1}, {2008, 12, 31}, IDNO, false, true}, {{2008, 2, 1}, {2008, 12, 31}, IDNO, true, false},
        {{2008, 2, 1}, {2008, 12, 31}, IDYES, true, true}, {{2007, 1, 1}, {2008, 12, 31}, IDNO, true, false},
        {{2008, 1, 1}, {2008, 12, 30}, IDYES, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(u"d.M.yyyy"_s).toStdString() + " - " + c.to.toString(u"d.M.yyyy"_s).toStdString());
        AnsweringBoxes boxes(c.answer);
        EXPECT_EQ(ConfirmTaxYearPeriod(c.from, c.to), c.result);
        ASSERT_EQ(boxes.texts.size(), c.asked ? 1 : 0);
        if (!c.asked)
            continue;
        // The dates appear without leading zeros, so 1 February 2008 reads "1.2.2008".
        EXPECT_EQ(boxes.texts[0],
                  u"Období (ve správci sestav) pro zpracování ročního zúčtování daně by mělo být rok, "
                  u"nyní máte zadané období od %1 do %2. Chcete pokračovat?"_s.arg(c.from.toString(u"d.M.yyyy"_s),
                                                                                   c.to.toString(u"d.M.yyyy"_s)));
        EXPECT_EQ(boxes.flags & MB_TYPEMASK, MB_YESNO);
        // No is the default button, so a hasty Enter does not carry on with an unsuitable period.
        EXPECT_EQ(MsgBoxDefaultButton(boxes.flags), IDNO);
    }
}

// The employee rows of the forms on both engines.
class PayrollFormEmployees : public payroll::test::PayrollFilledTest {
protected:
    // Runs the statement under test and returns the employee ids in the order of the rows, so that
    // one comparison covers both selection and order. The ids are trimmed, which keeps padding in
    // the column out of the comparison.
    QStringList Employees(const db::SqlBuilder& selection, const QString& orderBy)
    {
        const db::SqlBuilder statement = PayrollEmployeeStatement(*m_shared, selection, orderBy);
        db::Statement st = m_shared->prepare(statement);
        QStringList prac;
        const int column = st.columnIndex(u"Prac"_s);
        while (st.next())
            prac << st.text(column).trimmed();
        return prac;
    }
};

TEST_P(PayrollFormEmployees, SelectionIsBoundAndOrderKept)
{
    // The id contains an apostrophe on purpose. If it were pasted into the SQL as text it would
    // end the literal early; bound as a value it is harmless, and the statement text must not
    // contain it.
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s}, {u"O'B"_s, u"Seán"_s, u"O'Brien"_s});
    const QString byPrac = db::quoteIdentifier(u"Prac"_s) + u" desc"_s;

    // An empty selection and an empty order must leave their clauses out entirely, since a bare
    // "where" or "order by" would be invalid SQL.
    const QStringList all = Employees({}, QString());
    EXPECT_TRUE(all.contains(u"O'B"_s));
    EXPECT_FALSE(PayrollEmployeeStatement(*m_shared, {}, QString()).sql().contains(u"where"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(PayrollEmployeeStatement(*m_shared, {}, QString()).sql().contains(u"order"_s, Qt::CaseInsensitive));

    // The expected order is made in memory from the unordered result, largest first, and so has to
    // agree with the "desc" of the database for the ids in the test data.
    QStringList sorted = all;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    EXPECT_EQ(Employees({}, byPrac), sorted);

    db::SqlBuilder selection;
    // The condition addresses the employee table by the alias tZ, so callers of
    // PayrollEmployeeStatement have to write their selections with that prefix.
    selection.raw(u"tZ."_s).ident(u"Prac"_s).raw(u" = "_s).value(u"O'B"_s);
    const db::SqlBuilder statement = PayrollEmployeeStatement(*m_shared, selection, byPrac);
    EXPECT_FALSE(statement.sql().contains(u"O'B"_s));
    EXPECT_EQ(Employees(selection, byPrac), QStringList{u"O'B"_s});
}

// The declaration of DEK for 2008: the flags of the employee's recurring
// amounts of that year only (kind letters compared whole, with case), the
// claimed children numbered without gaps.
TEST_P(PayrollFormEmployees, TaxpayerDeclaration)
{
    Insert(u"MZAMEST.DB"_s,
           {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Titul"_s, u"RC"_s, u"Ulice"_s, u"Misto"_s, u"PSC"_s},
           {u"DEK"_s, u"Eva"_s, u"Dvořáková"_s, u"Ing."_s, u"785612/1234"_s, u"Dlouhá 5"_s, u"Brno"_s, u"602 00"_s});
    const QStringList nez = {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"MesCastka"_s};
    // Two of the five rows set a flag: "Z" gives U1Uplatnuji1 and "P" gives U2BodB. The "C" row is
    // of 2007, the "S" row belongs to another employee, and the small "t" is not the kind "T", so
    // U2BodA, U2BodC and U2BodD stay 0.
    Insert(u"MOPNEZDC.DB"_s, nez, {901, u"DEK"_s, 2008, u"Z"_s, 2070.0});
    Insert(u"MOPNEZDC.DB"_s, nez, {902, u"DEK"_s, 2008, u"P"_s, 100.0});
    Insert(u"MOPNEZDC.DB"_s, nez, {903, u"DEK"_s, 2007, u"C"_s, 100.0});
    Insert(u"MOPNEZDC.DB"_s, nez, {904, u"NOV1"_s, 2008, u"S"_s, 100.0});
    Insert(u"MOPNEZDC.DB"_s, nez, {905, u"DEK"_s, 2008, u"t"_s, 100.0});
    const QStringList deti = {u"Prac"_s, u"Jmeno"_s, u"RC"_s, u"UplatnitNezdC"_s};
    // The middle child is not claimed. The third one must then take number 2, as U3JmPrijmA2, and
    // not keep a gap at its own position.
    Insert(u"MDETI.DB"_s, deti, {u"DEK"_s, u"Adam"_s, u"050101/1111"_s, true});
    Insert(u"MDETI.DB"_s, deti, {u"DEK"_s, u"Bára"_s, u"075101/2222"_s, false});
    Insert(u"MDETI.DB"_s, deti, {u"DEK"_s, u"Cyril"_s, u"090101/3333"_s, true});

    // An empty employee id opens the whole table. The recurring amounts are opened that way, so
    // the reader itself has to pick the employee's rows, while the children arrive already
    // filtered and sorted by name, which fixes their numbers.
    const auto open = [this](dataset::TQuery& query, const QString& table, const QString& prac) {
        db::SqlBuilder statement;
        statement.raw(u"select * from "_s).ident(m_shared->requireTable(table));
        if (!prac.isEmpty())
            statement.raw(u" where "_s).ident(u"Prac"_s).raw(u" = "_s).value(prac);
        statement.raw(u" order by "_s).ident(table == u"MDETI.DB"_s ? u"Jmeno"_s : u"Prac"_s);
        query.SetDatabase(m_shared.get());
        SetReportQueryStatement(query, statement);
        query.Open();
    };
    dataset::TQuery employee, recurring, children, noChildren;
    open(employee, u"MZAMEST.DB"_s, u"DEK"_s);
    open(recurring, u"MOPNEZDC.DB"_s, QString());
    open(children, u"MDETI.DB"_s, u"DEK"_s);
    open(noChildren, u"MDETI.DB"_s, u"NOBODY"_s);

    const QString head =
        u"[FormHead]\r\nDefID=df_07DPFOZ5457_18\r\n[Values]\r\n"
        u"Prijmeni=Dvořáková\r\nJmeno=Eva\r\nTitul=Ing.\r\nRodCis=785612/1234\r\nCisPasu=\r\n"
        u"Adresa=Dlouhá 5, Brno\r\nPSC=602 00\r\nU1Uplatnuji1=1\r\nU2BodA=0\r\nU2BodB=1\r\n"
        u"U2BodC=0\r\nU2BodD=0\r\nMisto=Praha\r\nDatum=20.1.2009\r\n"_s;
    // Two blank lines stand before the section here, one more than in the employment certificate,
    // which goes through the same PayrollFormDataText. The extra one therefore comes from the
    // values of the declaration.
    const QString comment = u"\r\n\r\n[Comment]\r\nEva Dvořáková\r\n"_s;
    struct Case {
        const char* name;
        dataset::TQuery* children;
        QString expected;
    };
    const Case cases[] = {
        {"claimed children", &children,
         head + u"U3JmPrijmA1=Adam\r\nU3RodCisA1=050101/1111\r\nU3JmPrijmA2=Cyril\r\nU3RodCisA2=090101/3333\r\n"_s +
             comment},
        {"no children", &noChildren, head + comment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same open queries are read again in each case and once more after the loop. The
        // reader must not depend on where an earlier pass left their cursors.
        const TSTskpZaProhlPopl record =
            ReadProhlPopl(employee, recurring, *c.children, 2008, u"Praha"_s, QDateTime(QDate(2009, 1, 20), QTime()));
        QStringList values;
        WriteProhlPoplValues(record, values);
        EXPECT_EQ(PayrollFormDataText(u"df_07DPFOZ5457_18"_s, values, record.Jmeno + u" "_s + record.Prijmeni),
                  c.expected);
    }
    // Another year: none of the flags.
    const TSTskpZaProhlPopl other =
        ReadProhlPopl(employee, recurring, children, 2009, u"Praha"_s, QDateTime(QDate(2009, 1, 20), QTime()));
    EXPECT_FALSE(other.U1Uplatnuji1 || other.U2BodA || other.U2BodB || other.U2BodC || other.U2BodD);
}

PELORN_DATA_BOTH_ENGINES(PayrollFormEmployees);

// Answers the date and the year questions (each may be cancelled).
class FormQuestions : public TReportQuestions {
public:
    // The date is filled in even when the answer is "cancelled", so a caller that ignored the
    // return value would carry on with a plausible date. The log of questions shows how far an
    // entry got before it stopped.
    bool AskDateTime(const QString&, const QString&, QDateTime& date) override
    {
        asked << u"date"_s;
        date = QDateTime(answer, QTime());
        return !cancelDate;
    }
    bool AskInteger(const QString&, const QString& label, int& value) override
    {
        asked << label;
        value = 2008;
        return !cancelYear;
    }
    // The remaining questions answer false and are not logged. An entry that began to ask one of
    // them would behave as if the user had declined.
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    QStringList asked;
    bool cancelDate = false, cancelYear = false;
    QDate answer{2009, 1, 20};
};

// The entry 4138 run through the report frame, the window replaced by one
// that keeps what it was given.
class PayrollFormEntries : public payroll::test::PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        // A skip or a fatal failure in the base set-up returns here like a normal end. Without
        // this check the lines below would work with a database that may not have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterPayrollForms();
        SetReportDatabase(QString(), m_shared.get());
        SetReportsRootDir(m_reports.path());
        // The tree has one group, "Mzdy", over the folder of the same name in the temporary
        // directory. Prepare writes its description there, and the group finds it after a reload.
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        m_root->AddSubgroup(u"Mzdy"_s, u"Mzdy"_s, QString());
        SetReportQuestions(&m_questions);
        // Stands in for the user at the row window: it finds the row of m_pick, reruns the detail
        // queries for it and calls the form procedure at once. Everything happens inside Prepare,
        // so the tests can look at the sink as soon as it returns.
        m_before = SetPayrollFormWindowOpener([this](TPayrollFormWindow window, dataset::TQuery& master,
                                                     dataset::TQuery* detail, dataset::TQuery* detail2,
                                                     TPayrollFormProc proc, const TrppInfo& info) {
            ++m_opened;
            m_window = window;
            // The window's way: a detail with the parameter :Prac takes the
            // chosen row's, any other shows all its rows.
            for (master.First(); !master.Eof(); master.Next())
                if (master.FieldByName(u"Prac"_s)->AsString().trimmed() == m_pick)
                    break;
            // Fails when the employee is not among the rows offered. The ASSERT leaves just this
            // closure, so the form procedure is not called and the check of the sink's texts fails
            // in the test as well.
            ASSERT_FALSE(master.Eof());
            for (dataset::TQuery* d : {detail, detail2}) {
                if (!d)
                    continue;
                // The detail is closed before its parameter changes and opened afterwards, so that
                // it runs again with the chosen row. Parameters with another name keep the value
                // they came with.
                d->Close();
                for (int i = 0; i < d->ParamCount(); ++i)
                    if (d->Params(i).Name() == u"Prac"_s)
                        d->Params(i).SetValue(master.FieldByName(u"Prac"_s)->Value());
                d->Open();
            }
            proc(master, detail, detail2, info);
        });
    }
    // The hooks go first because the opener refers to this fixture. The report tree follows while
    // its databases still exist, and the base class comes last, as it owns the company database
    // the others use.
    void TearDown() override
    {
        SetPayrollFormWindowOpener(std::move(m_before));
        SetReportQuestions(nullptr);
        m_root.reset();
        SetReportsRootDir(QString());
        ClearReportDatabases();
        PayrollFilledTest::TearDown();
    }
    // Writes a minimal description whose Typ selects the entry, reloads the tree and runs the
    // report; type 4138 gives the file "14138OS@Mzdy 4138.txt". The entries tested here return
    // false, since they make a form and leave nothing to print.
    bool Prepare(int type, const TPrepareRequest& request = {})
    {
        const QString file = u"1%1OS@Mzdy %1.txt"_s.arg(type);
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Mzdy/"_s + file),
                              "[Nastaveni]\r\nTyp=" + QByteArray::number(type) +
                                  "\r\nZdrojOznacenychZaznamu=taZamest\r\n[Data]\r\nZdroj=Zamestnanci\r\n");
        m_root->Reload(TReportCompany::Of(u'J'));
        TReportRec* report = m_root->FindGroup(u"Mzdy"_s)->FindReport(file);
        EXPECT_NE(report, nullptr);
        // True is the result the callers do not expect, so a report that was not found also fails
        // their own check and not just the one above.
        if (!report)
            return true;
        report->BeginPrepare();
        return report->Prepare(request);
    }

    // The form texts an entry that asks the pay period hands over, the
    // question answered March 2008 or cancelled; it opens no window.
    QStringList PrepareInPeriod(int type, bool answer)
    {
        // Month and year are filled in even when the answer is a refusal, so only the return value
        // tells the entry to stop. The question is a global hook and is cleared again before the
        // texts are returned.
        wages::SetPayrollPeriodQuestion([answer](int& mesic, int& rok) {
            mesic = 3;
            rok = 2008;
            return answer;
        });
        SinkScope sink;
        m_opened = 0;
        EXPECT_FALSE(Prepare(type));
        EXPECT_EQ(m_opened, 0);
        wages::SetPayrollPeriodQuestion({});
        return sink.texts;
    }

    // A field of the employee's row, read by bound SQL.
    QString FieldTextOf(const QString& prac, const QString& field)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .ident(field)
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"MZAMEST.DB"_s))
            .raw(u" where "_s)
            .ident(u"Prac"_s)
            .raw(u" = "_s)
            .value(prac);
        db::Statement st = m_shared->prepare(q);
        return st.next() ? st.text(0) : QString();
    }

    QTemporaryDir m_reports;
    std::unique_ptr<TReportGroup> m_root;
    FormQuestions m_questions;
    TPayrollFormWindowOpener m_before;
    int m_opened = 0;
    TPayrollFormWindow m_window = TPayrollFormWindow::Plain;
    QString m_pick = u"NOV1"_s;  // the row the user chooses
};

TEST_P(PayrollFormEntries, TaxpayerDeclarationEntry)
{
    // Kind "C" of the answered year sets U2BodA. The child of NOV2 further down must stay out of
    // the form: the detail query has to follow the chosen row.
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"MesCastka"_s},
           {901, u"NOV1"_s, 2008, u"C"_s, 100.0});
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s, u"RC"_s, u"UplatnitNezdC"_s},
           {u"NOV1"_s, u"Adam"_s, u"050101/1111"_s, true});
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s, u"RC"_s, u"UplatnitNezdC"_s},
           {u"NOV2"_s, u"Jiné"_s, u"060101/1111"_s, true});
    struct Case {
        const char* name;
        bool cancelDate, cancelYear;
        QStringList asked;
        int opened;
    };
    const QString yearLabel = u"Zadejte rok, za který chcete zpracovat formulář"_s;
    const Case cases[] = {
        {"date cancelled", true, false, {u"date"_s}, 0},
        {"year cancelled", false, true, {u"date"_s, yearLabel}, 0},
        {"answered", false, false, {u"date"_s, yearLabel}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SinkScope sink;
        m_questions.asked.clear();
        m_questions.cancelDate = c.cancelDate;
        m_questions.cancelYear = c.cancelYear;
        // The case with the cancelled year answers the 5th instead of the 20th. Its stored date
        // can then not be mistaken for one left by another case.
        m_questions.answer = QDate(2009, 1, c.cancelYear ? 5 : 20);
        m_opened = 0;
        // False in the answered case too, so the result does not tell whether a form was made. The
        // counts of windows and texts below do.
        EXPECT_FALSE(Prepare(4138));
        if (c.cancelYear) {
            // The date answered before the year stays stored.
            EXPECT_EQ(StoredReportDate(), QDateTime(QDate(2009, 1, 5), QTime()));
        }
        EXPECT_EQ(m_questions.asked, c.asked);
        EXPECT_EQ(m_opened, c.opened);
        ASSERT_EQ(sink.texts.size(), c.opened);
        if (c.opened) {
            EXPECT_EQ(m_window, TPayrollFormWindow::Lookup);
            forms_official::TTskpDataText form;
            QString error;
            ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error));
            EXPECT_EQ(form.DefID(), u"df_07DPFOZ5457_18"_s);
            EXPECT_EQ(form.ValueOf(u"U2BodA"_s), u"1"_s);
            EXPECT_EQ(form.ValueOf(u"Datum"_s), u"20.1.2009"_s);
            EXPECT_EQ(form.ValueOf(u"U3JmPrijmA1"_s), u"Adam"_s);
            EXPECT_FALSE(sink.texts[0].contains(u"Jiné"_s));
        }
    }
}

// The agreements: "Dne" is the day the form is made, "Datum" the answer;
// the function's name from its register; the employer text with and
// without an orientation number.
TEST_P(PayrollFormEmployees, Agreements)
{
    Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"SKL"_s, u"Skladník"_s});
    // DatumUkonceni is not among the fields, which is why the agreement has no "PlatnostDo". The
    // weekly hours of 10.125 are rounded to hundredths and come out as "10,13".
    Insert(u"MZAMEST.DB"_s,
           {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Titul"_s, u"ZaPrijmenim"_s, u"RC"_s, u"Ulice"_s, u"Misto"_s,
            u"PSC"_s, u"Funkce"_s, u"Narozeni"_s, u"DatumNastupu"_s, u"TydUvazHod"_s},
           {u"DEK"_s, u"Eva"_s, u"Dvořáková"_s, u"Ing."_s, u"Ph.D."_s, u"785612/1234"_s, u"Dlouhá 5"_s, u"Brno"_s,
            u"602 00"_s, u"SKL"_s, QDate(1978, 6, 12), QDate(2008, 3, 15), 10.125});
    dataset::TQuery employee(m_shared.get());
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s)
        .ident(m_shared->requireTable(u"MZAMEST.DB"_s))
        .raw(u" where "_s)
        .ident(u"Prac"_s)
        .raw(u" = "_s)
        .value(u"DEK"_s);
    SetReportQueryStatement(employee, statement);
    employee.Open();

    // The members are given by position: name, street, house number, orientation number, postal
    // code, town, the two registration numbers and the telephone. In the employer text the
    // orientation number follows the house number after a slash, and the slash goes when it is
    // empty.
    const TPayrollFormCompany withOrientation{u"Pelorn s.r.o."_s, u"Krátká"_s, u"12"_s,       u"3a"_s,
                                              u"110 00"_s,        u"Praha"_s,  u"12345678"_s, u"CZ12345678"_s,
                                              u"222 333 444"_s};
    TPayrollFormCompany without = withOrientation;
    without.CisloOrientacni.clear();
    EXPECT_EQ(EmployerText(withOrientation), u"Pelorn s.r.o., Krátká 12/3a, 110 00 Praha"_s);
    EXPECT_EQ(EmployerText(without), u"Pelorn s.r.o., Krátká 12, 110 00 Praha"_s);

    // The two dates differ so that a swap would show: the first is the day the form is made and
    // goes to "Dne", the second is the answered date and goes to "Datum".
    const TSTskpZaDohoda record = ReadDohoda(employee, *m_shared, without, QDateTime(QDate(2009, 2, 3), QTime()),
                                             QDateTime(QDate(2009, 1, 20), QTime()));
    const QString head =
        u"Prijmeni=Dvořáková\r\nJmeno=Eva\r\nDne=3.2.2009\r\n"
        u"Zamestnavatel=Pelorn s.r.o., Krátká 12, 110 00 Praha\r\n"
        u"Zamestnanec=Ing. Eva Dvořáková, Ph.D.\r\nZamestnan=Skladník\r\nRodneCislo=785612/1234\r\n"
        u"TrvaleBydliste=Dlouhá 5, 602 00 Brno\r\nNarozen=12.6.1978\r\n"_s;
    const QString foot = u"Misto=Praha\r\nDatum=20.1.2009\r\n"_s;
    QStringList work, job;
    // One record serves both agreements. Their lines are the same except that the first also has
    // the start of validity and the weekly hours between head and foot.
    WriteDohodaPracCinValues(record, work);
    WriteDohodaProvPrValues(record, job);
    // No end date: "PlatnostDo" absent.
    EXPECT_EQ(work.join(u"\r\n"_s) + u"\r\n"_s,
              head + u"PlatnostOd=15.3.2008\r\nSjednanaPracDobaTydne=10,13\r\n"_s + foot);
    EXPECT_EQ(job.join(u"\r\n"_s) + u"\r\n"_s, head + foot);
}

// The agreements' entries offer the plain employee rows; the form of the
// chosen row is signed on the answered date and made today.
TEST_P(PayrollFormEntries, AgreementEntries)
{
    for (const auto& [type, defId] :
         {std::pair{4130, u"no_07DohOPracCin"_s}, std::pair{4131, u"no_07DohOProvPrace"_s}}) {
        SCOPED_TRACE(type);
        SinkScope sink;
        m_opened = 0;
        EXPECT_FALSE(Prepare(type));
        EXPECT_EQ(m_opened, 1);
        EXPECT_EQ(m_window, TPayrollFormWindow::Plain);
        ASSERT_EQ(sink.texts.size(), 1);
        forms_official::TTskpDataText form;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error));
        EXPECT_EQ(form.DefID(), defId);
        EXPECT_EQ(form.ValueOf(u"Datum"_s), u"20.1.2009"_s);
        // The entry takes this date from the clock, not from the question, so the expected text is
        // computed here and not written out.
        EXPECT_EQ(form.ValueOf(u"Dne"_s), QDate::currentDate().toString(u"d.M.yyyy"_s));
        EXPECT_EQ(form.ValueOf(u"Prijmeni"_s), FieldTextOf(u"NOV1"_s, u"Prijmeni"_s));
    }
    // With the date question cancelled the entry ends before the window. The setting need not be
    // undone, because each test gets a new fixture.
    m_questions.cancelDate = true;
    m_opened = 0;
    EXPECT_FALSE(Prepare(4130));
    EXPECT_EQ(m_opened, 0);
}

PELORN_DATA_BOTH_ENGINES(PayrollFormEntries);

// The employment certificate.

// The absence kinds: "NEM" counts on the certificate, "DOV" does not.
template <class Test>
void InsertCertificateKinds(Test& test)
{
    // Takes the fixture as a template argument because two unrelated fixtures use it. Insert is
    // not accessible from a free function, so each of them offers a public InsertRow that passes
    // the call on.
    test.InsertRow(u"MSKLADBY.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"DruhSkladby"_s, u"ZapList"_s},
                   {u"NEM"_s, u"Nemoc"_s, u"N"_s, true});
    test.InsertRow(u"MSKLADBY.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"DruhSkladby"_s, u"ZapList"_s},
                   {u"DOV"_s, u"Dovolená"_s, u"N"_s, false});
}

// An employee who left on 31.12.2008 with fourteen sickness periods of
// 2008 kept apart.
template <class Test>
void InsertFourteenPeriods(Test& test)
{
    // Period n starts 20(n - 1) days after 1.1.2008 and lasts two days, so the periods never touch
    // and cannot be taken for one. Number 13 starts on 28.8.2008 and number 14 on 17.9.2008.
    test.InsertRow(u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"DatumUkonceni"_s},
                   {u"LONG"_s, u"Lída"_s, u"Dlouhá"_s, QDate(2008, 12, 31)});
    for (int n = 1; n <= 14; ++n) {
        const QDate od = QDate(2008, 1, 1).addDays(20 * (n - 1));
        test.InsertRow(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s, u"Skladba"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s},
                       {3000 + n, u"LONG"_s, u"NEM"_s, od, od.addDays(1), 2.0});
    }
}

// The lines of the empty sickness slots From..To (numbered from 1) and of
// the empty deduction slots From..5.
QString EmptySicknessSlots(int from, int to)
{
    // An empty slot has no dates and therefore no lines for them; just its number of days is
    // written, as 0. Slot 5 gives "T1R5C3=0" and slot 7 moves to the second table as "T2R1C3=0".
    QString text;
    for (int n = from; n <= to; ++n)
        text += u"T%1R%2C3=0\r\n"_s.arg(n <= 6 ? 1 : 2).arg(n <= 6 ? n : n - 6);
    return text;
}
QString EmptyDeductionSlots(int from)
{
    // An empty deduction still writes its order number as 0 and an empty creditor. The amount,
    // which would stand in C5, is zero and so leaves no line.
    QString text;
    for (int n = from; n <= 5; ++n)
        text += u"T3R%1C1=0\r\nT3R%1C9=\r\n"_s.arg(n);
    return text;
}

// Adds the three queries of the employment certificate to the employee fixture: the employee's row
// and the two details with their parameter :Prac. Other tests of employee documents reuse OpenFor
// and the company data.
class PayrollCertificate : public PayrollFormEmployees {
public:
    void InsertRow(const QString& table, const QStringList& fields, const QVariantList& values)
    {
        Insert(table, fields, values);
    }

protected:
    // The query of the statement for the employee.
    void OpenFor(dataset::TQuery& query, const db::SqlBuilder& statement, const QString& prac)
    {
        // The order matters: the parameter exists only once the statement has been set, and it
        // needs its value before the query opens.
        query.SetDatabase(m_shared.get());
        SetReportQueryStatement(query, statement);
        query.ParamByName(u"Prac"_s).SetValue(prac);
        query.Open();
    }
    // Goes the way of the real form without its window: the row, then sickness and deductions for
    // the same employee, then the reader. The creditor's text comes from a function passed in, so
    // the reader does not build it itself.
    TSTskpZaZapList Read(const QString& prac)
    {
        dataset::TQuery employee(m_shared.get()), sickness, deductions;
        db::SqlBuilder statement;
        statement.raw(u"select * from "_s)
            .ident(m_shared->requireTable(u"MZAMEST.DB"_s))
            .raw(u" where "_s)
            .ident(u"Prac"_s)
            .raw(u" = "_s)
            .value(prac);
        SetReportQueryStatement(employee, statement);
        employee.Open();
        OpenFor(sickness, ZapListSicknessStatement(*m_shared), prac);
        OpenFor(deductions, ZapListDeductionStatement(*m_shared), prac);
        return ReadZapList(employee, sickness, deductions, *m_shared, m_company, QDateTime(QDate(2009, 2, 20), QTime()),
                           ZapListCreditorText);
    }
    static QString Text(const TSTskpZaZapList& record)
    {
        QStringList values;
        WriteZapListValues(record, values);
        return PayrollFormDataText(u"no_07ZapList"_s, values, record.KrestniJmeno + u" "_s + record.Prijmeni);
    }

    const TPayrollFormCompany m_company{u"Pelorn s.r.o."_s, u"Krátká"_s, u"12"_s,       u"3a"_s,
                                        u"110 00"_s,        u"Praha"_s,  u"12345678"_s, u"CZ12345678"_s,
                                        u"222 333 444"_s};
};

// Everything filled: the sickness periods of the months the end of
// employment (15.2.2009) selects, across the turn of the year, from the
// wages and kept apart, by their start; a deduction with its creditor; the
// pension, the insurer and the average net earnings of February 2009. And
// an employee with nothing filled.
TEST_P(PayrollCertificate, GoldenTexts)
{
    InsertCertificateKinds(*this);
    Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"SKL"_s, u"Skladník"_s});
    Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"VZP"_s}, {u"BaUcet"_s, u"KodBanky"_s},
           {u"1011-7720001"_s, u"0710"_s});
    // The creditor is printed by the person's title and name with the address; the office name
    // stored in Nazev does not appear in the expected text.
    Insert(u"LADRESY.DB"_s,
           {u"Firma"_s, u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s},
           {u"EXE"_s, u"Exekutorský úřad"_s, u"JUDr."_s, u"Petr"_s, u"Kos"_s, u"Soudní 1"_s, u"602 00"_s, u"Brno"_s});
    // The end on 15.2.2009 controls which sickness periods are used and for which month the
    // average earnings are computed. Pension kind "1" has to print as an old-age pension with its
    // amount, and the weekly hours of 37.25 as "37,25".
    Insert(
        u"MZAMEST.DB"_s,
        {u"Prac"_s,          u"KrestniJmeno"_s,    u"Prijmeni"_s,    u"Titul"_s,  u"ZaPrijmenim"_s, u"RC"_s,
         u"Ulice"_s,         u"Misto"_s,           u"PSC"_s,         u"Funkce"_s, u"Narozeni"_s,    u"DatumNastupu"_s,
         u"DatumUkonceni"_s, u"TydUvazHod"_s,      u"PrumVydelek"_s, u"Odvod"_s,  u"Pojistovna"_s,  u"DuchodDruh"_s,
         u"Duchod"_s,        u"DuvodPropusteni"_s, u"ZPS"_s},
        {u"ZAP"_s,
         u"Eva"_s,
         u"Zapová"_s,
         u"Ing."_s,
         u"Ph.D."_s,
         u"785612/1234"_s,
         u"Dlouhá 5"_s,
         u"Brno"_s,
         u"602 00"_s,
         u"SKL"_s,
         QDate(1978, 6, 12),
         QDate(2005, 3, 1),
         QDate(2009, 2, 15),
         37.25,
         150.0,
         u"HPP"_s,
         u"VZP"_s,
         u"1"_s,
         5000.0,
         u"dohodou"_s,
         QString()});
    // Has no end date, so neither sickness nor average earnings can be found. Pension kind "0" is
    // written out as a text of its own, not as an empty value.
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"DuchodDruh"_s, u"ZPS"_s},
           {u"PRAZ"_s, u"Petr"_s, u"Prázdný"_s, u"0"_s, u"N"_s});
    // Wages of January, February and December 2008 and of January 2009.
    AddWage(101, u"ZAP"_s, 2008, 1, 20000);
    AddWage(102, u"ZAP"_s, 2008, 2, 20000);
    AddWage(103, u"ZAP"_s, 2008, 12, 20000);
    AddWage(104, u"ZAP"_s, 2009, 1, 20000);
    const QStringList neodpr = {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s};
    // Of the six absences the ones in February 2008, on 1 December 2008 and in January 2009 are
    // printed. January 2008 lies too far back, "DOV" does not count on the certificate, and the
    // row of 8 December has zero days.
    Insert(u"MNEODPR.DB"_s, neodpr, {1001, 101, u"NEM"_s, QDate(2008, 1, 7), QDate(2008, 1, 11), 5.0});
    Insert(u"MNEODPR.DB"_s, neodpr, {1002, 102, u"NEM"_s, QDate(2008, 2, 4), QDate(2008, 2, 8), 5.0});
    Insert(u"MNEODPR.DB"_s, neodpr, {1003, 102, u"DOV"_s, QDate(2008, 2, 18), QDate(2008, 2, 19), 2.0});
    Insert(u"MNEODPR.DB"_s, neodpr, {1004, 103, u"NEM"_s, QDate(2008, 12, 1), QDate(2008, 12, 3), 3.0});
    Insert(u"MNEODPR.DB"_s, neodpr, {1005, 104, u"NEM"_s, QDate(2009, 1, 12), QDate(2009, 1, 16), 5.0});
    Insert(u"MNEODPR.DB"_s, neodpr, {1006, 103, u"NEM"_s, QDate(2008, 12, 8), QDate(2008, 12, 8), 0.0});
    const QStringList nesch = {u"Klic"_s, u"Prac"_s, u"Skladba"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s};
    // Periods kept apart from the wages join the others and are sorted in by their start, so
    // 10.11.2008 lands in row 2, between two periods that come from wages. The one ending in
    // January 2008 is too old, the last belongs to another employee.
    Insert(u"MNESCH.DB"_s, nesch, {2001, u"ZAP"_s, u"NEM"_s, QDate(2007, 12, 27), QDate(2008, 1, 20), 25.0});
    Insert(u"MNESCH.DB"_s, nesch, {2002, u"ZAP"_s, u"NEM"_s, QDate(2008, 11, 10), QDate(2008, 11, 14), 5.0});
    Insert(u"MNESCH.DB"_s, nesch, {2003, u"NOV1"_s, u"NEM"_s, QDate(2008, 11, 3), QDate(2008, 11, 4), 2.0});
    const QStringList opsr = {u"Klic"_s, u"Prac"_s, u"Castka"_s, u"Firma"_s};
    // 1500.4 is printed in whole units as 1500. The second deduction has a zero amount and takes
    // no row, so rows 2 to 5 stay empty.
    Insert(u"MOPSR.DB"_s, opsr, {1, u"ZAP"_s, 1500.4, u"EXE"_s});
    Insert(u"MOPSR.DB"_s, opsr, {2, u"ZAP"_s, 0.0, u"EXE"_s});

    // The expected earnings come from the payroll computation itself, for the month in which the
    // employment ends, so the test does not repeat its formula. The value has to be positive,
    // because zero would leave no line at all.
    const double net = payroll::ComputePrumCistVydel(*m_shared, u"ZAP"_s, 2009, 2).CistyVydelek;
    EXPECT_GT(net, 0);
    QStringList netLines;
    forms_official::AddTskpAmount(netLines, u"PrumCisMesVyd"_s, 0, net);
    forms_official::AddTskpAmount(netLines, u"CistyPrijem"_s, 0, net);
    ASSERT_EQ(netLines.size(), 2);

    // The certificate prints the street with the house number alone; the orientation number of
    // m_company is not part of this line, unlike in EmployerText.
    const QString employer =
        u"[FormHead]\r\nDefID=no_07ZapList\r\n[Values]\r\n"
        u"NazevZamtele=Pelorn s.r.o.\r\nUliceZamtele=Krátká 12\r\nPSCzamtele=110 00\r\nMistoZamtele=Praha\r\n"
        u"ICOZamtele=12345678\r\nMisto=Praha\r\nDatum=20.2.2009\r\n"_s;
    const QString filled =
        employer +
        u"JmenoZamce=Ing. Eva Zapová, Ph.D.\r\nNarozeni=12.6.1978\r\nRodneCislo=785612/1234\r\n"
        u"AdresaZamce=Dlouhá 5, 602 00 Brno\r\nZamestnanOd=1.3.2005\r\nZamestnanDo=15.2.2009\r\n"
        u"ZamestnanRoku=0\r\nZamestnanDni=0\r\nPrijAjmenoZamce=Ing. Eva Zapová, Ph.D.\r\nPozice=Skladník\r\n"
        u"TydPracUvaz=37,25\r\n"_s +
        netLines[0] +
        u"\r\n"
        u"T1R1C1=4.2.2008\r\nT1R1C2=8.2.2008\r\nT1R1C3=5\r\n"
        u"T1R2C1=10.11.2008\r\nT1R2C2=14.11.2008\r\nT1R2C3=5\r\n"
        u"T1R3C1=1.12.2008\r\nT1R3C2=3.12.2008\r\nT1R3C3=3\r\n"
        u"T1R4C1=12.1.2009\r\nT1R4C2=16.1.2009\r\nT1R4C3=5\r\n"_s +
        EmptySicknessSlots(5, 12) + u"T3R1C1=1\r\nT3R1C5=1500\r\nT3R1C9=JUDr. Petr Kos, Soudní 1, 602 00 Brno\r\n"_s +
        EmptyDeductionSlots(2) +
        u"DuchodAno=1\r\nDuchod=Starobní\r\nDuchodKcZaMes=5000\r\n"
        u"NazevZdravPojistovny=Všeobecná zdravotní pojišťovna\r\nCisloUctu=1011-7720001/0710\r\n"_s +
        netLines[1] +
        u"\r\nDuvodUkonceni=dohodou\r\nMaZPS=1\r\nZapocitanoRoku=0\r\nZapocitanoDni=0\r\n"
        u"\r\n[Comment]\r\nEva Zapová\r\n"_s;
    // No end date: no "ZamestnanDo", no average earnings, no sickness.
    const QString empty = employer +
                          u"JmenoZamce=Petr Prázdný\r\nRodneCislo=\r\nAdresaZamce=\r\nZamestnanRoku=0\r\n"
                          u"ZamestnanDni=0\r\nPrijAjmenoZamce=Petr Prázdný\r\nPozice=\r\n"_s +
                          EmptySicknessSlots(1, 12) + EmptyDeductionSlots(1) +
                          u"DuchodAno=0\r\nDuchod=Nepobírá\r\nNazevZdravPojistovny=\r\nCisloUctu=\r\n"
                          u"DuvodUkonceni=\r\nMaZPS=0\r\nZapocitanoRoku=0\r\nZapocitanoDni=0\r\n"
                          u"\r\n[Comment]\r\nPetr Prázdný\r\n"_s;
    for (const auto& [prac, expected] : {std::pair{u"ZAP"_s, filled}, std::pair{u"PRAZ"_s, empty}}) {
        SCOPED_TRACE(prac.toStdString());
        const TSTskpZaZapList record = Read(prac);
        const QStringList got = Text(record).split(u"\r\n"_s);
        const QStringList want = expected.split(u"\r\n"_s);
        // The lines are compared one by one before the counts, so a failure names the first line
        // that differs instead of printing two long texts.
        for (int i = 0; i < std::min(got.size(), want.size()); ++i)
            ASSERT_EQ(got[i], want[i]) << "line " << i;
        EXPECT_EQ(got.size(), want.size());
        EXPECT_EQ(ZapListOverflowMessage(record), QString());
    }
}

// Fourteen periods: twelve in the form's rows, the 13th and 14th carried on
// as "T2R7" and "T2R8" and named to the user. A first row of zero dates and
// days keeps its slot: the next row goes to the second.
TEST_P(PayrollCertificate, PeriodsBeyondTwelveAndEmptyRows)
{
    InsertCertificateKinds(*this);
    InsertFourteenPeriods(*this);
    const TSTskpZaZapList record = Read(u"LONG"_s);
    // An ASSERT, since the checks below are about the 13th and 14th period and mean nothing with
    // fewer rows.
    ASSERT_EQ(record.Neschopnosti.size(), 14);
    const QString text = Text(record);
    // Repeats the date rule of InsertFourteenPeriods for the start of period n, with the line end
    // attached so that it can be searched for together with the next name.
    const auto slot = [](int n) {
        const QDate od = QDate(2008, 1, 1).addDays(20 * (n - 1));
        return od.toString(u"d.M.yyyy"_s) + u"\r\n"_s;
    };
    EXPECT_TRUE(text.contains(u"T2R6C1="_s + slot(12) + u"T2R6C2="_s));
    EXPECT_TRUE(text.contains(u"T2R6C3=2\r\nT2R7C1="_s + slot(13)));
    EXPECT_TRUE(text.contains(u"T2R8C1="_s + slot(14) + u"T2R8C2="_s));
    // The deductions follow directly after the last carried-on period. The extra rows are thus
    // written in sequence within the table and not at the end of the text.
    EXPECT_TRUE(text.contains(u"T2R8C3=2\r\nT3R1C1=0\r\n"_s));
    // The message lists the periods that did not fit, one to a line, and leaves out the twelve
    // that did.
    EXPECT_EQ(ZapListOverflowMessage(record),
              u"Do tiskopisu se vejde 12 období pracovní neschopnosti. Tato další období jsou uvedena na "
              u"pokračovacím listu:\n28.8.2008 – 29.8.2008\n17.9.2008 – 18.9.2008"_s);

    // Rows as they stand: the first of zero dates and days.
    Insert(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s, u"Dny"_s}, {4001, u"NUL"_s, 0.0});
    Insert(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s},
           {4002, u"NUL"_s, QDate(2008, 5, 5), QDate(2008, 5, 6), 2.0});
    // Sorting by Klic puts the empty row first, which is the case of interest. The table is read
    // directly here and not by the certificate's own statement, so that the row reaches
    // SetZapListSicknessRow unchanged.
    dataset::TQuery rows;
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s)
        .ident(m_shared->requireTable(u"MNESCH.DB"_s))
        .raw(u" where "_s)
        .ident(u"Prac"_s)
        .raw(u" = :Prac order by "_s)
        .ident(u"Klic"_s);
    OpenFor(rows, statement, u"NUL"_s);
    TSTskpZaZapList zero;
    // Rows are numbered from 1 and the counter grows for the empty row too. Were it skipped, the
    // period of 5.5.2008 would move up to T1R1.
    int n = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        SetZapListSicknessRow(zero, ++n, rows);
    QStringList values;
    WriteZapListValues(zero, values);
    const QString lines = values.join(u"\r\n"_s);
    // The first slot shows no dates and 0 days, the second the period, the third is empty again.
    // The weekly hours and the average earnings are zero in this record and leave no lines before
    // the slots.
    EXPECT_TRUE(
        lines.contains(u"PrijAjmenoZamce=\r\nPozice=\r\nT1R1C3=0\r\nT1R2C1=5.5.2008\r\nT1R2C2=6.5.2008\r\n"
                       u"T1R2C3=2\r\nT1R3C3=0"_s));
}

// The street and house number of an address line.
TEST(PayrollPensionRecordSheet, StreetAndHouseNumber)
{
    struct Case {
        QString ulice, street, number;
    };
    // The number is cut from the end of the line, so a street name of several words stays whole
    // and "12/3" counts as one number. A line without a number is all street, and an empty line
    // gives two empty parts.
    const Case cases[] = {{u"Dlouhá 5"_s, u"Dlouhá"_s, u"5"_s},
                          {u"Na Příkopě 12/3"_s, u"Na Příkopě"_s, u"12/3"_s},
                          {u"Lhota"_s, u"Lhota"_s, QString()},
                          {QString(), QString(), QString()}};
    for (const Case& c : cases) {
        EXPECT_EQ(StreetNamePart(c.ulice), c.street);
        EXPECT_EQ(HouseNumberPart(c.ulice), c.number);
    }
}

// The rules of the start forms as tables.
TEST(PayrollStartForms, MaritalStatusAndExpectedIncome)
{
    // Masculine and feminine forms share a code and the case of the letters does not matter,
    // accented ones included. A status outside the table is passed on as a text in small letters
    // rather than dropped.
    const std::pair<QString, QString> names[] = {{u"Svobodný"_s, u"1"_s},
                                                 {u"SVOBODNÁ"_s, u"1"_s},
                                                 {u"ženatý"_s, u"2"_s},
                                                 {u"Vdaná"_s, u"2"_s},
                                                 {u"rozvedený"_s, u"4"_s},
                                                 {u"Rozvedená"_s, u"4"_s},
                                                 {u"VDOVEC"_s, u"5"_s},
                                                 {u"vdova"_s, u"5"_s},
                                                 {u"Registrované Partnerství"_s, u"registrované partnerství"_s},
                                                 {QString(), QString()}};
    for (const auto& [name, code] : names)
        EXPECT_EQ(MaritalStatusCode(name), code) << name.toStdString();
    // A monthly tariff is taken as it stands, here 18000, even when an hourly one exists. Without
    // it the income is derived from the hourly one: 100 an hour with a week of 5 days and 40 hours
    // gives 20000. With neither it is 0.
    EXPECT_DOUBLE_EQ(ExpectedMonthlyIncome(0, 100, 5, 40), 20000);
    EXPECT_DOUBLE_EQ(ExpectedMonthlyIncome(18000, 100, 5, 40), 18000);
    EXPECT_DOUBLE_EQ(ExpectedMonthlyIncome(0, 0, 5, 40), 0);
}

// The registration for sickness insurance and the employment contract of
// one employee: the registration's golden text (children counted, earlier
// surnames, the office's values always written empty, "PocPril" 0, no
// end date); the contract of an open-ended and of a fixed term.
TEST_P(PayrollCertificate, StartForms)
{
    // The employee row holds codes; the forms need the names behind them. The name found for "S"
    // is turned into the status code 1, the one for "SKL" goes to the contract as the kind of
    // work.
    Insert(u"MSTAV.DB"_s, {u"Stav"_s, u"Nazev"_s}, {u"S"_s, u"Svobodná"_s});
    Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"SKL"_s, u"Skladník"_s});
    Insert(u"MZAMEST.DB"_s,
           {u"Prac"_s,          u"KrestniJmeno"_s, u"Prijmeni"_s,        u"Titul"_s,        u"RC"_s,
            u"Narozeni"_s,      u"Ulice"_s,        u"Misto"_s,           u"PSC"_s,          u"RodnePrijmeni"_s,
            u"MistoNarozeni"_s, u"Stat"_s,         u"StatniObcanstvi"_s, u"RodinnyStav"_s,  u"Odvod"_s,
            u"HodTarif"_s,      u"TydUvazDnu"_s,   u"TydUvazHod"_s,      u"DatumNastupu"_s, u"Funkce"_s,
            u"Pracoviste"_s},
           {u"NAS"_s,  u"Eva"_s,    u"Nová"_s,  u"Ing."_s,    u"855504/1234"_s,  QDate(1985, 5, 4), u"Dlouhá 5"_s,
            u"Brno"_s, u"602 00"_s, u"Stará"_s, u"Jihlava"_s, u"CZ"_s,           u"česká"_s,        u"S"_s,
            u"HPP"_s,  100.0,       5.0,        40.0,         QDate(2008, 3, 1), u"SKL"_s,          u"DIL"_s});
    // These children have no claim flag, and the registration still counts both: "PocDeti=2". That
    // differs from the declaration, where an unclaimed child is left out.
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"NAS"_s, u"Adam"_s});
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"NAS"_s, u"Bára"_s});
    // The earlier surnames are joined into one value in the order of their start dates, separated
    // by a comma.
    Insert(u"MPRIJM.DB"_s, {u"Prac"_s, u"Prijmeni"_s, u"DatumOd"_s}, {u"NAS"_s, u"Stará"_s, QDate(1985, 5, 4)});
    Insert(u"MPRIJM.DB"_s, {u"Prac"_s, u"Prijmeni"_s, u"DatumOd"_s}, {u"NAS"_s, u"Prostřední"_s, QDate(2005, 1, 1)});
    Insert(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s}, {u"NAS"_s, 2008, 25.0});

    dataset::TQuery employee(m_shared.get());
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s)
        .ident(m_shared->requireTable(u"MZAMEST.DB"_s))
        .raw(u" where "_s)
        .ident(u"Prac"_s)
        .raw(u" = :Prac"_s);
    OpenFor(employee, statement, u"NAS"_s);
    const TPayrollFormEmployer firma{u"Pelorn s.r.o."_s, QString(),  QString(),     u"Krátká"_s, u"12"_s,
                                     u"110 00"_s,        u"Praha"_s, u"12345678"_s, u"CZ"_s};
    const QDateTime dne(QDate(2008, 2, 20), QTime());

    QStringList values;
    WritePrihlNemPojValues(ReadPrihlNemPoj(employee, *m_shared, firma, dne), values);
    // The expected income of 20000 follows from the hourly tariff, as the row has no monthly one.
    // Blank texts keep their lines, while the unset end of employment leaves none between
    // DatVstDoZam and DruhDuch.
    const QString prihlaska =
        u"Prijmeni=Nová\r\nJmeno=Eva\r\nTitul=Ing.\r\nDatnar=4.5.1985\r\nRodCis=855504/1234\r\nUlice=Dlouhá\r\n"
        u"CisDomu=5\r\nPohlavi=Ž\r\nRodPrijm=Stará\r\nObec=Brno\r\nPSC=602 00\r\nRodStav=1\r\nMistoNar=Jihlava\r\n"
        u"Stat=CZ\r\nPocDeti=2\r\nStatObc=česká\r\nDalsiPrijm=Stará, Prostřední\r\nMimoCRObec=\r\nMimoCRPSC=\r\n"
        u"MimoCRUlice=\r\nMimoCRCisDomu=\r\nZtelNazev=Pelorn s.r.o.\r\nZtelVarSym=\r\nZtelUlice=Krátká\r\n"
        u"ZtelCisDomu=12\r\nZtelIC=12345678\r\nZtelObec=Praha\r\nZtelPSC=110 00\r\nZtelStatVydIC=\r\n"
        u"ZtelStat=CZ\r\nZtelDruhCin=\r\nZtelMistoVykCin=\r\nZtelPredpPrij=20000\r\nZtelUvazDny=5\r\n"
        u"ZtelUvazHod=40\r\nDatVstDoZam=1.3.2008\r\nDruhDuch=\r\nDuchPobOd=\r\nPosNazev=\r\nPosUlice=\r\n"
        u"PosCisDomu=\r\nPosObec=\r\nPosPSC=\r\nPosCisPoj=\r\nPosStat=\r\nNazevOSSZ=\r\nPocPril=0\r\n"
        u"DatumVypln=20.2.2008"_s;
    EXPECT_EQ(values.join(u"\r\n"_s), prihlaska);

    const QString head =
        u"Zamestnavatel1=Pelorn s.r.o., Krátká 12, 110 00 Praha\r\nZastoupenyZamtel=\r\n"
        u"Zamestnanec=Ing. Eva Nová\r\nDatumNarozeni=4.5.1985\r\nRodneCislo=855504/1234\r\n"
        u"TrvBydliste=Dlouhá 5, 602 00 Brno\r\nDenNastupu=1.3.2008\r\nDruhPrace=Skladník\r\nMistoVykonu=Dílna\r\n"_s;
    const QString tail = u"Vyse=40\r\nDovolena=25\r\nMisto=\r\nDne=20.2.2008"_s;
    struct Case {
        const char* name;
        QVariant end;
        QString term;
    };
    // An end date of null means an open-ended contract. The two flags are always opposites here,
    // and "DobaUrcita" keeps its line with an empty value, since the blank belongs to the
    // contract's wording.
    const Case cases[] = {
        {"open-ended", QVariant(), u"PPDobaNeurc=1\r\nPPDobaUrc=0\r\nDobaUrcita=\r\n"_s},
        {"fixed term", QDate(2008, 12, 31), u"PPDobaNeurc=0\r\nPPDobaUrc=1\r\nDobaUrcita=31.12.2008\r\n"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The open query still shows the row as it was, so it has to be closed and opened again
        // after the update. The list is cleared too, because the writers append to it.
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NAS"_s}, {u"DatumUkonceni"_s}, {c.end});
        employee.Close();
        employee.Open();
        values.clear();
        WritePracSmlouvaValues(ReadPracSmlouva(employee, *m_shared, firma, dne), values);
        EXPECT_EQ(values.join(u"\r\n"_s), head + c.term + tail);
    }
}

// The termination, the material responsibility, the information on the
// start and the end of the employment and the wage assessment of one
// employee without an end date; the sex by the birth number and the
// tariffs as tables.
TEST_P(PayrollCertificate, EmploymentDocuments)
{
    Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"SKL"_s, u"Skladník"_s});
    Insert(u"MZAMEST.DB"_s,
           {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Titul"_s, u"RC"_s, u"Narozeni"_s, u"Ulice"_s, u"Misto"_s,
            u"PSC"_s, u"MistoNarozeni"_s, u"StatniObcanstvi"_s, u"DatumNastupu"_s, u"Funkce"_s, u"DuvodPropusteni"_s},
           {u"DOK"_s, u"Jan"_s, u"Dokoupil"_s, QString(), u"850504/1234"_s, QDate(1985, 5, 4), u"Dlouhá 5"_s, u"Brno"_s,
            u"602 00"_s, u"Jihlava"_s, u"česká"_s, QDate(2008, 3, 1), u"SKL"_s, u"dohodou"_s});
    dataset::TQuery employee(m_shared.get());
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s)
        .ident(m_shared->requireTable(u"MZAMEST.DB"_s))
        .raw(u" where "_s)
        .ident(u"Prac"_s)
        .raw(u" = :Prac"_s);
    OpenFor(employee, statement, u"DOK"_s);
    const QDateTime datum(QDate(2008, 2, 20), QTime());
    // Accepts a record together with the writer that fits it, so the documents below can be
    // compared as one text each. The joined text has no line end after its last value.
    const auto text = [](const auto& record, auto write) {
        QStringList values;
        write(record, values);
        return values.join(u"\r\n"_s);
    };

    // No end date: no "DatumUkonceni", no "ZamVykDo", no "UkonZamDat".
    EXPECT_EQ(text(ReadDohodaRozPP(employee, m_company, datum), WriteDohodaRozPPValues),
              u"Prijmeni=Dokoupil\r\nJmeno=Jan\r\nZamestnavatel=Pelorn s.r.o., Krátká 12/3a, 110 00 Praha\r\n"
              u"Zamestnanec=Jan Dokoupil\r\nDuvod=dohodou\r\nRodneCislo=850504/1234\r\n"
              u"TrvaleBydliste=Dlouhá 5, 602 00 Brno\r\nNarozen=4.5.1985\r\nMisto=Praha\r\nDatum=20.2.2008"_s);
    // The register and the entry in it are passed apart from the company and land in "SpolZapsana"
    // and "SpolOddil". "SpolVlozka" is written but stays empty.
    EXPECT_EQ(text(ReadDohHmOdp(employee, *m_shared, m_company, {u"Krajský soud v Brně"_s, u"C 1234"_s}, datum),
                   WriteDohHmOdpValues),
              u"Spolecnost=Pelorn s.r.o.\r\nSpolIC=12345678\r\nSpolDIC=CZ12345678\r\n"
              u"SpolSidlo=Krátká 12/3a, 110 00 Praha\r\nSpolZast=\r\nSpolZapsana=Krajský soud v Brně\r\n"
              u"SpolOddil=C 1234\r\nSpolVlozka=\r\nZamestnanec=Jan Dokoupil\r\nZecRodCis=850504/1234\r\n"
              u"ZecAdresa=Dlouhá 5, 602 00 Brno\r\nZecVykPraci=\r\nZecVeFci=Skladník\r\nMisto=Praha\r\n"
              u"Datum=20.2.2008"_s);
    const QString person =
        u"Prijmeni=Dokoupil\r\nJmeno=Jan\r\nStatObc=česká\r\nDatNar=4.5.1985\r\nMistNar=Jihlava\r\n"
        u"RodCis=850504/1234\r\nMuz=1\r\nZena=0\r\nAdresaTrvPob=Dlouhá 5, 602 00 Brno\r\n"_s;
    const QString employer =
        u"PPVNazZamtele=Pelorn s.r.o.\r\nPPVSidloZamtele=Krátká 12/3a, 110 00 Praha\r\nPPVICOZamtele=12345678\r\n"
        u"PPVTelZamtele=222 333 444\r\nDatum=20.2.2008"_s;
    // The start form opens with "NastZam" and has the first day of work; the end form opens with
    // "UkonZam" and would carry the last day, which this employee does not have. The person and
    // the employer are the same lines in both.
    EXPECT_EQ(text(ReadInfZam(employee, m_company, datum, true), WriteInfZamValues),
              u"NastZam=1\r\n"_s + person + u"ZamVykOd=1.3.2008\r\n"_s + employer);
    EXPECT_EQ(text(ReadInfZam(employee, m_company, datum, false), WriteInfZamValues),
              u"UkonZam=1\r\n"_s + person + employer);

    struct Sex {
        QString rc;
        bool zena;
    };
    // In Czech birth numbers the month of a woman is raised by 50. Months 55 and 65 therefore mean
    // a woman, 05 and 15 a man. Without a birth number the form falls back to the man's box.
    for (const Sex& c : {Sex{u"855504/1234"_s, true}, Sex{u"856504/1234"_s, true}, Sex{u"850504/1234"_s, false},
                         Sex{u"851504/1234"_s, false}, Sex{QString(), false}}) {
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"DOK"_s}, {u"RC"_s}, {c.rc});
        employee.Close();
        employee.Open();
        const QString values = text(ReadInfZam(employee, m_company, datum, true), WriteInfZamValues);
        EXPECT_TRUE(values.contains(c.zena ? u"Muz=0\r\nZena=1\r\n"_s : u"Muz=1\r\nZena=0\r\n"_s))
            << c.rc.toStdString();
    }

    const QString head =
        u"NazevZamtele=Pelorn s.r.o.\r\nUliceZamtele=Krátká 12\r\nPSCzamtele=110 00\r\nMistoZamtele=Praha\r\n"
        u"ICOZamtele=12345678\r\nJmeno=Jan Dokoupil\r\nPracovniZarazeni=Skladník\r\n"_s;
    const QString foot = u"Misto=Praha\r\nDatum=20.2.2008"_s;
    struct Tariff {
        double mes, hod;
        QString lines;
    };
    // The two flags are independent and may both be 1. There is one amount line, in which the
    // monthly tariff goes before the hourly: 20000 and 120 print 20000, while 0 and 120 print 120.
    // With no tariff the line is missing.
    for (const Tariff& c : {Tariff{20000, 120, u"MesicniMzda=1\r\nHodinovaMzda=1\r\nMesZaklHodMzda=20000\r\n"_s},
                            Tariff{0, 120, u"MesicniMzda=0\r\nHodinovaMzda=1\r\nMesZaklHodMzda=120\r\n"_s},
                            Tariff{0, 0, u"MesicniMzda=0\r\nHodinovaMzda=0\r\n"_s}}) {
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"DOK"_s}, {u"MesTarif"_s, u"HodTarif"_s}, {c.mes, c.hod});
        employee.Close();
        employee.Open();
        EXPECT_EQ(text(ReadPlatVymer(employee, *m_shared, m_company, datum), WritePlatVymerValues),
                  head + c.lines + foot);
    }
}

// The entries of the employee documents offer the plain employee rows and
// make the form of the chosen one.
TEST_P(PayrollFormEntries, EmployeeDocumentEntries)
{
    // Pairs the type number of an entry with the definition its form must carry. The start and the
    // end of employment are separate entries, although they share record and writer.
    const std::pair<int, QString> entries[] = {
        {4126, u"nc_05PrihlNemPoj"_s},           {4128, u"no_03PracSmlouva"_s},        {4132, u"no_03RozPracPom"_s},
        {4133, u"ne_06InfONastZamVysVykPrac"_s}, {4134, u"ne_06InfOUkonZamVykPrac"_s}, {4135, u"no_03PlatVymer"_s},
        {4136, u"no_07DohOHmotOdpov"_s}};
    for (const auto& [type, defId] : entries) {
        SCOPED_TRACE(type);
        SinkScope sink;
        m_opened = 0;
        EXPECT_FALSE(Prepare(type));
        EXPECT_EQ(m_opened, 1);
        EXPECT_EQ(m_window, TPayrollFormWindow::Plain);
        ASSERT_EQ(sink.texts.size(), 1);
        forms_official::TTskpDataText form;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error));
        EXPECT_EQ(form.DefID(), defId);
        // The form's comment is the name of the picked row, first name before surname. The pick is
        // the fixture's default, NOV1.
        EXPECT_TRUE(sink.texts[0].endsWith(u"[Comment]\r\nJan Novák\r\n"_s));
    }
}

// The attendance record of the selected employees: three employees in
// query order, the last one named in the comment; no employees: the head
// values only and a blank comment. The entry asks the pay period first.
TEST_P(PayrollFormEntries, AttendanceRecord)
{
    dataset::TQuery all(m_shared.get()), none(m_shared.get());
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s).ident(m_shared->requireTable(u"MZAMEST.DB"_s));
    // Copied before the order is added, because the condition has to come before "order by" in
    // SQL.
    db::SqlBuilder empty = statement;
    statement.raw(u" order by "_s).ident(u"Prac"_s);
    empty.raw(u" where 1 = 0"_s);
    SetReportQueryStatement(all, statement);
    SetReportQueryStatement(none, empty);
    all.Open();
    none.Open();
    QStringList values;
    WriteEvidDochValues(values, all, u"Pelorn s.r.o."_s, 2008, 3);
    EXPECT_EQ(values, (QStringList{u"Firma=Pelorn s.r.o."_s, u"Mes=3"_s, u"Rok=2008"_s, u"EvCis1=NOV1"_s,
                                   u"JmZamce1=Jan Novák"_s, u"EvCis2=NOV2"_s, u"JmZamce2=Jana Nováková"_s,
                                   u"EvCis3=O'BRIEN"_s, u"JmZamce3=Patrick O'Brien"_s}));
    // Surname first here, unlike the comments of the other forms. The value is read from the query
    // after WriteEvidDochValues has been through it, so the function has to find the last row from
    // there.
    EXPECT_EQ(EvidDochComment(all), u"O'Brien Patrick"_s);
    values.clear();
    WriteEvidDochValues(values, none, u"Pelorn s.r.o."_s, 2008, 3);
    EXPECT_EQ(values, (QStringList{u"Firma=Pelorn s.r.o."_s, u"Mes=3"_s, u"Rok=2008"_s}));
    // Two empty names joined by their space, which is why the result is one blank and not an empty
    // text.
    EXPECT_EQ(EvidDochComment(none), u" "_s);

    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        // A refused period question must yield no text; the month and year it was given along with
        // the refusal are to be ignored.
        const QStringList texts = PrepareInPeriod(4137, answer);
        ASSERT_EQ(texts.size(), answer ? 1 : 0);
        if (answer) {
            forms_official::TTskpDataText form;
            QString error;
            ASSERT_TRUE(forms_official::ParseTskpDataText(texts[0], form, error));
            EXPECT_EQ(form.DefID(), u"no_06EvidDoch"_s);
            EXPECT_EQ(form.ValueOf(u"Mes"_s), u"3"_s);
            EXPECT_EQ(form.ValueOf(u"EvCis3"_s).isEmpty(), false);
        }
    }
}

PELORN_DATA_BOTH_ENGINES(PayrollCertificate);

// The attendance record of the wages of a pay period (entry 4266): March's
// two wages with their compensations (one of a zero total left out) and
// absences; a February wage's absence stays out. A cancelled period
// question makes no form.
TEST_P(PayrollFormEntries, AttendanceRecordFromWages)
{
    const QStringList rowFields = {u"Klic"_s, u"KlicMzdy"_s, u"DatumOd"_s, u"DatumDo"_s, u"TypSkladby"_s, u"Celkem"_s};
    // Belongs to the March wage of NOV1, the first row of the form. The days 12 and 13 get the
    // letter "S" and make up its 2 days; the next entry for the 14th has a zero total and leaves
    // that day blank.
    Insert(u"MNAHR.DB"_s, rowFields, {20, 3, QDate(2008, 3, 12), QDate(2008, 3, 13), u"S"_s, 500.0});
    Insert(u"MNAHR.DB"_s, rowFields, {21, 3, QDate(2008, 3, 14), QDate(2008, 3, 14), u"S"_s, 0.0});
    const QStringList absenceFields = {u"Klic"_s, u"KlicMzdy"_s, u"DatumOd"_s, u"DatumDo"_s, u"TypSkladby"_s};
    // Three days from the 3rd to the 5th on the March wage of NOV2, the second row. The absence
    // after it is dated 7 March but hangs on a February wage, so the wage's period decides and not
    // the dates of the absence.
    Insert(u"MNEODPR.DB"_s, absenceFields, {20, 4, QDate(2008, 3, 3), QDate(2008, 3, 5), u"N"_s});
    Insert(u"MNEODPR.DB"_s, absenceFields, {21, 1, QDate(2008, 3, 7), QDate(2008, 3, 7), u"N"_s});
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        const QStringList texts = PrepareInPeriod(4266, answer);
        ASSERT_EQ(texts.size(), answer ? 1 : 0);
        if (!answer)
            continue;
        // The text ends right after the section's heading: this entry has a comment section
        // without content, whereas the entry over the employees names the last one.
        EXPECT_TRUE(texts[0].endsWith(u"[Comment]\r\n"_s)) << texts[0].toStdString();
        forms_official::TTskpDataText form;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(texts[0], form, error)) << error.toStdString();
        EXPECT_EQ(form.DefID(), u"no_06EvidDoch"_s);
        const std::pair<QString, QString> expected[] = {
            {u"Mes"_s, u"3"_s},          {u"Rok"_s, u"2008"_s},    {u"EvCis1"_s, u"NOV1"_s},
            {u"Den12R1"_s, u"S"_s},      {u"Den13R1"_s, u"S"_s},   {u"Den14R1"_s, QString()},
            {u"CelkNeodDnu1"_s, u"2"_s}, {u"EvCis2"_s, u"NOV2"_s}, {u"Den3R2"_s, u"N"_s},
            {u"Den5R2"_s, u"N"_s},       {u"Den7R2"_s, QString()}, {u"CelkNeodDnu2"_s, u"3"_s},
            {u"EvCis3"_s, QString()}};
        for (const auto& [name, value] : expected)
            EXPECT_EQ(form.ValueOf(name), value) << name.toStdString();
    }
}

class PayrollCertificateEntry : public PayrollFormEntries {
public:
    void InsertRow(const QString& table, const QStringList& fields, const QVariantList& values)
    {
        // Public, so that the insert helpers shared with PayrollCertificate can reach the database
        // from outside the class.
        Insert(table, fields, values);
    }
};

// Entry 4129: the employee rows with their two details; the form of the
// chosen employee and the message on the periods that did not fit; a
// cancelled date opens nothing.
TEST_P(PayrollCertificateEntry, CertificateEntry)
{
    InsertCertificateKinds(*this);
    InsertFourteenPeriods(*this);
    m_pick = u"LONG"_s;
    {
        SinkScope sink;
        // The message about the periods that did not fit appears while the form is made. This
        // handler answers it, so no real box opens, and keeps its text for the check below.
        AnsweringBoxes boxes(IDOK);
        EXPECT_FALSE(Prepare(4129));
        EXPECT_EQ(m_opened, 1);
        EXPECT_EQ(m_window, TPayrollFormWindow::Details);
        ASSERT_EQ(sink.texts.size(), 1);
        forms_official::TTskpDataText form;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error));
        EXPECT_EQ(form.DefID(), u"no_07ZapList"_s);
        EXPECT_EQ(form.ValueOf(u"Datum"_s), u"20.1.2009"_s);
        // The 14th period arrives on the form under the carried-on name. The user is told about
        // it, but nothing is cut off.
        EXPECT_EQ(form.ValueOf(u"T2R8C1"_s), u"17.9.2008"_s);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(u"17.9.2008 – 18.9.2008"_s));
    }
    m_opened = 0;
    m_questions.cancelDate = true;
    SinkScope sink;
    EXPECT_FALSE(Prepare(4129));
    EXPECT_EQ(m_opened, 0);
    EXPECT_TRUE(sink.texts.isEmpty());
}

PELORN_DATA_BOTH_ENGINES(PayrollCertificateEntry);

// The certificate of taxable income over a work database joined to the
// company.
class PayrollTaxCertificate : public PayrollFormEntries {
protected:
    void SetUp() override
    {
        PayrollFormEntries::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenWorkDatabase();
        // The summaries are built in the work database from rows of the company, so the two have
        // to be joined before an entry runs.
        AttachReportWorkDatabase(m_shared.get());
        m_previousRunner = &StepRunner();
        // Runs the steps of a preparation directly and can be told to stop before a given step,
        // which is how the tests play a user who interrupts the run.
        SetStepRunner(&m_runner);
        // The yearly credits of 2008.
        db::Database& general = programDb();
        const QString parameters = general.requireTable(u"GPARROK.DB"_s);
        // A row for this date may already be there. It is removed first, so that the credits of
        // 2008 come from the row inserted here alone.
        general.exec(db::SqlBuilder::remove(parameters, db::SqlBuilder::equals({u"DatumOd"_s}, {QDate(2008, 1, 1)})));
        general.exec(db::SqlBuilder::insert(parameters,
                                            {u"DatumOd"_s, u"NezdanitelneMinimum"_s, u"Dite"_s, u"CastInvalDuchod"_s},
                                            {QDate(2008, 1, 1), 24840.0, 10680.0, 2520.0}));
        // An advance payer with the wages of 2008, in March a negative
        // advance; a payer of the withholding tax.
        Insert(u"MZAMEST.DB"_s,
               {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"RC"_s, u"Ulice"_s, u"Misto"_s, u"PSC"_s},
               {u"ROK"_s, u"Radek"_s, u"Ročník"_s, u"750101/1234"_s, u"Polní 3"_s, u"Brno"_s, u"602 00"_s});
        Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s}, {u"SRAZ"_s, u"Saša"_s, u"Srážka"_s});
        // Each month has 20000 gross and 100.25 added, together 20100.25, and insurance of 900 and
        // 1300. The keys are 500 plus the month, which other tests use to attach items to the
        // January or February wage.
        const QStringList wage = {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s,  u"HrubaMzda"_s, u"ZaklDanZv"_s,
                                  u"ZPZa"_s, u"SPZa"_s, u"Dan"_s, u"TypDan"_s, u"ZaklDan"_s};
        for (int mesic = 1; mesic <= 12; ++mesic)
            Insert(u"MMZDY.DB"_s, wage,
                   {500 + mesic, u"ROK"_s, 2008, mesic, 20000.0, 100.25, 900.0, 1300.0, mesic == 3 ? -50.0 : 1000.5,
                    u"Z"_s, 27000.0});
        Insert(u"MMZDY.DB"_s, wage, {600, u"SRAZ"_s, 2008, 1, 5000.0, 0.0, 0.0, 0.0, 750.0, u"S"_s, 5000.0});
        const QStringList deti = {u"Prac"_s, u"Jmeno"_s, u"RC"_s, u"Narozeni"_s, u"UplatnitNezdC"_s};
        // Four children for four outcomes: born within the year, born before it, born after it,
        // and not claimed. The first two are the ones that may appear for 2008.
        Insert(u"MDETI.DB"_s, deti, {u"ROK"_s, u"Anna"_s, u"085315/0001"_s, QDate(2008, 3, 15), true});
        Insert(u"MDETI.DB"_s, deti, {u"ROK"_s, u"Bedřich"_s, u"000101/0002"_s, QDate(2000, 1, 1), true});
        Insert(u"MDETI.DB"_s, deti, {u"ROK"_s, u"Cecílie"_s, u"095101/0003"_s, QDate(2009, 1, 10), true});
        Insert(u"MDETI.DB"_s, deti, {u"ROK"_s, u"Dan"_s, u"010101/0004"_s, QDate(2001, 1, 1), false});
        m_pick = u"ROK"_s;
    }
    void TearDown() override
    {
        // If the runner found at the start was this fixture's own, putting it back would leave a
        // pointer to an object about to disappear, so the hook is cleared instead.
        SetStepRunner(m_previousRunner == &m_runner ? nullptr : m_previousRunner);
        // The runs end (their work tables dropped) before the work database goes.
        m_root.reset();
        // Detached before the base class takes down the company database, on which the join rests.
        AttachReportWorkDatabase(nullptr);
        PayrollFormEntries::TearDown();
    }
    static TPrepareRequest Year2008()
    {
        TPrepareRequest request;
        request.DateFrom = QDate(2008, 1, 1);
        request.DateTo = QDate(2008, 12, 31);
        request.FromActive = request.ToActive = true;
        return request;
    }
    // The rows of a work table as text, ordered by the columns given.
    QStringList Rows(const QString& table, const QStringList& columns)
    {
        // Ordering by the same columns that are read makes the result independent of the order in
        // which the steps stored the rows. Cells are trimmed and joined with "|" so that a row
        // compares as one text.
        db::SqlBuilder q;
        q.raw(u"select "_s).identList(columns).raw(u" from "_s).ident(table).raw(u" order by "_s).identList(columns);
        db::Statement st = ReportWorkDatabase().prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList cells;
            for (int i = 0; i < columns.size(); ++i)
                cells << st.text(i).trimmed();
            rows << cells.join(u"|"_s);
        }
        return rows;
    }

    TDirectStepRunner m_runner;
    TStepRunner* m_previousRunner = nullptr;
};

// The summary of the advance payer: one row, the periods of the first and
// the last month, the sums of twelve months in whole hundredths, the
// negative advance counted as 0; the withholding payer never enters. The
// children claimed by the end of the period, the one born in March from
// "3.08"; the one born in 2009 left out.
TEST_P(PayrollTaxCertificate, SummaryAndChildren)
{
    TrppInfo info;
    info.DateFrom = QDate(2008, 1, 1);
    info.DateTo = QDate(2008, 12, 31);
    const std::optional<TTaxCertificateData> data = PrepareTaxCertificateData(info);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Complete);
    EXPECT_EQ(Rows(data->Summary, {u"Prac"_s, u"ZuctovanoOd"_s, u"ZuctovanoDo"_s}),
              QStringList{u"ROK|1.2008|12.2008"_s});
    db::SqlBuilder sums;
    sums.raw(u"select "_s)
        .identList({u"UhrnPrijZC"_s, u"Pojistne"_s, u"ZaklDane"_s, u"ZalohaNaDan"_s})
        .raw(u" from "_s)
        .ident(data->Summary);
    db::Statement st = ReportWorkDatabase().prepare(sums);
    ASSERT_TRUE(st.next());
    // The gross sum is 12 x 20100.25 = 241203. Insurance is 900 + 1300 = 2200 a month, or 26400.
    // The advances count eleven months, 11 x 1000.5 = 11005.5, since the -50 of March must not
    // reduce them.
    EXPECT_DOUBLE_EQ(st.real(0), 12 * 20100.25);
    EXPECT_DOUBLE_EQ(st.real(1), 12 * 2200.0);
    EXPECT_DOUBLE_EQ(st.real(2), 12 * 27000.0);
    EXPECT_DOUBLE_EQ(st.real(3), 11 * 1000.5);
    // The bounds are month and two-digit year. A child born on 15 March counts from that whole
    // month, "3.08"; one born earlier counts from the first month of the period. The unclaimed
    // child is absent, as is the one born in 2009.
    EXPECT_EQ(Rows(data->Children, {u"Prac"_s, u"Jmeno"_s, u"UplatneniOd"_s, u"UplatneniDo"_s}),
              (QStringList{u"ROK|Anna|3.08|12.08"_s, u"ROK|Bedřich|1.08|12.08"_s}));
}

// The wage rows the summaries read: every column lands in its own member
// (each a different value, nulls as 0 and false), only the advance payers
// of the selection, by employee, year and month.
TEST_P(PayrollTaxCertificate, SummaryWagesReadEveryColumn)
{
    struct Column {
        const char16_t* name;
        QVariant value;
        std::function<QVariant(const TTaxSummaryWage&)> read;
    };
    // Turns a pointer to a member into a reader of that member, so an amount's column and its
    // target stand side by side in the table below.
    const auto amount = [](double TTaxSummaryWage::*m) {
        return [m](const TTaxSummaryWage& w) { return QVariant(w.*m); };
    };
    // The fractions are quarters and halves, which a double holds exactly, so the values can be
    // compared for equality after their way through the database.
    const Column columns[] = {
        {u"Klic", 777, [](const TTaxSummaryWage& w) { return QVariant(w.Klic); }},
        {u"Prac", u"ABC"_s, [](const TTaxSummaryWage& w) { return QVariant(w.Prac); }},
        {u"Rok", 2008, [](const TTaxSummaryWage& w) { return QVariant(w.Rok); }},
        {u"Mesic", 7, [](const TTaxSummaryWage& w) { return QVariant(w.Mesic); }},
        {u"TypDan", u"Z"_s, [](const TTaxSummaryWage& w) { return QVariant(w.TypDan); }},
        {u"HrubaMzda", 101.25, amount(&TTaxSummaryWage::HrubaMzda)},
        {u"ZaklDanZv", 102.25, amount(&TTaxSummaryWage::ZaklDanZv)},
        {u"ZPZa", 103.25, amount(&TTaxSummaryWage::ZPZa)},
        {u"SPZa", 104.25, amount(&TTaxSummaryWage::SPZa)},
        {u"ZaklZP", 105.25, amount(&TTaxSummaryWage::ZaklZP)},
        {u"ZaklSP", 106.25, amount(&TTaxSummaryWage::ZaklSP)},
        {u"ZaklDan", 107.25, amount(&TTaxSummaryWage::ZaklDan)},
        {u"ZaklDanSn", 108.25, amount(&TTaxSummaryWage::ZaklDanSn)},
        {u"DanZvyh", 109.25, amount(&TTaxSummaryWage::DanZvyh)},
        {u"DnyVMes", 21.0, amount(&TTaxSummaryWage::DnyVMes)},
        {u"HodVMes", 168.5, amount(&TTaxSummaryWage::HodVMes)},
        {u"OdpracovaneH", 160.75, amount(&TTaxSummaryWage::OdpracovaneH)},
        {u"DanSleva", 110.25, amount(&TTaxSummaryWage::DanSleva)},
        {u"Dan", 111.25, amount(&TTaxSummaryWage::Dan)},
        {u"Prohlaseni", true, [](const TTaxSummaryWage& w) { return QVariant(w.Prohlaseni); }},
        {u"FillInt1", 40, [](const TTaxSummaryWage& w) { return QVariant(w.FillInt1); }},
    };
    QStringList names;
    QVariantList values;
    // Names and values for the insert come from the table that is also used for checking. A column
    // added there is inserted and verified without further changes.
    for (const Column& c : columns) {
        names << QString::fromUtf16(c.name);
        values << c.value;
    }
    Insert(u"MMZDY.DB"_s, names, values);
    // A wage with nothing but its key, employee, period and kind.
    Insert(u"MMZDY.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"TypDan"_s}, {778, u"ABC"_s, 2008, 8, u"Z"_s});
    // Withholding tax, and a wage outside the selection.
    Insert(u"MMZDY.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"TypDan"_s}, {779, u"ABC"_s, 2008, 9, u"S"_s});
    // The column is named without an alias here, while a selection for PayrollEmployeeStatement
    // needs "tZ.".
    db::SqlBuilder selection;
    selection.ident(u"Prac"_s).raw(u" = "_s).value(u"ABC"_s);
    const std::vector<TTaxSummaryWage> wages = ReadTaxSummaryWages(*m_shared, selection);
    ASSERT_EQ(wages.size(), 2u);
    for (const Column& c : columns) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        // The full wage is of July and the sparse one of August, so the order by month puts them
        // at 0 and 1.
        EXPECT_EQ(c.read(wages[0]), c.value);
        const QVariant empty = c.read(wages[1]);
        if (empty.typeId() == QMetaType::Double) {
            EXPECT_EQ(empty.toDouble(), 0.0);
        } else if (empty.typeId() == QMetaType::Bool) {
            EXPECT_FALSE(empty.toBool());
        }
    }
    EXPECT_EQ(wages[1].Klic, 778);
    EXPECT_EQ(wages[1].Mesic, 8);
    // Every advance payer of the company without a selection, in order.
    QStringList order;
    for (const TTaxSummaryWage& w : ReadTaxSummaryWages(*m_shared, db::SqlBuilder()))
        order << u"%1 %2.%3"_s.arg(w.Prac).arg(w.Mesic).arg(w.Rok);
    // Two wages of ABC and twelve of ROK; the wages with withholding tax are not counted. Month 12
    // comes last and month 1 directly after ABC, which shows that months are sorted as numbers,
    // not as text.
    EXPECT_EQ(order.size(), 14);
    EXPECT_EQ(order.first(), u"ABC 7.2008"_s);
    EXPECT_EQ(order.at(2), u"ROK 1.2008"_s);
    EXPECT_EQ(order.last(), u"ROK 12.2008"_s);
}

// The 2008 form of the chosen employee through entry 4265; a stopped pass
// gives no form and says why.
TEST_P(PayrollTaxCertificate, CertificateEntry)
{
    {
        SinkScope sink;
        EXPECT_FALSE(Prepare(4265, Year2008()));
        EXPECT_EQ(m_window, TPayrollFormWindow::Detail);
        ASSERT_EQ(sink.texts.size(), 1);
        forms_official::TTskpDataText form;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error));
        EXPECT_EQ(form.DefID(), u"df_08DPFOZ5460_16"_s);
        EXPECT_EQ(form.ValueOf(u"ZdObdobi"_s), u"2008"_s);
        // The form rounds to whole units. R1 is the gross sum of 241203, R7 is what remains after
        // the insurance of 26400, and R8 rounds the advances of 11005.5 up to 11006.
        EXPECT_EQ(form.ValueOf(u"R1"_s), u"241203"_s);
        EXPECT_EQ(form.ValueOf(u"R3"_s), u"1.2008-12.2008"_s);
        EXPECT_EQ(form.ValueOf(u"R7"_s), u"214803"_s);
        EXPECT_EQ(form.ValueOf(u"R8"_s), u"11006"_s);
        EXPECT_EQ(form.ValueOf(u"Adresa"_s), u"Polní 3, Brno"_s);
        EXPECT_EQ(form.ValueOf(u"DetiOdDo1"_s), u"3.08 - 12.08"_s);
        EXPECT_EQ(form.ValueOf(u"DetiJmRC1"_s), u"Anna 085315/0001"_s);
        // Two children are claimed for the year, so the third slot stays empty.
        EXPECT_EQ(form.ValueOf(u"DetiJmRC3"_s), QString());
    }
    // The stop comes in the middle of the preparation, when part of the data is already written.
    // Half-filled data must not be offered for choosing, so the window stays closed and the user
    // gets a message.
    m_runner.StopBeforeStep = 3;
    SinkScope sink;
    AnsweringBoxes boxes(IDOK);
    m_opened = 0;
    EXPECT_FALSE(Prepare(4263, Year2008()));
    EXPECT_EQ(m_opened, 0);
    EXPECT_TRUE(sink.texts.isEmpty());
    EXPECT_TRUE(boxes.texts.contains(IncompleteFormDataText()));
}

// The insurers' overviews: two wages of one insurer and month with bases
// 10 000,40 and 15 000,60 give the rows 10 000 and 15 001 with a premium
// each and one group of their sums; the form by the insurer's code (the
// default one for an empty or unknown code), "217" without a date, none
// with a comment.
TEST_P(PayrollTaxCertificate, InsurerOverviews)
{
    // The insurer gets the code that selects its form and a unit number that the form prints
    // beside the company's number, as "05" in IC2.
    Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"OZP"_s}, {u"KodZP"_s}, {u"211"_s});
    Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"OZP"_s}, {u"OrgJednotka"_s}, {u"05"_s});
    const QStringList wage = {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"Pojistovna"_s, u"ZaklZP"_s};
    Insert(u"MMZDY.DB"_s, wage, {901, u"NOV1"_s, 2009, 3, u"OZP"_s, 10000.40});
    Insert(u"MMZDY.DB"_s, wage, {902, u"NOV2"_s, 2009, 3, u"OZP"_s, 15000.60});
    TrppInfo info;
    const QString table = NewWorkTableName(u"MPrehlZP"_s);
    CreateInsurerOverviewTable(ReportWorkDatabase(), table);
    ASSERT_TRUE(FillInsurerOverviewTable(info, *m_shared, ReportWorkDatabase(), table));
    // The premium is computed per employee from the rounded base and then rounded to hundredths.
    // The overview adds these rounded premiums, which need not equal a premium computed once from
    // the total base.
    const double p1 = RoundEx(-2, payroll::ComputeZPCelkem(2009, 3, 10000));
    const double p2 = RoundEx(-2, payroll::ComputeZPCelkem(2009, 3, 15001));
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"ZaklZP"_s, u"Pojistne"_s, u"KodZP"_s})
        .raw(u" from "_s)
        .ident(table)
        .raw(u" where "_s)
        .ident(u"Rok"_s)
        .raw(u" = 2009 order by "_s)
        .ident(u"ZaklZP"_s);
    // The year in the condition keeps the wages of the other test data out of the result.
    db::Statement st = ReportWorkDatabase().prepare(q);
    QStringList rows;
    // The premium is compared on the spot and the row records 1 for a match. The list is still
    // empty at the first row, which therefore is checked against p1 and the second against p2.
    while (st.next())
        rows << u"%1|%2|%3"_s.arg(st.real(0)).arg(st.real(1) == (rows.isEmpty() ? p1 : p2)).arg(st.text(2).trimmed());
    EXPECT_EQ(rows, (QStringList{u"10000|1|211"_s, u"15001|1|211"_s}));

    // Through the entry: the group of March 2009 of OZP.
    m_pick = QString();
    SinkScope sink;
    // Replaces the opener of the fixture, because these rows are insurers by month and have no
    // employee to pick. The form procedure gets no detail queries; the one before the fixture is
    // still put back at the end of the test.
    SetPayrollFormWindowOpener([](TPayrollFormWindow window, dataset::TQuery& master, dataset::TQuery*,
                                  dataset::TQuery*, TPayrollFormProc proc, const TrppInfo& info) {
        EXPECT_EQ(window, TPayrollFormWindow::Insurers);
        for (master.First(); !master.Eof(); master.Next())
            if (master.FieldByName(u"Rok"_s)->AsInteger() == 2009)
                proc(master, nullptr, nullptr, info);
    });
    EXPECT_FALSE(Prepare(4264, Year2008()));
    ASSERT_EQ(sink.texts.size(), 1);
    forms_official::TTskpDataText form;
    QString error;
    ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error));
    EXPECT_EQ(form.DefID(), u"nj_06ZPMVCRPrehlPlatPojist"_s);
    EXPECT_EQ(form.ValueOf(u"UhrnVymZak"_s), u"25001"_s);
    // The sum is rounded to whole units once, after the premiums in hundredths have been added.
    EXPECT_EQ(form.ValueOf(u"SoucPoj"_s), QString::number(RoundEx(0, p1 + p2)));
    EXPECT_EQ(form.ValueOf(u"IC2"_s), u"05"_s);
    EXPECT_FALSE(form.ValueOf(u"Datum"_s).isEmpty());
    EXPECT_FALSE(sink.texts[0].contains(u"[Comment]"_s));
    // Without a comment the text ends with the blank line that closes the values.
    EXPECT_TRUE(sink.texts[0].endsWith(u"\r\n\r\n"_s));

    TSTskpZPPP record;
    record.ICO = u"12345678"_s;
    record.OrgJednotka = u"05"_s;
    record.ZamteleNazev = u"Pelorn s.r.o."_s;
    record.ZamteleSidlo = u"Krátká 12, 110 00 Praha"_s;
    record.Mesic = 3;
    record.Rok = 2009;
    record.PocetZamcu = 2;
    record.UhrnVymZakl = 25001;
    record.Pojistne = 3375;
    record.Dne = u"20.4.2009"_s;
    struct Case {
        QString kod, defId, text;
    };
    const QString vzp =
        u"CisloPlatcePoj=12345678/05|ZamteleNazev=Pelorn s.r.o.|ZamteleSidlo=Krátká 12, 110 00 Praha|Mesic=3|"
        u"Rok=2009|PocetZamcu=2|UhrnVymZakl=25001|Pojistne=3375|Dne=20.4.2009"_s;
    // The layouts differ in more than names. The default one joins company and unit number with a
    // slash, "213" prints them as two values but joins name and seat, and "217" has neither a
    // joined number nor a date.
    const Case cases[] = {
        {QString(), u"nj_05VZPPrehlPlatPojist"_s, vzp},
        {u"111"_s, u"nj_05VZPPrehlPlatPojist"_s, vzp},
        {u"217"_s, u"nj_04ZPMAHlasPlatPoj"_s,
         u"ICO=12345678|OrgJedn=05|NazevZamtele=Pelorn s.r.o.|SidloZamtele=Krátká 12, 110 00 Praha|"
         u"HlaseniZaMes=3|HlaseniZaRok=2009|PocZamnychPoj=2|UhrnVymerZaklZamcu=25001|"
         u"CelkovaCastkaPojZaZamce=3375"_s},
        {u"213"_s, u"nj_05RBPPrehlPlatPojist"_s,
         u"CisPlatPoj=12345678|CisPlatPoj2=05|NazevAdr=Pelorn s.r.o., Krátká 12, 110 00 Praha|Mes=3|Rok=2009|"
         u"PocetZamcu=2|UhrnVymZakl=25001|Pojistne=3375|Dne=20.4.2009"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kod.toStdString());
        // Only the code changes between the cases. The writer chooses the layout by it, so it has
        // to match the code given to InsurerOverviewDefId.
        record.KodZP = c.kod;
        QStringList values;
        WriteInsurerOverviewValues(record, values);
        EXPECT_EQ(InsurerOverviewDefId(c.kod), c.defId);
        EXPECT_EQ(values.join(u"|"_s), c.text);
    }
}

// The children after the fifth stand as further numbered values and are
// named to the user.
TEST(PayrollTaxCertificateValues, ChildrenBeyondFive)
{
    TSTskpDPFOZ255460V14 record;
    record.ZdObdobi = 2008;
    for (int n = 1; n <= 7; ++n)
        record.Deti.append({u"1.08 - 12.08"_s, u"Dítě%1"_s.arg(n), u"RC%1"_s.arg(n)});
    QStringList values;
    WritePotvrzeni15Values(record, values);
    const QString text = values.join(u"\r\n"_s);
    // The sixth and seventh child follow the fifth without a break and stand before the payer's
    // name, in the same pair of lines as the children of the form itself.
    EXPECT_TRUE(
        text.contains(u"DetiJmRC5=Dítě5 RC5\r\nDetiOdDo6=1.08 - 12.08\r\nDetiJmRC6=Dítě6 RC6\r\n"
                      u"DetiOdDo7=1.08 - 12.08\r\nDetiJmRC7=Dítě7 RC7\r\nPlatJmeno="_s));
    EXPECT_EQ(CertificateChildrenOverflowMessage(record),
              u"Do tiskopisu se vejde 5 vyživovaných dětí. Tyto další děti jsou uvedeny na pokračovacím listu:\n"
              u"Dítě6 RC6\nDítě7 RC7"_s);
    // With two children there is nothing to carry on, and the message must be empty so that no box
    // is shown.
    record.Deti.resize(2);
    EXPECT_EQ(CertificateChildrenOverflowMessage(record), QString());
}

// The annual settlement over the same wages: the items of the wage months,
// the yearly amounts, the basic part of a signed declaration less the
// pension, and the consistency of the recorded items.
TEST_P(PayrollTaxCertificate, Settlement)
{
    const double unitZ = payroll::MonthlyTaxCreditAmount(u"Z"_s, 2008);
    const double unitD = payroll::MonthlyTaxCreditAmount(u"D"_s, 2008);
    const double annualZ = payroll::AnnualTaxCreditAmount(u"Z"_s, 2008);
    // The amounts below are multiples of these units. With a unit of zero they would all be zero,
    // and the consistency check would have nothing to tell apart.
    ASSERT_GT(unitZ, 0);
    ASSERT_GT(unitD, 0);
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"ROK"_s}, {u"Duchod"_s}, {1000.0});
    const QStringList item = {u"Klic"_s, u"KlicMzdy"_s, u"Typ"_s, u"Castka"_s};
    // "Z" only in January, the children three units.
    Insert(u"MNEZDC.DB"_s, item, {1, 501, u"Z"_s, unitZ});
    Insert(u"MNEZDC.DB"_s, item, {2, 501, u"D"_s, 3 * unitD});
    Insert(u"MNEZDC.DB"_s, item, {3, 502, u"A"_s, 500.0});
    // Two more payers: children of 2.5 units; an item "M".
    const QStringList wage = {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"HrubaMzda"_s, u"TypDan"_s};
    for (const auto& [klic, prac] : {std::pair{701, u"NOV1"_s}, std::pair{702, u"NOV2"_s}})
        Insert(u"MMZDY.DB"_s, wage, {klic, prac, 2008, 12, 10000.0, u"Z"_s});
    // Two and a half units cannot come from a whole number of monthly credits, so this payer is
    // marked 0. The second payer is marked 0 for the item of kind "M", whatever its amount.
    Insert(u"MNEZDC.DB"_s, item, {4, 701, u"D"_s, 2.5 * unitD});
    Insert(u"MNEZDC.DB"_s, item, {5, 702, u"M"_s, 0.0});
    // A yearly amount of another year does not count.
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"RocCastka"_s},
           {1, u"ROK"_s, 2007, u"Z"_s, 24840.0});
    // The yearly amount of kind "E" for 2008 goes to PenzPojC. It adds nothing to PenzPojMes,
    // which stays 0 in the checks below.
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"RocCastka"_s},
           {2, u"ROK"_s, 2008, u"E"_s, 6000.0});

    struct Case {
        const char* name;
        bool signed_;
        double nezdC;
    };
    // Without a signed declaration the basic part is 0. With one it is the yearly credit less the
    // pension of 1000 set above.
    const Case cases[] = {{"not signed", false, 0}, {"signed", true, annualZ - 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preparation reads the employee's row, so the flag has to be stored before it runs.
        // Each case prepares its own table.
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"ROK"_s}, {u"Prohlaseni"_s}, {c.signed_});
        TrppInfo info;
        info.DateFrom = QDate(2008, 1, 1);
        info.DateTo = QDate(2008, 12, 31);
        const std::optional<TSettlementData> data = PrepareSettlementData(info);
        ASSERT_TRUE(data);
        EXPECT_TRUE(data->Complete);
        EXPECT_EQ(Rows(data->Table, {u"Prac"_s, u"NezdCIsOK"_s}), (QStringList{u"NOV1|0"_s, u"NOV2|0"_s, u"ROK|1"_s}));
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"NezdC"_s, u"DetiC"_s, u"DarC"_s, u"PenzPojC"_s, u"PenzPojMes"_s, u"Duchod"_s,
                        u"NezdCastkyCelkem"_s, u"UhrnPrijZC"_s})
            .raw(u" from "_s)
            .ident(data->Table)
            .raw(u" where "_s)
            .ident(u"Prac"_s)
            .raw(u" = "_s)
            .value(u"ROK"_s);
        db::Statement st = ReportWorkDatabase().prepare(q);
        ASSERT_TRUE(st.next());
        EXPECT_DOUBLE_EQ(st.real(0), c.nezdC);
        EXPECT_DOUBLE_EQ(st.real(1), 3 * unitD);
        EXPECT_DOUBLE_EQ(st.real(2), 500.0);
        EXPECT_DOUBLE_EQ(st.real(3), 6000.0);
        EXPECT_DOUBLE_EQ(st.real(4), 0.0);
        EXPECT_DOUBLE_EQ(st.real(5), 1000.0);
        // The total takes in the basic part, the gift of 500 and the 6000 of kind "E". The amount
        // for the children has its own column and is not part of it.
        EXPECT_DOUBLE_EQ(st.real(6), c.nezdC + 500 + 6000);
        EXPECT_DOUBLE_EQ(st.real(7), 12 * 20100.25);
    }

    // The form of the chosen row.
    {
        SinkScope sink;
        // The preparation runs anew for the entry, with the declaration signed as the last case
        // left it. R4 and R6 repeat the single amounts, and R21 is the sum of advances rounded to
        // 11006.
        EXPECT_FALSE(Prepare(4259, Year2008()));
        ASSERT_EQ(sink.texts.size(), 1);
        forms_official::TTskpDataText form;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error));
        EXPECT_EQ(form.DefID(), u"df_07DPFOZ54601_12"_s);
        EXPECT_EQ(form.ValueOf(u"R1"_s), u"241203"_s);
        EXPECT_EQ(form.ValueOf(u"R4"_s), u"500"_s);
        EXPECT_EQ(form.ValueOf(u"R6"_s), u"6000"_s);
        EXPECT_EQ(form.ValueOf(u"R21"_s), u"11006"_s);
    }
    // A stopped first pass: the other passes do not run and no form is made.
    m_runner.StopBeforeStep = 3;
    SinkScope sink;
    AnsweringBoxes boxes(IDOK);
    m_opened = 0;
    EXPECT_FALSE(Prepare(4259, Year2008()));
    EXPECT_EQ(m_opened, 0);
    EXPECT_TRUE(sink.texts.isEmpty());
    // Exactly two messages in this order: the interrupted pass reports first, then the entry
    // explains why there is no form. A further pass that still ran could add another one.
    EXPECT_EQ(boxes.texts, (QStringList{u"Byla přerušena příprava dat"_s, IncompleteFormDataText()}));
}

// The settlement's columns are named in the places their values are kept.
TEST(PayrollSettlementColumns, NamesStandInTheirPlaces)
{
    // The enumerators are positions in the list of values, while tables and forms use the names.
    // An entry inserted in one of them alone would shift the amounts that follow under wrong
    // names.
    const QStringList& names = SettlementColumns();
    ASSERT_EQ(names.size(), scColumnCount);
    const std::pair<TSettlementColumn, QString> cases[] = {{scUhrnPrijZC, u"UhrnPrijZC"_s},
                                                           {scNezdC, u"NezdC"_s},
                                                           {scDuchod, u"Duchod"_s},
                                                           {scDetiC, u"DetiC"_s},
                                                           {scDarC, u"DarC"_s},
                                                           {scPenzPojMes, u"PenzPojMes"_s},
                                                           {scOdboryC, u"OdboryC"_s},
                                                           {scNezdCastkyCelkem, u"NezdCastkyCelkem"_s},
                                                           {scDanZvyh, u"DanZvyh"_s},
                                                           {scZalohaNaDan, u"ZalohaNaDan"_s}};
    for (const auto& [column, name] : cases)
        EXPECT_EQ(names.at(column), name);
    // Items add to their sums (and months) by the first letter.
    TSettlementValues v;
    // "C1" and "C" share the first letter and so one sum. 100.004 is rounded to 100.00 before
    // adding, which makes exactly 150, and each of the two items counts as one month.
    AddSettlementItem(v, u"C1"_s, 100.004, true, 0);
    AddSettlementItem(v, u"C"_s, 50.0, true, 0);
    AddSettlementItem(v, u"O"_s, 30.0, true, 0);
    // For kind "Z" the last argument, the yearly amount, becomes the value; the 999 of the item
    // itself is not added.
    AddSettlementItem(v, u"Z"_s, 999.0, true, 24840.0);
    EXPECT_DOUBLE_EQ(v.Values[scCInvC], 150.0);
    EXPECT_DOUBLE_EQ(v.Values[scCInvMes], 2.0);
    EXPECT_DOUBLE_EQ(v.Values[scOdboryC], 30.0);
    EXPECT_DOUBLE_EQ(v.Values[scNezdC], 24840.0);
    EXPECT_TRUE(v.NezdCIsOK);
    // An item of kind "R" turns the flag false although its other arguments are like those before
    // it. The flag covers the whole row, so one such item is enough.
    AddSettlementItem(v, u"R"_s, 1.0, true, 0);
    EXPECT_FALSE(v.NezdCIsOK);
}

// The consistency of one item with the monthly credit of its kind.
TEST_P(PayrollTaxCertificate, MonthlyCreditConsistency)
{
    const double unitD = payroll::MonthlyTaxCreditAmount(u"D"_s, 2008);
    const double unitC = payroll::MonthlyTaxCreditAmount(u"C"_s, 2008);
    ASSERT_GT(unitD, 0);
    ASSERT_GT(unitC, 0);
    struct Case {
        const char* typ;
        double castka;
        bool ok;
    };
    // Kind "D" may hold any whole number of units, zero, negative and very large ones included,
    // because an employee can have several children. Kind "C" has to be exactly one unit. A kind
    // without a rule, such as "X", is accepted with any amount.
    const Case cases[] = {{"D", 3 * unitD, true},       {"D", 2.5 * unitD, false}, {"D", 1500 * unitD, true},
                          {"D", 1500.5 * unitD, false}, {"D", -2 * unitD, true},   {"D", 0.0, true},
                          {"C", unitC, true},           {"C", 2 * unitC, false},   {"X", 123.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typ) + " " + std::to_string(c.castka));
        EXPECT_EQ(CheckMonthlyCreditAmount(QString::fromLatin1(c.typ), 2008, c.castka), c.ok);
    }
}

// The pension-insurance record sheet through entry 4261 (the year table of
// the payroll reports): an employee who started on 15 March with wages to
// December (no "Od" when the run starts on 1 January); a foreign insured
// person in Berlin whose row is of 2007 within a run of 2008: the row's
// year, the start of employment as "Od", no birth date written empty.
TEST_P(PayrollTaxCertificate, PensionRecordSheet)
{
    const QStringList z = {
        u"Prac"_s,      u"KrestniJmeno"_s, u"Prijmeni"_s, u"Titul"_s,         u"Narozeni"_s,      u"RC"_s,
        u"Ulice"_s,     u"Misto"_s,        u"PSC"_s,      u"RodnePrijmeni"_s, u"MistoNarozeni"_s, u"DatumNastupu"_s,
        u"ZPCisloPoj"_s};
    Insert(u"MZAMEST.DB"_s, z,
           {u"ELD"_s, u"Eva"_s, u"Eldová"_s, u"Bc."_s, QDate(1980, 5, 4), u"805504/1234"_s, u"Nová 12a"_s, u"Praha"_s,
            u"110 00"_s, u"Malá"_s, u"Brno"_s, QDate(2008, 3, 15), QString()});
    Insert(u"MZAMEST.DB"_s, z,
           {u"BER"_s, u"Hans"_s, u"Berger"_s, QString(), QVariant(), QString(), u"Hauptstraße 1"_s, u"Berlin"_s,
            u"101 15"_s, QString(), QString(), QDate(2005, 1, 1), u"DE123"_s});
    const QStringList wage = {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"ZaklSP"_s, u"VylouceneDoby"_s};
    // Ten months of 20000 give the base of 200000 on the sheet. The three excluded days stand in
    // May alone and must still arrive as the total "Tr1doby=3".
    for (int mesic = 3; mesic <= 12; ++mesic)
        Insert(u"MMZDY.DB"_s, wage, {800 + mesic, u"ELD"_s, 2008, mesic, 20000.0, mesic == 5 ? 3.0 : 0.0});
    Insert(u"MMZDY.DB"_s, wage, {821, u"BER"_s, 2007, 11, 1000.0, 0.0});
    Insert(u"MMZDY.DB"_s, wage, {822, u"BER"_s, 2007, 12, 1000.0, 0.0});
    Insert(u"MMZDY.DB"_s, wage, {823, u"BER"_s, 2008, 1, 1000.0, 0.0});
    // The sheet of the row the user picks (the first year of the employee).
    const auto sheetOf = [&](const QString& prac) {
        m_pick = prac;
        SinkScope sink;
        EXPECT_FALSE(Prepare(4261, Year2008()));
        EXPECT_EQ(m_window, TPayrollFormWindow::Year);
        return sink.texts.size() == 1 ? sink.texts[0] : QString();
    };
    data::TBoFirma firma(&data::DbFirma());
    firma.SetNazev(u"Pelorn s.r.o."_s);
    firma.SetICO(u"12345678"_s);
    firma.SetUlice(u"Krátká"_s);
    firma.SetCisloPopisne(u"12"_s);
    firma.SetMisto(u"Praha"_s);
    firma.SetPSC(u"110 00"_s);
    const data::TFirmaIdentity* before = data::CurrentFirma();
    // The sheet takes the employer from the current company, so a prepared one is put in its
    // place. The guard is declared after the object and thus runs first, also when the test leaves
    // early, and no pointer to the destroyed company remains.
    data::SetCurrentFirma(&firma);
    const auto restoreFirma = qScopeGuard([before] { data::SetCurrentFirma(before); });
    QString months;
    // The month boxes are written as 0 one by one, and the box for the whole year follows as
    // Tr1M112.
    for (int m = 1; m <= 12; ++m)
        months += u"Tr1M%1=0\r\n"_s.arg(m);
    // The insurance starts on 15 March: 17 days of that month and 275 to the end of December make
    // the 292 days. The employee's postal code loses its space, the employer's keeps it, and "Nová
    // 12a" is split into street and number.
    const QString eld =
        u"ZaRok=2008\r\nTyp=01\r\nPosledniPrijmeni=Eldová\r\nJmeno=Eva\r\nTitul=Bc.\r\nDatumNarozeni=4.5.1980\r\n"
        u"RodneCislo=805504/1234\r\nUlice=Nová\r\nCisloDomu=12a\r\nRodnePrijmeni=Malá\r\nObec=Praha\r\n"
        u"Posta=Praha\r\nPSC=11000\r\nMistoNarozeni=Brno\r\nPojZahrOs=0\r\nTr1Znak=\r\nTr1Od=15.3.2008\r\n"
        u"Tr1Do=31.12.2008\r\nTr1Dny=292\r\n"_s +
        months +
        u"Tr1M112=0\r\nTr1doby=3\r\nTr1zaklad=200000\r\nTr1Znepl=\r\nOrgceNazev=Pelorn s.r.o.\r\n"
        u"ICOrgce=12345678\r\nOrgceVariabilniSymbol=\r\nOrgceUlice=Krátká\r\nOrgceCisDomu=12\r\nOrgceObec=Praha\r\n"
        u"OrgcePSC=110 00\r\nDatumVyhotoveni="_s +
        QDate::currentDate().toString(u"d.M.yyyy"_s) + u"\r\n\r\n[Comment]\r\nEva Eldová"_s;
    const QString eldText = sheetOf(u"ELD"_s);
    EXPECT_TRUE(eldText.contains(eld)) << eldText.toStdString();

    // A foreign insured person has the flag PojZahrOs and the postal code moved behind the town,
    // with Posta and PSC left empty. November and December 2007 give 61 days. Single lines are
    // compared here, as the rest is covered above.
    const QString ber = sheetOf(u"BER"_s);
    for (const QString& line :
         {u"ZaRok=2007\r\n"_s, u"DatumNarozeni=\r\n"_s, u"Ulice=Hauptstraße\r\nCisloDomu=1\r\n"_s,
          u"Obec=Berlin 10115\r\nPosta=\r\nPSC=\r\n"_s, u"PojZahrOs=1\r\n"_s,
          u"Tr1Od=1.11.2007\r\nTr1Do=31.12.2007\r\nTr1Dny=61\r\n"_s, u"Tr1zaklad=2000\r\n"_s, u"Od=1.1.2005\r\n"_s})
        EXPECT_TRUE(ber.contains(line)) << line.toStdString() << ber.toStdString();
}

// Entry 4261 offers the employee-year rows of the selected wages.
TEST_P(PayrollTaxCertificate, PensionRecordSheetEntry)
{
    SinkScope sink;
    EXPECT_FALSE(Prepare(4261, Year2008()));
    EXPECT_EQ(m_window, TPayrollFormWindow::Year);
    ASSERT_EQ(sink.texts.size(), 1);
    forms_official::TTskpDataText form;
    QString error;
    ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error));
    EXPECT_EQ(form.DefID(), u"nc_08ELDP"_s);
    EXPECT_EQ(form.ValueOf(u"ZaRok"_s), u"2008"_s);
    EXPECT_EQ(form.ValueOf(u"PosledniPrijmeni"_s), u"Ročník"_s);
    // The pick is the payer ROK, who has no starting date but wages for the twelve months, so the
    // sheet covers the whole year.
    EXPECT_EQ(form.ValueOf(u"Tr1Od"_s), u"1.1.2008"_s);
    EXPECT_EQ(form.ValueOf(u"Tr1Do"_s), u"31.12.2008"_s);
}

// The official forms the personnel and the wages windows offer run from
// the shipped descriptions in their folders: each opens its creation
// window and makes its form from the row chosen.
TEST_P(PayrollTaxCertificate, ShippedFormEntries)
{
    // The wages of the fixture with their period dates, which the
    // descriptions' period selects by.
    for (int mesic = 1; mesic <= 12; ++mesic)
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {500 + mesic}, {u"MzOb"_s}, {QDate(2008, mesic, 1)});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {600}, {u"MzOb"_s}, {QDate(2008, 1, 1)});
    struct Case {
        const char* file;
        TPayrollFormWindow window;
        const char* defId;
    };
    const Case cases[] = {
        {"Personalistika/MPTiskopisy/01090FS@JCPRVN@Přihláška k nemocenskému pojištění - odhláška.txt",
         TPayrollFormWindow::Plain, "nc_05PrihlNemPoj"},
        {"Personalistika/MPTiskopisy/02010FS@JCPRVN@Formulář potvrzení o zaměstnání.txt", TPayrollFormWindow::Details,
         "no_07ZapList"},
        {"MesMzdy/ELDP/103000OS@JCPRVN@Naplnění tiskopisu.txt", TPayrollFormWindow::Year, "nc_08ELDP"},
        {"MesMzdy/RocniZuctovaniZaloh/PotvrzeniOPrij/103200OS@JCPRVN@Naplnění tiskopisu vz. 16.txt",
         TPayrollFormWindow::Detail, "df_08DPFOZ5460_16"},
        {"MesMzdy/RocniZuctovaniZaloh/VypDane/103000OS@JCPRVN@Naplnění tiskopisu.txt", TPayrollFormWindow::Plain,
         "df_07DPFOZ54601_12"},
    };
    // The directory of the shipped descriptions comes from a definition of the build, so the test
    // reads the same files as the program.
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = shipped.filePath(u"Mzdy/"_s + QString::fromUtf8(c.file));
        QFile description(path);
        ASSERT_TRUE(description.open(QIODevice::ReadOnly));
        const QString name = QFileInfo(path).fileName();
        // The description is copied straight into the one group of the test tree, without its
        // subfolders. The name is kept, because the report is looked up by it.
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Mzdy/"_s + name), description.readAll());
        m_root->Reload(TReportCompany::Of(u'J'));
        TReportRec* report = m_root->FindGroup(u"Mzdy"_s)->FindReport(name);
        ASSERT_NE(report, nullptr);
        SinkScope sink;
        m_opened = 0;
        // The report is run between BeginPrepare and EndPrepare. The checks come afterwards, when
        // the form has already reached the sink.
        report->BeginPrepare();
        EXPECT_FALSE(report->Prepare(Year2008())) << "a form entry prints nothing";
        report->EndPrepare();
        EXPECT_EQ(m_opened, 1);
        EXPECT_EQ(m_window, c.window);
        ASSERT_EQ(sink.texts.size(), 1);
        forms_official::TTskpDataText form;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(sink.texts[0], form, error)) << error.toStdString();
        EXPECT_EQ(form.DefID(), QString::fromLatin1(c.defId));
        // Two of the descriptions have the same file name in different folders. Removing each
        // after its run leaves the next reload with the file of its own case.
        QFile::remove(QDir(m_reports.path()).filePath(u"Mzdy/"_s + name));
    }
}

PELORN_DATA_BOTH_ENGINES(PayrollTaxCertificate);

}  // namespace
}  // namespace pelorn::reports::payroll_forms
