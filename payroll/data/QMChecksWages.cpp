// The rules of the monthly wage records and of the tables under them. The
// computed amounts of a wage (the fields beginning with "Ca") are compared
// only where the record has them.
#include "foundation/FDateUtils.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMCheckTexts.h"
#include "payroll/data/QMChecks.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageDays.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;
using C = const TMCheckContext&;
namespace t = checktext;

namespace {

// The days of the record's month; 0 for no valid month.
int DaysOfMonth(C c)
{
    // Year and month are tested before the length is asked for. February 2024 gives 29, month 13
    // gives 0. Callers must check for a result above 0 before comparing, or every positive count
    // would look too high for an invalid month.
    const int rok = c.Int(u"Rok"_s);
    const int mesic = c.Int(u"Mesic"_s);
    return rok > 0 && mesic >= 1 && mesic <= 12 ? DaysInYearMonth(rok, mesic) : 0;
}

// The code is not stored in the wage but looked up through its Odvod value. The rules of
// MzdyFamily compare it with "R", which silences the checks of computed amounts, and with "0",
// which lifts the demands on the insurer.
QString ZdrPoj(C c) { return GetOdvodyZdrPoj(c.Company(), c.Str(u"Odvod"_s)); }
QString SocPoj(C c) { return GetOdvodySocPoj(c.Company(), c.Str(u"Odvod"_s)); }

// An entered value that differs from its computed counterpart, when the
// record has it.
bool DiffersFromComputed(C c, const QString& entered, const QString& computed)
{
    // The presence test comes first, so a field the record lacks is not read and the rule stays
    // silent.
    return c.Has(computed) && Differs(c.Num(entered), c.Num(computed));
}

// A record without the field counts as not negative.
bool ComputedBelowZero(C c, const QString& computed) { return c.Has(computed) && c.Num(computed) < 0; }

// A computed amount as a number; 0 when the record does not have it.
double ComputedNum(C c, const QString& computed) { return c.Has(computed) ? c.Num(computed) : 0; }

}  // namespace

// The errors come first: key fields, a known employee and the limits on new wages. The warnings
// then hold the entered values against three sources: the computed fields of the record, the
// employee's card, and the sums of the rows under the wage. Ukonceno switches off the comparisons
// with the card, so a later change there does not raise warnings on a finished wage.
const TMFamily& MzdyFamily()
{
    static const TMFamily family{std::vector<TMRule>{
        ErrorRule({u"Prac"_s}, u"Prac"_s, [](C c) { return MessageIf(c.Trimmed(u"Prac"_s).isEmpty(), t::NoPrac); }),
        ErrorRule({u"Mesic"_s}, u"Mesic"_s, [](C c) { return MessageIf(c.Int(u"Mesic"_s) == 0, t::NoMesic); }),
        ErrorRule({u"Rok"_s}, u"Rok"_s, [](C c) { return MessageIf(c.Int(u"Rok"_s) == 0, t::NoRok); }),
        ErrorRule({u"Prac"_s}, u"Prac"_s,
                  [](C c) {
                      // An empty code is left to the first rule, which keeps it from being
                      // reported as unknown too.
                      const QString prac = c.Str(u"Prac"_s);
                      return MessageIf(!prac.isEmpty() && !c.InRegister(u"MZAMEST.DB"_s, u"Prac"_s, prac),
                                       t::UnknownPrac);
                  }),
        // Only a new wage is refused; an existing one can still be edited.
        ErrorRule({u"Prac"_s}, u"Prac"_s,
                  [](C c) {
                      // The state is tested first, so the employee is looked up for a new record
                      // alone.
                      return MessageIf(c.Record.State() == dataset::TDataSetState::dsInsert &&
                                           GetZamestVyrazen(c.Company(), c.Str(u"Prac"_s)),
                                       t::PracVyrazen);
                  }),
        ErrorRule({u"Prac"_s}, u"Prac"_s,
                  [](C c) {
                      // A second, separate flag of the employee, refused under the same condition
                      // as the one above.
                      return MessageIf(c.Record.State() == dataset::TDataSetState::dsInsert &&
                                           GetZamestPrehlOSSZ(c.Company(), c.Str(u"Prac"_s)),
                                       t::PracPrehlOSSZ);
                  }),

        WarningRule({u"CaDluh"_s}, u"CaDluh"_s,
                    [](C c) { return MessageIf(ComputedNum(c, u"CaDluh"_s) > 0, t::DluhOverVyplata); }),
        WarningRule(
            {u"CaDluh"_s}, u"NaUcet"_s,
            [](C c) { return MessageIf(ComputedNum(c, u"CaDluh"_s) > 0 && c.Num(u"NaUcet"_s) > 0, t::LowerNaUcet); }),
        WarningRule({u"Odvod"_s}, u"Odvod"_s,
                    [](C c) {
                        // Any difference from the card counts, including a code present on one
                        // side and empty on the other.
                        return MessageIf(!c.Bool(u"Ukonceno"_s) &&
                                             c.Str(u"Odvod"_s) != GetZamestOdvod(c.Company(), c.Str(u"Prac"_s)),
                                         t::OdvodNotAsCard);
                    }),
        WarningRule({u"ZaklZP"_s}, u"ZaklZP"_s,
                    [](C c) {
                        // An entered base of 20000 against a computed 21000 is reported, unless
                        // the health code is "R". The lookup of that code runs after a difference
                        // has been found.
                        return MessageIf(DiffersFromComputed(c, u"ZaklZP"_s, u"CaZaklZPPr"_s) && ZdrPoj(c) != u"R"_s,
                                         t::ZaklZPDiffers);
                    }),
        WarningRule({u"ZPZa"_s}, u"ZPZa"_s,
                    [](C c) {
                        return MessageIf(DiffersFromComputed(c, u"ZPZa"_s, u"CaZPZaPr"_s) && ZdrPoj(c) != u"R"_s,
                                         t::ZPZaDiffers);
                    }),
        WarningRule({u"NVZa"_s}, u"NVZa"_s,
                    [](C c) { return MessageIf(DiffersFromComputed(c, u"NVZa"_s, u"CaNVZaPr"_s), t::NVZaDiffers); }),
        WarningRule({u"NVDny"_s}, u"NVDny"_s,
                    [](C c) {
                        // The expected value is summed from the rows belonging to this Klic, not
                        // taken from a computed field. The rule therefore needs no presence test
                        // and also works on a record without the computed fields.
                        return MessageIf(Differs(c.Num(u"NVDny"_s), SumNeplaceneDny(c.Company(), c.Int(u"Klic"_s))),
                                         t::NVDnyDiffers);
                    }),
        WarningRule({u"ZaklSP"_s}, u"ZaklSP"_s,
                    [](C c) {
                        // Follows the pattern of the health insurance base, but the exemption
                        // depends on the social insurance code.
                        return MessageIf(DiffersFromComputed(c, u"ZaklSP"_s, u"CaZaklSPPr"_s) && SocPoj(c) != u"R"_s,
                                         t::ZaklSPDiffers);
                    }),
        WarningRule({u"SPZa"_s}, u"SPZa"_s,
                    [](C c) {
                        return MessageIf(DiffersFromComputed(c, u"SPZa"_s, u"CaSPZaPr"_s) && SocPoj(c) != u"R"_s,
                                         t::SPZaDiffers);
                    }),
        WarningRule({u"Prohlaseni"_s}, u"Prohlaseni"_s,
                    [](C c) {
                        // Reports a mismatch in both directions: a declaration in the wage but not
                        // on the card, and the reverse.
                        return MessageIf(
                            !c.Bool(u"Ukonceno"_s) &&
                                c.Bool(u"Prohlaseni"_s) != GetZamestProhlaseni(c.Company(), c.Str(u"Prac"_s)),
                            t::ProhlaseniNotAsCard);
                    }),
        WarningRule({u"Dan"_s}, u"Dan"_s,
                    [](C c) { return MessageIf(DiffersFromComputed(c, u"Dan"_s, u"CaDanPr"_s), t::DanDiffers); }),
        WarningRule({u"TypDan"_s}, u"TypDan"_s,
                    [](C c) {
                        // An empty type differs from a computed one and is reported here. The
                        // later rule on TypDan skips the empty value and speaks of a type that was
                        // entered but is not the prescribed one.
                        return MessageIf(c.Has(u"CaTypDanPr"_s) && c.Str(u"TypDan"_s) != c.Str(u"CaTypDanPr"_s),
                                         t::TypDanDiffers);
                    }),
        WarningRule({u"DnyVMes"_s}, u"DnyVMes"_s,
                    [](C c) {
                        // With an invalid month the length is 0 and the test is skipped. In April,
                        // 30 passes and 31 is reported.
                        const int days = DaysOfMonth(c);
                        return MessageIf(days > 0 && c.Num(u"DnyVMes"_s) > days, t::DnyVMesOver);
                    }),
        // A period without a valid parameter row computes zeros.
        WarningRule({u"Rok"_s, u"Mesic"_s}, u"Rok"_s,
                    [](C c) {
                        // A missing year and an impossible month are sorted out before the
                        // parameters are requested, so the warning concerns real periods.
                        const int rok = c.Int(u"Rok"_s), mesic = c.Int(u"Mesic"_s);
                        return MessageIf(
                            rok != 0 && mesic >= 1 && mesic <= 12 && !MzdParametryMesice(rok, mesic).Platne,
                            t::NoParRok);
                    }),
        WarningRule(
            {u"HodTarif"_s, u"MesTarif"_s}, u"HodTarif"_s,
            [](C c) { return MessageIf(c.Num(u"HodTarif"_s) != 0 && c.Num(u"MesTarif"_s) != 0, t::TwoTariffs); }),
        WarningRule({u"Pojistovna"_s}, u"Pojistovna"_s,
                    [](C c) {
                        // The three insurer rules share the work. This one takes a filled but
                        // unknown code, the next an empty one, and the third compares with the
                        // card. All three are lifted when the health code is "0".
                        const QString v = c.Str(u"Pojistovna"_s);
                        return MessageIf(
                            ZdrPoj(c) != u"0"_s && !v.isEmpty() && !c.InRegister(u"MPOJIST.DB"_s, u"Pojistovna"_s, v),
                            t::UnknownMzdaPojistovna);
                    }),
        WarningRule({u"Pojistovna"_s}, u"Pojistovna"_s,
                    [](C c) {
                        return MessageIf(ZdrPoj(c) != u"0"_s && c.Str(u"Pojistovna"_s).isEmpty(), t::NoMzdaPojistovna);
                    }),
        WarningRule({u"Pojistovna"_s}, u"Pojistovna"_s,
                    [](C c) {
                        // Unlike the two rules before it, this one also stops for a finished wage,
                        // because it depends on the card as it is now.
                        return MessageIf(
                            ZdrPoj(c) != u"0"_s && !c.Bool(u"Ukonceno"_s) &&
                                c.Str(u"Pojistovna"_s) != GetZamestPojistovna(c.Company(), c.Str(u"Prac"_s)),
                            t::PojistovnaNotAsCard);
                    }),
        OdvodKnownRule(),
        OdvodGivenRule(),
        WarningRule({u"Prohlaseni"_s}, u"Prohlaseni"_s,
                    [](C c) {
                        // One positive amount among the three is enough. A relief of 2000 without
                        // the declaration is reported, and three zeros pass.
                        return MessageIf(
                            (c.Num(u"NezdCastky"_s) > 0 || c.Num(u"DanSleva"_s) > 0 || c.Num(u"DanZvyh"_s) > 0) &&
                                !c.Bool(u"Prohlaseni"_s),
                            t::NezdCWithoutProhlaseni);
                    }),
        WarningRule({u"TypDan"_s}, u"TypDan"_s,
                    [](C c) {
                        return MessageIf(c.Has(u"CaTypDanPr"_s) && !c.Str(u"TypDan"_s).isEmpty() &&
                                             c.Str(u"TypDan"_s) != c.Str(u"CaTypDanPr"_s),
                                         t::TypDanNotPrescribed);
                    }),
        WarningRule({u"CaCistaMzda"_s}, u"CaCistaMzda"_s,
                    [](C c) { return MessageIf(ComputedBelowZero(c, u"CaCistaMzda"_s), t::NegativeCistaMzda); }),
        WarningRule({u"CaVyplata"_s}, u"CaVyplata"_s,
                    [](C c) { return MessageIf(ComputedBelowZero(c, u"CaVyplata"_s), t::NegativeVyplata); }),
        WarningRule({u"CaDobirka"_s}, u"CaDobirka"_s,
                    [](C c) { return MessageIf(ComputedBelowZero(c, u"CaDobirka"_s), t::NegativeDobirka); }),
        WarningRule({u"OmluvAbsence"_s, u"VylouceneDoby"_s}, u"OmluvAbsence"_s,
                    [](C c) {
                        // Each of the two day counts is held against the month on its own; their
                        // sum is not tested. In a month of 30 days, 20 and 15 both pass.
                        const int days = DaysOfMonth(c);
                        return MessageIf(days > 0 && c.Num(u"OmluvAbsence"_s) > days, t::OmluvAbsenceOverMonth);
                    }),
        WarningRule({u"OmluvAbsence"_s, u"VylouceneDoby"_s}, u"VylouceneDoby"_s,
                    [](C c) {
                        const int days = DaysOfMonth(c);
                        return MessageIf(days > 0 && c.Num(u"VylouceneDoby"_s) > days, t::VylouceneDobyOverMonth);
                    }),
        WarningRule({u"OmluvAbsence"_s}, u"OmluvAbsence"_s,
                    [](C c) {
                        // The sum of the absence rows is a lower limit: with 5 days in the rows, 3
                        // is reported and 6 passes. The entered value is rounded so that a tiny
                        // binary remainder does not push it below the sum.
                        const double expected = SumNeodprCa(c.Company(), c.Int(u"Klic"_s), true);
                        return MessageIf(RoundEx(-2, c.Num(u"OmluvAbsence"_s)) < expected, t::OmluvAbsenceBelow);
                    }),
        WarningRule({u"VylouceneDoby"_s}, u"VylouceneDoby"_s,
                    [](C c) {
                        // The same sum function with the flag turned to false supplies the limit
                        // for VylouceneDoby; with true it serves OmluvAbsence.
                        const double expected = SumNeodprCa(c.Company(), c.Int(u"Klic"_s), false);
                        return MessageIf(RoundEx(-2, c.Num(u"VylouceneDoby"_s)) < expected, t::VylouceneDobyBelow);
                    }),
        WarningRule({u"*"_s}, u"NaUcet"_s,
                    [](C c) {
                        // Speaks when the card sends the whole wage to the account, with the flag
                        // set and no fixed amount, and cash is still left over. A record without
                        // CaVHotovosti counts as 0 and stays silent. The tests on the record come
                        // first and spare the lookups.
                        const QString prac = c.Str(u"Prac"_s);
                        return MessageIf(ComputedNum(c, u"CaVHotovosti"_s) != 0 && !c.Bool(u"Ukonceno"_s) &&
                                             GetZamestNaUcet(c.Company(), prac) == 0 &&
                                             GetZamestMzdaNaUcet(c.Company(), prac),
                                         t::CashDespiteWholeWage);
                    }),
        WarningRule({u"*"_s}, u"NaUcet"_s,
                    [](C c) {
                        // Here a fixed amount matters: with 15000 on the card, 10000 in the wage
                        // and 5000 left in cash, the warning appears. Without cash the difference
                        // is not mentioned.
                        return MessageIf(
                            ComputedNum(c, u"CaVHotovosti"_s) > 0 && !c.Bool(u"Ukonceno"_s) &&
                                Differs(c.Num(u"NaUcet"_s), GetZamestNaUcet(c.Company(), c.Str(u"Prac"_s))),
                            t::NaUcetNotAsCard);
                    }),
    }};
    return family;
}

// --- wage detail tables ---------------------------------------------------------------------------

namespace {

// A value of the wage record the row belongs to.
QVariant Mzda(C c, const QString& name)
{
    // The row holds the key of its wage in KlicMzdy. If no such wage exists, the invalid default
    // converts to 0, false or an empty string, and the rules using it have to cope with these
    // values. Each call is a lookup of its own.
    return LookupWithDefault(c.Company(), u"MMZDY.DB"_s, u"Klic"_s, c.Int(u"KlicMzdy"_s), name, QVariant());
}

// Null and 0 both mean that the row has no wage. The other rules reach the year, employee and
// declaration through this key, so the families put it first.
TMRule KlicMzdyRule()
{
    return ErrorRule({u"KlicMzdy"_s}, u"KlicMzdy"_s, [](C c) {
        return MessageIf(c.Field(u"KlicMzdy"_s)->IsNull() || c.Int(u"KlicMzdy"_s) == 0, t::NoMzda);
    });
}

// A code of another kind than the table takes.
TMRule WrongKindRule(const QString& kind)
{
    // The expected kind is copied into the rule, which lives on in a static family. The kind of
    // the row is looked up from its code, and the message is composed for that same code.
    return ErrorRule({u"Skladba"_s}, u"Skladba"_s, [kind](C c) {
        const QString skladba = c.Str(u"Skladba"_s);
        return MessageIf(GetSkladbaDruh(c.Company(), skladba) != kind, ChybnyDruhMzdyText(c.Company(), skladba));
    });
}

// The type by its first character (an empty one fails).
TMRule TypRule(const QString& allowed, const QString& message)
{
    // Tests membership of one character in the allowed letters: with "PC", a type "P" or "C"
    // passes. Letters after the first are not looked at.
    return ErrorRule({u"TypSkladby"_s}, u"TypSkladby"_s, [allowed, message](C c) {
        return MessageIf(!allowed.contains(c.FirstChar(u"TypSkladby"_s)), message);
    });
}

TMRule PrumVydelekRule()
{
    // The average is needed once hours are entered; a row with 0 hours may leave it at 0.
    return WarningRule({u"PrumVydelek"_s}, u"PrumVydelek"_s, [](C c) {
        return MessageIf(c.Num(u"Hod"_s) != 0 && c.Num(u"PrumVydelek"_s) == 0, t::NoPrumVydelekRow);
    });
}

// Adds the wage key rule at the front, as EmployeeDetailFamily does with Prac. The families below
// leave warningsApply empty; a condition on the warnings could be passed there without touching
// the rules.
TMFamily WageDetailFamily(std::vector<TMRule> rules, std::function<bool(C)> warningsApply = {})
{
    rules.insert(rules.begin(), KlicMzdyRule());
    return TMFamily(std::move(rules), std::move(warningsApply));
}

// The small organisation of the payroll parameters takes no absence
// amounts; its absences get only the account and working-day warnings.
bool MalaOrg(C c) { return ParZprValue(c.Module, u"MalaOrg"_s).toBool(); }

// Wraps a test so that the parameter MalaOrg is asked first and the test, with its lookups, does
// not run for a small organisation. The parameter is read at each run, so the static family
// follows a change of it. Use WarningRule directly for a check that must apply to both sizes.
TMRule NeodprWarning(QStringList runsFor, QString field, std::function<QString(C)> test)
{
    return WarningRule(std::move(runsFor), std::move(field),
                       [test = std::move(test)](C c) { return MalaOrg(c) ? QString() : test(c); });
}

// The monthly amount of a tax relief in the wage's year.
QString CreditMessage(C c, const QString& typ, double amount)
{
    // The year comes from the wage and the currency from the ledger. The amount is the single
    // monthly one, also for the relief that may be claimed twice.
    return t::CreditAmount.arg(QString::number(Mzda(c, u"Rok"_s).toInt()), SlevaKodText(typ),
                               dataset::FormatFloat(u",0.00"_s, amount), c.Module.Ledger().FirmaString(u"Mena"_s));
}

}  // namespace

// Za2OpSrFamily holds the same rules for the recurring deductions and adds the validity period.
// The partner message differs as well.
const TMFamily& Mz2SrazkyFamily()
{
    static const TMFamily family = WageDetailFamily({
        DigitsRule(u"SpecSym"_s, t::SpecSymDigits),
        DigitsRule(u"KonSym"_s, t::KonSymDigits),
        KindRule(),
        AccountRule(u"UcetMD"_s),
        AccountRule(u"UcetD"_s),
        PartnerRule(t::UnknownFirmaAdresar),
        BankAccountRule(),
        BankCodeRule(TMLevel::Warning),
    });
    return family;
}

// The rows are checked in two layers. The errors and the account and working-day warnings apply to
// every organisation; the rules made by NeodprWarning fall silent for a small one. Most of those
// compare an entered value with one derived from the dates, the wage or the employee.
const TMFamily& Mz2NeodprFamily()
{
    static const TMFamily family = WageDetailFamily({
        SkladbaInRegisterRule(TMLevel::Error, t::UnknownSkladba),
        WrongKindRule(u"A"_s),
        ErrorRule({u"TypSkladby"_s}, u"TypSkladby"_s,
                  [](C c) {
                      // The kind is fixed to "A", so the type is tested even when WrongKindRule
                      // has already refused the code. The text is the one used for the absence
                      // rows of the employee.
                      return MessageIf(IsBadSkladbaTypeForA(u"A"_s, c.Str(u"TypSkladby"_s)),
                                       FillArgs(t::NeschBadTyp, {u"N"_s, u"U"_s, u"O"_s, u"M"_s, u"P"_s, u"E"_s, u"R"_s,
                                                                 u"C"_s, u"D"_s}));
                  }),
        DigitsRule(u"SpecSym"_s, t::SpecSymDigits),
        DigitsRule(u"KonSym"_s, t::KonSymDigits),
        KindRule(),
        ErrorRule({u"Castka"_s}, u"Castka"_s,
                  [](C c) { return MessageIf(MalaOrg(c) && c.Num(u"Castka"_s) != 0, t::MalaOrgCastka); }),
        AccountRule(u"UcetMD"_s),
        AccountRule(u"UcetD"_s),
        WarningRule({u"DnyPrac"_s}, u"DnyPrac"_s,
                    [](C c) {
                        const QDate od = c.Date(u"DatumOd"_s);
                        // Without a start there is nothing to count, and the missing date is the
                        // business of other rules.
                        if (!od.isValid())
                            return QString();
                        // A monthly tariff in the wage sets the flag handed to the count of
                        // working days. A tariff of 25000 gives true; 0, or a wage that is not
                        // found, gives false.
                        const bool svatky = Mzda(c, u"MesTarif"_s).toDouble() != 0;
                        return MessageIf(
                            Differs(c.Num(u"DnyPrac"_s), ComputePocetPracDnu(svatky, od, c.Date(u"DatumDo"_s))),
                            t::DnyPracDiffers);
                    }),
        NeodprWarning({u"HodZac"_s}, u"HodZac"_s,
                      [](C c) {
                          // The row leads to its wage, and the wage to the employee whose daily
                          // hours are the limit. With 8 hours a day, 8 passes and 8.5 is reported.
                          const QString prac = Mzda(c, u"Prac"_s).toString();
                          return MessageIf(c.Num(u"HodZac"_s) > GetZamestDailyHours(c.Company(), prac), t::HodZacOver);
                      }),
        NeodprWarning({u"HodKon"_s}, u"HodKon"_s,
                      [](C c) {
                          const QString prac = Mzda(c, u"Prac"_s).toString();
                          return MessageIf(c.Num(u"HodKon"_s) > GetZamestDailyHours(c.Company(), prac), t::HodKonOver);
                      }),
        NeodprWarning({u"DnyOCR"_s}, u"DnyOCR"_s,
                      [](C c) {
                          // Applies to type "O" with a known start; other absences may hold any
                          // value here.
                          if (!c.Date(u"DatumOd"_s).isValid() || c.Str(u"TypSkladby"_s) != u"O"_s)
                              return QString();
                          const QString prac = Mzda(c, u"Prac"_s).toString();
                          // The expected number depends on the family status, which is fetched
                          // from the employee through the wage.
                          const double expected = GetStavDnyOCR(c.Company(), GetZamestRodinnyStav(c.Company(), prac));
                          return MessageIf(Differs(c.Num(u"DnyOCR"_s), expected), t::DnyOCRDiffers);
                      }),
        NeodprWarning({u"Sazba"_s}, u"Sazba"_s,
                      [](C c) {
                          // Rates are compared from 2008 on. A wage that is not found gives year 0
                          // and is skipped in the same way.
                          if (Mzda(c, u"Rok"_s).toInt() <= 2007)
                              return QString();
                          // The expected rate is the default for this code and type together, so a
                          // change of either one can make an entered rate differ.
                          const double expected =
                              NeodprDefaultSazba(c.Company(), c.Str(u"Skladba"_s), c.Str(u"TypSkladby"_s));
                          return MessageIf(Differs(c.Num(u"Sazba"_s), expected), t::SazbaDiffers);
                      }),
        NeodprWarning({u"ZacNep"_s}, u"ZacNep"_s,
                      [](C c) {
                          return MessageIf(c.Date(u"DatumOd"_s).isValid() && !c.Date(u"ZacNep"_s).isValid(),
                                           t::NoZacNep);
                      }),
        NeodprWarning({u"DnyMinMes"_s}, u"DnyMinMes"_s,
                      [](C c) {
                          // The expected value follows from ZacNep and DatumOd, so moving either
                          // date can raise the warning on an unchanged DnyMinMes.
                          const double expected = DnyMezi(c.Date(u"ZacNep"_s), c.Date(u"DatumOd"_s));
                          return MessageIf(Differs(c.Num(u"DnyMinMes"_s), expected), t::DnyMinMesDiffers);
                      }),
        NeodprWarning({u"DatumOd"_s}, u"DatumOd"_s,
                      [](C c) {
                          // The counterpart of the DatumDo rule further down. One date without the
                          // other is reported at the missing one, and a row with neither date
                          // passes both rules.
                          return MessageIf(!c.Date(u"DatumOd"_s).isValid() && c.Date(u"DatumDo"_s).isValid(),
                                           t::NoDatumOd);
                      }),
        NeodprWarning({u"DatumOd"_s}, u"DatumOd"_s,
                      [](C c) {
                          const QDate od = c.Date(u"DatumOd"_s);
                          const QDate doDne = c.Date(u"DatumDo"_s);
                          // The year is compared as well as the month, otherwise January 2023 to
                          // January 2024 would pass.
                          return MessageIf(od.isValid() && doDne.isValid() &&
                                               (od.year() != doDne.year() || od.month() != doDne.month()),
                                           t::DatesInTwoMonths);
                      }),
        NeodprWarning({u"DatumOd"_s}, u"DatumOd"_s,
                      [](C c) {
                          // Catches what the month rule lets through, such as the 10th to the 5th
                          // of one month. Equal dates are one day of absence and pass.
                          const QDate od = c.Date(u"DatumOd"_s);
                          const QDate doDne = c.Date(u"DatumDo"_s);
                          return MessageIf(od.isValid() && doDne.isValid() && doDne < od, t::DatumDoBeforeOd);
                      }),
        NeodprWarning({u"DatumDo"_s}, u"DatumDo"_s,
                      [](C c) {
                          return MessageIf(c.Date(u"DatumOd"_s).isValid() && !c.Date(u"DatumDo"_s).isValid(),
                                           t::NoDatumDo);
                      }),
        NeodprWarning({u"Dny"_s}, u"Dny"_s,
                      [](C c) {
                          // Calendar days, in contrast to DnyPrac above, which is held against
                          // working days.
                          const double expected = ComputePocetKalDnu(c.Date(u"DatumOd"_s), c.Date(u"DatumDo"_s));
                          return MessageIf(Differs(c.Num(u"Dny"_s), expected), t::DnyDiffers);
                      }),
        NeodprWarning(
            {u"Castka"_s}, u"Castka"_s,
            [](C c) { return MessageIf(DiffersFromComputed(c, u"Castka"_s, u"CaCastkaPr"_s), t::CastkaDiffers); }),
    });
    return family;
}

// The code has to exist in the register, but there is no WrongKindRule here, so its kind is not
// restricted.
const TMFamily& Mz2DavkyFamily()
{
    static const TMFamily family = WageDetailFamily({
        SkladbaInRegisterRule(TMLevel::Error, t::UnknownSkladba),
        KindRule(),
        AccountRule(u"UcetMD"_s),
        AccountRule(u"UcetD"_s),
        WarningRule({u"Nazev"_s}, u"Nazev"_s,
                    [](C c) { return MessageIf(c.Trimmed(u"Nazev"_s).isEmpty(), t::NoDavkaNazev); }),
    });
    return family;
}

const TMFamily& Mz2NezdCFamily()
{
    static const TMFamily family = WageDetailFamily({
        NezdCTypRule(),
        WarningRule({u"Castka"_s}, u"Castka"_s,
                    [](C c) {
                        // The declaration is taken from the wage of this row, whereas
                        // Za2OpNezdCFamily asks the employee's card. With no declaration, a
                        // nonzero amount gives the message and the comparison with the monthly
                        // relief is not reached.
                        const double castka = c.Num(u"Castka"_s);
                        // Without a declaration this is the only rule.
                        if (!Mzda(c, u"Prohlaseni"_s).toBool())
                            return MessageIf(castka != 0, t::NezdCWithoutProhlaseni);
                        const QString typ = c.Str(u"Typ"_s);
                        // The amount belongs to the year of the wage, so older wages are measured
                        // by their own year.
                        const double monthly = MonthlyTaxCreditAmount(typ, Mzda(c, u"Rok"_s).toInt());
                        // These types must match the monthly amount exactly once. For "D" below,
                        // with a monthly amount of 1000, both 1000 and 2000 pass and 1500 is
                        // reported.
                        if (QStringList{u"Z"_s, u"N"_s, u"C"_s, u"P"_s, u"T"_s, u"S"_s}.contains(typ))
                            return MessageIf(Differs(castka, monthly), CreditMessage(c, typ, monthly));
                        // A child's relief may be claimed twice.
                        if (typ == u"D"_s)
                            return MessageIf(Differs(castka, monthly) && Differs(castka, 2 * monthly),
                                             CreditMessage(c, typ, monthly));
                        // The amount of any other type is not judged here; the type itself is the
                        // matter of NezdCTypRule.
                        return QString();
                    }),
    });
    return family;
}

const TMFamily& Mz2VykazFamily()
{
    static const TMFamily family = WageDetailFamily({
        WarningRule({u"Prace"_s}, u"Prace"_s,
                    [](C c) {
                        // An empty code passes; the register is asked once something is entered.
                        const QString prace = c.Str(u"Prace"_s);
                        return MessageIf(!prace.isEmpty() && !c.InRegister(u"MPRACE.DB"_s, u"Prace"_s, prace),
                                         t::UnknownPrace);
                    }),
        WarningRule({u"Datum"_s}, u"Datum"_s, [](C c) { return MessageIf(!c.Date(u"Datum"_s).isValid(), t::NoDatum); }),
    });
    return family;
}

// The letters "PC" agree with IsBadSkladbaTypeForP, which guards the same kind in the register.
// The next two families follow the same scheme for kinds N and S.
const TMFamily& Mz2PriplFamily()
{
    static const TMFamily family = WageDetailFamily({
        SkladbaInRegisterRule(TMLevel::Error, t::SkladbaNotInRegister),
        WrongKindRule(u"P"_s),
        TypRule(u"PC"_s, t::BadPriplTyp),
        PrumVydelekRule(),
    });
    return family;
}

const TMFamily& Mz2NahrFamily()
{
    static const TMFamily family = WageDetailFamily({
        SkladbaInRegisterRule(TMLevel::Error, t::SkladbaNotInRegister),
        WrongKindRule(u"N"_s),
        TypRule(u"DPSO"_s, t::BadNahrTyp),
        PrumVydelekRule(),
        WarningRule({u"Celkem"_s}, u"Celkem"_s,
                    [](C c) { return MessageIf(c.Num(u"Celkem"_s) == 0 && c.Num(u"Hod"_s) != 0, t::NoNahrCelkem); }),
        WarningRule({u"*"_s}, u"Dny"_s,
                    [](C c) {
                        // The balance below needs the value the row had before the change, so the
                        // rule is limited to a record being edited or inserted.
                        if (!dataset::IsEditOrInsert(c.Record.State()))
                            return QString();
                        const QString prac = Mzda(c, u"Prac"_s).toString();
                        const int rok = Mzda(c, u"Rok"_s).toInt();
                        const double before = c.Field(u"Dny"_s)->OldValue().toDouble();
                        // The stored days are added back before the new ones are taken off, so
                        // that an edited row does not count twice. With 3 days remaining, 2 stored
                        // and 6 entered, the balance is 3 + 2 - 6 = -1 and is reported; 5 entered
                        // gives 0 and passes.
                        const double balance = RemainingLeave(c.Company(), prac, rok, 12) + before - c.Num(u"Dny"_s);
                        // Rounded before the comparison, so that a tiny negative remainder of the
                        // subtraction is not taken for an overdrawn leave.
                        return MessageIf(RoundEx(-2, balance) < 0, t::LeaveOverEntitlement);
                    }),
    });
    return family;
}

const TMFamily& Mz2SlozkyFamily()
{
    static const TMFamily family = WageDetailFamily({
        SkladbaInRegisterRule(TMLevel::Error, t::SkladbaNotInRegister),
        WrongKindRule(u"S"_s),
        TypRule(u"POS"_s, t::BadSlozkaTyp),
        WarningRule({u"Celkem"_s}, u"Celkem"_s,
                    [](C c) {
                        // The total is recomputed for type "P" alone; for the other types the
                        // entered total stands.
                        if (c.Str(u"TypSkladby"_s) != u"P"_s)
                            return QString();
                        // The expected total is derived from the row's own Zaklad and Sazba, and
                        // the message quotes it ahead of the entered one.
                        const double expected = ComputeSlozkaCastka(u"P"_s, c.Num(u"Zaklad"_s), c.Num(u"Sazba"_s));
                        const double celkem = c.Num(u"Celkem"_s);
                        return MessageIf(Differs(celkem, expected),
                                         t::SlozkaCelkem.arg(dataset::FormatFloat(u",0.00"_s, expected),
                                                             dataset::FormatFloat(u",0.00"_s, celkem)));
                    }),
        WarningRule({u"Celkem"_s}, u"Celkem"_s,
                    [](C c) {
                        // The total of a type beginning with S may be zero or negative: -500
                        // passes and 500 is reported. Za2OpSlozFamily applies the same test to the
                        // rate.
                        return MessageIf(c.FirstChar(u"TypSkladby"_s) == u'S' && c.Num(u"Celkem"_s) > 0,
                                         t::SankceNegative);
                    }),
    });
    return family;
}

}  // namespace pelorn::payroll
