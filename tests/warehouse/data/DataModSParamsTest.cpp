/*
 * Tests of the read side of the warehouse module: movement types, invoice kinds and texts, and the
 * stock method taken from the parameter row, then lookups of items, series, VAT types, partners,
 * prices and company settings. The data come from the fixture, and a test adds or changes rows
 * only where it needs other values. Much of it pins down the fallbacks, that is, what a getter
 * gives for an empty code, an unknown code or a missing row. The fixed texts are static methods,
 * tested without a fixture.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using pelorn::warehouse::test::TFirmaVariant;
using pelorn::warehouse::test::WarehouseTest;

namespace {

// Adds nothing to the base fixture and only gives the parameter tests a suite name of their own.
// TEST_P bodies run only for a suite that is instantiated, so a new fixture needs the macro line
// too.
class SklParRules : public WarehouseTest {};
PELORN_DATA_BOTH_ENGINES(SklParRules);

class SklServices : public WarehouseTest {};
PELORN_DATA_BOTH_ENGINES(SklServices);

}  // namespace

TEST_P(SklParRules, MovementTypeOfEveryGroupAndItemType)
{
    struct Group {
        bool receipt, transfer, inventory;
        const char* prefix;
    };
    // The prefix is the start of the value expected for the group, so a result shows which entry
    // was read. Transfer and inventory together are missing here because they have no type; the
    // next test covers them.
    const Group groups[] = {
        {true, false, false, "P"},  {false, false, false, "V"}, {true, true, false, "SP"},
        {false, true, false, "SV"}, {true, false, true, "IP"},  {false, false, true, "IV"},
    };
    // The item type and the entry of the group it selects.
    const std::pair<const char*, const char*> items[] = {
        {"Z", "Z"}, {"V", "V"}, {"M", "M"}, {"P", "P"}, {"O", "O"}, {"L", "L"},
        {"S", "S"}, {"N", "N"}, {"Q", "N"}, {"", "N"},  {"K", "N"}, {"Zx", "Z"},
    };
    for (const Group& g : groups)
        for (const auto& [typ, entry] : items) {
            // The question mark shows that the method really writes its result, as a value left
            // untouched would fail the comparison.
            QString result = u"?"_s;
            EXPECT_TRUE(m_sklad->SklParTypPohybu(g.receipt, QString::fromUtf8(typ), g.transfer, g.inventory, result));
            // The first letter of the item type selects the entry: a transfer receipt of Zx gives
            // SP and Z, so SPZ. Q, K and an empty type have no entry of their own and give SPN.
            EXPECT_EQ(result, QString::fromUtf8(g.prefix) + QString::fromUtf8(entry))
                << g.prefix << " / '" << typ << "'";
        }
}

TEST_P(SklParRules, TransferInventoryHasNoTypeAndSucceeds)
{
    for (const bool receipt : {true, false}) {
        QString result = u"?"_s;
        EXPECT_TRUE(m_sklad->SklParTypPohybu(receipt, u"Z"_s, true, true, result));
        EXPECT_TRUE(result.isEmpty());
        QStringList group;
        EXPECT_TRUE(m_sklad->GetSklParTypyPohybu(receipt, true, true, group));
        // The group getter keeps its length when there is nothing to give: eight empty strings,
        // one for each item type, and not an empty list.
        EXPECT_EQ(group, QStringList(8, QString()));
    }
    QStringList plain;
    ASSERT_TRUE(m_sklad->GetSklParPTypyPohybu(plain));
    // The order is part of the result, as callers get plain strings without letters: Z, V, M, P,
    // O, L, S, N.
    EXPECT_EQ(plain, (QStringList{u"PZ"_s, u"PV"_s, u"PM"_s, u"PP"_s, u"PO"_s, u"PL"_s, u"PS"_s, u"PN"_s}));
}

TEST_P(SklParRules, InvoiceItemKindAndText)
{
    struct Case {
        TFirmaVariant variant;
        bool received;
        const char* typ;
        const char* kind;
        const char* text;
    };
    const Case cases[] = {
        {TFirmaVariant::DoubleEntryA, false, "Z", "VFZ", "Text VF Z"},
        {TFirmaVariant::DoubleEntryA, true, "Z", "PFZ", "Text PF Z"},
        // An empty kind of the type falls back to the header's kind.
        {TFirmaVariant::DoubleEntryA, false, "M", "HLAVA", "Text VF M"},
        {TFirmaVariant::DoubleEntryA, true, "M", "HLAVA", "Text PF M"},
        {TFirmaVariant::DoubleEntryA, false, "Q", "VFQ", "Text VF Q"},
        // X, an empty type and unknown letters take the N entry.
        {TFirmaVariant::DoubleEntryA, false, "X", "VFN", "Text VF N"},
        {TFirmaVariant::DoubleEntryA, true, "", "PFN", "Text PF N"},
        {TFirmaVariant::DoubleEntryB, false, "L", "VFL", "Text VF L"},
        // Single-entry books take the header's kind; the text stays the type's.
        {TFirmaVariant::SingleEntry, false, "Z", "HLAVA", "Text VF Z"},
        {TFirmaVariant::SingleEntry, true, "Q", "HLAVA", "Text PF Q"},
    };
    // The kind depends on the books, the item type and the header's kind HLAVA. In double-entry
    // books Z gives VFZ, but M has an empty kind and gives HLAVA; in single-entry books Z gives
    // HLAVA too. The text call is not told about the books, so Z gives Text VF Z in both.
    for (const Case& c : cases) {
        SetVariant(c.variant);
        const QString typ = QString::fromUtf8(c.typ);
        EXPECT_EQ(m_sklad->SklParInvoiceItemDruh(c.received, m_sklad->IsPU(), typ, u"HLAVA"_s),
                  QString::fromUtf8(c.kind))
            << c.typ;
        EXPECT_EQ(m_sklad->SklParInvoiceItemText(c.received, typ), QString::fromUtf8(c.text)) << c.typ;
    }
}

TEST_P(SklParRules, StockMethodByCompany)
{
    struct Case {
        TFirmaVariant variant;
        bool open;
        const char* metoda;
        bool result;
    };
    // Single-entry books answer B although A is stored. With the company table closed the answer
    // is B as well, but the method returns false, so only the return value tells a fallback from a
    // real B.
    const Case cases[] = {
        {TFirmaVariant::DoubleEntryA, true, "A", true},
        {TFirmaVariant::DoubleEntryB, true, "B", true},
        {TFirmaVariant::SingleEntry, true, "B", true},  // "A" stored
        {TFirmaVariant::DoubleEntryA, false, "B", false},
    };
    for (const Case& c : cases) {
        SetVariant(c.variant);
        // The closed case stands last, so no case after it runs with the company table closed.
        if (!c.open)
            m_ledger->taFirma.Close();
        QString metoda;
        EXPECT_EQ(m_sklad->GetSklParMetodaSkladu(metoda), c.result);
        EXPECT_EQ(metoda, QString::fromUtf8(c.metoda));
    }
}

TEST_P(SklParRules, ParameterRowReadOnceWithItsSettings)
{
    TSRecord par;
    ASSERT_TRUE(m_sklad->ReadSklParRecord(par));
    EXPECT_EQ(par.Text(u"Sklad"_s), u"00001"_s);
    EXPECT_EQ(par.Text(u"IVTypPN"_s), u"IVN"_s);
    // The row holds what the full getters of kinds and texts give: the
    // further text, the X pair, the rounding line's pair and the Q pair.
    EXPECT_EQ(par.Text(u"PFTextUD"_s), u"PF UD"_s);
    EXPECT_EQ(par.Text(u"VFDruhX"_s), u"VFX"_s);
    EXPECT_EQ(par.Text(u"PFTextX"_s), u"Text PF X"_s);
    EXPECT_EQ(par.Text(u"VFDruhQ"_s), u"VFQ"_s);
    EXPECT_EQ(par.Text(u"PFTextQ"_s), u"Text PF Q"_s);
    // Only the presence of the rounding pair is checked here, not its values.
    EXPECT_TRUE(par.Has(u"VFDruhZaokr"_s) && par.Has(u"PFTextZaokr"_s));
    EXPECT_TRUE(m_sklad->GetSklParOceneniSkladu());
    EXPECT_FALSE(m_sklad->GetSklParCenyBezDPH());
    EXPECT_EQ(m_sklad->GetSklParOznDealerCeny(), u"D"_s);
    QStringList druhy;
    // True asks for the received side. The nine kinds come in the order Z, V, M, P, O, L, S, N, Q,
    // and the empty third one is M, the same gap that sends M to the header's kind on invoices.
    ASSERT_TRUE(m_sklad->GetSklParInvoiceDruhy(true, druhy));
    EXPECT_EQ(druhy,
              (QStringList{u"PFZ"_s, u"PFV"_s, QString(), u"PFP"_s, u"PFO"_s, u"PFL"_s, u"PFS"_s, u"PFN"_s, u"PFQ"_s}));
    QString textUD;
    QStringList texty;
    // False asks for the issued side. The further text comes back on its own, so the list holds
    // nine texts with Q at the end.
    ASSERT_TRUE(m_sklad->GetSklParInvoiceTexty(false, textUD, texty));
    EXPECT_EQ(textUD, u"VF UD"_s);
    EXPECT_EQ(texty.size(), 9);
    EXPECT_EQ(texty.last(), u"Text VF Q"_s);
    // Without a row every value is empty and the reading succeeds.
    m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(u"SPARAMSKL.DB"_s)));
    // The same record is read into again, so values of the first reading must not stay behind.
    ASSERT_TRUE(m_sklad->ReadSklParRecord(par));
    EXPECT_TRUE(par.Text(u"Sklad"_s).isEmpty());
    EXPECT_FALSE(par.Bool(u"OceneniSkladu"_s));
    QString typ = u"?"_s;
    // Success with an empty type means that no type is set; callers cannot take true as proof that
    // a type was found.
    EXPECT_TRUE(m_sklad->SklParTypPohybu(true, u"Z"_s, false, false, typ));
    EXPECT_TRUE(typ.isEmpty());
}

// The single values of an item (none for an empty or missing item), the
// kind of a series and the flags of a VAT type (none for a missing type).
TEST_P(SklServices, ItemFlagsSeriesKindsAndVatTypes)
{
    Insert(u"SCENIK.DB"_s,
           {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"ZakazRozpoctu"_s, u"CenaRecykl"_s, u"AOdmeny"_s},
           {u"00001"_s, u"R1"_s, u"Lednice"_s, true, 3.5, 1.25});
    // R1 has all three values set and A1 none of them. NIC has no row and the last code is empty;
    // both must give the same false and zeros as A1, without an error.
    const struct {
        const char* polozka;
        bool zakaz;
        double recykl, odmeny;
    } items[] = {{"R1", true, 3.5, 1.25}, {"A1", false, 0.0, 0.0}, {"NIC", false, 0.0, 0.0}, {"", false, 0.0, 0.0}};
    for (const auto& c : items) {
        const QString polozka = QString::fromLatin1(c.polozka);
        EXPECT_EQ(m_sklad->GetCenikZakazRozpoctu(u"00001"_s, polozka), c.zakaz) << c.polozka;
        EXPECT_DOUBLE_EQ(m_sklad->GetCenikCenaRecykl(u"00001"_s, polozka), c.recykl) << c.polozka;
        EXPECT_DOUBLE_EQ(m_sklad->GetCenikAOdmeny(u"00001"_s, polozka), c.odmeny) << c.polozka;
    }

    for (const auto& [rada, typ] :
         {std::pair{u"TINV"_s, u"I"_s}, std::pair{u"TPRE"_s, u"S"_s}, std::pair{u"TPRI"_s, u"N"_s}})
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s, u"TypDokladu"_s}, {rada, rada, u"SO"_s, typ});
    const struct {
        const char* rada;
        bool inventory, transfer;
    } series[] = {{"TINV", true, false}, {"TPRE", false, true}, {"TPRI", false, false}, {"NIC", false, false}};
    for (const auto& c : series) {
        EXPECT_EQ(m_sklad->IsRadaTypDokladuI(QString::fromLatin1(c.rada)), c.inventory) << c.rada;
        EXPECT_EQ(m_sklad->IsRadaTypDokladuS(QString::fromLatin1(c.rada)), c.transfer) << c.rada;
    }

    const QStringList dphFields = {u"TypDPH"_s, u"Nazev"_s,       u"Zahranicni"_s,
                                   u"EU"_s,     u"ERadekDanZx"_s, u"ERadekDanSx"_s};
    // T1 has only the first of the two row fields filled and T2 only the second, and both count as
    // taxed, so one is enough. T3 holds a single space and an empty value, and a space does not
    // count as filled.
    Insert(u"LSDPH.DB"_s, dphFields, {u"T1"_s, u"Dovoz"_s, true, false, u"410"_s, QString()});
    Insert(u"LSDPH.DB"_s, dphFields, {u"T2"_s, u"Z EU"_s, false, true, QString(), u"420"_s});
    Insert(u"LSDPH.DB"_s, dphFields, {u"T3"_s, u"Osvobozeno"_s, false, false, u" "_s, QString()});
    const struct {
        const char* typ;
        bool zahranicni, eu, taxed;
    } types[] = {{"T1", true, false, true},
                 {"T2", false, true, true},
                 {"T3", false, false, false},
                 {"NIC", false, false, false}};
    for (const auto& c : types) {
        const QString typ = QString::fromLatin1(c.typ);
        EXPECT_EQ(m_sklad->IsTypDPHZahranicni(typ), c.zahranicni) << c.typ;
        EXPECT_EQ(m_sklad->IsTypDPHEU(typ), c.eu) << c.typ;
        EXPECT_EQ(m_sklad->IsTypDPHTaxed(typ), c.taxed) << c.typ;
    }
}

TEST(SklTexts, PaymentMethodTexts)
{
    // The code has to match exactly: b and BB give the same text as an empty code. This differs
    // from item types, where Zx is read as Z.
    const std::pair<const char*, const char*> cases[] = {
        {"B", "Bankovním převodem"}, {"H", "Hotově"},  {"D", "Dobírkou"}, {"Z", "Vzájemným zápočtem"},
        {"P", "Poštovní poukázkou"}, {"O", "Zálohou"}, {"K", "Kartou"},   {"J", "Jinak"},
        {"N", "Neurčeno"},           {"", "Neurčeno"}, {"b", "Neurčeno"}, {"BB", "Neurčeno"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(TdmSSklad::ZpusobUhradyText(QString::fromUtf8(code)), QString::fromUtf8(text)) << code;
}

TEST_P(SklServices, PartnerFromAddressBook)
{
    struct Case {
        const char* firma;
        const char* nazev;
        const char* celeJmeno;
        int splatnost;
        double urok;
        bool platDPH;
    };
    // A due period of -1 means that none is known, as for P2 or a missing partner, while P3 gives
    // 0, so the two must not be mixed up. The apostrophe in O'NEIL would break a query that puts
    // the code into its text without quoting.
    const Case cases[] = {
        {"NIKDO", "", "", -1, 0.0, false},         {"P1", "Alfa s.r.o.", "Ing. Jan Novák CSc.", 30, 0.05, true},
        {"P2", "Beta", "Svoboda", -1, 0.0, false},  // no due period stored, surname only
        {"P3", "Gama", "", 0, 0.0, false},         {"O'NEIL", "O'Neil Ltd", "", 7, 0.0, false},
    };
    for (const Case& c : cases) {
        const TSPartner p = m_sklad->ReadPartnerFromAdresy(QString::fromUtf8(c.firma));
        EXPECT_EQ(p.Nazev, QString::fromUtf8(c.nazev)) << c.firma;
        EXPECT_EQ(p.CeleJmeno, QString::fromUtf8(c.celeJmeno)) << c.firma;
        EXPECT_EQ(p.Splatnost, c.splatnost) << c.firma;
        EXPECT_DOUBLE_EQ(p.UrokZProdleni, c.urok) << c.firma;
        EXPECT_EQ(p.PlatDPH, c.platDPH) << c.firma;
    }
    EXPECT_EQ(m_sklad->ReadPartnerFromAdresy(u"P1"_s).ICO, u"12345678"_s);
}

TEST_P(SklServices, RetailPriceWithOrWithoutVat)
{
    TSCenikCeny ceny;
    double mc = -1.0;
    ASSERT_TRUE(m_sklad->GetCenikCeny(u"00001"_s, u"A1"_s, ceny, mc));
    // No own retail price is set at this point, so the selling price of 100 is taken as it stands.
    EXPECT_DOUBLE_EQ(mc, 100.0);  // prices kept with VAT
    EXPECT_DOUBLE_EQ(ceny.ProdejniCena, 100.0);
    SetSklPar({u"CenyBezDPH"_s}, {true});
    ASSERT_TRUE(m_sklad->GetCenikCeny(u"00001"_s, u"A1"_s, ceny, mc));
    // Now the list prices count as being without VAT, so the tax is added: 100 + 19 % = 119. The
    // change to the parameter row must take effect at the next call.
    EXPECT_DOUBLE_EQ(mc, 119.0);
    // Two places: 50 + 19 % = 59.50.
    ASSERT_TRUE(m_sklad->GetCenikCeny(u"00001"_s, u"B'2"_s, ceny, mc));
    EXPECT_DOUBLE_EQ(mc, 59.5);
    // A retail price of its own wins.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"MC"_s}, {125.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    ASSERT_TRUE(m_sklad->GetCenikCeny(u"00001"_s, u"A1"_s, ceny, mc));
    // CenyBezDPH is still on here, yet 125 comes back unchanged: no VAT is added to an item's own
    // retail price.
    EXPECT_DOUBLE_EQ(mc, 125.0);
    // A missing item returns false and also sets both outputs to zero, so the 125 of the call
    // before cannot be taken for its price.
    EXPECT_FALSE(m_sklad->GetCenikCeny(u"00001"_s, u"NIC"_s, ceny, mc));
    EXPECT_DOUBLE_EQ(mc, 0.0);
    EXPECT_DOUBLE_EQ(ceny.ProdejniCena, 0.0);
}

TEST_P(SklServices, MovementTypesByKindAndFlags)
{
    struct Case {
        TSTypPohybuKind kind;
        int count;
        const char* first;
    };
    // The flags ask for receipt, issue, opening stock and transfer, in this order. A false flag
    // does not narrow the search: receipt alone finds three types, opening receipts and transfers
    // among them. With no flag set nothing is found, rather than every type.
    const Case cases[] = {
        {{true, false, false, false}, 3, "PREVP"},  // every receipt
        {{false, true, false, false}, 3, "PREVV"}, {{true, false, true, false}, 1, "PSP"},
        {{false, true, true, false}, 1, "PSV"},    {{true, false, false, true}, 1, "PREVP"},
        {{false, true, false, true}, 1, "PREVV"},  {{false, false, false, false}, 0, ""},
    };
    for (const Case& c : cases) {
        TSTypPohybu found;
        // The count covers all matches, but found receives only the first one. With no match its
        // type stays empty.
        EXPECT_EQ(m_sklad->FindTypPohybuByKind(c.kind, found), c.count) << c.first;
        EXPECT_EQ(found.TypPohybu, QString::fromUtf8(c.first));
    }
    TSTypPohybu opening;
    m_sklad->FindTypPohybuByKind({true, false, true, false}, opening);
    EXPECT_TRUE(opening.Prijem && opening.PocStav && !opening.Prevod);
    EXPECT_EQ(opening.Nazev, u"Počáteční stav"_s);

    // Here the flags are compared exactly, unlike in the search above: PSP is a receipt and an
    // opening type, so asking with the last flag false does not match.
    EXPECT_TRUE(m_sklad->TypPohybuMatches(u"PSP"_s, false, true, true));
    EXPECT_FALSE(m_sklad->TypPohybuMatches(u"PSP"_s, false, true, false));
    // A type that does not exist has all three flags false.
    EXPECT_TRUE(m_sklad->TypPohybuMatches(u"NENI"_s, false, false, false));
    EXPECT_FALSE(m_sklad->TypPohybuMatches(u"NENI"_s, false, true, false));
}

TEST(SklTexts, OrderSourceAndStockDocumentTypes)
{
    const std::pair<const char*, const char*> sources[] = {
        {"I", "Importováno"}, {"E", "E-obchod"}, {"", "Ručně"}, {"R", "Ručně"}, {"i", "Ručně"}};
    for (const auto& [code, text] : sources)
        EXPECT_EQ(TdmSSklad::ZdrojObjednavkyText(QString::fromUtf8(code)), QString::fromUtf8(text)) << code;
    const std::pair<const char*, bool> types[] = {{"F", true},  {"D", true},  {"J", true},
                                                  {"P", false}, {"Z", false}, {"", false}};
    for (const auto& [typ, stock] : types)
        EXPECT_EQ(TdmSSklad::IsStockDocumentType(QString::fromUtf8(typ)), stock) << typ;
}

TEST_P(SklServices, CompanySettingsOfTheLedger)
{
    // Only these four settings are written by the test; the values expected for Zakazky and
    // SplatnostPohl, false and 14, come from the fixture's company row.
    SetFirma({u"Mena"_s, u"ImplKonSym"_s, u"Strediska"_s, u"ZaokCelkem"_s}, {u"CZK"_s, u"0308"_s, true, 2});
    EXPECT_EQ(m_sklad->GetFirmaMena(), u"CZK"_s);
    EXPECT_EQ(m_sklad->GetFirmaImplKonSym(), u"0308"_s);
    EXPECT_TRUE(m_sklad->GetFirmaStrediska());
    EXPECT_FALSE(m_sklad->GetFirmaZakazky());
    EXPECT_EQ(m_sklad->GetFirmaZaokCelkem(), 2);
    EXPECT_EQ(m_sklad->GetFirmaSplatnostPohl(), 14);
}
