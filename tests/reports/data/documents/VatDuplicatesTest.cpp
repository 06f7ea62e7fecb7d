// The VAT documents of every agenda entered twice, and their sums per
// kind.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "reports/data/documents/QRepVatDuplicates.h"
#include "reports/data/QRepRun.h"

#include <QDate>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class VatDuplicates : public DocumentReportsTest {
protected:
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QDate march(2008, 3, 10);
        const QStringList vat = {u"DatumDPH"_s,      u"ZpracovatDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s,
                                 u"CastkaVlastni"_s, u"Firma"_s,        u"Druh"_s};
        const auto cash = [&](const char* cislo, QVariantList values) {
            const QString c = QString::fromLatin1(cislo);
            Insert(u"CPOKL.DB"_s, QStringList{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s} + vat,
                   QVariantList{u"PK"_s, c, u"PK"_s + c} + values);
        };
        cash("1", {march, true, 100.0, 19.0, 119.0, u"ALFA"_s, u"PR"_s});  // matches no other
        cash("2", {march, true, 200.0, 38.0, 238.0, u"ALFA"_s, u"PR"_s});  // a summary document ...
        Insert(u"CPOKLSD.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DatumDPH"_s, u"ZpracovatDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s,
                u"CastkaVlastni"_s, u"Firma"_s, u"Druh"_s},
               {u"PK"_s, u"2"_s, 1, march, true, 200.0, 38.0, 238.0, u"ALFA"_s, u"XX"_s});  // ... and its item
        cash("3", {march, true, 300.0, 57.0, 357.0, u"ALFA"_s, u"NA"_s});                   // three equal ...
        Insert(u"CINTDOKL.DB"_s, QStringList{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s} + vat,
               {u"ID"_s, u"1"_s, u"ID1"_s, march, true, 300.001, 57.0, 357.0, u"ALFA"_s, u"NA"_s});
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s},
               {u"BU"_s, u"1"_s, u"BU1"_s, QDate(2008, 3, 31)});
        Insert(u"CBANKAP.DB"_s, QStringList{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s} + vat,
               {u"BU"_s, u"1"_s, 1, march, true, 300.0, 57.0, 357.0, QVariant(), u"NA"_s});
        cash("4", {march, false, 300.0, 57.0, 357.0, u"ALFA"_s, u"NA"_s});              // not for the VAT return
        cash("5", {QDate(2008, 4, 15), true, 500.0, 95.0, 595.0, u"ALFA"_s, u"NA"_s});  // after March ...
        Insert(u"CINTDOKL.DB"_s, QStringList{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s} + vat,
               {u"ID"_s, u"2"_s, u"ID2"_s, march, true, 500.0, 95.0, 595.0, u"ALFA"_s, u"NA"_s});  // ... its twin
        // Zero VAT: two of one partner, one of another.
        for (const auto& [rada, cislo, firma] :
             {std::tuple{"FV", "1", "BETA"}, {"FV", "2", "BETA"}, {"FP", "3", "GAMA"}})
            Insert(u"CPZ.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"DatumDPH"_s, u"ZpracovatDPH"_s,
                    u"ZaklDPHz"_s, u"DPHz"_s, u"CelkemVlastni"_s, u"Firma"_s, u"Druh"_s},
                   {QString::fromLatin1(rada), QString::fromLatin1(cislo),
                    QString::fromLatin1(rada) + QString::fromLatin1(cislo), u"PZ"_s, march, true, 0.0, 0.0, 10.0,
                    QString::fromLatin1(firma), u"PZ"_s});
    }
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields, bool march)
    {
        return march ? RunReport(type, routine, fields, u"DPH"_s, QDate(2008, 3, 1), QDate(2008, 3, 31))
                     : RunReport(type, routine, fields, u"DPH"_s);
    }
};

// A group of equal amounts lists all its documents (a summary document with
// its item, three of three agendas, 300.001 equal to 300.00 in hundredths)
// and none that matches no other; the period and the VAT flag choose the
// documents, without a period every one counts.
TEST_P(VatDuplicates, DocumentsWithEqualAmounts)
{
    const QStringList march = {u"FP3|PZ"_s, u"FV1|PZ"_s, u"FV2|PZ"_s, u"PK2|P"_s,
                               u"PK2|P"_s,  u"BU1|B"_s,  u"ID1|ID"_s, u"PK3|P"_s};
    EXPECT_EQ(Run(kVatDuplicatesByAmountsType, PrepareVatDuplicatesByAmountsReport, {u"Doklad"_s, u"Agenda"_s}, true),
              JoinedRows(march));
    EXPECT_EQ(Run(kVatDuplicatesByAmountsType, PrepareVatDuplicatesByAmountsReport, {u"Doklad"_s, u"Agenda"_s}, false),
              JoinedRows(march + QStringList{u"ID2|ID"_s, u"PK5|P"_s}));
}

// With the partner: the zero-VAT documents of one partner form a group, a
// document of another partner or without one does not join it.
TEST_P(VatDuplicates, DocumentsOfOnePartner)
{
    EXPECT_EQ(Run(kVatDuplicatesByPartnerType, PrepareVatDuplicatesByPartnerReport,
                  {u"Firma"_s, u"Doklad"_s, u"ZaklDPHz"_s}, true),
              JoinedRows({u"ALFA|PK2|200.00"_s, u"ALFA|PK2|200.00"_s, u"ALFA|ID1|300.00"_s, u"ALFA|PK3|300.00"_s,
                          u"BETA|FV1|0.00"_s, u"BETA|FV2|0.00"_s}));
}

// With the work tables reached from the company, as when a company opens,
// the groups are found over the documents before the documents of the
// groups alone are copied: the same rows for every comparison and period as
// when every document is copied first. Bases above what a 32-bit number of
// hundredths holds still match.
TEST_P(VatDuplicates, SameRowsWhenTheCompanyReachesTheWorkTables)
{
    for (const char* cislo : {"8", "9"})
        Insert(u"CINTDOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"DatumDPH"_s, u"ZpracovatDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s,
                u"CastkaVlastni"_s, u"Firma"_s},
               {u"ID"_s, QString::fromLatin1(cislo), u"ID"_s + QString::fromLatin1(cislo), QDate(2008, 3, 20), true,
                30000000.0, 6300000.0, 36300000.0, u"DELTA"_s});
    struct TCase {
        int Type;
        bool (*Routine)(TrppInfo&);
    };
    const TCase cases[] = {{kVatDuplicatesByAmountsType, PrepareVatDuplicatesByAmountsReport},
                           {kVatDuplicatesByTypeType, PrepareVatDuplicatesByTypeReport},
                           {kVatDuplicatesByDateType, PrepareVatDuplicatesByDateReport},
                           {kVatDuplicatesByPartnerType, PrepareVatDuplicatesByPartnerReport},
                           {kVatDuplicatesByPartnerTypeType, PrepareVatDuplicatesByPartnerTypeReport}};
    // Rows that tie in the order (a summary document and its item) agree
    // in these columns.
    const QStringList fields = {u"Doklad"_s,   u"Agenda"_s,   u"Firma"_s, u"TypDPH"_s,
                                u"DatumDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s};
    for (const TCase& c : cases)
        for (const bool march : {true, false}) {
            const std::string copied = Run(c.Type, c.Routine, fields, march);
            AttachReportWorkDatabase(m_shared.get());
            const std::string found = Run(c.Type, c.Routine, fields, march);
            // The run's work tables go before the attachment does.
            m_report->EndPrepare();
            m_report.reset();
            AttachReportWorkDatabase(nullptr);
            SetReportDatabase(u"WORK"_s, &Work());
            EXPECT_EQ(found, copied) << c.Type << (march ? " March" : " all");
            EXPECT_NE(copied.find("ID8|ID|DELTA"), std::string::npos) << c.Type << copied;
            EXPECT_NE(copied.find("ID9|ID|DELTA"), std::string::npos) << c.Type << copied;
        }
}

// The sums per kind, in hundredths, of the period's VAT documents; an item
// counts under its document's kind.
TEST_P(VatDuplicates, SumsPerKind)
{
    EXPECT_EQ(Run(kVatSummaryByKindType, PrepareVatSummaryByKindReport,
                  {u"Druh"_s, u"CastkaVlastni"_s, u"ZaklDPHz"_s, u"DPHz"_s}, true),
              JoinedRows({u"NA|1666.00|1400.00|266.00"_s, u"PR|595.00|500.00|95.00"_s, u"PZ|30.00|0.00|0.00"_s}));
}

PELORN_DATA_BOTH_ENGINES(VatDuplicates);

}  // namespace
}  // namespace pelorn::reports::documents::test
