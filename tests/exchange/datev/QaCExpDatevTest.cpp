// The DATEV-structure export over the journal table of a fixture company,
// on both engines.
#include "exchange/datev/QaCExpDatev.h"

#include "data/QBoFirma.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/dataset/TTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::exchange::datev {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(DatevValues, AccountsAmountsAndTexts)
{
    // The results agree with trimming, appending 000 and keeping at most six characters: 3111
    // becomes 3111000 and then 311100, while 31 becomes 31000 and stays at five.
    EXPECT_EQ(DatevAccount(u"311"_s), u"311000"_s);
    EXPECT_EQ(DatevAccount(u"3111"_s), u"311100"_s);
    EXPECT_EQ(DatevAccount(u"311100"_s), u"311100"_s);
    EXPECT_EQ(DatevAccount(u"31"_s), u"31000"_s);
    EXPECT_EQ(DatevAccount(u"311   "_s), u"311000"_s) << "the account is trimmed before 000";
    // Amounts are written in hundredths without a decimal mark, so 1234.56 gives 123456.
    EXPECT_EQ(DatevAmount(1234.56), u"123456"_s);
    EXPECT_EQ(DatevAmount(-0.07), u"-7"_s);
    EXPECT_EQ(DatevAmount(0.0), u"0"_s);
    // A part smaller than a hundredth is kept behind a comma and not rounded: 0.125 is 12,5
    // hundredths.
    EXPECT_EQ(DatevAmount(0.125), u"12,5"_s);
    // A large amount must come out in full digits, not in exponent form.
    EXPECT_EQ(DatevAmount(99999999999.99), u"9999999999999"_s);
    // A semicolon separates the columns of the exported files, so inside a text it turns into a
    // comma. CR LF and a lone LF each become one blank, which keeps a record on one line.
    EXPECT_EQ(DatevText(u"a;b\r\nc\nd"_s), u"a,b c d"_s);
    EXPECT_EQ(DatevErrorText(u"x"_s), u"Chyba při exportu do formátu DATEV (x)"_s);
}

class DatevExport : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // tested here before the ledger and database are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s, u"TypUctu"_s}, {u"311"_s, u"Odběratelé"_s, u"A"_s});
        // The letter in the account leads to the warning, and the semicolon in the name has to be
        // replaced in the output.
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s, u"TypUctu"_s}, {u"311A"_s, u"Odběratelé; EU"_s, u"A"_s});
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s, u"TypUctu"_s}, {u"604"_s, u"Tržby za zboží"_s, u"V"_s});
        // The rows were inserted past the ledger's own chart table, which must read them again.
        m_ledger->taRozvrh.Refresh();
        // Makes 701 the account for opening balances. A journal line that has it on one side goes
        // to the opening balances file and not to the journal file.
        SetFirma({u"UcetPocatecniRozvazny"_s}, {u"701"_s});
        // The journal table of the accounting documents, made alone.
        for (const db::TableDef& def : tables::TablesC())
            if (def.name.compare(u"CDENIK.DB"_s, Qt::CaseInsensitive) == 0)
                m_shared->createTable(def);
        m_journal.SetDatabase(m_shared.get());
        m_journal.SetTableName(u"CDENIK.DB"_s);
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetNazev(u"Účetní kancelář Šťastný s.r.o."_s);
        // The blanks before the street and after the number in the next line must be gone in the
        // address, which is expected as Nádražní 12.
        m_firma->SetUlice(u" Nádražní"_s);
        m_firma->SetCisloPopisne(u"12 "_s);
        m_firma->SetPSC(u"602 00"_s);
        m_firma->SetMisto(u"Brno"_s);
        m_firma->SetICO(u"12345679"_s);
        m_firma->SetDIC(u"CZ12345679"_s);
    }
    // Inserts one journal line. The document number 0001 and the key 1 are the same for all lines;
    // md is the debit account and d the credit account.
    void Line(const QString& rada, int poradi, double celkem, const QDate& kdy, const QString& md, const QString& d,
              const QString& text, const QString& doklad, const QString& vs)
    {
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Celkem"_s, u"KdyUcPripad"_s, u"UcetMD"_s,
                u"UcetD"_s, u"Text"_s, u"Doklad"_s, u"VarSym"_s},
               {rada, u"0001"_s, 1, poradi, celkem, kdy, md, d, text, doklad, vs});
    }
    // Call it after the lines are inserted. A test may call it more than once: the journal is
    // opened the first time and read again on each call.
    TDatevSources Sources()
    {
        if (!m_journal.Active())
            m_journal.Open();
        m_journal.Refresh();
        TDatevSources s = DatevSourcesOf(m_journal, *m_ledger, m_firma.get());
        // A fixed version and day keep the ID line of the import ini the same whatever the build
        // and the date of the run.
        s.VersionText3 = u"2008.1.0"_s;
        s.Today = QDate(2008, 4, 30);
        // The callback holds this fixture, so the sources must not outlive the test.
        s.Warn = [this](const QString& text) { m_warnings << text; };
        return s;
    }
    // Returns a marker for a file that cannot be opened, so that a missing file differs from an
    // empty one.
    QByteArray File(const QString& name) const
    {
        QFile f(QDir(m_out.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    dataset::TTable m_journal;
    std::unique_ptr<data::TBoFirma> m_firma;
    QTemporaryDir m_out;
    QStringList m_warnings;
};

TEST_P(DatevExport, WritesTheFourFilesFromTheJournalAndTheChart)
{
    Line(u"FV"_s, 3, 1234.56, QDate(2008, 3, 5), u"311"_s, u"604"_s, u"Faktura"_s, u"FV0001"_s, u"123"_s);
    // With 701 on the debit side, the 5000 is the opening credit of 311: it appears as 500000 in
    // the fourth column of the opening balances and is absent from the journal file.
    Line(u"ID"_s, 1, 5000, QDate(2008, 1, 1), u"701"_s, u"311"_s, u"Počáteční stav"_s, u"ID0001"_s, QString());
    Line(u"IE"_s, 2, 10.5, QDate(2008, 12, 31), u"311"_s, u"604"_s, u"Zboží; sleva\r\nleden"_s, u"IE0001"_s, u"9"_s);
    RunDatevExport(m_out.path(), Sources());
    // Compares bytes, as the encoding is part of the format. The debit account 311000 stands in
    // the eighth column and the credit account 604000 in the fourth; 5 March is written as 0503.
    // The line with order number 3 comes before the one with 2, so that number does not sort the
    // file.
    EXPECT_EQ(File(kDatevJournal),
              EncodeWindows1250(u"123456;M;;604000;0001;3;0503;311000;;;;;Faktura;;;;;;;FV0001;123;\r\n"
                                u"1050;M;;604000;0001;2;3112;311000;;;;;Zboží, sleva leden;;;;;;;IE0001;9;\r\n"_s));
    EXPECT_EQ(File(kDatevOpeningBalances), EncodeWindows1250(u"311000;Odběratelé;0;500000;0;0\r\n"_s));
    EXPECT_EQ(File(kDatevAccounts), EncodeWindows1250(u"311000;Odběratelé\r\n311A00;Odběratelé, EU\r\n"
                                                      u"604000;Tržby za zboží\r\n"_s));
    // The warning does not stop the export: 311A is still written, as 311A00.
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings[0].startsWith(u"Ucet 311A obsahuje nenumericky znak"_s));
    // value(0) gives an empty text when no box was shown, so the check fails without reading past
    // the list.
    EXPECT_EQ(m_boxes.texts.value(0), u"Proveden export účetních dat ve strukturě DATEV do adresáře "_s + m_out.path());
}

TEST_P(DatevExport, ImportIniKeepsOtherKeysAndIsWindows1250)
{
    {
        // The block closes the file before the export opens it.
        QFile f(QDir(m_out.path()).filePath(kDatevImportIni));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Name must be replaced, while the key Poradce and the section JINE, which the export does
        // not write, must survive.
        f.write("[INFO]\r\nName=Stara\r\nPoradce=Novak\r\n[JINE]\r\nKlic=1\r\n");
    }
    WriteDatevImportIni(m_out.path(), Sources());
    const QString text = DecodeWindows1250(File(kDatevImportIni));
    // Looks at the raw bytes, since the decoded text alone would not show a wrong encoding as
    // clearly.
    EXPECT_TRUE(File(kDatevImportIni).contains(EncodeWindows1250(u"Name=Účetní kancelář Šťastný s.r.o.\r\n"_s)));
    // Old keys keep their places, new keys of INFO go to the end of that section, before JINE, and
    // new sections follow at the end. The keys of each DESC section match the columns of its data
    // file in number and order, 22, 6 and 2, so a changed column has to be changed in both.
    const QStringList expected{u"[INFO]"_s,
                               u"Name=Účetní kancelář Šťastný s.r.o."_s,
                               u"Poradce=Novak"_s,
                               u"Adress1=Nádražní 12"_s,
                               u"Adress2=602 00 Brno"_s,
                               u"Year=2008"_s,
                               u"ID=Pelorn2001/2008.1.0/30.4.2008"_s,
                               u"SH-ID=MD"_s,
                               u"ICO=12345679"_s,
                               u"DIC=CZ12345679"_s,
                               u"[JINE]"_s,
                               u"Klic=1"_s,
                               u"[FB-BW]"_s,
                               u"DSN=BWucveta.txt"_s,
                               u"Delimiter=59"_s,
                               u"Description=FB-BW-DESC"_s,
                               u"[FB-EB]"_s,
                               u"DSN=EBpocst.txt"_s,
                               u"Delimiter=59"_s,
                               u"Description=FB-EB-DESC"_s,
                               u"[FB-KB]"_s,
                               u"DSN=KBuctroz.txt"_s,
                               u"Delimiter=59"_s,
                               u"Description=FB-KB-DESC"_s,
                               u"[FB-BW-DESC]"_s,
                               u"Obrat=12"_s,
                               u"Strana-uctu=1"_s,
                               u"Ucetni-klic=2"_s,
                               u"Proti-ucet=6"_s,
                               u"Doklad-1=6"_s,
                               u"Doklad-2=6"_s,
                               u"Datum=4"_s,
                               u"Ucet=6"_s,
                               u"Naklad-1=4"_s,
                               u"Naklad-2=4"_s,
                               u"Jednotka=4"_s,
                               u"Skonto=10"_s,
                               u"Text=40"_s,
                               u"EU-ID=15"_s,
                               u"Danova-sazba=4"_s,
                               u"Mena=3"_s,
                               u"Castka-bazove-meny=12"_s,
                               u"Bazova-mena=4"_s,
                               u"Kurs=11"_s,
                               u"Cislo-dokladu=17"_s,
                               u"VS=11"_s,
                               u"Splatnost=6"_s,
                               u"[FB-EB-DESC]"_s,
                               u"Ucet=6"_s,
                               u"Text=60"_s,
                               u"Pocatek-M=12"_s,
                               u"Pocatek-D=12"_s,
                               u"Obrat-M=12"_s,
                               u"Obrat-D=12"_s,
                               u"[FB-KB-DESC]"_s,
                               u"Ucet=6"_s,
                               u"Text=60"_s};
    EXPECT_EQ(text, expected.join(u"\r\n"_s) + u"\r\n"_s);
}

TEST_P(DatevExport, EmptyJournalGivesEmptyFilesAndNoCompanyWritesNone)
{
    RunDatevExport(m_out.path(), Sources());
    // The file exists with no content; a missing one would give the marker text.
    EXPECT_EQ(File(kDatevJournal), QByteArray());
    EXPECT_EQ(File(kDatevOpeningBalances), QByteArray());
    EXPECT_NE(File(kDatevAccounts), QByteArray());

    // A second directory, so that the files of the first run do not count.
    QTemporaryDir other;
    TDatevSources none = Sources();
    none.Firma = nullptr;
    // Drops the completion message of the first run, which would spoil the last check.
    m_boxes.texts.clear();
    // Written out instead of using EXPECT_THROW because the message is compared too.
    try {
        RunDatevExport(other.path(), none);
        FAIL() << "no open company";
    } catch (const EDatevError& e) {
        EXPECT_EQ(e.message(), u"Firma neni aktivni"_s);
    }
    // The company is checked before any file is left behind, so a refused export leaves the
    // directory empty.
    EXPECT_TRUE(QDir(other.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << "no completion message after a failure";
}

// The TEST_P bodies above run only through this instantiation.
PELORN_DATA_BOTH_ENGINES(DatevExport);

}  // namespace
}  // namespace pelorn::exchange::datev
