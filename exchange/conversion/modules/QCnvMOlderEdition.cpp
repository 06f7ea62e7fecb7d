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

// One absence of a wage as the adjustment reads it.
struct TCopiedAbsence {
    qint64 Klic = 0;
    QString Skladba, TypSkladby, Nazev;
    QDate DatumOd;
    double DnyMinMes = 0;
};

// The absences of every wage adjusted, each wage's absences reached by
// their wage's key.
void AdjustCopiedAbsences(db::Database& database, const QString& mzdy, const QString& neodpr)
{
    std::vector<qint64> wages;
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(mzdy).raw(u" order by "_s).ident(u"Klic"_s);
        for (db::Statement st = database.prepare(q); st.next();)
            wages.push_back(st.int64(0));
    }
    const QString ofWage = u"select %1, %2, %3, %4, %5, %6 from %7 where %8 = ? order by %1"_s.arg(
        db::quoteIdentifier(u"Klic"_s), db::quoteIdentifier(u"Skladba"_s), db::quoteIdentifier(u"TypSkladby"_s),
        db::quoteIdentifier(u"Nazev"_s), db::quoteIdentifier(u"DatumOd"_s), db::quoteIdentifier(u"DnyMinMes"_s),
        db::quoteIdentifier(neodpr), db::quoteIdentifier(u"KlicMzdy"_s));
    std::vector<TCopiedAbsence> absences;
    for (const qint64 klicMzdy : wages) {
        absences.clear();
        {
            db::Statement st = database.prepare(ofWage);
            st.bind(1, klicMzdy);
            while (st.next()) {
                TCopiedAbsence a;
                a.Klic = st.int64(0);
                a.Skladba = st.text(1);
                a.TypSkladby = st.text(2);
                a.Nazev = st.text(3);
                a.DatumOd = st.date(4);
                a.DnyMinMes = st.real(5);
                absences.push_back(std::move(a));
            }
        }
        for (const TCopiedAbsence& a : absences) {
            QStringList fields{u"Sazba"_s};
            QVariantList values{payroll::AbsenceRateOfComponent(database, a.Skladba, a.TypSkladby)};
            if (a.DatumOd.isValid()) {
                fields << u"ZacNep"_s;
                values << a.DatumOd.addDays(-static_cast<qint64>(std::trunc(a.DnyMinMes)));
            }
            if (a.Nazev.trimmed().isEmpty()) {
                // A component type the company does not have leaves the name empty.
                const QString nazev = payroll::GetSkladbaNazev(database, a.Skladba);
                fields << u"Nazev"_s;
                values << (nazev.isEmpty() ? QVariant() : QVariant(nazev));
            }
            database.queue(SqlBuilder::update(neodpr, fields, values, SqlBuilder::equals({u"Klic"_s}, {a.Klic})));
        }
    }
}

// The personal numbers of the employees who are not excluded.
QStringList ActiveEmployees(db::Database& database, const QString& zamest)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Prac"_s).raw(u" from "_s).ident(zamest).raw(u" where "_s);
    q.ident(u"Vyrazen"_s).raw(u" is null or "_s).ident(u"Vyrazen"_s).raw(u" = "_s).value(false);
    q.raw(u" order by "_s).ident(u"Prac"_s);
    QStringList pracs;
    for (db::Statement st = database.prepare(q); st.next();)
        if (!st.isNull(0))
            pracs << st.text(0);
    return pracs;
}

// The module's tables shown in browse state are read again once the unit
// that changed them is stored.
void RefreshAfterCommit(db::Database& database, const std::vector<TFTable*>& tables)
{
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
    AdjustCopiedAbsences(database, mzdy, neodpr);
    // The record sheets of the pension insurance are made anew in this
    // program: no wage nor employee keeps the older edition's link to them.
    database.exec(SqlBuilder::update(
        mzdy, {u"PPSKlicMzdy"_s, u"PPSHrubaMzda"_s, u"PPSZaklZP"_s, u"PPSZPZa"_s, u"PPSZaklSP"_s, u"PPSSPZa"_s},
        {0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    database.exec(SqlBuilder::update(zamest, {u"PPSPrac"_s}, {QVariant()}));
    {
        SqlBuilder where;
        where.raw(u"trim("_s).ident(u"TypSkladby"_s).raw(u") = "_s).value(u"O"_s);
        where.raw(u" and trim("_s).ident(u"DruhSkladby"_s).raw(u") = "_s).value(u"A"_s);
        database.exec(SqlBuilder::update(skladby, {u"Sazba"_s}, {60.0}, where));
    }
    payroll::MergeMissingRows(database, m.taSkladby.TableName(), u"Skladba"_s, *image);
    RefreshAfterCommit(database, {&m.taMzdy, &m.taMz2Neodpr, &m.taZamest, &m.taSkladby});
    unit.commit();
}

int CopyModuleMOlderEdition(payroll::TdmM& m, const QString& oldCompanyDir, QStringList& protocol, int& counter,
                            int total, const data::TOlderRecordProgress& recordProgress,
                            const data::TOlderStepProgress& stepProgress)
{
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
    const QString zamest = database.requireTable(m.taZamest.TableName());

    // One unit for the whole payroll: a stop, or a failure inside a
    // conversion, leaves no payroll copied but not brought to 2008.
    auto unit = database.begin();
    const int failed =
        CopyOlderEditionTables(oldCompanyDir, kOldPayrollFolder, tables, counter, total, recordProgress, stepProgress);
    // The rows the program adds later take keys after those copied.
    if (data::dmLsys)
        for (const TOlderEditionTable& t : tables)
            if (database.tableDef(database.requireTable(t.Table->TableName())).field(u"Klic"_s))
                data::dmLsys->SyncKeyGenerator(t.Table);
    AdjustCopiedPayrollData(m);
    QStringList lines;

    m.SeedPlanKal2008();
    lines << u"Aktualizován plánovací kalendář"_s;

    const QStringList active = ActiveEmployees(database, zamest);
    for (const QString& prac : active)
        payroll::CreateLeaveYear(m, prac, kOlderEditionPayrollYear);
    lines << u"Aktualizována dovolená"_s;

    for (const QString& prac : active)
        payroll::CopyNonTaxableYear(m, prac, kOlderEditionPayrollYear);
    lines << u"Aktualizovány odčitatelné položky"_s;

    unit.commit();
    protocol << lines;
    return failed;
}

}  // namespace pelorn::exchange::conversion
