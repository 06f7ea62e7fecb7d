/*
 * Turns the current record of an older data file into a plain import structure. A reader's
 * constructor looks up its fields once by name and keeps the pointers, so the file must stay open
 * as long as the reader is used; Read can then be called again for each record the caller moves
 * to. The small helpers at the top convert single fields, and the functions between them and the
 * readers hold the conversion rules for item numbers, rates, whole numbers, result texts and
 * folder codes.
 */
#include "warehouse/fand/QSFandRows.h"

#include "foundation/fand/QGFandData.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace pelorn::warehouse {

using exchange::EFandDataError;
using exchange::TFandData;
using exchange::TFandField;
using namespace Qt::Literals::StringLiterals;

namespace {

// A number of a damaged record (not finite) counts as 0.
double Number(const TFandField* field)
{
    if (!field)
        return 0.0;
    const double value = field->AsFloat();
    return std::isfinite(value) ? value : 0.0;
}

// These helpers accept null, which is what Optional returns for a field the layout lacks: the
// texts come out empty and Flag gives false.
QString Raw(const TFandField* field) { return field ? field->AsRawString() : QString(); }
QString Trimmed(const TFandField* field) { return field ? field->AsString() : QString(); }
bool Flag(const TFandField* field) { return field && field->AsBoolean(); }

// Used by the constructors to bind fields. Required raises on a missing one, so a reader with an
// unbound required field is never constructed; Optional leaves the null to Read.
class TFieldFinder {
public:
    explicit TFieldFinder(TFandData& file) : m_file(file) {}
    TFandField* Required(const QString& name) const
    {
        TFandField* field = m_file.Fields().FindField(name);
        if (!field)
            throw EFandDataError(
                u"Nebyly nalezeny definice údajů pro %1"_s.arg(QFileInfo(m_file.FileName()).fileName()));
        return field;
    }
    TFandField* Optional(const QString& name) const { return m_file.Fields().FindField(name); }

private:
    TFandData& m_file;
};

}  // namespace

QString WithoutLeadingZeros(const QString& cislo)
{
    qsizetype i = 0;
    while (i < cislo.size() && cislo.at(i) == u'0')
        ++i;
    return cislo.mid(i);
}

double DosSazbaDPH(const QString& raw)
{
    if (raw == u"22"_s || raw == u"19"_s)
        return 19.0;
    // The leading space belongs to the comparison, so the caller must pass the raw text: a trimmed
    // "5" would end as 0.
    if (raw == u" 5"_s)
        return 5.0;
    return 0.0;
}

int FandInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The fraction is cut towards zero, 2.9 to 2 and -2.9 to -2. The limits are tested before the
    // cast because converting a double outside the int range is undefined in C++.
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

QString FormatTransferCounts(int transferred, int errors, int notTransferred)
{
    QString text;
    // A negative count leaves this line out. For 5, 0 and 2 the text is "přeneseno záznamů: 5" and
    // "nepřeneseno: 2" on two lines.
    if (transferred >= 0)
        text = u"přeneseno záznamů: %1"_s.arg(transferred);
    if (errors > 0) {
        if (!text.isEmpty())
            text += u"\r\n"_s;
        text += u"chyb: %1"_s.arg(errors);
    }
    if (notTransferred > 0) {
        if (!text.isEmpty())
            text += u"\r\n"_s;
        text += u"nepřeneseno: %1"_s.arg(notTransferred);
    }
    return text + u"\r\n"_s;
}

bool IsSafeFolderCode(const QString& code)
{
    // The leading dot rules out "." and ".." as well, and the colon below a drive prefix such as
    // "C:".
    if (code.isEmpty() || code.startsWith(u'.'))
        return false;
    for (const QChar c : code)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            return false;
    return true;
}

// --- the other product's stock files ---------------------------------------------

TSVormStockReader::TSVormStockReader(TFandData& file)
{
    const TFieldFinder f(file);
    m_cislo = f.Required(u"Cislo"_s);
    m_nazev = f.Required(u"Nazev"_s);
    m_klasifikace = f.Required(u"Klasifikace"_s);
    m_nakCena = f.Required(u"NakCena"_s);
    m_prodCena = f.Required(u"ProdCena"_s);
    m_minMnoz = f.Required(u"MinMnoz"_s);
    m_jednotka = f.Required(u"Jednotka"_s);
    m_mnozstvi = f.Required(u"Mnozstvi"_s);
    m_jednCena = f.Required(u"JednCena"_s);
    m_sazbaDPH = f.Optional(u"SazbaDPH"_s);
    m_kodDPH = f.Optional(u"KodDPH"_s);
}

TSCenikImport TSVormStockReader::Read(const QString& sklad, const QString& typPolozky) const
{
    TSCenikImport r;
    r.Sklad = sklad;
    r.PolozkaSkladu = WithoutLeadingZeros(Raw(m_cislo));
    r.Nazev = Raw(m_nazev);
    r.Jednotka = Raw(m_jednotka);
    r.TypPolozky = typPolozky;
    r.Skupina = Raw(m_klasifikace);
    r.NakupniCena = Number(m_nakCena);
    r.ProdejniCena = Number(m_prodCena);
    r.MinMnozstvi = Number(m_minMnoz);
    r.MC = 0.0;
    const double mnozstvi = Number(m_mnozstvi);
    // A stock of zero or less is taken over as quantity 0 with stock price 0: -3 units at 12.5
    // give 0 and 0.
    r.Mnozstvi = mnozstvi > 0 ? mnozstvi : 0.0;
    r.SkladovaCena = mnozstvi > 0 ? Number(m_jednCena) : 0.0;
    // The constructor binds no rounding fields for these files, so each item gets the same fixed
    // rounding.
    r.PocetMistZ = -2;
    r.PocetMistMC = -1;
    r.ZaokrNahoruZ = false;
    r.ZaokrNahoruMC = true;
    if (m_sazbaDPH) {
        r.ESazbaDPHp = Number(m_sazbaDPH);
        r.ESazbaDPHn = r.ESazbaDPHp;
    }
    // The code corrects the rates just set from SazbaDPH: with 19 there, "S" gives ESazbaDPHn 5
    // and leaves ESazbaDPHp 19, while a code other than "Z" and "S" keeps ESazbaDPHn 19 and sets
    // ESazbaDPHp to 0. A file without KodDPH keeps both equal.
    if (m_kodDPH) {
        const QString kod = Trimmed(m_kodDPH);
        if (kod == u"Z"_s)
            r.ESazbaDPHn = 19.0;
        else if (kod == u"S"_s)
            r.ESazbaDPHn = 5.0;
        else
            r.ESazbaDPHp = 0.0;
    }
    return r;
}

// --- the older version's price list ----------------------------------------------

TSDosPriceListReader::TSDosPriceListReader(TFandData& file)
{
    const TFieldFinder f(file);
    m_cislo = f.Required(u"Číslo"_s);
    m_nazev = f.Required(u"Název"_s);
    m_jednotka = f.Required(u"Jednotka"_s);
    m_sazbaDPH = f.Required(u"SazbaDPH"_s);
    m_typ = f.Required(u"Typ_Zásoby"_s);
    m_dodavatel = f.Required(u"Dodavatel"_s);
    m_mnozstvi = f.Required(u"Množství"_s);
    m_carovyKod = f.Required(u"ČárovýKód"_s);
    m_klasif = f.Required(u"Klasif"_s);
    m_nakupCena = f.Required(u"NákupCena"_s);
    m_proCena = f.Required(u"ProCena"_s);
    m_skladCena = f.Required(u"SkladCena"_s);
    m_cenaPok = f.Required(u"CenaNa_Pok"_s);
    m_zaoCenPokl = f.Required(u"ZaoCenPokl"_s);
    m_zaoUpPokl = f.Required(u"ZaoUp_Pokl"_s);
    m_zaoCenProd = f.Required(u"ZaoCenProd"_s);
    m_minim = f.Required(u"MinimMnož"_s);
    m_zaoUpProd = f.Optional(u"ZaoUp_Prod"_s);
    m_zaruka = f.Optional(u"ZárukaMěs"_s);
    m_dodCislo = f.Optional(u"Dod_Číslo"_s);
    m_jednHmot = f.Optional(u"JednHmot"_s);
}

TSCenikImport TSDosPriceListReader::Read(const QString& sklad) const
{
    TSCenikImport r;
    r.FromDos = true;
    r.Sklad = sklad;
    r.PolozkaSkladu = Trimmed(m_cislo);
    r.Nazev = Raw(m_nazev);
    r.Jednotka = Raw(m_jednotka);
    r.CarovyKod = Trimmed(m_carovyKod);
    r.TypPolozky = Raw(m_typ);
    r.Dodavatel = Raw(m_dodavatel);
    r.Skupina = Raw(m_klasif);
    r.NakupniCena = Number(m_nakupCena);
    r.ProdejniCena = Number(m_proCena);
    r.MinMnozstvi = Number(m_minim);
    r.MC = Number(m_cenaPok);
    const double mnozstvi = Number(m_mnozstvi);
    r.Mnozstvi = mnozstvi > 0 ? mnozstvi : 0.0;
    r.SkladovaCena = mnozstvi > 0 ? Number(m_skladCena) : 0.0;
    // The sign is turned on the way: 2 in the file becomes -2 in the row.
    r.PocetMistZ = -FandInt(Number(m_zaoCenProd));
    r.PocetMistMC = -FandInt(Number(m_zaoCenPokl));
    r.ZaokrNahoruZ = Flag(m_zaoUpProd);
    r.ZaokrNahoruMC = Flag(m_zaoUpPokl);
    r.ESazbaDPHn = DosSazbaDPH(Raw(m_sazbaDPH));
    r.ESazbaDPHp = r.ESazbaDPHn;
    // This field and the two below are optional; in a file without them they become empty text, 0
    // and 0.
    r.ObjednCislo = Trimmed(m_dodCislo);
    r.ZarukaProdej = FandInt(Number(m_zaruka));
    r.HmotnostKg = Number(m_jednHmot);
    return r;
}

// --- the older version's registers -------------------------------------------------

TSDosTypyPohybuReader::TSDosTypyPohybuReader(TFandData& file)
{
    const TFieldFinder f(file);
    m_pohyb = f.Required(u"Pohyb"_s);
    m_nazev = f.Required(u"Název"_s);
    m_prijem = f.Required(u"Příjem"_s);
    m_prevod = f.Required(u"Převod"_s);
    m_ucetMD = f.Required(u"ÚčetMD"_s);
    m_ucetD = f.Required(u"ÚčetD"_s);
    m_pocStav = f.Optional(u"Počáteční_Stav"_s);
    // The same flag is looked up under a second name. If neither exists the pointer stays null and
    // PocStav is false.
    if (!m_pocStav)
        m_pocStav = f.Optional(u"Poč_Stav"_s);
}

TSTypPohybuImport TSDosTypyPohybuReader::Read() const
{
    TSTypPohybuImport r;
    r.TypPohybu = Raw(m_pohyb);
    r.Nazev = Raw(m_nazev);
    r.Prijem = Flag(m_prijem);
    r.Prevod = Flag(m_prevod);
    // The account depends on the direction read just above: a receipt takes ÚčetMD, anything else
    // ÚčetD.
    r.Ucet = r.Prijem ? Raw(m_ucetMD) : Raw(m_ucetD);
    r.PocStav = Flag(m_pocStav);
    return r;
}

TSDosSkladyReader::TSDosSkladyReader(TFandData& file)
{
    const TFieldFinder f(file);
    m_sklad = f.Required(u"Sklad"_s);
    m_nazev = f.Required(u"Název"_s);
}

// The braces fill TSSkladImport in its declared order; both members are QString, so swapping them
// there would exchange code and name without a compile error.
TSSkladImport TSDosSkladyReader::Read() const { return {Raw(m_sklad), Raw(m_nazev)}; }

}  // namespace pelorn::warehouse
