// The EC sales list of a computed VAT period on each engine: the partner
// rows summed from the VAT records on lines 410 and 815, their rounding,
// the form data text of the main form and the annexes in one container.
#include "forms-official/data/QDphSouhrnne.h"
#include "forms-official/data/QDphTabulky.h"
#include "forms-official/data/QTskpData.h"

#include "data/DataTestSupport.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepHelpers.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// Fixture for one list built from one work table. A test fills the table with Add, adjusts
// m_company if it needs to, and calls Build, which computes m_list anew from all rows present.
// Rows stay in the table between two builds of the same test.
class EcSalesList : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        reports::CreateWorkTable(programDb(), QString::fromLatin1(kZazPvDphTable), ZazPvDphColumns());
        m_company.DIC = u"CZ12345678"_s;
        m_company.TskpFU = u"Praha 1"_s;
        m_company.Prijmeni = u"Novák"_s;
        m_company.Jmeno = u"Jan"_s;
        m_company.ObchJmeno = u"Alfa s.r.o."_s;
        m_company.DodatekObJmena = u"v likvidaci"_s;
        m_company.Misto = u"Brno"_s;
        m_company.PSC = u"60200"_s;
        m_company.Ulice = u"Hlavní"_s;
        m_company.CisloPopisne = u"12"_s;
        m_company.CisloOrientacni = u"3a"_s;
        m_company.Stat = u"Česká republika"_s;
        m_company.Telefon = u"123456"_s;
    }
    void Add(const QString& dic, const QString& radek, double zaklad)
    {
        // Every row carries the same document number F1, so PocPln counts rows and not distinct
        // documents: DE123 with two rows gives PocPln3=2 below.
        programDb().exec(db::SqlBuilder::insert(QString::fromLatin1(kZazPvDphTable),
                                                {u"Doklad"_s, u"FirmaDIC"_s, u"RadekZaklad"_s, u"Zaklad"_s},
                                                {u"F1"_s, dic, radek, zaklad}));
    }
    // Partners DE001, DE002 ... each with one supply of goods.
    void AddPartners(int count)
    {
        // The number is padded to three digits, which makes text order equal to number order:
        // DE002 stands before DE010. Unpadded, DE10 would sort before DE2, and the tests that
        // expect partner 041 as the 41st row would not hold.
        for (int i = 1; i <= count; ++i)
            Add(u"DE%1"_s.arg(i, 3, 10, QChar(u'0')), u"410"_s, 1000);
    }
    TTskpDataText Build()
    {
        // The counter starts again with each Build, so the first annex key is {K1} every time and
        // the expected texts can name it.
        int key = 0;
        // The period start gives Rok=2008 and Ctvrtleti=4 in the text, the second date gives
        // OprOsDatum=15.1.2009.
        m_list.Build(programDb(), QString::fromLatin1(kZazPvDphTable), m_company, QDate(2008, 11, 1),
                     QDate(2009, 1, 15), [&] { return u"{K%1}"_s.arg(++key); });
        TTskpDataText text;
        QString error;
        if (!m_list.IsEmpty()) {
            EXPECT_TRUE(ParseTskpDataText(m_list.Data(), text, error)) << error.toStdString();
        }
        return text;
    }
    // The lines of a text as one string, so that a difference shows them.
    static std::string L(const QString& text) { return text.toStdString(); }

    TEcSalesListCompany m_company;
    TEcSalesList m_list;
};

PELORN_DATA_BOTH_ENGINES(EcSalesList);

TEST_P(EcSalesList, MainFormOfAFewPartnersWithTheRoundingOfTheList)
{
    m_company.PravnickaOsoba = true;
    m_company.ZastupceJmeno = u"Petr"_s;
    m_company.ZastupcePrijmeni = u"Svoboda"_s;
    m_company.ZastupcePostaveni = u"jednatel"_s;
    m_company.DKPrijmeni = u"Poradce"_s;
    // Each base rounded to whole units, halves to the even neighbour:
    // 100.5 and 101.5 give 100 + 102.
    Add(u"DE123"_s, u"410"_s, 100.5);
    Add(u"DE123"_s, u"410"_s, 101.5);
    Add(u"AT9"_s, u"815"_s, -50.5);
    Add(u"AT9"_s, u"410"_s, 7.4);
    // A VAT number shorter than three characters: no DIC.
    Add(u"X"_s, u"410"_s, 10);
    // Other lines are no part of the list.
    Add(u"DE123"_s, u"1"_s, 5000);
    Build();
    // The rows come out by partner and then by KodPln, not in the order of insertion: AT, AT, DE,
    // X. The first two characters of the number go to Kod and the rest to DIC. With no annex, PR
    // and PRData are empty but still written.
    const QString expected =
        u"[FormHead]\r\nDefID=dz_05DPH5521_2\r\nGroup=Základní\r\nSubGroup=DPH\r\n[Values]\r\n"
        u"DIC=CZ12345678\r\nRok=2008\r\nCtvrtleti=4\r\nSouhrnne=TRUE\r\nckPo=TRUE\r\n"
        u"FU=Praha 1\r\nFOPrijmeni=Novák\r\nFOJmeno=Jan\r\nPOObchJm1=Alfa s.r.o.\r\nPOObchJm3=v likvidaci\r\n"
        u"FOObec=Brno\r\nFOPSC=60200\r\nPOUlice=Hlavní\r\nCisloPop=12\r\nCisloOrient=3a\r\n"
        u"POStat=Česká republika\r\n"
        u"OprOsJmeno=Petr\r\nOprOsPrijmeni=Svoboda\r\nOprOsPostaveni=jednatel\r\n"
        u"OprOsDatum=15.1.2009\r\nOprOsSestavil=Poradce\r\nOprOsTelefon=123456\r\n"
        u"Kod1=AT\r\nDIC1=9\r\nKodPln1=0\r\nPocPln1=1\r\nHodnota1=7\r\n"
        u"Kod2=AT\r\nDIC2=9\r\nKodPln2=2\r\nPocPln2=1\r\nHodnota2=-50\r\n"
        u"Kod3=DE\r\nDIC3=123\r\nKodPln3=0\r\nPocPln3=2\r\nHodnota3=202\r\n"
        u"Kod4=X\r\nDIC4=\r\nKodPln4=0\r\nPocPln4=1\r\nHodnota4=10\r\n"
        u"PR=\r\nPRData=\r\nPrPocListu=0\r\nPorCStr1=1\r\nPocetStran1=1\r\n"_s;
    EXPECT_EQ(L(m_list.Data()), L(expected));
    ASSERT_EQ(m_list.mtSH.StoredRecordCount(), 1);
    m_list.mtSH.First();
    EXPECT_EQ(m_list.mtSH.FieldByName(u"Text"_s)->AsString(), u"Souhrnné hlášení vz. 2"_s);
    EXPECT_EQ(m_list.mtSHdet.StoredRecordCount(), 4);

    // A natural person without a representative: the person signs, and
    // the company's surname stands for the missing adviser.
    m_company.PravnickaOsoba = false;
    m_company.ZastupcePrijmeni.clear();
    m_company.DKPrijmeni.clear();
    const TTskpDataText person = Build();
    EXPECT_FALSE(m_list.Data().contains(u"ckPo="_s));
    EXPECT_FALSE(m_list.Data().contains(u"OprOsPostaveni="_s));
    EXPECT_EQ(person.ValueOf(u"OprOsJmeno"_s), u"Jan"_s);
    EXPECT_EQ(person.ValueOf(u"OprOsSestavil"_s), u"Novák"_s);
}

TEST_P(EcSalesList, TwentyRowsAreOnePageWithTheSecondPageNumberStillWritten)
{
    // Twenty rows fill the first page exactly. PorCStr2 is written after row 20 although no row
    // follows, while the page count stays 1; with four rows, as in the test above, it does not
    // appear.
    AddPartners(20);
    const TTskpDataText text = Build();
    EXPECT_EQ(text.ValueOf(u"Kod20"_s), u"DE"_s);
    EXPECT_EQ(text.ValueOf(u"DIC20"_s), u"020"_s);
    EXPECT_EQ(text.ValueOf(u"PocetStran1"_s), u"1"_s);
    EXPECT_EQ(text.ValueOf(u"PorCStr2"_s), u"2"_s);
    EXPECT_EQ(text.ValueOf(u"PocetStran2"_s), u"1"_s);
    EXPECT_EQ(text.ValueOf(u"PrPocListu"_s), u"0"_s);
}

TEST_P(EcSalesList, FortyOneRowsPutTheLastIntoAnAnnexOfItsOwnPage)
{
    // The main form holds 40 rows on two pages of twenty. Row 41 opens an annex, which makes page
    // 3 of 3 and PrPocListu 1.
    AddPartners(41);
    const TTskpDataText text = Build();
    EXPECT_EQ(text.ValueOf(u"DIC40"_s), u"040"_s);
    EXPECT_FALSE(m_list.Data().contains(u"Kod41="_s));
    EXPECT_EQ(text.ValueOf(u"PocetStran1"_s), u"3"_s);
    EXPECT_EQ(text.ValueOf(u"PrPocListu"_s), u"1"_s);
    // The title is padded to 128 characters, so the annex key begins at a fixed position for
    // titles up to that length.
    const QString title = u"1. příloha s údaji B. Oddílu"_s.leftJustified(128) + u"{K1}"_s;
    EXPECT_EQ(text.ValueOf(u"PR"_s), title);
    // The annex travels on one line, its line breaks escaped.
    EXPECT_FALSE(text.ValueOf(u"PRData"_s).contains(u'\n'));
    // Inside an annex the rows are numbered from 1 again, so partner 041 is Kod1, while the page
    // numbers run on from the main form. The key encloses the annex text as [{K1}] and [/{K1}].
    const QString annex =
        u"[NestedSections]\r\n[{K1}]\r\n"
        u"[FormHead]\r\nDefID=dz_05DPH5521_2_NST_PR\r\nGroup=Základní\r\nSubGroup=DPH\r\n[Values]\r\n"
        u"DIC=CZ12345678\r\nRok=2008\r\nCtvrtleti=4\r\nPorCStr1=3\r\nPocetStran1=3\r\n"
        u"Kod1=DE\r\nDIC1=041\r\nKodPln1=0\r\nPocPln1=1\r\nHodnota1=1000\r\n"
        u"[/{K1}]\r\n[/NestedSections]"_s;
    EXPECT_EQ(L(ledger::UnescapeLineBreaks(text.ValueOf(u"PRData"_s))), L(annex));
}

TEST_P(EcSalesList, EightyOneRowsMakeTwoAnnexesInOneContainer)
{
    AddPartners(81);
    const TTskpDataText text = Build();
    // 40 rows in the main form, 40 in the first annex and 1 in the second make 2 + 2 + 1 = 5
    // pages. PrPocListu counts annex pages, 5 - 2 = 3, not the two annexes.
    EXPECT_EQ(text.ValueOf(u"PocetStran1"_s), u"5"_s);
    EXPECT_EQ(text.ValueOf(u"PrPocListu"_s), u"3"_s);
    const QString pr = ledger::UnescapeLineBreaks(text.ValueOf(u"PR"_s));
    const QStringList titles = pr.split(u"\r\n"_s);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0], u"1. příloha s údaji B. Oddílu"_s.leftJustified(128) + u"{K1}"_s);
    EXPECT_EQ(titles[1], u"2. příloha s údaji B. Oddílu"_s.leftJustified(128) + u"{K2}"_s);
    const QString data = ledger::UnescapeLineBreaks(text.ValueOf(u"PRData"_s));
    EXPECT_EQ(data.count(u"[NestedSections]"_s), 1);
    EXPECT_EQ(data.count(u"[/NestedSections]"_s), 1);
    EXPECT_TRUE(data.endsWith(u"[/{K2}]\r\n[/NestedSections]"_s));
    // The first annex's second page begins at its 21st row; the second
    // annex holds row 81 alone.
    EXPECT_TRUE(data.contains(u"Hodnota20=1000\r\nPorCStr2=4\r\nPocetStran2=5\r\nKod21=DE\r\nDIC21=061\r\n"_s));
    EXPECT_TRUE(data.contains(u"[{K2}]\r\n[FormHead]\r\nDefID=dz_05DPH5521_2_NST_PR\r\n"_s));
    EXPECT_TRUE(data.contains(u"PorCStr1=5\r\nPocetStran1=5\r\nKod1=DE\r\nDIC1=081\r\n"_s));
    // Row 40 of the first annex is row 80 of the list. No PorCStr3 follows it, unlike the page
    // number after row 20.
    EXPECT_TRUE(data.contains(u"DIC40=080\r\nKodPln40=0\r\nPocPln40=1\r\nHodnota40=1000\r\n[/{K1}]\r\n[{K2}]"_s));
}

TEST_P(EcSalesList, WithoutSuppliesToOtherMemberStatesThereIsNoList)
{
    Add(u"DE1"_s, u"1"_s, 100);
    Build();
    EXPECT_TRUE(m_list.IsEmpty());
    EXPECT_EQ(m_list.mtSHdet.StoredRecordCount(), 0);
    bool opened = false;
    // For an empty list the function returns false, reports by a message box under the given
    // caption and does not call the handler.
    EXPECT_FALSE(OpenEcSalesList(m_list, u"Průvodce zpracováním DPH"_s, [&](const QString&) { opened = true; }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(m_boxes.texts, QStringList({u"Za zpracovávané období není žádné souhrnné hlášení"_s}));
    EXPECT_EQ(m_boxes.captions, QStringList({u"Průvodce zpracováním DPH"_s}));

    Add(u"DE1"_s, u"410"_s, 100);
    Build();
    QString handed;
    EXPECT_TRUE(OpenEcSalesList(m_list, u"x"_s, [&](const QString& data) { handed = data; }));
    EXPECT_EQ(handed, m_list.Data());
}

}  // namespace
}  // namespace pelorn::forms_official
