#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace pelorn::db {
class Database;
}

// The figures of an asset that the cards, the plans, the leasing and the
// asset reports share: increased entry prices, residual values and
// percentages written off, the names of the coded fields, the date of the
// current depreciation year, the names of classifications and the yearly
// sums of one asset's depreciation and appreciation rows. Amounts are doubles
// in crowns, not rounded unless a routine says so; an empty date is a null
// QDate.
namespace pelorn::assets {

// --- value formulas ------------------------------------------------------------------
double CalcDanovaVstupniCenaZvysena(double danovaVstupniCena, double techZhodnoceni);
double CalcUcetniVstupniCenaZvysena(double ucetniVstupniCena, double techZhodnoceni);
// Odepsano / price × 100; 0 only when the price is exactly 0 (a negative
// price divides).
double CalcDanoveOdepsanoProcent(double danoveOdepsano, double danovaVstupniCenaZvysena);
double CalcUcetneOdepsanoProcent(double ucetneOdepsano, double ucetniVstupniCenaZvysena);
double CalcDanovaZustatkovaCena(double danovaVstupniCenaZvysena, double danoveOdepsano);
double CalcUcetniZustatkovaCena(double ucetniVstupniCenaZvysena, double ucetneOdepsano);
double CalcDanovaZustatkovaCenaProcent(double danoveOdepsanoProcent);
double CalcUcetniZustatkovaCenaProcent(double ucetneOdepsanoProcent);
// The rate of one depreciation row: amount / price × 100 rounded to
// hundredths, halves away from zero; 0 when the price is 0.
double CalcOdpisySazbaOdpisu(double castka, double vstupniCenaZvysena);
double CalcDrobMajCelkovaCena(double jednCena, double mnozstvi);
// 0 for a disposed small asset; the price less the write-off once the
// write-off is posted; else the whole price.
double CalcDrobMajZustatkovaCena(const QDate& datumVyrazeni, const QDate& datumUctOdpisu, double celkovaCena,
                                 double castkaOdpisu);
double CalcLeasingZauctovanoCelkemProc(double zauctovanoCelkem, double cenaCelkem);
double CalcLeasingPrenesenoDoPZCelProc(double prenesenoDoPZCelkem, double cenaCelkem);
double CalcLeasingSplatka(double castka, double dph, double castkaFinCin, double dphFinCin, double castkaPojisteni,
                          double dphPojisteni, double castkaMimoDPH);
// The instalment less the advance: negative when the advance exceeds it.
double CalcLeasingKUhrade(double castka, double dph, double castkaFinCin, double dphFinCin, double castkaPojisteni,
                          double dphPojisteni, double castkaMimoDPH, double castkaZaloha);

// --- names and dates -----------------------------------------------------------------
// The names of the codes, compared exactly: any other code (lower case and
// empty included) gives the empty text.
QString CalcTypNazev(const QString& typ);
QString CalcZpusobDanOdepisovaniNazev(const QString& zpusob);
QString CalcZpusobUcOdepisovaniNazev(const QString& zpusob);
// The placing date moved by RokOdepisovani − 1 years (29 February becomes
// 28 February in a common year); null without a placing date.
QDate CalcAktDatumProOdpSazby(int rokOdepisovani, const QDate& datumZarazeni);
// The name of the rate row of the group valid at AktDatum; empty without an
// acquisition date or a valid row.
QString CalcOdpisovaSkupinaNazev(const QString& odpisovaSkupina, int zvyseniSazProc, const QDate& datumPorizeni,
                                 const QDate& aktDatum);
// The name of the rate row of the group valid at Datum for an asset of
// that price: empty for a price of 0, without a date or a valid row.
QString OdpisovaSkupinaNazev(const QString& odpisovaSkupina, int zvyseniSazProc, const QDate& datum, double cena);
// Nazev of the classification in JKLASIF; empty when there is none.
QString GetMajKlasifikaceNazev(db::Database& company, const QString& klasifikace);

// --- yearly sums and counts of one asset ------------------------------------------------
// Over the rows of the asset dated from 1 January to 31 December of Rok: the
// sum of Castka (0 over no rows) or the number of rows. Applied rows are
// those with DatumUplatneni, planned those without; the appreciation sum
// counts the rows included in the price.
double CalcDanOdpisyVRoceCastka(db::Database& company, const QString& invCislo, int rok);
double CalcPlanDanOdpisyVRoceCastka(db::Database& company, const QString& invCislo, int rok);
double CalcUcOdpisyVRoceCastka(db::Database& company, const QString& invCislo, int rok);
double CalcTechZhodVRoceCastka(db::Database& company, const QString& invCislo, int rok);
int CountDanOdpisyVRoce(db::Database& company, const QString& invCislo, int rok);
int CountUcOdpisyVRoce(db::Database& company, const QString& invCislo, int rok);
int CountDanNaklVRoce(db::Database& company, const QString& invCislo, int rok);

// --- arguments of the report functions ------------------------------------------------
// A year given as a number or as its text ("2008"); 0 when it is neither.
int ReportYearArgument(const QVariant& value);
// A date given as a date or as a date text in the short format; null for an
// empty or unreadable text.
QDate ReportDateArgument(const QVariant& value);
// The current-year date of an asset as the report functions show it: the
// short date text, empty without a placing date.
QString ReportAktDatumProOdpSazby(const QVariant& datumZarazeni, int rokOdepisovani);

}  // namespace pelorn::assets
