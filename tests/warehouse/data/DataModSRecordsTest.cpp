/*
 * Runs the warehouse module's record writers and readers against a small prepared company, once on
 * each database engine. The recurring pattern is to take the stored row as text, call the module,
 * take the row again and compare field by field, so that an unintended change shows up as well as
 * a missing one. Writers answer true or false and put their message in an error string; readers
 * fill a record and answer false for an unknown key. The module works on the same shared database
 * object that the tests query and open transactions on, which is what lets a test wrap its writes
 * in a unit of work. Expected values such as quantity 10 for item A1 come from the fixture's
 * starting data, so changing that data means changing the expectations here.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using pelorn::warehouse::test::WarehouseTest;

namespace {

class SklRecords : public WarehouseTest {
protected:
    // The warehouse is fixed at 00001, so only items of that warehouse can be compared through
    // this helper. Each entry of the result has the form name=value.
    QStringList CenikRow(const QString& polozka)
    {
        return Row(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, polozka});
    }
    // The fields whose values differ between two rows, in lower case (the
    // server names columns so).
    static QStringList Changed(const QStringList& before, const QStringList& after)
    {
        QStringList changed;
        // The loop stops at the end of the shorter list, so an empty row compares as unchanged. A
        // test that expects no change should therefore also know that the row exists.
        for (int i = 0; i < before.size() && i < after.size(); ++i)
            if (before.at(i) != after.at(i))
                changed << before.at(i).section(u'=', 0, 0).toLower();
        // The names come out in the order of the row's columns, and callers compare them with
        // exact lists, so that order matters. For example, Nazev=Šroub against Nazev=Šroub M8
        // yields nazev. Only the text before the first equals sign is taken, so a value may
        // contain one itself.
        return changed;
    }
    bool NewPohyb(const QString& cislo, int klicPol, QString& error)
    {
        // No Klic is supplied: the writer has to give the new movement its key. The first of the
        // two flags asks for a new record, so a second call with the same document and item number
        // would be refused instead of overwriting.
        return m_sklad->WritePohybyRecord(u"SP"_s, cislo, u"SO"_s, klicPol,
                                          {{u"Sklad"_s, u"00001"_s},
                                           {u"PolozkaSkladu"_s, u"A1"_s},
                                           {u"Mnozstvi"_s, 2.0},
                                           {u"AditMnozstvi"_s, 2.0},
                                           {u"SmerToku"_s, 1},
                                           {u"TypPohybu"_s, u"PRIJ"_s}},
                                          true, false, error);
    }
};
PELORN_DATA_BOTH_ENGINES(SklRecords);

// The two refusals are compared letter for letter with what the writers return, so a change of
// wording in the module has to be repeated here.
const QString kExists = u"Nelze vytvořit nový záznam, záznam již existuje"_s;
const QString kMissing = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;

}  // namespace

TEST_P(SklRecords, FlaggedWriteChangesOnlyItsFieldsAndTheStamps)
{
    const QStringList before = CenikRow(u"A1"_s);
    ASSERT_FALSE(before.isEmpty());
    // The text put in beforehand shows that a successful write clears the message and does not
    // merely leave it alone.
    QString error = u"stale"_s;
    // The caller's UID is not what is stored: the logged-on user is.
    ASSERT_TRUE(m_sklad->WriteCenikRecord(u"00001"_s, u"A1"_s, {{u"Nazev"_s, u"Šroub M8"_s}, {u"UID"_s, 99}}, false,
                                          false, error))
        << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const QStringList after = CenikRow(u"A1"_s);
    // Zmeneno and UID are the stamps a write adds by itself. The list is exact, so a writer that
    // also saved some other field with a new value would fail here.
    EXPECT_EQ(Changed(before, after), (QStringList{u"nazev"_s, u"zmeneno"_s, u"uid"_s}));
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"UID"_s, {u"PolozkaSkladu"_s}, {u"A1"_s}).toInt(), data::CurrentUser->ID());
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Nazev"_s, {u"PolozkaSkladu"_s}, {u"A1"_s}).toString(), u"Šroub M8"_s);

    // The stock wrapper writes its quantity and, only when asked, Prepocet.
    const QStringList beforeStock = CenikRow(u"B'2"_s);
    // The fifth argument decides about Prepocet. With false the field must stay out of the changed
    // list; the next call repeats the same quantity with true, and then the stored flag must read
    // true.
    ASSERT_TRUE(m_sklad->SetCenikMnozstvi(u"00001"_s, u"B'2"_s, true, 7.5, false, error, false)) << error.toStdString();
    EXPECT_EQ(Changed(beforeStock, CenikRow(u"B'2"_s)), (QStringList{u"mnozstvi"_s, u"zmeneno"_s, u"uid"_s}));
    ASSERT_TRUE(m_sklad->SetCenikMnozstvi(u"00001"_s, u"B'2"_s, true, 7.5, true, error, false));
    EXPECT_TRUE(Value(u"SCENIK.DB"_s, u"Prepocet"_s, {u"PolozkaSkladu"_s}, {u"B'2"_s}).toBool());

    // A movement's stock update writes its sixteen values and no other.
    TdmSSklad::TCenikStockUpdate stock;
    // Only four members are filled in, yet prodejnicena is expected among the changed fields
    // further down. The update writes its untouched members too, so their defaults replace the
    // stored values and a caller must fill in every value it wants to keep.
    stock.Mnozstvi = 12.0;
    stock.SkladovaCena = 40.5;
    stock.Dodavatel = u"P1"_s;
    stock.DatPosPohybu = QDate(2008, 4, 1);
    const QStringList beforeUpdate = CenikRow(u"A1"_s);
    ASSERT_TRUE(m_sklad->WriteCenikStockUpdate(u"00001"_s, u"A1"_s, stock, error, false)) << error.toStdString();
    // The sixteen values of the update come first, followed by the two stamps. This is an upper
    // limit and not an exact list, because a value written equal to the stored one does not show
    // as changed.
    const QStringList allowed = {u"prepocet"_s,      u"mnozstvi"_s,     u"skladovacena"_s,    u"nakupnicena"_s,
                                 u"prodejnicena"_s,  u"cenad1"_s,       u"cenad2"_s,          u"cenad3"_s,
                                 u"cenad4"_s,        u"dodavatel"_s,    u"nazevdodavatele"_s, u"datposnakupu"_s,
                                 u"datposprodeje"_s, u"datpospohybu"_s, u"posnakcena"_s,      u"posprodcena"_s,
                                 u"zmeneno"_s,       u"uid"_s};
    const QStringList changed = Changed(beforeUpdate, CenikRow(u"A1"_s));
    for (const QString& field : changed)
        EXPECT_TRUE(allowed.contains(field)) << field.toStdString();
    // These fields must differ, which proves that the update reached the row; the loop above would
    // also pass if nothing had been written.
    for (const QString& field :
         {u"mnozstvi"_s, u"skladovacena"_s, u"dodavatel"_s, u"datpospohybu"_s, u"prodejnicena"_s})
        EXPECT_TRUE(changed.contains(field)) << field.toStdString();

    // Only the next item number of the warehouse.
    const QStringList sklad = Row(u"SSKLADY.DB"_s, {u"Sklad"_s}, {u"00001"_s});
    // This writer takes the error string before its two flags, while the price-list, movement and
    // reservation writers take it after them. The flags keep the same order: new record first,
    // then the other.
    ASSERT_TRUE(m_sklad->WriteSkladRecord(u"00001"_s, {{u"PristiCislo"_s, u"2"_s}}, error, false, false));
    EXPECT_EQ(Changed(sklad, Row(u"SSKLADY.DB"_s, {u"Sklad"_s}, {u"00001"_s})),
              (QStringList{u"pristicislo"_s, u"zmeneno"_s, u"uid"_s}));
}

TEST_P(SklRecords, ExistingNewKeyAndMissingKeyChangeNothing)
{
    // The message is held as a pointer to one of the constants at the top, which outlive every
    // case.
    struct Case {
        const char* what;
        std::function<bool(QString&)> write;
        const QString* message;
    };
    // Building the table runs none of the writes. They happen in the loop below, after the rows
    // and counts have been recorded.
    const Case cases[] = {
        {"new warehouse of an existing code",
         [&](QString& e) {
             return m_sklad->WriteSkladRecord(u"00001"_s, {{u"Nazev"_s, u"X"_s}}, e, true, false);
         },
         &kExists},
        {"change of a missing warehouse",
         [&](QString& e) {
             return m_sklad->WriteSkladRecord(u"00009"_s, {{u"Nazev"_s, u"X"_s}}, e, false, false);
         },
         &kMissing},
        {"new price-list item of an existing number",
         [&](QString& e) {
             return m_sklad->WriteCenikRecord(u"00001"_s, u"A1"_s, {{u"Nazev"_s, u"X"_s}}, true, false, e);
         },
         &kExists},
        {"change of a missing item",
         [&](QString& e) {
             return m_sklad->WriteCenikRecord(u"00001"_s, u"NIC"_s, {{u"Nazev"_s, u"X"_s}}, false, false, e);
         },
         &kMissing},
        {"change of a missing movement",
         [&](QString& e) {
             return m_sklad->WritePohybyRecord(u"SP"_s, u"1"_s, u"SO"_s, 1, {{u"Mnozstvi"_s, 1.0}}, false, false, e);
         },
         &kMissing},
        {"change of a missing reservation",
         [&](QString& e) {
             return m_sklad->WriteCenikRRecord(u"SP"_s, u"1"_s, u"O"_s, 1, {{u"Mnozstvi"_s, 1.0}}, false, false, e);
         },
         &kMissing},
    };
    const QStringList sklady = Row(u"SSKLADY.DB"_s, {u"Sklad"_s}, {u"00001"_s});
    const QStringList item = CenikRow(u"A1"_s);
    // The order of the counts is warehouses, price list, movements, reservations, and the checks
    // at the end index them in that order.
    const int counts[] = {CountRows(u"SSKLADY.DB"_s), CountRows(u"SCENIK.DB"_s), CountRows(u"SPOHYBY.DB"_s),
                          CountRows(u"SREZERV.DB"_s)};
    for (const Case& c : cases) {
        // A fresh string for each case keeps the message of one refusal from satisfying the check
        // of the next.
        QString error;
        EXPECT_FALSE(c.write(error)) << c.what;
        EXPECT_EQ(error, *c.message) << c.what;
    }
    // Contents and counts catch different mistakes: a new record that overwrote the existing one
    // would alter a row, while a change of a missing key that inserted it would alter a count.
    EXPECT_EQ(Row(u"SSKLADY.DB"_s, {u"Sklad"_s}, {u"00001"_s}), sklady);
    EXPECT_EQ(CenikRow(u"A1"_s), item);
    EXPECT_EQ(CountRows(u"SSKLADY.DB"_s), counts[0]);
    EXPECT_EQ(CountRows(u"SCENIK.DB"_s), counts[1]);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), counts[2]);
    EXPECT_EQ(CountRows(u"SREZERV.DB"_s), counts[3]);
}

TEST_P(SklRecords, NewMovementAndReservationTakeKeysAndReadBack)
{
    QString error;
    // Both movements belong to document SP 1 and differ only in the item number, so the number has
    // to be part of the lookup for the read below to find the second one.
    ASSERT_TRUE(NewPohyb(u"1"_s, 1, error)) << error.toStdString();
    ASSERT_TRUE(NewPohyb(u"1"_s, 2, error)) << error.toStdString();
    TSRecord pohyb;
    ASSERT_TRUE(m_sklad->ReadPohybRecordByDoklad(u"SP"_s, u"1"_s, u"SO"_s, 2, pohyb));
    // The reader returns the full field list of a movement, so adding or removing a field there
    // changes this number.
    EXPECT_EQ(pohyb.Fields().size(), 44);
    EXPECT_EQ(pohyb.Text(u"TypPohybu"_s), u"PRIJ"_s);
    EXPECT_DOUBLE_EQ(pohyb.Float(u"AditMnozstvi"_s), 2.0);
    EXPECT_GT(pohyb.Int(u"Klic"_s), 0);
    TSRecord first;
    ASSERT_TRUE(m_sklad->ReadPohybRecordByDoklad(u"SP"_s, u"1"_s, u"SO"_s, 1, first));
    // Klic must be distinct for every movement, even between two items of one document.
    EXPECT_NE(first.Int(u"Klic"_s), pohyb.Int(u"Klic"_s));
    // The document is found by its exact designation, though the index it is
    // searched by ignores case: a series spelled in small letters is another
    // document.
    TSRecord other;
    EXPECT_FALSE(m_sklad->ReadPohybRecordByDoklad(u"sp"_s, u"1"_s, u"SO"_s, 2, other));
    // Written as a new record, this would be refused as already existing if the duplicate check
    // ignored case. It differs from the SP movement only in the spelling of the series, and it
    // carries another TypPohybu so that the two can be told apart when read back.
    ASSERT_TRUE(m_sklad->WritePohybyRecord(
        u"sp"_s, u"1"_s, u"SO"_s, 2,
        {{u"Sklad"_s, u"00001"_s}, {u"PolozkaSkladu"_s, u"A1"_s}, {u"TypPohybu"_s, u"VYD"_s}}, true, false, error))
        << error.toStdString();
    ASSERT_TRUE(m_sklad->ReadPohybRecordByDoklad(u"sp"_s, u"1"_s, u"SO"_s, 2, other));
    EXPECT_EQ(other.Text(u"TypPohybu"_s), u"VYD"_s);
    EXPECT_NE(other.Int(u"Klic"_s), pohyb.Int(u"Klic"_s));
    // SP is read again because there are now two rows that a search ignoring case could return;
    // the first one must still be the answer.
    ASSERT_TRUE(m_sklad->ReadPohybRecordByDoklad(u"SP"_s, u"1"_s, u"SO"_s, 2, pohyb));
    EXPECT_EQ(pohyb.Text(u"TypPohybu"_s), u"PRIJ"_s);

    ASSERT_TRUE(m_sklad->WriteCenikRRecord(
        u"OB"_s, u"7"_s, u"O"_s, 1,
        {{u"Sklad"_s, u"00001"_s}, {u"PolozkaSkladu"_s, u"A1"_s}, {u"Typ"_s, u"R"_s}, {u"Mnozstvi"_s, 3.0}}, true,
        false, error))
        << error.toStdString();
    TSRecord rezervace;
    ASSERT_TRUE(m_sklad->ReadCenikRRecord(u"OB"_s, u"7"_s, u"O"_s, 1, rezervace));
    EXPECT_EQ(rezervace.Text(u"Typ"_s), u"R"_s);
    EXPECT_GT(rezervace.Int(u"Klic"_s), 0);
    // The three numbers land in objednano, rezervovano and blokace in that order, as the read
    // below shows: 1, 3 and 0.5.
    ASSERT_TRUE(m_sklad->SetCenikRezervace(u"00001"_s, u"A1"_s, error, 1.0, 3.0, 0.5));
    double mnozstvi, minimum, objednano, rezervovano, blokace;
    ASSERT_TRUE(m_sklad->GetCenikStavy(u"00001"_s, u"A1"_s, mnozstvi, minimum, objednano, rezervovano, blokace));
    // The quantity is still the starting 10 although movements and a reservation for A1 were
    // written above. Those writers store their own record only; the stock of the item has to be
    // updated by a separate call.
    EXPECT_DOUBLE_EQ(mnozstvi, 10.0);
    EXPECT_DOUBLE_EQ(objednano, 1.0);
    EXPECT_DOUBLE_EQ(rezervovano, 3.0);
    EXPECT_DOUBLE_EQ(blokace, 0.5);
}

TEST_P(SklRecords, RowHeldByAnotherStationIsRefusedWithItsUser)
{
    // The lock table has to exist before either station takes a lock.
    db::RecordLocks::ensureLockTable(*m_shared);
    // The second station needs a database object of its own to stand for another workplace. It is
    // declared before the locks that use it, so it is destroyed after them.
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // The other station edits the item in its price-list window.
    TFTable& cenik = m_sklad->taCenik;
    cenik.SetRecordLocks(&mine);
    // The cursor must stand on A1 first, because the key to lock is taken from the table's current
    // record.
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"A1"_s})));
    // The lock is held by the other station's user, while the write below goes through the module,
    // whose price-list table was given this station's locks. The refusal must name the holder,
    // Novák, and leave the row as it was.
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), cenik.CurrentRecordKey());
    const QStringList before = CenikRow(u"A1"_s);
    QString error;
    EXPECT_FALSE(m_sklad->WriteCenikRecord(u"00001"_s, u"A1"_s, {{u"Mnozstvi"_s, 99.0}}, false, false, error));
    EXPECT_EQ(error, u"Záznam je blokován uživatelem : Novák. Operaci nelze provést."_s);
    EXPECT_EQ(CenikRow(u"A1"_s), before);
    // Released, the same write goes, and leaves no lock of its own.
    theirs.releaseAll();
    ASSERT_TRUE(m_sklad->WriteCenikRecord(u"00001"_s, u"A1"_s, {{u"Mnozstvi"_s, 99.0}}, false, false, error));
    EXPECT_DOUBLE_EQ(Value(u"SCENIK.DB"_s, u"Mnozstvi"_s, {u"PolozkaSkladu"_s}, {u"A1"_s}).toDouble(), 99.0);
    // The other station tries for the same record again. It can get it only if the successful
    // write gave up the lock it took, so this is the check that nothing stays blocked after a
    // save.
    EXPECT_TRUE(theirs.tryAcquire(m_shared->requireTable(u"SCENIK.DB"_s), cenik.CurrentRecordKey()));
    theirs.releaseAll();
    // The lock object is local to this test while the table belongs to the module, so the table
    // must let go of it before the test ends.
    cenik.SetRecordLocks(nullptr);
}

TEST_P(SklRecords, WriteInsideACallersUnitRollsBackWithIt)
{
    QString error;
    {
        // The writers have to join this transaction and not commit one of their own, otherwise the
        // rollback below would not take their changes back.
        auto tx = m_shared->begin();
        ASSERT_TRUE(m_sklad->WriteCenikRecord(u"00001"_s, u"A1"_s, {{u"Mnozstvi"_s, 55.0}}, false, false, error));
        ASSERT_TRUE(NewPohyb(u"5"_s, 1, error)) << error.toStdString();
        // A refused write inside the unit leaves the unit usable.
        EXPECT_FALSE(m_sklad->WriteSkladRecord(u"00001"_s, {{u"Nazev"_s, u"X"_s}}, error, true, false));
        tx.rollback();
    }
    // Both the changed quantity and the inserted movement are gone: A1 is back at its starting 10
    // and the movements table is empty.
    EXPECT_DOUBLE_EQ(Value(u"SCENIK.DB"_s, u"Mnozstvi"_s, {u"PolozkaSkladu"_s}, {u"A1"_s}).toDouble(), 10.0);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 0);
    {
        // Here the refusal comes before the good write. If a refused write had ended or spoiled
        // the surrounding transaction, the following write or the commit would fail, or 56 would
        // not be stored.
        auto tx = m_shared->begin();
        EXPECT_FALSE(m_sklad->WriteSkladRecord(u"00001"_s, {{u"Nazev"_s, u"X"_s}}, error, true, false));
        ASSERT_TRUE(m_sklad->WriteCenikRecord(u"00001"_s, u"A1"_s, {{u"Mnozstvi"_s, 56.0}}, false, false, error));
        tx.commit();
    }
    EXPECT_DOUBLE_EQ(Value(u"SCENIK.DB"_s, u"Mnozstvi"_s, {u"PolozkaSkladu"_s}, {u"A1"_s}).toDouble(), 56.0);
}

TEST_P(SklRecords, ReaderOfAMissingKeyResetsEveryValue)
{
    TSRecord item;
    ASSERT_TRUE(m_sklad->ReadCenikRecord(u"00001"_s, u"A1"_s, item));
    // The record is first filled from an existing item and then reused for a missing one. Without
    // the first read, a reader that left old values in place would pass unnoticed.
    EXPECT_EQ(item.Fields().size(), 72);
    EXPECT_EQ(item.Text(u"Nazev"_s), u"Šroub"_s);
    EXPECT_TRUE(item.Bool(u"GenerovatPohyb"_s));
    EXPECT_FALSE(m_sklad->ReadCenikRecord(u"00001"_s, u"NIC"_s, item));
    // Texts empty, numbers 0, flags false, dates and times none.
    const auto isEmpty = [](const QVariant& v) {
        // What counts as empty depends on the type the value has, so a field reset to the right
        // kind of nothing passes whether it holds text, a number, a flag or a date.
        switch (v.typeId()) {
            case QMetaType::QString:
                return v.toString().isEmpty();
            case QMetaType::Int:
            case QMetaType::Double:
                return v.toDouble() == 0.0;
            case QMetaType::Bool:
                return !v.toBool();
            case QMetaType::QDate:
                return !v.toDate().isValid();
            default:
                return !v.isValid() || !v.toDateTime().isValid();
        }
    };
    for (const QString& field : item.Fields())
        EXPECT_TRUE(isEmpty(item.Value(field))) << field.toStdString() << " = " << item.Text(field).toStdString();
    EXPECT_TRUE(item.Text(u"Nazev"_s).isEmpty());
    EXPECT_DOUBLE_EQ(item.Float(u"ProdejniCena"_s), 0.0);
    // The start value of -1 shows that the 0 is set by the call, even though the call answers
    // false.
    double sazba = -1.0;
    EXPECT_FALSE(m_sklad->GetCenikSazbaDPH(u"00001"_s, u"NIC"_s, true, sazba));
    EXPECT_DOUBLE_EQ(sazba, 0.0);
    // The flag chooses between the two rates of an item. For B'2, true gives 9, the value of
    // ESazbaDPHn, and false gives 19, the value of ESazbaDPHp.
    ASSERT_TRUE(m_sklad->GetCenikSazbaDPH(u"00001"_s, u"B'2"_s, true, sazba));
    EXPECT_DOUBLE_EQ(sazba, 9.0);
    ASSERT_TRUE(m_sklad->GetCenikSazbaDPH(u"00001"_s, u"B'2"_s, false, sazba));
    EXPECT_DOUBLE_EQ(sazba, 19.0);
    EXPECT_EQ(m_sklad->GetCenikNazev(u"00001"_s, u"B'2"_s), u"Plech"_s);
    EXPECT_EQ(m_sklad->GetSkladyNazev(u"00002"_s), u"Materiál"_s);
    EXPECT_EQ(m_sklad->GetTypyPohNazev(u"PSP"_s), u"Počáteční stav"_s);
    // The name lookups have no separate answer for an unknown key; the caller gets an empty text.
    EXPECT_TRUE(m_sklad->GetTypyPohNazev(u"NIC"_s).isEmpty());
}

// The short forms read exactly their fields of the key, in their order, and
// a missing key gives false with every value empty.
TEST_P(SklRecords, ShortFormsReadTheirFieldsOfTheKey)
{
    using TReader = std::function<bool(const QString&, TSRecord&)>;
    // The readers in the table below are small functions that share one signature. Those for items
    // fix the warehouse at 00001, so each takes just the key that varies.
    TdmSSklad& s = *m_sklad;
    // The field list is complete and checked in order, while the values are a selection. Two
    // readers may return much the same fields in a different order: Ucet is last in
    // GetTypPohybuInfo but second in ReadTypPohybuRecord, so callers should go by name.
    const struct {
        const char* name;
        TReader read;
        QString key, missing;
        QStringList fields;
        std::vector<std::pair<QString, QVariant>> values;
    } readers[] = {
        {"GetTypPohybuInfo",
         [&s](const QString& k, TSRecord& r) { return s.GetTypPohybuInfo(k, r); },
         u"PREVP"_s,
         u"NIC"_s,
         {u"Nazev"_s, u"Prijem"_s, u"Prevod"_s, u"PocStav"_s, u"Ucet"_s},
         {{u"Nazev"_s, u"Převod příjem"_s}, {u"Prijem"_s, true}, {u"Prevod"_s, true}, {u"PocStav"_s, false}}},
        {"ReadTypPohybuRecord",
         [&s](const QString& k, TSRecord& r) { return s.ReadTypPohybuRecord(k, r); },
         u"PSP"_s,
         u"NIC"_s,
         {u"Nazev"_s, u"Ucet"_s, u"PocStav"_s, u"Prijem"_s, u"Prevod"_s, u"Vyber"_s, u"UID"_s},
         {{u"Nazev"_s, u"Počáteční stav"_s}, {u"PocStav"_s, true}, {u"Prijem"_s, true}, {u"Prevod"_s, false}}},
        {"GetCenikNakupInfo",
         [&s](const QString& k, TSRecord& r) { return s.GetCenikNakupInfo(u"00001"_s, k, r); },
         u"B'2"_s,
         u"NIC"_s,
         {u"Nazev"_s, u"TypPolozky"_s, u"NakupniCena"_s, u"ProdejniCena"_s, u"Jednotka"_s, u"ESazbaDPHn"_s,
          u"ObjednCislo"_s, u"GenerovatPohyb"_s, u"Ucet"_s, u"SkladovaCena"_s},
         {{u"Nazev"_s, u"Plech"_s}, {u"TypPolozky"_s, u"M"_s}, {u"ESazbaDPHn"_s, 9.0}, {u"GenerovatPohyb"_s, true}}},
        {"GetCenikProdejInfo",
         [&s](const QString& k, TSRecord& r) { return s.GetCenikProdejInfo(u"00001"_s, k, r); },
         u"B'2"_s,
         u"NIC"_s,
         {u"Nazev"_s, u"Jednotka"_s, u"CenaD1"_s, u"CenaD2"_s, u"CenaD3"_s, u"CenaD4"_s, u"ProdejniCena"_s, u"MC"_s,
          u"TypPolozky"_s, u"GenerovatPohyb"_s, u"ESazbaDPHp"_s, u"PocetMistMC"_s, u"ZaokrNahoruMC"_s, u"Ucet"_s},
         {{u"ProdejniCena"_s, 50.0}, {u"ESazbaDPHp"_s, 19.0}, {u"PocetMistMC"_s, 2}}},
        {"GetCenikJednotky",
         [&s](const QString& k, TSRecord& r) { return s.GetCenikJednotky(u"00001"_s, k, r); },
         u"A1"_s,
         u"NIC"_s,
         {u"Jednotka"_s, u"Jednotka1"_s, u"Jednotka2"_s, u"MnozstviJ1"_s, u"MnozstviJ2"_s},
         {{u"MnozstviJ1"_s, 0.0}}},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        TSRecord values;
        ASSERT_TRUE(r.read(r.key, values));
        EXPECT_EQ(values.Fields(), r.fields);
        for (const auto& [field, value] : r.values)
            EXPECT_EQ(values.Value(field), value) << field.toStdString();
        // The same record is used again, so a value left from the found key would show. The field
        // list must survive a failed read too, which lets a caller ask for any of the fields
        // without checking first.
        EXPECT_FALSE(r.read(r.missing, values));
        EXPECT_EQ(values.Fields(), r.fields);
        // The values are compared as text here, where an empty value may read as nothing, as 0 or
        // as false, depending on the field's type.
        for (const QString& field : r.fields)
            EXPECT_TRUE(values.Text(field).isEmpty() || values.Text(field) == u"0"_s ||
                        values.Text(field) == u"false"_s)
                << field.toStdString() << " = " << values.Text(field).toStdString();
    }
}

TEST_P(SklRecords, EngineFailureIsAnErrorNotNotFound)
{
    // The module's own table is closed first so that it is not left open on a table that is about
    // to disappear.
    m_sklad->taSklady.Close();
    m_shared->dropTable(m_shared->requireTable(u"SSKLADY.DB"_s));
    TSRecord sklad;
    // The exception is caught by hand because its code matters: it must say that the table is
    // missing. Answering false would tell the caller that the warehouse does not exist, which is a
    // different situation.
    try {
        m_sklad->ReadSkladRecord(u"00001"_s, sklad);
        FAIL() << "a missing table read as not found";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.code(), db::EngineErrorCode::TableMissing);
    }
    EXPECT_THROW(m_sklad->GetSkladyNazev(u"00001"_s), db::EngineError);
    // The writers keep their answer, with the engine's message.
    QString error;
    // A writer does not let the exception through. It answers false as for any refusal, and only
    // the message tells an engine failure from a missing record.
    EXPECT_FALSE(m_sklad->WriteSkladRecord(u"00001"_s, {{u"Nazev"_s, u"X"_s}}, error, false, false));
    EXPECT_EQ(error, db::EngineError::make(db::EngineErrorCode::TableMissing, u"SSKLADY.DB"_s).message());
}

TEST_P(SklRecords, KeysWithApostrophesAreFoundAndStoredAsTyped)
{
    QString error;
    // Apostrophes appear both in the key and in a value, so each has to pass unchanged through the
    // insert and through the searches that follow.
    ASSERT_TRUE(m_sklad->WriteCenikRecord(
        u"00001"_s, u"C'3"_s, {{u"Nazev"_s, u"Matice 'M6'"_s}, {u"TypPolozky"_s, u"Z"_s}}, true, false, error))
        << error.toStdString();
    TSRecord item;
    ASSERT_TRUE(m_sklad->ReadCenikRecord(u"00001"_s, u"C'3"_s, item));
    EXPECT_EQ(item.Text(u"Nazev"_s), u"Matice 'M6'"_s);
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"PolozkaSkladu"_s, {u"Nazev"_s}, {u"Matice 'M6'"_s}).toString(), u"C'3"_s);
    // This key is looked up as plain text and matches no item. If it were pasted into the
    // statement between quotes, its condition would be true and some row would be found.
    EXPECT_FALSE(m_sklad->ReadCenikRecord(u"00001"_s, u"C' OR '1'='1"_s, item));
}

// A company made before the price list had its index by item number gets
// the index when the module opens, its records kept; a company that has
// every index of the definitions is left as it is.
TEST_P(SklRecords, MissingIndexesAreMadeWhenTheCompanyOpens)
{
    const auto& definitions = tables::TablesS();
    const auto cenik = std::find_if(definitions.begin(), definitions.end(), [](const db::TableDef& d) {
        return d.name.compare(u"SCENIK.DB"_s, Qt::CaseInsensitive) == 0;
    });
    ASSERT_NE(cenik, definitions.end());
    db::TableDef older = *cenik;
    // The older company is imitated by a copy of the current definition without the one index; the
    // shared definitions themselves are not touched.
    std::erase_if(older.indexes, [](const db::IndexDef& x) { return x.name == u"ixPolozkaSkladu"_s; });
    // Exactly one index must have been removed. If the name no longer matched, the copy would
    // equal the original and the rest of the test would prove nothing.
    ASSERT_EQ(older.indexes.size() + 1, cenik->indexes.size());
    const QString stored = m_shared->requireTable(u"SCENIK.DB"_s);
    const QString sqlName = db::Database::sqlIndexName(stored, u"ixPolozkaSkladu"_s);
    // Asked of the engine's own catalogue, not of the program's.
    const auto engineHasIndex = [&] {
        // On the server the schema is part of the question, because an index of the same name may
        // exist in another schema. Names are compared in lower case on both engines, so the
        // spelling each catalogue keeps does not matter.
        return Server()
                   ? m_shared->scalar(
                                 u"select count(*) from pg_indexes where lower(schemaname) = lower(?) and lower(indexname) = lower(?)"_s,
                                 {m_sharedSchema, sqlName})
                             .toInt() == 1
                   : m_shared->scalar(
                                 u"select count(*) from sqlite_master where type = 'index' and lower(name) = lower(?)"_s,
                                 {sqlName})
                             .toInt() == 1;
    };
    // Finding the index before it is removed shows that the query itself works; otherwise a wrong
    // name would make the later absence look right.
    ASSERT_TRUE(engineHasIndex());
    const QStringList rowsBefore = {CenikRow(u"A1"_s).join(u';'), CenikRow(u"B'2"_s).join(u';')};
    m_shared->rebuildIndexes(older);
    ASSERT_FALSE(engineHasIndex());

    // Closing and opening the module again is the only step between the missing index and its
    // return, so the repair must be part of opening.
    m_sklad->CloseData();
    QString error;
    ASSERT_TRUE(m_sklad->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    EXPECT_TRUE(engineHasIndex());
    // The program's own description of the table must list the index as well, in step with the
    // engine's catalogue checked just before.
    const db::TableDef now = m_shared->tableDef(u"SCENIK.DB"_s);
    EXPECT_TRUE(std::any_of(now.indexes.begin(), now.indexes.end(),
                            [](const db::IndexDef& x) { return x.name == u"ixPolozkaSkladu"_s; }));
    EXPECT_EQ(QStringList({CenikRow(u"A1"_s).join(u';'), CenikRow(u"B'2"_s).join(u';')}), rowsBefore);
    EXPECT_TRUE(m_sklad->taCenik.Active());
    // Nothing is made again once every index is there.
    EXPECT_TRUE(m_sklad->AddMissingIndexes().isEmpty());
}

// The save confirmation of a writer is asked only by a write of its own:
// inside a unit of work under way (a save's rule) nothing is asked while the
// company's data are locked, and the write goes on.
TEST_P(SklRecords, ConfirmationIsNotAskedInsideAUnitOfWork)
{
    pelorn::warehouse::test::ScriptedBoxes boxes;
    // The handler is replaced for the whole program, so the previous one is kept and put back at
    // the end, before the local object it points to goes away.
    TMsgBoxHandler* previous = SetMsgBoxHandler(&boxes);
    TFTable& sklady = m_sklad->taSklady;
    const bool confirm = sklady.ConfirmUsrPost();
    // The table's setting and the writer's last argument are both switched on for the two writes,
    // so the open transaction is what makes the difference between them.
    sklady.SetConfirmUsrPost(true);
    QString error;
    // On its own: asked, and "no" writes nothing.
    boxes.answers = {IDNO};
    EXPECT_FALSE(m_sklad->WriteSkladRecord(u"00001"_s, {{u"Nazev"_s, u"Sám"_s}}, error, false, true));
    EXPECT_EQ(boxes.shown.size(), 1);
    // The equals sign in the searched text ties the match to the start of a field's value.
    EXPECT_FALSE(Row(u"SSKLADY.DB"_s, {u"Sklad"_s}, {u"00001"_s}).join(u'|').contains(u"=Sám"_s));
    // Inside a unit: nothing asked, written with the unit.
    boxes.shown.clear();
    {
        // The same call with the same settings now runs inside an open transaction. No box may
        // appear, and the write counts as agreed to.
        db::Transaction unit(*m_shared);
        EXPECT_TRUE(m_sklad->WriteSkladRecord(u"00001"_s, {{u"Nazev"_s, u"V jednotce"_s}}, error, false, true))
            << error.toStdString();
        unit.commit();
    }
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(Row(u"SSKLADY.DB"_s, {u"Sklad"_s}, {u"00001"_s}).join(u'|').contains(u"=V jednotce"_s));
    // The setting belongs to the module's table and is returned to what it was before the test.
    sklady.SetConfirmUsrPost(confirm);
    SetMsgBoxHandler(previous);
}
