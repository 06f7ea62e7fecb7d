#include "forms-official/data/QDphSkupiny.h"

#include "forms-official/data/QDphSestavy.h"
#include "forms-official/data/QDphTabulky.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrXml.h"
#include "reports/render/QqrPdfWriter.h"
#include "tests/reports/engine/EngineTestSupport.h"
#include "platform/db/SqlBuilder.h"

#include "foundation/FDBTable.h"
#include "ledger/data/LedgerTestSupport.h"
#include "warehouse/data/WarehouseTestSupport.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace pelorn::forms_official {
namespace {

// The groups of the current returns in the ledger of a company, with two
// definitions: "A" marked for printing and "B" not.
class VatGroupPrintMark : public warehouse::test::WarehouseTest {
protected:
    void SetUp() override
    {
        WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QStringList fields{u"Poradi"_s,   u"Skupina"_s,      u"Nazev"_s,
                                 u"Tisknout"_s, u"VerzeSestavy"_s, u"Podminka"_s};
        Insert(u"LSKZPV11.DB"_s, fields, {1, u"A"_s, u"uskutečněná plnění"_s, true, 0, u"Agenda = 'VF'"_s});
        Insert(u"LSKZPV11.DB"_s, fields, {2, u"B"_s, u"přijatá plnění"_s, false, 1, u"Agenda = 'PF'"_s});
        m_ledger->SetSkZazPvTable(true);
    }
    // The stored marks as the other station reads them, in the order of Poradi.
    QString StoredMarks(db::Database& station)
    {
        QString marks;
        db::Statement st = station.prepare(u"select \"Tisknout\" from %1 order by \"Poradi\""_s.arg(
            db::quoteIdentifier(station.requireTable(u"LSKZPV11.DB"_s))));
        while (st.next())
            marks += st.boolean(0) ? u'1' : u'0';
        return marks;
    }
};

PELORN_DATA_BOTH_ENGINES(VatGroupPrintMark);

// Toggling the mark twice stores the opposite and then the original mark,
// the group follows it, and a table that was closed is closed again.
TEST_P(VatGroupPrintMark, TogglingTwiceRestoresTheStoredDefinition)
{
    TFTable& t = m_ledger->taSkZazPv;
    const std::unique_ptr<db::Database> station = OtherStation();
    for (const bool openBefore : {true, false}) {
        if (!t.Active())
            t.Open();
        std::unique_ptr<TSkZazPvList> groups = LoadGroups(t);
        if (!openBefore)
            t.Close();
        TSkZazPv& b = (*groups)[1];
        ASSERT_EQ(b.Poradi, 2);
        ASSERT_FALSE(b.Tisknout);
        ToggleGroupPrintMark(t, b);
        EXPECT_TRUE(b.Tisknout);
        EXPECT_EQ(StoredMarks(*station), u"11"_s);
        EXPECT_EQ(t.Active(), openBefore);
        ToggleGroupPrintMark(t, b);
        EXPECT_FALSE(b.Tisknout);
        EXPECT_EQ(StoredMarks(*station), u"10"_s);
        EXPECT_EQ(t.Active(), openBefore);
        EXPECT_EQ(m_shared->transactionDepth(), 0);
    }
}

// A definition another station holds locked is refused with the holder's
// name and station; nothing is stored, the group keeps its mark and the
// table is back in browse. Once the lock is gone the toggle goes through.
TEST_P(VatGroupPrintMark, ALockHeldByAnotherStationIsRefusedNamingItsHolder)
{
    TFTable& t = m_ledger->taSkZazPv;
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    t.SetRecordLocks(&mine);
    t.Open();
    std::unique_ptr<TSkZazPvList> groups = LoadGroups(t);
    TSkZazPv& a = (*groups)[0];
    ASSERT_TRUE(t.Locate(u"Poradi"_s, 1));
    theirs.acquire(m_shared->requireTable(u"LSKZPV11.DB"_s), t.CurrentRecordKey());
    t.First();
    try {
        ToggleGroupPrintMark(t, a);
        ADD_FAILURE() << "the definition is locked";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), dataset::kRefusalRecordLocked);
        EXPECT_EQ(e.message(), u"Záznam uzamčen uživatelem Novák (stanice ST2)."_s);
    }
    EXPECT_TRUE(a.Tisknout);
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(StoredMarks(*station), u"10"_s);
    EXPECT_EQ(m_shared->transactionDepth(), 0);

    theirs.releaseAll();
    ToggleGroupPrintMark(t, a);
    EXPECT_FALSE(a.Tisknout);
    EXPECT_EQ(StoredMarks(*station), u"00"_s);
    // The lock went with the save.
    EXPECT_TRUE(mine.locks().empty());
    t.SetRecordLocks(nullptr);
}

}  // namespace
}  // namespace pelorn::forms_official

namespace pelorn::forms_official {
namespace {

using reports::qr::TQrPage;

// The shipped templates of the VAT records and of the check messages laid
// out over the work tables of a company, and written to PDF.
class VatRecordTemplates : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        reports::CreateWorkTable(*m_shared, QString::fromLatin1(kZazPvDphTable), ZazPvDphColumns());
        const QStringList fields{u"Doklad"_s,      u"Agenda"_s,   u"FirmaNazev"_s, u"FirmaDIC"_s, u"DatumDPH"_s,
                                 u"RadekZaklad"_s, u"RadekDan"_s, u"Sazba"_s,      u"Zaklad"_s,   u"DPH"_s};
        const QVariantList rows[] = {
            {u"F2"_s, u"VF"_s, u"Odběratel s.r.o."_s, u"CZ12345678"_s, QDate(2008, 4, 1), u"210"_s, u"210"_s, u"Z"_s,
             1000.0, 190.0},
            {u"F1"_s, u"VF"_s, u"Odběratel s.r.o."_s, u"CZ12345678"_s, QDate(2008, 4, 1), u"210"_s, u"210"_s, u"Z"_s,
             200.5, 38.1},
            {u"F3"_s, u"VF"_s, u"Jiný odběratel"_s, u"CZ87654321"_s, QDate(2008, 4, 3), u"220"_s, u"220"_s, u"S"_s,
             100.0, 9.0},
            {u"D1"_s, u"PF"_s, u"Dodavatel a.s."_s, u"CZ11111111"_s, QDate(2008, 4, 2), u"40"_s, u"41"_s, u"Z"_s,
             5000.0, 950.0},
        };
        for (const QVariantList& row : rows)
            m_shared->exec(db::SqlBuilder::insert(QString::fromLatin1(kZazPvDphTable), fields, row));
    }
    // The pages of the template over the run's datasets.
    static std::vector<TQrPage> Lay(reports::TReportRec& report, const QString& file)
    {
        reports::qr::TQrReport t = reports::qr::LoadTemplateFile(QStringLiteral(PELORN_SHIPPED_REPORTS "/") + file);
        reports::qr::AfterReportLoaded(report, t);
        reports::qr::TQrDataSources sources;
        reports::qr::AddRunDataSources(report, sources);
        return reports::qr::LayoutReport(t, reports::qr::test::Measurer(), sources);
    }
    static QString Text(const std::vector<TQrPage>& pages)
    {
        QStringList text;
        for (const TQrPage& p : pages)
            text << p.PlainText();
        // The thousands are parted by a no-break space.
        return text.join(u'\n').replace(QChar(0x00A0), u' ');
    }
    // The rows the detail band printed, by the text of its first column.
    static QStringList FirstColumn(const std::vector<TQrPage>& pages)
    {
        QStringList values;
        for (const TQrPage& p : pages)
            for (const reports::qr::TQrPageItem* item : reports::qr::test::ItemsOf(p, u"TD0"_s))
                values << item->Text;
        return values;
    }
    // Writes the pages to PDF and answers pdftotext's text; qpdf finds the file sound.
    QString Pdf(const std::vector<TQrPage>& pages, const QString& name)
    {
        const QString file = m_dir.filePath(name + u".pdf"_s);
        EXPECT_EQ(reports::qr::WriteReportPdf(pages, file, name), reports::qr::TQrPdfWriteResult::Written);
        QProcess check;
        check.start(u"qpdf"_s, {u"--check"_s, file});
        check.waitForFinished(60000);
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        QProcess text;
        text.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
        text.waitForFinished(60000);
        return QString::fromUtf8(text.readAllStandardOutput()).replace(QChar(0x00A0), u' ');
    }
    QTemporaryDir m_dir;
};

PELORN_DATA_BOTH_ENGINES(VatRecordTemplates);

// Each group template prints the records its group's condition selects, in
// the chosen order or summed per VAT date, under the group's title and the
// period, with the sums of the base and the VAT.
TEST_P(VatRecordTemplates, GroupTemplatesPrintTheSelectedRecords)
{
    struct Case {
        const char* file;
        const char* razeni;
        QStringList rows;  // the first column of the detail rows
        QStringList texts;
    };
    const Case cases[] = {
        {"ZazPvDPHv0.QR2", "DatumDPH,Doklad", {u"F1"_s, u"F2"_s, u"F3"_s}, {u"1 000,00"_s, u"190,00"_s, u"210"_s}},
        {"ZazPvDPHv1.QR2", "Doklad,DatumDPH", {u"F1"_s, u"F2"_s, u"F3"_s}, {u"CZ12345678"_s, u"Jiný odběratel"_s}},
        {"ZazPvDPHv0PoDnech.QR2", "", {u"1.4.2008"_s, u"3.4.2008"_s}, {u"1 200,50"_s, u"228,10"_s}},
        {"ZazPvDPHv1PoDnech.QR2", "", {u"1.4.2008"_s, u"3.4.2008"_s}, {u"1 200,50"_s, u"228,10"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TReportRecZazPv report(QString::fromLatin1(c.file));
        report.Titulek = u"Uskutečněná plnění - tuzemsko, ř. 210"_s;
        report.PodminkaZaznamu = u"Agenda = 'VF'"_s;
        if (*c.razeni)
            report.Razeni = QString::fromLatin1(c.razeni);
        report.BeginPrepare();
        QString error;
        ASSERT_TRUE(report.PrepareRecords(*m_shared, QString(), u"1.4.2008"_s, u"30.4.2008"_s, error))
            << error.toStdString();
        const std::vector<TQrPage> pages = Lay(report, QString::fromLatin1(c.file));
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(FirstColumn(pages), c.rows);
        const QString text = Text(pages);
        QStringList texts = c.texts;
        texts << report.Titulek << u"1.4.2008 až 30.4.2008"_s << u"1 300,50"_s << u"237,10"_s;
        for (const QString& t : texts)
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(u"Dodavatel"_s));
        const QString pdf = Pdf(pages, QString::fromLatin1(c.file));
        EXPECT_TRUE(pdf.contains(report.Titulek)) << pdf.toStdString();
        report.EndPrepare();
    }
}

// A condition outside the language gives no query and the reason.
TEST_P(VatRecordTemplates, AConditionOutsideTheLanguageGivesNoReport)
{
    TReportRecZazPv report(u"ZazPvDPHv0.QR2"_s);
    report.PodminkaZaznamu = u"Doklad IN (SELECT Doklad FROM LADRESY)"_s;
    report.BeginPrepare();
    QString error;
    EXPECT_FALSE(report.PrepareRecords(*m_shared, QString(), u"1.4.2008"_s, u"30.4.2008"_s, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(report.Run().PreparedDataSets.empty());
    report.EndPrepare();
}

// "ChybyDPH.QR2" lists the check messages with their amounts.
TEST_P(VatRecordTemplates, CheckMessagesPrintWithTheirAmounts)
{
    CreateVatErrorTable(*m_shared);
    m_shared->exec(db::SqlBuilder::insert(QString::fromLatin1(kMsgDphTable),
                                          {u"Doklad"_s, u"Agenda"_s, u"FirmaNazev"_s, u"DatumDPH"_s, u"ZaklDPHz"_s,
                                           u"DPHz"_s, u"TypChyby"_s, u"Hlaseni"_s},
                                          {u"F7"_s, u"VF"_s, u"Odběratel s.r.o."_s, QDate(2008, 4, 9), 1234.5, 234.56,
                                           u"E"_s, u"Doklad nemá vyplněno DIČ odběratele."_s}));
    reports::TReportRec report(u"ChybyDPH.QR2"_s, nullptr);
    report.BeginPrepare();
    PrepareVatErrorReport(report, *m_shared, QString(), u"1.4.2008"_s, u"30.4.2008"_s);
    const std::vector<TQrPage> pages = Lay(report, u"ChybyDPH.QR2"_s);
    const QString text = Text(pages);
    for (const QString& t : {u"F7"_s, u"1 234,50"_s, u"234,56"_s, u"Doklad nemá vyplněno DIČ odběratele."_s,
                             u"1.4.2008 až 30.4.2008"_s, u"Kontrola dokladů DPH"_s})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(Pdf(pages, u"ChybyDPH"_s).contains(u"F7"_s));
    report.EndPrepare();
}

}  // namespace
}  // namespace pelorn::forms_official
