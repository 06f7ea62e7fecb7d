/*
 * Registers the fixed-asset functions with the report engine and adapts template arguments to the
 * calculation routines. Register describes each function by name, signature, help text and a
 * closure. RegisterAmount and RegisterName wrap the common result kinds, and RegisterJ takes the
 * remaining cases directly. At evaluation the closure reads its arguments through N, S, W and D,
 * calls one routine and wraps the result. Entries that read tables are marked TReads::Data, while
 * the others depend on their arguments alone. The arithmetic itself is in the assets routines, so
 * the care needed here is in argument order, empty input and that mark.
 */
#include "QRepFunctions.h"
#include "QqrArguments.h"

#include "assets/data/DataModJ.h"
#include "assets/data/QJCalc.h"
#include "data/QGRegisters.h"
#include "foundation/FDateUtils.h"
#include "reports/engine/QqrExpr.h"

#include <stdexcept>

// The functions of the fixed-asset reports: yearly sums of an asset's tax
// depreciation, the date and name of the depreciation rate, increased
// prices, residual values and percentages, the names of the coded fields
// and of a classification, small assets and leasing. Each hands its
// arguments to the fixed-asset module's routine. Amounts are read as
// numbers (a text that reads as a number too); dates as Czech date texts,
// an empty text being no date; a year or a rate increase as a whole number
// or its text. Anything else is the error result. The sums and the names
// read from the tables are kept for the run by their arguments.
namespace pelorn::reports::functions {

namespace qqrj {

using namespace Qt::Literals::StringLiterals;
using fnargs::TArgs;
using qr::TQrEvalContext;
using qr::TQrKind;
using qr::TQrValue;

const QString kCategoryMajetek = u"Funkce majetku"_s;

// The company's fixed-asset tables; raises while no company is open.
db::Database& AssetsDb()
{
    // Reached only when a function is evaluated, so registering the functions works before a
    // company is opened.
    if (!assets::dmJ)
        throw std::runtime_error("fixed-asset data module missing");
    // The closures ask for the database at each evaluation and do not capture it, so they hold no
    // reference to the tables of a company closed in the meantime.
    return assets::dmJ->SharedDb();
}

// The readers of the arguments: an amount, a text, a whole number, a date.
double N(const TArgs& a, size_t i) { return fnargs::AnyNumber(a, i); }
// Positions count from zero: in a "7SN" function, S(a, 0) is the first argument and W(a, 1) the
// second.
QString S(const TArgs& a, size_t i) { return fnargs::Text(a, i); }
int W(const TArgs& a, size_t i) { return fnargs::Whole(a, i); }
// An empty text comes back as an invalid date and not as an error. Closures that need a real date
// must test isValid themselves.
QDate D(const TArgs& a, size_t i) { return fnargs::Date(a, i); }

using fnargs::TReads;

// An entry taking as many arguments as its signature has letters.
void RegisterJ(const QString& name, const QString& signature, const QString& description, TQrKind kind,
               std::function<TQrValue(const TArgs&)> function, TReads reads = TReads::Nothing)
{
    // The default for reads suits a result that follows from the arguments alone. A function that
    // looks into tables must pass TReads::Data, or the engine is not told of that dependence.
    fnargs::RegisterUnitFunction(name, signature, description, kind, kCategoryMajetek, std::move(function), reads);
}

void RegisterAmount(const QString& name, const QString& signature, const QString& description,
                    std::function<double(const TArgs&)> amount, TReads reads = TReads::Nothing)
{
    // The kind is fixed as floating here to match the wrapped result, so the closures can return a
    // plain double.
    RegisterJ(
        name, signature, description, TQrKind::Floating,
        [amount = std::move(amount)](const TArgs& a) { return TQrValue::Floating(amount(a)); }, reads);
}

void RegisterName(const QString& name, const QString& description, QString (*text)(const QString&))
{
    // Takes a plain function pointer and one text, and registers with no table reads. It fits only
    // names that follow from the code itself; a name looked up in a table needs RegisterJ with
    // TReads::Data.
    RegisterJ(name, u"7S"_s, description, TQrKind::Text,
              [text](const TArgs& a) { return TQrValue::String(text(S(a, 0))); });
}

void Register()
{
    // The inventory number is read as a text and the year as a whole number, so a year given as
    // the text "2023" works like the number 2023.
    RegisterAmount(
        u"CalcMajetekDanOdpisyVRoceCastka"_s, u"7SN"_s,
        u"CalcMajetekDanOdpisyVRoceCastka(<AInvCislo>, <ARok>)|Dlouhodobý majetek - vrací pro AInvCislo "
        u"z tabulky daňových odpisů součet částky, kde rok z údaje datum je roven ARok"_s,
        [](const TArgs& a) { return assets::CalcDanOdpisyVRoceCastka(AssetsDb(), S(a, 0), W(a, 1)); }, TReads::Data);
    // Takes the same arguments as the function above and differs only in the routine, which by its
    // help text sums the depreciation not yet claimed.
    RegisterAmount(
        u"CalcMajetekPlanDanOdpisyVRoceCastka"_s, u"7SN"_s,
        u"CalcMajetekPlanDanOdpisyVRoceCastka(<AInvCislo>, <ARok>)|Dlouhodobý majetek - vrací pro "
        u"AInvCislo z tabulky daňových odpisů součet částky, kde rok z údaje datum je roven ARok a odpisy "
        u"nejsou uplatněny"_s,
        [](const TArgs& a) { return assets::CalcPlanDanOdpisyVRoceCastka(AssetsDb(), S(a, 0), W(a, 1)); },
        TReads::Data);
    // The signature's letters fix the number of arguments, not how they are read: the first N here
    // is a date text read by D.
    RegisterJ(u"CalcMajetekAktDatumProOdpSazby"_s, u"7NN"_s,
              u"CalcMajetekAktDatumProOdpSazby(<ADatumZarazeni>, <ARokOdepisovani>)|Dlouhodobý majetek - vrací "
              u"datum, ke kterému se bere odpisová sazba v daném roce odepisování"_s,
              TQrKind::Text, [](const TArgs& a) {
                  const QDate zarazeni = D(a, 0);
                  // An asset without a date gives an empty text. The year is read only after this
                  // test, so an unreadable year does not matter when the date is empty.
                  if (!zarazeni.isValid())
                      return TQrValue::String({});
                  return TQrValue::String(CzechDateText(assets::CalcAktDatumProOdpSazby(W(a, 1), zarazeni)));
              });
    RegisterJ(
        u"CalcMajetekOdpisovaSkupinaNazev"_s, u"7NNSN"_s,
        u"CalcMajetekOdpisovaSkupinaNazev(<ADanovaVstupniCena>, <ADatum>, <AOdpSkupina>, "
        u"<AZvyseniSazProc>)|Dlouhodobý majetek - vrací název odpisové sazby platné k datu"_s,
        TQrKind::Text,
        [](const TArgs& a) {
            // The price is read first because a zero price ends the function with an empty text.
            // The date, group and increase are then not looked at, even if they could not be read.
            const double cena = N(a, 0);
            if (cena == 0)
                return TQrValue::String({});
            // The routine takes its values in another order than the template: the arguments
            // price, date, group, increase are passed as group, increase, date, price, that is 2,
            // 3, 1, 0.
            return TQrValue::String(assets::OdpisovaSkupinaNazev(S(a, 2), W(a, 3), D(a, 1), cena));
        },
        TReads::Data);
    // The depreciation comes first and the increased price second. Both are plain doubles, so a
    // swap would compile and show only in the printed rate.
    RegisterAmount(u"CalcMajetekOdpisySazbaOdpisu"_s, u"7NN"_s,
                   u"CalcMajetekOdpisySazbaOdpisu(<DanOdpisyCastka>, <DanovaVstupniCenaZvysena>)|Dlouhodobý "
                   u"majetek - vrací sazbu odpisu"_s,
                   [](const TArgs& a) { return assets::CalcOdpisySazbaOdpisu(N(a, 0), N(a, 1)); });
    // The tax price and the accounting price below have separate routines, so a change to one does
    // not reach the other.
    RegisterAmount(u"CalcMajetekDanovaVstupniCenaZvysena"_s, u"7NN"_s,
                   u"CalcMajetekDanovaVstupniCenaZvysena(<ADanovaVstupniCena>, <ATechZhodnoceni>)|Dlouhodobý "
                   u"majetek - vrací zvýšenou vstupní daňovou cenu"_s,
                   [](const TArgs& a) { return assets::CalcDanovaVstupniCenaZvysena(N(a, 0), N(a, 1)); });
    RegisterAmount(u"CalcMajetekUcetniVstupniCenaZvysena"_s, u"7NN"_s,
                   u"CalcMajetekUcetniVstupniCenaZvysena(<AUcetniVstupniCena>, <ATechZhodnoceni>)|Dlouhodobý "
                   u"majetek - vrací zvýšenou vstupní účetní cenu"_s,
                   [](const TArgs& a) { return assets::CalcUcetniVstupniCenaZvysena(N(a, 0), N(a, 1)); });
    // Both arguments are checked to be numbers.
    RegisterAmount(
        u"CalcMajetekDanoveOdepsanoProcent"_s, u"7NN"_s,
        u"CalcMajetekDanoveOdepsanoProcent(<ADanoveOdepsano>, <ADanovaVstupniCenaZvysena>)|Dlouhodobý "
        u"majetek - vrací daňové odepsání v procentech"_s,
        [](const TArgs& a) { return assets::CalcDanoveOdepsanoProcent(fnargs::Number(a, 0), fnargs::Number(a, 1)); });
    // Read through N, so a text holding a number is accepted here, unlike in the tax percentage
    // above, which reads its arguments with fnargs::Number.
    RegisterAmount(u"CalcMajetekUcetneOdepsanoProcent"_s, u"7NN"_s,
                   u"CalcMajetekUcetneOdepsanoProcent(<AUcetneOdepsano>, <AUcetniVstupniCenaZvysena>)|Dlouhodobý "
                   u"majetek - vrací účetní odepsání v procentech"_s,
                   [](const TArgs& a) { return assets::CalcUcetneOdepsanoProcent(N(a, 0), N(a, 1)); });
    // The increased price comes first and the depreciated amount second, the reverse of the
    // percentage functions above. Keep this order, since templates pass arguments by position.
    RegisterAmount(u"CalcMajetekDanovaZustatkovaCena"_s, u"7NN"_s,
                   u"CalcMajetekDanovaZustatkovaCena(<ADanovaVstupniCenaZvysena>, <ADanoveOdepsano>)|Dlouhodobý "
                   u"majetek - vrací daňovou zůstatkovou cenu"_s,
                   [](const TArgs& a) { return assets::CalcDanovaZustatkovaCena(N(a, 0), N(a, 1)); });
    RegisterAmount(u"CalcMajetekUcetniZustatkovaCena"_s, u"7NN"_s,
                   u"CalcMajetekUcetniZustatkovaCena(<AUcetniVstupniCenaZvysena>, <AUcetneOdepsano>)|Dlouhodobý "
                   u"majetek - vrací účetní zůstatkovou cenu"_s,
                   [](const TArgs& a) { return assets::CalcUcetniZustatkovaCena(N(a, 0), N(a, 1)); });
    // Takes the percentage already depreciated, not amounts, so a template passes it the result of
    // CalcMajetekDanoveOdepsanoProcent.
    RegisterAmount(u"CalcMajetekDanovaZustatkovaCenaProcent"_s, u"7N"_s,
                   u"CalcMajetekDanovaZustatkovaCenaProcent(<ADanoveOdepsanoProcent>)|Dlouhodobý majetek - vrací "
                   u"daňovou zůstatkovou cenu v procentech"_s,
                   [](const TArgs& a) { return assets::CalcDanovaZustatkovaCenaProcent(N(a, 0)); });
    // The accounting counterpart, meant to be given the result of
    // CalcMajetekUcetneOdepsanoProcent.
    RegisterAmount(u"CalcMajetekUcetniZustatkovaCenaProcent"_s, u"7N"_s,
                   u"CalcMajetekUcetniZustatkovaCenaProcent(<AUcetneOdepsanoProcent>)|Dlouhodobý majetek - vrací "
                   u"účetní zůstatkovou cenu v procentech"_s,
                   [](const TArgs& a) { return assets::CalcUcetniZustatkovaCenaProcent(N(a, 0)); });
    // This and the next two functions pass the stored code straight to a routine that gives its
    // name, without needing the asset tables.
    RegisterName(u"CalcMajetekTypNazev"_s,
                 u"CalcMajetekTypNazev(<ATyp>)|Dlouhodobý majetek - vrací název typu majetku"_s, &assets::CalcTypNazev);
    RegisterName(u"CalcMajetekZpusobDanOdepisovaniNazev"_s,
                 u"CalcMajetekZpusobDanOdepisovaniNazev(<AZpusobDanOdepisovani>)|Dlouhodobý majetek - vrací název "
                 u"daňového způsobu odepisování"_s,
                 &assets::CalcZpusobDanOdepisovaniNazev);
    RegisterName(u"CalcMajetekZpusobUcOdepisovaniNazev"_s,
                 u"CalcMajetekZpusobUcOdepisovaniNazev(<AZpusobDanOdepisovani>)|Dlouhodobý majetek - vrací název "
                 u"účetního způsobu odepisování"_s,
                 &assets::CalcZpusobUcOdepisovaniNazev);
    RegisterJ(
        u"GetOdpSazbyNazev"_s, u"7NSN"_s,
        u"GetOdpSazbyNazev(<ADatum>, <AOdpSkupina>, <AZvyseniSazProc>)|Vrací název odpisové sazby"_s, TQrKind::Text,
        [](const TArgs& a) {
            const QDate datum = D(a, 0);
            // Without a date no rate can be chosen, so the name is empty. As above, the group and
            // the increase are not read in that case.
            if (!datum.isValid())
                return TQrValue::String({});
            // The date is the first argument in the template but the last one of the routine. This
            // lookup does not go through AssetsDb, so it does not raise that function's exception.
            return TQrValue::String(data::GetOdpSazbyNazev(S(a, 1), W(a, 2), datum));
        },
        TReads::Data);
    // The name comes from the company's tables, so AssetsDb raises here when the fixed-asset
    // module does not exist.
    RegisterJ(
        u"GetMajKlasifikaceNazev"_s, u"7S"_s, u"GetMajKlasifikaceNazev(<AZkratka>)|Vrací název klasifikace v majetku"_s,
        TQrKind::Text,
        [](const TArgs& a) { return TQrValue::String(assets::GetMajKlasifikaceNazev(AssetsDb(), S(a, 0))); },
        TReads::Data);
    // Unit price first, then quantity. Both are read as amounts, so a fractional quantity is not
    // refused.
    RegisterAmount(u"CalcDrobMajCelkovaCena"_s, u"7NN"_s,
                   u"CalcDrobMajCelkovaCena(<AJednCena>, <AMnozstvi>)|Vrací celkovou cenu drobného majetku"_s,
                   [](const TArgs& a) { return assets::CalcDrobMajCelkovaCena(N(a, 0), N(a, 1)); });
    // A date text that cannot be read is the error result, never a price.
    RegisterAmount(
        u"CalcDrobMajZustatkovaCena"_s, u"7SSNN"_s,
        u"CalcDrobMajZustatkovaCena(<ADatumVyrazeni>, <ADatumUctOdpisu>, <ACelkovaCena>, "
        u"<ACastkaOdpisu>)|Vrací zůstatkovou cenu drobného majetku"_s,
        [](const TArgs& a) { return assets::CalcDrobMajZustatkovaCena(D(a, 0), D(a, 1), N(a, 2), N(a, 3)); });
    // This function and the next share their second argument, the total price, and differ in the
    // amount set against it.
    RegisterAmount(u"CalcLeasingZauctovanoCelkemProc"_s, u"7NN"_s,
                   u"CalcLeasingZauctovanoCelkemProc(<AZauctovanoCelkem>, <ACenaCelkem>)|Vrací celkovou "
                   u"zaúčtovanou částku v procentech leasingového majetku"_s,
                   [](const TArgs& a) { return assets::CalcLeasingZauctovanoCelkemProc(N(a, 0), N(a, 1)); });
    RegisterAmount(u"CalcLeasingPrenesenoDoPZCelProc"_s, u"7NN"_s,
                   u"CalcLeasingPrenesenoDoPZCelProc(<APrenesenoDoPZCelkem>, <ACenaCelkem>)|Vrací celkovou částku "
                   u"v procentech leasingového majetku přenesenou do pohledávek a závazků"_s,
                   [](const TArgs& a) { return assets::CalcLeasingPrenesenoDoPZCelProc(N(a, 0), N(a, 1)); });
    // The leading 7 of a signature is not a count. Seven letters follow it here and eight in
    // CalcLeasingKUhrade, which begins with the same 7.
    RegisterAmount(u"CalcLeasingSplatka"_s, u"7NNNNNNN"_s,
                   u"CalcLeasingSplatka(<ACastka>, <ADPH>, <ACastkaFinCin>, <ACastkaFinCinDPH>, <CastkaPojisteni>, "
                   u"<DPHPojisteni>, <CastkaMimoDPH>)|Vrací leasingovou splátku"_s,
                   [](const TArgs& a) {
                       // The values go on strictly by position, N(a, 0) to N(a, 6). A new argument
                       // needs a letter in the signature, a place in the help text and its index
                       // here.
                       return assets::CalcLeasingSplatka(N(a, 0), N(a, 1), N(a, 2), N(a, 3), N(a, 4), N(a, 5), N(a, 6));
                   });
    RegisterAmount(u"CalcLeasingKUhrade"_s, u"7NNNNNNNN"_s,
                   u"CalcLeasingKUhrade(<ACastka>, <ADPH>, <ACastkaFinCin>, <ACastkaFinCinDPH>, <CastkaPojisteni>, "
                   u"<DPHPojisteni>, <CastkaMimoDPH>, <ACastkaZaloha>)|Vrací celkovou částku k úhradě"_s,
                   [](const TArgs& a) {
                       // The first seven arguments are those of CalcLeasingSplatka in the same
                       // order, and the eighth, at index 7, is the deposit. Keep the two lists
                       // alike, so that templates can pass the same values to both.
                       return assets::CalcLeasingKUhrade(N(a, 0), N(a, 1), N(a, 2), N(a, 3), N(a, 4), N(a, 5), N(a, 6),
                                                         N(a, 7));
                   });
}

}  // namespace qqrj

// Makes the functions known to the engine, and must run before a report that uses them is
// evaluated.
void RegisterQqrJFunctions() { qqrj::Register(); }

}  // namespace pelorn::reports::functions
