// The overviews of receivables and payables on a fixed today (31.1.2008):
// the state report by its title, the overdue receivables, the planned
// income and expense and the overpaid documents.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/DataModuleTestSupport.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "data/QReportsIni.h"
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

    std::unique_ptr<TReportRec> m_report;
    TrppInfo m_info;
};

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

}  // namespace
}  // namespace pelorn::reports::documents::test
