// The vehicle log: a new trip's defaults, the cascades of its vehicle, route,
// distance and round-trip flag, its calculated fields and checks, and the
// four totals of its vehicle moved in the trip's own save.
#include "office/data/DataModK.h"

#include "data/DAbs.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "office/data/QKWindowHooks.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kJizdyCaption = u"Kniha jízd"_s;

// True when the trips follow a master table by the vehicle code alone; the name is compared
// without regard to case, and a list of several master fields doesn't match. New trips, recurring
// copies and the selected-vehicle check all depend on this answer.
bool LinkedToVehicles(const TFTable& trips)
{
    return trips.MasterSource() && trips.MasterFields().compare(u"Vozidlo"_s, Qt::CaseInsensitive) == 0;
}

// The separator of hours and minutes in the locale's long time format.
QChar TimeSeparator()
{
    // A format such as "H:mm:ss" yields ':' and "H.mm.ss" yields '.'. Letters and spaces are
    // passed over, so the first mark left is the one after the hours.
    for (const QChar c : QLocale().timeFormat(QLocale::LongFormat))
        if (!c.isLetter() && !c.isSpace())
            return c;
    return u':';
}

// Turns a Null from a lookup that found nothing, or found an empty column, into 0, so that it can
// go straight into arithmetic.
double Number(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

}  // namespace

// --- defaults and cascades ---------------------------------------------------------------------

void TdmK::TripNewRecord(TDataSet& ds)
{
    // Forgets the flag of the trip edited before. Otherwise the first switch on the new trip would
    // be compared with another record's state.
    m_tamZpetPrevious.reset();
    ds.FieldByName(u"Soukrome"_s)->SetValue(m_ledger.IsFirmaOpen() && m_ledger.IsHousehold());
    // Through the round-trip rule: with no distance yet it only remembers the flag.
    ds.FieldByName(u"TamZpet"_s)->SetValue(true);
    ds.FieldByName(u"Prives"_s)->SetValue(false);
}

// Runs when the trip's vehicle code changes and fills the start reading, the driver and the rate
// from the vehicle's row. An empty code, a closed company or a code with no row leaves the trip's
// fields as they are.
void TdmK::TripVozidloChange(TField& field)
{
    const QString vozidlo = field.AsString();
    if (vozidlo.isEmpty() || !IsFirmaOpen())
        return;
    db::Database& database = SharedDb();
    db::SqlBuilder q(u"select "_s);
    q.identList({u"PocStavKm"_s, u"KonStavTach"_s, u"Ridic"_s, u"Sazba"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(taAuta.TableName()));
    q.where(db::SqlBuilder::equals({u"Vozidlo"_s}, {vozidlo}));
    db::Statement st = database.prepare(q);
    if (!st.next())
        return;
    const qint64 poc = st.isNull(0) ? 0 : st.integer(0);
    const qint64 kon = st.isNull(1) ? 0 : st.integer(1);
    TDataSet& ds = *field.DataSet();
    // The greater of the two readings is taken: with a first reading of 12000 and a last reading
    // of 0 the trip starts at 12000, and once the last reading is 12450 it starts there. A Null
    // reading counts as 0.
    ds.FieldByName(u"PocStavTachometru"_s)->SetValue(poc < kon ? kon : poc);
    ds.FieldByName(u"Ridic"_s)->SetValue(st.value(2));
    ds.FieldByName(u"NahradyKm"_s)->SetValue(st.value(3));
}

// Copies a repeated route into the trip, replacing what was typed there, Null columns included. An
// unknown code changes nothing. The distance is rounded to whole kilometres, so 12.5 is stored as
// 12 and 13.5 as 14.
void TdmK::TripCestaChange(TField& field)
{
    const QString cesta = field.AsString();
    if (cesta.isEmpty() || !IsFirmaOpen())
        return;
    db::Database& database = SharedDb();
    db::SqlBuilder q(u"select "_s);
    q.identList({u"Odkud"_s, u"Kam"_s, u"Pres"_s, u"TamZpet"_s, u"Vzdalenost"_s, u"Ucel"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(taCesty.TableName()));
    q.where(db::SqlBuilder::equals({u"Cesta"_s}, {cesta}));
    db::Statement st = database.prepare(q);
    if (!st.next())
        return;
    // The six columns are taken out of the statement before the first field is set, because
    // setting the flag and the distance below starts further handlers.
    const QVariant odkud = st.value(0), kam = st.value(1), pres = st.value(2), tamZpet = st.value(3),
                   vzdalenost = st.value(4), ucel = st.value(5);
    TDataSet& ds = *field.DataSet();
    ds.FieldByName(u"Odkud"_s)->SetValue(odkud);
    ds.FieldByName(u"Kam"_s)->SetValue(kam);
    ds.FieldByName(u"Pres"_s)->SetValue(pres);
    // Must come before the distance. The flag's handler rescales whatever distance the trip has,
    // and the route's own distance then replaces the result. For a round-trip route of 80 km put
    // on a one-way trip of 30 km, the handler makes 60 and the next step stores 80; in the
    // opposite order the 80 would become 160.
    ds.FieldByName(u"TamZpet"_s)->SetValue(tamZpet.isNull() ? false : tamZpet.toBool());
    // The route's distance as it stands, to the nearest whole kilometre,
    // a half to the even neighbour; never halved or doubled on the way in.
    ds.FieldByName(u"Vzdalenost"_s)
        ->SetValue(vzdalenost.isNull() ? QVariant() : QVariant(qint64(std::nearbyint(vzdalenost.toDouble()))));
    ds.FieldByName(u"Ucel"_s)->SetValue(ucel);
}

// Keeps the end reading at the start plus the distance. It is the last link of the cascades: a
// route sets the distance, the round-trip flag rescales it, and both arrive here through the
// distance's change event.
void TdmK::TripVzdalenostChange(TField& field)
{
    TDataSet& ds = *field.DataSet();
    ds.FieldByName(u"KonStavTachometru"_s)
        ->SetValue(ds.FieldByName(u"PocStavTachometru"_s)->AsInteger() + field.AsInteger());
}

void TdmK::TripTamZpetChange(TField& field)
{
    const bool previous = m_tamZpetPrevious.value_or(false);
    const bool now = field.AsBoolean();
    // Remembered before the early return below, so that a switch made while the distance is still
    // empty counts as the last state for the next one.
    m_tamZpetPrevious = now;
    TField* vzdalenost = field.DataSet()->FieldByName(u"Vzdalenost"_s);
    // Setting the flag to the value it already has must not scale the distance a second time.
    if (vzdalenost->IsNull() || previous == now)
        return;
    const int km = vzdalenost->AsInteger();
    // Switching on turns 45 km into 90 and switching off turns 90 back into 45. The halving is a
    // whole-number division, so 45 halved is 22. Storing the result starts the distance's handler,
    // which moves the end reading along.
    vzdalenost->SetValue(now ? km * 2 : km / 2);
}

// Works out the value and returns it without storing it; the caller decides what to do with it. A
// field with no rule here gets its present value back, and a null field gives an empty variant.
QVariant TdmK::JizdyFieldDefault(TField* field)
{
    if (!field)
        return {};
    TDataSet& ds = *field->DataSet();
    const QString name = field->FieldName();
    const QString cesta = ds.FieldByName(u"Cesta"_s)->AsString();
    const QString vozidlo = ds.FieldByName(u"Vozidlo"_s)->AsString();
    // The counterpart of the distance rule further down: start 1000 and distance 50 give the end
    // 1050, and the readings 1050 and 1000 give the distance 50.
    if (name == u"KonStavTachometru"_s)
        return ds.FieldByName(u"PocStavTachometru"_s)->AsInteger() + ds.FieldByName(u"Vzdalenost"_s)->AsInteger();
    // These four fields have the same names in the trips and the routes, so the trip's field name
    // serves as the lookup column too. Converting to text makes an unknown route give an empty
    // string instead of Null.
    if (name == u"Odkud"_s || name == u"Kam"_s || name == u"Pres"_s || name == u"Ucel"_s)
        return LookupValue(taCesty.TableName(), u"Cesta"_s, cesta, name).toString();
    if (name == u"TamZpet"_s)
        return LookupValue(taCesty.TableName(), u"Cesta"_s, cesta, name).toBool();
    if (name == u"NahradyKm"_s)
        return Number(LookupValue(taAuta.TableName(), u"Vozidlo"_s, vozidlo, u"Sazba"_s));
    // The same choice as when the vehicle changes: the greater of its last and first reading. An
    // unknown vehicle gives 0, as a Null lookup converts to 0.
    if (name == u"PocStavTachometru"_s)
        return std::max(LookupValue(taAuta.TableName(), u"Vozidlo"_s, vozidlo, u"KonStavTach"_s).toInt(),
                        LookupValue(taAuta.TableName(), u"Vozidlo"_s, vozidlo, u"PocStavKm"_s).toInt());
    if (name == u"Vzdalenost"_s)
        return ds.FieldByName(u"KonStavTachometru"_s)->AsInteger() -
               ds.FieldByName(u"PocStavTachometru"_s)->AsInteger();
    return field->Value();
}

// --- calculated fields -------------------------------------------------------------------------------

double TdmK::CalcCelkemNahrady(bool soukrome, double naklady, double stravne, double nakladyPHM, double nahradyKm,
                               double vzdalenost)
{
    // A private trip is reimbursed nothing, whatever costs it carries. Otherwise 120 km at 4.5 is
    // 540, and with fuel 300, meals 150 and other costs 80 the sum is 1070. The five amounts are
    // all doubles, so arguments passed in the wrong order would still compile.
    if (soukrome)
        return 0.0;
    return vzdalenost * nahradyKm + nakladyPHM + stravne + naklady;
}

// Departure at 22:30 and arrival at 01:15 the next day are 165 minutes apart, shown as "   2:45"
// where the separator is a colon. An arrival before the departure gives a negative length instead
// of an empty text.
QString TdmK::ZobrDoba(const QDate& datum, const QTime& odjezd, const QDate& datumPrij, const QTime& prijezd)
{
    if (!datum.isValid() || !odjezd.isValid() || !datumPrij.isValid() || !prijezd.isValid())
        return {};
    // Both moments are local times and the difference is counted in elapsed seconds, so a night
    // when the clocks change is measured by its real length. Seconds short of a full minute are
    // dropped.
    const qint64 minutes = QDateTime(datum, odjezd).secsTo(QDateTime(datumPrij, prijezd)) / 60;
    const qint64 hours = minutes / 60;
    // The division rounds toward zero, so -90 minutes splits into -1 hour and a remainder of -30.
    // The sign belongs to the hours alone, hence the absolute value and the text "  -1:30".
    const qint64 rest = std::llabs(minutes % 60);
    QString text = QString::asprintf("%4.0f", double(hours));
    // Less than an hour below zero leaves 0 hours, which would lose the sign: -30 minutes must
    // read "  -0:30" and not "   0:30".
    if (minutes < 0 && hours == 0)
        text = QString::asprintf("%4s", "-0");
    return text + TimeSeparator() + QString::number(rest).rightJustified(2, u'0');
}

// Fills the calculated fields from the trip's own values and from lookups of its driver and
// vehicle. The fuel price per unit is worked out when some fuel was drawn and is 0 otherwise,
// which avoids a division by zero.
void TdmK::CalcJizdyFields(TDataSet& ds)
{
    const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
    const auto set = [&ds](const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); };
    set(u"caTamZpet"_s, ds.FieldByName(u"TamZpet"_s)->AsBoolean() ? 2 : 1);
    set(u"CaJmenoRidice"_s, AdresaJmeno(ds.FieldByName(u"Ridic"_s)->AsString()));
    // Serves the two vehicle lookups below. An average of 6.5 per hundred kilometres over 240 km
    // gives a consumption of 15.6; an unknown vehicle gives an empty name and a consumption of 0.
    const QString vozidlo = ds.FieldByName(u"Vozidlo"_s)->AsString();
    set(u"CaNazevAuta"_s, LookupValue(taAuta.TableName(), u"Vozidlo"_s, vozidlo, u"Nazev"_s).toString());
    set(u"CaSpotreba"_s, Number(LookupValue(taAuta.TableName(), u"Vozidlo"_s, vozidlo, u"PrumSpotreba"_s)) *
                             num(u"Vzdalenost"_s) / 100.0);
    set(u"caCenaPaliva"_s, num(u"PHM"_s) > 0 ? num(u"PlacenoPHM"_s) / num(u"PHM"_s) : 0.0);
    set(u"caCelkemNahrady"_s,
        CalcCelkemNahrady(ds.FieldByName(u"Soukrome"_s)->AsBoolean(), num(u"Naklady"_s), num(u"Stravne"_s),
                          num(u"NakladyPHM"_s), num(u"NahradyKm"_s), num(u"Vzdalenost"_s)));
    const QDate datum = ds.FieldByName(u"Datum"_s)->AsDate();
    const QDate datumPrij = ds.FieldByName(u"DatumPrij"_s)->AsDate();
    const QTime odjezd = ds.FieldByName(u"CasOdjezdu"_s)->Value().toTime();
    const QTime prijezd = ds.FieldByName(u"CasPrijezdu"_s)->Value().toTime();
    set(u"caZobrDoba"_s, ZobrDoba(datum, odjezd, datumPrij, prijezd));
    // The length is kept as a fraction of a day, so six hours are 21600 / 86400 = 0.25. With a
    // date or time missing it is Null, which keeps an unknown length apart from a trip of no
    // length.
    if (datum.isValid() && datumPrij.isValid() && odjezd.isValid() && prijezd.isValid())
        set(u"caDobaCesty"_s, double(QDateTime(datum, odjezd).secsTo(QDateTime(datumPrij, prijezd))) / 86400.0);
    else
        set(u"caDobaCesty"_s, QVariant());
}

// --- checks --------------------------------------------------------------------------------------------

bool TdmK::CheckJizdyErrors(data::TCheckList& list, TField* field) { return CheckJizdyErrors(list, taJizdy, field); }

// The answer compares the list's length before and after, so lines already in the list from other
// checks don't count. Each test runs for its own field or, with a null field, for the whole
// record.
bool TdmK::CheckJizdyErrors(data::TCheckList& list, TDataSet& ds, TField* field)
{
    const int before = list.Count();
    TField* vozidlo = ds.FieldByName(u"Vozidlo"_s);
    TField* datum = ds.FieldByName(u"Datum"_s);
    TField* datumPrij = ds.FieldByName(u"DatumPrij"_s);
    TField* pocStav = ds.FieldByName(u"PocStavTachometru"_s);
    TField* konStav = ds.FieldByName(u"KonStavTachometru"_s);
    const QString code = vozidlo->AsString();
    // Looking up the code's own column is an existence test: Null means there is no such row. An
    // empty code is passed over here and left to the required-field check at the end.
    if ((!field || field == vozidlo) && !code.isEmpty() &&
        LookupValue(taAuta.TableName(), u"Vozidlo"_s, code, u"Vozidlo"_s).isNull())
        list.Add(u"V seznamu vozidel neexistuje vozidlo %1. Vyberte vozidlo ze seznamu."_s.arg(code), vozidlo);
    // Arrival on the day of departure passes; just an earlier date is refused. With either date
    // missing there is nothing to compare.
    if ((!field || field == datumPrij) && !datumPrij->IsNull() && !datum->IsNull() &&
        datumPrij->AsDate() < datum->AsDate())
        list.Add(u"Datum příjezdu je menší než datum odjezdu. Změňte datum příjezdu"_s, datumPrij);
    // Comparing addresses tells the module's own table from a cursor that a report passes in. The
    // window has to exist, because the selected code is read from it.
    if ((!field || field == vozidlo) && &ds == &taJizdy && LinkedToVehicles(taJizdy) && !vozidlo->IsNull() &&
        OfficeWindowExists(TOfficeWindow::Jizdy)) {
        const QString selected = OfficeSelectedCode(TOfficeWindow::Jizdy);
        if (code != selected)
            list.Add(
                u"Nelze zadat jiné vozidlo než vybrané %1. Zadejte vozidlo, které je vybrané v obsahu."_s.arg(selected),
                vozidlo);
    }
    // Equal readings pass, so a trip with no kilometres is not an error.
    if ((!field || field == konStav) && konStav->AsInteger() < pocStav->AsInteger())
        list.Add(
            u"Konečný stav tachometru je menší než počáteční stav. Zkontrolujte a upravte počáteční a koncový stav "
            u"tachometru."_s,
            konStav);
    // Asked for the whole record alone, so checking a single field doesn't complain about a
    // vehicle that hasn't been entered yet.
    if (!field) {
        int count = 0;
        ledger::CheckRequiredField(vozidlo, list, count, false);
    }
    return list.Count() > before;
}

bool TdmK::CheckJizdyWarnings(data::TCheckList& list, TField* field)
{
    return CheckJizdyWarnings(list, taJizdy, field);
}

// Doubts that don't stop the trip by themselves: a driver missing from the address book, readings
// that disagree with the distance, an unknown route. Empty driver and route codes are accepted.
bool TdmK::CheckJizdyWarnings(data::TCheckList& list, TDataSet& ds, TField* field)
{
    const int before = list.Count();
    TField* ridic = ds.FieldByName(u"Ridic"_s);
    TField* vzdalenost = ds.FieldByName(u"Vzdalenost"_s);
    TField* cesta = ds.FieldByName(u"Cesta"_s);
    if ((!field || field == ridic) && !ridic->IsNull() && !AdresaExists(ridic->AsString()))
        list.Add(u"V adresáři firem nebo osob neexistuje řidič %1. Vyberte řidiče z adresáře firem."_s.arg(
                     ridic->AsString()),
                 ridic);
    // Readings of 1000 and 1060 with a distance of 50 differ by 60, so the line is added. It is
    // attached to the distance even when a reading is the mistyped value, and checking a reading
    // field alone doesn't bring it up.
    if ((!field || field == vzdalenost) &&
        ds.FieldByName(u"KonStavTachometru"_s)->AsInteger() - ds.FieldByName(u"PocStavTachometru"_s)->AsInteger() !=
            vzdalenost->AsInteger())
        list.Add(
            u"Existuje rozdíl mezi stavem tachometru a vzdáleností. Zkontrolujte a upravte stav tachometru nebo "
            u"vzdálenost."_s,
            vzdalenost);
    if ((!field || field == cesta) && !cesta->IsNull() &&
        LookupValue(taCesty.TableName(), u"Cesta"_s, cesta->AsString(), u"Cesta"_s).isNull())
        list.Add(u"Zadaná cesta neexistuje v seznamu opakovaných cest. Změňte zkratku cesty"_s, cesta);
    return list.Count() > before;
}

// Stops at the errors, so the warnings list gets nothing new while an error stands. True means
// that one of the two lists grew; the caller looks at the lists to see which.
bool TdmK::CheckJizdy(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    if (CheckJizdyErrors(errors, field))
        return true;
    return CheckJizdyWarnings(warnings, field);
}

// --- the vehicle's totals -------------------------------------------------------------------------------

int TdmK::LastVehicleReading(const QString& vozidlo)
{
    db::Database& database = SharedDb();
    db::SqlBuilder q(u"select "_s);
    q.ident(u"KonStavTachometru"_s).raw(u" from "_s).ident(database.requireTable(taJizdy.TableName()));
    q.where(db::SqlBuilder::equals({u"Vozidlo"_s}, {vozidlo}));
    // The newest trip comes first, and the key settles a tie: of two trips with the same date and
    // departure, the one with the higher key gives the reading.
    q.raw(u" order by "_s).ident(u"Datum"_s).raw(u" desc, "_s).ident(u"CasOdjezdu"_s).raw(u" desc, "_s);
    q.ident(u"Klic"_s).raw(u" desc"_s);
    db::Statement st = database.prepare(q);
    // A latest trip whose end reading is Null counts as 0; the search doesn't go on to an older
    // trip.
    if (st.next())
        return st.isNull(0) ? 0 : int(st.integer(0));
    return LookupValue(taAuta.TableName(), u"Vozidlo"_s, vozidlo, u"PocStavKm"_s).toInt();
}

// Runs inside the trip's save, after its row was written or deleted. It moves the vehicle's
// distance, fuel and amount by period, moves its last reading whatever the period, and then
// settles the vehicle the trip has left. If that fails, the user decides whether the trip is
// stored alone.
void TdmK::MoveVehicleTotals(TDataSet& trip, bool removing)
{
    db::Database& database = SharedDb();
    data::TdmAbs::JoinSaveUnit(trip, database);
    TField* vozidlo = trip.FieldByName(u"Vozidlo"_s);
    TField* datum = trip.FieldByName(u"Datum"_s);
    // An empty list is taken to mean that there is no earlier state, as with a new trip; the
    // period and vehicle below then come from the present values.
    const QVariantList old = data::DetailOldValues(trip);
    const std::vector<int> key{vozidlo->Index()};
    const std::vector<data::TMasterTotal> totals{{trip.FieldByName(u"Vzdalenost"_s), u"CelkemUjeteKm"_s},
                                                 {trip.FieldByName(u"PHM"_s), u"CelkemCerpano"_s},
                                                 {trip.FieldByName(u"PlacenoPHM"_s), u"Celkem"_s}};
    const auto inPeriod = [this](const QVariant& date) { return m_ledger.IsInSledovaneObdobi(date.toDate()); };
    // The old and the new date are judged separately. If a trip goes from 80 to 100 km, the
    // vehicle's distance changes by +20 when both dates are in the period, by -80 when the trip
    // leaves it, by +100 when it enters it, and not at all when both dates are outside.
    const bool newInPeriod = inPeriod(datum->Value());
    const bool oldInPeriod = old.isEmpty() ? newInPeriod : inPeriod(old.value(datum->Index()));
    const QString oldVozidlo = old.isEmpty() ? vozidlo->AsString() : old.value(vozidlo->Index()).toString();

    // All of it or none of it: a failure leaves every vehicle as it was.
    db::Savepoint part(database);
    // The savepoint covers the vehicle updates but not the trip's row, which is already written.
    // That is what lets a failure here be undone while the trip itself can still be stored.
    try {
        TFTable& vehicles = taAuta;
        if (removing) {
            // A trip dated outside the period was not counted in the totals, so deleting it must
            // not take anything out of them.
            if (newInPeriod)
                data::UpdateMasterTotals(vehicles, u"Vozidlo"_s, key, totals, {}, true, true, true);
            data::UpdateMasterTotals(vehicles, u"Vozidlo"_s, key, *trip.FieldByName(u"KonStavTachometru"_s),
                                     u"KonStavTach"_s, {}, true, false, true);
        } else {
            // Each date moves the totals of its own period: the old values
            // leave the totals only when they were counted, the new ones
            // enter only when they count.
            if (!old.isEmpty() && oldInPeriod && !newInPeriod)
                data::UpdateMasterTotals(vehicles, u"Vozidlo"_s, key, totals, old, true, true, true);
            else if (newInPeriod)
                data::UpdateMasterTotals(vehicles, u"Vozidlo"_s, key, totals, oldInPeriod ? old : QVariantList(), false,
                                         true, true);
            // Not tied to the period: the odometer reading follows the trip even when its
            // kilometres don't count in the totals.
            data::UpdateMasterTotals(vehicles, u"Vozidlo"_s, key, *trip.FieldByName(u"KonStavTachometru"_s),
                                     u"KonStavTach"_s, old, false, false, true);
        }
        // The vehicle the trip left (deleted, or moved to another vehicle)
        // keeps the reading of its remaining trips; without trips its
        // reading and totals start again from nothing.
        if (removing || oldVozidlo != vozidlo->AsString()) {
            // Counted in the same unit after the trip was deleted or given its new vehicle, so the
            // trip itself is no longer among those found. This block has to follow the updates
            // above, as it writes the final reading of the vehicle left behind.
            db::SqlBuilder count(u"select count(*) from "_s);
            count.ident(database.requireTable(taJizdy.TableName()));
            count.where(db::SqlBuilder::equals({u"Vozidlo"_s}, {oldVozidlo}));
            const bool anyLeft = database.scalar(count).toInt() > 0;
            const QString table = database.requireTable(taAuta.TableName());
            const db::SqlBuilder where = db::SqlBuilder::equals({u"Vozidlo"_s}, {oldVozidlo});
            // With trips left, the reading alone is rewritten and the totals keep the amounts
            // moved above. With none left, all four columns become 0; a later trip still starts
            // from the vehicle's first reading, since the greater of the two readings is used.
            if (anyLeft)
                database.exec(
                    db::SqlBuilder::update(table, {u"KonStavTach"_s}, {LastVehicleReading(oldVozidlo)}, where));
            else
                database.exec(db::SqlBuilder::update(
                    table, {u"KonStavTach"_s, u"CelkemUjeteKm"_s, u"CelkemCerpano"_s, u"Celkem"_s}, {0, 0, 0.0, 0.0},
                    where));
        }
        part.release();
    } catch (const dataset::EAbort&) {
        // A silent abort passes straight through, with no question and no warning. It must be
        // caught ahead of the general handler below, which would turn it into a question.
        throw;
    } catch (const std::exception& e) {
        // Undone before anything is asked or decided, so that the trip stored alone doesn't carry
        // half-moved vehicle totals with it.
        part.rollback();
        const QString reason = QString::fromUtf8(e.what());
        // With no answer yet, the question is raised as a refusal and leaves this method, ending
        // the save. When the save runs again with the answer present, control goes on to the
        // warning.
        const std::optional<bool> decided = trip.Decision(kDecisionSaveWithoutVehicleTotals);
        if (!decided)
            TRefusal::Confirm(kDecisionSaveWithoutVehicleTotals,
                              u"Nelze aktualizovat údaje v tabulce %1.\n%2\n\nChcete záznam přesto uložit? "
                              u"Související údaje pak opravíte údržbou dat."_s.arg(taAuta.DisplayLabel(), reason),
                              kJizdyCaption)
                .Raise();
        // Answered yes: the trip goes alone; the warning follows the commit.
        WarnAfterCommit(
            kJizdyCaption,
            u"Nebyly aktualizovány související údaje v tabulce %1. Proveďte údržbu dat."_s.arg(taAuta.DisplayLabel()));
    }
    // The vehicles table is refreshed after the commit, so that it shows the stored totals. It is
    // left alone unless it is in browse state, because a vehicle may be in the middle of an edit.
    if (dataset::TSaveUnit* unit = trip.SaveUnit())
        unit->AfterCommit([this] {
            if (taAuta.Active() && taAuta.State() == dataset::TDataSetState::dsBrowse)
                taAuta.Refresh();
        });
}

void TdmK::WarnAfterCommit(const QString& caption, const QString& text)
{
    // Inside a save the box waits for the commit: it says that the record was stored, which would
    // be untrue if the unit were rolled back. The texts are captured by value because the callback
    // runs after this method has returned.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current()) {
        unit->AfterCommit([caption, text] { MsgBoxWarning(caption, text); });
        return;
    }
    MsgBoxWarning(caption, text);
}

// --- recurring copies -----------------------------------------------------------------------------------

bool TdmK::CheckRecurringTrip()
{
    TFTable& t = taJizdy;
    if (!t.Active() || t.State() != dataset::TDataSetState::dsBrowse || t.IsEmpty()) {
        MsgBoxWarning(kJizdyCaption,
                      u"Opakovaný záznam lze vytvořit jen podle nějakého již zadaného a uloženého záznamu."_s);
        return false;
    }
    // The rule for inserting trips refuses a new record without this link, so without the test
    // here each copy would fail one by one.
    if (!LinkedToVehicles(t)) {
        MsgBoxError(kJizdyCaption,
                    u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
                    u"Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový "
                    u"záznam."_s);
        return false;
    }
    data::TCheckList errors;
    // Tests the source trip on behalf of all its copies, whose own checks are left out when they
    // are posted. Warnings are not looked for and don't hold up the run.
    if (CheckJizdyErrors(errors, nullptr) && !errors.Lines.isEmpty()) {
        MsgBoxError(kJizdyCaption,
                    u"Aktuální záznam obsahuje chyby, před vytvořením opakovaných záznamů je třeba chyby "
                    u"opravit.\r\n\r\nChyba: %1"_s.arg(errors.Lines.first()));
        return false;
    }
    return true;
}

bool TdmK::ConfirmRecurringTrips(const QList<QDate>& dates)
{
    if (dates.isEmpty() ||
        MsgBoxQuestion(
            kJizdyCaption,
            u"Vytvořit nové záznamy (%1) podle aktuálního záznamu a zadaného opakovaní?"_s.arg(dates.size())) != IDYES)
        return false;
    // All dates are tested before anything is written, so a single date outside the period refuses
    // the whole run and doesn't leave it half done.
    for (const QDate& d : dates)
        if (!m_ledger.IsDateInZpracovavaneObdobi(d)) {
            // A period with no bound on one side shows an empty text in that place.
            const auto shortDate = [](const QDateTime& bound) {
                return bound.isValid() ? bound.date().toString(u"dd.MM.yyyy"_s) : QString();
            };
            MsgBoxError(kJizdyCaption,
                        u"Datum (okamžik) některého záznamu je mimo zpracovávané období (%1 - %2).\r\nZadejte znovu "
                        u"způsob a rozsah opakování záznamu."_s.arg(shortDate(m_ledger.PeriodFrom()),
                                                                    shortDate(m_ledger.PeriodTo())));
            return false;
        }
    return true;
}

namespace {

// The handlers of a table's fields taken off for one copy and put back in
// every case.
class TDetachedFieldHandlers {
public:
    // With the handlers in place, copying the values field by field would set off the cascades:
    // the vehicle would overwrite the driver and the rate, the route its texts and distance, and
    // the round-trip flag could double the distance. Bare field pointers are kept, so the table's
    // fields must outlive this object.
    explicit TDetachedFieldHandlers(TDataSet& ds)
    {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField* f = ds.Fields(i);
            m_saved.push_back({f, f->OnValidate, f->OnChange, f->OnGetText, f->OnSetText});
            f->OnValidate = nullptr;
            f->OnChange = nullptr;
            f->OnGetText = nullptr;
            f->OnSetText = nullptr;
        }
    }
    // Runs also when the append or the post throws, so a failed copy doesn't leave the window's
    // table without its handlers.
    ~TDetachedFieldHandlers()
    {
        for (TSaved& s : m_saved) {
            s.Field->OnValidate = s.Validate;
            s.Field->OnChange = s.Change;
            s.Field->OnGetText = s.GetText;
            s.Field->OnSetText = s.SetText;
        }
    }
    // A copy would put the same handlers back a second time, possibly after someone had changed
    // them.
    TDetachedFieldHandlers(const TDetachedFieldHandlers&) = delete;
    TDetachedFieldHandlers& operator=(const TDetachedFieldHandlers&) = delete;

private:
    struct TSaved {
        TField* Field;
        dataset::TFieldNotifyEvent Validate, Change;
        dataset::TFieldGetTextEvent GetText;
        dataset::TFieldSetTextEvent SetText;
    };
    std::vector<TSaved> m_saved;
};

}  // namespace

// Expects CheckRecurringTrip and ConfirmRecurringTrips to have answered true first: the vehicle
// link, the trip's errors and the period of the dates are not tested again here. The result counts
// stored copies, so it can be lower than the number of dates.
int TdmK::CreateRecurringTrips(const QList<QDate>& dates, const std::function<bool(int done, int total)>& step)
{
    TFTable& t = taJizdy;
    if (dates.isEmpty() || !t.Active() || t.State() != dataset::TDataSetState::dsBrowse || t.IsEmpty())
        return 0;
    // The source's values, once: every copy is the same trip on another day.
    std::vector<std::pair<QString, QVariant>> values;
    for (int i = 0; i < t.FieldCount(); ++i) {
        TField* f = t.Fields(i);
        // Calculated fields are left out because they are worked out anew for each row. The key is
        // left out so that it stays Null and each copy draws its own during the save.
        if (f->FieldKind() == dataset::TFieldKind::fkData && f->FieldName().compare(u"Klic"_s, Qt::CaseInsensitive))
            values.emplace_back(f->FieldName(), f->Value());
    }
    // Read before the first append, after which the current row is a copy and no longer the
    // source.
    const QString vozidlo = t.FieldByName(u"Vozidlo"_s)->AsString();
    const int vzdalenost = t.FieldByName(u"Vzdalenost"_s)->AsInteger();
    const int total = int(dates.size());
    int made = 0, done = 0;
    for (const QDate& d : dates) {
        try {
            // Sets the flag for this one copy and clears it on every way out, exceptions included.
            // If it stayed set, the user's next ordinary trip would be posted without its checks.
            struct TCopying {
                bool& Flag;
                explicit TCopying(bool& flag) : Flag(flag) { Flag = true; }
                ~TCopying() { Flag = false; }
            } copying(m_copyingTrips);
            TDetachedFieldHandlers detached(t);
            t.Append();
            // Null values are copied as well, so that a default given to the new record doesn't
            // remain where the source had nothing.
            for (const auto& [name, value] : values) {
                TField* f = t.FieldByName(name);
                if (!f->ReadOnly())
                    f->SetValue(value);
            }
            // Has to follow the loop, which has just written the source's own dates.
            t.FieldByName(u"Datum"_s)->SetValue(d);
            t.FieldByName(u"DatumPrij"_s)->SetValue(d);
            // Where the previous copy left the vehicle.
            const int start = std::max(LookupValue(taAuta.TableName(), u"Vozidlo"_s, vozidlo, u"KonStavTach"_s).toInt(),
                                       LookupValue(taAuta.TableName(), u"Vozidlo"_s, vozidlo, u"PocStavKm"_s).toInt());
            // Each save moves the vehicle's last reading, so the copies form a chain. From 5000
            // with a distance of 80, three dates give 5000 to 5080, 5080 to 5160 and 5160 to 5240.
            // If a copy fails, the next one starts where the last stored one ended.
            t.FieldByName(u"PocStavTachometru"_s)->SetValue(start);
            t.FieldByName(u"KonStavTachometru"_s)->SetValue(start + vzdalenost);
            // The steps inside the unit still run: the copy gets its key and its vehicle's totals
            // are moved. What the copying flag leaves out are the checks before the unit.
            data::PostWithoutConfirmation(t);
            t.MarkedRows().SetMarked(true);
            ++made;
        } catch (const std::exception&) {
            // The copy is skipped; the next date goes on.
            if (t.State() != dataset::TDataSetState::dsBrowse)
                dataset::GuardedCall([&t] { t.Cancel(); });
        }
        // Counts failed copies too, so the progress reaches the total even when some dates were
        // skipped.
        ++done;
        // The step is told about the last date as well, but an answer of false is then ignored,
        // since nothing is left to interrupt. An empty function means that the run can't be
        // stopped.
        if (step && !step(done, total) && done < total) {
            MsgBoxInfo(kJizdyCaption, u"Vytváření opakovaných záznamů bylo přerušeno uživatelem"_s);
            break;
        }
    }
    return made;
}

// --- installing them -------------------------------------------------------------------------------------

void TdmK::InstallTripRules()
{
    struct TCalc {
        const char* name;
        TFieldType type;
        int size;
    };
    // The 8 characters of caZobrDoba hold four places for hours, the separator and two digits of
    // minutes, 7 in all. The names must match those that CalcJizdyFields sets.
    const TCalc calcs[] = {
        {"caTamZpet", TFieldType::ftInteger, 0},   {"CaJmenoRidice", TFieldType::ftString, 30},
        {"CaNazevAuta", TFieldType::ftString, 20}, {"CaSpotreba", TFieldType::ftFloat, 0},
        {"caCenaPaliva", TFieldType::ftFloat, 0},  {"caCelkemNahrady", TFieldType::ftFloat, 0},
        {"caDobaCesty", TFieldType::ftFloat, 0},   {"caZobrDoba", TFieldType::ftString, 8},
    };
    for (const TCalc& c : calcs) {
        TField* added = taJizdy.AddCalcField(QString::fromLatin1(c.name), c.type, c.size);
        // The length is a fraction of a day, so two decimals would hide most of it: a quarter of
        // an hour is about 0.0104 and would show as 0.01.
        if (c.type == TFieldType::ftFloat && QLatin1String(c.name) != "caDobaCesty"_L1)
            added->SetDisplayFormat(u"#0.00"_s);
    }
    // A save goes through these rules in order: the checks before the unit, then the key and the
    // zeros just before the row is written, then the vehicle's totals after it. The later steps
    // share the trip's unit, so an exception raised there refuses the trip as well.
    data::Rules(taJizdy)
        .On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) { TripNewRecord(ds); })
        .On(data::TRecordEvent::BeforeInsert,
            [this](TDataSet&) {
                UnsavedJizdyDependencies().RaiseIfRefused();
                if (!LinkedToVehicles(taJizdy))
                    TRefusal(kRefusalUnsavedDependencies,
                             u"Nový záznam nelze pořídit bez výběru vozidla. Vyberte vozidlo v obsahu (Alt+B)."_s)
                        .Raise();
            })
        .On(data::TRecordEvent::BeforeEdit,
            [this](TDataSet& ds) {
                UnsavedJizdyDependencies().RaiseIfRefused();
                // Gives the first switch its starting point. For a stored round trip of 90 km,
                // switching the flag off must halve it to 45; with a leftover False the handler
                // would see no change and keep 90.
                m_tamZpetPrevious = ds.FieldByName(u"TamZpet"_s)->AsBoolean();
            })
        .On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { CalcJizdyFields(ds); })
        .On(data::TRecordEvent::AfterOpen,
            [this](TDataSet& ds) {
                // These four handlers form the cascades. They are set on every opening of the
                // table, and the recurring copies take them off for the time of one copy.
                ds.FieldByName(u"Vozidlo"_s)->OnChange = [this](TField& f) { TripVozidloChange(f); };
                ds.FieldByName(u"Cesta"_s)->OnChange = [this](TField& f) { TripCestaChange(f); };
                ds.FieldByName(u"Vzdalenost"_s)->OnChange = [this](TField& f) { TripVzdalenostChange(f); };
                ds.FieldByName(u"TamZpet"_s)->OnChange = [this](TField& f) { TripTamZpetChange(f); };
            })
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    // The source trip was checked once before the run, and a discrepancy dialog
                    // for each copy would hold the run up.
                    if (m_copyingTrips)
                        return;
                    UnsavedJizdyDependencies().RaiseIfRefused();
                    data::TCheckList errors, warnings;
                    // A null field checks the whole record, including the required vehicle.
                    CheckJizdy(errors, warnings, nullptr);
                    ShowBeforePost(kJizdyCaption, errors, warnings);
                })
        .Before(data::TSaveOp::Delete, [this](TDataSet&) { UnsavedJizdyDependencies().RaiseIfRefused(); })
        .InUnit(data::TUnitStep::BeforePost,
                [](TDataSet& ds) {
                    // The key is taken in the unit; a refused save gives it back.
                    TField* klic = ds.FieldByName(u"Klic"_s);
                    // An edited trip keeps the key it has; a new one, or a recurring copy, arrives
                    // here with Null.
                    if (klic->IsNull()) {
                        klic->SetValue(data::dmLsys->KeyGenNext(u"KJIZDY.DB"_s));
                        // After a rollback the field is Null again, so the next attempt draws a
                        // key anew. Saving again after the question about the vehicle's totals
                        // depends on this.
                        ds.SaveUnit()->OnRollback([klic] { klic->Clear(); });
                    }
                    // Done after the checks and just before the write, so the checks still see
                    // which values were left empty, while the stored row holds 0 and False in
                    // their place.
                    ZeroNullFields(ds);
                })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) { MoveVehicleTotals(ds, false); })
        .InUnit(data::TUnitStep::AfterDelete, [this](TDataSet& ds) { MoveVehicleTotals(ds, true); });
}

}  // namespace pelorn::office
