// The office agenda's data phase of the maintenance: the vehicles' and the
// consumption types' totals rebuilt from their rows, the vehicle log's
// odometer chain and keys put in the order of date and departure, the
// record checks, and the official forms' memo keys.
#include "office/data/DataModK.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModLsys.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <functional>
#include <map>

namespace pelorn::office {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kInitCaption = u"Inicializace údržby kanceláře"_s;
const QString kResetSpotrebyCaption = u"Inicializace tabulek knihy spotřeby"_s;
const QString kResetJizdyCaption = u"Inicializace tabulek knihy jízd"_s;
const QString kRecalcSpotrebyCaption = u"Přepočet spotřeb"_s;
const QString kCheckSpotrebyCaption = u"Kontrola spotřeb"_s;
const QString kRecalcJizdyCaption = u"Přepočet knihy jízd"_s;
const QString kCheckJizdyCaption = u"Kontrola knihy jízd"_s;
const QString kTskpCaption = u"Tiskopisy"_s;
const QString kFinishCaption = u"Ukončení údržby kanceláře"_s;

// One step of the protocol: begun when made, ended when it goes; an
// exception of its work ends it with its message among the critical errors.
class TOfficeStep {
public:
    // BeginStep gets the three list pointers while they are still null from their member
    // initialisers, so each later use tests its pointer before writing through it.
    TOfficeStep(admin::TUdrzbaItem* item, const QString& caption) : m_item(item)
    {
        admin::BeginStep(item, caption, m_warnings, m_errors, m_critical);
    }
    // A copy would end the same step a second time from its own destructor, so copying is ruled
    // out.
    TOfficeStep(const TOfficeStep&) = delete;
    TOfficeStep& operator=(const TOfficeStep&) = delete;
    ~TOfficeStep() { admin::EndStep(m_item); }
    // An exception derived from std::exception stops here, so the caller goes on to its next step.
    // Locals of the work, such as an open transaction, are destroyed before the message is added.
    void Run(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const std::exception& e) {
            if (m_critical)
                m_critical->append(admin::OneLine(admin::FailureText(e)));
        }
    }
    // The record's messages with its caption in front.
    void AddRecordMessages(const QString& caption, const data::TCheckList& errors, const data::TCheckList& warnings)
    {
        for (const QString& line : errors.Lines)
            if (m_errors)
                m_errors->append(caption + line);
        for (const QString& line : warnings.Lines)
            if (m_warnings)
                m_warnings->append(caption + line);
    }

private:
    admin::TUdrzbaItem* m_item;
    QStringList* m_warnings = nullptr;
    QStringList* m_errors = nullptr;
    QStringList* m_critical = nullptr;
};

double ZeroIfNull(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The codes of a register in its key order.
QStringList Codes(db::Database& db, const QString& table, const QString& key)
{
    // The codes are read to the end and the statement is gone before the caller starts writing, so
    // the callers' updates do not run under this open reading.
    SqlBuilder q(u"select "_s);
    q.ident(key).raw(u" from "_s).ident(db.requireTable(table)).raw(u" order by "_s).ident(key);
    QStringList codes;
    db::Statement st = db.prepare(q);
    while (st.next())
        codes << st.text(0);
    return codes;
}

// Null numbers and booleans of a table's rows as 0 and False.
void ZeroNullColumns(db::Database& db, const QString& table, const QStringList& numbers, const QStringList& flags,
                     const SqlBuilder& where)
{
    // For numbers {Sazba} and flags {Soukrome} this builds: update T set Sazba = coalesce(Sazba,
    // 0), Soukrome = coalesce(Soukrome, False) where (condition) and (Sazba is null or Soukrome is
    // null). At least one column must be given, or the set part and the closing bracket would be
    // empty.
    SqlBuilder q(u"update "_s);
    q.ident(db.requireTable(table)).raw(u" set "_s);
    bool first = true;
    // The loop takes the numbers first and then the flags. Membership in flags alone decides
    // between False and 0, so a name must not stand in both lists.
    for (const QString& name : numbers + flags) {
        if (!first)
            q.raw(u", "_s);
        first = false;
        q.ident(name)
            .raw(u" = coalesce("_s)
            .ident(name)
            .raw(u", "_s)
            .value(flags.contains(name) ? QVariant(false) : QVariant(0));
        q.raw(u")"_s);
    }
    // Only the rows that hold a null are written again.
    q.where(where);
    // An empty condition has written no where, so this line supplies it. The brackets keep the
    // or-chain below the caller's condition; without them a null in another vehicle's or type's
    // row would match too.
    q.raw(where.isEmpty() ? u" where ("_s : u" and ("_s);
    // One index runs over both lists. With the 8 trip numbers and 3 trip flags, i = 7 is the last
    // number and i = 8 is flags.at(0).
    for (qsizetype i = 0; i < numbers.size() + flags.size(); ++i) {
        if (i > 0)
            q.raw(u" or "_s);
        q.ident(i < numbers.size() ? numbers.at(i) : flags.at(i - numbers.size())).raw(u" is null"_s);
    }
    q.raw(u")"_s);
    db.exec(q);
}

// These lists are put into the SQL as column names, so each entry must be a column of its table.
// Vzdalenost, PHM and PlacenoPHM are also the three that RecalcJizdy adds up.
const QStringList kTripNumbers{u"Vzdalenost"_s, u"PHM"_s,        u"PlacenoPHM"_s, u"Naklady"_s,
                               u"Stravne"_s,    u"NakladyPHM"_s, u"NahradyKm"_s,  u"ZustatekPHMl"_s};
const QStringList kTripFlags{u"Soukrome"_s, u"TamZpet"_s, u"Prives"_s};
// PocStavKm is the reading the odometer chain starts from. The vehicle's flag Soukrome is not
// listed here; RecalcJizdy passes it separately.
const QStringList kVehicleNumbers{u"ObjemNadrze"_s, u"PocStavNadrze"_s, u"PrumSpotreba"_s, u"SpotrebaSkut"_s,
                                  u"Sazba"_s,       u"VymenaOleje"_s,   u"Kontrola"_s,     u"PocStavKm"_s,
                                  u"Napravy"_s,     u"Tuny"_s};
const QStringList kRecordNumbers{u"PocStav"_s, u"KonStav"_s,      u"PocStavSnizena"_s, u"KonStavSnizena"_s,
                                 u"Sazba"_s,   u"SazbaSnizena"_s, u"Pausal"_s,         u"Zaloha"_s};
const QStringList kTypeNumbers{u"Sazba"_s, u"SazbaSnizena"_s, u"Pausal"_s, u"Zaloha"_s};

// Every row of the table, its master link undone for the walk: the
// record's checks, each message with the record's caption in front.
void CheckEveryRecord(
    admin::TUdrzbaItem* item, TFTable& t, const QString& caption, const QString& codeField,
    const std::function<QString(TFTable&, const QString&, data::TCheckList&, data::TCheckList&)>& check)
{
    TOfficeStep step(item, caption);
    step.Run([&] {
        // With the link in place the walk would see just the rows of the current master record.
        // Source and fields are kept first so that both can be put back.
        dataset::TDataSource* master = t.MasterSource();
        const QString masterFields = t.MasterFields();
        t.SetMasterSource(nullptr);
        // Its destructor puts the link back on each way out of the work: the end of the walk, a
        // cancel's return or an exception from a check.
        struct TRestore {
            TFTable& t;
            dataset::TDataSource* master;
            QString fields;
            ~TRestore()
            {
                t.SetMasterFields(fields);
                t.SetMasterSource(master);
            }
        } restore{t, master, masterFields};
        admin::StartStepProgress(item, caption, QString(), t.RecordCount());
        for (t.First(); !t.Eof(); t.Next()) {
            const QString code = t.FieldByName(codeField)->AsString();
            // True from StepProgress means the user's cancel; the messages gathered so far stay in
            // the protocol.
            if (admin::StepProgress(item, caption, code))
                return;
            // Fresh lists for each row, so one record's messages are not repeated under the next
            // record's caption.
            data::TCheckList errors, warnings;
            // The callback finds the table standing on the row to check. It fills the two lists
            // and returns the caption, which is put before each line as it is, so the caption
            // brings its own separator.
            const QString recordCaption = check(t, code, errors, warnings);
            step.AddRecordMessages(recordCaption, errors, warnings);
        }
    });
}

}  // namespace

// The current item may be null, which MaintainData takes as nothing to do.
void TdmK::RunMaintenance() { MaintainData(admin::CurrentUdrzbaItem()); }

void TdmK::MaintainData(admin::TUdrzbaItem* item)
{
    if (!item || !IsFirmaOpen())
        return;
    // Declared before the finish object, which holds a reference to it and is destroyed first, so
    // the list is still alive when the finish step walks it.
    std::vector<TFTable*> batch;
    // Read before the init step switches it off, since this is the value the finish step restores.
    const bool checkPeriod = m_ledger.CheckPeriod();
    {
        TOfficeStep step(item, kInitCaption);
        admin::StartStepProgress(item, kInitCaption, QString(), 1);
        step.Run([&] {
            if (data::dmLsys)
                data::dmLsys->taKlice.Open();
            // Only tables that are open and whose OpenForBatch returned true are noted, so the
            // finish step calls CloseForBatch on just these. If one of them throws, those already
            // noted are still closed at the end.
            for (TFTable* t : {&taTypySP, &taSpotreby, &taJizdy, &taTskp, &taAuta})
                if (t->Active() && t->OpenForBatch(true))
                    batch.push_back(t);
            m_ledger.SetCheckPeriod(false);
        });
        admin::StepProgress(item, kInitCaption, QString());
    }
    // The finish step runs on every path.
    struct TFinish {
        // The module, the item and the batch are held by reference or pointer and must outlive
        // this object; the period setting is a copy of the value saved at the start.
        TdmK& module;
        admin::TUdrzbaItem* item;
        std::vector<TFTable*>& batch;
        bool checkPeriod;
        ~TFinish()
        {
            TOfficeStep step(item, kFinishCaption);
            admin::StartStepProgress(item, kFinishCaption, QString(), 1);
            // Running the work through the step also keeps its exceptions inside the destructor,
            // where one that escaped would end the program.
            step.Run([this] {
                for (TFTable* t : batch)
                    t->CloseForBatch();
                // Totals, odometer readings and keys were written by SQL directly, past these
                // datasets, so the open ones are read again. This comes after the batch is closed.
                for (TFTable* t :
                     {&module.taAuta, &module.taJizdy, &module.taTypySP, &module.taSpotreby, &module.taTskp})
                    if (t->Active())
                        t->Refresh();
            });
            // Outside the guarded work, so the period check returns to its former setting even
            // when closing or refreshing a table failed.
            module.m_ledger.SetCheckPeriod(checkPeriod);
            admin::StepProgress(item, kFinishCaption, QString());
        }
    } finish{*this, item, batch, checkPeriod};
    // The checks come after the recalculation of the same records, so they judge the rebuilt
    // values. Whether to go on is asked again before each phase, since a cancel may have come in
    // the one before.
    const bool checks = item->Options.CheckRecords;
    if (admin::CanContinueDataSteps(item))
        ResetOfficeTotals(item);
    if (admin::CanContinueDataSteps(item)) {
        RecalcSpotreby(item);
        if (checks && admin::CanContinueDataSteps(item))
            CheckSpotrebyRecords(item);
    }
    if (admin::CanContinueDataSteps(item)) {
        RecalcJizdy(item);
        if (checks && admin::CanContinueDataSteps(item))
            CheckJizdyRecords(item);
    }
    if (admin::CanContinueDataSteps(item))
        MaintainTskpMemoKeys(item);
}

void TdmK::ResetOfficeTotals(admin::TUdrzbaItem* item)
{
    db::Database& db = SharedDb();
    {
        // The inner block ends this step before the step for the vehicles begins; in one scope the
        // first would stay open until the method returned.
        TOfficeStep step(item, kResetSpotrebyCaption);
        step.Run([&] {
            admin::StartStepProgress(item, kResetSpotrebyCaption, QString(), 1);
            auto tx = db.begin();
            // No condition is given, so all types are set to zero, and this is committed on its
            // own. A type that RecalcSpotreby does not reach after a cancel or failure keeps these
            // zeros until a later run.
            db.exec(SqlBuilder::update(db.requireTable(taTypySP.TableName()),
                                       {u"CelkemZalohy"_s, u"Celkem"_s, u"CelkemSnizena"_s, u"CelkemOdebrano"_s,
                                        u"CelkemOdebranoSniz"_s, u"PoslStav"_s, u"PoslStavSniz"_s},
                                       {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
            tx.commit();
            admin::StepProgress(item, kResetSpotrebyCaption, QString());
        });
    }
    TOfficeStep step(item, kResetJizdyCaption);
    step.Run([&] {
        admin::StartStepProgress(item, kResetJizdyCaption, QString(), 1);
        const QString table = db.requireTable(taAuta.TableName());
        SqlBuilder q(u"update "_s);
        // A vehicle's closing reading starts out as its opening one, not as 0: PocStavKm 12000
        // gives KonStavTach 12000, and a null gives 0. That is the right reading for a vehicle
        // without trips.
        q.ident(table).raw(u" set "_s).ident(u"KonStavTach"_s).raw(u" = coalesce("_s).ident(u"PocStavKm"_s);
        q.raw(u", 0), "_s).ident(u"Celkem"_s).raw(u" = "_s).value(0.0).raw(u", "_s).ident(u"CelkemUjeteKm"_s);
        q.raw(u" = "_s).value(0).raw(u", "_s).ident(u"CelkemCerpano"_s).raw(u" = "_s).value(0.0);
        auto tx = db.begin();
        db.exec(q);
        tx.commit();
        admin::StepProgress(item, kResetJizdyCaption, QString());
    });
}

void TdmK::RecalcSpotreby(admin::TUdrzbaItem* item)
{
    TOfficeStep step(item, kRecalcSpotrebyCaption);
    step.Run([&] {
        db::Database& db = SharedDb();
        const QStringList types = Codes(db, taTypySP.TableName(), u"Spotreba"_s);
        admin::StartStepProgress(item, kRecalcSpotrebyCaption, QString(), int(types.size()));
        for (const QString& code : types) {
            // The cancel is asked for between transactions, so types already committed keep their
            // new totals and the rest wait for another run.
            if (admin::StepProgress(item, kRecalcSpotrebyCaption, code))
                return;
            const SqlBuilder ofType = SqlBuilder::equals({u"Spotreba"_s}, {code});
            // The type and its records: all of it or none of it.
            auto tx = db.begin();
            // The records' nulls become 0 before SumSpotrebaRecords adds them up, and both stand
            // in the same transaction as the type's update below.
            ZeroNullColumns(db, taSpotreby.TableName(), kRecordNumbers, {}, ofType);
            const TSpotrebaSums sums = SumSpotrebaRecords(code);
            const QString typeTable = db.requireTable(taTypySP.TableName());
            ZeroNullColumns(db, taTypySP.TableName(), kTypeNumbers, {}, ofType);
            // The two last readings are taken from the sums' MaxKonStav and MaxKonStavSniz, not
            // from the record read last. The condition keeps the update to this one type.
            db.exec(SqlBuilder::update(typeTable,
                                       {u"PoslStav"_s, u"PoslStavSniz"_s, u"CelkemZalohy"_s, u"Celkem"_s,
                                        u"CelkemSnizena"_s, u"CelkemOdebrano"_s, u"CelkemOdebranoSniz"_s},
                                       {sums.MaxKonStav, sums.MaxKonStavSniz, sums.Zalohy, sums.Celkem, sums.Snizena,
                                        sums.Odebrano, sums.OdebranoSniz},
                                       ofType));
            tx.commit();
        }
    });
}

void TdmK::CheckSpotrebyRecords(admin::TUdrzbaItem* item)
{
    // Only errors are gathered here; the warnings list is left unnamed and stays empty.
    CheckEveryRecord(item, taSpotreby, kCheckSpotrebyCaption, u"Spotreba"_s,
                     [this](TFTable& t, const QString& code, data::TCheckList& errors, data::TCheckList&) {
                         CheckSpotrebyErrors(errors, nullptr);
                         return code + u' ' + CzechDateText(t.FieldByName(u"Datum"_s)->AsDate()) + u':';
                     });
}

void TdmK::RecalcJizdy(admin::TUdrzbaItem* item)
{
    TOfficeStep step(item, kRecalcJizdyCaption);
    step.Run([&] {
        db::Database& db = SharedDb();
        // The generator stands above every stored key, so a renumbered key
        // never meets a key still to be renumbered.
        if (data::dmLsys)
            data::dmLsys->SyncKeyGenerator(&taJizdy);
        // What the chain needs of a trip, held in memory so that the rows can be rewritten after
        // the reading is closed. klic is the old key, by which the update finds the row.
        struct TTrip {
            int klic;
            QDate datum;
            int vzdalenost;
            double phm, placeno;
        };
        // One ordered reading of every trip.
        std::map<QString, std::vector<TTrip>> trips;
        {
            // The old key comes last in the order, so two trips with the same date and departure
            // keep their sequence, and another run arrives at the same order again.
            SqlBuilder q(u"select "_s);
            q.identList({u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"Vzdalenost"_s, u"PHM"_s, u"PlacenoPHM"_s})
                .raw(u" from "_s)
                .ident(db.requireTable(taJizdy.TableName()))
                .raw(u" order by "_s)
                .identList({u"Vozidlo"_s, u"Datum"_s, u"CasOdjezdu"_s, u"Klic"_s});
            db::Statement st = db.prepare(q);
            // The rows' nulls have not been turned into 0 yet, so they are replaced while reading.
            // A trip with no distance then leaves the odometer reading where it was.
            while (st.next())
                trips[st.text(0)].push_back({int(st.integer(1)), st.value(2).toDate(),
                                             st.isNull(3) ? 0 : int(st.integer(3)), ZeroIfNull(st.value(4)),
                                             ZeroIfNull(st.value(5))});
        }
        const QString tripTable = db.requireTable(taJizdy.TableName());
        const QString vehicleTable = db.requireTable(taAuta.TableName());
        // The loop below goes by this register, not by the trips' codes. A trip whose vehicle is
        // not in it would be counted for the key block but keep its old key and readings.
        const QStringList vehicles = Codes(db, taAuta.TableName(), u"Vozidlo"_s);
        // One statement for every trip, run again with each trip's values
        // (on a server sent without waiting; the vehicle's update waits).
        SqlBuilder renumber(u"update "_s);
        // The five places are bound by position: opening reading, closing reading, new key,
        // vehicle, old key. Changing the order here means changing bindAll in the loop too.
        renumber.ident(tripTable).raw(u" set "_s).ident(u"PocStavTachometru"_s).raw(u" = ?, "_s);
        renumber.ident(u"KonStavTachometru"_s).raw(u" = ?, "_s).ident(u"Klic"_s).raw(u" = ? where "_s);
        renumber.ident(u"Vozidlo"_s).raw(u" = ? and "_s).ident(u"Klic"_s).raw(u" = ?"_s);
        db::Statement renumberTrip = db.prepare(renumber.sql());
        // The new keys of every trip taken in one block, in date order
        // vehicle after vehicle.
        int tripCount = 0;
        for (const auto& [code, list] : trips)
            tripCount += int(list.size());
        // The call gives the first key of the block and the loop counts up from it: with three
        // trips and a first key of 501 they get 501, 502 and 503. With no trips no block is taken.
        int key = tripCount == 0 ? 0 : data::dmLsys->KeyGenBlock(u"KJIZDY.DB"_s, tripCount);
        // Every vehicle's chain, totals and keys: one unit, so a failure or
        // a cancel part-way leaves every trip and vehicle as it was.
        auto tx = db.begin();
        admin::StartStepProgress(item, kRecalcJizdyCaption, QString(), int(vehicles.size()));
        for (const QString& code : vehicles) {
            if (admin::StepProgress(item, kRecalcJizdyCaption, code))
                return;
            const SqlBuilder ofVehicle = SqlBuilder::equals({u"Vozidlo"_s}, {code});
            // Indexing the map adds an empty list for a vehicle without trips. The inner loop is
            // then skipped, and the vehicle gets its opening reading and zero totals.
            const std::vector<TTrip>& list = trips[code];
            // The nulls go first, so that PocStavKm is a number when it is looked up as the start
            // of the chain.
            ZeroNullColumns(db, taAuta.TableName(), kVehicleNumbers, {u"Soukrome"_s}, ofVehicle);
            ZeroNullColumns(db, taJizdy.TableName(), kTripNumbers, kTripFlags, ofVehicle);
            const int start = LookupValue(taAuta.TableName(), u"Vozidlo"_s, code, u"PocStavKm"_s).toInt();
            int reading = start, km = 0;
            double fuel = 0, paid = 0;
            for (const TTrip& trip : list) {
                // Each trip opens where the one before it closed. From a start of 12000, distances
                // of 30 and 45 give 12000 to 12030 and 12030 to 12075. Readings previously stored
                // in the trip are not used.
                const int end = reading + trip.vzdalenost;
                renumberTrip.bindAll({reading, end, key++, code, trip.klic});
                renumberTrip.queue();
                reading = end;
                // The chain runs through all trips, but the totals take only those in the followed
                // period. If just the second trip of 45 above falls into it, km is 45 while the
                // closing reading is still 12075.
                if (m_ledger.IsInSledovaneObdobi(trip.datum)) {
                    km += trip.vzdalenost;
                    fuel += trip.phm;
                    paid += trip.placeno;
                }
            }
            db.exec(SqlBuilder::update(vehicleTable,
                                       {u"KonStavTach"_s, u"CelkemUjeteKm"_s, u"CelkemCerpano"_s, u"Celkem"_s},
                                       {reading, km, fuel, paid}, ofVehicle));
        }
        tx.commit();
    });
}

void TdmK::CheckJizdyRecords(admin::TUdrzbaItem* item)
{
    // Unlike the consumption check, this one hands over both lists, so a trip can bring warnings
    // as well as errors.
    CheckEveryRecord(item, taJizdy, kCheckJizdyCaption, u"Vozidlo"_s,
                     [this](TFTable& t, const QString& code, data::TCheckList& errors, data::TCheckList& warnings) {
                         CheckJizdy(errors, warnings, nullptr);
                         return u"Jízda vozidla: "_s + code + u" ze dne: "_s +
                                CzechDateText(t.FieldByName(u"Datum"_s)->AsDate()) + u": "_s;
                     });
}

void TdmK::MaintainTskpMemoKeys(admin::TUdrzbaItem* item)
{
    TOfficeStep step(item, kTskpCaption);
    step.Run([&] {
        db::Database& db = SharedDb();
        // The memo table has its own database handle, so its keys are looked up by separate
        // queries and not by a join. When it is missing or closed the step ends without a change,
        // as no key could be shown to be dangling.
        db::Database* memoDb = data::dmLsys ? data::dmLsys->taMemo.Database() : nullptr;
        if (!memoDb || !memoDb->isOpen())
            return;
        const QString memo = memoDb->requireTable(data::dmLsys->taMemo.TableName());
        const QString forms = db.requireTable(taTskp.TableName());
        // All forms are read before the first update, which also gives the progress its total.
        std::vector<std::tuple<int, QVariant, QVariant>> rows;
        {
            SqlBuilder q(u"select "_s);
            q.identList({u"Klic"_s, u"PoznKlic"_s, u"PoznamkaKlic"_s}).raw(u" from "_s).ident(forms);
            q.raw(u" order by "_s).ident(u"Klic"_s);
            db::Statement st = db.prepare(q);
            while (st.next())
                rows.emplace_back(int(st.integer(0)), st.value(1), st.value(2));
        }
        admin::StartStepProgress(item, kTskpCaption, QString(), int(rows.size()));
        const auto exists = [&](const QVariant& key) {
            SqlBuilder q(u"select count(*) from "_s);
            q.ident(memo).where(SqlBuilder::equals({u"Klic"_s}, {key.toInt()}));
            return memoDb->scalar(q).toInt() > 0;
        };
        for (const auto& [klic, poznKlic, poznamkaKlic] : rows) {
            if (admin::StepProgress(item, kTskpCaption, QString::number(klic)))
                return;
            QStringList cleared;
            // Null and 0 both count as no memo and are left as they are. Only a key that is set
            // and has no row in the memo table is marked for clearing.
            for (const auto& [name, key] : {std::pair{u"PoznKlic"_s, poznKlic}, {u"PoznamkaKlic"_s, poznamkaKlic}})
                if (!key.isNull() && key.toInt() != 0 && !exists(key))
                    cleared << name;
            if (cleared.isEmpty())
                continue;
            // One null for each marked column. For a form with PoznKlic 15 missing among the memos
            // and PoznamkaKlic 0, only PoznKlic is written as null and the 0 stays.
            QVariantList values;
            for (qsizetype i = 0; i < cleared.size(); ++i)
                values << QVariant();
            // Each form is committed by itself, so a cancel or failure later keeps the forms
            // already put right.
            auto tx = db.begin();
            db.exec(SqlBuilder::update(forms, cleared, values, SqlBuilder::equals({u"Klic"_s}, {klic})));
            tx.commit();
        }
    });
}

}  // namespace pelorn::office
