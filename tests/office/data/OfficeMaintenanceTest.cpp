// The office agenda's data phase of the maintenance on both engines: the
// vehicle log's chain and keys rebuilt in the order of date and departure,
// the totals of the vehicles and consumption types recounted, the record
// checks with their captions, the official forms' memo keys, and a cancel
// that still ends the batch work and restores the period check.
#include "office/data/OfficeTestSupport.h"

#include "admin/data/QGUdrzbaItem.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The data phase alone: "caption" for each step and "caption: line" for
// each of its warnings, errors and critical errors; a run is cancelled at
// the progress position CancelAt of the step CancelIn.
class TStepItem : public admin::TUdrzbaItem {
public:
    TStepItem() : TUdrzbaItem(u"Firma"_s)
    {
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList& warnings, const QStringList& errors,
                           const QStringList& critical, std::int64_t) {
            Steps << m_caption;
            for (const QStringList* list : {&warnings, &errors, &critical})
                for (const QString& line : *list)
                    Lines << m_caption + u": "_s + line;
        };
        OnStepProgress = [this](TUdrzbaItem&, const QString&, const QString&, int position) {
            return m_caption == CancelIn && position == CancelAt;
        };
    }
    QStringList Steps, Lines;
    QString CancelIn;
    int CancelAt = 0;

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    QString m_caption;
};

class OfficeMaintenance : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Insert(u"KAUTA.DB"_s, {u"Vozidlo"_s, u"Nazev"_s, u"PocStavKm"_s, u"KonStavTach"_s, u"CelkemUjeteKm"_s},
               {u"AU3"_s, u"Avia"_s, 1000, 5, 777});
        // Entered with readings that do not follow, keys out of date order.
        const QStringList fields{
            u"Vozidlo"_s,           u"Klic"_s, u"Datum"_s, u"CasOdjezdu"_s, u"PocStavTachometru"_s, u"Vzdalenost"_s,
            u"KonStavTachometru"_s, u"PHM"_s};
        Insert(u"KJIZDY.DB"_s, fields, {u"AU3"_s, 5, QDate(2008, 3, 2), QTime(8, 0), 0, 20, 5, 2.0});
        Insert(u"KJIZDY.DB"_s, fields, {u"AU3"_s, 3, QDate(2008, 3, 2), QTime(14, 0), 7, 30, 7, QVariant()});
        Insert(u"KJIZDY.DB"_s, fields, {u"AU3"_s, 9, QDate(2008, 3, 1), QTime(9, 0), 99, 10, 99, 1.5});
        Insert(u"KSPOTREB.DB"_s,
               {u"Spotreba"_s, u"Datum"_s, u"Klic"_s, u"PocStav"_s, u"KonStav"_s, u"Sazba"_s, u"Zaloha"_s},
               {u"E"_s, QDate(2008, 2, 1), 1, 100.0, 180.0, 2.0, 500.0});
        Insert(u"KSPOTREB.DB"_s,
               {u"Spotreba"_s, u"Datum"_s, u"Klic"_s, u"PocStav"_s, u"KonStav"_s, u"Sazba"_s, u"Zaloha"_s},
               {u"E"_s, QDate(2008, 5, 1), 2, 180.0, 150.0, 2.0, 0.0});
        Insert(u"KTSKP.DB"_s, {u"Klic"_s, u"Tskp"_s, u"PoznKlic"_s, u"PoznamkaKlic"_s}, {1, 14, 41, 42});
        Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {41, u"Text"_s});
        for (TFTable* t : {&K().taAuta, &K().taJizdy, &K().taSpotreby, &K().taTskp})
            t->Refresh();
    }
    // The trips of AU3 in key order: key, start, end.
    QList<QVariantList> Chain()
    {
        db::SqlBuilder q(u"select "_s);
        q.identList({u"Klic"_s, u"PocStavTachometru"_s, u"KonStavTachometru"_s, u"Datum"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"KJIZDY.DB"_s));
        q.where(db::SqlBuilder::equals({u"Vozidlo"_s}, {u"AU3"_s}));
        q.raw(u" order by "_s).ident(u"Klic"_s);
        QList<QVariantList> rows;
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            rows << QVariantList{st.value(0).toInt(), st.value(1).toInt(), st.value(2).toInt(), st.value(3).toDate()};
        return rows;
    }
    // A field of the row of a numeric key.
    QVariant ByKey(const QString& table, int klic, const QString& field)
    {
        return Scalar(u"select %1 from %2 where \"Klic\" = ?"_s.arg(db::quoteIdentifier(field),
                                                                    db::quoteIdentifier(m_shared->requireTable(table))),
                      {klic});
    }
    // Every row of the table in key order, its fields as text.
    QStringList Rows(const QString& table, const QStringList& key)
    {
        db::SqlBuilder q(u"select * from "_s);
        q.ident(m_shared->requireTable(table)).raw(u" order by "_s).identList(key);
        QStringList rows;
        db::Statement st = m_shared->prepare(q);
        while (st.next()) {
            QStringList fields;
            for (int i = 0; i < st.columnCount(); ++i)
                fields << st.columnName(i) + u'=' + (st.isNull(i) ? u"null"_s : st.value(i).toString());
            rows << fields.join(u' ');
        }
        return rows;
    }
    // The trips and vehicles as they stand.
    QStringList VehicleLog()
    {
        return Rows(u"KAUTA.DB"_s, {u"Vozidlo"_s}) + Rows(u"KJIZDY.DB"_s, {u"Vozidlo"_s, u"Klic"_s});
    }
    // The engine refuses every update of the table's rows of the vehicle.
    void RefuseUpdates(const QString& table, const QString& vehicle)
    {
        const QString ref = db::quoteIdentifier(m_shared->requireTable(table));
        if (Server()) {
            m_shared->exec(
                u"create or replace function pelorn_refuse_recount() returns trigger language plpgsql as "
                u"$$ begin raise exception 'odmítnuto'; end $$"_s);
            m_shared->exec(
                u"create trigger refuse_recount before update on %1 for each row when "
                u"(old.\"Vozidlo\" = '%2') execute function pelorn_refuse_recount()"_s.arg(ref, vehicle));
        } else {
            m_shared->exec(
                u"create trigger refuse_recount before update on %1 when old.\"Vozidlo\" = '%2' "
                u"begin select raise(abort, 'odmítnuto'); end"_s.arg(ref, vehicle));
        }
    }
    void AllowUpdates(const QString& table)
    {
        if (Server())
            m_shared->exec(
                u"drop trigger refuse_recount on %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(table))));
        else
            m_shared->exec(u"drop trigger refuse_recount"_s);
    }
    // A trip of AU1 that the recount moves, so that the first vehicle has
    // work that a failure or cancel later in the step must undo.
    void AddFirstVehicleTrip()
    {
        Insert(u"KJIZDY.DB"_s,
               {u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"CasOdjezdu"_s, u"PocStavTachometru"_s, u"Vzdalenost"_s,
                u"KonStavTachometru"_s, u"PHM"_s},
               {u"AU1"_s, 20, QDate(2008, 4, 1), QTime(7, 0), 1, 50, 2, 4.0});
    }
    const QStringList kSteps{u"Inicializace údržby kanceláře"_s,
                             u"Inicializace tabulek knihy spotřeby"_s,
                             u"Inicializace tabulek knihy jízd"_s,
                             u"Přepočet spotřeb"_s,
                             u"Přepočet knihy jízd"_s,
                             u"Tiskopisy"_s,
                             u"Ukončení údržby kanceláře"_s};
};
PELORN_DATA_BOTH_ENGINES(OfficeMaintenance);

// Without record checks: the recalculations only. Each trip starts where
// the one before it by date and departure ended, from the vehicle's first
// reading, and the keys follow that order above every earlier key.
TEST_P(OfficeMaintenance, RebuildsTheChainTotalsAndKeys)
{
    TStepItem item;
    K().MaintainData(&item);
    EXPECT_EQ(item.Steps, kSteps);
    EXPECT_TRUE(item.Lines.isEmpty()) << item.Lines.join(u'\n').toStdString();

    const QList<QVariantList> chain = Chain();
    ASSERT_EQ(chain.size(), 3);
    const QList<QVariantList> expected{
        {1000, 1010, QDate(2008, 3, 1)}, {1010, 1030, QDate(2008, 3, 2)}, {1030, 1060, QDate(2008, 3, 2)}};
    int previousKey = 9;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(chain[i][0].toInt(), previousKey);
        previousKey = chain[i][0].toInt();
        EXPECT_EQ(chain[i].mid(1), expected[i]);
    }
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU3"_s, u"KonStavTach"_s).toInt(), 1060);
    EXPECT_EQ(VehicleTotals(u"AU3"_s), QVariantList({60, 3.5, 0.0}));
    EXPECT_EQ(VehicleTotals(u"AU1"_s), QVariantList({0, 0.0, 0.0}));
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU1"_s, u"KonStavTach"_s).toInt(), 10000)
        << "a vehicle without trips starts again from its first reading";
    EXPECT_EQ(ByKey(u"KJIZDY.DB"_s, chain[2][0].toInt(), u"PHM"_s).toDouble(), 0.0);
    EXPECT_FALSE(ByKey(u"KJIZDY.DB"_s, chain[2][0].toInt(), u"PHM"_s).isNull());

    EXPECT_EQ(Stored(u"KTYPYSP.DB"_s, u"Spotreba"_s, u"E"_s, u"PoslStav"_s).toDouble(), 180.0);
    EXPECT_EQ(Stored(u"KTYPYSP.DB"_s, u"Spotreba"_s, u"E"_s, u"CelkemOdebrano"_s).toDouble(), 50.0);
    EXPECT_EQ(Stored(u"KTYPYSP.DB"_s, u"Spotreba"_s, u"E"_s, u"Celkem"_s).toDouble(), 100.0);
    EXPECT_EQ(Stored(u"KTYPYSP.DB"_s, u"Spotreba"_s, u"E"_s, u"CelkemZalohy"_s).toDouble(), 500.0);

    // The memo key without its text is cleared, the one with it stays.
    EXPECT_EQ(ByKey(u"KTSKP.DB"_s, 1, u"PoznKlic"_s).toInt(), 41);
    EXPECT_TRUE(ByKey(u"KTSKP.DB"_s, 1, u"PoznamkaKlic"_s).isNull());

    EXPECT_FALSE(K().taJizdy.InBatch());
    EXPECT_FALSE(K().taAuta.InBatch());
}

// With record checks the two check steps come after their recalculations,
// each message with the record's caption in front.
TEST_P(OfficeMaintenance, RecordChecksWithTheirCaptions)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"KJIZDY.DB"_s), {u"DatumPrij"_s},
                                          {QDate(2008, 2, 28)}, db::SqlBuilder::equals({u"Klic"_s}, {9})));
    TStepItem item;
    item.Options.CheckRecords = true;
    K().MaintainData(&item);
    QStringList steps = kSteps;
    steps.insert(4, u"Kontrola spotřeb"_s);
    steps.insert(6, u"Kontrola knihy jízd"_s);
    EXPECT_EQ(item.Steps, steps);
    EXPECT_EQ(item.Lines,
              (QStringList{u"Kontrola spotřeb: E 1.5.2008:Konečný stav měřidla je menší než počáteční stav. "
                           u"Zkontrolujte a upravte počáteční a koncový stav."_s,
                           u"Kontrola knihy jízd: Jízda vozidla: AU3 ze dne: 1.3.2008: Datum příjezdu je menší "
                           u"než datum odjezdu. Změňte datum příjezdu"_s}));
}

// A cancelled maintenance still ends with its finish step: the tables leave
// their batch work and the ledger's period check is as it was; the vehicle
// log's recount is one unit, so a cancel part-way undoes the vehicles
// recounted before it too.
TEST_P(OfficeMaintenance, CancelStillRunsTheFinishStep)
{
    AddFirstVehicleTrip();
    m_ledger->SetCheckPeriod(true);
    TStepItem item;
    item.CancelIn = u"Přepočet knihy jízd"_s;
    item.CancelAt = 2;
    QStringList before;
    item.OnStepBegin = [&, begin = item.OnStepBegin](admin::TUdrzbaItem& i, const QString& caption) {
        begin(i, caption);
        if (caption == item.CancelIn)
            before = VehicleLog();
    };
    K().MaintainData(&item);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(VehicleLog(), before);
    EXPECT_EQ(m_shared->transactionDepth(), 0);
    EXPECT_EQ(item.Steps.last(), u"Ukončení údržby kanceláře"_s);
    EXPECT_FALSE(item.Steps.contains(u"Tiskopisy"_s));
    EXPECT_TRUE(m_ledger->CheckPeriod());
    for (TFTable* t : {&K().taAuta, &K().taJizdy, &K().taSpotreby, &K().taTypySP, &K().taTskp})
        EXPECT_FALSE(t->InBatch()) << t->TableName().toStdString();
    // AU1 first, AU2 second: AU3's chain is not rebuilt.
    EXPECT_EQ(Chain().value(0).value(1).toInt(), 7);
}

// The engine refuses a write of the last vehicle part-way through the
// vehicle log's recount: the step reports the engine's error, and every
// trip and vehicle is as it was when the step began, also those of the
// vehicles recounted before; the maintenance still finishes.
TEST_P(OfficeMaintenance, AFailurePartWayLeavesTheVehicleLogAsItWas)
{
    AddFirstVehicleTrip();
    for (const QString& table : {u"KJIZDY.DB"_s, u"KAUTA.DB"_s}) {
        SCOPED_TRACE(table.toStdString());
        TStepItem item;
        QStringList before;
        // Armed when the step begins: the steps before it write the vehicles too.
        item.OnStepBegin = [&, begin = item.OnStepBegin](admin::TUdrzbaItem& i, const QString& caption) {
            begin(i, caption);
            if (caption == u"Přepočet knihy jízd"_s) {
                before = VehicleLog();
                RefuseUpdates(table, u"AU3"_s);
            }
        };
        K().MaintainData(&item);
        AllowUpdates(table);
        ASSERT_FALSE(before.isEmpty());
        EXPECT_EQ(VehicleLog(), before);
        EXPECT_EQ(m_shared->transactionDepth(), 0);
        ASSERT_EQ(item.Lines.size(), 1) << item.Lines.join(u'\n').toStdString();
        EXPECT_TRUE(item.Lines[0].startsWith(u"Přepočet knihy jízd: "_s)) << item.Lines[0].toStdString();
        EXPECT_GT(item.Lines[0].size(), qsizetype(u"Přepočet knihy jízd: "_s.size())) << "the engine's error";
        EXPECT_EQ(item.Steps.last(), u"Ukončení údržby kanceláře"_s);
        EXPECT_FALSE(K().taJizdy.InBatch());
    }
    // Without the refusal the same data recount.
    TStepItem item;
    K().MaintainData(&item);
    EXPECT_TRUE(item.Lines.isEmpty()) << item.Lines.join(u'\n').toStdString();
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU1"_s, u"KonStavTach"_s).toInt(), 10050);
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU3"_s, u"KonStavTach"_s).toInt(), 1060);
}

}  // namespace
}  // namespace pelorn::office::test
