// The overviews of receivables and payables on a fixed today (31.1.2008):
// the state report by its title, the overdue receivables, the planned
// income and expense and the overpaid documents.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/DataModuleTestSupport.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "data/QReportsIni.h"
#include "foundation/FDBTable.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/documents/QRepReceivables.h"

#include <QDate>
#include <QDir>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers the date question with Date, or cancels it.
class TDateAnswer : public TReportQuestions {
public:
    bool AskDateTime(const QString&, const QString& label, QDateTime& value) override
    {
        labels << label;
        value = Date.isValid() ? QDateTime(Date, QTime()) : QDateTime();
        return !Cancel;
    }
    bool AskInteger(const QString&, const QString&, int&) override { return false; }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    QDate Date;
    bool Cancel = false;
    QStringList labels;
};

class ReceivablesOverviews : public DocumentReportsTest {
protected:
    struct TDoc {
        const char* DokladS;
        const char* Smer;
        const char* Stav;
        QDate Vystaveno;
        QDate Splatnost;
        const char* Mena;
        double Celkem, Uhrazeno;
        bool Stornovano = false;
        bool UhrazenoVse = false;
    };
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetReceivablesToday([] { return QDate(2008, 1, 31); });
        SetFirma({u"BlizkaSplat"_s}, {7});
        const TDoc docs[] = {
            {"FV1", "P", "N", {2008, 1, 10}, {2008, 1, 31}, "CZK", 1000.0, 0.0},  // due today
            {"FV2", "P", "C", {2008, 1, 5}, {2008, 1, 30}, "CZK", 500.0, 200.0},  // due yesterday
            {"FV3", "P", "N", {2008, 1, 20}, {2008, 2, 7}, "CZK", 400.0, 0.0},    // due in a week
            {"FV4", "P", "N", {2007, 12, 1}, {2008, 1, 1}, "CZK", 100.0, 0.0, true},
            {"FV5", "P", "N", {2007, 12, 2}, {2008, 1, 1}, "CZK", 100.0, 0.0, false, true},
            {"FP1", "V", "N", {2008, 1, 12}, {2008, 1, 15}, "EUR", 100.0, 0.0},
            {"FV6", "P", "V", {2007, 12, 3}, {2008, 1, 10}, "CZK", 100.0, 120.0},  // overpaid
            {"FV7", "P", "U", {2007, 12, 4}, {2008, 1, 10}, "CZK", 300.0, 300.0},  // settled
            {"FV8", "P", "N", {2008, 1, 21}, {2008, 2, 8}, "CZK", 50.0, 0.0},      // due a day after the week
        };
        for (const TDoc& d : docs)
            AddDoc(d);
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ABC"_s, u"ABC s.r.o."_s});
    }
    // A document of the series its designation begins with (up to the digits).
    void AddDoc(const TDoc& d)
    {
        const QString dokladS = QString::fromUtf8(d.DokladS);
        qsizetype digits = dokladS.size();
        while (digits > 0 && dokladS.at(digits - 1).isDigit())
            --digits;
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"StavUhrad"_s,
                u"KdyVystaveno"_s, u"DatumSpl"_s, u"Mena"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Uhrazeno"_s,
                u"UhrazVlastni"_s, u"Stornovano"_s, u"UhrazenoVse"_s, u"Firma"_s},
               {dokladS.left(digits), dokladS.mid(digits), dokladS, u"PZ"_s, QString::fromLatin1(d.Smer),
                QString::fromLatin1(d.Stav), d.Vystaveno, d.Splatnost, QString::fromLatin1(d.Mena), d.Celkem, d.Celkem,
                d.Uhrazeno, d.Uhrazeno, d.Stornovano, d.UhrazenoVse, u"ABC"_s});
    }
    void TearDown() override
    {
        SetReceivablesToday({});
        if (m_report)
            m_report->EndPrepare();
        m_report.reset();
        DocumentReportsTest::TearDown();
    }
    // The designations the routine lists, in its order, each after the
    // given fields.
    std::string Listed(int type, bool (*routine)(TrppInfo&), const QString& title = u"Sestava"_s,
                       const QStringList& before = {})
    {
        if (m_report)
            m_report->EndPrepare();
        m_report = Report(type, u"PZ"_s, title);
        m_info = TrppInfo{};
        m_info.Report = m_report.get();
        if (!routine(m_info))
            return "not prepared";
        return RowsText(m_info.DataSet, before + QStringList{u"DokladS"_s});
    }
    static std::string Docs(const char* joined) { return JoinedRows(QString::fromLatin1(joined).split(u' ')); }
};

// The state report orders as the receivables window shows its documents
// within each currency: by the window's index, then the issue date.
TEST_P(ReceivablesOverviews, StateReportFollowsTheWindowsIndex)
{
    TFTable window(m_shared.get());
    window.SetTableName(m_shared->requireTable(u"CPZ.DB"_s));
    window.SetName(u"taPZ"_s);
    window.SetIndexFieldNames(u"SmerPlatby;DokladS"_s);
    window.Open();
    SetWindowTableLookup([&window](const QString& name) { return name == u"taPZ"_s ? &window : nullptr; });
    EXPECT_EQ(PZStateOrder(), (QStringList{u"Mena"_s, u"SmerPlatby"_s, u"DokladS"_s, u"KdyVystaveno"_s}));
    EXPECT_EQ(Listed(kPZStateType, PreparePZStateReport, u"Seznam"_s), Docs("FV1 FV2 FV3 FV4 FV5 FV6 FV7 FV8 FP1"));
    EXPECT_EQ(Listed(kPZStateType, PreparePZStateReport, u"Neuhrazené"_s), Docs("FV1 FV2 FV3 FV8 FP1"));
    SetWindowTableLookup({});
    EXPECT_EQ(PZStateOrder(), (QStringList{u"Mena"_s, u"KdyVystaveno"_s}));
}

// The title chooses the condition by a lower-case "contains"; the overdue
// documents include those due today.
TEST_P(ReceivablesOverviews, StateReportByItsTitle)
{
    struct TCase {
        const char* Title;
        const char* Listed;
    };
    const TCase cases[] = {
        {"Neuhrazené", "FV2 FV1 FV3 FV8 FP1"},
        {"Přehled: NEUHRAZENÉ doklady", "FV2 FV1 FV3 FV8 FP1"},
        {"Po splatnosti", "FV2 FV1 FP1"},
        {"Splatné brzy", "FV1 FV3"},
        {"Seznam", "FV4 FV5 FV6 FV7 FV2 FV1 FV3 FV8 FP1"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Listed(kPZStateType, PreparePZStateReport, QString::fromUtf8(c.Title)), Docs(c.Listed)) << c.Title;
    // With no days of "soon" only what is due today.
    SetFirma({u"BlizkaSplat"_s}, {0});
    EXPECT_EQ(Listed(kPZStateType, PreparePZStateReport, u"Splatné brzy"_s), Docs("FV1"));
}

// The caption of "NazevSestavy" follows the exact title (a title that only
// contains the words keeps the template's caption); a household has its
// own base text.
TEST(ReceivablesTitles, CaptionOfTheExactTitle)
{
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"Neuhrazené", false, "Nezaplacené pohledávky a závazky"},
        {"Neuhrazené", true, "Nezaplacené plánované příjmy a výdaje"},
        {"Po splatnosti", false, "Pohledávky a závazky po splatnosti"},
        {"Splatné brzy", true, "Plánované příjmy a výdaje splatné brzy"},
        {"Přehled: NEUHRAZENÉ doklady", false, ""},
        {"neuhrazené", false, ""},
    };
    for (const auto& [title, household, caption] : cases)
        EXPECT_EQ(PZTitleCaption(QString::fromUtf8(title), household), QString::fromUtf8(caption)) << title;
}

// Each due date falls into exactly one aging group, whatever today is (the
// report chooses the first group that holds a date): every today of a leap
// year with its month ends, every due date fourteen months around it.
TEST(ReceivablesAging, EveryDueDateInExactlyOneGroup)
{
    const auto holds = [](const char* op, const QDate& date, const QDate& bound) {
        const std::string o = op;
        return o == "<=" ? date <= bound : o == ">=" ? date >= bound : o == "<" ? date < bound : date == bound;
    };
    for (const bool overdue : {false, true})
        for (QDate today(2008, 1, 1); today <= QDate(2009, 1, 1); today = today.addDays(1)) {
            const std::vector<TAgingGroup> groups = AgingGroups(today, overdue);
            for (QDate due = today.addMonths(-14); due <= today.addMonths(14); due = due.addDays(1)) {
                int holding = 0;
                for (const TAgingGroup& g : groups)
                    holding += holds(g.Op1, due, g.Date1) && holds(g.Op2, due, g.Date2) ? 1 : 0;
                ASSERT_EQ(holding, 1) << today.toString(Qt::ISODate).toStdString() << " "
                                      << due.toString(Qt::ISODate).toStdString() << " " << overdue;
            }
        }
}

// The routines give the caption to the run: the overviews by their title
// with the frame's logo and labels after it, the planned and the state
// lists by the company's books without them.
TEST_P(ReceivablesOverviews, TitleLabelsOfTheRun)
{
    struct TRestoreHooks {
        TTemplateHooks Saved = TemplateHooks();
        ~TRestoreHooks() { SetTemplateHooks(Saved); }
    } restore;
    SetTemplateHooks({[](TReportRec&) {}, {}});
    const auto caption = [this]() -> QString {
        for (const auto& [label, text] : m_report->Run().LabelCaptions)
            if (label == u"NazevSestavy"_s)
                return text;
        return u"(none)"_s;
    };
    EXPECT_NE(Listed(kPZStateType, PreparePZStateReport, u"Po splatnosti"_s), "not prepared");
    EXPECT_EQ(caption(), u"Pohledávky a závazky po splatnosti"_s);
    EXPECT_TRUE(bool(m_report->Run().AfterLoadHook));
    EXPECT_NE(Listed(kPZStateType, PreparePZStateReport, u"Seznam"_s), "not prepared");
    EXPECT_EQ(caption(), u"(none)"_s);
    EXPECT_NE(Listed(kPZAgingType, PreparePZAgingReport, u"Neuhrazené"_s), "not prepared");
    EXPECT_EQ(caption(), u"Nezaplacené pohledávky a závazky"_s);

    EXPECT_NE(Listed(kPrijVydSByPartnerType, PreparePrijVydSByPartnerReport), "not prepared");
    EXPECT_EQ(caption(), u"Stav pohledávek a závazků"_s);
    EXPECT_FALSE(bool(m_report->Run().AfterLoadHook));
    m_ledger->SetFirmaKind(u"H"_s);
    EXPECT_NE(Listed(kPrijVydPType, PreparePrijVydPReport), "not prepared");
    EXPECT_EQ(caption(), u"Plánované příjmy a výdaje"_s);
    EXPECT_NE(Listed(kPZOverpaidType, PreparePZOverpaidReport, u"Splatné brzy"_s), "not prepared");
    EXPECT_EQ(caption(), u"Plánované příjmy a výdaje splatné brzy"_s);
}

// 2701 leaves out a receivable due today, which 2700 "Po splatnosti" lists,
// and every payable.
TEST_P(ReceivablesOverviews, OverdueReceivablesStartTheDayAfterTheirDueDate)
{
    EXPECT_EQ(Listed(kPZOverdueReceivablesType, PreparePZOverdueReceivablesReport), Docs("FV2"));
    SetReceivablesToday([] { return QDate(2008, 2, 1); });
    EXPECT_EQ(Listed(kPZOverdueReceivablesType, PreparePZOverdueReceivablesReport), Docs("FV2 FV1"));
}

TEST_P(ReceivablesOverviews, PlannedOverpaidAndListsNarrowedBySeries)
{
    EXPECT_EQ(Listed(kPrijVydPType, PreparePrijVydPReport), Docs("FV4 FV6 FP1 FV2 FV1 FV3 FV8"));
    EXPECT_EQ(m_info.DataSet->Name(), u"PrijVydP"_s);
    EXPECT_EQ(Listed(kPZOverpaidType, PreparePZOverpaidReport), Docs("FV6"));
    SetWindowNavigLookup([](const QString& window) -> const TNavigSelection* {
        static const TSeriesSelected fp(u"FP"_s);
        return window == u"fmCPZ"_s ? &fp : nullptr;
    });
    EXPECT_EQ(Listed(kPZSeriesListBySeriesType, PreparePZSeriesListBySeriesReport), Docs("FP1"));
    EXPECT_TRUE(m_info.Description.endsWith(u"\r\nDokladová řada FP "_s));
    EXPECT_EQ(Listed(kPZPartnerListByPartnerType, PreparePZPartnerListByPartnerReport), Docs("FP1"));
}

// Today 31.1.2008: the month's group ends on 29.2.2008, the overdue
// documents spread into their groups in 2730, a year and a day ahead is
// "later", settled documents are never listed, and a series code with an
// apostrophe and a percent sign is only a value.
TEST_P(ReceivablesOverviews, AgingGroupsFromToday)
{
    for (const TDoc& d : {TDoc{"FV9", "P", "N", {2008, 1, 22}, {2008, 2, 29}, "CZK", 10.0, 0.0},
                          TDoc{"FV10", "P", "N", {2008, 1, 22}, {2008, 3, 1}, "CZK", 10.0, 0.0},
                          TDoc{"FV11", "P", "N", {2008, 1, 22}, {2009, 1, 31}, "CZK", 10.0, 0.0},
                          TDoc{"FV12", "P", "N", {2008, 1, 22}, {2009, 2, 1}, "CZK", 10.0, 0.0},
                          TDoc{"FV13", "P", "N", {2008, 1, 22}, {2007, 1, 30}, "CZK", 10.0, 0.0}})
        AddDoc(d);
    const QStringList group = {u"GrSplat"_s};
    EXPECT_EQ(Listed(kPZDueAgingType, PreparePZDueAgingReport, u"Sestava"_s, group),
              JoinedRows({u"0|FV13"_s, u"0|FP1"_s, u"0|FV2"_s, u"1|FV1"_s, u"7|FV3"_s, u"30|FV8"_s, u"30|FV9"_s,
                          u"60|FV10"_s, u"365|FV11"_s, u"999|FV12"_s}));
    const dataset::TFieldType grSplat = m_info.DataSet->FieldByName(u"GrSplat"_s)->DataType();
    EXPECT_TRUE(grSplat == dataset::TFieldType::ftInteger || grSplat == dataset::TFieldType::ftLargeint ||
                grSplat == dataset::TFieldType::ftSmallint);
    EXPECT_EQ(Listed(kPZAgingType, PreparePZAgingReport, u"Sestava"_s, group),
              JoinedRows({u"-999|FV13"_s, u"-30|FP1"_s, u"-1|FV2"_s, u"1|FV1"_s, u"7|FV3"_s, u"30|FV8"_s, u"30|FV9"_s,
                          u"60|FV10"_s, u"365|FV11"_s, u"999|FV12"_s}));

    AddDoc({"F'%1", "P", "N", {2008, 1, 22}, {2008, 2, 2}, "CZK", 10.0, 0.0});
    SetWindowNavigLookup([](const QString& window) -> const TNavigSelection* {
        static const TSeriesSelected odd(u"F'%"_s);
        return window == u"fmCPZ"_s ? &odd : nullptr;
    });
    EXPECT_EQ(Listed(kPZAgingType, PreparePZAgingReport, u"Sestava"_s, group), JoinedRows({u"7|F'%1"_s}));
    EXPECT_EQ(m_info.Description.count(u"Dokladová řada F'% "_s), 1);
}

// 2707 and 2708 ask the date of issue; an empty date takes every open
// document of the direction, a cancelled question prepares nothing.
TEST_P(ReceivablesOverviews, OpenDocumentsIssuedUpToADate)
{
    data::SetReportsIniFileName(QDir(m_reports.path()).filePath(u"jan.Reports.Ini"_s));
    TDateAnswer answer;
    SetReportQuestions(&answer);
    answer.Date = QDate(2008, 1, 12);
    EXPECT_EQ(Listed(kPZOpenReceivablesByDateType, PreparePZOpenReceivablesByDateReport), Docs("FV2 FV1"));
    EXPECT_EQ(answer.labels, QStringList{u"Zadejte datum"_s});
    EXPECT_EQ(Listed(kPZOpenPayablesByDateType, PreparePZOpenPayablesByDateReport), Docs("FP1"));
    answer.Date = QDate();
    EXPECT_EQ(Listed(kPZOpenReceivablesByDateType, PreparePZOpenReceivablesByDateReport), Docs("FV2 FV1 FV3 FV8"));
    answer.Cancel = true;
    EXPECT_EQ(Listed(kPZOpenReceivablesByDateType, PreparePZOpenReceivablesByDateReport), "not prepared");
    EXPECT_EQ(m_info.DataSet, nullptr);
    SetReportQuestions(nullptr);
    data::SetReportsIniFileName(QString());
}

// The totals per direction and partner leave out cancelled documents and
// sum in whole hundredths.
TEST_P(ReceivablesOverviews, PartnerTotals)
{
    AddDoc({"FV20", "P", "N", {2008, 1, 22}, {2008, 2, 2}, "CZK", 0.005, 0.0});
    AddDoc({"FV21", "P", "N", {2008, 1, 22}, {2008, 2, 2}, "CZK", 0.005, 0.0});
    m_report = Report(kPZPartnerTotalsType, u"PZ"_s);
    m_info.Report = m_report.get();
    ASSERT_TRUE(PreparePZPartnerTotalsReport(m_info));
    EXPECT_EQ(RowsText(m_info.DataSet, {u"SmerPlatby"_s, u"Firma"_s, u"CelkemVlastni"_s}),
              JoinedRows({u"P|ABC|2450.02"_s, u"V|ABC|100.00"_s}));
}

PELORN_DATA_BOTH_ENGINES(ReceivablesOverviews);

// The receivables and payables as they stood at a date, recomputed from the
// payments of every source up to it.
class ReceivablesToDate : public DocumentReportsTest {
protected:
    // Records the progress texts of the walks.
    class TRecordingRunner : public TDirectStepRunner {
    public:
        bool Run(TStepWalk& walk) override
        {
            actions << walk.Action;
            return TDirectStepRunner::Run(walk);
        }
        QStringList actions;
    };
    struct TDoc {
        const char* DokladS;
        const char* Smer;
        const char* Typ;
        int Vystaveno;  // the day of January 2008 (February for 32 and more)
        const char* Mena;
        double Celkem;
        bool UhrazenoVse = false;
    };
    // A payment of Doc from a source: series, direction, date, amounts.
    struct TPayment {
        const char* Table;
        const char* DoklRada;
        const char* Doc;
        const char* Smer;
        QDate Date;
        double Castka, Vlastni;
        const char* Mena = "";    // CINTDOKL(SD): the document's currency; CBANKAP: MenaCizi
        double CastkaCizi = 0.0;  // CBANKAP
        bool Uhrada = false;      // CDENIK
    };
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_boxes.texts.clear();
        SetFirma({u"Mena"_s}, {u"CZK"_s});
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Mena"_s}, {u"PC"_s, u"CZK"_s});
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Mena"_s}, {u"BC"_s, u"CZK"_s});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ABC"_s, u"ABC s.r.o."_s});
        const TDoc docs[] = {
            {"DV1", "P", "D", 1, "CZK", -300.0},  // a credit note, partly refunded
            {"FE1", "P", "F", 2, "EUR", 100.0},   // paid from a CZK cash series
            {"FE2", "P", "F", 3, "EUR", 100.0},   // a CZK bank item in EUR, an internal item in EUR
            {"FE3", "P", "F", 4, "EUR", 100.0},   // a CZK bank item in USD
            {"FV1", "P", "F", 5, "CZK", 1000.0},  // paid, a refund, paid again in February
            {"FV2", "P", "F", 6, "CZK", 500.0},   // journal lines with and without Uhrada, a cash item
            {"FV3", "P", "F", 7, "CZK", 100.0, true}, {"FV9", "P", "F", 36, "CZK", 100.0},  // issued after the date
            {"FP1", "V", "F", 8, "CZK", 400.0},                                             // an internal document
            {"FP2", "V", "F", 9, "CZK", 100.0},
        };
        for (const TDoc& d : docs) {
            const QString dokladS = QString::fromLatin1(d.DokladS);
            Insert(u"CPZ.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s,
                    u"StavUhrad"_s, u"KdyVystaveno"_s, u"DatumSpl"_s, u"Mena"_s, u"Celkem"_s, u"CelkemVlastni"_s,
                    u"Uhrazeno"_s, u"UhrazVlastni"_s, u"UhrazenoVse"_s, u"Stornovano"_s, u"Firma"_s},
                   {dokladS.left(2), dokladS.mid(2), dokladS, u"PZ"_s, QString::fromLatin1(d.Smer),
                    QString::fromLatin1(d.Typ), u"U"_s, QDate(2008, 1, 1).addDays(d.Vystaveno - 1), QDate(2008, 3, 1),
                    QString::fromLatin1(d.Mena), d.Celkem, d.Celkem, 7.0, 7.0, d.UhrazenoVse, false, u"ABC"_s});
        }
        const QDate jan10(2008, 1, 10), jan15(2008, 1, 15), feb10(2008, 2, 10);
        const TPayment payments[] = {
            {"CPOKL.DB", "PC", "FE1", "P", jan10, 2500.0, 2500.0},
            {"CBANKAP.DB", "BC", "FE2", "P", jan10, 1250.0, 1250.0, "EUR", 50.0},
            {"CINTDOKLSD.DB", "ID", "FE2", "P", jan10, 10.0, 250.0, "EUR"},
            {"CBANKAP.DB", "BC", "FE3", "P", jan10, 1500.0, 1500.0, "USD", 60.0},
            {"CPOKL.DB", "PC", "FV1", "P", jan10, 1000.0, 1000.0},
            {"CPOKL.DB", "PC", "FV1", "V", jan15, 200.0, 200.0},
            {"CPOKL.DB", "PC", "FV1", "P", feb10, 100.0, 100.0},
            {"CDENIK.DB", "ID", "FV2", "P", jan10, 300.0, 300.0, "", 0.0, true},
            {"CDENIK.DB", "ID", "FV2", "P", jan10, 200.0, 200.0},
            {"CPOKLSD.DB", "PC", "FV2", "P", jan10, 100.0, 100.0},
            {"CPOKL.DB", "PC", "DV1", "V", jan10, 100.0, 100.0},
            {"CINTDOKL.DB", "ID", "FP1", "V", jan10, 400.0, 400.0, "CZK"},
            {"CPOKL.DB", "PC", "XX1", "P", jan10, 50.0, 50.0},  // no such document
        };
        for (const TPayment& p : payments)
            AddPayment(p);
    }
    void AddPayment(const TPayment& p)
    {
        const QString table = QString::fromLatin1(p.Table);
        const QString doc = QString::fromLatin1(p.Doc);
        QStringList fields = {u"DoklRada"_s,   u"DoklCislo"_s,  u"DoklSRada"_s,
                              u"DoklSCislo"_s, u"SmerPlatby"_s, u"KdyUcPripad"_s};
        QVariantList values = {QString::fromLatin1(p.DoklRada),
                               QString::number(++m_number),
                               doc.left(2),
                               doc.mid(2),
                               QString::fromLatin1(p.Smer),
                               p.Date};
        if (table != u"CPOKL.DB"_s && table != u"CINTDOKL.DB"_s) {
            fields << u"Klic"_s;
            values << m_number;
        }
        if (table == u"CDENIK.DB"_s) {
            fields << u"Poradi"_s << u"Celkem"_s << u"Uhrada"_s;
            values << 1 << p.Castka << p.Uhrada;
        } else {
            fields << u"Castka"_s << u"CastkaVlastni"_s;
            values << p.Castka << p.Vlastni;
        }
        if (table == u"CBANKAP.DB"_s) {
            fields << u"MenaCizi"_s << u"CastkaCizi"_s;
            values << QString::fromLatin1(p.Mena) << p.CastkaCizi;
        } else if (table.startsWith(u"CINTDOKL"_s)) {
            fields << u"Mena"_s;
            values << QString::fromLatin1(p.Mena);
        }
        Insert(table, fields, values);
    }
    void TearDown() override
    {
        SetReportQuestions(nullptr);
        data::SetReportsIniFileName(QString());
        if (m_report)
            m_report->EndPrepare();
        m_report.reset();
        DocumentReportsTest::TearDown();
    }
    // The routine's rows (DokladS|Uhrazeno|UhrazVlastni|StavUhrad) at the
    // date; "not prepared" when it answers false.
    std::string AtDate(int type, bool (*routine)(TrppInfo&), const QDate& date, bool cancel = false)
    {
        data::SetReportsIniFileName(QDir(m_reports.path()).filePath(u"jan.Reports.Ini"_s));
        m_answer.Date = date;
        m_answer.Cancel = cancel;
        SetReportQuestions(&m_answer);
        if (m_report)
            m_report->EndPrepare();
        m_report = Report(type, u"PZ"_s);
        m_info = TrppInfo{};
        m_info.Report = m_report.get();
        if (!routine(m_info))
            return "not prepared";
        return RowsText(m_info.DataSet, {u"DokladS"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s, u"StavUhrad"_s});
    }

    TDateAnswer m_answer;
    int m_number = 0;
};

// Every source's payments up to the date, signed by the document's
// direction, in the document's currency only where the currencies agree;
// the state by the documents' payment rule.
TEST_P(ReceivablesToDate, PaymentsOfEverySourceUpToTheDate)
{
    TRecordingRunner runner;
    SetStepRunner(&runner);
    EXPECT_EQ(AtDate(kPZToDateByDirectionType, PreparePZToDateByDirectionReport, {2008, 1, 31}),
              JoinedRows({u"DV1|-100.00|-100.00|C"_s, u"FE1|0.00|2500.00|N"_s, u"FE2|60.00|1500.00|C"_s,
                          u"FE3|0.00|1500.00|N"_s, u"FV1|800.00|800.00|C"_s, u"FV2|400.00|400.00|C"_s,
                          u"FV3|0.00|0.00|U"_s, u"FV9|0.00|0.00|N"_s, u"FP1|400.00|400.00|U"_s, u"FP2|0.00|0.00|N"_s}));
    EXPECT_EQ(m_answer.labels, QStringList{u"Platby ke dni"_s});
    EXPECT_EQ(runner.actions, PZToDateActions());
    // The partner's columns come along; the repeated partner code is renamed.
    EXPECT_EQ(RowsText(m_info.DataSet, {u"Nazev"_s, u"AdrFirma"_s}), JoinedRows(QStringList(10, u"ABC s.r.o.|ABC"_s)));

    // Before the refund the receivable was paid; an empty date takes every
    // payment.
    const auto fv1 = [this](const QDate& date) {
        const std::string rows = AtDate(kPZToDateByDirectionType, PreparePZToDateByDirectionReport, date);
        const std::size_t at = rows.find("FV1|");
        return at == std::string::npos ? rows : rows.substr(at, rows.find('\n', at) - at);
    };
    EXPECT_EQ(fv1({2008, 1, 12}), "FV1|1000.00|1000.00|U");
    EXPECT_EQ(fv1({}), "FV1|900.00|900.00|C");
    SetStepRunner(nullptr);
}

// 2714 and 2715 list the documents still unpaid at the date and issued up
// to it; the state in CPZ itself is not touched.
TEST_P(ReceivablesToDate, OpenDocumentsAtTheDate)
{
    const auto designations = [this]() { return RowsText(m_info.DataSet, {u"DokladS"_s}); };
    ASSERT_NE(AtDate(kPZOpenReceivablesToDateType, PreparePZOpenReceivablesToDateReport, {2008, 1, 31}),
              "not prepared");
    EXPECT_EQ(designations(), JoinedRows({u"DV1"_s, u"FE1"_s, u"FE2"_s, u"FE3"_s, u"FV1"_s, u"FV2"_s}));
    ASSERT_NE(AtDate(kPZOpenPayablesToDateType, PreparePZOpenPayablesToDateReport, {2008, 1, 31}), "not prepared");
    EXPECT_EQ(designations(), JoinedRows({u"FP2"_s}));
    ASSERT_NE(AtDate(kPZOpenReceivablesToDateType, PreparePZOpenReceivablesToDateReport, {}), "not prepared");
    EXPECT_EQ(designations(), JoinedRows({u"DV1"_s, u"FE1"_s, u"FE2"_s, u"FE3"_s, u"FV1"_s, u"FV2"_s, u"FV9"_s}));
    db::SqlBuilder q(u"select count(*) from "_s);
    q.ident(m_shared->requireTable(u"CPZ.DB"_s)).raw(u" where "_s).ident(u"StavUhrad"_s).raw(u" = "_s);
    q.value(u"U"_s);
    EXPECT_EQ(m_shared->scalar(q).toInt(), 10);
}

// A cancelled question or a stopped walk prepares nothing; a stopped walk
// says so and marks the report incomplete.
TEST_P(ReceivablesToDate, CancelledRunsPrepareNothing)
{
    EXPECT_EQ(AtDate(kPZToDateByCurrencyType, PreparePZToDateByCurrencyReport, {2008, 1, 31}, true), "not prepared");
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    TDirectStepRunner runner;
    runner.StopBeforeStep = 1;
    SetStepRunner(&runner);
    EXPECT_EQ(AtDate(kPZToDateByPartnerType, PreparePZToDateByPartnerReport, {2008, 1, 31}), "not prepared");
    SetStepRunner(nullptr);
    EXPECT_EQ(m_boxes.texts, QStringList{u"Byla přerušena příprava dat"_s});
    EXPECT_TRUE(m_report->IsIncomplete());
}

PELORN_DATA_BOTH_ENGINES(ReceivablesToDate);

}  // namespace
}  // namespace pelorn::reports::documents::test
