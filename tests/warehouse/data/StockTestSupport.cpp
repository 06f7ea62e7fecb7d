/*
 * Fills the price list that the stock tests start from and turns short test lines into full
 * movement rows. A StockLine goes through RowOf, which derives the document series, movement type,
 * partner and signed quantity, and Save hands the row to the warehouse module's writer. Item and
 * Movement then read single stored fields back, so a test compares database contents and not
 * objects in memory.
 */
#include "warehouse/data/StockTestSupport.h"

namespace pelorn::warehouse::test {

using namespace Qt::Literals::StringLiterals;

void StockTest::SetUp()
{
    WarehouseTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    const QStringList partner = {u"Firma"_s, u"Nazev"_s};
    Insert(u"LADRESY.DB"_s, partner, {u"DODA"_s, u"Dodavatel a.s."_s});
    Insert(u"LADRESY.DB"_s, partner, {u"ODB"_s, u"Odběratel s.r.o."_s});
    const QStringList fields = {
        u"Sklad"_s,      u"PolozkaSkladu"_s, u"TypPolozky"_s,     u"Nazev"_s,         u"Jednotka"_s,     u"Jednotka1"_s,
        u"MnozstviJ1"_s, u"AktualizacePC"_s, u"AktualizaceNC"_s,  u"AktualizaceDC"_s, u"AktualDodav"_s,  u"Marze"_s,
        u"MarzeD1"_s,    u"PocetMistZ"_s,    u"GenerovatPohyb"_s, u"Mnozstvi"_s,      u"SkladovaCena"_s, u"Prepocet"_s};
    // The same item in both warehouses, with quantity and price 0 and no recalculation mark.
    for (const QString& sklad : {u"00001"_s, u"00002"_s})
        Insert(u"SCENIK.DB"_s, fields,
               {sklad, u"Z1"_s, u"Z"_s, u"Hřebík"_s, u"ks"_s, u"bal"_s, 12.0, true, true, true, true, 20.0, 10.0, 0,
                true, 0.0, 0.0, false});
    SetSklPar({u"OceneniSkladu"_s, u"MinusProdej"_s}, {true, true});
}

TSPohybRow StockTest::RowOf(const Line& line) const
{
    TSPohybRow row;
    row.Prijem = line.prijem;
    row.DoklRada = line.prijem ? u"SP"_s : u"SV"_s;
    row.DoklCislo = line.cislo;
    row.KlicPol = line.klicPol;
    row.Doklad = row.DoklRada + line.cislo;
    row.Agenda = u"SO"_s;
    row.Datum = line.datum;
    row.TypPohybu = line.prevod ? (line.prijem ? u"PREVP"_s : u"PREVV"_s) : (line.prijem ? u"PRIJ"_s : u"VYD"_s);
    row.Sklad = line.sklad;
    row.PolozkaSkladu = line.polozka;
    row.Nazev = u"Hřebík"_s;
    row.Mnozstvi = line.mnozstvi;
    // Only the factor 12 is named "bal"; any other factor keeps "ks".
    row.Jednotka = line.zakl == 12.0 ? u"bal"_s : u"ks"_s;
    row.JednotkovaCena = line.cena;
    row.ZaklJednVJedn = line.zakl;
    row.Prevod = line.prevod;
    // A transfer stays within the company, so it carries no partner.
    if (!line.prevod) {
        row.Firma = line.prijem ? u"DODA"_s : u"ODB"_s;
        row.FirmaNazev = line.prijem ? u"Dodavatel a.s."_s : u"Odběratel s.r.o."_s;
    }
    row.SmerToku = line.prijem ? 1 : -1;
    // Signed and in base units: an issue of 2 bal gives -1 * 2 * 12 = -24.
    row.AditMnozstvi = (line.prijem ? 1 : -1) * line.mnozstvi * line.zakl;
    return row;
}

bool StockTest::Save(const Line& line) { return Save(RowOf(line)); }

bool StockTest::Save(const TSPohybRow& row) { return m_sklad->SavePohybRow(row, m_pohybError, m_cenikError); }

double StockTest::Item(const QString& field, const QString& sklad, const QString& polozka)
{
    return Value(u"SCENIK.DB"_s, field, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozka}).toDouble();
}

// The series is not part of the search, so a test numbers its receipts and issues in one run.
QVariant StockTest::Movement(const QString& field, const QString& cislo, int klicPol)
{
    return Value(u"SPOHYBY.DB"_s, field, {u"DoklCislo"_s, u"KlicPol"_s}, {cislo, klicPol});
}

}  // namespace pelorn::warehouse::test
