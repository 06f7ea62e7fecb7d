// The data commands of the stock documents' window: serial numbers of a
// document item and the record templates of a stock document, on both
// engines, each all or nothing.
#include "warehouse/data/StockTestSupport.h"

#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::RecordingDiscrepancies;
using test::ScriptedBoxes;

// The expected counts pin the order of the arithmetic: both factors are rounded first and
// multiplied afterwards. 2.4 x 5 gives 2 * 5 = 10, where rounding the product would give 12, and 2
// x 2.5 gives 2 * 2 = 4. A tie goes to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4, and
// a quantity of 0.4 rounds to 0 and asks for no numbers.
TEST(SklOperSerialNumbers, CountIsQuantityTimesBaseUnitsEachRoundedHalfToEven)
{
    const struct {
        double mnozstvi, zakl;
        int count;
    } cases[] = {{2.4, 5, 10}, {2.5, 1, 2}, {3.5, 1, 4}, {1, 12, 12}, {0.4, 3, 0}, {2, 2.5, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(TdmSSklad::SerialNumberCount(c.mnozstvi, c.zakl), c.count) << c.mnozstvi << " x " << c.zakl;
}

// A warranty that reads as a positive number of months is added to the date; other text comes back
// unchanged. Leading blanks and a plus sign are accepted and a fraction is cut off, so 12.7 counts
// as 12 months. Zero, negative and bracketed numbers are treated as text. A month too short for
// the day ends on its last day: 31.01.2008 plus 1 month is 29.02.2008.
TEST(SklOperSerialNumbers, WarrantyEndFromMonthsOrTheTextItself)
{
    const struct {
        const char16_t* warranty;
        QDate datum;
        const char16_t* end;
    } cases[] = {
        {u"24", QDate(2008, 1, 15), u"15.01.2010"},
        {u"1", QDate(2008, 1, 31), u"29.02.2008"},
        {u" 6", QDate(2008, 3, 1), u"01.09.2008"},
        {u"+2", QDate(2008, 3, 1), u"01.05.2008"},
        {u"12.7", QDate(2008, 3, 1), u"01.03.2009"},
        {u"0", QDate(2008, 3, 1), u"0"},
        {u"-3", QDate(2008, 3, 1), u"-3"},
        {u"(3)", QDate(2008, 3, 1), u"(3)"},
        {u"doživotní", QDate(2008, 3, 1), u"doživotní"},
        {u"", QDate(2008, 3, 1), u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TdmSSklad::SerialWarrantyEnd(QString::fromUtf16(c.warranty), c.datum), QString::fromUtf16(c.end))
            << QString::fromUtf16(c.warranty).toStdString();
}

// Fixture for tests that work through the current record. NewDocument posts a header, AddLine
// posts items while that header is current, and CurrentItem reads both back as the argument for
// the serial number commands. The outcome is then checked in the stored rows through SerialRows,
// Value and CountRows. The handlers installed in SetUp are global and point into this object, so
// TearDown has to take them out again.
class SklOperCommands : public test::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it must be
        // tested here before anything uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        // Both series start at number 1, which is why the first documents are PRI1 and VYD1. Type
        // N is the one CurrentItem reads as a receipt.
        for (const auto& [rada, typ] : {std::pair{u"PRI"_s, u"N"_s}, std::pair{u"VYD"_s, u"R"_s}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
                   {rada, u"Řada "_s + rada, u"1"_s, u"SO"_s, typ});
        for (const auto& [code, prijem] : {std::pair{"PZ", true}, std::pair{"VZ", false}})
            Insert(
                u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Prevod"_s, u"Ucet"_s},
                {QString::fromLatin1(code), u"Typ "_s + QString::fromLatin1(code), false, prijem, false, u"131000"_s});
        SetVariant(test::TFirmaVariant::DoubleEntryB);
        SetSklPar({u"MinusProdej"_s, u"OceneniSkladu"_s}, {false, false});
        // Stands in for the choice of a series: it answers with m_rada, and an empty m_rada counts
        // as no choice made.
        ledger::TdmL::SetSelectDoklRadaHandler(
            [this](const QString&, const QStringList&, const QStringList&, QString& rada) {
                rada = m_rada;
                return !rada.isEmpty();
            });
        // Posting must not depend on a confirmation, and a table that the base fixture has already
        // opened is not opened twice.
        for (TFTable* t : {&m_sklad->taSklOperH, &m_sklad->taSklOperP, &m_sklad->taPohyby}) {
            t->SetConfirmUsrPost(false);
            t->SetConfirmUsrDelete(false);
            if (!t->Active())
                m_sklad->OpenTable(*t);
        }
        // Rereads the series so that the PRI and VYD rows inserted above are visible through this
        // table.
        m_ledger->taDoklRady.Refresh();
        if (data::CurrentUser)
            data::CurrentUser->SetRight(data::FirmaAll, 4020, true, data::RightFull);
    }
    void TearDown() override
    {
        // Cleared after every test, even a failed one, because a test's hook may hold a reference
        // to one of its local variables.
        TdmSSklad::SetSerialNumberWriteHook({});
        // The installed handler captures this fixture and must not outlive it.
        ledger::TdmL::SetSelectDoklRadaHandler({});
        // After an early return from SetUp both pointers are still null and no handler was
        // replaced, so there is nothing to restore.
        if (m_previousView || m_previousBoxes) {
            data::SetErrorWarningListView(m_previousView);
            SetMsgBoxHandler(m_previousBoxes);
        }
        StockTest::TearDown();
    }
    // Posts a header in the given series and returns its designation, such as PRI1. The new
    // document stays current, which AddLine and CurrentItem rely on.
    QString NewDocument(const QString& rada, const QDate& datum)
    {
        // Set before the append, since the series handler reads it when a series is asked for.
        m_rada = rada;
        TFTable& h = m_sklad->taSklOperH;
        h.Append();
        h.FieldByName(u"KdyUskutUP"_s)->SetValue(datum);
        h.FieldByName(u"Text"_s)->SetAsString(u"Dodávka"_s);
        h.FieldByName(u"Faktura"_s)->SetAsString(u"FP0001"_s);
        h.Post();
        return h.FieldByName(u"DokladS"_s)->AsString();
    }
    // Adds an item of Z1 from warehouse 00001 to the current document; a document must have been
    // posted first.
    void AddLine(double mnozstvi, double cena)
    {
        TFTable& p = m_sklad->taSklOperP;
        p.Append();
        p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
        p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        p.FieldByName(u"JednCena"_s)->SetAsFloat(cena);
        p.Post();
    }
    double Stock() { return Item(u"Mnozstvi"_s, u"00001"_s, u"Z1"_s); }
    // Gives one string per serial number, the eight columns joined by a bar, so that a test can
    // compare the whole table at once. Null reads as empty: a number received but not issued ends
    // in "||", its last two columns being blank.
    QStringList SerialRows()
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"VyrCislo"_s, u"DokladP"_s, u"DoklRadaP"_s, u"DoklCisloP"_s, u"KlicPolP"_s, u"ZarukaDoP"_s,
                        u"DokladV"_s, u"ZarukaDoV"_s});
        q.raw(u" from "_s).ident(m_shared->requireTable(u"SVYRCIS.DB"_s));
        // A fixed order lets tests compare complete lists and pick a row by its position.
        q.append(db::SqlBuilder::orderBy({u"VyrCislo"_s}, {false}));
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << (st.isNull(i) ? QString() : st.value(i).toString());
            rows << row.join(u'|');
        }
        return rows;
    }
    // Describes the item on which both tables currently stand. Call it after AddLine has posted,
    // while the header and the item still belong together.
    TdmSSklad::TSSerialItem CurrentItem()
    {
        TFTable& h = m_sklad->taSklOperH;
        TFTable& p = m_sklad->taSklOperP;
        TdmSSklad::TSSerialItem item;
        item.Receipt = h.FieldByName(u"TypDokladu"_s)->AsString() == u"N"_s;
        item.DokladS = h.FieldByName(u"DokladS"_s)->AsString();
        item.Agenda = h.FieldByName(u"Agenda"_s)->AsString();
        item.Datum = h.FieldByName(u"KdyUskutUP"_s)->AsDate();
        item.Sklad = p.FieldByName(u"Sklad"_s)->AsString();
        item.PolozkaSkladu = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
        item.KlicPol = p.FieldByName(u"Klic"_s)->AsInteger();
        return item;
    }
    QString Scalar(const QString& table, const QString& field, const QStringList& keys, const QVariantList& values)
    {
        return Value(table, field, keys, values).toString();
    }

    // The fixture owns both recorders while the globals hold plain pointers to them, so the
    // previous ones are put back before these members are destroyed.
    ScriptedBoxes m_boxes;
    RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
    QString m_rada;
};
PELORN_DATA_BOTH_ENGINES(SklOperCommands);

TEST_P(SklOperCommands, SerialNumbersOfAReceiptAndTheirIssue)
{
    // Sets 24 months for the purchase and a plain text for the sale, so the two sides of a serial
    // number show different warranty ends. The result 1 proves that exactly one price list row was
    // changed.
    ASSERT_EQ(
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"SCENIK.DB"_s), {u"ObvyklaZaruka"_s, u"ZarukaProdej"_s}, {u"24"_s, u"doživotní"_s},
            db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s}))),
        1);
    const QString prijemka = NewDocument(u"PRI"_s, D(15, 1));
    AddLine(2, 100);
    TdmSSklad::TSSerialItem receipt = CurrentItem();
    QString error;
    // Key 0 marks an entry that has no record yet. The blank entry in the middle is passed over,
    // so three entries leave two rows.
    ASSERT_TRUE(m_sklad->SaveSklOperSerialNumbers(receipt, {{u"A-1"_s, 0}, {u""_s, 0}, {u"A-2"_s, 0}}, error))
        << error.toStdString();
    const QString klic = QString::number(receipt.KlicPol);
    EXPECT_EQ(SerialRows(), (QStringList{u"A-1|PRI1|PRI|1|"_s + klic + u"|15.01.2010||"_s,
                                         u"A-2|PRI1|PRI|1|"_s + klic + u"|15.01.2010||"_s}));
    // Re-entering the numbers edits the same records.
    std::vector<TdmSSklad::TSSerialEntry> again = m_sklad->SklOperItemSerialNumbers(receipt);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].VyrCislo, u"A-1"_s);
    // The key that comes back identifies the stored record. Saving the entries with their keys
    // updates those records, and the count below stays at 2.
    EXPECT_NE(again[0].Klic, 0);
    ASSERT_TRUE(m_sklad->SaveSklOperSerialNumbers(receipt, again, error)) << error.toStdString();
    EXPECT_EQ(CountRows(u"SVYRCIS.DB"_s), 2);
    EXPECT_EQ(prijemka, u"PRI1"_s);

    // The issue takes the recorded number's issue side with the sale's
    // warranty text as it stands.
    NewDocument(u"VYD"_s, D(20, 2));
    AddLine(1, 100);
    TdmSSklad::TSSerialItem issue = CurrentItem();
    ASSERT_FALSE(issue.Receipt);
    // Passing the key of the recorded A-1 ties the issue to the existing row: its receipt columns
    // stay as they were and only the issue columns are filled.
    ASSERT_TRUE(m_sklad->SaveSklOperSerialNumbers(issue, {{u"A-1"_s, again[0].Klic}}, error)) << error.toStdString();
    EXPECT_EQ(SerialRows().value(0), u"A-1|PRI1|PRI|1|"_s + klic + u"|15.01.2010|VYD1|doživotní"_s);
    EXPECT_EQ(m_sklad->SklOperItemSerialNumbers(issue).size(), 1u);
}

TEST_P(SklOperCommands, SerialNumbersFailingInTheMiddleWriteNothing)
{
    NewDocument(u"PRI"_s, D(1));
    AddLine(3, 100);
    const TdmSSklad::TSSerialItem receipt = CurrentItem();
    QString error;
    ASSERT_TRUE(m_sklad->SaveSklOperSerialNumbers(receipt, {{u"S-1"_s, 0}}, error));
    std::vector<TdmSSklad::TSSerialEntry> entries = m_sklad->SklOperItemSerialNumbers(receipt);
    // Taken with S-1 already stored, so the comparison at the end covers both the old row and the
    // two that must not appear.
    const QStringList before = SerialRows();
    entries.push_back({u"S-2"_s, 0});
    entries.push_back({u"S-3"_s, 0});
    int written = 0;
    // Throws on its second call, when the save is already under way. The save must turn the
    // exception into a false result with the engine's text in error.
    TdmSSklad::SetSerialNumberWriteHook([&written] {
        if (++written == 2)
            throw db::EngineError(db::EngineErrorCode::Busy, u"Databáze je zaneprázdněna."_s);
    });
    EXPECT_FALSE(m_sklad->SaveSklOperSerialNumbers(receipt, entries, error));
    EXPECT_EQ(error, u"Databáze je zaneprázdněna."_s);
    EXPECT_EQ(SerialRows(), before);
}

TEST_P(SklOperCommands, DocumentTemplateGivesANewDocumentOfTheSeries)
{
    const QString source = NewDocument(u"PRI"_s, D(1));
    AddLine(1, 10);
    AddLine(2, 20);
    AddLine(3, 30);
    m_sklad->taSklOperH.Refresh();
    // The template is made from the current record, so the table is put back on the source
    // document first.
    ASSERT_TRUE(m_sklad->taSklOperH.Locate(u"DokladS"_s, source, {}));
    const QString text = m_sklad->SklOperTemplateText(false);
    ASSERT_TRUE(text.startsWith(u"Recs=3\r"_s)) << text.left(20).toStdString();
    // Item fields carry the prefix @ and the item's number counted from 1, while header fields
    // have none. Searching with the leading carriage return matches only at the start of a line.
    for (const char* line : {"\r@1Klic=", "\r@2Klic=", "\r@3Klic=", "\rFaktura=FP0001"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(text.contains(u"\r@4"_s));
    EXPECT_FALSE(text.endsWith(u'\r'));
    // Read after the three source items are posted, so the later difference comes from the copy
    // alone.
    const double stock = Stock();

    QString designation, error;
    ASSERT_TRUE(m_sklad->ApplySklOperTemplate(text, u"PRI"_s, designation, error)) << error.toStdString();
    EXPECT_EQ(designation, u"PRI2"_s);
    const QStringList key{u"DoklSRada"_s, u"DoklSCislo"_s};
    const QVariantList made{u"PRI"_s, u"2"_s};
    // The source is dated D(1); the copy takes today's date for both fields instead.
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"KdyUskutUP"_s, key, made).toDate(), QDate::currentDate());
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"KdyVyhotUD"_s, key, made).toDate(), QDate::currentDate());
    // The invoice number is not carried over, unlike the text below. A null QString equals an
    // empty one, so this holds for a null field as well as a blank one.
    EXPECT_EQ(Scalar(u"SKLOPERH.DB"_s, u"Faktura"_s, key, made), QString());
    EXPECT_EQ(Scalar(u"SKLOPERH.DB"_s, u"Text"_s, key, made), u"Dodávka"_s);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, key, made).toInt(), 3);
    // 1 * 10 + 2 * 20 + 3 * 30 = 140.
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, key, made).toDouble(), 140.0);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, made), 3);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ? and \"DoklCislo\" = ?"_s, made), 3);
    // The copied quantities are 1 + 2 + 3 = 6.
    EXPECT_DOUBLE_EQ(Stock(), stock + 6);
    // PRI1 and PRI2 are used up, so the series now offers 3.
    EXPECT_EQ(Scalar(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"PRI"_s}), u"3"_s);
    // The window's current document is the new one.
    EXPECT_EQ(m_sklad->taSklOperH.FieldByName(u"DokladS"_s)->AsString(), u"PRI2"_s);
}

TEST_P(SklOperCommands, DocumentTemplateFailingInTheMiddleStoresNothing)
{
    const QString source = NewDocument(u"PRI"_s, D(1));
    AddLine(1, 10);
    AddLine(2, 20);
    m_sklad->taSklOperH.Refresh();
    ASSERT_TRUE(m_sklad->taSklOperH.Locate(u"DokladS"_s, source, {}));
    QString text = m_sklad->SklOperTemplateText(false);
    // The second item's unit holds no base units: its movement is refused.
    text.replace(QRegularExpression(u"\r@2ZaklJednVJedn=[^\r]*"_s), u"\r@2ZaklJednVJedn=0"_s);
    // A replace that finds no match leaves the text as it was, and the template would then apply
    // without the intended error.
    ASSERT_TRUE(text.contains(u"\r@2ZaklJednVJedn=0"_s));
    const double stock = Stock();
    const int headers = CountRows(u"SKLOPERH.DB"_s), lines = CountRows(u"SKLOPERP.DB"_s),
              movements = CountRows(u"SPOHYBY.DB"_s);
    QString designation, error;
    EXPECT_FALSE(m_sklad->ApplySklOperTemplate(text, u"PRI"_s, designation, error));
    EXPECT_EQ(error, TdmSSklad::ZaklJednVJednError());
    EXPECT_TRUE(designation.isEmpty());
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s), headers);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s), lines);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), movements);
    EXPECT_DOUBLE_EQ(Stock(), stock);
    // Only PRI1 exists, so the next number must still be 2: the failed attempt may not use one up.
    EXPECT_EQ(Scalar(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"PRI"_s}), u"2"_s);
}

TEST_P(SklOperCommands, ItemTemplateAppendsTheItemToTheCurrentDocument)
{
    NewDocument(u"PRI"_s, D(1));
    AddLine(4, 25);
    const QString text = m_sklad->SklOperTemplateText(true);
    ASSERT_TRUE(text.startsWith(u"@#13"_s));
    const double stock = Stock();
    // No target is passed: the item goes to the document that is current, here PRI1, which then
    // holds the original item and its copy of 4 units.
    m_sklad->ApplySklOperItemTemplate(text);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"PRI"_s, u"1"_s}), 2);
    EXPECT_DOUBLE_EQ(Stock(), stock + 4);
}

}  // namespace
