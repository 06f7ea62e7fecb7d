// The payroll readers, the ledger's questions of account and kind use, the
// report templates' lookup, the code and period texts, the wage averages
// and counts, and the check of a document series.
#include "data/DAbs.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

// The suite adds nothing to its base, so each case works on the rows the shared fixture wrote plus
// the ones it updates or inserts itself. The cases are TEST_P and run for the parameters that
// PELORN_DATA_BOTH_ENGINES supplies at the end of the file.
class PayrollReaders : public PayrollFilledTest {};

// --- readers --------------------------------------------------------------------------------------

TEST_P(PayrollReaders, LeaveRowOfAYearOrZerosAndTheWindowsRowUntouched)
{
    // The three numbers differ from each other, so a reader that mixed up two columns would fail.
    // Narok is not written here; the 20 expected below is the fixture's value.
    Update(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008},
           {u"Vybrana"_s, u"Proplacena"_s, u"ZMinRoku"_s, u"Poznamka"_s}, {3.5, 1.0, 4.0, u"čerpáno"_s});
    // The leave window shows NOV2's row and edits it.
    ASSERT_TRUE(m_payroll->taZamest.Locate(u"Prac"_s, u"NOV2"_s));
    TFTable& dovol = m_payroll->taZa2Dovol;
    // The leave table follows the employee row located above. The edit is not posted, so 25 exists
    // only in the dataset's buffer while the table still holds 20. That tells a reader that
    // queries the table from one that borrows the window's row.
    dovol.First();
    dovol.Edit();
    dovol.FieldByName(u"Narok"_s)->SetAsFloat(25);

    // One record serves all three reads, so values left over from an earlier read would show in a
    // later one.
    TDovolenaRecord r;
    ASSERT_TRUE(ReadDovolenaRecord(Company(), u"NOV1"_s, 2008, r));
    EXPECT_DOUBLE_EQ(r.Narok, 20);
    EXPECT_DOUBLE_EQ(r.Vybrana, 3.5);
    EXPECT_DOUBLE_EQ(r.Proplacena, 1);
    EXPECT_DOUBLE_EQ(r.ZMinRoku, 4);
    EXPECT_EQ(r.Poznamka, u"čerpáno"_s);
    // The row in edit reads as stored.
    ASSERT_TRUE(ReadDovolenaRecord(Company(), u"NOV2"_s, 2008, r));
    EXPECT_DOUBLE_EQ(r.Narok, 20);
    // A year without a row.
    EXPECT_FALSE(ReadDovolenaRecord(Company(), u"NOV1"_s, 2007, r));
    // The record still held NOV2's 20 before this read, so a reader that returned false without
    // clearing it would leave a sum of 20.
    EXPECT_DOUBLE_EQ(r.Narok + r.Vybrana + r.Proplacena + r.ZMinRoku, 0);
    EXPECT_EQ(r.Poznamka, QString());

    // The reads must not have moved, posted or cancelled the window's dataset: its state, its row
    // and the typed 25 are all as before.
    EXPECT_EQ(dovol.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(dovol.FieldByName(u"Prac"_s)->AsString(), u"NOV2"_s);
    EXPECT_DOUBLE_EQ(dovol.FieldByName(u"Narok"_s)->AsFloat(), 25);
    // Drops the pending 25, so that no open edit is left for the teardown.
    dovol.Cancel();
}

TEST_P(PayrollReaders, InsurerRowAndItsNameAndAddress)
{
    Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"VZP"_s},
           {u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Stat"_s, u"ICO"_s, u"DIC"_s, u"WWW"_s, u"PlatDPH"_s},
           {u"Orlická 4"_s, u"13000"_s, u"Praha 3"_s, u"CZ"_s, u"41197518"_s, u"CZ41197518"_s, u"www.vzp.cz"_s, true});
    TPojistovnaRecord r;
    ASSERT_TRUE(ReadPojistovnaRecord(Company(), u"VZP"_s, r));
    EXPECT_EQ(r.KodZP, u"111"_s);
    EXPECT_EQ(r.WWW, u"www.vzp.cz"_s);
    EXPECT_TRUE(r.PlatDPH);
    // The record was filled with 111 and true by the read before; a miss has to return false and
    // empty it as well.
    EXPECT_FALSE(ReadPojistovnaRecord(Company(), u"NIKDO"_s, r));
    EXPECT_EQ(r.KodZP, QString());
    EXPECT_FALSE(r.PlatDPH);

    QString nazev, ulice, psc, misto, stat, ico, dic;
    ASSERT_TRUE(GetPojistovnaUdaje(Company(), u"VZP"_s, nazev, ulice, psc, misto, stat, ico, dic));
    // The seven outputs are compared as one list in argument order, so two swapped outputs, such
    // as 41197518 and CZ41197518, are caught.
    EXPECT_EQ(QStringList({nazev, ulice, psc, misto, stat, ico, dic}),
              QStringList({u"Všeobecná zdravotní pojišťovna"_s, u"Orlická 4"_s, u"13000"_s, u"Praha 3"_s, u"CZ"_s,
                           u"41197518"_s, u"CZ41197518"_s}));
    // The apostrophe would end a quoted SQL literal early. A reader that pasted the key into its
    // statement would raise an error here instead of answering that there is no such row.
    EXPECT_FALSE(GetPojistovnaUdaje(Company(), u"OZP'X"_s, nazev, ulice, psc, misto, stat, ico, dic));
    EXPECT_EQ(nazev + ulice + psc + misto + stat + ico + dic, QString());
}

// --- the ledger's questions -------------------------------------------------------------------------

TEST_P(PayrollReaders, WherePayrollUsesAnAccountOrAKind)
{
    // Each account sits in a different set of tables: 333100 in one, 333200 in two and 331000 in
    // three. Both UcetMD and UcetD are used, so a search that skipped either column would miss an
    // expected line.
    Update(u"MNEODPR.DB"_s, {u"Klic"_s}, {1}, {u"UcetD"_s}, {u"333100"_s});
    Insert(u"MOPSLOZ.DB"_s, {u"Klic"_s, u"Prac"_s, u"UcetMD"_s}, {1, u"NOV1"_s, u"333200"_s});
    Insert(u"MOPSR.DB"_s, {u"Klic"_s, u"Prac"_s, u"UcetD"_s}, {1, u"NOV1"_s, u"333200"_s});
    Update(u"MPARUCT.DB"_s, {u"ID"_s}, {1000}, {u"UcetMD"_s, u"Druh"_s}, {u"331000"_s, u"MZ"_s});
    Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"UcetD"_s}, {1, 3, u"331000"_s});
    Insert(u"MDAVKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"UcetMD"_s}, {1, 3, u"331000"_s});
    // The lists are compared with their order, so the sequence in which the places are reported is
    // part of the contract. An empty account must match nothing, which keeps rows with a blank
    // account column out of the answer.
    const struct {
        QString ucet;
        QStringList where;
    } cases[] = {
        {u"333100"_s, {u"Nepřítomnost"_s}},
        {u"331000"_s, {u"Parametry zpracování mezd"_s, u"Měsíční srážky"_s, u"Jiné dávky"_s}},
        {u"333200"_s, {u"Opakované srážky"_s, u"Opakované složky"_s}},
        {u"999999"_s, {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        // The list starts with an old line, which must be gone afterwards: the function replaces
        // the content and does not append to it. Its result is true exactly when the new list has
        // lines.
        QStringList where{u"stará řádka"_s};
        EXPECT_EQ(UctyPouzitiMzdy(Company(), c.ucet, where), !c.where.isEmpty()) << c.ucet.toStdString();
        EXPECT_EQ(where, c.where) << c.ucet.toStdString();
    }
    QStringList where{u"stará řádka"_s};
    EXPECT_TRUE(DruhPouzitiMzdy(Company(), u"MZ"_s, where));
    EXPECT_EQ(where, QStringList{u"Parametry zpracování mezd"_s});
    // The list still holds the line of the previous hit, so the miss has to clear it.
    EXPECT_FALSE(DruhPouzitiMzdy(Company(), u"XX"_s, where));
    EXPECT_TRUE(where.isEmpty());
}

// --- the report templates' lookup ---------------------------------------------------------------------

TEST_P(PayrollReaders, TemplateLookupAcceptsOnlyModulesTablesAndFieldsThatExist)
{
    // Unknown names are answered with an invalid value and not with an exception. One unknown
    // field voids the whole result, so "KodZP;Heslo" yields nothing although KodZP alone would
    // give 207. The text with SQL in it must be treated as a field name that does not exist and
    // must not reach a statement.
    const struct {
        const char* name;
        QString module, table, keys;
        QVariant key;
        QString results;
        QVariant expected;
    } cases[] = {
        {"found", u"dmM"_s, u"taPojist"_s, u"Pojistovna"_s, u"OZP"_s, u"KodZP"_s, u"207"_s},
        {"field names by their definition", u"dmM"_s, u"taPojist"_s, u"pojistovna"_s, u"OZP"_s, u"kodzp"_s, u"207"_s},
        {"no row", u"dmM"_s, u"taPojist"_s, u"Pojistovna"_s, u"NIKDO"_s, u"KodZP"_s, QVariant()},
        {"no module", u"dmX"_s, u"taPojist"_s, u"Pojistovna"_s, u"OZP"_s, u"KodZP"_s, QVariant()},
        {"class name is no module name", u"TdmM"_s, u"taPojist"_s, u"Pojistovna"_s, u"OZP"_s, u"KodZP"_s, QVariant()},
        {"no table", u"dmM"_s, u"taNic"_s, u"Pojistovna"_s, u"OZP"_s, u"KodZP"_s, QVariant()},
        {"no such field", u"dmM"_s, u"taPojist"_s, u"Pojistovna"_s, u"OZP"_s, u"KodZP;Heslo"_s, QVariant()},
        {"a field that is SQL", u"dmM"_s, u"taPojist"_s, u"Pojistovna"_s, u"OZP"_s, u"1) from x --"_s, QVariant()},
        {"another module's table", u"dmL"_s, u"taAdresy"_s, u"Firma"_s, u"VZP"_s, u"ICO"_s, u"41197518"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant value = LookupRepValue(c.module, c.table, c.keys, c.key, c.results);
        // Validity is compared apart from the text, because an invalid QVariant and a valid empty
        // string both turn into an empty string.
        EXPECT_EQ(value.isValid(), c.expected.isValid());
        EXPECT_EQ(value.toString(), c.expected.toString());
    }
    // Several result fields, separated by semicolons, come back as a list in the order asked, so
    // index 1 is Prijmeni. The key holds an apostrophe and must still find its row.
    const QVariant two = LookupRepValue(u"dmM"_s, u"taZamest"_s, u"Prac"_s, u"O'BRIEN"_s, u"KrestniJmeno;Prijmeni"_s);
    EXPECT_EQ(two.toList().value(1).toString(), u"O'Brien"_s);

    // With the module's data closed the lookup throws, so a caller can tell closed data from a
    // missing row. This stays the last step because the data is not opened again here.
    m_payroll->CloseData();
    EXPECT_THROW(LookupRepValue(u"dmM"_s, u"taPojist"_s, u"Pojistovna"_s, u"OZP"_s, u"KodZP"_s),
                 dataset::EDatabaseError);
}

// --- code and period texts --------------------------------------------------------------------------

TEST_P(PayrollReaders, CodeTexts)
{
    // A code without a text gives an empty string. Codes are not cut to a known beginning: SZ is
    // not read as S, and Z is not read as ZTP. PracPravVzText accepts the word Pracovní as well as
    // the single letter M.
    const struct {
        const char* name;
        QString (*text)(const QString&);
        QString code, expected;
    } cases[] = {
        {"NazevDaneText", NazevDaneText, u"S"_s, u"Srážková daň"_s},
        {"NazevDaneText", NazevDaneText, u"N"_s, u"Neodvádí tato mzda - souběh pracovních poměrů"_s},
        {"NazevDaneText", NazevDaneText, u"SZ"_s, QString()},
        {"NazevDaneText", NazevDaneText, QString(), QString()},
        {"PracPravVzText", PracPravVzText, u"Pracovní"_s, u"Pracovní poměr"_s},
        {"PracPravVzText", PracPravVzText, u"M"_s, u"Mimopracovní poměr"_s},
        {"PracPravVzText", PracPravVzText, QString(), QString()},
        {"DuchodDruhText", DuchodDruhText, u"0"_s, u"Nepobírá"_s},
        {"DuchodDruhText", DuchodDruhText, u"B1"_s, u"Cizí charakteru invalidního plného"_s},
        {"DuchodDruhText", DuchodDruhText, u"3"_s, QString()},
        {"ZtpText", ZtpText, u"ZTP"_s, u"Zvlášť tělesně postižený"_s},
        {"ZtpText", ZtpText, u"ZTPP"_s, u"Zvlášť tělesně postižený s průvodcem"_s},
        {"ZtpText", ZtpText, u"Z"_s, QString()},
        {"SkladbaDruhText", SkladbaDruhText, u"A"_s, u"Nepřítomnost"_s},
        {"SkladbaDruhText", SkladbaDruhText, u"D"_s, u"Dávky"_s},
        {"SkladbaDruhText", SkladbaDruhText, u"X"_s, QString()},
        {"SlevaKodText", SlevaKodText, u"T"_s, u"Držitel průkazu ZTP-P"_s},
        {"SlevaKodText", SlevaKodText, u"Z"_s, u"Základní sleva na poplatníka"_s},
        {"SlevaKodText", SlevaKodText, u"B"_s, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text(c.code), c.expected) << c.name << " " << c.code.toStdString();
}

TEST_P(PayrollReaders, ComponentKindAndTypeTextsWithTheCompanyCurrency)
{
    SetFirma({u"Mena"_s}, {u"Kč"_s});
    const QString mena = m_ledger->FirmaString(u"Mena"_s);
    ASSERT_EQ(mena, u"Kč"_s);
    // The type letter has a meaning only together with its kind: P is Procentuální under P, Prémie
    // under S, Peněžitá pomoc v mateřství under A and has no text under D. An unknown type keeps
    // the caption and unit of its kind, while an unknown kind empties all three texts.
    const struct {
        QString druh, typ;
        QString caption, unit, typeText;
    } cases[] = {
        {u"P"_s, u"C"_s, u"Příplatek"_s, mena, u"Částkou (paušální)"_s},
        {u"P"_s, u"P"_s, u"Příplatek"_s, u"%"_s, u"Procentuální"_s},
        {u"N"_s, u"S"_s, u"Náhrada"_s, QString(), u"Svátek"_s},
        {u"S"_s, u"O"_s, u"Mzdová složka"_s, mena, u"Odměny"_s},
        {u"S"_s, u"P"_s, u"Mzdová složka"_s, u"%"_s, u"Prémie"_s},
        {u"A"_s, u"P"_s, u"Nepřítomnost (absence)"_s, u"%"_s, u"Peněžitá pomoc v mateřství"_s},
        {u"A"_s, u"X"_s, u"Nepřítomnost (absence)"_s, u"%"_s, QString()},
        {u"D"_s, u"P"_s, u"Dávka"_s, mena, QString()},
        {u"X"_s, u"P"_s, QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        // The outputs start as "x", so one that the function leaves unset for some kind would show
        // as a difference.
        QString caption = u"x"_s, unit = u"x"_s, typeText = u"x"_s;
        SkladbaTypTexty(c.druh, c.typ, mena, caption, unit, typeText);
        EXPECT_EQ(QStringList({caption, unit, typeText}), QStringList({c.caption, c.unit, c.typeText}))
            << c.druh.toStdString() << c.typ.toStdString();
    }
    // The message names the kind with the same caption that SkladbaTypTexty gives for kind A.
    EXPECT_EQ(ChybnyDruhMzdyText(Company(), u"A1"_s),
              u"Chybně vybraný druh mzdy. Vámi pořizovaný druh mzdy Nepřítomnost (absence) zadáte na záložce "
              u"Nepřítomnost."_s);
}

TEST_P(PayrollReaders, PeriodTexts)
{
    // The month is padded to two digits and the number is appended only when it is positive:
    // number 2 and month 11 give mo112, while 0 and -1 leave the plain month.
    const struct {
        int number, month;
        QString expected;
    } codes[] = {{0, 3, u"mo03"_s}, {2, 11, u"mo112"_s}, {-1, 12, u"mo12"_s}};
    for (const auto& c : codes)
        EXPECT_EQ(MoKodMesice(c.number, c.month), c.expected);

    // Each part is trimmed first. A part that is then empty drops out together with its space or
    // brackets, so no "()" and no trailing space remain.
    const struct {
        QString a, b, c, expected;
    } ids[] = {
        {u"Novák"_s, u"Jan"_s, QString(), u"Novák Jan"_s},
        {u" Novák"_s, QString(), u"  NOV1 "_s, u"Novák (NOV1)"_s},
        {QString(), u"Jan "_s, u"   "_s, u"Jan"_s},
    };
    for (const auto& c : ids)
        EXPECT_EQ(FormatPracovnikID(c.a, c.b, c.c), c.expected);

    // Neither format pads the month. The second one cuts the year to two digits and keeps its
    // zero, so March 2005 becomes 3.05.
    EXPECT_EQ(FormatMzdoveObdobi(2008, 3), u"3.2008"_s);
    EXPECT_EQ(FormatObdobiMRR(QDate(2008, 11, 30)), u"11.08"_s);
    EXPECT_EQ(FormatObdobiMRR(QDate(2005, 3, 1)), u"3.05"_s);
    EXPECT_EQ(FirstDayOfMzdoveObdobi(2008, 2), QDate(2008, 2, 1));
    // A zero year or month gives an invalid date and is not moved to a neighbouring period.
    EXPECT_FALSE(FirstDayOfMzdoveObdobi(0, 2).isValid());
    EXPECT_FALSE(FirstDayOfMzdoveObdobi(2008, 0).isValid());
}

// --- aggregates -----------------------------------------------------------------------------------------

// The wages: NOV1 20 000 in February and March, NOV2 18 000 in February and
// 18 500 in March (net wages three quarters of them).
TEST_P(PayrollReaders, WageAveragesByEmployeeAndPeriod)
{
    // An invalid date leaves that end of the range open. All four wages average (20 000 + 20 000 +
    // 18 000 + 18 500) / 4 = 19 125. From March on it is (20 000 + 18 500) / 2 = 19 250, whose
    // three quarters, 14 437.5, round to 14 438.
    const QDate none;
    const struct {
        const char* name;
        QString prac;
        QDate from, to;
        double hruba, cista;
    } cases[] = {
        {"all", QString(), none, none, 19125, 14344},   // 14 343.75
        {"NOV2", u"NOV2"_s, none, none, 18250, 13688},  // 13 687.5 rounds away from zero
        {"from March", QString(), QDate(2008, 3, 1), none, 19250, 14438},
        {"to February", QString(), none, QDate(2008, 2, 29), 19000, 14250},
        {"NOV2 in March", u"NOV2"_s, QDate(2008, 3, 1), QDate(2008, 3, 31), 18500, 13875},
        {"no wages", u"O'BRIEN"_s, none, none, 0, 0},
        {"no period", QString(), QDate(2009, 1, 1), none, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When no wage matches, both averages have to be 0, although an SQL average over no rows
        // is null.
        EXPECT_DOUBLE_EQ(ComputeMzAVGHrubaMzda(Company(), c.prac, c.from, c.to), c.hruba);
        EXPECT_DOUBLE_EQ(ComputeMzAVGCistaMzda(Company(), c.prac, c.from, c.to), c.cista);
    }
    // With both ends open there is no condition at all, so a query without a period is not
    // narrowed.
    EXPECT_TRUE(SqlRangeCondition(u"MzOb"_s, none, none).isEmpty());
}

TEST_P(PayrollReaders, PersonsOfAnInsurerInAMonth)
{
    // O'BRIEN has no wage, so this flag is what brings him into the count; without it VZP would
    // have one person in February, not two.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"O'BRIEN"_s}, {u"PrehlOSSZ"_s}, {true});
    // The fixture's wages cover February and March, so April counts nobody even for an insurer
    // that has a person in March.
    const struct {
        QString pojistovna;
        int rok, mesic, expected;
    } cases[] = {
        {u"VZP"_s, 2008, 2, 2},  // NOV1's wage and O'BRIEN reported without one
        {u"OZP"_s, 2008, 3, 1},
        {u"OZP"_s, 2008, 4, 0},
        {u"VOZP"_s, 2008, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountZPPracovnici(Company(), c.pojistovna, c.rok, c.mesic), c.expected)
            << c.pojistovna.toStdString() << " " << c.mesic;
}

// --- document series ----------------------------------------------------------------------------------

TEST_P(PayrollReaders, DocumentSeriesCheckShowsItsErrors)
{
    AddSeries(u"zm"_s, u"zm0001"_s);
    const QString none = u"Není zadána dokladová řada."_s;
    const QString missing = u"Dokladová řada neexistuje."_s;

    // An empty series gets the first message and an unknown one the second, each in one box of its
    // own.
    EXPECT_FALSE(CheckDoklRadaZobraz(Company(), QString(), none, missing));
    ASSERT_EQ(m_boxes.captions.size(), 1);
    EXPECT_EQ(m_boxes.captions.value(0), u"Chyby"_s);
    EXPECT_TRUE(m_boxes.texts.value(0).contains(none));

    EXPECT_FALSE(CheckDoklRadaZobraz(Company(), u"xx"_s, none, missing));
    ASSERT_EQ(m_boxes.captions.size(), 2);
    EXPECT_TRUE(m_boxes.texts.value(1).contains(missing));

    // A series that exists passes silently: the count of boxes stays at two.
    EXPECT_TRUE(CheckDoklRadaZobraz(Company(), u"zm"_s, none, missing));
    EXPECT_EQ(m_boxes.captions.size(), 2);

    // A list that already holds a line is no success.
    QStringList list{u"jiná chyba"_s};
    // The result tells whether the list is empty, not whether this series passed. zm exists and
    // adds no line, yet the earlier line makes the answer false.
    EXPECT_FALSE(CheckDoklRada(Company(), list, u"zm"_s, none, missing));
    EXPECT_EQ(list.size(), 1);
}

PELORN_DATA_BOTH_ENGINES(PayrollReaders);

}  // namespace
}  // namespace pelorn::payroll::test
