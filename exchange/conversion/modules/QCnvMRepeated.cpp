// The repeated wage items and tax settings of the DOS edition: steps 11 to
// 15 of the payroll's conversion. Every column of an old record becomes one
// row in a unit of its own; a row that fails is counted and cancelled.
#include "exchange/conversion/modules/QCnvMImport.h"

#include "data/DataModLsys.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "exchange/conversion/modules/QCnvMShared.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulasDb.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <functional>

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using payroll::TdmM;
using namespace Qt::Literals::StringLiterals;

// The comparison is exact and anything but the two signs, an empty text included, gives PREM. The
// function stands outside the unnamed namespace, so code in other files can link to it.
QString RewardComponentCode(const QString& typ)
{
    if (typ == u"+"_s)
        return u"ODM"_s;
    if (typ == u"-"_s)
        return u"SAN"_s;
    return u"PREM"_s;
}

namespace {

// The callers fill this by position in braces. Four neighbouring members have the same type, so
// swapping two of them, here or in a caller's list, would still compile and put values into the
// wrong columns.
struct TComponent {
    QString Skladba, Druh, Typ, Nazev;
    double Sazba = 0;
};

// The row is written whatever its amount, so a Sazba of zero or an empty name still gives a row.
// Each call is an item of its own, and the key is drawn inside it, so a failed row does not take
// along the rows written before it for the same employee.
void AppendRepeatedComponent(TMStepCourse& c, const QString& prac, const TComponent& row)
{
    TdmM& m = c.Module;
    c.Item([&] {
        InsertPayrollRow(c.Database, m.taZa2OpSloz,
                         {{u"Klic"_s, NextPayrollKey(m.taZa2OpSloz)},
                          {u"Prac"_s, prac},
                          {u"Skladba"_s, row.Skladba},
                          {u"DruhSkladby"_s, row.Druh},
                          {u"TypSkladby"_s, row.Typ},
                          {u"Nazev"_s, row.Nazev},
                          {u"Sazba"_s, row.Sazba},
                          {u"Stredisko"_s, u""_s},
                          {u"Vykon"_s, u""_s},
                          {u"Zakazka"_s, u""_s},
                          {u"Poznamka"_s, u""_s}});
    });
}

// The repeated components of a step: each old record gives its rows.
bool ImportComponents(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                      const data::TImportProgressFunc& progress, int& errors, int interval, bool replace,
                      const QStringList& names, const std::function<std::vector<TComponent>(const TMFields&)>& rows)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    TMBatchGroup hold(run, {&module.taZa2OpSloz});
    if (!hold.Held())
        return false;
    // The three component steps share one table. Only the supplements pass true and start from an
    // empty table; the bonuses and benefits pass false, so that the rows of the earlier steps
    // survive.
    if (replace) {
        // The sync depends on dmLsys being there. Without it the step goes on, and NextPayrollKey
        // is called just the same.
        if (data::dmLsys)
            data::dmLsys->SyncKeyGenerator(&module.taZa2OpSloz);
        c.Database.exec(SqlBuilder::remove(c.Database.requireTable(module.taZa2OpSloz.TableName())));
    }
    // Číslo is the employee number that goes into Prac of each row. Odvod is looked up too, but no
    // row takes its value. The callback can read just the columns its step put into names.
    const TMFields fields(c, QStringList{u"Číslo"_s, u"Odvod"_s} + names);
    return c.Records(
        [&](QString&, QString&) {
            const QString prac = fields.Text(u"Číslo"_s);
            for (const TComponent& row : rows(fields))
                AppendRepeatedComponent(c, prac, row);
        },
        false);
}

}  // namespace

bool ImportPelornDosRepeatedSupplements(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                        const data::TImportProgressFunc& progress, int& errors, int interval)
{
    // The six columns ending in H are looked up, but the rows below take nothing from them.
    const QStringList names{u"PřesčasH"_s,   u"PřesčasP"_s, u"SvátekH"_s, u"SvátekP"_s, u"ProstředíH"_s,
                            u"ProstředíČ"_s, u"NocH"_s,     u"NocČ"_s,    u"PřípAH"_s,  u"PřípAP"_s,
                            u"PřípAT"_s,     u"PřípBH"_s,   u"PřípBČ"_s,  u"PřípBT"_s};
    return ImportComponents(module, run, file, progress, errors, interval, true, names, [](const TMFields& f) {
        // Each record gives six rows. The first three have Typ P and take their rate from the
        // columns ending in P, the last three have Typ C and take it from those ending in Č. JPP
        // and JPC have no fixed name and use the record's own text from PřípAT and PřípBT.
        return std::vector<TComponent>{
            {u"PRES"_s, u"P"_s, u"P"_s, u"Přesčas"_s, f.Number(u"PřesčasP"_s)},
            {u"SV"_s, u"P"_s, u"P"_s, u"Svátek"_s, f.Number(u"SvátekP"_s)},
            {u"JPP"_s, u"P"_s, u"P"_s, f.Text(u"PřípAT"_s), f.Number(u"PřípAP"_s)},
            {u"PROS"_s, u"P"_s, u"C"_s, u"Prostředí"_s, f.Number(u"ProstředíČ"_s)},
            {u"NOC"_s, u"P"_s, u"C"_s, u"Noc"_s, f.Number(u"NocČ"_s)},
            {u"JPC"_s, u"P"_s, u"C"_s, f.Text(u"PřípBT"_s), f.Number(u"PřípBČ"_s)},
        };
    });
}

bool ImportPelornDosRepeatedBonuses(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                    const data::TImportProgressFunc& progress, int& errors, int interval)
{
    const QString letters = u"ABCDE"_s;
    // The names cover the premium and three columns for each of five letters, 16 in all. The
    // callback builds its names from the same letters, so the two stay in step when a letter is
    // added.
    const QStringList names = QStringList{u"PrémieP"_s} + LetteredNames(u"Odměny%1"_s, letters) +
                              LetteredNames(u"Odměny%1T"_s, letters) + LetteredNames(u"OdmTyp%1"_s, letters);
    return ImportComponents(module, run, file, progress, errors, interval, false, names, [&](const TMFields& f) {
        std::vector<TComponent> rows{{u"PREM"_s, u"S"_s, u"P"_s, u"Prémie"_s, f.Number(u"PrémieP"_s)}};
        // For the letter B, an OdmTypB of "-" gives a row of the component SAN with the name from
        // OdměnyBT and the amount from OdměnyB. With the premium that makes six rows for each
        // record.
        for (const QChar l : letters)
            rows.push_back({RewardComponentCode(f.Text(u"OdmTyp%1"_s.arg(l))), u"S"_s, u"O"_s,
                            f.Text(u"Odměny%1T"_s.arg(l)), f.Number(u"Odměny%1"_s.arg(l))});
        return rows;
    });
}

bool ImportPelornDosRepeatedBenefits(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                     const data::TImportProgressFunc& progress, int& errors, int interval)
{
    const QString letters = u"ABCD"_s;
    const QStringList names = LetteredNames(u"Dávky%1T"_s, letters) + LetteredNames(u"Dávky%1"_s, letters);
    return ImportComponents(module, run, file, progress, errors, interval, false, names, [&](const TMFields& f) {
        std::vector<TComponent> rows;
        // Each record gives four rows of the same component JD, with an empty Typ. Only the name
        // and the amount tell them apart.
        for (const QChar l : letters)
            rows.push_back({u"JD"_s, u"D"_s, u""_s, f.Text(u"Dávky%1T"_s.arg(l)), f.Number(u"Dávky%1"_s.arg(l))});
        return rows;
    });
}

bool ImportPelornDosTaxSettings(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    TFTable& opNezdC = module.taZa2OpNezdC;
    // Both tables are held because each record writes rows to the first and then updates the
    // employee in the second. The first is not emptied in this step, which is why merge has to
    // look for rows already there.
    TMBatchGroup hold(run, {&opNezdC, &module.taZamest});
    if (!hold.Held())
        return false;
    if (data::dmLsys)
        data::dmLsys->SyncKeyGenerator(&opNezdC);
    // Odvod, PenzZam and PenzPod are looked up, but their values are not carried into any table.
    const TMFields f(
        c, {u"Číslo"_s, u"Odvod"_s, u"PenzZam"_s, u"PenzPod"_s, u"ZdanPříjT"_s, u"ZdanPříj"_s, u"NezdMin"_s,
            u"VyživDítě"_s, u"ČásInvD"_s, u"InvalDůch"_s, u"ZTP_P"_s, u"Student"_s, u"JinéOdpMČT"_s, u"JinéOdpMČ"_s,
            u"Prohlášení"_s, u"ZvýšDaňZák"_s, u"ZvýhDítě"_s, u"HypoÚrokMČ"_s});
    // One year serves all records: it is stored in each new row, limits the search in merge and
    // selects the amount of the credit.
    const int year = ImportedPayrollYear(run);
    const QString table = c.Database.requireTable(opNezdC.TableName());
    // This inserts without looking for an equal row, so an employee may have several rows of one
    // type. Amounts read from the old record come here directly, while the credits come through
    // merge.
    const auto append = [&](const QString& prac, const QString& typ, const QString& nazev, double rocni,
                            double mesicni) {
        c.Item([&] {
            InsertPayrollRow(c.Database, opNezdC,
                             {{u"Klic"_s, NextPayrollKey(opNezdC)},
                              {u"Prac"_s, prac},
                              {u"Rok"_s, year},
                              {u"Typ"_s, typ},
                              {u"Nazev"_s, nazev},
                              {u"RocCastka"_s, rocni},
                              {u"MesCastka"_s, mesicni}});
        });
    };
    // The monthly credit fills the first row of its type for the year when
    // it has the name and no monthly amount yet; else a row is appended.
    const auto merge = [&](const QString& prac, const QString& typ, const QString& nazev) {
        // The amount depends on the type and the year alone and not on the old record, so each
        // child of an employee gets the same one.
        const double b = payroll::MonthlyTaxCreditAmount(typ, year);
        SqlBuilder q;
        // Only the row with the lowest key is compared. With no row of type D, the first child is
        // appended as "1. vyživované dítě"; for the second child that row is found, its name
        // differs, and "2. vyživované dítě" is appended.
        q.raw(u"select "_s).identList({u"Klic"_s, u"Nazev"_s, u"MesCastka"_s}).raw(u" from "_s).ident(table);
        q.where(SqlBuilder::equals({u"Prac"_s, u"Rok"_s, u"Typ"_s}, {prac, year, typ})).raw(u" order by 1"_s);
        // Zero stands for "no row to fill", which relies on stored keys being other than zero.
        int klic = 0;
        {
            // The block finishes the query before the same table is written to below.
            db::Statement st = c.Database.prepare(q);
            if (st.next() && st.text(1) == nazev && st.value(2).toDouble() == 0)
                klic = st.value(0).toInt();
        }
        if (klic == 0) {
            append(prac, typ, nazev, 0.0, b);
            return;
        }
        // Only the monthly amount changes; the yearly amount and the name of the row stay as they
        // were.
        c.Item([&] { UpdatePayrollRows(c.Database, opNezdC, {{u"MesCastka"_s, b}}, {u"Klic"_s}, {klic}); });
    };
    return c.Records(
        [&](QString&, QString&) {
            const QString prac = f.Text(u"Číslo"_s);
            if (f.Flag(u"NezdMin"_s))
                merge(prac, u"Z"_s, u"Základní sleva na poplatníka"_s);
            // The two columns are counted one after the other and each starts its numbering at 1,
            // so 2 and 1 ask for the children 1, 2 and 1 again. A fraction is cut off, 2.9 giving
            // two children, and zero or a negative number gives none.
            for (const QString& count : {u"VyživDítě"_s, u"ZvýhDítě"_s})
                for (int n = 1; n <= static_cast<int>(f.Number(count)); ++n)
                    merge(prac, u"D"_s, u"%1. vyživované dítě"_s.arg(n));
            // A record may have several of these flags, and each gives its own credit. The types
            // differ, so the credits do not compete for the same first row in merge. A flag added
            // here also needs its column in the list of fields above.
            const struct {
                const char16_t *old, *typ, *nazev;
            } flags[] = {{u"ČásInvD", u"C", u"Částečná invalidita"},
                         {u"InvalDůch", u"P", u"Plná invalidita"},
                         {u"ZTP_P", u"T", u"Držitel průkazu ZTP-P"},
                         {u"Student", u"S", u"Sleva na studenta"}};
            for (const auto& flag : flags)
                if (f.Flag(QString::fromUtf16(flag.old)))
                    merge(prac, QString::fromUtf16(flag.typ), QString::fromUtf16(flag.nazev));
            // This amount and the mortgage interest below share the type M and are tested
            // separately, so one record can give two such rows. Any amount other than zero counts,
            // a negative one included.
            if (f.Number(u"JinéOdpMČ"_s) != 0)
                append(prac, u"M"_s, f.Text(u"JinéOdpMČT"_s), 0.0, f.Number(u"JinéOdpMČ"_s));
            if (f.Number(u"HypoÚrokMČ"_s) != 0)
                append(prac, u"M"_s, u"Úroky z úvěru (odpočet)"_s, 0.0, f.Number(u"HypoÚrokMČ"_s));
            // The employee is updated for each record, even one that gave no credit, and outside
            // the items of the single rows. If no employee has this Prac, the update changes
            // nothing.
            UpdatePayrollRows(c.Database, module.taZamest,
                              {{u"Prohlaseni"_s, f.Flag(u"Prohlášení"_s)},
                               {u"ZaklDanZv"_s, f.Number(u"ZvýšDaňZák"_s)},
                               {u"ZdanitPrijemT"_s, f.Text(u"ZdanPříjT"_s)},
                               {u"ZdanitPrijem"_s, f.Number(u"ZdanPříj"_s)}},
                              {u"Prac"_s}, {prac});
        },
        false);
}

bool ImportPelornDosRepeatedDeductions(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                       const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    TFTable& opSr = module.taZa2OpSr;
    TMBatchGroup hold(run, {&opSr, &module.taZamest});
    if (!hold.Held())
        return false;
    // Both the list of fields to find and the loop over a record come from this one description,
    // so a further group of deduction columns needs no change in this function.
    const std::vector<TMDeductionColumns> deductions = PayrollDeductionColumns();
    const QStringList names = QStringList{u"Číslo"_s, u"Odvod"_s, u"Záloha"_s} + DeductionFieldNames(deductions);
    // The fields are found before the table is emptied.
    const TMFields f(c, names);
    c.Database.exec(SqlBuilder::remove(c.Database.requireTable(opSr.TableName())));
    // The sync comes after the delete and before the first key is drawn for a new row.
    if (data::dmLsys)
        data::dmLsys->SyncKeyGenerator(&opSr);
    const TMSymbolPrefixes prefixes = ReadPayrollSymbolPrefixes();
    return c.Records(
        [&](QString&, QString&) {
            const QString prac = f.Text(u"Číslo"_s);
            // An advance of zero is not written, so the employee keeps the value he had.
            if (f.Number(u"Záloha"_s) != 0)
                UpdatePayrollRows(c.Database, module.taZamest, {{u"Zaloha"_s, f.Number(u"Záloha"_s)}}, {u"Prac"_s},
                                  {prac});
            // Each group of columns gives at most one row, and a group with a zero amount is
            // passed over: amounts of 500, 0 and 200 give two rows. A negative amount is kept.
            for (const TMDeductionColumns& d : deductions) {
                const double castka = f.Number(d.Castka);
                if (castka == 0)
                    continue;
                // The key is drawn only here, after the test for zero, so a skipped group uses
                // none. DeductionValues supplies the columns of the row other than the key and the
                // employee.
                c.Item([&] {
                    TMValues values{{u"Klic"_s, NextPayrollKey(opSr)}, {u"Prac"_s, prac}};
                    for (auto& value : DeductionValues(f, d, prefixes))
                        values.push_back(std::move(value));
                    InsertPayrollRow(c.Database, opSr, values);
                });
            }
        },
        false);
}

}  // namespace pelorn::exchange::conversion
