#include "data/QBoFirma.h"
#include "data/QDataGlobals.h"
#include "platform/dataset/TQuery.h"
#include "platform/dataset/TTable.h"
#include "platform/db/SqlBuilder.h"
#include "reports/functions/FunctionsTestSupport.h"

namespace pelorn::reports::functions::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The company's registers: classes and chart of accounts, centres, jobs,
// activities, a journal column, an own bank account, two partners (one
// without a name or a payment term), a cash, a bank and an invoice series
// with a document each.
class ReportFunctionsRegisters : public FunctionsCompanyTest {
protected:
    void SetUp() override
    {
        FunctionsCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Insert(u"LTRIDY.DB"_s, {u"Trida"_s, u"Nazev"_s}, {u"3"_s, u"Zúčtovací vztahy"_s});
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"311100"_s, u"Odběratelé tuzemsko"_s});
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"321000"_s, u"Dodavatelé"_s});
        Insert(u"LSTRED.DB"_s, {u"Stredisko"_s, u"Nazev"_s}, {u"S1"_s, u"Dílna"_s});
        Insert(u"LZAKAZKY.DB"_s, {u"Zakazka"_s, u"Nazev"_s}, {u"Z1"_s, u"Stavba"_s});
        Insert(u"LVYKONY.DB"_s, {u"Vykon"_s, u"Nazev"_s}, {u"V1"_s, u"Montáž"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s}, {u"01"_s, u"Tržby"_s, u"P"_s});
        Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"Misto"_s},
               {u"KB"_s, u"19-123457"_s, u"0100"_s, u"Praha 1"_s});
        Insert(u"LADRESY.DB"_s,
               {u"Firma"_s, u"Nazev"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Telefon"_s, u"Mobil"_s, u"Email"_s,
                u"Fax"_s, u"BaUcet"_s, u"KodBanky"_s, u"Splatnost"_s},
               {u"ABC"_s, u"ABC s.r.o."_s, u"Dlouhá 5"_s, u"11000"_s, u"Praha"_s, u"222333444"_s, u"602111222"_s,
                u"abc@abc.cz"_s, u"222333445"_s, u"123456789"_s, u"0300"_s, 14});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Prijmeni"_s, u"Misto"_s}, {u"NOV"_s, u"Novák"_s, u"Brno"_s});
        AddSeries(u"PO"_s, u"2"_s, u"P"_s);
        AddSeries(u"BA"_s, u"2"_s, u"B"_s);
        AddSeries(u"FV"_s, u"2"_s, u"VF"_s);
        Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"VarSym"_s}, {u"PO"_s, u"1"_s, u"P1"_s});
        for (int klic : {1, 2})
            Insert(u"CBANKAP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"VarSym"_s},
                   {u"BA"_s, u"1"_s, klic, u"B"_s + QString::number(klic)});
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DatumSpl"_s, u"VarSym"_s},
               {u"FV"_s, u"R3"_s, QDate(2008, 3, 20), u"VSR3"_s});
        // A cash document of the same series and number as a receivable:
        // its series decides, so it has no due date.
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DatumSpl"_s, u"VarSym"_s},
               {u"PO"_s, u"1"_s, QDate(2008, 3, 20), u"X"_s});
        m_ledger->taAdresy.Refresh();
        m_ledger->taRozvrh.Refresh();
    }
};

// The registers' names, captions, signs, documents and the address book;
// no lookup moves the rows the windows show.
TEST_P(ReportFunctionsRegisters, Registers)
{
    m_ledger->taAdresy.Last();
    m_ledger->taRozvrh.Last();
    const int adresy = m_ledger->taAdresy.RecNo();
    const int rozvrh = m_ledger->taRozvrh.RecNo();
    ExpectValues(
        {
            Text(u"NazevTridy('3')"_s, u"Zúčtovací vztahy"_s),
            Text(u"NazevTridy('9')"_s, QString()),
            Error(u"NazevTridy(3)"_s),
            Text(u"RozvrhNazev('311100')"_s, u"Odběratelé tuzemsko"_s),
            Text(u"RozvrhNazev('999999')"_s, QString()),
            Text(u"TypUctuRVZ('A')"_s, u"R"_s),
            Text(u"TypUctuRVZ('P')"_s, u"R"_s),
            Text(u"TypUctuRVZ('N')"_s, u"V"_s),
            Text(u"TypUctuRVZ('V')"_s, u"V"_s),
            Text(u"TypUctuRVZ('Z')"_s, u"Z"_s),
            Text(u"TypUctuRVZ('')"_s, u"Z"_s),
            Floating(u"UDZnamPredv('A')"_s, 1),
            Floating(u"UDZnamPredv('P')"_s, -1),
            Floating(u"UDZnamPredv('N')"_s, -1),
            Floating(u"UDZnamPredv('V')"_s, 1),
            Floating(u"UDZnamPredv('Z')"_s, 1),
            Floating(u"UDZnamOb('A')"_s, 1),
            Floating(u"UDZnamOb('P')"_s, -1),
            Floating(u"UDZnamOb('N')"_s, 1),
            Floating(u"UDZnamOb('V')"_s, -1),
            Floating(u"UDZnamOb('Z')"_s, 1),
            Text(u"NazevTypuUctu('R')"_s, u"Rozvahové účty"_s),
            Text(u"NazevTypuUctu('V')"_s, u"Výsledkové účty"_s),
            Text(u"NazevTypuUctu('Z')"_s, u"Závěrkové účty"_s),
            Text(u"NazevTypuUctu('RV')"_s, u"Ostatní účty"_s),
            Text(u"RozvrhNazevTypuUctu('A')"_s, u"Aktiva"_s),
            Text(u"RozvrhNazevTypuUctu('V')"_s, u"Výnosy"_s),
            Text(u"RozvrhNazevTypuUctu('a')"_s, u"Ostatní účty"_s),
            Text(u"NazevTypuUzavOp('H')"_s, u"Odpisy HIM"_s),
            Text(u"NazevTypuSloupce('OP')"_s, u"Ostatní příjmy"_s),
            Text(u"GetSloupceNazev('01')"_s, u"Tržby"_s),
            Text(u"GetStredNazev('S1')"_s, u"Dílna"_s),
            Text(u"GetZakazkyNazev('Z1')"_s, u"Stavba"_s),
            Text(u"GetVykonyNazev('V1')"_s, u"Montáž"_s),
            Text(u"GetVykonyNazev('V9')"_s, QString()),
            // Documents by the agenda of their series.
            Text(u"DatSplatByDokl('FV', 'R3', 0)"_s, u"20.3.2008"_s),
            Text(u"DatSplatByDokl('PO', '1', 0)"_s, QString()),
            Error(u"DatSplatByDokl('FV', 'R3', '0')"_s),
            Text(u"VarSymByDokl('BA', '1', 2)"_s, u"B2"_s),
            Text(u"VarSymByDokl('BA', '1', 1)"_s, u"B1"_s),
            Text(u"VarSymByDokl('PO', '1', 99)"_s, u"P1"_s),
            Text(u"VarSymByDokl('FV', 'R3', 0)"_s, u"VSR3"_s),
            // The company's own bank account and the partners.
            Text(u"MistoBanky('19-123457', '0100')"_s, u"Praha 1"_s),
            Text(u"MistoBanky('19-123457', '0800')"_s, QString()),
            Text(u"NazevFirmy('ABC')"_s, u"ABC s.r.o."_s),
            Text(u"GetAdresyNazevInformativni('ABC')"_s, u"ABC s.r.o./ Praha"_s),
            Text(u"GetAdresyNazevInformativni('NOV')"_s, u"Novák/ Brno"_s),
            Text(u"GetAdresyUlice('ABC')"_s, u"Dlouhá 5"_s),
            Text(u"GetAdresyPSC('ABC')"_s, u"11000"_s),
            Text(u"GetAdresyMisto('ABC')"_s, u"Praha"_s),
            Text(u"GetAdresyTelefon('ABC')"_s, u"222333444"_s),
            Text(u"GetAdresyMobil('ABC')"_s, u"602111222"_s),
            Text(u"GetAdresyEmail('ABC')"_s, u"abc@abc.cz"_s),
            Text(u"GetAdresyFax('ABC')"_s, u"222333445"_s),
            Text(u"GetAdresyBaUcet('ABC')"_s, u"123456789"_s),
            Text(u"GetAdresyKodBanky('ABC')"_s, u"0300"_s),
            Integer(u"GetAdresySplatnost('ABC')"_s, 14),
            Integer(u"GetAdresySplatnost('NOV')"_s, 0),
            Integer(u"GetAdresySplatnost('XYZ')"_s, 0),
            Text(u"NazevFirmy('XYZ')"_s, QString()),
            Text(u"GetAdresyNazevInformativni('XYZ')"_s, QString()),
            Text(u"GetAdresyUlice('XYZ')"_s, QString()),
            Text(u"GetAdresyFax('XYZ')"_s, QString()),
            Text(u"GetAdresyKodBanky('XYZ')"_s, QString()),
            Error(u"NazevFirmy(1)"_s),
        },
        m_context);
    EXPECT_EQ(m_ledger->taAdresy.RecNo(), adresy);
    EXPECT_EQ(m_ledger->taRozvrh.RecNo(), rozvrh);
}

// The VAT marks valid at a date, by the rate's abbreviation: the rates the
// program ships change on 1.1.2008 (the reduced rate from 5 to 9 %).
TEST_P(ReportFunctionsRegisters, VatMarksAtTheDate)
{
    db::Database& general = programDb();
    const QString gdph = general.requireTable(u"GDPH.DB"_s);
    general.exec(db::SqlBuilder::update(gdph, {u"OznDPHz"_s, u"OznDPHs"_s, u"OznDPH0"_s}, {u"Z19"_s, u"S5"_s, u"N0"_s},
                                        db::SqlBuilder::equals({u"DatumOd"_s}, {QDate(2004, 5, 1)})));
    general.exec(db::SqlBuilder::update(gdph, {u"OznDPHz"_s, u"OznDPHs"_s, u"OznDPH0"_s}, {u"Z19"_s, u"S9"_s, u"N0"_s},
                                        db::SqlBuilder::equals({u"DatumOd"_s}, {QDate(2008, 1, 1)})));
    ExpectValues(
        {
            Text(u"OznDPH('31.12.2007', '5')"_s, u"S5"_s),
            Text(u"OznDPH('31.12.2007', '9')"_s, QString()),
            Text(u"OznDPH('1.1.2008', '9')"_s, u"S9"_s),
            Text(u"OznDPH('1.1.2008', '5')"_s, QString()),
            Text(u"OznDPH('1.1.2008', '19')"_s, u"Z19"_s),
            Text(u"OznDPH('1.1.2008 08:00:00', '0')"_s, u"N0"_s),
            Text(u"OznDPH('', '19')"_s, QString()),
            Text(u"OznDPH('  ', '19')"_s, QString()),
            Error(u"OznDPH('31.2.2008', '19')"_s),
            Error(u"OznDPH(2008, '19')"_s),
        },
        m_context);
}

// The kind of bookkeeping of the open company and the captions of its
// columns; with no company open the captions are empty and every kind false.
TEST_P(ReportFunctionsRegisters, CompanyKindAndCaptions)
{
    struct Case {
        QString kind;  // empty: no company open
        bool single, dbl, household;
        QString sloupec, stredisko, vykon, zakazka;
    };
    const Case cases[] = {
        {u"J"_s, true, false, false, u"Sloupec"_s, u"Středisko"_s, u"Výkon"_s, u"Zakázka"_s},
        {u"P"_s, false, true, false, u"Sloupec"_s, u"Středisko"_s, u"Výkon"_s, u"Zakázka"_s},
        {u"H"_s, false, false, true, u"Skupina"_s, u"Místo"_s, u"Činnost"_s, u"Osoba"_s},
        {QString(), false, false, false, QString(), QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        if (c.kind.isEmpty())
            CloseCompany();
        else
            OpenCompany(c.kind);
        ExpectValues(
            {
                Logical(u"IsJednoduche"_s, c.single),
                Logical(u"IsPodvojne()"_s, c.dbl),
                Logical(u"IsDomaci(1)"_s, c.household),
                Text(u"CapSloupec"_s, c.sloupec),
                Text(u"CapStredisko"_s, c.stredisko),
                Text(u"CapVykon"_s, c.vykon),
                Text(u"CapZakazka()"_s, c.zakazka),
                Error(u"CapSloupec(1)"_s),
                Error(u"CapZakazka('x')"_s),
            },
            m_context);
    }
}

// The company in one line, with and without a P.O. box; empty with no
// company open.
TEST_P(ReportFunctionsRegisters, CompanyCaption)
{
    m_firma->SetUlice(u"Dlouhá"_s);
    m_firma->SetCisloPopisne(u"12"_s);
    m_firma->SetPSC(u"11000"_s);
    m_firma->SetMisto(u"Praha"_s);
    OpenCompany(u"P"_s);
    ExpectValues({Text(u"CaptionFirmy"_s, u"Firma s.r.o., Dlouhá 12, 11000 Praha"_s)}, m_context);
    m_firma->SetPOBox(u"45"_s);
    ExpectValues({Text(u"CaptionFirmy"_s, u"Firma s.r.o., Dlouhá 12 , P.O.Box 45, 11000 Praha"_s)}, m_context);
    CloseCompany();
    ExpectValues({Text(u"CaptionFirmy"_s, QString())}, m_context);
}

// A template counts rows with a filter text of the dataset layer, its
// values bound; SQL text is no filter and runs nothing, and the tables of
// users, rights and sessions are never counted.
TEST_P(ReportFunctionsRegisters, RecordCountTakesOnlyAFilterOfTablesReportsRead)
{
    dataset::TTable users(&programDb());
    users.SetTableName(u"GUSR.DB"_s);
    m_context.Add(u"Uzivatele"_s, &users);
    const int accounts = CountRows(u"LROZVRH.DB"_s);
    ASSERT_EQ(accounts, 2);
    ExpectValues(
        {
            Integer(u"GetRecordCountEx('taRozvrh', '')"_s, 2),
            Integer(u"GetRecordCountEx('taRozvrh', 'Ucet = ''311100''')"_s, 1),
            Integer(u"GetRecordCountEx('taRozvrh', 'Ucet >= ''32''')"_s, 1),
            Integer(u"GetRecordCountEx('taRozvrh', 'Nazev = ''x''''; DELETE FROM LROZVRH; --''')"_s, 0),
            Error(u"GetRecordCountEx('taRozvrh', '1=1) OR (1=1')"_s),
            Error(u"GetRecordCountEx('taRozvrh', 'Ucet>''0''; DELETE FROM LROZVRH')"_s),
            Error(u"GetRecordCountEx('taRozvrh', 'Neni = 1')"_s),
            Error(u"GetRecordCountEx('Uzivatele', '')"_s),
            Error(u"GetRecordCountEx('taNic', '')"_s),
            Error(u"GetRecordCountEx('taRozvrh')"_s),
        },
        m_context);
    EXPECT_EQ(CountRows(u"LROZVRH.DB"_s), accounts);
}

// A field of a dataset's current row as text; an unknown dataset or field
// is an error.
TEST_P(ReportFunctionsRegisters, FieldOfTheCurrentRow)
{
    ASSERT_TRUE(m_ledger->taRozvrh.Locate(u"Ucet"_s, u"321000"_s, {}));
    ExpectValues(
        {
            Text(u"FloatAsString('taRozvrh', 'Nazev')"_s, u"Dodavatelé"_s),
            Text(u"FloatAsString('taRozvrh', 'Ucet')"_s, u"321000"_s),
            Error(u"FloatAsString('taRozvrh', 'Neni')"_s),
            Error(u"FloatAsString('taNic', 'Nazev')"_s),
        },
        m_context);
}

// The engine's functions over one of the run's queries: its parameter by
// name, its rows and where it stands.
TEST_P(ReportFunctionsRegisters, EngineFunctionsReadTheRunsQuery)
{
    dataset::TQuery ucty(m_shared.get());
    ucty.SetSQL(u"select * from "_s + m_shared->requireTable(u"LROZVRH.DB"_s) +
                u" where \"Ucet\" >= :Od order by \"Ucet\""_s);
    ucty.ParamByName(u"Od"_s).SetValue(u"320000"_s);
    ucty.Open();
    m_context.Add(u"Ucty"_s, &ucty);
    ExpectValues(
        {
            Text(u"QUERYPARAM('Ucty', 'od')"_s, u"320000"_s),
            Error(u"QUERYPARAM('Ucty', 'Do')"_s),
            Error(u"QUERYPARAM('Nic', 'Od')"_s),
            Integer(u"RECORDCOUNT('ucty')"_s, 1),
            Logical(u"EOF('Ucty')"_s, false),
            Text(u"COPY(Ucty.Nazev, 1, 4)"_s, u"Dodavatelé"_s.left(4)),
        },
        m_context);
    ucty.Next();
    ExpectValues({Logical(u"EOF('Ucty')"_s, true)}, m_context);
}

// A register lookup reads each distinct call once a run: a name changed
// while a report is made shows in the next run.
TEST_P(ReportFunctionsRegisters, LookupsAreReadOnceARun)
{
    ExpectValues({Text(u"RozvrhNazev('311100')"_s, u"Odběratelé tuzemsko"_s)}, m_context);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LROZVRH.DB"_s), {u"Nazev"_s}, {u"Odběratelé"_s},
                                          db::SqlBuilder::equals({u"Ucet"_s}, {u"311100"_s})));
    ExpectValues({Text(u"ROZVRHNAZEV('311100')"_s, u"Odběratelé tuzemsko"_s)}, m_context);
    TestEvalContext nextRun;
    ExpectValues({Text(u"RozvrhNazev('311100')"_s, u"Odběratelé"_s)}, nextRun);
}

PELORN_DATA_BOTH_ENGINES(ReportFunctionsRegisters);

}  // namespace
}  // namespace pelorn::reports::functions::test
