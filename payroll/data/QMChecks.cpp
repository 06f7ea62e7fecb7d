// The drivers of the payroll record checks and their attachment to the
// payroll module's tables.
#include "payroll/data/QMChecks.h"

#include "data/DataModLsys.h"
#include "foundation/FMsgBoxes.h"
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

TField* TMCheckContext::Field(const QString& name) const { return Record.FieldByName(name); }

QString TMCheckContext::Str(const QString& name) const { return Field(name)->AsString(); }

QString TMCheckContext::Trimmed(const QString& name) const { return Str(name).trimmed(); }

QChar TMCheckContext::FirstChar(const QString& name) const { return (Str(name) + u' ').at(0); }

double TMCheckContext::Num(const QString& name) const { return Field(name)->AsFloat(); }

int TMCheckContext::Int(const QString& name) const { return Field(name)->AsInteger(); }

bool TMCheckContext::Bool(const QString& name) const { return Field(name)->AsBoolean(); }

QDate TMCheckContext::Date(const QString& name) const
{
    const QDate date = Field(name)->AsDate();
    // A date of the zero day or before counts as not set.
    return date.isValid() && date > QDate(1899, 12, 30) ? date : QDate();
}

bool TMCheckContext::InRegister(const QString& table, const QString& keyField, const QString& value) const
{
    return Company().rowCount(table, db::SqlBuilder::equals({keyField}, {value})) > 0;
}

bool TMCheckContext::DoubleEntry() const { return Module.Ledger().IsDoubleEntry(); }

bool TMCheckContext::SingleEntry() const
{
    const QString kind = Module.Ledger().FirmaKind();
    return kind == u"J"_s || kind == u"C"_s;
}

TMRule ErrorRule(QStringList runsFor, QString field, std::function<QString(const TMCheckContext&)> test)
{
    return {TMLevel::Error, std::move(runsFor), std::move(field), std::move(test)};
}

TMRule WarningRule(QStringList runsFor, QString field, std::function<QString(const TMCheckContext&)> test)
{
    return {TMLevel::Warning, std::move(runsFor), std::move(field), std::move(test)};
}

QString MessageIf(bool condition, const QString& message) { return condition ? message : QString(); }

// --- the drivers ----------------------------------------------------------------------------------

namespace {

bool RunsFor(const TMRule& rule, const TField* field)
{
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
    if (level == TMLevel::Warning && family.WarningsApply && !family.WarningsApply(context))
        return false;
    bool added = false;
    for (const TMRule& rule : family.Rules) {
        if (rule.Level != level || !RunsFor(rule, field))
            continue;
        const QString message = rule.Test(context);
        if (message.isEmpty())
            continue;
        list.Add(message, rule.Field.isEmpty() ? nullptr : record.FindField(rule.Field));
        added = true;
    }
    return added;
}

bool CheckFamily(const TMFamily& family, TdmM& module, TDataSet& record, data::TCheckList& errors,
                 data::TCheckList& warnings, data::TCheckList& hints, TField* field)
{
    Q_UNUSED(hints);  // no payroll rule gives a hint
    if (CheckFamilyLevel(family, TMLevel::Error, module, record, errors, field))
        return true;
    return CheckFamilyLevel(family, TMLevel::Warning, module, record, warnings, field);
}

bool RunFamilyChecks(const TMFamily& family, TdmM& module, TDataSet& record, data::TCheckList& errors,
                     data::TCheckList& warnings, data::TCheckList& hints, TField* field)
{
    TWaitCursorScope wait;
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    return CheckFamily(family, module, record, errors, warnings, hints, field);
}

#define PELORN_PAYROLL_CHECK_FAMILY_DEFINE(Name, Family)                                                            \
    bool Check##Name##Errors(TdmM& module, TDataSet& record, data::TCheckList& list, TField* field)                 \
    {                                                                                                               \
        return CheckFamilyLevel(Family(), TMLevel::Error, module, record, list, field);                             \
    }                                                                                                               \
    bool Check##Name##Warnings(TdmM& module, TDataSet& record, data::TCheckList& list, TField* field)               \
    {                                                                                                               \
        return CheckFamilyLevel(Family(), TMLevel::Warning, module, record, list, field);                           \
    }                                                                                                               \
    bool Check##Name##Hints(TdmM&, TDataSet&, data::TCheckList&, TField*) { return false; }                         \
    bool Check##Name(TdmM& module, TDataSet& record, data::TCheckList& errors, data::TCheckList& warnings,           \
                     data::TCheckList& hints, TField* field)                                                        \
    {                                                                                                               \
        return CheckFamily(Family(), module, record, errors, warnings, hints, field);                               \
    }                                                                                                               \
    bool Run##Name##Checks(TdmM& module, TDataSet& record, data::TCheckList& errors, data::TCheckList& warnings,    \
                           data::TCheckList& hints, TField* field)                                                  \
    {                                                                                                               \
        return RunFamilyChecks(Family(), module, record, errors, warnings, hints, field);                           \
    }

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

const TMFamily& NoRulesFamily()
{
    static const TMFamily family;
    return family;
}

// --- the attachment -------------------------------------------------------------------------------

namespace {

// A table's family: the table of the module, its rule table, the caption of
// its record-level report and its field-level entries (a field name or "*"
// for every field, each with the caption of its list).
struct TMCheckedTable {
    TFTable TdmM::*Table;
    const TMFamily& (*Family)();
    const char* Caption;
    std::vector<std::pair<const char*, const char*>> FieldEntries;
};

const std::vector<TMCheckedTable>& CheckedTables()
{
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
        {&TdmM::taZa2OpNezdC, Za2OpNezdCFamily, "Opakované nezdanitelné části",
         {{"Typ", "Opakované nezdanitelné části"}}},
        {&TdmM::taZa2OpSr, Za2OpSrFamily, "Opakované srážky", {{"*", "Opakované srážky"}}},
        {&TdmM::taZa2Deti, Za2DetiFamily, "Děti", {{"*", "Děti"}}},
        {&TdmM::taZa2Dovol, Za2DovolFamily, "Dovolená", {{"*", "Dovolená"}}},
        {&TdmM::taZa2Prijm, Za2PrijmFamily, "Příjmení", {{"*", "Příjmení"}}},
    };
    return tables;
}

}  // namespace

void InstallPayrollChecks(TdmM& module)
{
    for (const TMCheckedTable& checked : CheckedTables()) {
        TFTable& table = module.*checked.Table;
        const TMFamily& (*family)() = checked.Family;
        module.SetRecordCheck(table, QString::fromUtf8(checked.Caption),
                              [&module, family](TDataSet& ds, data::TCheckList& errors, data::TCheckList& warnings) {
                                  data::TCheckList hints;
                                  RunFamilyChecks(family(), module, ds, errors, warnings, hints, nullptr);
                              });
        if (checked.FieldEntries.empty())
            continue;
        const auto entries = checked.FieldEntries;
        module.SetFieldCheck(table, [&module, family, entries](TField& field, data::TCheckList& errors) {
            QString caption;
            for (const auto& [name, entryCaption] : entries)
                if (QLatin1String(name) == "*"_L1 ||
                    field.FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                    caption = QString::fromUtf8(entryCaption);
                    break;
                }
            if (caption.isEmpty())
                return caption;
            data::TCheckList warnings;
            data::TCheckList hints;
            RunFamilyChecks(family(), module, *field.DataSet(), errors, warnings, hints, &field);
            return caption;
        });
    }
}

}  // namespace pelorn::payroll
