/*
 * Runs the payroll module's checks over the employees or the monthly wages and reports what they
 * find. A list of registers, chosen by one flag, says which detail tables are walked under each
 * master record and with which checks. Each message becomes one row of a work table, and the
 * report is a query over that table. The walk moves the module's own shared tables, so they are
 * guarded before it and released before the report is handed over. The record selection plays no
 * part in the walk and only narrows the final query.
 */
#include "reports/data/payroll/QRepMChecks.h"
#include "reports/data/payroll/QRepMCommon.h"

#include "data/DataModLsys.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMChecks.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <functional>
#include <memory>

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;
using payroll::TdmM;

namespace {

using TCheck = bool (*)(TdmM&, dataset::TDataSet&, data::TCheckList&, dataset::TField*);

// A register checked under each walked record: its table, its two checks,
// the fields of the item's text and amount (empty: none) and the module's
// name the report shows.
struct TCheckedRegister {
    // A pointer to a member, not to a table: the list names the table without holding the module,
    // and each use resolves it with module->*.
    TFTable TdmM::*Table;
    TCheck Errors;
    TCheck Warnings;
    QString TextField;
    QString AmountField;
    QString Modul;
};

// An empty field name or a field the table lacks gives an empty text, so a register without a text
// field needs no special case.
QString FieldText(dataset::TDataSet& record, const QString& field)
{
    dataset::TField* f = field.isEmpty() ? nullptr : record.FindField(field);
    return f ? f->AsString() : QString();
}
// A missing field, an empty name and a null value all count as 0.
double FieldAmount(dataset::TDataSet& record, const QString& field)
{
    dataset::TField* f = field.isEmpty() ? nullptr : record.FindField(field);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// The row the messages of one record share.
struct TCheckRow {
    // Filled once from the master record and copied for each detail record, which then sets its
    // own Text, Castka and Modul. For employees Rok, Mesic and KlicMzdy stay 0 and MzOb stays
    // empty, as there is no wage behind the message.
    QString Prac, Pracovnik, MzOb, Text;
    int Rok = 0, Mesic = 0, KlicMzdy = 0;
    double Castka = 0;
    QString Modul;
};

class TCheckWriter {
public:
    // The 11 is the number of values bound in Write and of columns in the work table; the three
    // have to change together.
    TCheckWriter(db::Database& work, const QString& table) : m_insert(PrepareWorkInsert(work, table, 11)) {}
    // Errors then warnings of the record; the lists are cleared first.
    void Check(TdmM& module, dataset::TDataSet& record, TCheck errors, TCheck warnings, const TCheckRow& row)
    {
        data::TCheckList e, w;
        errors(module, record, e, nullptr);
        warnings(module, record, w, nullptr);
        // A record with two errors and one warning gives three rows that differ only in kind and
        // message; a record without messages leaves no row.
        for (const QString& m : e.Lines)
            Write(row, u"Ch"_s, m);
        for (const QString& m : w.Lines)
            Write(row, u"V"_s, m);
    }

private:
    void Write(const TCheckRow& r, const QString& kind, const QString& message)
    {
        // The values follow the order of the work table's columns. Text and message are cut to 30
        // and 150 characters, the widths of their columns there.
        m_insert.bindAll({r.Prac, r.Pracovnik, r.Rok, r.Mesic, r.MzOb, r.Text.left(30), r.Castka, r.Modul, kind,
                          message.left(150), r.KlicMzdy});
        m_insert.exec();
        m_insert.reset();
    }
    db::Statement m_insert;
};

// Shared by both reports: wages chooses the master table, the registers, the key of the selection
// and the captions. Returns false when there is no payroll module or no query, before any table is
// touched.
bool RunPayrollCheck(TrppInfo& info, bool wages)
{
    TdmM* module = payroll::dmM;
    db::Database* company = nullptr;
    TAuxQuery* query = module ? CreateWageReportQuery(info, u"Kontrola"_s, company) : nullptr;
    if (!query)
        return false;
    db::SqlBuilder selection;
    // Taken here but used only for the final statement, so it does not limit which records are
    // checked.
    ApplyReportSelection(info, nullptr, selection);

    const std::vector<TCheckedRegister> registers =
        wages ? std::vector<TCheckedRegister>{
                    {&TdmM::taMz2Srazky, payroll::CheckMz2SrazkyErrors, payroll::CheckMz2SrazkyWarnings, u"Nazev"_s,
                     u"Castka"_s, u"Srážky"_s},
                    {&TdmM::taMz2Neodpr, payroll::CheckMz2NeodprErrors, payroll::CheckMz2NeodprWarnings, u"Nazev"_s,
                     u"Castka"_s, u"Nepřítomnost (absence)"_s},
                    {&TdmM::taMz2Davky, payroll::CheckMz2DavkyErrors, payroll::CheckMz2DavkyWarnings, u"Nazev"_s,
                     u"Castka"_s, u"Dávka"_s},
                    {&TdmM::taMz2Vykaz, payroll::CheckMz2VykazErrors, payroll::CheckMz2VykazWarnings,
                     u"CaNazevPrace"_s, u"CaCelkem"_s, u"Úkolová mzda"_s},
                    {&TdmM::taMz2Pripl, payroll::CheckMz2PriplErrors, payroll::CheckMz2PriplWarnings, u"Nazev"_s,
                     u"CaCelkem"_s, u"Příplatek"_s},
                    {&TdmM::taMz2Nahr, payroll::CheckMz2NahrErrors, payroll::CheckMz2NahrWarnings, u"Nazev"_s,
                     u"Celkem"_s, u"Náhrada"_s},
                    {&TdmM::taMz2Slozky, payroll::CheckMz2SlozkyErrors, payroll::CheckMz2SlozkyWarnings, u"Nazev"_s,
                     u"Celkem"_s, u"Mzdová složka"_s},
                    {&TdmM::taMz2NezdC, payroll::CheckMz2NezdCErrors, payroll::CheckMz2NezdCWarnings, u"Nazev"_s,
                     u"Castka"_s, u"Nezdan.částky"_s},
                }
              : std::vector<TCheckedRegister>{
                    {&TdmM::taZa2OpSr, payroll::CheckZa2OpSrErrors, payroll::CheckZa2OpSrWarnings, u"Nazev"_s,
                     u"Castka"_s, u"Srážky"_s},
                    {&TdmM::taZa2OpSloz, payroll::CheckZa2OpSlozErrors, payroll::CheckZa2OpSlozWarnings, u"Nazev"_s,
                     u"Sazba"_s, u"Opak.složky"_s},
                    {&TdmM::taZa2OpNezdC, payroll::CheckZa2OpNezdCErrors, payroll::CheckZa2OpNezdCWarnings,
                     u"Nazev"_s, u"MesCastka"_s, u"Nezdan.částky"_s},
                    {&TdmM::taZa2Deti, payroll::CheckZa2DetiErrors, payroll::CheckZa2DetiWarnings, u"Jmeno"_s,
                     QString(), u"Opak.složky"_s},
                    {&TdmM::taZa2Dovol, payroll::CheckZa2DovolErrors, payroll::CheckZa2DovolWarnings, QString(),
                     QString(), u"Opak.složky"_s},
                    {&TdmM::taZa2Prijm, payroll::CheckZa2PrijmErrors, payroll::CheckZa2PrijmWarnings, u"Prijmeni"_s,
                     QString(), u"Opak.složky"_s},
                };
    TFTable& master = wages ? module->taMzdy : module->taZamest;
    // Every record is checked whatever the windows show; the details are
    // guarded first, so that they come back after their master.
    std::vector<std::unique_ptr<TTableWalkGuard>> guards;
    for (const TCheckedRegister& r : registers)
        guards.push_back(std::make_unique<TTableWalkGuard>(&(module->*r.Table)));
    // This table has no entry in the register list, so the loop above does not cover it and it
    // needs a guard of its own.
    if (!wages)
        guards.push_back(std::make_unique<TTableWalkGuard>(&module->taZa2RocVz));
    guards.push_back(std::make_unique<TTableWalkGuard>(&master));

    // The order matters: the writer binds by position, so a column added or moved here must be
    // added or moved in TCheckWriter::Write too.
    const std::vector<db::FieldDef> columns = {
        {u"Prac"_s, db::FieldType::String, 10},    {u"Pracovnik"_s, db::FieldType::String, 60},
        {u"Rok"_s, db::FieldType::Int32, 1},       {u"Mesic"_s, db::FieldType::Int32, 1},
        {u"MzOb"_s, db::FieldType::String, 7},     {u"Text"_s, db::FieldType::String, 30},
        {u"Castka"_s, db::FieldType::Money, 1},    {u"Modul"_s, db::FieldType::String, 25},
        {u"TypChyby"_s, db::FieldType::String, 2}, {u"Chyba"_s, db::FieldType::String, 150},
        {u"KlicMzdy"_s, db::FieldType::Int32, 1},
    };
    const QString table = ledger::NewRunWorkTable(info, u"MKontrola"_s, columns);
    db::Database& work = ReportWorkDatabase();
    TCheckWriter writer(work, table);

    // The tables may still be closed at this point. They are opened only after the guards exist,
    // so the guards have seen the state from before the report.
    if (!master.Active())
        master.Open();
    for (const TCheckedRegister& r : registers)
        if (!(module->*r.Table).Active())
            (module->*r.Table).Open();
    master.First();
    // The record count is taken once, before the walk; should the table end sooner, the Eof test
    // turns the remaining steps into no-ops.
    RunWorkWalk(info, wages ? u"Měsíční mzdy"_s : u"Zaměstnanci"_s, master.RecordCount(), [&] {
        if (master.Eof())
            return;
        TCheckRow row;
        row.Prac = FieldText(master, u"Prac"_s);
        row.Pracovnik = payroll::FormatPracovnikID(FieldText(master, u"Prijmeni"_s),
                                                   FieldText(master, u"KrestniJmeno"_s), row.Prac);
        if (wages) {
            row.Rok = master.FieldByName(u"Rok"_s)->AsInteger();
            row.Mesic = master.FieldByName(u"Mesic"_s)->AsInteger();
            row.MzOb = payroll::FormatMzdoveObdobi(row.Rok, row.Mesic);
            row.KlicMzdy = master.FieldByName(u"Klic"_s)->AsInteger();
            row.Modul = u"Měsíční mzda"_s;
            // The master's own checks come first, with Text empty and the amount 0, so its
            // messages precede those of its details in the work table.
            writer.Check(*module, master, payroll::CheckMzdyErrors, payroll::CheckMzdyWarnings, row);
        } else {
            row.Modul = u"Zaměstnanci"_s;
            writer.Check(*module, master, payroll::CheckZamestErrors, payroll::CheckZamestWarnings, row);
        }
        for (const TCheckedRegister& r : registers) {
            TFTable& detail = module->*r.Table;
            // Has to come before First: the loop relies on the detail holding the rows of the
            // current master record.
            detail.MasterChanged(false);
            for (detail.First(); !detail.Eof(); detail.Next()) {
                // A fresh copy for each detail record keeps its text and amount out of the next
                // one.
                TCheckRow item = row;
                item.Modul = r.Modul;
                // This register has no text field, so its rows are told apart by year: 2023 gives
                // "Dovolená za rok 2023".
                item.Text = r.Table == &TdmM::taZa2Dovol
                                ? u"Dovolená za rok %1"_s.arg(detail.FieldByName(u"Rok"_s)->AsInteger())
                                : FieldText(detail, r.TextField);
                item.Castka = FieldAmount(detail, r.AmountField);
                writer.Check(*module, detail, r.Errors, r.Warnings, item);
            }
        }
        // The master moves on only when its details are done, since their rows depend on its
        // position.
        master.Next();
    });
    // Destroys the guards now instead of at the end of the function, so the walk's hold on the
    // tables is over before the report query is handed over.
    guards.clear();

    // The messages of the selected records: their employees (4110) or
    // their wages (4240).
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + ledger::WorkTableRef(*company, table) + u" tK"_s);
    // The selection is written for the columns of the source table, which the work table lacks for
    // the most part. It therefore runs in a subquery that yields keys: KlicMzdy against Klic for
    // wages, Prac against Prac for employees. With no selection the messages of all the checked
    // records are shown.
    if (!selection.isEmpty()) {
        const QString key = wages ? u"Klic"_s : u"Prac"_s;
        statement.raw(u" where tK."_s + Id(wages ? u"KlicMzdy"_s : u"Prac"_s) + u" in (select "_s + Id(key) +
                      u" from "_s + Id(company->requireTable(wages ? u"MMZDY.DB"_s : u"MZAMEST.DB"_s)) + u" where "_s);
        statement.append(selection).raw(u")"_s);
    }
    return HandOverReportQuery(info, *query, statement, true);
}

}  // namespace

bool PrepareEmployeeCheckReport(TrppInfo& info) { return RunPayrollCheck(info, false); }
bool PrepareWageCheckReport(TrppInfo& info) { return RunPayrollCheck(info, true); }

}  // namespace pelorn::reports::wages
