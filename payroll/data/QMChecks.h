#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn::data {
struct TCheckList;
}
namespace pelorn::dataset {
class TDataSet;
class TField;
}  // namespace pelorn::dataset
namespace pelorn::db {
class Database;
}

// The record checks of the payroll tables. Each table has one family of
// rules, declared as one table of rules in the order the messages are
// reported; the field-level run (a field being changed), the record-level
// run (a record about to be stored) and the payroll check report read the
// same table. The rules only read the record and the registers; they never
// store or change data. A rule that cannot evaluate (a register that cannot
// be read) raises, and the change or the save is refused with that error.
namespace pelorn::payroll {

class TdmM;

// What one rule of a family reads: the record of the table's dataset (the
// module's table or a cursor of its own), the company's registers through
// the payroll module and the ledger.
class TMCheckContext {
public:
    TMCheckContext(TdmM& module, dataset::TDataSet& record) : Module(module), Record(record) {}

    TdmM& Module;
    dataset::TDataSet& Record;

    db::Database& Company() const;
    // The record's field by name; raises when the table has no such field.
    dataset::TField* Field(const QString& name) const;
    QString Str(const QString& name) const;
    QString Trimmed(const QString& name) const;
    // A code read by its first character: the value with a blank appended,
    // so an empty value reads as a blank.
    QChar FirstChar(const QString& name) const;
    double Num(const QString& name) const;
    int Int(const QString& name) const;
    bool Bool(const QString& name) const;
    QDate Date(const QString& name) const;
    // Whether the record has the field (a computed field the wage
    // computation gives).
    bool Has(const QString& name) const;
    // Whether the register table holds a row whose KeyField is Value.
    bool InRegister(const QString& table, const QString& keyField, const QString& value) const;
    // The kind of bookkeeping of the open company.
    bool DoubleEntry() const;
    bool SingleEntry() const;
};

enum class TMLevel { Error, Warning };

// One rule: the fields it runs for besides the whole record ("*": every
// field), the test that answers its message (empty when the record passes)
// and the field the message names (empty: the whole record).
struct TMRule {
    TMLevel Level;
    QStringList RunsFor;
    QString Field;
    std::function<QString(const TMCheckContext&)> Test;
};

// The rules of one table in their order; WarningsApply (when given) decides
// whether the warning rules run for the record at all.
struct TMFamily {
    TMFamily() = default;
    explicit TMFamily(std::vector<TMRule> rules, std::function<bool(const TMCheckContext&)> warningsApply = {})
        : Rules(std::move(rules)), WarningsApply(std::move(warningsApply))
    {
    }
    std::vector<TMRule> Rules;
    std::function<bool(const TMCheckContext&)> WarningsApply;
};

// The rows of the rule tables: an error or a warning rule, and a message
// given when its condition holds (else the empty text: the record passes).
TMRule ErrorRule(QStringList runsFor, QString field, std::function<QString(const TMCheckContext&)> test);
TMRule WarningRule(QStringList runsFor, QString field, std::function<QString(const TMCheckContext&)> test);
QString MessageIf(bool condition, const QString& message);
// Two amounts or day counts that differ in hundredths.
bool Differs(double a, double b);
// The message's placeholders %1, %2 ... filled with Values in order.
QString FillArgs(QString message, const QStringList& values);

// Rules several tables share: a symbol of digits only (an empty one
// passes); a kind of the ledger's kinds register (Druh); an account of the
// chart, looked up only in a double-entry company (a warning); a component
// code of the register (Skladba, the message given).
TMRule DigitsRule(const QString& field, const QString& message);
TMRule KindRule();
TMRule AccountRule(const QString& field);
TMRule SkladbaInRegisterRule(TMLevel level, const QString& message);
// The bank account (BaUcet, its prefix and number each by modulo 11; a
// warning) and the bank code (KodBanky: given with an account, and in the
// banks register).
TMRule BankAccountRule();
TMRule BankCodeRule(TMLevel level);
// The partner (Firma) in the ledger's address book, a warning with Message.
TMRule PartnerRule(const QString& message);
// The month (Mesic 1..12) and the year (Rok within the bounds), errors.
TMRule MonthRule();
TMRule YearRule(int from, int to);
// The type of a tax relief (Typ), an error.
TMRule NezdCTypRule();
// The category (Odvod) in the categories register, and given: warnings.
TMRule OdvodKnownRule();
TMRule OdvodGivenRule();

// The rules of Level of the family for the field (every rule when Field is
// null), their messages appended to List in order; true when one was. The
// list is never cleared.
bool CheckFamilyLevel(const TMFamily& family, TMLevel level, TdmM& module, dataset::TDataSet& record,
                      data::TCheckList& list, dataset::TField* field);
// The error rules into Errors; only when they found nothing the warning
// rules into Warnings; the hint list gets nothing. True when one of them
// reported.
bool CheckFamily(const TMFamily& family, TdmM& module, dataset::TDataSet& record, data::TCheckList& errors,
                 data::TCheckList& warnings, data::TCheckList& hints, dataset::TField* field);
// The wait cursor on, the three lists cleared in that order, CheckFamily,
// the cursor off also when a rule raises.
bool RunFamilyChecks(const TMFamily& family, TdmM& module, dataset::TDataSet& record, data::TCheckList& errors,
                     data::TCheckList& warnings, data::TCheckList& hints, dataset::TField* field);

// The five operations of a payroll table's family, named after its dataset
// in TdmM: its error and warning rules each into a list, its (empty) hint
// rules, the combined check and the driver.
#define PELORN_PAYROLL_CHECK_FAMILY(Name)                                                                           \
    bool Check##Name##Errors(TdmM& module, dataset::TDataSet& record, data::TCheckList& list,                       \
                             dataset::TField* field = nullptr);                                                     \
    bool Check##Name##Warnings(TdmM& module, dataset::TDataSet& record, data::TCheckList& list,                     \
                               dataset::TField* field = nullptr);                                                   \
    bool Check##Name##Hints(TdmM& module, dataset::TDataSet& record, data::TCheckList& list,                        \
                            dataset::TField* field = nullptr);                                                      \
    bool Check##Name(TdmM& module, dataset::TDataSet& record, data::TCheckList& errors, data::TCheckList& warnings, \
                     data::TCheckList& hints, dataset::TField* field = nullptr);                                    \
    bool Run##Name##Checks(TdmM& module, dataset::TDataSet& record, data::TCheckList& errors,                       \
                           data::TCheckList& warnings, data::TCheckList& hints, dataset::TField* field = nullptr);

// Parameters and registers.
PELORN_PAYROLL_CHECK_FAMILY(MParZpr)
PELORN_PAYROLL_CHECK_FAMILY(MParUct)
PELORN_PAYROLL_CHECK_FAMILY(Odvody)
PELORN_PAYROLL_CHECK_FAMILY(Skladby)
PELORN_PAYROLL_CHECK_FAMILY(Plankal)
PELORN_PAYROLL_CHECK_FAMILY(Pojist)
PELORN_PAYROLL_CHECK_FAMILY(Pracov)
PELORN_PAYROLL_CHECK_FAMILY(Stav)
// Employees and the tables under them.
PELORN_PAYROLL_CHECK_FAMILY(Zamest)
PELORN_PAYROLL_CHECK_FAMILY(Za2OpSloz)
PELORN_PAYROLL_CHECK_FAMILY(Za2Nesch)
PELORN_PAYROLL_CHECK_FAMILY(Za2ArMz)
PELORN_PAYROLL_CHECK_FAMILY(Za2OpNezdC)
PELORN_PAYROLL_CHECK_FAMILY(Za2OpSr)
PELORN_PAYROLL_CHECK_FAMILY(Za2Deti)
PELORN_PAYROLL_CHECK_FAMILY(Za2Dovol)
PELORN_PAYROLL_CHECK_FAMILY(Za2Prijm)
// Monthly wages and the tables under them.
PELORN_PAYROLL_CHECK_FAMILY(Mzdy)
PELORN_PAYROLL_CHECK_FAMILY(Mz2Srazky)
PELORN_PAYROLL_CHECK_FAMILY(Mz2Neodpr)
PELORN_PAYROLL_CHECK_FAMILY(Mz2Davky)
PELORN_PAYROLL_CHECK_FAMILY(Mz2NezdC)
PELORN_PAYROLL_CHECK_FAMILY(Mz2Vykaz)
PELORN_PAYROLL_CHECK_FAMILY(Mz2Pripl)
PELORN_PAYROLL_CHECK_FAMILY(Mz2Nahr)
PELORN_PAYROLL_CHECK_FAMILY(Mz2Slozky)

// The rule tables themselves (for the tests and the check report).
const TMFamily& MParZprFamily();
const TMFamily& MParUctFamily();
const TMFamily& OdvodyFamily();
const TMFamily& SkladbyFamily();
const TMFamily& PlankalFamily();
const TMFamily& PojistFamily();
const TMFamily& NoRulesFamily();
const TMFamily& ZamestFamily();
const TMFamily& Za2OpSlozFamily();
const TMFamily& Za2NeschFamily();
const TMFamily& Za2ArMzFamily();
const TMFamily& Za2OpNezdCFamily();
const TMFamily& Za2OpSrFamily();
const TMFamily& Za2DetiFamily();
const TMFamily& Za2DovolFamily();
const TMFamily& Za2PrijmFamily();
const TMFamily& MzdyFamily();
const TMFamily& Mz2SrazkyFamily();
const TMFamily& Mz2NeodprFamily();
const TMFamily& Mz2DavkyFamily();
const TMFamily& Mz2NezdCFamily();
const TMFamily& Mz2VykazFamily();
const TMFamily& Mz2PriplFamily();
const TMFamily& Mz2NahrFamily();
const TMFamily& Mz2SlozkyFamily();

// The component kind and type pairs: true only when the kind is the
// function's own ("P", "N", "S", "A") and the type is not one it allows.
bool IsBadSkladbaTypeForP(const QString& druh, const QString& typ);
bool IsBadSkladbaTypeForN(const QString& druh, const QString& typ);
bool IsBadSkladbaTypeForS(const QString& druh, const QString& typ);
bool IsBadSkladbaTypeForA(const QString& druh, const QString& typ);

// The rules of a component's kind and type (the kind one of "P", "N", "S",
// "D", "A"; the type one its kind allows), run for DruhSkladby; the message
// of kind "A" lists AbsenceTypes.
std::vector<TMRule> SkladbaKindRules(const QStringList& absenceTypes);

// Attaches the families to the module's tables: the record check before
// each post and the field check of the fields their tables name.
void InstallPayrollChecks(TdmM& module);

}  // namespace pelorn::payroll
