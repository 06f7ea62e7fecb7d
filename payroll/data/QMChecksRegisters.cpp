// The rules of the payroll parameters and of the payroll registers.
#include "data/DataModLsys.h"
#include "foundation/FDateUtils.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMCheckTexts.h"
#include "payroll/data/QMChecks.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMShared.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TField.h"

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;
using C = const TMCheckContext&;
namespace t = checktext;

namespace {

// The series of the field: the first message when it is empty, the second
// when the ledger has no such series.
QString SeriesMessage(C c, const QString& field, const QString& noSeries, const QString& missing)
{
    // CheckDoklRada reports through the list. The first line becomes the rule's message, and
    // value(0) on an empty list gives an empty string, which means no complaint.
    QStringList list;
    CheckDoklRada(c.Company(), list, c.Str(field), noSeries, missing);
    return list.value(0);
}

// Compares whole strings and heeds case, so "AP" does not match an entry "A", and an empty value
// matches none of the lists used here.
bool IsOneOf(const QString& value, std::initializer_list<const char16_t*> allowed)
{
    for (const char16_t* a : allowed)
        if (value == QString::fromUtf16(a))
            return true;
    return false;
}

// A type can be bad just for the kind that owns the list; for another kind the answer is false.
// With ownKind P, the pair P and S is bad, while N and S is left to the test for N. The tests for
// different kinds can therefore run side by side without reporting the same row twice.
bool IsBadType(const QString& druh, const QString& typ, const char16_t* ownKind,
               std::initializer_list<const char16_t*> allowed)
{
    return druh == QString::fromUtf16(ownKind) && !IsOneOf(typ, allowed);
}

}  // namespace

// --- shared rules ---------------------------------------------------------------------------------

bool IsBadSkladbaTypeForP(const QString& druh, const QString& typ) { return IsBadType(druh, typ, u"P", {u"P", u"C"}); }

// The same four letters stand in the TypRule of Mz2NahrFamily, which tests the first character
// instead of the whole value. Keep the two in step.
bool IsBadSkladbaTypeForN(const QString& druh, const QString& typ)
{
    return IsBadType(druh, typ, u"N", {u"D", u"P", u"S", u"O"});
}

// Mz2SlozkyFamily repeats these letters in its own TypRule.
bool IsBadSkladbaTypeForS(const QString& druh, const QString& typ)
{
    return IsBadType(druh, typ, u"S", {u"P", u"O", u"S"});
}

// The absence tables call this with a fixed "A", having no kind in the row to pass;
// SkladbaKindRules passes the row's own kind.
bool IsBadSkladbaTypeForA(const QString& druh, const QString& typ)
{
    return IsBadType(druh, typ, u"A", {u"N", u"O", u"C", u"M", u"P", u"V", u"D", u"U", u"E", u"R"});
}

// --- payroll parameters ---------------------------------------------------------------------------

const TMFamily& MParZprFamily()
{
    // The document series rules name no field for their message, except the last one, which
    // compares two series and points to DoklRadaZ.
    static const TMFamily family{std::vector<TMRule>{
        WarningRule({u"DenVyplaty"_s}, u"DenVyplaty"_s,
                    [](C c) {
                        // Days 1 and 31 pass, 0 and 32 are reported, and the text quotes the
                        // entered day.
                        const int day = c.Int(u"DenVyplaty"_s);
                        return MessageIf(day < 1 || day > 31, t::BadDenVyplaty.arg(dataset::FormatFloat(u",0"_s, day)));
                    }),
        WarningRule({u"DoklRadaU"_s}, {},
                    [](C c) {
                        // This series is looked at in double-entry accounting alone; the P and Z
                        // series below are checked in either kind of accounting.
                        return c.DoubleEntry() ? SeriesMessage(c, u"DoklRadaU"_s, t::NoRadaU, t::MissingRadaU)
                                               : QString();
                    }),
        WarningRule({u"DoklRadaP"_s}, {},
                    [](C c) { return SeriesMessage(c, u"DoklRadaP"_s, t::NoRadaP, t::MissingRadaP); }),
        WarningRule({u"DoklRadaZ"_s}, {},
                    [](C c) { return SeriesMessage(c, u"DoklRadaZ"_s, t::NoRadaZ, t::MissingRadaZ); }),
        WarningRule({u"DoklRadaP"_s, u"DoklRadaZ"_s}, u"DoklRadaZ"_s,
                    [](C c) { return MessageIf(c.Str(u"DoklRadaP"_s) == c.Str(u"DoklRadaZ"_s), t::SameRadaPZ); }),
    }};
    return family;
}

const TMFamily& MParUctFamily()
{
    static const TMFamily family{std::vector<TMRule>{
        ErrorRule({u"SpecSym"_s}, u"SpecSym"_s,
                  [](C c) {
                      // Posting rows that carry no symbols are recognised by their ID and exempted
                      // before the digits are tested. The KonSym rule makes the same exception.
                      return MessageIf(!PostingRowHasNoSymbols(c.Int(u"ID"_s)) && !IsAllDigits(c.Str(u"SpecSym"_s)),
                                       t::SpecSymDigits);
                  }),
        ErrorRule({u"KonSym"_s}, u"KonSym"_s,
                  [](C c) {
                      return MessageIf(!PostingRowHasNoSymbols(c.Int(u"ID"_s)) && !IsAllDigits(c.Str(u"KonSym"_s)),
                                       t::KonSymDigits);
                  }),
        ErrorRule({u"*"_s}, u"Druh"_s,
                  [](C c) {
                      // Leaves unless the company keeps single-entry books and the field is still
                      // empty. A filled value is left to KindRule below.
                      if (!c.SingleEntry() || !c.Str(u"Druh"_s).isEmpty())
                          return QString();
                      // The ledger's own check supplies the wording. It writes into a list and a
                      // counter, of which the first line alone is used here.
                      data::TCheckList required;
                      int count = 0;
                      ledger::CheckRequiredField(c.Field(u"Druh"_s), required, count, false);
                      return required.Lines.value(0);
                  }),
        KindRule(),
        WarningRule({u"ZpAUMD"_s}, u"ZpAUMD"_s,
                    [](C c) {
                        // An empty value is allowed. Both orders of the pair are listed because
                        // whole strings are compared: "AP" and "PA" pass, "AN" is reported.
                        const QString v = c.Trimmed(u"ZpAUMD"_s);
                        return MessageIf(!v.isEmpty() && !IsOneOf(v, {u"N", u"A", u"P", u"AP", u"PA"}), t::BadZpAU);
                    }),
        WarningRule({u"ZpAUD"_s}, u"ZpAUD"_s,
                    [](C c) {
                        // Holds the same five values as the ZpAUMD rule; extend both together.
                        const QString v = c.Trimmed(u"ZpAUD"_s);
                        return MessageIf(!v.isEmpty() && !IsOneOf(v, {u"N", u"A", u"P", u"AP", u"PA"}), t::BadZpAU);
                    }),
    }};
    return family;
}

// --- registers ------------------------------------------------------------------------------------

const TMFamily& OdvodyFamily()
{
    // The three code fields are judged by their first character, so an empty field is an error.
    // The wage rules give "R" and "0" a meaning of their own: "R" silences comparisons with
    // computed insurance amounts, and a health code "0" lifts the demands on the insurer.
    static const TMFamily family{std::vector<TMRule>{
        ErrorRule({u"ZdrPoj"_s}, u"ZdrPoj"_s,
                  [](C c) { return MessageIf(!u"0DMPR"_s.contains(c.FirstChar(u"ZdrPoj"_s)), t::BadZdrPoj); }),
        ErrorRule({u"SocPoj"_s}, u"SocPoj"_s,
                  [](C c) { return MessageIf(!u"0DMPR"_s.contains(c.FirstChar(u"SocPoj"_s)), t::BadSocPoj); }),
        ErrorRule({u"Nem"_s}, u"Nem"_s,
                  [](C c) { return MessageIf(!u"ANP"_s.contains(c.FirstChar(u"Nem"_s)), t::BadNem); }),
        WarningRule({u"Odvod"_s}, u"Odvod"_s,
                    [](C c) { return MessageIf(c.Trimmed(u"Odvod"_s).isEmpty(), t::NoOdvod); }),
    }};
    return family;
}

// Builds one rule for the kind and one each for the types of P, N, S and A. Since a row has a
// single kind, at most one of the five can report. The type rules run for DruhSkladby but put
// their message at TypSkladby.
std::vector<TMRule> SkladbaKindRules(const QStringList& absenceTypes)
{
    // The two readers are copied into the rules. The rules outlive this function inside static
    // families, so capturing by reference would leave them dangling.
    const auto druh = [](C c) { return c.Str(u"DruhSkladby"_s); };
    const auto typ = [](C c) { return c.Str(u"TypSkladby"_s); };
    // Each arg call fills the lowest numbered marker still left, so the codes appear in the order
    // of the list. The text must have a marker for "A" and one for each code passed.
    QString absenceMessage = t::BadTypForA.arg(u"A"_s);
    for (const QString& v : absenceTypes)
        absenceMessage = absenceMessage.arg(v);
    return {
        ErrorRule({u"DruhSkladby"_s}, u"DruhSkladby"_s,
                  [druh](C c) {
                      // A kind such as "X" is reported here and by no type rule, because none of
                      // them owns it. Kind "D" is accepted and has no restriction on its type.
                      return MessageIf(!IsOneOf(druh(c), {u"P", u"N", u"S", u"D", u"A"}),
                                       t::BadDruhSkladby.arg(u"P"_s, u"N"_s, u"S"_s, u"A"_s, u"D"_s));
                  }),
        ErrorRule({u"DruhSkladby"_s}, u"TypSkladby"_s,
                  [druh, typ](C c) {
                      return MessageIf(IsBadSkladbaTypeForP(druh(c), typ(c)),
                                       t::BadTypForP.arg(u"P"_s, u"P"_s, u"C"_s));
                  }),
        ErrorRule({u"DruhSkladby"_s}, u"TypSkladby"_s,
                  [druh, typ](C c) {
                      return MessageIf(IsBadSkladbaTypeForN(druh(c), typ(c)),
                                       t::BadTypForN.arg(u"N"_s, u"D"_s, u"P"_s, u"S"_s, u"O"_s));
                  }),
        ErrorRule({u"DruhSkladby"_s}, u"TypSkladby"_s,
                  [druh, typ](C c) {
                      return MessageIf(IsBadSkladbaTypeForS(druh(c), typ(c)),
                                       t::BadTypForS.arg(u"S"_s, u"P"_s, u"O"_s, u"S"_s));
                  }),
        ErrorRule({u"DruhSkladby"_s}, u"TypSkladby"_s,
                  [druh, typ, absenceMessage](C c) {
                      // The message was filled once when the rules were built and is kept by value
                      // in the rule.
                      return MessageIf(IsBadSkladbaTypeForA(druh(c), typ(c)), absenceMessage);
                  }),
    };
}

// A register row belongs to no employee, so the family is made directly, without the Prac rule
// that Za2OpSlozFamily adds to the same kind rules.
const TMFamily& SkladbyFamily()
{
    static const TMFamily family = [] {
        std::vector<TMRule> rules =
            SkladbaKindRules({u"N"_s, u"U"_s, u"O"_s, u"M"_s, u"P"_s, u"V"_s, u"E"_s, u"R"_s, u"C"_s});
        rules.push_back(WarningRule({u"ZapList"_s}, u"ZapList"_s, [](C c) {
            // The flag is tested in one direction: set on a kind other than "A" it is reported,
            // while an absence without the flag passes.
            return MessageIf(c.Bool(u"ZapList"_s) && c.Str(u"DruhSkladby"_s) != u"A"_s,
                             t::ZapListOnlyAbsence.arg(t::ZapListAbsenceKind));
        }));
        return TMFamily(std::move(rules));
    }();
    return family;
}

const TMFamily& PlankalFamily()
{
    static const TMFamily family{std::vector<TMRule>{
        ErrorRule({u"KalDny"_s}, u"KalDny"_s,
                  [](C c) {
                      // A month outside 1..12 has no length; its own rule reports it.
                      const int mesic = c.Int(u"Mesic"_s);
                      // Has to come before the call below, which needs a real month.
                      if (mesic < 1 || mesic > 12)
                          return QString();
                      // The year matters for February: 29 days are allowed in 2024 and 28 in 2023.
                      const int days = DaysInYearMonth(c.Int(u"Rok"_s), mesic);
                      // Read as a floating number so that a fraction is not cut off: 31.5 is
                      // reported in a month of 31 days, and so is 0.5.
                      const double kalDny = c.Num(u"KalDny"_s);
                      return MessageIf(kalDny < 1 || kalDny > days, t::BadKalDny.arg(days));
                  }),
        MonthRule(),
        YearRule(1900, 2050),
    }};
    return family;
}

// BankCodeRule stands here at both levels, as an error before the account rule and as a warning
// after it. The deduction tables use the warning level alone.
const TMFamily& PojistFamily()
{
    static const TMFamily family{std::vector<TMRule>{
        ErrorRule({u"Pojistovna"_s}, u"Pojistovna"_s,
                  [](C c) { return MessageIf(c.Trimmed(u"Pojistovna"_s).isEmpty(), t::NoPojistovna); }),
        DigitsRule(u"KonSym"_s, t::KonSymDigits),
        DigitsRule(u"SpecSym"_s, t::SpecSymDigits),
        ErrorRule({u"ICO"_s}, u"ICO"_s,
                  [](C c) {
                      // The number is optional; its validity is tested once something has been
                      // entered.
                      const QString ico = c.Str(u"ICO"_s);
                      return MessageIf(!ico.isEmpty() && !ledger::IsValidIco(ico), t::BadIco);
                  }),
        BankCodeRule(TMLevel::Error),
        // The account is tested once: one wrong account gives one line.
        BankAccountRule(),
        BankCodeRule(TMLevel::Warning),
    }};
    return family;
}

}  // namespace pelorn::payroll
