// The entry points of the office module that change stored data check the
// rights of their agenda themselves, whatever window or routine calls them:
// a user without the right gets the refusal (its code and text) and nothing
// changes, neither the row nor what its save moves (a vehicle's totals, a
// type's readings, a mail type's next number); with the right the same
// change is stored.
#include "office/data/OfficeTestSupport.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs one table of cases twice per case, first with the agenda's rights taken away and then with
// them given back. The fixture stores the starting rows, its static helpers append, change and
// remove through the module's tables, and a text snapshot read straight from the database tells
// whether anything stored has moved. The cases share that database and run in the order of the
// table, so a later case meets the rows that earlier ones added, changed or removed.
class OfficeEntryRights;

// One entry point: the agenda whose right it needs, the change it makes,
// the right the refusal names (a row of a book the user wrote himself asks
// the right to change his own) and the tables the change would alter.
struct TEntryCase {
    const char* Name;
    int Entity;
    // Called twice for each case, refused and then allowed, so it must find its row both times and
    // may not count on anything the refused call did.
    std::function<void(OfficeEntryRights&)> Change;
    // Only compared with the refusal's text; the test takes away the whole agenda, not this right
    // alone.
    int Right;
    QStringList Tables;
};

class OfficeEntryRights : public OfficeTest {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base ends only the base's SetUp, so it is asked about
        // here before the tables are used.
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // One row of each book, stored through the rules.
        AddTrip(u"AU1"_s, QDate(2008, 3, 1), 120, 40.0, 1400.0);
        K().taSpotreby.Append();
        Field(K().taSpotreby, "Spotreba")->SetValue(u"E"_s);
        Field(K().taSpotreby, "Datum")->SetValue(QDate(2008, 3, 1));
        Field(K().taSpotreby, "KonStav")->SetValue(250.0);
        K().taSpotreby.Post();
        // This record takes DP's next number, 2008/009, and its post moves the type on to
        // 2008/010; ZmenaPosty later looks the record up by that number.
        BeginMail(u"DP"_s);
        K().taPosta.Post();
        // The form is put in with Insert and not through taTskp, hence the Refresh after it. Its
        // Klic of 1 is the key that SmazaniTiskopisu deletes by.
        Insert(u"KTSKP.DB"_s, {u"Klic"_s, u"Tskp"_s, u"SysPozn"_s}, {1, 14, u"2008"_s});
        K().taTskp.Refresh();
    }

public:
    TdmK& Office() { return K(); }
    static dataset::TField* Field(TFTable& t, const char* name) { return t.FieldByName(QString::fromLatin1(name)); }
    // Every row of the tables as text, in the order of their first column.
    QString Snapshot(const QStringList& tables)
    {
        // Each value ends with a bar, each row with a line break and each table with a line of
        // dashes, so a row of a and b reads "a|b|". Reading through m_shared shows what is stored,
        // not what a table holds in an open edit.
        QString text;
        for (const QString& table : tables) {
            // Without an order the engine may return untouched rows in another sequence on the
            // second read, and equal tables would compare as different.
            db::Statement st = m_shared->prepare(
                u"select * from %1 order by 1"_s.arg(db::quoteIdentifier(m_shared->requireTable(table))));
            while (st.next()) {
                for (int i = 0; i < st.columnCount(); ++i)
                    text += st.value(i).toString() + u'|';
                text += u'\n';
            }
            text += u"--\n"_s;
        }
        return text;
    }
    static void Append(TFTable& t, const QStringList& fields, const QVariantList& values)
    {
        // The lists run in parallel, fields.at(i) taking values.at(i), so there must be a value
        // for each field. A refusal leaves as an exception and skips whatever remains, the Post
        // included.
        t.Append();
        for (int i = 0; i < fields.size(); ++i)
            t.FieldByName(fields.at(i))->SetValue(values.at(i));
        t.Post();
    }
    // Locates the row and changes one field of it.
    static void Change(TFTable& t, const QString& keyField, const QVariant& key, const QString& field,
                       const QVariant& value)
    {
        // A failed ASSERT returns from this helper only: the test is marked as failed, but its
        // body goes on.
        ASSERT_TRUE(t.Locate(keyField, key));
        t.Edit();
        t.FieldByName(field)->SetValue(value);
        t.Post();
    }
    static void Remove(TFTable& t, const QString& keyField, const QVariant& key)
    {
        ASSERT_TRUE(t.Locate(keyField, key));
        t.Delete();
    }
};
PELORN_DATA_BOTH_ENGINES(OfficeEntryRights);

using F = OfficeEntryRights;
// The lists pair a book with the register its save also writes, so a total or next number moved by
// a refused save shows up too. They must stay above kCases, which copies them when it is
// initialised.
const QStringList kTrips{u"KJIZDY.DB"_s, u"KAUTA.DB"_s};
const QStringList kRecords{u"KSPOTREB.DB"_s, u"KTYPYSP.DB"_s};
const QStringList kMail{u"KPOSTA.DB"_s, u"KTYPYPOS.DB"_s};

// Within a group the change comes before the delete of the same row. The deletes take AU2 and FA
// because a vehicle with trips, such as AU1, and a mail type with records, such as DP, are kept by
// their own check, which would hide what is tested here.
const TEntryCase kCases[] = {
    {"NoveVozidlo",
     data::EntityVozidla,
     [](F& f) {
         F::Append(f.Office().taAuta, {u"Vozidlo"_s, u"Nazev"_s}, {u"AU3"_s, u"Fabia"_s});
     },
     data::RightAppend,
     {u"KAUTA.DB"_s}},
    {"ZmenaVozidla",
     data::EntityVozidla,
     [](F& f) { F::Change(f.Office().taAuta, u"Vozidlo"_s, u"AU2"_s, u"Nazev"_s, u"Jiné"_s); },
     data::RightEditAll,
     {u"KAUTA.DB"_s}},
    {"SmazaniVozidla",
     data::EntityVozidla,
     [](F& f) { F::Remove(f.Office().taAuta, u"Vozidlo"_s, u"AU2"_s); },
     data::RightFull,
     {u"KAUTA.DB"_s}},
    {"NovaJizda", data::EntityKnihaJizd,
     [](F& f) {
         // The values name no vehicle for the new trip, so AU1 is made the current one first.
         ASSERT_TRUE(f.Office().taAuta.Locate(u"Vozidlo"_s, u"AU1"_s));
         F::Append(f.Office().taJizdy, {u"Datum"_s, u"TamZpet"_s, u"Vzdalenost"_s}, {QDate(2008, 3, 2), false, 30});
     },
     data::RightAppend, kTrips},
    {"ZmenaJizdy", data::EntityKnihaJizd,
     [](F& f) {
         ASSERT_TRUE(f.Office().taAuta.Locate(u"Vozidlo"_s, u"AU1"_s));
         // The date tells AU1's trips apart: SetUp's is of 1 March, the one NovaJizda stored is of
         // 2 March. The change keeps the date, so SmazaniJizdy finds the same trip again.
         F::Change(f.Office().taJizdy, u"Datum"_s, QDate(2008, 3, 1), u"Vzdalenost"_s, 90);
     },
     data::RightEditOwn, kTrips},
    {"SmazaniJizdy", data::EntityKnihaJizd,
     [](F& f) {
         ASSERT_TRUE(f.Office().taAuta.Locate(u"Vozidlo"_s, u"AU1"_s));
         F::Remove(f.Office().taJizdy, u"Datum"_s, QDate(2008, 3, 1));
     },
     data::RightFull, kTrips},
    {"NovaCesta",
     data::EntityOpakovaneCesty,
     [](F& f) {
         F::Append(f.Office().taCesty, {u"Cesta"_s, u"Vzdalenost"_s}, {u"R10"_s, 10.0});
     },
     data::RightAppend,
     {u"KCESTY.DB"_s}},
    {"ZmenaCesty",
     data::EntityOpakovaneCesty,
     [](F& f) { F::Change(f.Office().taCesty, u"Cesta"_s, u"R40"_s, u"Kam"_s, u"Beroun"_s); },
     data::RightEditAll,
     {u"KCESTY.DB"_s}},
    {"SmazaniCesty",
     data::EntityOpakovaneCesty,
     [](F& f) { F::Remove(f.Office().taCesty, u"Cesta"_s, u"R40"_s); },
     data::RightFull,
     {u"KCESTY.DB"_s}},
    {"NovyTypSpotreby",
     data::EntityTypySpotreb,
     [](F& f) {
         F::Append(f.Office().taTypySP, {u"Spotreba"_s, u"Nazev"_s}, {u"T"_s, u"Teplo"_s});
     },
     data::RightAppend,
     {u"KTYPYSP.DB"_s}},
    {"ZmenaTypuSpotreby",
     data::EntityTypySpotreb,
     [](F& f) { F::Change(f.Office().taTypySP, u"Spotreba"_s, u"V"_s, u"Nazev"_s, u"Voda"_s); },
     data::RightEditAll,
     {u"KTYPYSP.DB"_s}},
    {"SmazaniTypuSpotreby",
     data::EntityTypySpotreb,
     [](F& f) { F::Remove(f.Office().taTypySP, u"Spotreba"_s, u"P"_s); },
     data::RightFull,
     {u"KTYPYSP.DB"_s}},
    {"NovaSpotreba", data::EntitySpotreby,
     [](F& f) {
         // Once this is stored E has two records, 250 in March and 300 in April; the next two
         // cases each locate one by its type, and the delete leaves the other.
         F::Append(f.Office().taSpotreby, {u"Spotreba"_s, u"Datum"_s, u"KonStav"_s},
                   {u"E"_s, QDate(2008, 4, 1), 300.0});
     },
     data::RightAppend, kRecords},
    {"ZmenaSpotreby", data::EntitySpotreby,
     [](F& f) { F::Change(f.Office().taSpotreby, u"Spotreba"_s, u"E"_s, u"KonStav"_s, 400.0); }, data::RightEditOwn,
     kRecords},
    {"SmazaniSpotreby", data::EntitySpotreby, [](F& f) { F::Remove(f.Office().taSpotreby, u"Spotreba"_s, u"E"_s); },
     data::RightFull, kRecords},
    {"NovyTypPosty",
     data::EntityTypyPosty,
     [](F& f) {
         F::Append(f.Office().taTypyPos, {u"Typ"_s, u"Nazev"_s, u"DruhPosty"_s}, {u"SM"_s, u"Smlouvy"_s, u"P"_s});
     },
     data::RightAppend,
     {u"KTYPYPOS.DB"_s}},
    {"ZmenaTypuPosty",
     data::EntityTypyPosty,
     [](F& f) { F::Change(f.Office().taTypyPos, u"Typ"_s, u"FA"_s, u"Nazev"_s, u"Vydané faktury"_s); },
     data::RightEditAll,
     {u"KTYPYPOS.DB"_s}},
    {"SmazaniTypuPosty",
     data::EntityTypyPosty,
     [](F& f) { F::Remove(f.Office().taTypyPos, u"Typ"_s, u"FA"_s); },
     data::RightFull,
     {u"KTYPYPOS.DB"_s}},
    // The record's post would also move its type's next number; the cases
    // run in turn, the delete finds the number the change gave.
    {"NovaPosta", data::EntityKnihaPosty,
     [](F& f) {
         // The values give neither type nor number, so DP has to be current. Its next number
         // stands at 2008/010 after SetUp; the refused run must leave it there.
         ASSERT_TRUE(f.Office().taTypyPos.Locate(u"Typ"_s, u"DP"_s));
         F::Append(f.Office().taPosta, {u"FirmaNazev"_s}, {u"Alfa s.r.o."_s});
     },
     data::RightAppend, kMail},
    {"ZmenaPosty", data::EntityKnihaPosty,
     [](F& f) {
         ASSERT_TRUE(f.Office().taTypyPos.Locate(u"Typ"_s, u"DP"_s));
         // The field searched is also the field changed. The second run finds 2008/009 only if the
         // refused one has left it alone.
         F::Change(f.Office().taPosta, u"EvidencniCislo"_s, u"2008/009"_s, u"EvidencniCislo"_s, u"2008/050"_s);
     },
     data::RightEditOwn, kMail},
    {"SmazaniPosty", data::EntityKnihaPosty,
     [](F& f) {
         ASSERT_TRUE(f.Office().taTypyPos.Locate(u"Typ"_s, u"DP"_s));
         F::Remove(f.Office().taPosta, u"EvidencniCislo"_s, u"2008/050"_s);
     },
     data::RightFull, kMail},
    {"NovaZasilka",
     data::EntityZasilky,
     [](F& f) {
         F::Append(f.Office().taZasilky, {u"Zasilka"_s, u"Nazev"_s}, {u"BAL"_s, u"Balík"_s});
     },
     data::RightAppend,
     {u"KZASILKY.DB"_s}},
    {"ZmenaZasilky",
     data::EntityZasilky,
     [](F& f) { F::Change(f.Office().taZasilky, u"Zasilka"_s, u"DOP"_s, u"Nazev"_s, u"Do vlastních rukou"_s); },
     data::RightEditAll,
     {u"KZASILKY.DB"_s}},
    {"SmazaniZasilky",
     data::EntityZasilky,
     [](F& f) { F::Remove(f.Office().taZasilky, u"Zasilka"_s, u"DOP"_s); },
     data::RightFull,
     {u"KZASILKY.DB"_s}},
    // The delete of a form by its key, as the forms manager calls it.
    {"SmazaniTiskopisu",
     data::EntityTiskopisy,
     [](F& f) { ASSERT_TRUE(f.Office().DeleteTskp(1)); },
     data::RightFull,
     {u"KTSKP.DB"_s}},
};

TEST_P(OfficeEntryRights, EachChangeNeedsItsRight)
{
    for (const TEntryCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The allowed run of the case before may have shown boxes; cleared here, the list holds
        // only those of this refused run.
        m_boxes.texts.clear();
        const QString before = Snapshot(c.Tables);
        // Everything up to the full right goes, so the refusal has to pick the right it names by
        // itself: for ZmenaJizdy that is RightEditOwn, not RightFull.
        data::CurrentUser->SetRight(data::FirmaAll, c.Entity, false, data::RightFull);
        try {
            c.Change(*this);
            ADD_FAILURE() << "not refused";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
            EXPECT_EQ(e.message().toStdString(), data::TBoUser::RefusalText(c.Right, c.Entity).toStdString());
        }
        // A refusal can come after a table has entered insert or edit. Cancelling returns it to
        // browsing, so the allowed run does not start on top of a half-made record.
        for (TFTable* t : K().Tables())
            if (t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
        EXPECT_EQ(Snapshot(c.Tables), before);
        EXPECT_TRUE(m_boxes.texts.isEmpty()) << "only the windows show refusals";

        // Given back before the repeat and left so, since later cases of the same agenda start
        // from it.
        data::CurrentUser->SetRight(data::FirmaAll, c.Entity, true, data::RightFull);
        c.Change(*this);
        // Shows that the change does alter these tables; otherwise one without effect would pass
        // the refused half unnoticed.
        EXPECT_NE(Snapshot(c.Tables), before);
    }
}

}  // namespace
}  // namespace pelorn::office::test
