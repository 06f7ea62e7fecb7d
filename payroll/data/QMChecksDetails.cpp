// The rules of the tables under an employee: recurring components,
// deductions and non-taxable parts, the absence and wage archives,
// children, leave and previous surnames. Every row names its employee.
#include "foundation/FStrUtils.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMCheckTexts.h"
#include "payroll/data/QMChecks.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMShared.h"

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;
using C = const TMCheckContext&;
namespace t = checktext;

namespace {

// The rule every detail row of an employee starts with.
TMRule PracRule()
{
    // The code is trimmed first, so a value of blanks alone counts as missing.
    return ErrorRule({u"Prac"_s}, u"Prac"_s, [](C c) { return MessageIf(c.Trimmed(u"Prac"_s).isEmpty(), t::NoPrac); });
}

// Takes the table's own rules by value and puts the Prac rule at the front, so a family below
// lists just what is particular to its table.
TMFamily EmployeeDetailFamily(std::vector<TMRule> rules)
{
    rules.insert(rules.begin(), PracRule());
    return TMFamily(std::move(rules));
}

}  // namespace

// The list is put together in a lambda because SkladbaKindRules delivers several rules at once.
// The static is built on the first call and lives to the end of the program, so callers may keep
// the reference.
const TMFamily& Za2OpSlozFamily()
{
    static const TMFamily family = [] {
        std::vector<TMRule> rules{KindRule()};
        // The codes passed here fill the text of the absence message. Which types are accepted is
        // decided in IsBadSkladbaTypeForA, so a new type has to be entered in both places.
        for (TMRule& rule : SkladbaKindRules({u"N"_s, u"U"_s, u"O"_s, u"M"_s, u"P"_s, u"E"_s, u"R"_s, u"C"_s, u"D"_s}))
            rules.push_back(std::move(rule));
        rules.push_back(AccountRule(u"UcetMD"_s));
        rules.push_back(AccountRule(u"UcetD"_s));
        // An unknown code is a warning in this table, whereas Za2NeschFamily treats it as an
        // error.
        rules.push_back(SkladbaInRegisterRule(TMLevel::Warning, t::UnknownSkladba));
        rules.push_back(WarningRule({u"Sazba"_s}, u"Sazba"_s, [](C c) {
            return MessageIf(c.Str(u"DruhSkladby"_s) == u"N"_s && c.Num(u"Sazba"_s) != 0, t::SazbaForNahrada);
        }));
        // Zero and negative rates pass: for a type beginning with S, 500 is reported and -500 is
        // not.
        rules.push_back(WarningRule({u"Sazba"_s}, u"Sazba"_s, [](C c) {
            return MessageIf(c.FirstChar(u"TypSkladby"_s) == u'S' && c.Num(u"Sazba"_s) > 0, t::SankceNegative);
        }));
        return EmployeeDetailFamily(std::move(rules));
    }();
    return family;
}

const TMFamily& Za2NeschFamily()
{
    static const TMFamily family = EmployeeDetailFamily({
        SkladbaInRegisterRule(TMLevel::Error, t::UnknownSkladba),
        ErrorRule({u"Skladba"_s}, u"Skladba"_s,
                  [](C c) {
                      // The row is judged by the kind looked up for its Skladba code, not by a
                      // kind of its own.
                      return MessageIf(GetSkladbaDruh(c.Company(), c.Str(u"Skladba"_s)) != u"A"_s, t::NeschOnlyAbsence);
                  }),
        ErrorRule({u"TypSkladby"_s}, u"TypSkladby"_s,
                  [](C c) {
                      // The fixed kind "A" switches the type test on for every row. Type "O"
                      // passes, while "B" or an empty type gives the message.
                      return MessageIf(IsBadSkladbaTypeForA(u"A"_s, c.Str(u"TypSkladby"_s)),
                                       FillArgs(t::NeschBadTyp, {u"N"_s, u"U"_s, u"O"_s, u"M"_s, u"P"_s, u"E"_s, u"R"_s,
                                                                 u"C"_s, u"D"_s}));
                  }),
    });
    return family;
}

const TMFamily& Za2ArMzFamily()
{
    static const TMFamily family = EmployeeDetailFamily({
        MonthRule(),
        YearRule(1990, 2050),
    });
    return family;
}

const TMFamily& Za2OpNezdCFamily()
{
    static const TMFamily family = EmployeeDetailFamily({
        NezdCTypRule(),
        ErrorRule({u"Rok"_s}, u"Rok"_s, [](C c) { return MessageIf(c.Int(u"Rok"_s) == 0, t::NoRok); }),
        WarningRule({u"MesCastka"_s}, u"MesCastka"_s,
                    [](C c) {
                        // The declaration is read from the employee by the row's Prac, so a change
                        // there can alter the result for an unchanged row. A zero amount is not
                        // reported.
                        return MessageIf(
                            !GetZamestProhlaseni(c.Company(), c.Str(u"Prac"_s)) && c.Num(u"MesCastka"_s) != 0,
                            t::NezdCWithoutProhlaseni);
                    }),
        // The whole record only.
        WarningRule({}, u"RocCastka"_s,
                    [](C c) {
                        // Either amount alone is accepted; 500 monthly together with 6000 yearly
                        // is reported.
                        return MessageIf(c.Num(u"RocCastka"_s) != 0 && c.Num(u"MesCastka"_s) != 0,
                                         t::RocCastkaWithMesCastka);
                    }),
    });
    return family;
}

// Mz2SrazkyFamily repeats these rules for the monthly wage, without the validity period and with
// another partner text. A change to one list usually concerns the other.
const TMFamily& Za2OpSrFamily()
{
    static const TMFamily family = EmployeeDetailFamily({
        DigitsRule(u"SpecSym"_s, t::SpecSymDigits),
        DigitsRule(u"KonSym"_s, t::KonSymDigits),
        KindRule(),
        AccountRule(u"UcetMD"_s),
        AccountRule(u"UcetD"_s),
        PartnerRule(t::UnknownFirma),
        WarningRule({u"PlatnostOd"_s, u"PlatnostDo"_s}, u"PlatnostDo"_s,
                    [](C c) {
                        // Both dates have to be valid before they are compared, so a period left
                        // open at either end passes. So does a period of one day, with equal
                        // dates.
                        const QDate od = c.Date(u"PlatnostOd"_s);
                        const QDate doDne = c.Date(u"PlatnostDo"_s);
                        return MessageIf(od.isValid() && doDne.isValid() && doDne < od, t::PlatnostDoBeforeOd);
                    }),
        BankAccountRule(),
        BankCodeRule(TMLevel::Warning),
    });
    return family;
}

const TMFamily& Za2DetiFamily()
{
    static const TMFamily family = EmployeeDetailFamily({
        WarningRule({u"RC"_s}, u"RC"_s, [](C c) { return MessageIf(c.Trimmed(u"RC"_s).isEmpty(), t::NoRC); }),
        WarningRule({u"Narozeni"_s}, u"Narozeni"_s,
                    [](C c) { return MessageIf(!c.Date(u"Narozeni"_s).isValid(), t::NoNarozeni); }),
    });
    return family;
}

const TMFamily& Za2DovolFamily()
{
    static const TMFamily family = EmployeeDetailFamily({
        WarningRule({u"Narok"_s}, u"Narok"_s,
                    [](C c) {
                        // An employee who is not found yields the empty default, which is not "P",
                        // so the entitlement rule stays silent.
                        const QString vztah = LookupWithDefault(c.Company(), u"MZAMEST.DB"_s, u"Prac"_s,
                                                                c.Str(u"Prac"_s), u"PracPravVztah"_s, QString())
                                                  .toString()
                                                  .trimmed();
                        // A zero entitlement is reported for relation "P" alone; other relations
                        // may have none.
                        return MessageIf(c.Num(u"Narok"_s) == 0 && vztah == u"P"_s, t::NoNarok);
                    }),
        WarningRule({u"Rok"_s}, u"Rok"_s, [](C c) { return MessageIf(!(c.Int(u"Rok"_s) > 0), t::NoRok); }),
    });
    return family;
}

const TMFamily& Za2PrijmFamily()
{
    static const TMFamily family = EmployeeDetailFamily({
        WarningRule({u"Prijmeni"_s}, u"Prijmeni"_s,
                    [](C c) { return MessageIf(c.Trimmed(u"Prijmeni"_s).isEmpty(), t::NoPrijmeniHistory); }),
    });
    return family;
}

}  // namespace pelorn::payroll
