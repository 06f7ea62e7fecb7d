#include "forms-official/data/QTskpBody.h"
#include "forms-official/data/QTskpData.h"
#include "foundation/FMsgBoxes.h"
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
#include <QTemporaryDir>
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll-forms/QRepMTskpProhl.h"

#include <stdexcept>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelorn::reports::payroll_forms {
namespace {

using namespace Qt::Literals::StringLiterals;

// The sink of the test: keeps every text handed over and answers Accept.
struct SinkScope {
    explicit SinkScope(bool accept = true)
    {
        m_before = SetPayrollFormSink([this, accept](const QString& text) {
            texts << text;
            return accept;
        });
    }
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
    forms_official::AddTskpAmount(v, u"Mzda"_s, 0, 0.4);
    forms_official::AddTskpAmount(v, u"Tarif"_s, -2, 12345.678);
    forms_official::AddTskpDate(v, u"DatUkZam"_s, QDateTime());
    AddPayrollDateAlways(v, u"DatNar"_s, QDate());
    AddPayrollDateAlways(v, u"DatNastupu"_s, QDate(2008, 3, 15));
    forms_official::AddTskpBool(v, u"Zena"_s, false);
}

TEST(PayrollFormText, HeadValuesExtraLineAndComment)
{
    const QString values =
        u"Jmeno=Jan\r\nTitul=\r\nPocetDeti=0\r\nTarif=12345,68\r\nDatNar=\r\n"
        u"DatNastupu=15.3.2008\r\nZena=0\r\n"_s;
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

TEST(PayrollFormText, FailuresCreateNoForm)
{
    {
        SinkScope sink;
        EXPECT_THROW(SubmitPayrollForm(
                         u"no_07ZapList"_s,
                         [](QStringList& v) {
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
    const TPayrollFormSink before = SetPayrollFormSink({});
    EXPECT_FALSE(SubmitPayrollForm(u"no_07ZapList"_s, WriteSample, u"Jan"_s));
    SetPayrollFormSink(before);
}

// Answers every box with one button and keeps the texts and flags.
class AnsweringBoxes : public TMsgBoxHandler {
public:
    explicit AnsweringBoxes(int answer) : m_answer(answer), m_before(SetMsgBoxHandler(this)) {}
    ~AnsweringBoxes() override { SetMsgBoxHandler(m_before); }
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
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

TEST(PayrollFormQuestions, TaxYearPeriod)
{
    struct Case {
        QDate from, to;
        int answer;
        bool asked, result;
    };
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
        EXPECT_EQ(boxes.texts[0],
                  u"Období (ve správci sestav) pro zpracování ročního zúčtování daně by mělo být rok, "
                  u"nyní máte zadané období od %1 do %2. Chcete pokračovat?"_s.arg(c.from.toString(u"d.M.yyyy"_s),
                                                                                   c.to.toString(u"d.M.yyyy"_s)));
        EXPECT_EQ(boxes.flags & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(MsgBoxDefaultButton(boxes.flags), IDNO);
    }
}

// The employee rows of the forms on both engines.
class PayrollFormEmployees : public payroll::test::PayrollFilledTest {
protected:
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
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s}, {u"O'B"_s, u"Seán"_s, u"O'Brien"_s});
    const QString byPrac = db::quoteIdentifier(u"Prac"_s) + u" desc"_s;

    const QStringList all = Employees({}, QString());
    EXPECT_TRUE(all.contains(u"O'B"_s));
    EXPECT_FALSE(PayrollEmployeeStatement(*m_shared, {}, QString()).sql().contains(u"where"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(PayrollEmployeeStatement(*m_shared, {}, QString()).sql().contains(u"order"_s, Qt::CaseInsensitive));

    QStringList sorted = all;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    EXPECT_EQ(Employees({}, byPrac), sorted);

    db::SqlBuilder selection;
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
    Insert(u"MOPNEZDC.DB"_s, nez, {901, u"DEK"_s, 2008, u"Z"_s, 2070.0});
    Insert(u"MOPNEZDC.DB"_s, nez, {902, u"DEK"_s, 2008, u"P"_s, 100.0});
    Insert(u"MOPNEZDC.DB"_s, nez, {903, u"DEK"_s, 2007, u"C"_s, 100.0});
    Insert(u"MOPNEZDC.DB"_s, nez, {904, u"NOV1"_s, 2008, u"S"_s, 100.0});
    Insert(u"MOPNEZDC.DB"_s, nez, {905, u"DEK"_s, 2008, u"t"_s, 100.0});
    const QStringList deti = {u"Prac"_s, u"Jmeno"_s, u"RC"_s, u"UplatnitNezdC"_s};
    Insert(u"MDETI.DB"_s, deti, {u"DEK"_s, u"Adam"_s, u"050101/1111"_s, true});
    Insert(u"MDETI.DB"_s, deti, {u"DEK"_s, u"Bára"_s, u"075101/2222"_s, false});
    Insert(u"MDETI.DB"_s, deti, {u"DEK"_s, u"Cyril"_s, u"090101/3333"_s, true});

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
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterPayrollForms();
        SetReportDatabase(QString(), m_shared.get());
        SetReportsRootDir(m_reports.path());
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        m_root->AddSubgroup(u"Mzdy"_s, u"Mzdy"_s, QString());
        SetReportQuestions(&m_questions);
        m_before = SetPayrollFormWindowOpener([this](TPayrollFormWindow window, dataset::TQuery& master,
                                                     dataset::TQuery* detail, dataset::TQuery* detail2,
                                                     TPayrollFormProc proc, const TrppInfo& info) {
            ++m_opened;
            m_window = window;
            // The window's way: every recurring amount, the children of the
            // chosen row by its Prac.
            for (master.First(); !master.Eof(); master.Next())
                if (master.FieldByName(u"Prac"_s)->AsString().trimmed() == u"NOV1"_s)
                    break;
            ASSERT_FALSE(master.Eof());
            if (detail)
                detail->Open();
            if (detail2) {
                detail2->Close();
                detail2->ParamByName(u"Prac"_s).SetValue(master.FieldByName(u"Prac"_s)->Value());
                detail2->Open();
            }
            proc(master, detail, detail2, info);
        });
    }
    void TearDown() override
    {
        SetPayrollFormWindowOpener(std::move(m_before));
        SetReportQuestions(nullptr);
        m_root.reset();
        SetReportsRootDir(QString());
        ClearReportDatabases();
        PayrollFilledTest::TearDown();
    }
    bool Prepare(int type)
    {
        const QString file = u"1%1OS@Mzdy %1.txt"_s.arg(type);
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Mzdy/"_s + file),
                              "[Nastaveni]\r\nTyp=" + QByteArray::number(type) +
                                  "\r\nZdrojOznacenychZaznamu=taZamest\r\n[Data]\r\nZdroj=Zamestnanci\r\n");
        m_root->Reload(TReportCompany::Of(u'J'));
        TReportRec* report = m_root->FindGroup(u"Mzdy"_s)->FindReport(file);
        EXPECT_NE(report, nullptr);
        if (!report)
            return true;
        report->BeginPrepare();
        return report->Prepare({});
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
};

TEST_P(PayrollFormEntries, TaxpayerDeclarationEntry)
{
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
        m_questions.answer = QDate(2009, 1, c.cancelYear ? 5 : 20);
        m_opened = 0;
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

    const TPayrollFormCompany withOrientation{u"Pelorn s.r.o."_s, u"Krátká"_s, u"12"_s, u"3a"_s,
                                              u"110 00"_s,        u"Praha"_s};
    TPayrollFormCompany without = withOrientation;
    without.CisloOrientacni.clear();
    EXPECT_EQ(EmployerText(withOrientation), u"Pelorn s.r.o., Krátká 12/3a, 110 00 Praha"_s);
    EXPECT_EQ(EmployerText(without), u"Pelorn s.r.o., Krátká 12, 110 00 Praha"_s);

    const TSTskpZaDohoda record = ReadDohoda(employee, *m_shared, without, QDateTime(QDate(2009, 2, 3), QTime()),
                                             QDateTime(QDate(2009, 1, 20), QTime()));
    const QString head =
        u"Prijmeni=Dvořáková\r\nJmeno=Eva\r\nDne=3.2.2009\r\n"
        u"Zamestnavatel=Pelorn s.r.o., Krátká 12, 110 00 Praha\r\n"
        u"Zamestnanec=Ing. Eva Dvořáková, Ph.D.\r\nZamestnan=Skladník\r\nRodneCislo=785612/1234\r\n"
        u"TrvaleBydliste=Dlouhá 5, 602 00 Brno\r\nNarozen=12.6.1978\r\n"_s;
    const QString foot = u"Misto=Praha\r\nDatum=20.1.2009\r\n"_s;
    QStringList work, job;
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
        EXPECT_EQ(form.ValueOf(u"Dne"_s), QDate::currentDate().toString(u"d.M.yyyy"_s));
        EXPECT_EQ(form.ValueOf(u"Prijmeni"_s), FieldTextOf(u"NOV1"_s, u"Prijmeni"_s));
    }
    m_questions.cancelDate = true;
    m_opened = 0;
    EXPECT_FALSE(Prepare(4130));
    EXPECT_EQ(m_opened, 0);
}

PELORN_DATA_BOTH_ENGINES(PayrollFormEntries);

}  // namespace
}  // namespace pelorn::reports::payroll_forms
