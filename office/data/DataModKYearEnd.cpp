// The year-end closing of the vehicle log and of the consumption records,
// each inside the closing's unit of work.
#include "office/data/DataModK.h"

#include "data/DataModLsys.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <map>
#include <optional>

namespace pelorn::office {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Rows up to the closing date (bound).
SqlBuilder UpTo(const QDate& d)
{
    // The closing day itself is included. Reading and deleting share this condition, so within one
    // closing the rows carried over are the rows removed.
    SqlBuilder c;
    c.ident(u"Datum"_s).raw(u" <= "_s).value(d);
    return c;
}

// A sum over nulls only is null in SQL; it counts as 0 here.
double YearEndNum(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Runs the work inside the unit under way, or in a unit of its own.
bool InClosingUnit(db::Database& db, QString& errorText, const std::function<void()>& work)
{
    // Stays empty when a unit is already open: the commit then belongs to whoever began it, and
    // the work merely joins in.
    std::optional<db::Transaction> own;
    if (db.transactionDepth() == 0)
        own.emplace(db.begin());
    try {
        work();
        if (own)
            own->commit();
        return true;
    } catch (const std::exception& e) {
        // The exception ends here as a text and false, with the commit skipped. In a joined unit
        // nothing is undone at this point, so the caller must heed the false answer.
        errorText = QString::fromUtf8(e.what());
        return false;
    }
}

}  // namespace

// Sums the trips by vehicle, writes the sums to the vehicles and only then deletes the trips. A
// second run for the same date finds no trips and changes no vehicle.
bool TdmK::CloseVehicleLogYear(const QDate& d, QString& errorText)
{
    db::Database& db = SharedDb();
    return InClosingUnit(db, errorText, [&] {
        const QString trips = db.requireTable(taJizdy.TableName());
        const QString vehicles = db.requireTable(taAuta.TableName());
        struct TSums {
            qint64 km = 0;
            double phm = 0, placeno = 0;
        };
        std::map<QString, TSums> sums;
        {
            SqlBuilder q(u"select "_s);
            q.ident(u"Vozidlo"_s).raw(u", sum("_s).ident(u"Vzdalenost"_s).raw(u"), sum("_s).ident(u"PHM"_s);
            q.raw(u"), sum("_s).ident(u"PlacenoPHM"_s).raw(u") from "_s).ident(trips).where(UpTo(d));
            q.raw(u" group by "_s).ident(u"Vozidlo"_s);
            db::Statement st = db.prepare(q);
            while (st.next())
                sums[st.text(0)] = {st.isNull(1) ? 0 : st.integer(1), YearEndNum(st.value(2)), YearEndNum(st.value(3))};
        }
        for (const auto& [code, s] : sums) {
            const SqlBuilder ofVehicle = SqlBuilder::equals({u"Vozidlo"_s}, {code});
            const QVariant start = LookupValue(taAuta.TableName(), u"Vozidlo"_s, code, u"PocStavKm"_s);
            // Asks for the code itself, because a null PocStavKm may also be an empty field of an
            // existing vehicle. Trips of an unknown vehicle update nothing but still go with the
            // delete below.
            if (LookupValue(taAuta.TableName(), u"Vozidlo"_s, code, u"Vozidlo"_s).isNull())
                continue;
            // With a start of 10000 and trips of 120 and 80 km, PocStavKm and KonStavTach become
            // 10200 and CelkemUjeteKm 200.
            const qint64 pocStavKm = (start.isNull() ? 0 : start.toLongLong()) + s.km;
            const double cerpano = YearEndNum(LookupValue(taAuta.TableName(), u"Vozidlo"_s, code, u"CelkemCerpano"_s));
            // The new start; the kilometres and the amount of the closed
            // trips then stay in the vehicle's totals, the fuel drawn is
            // added to what it held.
            db.exec(SqlBuilder::update(vehicles,
                                       {u"PocStavKm"_s, u"KonStavTach"_s, u"PocStavNadrze"_s, u"CelkemUjeteKm"_s,
                                        u"Celkem"_s, u"CelkemCerpano"_s},
                                       {pocStavKm, pocStavKm, s.phm, s.km, s.placeno, cerpano + s.phm}, ofVehicle));
        }
        db.exec(SqlBuilder::remove(trips, UpTo(d)));
    });
}

// Carries the last reading of each consumption type into an opening record, then deletes the
// closed ones.
bool TdmK::CloseConsumptionYear(const QDate& d, QString& errorText)
{
    db::Database& db = SharedDb();
    return InClosingUnit(db, errorText, [&] {
        const QString records = db.requireTable(taSpotreby.TableName());
        struct TLast {
            QVariant konStav, konStavSnizena;
        };
        std::map<QString, TLast> last;
        {
            SqlBuilder q(u"select "_s);
            q.identList({u"Spotreba"_s, u"KonStav"_s, u"KonStavSnizena"_s}).raw(u" from "_s).ident(records);
            // Rows of one type come oldest first and each overwrites the one before in the map, so
            // the latest remains; Klic decides between records of the same day.
            q.where(UpTo(d)).raw(u" order by "_s).identList({u"Spotreba"_s, u"Datum"_s, u"Klic"_s});
            db::Statement st = db.prepare(q);
            while (st.next())
                last[st.text(0)] = {st.value(1), st.value(2)};
        }
        // The day after the closing lies outside UpTo(d), so the delete at the end spares the new
        // records: a closing on 31 December opens on 1 January.
        const QDate opening = d.addDays(1);
        const QString note = u"Počáteční stav k "_s + CzechDateText(d);
        for (const auto& [code, l] : last) {
            const int klic = data::dmLsys->KeyGenNext(u"KSPOTREB.DB"_s);
            // Start and end get the same reading, so the opening record shows no consumption of
            // its own. A null reading is passed on as null, not as 0.
            db.exec(SqlBuilder::insert(
                records,
                {u"Spotreba"_s, u"Datum"_s, u"Klic"_s, u"PocStav"_s, u"KonStav"_s, u"PocStavSnizena"_s,
                 u"KonStavSnizena"_s, u"Poznamka"_s},
                {code, opening, klic, l.konStav, l.konStav, l.konStavSnizena, l.konStavSnizena, note}));
        }
        db.exec(SqlBuilder::remove(records, UpTo(d)));
    });
}

}  // namespace pelorn::office
