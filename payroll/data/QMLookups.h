#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pelorn::db {
class Database;
}

// Lookups of the payroll registers, the employees, their yearly rows and
// the payroll parameters by key.
//
// Every lookup runs its own bound query on the company's shared database
// and never moves, filters or re-indexes a dataset a window shows or edits:
// a row being edited reads as it is stored. A key no row has (an empty key
// included) gives the lookup's fallback: the empty text, 0, false or no
// date. A missing table or an engine failure reaches the caller as an
// error, never as the fallback; so does a lookup with no company open,
// which has no database to pass (TdmM::SharedDb raises).
namespace pelorn::payroll {

class TdmM;

// --- the generic lookup -----------------------------------------------------------------------
// The values of ResultFields (separated by ";") of the row of Table whose
// KeyFields (separated by ";") hold KeyValues (one value, or a list of one
// value per key field): one result field gives its value, several a
// QVariantList. No row, or a null value of a single result field, gives
// Default. The field names are the program's own (quoted; a field the table
// lacks is the engine's error), the values bound.
QVariant LookupWithDefault(db::Database& company, const QString& table, const QString& keyFields,
                           const QVariant& keyValues, const QString& resultFields, const QVariant& defaultValue);

// --- health insurers (MPOJIST by Pojistovna) --------------------------------------------------
QString GetPojistovnaNazev(db::Database& company, const QString& pojistovna);
QString GetPojistovnaKodZP(db::Database& company, const QString& pojistovna);
QString GetPojistovnaOrgJednotka(db::Database& company, const QString& pojistovna);
QString GetPojistovnaMisto(db::Database& company, const QString& pojistovna);
QString GetPojistovnaKlient(db::Database& company, const QString& pojistovna);
QString GetPojistovnaVarSym(db::Database& company, const QString& pojistovna);
QString GetPojistovnaAU(db::Database& company, const QString& pojistovna);
QString GetPojistovnaKonSym(db::Database& company, const QString& pojistovna);
QString GetPojistovnaBaUcet(db::Database& company, const QString& pojistovna);
QString GetPojistovnaKodBanky(db::Database& company, const QString& pojistovna);
QString GetPojistovnaSpecSym(db::Database& company, const QString& pojistovna);

// --- planning calendar (MPLANKAL by Rok, Mesic) -----------------------------------------------
QString GetPlanKalNazev(db::Database& company, int rok, int mesic);
double GetPlanKalKalDny(db::Database& company, int rok, int mesic);
double GetPlanKalPracDny(db::Database& company, int rok, int mesic);
double GetPlanKalSvatek(db::Database& company, int rok, int mesic);

// --- employee categories (MODVODY by Odvod) ---------------------------------------------------
QString GetOdvodyNazev(db::Database& company, const QString& odvod);
QString GetOdvodyDruh(db::Database& company, const QString& odvod);
QString GetOdvodyZdrPoj(db::Database& company, const QString& odvod);
QString GetOdvodySocPoj(db::Database& company, const QString& odvod);
QString GetOdvodyNem(db::Database& company, const QString& odvod);
QString GetOdvodyOSSZ(db::Database& company, const QString& odvod);

// --- the other registers ----------------------------------------------------------------------
QString GetStavNazev(db::Database& company, const QString& stav);              // MSTAV
double GetStavDnyOCR(db::Database& company, const QString& stav);              // MSTAV
QString GetFunkceNazev(db::Database& company, const QString& funkce);          // MFUNKCE
QString GetPracovisteNazev(db::Database& company, const QString& pracoviste);  // MPRACOV
QString GetPraceNazev(db::Database& company, const QString& prace);            // MPRACE
double GetPraceSazba(db::Database& company, const QString& prace);             // MPRACE
double GetTridaHodTarif(db::Database& company, const QString& trida);          // MTRIDY
double GetTridaMesTarif(db::Database& company, const QString& trida);          // MTRIDY
QString GetVzdelaniNazev(db::Database& company, const QString& vzdelani);      // MVZDEL

// --- wage component types (MSKLADBY by Skladba) -----------------------------------------------
QString GetSkladbaNazev(db::Database& company, const QString& skladba);
QString GetSkladbaTyp(db::Database& company, const QString& skladba);
QString GetSkladbaDruh(db::Database& company, const QString& skladba);
// TypSkladby of the component type; the caller's text when there is no
// such type or its type is empty.
QString GetSkladbaTypOr(db::Database& company, const QString& skladba, const QString& fallback);
double GetSkladbaSazba(db::Database& company, const QString& skladba);
// The rate an absence of the component type takes: the type's Sazba, 0 when
// the absence's type (TypSkladby) is "N" or "U" (unpaid) or the component
// type does not exist.
double AbsenceRateOfComponent(db::Database& company, const QString& skladba, const QString& typSkladby);
// The same rule over the type's rate already read.
double AbsenceRate(const QString& typSkladby, double skladbaSazba);
bool GetSkladbaVyloucDoby(db::Database& company, const QString& skladba);
bool GetSkladbaOmluvAbs(db::Database& company, const QString& skladba);

// --- employees (MZAMEST by Prac) --------------------------------------------------------------
QString GetZamestPrijmeni(db::Database& company, const QString& prac);
QString GetZamestKrestniJmeno(db::Database& company, const QString& prac);
QString GetZamestTitul(db::Database& company, const QString& prac);
QString GetZamestRodnePrijmeni(db::Database& company, const QString& prac);
QString GetZamestRC(db::Database& company, const QString& prac);
QString GetZamestUlice(db::Database& company, const QString& prac);
QString GetZamestPSC(db::Database& company, const QString& prac);
QString GetZamestMisto(db::Database& company, const QString& prac);
QString GetZamestMistoNarozeni(db::Database& company, const QString& prac);
QString GetZamestOdvod(db::Database& company, const QString& prac);
QString GetZamestBaUcet(db::Database& company, const QString& prac);
QString GetZamestKodBanky(db::Database& company, const QString& prac);
QString GetZamestAU(db::Database& company, const QString& prac);
QString GetZamestPojistovna(db::Database& company, const QString& prac);
QString GetZamestPPSPrac(db::Database& company, const QString& prac);
QString GetZamestSpecSym(db::Database& company, const QString& prac);
QString GetZamestVarSym(db::Database& company, const QString& prac);
QString GetZamestKonSym(db::Database& company, const QString& prac);
QString GetZamestStredisko(db::Database& company, const QString& prac);
QString GetZamestVykon(db::Database& company, const QString& prac);
QString GetZamestZakazka(db::Database& company, const QString& prac);
QString GetZamestRodinnyStav(db::Database& company, const QString& prac);
QString GetZamestZdanitPrijemT(db::Database& company, const QString& prac);
QDate GetZamestNarozeni(db::Database& company, const QString& prac);
QDate GetZamestDatumNastupu(db::Database& company, const QString& prac);
QDate GetZamestDatumUkonceni(db::Database& company, const QString& prac);
double GetZamestPrumVydelek(db::Database& company, const QString& prac);
double GetZamestPrumerNemoc(db::Database& company, const QString& prac);
double GetZamestMesTarif(db::Database& company, const QString& prac);
double GetZamestHodTarif(db::Database& company, const QString& prac);
double GetZamestNaUcet(db::Database& company, const QString& prac);
double GetZamestZaklDanZv(db::Database& company, const QString& prac);
double GetZamestZaklPrVyd(db::Database& company, const QString& prac);
double GetZamestTydUvazHod(db::Database& company, const QString& prac);
double GetZamestZaloha(db::Database& company, const QString& prac);
double GetZamestZdanitPrijem(db::Database& company, const QString& prac);
bool GetZamestMzdaNaUcet(db::Database& company, const QString& prac);
bool GetZamestProhlaseni(db::Database& company, const QString& prac);
bool GetZamestZamestnanec(db::Database& company, const QString& prac);
bool GetZamestVyrazen(db::Database& company, const QString& prac);
bool GetZamestPrehlOSSZ(db::Database& company, const QString& prac);

// The stored employee row, the fields callers read together (texts unless
// marked). A reader clears every value first, so an employee that is not
// found reads as empty texts, 0, false and no date.
struct TZamestRecord {
    QString Titul, KrestniJmeno, Prijmeni, ZaPrijmenim, Ulice, PSC, Misto, Telefon, Mobil, Email, BaUcet, KodBanky,
        SpecSym, VarSym, KonSym;
    QDate Narozeni;
    QString MistoNarozeni, RodnePrijmeni, RC, OP, RodinnyStav, Pojistovna, Funkce, Pracoviste, Trida;
    double HodTarif = 0, MesTarif = 0;
    QString Vzdelani, Stredisko, Vykon, Zakazka;
    bool Zamestnanec = false;
    QString AU, Odvod, PracPravVztah;
    bool Vyrazen = false;
    QDate DatumNastupu, DatumUkonceni;
    QString DuvodPropusteni;
    double TydUvazDnu = 0, TydUvazHod = 0;
    QString ZdanitPrijemT;
    double ZdanitPrijem = 0;
    bool Prohlaseni = false;
    double Duchod = 0, ZaklDanZv = 0, Zaloha = 0;
    bool MzdaNaUcet = false;
    double NaUcet = 0;
    QString MinZamestnavatel;
    double ZakladDane = 0, OdvedUhrn = 0, OdpracRoky = 0, OdpracDny = 0;
    bool PrehlOSSZ = false;
    double PrumVydelek = 0, PrumerNemoc = 0, ZaklPrVyd = 0;
    QString Poznamka;
};
// The employee's row by personal number; false (and the record cleared)
// when there is none.
bool ReadZamestRecord(db::Database& company, const QString& prac, TZamestRecord& out);

// Outputs of the reader's wrappers; each false and its outputs cleared
// when the employee is not found.
bool GetZamestNameParts(db::Database& company, const QString& prac, QString& krestniJmeno, QString& prijmeni,
                        QString& titul, QString& zaPrijmenim);
bool GetZamestNameAddress(db::Database& company, const QString& prac, QString& titul, QString& krestniJmeno,
                          QString& prijmeni, QString& zaPrijmenim, QString& ulice, QString& psc, QString& misto);
// The employee values a new monthly wage starts from.
struct TZamestWageDefaults {
    double MesTarif = 0, HodTarif = 0;
    QString Pojistovna, Odvod;
    double ZaklDanZv = 0;
    QString ZdanitPrijemT;
    double ZdanitPrijem = 0;
    bool Prohlaseni = false;
    QString Stredisko, Vykon, Zakazka;
    double Zaloha = 0, NaUcet = 0;
};
bool GetZamestWageDefaults(db::Database& company, const QString& prac, TZamestWageDefaults& out);
// TydUvazHod / TydUvazDnu; 0 when the employee is missing or the weekly
// days are not above 0.
double GetZamestDailyHours(db::Database& company, const QString& prac);
// Title, first name and surname joined by single blanks, then ", " and the
// title after the name when there is one; empty when there is no employee.
QString GetZamestFullName(db::Database& company, const QString& prac);

// --- yearly rows of an employee ----------------------------------------------------------------
double GetRocVzZaklZP(db::Database& company, const QString& prac, int rok);  // MROCVZ
double GetRocVzZaklSP(db::Database& company, const QString& prac, int rok);  // MROCVZ
// Writes ZaklZP and ZaklSP into the employee's MROCVZ row of the year,
// appending the row when there is none, with its stamps; the writes join
// the unit of work under way (a wage's save) and the module's yearly-base
// table is refreshed after it commits. True when the row existed.
bool StoreRocVzZaklady(TdmM& module, const QString& prac, int rok, double zaklZP, double zaklSP);
// An MDOVOL row of the employee and year exists.
bool DovolenaExists(db::Database& company, const QString& prac, int rok);
double GetDovolenaNarok(db::Database& company, const QString& prac, int rok);
double GetDovolenaZMinRoku(db::Database& company, const QString& prac, int rok);
// A monthly wage (MMZDY) of the employee exists.
bool ZamestHasMzdy(db::Database& company, const QString& prac);

// --- payroll parameters ------------------------------------------------------------------------
// The posting row 3010 (the social-security office) and its partner's town
// in the address book.
QString GetOSSZFirma(db::Database& company);
QString GetOSSZMisto(db::Database& company);
// The posting row 3090 (the statutory accident insurance).
QString GetZakPojFirma(db::Database& company);
QString GetZakPojKonSym(db::Database& company);
QString GetZakPojVarSym(db::Database& company);
QString GetZakPojDruh(db::Database& company);
QString GetZakPojText(db::Database& company);
QString GetZakPojStredisko(db::Database& company);
QString GetZakPojVykon(db::Database& company);
QString GetZakPojZakazka(db::Database& company);
QString GetZakPojBaUcet(db::Database& company);
QString GetZakPojKodBanky(db::Database& company);
QString GetZakPojSpecSym(db::Database& company);
// VarSymUOSSZ of the payroll parameter row; empty without one.
QString GetOSSZVarSym(db::Database& company);
// MalaOrg of the parameter row: a small organisation pays no sickness
// benefits itself; false without a row.
bool GetMalaOrg(db::Database& company);
// DenVyplaty of the parameter row as two digits ("05", "15"); empty
// without a row.
QString GetDenVyplaty(db::Database& company);

}  // namespace pelorn::payroll
