// The posting of assets into internal documents and the transfer of
// leasing instalments into payables: what each event makes, its marker,
// its protocol line, and that nothing is ever posted twice.
#include "assets/data/AssetPostingSupport.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "documents/data/AgendaWorkSupport.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The tests compare these texts in full, so a changed word in the program must be changed here
// too. The wording depends on the source: this one speaks of the book entry price, the next one of
// the amount, and small assets have a third, written out in
// DateOutsideProcessedPeriodFailsTheEvent.
const QString kFailMajetek =
    u"Nepodařilo se provést zaúčtování. Důvodem může být nezadaná účetní vstupní cena, omezené zpracovávané "
    "období, nezadané nebo neexistující účty nebo jiné důvody."_s;
const QString kFailSplatka =
    u"Nepodařilo se provést zaúčtování. Důvodem může být nezadaná částka, omezené zpracovávané období, nezadané "
    "nebo neexistující účty nebo jiné důvody."_s;
const QString kInv5 = u"M5'\""_s;

// A date may come back from an engine as a QDate or as a text. From a text only the first ten
// characters count, so "2008-03-15 00:00:00" becomes 15.3.2008. Null gives an invalid date, which
// equals no expected one.
QDate AsDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// The company of the base with the events of March 2008 already written, so each test begins with
// the same unposted rows.
class AssetPosting : public AssetPostingTest {
protected:
    void SetUp() override
    {
        AssetPostingTest::SetUp();
        // The base's SetUp may have returned early; the rows can be written only into a company
        // that was really opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        FillEvents();
    }
    // The internal document of a designation as one text: series, number,
    // date, kind, accounts, partner, centre, activity, job, text, amount.
    QString Document(const QString& doklad)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"Firma"_s,
                        u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, u"Text"_s, u"Castka"_s, u"Uctovano"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"CINTDOKL.DB"_s));
        q.where(db::SqlBuilder::equals({u"Doklad"_s}, {doklad}));
        db::Statement st = m_shared->prepare(q);
        // The text returned for a missing document matches no expected one, and it shows in the
        // failure message which designation was looked for.
        if (!st.next())
            return u"žádný doklad "_s + doklad;
        QStringList parts;
        // The positions follow the field list above: 2 is the date and 11 the amount. They are
        // formatted here, as 31.3.2008 and 120000.00, so that the engine's own form of a date or
        // number does not reach the comparison. A field added to the list moves these indexes and
        // the bound of 13.
        for (int i = 0; i < 13; ++i)
            parts << (i == 2    ? st.date(i).toString(u"d.M.yyyy"_s)
                      : i == 11 ? QString::number(st.real(i), 'f', 2)
                                : st.text(i));
        return parts.join(u'|');
    }
    // The journal lines of a document: debit account, credit account, amount.
    QStringList Lines(const QString& doklad)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s}).raw(u" from "_s);
        q.ident(m_shared->requireTable(u"CDENIK.DB"_s));
        q.where(db::SqlBuilder::equals({u"Doklad"_s}, {doklad}));
        db::Statement st = m_shared->prepare(q);
        QStringList lines;
        while (st.next())
            lines << st.text(0) + u'/' + st.text(1) + u' ' + QString::number(st.real(2), 'f', 2);
        // The query sets no order, so the lines are sorted as texts. Expected lists must be
        // written in that order too: 343100, 343200, then 518000.
        lines.sort();
        return lines;
    }
    // Matches the whole text of the document. The value is bound, so a number with an apostrophe
    // or quotation mark needs no special care.
    int Documents(const QString& text) { return Rows(u"CINTDOKL.DB"_s, u"\"Text\" = ?"_s, {text}); }
};

// Every event of the period as one row: the source row's marker and its
// date, the document it made, the protocol's line.
TEST_P(AssetPosting, EachEventMakesItsPostedDocumentAndMarksItsRow)
{
    QStringList protocol;
    // The start at -1 shows that the run itself sets the count.
    int count = -1;
    EXPECT_FALSE(PostMarch(protocol, count)) << "M3 has no price";
    // Eleven events posted and one failed (M3): the count takes in both.
    EXPECT_EQ(count, 12);
    // One expected document with the row it comes from. The document's number is left out because
    // it depends on the order of the run; the test reads it from the marker.
    struct Case {
        const char* table;
        QStringList keyFields;
        QVariantList keyValues;
        const char* marker;
        const char* dateMarker;  // the date written with the marker, or null
        QDate date;
        QString document;   // after the series and number
        QStringList lines;  // the journal lines
    };
    // Partner, centre, activity and job of the asset cards. The leasing cases spell theirs out,
    // because their partner is LEAS.
    const QString analytics = u"DODAV|S1|V1|Z1|"_s;
    const Case cases[] = {
        {"JMAJETEK.DB",
         {u"InvCislo"_s},
         {u"M1"_s},
         "DokladZarazeni",
         nullptr,
         QDate(2008, 3, 31),
         u"31.3.2008|ZM|022000|042000|"_s + analytics + u"Zařazení majetku inv. č. M1|120000.00|A"_s,
         {u"022000/042000 120000.00"_s}},
        {"JMAJETEK.DB",
         {u"InvCislo"_s},
         {kInv5},
         "DokladZarazeni",
         nullptr,
         QDate(2008, 3, 12),
         u"12.3.2008|ZM|022000|042000|"_s + analytics + u"Zařazení majetku inv. č. "_s + kInv5 + u"|30000.00|A"_s,
         {u"022000/042000 30000.00"_s}},
        {"JTECHZHOD.DB",
         {u"InvCislo"_s, u"Klic"_s},
         {u"M1"_s, 1},
         "DokladUc",
         nullptr,
         QDate(2008, 3, 15),
         u"15.3.2008|ZM|022000|042000|"_s + analytics + u"Zařazení tech. zhod. majetku inv. č. M1|5000.00|A"_s,
         {u"022000/042000 5000.00"_s}},
        {"JUCODPISY.DB",
         {u"InvCislo"_s, u"Datum"_s},
         {u"M1"_s, QDate(2008, 3, 31)},
         "DokladUc",
         "DatumUplatneni",
         QDate(2008, 3, 31),
         u"31.3.2008|OM|551000|082000|"_s + analytics + u"Odpis majetku inv. č. M1|1000.00|A"_s,
         {u"551000/082000 1000.00"_s}},
        {"JMAJETEK.DB",
         {u"InvCislo"_s},
         {u"M4"_s},
         "DokladVyrazeni",
         nullptr,
         QDate(2008, 3, 20),
         u"20.3.2008|VM|541000|022000|"_s + analytics + u"Vyřazení majetku inv. č. M4|60000.00|A"_s,
         {u"541000/022000 60000.00"_s}},
        {"JDROBMAJ.DB",
         {u"InvCislo"_s},
         {u"D1"_s},
         "DokladZarazeni",
         nullptr,
         QDate(2008, 3, 5),
         u"5.3.2008|DZ|501000|321000|"_s + analytics + u"Zařazení drob. majetku inv. č. D1|3000.00|A"_s,
         {u"501000/321000 3000.00"_s}},
        {"JDROBMAJ.DB",
         {u"InvCislo"_s},
         {u"D1"_s},
         "DokladUctOdpisu",
         "DatumUctOdpisu",
         QDate(2008, 3, 5),
         u"5.3.2008|DO|551000|389000|"_s + analytics + u"Odpis drob. majetku inv. č. D1|3000.00|A"_s,
         {u"551000/389000 3000.00"_s}},
        {"JDROBMAJ.DB",
         {u"InvCislo"_s},
         {u"D1"_s},
         "DokladVyrazeni",
         nullptr,
         QDate(2008, 3, 25),
         u"25.3.2008|DV|541000|501000|"_s + analytics + u"Vyřazení drob. majetku inv. č. D1|3000.00|A"_s,
         {u"541000/501000 3000.00"_s}},
        // 10 000 + 1 900 + 1 000 + 90 + 500 + 100; the VAT on its own lines.
        {"JSPLKAL.DB",
         {u"InvCislo"_s, u"PorCislo"_s},
         {u"L1"_s, 1},
         "DokladUct",
         "DatumUct",
         QDate(2008, 3, 15),
         u"15.3.2008|LS|518000|321000|LEAS|S1|V1|Z1|Splátka leasing. majetku inv. č. L1|13590.00|A"_s,
         {u"343100/321000 1900.00"_s, u"343200/321000 90.00"_s, u"518000/321000 11600.00"_s}},
        {"JSPLKAL.DB",
         {u"InvCislo"_s, u"PorCislo"_s},
         {u"L1"_s, 1},
         "DokladUctZaloha",
         "DatumUct",
         QDate(2008, 3, 15),
         u"15.3.2008|ZL|518000|314000|LEAS|S1|V1|Z1|Zúčtování zálohy leasing. majetku inv. č. L1|2000.00|A"_s,
         {u"518000/314000 2000.00"_s}},
        {"JDANNAKL.DB",
         {u"InvCislo"_s, u"Datum"_s},
         {u"L1"_s, QDate(2008, 3, 31)},
         "DokladUct",
         "DatumUplatneni",
         QDate(2008, 3, 31),
         u"31.3.2008|DN|538000|389000|LEAS|S1|V1|Z1|Daňové náklady leasing. majetku inv. č. L1|3000.00|A"_s,
         {u"538000/389000 3000.00"_s}},
    };
    QStringList made;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.marker + " " + c.keyValues.at(0).toString().toStdString());
        const QString table = QString::fromLatin1(c.table);
        // The path goes from the source row to the document: the marker is read first, and
        // document and journal lines are then looked up by it. This checks at the same time that
        // the marker names the right document.
        const QString doklad = Field(table, QString::fromLatin1(c.marker), c.keyFields, c.keyValues).toString();
        // Without a marker the comparisons below would say nothing useful, so the test ends here.
        ASSERT_TRUE(doklad.startsWith(u"UM"_s)) << doklad.toStdString();
        made << doklad;
        // The marker is the series followed by the number, so cutting two characters leaves the
        // number: UM7 gives UM|7| and then the expected rest.
        EXPECT_EQ(Document(doklad).toStdString(), (u"UM|"_s + doklad.mid(2) + u'|' + c.document).toStdString());
        EXPECT_EQ(Lines(doklad), c.lines);
        if (c.dateMarker) {
            EXPECT_EQ(AsDate(Field(table, QString::fromLatin1(c.dateMarker), c.keyFields, c.keyValues)), c.date);
        }
    }
    // Eleven different designations show that no two events share a document. The count of the
    // table on the next line shows that no document exists beyond the cases.
    made.removeDuplicates();
    EXPECT_EQ(made.size(), 11);
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 11);
    // The rows outside the period, of no price and without accounts: untouched.
    EXPECT_TRUE(Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {u"M2"_s}).toString().isEmpty());
    // M3 was tried and failed, yet its row must look the same as that of M2, which was never
    // tried; this is what lets a later run take it again.
    EXPECT_TRUE(Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {u"M3"_s}).toString().isEmpty());
    EXPECT_TRUE(
        Field(u"JUCODPISY.DB"_s, u"DatumUplatneni"_s, {u"InvCislo"_s, u"Datum"_s}, {u"M1"_s, QDate(2008, 4, 30)})
            .isNull());
    EXPECT_TRUE(
        Field(u"JSPLKAL.DB"_s, u"DokladUct"_s, {u"InvCislo"_s, u"PorCislo"_s}, {u"L1"_s, 2}).toString().isEmpty());
    EXPECT_TRUE(Field(u"JDROBMAJ.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {u"D2"_s}).toString().isEmpty());
    // The depreciation posted moved the asset's totals.
    EXPECT_DOUBLE_EQ(Field(u"JMAJETEK.DB"_s, u"UcetneOdepsano"_s, {u"InvCislo"_s}, {u"M1"_s}).toDouble(), 1000.0);
    // The card was inserted with 0, so the posting recounted it. The 2 covers both depreciation
    // rows of M1, March and April, while the sum above takes in only the posted 1 000.00.
    EXPECT_EQ(Field(u"JMAJETEK.DB"_s, u"PocRecUcOdpisy"_s, {u"InvCislo"_s}, {u"M1"_s}).toInt(), 2);
    // The series stands past the last number.
    EXPECT_EQ(Field(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"UM"_s}).toString(), u"12"_s);

    // Builds a protocol line from the marker stored in the source row, so the protocol and the
    // data are checked against each other and not against a fixed number.
    const auto ok = [&](const QString& title, const char* table, const char* marker, const QStringList& keyFields,
                        const QVariantList& keyValues) {
        return title + u" - interní doklad: "_s +
               Field(QString::fromLatin1(table), QString::fromLatin1(marker), keyFields, keyValues).toString();
    };
    // The order is by group and kind of event, not by date: the placings come first, then
    // appreciation, depreciation and disposal, with a blank line after each group. The placing of
    // D1 is titled "majetku" here while its document says "drob. majetku", so the two texts cannot
    // be exchanged in a test.
    const QStringList expected{
        u"Protokol o zaúčtování majetku"_s,
        QString(),
        ok(u"Zařazení majetku inv. č. M1"_s, "JMAJETEK.DB", "DokladZarazeni", {u"InvCislo"_s}, {u"M1"_s}),
        u"Zařazení majetku inv. č. M3 - CHYBA: "_s + kFailMajetek,
        ok(u"Zařazení majetku inv. č. "_s + kInv5, "JMAJETEK.DB", "DokladZarazeni", {u"InvCislo"_s}, {kInv5}),
        ok(u"Zařazení tech. zhod. majetku inv. č. M1"_s, "JTECHZHOD.DB", "DokladUc", {u"InvCislo"_s, u"Klic"_s},
           {u"M1"_s, 1}),
        ok(u"Odpis majetku inv. č. M1"_s, "JUCODPISY.DB", "DokladUc", {u"InvCislo"_s, u"Datum"_s},
           {u"M1"_s, QDate(2008, 3, 31)}),
        ok(u"Vyřazení majetku inv. č. M4"_s, "JMAJETEK.DB", "DokladVyrazeni", {u"InvCislo"_s}, {u"M4"_s}),
        QString(),
        ok(u"Zařazení majetku inv. č. D1"_s, "JDROBMAJ.DB", "DokladZarazeni", {u"InvCislo"_s}, {u"D1"_s}),
        ok(u"Odpis drob. majetku inv. č. D1"_s, "JDROBMAJ.DB", "DokladUctOdpisu", {u"InvCislo"_s}, {u"D1"_s}),
        ok(u"Vyřazení drob. majetku inv. č. D1"_s, "JDROBMAJ.DB", "DokladVyrazeni", {u"InvCislo"_s}, {u"D1"_s}),
        QString(),
        ok(u"Splátka leasing. majetku inv. č. L1"_s, "JSPLKAL.DB", "DokladUct", {u"InvCislo"_s, u"PorCislo"_s},
           {u"L1"_s, 1}),
        ok(u"Zúčtování zálohy leasing. majetku inv. č. L1"_s, "JSPLKAL.DB", "DokladUctZaloha",
           {u"InvCislo"_s, u"PorCislo"_s}, {u"L1"_s, 1}),
        ok(u"Daňové náklady leasing. majetku inv. č. L1"_s, "JDANNAKL.DB", "DokladUct", {u"InvCislo"_s, u"Datum"_s},
           {u"L1"_s, QDate(2008, 3, 31)}),
        QString(),
        u"Počet zaúčtovaných záznamů: 11"_s,
        u"Počet nezaúčtovaných záznamů z důvodu chyby: 1"_s};
    EXPECT_EQ(protocol, expected);
    // Posted documents whose lines and turnovers agree with a recount.
    EXPECT_EQ(documents::test::Derived(*m_shared), documents::test::Recomputed(*m_shared, *m_documents));
}

// The period's first and last day belong to it; the days around do not.
TEST_P(AssetPosting, PeriodIncludesBothItsDays)
{
    // The first period runs from 13.3. to 31.3.: M1 stands on its last day, M5'" one day before
    // its start and M2 one day after its end.
    QStringList protocol;
    int count = 0;
    PostMarch(protocol, count, QDate(2008, 3, 13), QDate(2008, 3, 31));
    EXPECT_FALSE(Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {u"M1"_s}).toString().isEmpty());
    EXPECT_TRUE(Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {kInv5}).toString().isEmpty())
        << "placed the day before";
    EXPECT_TRUE(Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {u"M2"_s}).toString().isEmpty())
        << "placed the day after";
    // A period of one day, where the first and the last day are the same. M5'" is the only event
    // on 12.3., hence the count of 1.
    PostMarch(protocol, count, QDate(2008, 3, 12), QDate(2008, 3, 12));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {kInv5}).toString().isEmpty());
}

// A row that failed is taken again; one that was posted never is.
TEST_P(AssetPosting, SecondRunPostsOnlyWhatFailed)
{
    // Four runs in a row: eleven documents, then M3 failing alone, then M3 posted once it has a
    // price, and at last a run with nothing to do.
    QStringList protocol;
    int count = 0;
    PostMarch(protocol, count);
    ASSERT_EQ(Rows(u"CINTDOKL.DB"_s), 11);
    // The asset without a price fails again, alone.
    EXPECT_FALSE(PostMarch(protocol, count));
    EXPECT_EQ(count, 1);
    // Groups without events keep their blank lines, and the line with the number posted is left
    // out when it would be 0. A run that finds no event at all stops after the title and one blank
    // line, as the last run shows.
    EXPECT_EQ(protocol, QStringList({u"Protokol o zaúčtování majetku"_s, QString(),
                                     u"Zařazení majetku inv. č. M3 - CHYBA: "_s + kFailMajetek, QString(), QString(),
                                     QString(), u"Počet nezaúčtovaných záznamů z důvodu chyby: 1"_s}));
    // The price is written by SQL and no table is refreshed here, so the next run has to see the
    // stored value by itself.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JMAJETEK.DB"_s), {u"UcetniVstupniCena"_s}, {50000.0},
                                          db::SqlBuilder::equals({u"InvCislo"_s}, {u"M3"_s})));
    EXPECT_TRUE(PostMarch(protocol, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 12);
    EXPECT_TRUE(PostMarch(protocol, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(protocol, QStringList({u"Protokol o zaúčtování majetku"_s, QString()}));
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 12);
}

// An instalment that failed while its advance was posted gets only the
// instalment on the next run: the advance is never posted twice.
TEST_P(AssetPosting, AdvanceOfAFailedInstalmentIsNotPostedAgain)
{
    // Changes the debit account in both instalments of L1; the second lies in April and does not
    // take part. The advance has its own account fields and is not touched.
    const auto setAccount = [&](const QString& ucet) {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JSPLKAL.DB"_s), {u"UcetMD"_s}, {ucet},
                                              db::SqlBuilder::equals({u"InvCislo"_s}, {u"L1"_s})));
    };
    // This account is not in the chart, so the instalment fails while its advance, with valid
    // accounts, goes through. One source row is then half posted, which is the state this test
    // needs.
    setAccount(u"999999"_s);
    QStringList protocol;
    int count = 0;
    EXPECT_FALSE(PostMarch(protocol, count));
    EXPECT_TRUE(protocol.contains(u"Splátka leasing. majetku inv. č. L1 - CHYBA: "_s + kFailSplatka));
    EXPECT_EQ(Documents(u"Zúčtování zálohy leasing. majetku inv. č. L1"_s), 1);
    setAccount(u"518000"_s);
    // M3 gets a price only so that the second run can succeed as a whole and return true.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JMAJETEK.DB"_s), {u"UcetniVstupniCena"_s}, {50000.0},
                                          db::SqlBuilder::equals({u"InvCislo"_s}, {u"M3"_s})));
    EXPECT_TRUE(PostMarch(protocol, count));
    // The two are the placing of M3 and the instalment. Had the advance been tried again, there
    // would be three.
    EXPECT_EQ(count, 2) << protocol.join(u'\n').toStdString();
    EXPECT_EQ(Documents(u"Splátka leasing. majetku inv. č. L1"_s), 1);
    EXPECT_EQ(Documents(u"Zúčtování zálohy leasing. majetku inv. č. L1"_s), 1);
}

// A row another station holds fails with its holder's name, and nothing
// is made for it; the other events go on.
TEST_P(AssetPosting, RowHeldByAnotherStationFailsNamingTheHolder)
{
    // The lock table has to exist before either station can take a lock. Both stations work over
    // the same connection and differ only in the name, station and number they give.
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*m_shared, {u"Novák"_s, u"ST2"_s, 2});
    // The run takes its locks through these tables, so each of them is told to act as the first
    // station. Only then does it meet the locks of the other one.
    for (TFTable* t : {&m_assets->taMajetek, &m_assets->taSplatKal, &m_assets->taUcOdpisy, &m_assets->taTechZhod,
                       &m_assets->taDrobMaj, &m_assets->taDanNakl})
        t->SetRecordLocks(&mine);
    // The key of a row with two key fields is joined by a tabulator: L1 and instalment 1. It must
    // have the same form as the key the run asks for, or the two would not meet.
    theirs.acquire(m_shared->requireTable(u"JSPLKAL.DB"_s), u"L1\t1"_s);
    // The asset whose depreciation is posted is held too.
    theirs.acquire(m_shared->requireTable(u"JMAJETEK.DB"_s), u"M1"_s);
    QStringList protocol;
    int count = 0;
    EXPECT_FALSE(PostMarch(protocol, count));
    const QString held = u" - CHYBA: Záznam uzamčen uživatelem Novák (stanice ST2)."_s;
    // For these four events the protocol's title and the document's text are the same, so one
    // string serves both checks. The lock on the card M1 stops two of them, because posting a
    // depreciation also changes the card's totals; the lock on the instalment stops the payment
    // and its advance.
    for (const QString& title :
         {u"Zařazení majetku inv. č. M1"_s, u"Odpis majetku inv. č. M1"_s, u"Splátka leasing. majetku inv. č. L1"_s,
          u"Zúčtování zálohy leasing. majetku inv. č. L1"_s}) {
        EXPECT_TRUE(protocol.contains(title + held)) << title.toStdString();
        EXPECT_EQ(Documents(title), 0) << title.toStdString();
    }
    EXPECT_TRUE(
        Field(u"JSPLKAL.DB"_s, u"DokladUct"_s, {u"InvCislo"_s, u"PorCislo"_s}, {u"L1"_s, 1}).toString().isEmpty());
    EXPECT_TRUE(
        Field(u"JUCODPISY.DB"_s, u"DatumUplatneni"_s, {u"InvCislo"_s, u"Datum"_s}, {u"M1"_s, QDate(2008, 3, 31)})
            .isNull());
    // The tax costs belong to the same leasing contract, but their row is not held, so they are
    // posted.
    EXPECT_EQ(Documents(u"Daňové náklady leasing. majetku inv. č. L1"_s), 1);
    // The run gave back every lock it took.
    EXPECT_FALSE(mine.holds(m_shared->requireTable(u"JDROBMAJ.DB"_s), u"D1"_s));
    // Once released, the rows are posted by the next run.
    theirs.releaseAll();
    // The failures left no marker behind, so the same call now posts these rows, once each.
    PostMarch(protocol, count);
    EXPECT_EQ(Documents(u"Splátka leasing. majetku inv. č. L1"_s), 1);
    EXPECT_EQ(Documents(u"Odpis majetku inv. č. M1"_s), 1);
}

// A date outside the processed period gives the event's failure line and
// nothing for that row.
TEST_P(AssetPosting, DateOutsideProcessedPeriodFailsTheEvent)
{
    // The run still asks for the whole of March, so the placing of D1 on 5.3. is tried and then
    // refused, because the processed period begins on 11.3. The disposal on 25.3. lies inside it.
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 3, 11), QDate(2008, 12, 31)});
    QStringList protocol;
    int count = 0;
    EXPECT_FALSE(PostMarch(protocol, count));
    EXPECT_TRUE(protocol.contains(
        u"Zařazení majetku inv. č. D1 - CHYBA: Nepodařilo se provést zaúčtování. Důvodem může být nezadaná cena, "
        "omezené zpracovávané období, nezadané nebo neexistující účty nebo jiné důvody."_s));
    EXPECT_TRUE(Field(u"JDROBMAJ.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {u"D1"_s}).toString().isEmpty());
    EXPECT_EQ(Documents(u"Zařazení drob. majetku inv. č. D1"_s), 0);
    // The disposal is posted although the placing of the same asset failed: one row's events are
    // judged separately.
    EXPECT_EQ(Documents(u"Vyřazení drob. majetku inv. č. D1"_s), 1);
}

// An error of the engine inside an event undoes that event alone: the
// events before it stay complete, and the error reaches the caller.
TEST_P(AssetPosting, EngineErrorLeavesTheEventUntouchedAndKeepsTheOthers)
{
    // The hook gets the running number of the event, counted from 1 with failed events included,
    // so 3 is the third event tried and not the third document.
    TdmJ::SetPostingEventHook([](int event) {
        if (event == 3)
            throw std::runtime_error("disk full");
    });
    QStringList protocol;
    int count = 0;
    EXPECT_THROW(PostMarch(protocol, count), std::exception);
    // The hook is removed at once, because the run further down has to get past event 3.
    TdmJ::SetPostingEventHook({});
    // Events 1 (M1) and 2 (M3, failed) came before; event 3 is M5'".
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 1);
    EXPECT_EQ(Documents(u"Zařazení majetku inv. č. M1"_s), 1);
    EXPECT_TRUE(Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {kInv5}).toString().isEmpty());
    // One document was made, so the next number is 2. A number drawn by the broken event is undone
    // together with it and leaves no gap.
    EXPECT_EQ(Field(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"UM"_s}).toString(), u"2"_s);
    EXPECT_EQ(documents::test::Derived(*m_shared), documents::test::Recomputed(*m_shared, *m_documents));
    // The interrupted run needs no repair: the same call posts the remaining ten documents and
    // leaves the one of M1 alone.
    PostMarch(protocol, count);
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 11);
}

// The markers carry the run's time.
TEST_P(AssetPosting, MarkersAreStampedByTheClock)
{
    // A day in 2009 differs from every date in the source rows, so a stamp that carries it can
    // have come only from this clock.
    const QDateTime when(QDate(2009, 1, 15), QTime(10, 30));
    TdmJ::SetPostingClock([when] { return when; });
    QStringList protocol;
    int count = 0;
    PostMarch(protocol, count);
    const QVariant stamp = Field(u"JDROBMAJ.DB"_s, u"Zmeneno"_s, {u"InvCislo"_s}, {u"D1"_s});
    // The stamp may come back as a text or as a date with time, depending on the engine, so either
    // form is accepted. The text is compared by its day only.
    EXPECT_TRUE(stamp.toString().startsWith(u"2009-01-15"_s) || stamp.toDateTime() == when)
        << stamp.toString().toStdString();
}

// Without the right to run the posting nothing is made.
TEST_P(AssetPosting, RefusedWithoutTheRightToRun)
{
    // SetUp granted the right under both IDs; leaving one of them could still let the run through.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityZauctovaniMajetku, false, data::RightPouzit);
    QStringList protocol;
    int count = 0;
    EXPECT_FALSE(PostMarch(protocol, count));
    EXPECT_EQ(count, 0);
    // Even a refused run writes a protocol. Its last line is the refusal itself, in the user's own
    // wording for this right.
    EXPECT_EQ(protocol.size(), 3);
    EXPECT_EQ(protocol.last(), data::TBoUser::RefusalText(data::RightPouzit, data::EntityZauctovaniMajetku));
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 0);
}

// A single-entry company posts the same events on single lines.
TEST_P(AssetPosting, SingleEntryCompanyPostsEveryEvent)
{
    // The switch has to come before the run, which reads the kind of books from the ledger.
    MakeSingleEntry();
    QStringList protocol;
    int count = 0;
    PostMarch(protocol, count);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 11);
    // One line for each document. In double-entry books the same events give 13, because the
    // instalment alone takes three lines: one for the cost and two for the VAT.
    EXPECT_EQ(Rows(u"CDENIK.DB"_s), 11);
}

// A TEST_P suite runs only when it is instantiated, so each suite in this program has such a line
// of its own.
PELORN_DATA_BOTH_ENGINES(AssetPosting);

// --- VAT of an instalment ---------------------------------------------------------------------

class LeasingVat : public AssetPostingTest {};

// Each part goes to the base its abbreviation names on the instalment's
// date, against the shipped rates (19 and 5 in 2007, 19 and 9 in 2008).
TEST_P(LeasingVat, SplitsByTheRateValidAtTheDate)
{
    // The expected split of one part. The z fields hold the standard rate and the s fields the
    // reduced one; BezDane is the amount without tax.
    struct Case {
        const char* name;
        QDate date;
        QString sazba;
        double zaklz, dphz, zakls, dphs, bezDane, sazbaz, sazbas;
    };
    // Base and tax are 1 000 and 190 throughout and only the rate's text changes, so the table
    // shows where given amounts are put, not how tax is worked out: at "5" in 2007 the tax stays
    // 190 and is not 50. A rate of "22" goes to the standard base and keeps 22, while "5" in 2008
    // goes there with 19.
    const Case cases[] = {
        {"základní 2007", QDate(2007, 6, 1), u"19"_s, 1000, 190, 0, 0, 0, 19, 0},
        {"snížená 2007", QDate(2007, 6, 1), u"5"_s, 0, 0, 1000, 190, 0, 0, 5},
        {"nulová 2007", QDate(2007, 6, 1), u"0"_s, 0, 0, 0, 0, 1000, 0, 0},
        {"prázdná 2007", QDate(2007, 6, 1), QString(), 0, 0, 0, 0, 0, 0, 0},
        {"22 v 2007", QDate(2007, 6, 1), u"22"_s, 1000, 190, 0, 0, 0, 22, 0},
        {"základní 2008", QDate(2008, 6, 1), u"19"_s, 1000, 190, 0, 0, 0, 19, 0},
        {"snížená 2008", QDate(2008, 6, 1), u"9"_s, 0, 0, 1000, 190, 0, 0, 9},
        {"stará snížená 2008", QDate(2008, 6, 1), u"5"_s, 1000, 190, 0, 0, 0, 19, 0},
        {"nulová 2008", QDate(2008, 6, 1), u"0"_s, 0, 0, 0, 0, 1000, 0, 0},
        {"prázdná 2008", QDate(2008, 6, 1), QString(), 0, 0, 0, 0, 0, 0, 0},
        {"22 v 2008", QDate(2008, 6, 1), u"22"_s, 1000, 190, 0, 0, 0, 22, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TdmJ::TLeasingVat vat = TdmJ::SplitLeasingVat(c.date, {{1000.0, 190.0, c.sazba}});
        EXPECT_DOUBLE_EQ(vat.ZaklDPHz, c.zaklz);
        EXPECT_DOUBLE_EQ(vat.DPHz, c.dphz);
        EXPECT_DOUBLE_EQ(vat.ZaklDPHs, c.zakls);
        EXPECT_DOUBLE_EQ(vat.DPHs, c.dphs);
        EXPECT_DOUBLE_EQ(vat.BezDane, c.bezDane);
        EXPECT_DOUBLE_EQ(vat.SazbaDPHz, c.sazbaz);
        EXPECT_DOUBLE_EQ(vat.SazbaDPHs, c.sazbas);
    }
    // The three parts of one instalment add up by their rates.
    const TdmJ::TLeasingVat vat = TdmJ::SplitLeasingVat(
        QDate(2008, 3, 15), {{10000.0, 1900.0, u"19"_s}, {1000.0, 90.0, u"9"_s}, {500.0, 0.0, u"0"_s}});
    // Each part ends in its own base: 10 000.00 at 19 in the standard one, the tax of 90.00 at 9
    // in the reduced one and 500.00 at 0 outside tax.
    EXPECT_DOUBLE_EQ(vat.ZaklDPHz, 10000.0);
    EXPECT_DOUBLE_EQ(vat.DPHs, 90.0);
    EXPECT_DOUBLE_EQ(vat.BezDane, 500.0);
}

PELORN_DATA_BOTH_ENGINES(LeasingVat);

// --- transfer into payables -----------------------------------------------------------------

class LeasingTransfer : public AssetPostingTest {
protected:
    // Repeats the guard of the posting tests, for the same reason: the leasing rows need a company
    // that was opened.
    void SetUp() override
    {
        AssetPostingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FillEvents();
    }
    // Transfers March into the series LZ, with the payable due 5 days before the instalment. The
    // protocol is emptied first, so a second call shows only its own lines.
    bool Transfer(QStringList& protocol, int& count)
    {
        protocol.clear();
        return m_assets->TransferLeasingToPZ(u"LZ"_s, 5, protocol, count, QDate(2008, 3, 1), QDate(2008, 3, 31));
    }
    // Reads one field of a payable found by its designation. If there is no such payable the value
    // is invalid and reads as null, empty or 0.
    QVariant PZ(const QString& doklad, const QString& field)
    {
        return Field(u"CPZ.DB"_s, field, {u"DokladS"_s}, {doklad});
    }
};

TEST_P(LeasingTransfer, InstalmentBecomesAPayableDueBeforeIt)
{
    QStringList protocol;
    int count = 0;
    ASSERT_TRUE(Transfer(protocol, count)) << protocol.join(u'\n').toStdString();
    EXPECT_EQ(count, 1);
    const QString doklad =
        Field(u"JSPLKAL.DB"_s, u"DokladPZ"_s, {u"InvCislo"_s, u"PorCislo"_s}, {u"L1"_s, 1}).toString();
    EXPECT_EQ(doklad, u"LZ1"_s);
    // The marker keeps the instalment's own date of 15.3., while the payable is dated 10.3.
    EXPECT_EQ(AsDate(Field(u"JSPLKAL.DB"_s, u"DatumPZ"_s, {u"InvCislo"_s, u"PorCislo"_s}, {u"L1"_s, 1})),
              QDate(2008, 3, 15));
    // Three dates share one value: 15.3. less the 5 days passed by Transfer is 10.3.
    for (const char* date : {"KdyUcPripad", "KdyVystaveno", "DatumSpl"})
        EXPECT_EQ(AsDate(PZ(doklad, QString::fromLatin1(date))), QDate(2008, 3, 10)) << date;
    // 13 590.00 less the advance of 2 000.00.
    EXPECT_DOUBLE_EQ(PZ(doklad, u"Celkem"_s).toDouble(), 11590.0);
    EXPECT_DOUBLE_EQ(PZ(doklad, u"CelkemVlastni"_s).toDouble(), 11590.0);
    EXPECT_EQ(PZ(doklad, u"SmerPlatby"_s).toString(), u"V"_s);
    EXPECT_EQ(PZ(doklad, u"VarSym"_s).toString(), u"2008001"_s);
    EXPECT_EQ(PZ(doklad, u"Firma"_s).toString(), u"LEAS"_s);
    EXPECT_EQ(PZ(doklad, u"Druh"_s).toString(), u"LS"_s);
    EXPECT_EQ(PZ(doklad, u"Text"_s).toString(), u"Splátka 1 inv. č. L1"_s);
    EXPECT_EQ(PZ(doklad, u"Stredisko"_s).toString(), u"S1"_s);
    // The payable arrives unposted: both flags are N, the debit account stays empty although the
    // instalment has one, and the journal is still without lines further down.
    EXPECT_EQ(PZ(doklad, u"Uctovano"_s).toString(), u"N"_s);
    EXPECT_EQ(PZ(doklad, u"ZpusobUctovani"_s).toString(), u"N"_s);
    EXPECT_TRUE(PZ(doklad, u"UcetMD"_s).toString().isEmpty());
    // Double-entry books: no VAT amounts, the flag of the instalment.
    EXPECT_TRUE(PZ(doklad, u"ZpracovatDPH"_s).toBool());
    EXPECT_DOUBLE_EQ(PZ(doklad, u"ZaklDPHz"_s).toDouble(), 0.0);
    EXPECT_TRUE(PZ(doklad, u"TypDPH"_s).toString().isEmpty());
    EXPECT_TRUE(PZ(doklad, u"DatumDPH"_s).isNull());
    EXPECT_EQ(Rows(u"CPZZ.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"LZ"_s, u"1"_s}), 1);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s), 0);
    EXPECT_EQ(Field(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"LZ"_s}).toString(), u"2"_s);
    // Unlike the protocol of the posting, this one has no blank line before the count.
    EXPECT_EQ(protocol,
              QStringList({u"Protokol o přenosu splátek leasingu do pohledávek a závazků"_s, QString(),
                           u"Splátka leasing. majetku inv. č. L1 - doklad: LZ1"_s, u"Počet přenesených záznamů: 1"_s}));
    // A second run makes no second payable.
    EXPECT_TRUE(Transfer(protocol, count));
    // The marker DokladPZ written by the first run keeps the instalment out of the second. A run
    // with nothing to transfer still succeeds.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Rows(u"CPZ.DB"_s), 1);
}

TEST_P(LeasingTransfer, SingleEntryCompanyGetsTheVatSplit)
{
    // Single-entry books have to be set before the transfer, because they decide whether the
    // payable gets VAT amounts.
    MakeSingleEntry();
    QStringList protocol;
    int count = 0;
    ASSERT_TRUE(Transfer(protocol, count)) << protocol.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(PZ(u"LZ1"_s, u"ZaklDPHz"_s).toDouble(), 10000.0);
    EXPECT_DOUBLE_EQ(PZ(u"LZ1"_s, u"DPHz"_s).toDouble(), 1900.0);
    EXPECT_DOUBLE_EQ(PZ(u"LZ1"_s, u"ZaklDPHs"_s).toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(PZ(u"LZ1"_s, u"DPHs"_s).toDouble(), 90.0);
    // These are the 500.00 of insurance at the rate "0"; the 100.00 outside VAT is not counted in.
    EXPECT_DOUBLE_EQ(PZ(u"LZ1"_s, u"BezDane"_s).toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(PZ(u"LZ1"_s, u"ESazbaDPHz"_s).toDouble(), 19.0);
    EXPECT_DOUBLE_EQ(PZ(u"LZ1"_s, u"ESazbaDPHs"_s).toDouble(), 9.0);
    // The tax date is the day of the instalment, not the earlier 10.3. that the payable itself
    // bears.
    EXPECT_EQ(AsDate(PZ(u"LZ1"_s, u"DatumDPH"_s)), QDate(2008, 3, 15));
    EXPECT_EQ(PZ(u"LZ1"_s, u"TypDPH"_s).toString(), u"P19"_s);
}

// An amount due of 0 (the advance settles the rest) fails and stays untransferred.
TEST_P(LeasingTransfer, NothingDueFails)
{
    // The advance is raised to the full sum: 13 590.00 - 13 590.00 = 0. The condition also meets
    // instalment 2, which lies outside the period of the transfer.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JSPLKAL.DB"_s), {u"CastkaZaloha"_s}, {13590.0},
                                          db::SqlBuilder::equals({u"InvCislo"_s}, {u"L1"_s})));
    QStringList protocol;
    int count = 0;
    EXPECT_FALSE(Transfer(protocol, count));
    // A failed transfer counts as tried, the same as in the posting.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(protocol,
              QStringList({u"Protokol o přenosu splátek leasingu do pohledávek a závazků"_s, QString(),
                           u"Splátka leasing. majetku inv. č. L1 - CHYBA: Nepodařilo se vytvořit záznam v "
                           "pohledávkách/závazcích. Důvodem může být nezadaná částka, nezadané nebo chybně zadané "
                           "některé údaje nebo jiné důvody"_s,
                           u"Počet nezaúčtovaných záznamů z důvodu chyby: 1"_s}));
    // Neither side may keep a trace: no payable here and no marker in the instalment below, so it
    // can be transferred later.
    EXPECT_EQ(Rows(u"CPZ.DB"_s), 0);
    EXPECT_TRUE(
        Field(u"JSPLKAL.DB"_s, u"DokladPZ"_s, {u"InvCislo"_s, u"PorCislo"_s}, {u"L1"_s, 1}).toString().isEmpty());
}

PELORN_DATA_BOTH_ENGINES(LeasingTransfer);

// --- the documents engine's writer of outside receivables and payables ------------------------

class OutsidePZ : public AssetPostingTest {
protected:
    // The smallest payable the writer accepts. Tests change single fields of it, so a refusal can
    // be put down to that change. Without a number the writer takes the next one of the series,
    // and without PostAutomatically the payable stays unposted.
    documents::TdmC::TOutsidePZData Payable()
    {
        documents::TdmC::TOutsidePZData d;
        d.Rada = u"LZ"_s;
        d.Druh = u"LS"_s;
        d.Firma = u"LEAS"_s;
        d.KdyUcPripad = d.KdyVystaveno = d.DatumSpl = QDate(2008, 3, 10);
        d.Celkem = 1234.5;
        d.Text = u"Splátka"_s;
        return d;
    }
};

// Each check of an internal document refuses with its reason and writes nothing.
TEST_P(OutsidePZ, RefusesAsAnInternalDocumentWithNothingWritten)
{
    // Only the start of the processed period is set, so 31.12.2007 in the cases below misses it by
    // one day.
    SetFirma({u"ZpracovavaneObdobiOd"_s}, {QDate(2008, 1, 1)});
    // One refusal: the change that spoils a valid payable and the exact message expected for it.
    struct Case {
        const char* name;
        std::function<void(documents::TdmC::TOutsidePZData&)> change;
        QString message;
    };
    const Case cases[] = {
        {"řada", [](auto& d) { d.Rada = u"XX"_s; }, u"Neexistující dokladová řada XX pro zaúčtování"_s},
        {"období", [](auto& d) { d.KdyUcPripad = QDate(2007, 12, 31); },
         u"Datum 31.12.2007 je mimo zpracovávané období"_s},
        {"druh", [](auto& d) { d.Druh = u"QQ"_s; }, u"Neexistující druh QQ"_s},
        {"účet zaúčtovaného",
         [](auto& d) {
             // The payable is to be posted at once, with a credit account that exists, so the
             // message can concern only the debit account.
             d.PostAutomatically = true;
             d.UcetMD = u"999999"_s;
             d.UcetD = u"321000"_s;
         },
         u"Neexistující nebo nezadaný účet 999999"_s},
        {"účet bez analytiky", [](auto& d) { d.UcetMD = u"022"_s; },
         u"Použitý syntetický účet 022 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické účty, "
         "použijte analytický účet."_s},
        {"středisko", [](auto& d) { d.Stredisko = u"S9"_s; }, u"Neexistující středisko S9"_s},
        {"číslo", [](auto& d) { d.Cislo = u"7"_s; }, u"Doklad LZ7 již existuje."_s},
    };
    QString message, doklad;
    // An accepted payable comes first, under the fixed number 7. It gives the last case something
    // to collide with, and it is the one row that the counts below must keep finding.
    documents::TdmC::TOutsidePZData first = Payable();
    first.Cislo = u"7"_s;
    ASSERT_TRUE(m_documents->PostOutsidePZ(first, message, doklad)) << message.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh payable for each case, so one change does not carry over into the next.
        documents::TdmC::TOutsidePZData d = Payable();
        c.change(d);
        EXPECT_FALSE(m_documents->PostOutsidePZ(d, message, doklad));
        EXPECT_EQ(message, c.message);
        // The designation still held LZ7 from the accepted payable, so a refusal has to clear it.
        EXPECT_TRUE(doklad.isEmpty());
        EXPECT_EQ(Rows(u"CPZ.DB"_s), 1);
        EXPECT_EQ(Rows(u"CPZZ.DB"_s), 1);
    }
    // Without the right to append payables.
    for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
        // Every listed right is withdrawn under both IDs, so none of them can still permit
        // appending. Reading is granted instead.
        for (int right : {data::RightFull, data::RightEditAll, data::RightEditOwn, data::RightAppend})
            data::CurrentUser->SetRight(firmaId, data::EntityPohledavkyZavazky, false, right);
        data::CurrentUser->SetRight(firmaId, data::EntityPohledavkyZavazky, true, data::RightRead);
    }
    // Makes sure the refusal is in force; otherwise the comparison of the two messages below would
    // prove nothing.
    ASSERT_TRUE(data::CurrentUser->AppendRefusal(data::EntityPohledavkyZavazky).IsRefused());
    EXPECT_FALSE(m_documents->PostOutsidePZ(Payable(), message, doklad));
    EXPECT_EQ(message, data::CurrentUser->AppendRefusal(data::EntityPohledavkyZavazky).Message());
    EXPECT_EQ(Rows(u"CPZ.DB"_s), 1);
}

// Inside the caller's unit a refusal leaves the unit going: what was made
// before and after it commits with the unit, under the series' next numbers.
TEST_P(OutsidePZ, WorksInsideTheCallersUnit)
{
    QString message, doklad;
    // The caller opens the unit and commits it. The three calls below work inside it and must
    // leave its end to the caller.
    auto unit = m_shared->begin();
    ASSERT_TRUE(m_documents->PostOutsidePZ(Payable(), message, doklad)) << message.toStdString();
    EXPECT_EQ(doklad, u"LZ1"_s);
    documents::TdmC::TOutsidePZData refused = Payable();
    // A kind that does not exist: a refusal the writer reports by its result and message, without
    // ending the unit.
    refused.Druh = u"QQ"_s;
    EXPECT_FALSE(m_documents->PostOutsidePZ(refused, message, doklad));
    documents::TdmC::TOutsidePZData posted = Payable();
    posted.PostAutomatically = true;
    posted.UcetMD = u"518000"_s;
    posted.UcetD = u"321000"_s;
    ASSERT_TRUE(m_documents->PostOutsidePZ(posted, message, doklad)) << message.toStdString();
    // The refused payable used up no number, so the one after it directly follows LZ1.
    EXPECT_EQ(doklad, u"LZ2"_s);
    unit.commit();
    EXPECT_EQ(Rows(u"CPZ.DB"_s), 2);
    EXPECT_EQ(Field(u"CPZ.DB"_s, u"Uctovano"_s, {u"DokladS"_s}, {u"LZ1"_s}).toString(), u"N"_s);
    // Only the second payable asked to be posted, so it alone is marked A and has a journal line;
    // LZ1 stays N and has none.
    EXPECT_EQ(Field(u"CPZ.DB"_s, u"Uctovano"_s, {u"DokladS"_s}, {u"LZ2"_s}).toString(), u"A"_s);
    EXPECT_EQ(Field(u"CPZ.DB"_s, u"StavUhrad"_s, {u"DokladS"_s}, {u"LZ1"_s}).toString(), u"N"_s);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"Doklad\" = ?"_s, {u"LZ2"_s}), 1);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"Doklad\" = ?"_s, {u"LZ1"_s}), 0);
    // Two payables were made from three calls, so the series goes from 1 to 3.
    EXPECT_EQ(Field(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"LZ"_s}).toString(), u"3"_s);
    EXPECT_EQ(documents::test::Derived(*m_shared), documents::test::Recomputed(*m_shared, *m_documents));
}

PELORN_DATA_BOTH_ENGINES(OutsidePZ);

}  // namespace
}  // namespace pelorn::assets::test
