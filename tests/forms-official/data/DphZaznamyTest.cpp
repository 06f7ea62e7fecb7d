// The VAT records of a period, on each engine: a 2008 quarter of received
// and issued invoices, receivables, cash, bank and internal documents, with
// the documents that must give nothing beside those that count.
#include "forms-official/data/QDphRadky.h"
#include "forms-official/data/QDphVersion.h"
#include "forms-official/data/QDphZaznamy.h"

#include "forms-official/data/DphTestSupport.h"
#include "foundation/FRounding.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(DphVersion, ByThePeriodStart)
{
    // The rows stand on both sides of each change: 2000-12-31 and 2001-01-01, 2004-04-30 and
    // 2004-05-01, 2007-12-31 and 2008-01-01. Versions 10 and 11 have an empty model name.
    const struct {
        QDate from;
        const char16_t* version;
        const char16_t* model;
    } cases[] = {
        {QDate(2000, 12, 31), u"10", u""},
        {QDate(2001, 1, 1), u"11", u""},
        {QDate(2004, 4, 15), u"11", u""},
        {QDate(2004, 4, 30), u"11", u""},
        {QDate(2004, 5, 1), u"13", u"Přiznání k DPH vz. 13"},
        {QDate(2007, 12, 31), u"13", u"Přiznání k DPH vz. 13"},
        {QDate(2008, 1, 1), u"14", u"Přiznání k DPH vz. 14"},
        {QDate(2009, 7, 1), u"14", u"Přiznání k DPH vz. 14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString());
        const QString version = GetFormVersion(c.from);
        EXPECT_EQ(version, QString::fromUtf16(c.version));
        EXPECT_EQ(ReturnModelName(version), QString::fromUtf16(c.model));
    }
    EXPECT_EQ(ReturnDefinitionId(u"14"_s), u"dz_07DPH5401_14"_s);
    EXPECT_EQ(ReturnDefinitionId(u"13"_s), u"dz_05DPH5401_13"_s);
}

TEST(DphVersion, OwnVatNumber)
{
    // An empty number is accepted for both countries, so a document without one counts in either
    // run. The prefix is compared without regard to case, and a number of a third country fits
    // neither.
    const struct {
        const char16_t* dic;
        bool czech, slovak;
    } cases[] = {
        {u"", true, true},        {u"CZ12345678", true, false}, {u"cz12345678", true, false},
        {u"sk2020", false, true}, {u"SK2020", false, true},     {u"DE123", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.dic).toStdString());
        EXPECT_EQ(AcceptsOwnDic(QString::fromUtf16(c.dic), false), c.czech);
        EXPECT_EQ(AcceptsOwnDic(QString::fromUtf16(c.dic), true), c.slovak);
    }
}

// Fixture with one set of source documents for the tests of record generation. SetUp fills the
// source tables and makes an empty ZazPvDPH in the work database; a test then generates the
// records and reads them back with Records. CreateVatWorkTable called again gives an empty table,
// which the tests with more than one run rely on.
class DphRecords : public test::DphTest {
protected:
    void SetUp() override
    {
        DphTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Fixture();
        CreateVatWorkTable(Work());
    }

    // The period of Run is 1 January to 31 March 2008. Next to documents that count stand others
    // that fail by date, cancellation, type or flag, so a missing condition shows up as an
    // additional record.
    void Fixture()
    {
        //            0 %     base Z   tax Z    base S   tax S
        VatType(u"UT"_s, u"U"_s, false, false, {u""_s, u"210"_s, u"210"_s, u"220"_s, u"220"_s}, {},
                {u""_s, u"201"_s, u"201"_s, u"202"_s, u"202"_s}, {u""_s, u"11"_s, u"16"_s, u"12"_s, u"17"_s});
        // UEZ has a line code for the zero rate alone, and none for version 10, so there it gives
        // no record.
        VatType(u"UEZ"_s, u"U"_s, true, false, {u"410"_s}, {}, {u"410"_s});
        // PT and the received types after it have no codes for versions 10 and 11, so received
        // invoices give nothing there.
        VatType(u"PT"_s, u"P"_s, false, false, {u""_s, u"310"_s, u"310"_s, u"320"_s, u"320"_s});
        // The same lines as PT; the Kraceni mark alone separates the two, and
        // LineSumsAgreeWithTheRecords relies on it.
        VatType(u"PK"_s, u"P"_s, false, true, {u""_s, u"310"_s, u"310"_s, u"320"_s, u"320"_s});
        // Acquisition: the tax declared on 230, its deduction on 340.
        VatType(u"PEZ"_s, u"P"_s, true, false, {u""_s, u"230"_s, u"230"_s, u"240"_s, u"240"_s},
                {u""_s, u""_s, u"340"_s, u""_s, u"345"_s});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Misto"_s, u"DIC"_s},
               {u"F1"_s, u"Alfa s.r.o."_s, u"Praha"_s, u"CZ111"_s});
        // An empty Nazev makes the name come from title, first name and surname: Ing. Petr Dvořák.
        Insert(u"LADRESY.DB"_s,
               {u"Firma"_s, u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Misto"_s, u"DIC"_s},
               {u"F2"_s, u""_s, u"Ing."_s, u"Petr"_s, u"Dvořák"_s, u"Ostrava"_s, u"CZ222"_s});

        const QString pf = u"SPFH.DB"_s, pp = u"SPFP.DB"_s, vf = u"SVFH.DB"_s, vp = u"SVFP.DB"_s;
        // The lower-case prefix is to count as Czech. The header has amounts of its own, 100 and
        // 19, which give a record beside those of its items.
        Header(pf, u"FP"_s, u"0001"_s, u"PT"_s, QDate(2008, 2, 10), false, u"cz12345678"_s, 100, 19);
        Item(pp, u"FP"_s, u"0001"_s, 1, u"PT"_s, u"Z"_s, 1000, 190, 19);                      // with its header
        Item(pp, u"FP"_s, u"0001"_s, 2, u"PT"_s, u"S"_s, 500, 45, 9, QDate(2008, 4, 5));      // next period
        Item(pp, u"FP"_s, u"0001"_s, 3, u"??"_s, u"Z"_s, 300, 57, 19);                        // unknown type
        Item(pp, u"FP"_s, u"0001"_s, 4, u"PT"_s, u"Z"_s, 50, 9.5, 19, {}, true);              // cancelled
        Item(pp, u"FP"_s, u"0001"_s, 5, u"PEZ"_s, u"Z"_s, 2000, 380, 19, QDate(2008, 3, 1));  // two lines
        Header(pf, u"FP"_s, u"0002"_s, u"PT"_s, QDate(2008, 2, 11), true, u""_s, 100, 19);    // cancelled
        // Taken by the Slovak run alone; a Czech run reads the document and writes nothing for it.
        Header(pf, u"FP"_s, u"0003"_s, u"PT"_s, QDate(2008, 2, 12), false, u"sk2020"_s, 200, 38);
        Header(pf, u"FP"_s, u"0004"_s, u"ZZZ"_s, QDate(2008, 2, 13), false, u""_s, 70, 13.3);
        Item(pp, u"FP"_s, u"0004"_s, 1, u"PT"_s, u"Z"_s, 80, 15.2, 19);
        Header(vf, u"FV"_s, u"0001"_s, u"UT"_s, QDate(2008, 1, 15), false, u""_s, 0, 0);
        Item(vp, u"FV"_s, u"0001"_s, 1, u"UT"_s, u"Z"_s, 2000, 380, 19);
        Item(vp, u"FV"_s, u"0001"_s, 2, u"UT"_s, u"S"_s, 1000, 90, 9);
        Item(vp, u"FV"_s, u"0001"_s, 3, u"UEZ"_s, u"0"_s, 5000, 0, 0);
        Item(vp, u"FV"_s, u"0001"_s, 4, u"UT"_s, u"X"_s, 10, 1, 19);  // no rate kind
        // One day before the period starts; this header would give a record of 500 and 95 if the
        // lower bound were missed.
        Header(vf, u"FV"_s, u"0002"_s, u"UT"_s, QDate(2007, 12, 31), false, u""_s, 500, 95);

        const QStringList pzKey{u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s};
        const QStringList pzMore{u"Agenda"_s, u"TypDokladu"_s, u"Stornovano"_s, u"FirmaNazev"_s};
        // Agenda and TypDokladu are variants so that a row can hold null as well as empty text;
        // PZ0005 shows that null counts like no agenda and no advance.
        const auto pz = [&](const QString& cislo, const QString& typ, const QVariant& agenda, const QVariant& typDokl,
                            bool storno, double zz, double dz, double bez = 0) {
            Document(u"CPZ.DB"_s, pzKey, {u"PZ"_s, cislo, u"PZ"_s + cislo}, typ, QDate(2008, 1, 20), zz, dz, 0, 0, bez,
                     pzMore, {agenda, typDokl, storno, u"Beta"_s});
        };
        pz(u"0001"_s, u"UT"_s, u""_s, u"F"_s, false, 300, 57);
        pz(u"0002"_s, u"UT"_s, u"PF"_s, u"F"_s, false, 300, 57);  // the copy of a received invoice
        pz(u"0003"_s, u"UT"_s, u""_s, u"P"_s, false, 300, 57);    // an advance
        pz(u"0004"_s, u"UT"_s, u""_s, u"F"_s, true, 300, 57);     // cancelled
        pz(u"0005"_s, u"UEZ"_s, QVariant(), QVariant(), false, 0, 0, 800);

        const QStringList cash{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s};
        const QStringList person{u"FirmaNazev"_s, u"FirmaJmeno"_s, u"FirmaMisto"_s, u"DatumUskutDPH"_s};
        // DatumDPH is the first day of the period and decides; DatumUskutDPH lies in 2007 and is
        // merely copied to the record. FirmaNazev is empty, so the name is taken from FirmaJmeno.
        Document(u"CPOKL.DB"_s, cash, {u"PO"_s, u"0001"_s, u"PO0001"_s}, u"UT"_s, QDate(2008, 1, 1), 100, 19, 0, 0, 50,
                 person, {u""_s, u"Jan Novák"_s, u"Brno"_s, QDate(2007, 12, 30)});
        Document(u"CPOKL.DB"_s, cash, {u"PO"_s, u"0002"_s, u"PO0002"_s}, u"UT"_s, QDate(2008, 3, 31), 0, 0, 200, 18);
        Document(u"CPOKL.DB"_s, cash, {u"PO"_s, u"0003"_s, u"PO0003"_s}, u"UT"_s, QDate(2008, 4, 1), 100, 19);
        Document(u"CPOKL.DB"_s, cash, {u"PO"_s, u"0004"_s, u"PO0004"_s}, u"UT"_s, QDate(2008, 2, 1), 100, 19, 0, 0, 0,
                 {}, {}, false);
        const QStringList item{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s};
        Document(u"CPOKLSD.DB"_s, item, {u"PS"_s, u"0001"_s, 1}, u"UT"_s, QDate(2008, 2, 1), 10, 1.9);
        Document(u"CBANKAP.DB"_s, item, {u"BV"_s, u"0001"_s, 1}, u"PT"_s, QDate(2008, 2, 2), 400, 76, 0, 0, 0,
                 {u"Firma"_s}, {u"F1"_s});
        Document(u"CINTDOKL.DB"_s, cash, {u"ID"_s, u"0001"_s, u"ID0001"_s}, u"PK"_s, QDate(2008, 3, 3), 1000, 190, 0, 0,
                 0, {u"Firma"_s}, {u"F2"_s});
        Document(u"CINTDOKLSD.DB"_s, item, {u"IS"_s, u"0001"_s, 1}, u"UEZ"_s, QDate(2008, 3, 4), 0, 0, 0, 0, 700);
    }

    // Both ends of the period are inclusive. The last member, Progress, stays empty, so the run is
    // not asked whether to go on.
    TVatRecordsRun Run(const QString& version = u"14"_s) const
    {
        return {QDate(2008, 1, 1), QDate(2008, 3, 31), version, false, {}};
    }

    // The records as "Doklad|Agenda|TypDPH|Sazba|RadekZaklad|RadekDan|Zaklad|DPH|SazbaDPH".
    QStringList Records(const QString& where = {})
    {
        QString sql =
            uR"(select "Doklad", "Agenda", "TypDPH", "Sazba", "RadekZaklad", "RadekDan", "Zaklad", "DPH",
            "SazbaDPH" from "ZazPvDPH")"_s;
        if (!where.isEmpty())
            sql += u" where "_s + where;
        sql += uR"( order by "Agenda", "Doklad", "TypDPH", "Sazba", "RadekDan", "Zaklad")"_s;
        db::Statement st = Work().prepare(sql);
        QStringList rows;
        while (st.next()) {
            QStringList v;
            for (int c = 0; c < 6; ++c)
                v << st.text(c).trimmed();
            // Amounts are printed with two decimals, so that the comparison does not depend on how
            // an engine returns a number.
            for (int c = 6; c < 9; ++c)
                v << QString::number(st.real(c), 'f', 2);
            rows << v.join(u'|');
        }
        return rows;
    }
};

PELORN_DATA_BOTH_ENGINES(DphRecords);

TEST_P(DphRecords, TheQuarterOfEveryAgenda)
{
    ASSERT_TRUE(GenerateVatRecords(*m_shared, Work(), Run()));
    const QStringList expected{
        // The cash summary item and the internal summary item are numbered
        // by their series and number; the bank item carries its partner's
        // name from the address book.
        u"BV0001|B|PT|Z|310|310|400.00|76.00|19.00"_s,
        u"ID0001|ID|PK|Z|310|310|1000.00|190.00|19.00"_s,
        u"IS0001|ID|UEZ|0|410||700.00|0.00|0.00"_s,
        // The cash document's tax-free 50 has no line of its type; the
        // second has nothing at the basic rate.
        u"PO0001|P|UT|Z|210|210|100.00|19.00|19.00"_s,
        u"PO0002|P|UT|S|220|220|200.00|18.00|9.00"_s,
        u"PS0001|P|UT|Z|210|210|10.00|1.90|19.00"_s,
        // The header's own amounts, the undated item, the item of another
        // VAT date in the period on both its lines; the item of the next
        // period, the cancelled one and the unknown type give nothing. The
        // header of an unknown type gives nothing, its item does.
        u"FP0001|PF|PEZ|Z||340|2000.00|380.00|19.00"_s,
        u"FP0001|PF|PEZ|Z|230|230|2000.00|380.00|19.00"_s,
        u"FP0001|PF|PT|Z|310|310|100.00|19.00|19.00"_s,
        u"FP0001|PF|PT|Z|310|310|1000.00|190.00|19.00"_s,
        u"FP0004|PF|PT|Z|310|310|80.00|15.20|19.00"_s,
        // Only the receivable of no agenda and no advance.
        u"PZ0001|PZ|UT|Z|210|210|300.00|57.00|19.00"_s,
        u"PZ0005|PZ|UEZ|0|410||800.00|0.00|0.00"_s,
        // The item without a rate kind gives nothing.
        u"FV0001|VF|UEZ|0|410||5000.00|0.00|0.00"_s,
        u"FV0001|VF|UT|S|220|220|1000.00|90.00|9.00"_s,
        u"FV0001|VF|UT|Z|210|210|2000.00|380.00|19.00"_s,
    };
    QStringList rows = Records();
    QStringList want = expected;
    // Both lists are sorted the same way, since the order by may follow the engine's own
    // collation.
    rows.sort();
    want.sort();
    EXPECT_EQ(rows, want);

    // The partner's name and the classification of the VAT type.
    db::Statement st = Work().prepare(
        uR"(select "Doklad", "FirmaNazev", "FirmaDIC", "DatumDPH", "DatumUskutDPH", "Plneni", "EU", "Kraceni"
            from "ZazPvDPH" where "Doklad" in ('PO0001', 'PO0002', 'BV0001', 'ID0001', 'IS0001', 'FP0004')
            order by "Doklad")"_s);
    QStringList parties;
    while (st.next())
        parties << QStringList{st.text(0),
                               st.text(1),
                               st.text(2),
                               st.date(3).toString(Qt::ISODate),
                               st.date(4).toString(Qt::ISODate),
                               st.text(5),
                               st.boolean(6) ? u"EU"_s : u"-"_s,
                               st.boolean(7) ? u"K"_s : u"-"_s}
                       .join(u'|');
    // A name from the address book gets the place after a slash, Alfa s.r.o./ Praha, while FP0004
    // takes the plain name of its invoice header. Without a DatumUskutDPH of its own a document
    // shows DatumDPH in both places. PO0002 has no partner, which leaves name and number empty.
    EXPECT_EQ(parties, (QStringList{
                           u"BV0001|Alfa s.r.o./ Praha|CZ111|2008-02-02|2008-02-02|P|-|-"_s,
                           u"FP0004|Alfa s.r.o.|CZ111|2008-02-13|2008-02-13|P|-|-"_s,
                           u"ID0001|Ing. Petr Dvořák/ Ostrava|CZ222|2008-03-03|2008-03-03|P|-|K"_s,
                           u"IS0001|||2008-03-04|2008-03-04|U|EU|-"_s,
                           u"PO0001|Jan Novák/ Brno||2008-01-01|2007-12-30|U|-|-"_s,
                           u"PO0002|||2008-03-31|2008-03-31|U|-|-"_s,
                       }));
}

TEST_P(DphRecords, SlovakVatTakesTheSlovakNumbers)
{
    TVatRecordsRun run = Run();
    // The run differs from the first in this flag alone. FP0003 now counts, FP0001 drops out with
    // its items, and FP0004 stays because its own number is empty.
    run.DphSlovensko = true;
    ASSERT_TRUE(GenerateVatRecords(*m_shared, Work(), run));
    // FP0001 was recorded under a Czech number; FP0003 under a Slovak one.
    EXPECT_EQ(Records(uR"("Agenda" = 'PF')"_s), (QStringList{u"FP0003|PF|PT|Z|310|310|200.00|38.00|19.00"_s,
                                                             u"FP0004|PF|PT|Z|310|310|80.00|15.20|19.00"_s}));
}

// Versions 10 and 11 read their own columns and have no second lines (the
// acquisition's deduction on 340 is a line of versions 13 and 14 only).
TEST_P(DphRecords, EarlierVersionsReadTheirOwnColumns)
{
    // Version 11 has one code for base and tax, 201, where version 10 has 11 and 16.
    const struct {
        const char16_t* version;
        QStringList records;
    } cases[] = {
        {u"11",
         {u"FV0001|VF|UEZ|0|410||5000.00|0.00|0.00"_s, u"FV0001|VF|UT|S|202|202|1000.00|90.00|9.00"_s,
          u"FV0001|VF|UT|Z|201|201|2000.00|380.00|19.00"_s}},
        {u"10", {u"FV0001|VF|UT|S|12|17|1000.00|90.00|9.00"_s, u"FV0001|VF|UT|Z|11|16|2000.00|380.00|19.00"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.version).toStdString());
        // SetUp has made the table already; it is made anew for each version, since otherwise the
        // records of version 11 would stand among those of version 10.
        CreateVatWorkTable(Work());
        ASSERT_TRUE(GenerateVatRecords(*m_shared, Work(), Run(QString::fromUtf16(c.version))));
        EXPECT_EQ(Records(uR"("Agenda" in ('VF', 'PF'))"_s), c.records);
    }
}

TEST_P(DphRecords, AStopDuringTheBankPassKeepsWhatWasWritten)
{
    TVatRecordsRun run = Run();
    QStringList asked;
    run.Progress = [&asked](const QString& agenda, std::int64_t position, std::int64_t count) {
        asked << u"%1 %2/%3"_s.arg(agenda).arg(position).arg(count);
        return agenda != u"B"_s;
    };
    EXPECT_FALSE(GenerateVatRecords(*m_shared, Work(), run));
    // Position 0 of 3: the run asks before it writes the first document. The last question is the
    // refused one, so nothing is asked after it, and the internal documents, whose passes come
    // later, have no records.
    EXPECT_EQ(asked.first(), u"PF 0/3"_s);
    EXPECT_EQ(asked.last(), u"B 0/1"_s);
    db::Statement st = Work().prepare(uR"(select distinct "Agenda" from "ZazPvDPH" order by "Agenda")"_s);
    QStringList agendas;
    while (st.next())
        agendas << st.text(0);
    EXPECT_EQ(agendas, (QStringList{u"P"_s, u"PF"_s, u"PZ"_s, u"VF"_s}));
}

// The wizard's slices write what one call writes; each pass reads its own
// documents when it begins.
TEST_P(DphRecords, SlicesWriteTheSameRecords)
{
    ASSERT_TRUE(GenerateVatRecords(*m_shared, Work(), Run()));
    const QStringList whole = Records();
    CreateVatWorkTable(Work());
    TVatRecordsGeneration g(*m_shared, Work(), Run());
    QStringList passes;
    while (g.BeginPass()) {
        passes << u"%1 %2"_s.arg(g.Agenda()).arg(g.Count());
        // Slices of two documents: the pass PF with 3 needs two calls, and the second finds a
        // single document left. Position() has to advance with each call, or the loop would not
        // end.
        while (g.Position() < g.Count())
            g.WriteDocuments(2);
        g.EndPass();
    }
    EXPECT_TRUE(g.Finished());
    // P and ID come twice, once for the documents and once for the summary items. PF counts 3
    // headers: FP0003 is among them although its Slovak number gives no record, the cancelled
    // FP0002 is not.
    EXPECT_EQ(passes,
              (QStringList{u"PF 3"_s, u"VF 1"_s, u"PZ 2"_s, u"P 2"_s, u"P 1"_s, u"B 1"_s, u"ID 1"_s, u"ID 1"_s}));
    EXPECT_EQ(Records(), whole);
}

// The records summed into the lines of version 14, checked by a GROUP BY of
// the records; the deductions of a type marked Kraceni go to their own list.
TEST_P(DphRecords, LineSumsAgreeWithTheRecords)
{
    ASSERT_TRUE(GenerateVatRecords(*m_shared, Work(), Run()));
    TReturnLines lines = CreateReturnLines(u"14"_s);
    ASSERT_TRUE(ComputeLineSums(Work(), lines));
    EXPECT_FALSE(lines.BezCastek);
    EXPECT_TRUE(lines.Unknown.empty());
    // Sums the records by line code in SQL and compares each group with the line in list. An
    // invalid kraceni leaves out the condition, for the base lines, where both kinds share one
    // list.
    const auto check = [&](const QString& column, const QString& amount, const QVariant& kraceni,
                           const TRadkyPriznani& list) {
        db::SqlBuilder q(u"select "_s);
        q.ident(column).raw(u", sum("_s).ident(amount).raw(u") from "_s).ident(u"ZazPvDPH"_s);
        // Records may lack one of the codes: the deduction line of PEZ has no base code and
        // zero-rate records have no tax code. Those belong to no line of that column.
        q.raw(u" where "_s).ident(column).raw(u" <> ''"_s);
        if (kraceni.isValid())
            q.raw(u" and "_s).ident(u"Kraceni"_s).raw(u" = "_s).value(kraceni);
        q.raw(u" group by "_s).ident(column);
        db::Statement st = Work().prepare(q);
        int groups = 0;
        while (st.next()) {
            ++groups;
            SCOPED_TRACE(st.text(0).toStdString());
            const TRadekPriznani* line = list.FindLine(st.text(0));
            ASSERT_NE(line, nullptr);
            EXPECT_DOUBLE_EQ(line->Suma(), RoundEx(-2, st.real(1)));
        }
        // Without a group the loop would compare nothing and still pass.
        EXPECT_GT(groups, 0);
    };
    check(u"RadekZaklad"_s, u"Zaklad"_s, {}, lines.RadkyZaklad);
    check(u"RadekDan"_s, u"DPH"_s, false, lines.RadkyDan);
    check(u"RadekDan"_s, u"DPH"_s, true, lines.RadkyDanKraceni);
    // 19 + 1.90 + 57 + 380 from PO0001, PS0001, PZ0001 and FV0001.
    EXPECT_EQ(lines.RadkyDan.FindLine(u"210"_s)->RoundedText(), u"458"_s);  // 457.90
    // 76 + 19 + 190 + 15.20; the 190 of ID0001 is left out because its type PK is marked Kraceni.
    EXPECT_EQ(lines.RadkyDan.FindLine(u"310"_s)->RoundedText(), u"300"_s);  // 300.20
    EXPECT_EQ(lines.RadkyDanKraceni.FindLine(u"310"_s)->Suma(), 190.0);
    // 400 + 1000 + 100 + 1000 + 80, where the first 1000 is ID0001.
    EXPECT_EQ(lines.RadkyZaklad.FindLine(u"310"_s)->Suma(), 2580.0);  // Kraceni's base among the others
}

}  // namespace
}  // namespace pelorn::forms_official
