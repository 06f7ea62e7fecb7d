// The drivers of the payroll record checks and their attachment to the
// payroll module's tables.
#include "payroll/data/QMChecks.h"

#include "payroll/data/QMCheckTexts.h"
#include "payroll/data/QMShared.h"

#include "data/DataModLsys.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/DataModM.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::payroll {

using dataset::TDataSet;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// --- the context ----------------------------------------------------------------------------------

db::Database& TMCheckContext::Company() const { return Module.SharedDb(); }

// Str, Num, Int, Bool and Date read through this lookup, so a field name the table lacks raises
// out of the rule instead of reading as empty. A rule on a field that may be absent has to ask Has
// first, which answers false instead.
TField* TMCheckContext::Field(const QString& name) const { return Record.FieldByName(name); }

QString TMCheckContext::Str(const QString& name) const { return Field(name)->AsString(); }

QString TMCheckContext::Trimmed(const QString& name) const { return Str(name).trimmed(); }

// Without the appended blank, at(0) would be out of range for an empty value. "AB" becomes "AB "
// and reads as A.
QChar TMCheckContext::FirstChar(const QString& name) const { return (Str(name) + u' ').at(0); }

double TMCheckContext::Num(const QString& name) const { return Field(name)->AsFloat(); }

int TMCheckContext::Int(const QString& name) const { return Field(name)->AsInteger(); }

bool TMCheckContext::Bool(const QString& name) const { return Field(name)->AsBoolean(); }

QDate TMCheckContext::Date(const QString& name) const
{
    // An invalid date and a zero-day date both come back as the null QDate, so a rule needs to
    // test only isValid. The comparison is strict: 30 December 1899 reads as not set, 31 December
    // 1899 as a date.
    const QDate date = Field(name)->AsDate();
    // A date of the zero day or before counts as not set.
    return date.isValid() && date > QDate(1899, 12, 30) ? date : QDate();
}

bool TMCheckContext::Has(const QString& name) const { return Record.FindField(name) != nullptr; }

bool TMCheckContext::InRegister(const QString& table, const QString& keyField, const QString& value) const
{
    // The value is looked up exactly as the caller passes it: the Odvod rule gives a trimmed code,
    // the Skladba, Ucet and Firma rules the raw text. Several matching rows count as found, the
    // same as one. Each call is a query, so the rules test for an empty value first.
    return Company().rowCount(table, db::SqlBuilder::equals({keyField}, {value})) > 0;
}

bool TMCheckContext::DoubleEntry() const { return Module.Ledger().IsDoubleEntry(); }

// Not the negation of DoubleEntry: the two ask the ledger different questions, so a rule should
// not conclude one from the other.
bool TMCheckContext::SingleEntry() const
{
    const QString kind = Module.Ledger().FirmaKind();
    return kind == u"J"_s || kind == u"C"_s;
}

TMRule ErrorRule(QStringList runsFor, QString field, std::function<QString(const TMCheckContext&)> test)
{
    // The braces fill TMRule by position, so this order has to follow the order of its members.
    return {TMLevel::Error, std::move(runsFor), std::move(field), std::move(test)};
}

TMRule WarningRule(QStringList runsFor, QString field, std::function<QString(const TMCheckContext&)> test)
{
    return {TMLevel::Warning, std::move(runsFor), std::move(field), std::move(test)};
}

// The message argument is built before the condition is looked at, so the formatting in the rules
// runs for passing records too. A true condition with an empty message would count as a pass,
// because the driver looks only at the text.
QString MessageIf(bool condition, const QString& message) { return condition ? message : QString(); }

// Both amounts are rounded the same way before the exact comparison, so binary noise does not
// count: 0.1 + 0.2 against 0.3 is equal, while 10.00 against 10.01 differs.
bool Differs(double a, double b) { return RoundEx(-2, a) != RoundEx(-2, b); }

QString FillArgs(QString message, const QStringList& values)
{
    // Each arg call replaces the lowest-numbered placeholder still in the text: "%1, %2" with Z
    // and D becomes "Z, %2" and then "Z, D". A value that itself contained %1 would be filled by
    // the next pass, so the values must be plain codes.
    for (const QString& v : values)
        message = message.arg(v);
    return message;
}

TMRule DigitsRule(const QString& field, const QString& message)
{
    // Field and message are captured by copy because the rule is kept in a family and runs after
    // this function has returned; references would dangle.
    return ErrorRule({field}, field, [field, message](const TMCheckContext& c) {
        return MessageIf(!IsAllDigits(c.Str(field)), message);
    });
}

TMRule KindRule()
{
    return ErrorRule({u"Druh"_s}, u"Druh"_s, [](const TMCheckContext& c) {
        // The ledger's check reports into a list, so it gets a private one and its first line
        // becomes the rule's message. When the kind exists the list stays empty and value(0) gives
        // an empty string, which is a pass.
        data::TCheckList unknown;
        CheckKindExists(c.Company(), c.Str(u"Druh"_s), unknown);
        return unknown.Lines.value(0);
    });
}

TMRule AccountRule(const QString& field)
{
    return WarningRule({field}, field, [field](const TMCheckContext& c) {
        const QString ucet = c.Str(field);
        // The order of the conditions spares the query: without double entry, or with an empty
        // account, the chart is not read.
        return MessageIf(c.DoubleEntry() && !ucet.isEmpty() && !c.InRegister(u"LROZVRH.DB"_s, u"Ucet"_s, ucet),
                         checktext::UcetNotInRozvrh);
    });
}

TMRule SkladbaInRegisterRule(TMLevel level, const QString& message)
{
    // Built directly rather than by ErrorRule or WarningRule because the caller chooses the level.
    // An empty code passes, so this rule does not make the component mandatory.
    return {level, {u"Skladba"_s}, u"Skladba"_s, [message](const TMCheckContext& c) {
                const QString skladba = c.Str(u"Skladba"_s);
                return MessageIf(!skladba.isEmpty() && !c.InRegister(u"MSKLADBY.DB"_s, u"Skladba"_s, skladba), message);
            }};
}

TMRule BankAccountRule()
{
    return WarningRule({u"BaUcet"_s}, u"BaUcet"_s, [](const TMCheckContext& c) {
        return MessageIf(IsBankAccountInvalid(c.Str(u"BaUcet"_s)), checktext::BadBankAccount);
    });
}

TMRule BankCodeRule(TMLevel level)
{
    return {level, {u"KodBanky"_s}, u"KodBanky"_s, [](const TMCheckContext& c) {
                // The test reads BaUcet too, but the rule is listed for KodBanky alone. A change
                // of BaUcet does not run it; the pair is judged when KodBanky changes or when the
                // whole record is checked.
                return MessageIf(IsBankCodeInvalid(c.Str(u"BaUcet"_s), c.Str(u"KodBanky"_s)),
                                 checktext::UnknownBankCode.arg(c.Str(u"KodBanky"_s)));
            }};
}

TMRule PartnerRule(const QString& message)
{
    return WarningRule({u"Firma"_s}, u"Firma"_s, [message](const TMCheckContext& c) {
        const QString firma = c.Str(u"Firma"_s);
        return MessageIf(!firma.isEmpty() && !c.InRegister(u"LADRESY.DB"_s, u"Firma"_s, firma), message);
    });
}

TMRule MonthRule()
{
    return ErrorRule({u"Mesic"_s}, u"Mesic"_s, [](const TMCheckContext& c) {
        const int mesic = c.Int(u"Mesic"_s);
        return MessageIf(mesic < 1 || mesic > 12, checktext::BadMesic);
    });
}

TMRule YearRule(int from, int to)
{
    return ErrorRule({u"Rok"_s}, u"Rok"_s, [from, to](const TMCheckContext& c) {
        const int rok = c.Int(u"Rok"_s);
        // Both bounds are allowed years: with 2000 and 2010, the years 2000 and 2010 pass, and
        // 1999 and 2011 are reported.
        return MessageIf(rok < from || rok > to, checktext::BadRok);
    });
}

TMRule NezdCTypRule()
{
    return ErrorRule({u"Typ"_s}, u"Typ"_s, [](const TMCheckContext& c) {
        // The match is exact, so "z", "Z " and an empty type are all reported. The message below
        // lists the same sixteen codes in the order of its placeholders; a new code has to be
        // added to both lists, and the text needs a placeholder for it.
        static const QStringList allowed{u"Z"_s, u"D"_s, u"N"_s, u"C"_s, u"P"_s, u"T"_s, u"S"_s, u"A"_s,
                                         u"U"_s, u"M"_s, u"E"_s, u"I"_s, u"O"_s, u"R"_s, u"L"_s, u"V"_s};
        return MessageIf(
            !allowed.contains(c.Str(u"Typ"_s)),
            FillArgs(checktext::BadNezdCTyp, {u"Z"_s, u"D"_s, u"N"_s, u"C"_s, u"P"_s, u"T"_s, u"S"_s, u"A"_s, u"E"_s,
                                              u"I"_s, u"O"_s, u"U"_s, u"V"_s, u"L"_s, u"M"_s, u"R"_s}));
    });
}

TMRule OdvodKnownRule()
{
    return WarningRule({u"Odvod"_s}, u"Odvod"_s, [](const TMCheckContext& c) {
        // A blank category passes here and is reported by OdvodGivenRule, so a family with both
        // rules gives one message for it, not two.
        const QString v = c.Trimmed(u"Odvod"_s);
        return MessageIf(!v.isEmpty() && !c.InRegister(u"MODVODY.DB"_s, u"Odvod"_s, v), checktext::UnknownOdvod);
    });
}

TMRule OdvodGivenRule()
{
    return WarningRule({u"Odvod"_s}, u"Odvod"_s, [](const TMCheckContext& c) {
        return MessageIf(c.Trimmed(u"Odvod"_s).isEmpty(), checktext::NoOdvod);
    });
}

// --- the drivers ----------------------------------------------------------------------------------

namespace {

bool RunsFor(const TMRule& rule, const TField* field)
{
    // No field means the record-level run, where every rule applies. A rule with an empty RunsFor
    // list therefore runs only there.
    if (!field)
        return true;
    for (const QString& name : rule.RunsFor)
        if (name == u"*"_s || name.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

bool CheckFamilyLevel(const TMFamily& family, TMLevel level, TdmM& module, TDataSet& record, data::TCheckList& list,
                      TField* field)
{
    const TMCheckContext context(module, record);
    // The gate holds back warnings only; error rules run regardless of it. The function is tested
    // before the call because calling an empty std::function throws.
    if (level == TMLevel::Warning && family.WarningsApply && !family.WarningsApply(context))
        return false;
    bool added = false;
    for (const TMRule& rule : family.Rules) {
        if (rule.Level != level || !RunsFor(rule, field))
            continue;
        // A raising test leaves the loop at once, and the messages added before it stay in the
        // list.
        const QString message = rule.Test(context);
        if (message.isEmpty())
            continue;
        // FindField is used instead of the raising lookup, so a rule naming a field this dataset
        // lacks still delivers its message, tied to no field. The loop then goes on, so one run
        // collects every finding of the level.
        list.Add(message, rule.Field.isEmpty() ? nullptr : record.FindField(rule.Field));
        added = true;
    }
    return added;
}

bool CheckFamily(const TMFamily& family, TdmM& module, TDataSet& record, data::TCheckList& errors,
                 data::TCheckList& warnings, data::TCheckList& hints, TField* field)
{
    Q_UNUSED(hints);  // no payroll rule gives a hint
    // A record with one error and two warnings yields just the error; the warnings appear on the
    // next run, once the error is gone. In a field-level run only the errors of rules listed for
    // that field hold the warnings back.
    if (CheckFamilyLevel(family, TMLevel::Error, module, record, errors, field))
        return true;
    return CheckFamilyLevel(family, TMLevel::Warning, module, record, warnings, field);
}

bool RunFamilyChecks(const TMFamily& family, TdmM& module, TDataSet& record, data::TCheckList& errors,
                     data::TCheckList& warnings, data::TCheckList& hints, TField* field)
{
    TWaitCursorScope wait;
    // CheckFamily only appends, so without this clearing a caller reusing its lists would see the
    // messages of the previous run again. Clearing first also means that after an exception the
    // lists hold nothing older than this run.
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    return CheckFamily(family, module, record, errors, warnings, hints, field);
}

// Family is the name of a function and is called inside each body, so a rule table is fetched when
// a check runs, not at program start. The default null field comes from the declaring macro in the
// header, so each Name used here needs its declaration there.
#define PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Name, Family)                                                         \
    bool Check##Name##Errors(TdmM& module, TDataSet& record, data::TCheckList& list, TField* field)              \
    {                                                                                                            \
        return CheckFamilyLevel(Family(), TMLevel::Error, module, record, list, field);                          \
    }                                                                                                            \
    bool Check##Name##Warnings(TdmM& module, TDataSet& record, data::TCheckList& list, TField* field)            \
    {                                                                                                            \
        return CheckFamilyLevel(Family(), TMLevel::Warning, module, record, list, field);                        \
    }                                                                                                            \
    bool Check##Name##Hints(TdmM&, TDataSet&, data::TCheckList&, TField*) { return false; }                      \
    bool Check##Name(TdmM& module, TDataSet& record, data::TCheckList& errors, data::TCheckList& warnings,       \
                     data::TCheckList& hints, TField* field)                                                     \
    {                                                                                                            \
        return CheckFamily(Family(), module, record, errors, warnings, hints, field);                            \
    }                                                                                                            \
    bool Run##Name##Checks(TdmM& module, TDataSet& record, data::TCheckList& errors, data::TCheckList& warnings, \
                           data::TCheckList& hints, TField* field)                                               \
    {                                                                                                            \
        return RunFamilyChecks(Family(), module, record, errors, warnings, hints, field);                        \
    }

// The same pairs of table and family stand again in CheckedTables, which the attachment uses
// without going through these functions. A table given another family has to be changed in both
// places.
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(MParZpr, MParZprFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(MParUct, MParUctFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Odvody, OdvodyFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Skladby, SkladbyFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Plankal, PlankalFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Pojist, PojistFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Pracov, NoRulesFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Stav, NoRulesFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Zamest, ZamestFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Za2OpSloz, Za2OpSlozFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Za2Nesch, Za2NeschFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Za2ArMz, Za2ArMzFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Za2OpNezdC, Za2OpNezdCFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Za2OpSr, Za2OpSrFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Za2Deti, Za2DetiFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Za2Dovol, Za2DovolFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Za2Prijm, Za2PrijmFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mzdy, MzdyFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mz2Srazky, Mz2SrazkyFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mz2Neodpr, Mz2NeodprFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mz2Davky, Mz2DavkyFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mz2NezdC, Mz2NezdCFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mz2Vykaz, Mz2VykazFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mz2Pripl, Mz2PriplFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mz2Nahr, Mz2NahrFamily)
PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Mz2Slozky, Mz2SlozkyFamily)

const TMFamily& NoRulesFamily()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. With no rules, its checks add nothing and answer false.
    static const TMFamily family;
    return family;
}

// --- the attachment -------------------------------------------------------------------------------

namespace {

// A table's family: the table of the module, its rule table, the caption of
// its record-level report and its field-level entries (a field name or "*"
// for every field, each with the caption of its list).
struct TMCheckedTable {
    // A pointer to member names the table without a module at hand; InstallPayrollChecks applies
    // it to the module it is given.
    TFTable TdmM::*Table;
    const TMFamily& (*Family)();
    const char* Caption;
    // The first matching entry wins, so a named field has to stand before "*". An empty list means
    // the table gets no field check.
    std::vector<std::pair<const char*, const char*>> FieldEntries;
    // A field not checked at field level while it is empty.
    const char* SkipWhenEmpty = nullptr;
};

const std::vector<TMCheckedTable>& CheckedTables()
{
    // A row that names a single field, such as Typ, gives the table's other fields no field-level
    // run, whatever their rules list in RunsFor; those rules then run only for the whole record.
    static const std::vector<TMCheckedTable> tables{
        {&TdmM::taMParZpr, MParZprFamily, "Parametry zpracování mezd", {}},
        {&TdmM::taMParUct, MParUctFamily, "Parametry účtování mezd", {}},
        {&TdmM::taOdvody, OdvodyFamily, "Kategorie pracovníků", {{"*", "Kategorie pracovníků"}}},
        {&TdmM::taSkladby, SkladbyFamily, "Číselník skladeb", {{"*", "Číselník skladeb"}}},
        {&TdmM::taPlankal, PlankalFamily, "Plánovací kalendář", {{"*", "Plánovací kalendář"}}},
        {&TdmM::taPojist, PojistFamily, "Zdravotní pojišťovny", {{"*", "Zdravotní pojišťovny"}}},
        {&TdmM::taPracov, NoRulesFamily, "Pracoviště", {{"*", "Pracoviště"}}},
        {&TdmM::taStav, NoRulesFamily, "Rodinné stavy", {{"*", "Rodinné stavy"}}},
        {&TdmM::taZamest, ZamestFamily, "Zaměstnanci", {{"*", "Zaměstnanci"}}},
        {&TdmM::taZa2OpSloz, Za2OpSlozFamily, "Opakované složky", {{"*", "Opakované složky"}}},
        {&TdmM::taZa2Nesch, Za2NeschFamily, "Pracovní neschopnost", {{"Skladba", "Pracovníci a neschopnost"}}},
        {&TdmM::taZa2ArMz, Za2ArMzFamily, "Archiv mezd", {}},
        {&TdmM::taZa2OpNezdC,
         Za2OpNezdCFamily,
         "Opakované nezdanitelné části",
         {{"Typ", "Opakované nezdanitelné části"}}},
        {&TdmM::taZa2OpSr, Za2OpSrFamily, "Opakované srážky", {{"*", "Opakované srážky"}}},
        {&TdmM::taZa2Deti, Za2DetiFamily, "Děti", {{"*", "Děti"}}},
        {&TdmM::taZa2Dovol, Za2DovolFamily, "Dovolená", {{"*", "Dovolená"}}},
        {&TdmM::taZa2Prijm, Za2PrijmFamily, "Příjmení", {{"*", "Příjmení"}}},
        // The personal number of a wage is checked at field level only when given.
        {&TdmM::taMzdy, MzdyFamily, "Mzdy", {{"*", "Mzdy"}}, "Prac"},
        {&TdmM::taMz2Srazky, Mz2SrazkyFamily, "Měsíční srážky", {{"*", "Měsíční srážky"}}},
        {&TdmM::taMz2Neodpr,
         Mz2NeodprFamily,
         "Nepřítomnost",
         {{"Skladba", "Mzda a neodpracovaná doba"}, {"*", "Nepřítomnost"}}},
        {&TdmM::taMz2Davky, Mz2DavkyFamily, "Jiné dávky", {{"Skladba", "Mzda a dávky"}, {"*", "Jiné dávky"}}},
        {&TdmM::taMz2NezdC, Mz2NezdCFamily, "Nezdanitelné části základu daně", {{"Typ", "Mzda a odčitatelné položky"}}},
        {&TdmM::taMz2Vykaz, Mz2VykazFamily, "Úkolová mzda", {{"*", "Úkolová mzda"}}},
        {&TdmM::taMz2Pripl, Mz2PriplFamily, "Příplatky", {{"Skladba", "Mzda a příplatky"}, {"*", "Příplatky"}}},
        {&TdmM::taMz2Nahr, Mz2NahrFamily, "Náhrady", {{"Skladba", "Mzda a náhrady"}, {"*", "Náhrady"}}},
        {&TdmM::taMz2Slozky, Mz2SlozkyFamily, "Složky mzdy", {{"Skladba", "Mzda a složky"}, {"*", "Složky mzdy"}}},
    };
    return tables;
}

}  // namespace

void InstallPayrollChecks(TdmM& module)
{
    for (const TMCheckedTable& checked : CheckedTables()) {
        TFTable& table = module.*checked.Table;
        const TMFamily& (*family)() = checked.Family;
        // The handler keeps a reference to the module, so the module must outlive it. The family
        // is held as a function pointer and called on each check.
        module.SetRecordCheck(table, QString::fromUtf8(checked.Caption),
                              [&module, family](TDataSet& ds, data::TCheckList& errors, data::TCheckList& warnings) {
                                  // The handler has no parameter for hints, so a local list
                                  // satisfies the driver. The null field makes every rule run, and
                                  // the findings leave through the two lists, not through the
                                  // ignored result.
                                  data::TCheckList hints;
                                  RunFamilyChecks(family(), module, ds, errors, warnings, hints, nullptr);
                              });
        if (checked.FieldEntries.empty())
            continue;
        const auto entries = checked.FieldEntries;
        // A row without SkipWhenEmpty passes a null pointer, which fromLatin1 turns into an empty
        // string, and the test in the handler then skips nothing.
        const QString skipWhenEmpty = QString::fromLatin1(checked.SkipWhenEmpty);
        module.SetFieldCheck(table, [&module, family, entries, skipWhenEmpty](TField& field, data::TCheckList& errors) {
            QString caption;
            // For the wages table a Prac of blanks only returns here, with an empty caption and
            // the error list untouched. Other fields of that table go on to the check even when
            // empty.
            if (!skipWhenEmpty.isEmpty() && field.FieldName().compare(skipWhenEmpty, Qt::CaseInsensitive) == 0 &&
                field.AsString().trimmed().isEmpty())
                return caption;
            // In the table of absences, Skladba takes the caption of its own entry and stops
            // there, while another field falls through to "*". A field that matches nothing leaves
            // the caption empty and is not checked.
            for (const auto& [name, entryCaption] : entries)
                if (QLatin1String(name) == "*"_L1 ||
                    field.FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                    caption = QString::fromUtf8(entryCaption);
                    break;
                }
            if (caption.isEmpty())
                return caption;
            // Warnings of a field-level run end with this local list; only errors reach the
            // caller, and the record check is what passes warnings on. The warning rules are still
            // evaluated when no error was found, so one that raises is felt here too.
            data::TCheckList warnings;
            data::TCheckList hints;
            // The record is taken from the field itself, so the rules read the dataset that the
            // change is made in. Passing the field limits the run to the rules listed for it or
            // for "*".
            RunFamilyChecks(family(), module, *field.DataSet(), errors, warnings, hints, &field);
            return caption;
        });
    }
}

}  // namespace pelorn::payroll
