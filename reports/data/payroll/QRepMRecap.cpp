/*
 * Breaks wages down into numbered figures and sums them into a table with month columns, for the
 * company or per employee. PrepareRecap fixes period and variant; RunRecapitulation walks the
 * wages and writes the lines RecapWageRows makes of them into two work tables, headings and
 * values; BuildRecapTable groups these, completes the employer's social insurance and writes
 * printable texts. The group number ties the stages together as grouping key, sort order and
 * address of the insurance lines. RunRecapitulation has to run before BuildRecapTable, since it
 * also sets the insurance group numbers in the shared parameters.
 */
#include "reports/data/payroll/QRepMRecap.h"
#include "reports/data/payroll/QRepMCommon.h"

#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "payroll/data/QMFormulas.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMWageDays.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;
namespace pay = pelorn::payroll;

namespace {

// Rounding comes first, then llround removes the binary remainder of the multiplication: 0.29 *
// 100.0 is 28.999999999999996 in a double, and a plain cast would make 28 of it instead of 29.
std::int64_t Hundredths(double value) { return std::llround(RoundEx(-2, value) * 100.0); }

// A month column's name is an identifier the program makes; it is checked
// before it names a column.
const QString& CheckedColumnName(const QString& name)
{
    // Accepts "mo" with two digits or with six, such as "mo03" or "mo032008"; any other name
    // throws before it can reach a statement.
    static const QRegularExpression plain(u"^mo[0-9]{2}([0-9]{4})?$"_s);
    if (!plain.match(name).hasMatch())
        throw Exception(u"Chybný název sloupce: %1"_s.arg(name));
    return name;
}

// A field that is missing from the record or null reads as 0 without an error, so a name used here
// must also stand in the field list the record was read with.
double Number(const TRecapRecord& r, const char* field) { return r.value(QString::fromLatin1(field)).toDouble(); }
QString Text(const TRecapRecord& r, const char* field) { return r.value(QString::fromLatin1(field)).toString(); }

// The fields the first stage reads of a wage and of each detail register.
const QStringList& WageFields()
{
    // The same list makes the select and names the columns in ReadRecord, so its order is free but
    // both must use it. A wage field newly used in RecapWageRows has to be added here, otherwise
    // it reads as 0 or as an empty text.
    static const QStringList fields = {
        u"Klic"_s,         u"Prac"_s,         u"Rok"_s,           u"Mesic"_s,        u"HodTarif"_s,
        u"MesTarif"_s,     u"MesicniMzdaH"_s, u"HodinovaMzdaH"_s, u"UkolovaMzda"_s,  u"OdpracovaneD"_s,
        u"OdpracovaneH"_s, u"DnyVMes"_s,      u"HodVMes"_s,       u"ZdanitPrijem"_s, u"ZdanitPrijemT"_s,
        u"MMzPr"_s,        u"MMzPrT"_s,       u"HrubaMzda"_s,     u"NVDny"_s,        u"ZaklZP"_s,
        u"ZPZa"_s,         u"ZaklSP"_s,       u"SPZa"_s,          u"Priplatky"_s,    u"Nahrady"_s,
        u"Slozky"_s,       u"Srazky"_s,       u"Neodpr"_s,        u"Davky"_s,        u"NezdCastky"_s,
        u"ZaklDan"_s,      u"ZaklDanZv"_s,    u"ZaklDanSn"_s,     u"TypDan"_s,       u"Prohlaseni"_s,
        u"Dan"_s,          u"DanZvyh"_s,      u"DanSleva"_s,      u"FillDbl1"_s,     u"FillDbl2"_s,
        u"RocniVyuct"_s,   u"CistaMzda"_s,    u"Zaloha"_s,        u"Dobirka"_s,      u"NaUcet"_s,
        u"Dluh"_s,         u"OmluvAbsence"_s, u"VylouceneDoby"_s,
    };
    return fields;
}

// Rows says which list of TRecapWage receives the table's records, so that one loop can serve all
// the registers.
struct TDetailRegister {
    const char* Table;
    QStringList Fields;
    std::vector<TRecapRecord> TRecapWage::*Rows;
};

// RunRecapitulation opens one cursor per entry and pairs cursor and entry by index, so both have
// to be walked in this order.
const std::vector<TDetailRegister>& DetailRegisters()
{
    static const std::vector<TDetailRegister> registers = {
        {"MPRIPL.DB", {u"Nazev"_s, u"TypSkladby"_s, u"Hod"_s, u"Sazba"_s, u"PrumVydelek"_s}, &TRecapWage::Supplements},
        {"MNAHR.DB", {u"Nazev"_s, u"PrumVydelek"_s, u"Hod"_s}, &TRecapWage::Compensations},
        {"MSLOZKY.DB", {u"Nazev"_s, u"Celkem"_s}, &TRecapWage::Components},
        {"MNEZDC.DB", {u"Nazev"_s, u"Castka"_s}, &TRecapWage::NonTaxable},
        {"MSRAZKY.DB", {u"Nazev"_s, u"Castka"_s}, &TRecapWage::Deductions},
        {"MDAVKY.DB", {u"Nazev"_s, u"Castka"_s}, &TRecapWage::Benefits},
        {"MNEODPR.DB", {u"Nazev"_s, u"Castka"_s, u"Dny"_s}, &TRecapWage::Absences},
    };
    return registers;
}

// Reads the first columns of the row by position; columns after the listed fields, such as the
// wage's key in the detail queries, are left for the caller.
TRecapRecord ReadRecord(const db::Statement& st, const QStringList& fields)
{
    TRecapRecord r;
    r.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i)
        r.insert(fields.at(i), st.value(i));
    return r;
}

// Taken from the first row found; without a row the currency is empty and the amounts carry an
// empty unit.
QString CompanyCurrency(db::Database& company)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"Mena"_s).raw(u" from "_s).ident(company.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = company.prepare(q);
    return st.next() ? st.text(0).trimmed() : QString();
}

}  // namespace

// RunRecapitulation, BuildRecapTable and PrepareRecap each call this with the same parameters and
// rely on getting the same columns in the same order. The one-year layout gives twelve columns
// with year 0; a range of 1 to 3 in 2008 gives three columns, each with its year.
std::vector<TRecapColumn> RecapColumns(const TSRepParOpis& params)
{
    std::vector<TRecapColumn> columns;
    if (params.YearLayout) {
        for (int m = 1; m <= 12; ++m)
            columns.push_back({0, m, pay::MoKodMesice(0, m)});
        return columns;
    }
    // A start year of 0, which stands for an unset date, ends the loop at once: there are no month
    // columns and the table keeps just Celkem. The months are held within 1 to 12.
    for (int y = params.RokOd; y <= params.RokDo && y > 0; ++y)
        for (int m = std::max(params.MesicOd, 1); m <= std::min(params.MesicDo, 12); ++m)
            columns.push_back({y, m, pay::MoKodMesice(y, m)});
    return columns;
}

// Numbers the figures by counting up from 1 in the order of the calls below. The number must come
// out the same for every wage, because the later sums group by it; a line left out therefore still
// uses up its number. Inserting or removing a call shifts all the numbers after it, including
// those of the social insurance, which BuildRecapTable finds by the kRecap group constants.
std::vector<TRecapRow> RecapWageRows(db::Database& company, const TRecapWage& wage, bool withHours,
                                     const QString& currency)
{
    const TRecapRecord& w = wage.Wage;
    const QString days = u"dny"_s, hours = u"hod."_s;
    const int rok = w.value(u"Rok"_s).toInt(), mesic = w.value(u"Mesic"_s).toInt();
    std::vector<TRecapRow> rows;
    int group = 1;
    // Drops a value that is zero after rounding to hundredths, 0.004 for example, unless it is
    // forced. It does not move the group on; that is left to the callers, so that several detail
    // rows can share one number.
    const auto push = [&rows, &group](const QString& text, const QString& unit, double value, bool forced) {
        if (forced || Hundredths(value) != 0)
            rows.push_back({group, false, text, unit, value});
    };
    // Moves the group on even when push has dropped the line, which keeps the following numbers
    // fixed.
    const auto value = [&](const QString& text, const QString& unit, double v, bool forced = false) {
        push(text, unit, v, forced);
        ++group;
    };
    // Headings are written for each wage, whether or not lines follow them; BuildRecapTable later
    // reduces the repeats to one.
    const auto heading = [&](const QString& text) {
        rows.push_back({group, true, text, QString(), 0});
        ++group;
    };
    // A list of detail rows under one group number; the group moves on
    // after it whether or not it is written.
    const auto list = [&](const std::vector<TRecapRecord>& details, bool written, const auto& row) {
        if (written)
            for (const TRecapRecord& d : details)
                row(d);
        ++group;
    };

    // Each wage contributes 1, so the sum of this line is the number of wages in the month or the
    // total.
    value(u"Počet mezd"_s, QString(), 1);
    heading(u"Dny a hodiny v měsíci"_s);
    value(u"Dny v měsíci"_s, days, Number(w, "DnyVMes"));
    value(u"Hodiny v měsíci"_s, hours, Number(w, "HodVMes"));
    heading(u"Tarify pro výpočet mzdy"_s);
    value(u"Hodinový tarif"_s, currency, Number(w, "HodTarif"));
    value(u"Měsíční tarif"_s, currency, Number(w, "MesTarif"));
    value(u"Měsíční průměr"_s, currency, pay::DivideRound2(Number(w, "HodVMes"), Number(w, "MesTarif")));
    heading(u"Odpracovaný čas, mzdy"_s);
    value(u"Odpracované dny"_s, days, Number(w, "OdpracovaneD"));
    value(u"Odpracované hodiny"_s, hours, Number(w, "OdpracovaneH"));
    value(u"Hodinová mzda-počet odpracovaných hodin"_s, hours, Number(w, "HodinovaMzdaH"));
    // Kept in a variable because the total of the three wage kinds below is made from the computed
    // parts, not from a stored field.
    const double hodMzda = pay::ComputeHodMzda(Number(w, "HodTarif"), Number(w, "HodinovaMzdaH"));
    value(u"Hodinová mzda"_s, currency, hodMzda);
    value(u"Měsíční mzda-počet odpracovaných hodin"_s, hours, Number(w, "MesicniMzdaH"));
    const double mesMzda = pay::ComputeMesMzda(Number(w, "MesTarif"), Number(w, "MesicniMzdaH"), Number(w, "HodVMes"));
    value(u"Měsíční mzda"_s, currency, mesMzda);
    const double ukolMzda = pay::ComputeUkolMzda(Number(w, "UkolovaMzda"));
    value(u"Úkolová mzda"_s, currency, ukolMzda);
    value(u"Celková mzda(hod.+měs.+úkol.)"_s, currency, RoundToWhole(hodMzda + mesMzda + ukolMzda));

    heading(u"Příplatky"_s);
    // Without hours this writes nothing but still uses up group 19, so the amounts of the
    // supplements are group 20 in either variant.
    list(wage.Supplements, withHours,
         [&](const TRecapRecord& d) { push(Text(d, "Nazev") + u" (hod.)"_s, hours, Number(d, "Hod"), false); });
    // Rows with different names share the group and stay separate lines, as the text is also a
    // grouping key; equal names are added together.
    list(wage.Supplements, true, [&](const TRecapRecord& d) {
        push(Text(d, "Nazev") + u" "_s, currency,
             pay::ComputePriplatek(Text(d, "TypSkladby"), Number(d, "Hod"), Number(d, "Sazba"),
                                   Number(d, "PrumVydelek")),
             false);
    });
    value(u"Celkem"_s, currency, Number(w, "Priplatky"));
    heading(u"Náhrady"_s);
    list(wage.Compensations, withHours,
         [&](const TRecapRecord& d) { push(Text(d, "Nazev") + u" (hod.)"_s, hours, Number(d, "Hod"), false); });
    list(wage.Compensations, true, [&](const TRecapRecord& d) {
        push(Text(d, "Nazev") + u" "_s, currency, pay::ComputeNahrada(Number(d, "Hod"), Number(d, "PrumVydelek")),
             false);
    });
    value(u"Celkem"_s, currency, Number(w, "Nahrady"));
    heading(u"Ostatní složky"_s);
    list(wage.Components, true,
         [&](const TRecapRecord& d) { push(Text(d, "Nazev") + u" "_s, currency, Number(d, "Celkem"), false); });
    value(u"Celkem"_s, currency, Number(w, "Slozky"));
    heading(u"Další"_s);
    // The wage's own text becomes part of the line's text, so wages with different texts give
    // separate lines within group 30.
    value(u"Zdan.příjem mimo zákl.poj. "_s + Text(w, "ZdanitPrijemT").trimmed(), currency, Number(w, "ZdanitPrijem"));
    value(u"Nepeněžní plnění "_s + Text(w, "MMzPrT").trimmed(), currency, Number(w, "MMzPr"));
    heading(u"Hrubá mzda"_s);
    // Forced, so the line appears even when the gross wage is zero.
    value(u"Hrubá mzda"_s, currency, Number(w, "HrubaMzda"), true);

    heading(u"Pojistné"_s);
    value(u"Zvýš. zdravotního zákl."_s, days, Number(w, "NVDny"), true);
    // The amount is computed from whole days, while the line above shows the days as stored: 2.5
    // days are listed as 2.5 but enter the computation as 2.
    value(u"Zvýš. zdravotního zákl."_s, currency,
          pay::ComputeNVZakl(company, rok, mesic, double(std::trunc(Number(w, "NVDny")))), true);
    const double zaklZP = Number(w, "ZaklZP");
    value(u"Základ zdr.poj."_s, currency, zaklZP, true);
    value(u"Zdr.poj.pracovník"_s, currency, Number(w, "ZPZa"), true);
    value(u"Zdr.poj.zaměstnavatel"_s, currency, pay::ComputeZPPodnik(rok, mesic, zaklZP, Number(w, "ZPZa")), true);
    value(u"Zdr.poj.celkem"_s, currency, pay::ComputeZPCelkem(rok, mesic, zaklZP), true);
    // The four social-insurance lines come out as groups 41 to 44: base, employee, employer,
    // total. The kRecap constants have to agree with these numbers.
    value(u"Základ soc.poj."_s, currency, Number(w, "ZaklSP"), true);
    value(u"Soc.poj.pracovník"_s, currency, Number(w, "SPZa"), true);
    // Written as forced zeros to hold the place. BuildRecapTable fills this line and the next by
    // an update, which needs existing rows; an unforced zero would be dropped and the update would
    // find nothing to change.
    value(u"Soc.poj.zaměstnavatel"_s, currency, 0, true);
    value(u"Soc.poj.celkem"_s, currency, 0, true);

    heading(u"Slevy, zvýhodnění a odčit.pol."_s);
    list(wage.NonTaxable, true, [&](const TRecapRecord& d) {
        const QString name = Text(d, "Nazev");
        // A row without a name gets a common text, so that all such rows of a month add up in one
        // line.
        push(name.trimmed().isEmpty() ? u"ost. slevy,zvýh.,odč.pol."_s : name, currency, Number(d, "Castka"), false);
    });
    value(u"Celkem"_s, currency, Number(w, "NezdCastky"));
    heading(u"Základ daně"_s);
    value(u"Zvýšení"_s, currency, Number(w, "ZaklDanZv"));
    value(u"Základ daně"_s, currency, Number(w, "ZaklDan"));
    // Held at zero when the deductions exceed the base: 5000 less 7000 gives 0, and the line is
    // then left out.
    value(u"Snížený základ daně"_s, currency, std::max(Number(w, "ZaklDan") - Number(w, "NezdCastky"), 0.0));
    const QString typDan = Text(w, "TypDan").trimmed();
    // Starts from the stored reduced base ZaklDanSn, not from the difference shown in the line
    // above.
    const double zaokrouhleny = pay::ComputeZaklDaneRound(typDan, Number(w, "ZaklDanSn"));
    value(u"Zaokrouhlený zákl. daně"_s, currency, zaokrouhleny);
    value(u"Daňové zvýhodnění"_s, currency, Number(w, "DanZvyh"));
    value(u"Daňová sleva (§35ba)"_s, currency, Number(w, "DanSleva"));
    // A function rather than a value, so the tax is computed just for the types "Z" and "S" that
    // print it.
    const auto beforeBonus = [&] {
        return pay::ComputeZalohaDane(rok, mesic, typDan, w.value(u"Prohlaseni"_s).toBool(), Number(w, "HrubaMzda"),
                                      zaokrouhleny);
    };
    // One of two alternative lines, so the group is moved by hand outside the condition. A wage of
    // type "S" leaves group 55 unused and writes group 56; with the step inside the condition the
    // later numbers would depend on the tax type.
    if (typDan == u"Z"_s)
        push(u"Zál.na daň-před bonusem"_s, currency, beforeBonus(), false);
    ++group;
    if (typDan == u"S"_s)
        push(u"Sráž.daň-před bonusem"_s, currency, beforeBonus(), false);
    ++group;
    value(u"Uplatněná daň. sleva"_s, currency, Number(w, "FillDbl2"));
    value(u"Daňová bonus"_s, currency, Number(w, "FillDbl1"));
    // The one stored tax goes to this line for type "Z" and to the next for type "S"; the other
    // line gets 0 and is dropped.
    value(u"Záloha na daň"_s, currency, typDan == u"Z"_s ? Number(w, "Dan") : 0.0);
    value(u"Srážková daň"_s, currency, typDan == u"S"_s ? Number(w, "Dan") : 0.0);
    value(u"Roční vyúčtování daně"_s, currency, Number(w, "RocniVyuct"));
    value(u"Čistá mzda"_s, currency, Number(w, "CistaMzda"), true);

    heading(u"Srážky"_s);
    value(u"Záloha"_s, currency, Number(w, "Zaloha"));
    list(wage.Deductions, true,
         [&](const TRecapRecord& d) { push(Text(d, "Nazev") + u" "_s, currency, Number(d, "Castka"), false); });
    // Adds the advance listed above to the stored deductions: Srazky 500 and Zaloha 2000 print as
    // 2500.
    value(u"Celkem"_s, currency, Number(w, "Srazky") + Number(w, "Zaloha"));
    heading(u"Dávky ke mzdě"_s);
    list(wage.Benefits, true,
         [&](const TRecapRecord& d) { push(Text(d, "Nazev") + u" "_s, currency, Number(d, "Castka"), false); });
    value(u"Celkem"_s, currency, Number(w, "Davky"));
    heading(u"Nepřítomnost"_s);
    list(wage.Absences, withHours,
         [&](const TRecapRecord& d) { push(Text(d, "Nazev") + u" (dny)"_s, days, Number(d, "Dny"), false); });
    // Group 72 stays empty; without this step the absence amounts and all the lines after them
    // would move down by one number.
    ++group;  // not used
    list(wage.Absences, true,
         [&](const TRecapRecord& d) { push(Text(d, "Nazev") + u" "_s, currency, Number(d, "Castka"), false); });
    value(u"Celkem"_s, currency, Number(w, "Neodpr"));
    heading(u"K výplatě"_s);
    // For example a net wage of 20000, deductions of 500, absence pay of 300 and no benefits give
    // 19800.
    value(u"Výplata"_s, currency,
          Number(w, "CistaMzda") - Number(w, "Srazky") + Number(w, "Neodpr") + Number(w, "Davky"));
    value(u"Dobírka"_s, currency, Number(w, "Dobirka"));
    value(u"Na účet"_s, currency, Number(w, "NaUcet"));
    value(u"V hotovosti"_s, currency, pay::ComputeDobVHot(Number(w, "Dobirka"), Number(w, "NaUcet")));
    value(u"Dluh"_s, currency, Number(w, "Dluh"));
    heading(u"Pro OSSZ"_s);
    value(u"Omluvená absence"_s, days, Number(w, "OmluvAbsence"), true);
    value(u"Vyloučené doby"_s, days, Number(w, "VylouceneDoby"), true);
    return rows;
}

// Reads the wages and their details in one common order and writes the lines of one wage per step.
// Params is changed on the way: the group numbers set here are what BuildRecapTable uses to find
// the social-insurance lines.
TRecapTables RunRecapitulation(db::Database& company, TSRepParOpis& params, TrppInfo& info, bool withHours)
{
    db::Database& work = ReportWorkDatabase();
    // Has to live until the walk has ended, since the premium and tax computations in the steps
    // are what use the parameters.
    const pay::TMzdParametryScope parametry;  // the yearly parameters read once a month
    const std::vector<TRecapColumn> columns = RecapColumns(params);
    params.BaseSPGroup = kRecapBaseSPGroup;
    params.EmployeeSPGroup = kRecapEmployeeSPGroup;
    params.EmployerSPGroup = kRecapEmployerSPGroup;
    params.TotalSPGroup = kRecapTotalSPGroup;

    TRecapTables tables;
    // Both work tables begin with these four columns. PracJmenoID is filled with an empty text in
    // the walk; the employee's name is put together in BuildRecapTable.
    const std::vector<db::FieldDef> key = {{u"Prac"_s, db::FieldType::String, 10},
                                           {u"PracJmenoID"_s, db::FieldType::String, 35},
                                           {u"Skupina"_s, db::FieldType::Int32, 1},
                                           {u"Popis"_s, db::FieldType::String, 30}};
    tables.Heading = ledger::NewRunWorkTable(info, u"MRekapTh"_s, key);
    // The order is key, months, Celkem, TypHodnoty; the step binds its values by position in
    // exactly this order.
    std::vector<db::FieldDef> valueColumns = key;
    for (const TRecapColumn& c : columns)
        valueColumns.push_back({CheckedColumnName(c.Name), db::FieldType::Money, 1});
    valueColumns.push_back({u"Celkem"_s, db::FieldType::Money, 1});
    valueColumns.push_back({u"TypHodnoty"_s, db::FieldType::String, 10});
    tables.Values = ledger::NewRunWorkTable(info, u"MRekapTp"_s, valueColumns);

    // The wages of the selection, in the one-year layout of that year.
    db::SqlBuilder condition;
    ApplyReportSelection(info, nullptr, condition);
    // The year narrows the selection when it lies from 1981 to 2029. Outside these bounds no date
    // condition is added, and the test of the wage's year in the step decides which amounts count.
    if (params.YearLayout && params.LayoutYear >= 1981 && params.LayoutYear <= 2029) {
        db::SqlBuilder year;
        year.raw(u"("_s).ident(u"MzOb"_s).raw(u" >= "_s).value(QDate(params.LayoutYear, 1, 1));
        year.raw(u") and ("_s).ident(u"MzOb"_s).raw(u" <= "_s).value(QDate(params.LayoutYear, 12, 31)).raw(u")"_s);
        condition = db::SqlBuilder::combine(year, u"and"_s, condition);
    }
    db::SqlBuilder wagesQuery;
    wagesQuery.raw(u"select "_s).identList(WageFields()).raw(u" from "_s).ident(company.requireTable(u"MMZDY.DB"_s));
    wagesQuery.where(condition);
    // The detail queries sort their rows by the same three columns; the merge in the step depends
    // on both orders being equal.
    wagesQuery.raw(u" order by "_s).ident(u"Rok"_s).raw(u", "_s).ident(u"Mesic"_s).raw(u", "_s).ident(u"Klic"_s);
    std::vector<TRecapRecord> wages;
    {
        db::Statement st = company.prepare(wagesQuery);
        while (st.next())
            wages.push_back(ReadRecord(st, WageFields()));
    }
    // Each detail register read once for all the selected wages, its rows
    // in the wages' order and, within a wage, in the order of their keys;
    // the walk takes a wage's rows as it comes to the wage. The wage's key
    // is the last column.
    db::SqlBuilder selected;
    // Uses the same condition as the wages, so the details belong to the wages that are walked.
    selected.raw(u"select "_s).identList({u"Klic"_s, u"Rok"_s, u"Mesic"_s}).raw(u" from "_s);
    selected.ident(company.requireTable(u"MMZDY.DB"_s));
    selected.where(condition);
    // While More is true, Rows stands on a row that has not yet been given to a wage.
    struct TDetailCursor {
        db::Statement Rows;
        bool More = false;
    };
    std::vector<TDetailCursor> details;
    for (const TDetailRegister& r : DetailRegisters()) {
        db::SqlBuilder q;
        q.raw(u"select "_s);
        for (const QString& f : r.Fields)
            q.raw(u"d."_s).ident(f).raw(u", "_s);
        q.raw(u"d."_s).ident(u"KlicMzdy"_s).raw(u" from "_s);
        q.ident(company.requireTable(QString::fromLatin1(r.Table))).raw(u" d join ("_s).append(selected);
        q.raw(u") w on w."_s).ident(u"Klic"_s).raw(u" = d."_s).ident(u"KlicMzdy"_s);
        // A detail row whose wage came earlier than the order expects would stay at the front of
        // its cursor and hold back all the rows behind it, so this order must follow that of the
        // wages.
        q.raw(u" order by w."_s).ident(u"Rok"_s).raw(u", w."_s).ident(u"Mesic"_s).raw(u", w."_s).ident(u"Klic"_s);
        q.raw(u", d."_s).ident(u"Klic"_s);
        TDetailCursor cursor{company.prepare(q)};
        // The first row is fetched in advance, because the step compares the key before it moves
        // on.
        cursor.More = cursor.Rows.next();
        details.push_back(std::move(cursor));
    }
    const QString currency = CompanyCurrency(company);

    db::Statement insertValue = PrepareWorkInsert(work, tables.Values, int(valueColumns.size()));
    db::Statement insertHeading = PrepareWorkInsert(work, tables.Heading, 4);

    std::size_t next = 0;
    // One step per wage. With detail rows of the keys 7, 7, 9 and the wages 7, 8, 9 the first step
    // takes two rows, the second none and the third one.
    const auto step = [&] {
        TRecapWage wage;
        // The steps have to run in order and no more often than there are wages, as the position
        // is counted here and not checked.
        wage.Wage = wages[next++];
        const int klic = wage.Wage.value(u"Klic"_s).toInt();
        for (std::size_t i = 0; i < details.size(); ++i) {
            TDetailCursor& d = details[i];
            const TDetailRegister& r = DetailRegisters()[i];
            // The key follows the register's own fields, so with three fields it is column 3,
            // counted from 0.
            const int keyColumn = int(r.Fields.size());
            while (d.More && d.Rows.integer(keyColumn) == klic) {
                (wage.*r.Rows).push_back(ReadRecord(d.Rows, r.Fields));
                d.More = d.Rows.next();
            }
        }
        const QString prac = wage.Wage.value(u"Prac"_s).toString();
        const int rok = wage.Wage.value(u"Rok"_s).toInt(), mesic = wage.Wage.value(u"Mesic"_s).toInt();
        // True for every wage in a range layout; in the one-year layout true for the wages of the
        // chosen year. A wage that fails still writes its lines, but with zero amounts.
        const bool inYear = !params.YearLayout || params.LayoutYear == rok;
        for (const TRecapRow& row : RecapWageRows(company, wage, withHours, currency)) {
            if (row.Heading) {
                insertHeading.bind(1, prac).bind(2, QString(u""_s)).bind(3, row.Skupina).bind(4, row.Text);
                insertHeading.queue();
                insertHeading.reset();
                continue;
            }
            // Rounded once here, so the month column and Celkem receive the same amount.
            const double amount = RoundEx(-2, row.Value);
            int p = 1;
            insertValue.bind(p++, prac);
            insertValue.bind(p++, QString(u""_s));
            insertValue.bind(p++, row.Skupina);
            // The leading blank is given to value lines and not to headings, which sets the
            // figures in under their heading.
            insertValue.bind(p++, u" "_s + row.Text);
            for (const TRecapColumn& c : columns) {
                // In the one-year layout the columns have year 0, so the month alone is compared
                // and inYear stands for the year. In a range a wage of 150 for March 2008 puts 150
                // in the column of 3/2008 and 0 in the others.
                const bool own = c.Mesic == mesic && (params.YearLayout ? inYear : c.Rok == rok);
                insertValue.bind(p++, own ? amount : 0.0);
            }
            // Celkem is written from the wage itself and not added up from the month columns.
            insertValue.bind(p++, inYear ? amount : 0.0);
            insertValue.bind(p++, row.Unit);
            insertValue.queue();
            insertValue.reset();
        }
    };
    tables.Complete = RunWorkWalk(info, u"Probíhá příprava dat pro sestavu"_s, std::int64_t(wages.size()), step);
    return tables;
}

// Turns whole hundredths into a text with a decimal comma and without needless zeros, at least 8
// characters wide: 123450 gives "1234,5", 5 gives "0,05" and -100 gives "-1", each padded with
// blanks on the left.
QString RecapAmountText(std::int64_t hundredths)
{
    const bool negative = hundredths < 0;
    // Adding 1 before the sign is changed, and again afterwards, keeps the smallest 64-bit number
    // from overflowing; its plain negation does not fit the signed type.
    const std::uint64_t magnitude = negative ? std::uint64_t(-(hundredths + 1)) + 1 : std::uint64_t(hundredths);
    QString text = QString::number(magnitude / 100);
    if (const std::uint64_t fraction = magnitude % 100; fraction != 0) {
        // The fraction is padded to two digits first, so 5 becomes ",05" and not ",5". Dropping
        // one zero is enough, because a fraction of 00 never gets here: 50 becomes ",50" and then
        // ",5".
        text += u","_s + QString::number(fraction).rightJustified(2, u'0');
        if (text.endsWith(u'0'))
            text.chop(1);
    }
    if (negative)
        text.prepend(u'-');
    return text.rightJustified(8, u' ');
}

// Works in three stages: the rows are grouped into the tables h and p, the social-insurance lines
// of p are completed, and both are merged into the final table of texts. Amounts stay whole
// hundredths until the last stage, so the sums gather no binary error.
QString BuildRecapTable(const TRecapTables& tables, TSRepParOpis& params, bool company, TrppInfo& info)
{
    db::Database& work = ReportWorkDatabase();
    const std::vector<TRecapColumn> columns = RecapColumns(params);
    const bool perEmployee = !company;
    // The grouping keys: the figure, per employee also the employee.
    QStringList keys;
    // The number of keys, two or four, also fixes the column positions used when the merged lines
    // are read below.
    if (perEmployee)
        keys << u"Prac"_s << u"PracJmenoID"_s;
    keys << u"Skupina"_s << u"Popis"_s;

    // "h": the distinct headings.
    const QString h = NewWorkTableName(u"MRekapH"_s);
    {
        // A heading was stored once per wage; grouping by all its columns leaves one row, per
        // employee where the employee is a key.
        db::SqlBuilder q;
        q.raw(u"select "_s).identList(keys).raw(u" from "_s).ident(tables.Heading);
        q.raw(u" group by "_s).identList(keys);
        work.createTableFromQuery(h, q);
        ledger::KeepRunWorkTable(info, work, h);
    }
    // "p": the value rows summed per figure, in whole hundredths.
    const QString p = NewWorkTableName(u"MRekapP"_s);
    QStringList amountColumns;
    for (const TRecapColumn& c : columns)
        amountColumns << CheckedColumnName(c.Name);
    amountColumns << u"Celkem"_s;
    {
        db::SqlBuilder q;
        // The unit is grouped as well, so days, hours and money with the same text are never added
        // together.
        q.raw(u"select "_s).identList(keys).raw(u", "_s).ident(u"TypHodnoty"_s);
        for (const QString& c : amountColumns)
            q.raw(u", coalesce("_s + SqlHundredthsSum(work, Id(c)) + u", 0) as "_s + Id(c));
        q.raw(u" from "_s)
            .ident(tables.Values)
            .raw(u" group by "_s)
            .identList(keys)
            .raw(u", "_s)
            .ident(u"TypHodnoty"_s);
        work.createTableFromQuery(p, q);
        ledger::KeepRunWorkTable(info, work, p);
    }

    // The employer's social insurance of a month is computed on the month's
    // summed base, once; the total row is the employees' premium plus it.
    if (company && params.CompleteEmployerSP) {
        // One row is enough: for the company the insurance lines have a fixed text and unit, so a
        // group holds a single row. Without wages there is none, and the caller takes 0.
        const auto cell = [&work, &p](const QString& column, int group) -> std::optional<std::int64_t> {
            db::SqlBuilder q;
            q.raw(u"select "_s).ident(column).raw(u" from "_s).ident(p).raw(u" where "_s).ident(u"Skupina"_s);
            q.raw(u" = "_s).value(group);
            db::Statement st = work.prepare(q);
            if (!st.next())
                return std::nullopt;
            return st.int64(0);
        };
        // Changes existing rows and inserts none; the forced zero lines of RecapWageRows provide
        // them.
        const auto write = [&work, &p](const QString& column, int group, std::int64_t value) {
            db::SqlBuilder q;
            q.raw(u"update "_s).ident(p).raw(u" set "_s).ident(column).raw(u" = "_s).value(qlonglong(value));
            q.raw(u" where "_s).ident(u"Skupina"_s).raw(u" = "_s).value(group);
            work.exec(q);
        };
        std::int64_t employerSum = 0, totalSum = 0;
        for (const TRecapColumn& c : columns) {
            const std::int64_t base = cell(c.Name, params.BaseSPGroup).value_or(0);
            const std::int64_t employee = cell(c.Name, params.EmployeeSPGroup).value_or(0);
            // The base leaves hundredths for the computation and the result returns to them:
            // 1234567 is passed as 12345.67.
            const std::int64_t employer = Hundredths(pay::ComputeSPPodnik(c.Rok, c.Mesic, double(base) / 100.0));
            const std::int64_t total = employee + employer;
            write(c.Name, params.EmployerSPGroup, employer);
            write(c.Name, params.TotalSPGroup, total);
            employerSum += employer;
            totalSum += total;
        }
        // The total column is the sum of the monthly results, since the computation needs a year
        // and a month and cannot be made on the total base.
        write(u"Celkem"_s, params.EmployerSPGroup, employerSum);
        write(u"Celkem"_s, params.TotalSPGroup, totalSum);
    }

    // The final table: the lines in figure order (per employee in the
    // employee's order), numbers as right-aligned texts of at least 8
    // characters, heading lines with empty texts.
    std::vector<db::FieldDef> finalColumns;
    // The rows are filled by position further down, under the same conditions and in the same
    // order; a column added here needs its value there too.
    finalColumns.push_back({u"Poradi"_s, db::FieldType::Int32, 1});
    if (perEmployee && params.YearLayout)
        finalColumns.push_back({u"Prac"_s, db::FieldType::String, 10});
    if (perEmployee)
        finalColumns.push_back({u"PracJmenoID"_s, db::FieldType::String, 60});
    if (perEmployee && params.YearLayout)
        finalColumns.push_back({u"Skupina"_s, db::FieldType::Int32, 1});
    finalColumns.push_back({u"Popis"_s, db::FieldType::String, 60});
    for (const QString& c : amountColumns)
        finalColumns.push_back({c, db::FieldType::String, 20});
    finalColumns.push_back({u"TypHodnoty"_s, db::FieldType::String, 10});
    const QString finalTable = ledger::NewRunWorkTable(info, u"MRekap"_s, finalColumns);

    const QString collate = u" collate "_s + QLatin1String(db::kCollationCzech);
    // Headings and values are joined with a mark Nadpis of 1 or 0. Both halves must list the same
    // columns in the same order: keys, mark, unit, amounts. For the company this is group 0, text
    // 1, mark 2, unit 3 and amounts from 4. Sorting by the group number puts a heading before its
    // figures, as it took the lower number.
    db::SqlBuilder lines;
    lines.raw(u"select * from (select "_s)
        .identList(keys)
        .raw(u", 0 as "_s)
        .ident(u"Nadpis"_s)
        .raw(u", "_s)
        .ident(u"TypHodnoty"_s);
    for (const QString& c : amountColumns)
        lines.raw(u", "_s).ident(c);
    lines.raw(u" from "_s).ident(p).raw(u" union all select "_s).identList(keys).raw(u", 1, ''"_s);
    for (qsizetype i = 0; i < amountColumns.size(); ++i)
        lines.raw(u", 0"_s);
    lines.raw(u" from "_s).ident(h).raw(u") u order by "_s);
    if (perEmployee)
        lines.ident(u"Prac"_s).raw(collate + u", "_s);
    lines.ident(u"Skupina"_s).raw(u", "_s).ident(u"Popis"_s).raw(collate + u", "_s).ident(u"TypHodnoty"_s);
    lines.raw(collate);

    QStringList finalNames;
    QStringList marks;
    for (const db::FieldDef& f : finalColumns) {
        finalNames << f.name;
        marks << u"?"_s;
    }
    db::Statement insert = work.prepare(u"insert into "_s + Id(finalTable) + u" ("_s +
                                        [&finalNames] {
                                            QStringList quoted;
                                            for (const QString& n : finalNames)
                                                quoted << Id(n);
                                            return quoted.join(u", "_s);
                                        }() +
                                        u") values ("_s + marks.join(u", "_s) + u")"_s);
    db::Database* companyDb = FindReportDatabase(QString());
    std::map<QString, QString> names;  // the employees' identification texts
    // An employee has many lines, so the text is looked up once and then kept. Without the company
    // database the trimmed employee number stands in for it.
    const auto employeeText = [&](const QString& prac) {
        auto it = names.find(prac);
        if (it == names.end()) {
            const QString text = companyDb ? pay::FormatPracovnikID(pay::GetZamestPrijmeni(*companyDb, prac),
                                                                    pay::GetZamestKrestniJmeno(*companyDb, prac), prac)
                                           : prac.trimmed();
            it = names.emplace(prac, text).first;
        }
        return it->second;
    };
    // The lines are gathered in memory, and the reading statement ends with its block before the
    // writing begins.
    std::vector<QVariantList> rows;
    {
        db::Statement st = work.prepare(lines);
        const int first = int(keys.size());
        while (st.next()) {
            QVariantList row;
            // Counts from 1 in reading order. PrepareRecap sorts by this number, which carries the
            // Czech order over into the report's query.
            row << qlonglong(rows.size() + 1);
            const QString prac = perEmployee ? st.text(0) : QString();
            if (perEmployee && params.YearLayout)
                row << prac;
            if (perEmployee)
                row << employeeText(prac);
            // With the employee's two columns in front, the group number is the third key, index
            // 2.
            if (perEmployee && params.YearLayout)
                row << st.integer(2);
            // The text is the last of the keys, so it stands just before the heading mark in both
            // layouts.
            row << st.text(first - 1);
            const bool heading = st.integer(first) != 0;
            for (qsizetype i = 0; i < amountColumns.size(); ++i)
                row << (heading ? QString(u""_s) : RecapAmountText(st.int64(first + 2 + int(i))));
            row << (heading ? QString(u""_s) : st.text(first + 1));
            rows.push_back(row);
        }
    }
    // All the lines go in within one transaction, and the table's name is returned after its
    // commit.
    auto tx = work.begin();
    for (const QVariantList& row : rows) {
        insert.bindAll(row);
        insert.queue();
        insert.reset();
    }
    tx.commit();
    return finalTable;
}

namespace {

// The variants differ in three choices that PrepareRecap derives from them: one table for the
// company or per employee, a date range or one year, and with or without the hour and day lines of
// the details.
enum class TRecapVariant { Company, CompanyHours, Employee, EmployeeYearHours, EmployeeYear };

// The month columns of a range layout's template: labels "THm01" to
// "THm12" over fields "TDm01" to "TDm12". The run's months take the slots
// in order, the unused slots stay empty, and the title "Nadpis" is the
// report's. A run of more months than slots prints on the generated
// layout, which has a column for every month.
constexpr int kRecapMonthSlots = 12;

void BindRecapMonthSlots(TrppInfo& info, const std::vector<TRecapColumn>& months)
{
    if (info.TemplateFile.isEmpty())
        return;
    // Thirteen months, for example, clear the template's name instead of printing the first
    // twelve.
    if (months.size() > std::size_t(kRecapMonthSlots)) {
        info.TemplateFile.clear();
        return;
    }
    TReportRunState& run = info.Report->Run();
    run.LabelCaptions.emplace_back(u"Nadpis"_s, info.Report->GetTitle());
    for (std::size_t i = 0; i < std::size_t(kRecapMonthSlots); ++i) {
        // Two digits with a leading zero, so the slots run from "01" to "12".
        const QString slot = u"%1"_s.arg(i + 1, 2, 10, QLatin1Char('0'));
        // An unused slot is still given an empty caption and an empty binding.
        const bool used = i < months.size();
        run.LabelCaptions.emplace_back(u"THm"_s + slot,
                                       used ? u"%1.%2"_s.arg(months[i].Mesic).arg(months[i].Rok) : QString());
        run.FieldBindings.emplace_back(u"TDm"_s + slot, used ? months[i].Name : QString());
    }
}

// The captions of the month columns ("3.2008") and of the figure's text
// for the generated layout.
void LabelRecapColumns(dataset::TDataSet& lines, const std::vector<TRecapColumn>& months)
{
    // Columns of the one-year layout have year 0 and are captioned with the month alone, as "3.";
    // a column missing from the dataset is passed over.
    for (const TRecapColumn& c : months)
        if (dataset::TField* f = lines.FindField(c.Name))
            f->SetDisplayLabel(c.Rok > 0 ? u"%1.%2"_s.arg(c.Mesic).arg(c.Rok) : u"%1."_s.arg(c.Mesic));
    if (dataset::TField* f = lines.FindField(u"Popis"_s))
        f->SetDisplayLabel(u"Ukazatel"_s);
    if (dataset::TField* f = lines.FindField(u"TypHodnoty"_s))
        f->SetDisplayLabel(u"Jedn."_s);
}

// Asks for or takes the period, fills the work tables, then hands over a query that reads the
// final table in its line order. The captions and month slots are set after the hand-over has
// succeeded.
bool PrepareRecap(TrppInfo& info, TRecapVariant variant)
{
    TSRepParOpis params;
    const bool yearLayout = variant == TRecapVariant::EmployeeYearHours || variant == TRecapVariant::EmployeeYear;
    const bool companyVariant = variant == TRecapVariant::Company || variant == TRecapVariant::CompanyHours;
    if (yearLayout) {
        int year = 0;
        // The question comes before the query and the work tables, so a refusal leaves nothing
        // behind.
        if (!AskReportYear(year, QString()))
            return false;
        params.YearLayout = true;
        params.LayoutYear = year;
    } else {
        params.CompleteEmployerSP = companyVariant;
        // An invalid date is stored as 0, for which RecapColumns returns no months.
        params.RokOd = info.DateFrom.isValid() ? info.DateFrom.year() : 0;
        params.MesicOd = info.DateFrom.isValid() ? info.DateFrom.month() : 0;
        params.RokDo = info.DateTo.isValid() ? info.DateTo.year() : 0;
        params.MesicDo = info.DateTo.isValid() ? info.DateTo.month() : 0;
    }
    const bool withHours = variant == TRecapVariant::CompanyHours || variant == TRecapVariant::EmployeeYearHours;
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"Rekapitulace"_s, company);
    if (!query)
        return false;
    const TRecapTables tables = RunRecapitulation(*company, params, info, withHours);
    const QString finalTable = BuildRecapTable(tables, params, companyVariant, info);

    // The lines' columns in the final table's order (without the order
    // column); the one-year layouts add the employee's register data.
    TSelectList list(*company);
    QStringList lineColumns;
    if (yearLayout)
        lineColumns << u"Prac"_s;
    if (!companyVariant)
        lineColumns << u"PracJmenoID"_s;
    if (yearLayout)
        lineColumns << u"Skupina"_s;
    lineColumns << u"Popis"_s;
    for (const TRecapColumn& c : RecapColumns(params))
        lineColumns << c.Name;
    lineColumns << u"Celkem"_s << u"TypHodnoty"_s;
    for (const QString& c : lineColumns)
        list.Column(u"tD"_s, c);
    if (yearLayout)
        list.AllOf(u"MZAMEST.DB"_s, u"tZ"_s);
    db::SqlBuilder statement;
    statement.raw(u"select "_s + list.Sql());
    statement.raw(u" from "_s + ledger::WorkTableRef(*company, finalTable) + u" tD"_s);
    // An outer join, so the lines of an employee who is not in the register are kept with empty
    // register data.
    if (yearLayout)
        statement.raw(u" left outer join "_s + Id(company->requireTable(u"MZAMEST.DB"_s)) + u" tZ on (tD."_s +
                      Id(u"Prac"_s) + u" = tZ."_s + Id(u"Prac"_s) + u")"_s);
    statement.raw(u" order by tD."_s).ident(u"Poradi"_s);
    if (!HandOverReportQuery(info, *query, statement, true))
        return false;
    const std::vector<TRecapColumn> months = RecapColumns(params);
    LabelRecapColumns(*query, months);
    // The one-year layouts have no slots to bind; their twelve month columns are the same in every
    // run.
    if (!yearLayout)
        BindRecapMonthSlots(info, months);
    return true;
}

}  // namespace

bool PrepareCompanyRecapReport(TrppInfo& info) { return PrepareRecap(info, TRecapVariant::Company); }
bool PrepareCompanyRecapHoursReport(TrppInfo& info) { return PrepareRecap(info, TRecapVariant::CompanyHours); }
bool PrepareEmployeeRecapReport(TrppInfo& info) { return PrepareRecap(info, TRecapVariant::Employee); }
bool PrepareEmployeeYearRecapHoursReport(TrppInfo& info)
{
    return PrepareRecap(info, TRecapVariant::EmployeeYearHours);
}
bool PrepareEmployeeYearRecapReport(TrppInfo& info) { return PrepareRecap(info, TRecapVariant::EmployeeYear); }

}  // namespace pelorn::reports::wages
