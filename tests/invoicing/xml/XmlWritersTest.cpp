/*
 * Runs the invoice and order writers over a small database and checks the packs they save. SetUp
 * stores one invoice and one order and puts the header tables on them, because AddDocument writes
 * whatever row the header is on. Sources bundles the tables for a writer, ExpectedInvoice and
 * ExpectedOrder spell out the same documents by hand, and ExpectGolden compares both byte for byte
 * and validates them against the schema. Further tests read packs back, add documents visited in
 * different orders, compare two ways of reading lines, and let a document fail halfway. Values
 * stored in SetUp and values in the expected trees have to be changed together.
 */
#include "invoicing/xml/QXmlValues.h"
#include "invoicing/xml/SInvoiceXML.h"
#include "invoicing/xml/SOrderXML.h"
#include "invoicing/xml/XmlTestSupport.h"
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"

#include <QFile>

#include <map>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::invoicing::xml;
using namespace pelorn::invoicing::xml::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The small company of the warehouse tests with one issued invoice (type
// "F", made from an order, both VAT rates and a zero-rate base, three lines
// with Czech texts, a recipient other than the buyer), one issued order
// (its first line without a price-list item, its second with one), the
// company's register data and bank account, the banks register and the
// memo texts of the invoice.
class XmlWriters : public warehouse::test::WarehouseTest {
protected:
    // The rows go in first, then the open tables are refreshed, and the cursors are placed last.
    // Changing that order would leave the tables without the new rows or standing on another one.
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns just from that function, so it has
        // to be asked for here before its members are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general = OpenLocalGeneralDb();
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesG1(*m_general, {}, &failures)) << failures.join(u'\n').toStdString();
        // The bank register maps the code 0800 to the bank's name. Both documents carry just the
        // code, and Payment/BankName is expected to hold this text.
        m_general->exec(db::SqlBuilder::insert(m_general->requireTable(u"GBANKY.DB"_s), {u"Kod"_s, u"Nazev"_s},
                                               {u"0800"_s, u"Česká spořitelna, a.s."_s}));

        // These values reach the writers through the object, whose address Sources passes on.
        // OwnCompany lists the same ones for the expected packs.
        m_firma.SetNazev(u"Pelorn Obchod s.r.o."_s);
        m_firma.SetJmeno(u"Karel"_s);
        m_firma.SetPrijmeni(u"Dvořák"_s);
        m_firma.SetTitul(u"Ing."_s);
        m_firma.SetTelefon(u"+420 541 000 111"_s);
        m_firma.SetMobil(u"602 111 222"_s);
        m_firma.SetEmail(u"info@pelorn.test"_s);
        m_firma.SetOddeleni(u"Obchod"_s);
        m_firma.SetUlice(u"Masarykova"_s);
        m_firma.SetCisloPopisne(u"12"_s);
        m_firma.SetMisto(u"Brno"_s);
        m_firma.SetPSC(u"602 00"_s);
        m_firma.SetStat(u"CZ"_s);
        m_firma.SetICO(u"25512345"_s);
        m_firma.SetDIC(u"CZ25512345"_s);
        m_firma.SetPlatDPH(true);
        m_firma.SetWWW(u"www.pelorn.test"_s);
        // The register entry is stored through SetFirma rather than set on m_firma. It is expected
        // in the three Juridical elements, with the date written as "2001-05-02".
        SetFirma({u"RejstrikSoud"_s, u"RejstrikZnacka"_s, u"RejstrikDatum"_s},
                 {u"Krajský soud v Brně"_s, u"C 1234"_s, QDate(2001, 5, 2)});
        // The order has no bank fields of its own and is expected to carry this account, including
        // the bank's address as Payment/BankCity. The invoice brings its own account fields and no
        // bank address, so its BankCity stays empty.
        Insert(u"LFIRMAUC.DB"_s,
               {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"Hlavni"_s, u"IBAN"_s, u"SWIFT"_s, u"AdresaBanky"_s},
               {u"Běžný"_s, u"123456789"_s, u"0800"_s, true, u"CZ6508000000000123456789"_s, u"GIBACZPX"_s,
                u"Brno, Jánská 1"_s});
        // The keys 501 and 502 are what the invoice header below stores in TextNahoruKlic and
        // TextDoluKlic; the texts are expected as TextAbove and TextBelow.
        Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {501, u"Fakturujeme Vám dodávku podle objednávky."_s});
        // The line break is CR LF on purpose. An XML parser turns a literal CR LF into LF, so the
        // CR has to be written as a reference to come back, and the round-trip test expects it
        // back.
        Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {502, u"Děkujeme.\r\nZboží zůstává naším majetkem."_s});
        // Gives item A1 of warehouse 00001 the supplier's own number. It is expected as SuplierID
        // in the order's second row and not in the invoice's row for the same item.
        m_shared->exec(
            db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"ObjednCislo"_s}, {u"DOD-A1-77"_s})
                .where(db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s})));

        // The ten partner fields have the same names in both header tables. The value lists below
        // start with ten values in this order, because names and values are paired by position.
        const QStringList party = {u"Firma"_s,    u"FirmaNazev"_s, u"FirmaOddeleni"_s, u"FirmaJmeno"_s, u"FirmaUlice"_s,
                                   u"FirmaPSC"_s, u"FirmaMisto"_s, u"FirmaStat"_s,     u"FirmaICO"_s,   u"FirmaDIC"_s};
        // The amounts fit together: bases 100 + 300 + 50 = 450, VAT 19 + 27 = 46, sum 496, and
        // with the rounding of 0.4 the total is 496.4. A change to one of them must be carried
        // into the others and into ExpectedInvoice.
        Insert(u"SVFH.DB"_s,
               party + QStringList{u"DoklSRada"_s,     u"DoklSCislo"_s,    u"DokladS"_s,       u"Agenda"_s,
                                   u"TypDokladu"_s,    u"KdyVyhotUD"_s,    u"DatumSpl"_s,      u"DatumDPH"_s,
                                   u"VarSym"_s,        u"SpecSym"_s,       u"KonSym"_s,        u"Objednavka"_s,
                                   u"ZpusobUhrady"_s,  u"ZpusobDopravy"_s, u"Mena"_s,          u"BaUcet"_s,
                                   u"KodBanky"_s,      u"DodIBAN"_s,       u"DodSWIFT"_s,      u"DodZeme"_s,
                                   u"CenySDPH"_s,      u"SazbaDPHz"_s,     u"SazbaDPHs"_s,     u"ZaklDPHz"_s,
                                   u"DPHz"_s,          u"ZaklDPHs"_s,      u"DPHs"_s,          u"BezDane"_s,
                                   u"Zaokrouhleni"_s,  u"CelkemVlastni"_s, u"PocetPolozek"_s,  u"TextNahoruKlic"_s,
                                   u"TextDoluKlic"_s,  u"Prijemce"_s,      u"PrijemceNazev"_s, u"PrijemceOddele"_s,
                                   u"PrijemceJmeno"_s, u"PrijemceUlice"_s, u"PrijemcePSC"_s,   u"PrijemceMisto"_s,
                                   u"PrijemceStat"_s,  u"DPHZaokMist"_s},
               QVariantList{u"P1"_s, u"Alfa s.r.o."_s, u"Nákup"_s, u"Jan Novák"_s, u"Dlouhá 5"_s, u"602 00"_s,
                            u"Brno"_s, u"CZ"_s, u"12345678"_s, u"CZ12345678"_s} +
                   QVariantList{u"FV"_s,
                                u"2008001"_s,
                                u"FV2008001"_s,
                                u"VF"_s,
                                u"F"_s,
                                QDate(2008, 11, 19),
                                QDate(2008, 12, 3),
                                QDate(2008, 11, 19),
                                u"2008001"_s,
                                u"77"_s,
                                u"0008"_s,
                                u"OV15"_s,
                                u"B"_s,
                                u"Kurýr"_s,
                                u"CZK"_s,
                                u"123456789"_s,
                                u"0800"_s,
                                u"CZ6508000000000123456789"_s,
                                u"GIBACZPX"_s,
                                u"Česká republika"_s,
                                false,
                                19.0,
                                9.0,
                                100.0,
                                19.0,
                                300.0,
                                27.0,
                                50.0,
                                0.4,
                                496.4,
                                3,
                                501,
                                502,
                                u"P2"_s,
                                u"Beta"_s,
                                u"Sklad"_s,
                                u"Petr Svoboda"_s,
                                u"Krátká 1"_s,
                                u"779 00"_s,
                                u"Olomouc"_s,
                                u"CZ"_s,
                                -2});
        // The order lines below take the first ten names, up to JednCena, and add the last three
        // themselves; that leaves out ProcSlevy. Inserting a name among the first ten would shift
        // the values of both kinds of line.
        const QStringList lineFields = {u"DoklSRada"_s,     u"DoklSCislo"_s, u"Klic"_s,      u"Sklad"_s,
                                        u"PolozkaSkladu"_s, u"CarovyKod"_s,  u"Text"_s,      u"Mnozstvi"_s,
                                        u"Jednotka"_s,      u"JednCena"_s,   u"ProcSlevy"_s, u"ZakladDPH"_s,
                                        u"SazbaDPH"_s,      u"CelkemDPH"_s};
        // Two pieces at 100 less 50 % make the base of 100, and 19 % of it is 19.
        Insert(u"SVFP.DB"_s, lineFields + QStringList{u"RecyklPopl"_s},
               {u"FV"_s, u"2008001"_s, 1, u"00001"_s, u"A1"_s, u"8590001000011"_s, u"Šroub pozinkovaný M8"_s, 2.0,
                u"ks"_s, 100.0, 50.0, 100.0, 19.0, 19.0, 0.0});
        // Has no discount value at all; the expected row still shows "0.00", since the invoice
        // writes that price as a number. 3 × 100 = 300, with 9 % VAT of 27.
        Insert(u"SVFP.DB"_s, lineFields,
               {u"FV"_s, u"2008001"_s, 2, u"00001"_s, u"L3"_s, QVariant(), u"Montáž a doprava"_s, 3.0, u"hod"_s, 100.0,
                QVariant(), 300.0, 9.0, 27.0});
        // A line of text alone: without warehouse, item, bar code and unit, those elements are
        // missing from the expected row. Its rate of 0 makes up the untaxed base of 50.
        Insert(u"SVFP.DB"_s, lineFields,
               {u"FV"_s, u"2008001"_s, 3, QVariant(), QVariant(), QVariant(), u"Vratný obal – paleta"_s, 1.0,
                QVariant(), 50.0, QVariant(), 50.0, 0.0, 0.0});

        // Some values here differ from the invoice on purpose. VarSym is stored as 9999, but the
        // order's pack is expected without a variable symbol; the delivery method is null, so
        // GoodsTraffic is absent; and DatumDodani is what appears as the due date. The recipient's
        // department field is PrijemceOddeleni here and PrijemceOddele in the invoice table.
        Insert(u"SOBJH.DB"_s, party + QStringList{u"DoklSRada"_s,        u"DoklSCislo"_s,    u"DokladS"_s,
                                                  u"Agenda"_s,           u"TypDokladu"_s,    u"Datum"_s,
                                                  u"DatumDodani"_s,      u"Mena"_s,          u"ZpusobUhrady"_s,
                                                  u"ZpusobDopravy"_s,    u"CenySDPH"_s,      u"SazbaDPHz"_s,
                                                  u"SazbaDPHs"_s,        u"ZaklDPHz"_s,      u"DPHz"_s,
                                                  u"ZaklDPHs"_s,         u"DPHs"_s,          u"BezDane"_s,
                                                  u"CelkemVlastni"_s,    u"PocetPolozek"_s,  u"PrijemceNazev"_s,
                                                  u"PrijemceOddeleni"_s, u"PrijemceUlice"_s, u"PrijemcePSC"_s,
                                                  u"PrijemceMisto"_s,    u"PrijemceStat"_s,  u"VarSym"_s},
               QVariantList{u"P3"_s, u"Gama"_s, QVariant(), u"Eva Malá"_s, u"Polní 3"_s, u"760 01"_s, u"Zlín"_s,
                            u"CZ"_s, u"87654321"_s, u"CZ87654321"_s} +
                   QVariantList{u"OV"_s,
                                u"15"_s,
                                u"OV15"_s,
                                u"O"_s,
                                u"V"_s,
                                QDate(2008, 11, 10),
                                QDate(2008, 11, 17),
                                u"CZK"_s,
                                u"H"_s,
                                QVariant(),
                                false,
                                19.0,
                                9.0,
                                200.0,
                                38.0,
                                0.0,
                                0.0,
                                0.0,
                                238.0,
                                2,
                                u"Pelorn sklad"_s,
                                u"Příjem zboží"_s,
                                u"Skladová 9"_s,
                                u"602 00"_s,
                                u"Brno"_s,
                                u"CZ"_s,
                                u"9999"_s});
        // Free text without a price-list item: 10 × 10 = 100 with VAT of 19. The second line adds
        // 4 × 25 = 100 and 19, which gives the header's 200 and 38.
        Insert(u"SOBJP.DB"_s, lineFields.mid(0, 10) + QStringList{u"ZakladDPH"_s, u"SazbaDPH"_s, u"CelkemDPH"_s},
               {u"OV"_s, u"15"_s, 1, QVariant(), QVariant(), QVariant(), u"Kancelářský papír A4"_s, 10.0, u"bal"_s,
                10.0, 100.0, 19.0, 19.0});
        Insert(u"SOBJP.DB"_s, lineFields.mid(0, 10) + QStringList{u"ZakladDPH"_s, u"SazbaDPH"_s, u"CelkemDPH"_s},
               {u"OV"_s, u"15"_s, 2, u"00001"_s, u"A1"_s, u"8590001000011"_s, u"Šroub"_s, 4.0, u"ks"_s, 25.0, 100.0,
                19.0, 19.0});

        // A table that the base fixture left open is refreshed to show the rows just inserted; a
        // closed one is opened. The casts give the list one element type, as the tables are of
        // different classes.
        for (dataset::TTable* t :
             {static_cast<dataset::TTable*>(&m_sklad->taVydaneFaktH),
              static_cast<dataset::TTable*>(&m_sklad->taVydaneFaktP), static_cast<dataset::TTable*>(&m_sklad->taObjH),
              static_cast<dataset::TTable*>(&m_sklad->taObjP)})
            t->Active() ? t->Refresh() : t->Open();
        for (dataset::TTable* t :
             {static_cast<dataset::TTable*>(&m_ledger->taFirmaUct), static_cast<dataset::TTable*>(&m_ledger->taFirma)})
            t->Active() ? t->Refresh() : t->Open();
        // Puts the account table on its first row, so that the tests start from a known account.
        m_ledger->taFirmaUct.First();
        // The header cursors are placed last, after the refreshes. Each test starts on these two
        // documents, and a failed search ends the test before a wrong row is written.
        ASSERT_TRUE(m_sklad->taVydaneFaktH.Locate(u"DokladS"_s, u"FV2008001"_s));
        ASSERT_TRUE(m_sklad->taObjH.Locate(u"DokladS"_s, u"OV15"_s));
    }

    void TearDown() override
    {
        // Closes the general database before the base class cleans up, the reverse of the order in
        // SetUp. After an early return from SetUp the pointer is null and nothing happens.
        m_general.reset();
        WarehouseTest::TearDown();
    }

    // Each call builds a new value, so a test can replace a member, such as BankName or
    // LineCalcInputs, without an effect on other writers. The database and the company stay owned
    // by the fixture, which outlives the writers in the test bodies.
    TXmlWriterSources Sources(bool invoice)
    {
        // The cast brings both branches of the conditional to the common base class; without it
        // they would be two unrelated table types.
        dataset::TDataSet& header = invoice ? static_cast<dataset::TDataSet&>(m_sklad->taVydaneFaktH) : m_sklad->taObjH;
        dataset::TDataSet& lines = invoice ? static_cast<dataset::TDataSet&>(m_sklad->taVydaneFaktP) : m_sklad->taObjP;
        TXmlWriterSources s =
            XmlWriterSourcesOf(header, lines, *m_ledger, &m_firma, *m_lsys, *m_shared, m_general.get());
        // Expected as Issue/IssuePerson in both documents; neither header stores a name for it.
        s.UserName = u"Jana Účetní"_s;
        return s;
    }

    // A file that cannot be opened gives empty bytes, which ExpectGolden then reports as a
    // difference in size.
    QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TNode Pack(std::vector<TNode> documents)
    {
        // The vendor and version are taken from the program's own parameters, so the expectation
        // holds for any version. Without a parameter object the version is empty.
        return ExpectedPack(data::TBoPrgParam::VendorName(), u"Pelorn 2008 - ekonomický software"_s,
                            data::PrgParam ? data::PrgParam->VersionText3() : QString(), std::move(documents));
    }

    // The own company as Part of the pack: Suplier of an invoice, Buyer of an order.
    static void OwnCompany(TValues& v, const QString& party)
    {
        // Paths are relative to the party, so one table serves the invoice's Suplier and the
        // order's Buyer. The street and the house number are separate elements here.
        const std::pair<const char*, const char*> values[] = {
            {"Person/FirstName", "Karel"},
            {"Person/LastName", "Dvořák"},
            {"Person/Title", "Ing."},
            {"Person/Phone", "+420 541 000 111"},
            {"Person/Mobile", "602 111 222"},
            {"Person/Email", "info@pelorn.test"},
            {"Address/Department", "Obchod"},
            {"Address/Street", "Masarykova"},
            {"Address/StreetNo", "12"},
            {"Address/City", "Brno"},
            {"Address/PostalCode", "602 00"},
            {"Address/State", "CZ"},
            {"Company/Company", "Pelorn Obchod s.r.o."},
            {"Company/CompanyRegistrationNo", "25512345"},
            {"Company/CompanyTaxRegistrationNo", "CZ25512345"},
            {"Company/VATPayer", "true"},
            {"Company/Url", "www.pelorn.test"},
            {"Company/JuridicalCourt", "Krajský soud v Brně"},
            {"Company/JuridicalMark", "C 1234"},
            {"Company/JuridicalRegistrationDate", "2001-05-02"},
        };
        // The paths are plain ASCII, while the values hold Czech letters and have to be decoded as
        // UTF-8. An entry already present under the same path would be replaced.
        for (const auto& [path, value] : values)
            v.insert(party + u'/' + QString::fromLatin1(path), QString::fromUtf8(value));
    }

    TNode ExpectedInvoice()
    {
        // Just elements with a value are listed; ExpectedDocument treats a missing path as an
        // empty text and decides whether the element is written empty or dropped. Numbers are
        // given as the finished texts with two decimals, so that formatting is checked as well.
        TValues v = {
            {u"DocumentHeader/DocumentID"_s, u"2008001"_s},
            {u"DocumentHeader/TypeOfDocument"_s, u"Invoice"_s},
            {u"DocumentHeader/DocumentCaption"_s, u"FAKTURA - daňový doklad"_s},
            {u"DocumentHeader/RelatedDocumentID"_s, u"OV15"_s},
            {u"DocumentHeader/RelatedDocumentType"_s, u"Order"_s},
            // the partner, as Buyer
            {u"Buyer/Person/LastName"_s, u"Jan Novák"_s},
            {u"Buyer/Address/Department"_s, u"Nákup"_s},
            {u"Buyer/Address/Street"_s, u"Dlouhá 5"_s},
            {u"Buyer/Address/City"_s, u"Brno"_s},
            {u"Buyer/Address/PostalCode"_s, u"602 00"_s},
            {u"Buyer/Address/State"_s, u"CZ"_s},
            {u"Buyer/Company/Company"_s, u"Alfa s.r.o."_s},
            {u"Buyer/Company/CompanyRegistrationNo"_s, u"12345678"_s},
            {u"Buyer/Company/CompanyTaxRegistrationNo"_s, u"CZ12345678"_s},
            // the recipient
            {u"DeliveryTo/Person/LastName"_s, u"Petr Svoboda"_s},
            {u"DeliveryTo/Address/AddressLine"_s, u"Beta"_s},
            {u"DeliveryTo/Address/Department"_s, u"Sklad"_s},
            {u"DeliveryTo/Address/Street"_s, u"Krátká 1"_s},
            {u"DeliveryTo/Address/City"_s, u"Olomouc"_s},
            {u"DeliveryTo/Address/PostalCode"_s, u"779 00"_s},
            {u"DeliveryTo/Address/State"_s, u"CZ"_s},
            {u"Issue/IssuePerson"_s, u"Jana Účetní"_s},
            {u"Issue/IssueDate"_s, u"2008-11-19T00:00:00.00"_s},
            {u"Payment/PaymentType"_s, u"BankTransfer"_s},
            {u"Payment/GoodsTraffic"_s, u"Kurýr"_s},
            {u"Payment/DueDate"_s, u"2008-12-03"_s},
            {u"Payment/CurrencyCode"_s, u"CZK"_s},
            {u"Payment/BankAccount"_s, u"123456789"_s},
            {u"Payment/BankCode"_s, u"0800"_s},
            {u"Payment/IBAN"_s, u"CZ6508000000000123456789"_s},
            {u"Payment/Swift"_s, u"GIBACZPX"_s},
            {u"Payment/SpecSymbol"_s, u"77"_s},
            {u"Payment/VariableSymbol"_s, u"2008001"_s},
            {u"Payment/ConstantSymbol"_s, u"0008"_s},
            {u"Payment/BankName"_s, u"Česká spořitelna, a.s."_s},
            {u"Payment/BankCountry"_s, u"Česká republika"_s},
            {u"VatInfo/VatDate"_s, u"2008-11-19"_s},
            {u"VatInfo/TaxVoucher"_s, u"true"_s},
            {u"VatInfo/VatSource"_s, u"TaxableValue"_s},
            {u"VATTableRow1/VATRate"_s, u"19.00"_s},
            {u"VATTableRow1/VATRateCaption"_s, u"19%"_s},
            {u"VATTableRow1/TotalTaxableAtRate"_s, u"100.00"_s},
            {u"VATTableRow1/VATAtRate"_s, u"19.00"_s},
            {u"VATTableRow1/TotalWithVAT"_s, u"119.00"_s},
            {u"VATTableRow2/VATRate"_s, u"9.00"_s},
            {u"VATTableRow2/VATRateCaption"_s, u"9%"_s},
            {u"VATTableRow2/TotalTaxableAtRate"_s, u"300.00"_s},
            {u"VATTableRow2/VATAtRate"_s, u"27.00"_s},
            {u"VATTableRow2/TotalWithVAT"_s, u"327.00"_s},
            {u"VATTableRow3/VATRate"_s, u"0.00"_s},
            {u"VATTableRow3/VATRateCaption"_s, u"--"_s},
            {u"VATTableRow3/TotalTaxableAtRate"_s, u"50.00"_s},
            {u"VATTableRow3/VATAtRate"_s, u"0.00"_s},
            {u"VATTableRow3/TotalWithVAT"_s, u"50.00"_s},
            {u"DocumentTotals/NumberOfLines"_s, u"3"_s},
            {u"DocumentTotals/NumberOfVATRates"_s, u"3"_s},
            {u"DocumentTotals/TaxableTotal"_s, u"450.00"_s},
            {u"DocumentTotals/VatTotal"_s, u"46.00"_s},
            {u"DocumentTotals/NetTotal"_s, u"496.00"_s},
            {u"DocumentTotals/AdvancePaymentTotal"_s, u"0.00"_s},
            {u"DocumentTotals/NetPaymentTotal"_s, u"496.00"_s},
            {u"DocumentTotals/NetPaymentTotalRounding"_s, u"0.40"_s},
            {u"DocumentTotals/NetPaymentTotalRounded"_s, u"496.40"_s},
            {u"TextAbove"_s, u"Fakturujeme Vám dodávku podle objednávky."_s},
            {u"TextBelow"_s, u"Děkujeme.\r\nZboží zůstává naším majetkem."_s},
        };
        // The company issues the invoice and is therefore the supplier; the partner in the header
        // is the buyer.
        OwnCompany(v, u"Suplier"_s);
        // The invoice's four optional prices are numbers: always written.
        const std::vector<TValues> rows = {
            {{u"WareHouse"_s, u"00001"_s},
             {u"ItemID"_s, u"A1"_s},
             {u"BarCode"_s, u"8590001000011"_s},
             {u"LineText"_s, u"Šroub pozinkovaný M8"_s},
             {u"Quantity"_s, u"2.00"_s},
             {u"UnitOfMeasure"_s, u"ks"_s},
             {u"UnitPrice"_s, u"100.00"_s},
             {u"UnitRecyklationPrice"_s, u"0.00"_s},
             {u"UnitAuthorPrice"_s, u"0.00"_s},
             {u"Discount"_s, u"50.00"_s},
             {u"UnitPriceAfterDiscount"_s, u"100.00"_s},
             {u"LineNet"_s, u"100.00"_s},
             {u"LineVATRate"_s, u"19.00"_s},
             {u"LineVAT"_s, u"19.00"_s}},
            {{u"WareHouse"_s, u"00001"_s},
             {u"ItemID"_s, u"L3"_s},
             {u"LineText"_s, u"Montáž a doprava"_s},
             {u"Quantity"_s, u"3.00"_s},
             {u"UnitOfMeasure"_s, u"hod"_s},
             {u"UnitPrice"_s, u"100.00"_s},
             {u"UnitRecyklationPrice"_s, u"0.00"_s},
             {u"UnitAuthorPrice"_s, u"0.00"_s},
             {u"Discount"_s, u"0.00"_s},
             {u"UnitPriceAfterDiscount"_s, u"300.00"_s},
             {u"LineNet"_s, u"300.00"_s},
             {u"LineVATRate"_s, u"9.00"_s},
             {u"LineVAT"_s, u"27.00"_s}},
            {{u"LineText"_s, u"Vratný obal – paleta"_s},
             {u"Quantity"_s, u"1.00"_s},
             {u"UnitPrice"_s, u"50.00"_s},
             {u"UnitRecyklationPrice"_s, u"0.00"_s},
             {u"UnitAuthorPrice"_s, u"0.00"_s},
             {u"Discount"_s, u"0.00"_s},
             {u"UnitPriceAfterDiscount"_s, u"50.00"_s},
             {u"LineNet"_s, u"50.00"_s},
             {u"LineVATRate"_s, u"0.00"_s},
             {u"LineVAT"_s, u"0.00"_s}},
        };
        // Despite its name, UnitPriceAfterDiscount holds the total of the line after the discount:
        // 2 × 100 less 50 % is 100 in the first row, and 3 × 100 without a discount is 300 in the
        // second.
        return ExpectedDocument(v, rows);
    }

    TNode ExpectedOrder()
    {
        // All three VAT rows are expected even though the order uses just the 19 % rate; the
        // others appear with zero amounts. NumberOfVATRates counts the rates in use and is 1 here,
        // against 3 for the invoice.
        TValues v = {
            {u"DocumentHeader/DocumentID"_s, u"15"_s},
            {u"DocumentHeader/TypeOfDocument"_s, u"Order"_s},
            {u"DocumentHeader/DocumentCaption"_s, u"Objednávka"_s},
            // the partner, as Suplier
            {u"Suplier/Person/LastName"_s, u"Eva Malá"_s},
            {u"Suplier/Address/Street"_s, u"Polní 3"_s},
            {u"Suplier/Address/City"_s, u"Zlín"_s},
            {u"Suplier/Address/PostalCode"_s, u"760 01"_s},
            {u"Suplier/Address/State"_s, u"CZ"_s},
            {u"Suplier/Company/Company"_s, u"Gama"_s},
            {u"Suplier/Company/CompanyRegistrationNo"_s, u"87654321"_s},
            {u"Suplier/Company/CompanyTaxRegistrationNo"_s, u"CZ87654321"_s},
            {u"DeliveryTo/Address/AddressLine"_s, u"Pelorn sklad"_s},
            {u"DeliveryTo/Address/Department"_s, u"Příjem zboží"_s},
            {u"DeliveryTo/Address/Street"_s, u"Skladová 9"_s},
            {u"DeliveryTo/Address/City"_s, u"Brno"_s},
            {u"DeliveryTo/Address/PostalCode"_s, u"602 00"_s},
            {u"DeliveryTo/Address/State"_s, u"CZ"_s},
            {u"Issue/IssuePerson"_s, u"Jana Účetní"_s},
            {u"Issue/IssueDate"_s, u"2008-11-10T00:00:00.00"_s},
            {u"Payment/PaymentType"_s, u"Cash"_s},
            {u"Payment/DueDate"_s, u"2008-11-17"_s},
            {u"Payment/CurrencyCode"_s, u"CZK"_s},
            // the company's bank account
            {u"Payment/BankAccount"_s, u"123456789"_s},
            {u"Payment/BankCode"_s, u"0800"_s},
            {u"Payment/IBAN"_s, u"CZ6508000000000123456789"_s},
            {u"Payment/Swift"_s, u"GIBACZPX"_s},
            {u"Payment/BankName"_s, u"Česká spořitelna, a.s."_s},
            {u"Payment/BankCity"_s, u"Brno, Jánská 1"_s},
            {u"Payment/BankCountry"_s, u"CZ"_s},
            {u"VatInfo/VatDate"_s, u"2008-11-10"_s},
            {u"VatInfo/TaxVoucher"_s, u"false"_s},
            {u"VatInfo/VatSource"_s, u"TaxableValue"_s},
            {u"VATTableRow1/VATRate"_s, u"19.00"_s},
            {u"VATTableRow1/VATRateCaption"_s, u"19%"_s},
            {u"VATTableRow1/TotalTaxableAtRate"_s, u"200.00"_s},
            {u"VATTableRow1/VATAtRate"_s, u"38.00"_s},
            {u"VATTableRow1/TotalWithVAT"_s, u"238.00"_s},
            {u"VATTableRow2/VATRate"_s, u"9.00"_s},
            {u"VATTableRow2/VATRateCaption"_s, u"9%"_s},
            {u"VATTableRow2/TotalTaxableAtRate"_s, u"0.00"_s},
            {u"VATTableRow2/VATAtRate"_s, u"0.00"_s},
            {u"VATTableRow2/TotalWithVAT"_s, u"0.00"_s},
            {u"VATTableRow3/VATRate"_s, u"0.00"_s},
            {u"VATTableRow3/VATRateCaption"_s, u"--"_s},
            {u"VATTableRow3/TotalTaxableAtRate"_s, u"0.00"_s},
            {u"VATTableRow3/VATAtRate"_s, u"0.00"_s},
            {u"VATTableRow3/TotalWithVAT"_s, u"0.00"_s},
            {u"DocumentTotals/NumberOfLines"_s, u"2"_s},
            {u"DocumentTotals/NumberOfVATRates"_s, u"1"_s},
            {u"DocumentTotals/TaxableTotal"_s, u"200.00"_s},
            {u"DocumentTotals/VatTotal"_s, u"38.00"_s},
            {u"DocumentTotals/NetTotal"_s, u"238.00"_s},
            {u"DocumentTotals/AdvancePaymentTotal"_s, u"0.00"_s},
            {u"DocumentTotals/NetPaymentTotal"_s, u"238.00"_s},
            {u"DocumentTotals/NetPaymentTotalRounding"_s, u"0.00"_s},
            {u"DocumentTotals/NetPaymentTotalRounded"_s, u"238.00"_s},
        };
        // The parties are swapped compared with the invoice: the company orders, so it is the
        // buyer, and the partner is the supplier.
        OwnCompany(v, u"Buyer"_s);
        // Unlike the invoice's rows, these have no recycling, author, discount or discounted
        // price, so those elements must be missing rather than "0.00". The first row also lacks
        // the item's identifiers, SuplierID among them.
        const std::vector<TValues> rows = {
            {{u"LineText"_s, u"Kancelářský papír A4"_s},
             {u"Quantity"_s, u"10.00"_s},
             {u"UnitOfMeasure"_s, u"bal"_s},
             {u"UnitPrice"_s, u"10.00"_s},
             {u"LineNet"_s, u"100.00"_s},
             {u"LineVATRate"_s, u"19.00"_s},
             {u"LineVAT"_s, u"19.00"_s}},
            {{u"WareHouse"_s, u"00001"_s},
             {u"ItemID"_s, u"A1"_s},
             {u"BarCode"_s, u"8590001000011"_s},
             {u"SuplierID"_s, u"DOD-A1-77"_s},
             {u"LineText"_s, u"Šroub"_s},
             {u"Quantity"_s, u"4.00"_s},
             {u"UnitOfMeasure"_s, u"ks"_s},
             {u"UnitPrice"_s, u"25.00"_s},
             {u"LineNet"_s, u"100.00"_s},
             {u"LineVATRate"_s, u"19.00"_s},
             {u"LineVAT"_s, u"19.00"_s}},
        };
        return ExpectedDocument(v, rows);
    }

    // The golden file and the written one are the same bytes and both pass the schema.
    void ExpectGolden(const QString& name, const TNode& pack, const QString& written)
    {
        // The expected pack is written to disk as well, because xmllint works on files. Note that
        // the last parameter is the path of the written pack, not its content.
        const QString golden = WriteFile(m_dir.path(), name, PackBytes(pack));
        const QByteArray expected = Read(golden), actual = Read(written);
        // Finds the first byte that differs, or the end of the shorter pack. A long pack would be
        // unreadable as a whole in the report, so the position is used to cut out the part around
        // the difference.
        qsizetype at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
            ++at;
        // Needed beside the comparison of the position: if the written pack began with all the
        // expected bytes and then went on, the position alone would pass.
        EXPECT_EQ(actual.size(), expected.size());
        // Shows up to 200 bytes before the difference and 200 from it on. For a difference at byte
        // 1000 that is 800 to 1199; for one at byte 50 the cut starts at 0.
        EXPECT_EQ(at, expected.size()) << "written: " << actual.mid(std::max<qsizetype>(0, at - 200), 400).toStdString()
                                       << "\nexpected: "
                                       << expected.mid(std::max<qsizetype>(0, at - 200), 400).toStdString();
        const QString schema = SchemaFile(m_dir.path());
        // The expected pack is validated too, so an expectation that breaks the schema shows up as
        // such and is not taken for an error of the writer.
        EXPECT_EQ(XmllintErrors(schema, golden), QString());
        EXPECT_EQ(XmllintErrors(schema, written), QString());
    }

    // A member and not a local, because Sources passes its address to writers that are used after
    // Sources has returned.
    data::TBoFirma m_firma{nullptr};
    // Null until SetUp has opened the database; Sources passes on the bare pointer and ownership
    // stays here.
    std::unique_ptr<db::Database> m_general;
};

TEST_P(XmlWriters, InvoiceFromAnOrderWithBothRatesAndAZeroBase)
{
    // The writer is created first and the document is added from the row SetUp chose, FV2008001.
    // Nothing is on disk before SaveToFile.
    auto writer = TInvoiceXMLWriter::Create(Sources(true));
    writer->AddDocument();
    const QString path = m_dir.filePath(u"Faktura.xml"_s);
    writer->SaveToFile(path);
    ExpectGolden(u"faktura-golden.xml"_s, Pack({ExpectedInvoice()}), path);
}

TEST_P(XmlWriters, OrderWithAndWithoutAPriceListItem)
{
    // The two order lines cover both cases of the supplier's number: without an item there is
    // nothing to look up, with item A1 the number comes from the price list.
    auto writer = TOrderXMLWriter::Create(Sources(false));
    writer->AddDocument();
    const QString path = m_dir.filePath(u"Objednavka.xml"_s);
    writer->SaveToFile(path);
    ExpectGolden(u"objednavka-golden.xml"_s, Pack({ExpectedOrder()}), path);
}

// An invoice and an order in one pack (both writers append to the pack of
// the first: the pack is one object, the documents come in the order added).
TEST_P(XmlWriters, PackOfAnInvoiceAndAnOrderRoundTrips)
{
    auto invoices = TInvoiceXMLWriter::Create(Sources(true));
    invoices->AddDocument();
    const QString invoicePath = m_dir.filePath(u"Faktura.xml"_s);
    invoices->SaveToFile(invoicePath);
    auto orders = TOrderXMLWriter::Create(Sources(false));
    orders->AddDocument();
    const QString orderPath = m_dir.filePath(u"Objednavka.xml"_s);
    orders->SaveToFile(orderPath);
    // The two packs' documents joined, as a partner's program sends them.
    const QByteArray invoiceBytes = Read(invoicePath), orderBytes = Read(orderPath);
    // Both searches for the end stop before the CR LF in front of the closing tag, and the search
    // for the start includes the CR LF in front of the document. The cut piece thus fits between
    // the invoice and the closing tag without an extra or a missing line break.
    const qsizetype invoiceEnd = invoiceBytes.indexOf("\r\n  </DOCUMENTS>");
    // The closing bracket matters: it keeps the search from matching DocumentHeader,
    // DocumentTotals and other names that begin the same way.
    const qsizetype orderStart = orderBytes.indexOf("\r\n    <Document>");
    const qsizetype orderEnd = orderBytes.indexOf("\r\n  </DOCUMENTS>");
    // A search without a match gives -1, which would cut the bytes at a wrong place; the test
    // stops here instead.
    ASSERT_GT(invoiceEnd, 0);
    ASSERT_GT(orderStart, 0);
    // The header and the tail come from the invoice's pack, and the order contributes its Document
    // element alone.
    const QString both = WriteFile(m_dir.path(), u"oba.xml"_s,
                                   invoiceBytes.left(invoiceEnd) + orderBytes.mid(orderStart, orderEnd - orderStart) +
                                       invoiceBytes.mid(invoiceEnd));
    // The joined file must equal an expected pack built with both documents at once, which checks
    // the cutting before anything is read from it.
    ExpectGolden(u"oba-golden.xml"_s, Pack({ExpectedInvoice(), ExpectedOrder()}), both);

    // Either class can open the mixed pack. The listing is not limited to the reader's own kind of
    // document, so the invoice reader has to list the order as well.
    const auto invoiceReader = TInvoiceXMLWriter::CreateFromFile(both);
    const auto orderReader = TOrderXMLWriter::CreateFromFile(both);
    QList<TDocumentEntry> list;
    invoiceReader->ListDocuments(list);
    ASSERT_EQ(list.size(), 2);
    // The caption joins the kind of document and its number without the series: "2008001", not
    // "FV2008001".
    EXPECT_EQ(list[0].Caption, u"Faktura : 2008001"_s);
    EXPECT_EQ(list[1].Caption, u"Objednávka : 15"_s);
    QString vendor, product, version;
    invoiceReader->ReadSourceInfo(vendor, product, version);
    EXPECT_EQ(vendor, data::TBoPrgParam::VendorName());
    EXPECT_EQ(product, u"Pelorn 2008 - ekonomický software"_s);

    const TInvoiceXmlHeader h = invoiceReader->ReadInvoiceHeader(list[0].Document);
    EXPECT_EQ(h.DocumentID, u"2008001"_s);
    // For the invoice's supplier the street is read without the house number, in contrast to the
    // order's buyer below.
    EXPECT_EQ(QStringList({h.Supplier.FirstName, h.Supplier.LastName, h.Supplier.Department, h.Supplier.Street,
                           h.Supplier.City, h.Supplier.PostalCode, h.Supplier.State, h.Supplier.Company,
                           h.Supplier.CompanyRegistrationNo, h.Supplier.CompanyTaxRegistrationNo, h.Supplier.VATPayer}),
              QStringList({u"Karel"_s, u"Dvořák"_s, u"Obchod"_s, u"Masarykova"_s, u"Brno"_s, u"602 00"_s, u"CZ"_s,
                           u"Pelorn Obchod s.r.o."_s, u"25512345"_s, u"CZ25512345"_s, u"true"_s}));
    // BankCity is empty, as the invoice stores no bank address; it must not be filled from the
    // company's account.
    EXPECT_EQ(QStringList({h.BankAccount, h.BankCode, h.IBAN, h.Swift, h.VariableSymbol, h.SpecSymbol, h.ConstantSymbol,
                           h.BankName, h.BankCity, h.IssuePerson, h.CurrencyCode}),
              QStringList({u"123456789"_s, u"0800"_s, u"CZ6508000000000123456789"_s, u"GIBACZPX"_s, u"2008001"_s,
                           u"77"_s, u"0008"_s, u"Česká spořitelna, a.s."_s, QString(), u"Jana Účetní"_s, u"CZK"_s}));
    EXPECT_EQ(h.TextAbove, u"Fakturujeme Vám dodávku podle objednávky."_s);
    EXPECT_EQ(h.TextBelow, u"Děkujeme.\r\nZboží zůstává naším majetkem."_s);
    // Midnight in local time, since the written text has no offset.
    EXPECT_EQ(h.IssueDate, QDateTime(QDate(2008, 11, 19), QTime(0, 0)));
    EXPECT_EQ(h.DueDate, QDate(2008, 12, 3));
    // Follows from CenySDPH being false in the header, which is written as VatSource
    // "TaxableValue".
    EXPECT_TRUE(h.PricesWithoutVat);
    // Each line gives rate, base, VAT and total in the order of the three VAT rows: 100 + 19 =
    // 119, 300 + 27 = 327 and 50 + 0 = 50.
    const double groups[3][4] = {{19, 100, 19, 119}, {9, 300, 27, 327}, {0, 50, 0, 50}};
    for (int g = 0; g < 3; ++g) {
        EXPECT_DOUBLE_EQ(h.Vat[g].Rate, groups[g][0]) << g;
        EXPECT_DOUBLE_EQ(h.Vat[g].Taxable, groups[g][1]) << g;
        EXPECT_DOUBLE_EQ(h.Vat[g].Vat, groups[g][2]) << g;
        EXPECT_DOUBLE_EQ(h.Vat[g].Total, groups[g][3]) << g;
    }
    // Compared exactly and not with a tolerance: "0.40" and "496.40" have to be read as the same
    // doubles the literals 0.4 and 496.4 give.
    EXPECT_EQ(std::vector<double>({h.TaxableTotal, h.VatTotal, h.NetTotal, h.AdvancePaymentTotal, h.NetPaymentTotal,
                                   h.NetPaymentTotalRounding, h.NetPaymentTotalRounded}),
              std::vector<double>({450, 46, 496, 0, 496, 0.4, 496.4}));
    EXPECT_EQ(h.NumberOfLines, 3);
    EXPECT_EQ(h.NumberOfVATRates, 3);

    std::vector<TDocumentRow> rows;
    invoiceReader->ReadRows(list[0].Document, rows);
    ASSERT_EQ(rows.size(), 3u);
    const TDocumentRow& r = rows[0];
    EXPECT_EQ(QStringList({r.WareHouse, r.ItemID, r.BarCode, r.SuplierID, r.LineText, r.UnitOfMeasure}),
              QStringList({u"00001"_s, u"A1"_s, u"8590001000011"_s, QString(), u"Šroub pozinkovaný M8"_s, u"ks"_s}));
    // The values in order are the quantity, four prices or rates per unit, the discounted total of
    // the line, then base, rate and VAT; 100 appears three times, so the order matters when one
    // changes.
    EXPECT_EQ(std::vector<double>({r.Quantity, r.UnitPrice, r.UnitRecyklationPrice, r.UnitAuthorPrice, r.Discount,
                                   r.UnitPriceAfterDiscount, r.LineNet, r.LineVATRate, r.LineVAT}),
              std::vector<double>({2, 100, 0, 0, 50, 100, 100, 19, 19}));
    EXPECT_EQ(rows[2].LineText, u"Vratný obal – paleta"_s);

    // The element was listed by invoiceReader; orderReader reads it without a listing of its own.
    const TOrderXmlHeader o = orderReader->ReadOrderHeader(list[1].Document);
    EXPECT_EQ(o.DocumentID, u"15"_s);
    // Here the street and the house number are expected joined by a space, although the pack holds
    // them as two elements.
    EXPECT_EQ(QStringList({o.Buyer.FirstName, o.Buyer.LastName, o.Buyer.Department, o.Buyer.Street, o.Buyer.City,
                           o.Buyer.Company, o.Buyer.CompanyRegistrationNo, o.Buyer.VATPayer}),
              QStringList({u"Karel"_s, u"Dvořák"_s, u"Obchod"_s, u"Masarykova 12"_s, u"Brno"_s,
                           u"Pelorn Obchod s.r.o."_s, u"25512345"_s, u"true"_s}));
    EXPECT_EQ(QStringList({o.Delivery.LastName, o.Delivery.Department, o.Delivery.Street, o.Delivery.City,
                           o.Delivery.PostalCode, o.Delivery.State, o.Delivery.AddressLine}),
              QStringList(
                  {QString(), u"Příjem zboží"_s, u"Skladová 9"_s, u"Brno"_s, u"602 00"_s, u"CZ"_s, u"Pelorn sklad"_s}));
    // The header keeps the word from the pack, "Cash"; turning it into the stored letter "H" is a
    // separate step with XmlToPaymentType. The empty last value confirms that the stored VarSym
    // was not written.
    EXPECT_EQ(QStringList({o.PaymentType, XmlToPaymentType(o.PaymentType), o.GoodsTraffic, o.BankAccount, o.BankCode,
                           o.IBAN, o.Swift, o.IssuePerson, o.VariableSymbol}),
              QStringList({u"Cash"_s, u"H"_s, QString(), u"123456789"_s, u"0800"_s, u"CZ6508000000000123456789"_s,
                           u"GIBACZPX"_s, u"Jana Účetní"_s, QString()}));
    EXPECT_EQ(o.IssueDate, QDateTime(QDate(2008, 11, 10), QTime(0, 0)));
    // This is the order's delivery date, which the pack carries as Payment/DueDate.
    EXPECT_EQ(o.DueDate, QDate(2008, 11, 17));
    EXPECT_TRUE(o.PricesWithoutVat);
    // The vector still holds the invoice's three rows; emptying it makes the count below
    // independent of whether ReadRows appends or replaces.
    rows.clear();
    orderReader->ReadRows(list[1].Document, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].SuplierID, QString());
    EXPECT_EQ(rows[1].SuplierID, u"DOD-A1-77"_s);
    // The order's rows have no Discount element, so the value is read as 0.
    EXPECT_EQ(std::vector<double>({rows[1].Quantity, rows[1].UnitPrice, rows[1].LineNet, rows[1].LineVATRate,
                                   rows[1].LineVAT, rows[1].Discount}),
              std::vector<double>({4, 25, 100, 19, 19, 0}));
}

// Each document's lines come from the writer's own query of the line table:
// walking the headers with their controls disabled (so that the line table
// does not follow) still gives every invoice its own lines, and the line
// table stays on its row.
TEST_P(XmlWriters, EachInvoiceGetsItsOwnLinesWhileTheLineTableStays)
{
    // The second invoice agrees with its lines below: bases 150 + 100 = 250, VAT 28.5 + 19 = 47.5,
    // total 297.5. It has no partner, which plays no part in this test.
    Insert(u"SVFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"TypDokladu"_s, u"KdyVyhotUD"_s, u"DatumDPH"_s,
            u"Mena"_s, u"CenySDPH"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"CelkemVlastni"_s,
            u"PocetPolozek"_s, u"DPHZaokMist"_s},
           {u"FV"_s, u"2008002"_s, u"FV2008002"_s, u"VF"_s, u"F"_s, QDate(2008, 11, 20), QDate(2008, 11, 20), u"CZK"_s,
            false, 19.0, 9.0, 250.0, 47.5, 297.5, 2, -2});
    const QStringList lineFields = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,      u"Text"_s,     u"Mnozstvi"_s,
                                    u"JednCena"_s,  u"ProcSlevy"_s,  u"ZakladDPH"_s, u"SazbaDPH"_s, u"CelkemDPH"_s};
    // Stored in the reverse order of their keys: the lines come in key order.
    Insert(u"SVFP.DB"_s, lineFields, {u"FV"_s, u"2008002"_s, 5, u"Kladivo"_s, 1.0, 200.0, 25.0, 150.0, 19.0, 28.5});
    Insert(u"SVFP.DB"_s, lineFields,
           {u"FV"_s, u"2008002"_s, 4, u"Hřebíky"_s, 10.0, 10.0, QVariant(), 100.0, 19.0, 19.0});
    dataset::TTable& header = m_sklad->taVydaneFaktH;
    dataset::TTable& lines = m_sklad->taVydaneFaktP;
    // The header table is already open and needs the refresh before the new invoice can be found
    // in it.
    header.Refresh();
    ASSERT_TRUE(header.Locate(u"DokladS"_s, u"FV2008001"_s));
    // Puts the line table on the last line of the first invoice. That row is the mark checked
    // again after both documents have been added.
    lines.Last();
    ASSERT_EQ(lines.FieldByName(u"Klic"_s)->AsInteger(), 3);

    auto writer = TInvoiceXMLWriter::Create(Sources(true));
    // From here on a move in the header no longer carries the line table along. A writer that took
    // its lines from that table would give the second document the lines of the first.
    header.DisableControls();
    writer->AddDocument();
    ASSERT_TRUE(header.Locate(u"DokladS"_s, u"FV2008002"_s));
    writer->AddDocument();
    EXPECT_EQ(lines.FieldByName(u"DoklSCislo"_s)->AsString(), u"2008001"_s);
    EXPECT_EQ(lines.FieldByName(u"Klic"_s)->AsInteger(), 3);
    // Pairs with the DisableControls above and comes after the checks, as the line table may
    // follow the header again from here.
    header.EnableControls();
    const QString path = m_dir.filePath(u"Faktury.xml"_s);
    writer->SaveToFile(path);

    const auto reader = TInvoiceXMLWriter::CreateFromFile(path);
    QList<TDocumentEntry> list;
    reader->ListDocuments(list);
    ASSERT_EQ(list.size(), 2);
    // The number is the place of the document in the list, which follows the order of the
    // AddDocument calls.
    const std::pair<int, std::vector<QString>> texts[] = {
        {0, {u"Šroub pozinkovaný M8"_s, u"Montáž a doprava"_s, u"Vratný obal – paleta"_s}},
        {1, {u"Hřebíky"_s, u"Kladivo"_s}}};
    for (const auto& [document, expected] : texts) {
        std::vector<TDocumentRow> rows;
        reader->ReadRows(list[document].Document, rows);
        std::vector<QString> read;
        for (const TDocumentRow& row : rows)
            read.push_back(row.LineText);
        // Compares content and order together: a line of the other invoice, a missing one or keys
        // out of order would each make the lists differ.
        EXPECT_EQ(read, expected) << document;
    }
    // The calculated line total of the line table's handler: 1 × 200 less 25 %.
    std::vector<TDocumentRow> rows;
    // The line with key 5 was stored first but is read second, so it is rows[1].
    reader->ReadRows(list[1].Document, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::vector<double>({rows[1].Quantity, rows[1].UnitPrice, rows[1].Discount,
                                   rows[1].UnitPriceAfterDiscount, rows[1].LineNet, rows[1].LineVAT}),
              std::vector<double>({1, 200, 25, 150, 150, 28.5}));
}

// The writer reads the lines of several documents at a time. Whatever the
// order the headers are visited in (the table's order, or picked here and
// there, one twice), each document gets its own lines whole and in order:
// one without lines, one with more lines than the first block holds, and
// documents of another series.
TEST_P(XmlWriters, DocumentsInAnyOrderGetTheirOwnLinesWhole)
{
    const QStringList headerFields = {u"DoklSRada"_s,  u"DoklSCislo"_s, u"DokladS"_s,    u"Agenda"_s,
                                      u"TypDokladu"_s, u"KdyVyhotUD"_s, u"DatumDPH"_s,   u"Mena"_s,
                                      u"SazbaDPHz"_s,  u"SazbaDPHs"_s,  u"DPHZaokMist"_s};
    const QStringList lineFields = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s};
    // The lines of each document as the table will hold them (2008001 has
    // its three from the fixture).
    std::map<QString, std::vector<QString>> expected = {
        {u"FV2008001"_s, {u"Šroub pozinkovaný M8"_s, u"Montáž a doprava"_s, u"Vratný obal – paleta"_s}}};
    // The first two letters are the series and the rest is the number, so "FX0001" is series FX,
    // number 0001. The counts cover no lines, a few lines and a long document of 45.
    const std::pair<QString, int> documents[] = {
        {u"FV2008002"_s, 0}, {u"FV2008003"_s, 45}, {u"FV2008004"_s, 2}, {u"FX0001"_s, 1}, {u"FX0002"_s, 3}};
    for (const auto& [designation, count] : documents) {
        const QString rada = designation.left(2), cislo = designation.mid(2);
        Insert(u"SVFH.DB"_s, headerFields,
               {rada, cislo, designation, u"VF"_s, u"F"_s, QDate(2008, 11, 20), QDate(2008, 11, 20), u"CZK"_s, 19.0,
                9.0, -2});
        // Creates the entry even when the count is 0, so the invoice without lines is expected
        // with an empty list and is counted in the comparison of sizes. References into a std::map
        // stay valid while further entries are added.
        std::vector<QString>& texts = expected[designation];
        // Stored from the last key to the first: read in key order.
        for (int klic = count; klic >= 1; --klic)
            Insert(u"SVFP.DB"_s, lineFields, {rada, cislo, klic, u"Řádek %1/%2"_s.arg(designation).arg(klic), 1.0});
        // The texts name their document and key, for example "Řádek FX0002/3", so a line that
        // strays into another document or changes places is visible in the result.
        for (int klic = 1; klic <= count; ++klic)
            texts.push_back(u"Řádek %1/%2"_s.arg(designation).arg(klic));
    }
    dataset::TTable& header = m_sklad->taVydaneFaktH;
    // Both tables were open while the rows were inserted and have to be refreshed to show them.
    header.Refresh();
    m_sklad->taVydaneFaktP.Refresh();

    // Reads a saved pack back as pairs of document number and line texts, in the order of the
    // pack. The expectations below have the same shape, so one comparison covers the order of
    // documents, the order of lines and which lines belong where.
    const auto written = [this](const QString& name) {
        const auto reader = TInvoiceXMLWriter::CreateFromFile(m_dir.filePath(name));
        QList<TDocumentEntry> list;
        reader->ListDocuments(list);
        std::vector<std::pair<QString, std::vector<QString>>> out;
        for (const TDocumentEntry& entry : list) {
            std::vector<TDocumentRow> rows;
            reader->ReadRows(entry.Document, rows);
            std::vector<QString> texts;
            for (const TDocumentRow& row : rows)
                texts.push_back(row.LineText);
            // Find may return null; the number is then empty and the comparison fails in a
            // readable way instead of a crash.
            const TXmlElement* id = entry.Document->Find(u"DocumentHeader/DocumentID");
            out.emplace_back(id ? id->Text() : QString(), std::move(texts));
        }
        return out;
    };
    // In the table's order.
    {
        auto writer = TInvoiceXMLWriter::Create(Sources(true));
        header.DisableControls();
        std::vector<std::pair<QString, std::vector<QString>>> want;
        // The expectation is collected in the same walk that adds the documents, so the test does
        // not depend on how the table sorts its rows. Using at() makes an invoice unknown to the
        // map an error rather than an empty list.
        for (header.First(); !header.Eof(); header.Next()) {
            writer->AddDocument();
            want.emplace_back(header.FieldByName(u"DoklSCislo"_s)->AsString(),
                              expected.at(header.FieldByName(u"DokladS"_s)->AsString()));
        }
        header.EnableControls();
        writer->SaveToFile(m_dir.filePath(u"poradi.xml"_s));
        // Six invoices must have been visited: the one from the fixture and the five added here.
        // This rules out a match between two results that are both too short.
        ASSERT_EQ(want.size(), expected.size());
        EXPECT_EQ(written(u"poradi.xml"_s), want);
    }
    // Here and there, one document twice.
    {
        auto writer = TInvoiceXMLWriter::Create(Sources(true));
        std::vector<std::pair<QString, std::vector<QString>>> want;
        // Moves back and forth between the series and visits FV2008003 and FV2008004 twice each.
        // Lines read ahead for one document must therefore be found again later, or read again,
        // without being used up. The controls stay enabled here, unlike in the block above.
        for (const QString& designation : {u"FV2008004"_s, u"FV2008001"_s, u"FX0002"_s, u"FV2008003"_s, u"FV2008002"_s,
                                           u"FX0001"_s, u"FV2008003"_s, u"FV2008004"_s}) {
            ASSERT_TRUE(header.Locate(u"DokladS"_s, designation));
            writer->AddDocument();
            // The pack's DocumentID is the number alone, so the two letters of the series are cut
            // off.
            want.emplace_back(designation.mid(2), expected.at(designation));
        }
        writer->SaveToFile(m_dir.filePath(u"preskakovane.xml"_s));
        EXPECT_EQ(written(u"preskakovane.xml"_s), want);
    }
}

// The writer reads each document's lines with only the stored fields it
// writes and those the data modules' line handlers compute from. Lines whose
// every stored field holds a value of its own give the same pack, byte for
// byte, as the lines read whole (every stored field, as the writer read them
// before), for an invoice and for an order.
TEST_P(XmlWriters, LinesReadByTheirFieldsWriteWhatWholeLinesWrite)
{
    // Adds two lines to an existing document, taking the field list from the table's definition. A
    // field added to the table later is thus filled without a change here.
    const auto fill = [this](const QString& table, const QString& rada, const QString& cislo) {
        const db::TableDef def = m_shared->tableDef(m_shared->requireTable(table));
        for (const int klic : {4, 5}) {
            QStringList names;
            QVariantList values;
            // The running number of the field goes into its value together with the key.
            // Neighbouring fields then differ, and a value taken from a wrong field or a wrong
            // line changes the pack.
            int n = 0;
            for (const db::FieldDef& f : def.fields) {
                ++n;
                QVariant v;
                // The three key fields get real values, or the line would not belong to the
                // document being written.
                if (f.name.compare(u"DoklSRada"_s, Qt::CaseInsensitive) == 0)
                    v = rada;
                else if (f.name.compare(u"DoklSCislo"_s, Qt::CaseInsensitive) == 0)
                    v = cislo;
                else if (f.name.compare(u"Klic"_s, Qt::CaseInsensitive) == 0)
                    v = klic;
                else
                    switch (f.type) {
                        case db::FieldType::String:
                        case db::FieldType::BlobMemo:
                            // For key 4 the field Text gets "4ŽText", cut to the size of the
                            // field. At least one character is kept, even where the definition
                            // gives a size of 0.
                            v = (QString::number(klic) + u"Ž"_s + f.name).left(std::max(1, f.size));
                            break;
                        case db::FieldType::BlobBinary:
                            // The continue belongs to the loop over the fields, not to the switch.
                            // It skips the name along with the value, so the two lists stay
                            // paired.
                            continue;
                        case db::FieldType::Bool:
                            // The keys 4 and 5 give opposite values, so each flag is set in one of
                            // the two lines.
                            v = (n + klic) % 2 == 0;
                            break;
                        case db::FieldType::Int16:
                        case db::FieldType::Int32:
                            v = n + klic;
                            break;
                        case db::FieldType::Float:
                        case db::FieldType::Money:
                            v = 1.25 * n + klic;
                            break;
                        case db::FieldType::Date:
                            v = QDate(2008, 11, 1).addDays(n + klic);
                            break;
                        case db::FieldType::Time:
                            // The remainder keeps the minutes below 60 for tables with many
                            // fields, as QTime would be invalid otherwise.
                            v = QTime(10, (n + klic) % 60);
                            break;
                        case db::FieldType::Timestamp:
                            v = QDateTime(QDate(2008, 11, 1), QTime(10, (n + klic) % 60));
                            break;
                    }
                names << f.name;
                values << v;
            }
            Insert(table, names, values);
        }
    };
    fill(u"SVFP.DB"_s, u"FV"_s, u"2008001"_s);
    fill(u"SOBJP.DB"_s, u"OV"_s, u"15"_s);
    // The header rows did not change, so a refresh of the two line tables is enough.
    for (dataset::TTable* t :
         {static_cast<dataset::TTable*>(&m_sklad->taVydaneFaktP), static_cast<dataset::TTable*>(&m_sklad->taObjP)})
        t->Refresh();
    for (const bool invoice : {true, false}) {
        QByteArray packs[2];
        for (const bool whole : {false, true}) {
            TXmlWriterSources s = Sources(invoice);
            // The sources must name the fields the line handlers compute from. If the value were
            // missing from the start, both runs would read whole lines and the comparison would
            // prove nothing.
            ASSERT_TRUE(s.LineCalcInputs.has_value());
            // Without this list the writer reads every stored field, which gives the pack to
            // compare with.
            if (whole)
                s.LineCalcInputs.reset();
            // Held by the common base class, as adding and saving are the same calls for both
            // kinds of writer.
            std::unique_ptr<TQXMLDocument> writer;
            if (invoice)
                writer = TInvoiceXMLWriter::Create(s);
            else
                writer = TOrderXMLWriter::Create(s);
            writer->AddDocument();
            const QString path = m_dir.filePath(whole ? u"cele.xml"_s : u"pole.xml"_s);
            writer->SaveToFile(path);
            packs[whole ? 1 : 0] = Read(path);
        }
        // Three lines of the fixture plus two make 5 for the invoice, two plus two make 4 for the
        // order. The count guards against two packs that agree because both lack the new lines.
        EXPECT_EQ(packs[0].count("<Row>"), invoice ? 5 : 4) << invoice;
        // The start of the generated texts has to appear, which shows that values from the filled
        // fields really reached the pack.
        EXPECT_TRUE(packs[0].contains("4Ž")) << invoice;
        EXPECT_EQ(packs[0], packs[1]) << invoice;
    }
}

// The writer reads the header's current row at the time of AddDocument: a
// document that could not be finished leaves nothing in the pack.
TEST_P(XmlWriters, AFailedDocumentLeavesThePackAsItWas)
{
    TXmlWriterSources s = Sources(true);
    // Declared before the writer because the callback holds a reference to it and is called from
    // AddDocument.
    int calls = 0;
    s.BankName = [&calls](const QString&) -> QString {
        // Lets the first document through and fails in the second. This counts on one bank lookup
        // per document: a second lookup within the first AddDocument would already throw there.
        if (++calls == 2)
            throw EXmlDocumentError(u"Registr bank nelze přečíst."_s);
        return u"Česká spořitelna, a.s."_s;
    };
    auto writer = TInvoiceXMLWriter::Create(s);
    writer->AddDocument();
    // The header has not moved, so the same invoice is attempted again; a half-built second copy
    // would show up in the saved pack.
    EXPECT_THROW(writer->AddDocument(), EXmlDocumentError);
    const QString path = m_dir.filePath(u"Faktura.xml"_s);
    // The writer must stay usable after the error: saving still works and gives the pack of the
    // first document alone, the same bytes as in the plain invoice test.
    writer->SaveToFile(path);
    ExpectGolden(u"faktura-golden.xml"_s, Pack({ExpectedInvoice()}), path);
}

// The tests are parameterised and run just through this instantiation; without one, GoogleTest
// reports the suite as an error.
PELORN_DATA_BOTH_ENGINES(XmlWriters);

}  // namespace
