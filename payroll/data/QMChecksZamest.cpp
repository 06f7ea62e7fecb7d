// The rules of the employees: a missing personal number and a non-digit in
// a payment symbol refuse the record; everything else is a warning, and a
// removed employee gets none.
#include "foundation/FStrUtils.h"
#include "payroll/data/QMCheckTexts.h"
#include "payroll/data/QMChecks.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMShared.h"

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;
using C = const TMCheckContext&;
namespace t = checktext;

namespace {

// A value given that the register does not hold.
QString NotInRegister(C c, const QString& field, const QString& table, const QString& key, const QString& message)
{
    // An empty value passes and the register is not asked, because && stops at the first operand.
    // Where emptiness matters, as with RodinnyStav, a separate rule reports it, so one field does
    // not get both messages. Funkce, Pracoviste and Vzdelani have no such rule here and may stay
    // empty without a warning.
    const QString value = c.Str(field);
    return MessageIf(!value.isEmpty() && !c.InRegister(table, key, value), message);
}

// The employee's category asks for a health insurer unless its health
// insurance code is "0".
bool NeedsInsurer(C c) { return GetOdvodyZdrPoj(c.Company(), c.Str(u"Odvod"_s)) != u"0"_s; }

}  // namespace

// The table is built on the first call and then shared; callers get a reference that stays valid
// and do not own it. The lambdas capture nothing and read the record through the context alone, so
// no state of one employee may be kept in them.
const TMFamily& ZamestFamily()
{
    // Prac is trimmed before the test, so a personal number of spaces counts as missing. The
    // working-time rules are written as !(x > 0) to catch negative numbers as well as zero:
    // TydUvazDnu of 0 or -1 meets NoTydUvazDnu, 7 passes both rules, and 7.5 meets only
    // TydUvazDnuOver7. The two tariff rules exclude each other: both nonzero is one message, both
    // zero the other, exactly one nonzero is in order.
    static const TMFamily family{
        {
            ErrorRule({u"Prac"_s}, u"Prac"_s, [](C c) { return MessageIf(c.Trimmed(u"Prac"_s).isEmpty(), t::NoPrac); }),
            DigitsRule(u"SpecSym"_s, t::SpecSymDigits),
            DigitsRule(u"KonSym"_s, t::KonSymDigits),

            WarningRule({u"KrestniJmeno"_s}, u"KrestniJmeno"_s,
                        [](C c) { return MessageIf(c.Str(u"KrestniJmeno"_s).isEmpty(), t::NoKrestniJmeno); }),
            WarningRule({u"Prijmeni"_s}, u"Prijmeni"_s,
                        [](C c) { return MessageIf(c.Str(u"Prijmeni"_s).isEmpty(), t::NoPrijmeni); }),
            WarningRule(
                {u"RodinnyStav"_s}, u"RodinnyStav"_s,
                [](C c) { return NotInRegister(c, u"RodinnyStav"_s, u"MSTAV.DB"_s, u"Stav"_s, t::UnknownStav); }),
            WarningRule({u"RodinnyStav"_s}, u"RodinnyStav"_s,
                        [](C c) { return MessageIf(c.Str(u"RodinnyStav"_s).isEmpty(), t::NoStav); }),
            WarningRule({u"PracPravVztah"_s}, u"PracPravVztah"_s,
                        [](C c) { return MessageIf(c.Str(u"PracPravVztah"_s).isEmpty(), t::NoPracPravVztah); }),
            WarningRule({u"PracPravVztah"_s}, u"PracPravVztah"_s,
                        [](C c) {
                            // An empty value is neither "P" nor "M", so it meets this condition as
                            // well as that of the rule above. The comparison is case-sensitive.
                            const QString v = c.Str(u"PracPravVztah"_s);
                            return MessageIf(v != u"P"_s && v != u"M"_s, t::BadPracPravVztah.arg(u"P"_s, u"M"_s));
                        }),
            WarningRule({u"ZPS"_s}, u"ZPS"_s,
                        [](C c) {
                            // Empty is accepted here, unlike in PracPravVztah. The three codes
                            // appear once in the test and once as arguments of the message, so a
                            // new code has to be added in both places.
                            const QString v = c.Str(u"ZPS"_s);
                            return MessageIf(!v.isEmpty() && v != u"N"_s && v != u"ZTP"_s && v != u"ZTPP"_s,
                                             t::BadZPS.arg(u"N"_s, u"ZTP"_s, u"ZTPP"_s));
                        }),
            WarningRule({u"Pojistovna"_s}, u"Pojistovna"_s,
                        [](C c) {
                            // An empty insurer is left to the next rule. NeedsInsurer comes before
                            // the register lookup, so for an employee whose Odvod has the
                            // insurance code "0" even an unknown insurer raises nothing.
                            const QString v = c.Str(u"Pojistovna"_s);
                            return MessageIf(
                                !v.isEmpty() && NeedsInsurer(c) && !c.InRegister(u"MPOJIST.DB"_s, u"Pojistovna"_s, v),
                                t::UnknownPojistovna);
                        }),
            WarningRule({u"Pojistovna"_s}, u"Pojistovna"_s,
                        [](C c) {
                            // The counterpart of the rule above: that one needs a value and this
                            // one needs none, so a record can meet at most one of them.
                            return MessageIf(c.Str(u"Pojistovna"_s).isEmpty() && NeedsInsurer(c),
                                             t::NoZamestPojistovna);
                        }),
            OdvodKnownRule(),
            OdvodGivenRule(),
            WarningRule(
                {u"Funkce"_s}, u"Funkce"_s,
                [](C c) { return NotInRegister(c, u"Funkce"_s, u"MFUNKCE.DB"_s, u"Funkce"_s, t::UnknownFunkce); }),
            WarningRule({u"Pracoviste"_s}, u"Pracoviste"_s,
                        [](C c) {
                            return NotInRegister(c, u"Pracoviste"_s, u"MPRACOV.DB"_s, u"Pracoviste"_s,
                                                 t::UnknownPracoviste);
                        }),
            WarningRule(
                {u"Vzdelani"_s}, u"Vzdelani"_s,
                [](C c) { return NotInRegister(c, u"Vzdelani"_s, u"MVZDEL.DB"_s, u"Vzdelani"_s, t::UnknownVzdelani); }),
            WarningRule({u"DatumNastupu"_s, u"DatumUkonceni"_s}, u"DatumUkonceni"_s,
                        [](C c) {
                            // Both dates have to be valid before they are compared. An invalid
                            // QDate sorts before valid ones, so without the test an employee with
                            // no end date would be reported as leaving before the start. Equal
                            // dates pass: start 1 March and end 1 March is accepted, end 28
                            // February of the same year is not.
                            const QDate nastup = c.Date(u"DatumNastupu"_s);
                            const QDate ukonceni = c.Date(u"DatumUkonceni"_s);
                            return MessageIf(ukonceni.isValid() && nastup.isValid() && ukonceni < nastup,
                                             t::UkonceniBeforeNastup);
                        }),
            WarningRule({u"TydUvazDnu"_s}, u"TydUvazDnu"_s,
                        [](C c) { return MessageIf(!(c.Num(u"TydUvazDnu"_s) > 0), t::NoTydUvazDnu); }),
            WarningRule({u"TydUvazDnu"_s}, u"TydUvazDnu"_s,
                        [](C c) { return MessageIf(c.Num(u"TydUvazDnu"_s) > 7, t::TydUvazDnuOver7); }),
            WarningRule({u"TydUvazHod"_s}, u"TydUvazHod"_s,
                        [](C c) { return MessageIf(!(c.Num(u"TydUvazHod"_s) > 0), t::NoTydUvazHod); }),
            WarningRule({u"Trida"_s}, u"Trida"_s,
                        [](C c) {
                            // The class "00" is taken without a look into the register.
                            return c.Str(u"Trida"_s) == u"00"_s
                                       ? QString()
                                       : NotInRegister(c, u"Trida"_s, u"MTRIDY.DB"_s, u"Trida"_s, t::UnknownTrida);
                        }),
            BankAccountRule(),
            BankCodeRule(TMLevel::Warning),
            WarningRule({u"MzdaNaUcet"_s}, u"BaUcet"_s,
                        [](C c) {
                            // The account is required only when the wage goes to it. This rule and
                            // the next one are independent, so a record with neither BaUcet nor
                            // VarSym meets both.
                            return MessageIf(c.Bool(u"MzdaNaUcet"_s) && c.Str(u"BaUcet"_s).isEmpty(),
                                             t::MzdaNaUcetNoBaUcet);
                        }),
            WarningRule({u"VarSym"_s}, u"VarSym"_s,
                        [](C c) {
                            return MessageIf(c.Bool(u"MzdaNaUcet"_s) && c.Str(u"VarSym"_s).isEmpty(),
                                             t::MzdaNaUcetNoVarSym);
                        }),
            WarningRule(
                {u"HodTarif"_s, u"MesTarif"_s}, u"HodTarif"_s,
                [](C c) { return MessageIf(c.Num(u"HodTarif"_s) != 0 && c.Num(u"MesTarif"_s) != 0, t::TwoTariffs); }),
            WarningRule(
                {u"HodTarif"_s, u"MesTarif"_s}, u"HodTarif"_s,
                [](C c) { return MessageIf(c.Num(u"HodTarif"_s) == 0 && c.Num(u"MesTarif"_s) == 0, t::NoTariff); }),
            WarningRule({u"PrumVydelek"_s}, u"PrumVydelek"_s,
                        [](C c) { return MessageIf(c.Num(u"PrumVydelek"_s) == 0, t::NoPrumVydelek); }),
        },
        // A removed employee gets no warnings.
        [](C c) { return !c.Bool(u"Vyrazen"_s); },
    };
    return family;
}

}  // namespace pelorn::payroll
