// The shipped Intrastat definitions against what the Intrastat statement
// writes: every value of its sheets is a field of the sheet's definition,
// written as the field's kind writes it, so nothing is left to "Ostatní
// údaje".
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDb.h"
#include "forms-official/data/QTskpDef.h"

#include "warehouse/data/WarehouseTestSupport.h"

#include "invoicing/data/QSIntrastat.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace pelorn::invoicing;

// Seeds the shipped definitions into a temporary folder, fills SIntrastat with rows and checks the
// sheets built from them against those definitions. Each sheet's text is parsed into named values,
// and the DefID found there picks the definition to load. Every value is then looked up as a field
// and, dates apart, written again through that field. The loop also collects the DefIDs, so the
// last check can tell that the sheets drew on different definitions.
class TskpIntrastatDefinitions : public warehouse::test::WarehouseTest {
protected:
    // Klic also makes the document number and both amounts, so rows can be told apart: 101 gives
    // D101, 1101.4 and 1091.
    void AddRecord(int klic, int direction, const QDate& datum, const QString& kod)
    {
        Insert(u"SIntrastat.DB"_s,
               {u"Klic"_s, u"Source"_s, u"Doklad"_s, u"Datum"_s, u"DovozVyvoz"_s, u"Sklad"_s, u"KodPol"_s,
                u"ZemeOdPrij"_s, u"ZemePuvodu"_s, u"KrajOdPrij"_s, u"Transakce"_s, u"DodPodminky"_s, u"DruhDopravy"_s,
                u"StatZnak"_s, u"HodnotaFakt"_s, u"HodnotaStat"_s, u"VlHmotnost"_s, u"MnozstviMJ"_s},
               {klic, u"SO"_s, u"D%1"_s.arg(klic), datum, direction, u"00001"_s, kod, u"DE"_s, u"AT"_s, u"52"_s,
                u"11"_s, u"EXW"_s, u"3"_s, u"AB"_s, 1000.4 + klic, 990.0 + klic, 2.5, 2});
    }
};
PELORN_DATA_BOTH_ENGINES(TskpIntrastatDefinitions);

TEST_P(TskpIntrastatDefinitions, NameEveryValueTheStatementWrites)
{
    // The folder is deleted when dir goes out of scope, so it has to outlive the loop, which loads
    // definitions from it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TTskpSeedResult seeded = SeedTskpDefinitions(dir.path());
    ASSERT_TRUE(seeded.Errors.isEmpty()) << seeded.Errors.join(u'\n').toStdString();

    TIntrastatReporter reporter;
    reporter.DIC = u"12345678"_s;
    reporter.PravnickaOsoba = true;
    reporter.ObchJmeno = u"Firma s.r.o."_s;
    reporter.Ulice = u"Dlouhá"_s;
    reporter.ZastupceJmeno = u"Eva"_s;
    reporter.ZastupcePrijmeni = u"Malá"_s;
    // Sixteen rows each way make a full sheet and a second one; an empty
    // month gives the negative sheets.
    for (int i = 1; i <= 16; ++i) {
        // The offsets 0, 100, 200 and 300 keep Klic unique over the four groups, and i gives each
        // row of a group its own code, 84713001 to 84713016 here.
        AddRecord(i, 1, QDate(2008, 2, 3), u"8471%1"_s.arg(3000 + i));
        AddRecord(100 + i, 2, QDate(2008, 2, 3), u"7318%1"_s.arg(1500 + i));
        AddRecord(200 + i, 1, QDate(2005, 2, 3), u"8471%1"_s.arg(3000 + i));
        AddRecord(300 + i, 2, QDate(2005, 2, 3), u"7318%1"_s.arg(1500 + i));
    }
    std::vector<TIntrastatSheet> sheets =
        BuildIntrastatSheets(*m_shared, QDate(2008, 2, 1), QDate(2008, 2, 29), reporter, QDate(2008, 3, 3));
    // May 2008 has no rows, which brings in the negative sheets.
    for (const auto& more :
         {BuildIntrastatSheets(*m_shared, QDate(2005, 2, 1), QDate(2005, 2, 28), reporter, QDate(2005, 3, 3)),
          BuildIntrastatSheets(*m_shared, QDate(2008, 5, 1), QDate(2008, 5, 31), reporter, QDate(2008, 6, 3))})
        sheets.insert(sheets.end(), more.begin(), more.end());
    // Two sheets for each of two directions in two months make eight, and the empty month adds
    // two.
    ASSERT_EQ(sheets.size(), 10u);

    QSet<QString> used;
    for (const TIntrastatSheet& sheet : sheets) {
        TTskpDataText data;
        QString error;
        ASSERT_TRUE(ParseTskpDataText(sheet.Text(), data, error)) << error.toStdString();
        SCOPED_TRACE(sheet.Caption.toStdString() + " " + data.DefID().toStdString());
        TTskpDefinition def;
        ASSERT_TRUE(LoadTskpDefinition(dir.path(), data.DefID(), def, error)) << error.toStdString();
        used.insert(def.DefID);
        // The fallback takes in values the definition does not name and shows them on a page of
        // their own, so an equal page count means it had nothing to add.
        const TTskpDefinition shown = TskpDefinitionWithFallback(&def, def.DefID, data.Values);
        EXPECT_EQ(shown.Pages.size(), def.Pages.size());
        for (const TTskpValue& v : data.Values) {
            const TTskpFieldDef* field = def.Field(v.Name);
            // Has to stop the test, since field is dereferenced next.
            ASSERT_NE(field, nullptr) << v.Name.toStdString();
            // The statement writes the date with leading zeros; the field
            // writes it once the user changes it.
            if (field->Kind != TTskpFieldKind::Date) {
                // The value is already in its written form, so writing it again must change
                // nothing.
                EXPECT_EQ(TskpFieldText(*field, v.Value), v.Value) << v.Name.toStdString();
            }
        }
        TTskpResult result;
        // Only the year and month are passed, which is enough for the period, joined as
        // month/year.
        FillTskpResult(def, TTskpValues{{u"Rok"_s, data.ValueOf(u"Rok"_s)}, {u"Mesic"_s, data.ValueOf(u"Mesic"_s)}},
                       result);
        EXPECT_EQ(result.PeriodYear, data.ValueOf(u"Rok"_s).toInt());
        EXPECT_EQ(result.Period, data.ValueOf(u"Mesic"_s) + u'/' + data.ValueOf(u"Rok"_s));
    }
    // A set keeps each DefID once, so ten sheets come down to four definitions.
    EXPECT_EQ(used.size(), 4);
}

}  // namespace
}  // namespace pelorn::forms_official
