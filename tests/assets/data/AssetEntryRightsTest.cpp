// The entry points of the fixed-assets module that change stored data check
// the rights of their access entity themselves, whatever window or routine
// calls them: a user without the right gets the refusal (its code and text)
// and nothing changes; with the right the same change is stored.
#include "assets/data/AssetsTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Declared ahead because the function types in TEntryCase name the fixture, while the fixture's
// full body must come before the lambdas of kCases.
class AssetEntryRights;

// One entry point: the right it needs, the change it makes, the refusal's
// text and a reading of the stored data the change would alter.
struct TEntryCase {
    const char* Name;
    int Entity;
    // Runs twice per case, first refused and then allowed, so it must work again after the
    // cancelled first attempt.
    std::function<void(AssetEntryRights&)> Change;
    const char* Message;
    // A row count for a change that adds or deletes rows, the field's value for a rename, which
    // would leave the count as it was.
    std::function<QString(AssetEntryRights&)> Stored;
};

class AssetEntryRights : public AssetsTest {
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // An ASSERT or a skip in the base only leaves the base's own SetUp, so the state is asked
        // for before m_assets is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        Insert(u"JMAJETEK.DB"_s,
               {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"RokOdepisovani"_s, u"DatumZarazeni"_s, u"OdpisovaSkupina"_s,
                u"ZvyseniSazProc"_s, u"ZpusobDanOdepisovani"_s, u"DanovaVstupniCena"_s},
               {u"M1"_s, u"Soustruh"_s, u"H"_s, 1, QDate(2008, 4, 15), u"1"_s, 0, u"R"_s, 60000.0});
        Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {u"STROJE"_s, u"Stroje"_s});
        AddRates(QDate(2004, 1, 1), u"1"_s, 0, u"Skupina 1"_s, 3, 20, 40, 33.3, 3, 4, 3);
        // The rows were inserted by table name, not through these two datasets, so they are read
        // again before Locate looks for them.
        for (TFTable* t : {&m_assets->taMajetek, &m_assets->taKlasifikace})
            t->Refresh();
        // Rename and Delete act on the current row, which is therefore set to M1 here and to
        // STROJE below.
        ASSERT_TRUE(m_assets->taMajetek.Locate(u"InvCislo"_s, u"M1"_s));
        ASSERT_TRUE(m_assets->taKlasifikace.Locate(u"Klasifikace"_s, u"STROJE"_s));
    }

public:
    TdmJ& Assets() { return *m_assets; }
    QString Rows(const QString& table) { return QString::number(CountRows(table)); }
    // The key is bound as a parameter and the names are quoted, so the same query serves both
    // tables read this way.
    QString Value(const QString& table, const QString& keyField, const QString& key, const QString& field)
    {
        return Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(field),
                                                              db::quoteIdentifier(m_shared->requireTable(table)),
                                                              db::quoteIdentifier(keyField)),
                      {key})
            .toString();
    }
    // Fields and values are paired by index, so both lists need the same length. A refusal thrown
    // on the way leaves the table to the caller's Cancel.
    static void Append(TFTable& t, const QStringList& fields, const QVariantList& values)
    {
        t.Append();
        for (int i = 0; i < fields.size(); ++i)
            t.FieldByName(fields.at(i))->SetValue(values.at(i));
        t.Post();
    }
    static void Rename(TFTable& t, const QString& value)
    {
        t.Edit();
        t.FieldByName(u"Nazev"_s)->SetValue(value);
        t.Post();
    }
};

// The cases share one database and run in this order, so what one case stores is there for the
// next. SmazaniMajetku stands last because the loop looks for M1 before each case. The expected
// text follows the kind of change: 'zápis nových' for a new row, 'zápis a změna všech' for a
// rename or the plan, 'bez omezení' for the deletion.
const TEntryCase kCases[] = {
    {"NovyMajetek", 8010,
     [](AssetEntryRights& f) { AssetEntryRights::Append(f.Assets().taMajetek, {u"InvCislo"_s}, {u"M2"_s}); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Dlouhodobý majetek.",
     [](AssetEntryRights& f) { return f.Rows(u"JMAJETEK.DB"_s); }},
    {"ZmenaMajetku", 8010, [](AssetEntryRights& f) { AssetEntryRights::Rename(f.Assets().taMajetek, u"Lis"_s); },
     "Nemáte přístupové oprávnění\n'zápis a změna všech' pro Dlouhodobý majetek.",
     [](AssetEntryRights& f) { return f.Value(u"JMAJETEK.DB"_s, u"InvCislo"_s, u"M1"_s, u"Nazev"_s); }},
    {"PolozkaMajetku", 8010,
     [](AssetEntryRights& f) { AssetEntryRights::Append(f.Assets().taPolozkyMaj, {u"Nazev"_s}, {u"Lože"_s}); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Dlouhodobý majetek.",
     [](AssetEntryRights& f) { return f.Rows(u"JPOLOZKY.DB"_s); }},
    {"DanovyOdpis", 8010,
     [](AssetEntryRights& f) {
         AssetEntryRights::Append(f.Assets().taDanOdpisy, {u"Datum"_s, u"Castka"_s}, {QDate(2008, 12, 31), 12000.0});
     },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Dlouhodobý majetek.",
     [](AssetEntryRights& f) { return f.Rows(u"JDANODPISY.DB"_s); }},
    {"PlanDanovychOdpisu", 8010, [](AssetEntryRights& f) { f.Assets().GenDanOdpisy().RaiseIfRefused(); },
     "Nemáte přístupové oprávnění\n'zápis a změna všech' pro Dlouhodobý majetek.",
     [](AssetEntryRights& f) { return f.Rows(u"JDANODPISY.DB"_s); }},
    {"DrobnyMajetek", 8020,
     [](AssetEntryRights& f) { AssetEntryRights::Append(f.Assets().taDrobMaj, {u"InvCislo"_s}, {u"D1"_s}); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Drobný majetek.",
     [](AssetEntryRights& f) { return f.Rows(u"JDROBMAJ.DB"_s); }},
    {"LeasingovyMajetek", 8030,
     [](AssetEntryRights& f) { AssetEntryRights::Append(f.Assets().taLeasing, {u"InvCislo"_s}, {u"L1"_s}); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Leasingový majetek.",
     [](AssetEntryRights& f) { return f.Rows(u"JLEASING.DB"_s); }},
    {"ZmenaKlasifikace", 8110,
     [](AssetEntryRights& f) { AssetEntryRights::Rename(f.Assets().taKlasifikace, u"Jiné"_s); },
     "Nemáte přístupové oprávnění\n'zápis a změna všech' pro Klasifikace.",
     [](AssetEntryRights& f) { return f.Value(u"JKLASIF.DB"_s, u"Klasifikace"_s, u"STROJE"_s, u"Nazev"_s); }},
    {"SmazaniMajetku", 8010, [](AssetEntryRights& f) { f.Assets().taMajetek.Delete(); },
     "Nemáte přístupové oprávnění\n'bez omezení' pro Dlouhodobý majetek.",
     [](AssetEntryRights& f) { return f.Rows(u"JMAJETEK.DB"_s); }},
};

TEST_P(AssetEntryRights, EachChangeNeedsItsRight)
{
    for (const TEntryCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // An earlier case may have moved the cursor: after NovyMajetek has appended M2,
        // ZmenaMajetku would otherwise rename M2 while its reading looks at M1.
        m_assets->taMajetek.Locate(u"InvCislo"_s, u"M1"_s);
        const QString before = c.Stored(*this);
        // Takes the right away in each round, because the round before may have granted it for the
        // same entity, as with the repeated 8010.
        data::CurrentUser->SetRight(data::FirmaAll, c.Entity, false, data::RightFull);
        try {
            c.Change(*this);
            // A non-fatal failure, so the cancel and the comparison below still run when no
            // refusal came.
            ADD_FAILURE() << "not refused";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.Message));
        }
        // A refused change can leave its table in insert or edit state, which would disturb the
        // allowed run of the same change.
        for (TFTable* t : m_assets->Tables())
            if (t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
        EXPECT_EQ(c.Stored(*this), before);
        EXPECT_TRUE(m_boxes.texts.isEmpty()) << "only the windows show refusals";

        data::CurrentUser->SetRight(data::FirmaAll, c.Entity, true, data::RightFull);
        // Shows that the missing right was the reason for the refusal: the same change now has to
        // alter the same reading.
        c.Change(*this);
        EXPECT_NE(c.Stored(*this), before);
    }
}

// A TEST_P suite has no runs until it is instantiated.
PELORN_DATA_BOTH_ENGINES(AssetEntryRights);

}  // namespace
}  // namespace pelorn::assets::test
