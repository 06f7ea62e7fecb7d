#pragma once

#include <QString>

namespace pelorn::exchange {
class TFandData;
class TFandField;
}  // namespace pelorn::exchange

// The rows of the warehouse files of older data (the stock cards of the other
// older product, the price lists and registers of the older version of this
// program) as the conversion takes them over. The readers find their fields
// by name in the open file's layout (a missing required field raises
// exchange::EFandDataError "Nebyly nalezeny definice údajů pro %s" with the
// file name) and turn the current record into the values of the target row;
// they never touch a database.
namespace pelorn::warehouse {

// A price-list row taken over from an older file.
struct TSCenikImport {
    QString Sklad, PolozkaSkladu, Nazev, Jednotka, CarovyKod, TypPolozky, Dodavatel, Skupina, ObjednCislo;
    double NakupniCena = 0.0, ProdejniCena = 0.0, MinMnozstvi = 0.0, MC = 0.0, Mnozstvi = 0.0, SkladovaCena = 0.0,
           ESazbaDPHn = 0.0, ESazbaDPHp = 0.0, HmotnostKg = 0.0;
    int PocetMistZ = 0, PocetMistMC = 0, ZarukaProdej = 0;
    bool ZaokrNahoruZ = false, ZaokrNahoruMC = false;
    // Read from the older version's price list (its extra fields are set).
    bool FromDos = false;
};

// A movement type and a warehouse of the older version's registers.
struct TSTypPohybuImport {
    QString TypPohybu, Nazev, Ucet;
    bool Prijem = false, Prevod = false, PocStav = false;
};
struct TSSkladImport {
    QString Sklad, Nazev;
};

// The item number of the other product: its leading "0" characters removed
// ("000123" gives "123", "000" gives "").
QString WithoutLeadingZeros(const QString& cislo);
// The VAT rate of the older version's price list, compared as text: "22"
// and "19" give 19, " 5" gives 5, anything else 0.
double DosSazbaDPH(const QString& raw);
// A whole number of an old numeric value, held within the int range.
int FandInt(double value);
// The result line of one import step: "přeneseno záznamů: %d" (for 0 and
// more), then "chyb: %d" and "nepřeneseno: %d" when above 0, each on its own
// line, the text ended by a line break.
QString FormatTransferCounts(int transferred, int errors, int notTransferred);
// A warehouse code that can name its folder of the older data: one path
// component, not starting with ".", no separator.
bool IsSafeFolderCode(const QString& code);

// The stock files "ZBOZI", "MATERIAL" and "VYROBKY" of the other product.
class TSVormStockReader {
public:
    explicit TSVormStockReader(exchange::TFandData& file);
    // The current record as an item of the warehouse and item kind.
    TSCenikImport Read(const QString& sklad, const QString& typPolozky) const;

private:
    exchange::TFandField *m_cislo, *m_nazev, *m_klasifikace, *m_nakCena, *m_prodCena, *m_minMnoz, *m_jednotka,
        *m_mnozstvi, *m_jednCena, *m_sazbaDPH, *m_kodDPH;
};

// The price list "SCENIK" of the older version (one file per warehouse).
class TSDosPriceListReader {
public:
    explicit TSDosPriceListReader(exchange::TFandData& file);
    TSCenikImport Read(const QString& sklad) const;

private:
    exchange::TFandField *m_cislo, *m_nazev, *m_jednotka, *m_sazbaDPH, *m_typ, *m_dodavatel, *m_mnozstvi, *m_carovyKod,
        *m_klasif, *m_nakupCena, *m_proCena, *m_skladCena, *m_cenaPok, *m_zaoCenPokl, *m_zaoUpPokl, *m_zaoCenProd,
        *m_minim, *m_zaoUpProd, *m_zaruka, *m_dodCislo, *m_jednHmot;
};

// The movement-type register "SCISPOH" of the older version.
class TSDosTypyPohybuReader {
public:
    explicit TSDosTypyPohybuReader(exchange::TFandData& file);
    TSTypPohybuImport Read() const;

private:
    exchange::TFandField *m_pohyb, *m_nazev, *m_prijem, *m_prevod, *m_ucetMD, *m_ucetD, *m_pocStav;
};

// The warehouse register "SCISSKL" of the older version.
class TSDosSkladyReader {
public:
    explicit TSDosSkladyReader(exchange::TFandData& file);
    TSSkladImport Read() const;

private:
    exchange::TFandField *m_sklad, *m_nazev;
};

}  // namespace pelorn::warehouse
