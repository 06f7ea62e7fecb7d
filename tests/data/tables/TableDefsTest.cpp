// The table definitions of the nine units: their order, their internal rules
// (key fields, index numbering, key lengths), hand-checked samples of the
// irregular tables, and the sound forms chosen where the structures lost data.

#include "data/tables/MakeTables.h"

#include <gtest/gtest.h>

#include <QSet>

#include <ostream>
#include <string>

namespace {

using namespace pelorn::tables;
using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

using TablesFn = const std::vector<TableDef>& (*)();

// One row per unit: the function that returns its definitions and the figures they must come to.
// The row holds totals rather than a count per table, so a field moved from one table to another
// within a unit leaves this check satisfied; the sampled positions further down are there to
// notice some such shifts.
struct UnitCase {
    const char* unit;
    // A function pointer, so filling this list builds no table definitions; that happens when a
    // test calls through it.
    TablesFn tables;
    std::vector<const char*> order;  // file names in the order the creator makes them
    // Sum of the field counts over the unit's tables.
    int fields;
    int indexes;  // primary keys included
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of UnitCase. Without it a failing case would be shown as raw bytes instead of
// the unit's short name.
void PrintTo(const UnitCase& unit, std::ostream* os) { *os << unit.unit; }

// The expected values for the unit tests and also the way the other tests reach the tables by
// name. A new table needs its file name at the right place in order, its fields and indexes added
// to the unit's two sums, and the same amounts added in TotalsOfAllUnits.
const std::vector<UnitCase>& Units()
{
    // Local static, so it is built on first use and does not depend on the initialization order of
    // other globals, which matters because the parameterized suite below takes its values from it.
    static const std::vector<UnitCase> units = {
        {"G1",
         &TablesG1,
         {"Gbanky.DB", "GFinUrad.DB", "Gobce.DB", "GPravFrm.DB", "GSouvz.DB", "GSvatky.DB", "GZFields.DB",
          "GZieFlds.DB", "GZieTbls.DB", "GZTables.DB"},
         75,
         17},
        {"G2",
         &TablesG2,
         {"GDane.DB",      "Gdph.DB",   "GFIRMAST.DB", "GFIRMY.DB",  "GKALEND.DB",  "GKlice.DB",   "GKLIENTI.DB",
          "GKLIENTIDK.DB", "GNDPAR.DB", "GOdpSaz.DB",  "Gparrok.DB", "Gparsd.DB",   "GSession.DB", "GSchedule.DB",
          "GTodo.DB",      "GUSR.DB",   "GUSRFI.DB",   "GUSRRI.DB",  "GVERSION.DB", "GZaldan.DB"},
         310,
         35},
        {"Lsys", &TablesLsys, {"Lagendy.DB", "LMsg.DB", "LPivotDefs.DB"}, 19, 7},
        {"L",
         &TablesL,
         {"LAdradr.DB",    "LAdresy.DB", "LAdros.DB",   "LAdruct.DB",  "LAlgorit.DB", "Ldoklady.DB",
          "Ldruhy.DB",     "LFirma.DB",  "LFirmaUc.DB", "LKlice.DB",   "LMemo.DB",    "Lmeny.DB",
          "LmenyKurzy.DB", "Lrozvrh.DB", "Lsdph.DB",    "LSkZazPv.DB", "LSkZPv11.DB", "LSloupce.DB",
          "Lstred.DB",     "Ltexty.DB",  "Ltridy.DB",   "Lvykony.DB",  "Lzakazky.DB"},
         412,
         39},
        {"C",
         &TablesC,
         {"CBanka.DB", "CBankap.DB", "Cdenik.DB", "CdenikZO.DB", "CIntdokl.DB", "CIntDoklSD.DB", "CPokl.DB",
          "CPoklSD.DB", "CPrePr.DB", "CPrePrP.DB", "CPSSaldo.DB", "Cpz.DB", "CPZZ.DB", "CUzavop.DB"},
         524,
         74},
        {"K",
         &TablesK,
         {"Kauta.DB", "Kcesty.DB", "Kjizdy.DB", "Kposta.DB", "KSpotreb.DB", "Ktskp.DB", "KTypyPos.DB", "KTypySP.DB",
          "KZasilky.DB"},
         192,
         14},
        {"J",
         &TablesJ,
         {"JDanNakl.DB", "JDanOdpisy.DB", "JDrobMaj.DB", "JKlasif.DB", "JLeasing.DB", "JMajetek.DB", "JParamMaj.DB",
          "JPolozky.DB", "JSplKal.DB", "JTechZhod.DB", "JUcOdpisy.DB"},
         311,
         10},
        {"S",
         &TablesS,
         {"Customers.DB",  "Orders.DB",      "SCenik.DB",     "SCenikCeny.DB", "SCenikPol.DB",  "SCisRecykl.DB",
          "SEOddeleni.DB", "SGlobalCeny.DB", "SIntrastat.DB", "SklOperH.DB",   "SklOperP.DB",   "SKodyKN.DB",
          "SObjH.DB",      "SObjP.DB",       "SParamSkl.DB",  "SPFH.DB",       "Spfp.DB",       "SPohyby.DB",
          "SREZERV.DB",    "SSklady.DB",     "SSkupiny.DB",   "Store.DB",      "StoreLinks.DB", "STypPoh.DB",
          "Svfh.DB",       "Svfp.DB",        "SVyrCis.DB",    "SVyrobci.DB"},
         1355,
         106},
        {"M",
         &TablesM,
         {"MARMZ.DB",   "MDavky.DB",  "MDeti.DB",   "MDoch.DB",    "MDovol.DB",   "Mfunkce.DB",  "MMzdy.DB",
          "MNAHR.DB",   "MNeodpr.DB", "MNESCH.DB",  "MNezdC.DB",   "Modvody.DB",  "MOpNezdC.DB", "MOpSloz.DB",
          "MOpsr.DB",   "MPARUCT.DB", "MPARZPR.DB", "Mplankal.DB", "Mplatidl.DB", "MPOJIST.DB",  "Mprace.DB",
          "Mpracov.DB", "MPrijm.DB",  "MPripl.DB",  "MRocVz.DB",   "MSkladby.DB", "MSlozky.DB",  "MSrazky.DB",
          "Mstav.DB",   "Mtridy.DB",  "Mvykaz.DB",  "Mvzdel.DB",   "MZAMEST.DB"},
         749,
         55},
    };
    return units;
}

// Searches the units in list order and compares the name exactly, case included: "Gdph.DB" is
// found, "GDPH.DB" is not. The reference points into the definitions the unit functions keep, so
// callers may hold it.
const TableDef& FindTable(const QString& fileName)
{
    for (const UnitCase& unit : Units())
        for (const TableDef& t : unit.tables())
            if (t.name == fileName)
                return t;
    // A miss is recorded as a non-fatal failure and the caller still gets a valid reference, to a
    // definition with no fields or indexes. Callers must therefore check sizes and pointers before
    // they index into the result.
    ADD_FAILURE() << "no table " << fileName.toStdString();
    static const TableDef none;
    return none;
}

// Looks among the secondary indexes only. The primary key has no name and is reached through
// primaryKey(), so it is skipped here even if an empty name is passed. Returns null when nothing
// matches.
const IndexDef* FindIndex(const TableDef& t, const QString& name)
{
    for (const IndexDef& ix : t.indexes)
        if (!ix.primary() && ix.name == name)
            return &ix;
    return nullptr;
}

// Runs the tests below once per row of Units(). It carries no state of its own; GetParam() gives
// the row.
class UnitDefs : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitDefs, MakesItsTablesInOrderWithItsTotals)
{
    const UnitCase& unit = GetParam();
    const std::vector<TableDef>& tables = unit.tables();
    // Fatal on purpose: the loop below indexes unit.order by the position in tables, which would
    // run past its end if the unit had gained a table.
    ASSERT_EQ(tables.size(), unit.order.size());
    int fields = 0;
    int indexes = 0;
    for (size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(tables[i].name, QString::fromUtf8(unit.order[i])) << "position " << i + 1;
        fields += int(tables[i].fields.size());
        indexes += int(tables[i].indexes.size());
    }
    EXPECT_EQ(fields, unit.fields);
    EXPECT_EQ(indexes, unit.indexes);
    // Built once: the same objects on every call.
    EXPECT_EQ(&unit.tables(), &tables);
}

TEST_P(UnitDefs, FieldsAreWellFormed)
{
    for (const TableDef& t : GetParam().tables()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(t.driverType, u"PARADOX"_s);
        EXPECT_FALSE(t.fields.empty());
        // Names are compared in lower case, so two fields that differ in case alone, such as "Rok"
        // and "ROK", count as the same field.
        QSet<QString> names;
        for (const FieldDef& f : t.fields) {
            SCOPED_TRACE(f.name.toStdString());
            EXPECT_FALSE(names.contains(f.name.toLower())) << "field twice";
            names.insert(f.name.toLower());
            EXPECT_LE(f.name.size(), 31);  // the field-name slot holds 31 characters
            // What size means depends on the type. For strings it is the length in characters, for
            // a memo one of a few fixed values, for a binary blob 0, and for the remaining types a
            // plain 1, as with Timestamp or Int32 in the samples below.
            switch (f.type) {
                case FieldType::String:
                    EXPECT_GE(f.size, 1);
                    EXPECT_LE(f.size, 255);
                    break;
                case FieldType::BlobMemo:
                    // The closed list of memo sizes in use. A memo with another size fails here
                    // until its value is added.
                    EXPECT_TRUE(f.size == 1 || f.size == 4 || f.size == 40 || f.size == 230 || f.size == 240);
                    break;
                case FieldType::BlobBinary:
                    EXPECT_EQ(f.size, 0);
                    break;
                default:
                    EXPECT_EQ(f.size, 1);
            }
        }
    }
}

// The numbering rules of every index, computed here on their own.
TEST_P(UnitDefs, IndexesFollowTheNumberingRules)
{
    for (const TableDef& t : GetParam().tables()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_TRUE(t.blockSize == 2048 || t.blockSize == 4096 || t.blockSize == 16384);
        // First pass: counts the secondary indexes that cannot be numbered after a field, being
        // composite, unique, descending or case-insensitive. The maintained flag plays no part in
        // this. The count is needed in advance because the numbers are handed out from the top
        // down.
        int special = 0;
        for (const IndexDef& ix : t.indexes) {
            if (!ix.primary() && (ix.fields.size() > 1 || ix.unique() || ix.descending() || ix.caseInsensitive()))
                ++special;
        }
        // The first special index gets the highest number and the last one gets 256. LMsg.DB has
        // three, so the start is 256 + 3 - 1 = 258: ProZobrazeni takes 258, ProFilter 257 and
        // ProTrideni 256.
        int nextSpecial = 256 + special - 1;
        QSet<QString> names;
        for (size_t i = 0; i < t.indexes.size(); ++i) {
            const IndexDef& ix = t.indexes[i];
            SCOPED_TRACE(ix.name.toStdString());
            // Checks both directions: an unnamed first index must be the primary key, and an index
            // that is named or stands later must not be. A table may also have no primary key, in
            // which case its first index carries a name.
            EXPECT_EQ(ix.primary(), i == 0 && ix.name.isEmpty()) << "the primary key is the first index, unnamed";
            // The running position in the index list from 1, with the primary key counted; it is
            // independent of indexId. In LMsg.DB the primary key is 1 and ProTrideni is 4,
            // although its indexId is 256.
            EXPECT_EQ(ix.restructureNo, int(i) + 1);
            // Fatal because fields.front() is read below for the single-field case.
            ASSERT_FALSE(ix.fields.isEmpty());
            EXPECT_LE(ix.fields.size(), 16);
            int length = 0;
            for (const QString& f : ix.fields) {
                // fieldIndex counts from 0 and gives a negative value for an unknown name, so the
                // check has to come before the cast to size_t, which would turn it into a huge
                // subscript.
                const int pos = t.fieldIndex(f);
                ASSERT_GE(pos, 0) << "key field " << f.toStdString() << " missing";
                // Compared separately from the lookup, so that a key field written in another case
                // than the field itself fails even if the lookup accepts it.
                EXPECT_EQ(t.fields[size_t(pos)].name, f) << "key field spelt as the field";
                const FieldDef& fd = t.fields[size_t(pos)];
                // Blobs cannot be part of a key, so they are ruled out before their size is asked
                // for.
                ASSERT_NE(fd.type, FieldType::BlobMemo);
                ASSERT_NE(fd.type, FieldType::BlobBinary);
                length += keyBytes(fd.type, fd.size);
            }
            // The key length is the plain sum of the bytes of its fields, with nothing added per
            // field or per index.
            EXPECT_EQ(ix.keyLength, length);
            if (ix.primary()) {
                EXPECT_EQ(ix.indexId, 0);
                EXPECT_TRUE(ix.unique());
                EXPECT_TRUE(ix.maintained());
                EXPECT_FALSE(ix.descending() || ix.caseInsensitive());
            } else if (ix.fields.size() == 1 && !ix.unique() && !ix.descending() && !ix.caseInsensitive()) {
                // A plain index on one field takes that field's position counted from 1. In
                // Ltexty.DB the index Text has number 2 because its field is the second one.
                EXPECT_EQ(ix.indexId, t.fieldIndex(ix.fields.front()) + 1);
            } else {
                // The decrement belongs to the check: each special index uses up one number in
                // list order. Reordering special indexes in a definition therefore changes their
                // numbers, and so does adding one, since that raises the starting value.
                EXPECT_EQ(ix.indexId, nextSpecial--);
            }
            // The primary key is left out because its name is empty; the others must differ in
            // more than case.
            if (!ix.primary()) {
                EXPECT_FALSE(names.contains(ix.name.toLower())) << "index name twice";
                names.insert(ix.name.toLower());
            }
        }
    }
}

// The last argument names the runs after the unit, for example
// AllUnits/UnitDefs.FieldsAreWellFormed/G1. GoogleTest accepts only letters, digits and
// underscores here and wants the names unique, so a new unit's short name must keep to that.
INSTANTIATE_TEST_SUITE_P(AllUnits, UnitDefs, ::testing::ValuesIn(Units()),
                         [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.unit); });

// Counts over the definitions themselves and compares with literals, which also equal the sums of
// the columns in Units(): 75 + 310 + 19 + 412 + 524 + 192 + 311 + 1355 + 749 = 3947 fields.
TEST(TableDefs, TotalsOfAllUnits)
{
    int tables = 0, fields = 0, indexes = 0, checks = 0;
    QSet<QString> stored;
    for (const UnitCase& unit : Units()) {
        for (const TableDef& t : unit.tables()) {
            ++tables;
            fields += int(t.fields.size());
            indexes += int(t.indexes.size());
            checks += int(t.checks.size());
            // One database per folder, but the stored names are unique program-wide too.
            EXPECT_FALSE(stored.contains(t.storedName().toLower())) << t.name.toStdString();
            stored.insert(t.storedName().toLower());
        }
    }
    EXPECT_EQ(tables, 151);
    EXPECT_EQ(fields, 3947);
    EXPECT_EQ(indexes, 357);
    // Together with StoreHasTheOnlyValidityCheck this shows that no table but Store.DB has a
    // check.
    EXPECT_EQ(checks, 1);
}

TEST(TableDefs, BlockSizesAndLanguageDrivers)
{
    struct Case {
        const char* table;
        int blockSize;
        const char* langDriver;
    };
    // Covers the three block sizes and three language drivers. Neither value follows from the
    // unit: among the S tables alone Customers.DB has anczech, StoreLinks.DB DBWINUS0 and
    // SCenik.DB anczechw.
    const Case cases[] = {
        {"Lagendy.DB", 4096, "anczechw"},    {"LAdradr.DB", 2048, "anczechw"},  {"GDane.DB", 2048, "DBWINUS0"},
        {"GTodo.DB", 2048, "DBWINUS0"},      {"Gdph.DB", 2048, "anczechw"},     {"Customers.DB", 16384, "anczech"},
        {"Orders.DB", 16384, "anczech"},     {"Store.DB", 16384, "anczech"},    {"StoreLinks.DB", 4096, "DBWINUS0"},
        {"SEOddeleni.DB", 4096, "anczechw"}, {"SCenik.DB", 16384, "anczechw"},  {"SVyrCis.DB", 16384, "anczechw"},
        {"Svfh.DB", 16384, "anczechw"},      {"MZAMEST.DB", 16384, "anczechw"}, {"MMzdy.DB", 4096, "anczechw"},
        {"MDavky.DB", 2048, "anczechw"},
    };
    for (const Case& c : cases) {
        const TableDef& t = FindTable(QString::fromUtf8(c.table));
        EXPECT_EQ(t.blockSize, c.blockSize) << c.table;
        EXPECT_EQ(t.langDriver, QString::fromUtf8(c.langDriver)) << c.table;
    }
}

// Pins single fields by position, name, type and size, so a field inserted, dropped or swapped
// ahead of a sampled one shows up even when the totals still agree.
TEST(TableDefs, SampledFieldsOfIrregularTables)
{
    struct Case {
        const char* table;
        int position;  // counted from 1
        const char* field;
        FieldType type;
        int size;
    };
    using enum FieldType;
    const Case cases[] = {
        // A table with a notes column.
        {"LMsg.DB", 4, "Zmeneno", Timestamp, 1},
        {"LMsg.DB", 6, "Typ", Int16, 1},
        {"LMsg.DB", 10, "Valid", Bool, 1},
        {"Ldoklady.DB", 3, "PristiCislo", String, 11},
        {"Ldoklady.DB", 9, "Prijem", Float, 1},
        // Field names that are words of the table notation.
        {"GZieFlds.DB", 5, "Field", String, 32},
        {"GZieFlds.DB", 6, "Size", Int32, 1},
        {"Kjizdy.DB", 21, "CasOdjezdu", Time, 1},
        {"Kjizdy.DB", 23, "CasPrijezdu", Time, 1},
        {"MDoch.DB", 4, "PrichodT", Time, 1},
        {"GSchedule.DB", 9, "RecurrenceInfo", BlobBinary, 0},
        {"GSchedule.DB", 10, "ResourceID", BlobBinary, 0},
        {"GDane.DB", 5, "Comment", BlobMemo, 240},
        {"LPivotDefs.DB", 5, "Data", BlobMemo, 1},
        {"Store.DB", 6, "Description", BlobMemo, 4},
        {"Store.DB", 32, "MeasurementUnit", String, 20},
        {"Orders.DB", 9, "Price", Money, 1},
        {"Orders.DB", 38, "MeasurenmentUnit", String, 15},
        {"Orders.DB", 42, "OnlinePayment", Int16, 1},
        {"LFirma.DB", 106, "VerzeProgramu", String, 12},
        {"LFirma.DB", 105, "EPCSSZPswd", String, 40},
        {"GVERSION.DB", 4, "KdyZalozeno", Timestamp, 1},
    };
    for (const Case& c : cases) {
        const TableDef& t = FindTable(QString::fromUtf8(c.table));
        SCOPED_TRACE(std::string(c.table) + " " + c.field);
        // Guards the subscript below. Being fatal it ends the whole test, so cases after a table
        // that is too short are not looked at.
        ASSERT_GE(int(t.fields.size()), c.position);
        // Positions in the cases start at 1 and the vector at 0: position 4 of LMsg.DB is
        // fields[3].
        const FieldDef& f = t.fields[size_t(c.position - 1)];
        EXPECT_EQ(f.name, QString::fromUtf8(c.field));
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.size, c.size);
    }
    // With VerzeProgramu sampled at position 106, this makes it the last field of the table.
    EXPECT_EQ(FindTable(u"LFirma.DB"_s).fields.size(), 106u);
    // For these two fields presence is checked, not the position.
    EXPECT_GE(FindTable(u"MMzdy.DB"_s).fieldIndex(u"PPZaOvod"_s), 0);
    EXPECT_GE(FindTable(u"MNAHR.DB"_s).fieldIndex(u"Rok"_s), 0);
}

TEST(TableDefs, SampledIndexesWithTheirFlagsAndNumbers)
{
    struct Case {
        const char* table;
        const char* index;  // empty: the primary key
        QStringList fields;
        // The complete set of flags. It is compared for equality, so a flag too many fails just as
        // a missing one does.
        unsigned options;
        int indexId;
        int keyLength;
        int restructureNo;
    };
    // Short names to keep the cases on one line.
    const unsigned M = ixMaintained, CI = ixCaseInsensitive, D = ixDescending, U = ixUnique;
    const unsigned PK = ixPrimary | ixUnique | ixMaintained;
    // The expected numbers can be worked out from the rows. In Store.DB the special indexes run
    // from ixBigPicture, second in the list, to ixServerItemID, seventh. That makes six, so they
    // start at 256 + 6 - 1 = 261 and end at 256, while Producer and Name after them take their
    // field positions 5 and 4. StoreLinks.DB shows two indexes without the maintained flag, which
    // are still numbered as special because they ignore case.
    const Case cases[] = {
        {"LMsg.DB", "", {u"FormClass"_s, u"Bookmark"_s, u"Kod"_s, u"Zmeneno"_s}, PK, 0, 292, 1},
        {"LMsg.DB", "ProZobrazeni", {u"Zmeneno"_s}, D | CI | M, 258, 8, 2},
        {"LMsg.DB", "ProFilter", {u"FormClass"_s, u"TableName"_s, u"FieldName"_s, u"Typ"_s}, M, 257, 77, 3},
        {"LMsg.DB", "ProTrideni", {u"Kod"_s}, CI | M, 256, 4, 4},
        {"GZFields.DB",
         "DisplayOrder",
         {u"TableName"_s, u"FieldOrder"_s, u"FieldName"_s, u"ProVorm"_s},
         U | M,
         258,
         53,
         2},
        {"GZFields.DB", "Pracovni docasny index", {u"TableName"_s, u"ReadOnly"_s}, D | M, 257, 25, 3},
        {"GZFields.DB", "PracIndex", {u"TableName"_s, u"Description"_s}, CI | M, 256, 88, 4},
        {"Ltexty.DB", "Klic", {u"Klic"_s}, D | M, 256, 4, 2},
        {"Ltexty.DB", "Text", {u"Text"_s}, M, 2, 255, 3},
        {"Kcesty.DB", "Cesta", {u"Cesta"_s}, D | M, 256, 10, 2},
        {"KTypySP.DB", "Nazev", {u"Nazev"_s}, M, 2, 30, 2},
        {"Mprace.DB", "MPRACE_DleNazvu", {u"Nazev"_s}, CI | M, 257, 30, 2},
        {"Mprace.DB", "Nazev", {u"Nazev"_s}, D | M, 256, 30, 3},
        {"GDane.DB", "ix_Datum", {u"Datum"_s}, U | CI | M, 256, 4, 2},
        {"GUSR.DB", "ixUserName", {u"UserName"_s}, U | M, 256, 24, 2},
        {"Gdph.DB", "ixRokD", {u"DatumOd"_s}, D | CI | M, 256, 4, 2},
        {"Store.DB", "", {u"EStore"_s, u"ItemID"_s}, PK, 0, 8, 1},
        {"Store.DB", "ixBigPicture", {u"BigPicture"_s}, CI | M, 261, 255, 2},
        {"Store.DB", "ixServerItemID", {u"ServerItemID"_s}, CI | M, 256, 4, 7},
        {"Store.DB", "Producer", {u"Producer"_s}, M, 5, 50, 8},
        {"Store.DB", "Name", {u"Name"_s}, M, 4, 65, 9},
        {"StoreLinks.DB", "iItemID", {u"ItemID"_s}, CI, 258, 4, 2},
        {"StoreLinks.DB", "iLinkType", {u"LinkType"_s}, CI, 257, 4, 3},
        {"StoreLinks.DB", "iOrdering", {u"Ordering"_s}, CI | M, 256, 4, 4},
        {"SObjH.DB", "ixRadaVarsym", {u"DoklSRada"_s, u"VarSym"_s}, CI | M, 258, 15, 9},
        {"SPFH.DB", "ixRadaVarSym", {u"DoklSRada"_s, u"VarSym"_s}, CI | M, 258, 15, 9},
        {"Cpz.DB", "ixRadaDatum", {u"DoklSRada"_s, u"KdyVystaveno"_s, u"DoklSCislo"_s}, M, 257, 20, 8},
        {"Mplankal.DB", "PracIndex", {u"Mesic"_s, u"Rok"_s}, CI | M, 256, 8, 2},
        // The price list's item number alone without case, for the lookup
        // by an item number typed in part (added to the original's two).
        {"SCenik.DB", "ixEAN", {u"Sklad"_s, u"CarovyKod"_s}, CI | M, 258, 25, 2},
        {"SCenik.DB", "ixPolozkaSkladu", {u"PolozkaSkladu"_s}, CI | M, 256, 15, 4},
    };
    for (const Case& c : cases) {
        const TableDef& t = FindTable(QString::fromUtf8(c.table));
        SCOPED_TRACE(std::string(c.table) + " " + c.index);
        // An empty index name in the case selects the primary key; FindIndex would never return
        // it.
        const IndexDef* ix = *c.index ? FindIndex(t, QString::fromUtf8(c.index)) : t.primaryKey();
        ASSERT_NE(ix, nullptr);
        EXPECT_EQ(ix->fields, c.fields);
        EXPECT_EQ(ix->options, c.options);
        EXPECT_EQ(ix->indexId, c.indexId);
        EXPECT_EQ(ix->keyLength, c.keyLength);
        EXPECT_EQ(ix->restructureNo, c.restructureNo);
    }
}

TEST(TableDefs, TablesWithoutIndexes)
{
    // A misspelt name here would get the empty definition from FindTable and pass both checks, so
    // it is the failure recorded inside FindTable that reveals it.
    for (const char* name :
         {"LFirma.DB", "LSkZazPv.DB", "LSkZPv11.DB", "KZasilky.DB", "JParamMaj.DB", "GVERSION.DB", "SParamSkl.DB"}) {
        const TableDef& t = FindTable(QString::fromUtf8(name));
        EXPECT_TRUE(t.indexes.empty()) << name;
        // primaryKey() must report the absence as null rather than hand out some other index.
        EXPECT_EQ(t.primaryKey(), nullptr) << name;
    }
    // Secondary indexes only where the structure has them: the fixed-asset
    // tables and the employees have their primary key alone.
    for (const TableDef& t : TablesJ())
        EXPECT_LE(t.indexes.size(), 1u) << t.name.toStdString();
    // Exactly one here, whereas the loop above allows none because JParamMaj.DB has no index.
    EXPECT_EQ(FindTable(u"MZAMEST.DB"_s).indexes.size(), 1u);
}

TEST(TableDefs, StoreHasTheOnlyValidityCheck)
{
    const TableDef& store = FindTable(u"Store.DB"_s);
    ASSERT_EQ(store.checks.size(), 1u);
    const ValCheckDef& check = store.checks.front();
    // Fatal because the number is used as a subscript next. It counts from 1, so field 3 is
    // fields[2].
    ASSERT_EQ(check.fieldNo, 3);
    EXPECT_EQ(store.fields[size_t(check.fieldNo - 1)].name, u"CatalogueNumber"_s);
    // The default is the text "0", not a number, in keeping with a value held as QString.
    EXPECT_EQ(check.defaultValue, QVariant(u"0"_s));
    EXPECT_FALSE(check.required);
    // An invalid QVariant stands for "no bound"; a bound of 0 or an empty text would be a valid
    // one and fail here.
    EXPECT_FALSE(check.minimum.isValid());
    EXPECT_FALSE(check.maximum.isValid());
}

// Where a structure would cut off data it receives, or could not hold what
// it is for, the field is as wide as its data; the field lists keep their
// length and order.
TEST(TableDefs, FieldsWideEnoughForTheirData)
{
    struct Case {
        const char* table;
        const char* field;
        FieldType type;
        int size;
    };
    using enum FieldType;
    // Narrowing one of these fields would cut values that are written to it. Fields that carry the
    // same value are listed with the same width, such as the account's short name, which has 5
    // characters in both GFIRMY.DB and LFirmaUc.DB.
    const Case cases[] = {
        {"GFIRMY.DB", "BaUcet", String, 20},      // the ledger's main account number
        {"GFIRMY.DB", "NazevBaUctu", String, 5},  // the account's short name, as in LFirmaUc.DB
        {"LFirmaUc.DB", "NazevUctu", String, 5},
        {"CdenikZO.DB", "Firma", String, 10},
        {"CdenikZO.DB", "Zakazka", String, 12},
        {"Cpz.DB", "FirmaPSC", String, 10},
        {"Cpz.DB", "FirmaUlice", String, 25},
        {"CPokl.DB", "FirmaUlice", String, 25},
        {"CPoklSD.DB", "FirmaUlice", String, 25},
        {"CIntDoklSD.DB", "FirmaUlice", String, 25},
        {"Cpz.DB", "FirmaICO", String, 10},
        {"CPokl.DB", "FirmaICO", String, 10},
        {"CPoklSD.DB", "FirmaICO", String, 10},
        {"CIntDoklSD.DB", "FirmaICO", String, 10},
        {"SPohyby.DB", "FirmaICO", String, 10},
        {"SklOperP.DB", "ZakazkaP", String, 12},
        {"GSession.DB", "MyIPAdresa", String, 45},
        {"GUSR.DB", "PwdSign", String, 128},  // an encoded salted password hash
        {"GUSR.DB", "Sign", Int32, 1},
        {"Orders.DB", "NumberPC", String, 32},
    };
    for (const Case& c : cases) {
        // Null when the table has no such field, hence the fatal check before the type and size
        // are read.
        const FieldDef* f = FindTable(QString::fromUtf8(c.table)).field(QString::fromUtf8(c.field));
        ASSERT_NE(f, nullptr) << c.table << " " << c.field;
        EXPECT_EQ(f->type, c.type) << c.table << " " << c.field;
        EXPECT_EQ(f->size, c.size) << c.table << " " << c.field;
    }

    // Every bank identifier code field holds an 11-character BIC.
    int bicFields = 0;
    // Finds the fields by the end of their name, whatever its case, so a newly added one is
    // checked without being listed.
    for (const UnitCase& unit : Units())
        for (const TableDef& t : unit.tables())
            for (const FieldDef& f : t.fields)
                if (f.name.endsWith(u"SWIFT"_s, Qt::CaseInsensitive)) {
                    ++bicFields;
                    EXPECT_EQ(f.size, 11) << t.name.toStdString() << " " << f.name.toStdString();
                }
    // Keeps the loop from passing by finding too little: a field renamed so that it no longer ends
    // in SWIFT would otherwise drop out unnoticed. The number has to be raised when such a field
    // is added.
    EXPECT_EQ(bicFields, 15);

    // A client's payment calendar holds one row per client and date.
    const IndexDef* pk = FindTable(u"GKLIENTIDK.DB"_s).primaryKey();
    ASSERT_NE(pk, nullptr);
    // Both fields are needed, in this order. A key of Id alone would allow a client a single row,
    // and so a single date.
    EXPECT_EQ(pk->fields, QStringList({u"Id"_s, u"Datum"_s}));
    EXPECT_EQ(pk->keyLength, 8);
}

}  // namespace
