/*
 * Copies a company's payroll from the older edition and brings it to the state this program works
 * with, all in one database unit. CopyModuleMOlderEdition lists the tables and runs them through
 * the loop shared with the ledger, then moves the key generators past the copied rows.
 * AdjustCopiedPayrollData follows and corrects the copied absences, wages, employees and component
 * types. The planning calendar, leave and non-taxable items come last, and the unit is committed
 * only after them. Open tables on screen are read again once the outermost unit is stored.
 */
#include "exchange/conversion/modules/QCnvMOlderEdition.h"

#include "data/DataModLsys.h"
#include "exchange/conversion/modules/QCnvLOlderEdition.h"
#include "foundation/FDBTable.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMBulk.h"
#include "payroll/data/QMImport.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMShared.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <cmath>
#include <vector>

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOldPayrollFolder = u"MDATA/S"_s;

// The absences of the wages adjusted: read in one pass with the rate and the
// name of their component type, each written back by its key.
void AdjustCopiedAbsences(db::Database& database, const QString& mzdy, const QString& neodpr, const QString& skladby)
{
    // What one absence needs for its update: its own fields first, then the rate and name of its
    // component type from the join.
    struct TAbsence {
        qint64 Klic = 0;
        QString TypSkladby, Nazev;
        QDate DatumOd;
        double DnyMinMes = 0;
        double SkladbaSazba = 0;
        QString SkladbaNazev;
    };
    // All rows are collected and the statement is closed before the first update, so the table is
    // not changed while it is still being read.
    std::vector<TAbsence> absences;
    {
        SqlBuilder q;
        // The order of the selected columns is the order of the indexes 0 to 6 read below; a
        // column added in the middle shifts them. The left join keeps absences whose component
        // type is missing, and these are updated as well.
        q.raw(u"select a."_s).ident(u"Klic"_s).raw(u", a."_s).ident(u"TypSkladby"_s).raw(u", a."_s).ident(u"Nazev"_s);
        q.raw(u", a."_s).ident(u"DatumOd"_s).raw(u", a."_s).ident(u"DnyMinMes"_s).raw(u", s."_s).ident(u"Sazba"_s);
        q.raw(u", s."_s).ident(u"Nazev"_s).raw(u" from "_s).ident(neodpr).raw(u" a left join "_s).ident(skladby);
        q.raw(u" s on s."_s).ident(u"Skladba"_s).raw(u" = a."_s).ident(u"Skladba"_s);
        // Only the absences of a wage the company has.
        q.raw(u" where exists (select 1 from "_s).ident(mzdy).raw(u" w where w."_s).ident(u"Klic"_s);
        q.raw(u" = a."_s).ident(u"KlicMzdy"_s).raw(u") order by a."_s).ident(u"Klic"_s);
        for (db::Statement st = database.prepare(q); st.next();) {
            TAbsence a;
            a.Klic = st.int64(0);
            a.TypSkladby = st.text(1);
            a.Nazev = st.text(2);
            a.DatumOd = st.date(3);
            a.DnyMinMes = st.real(4);
            a.SkladbaSazba = st.real(5);
            a.SkladbaNazev = st.text(6);
            absences.push_back(std::move(a));
        }
    }
    for (const TAbsence& a : absences) {
        // The rate is written for every absence; the start date and the name join the update only
        // when their conditions hold, so it carries one to three fields.
        QStringList fields{u"Sazba"_s};
        QVariantList values{payroll::AbsenceRate(a.TypSkladby, a.SkladbaSazba)};
        if (a.DatumOd.isValid()) {
            fields << u"ZacNep"_s;
            // Whole days are subtracted and the fraction dropped: an absence from 10 March with
            // 5.5 days before the month begins on 5 March. Without a valid date the copied start
            // stays.
            values << a.DatumOd.addDays(-static_cast<qint64>(std::trunc(a.DnyMinMes)));
        }
        // A name that came with the copy is kept; only a blank one is taken from the component
        // type.
        if (a.Nazev.trimmed().isEmpty()) {
            // A component type the company does not have leaves the name empty.
            fields << u"Nazev"_s;
            values << (a.SkladbaNazev.isEmpty() ? QVariant() : QVariant(a.SkladbaNazev));
        }
        database.queue(SqlBuilder::update(neodpr, fields, values, SqlBuilder::equals({u"Klic"_s}, {a.Klic})));
    }
}

// The module's tables shown in browse state are read again once the unit
// that changed them is stored.
void RefreshAfterCommit(db::Database& database, const std::vector<TFTable*>& tables)
{
    // The list is captured by value because the callback outlives this call; the tables themselves
    // must still exist when it runs. Their state is checked at that later time, so a closed table
    // stays closed and one being edited is not reread under the user.
    database.runAfterOutermostCommit([tables] {
        for (TFTable* table : tables)
            if (table->Active() && table->State() == dataset::TDataSetState::dsBrowse)
                table->Refresh();
    });
}

}  // namespace

void AdjustCopiedPayrollData(payroll::TdmM& m)
{
    db::Database& database = m.SharedDb();
    const QString mzdy = database.requireTable(m.taMzdy.TableName());
    const QString neodpr = database.requireTable(m.taMz2Neodpr.TableName());
    const QString zamest = database.requireTable(m.taZamest.TableName());
    const QString skladby = database.requireTable(m.taSkladby.TableName());
    // Read before the unit: a missing image changes nothing.
    const std::unique_ptr<db::Database> image = payroll::OpenPayrollStartingImage();

    auto unit = database.begin();
    // Comes before the component types are changed below, so the absences get their rates as they
    // were copied, not the 60 set further down.
    AdjustCopiedAbsences(database, mzdy, neodpr, skladby);
    // The record sheets of the pension insurance are made anew in this
    // program: no wage nor employee keeps the older edition's link to them.
    database.exec(SqlBuilder::update(
        mzdy, {u"PPSKlicMzdy"_s, u"PPSHrubaMzda"_s, u"PPSZaklZP"_s, u"PPSZPZa"_s, u"PPSZaklSP"_s, u"PPSSPZa"_s},
        {0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    // Like the update of the wages, this has no condition and reaches every row.
    database.exec(SqlBuilder::update(zamest, {u"PPSPrac"_s}, {QVariant()}));
    {
        // The codes are compared trimmed, so padded ones match too. Both must fit, "O" and "A",
        // and the old rate is then replaced whatever it was.
        SqlBuilder where;
        where.raw(u"trim("_s).ident(u"TypSkladby"_s).raw(u") = "_s).value(u"O"_s);
        where.raw(u" and trim("_s).ident(u"DruhSkladby"_s).raw(u") = "_s).value(u"A"_s);
        database.exec(SqlBuilder::update(skladby, {u"Sazba"_s}, {60.0}, where));
    }
    // Runs after the rate update, so component types added from the image keep the image's own
    // rates.
    payroll::MergeMissingRows(database, m.taSkladby.TableName(), u"Skladba"_s, *image);
    // Registered while the unit is still open. When the caller holds an outer unit, the commit
    // below does not trigger the refresh; the outer one does.
    RefreshAfterCommit(database, {&m.taMzdy, &m.taMz2Neodpr, &m.taZamest, &m.taSkladby});
    unit.commit();
}

int CopyModuleMOlderEdition(payroll::TdmM& m, const QString& oldCompanyDir, QStringList& protocol, int& counter,
                            int total, const data::TOlderRecordProgress& recordProgress,
                            const data::TOlderStepProgress& stepProgress)
{
    // The code lists come first, then the employees ahead of their detail tables, and the monthly
    // wages ahead of theirs. No entry has a hook, as the corrections need several tables at once
    // and follow after the whole list.
    const std::vector<TOlderEditionTable> tables = {
        {u"Parametry zpracování mezd"_s, &m.taMParZpr, {}, {}},
        {u"Parametry účtování mezd"_s, &m.taMParUct, {}, {}},
        {u"Funkce"_s, &m.taFunkce, {}, {}},
        {u"Odvody"_s, &m.taOdvody, {}, {}},
        {u"Plánovací kalendář"_s, &m.taPlankal, {}, {}},
        {u"Platidla"_s, &m.taPlatidl, {}, {}},
        {u"Zdravotní pojišťovny"_s, &m.taPojist, {}, {}},
        {u"Práce"_s, &m.taPrace, {}, {}},
        {u"Pracoviště"_s, &m.taPracov, {}, {}},
        {u"Rodinné stavy"_s, &m.taStav, {}, {}},
        {u"Platové třídy"_s, &m.taPlTridy, {}, {}},
        {u"Vzdělání"_s, &m.taVzdel, {}, {}},
        {u"Číselník skladeb"_s, &m.taSkladby, {}, {}},
        {u"Zaměstnanci"_s, &m.taZamest, {}, {}},
        {u"Děti"_s, &m.taZa2Deti, {}, {}},
        {u"Dovolená"_s, &m.taZa2Dovol, {}, {}},
        {u"Opakované srážky"_s, &m.taZa2OpSr, {}, {}},
        {u"Příjmení"_s, &m.taZa2Prijm, {}, {}},
        {u"Opakované složky"_s, &m.taZa2OpSloz, {}, {}},
        {u"Opakované nezdanitelné části"_s, &m.taZa2OpNezdC, {}, {}},
        {u"Pracovní neschopnost"_s, &m.taZa2Nesch, {}, {}},
        {u"Archiv mezd"_s, &m.taZa2ArMz, {}, {}},
        {u"Měsíční mzdy"_s, &m.taMzdy, {}, {}},
        {u"Měsíční srážky"_s, &m.taMz2Srazky, {}, {}},
        {u"Nepřítomnost"_s, &m.taMz2Neodpr, {}, {}},
        {u"Jiné dávky"_s, &m.taMz2Davky, {}, {}},
        {u"Úkolová mzda"_s, &m.taMz2Vykaz, {}, {}},
        {u"Příplatky"_s, &m.taMz2Pripl, {}, {}},
        {u"Náhrady"_s, &m.taMz2Nahr, {}, {}},
        {u"Složky mzdy"_s, &m.taMz2Slozky, {}, {}},
        {u"Nezdanitelné části základu daně"_s, &m.taMz2NezdC, {}, {}},
    };
    db::Database& database = m.SharedDb();
    // One unit for the whole payroll: a stop, or a failure inside a
    // conversion, leaves no payroll copied but not brought to 2008.
    auto unit = database.begin();
    // Tables that failed are only counted here; the adjustments below still run on what was
    // copied, and the number is answered at the end.
    const int failed =
        CopyOlderEditionTables(oldCompanyDir, kOldPayrollFolder, tables, counter, total, recordProgress, stepProgress);
    // The rows the program adds later take keys after those copied.
    if (data::dmLsys)
        for (const TOlderEditionTable& t : tables)
            if (database.tableDef(database.requireTable(t.Table->TableName())).field(u"Klic"_s))
                data::dmLsys->SyncKeyGenerator(t.Table);
    // Opens its own unit inside this one, so its commit does not yet make the changes final. It
    // must follow the copy, as it works on the copied rows.
    AdjustCopiedPayrollData(m);
    // The lines are gathered here and reach the caller's protocol only after the commit, so a
    // failure on the way reports no update that was not stored.
    QStringList lines;

    m.SeedPlanKal2008();
    lines << u"Aktualizován plánovací kalendář"_s;

    // The same year constant serves the leave and the non-taxable items, so the two stay in step
    // when it changes.
    payroll::CreateLeaveYearForActive(m, kOlderEditionPayrollYear);
    lines << u"Aktualizována dovolená"_s;

    payroll::CopyNonTaxableYearForActive(m, kOlderEditionPayrollYear);
    lines << u"Aktualizovány odčitatelné položky"_s;

    unit.commit();
    protocol << lines;
    return failed;
}

}  // namespace pelorn::exchange::conversion
