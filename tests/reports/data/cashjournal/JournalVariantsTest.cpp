/*
 * Checks the journal in its other layouts: put together from the primary documents, and listed
 * line by line by date or by column. The fixture class keeps one current report and one window
 * selection; the lookup set in SetUp hands out that selection, so a test only changes its value
 * before the next Prepare. Each Prepare ends the previous run first, and the test ends the last
 * one itself. The table-driven cases vary the company's kind and the series over the same data.
 */
#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepJournalVariants.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::cashjournal;
using namespace pelorn::reports::cashjournal::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A selection whose value can be changed between runs; an empty value counts as no selection at
// all.
class Series : public TNavigSelection {
public:
    QString Value;
    bool HasSelection() const override { return !Value.isEmpty(); }
    QString SelectedValue() const override { return Value; }
};

class JournalVariants : public CashJournalTest {
protected:
    void SetUp() override
    {
        CashJournalTest::SetUp();
        // The base SetUp may have skipped or failed, and Google Test would still run the rest of
        // this method.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"DruhPS"_s}, {u"PS"_s});
        // The lookup returns the address of m_series, so a later change of its Value is seen
        // without setting the lookup again.
        SetWindowNavigLookup([this](const QString& window) -> const TNavigSelection* {
            return window == u"fmCDenik"_s ? &m_series : nullptr;
        });
    }
    void TearDown() override
    {
        // The lambda captured this fixture, so it is removed while the fixture still exists.
        SetWindowNavigLookup(nullptr);
        CashJournalTest::TearDown();
    }
    // One document of each kind: a cash receipt, an internal document, a
    // bank statement's second item, an invoice.
    void Documents()
    {
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s}, {u"PO"_s, u"Pokladna"_s});
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Firma"_s, u"SmerPlatby"_s,
                u"CastkaVlastni"_s, u"DPHz"_s},
               {u"PO"_s, u"1"_s, u"PO1"_s, QDate(2008, 1, 10), u"ABC"_s, u"P"_s, 121.00, 21.00});
        Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Castka"_s},
               {u"ID"_s, u"1"_s, u"ID1"_s, QDate(2008, 12, 31), 300.00});
        // Only the statement's head carries the text BA1; the item below is tied to it by series
        // and number, and the expected row takes its document name from here.
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"BA"_s, u"1"_s, u"BA1"_s});
        // VAT is split over two rates here, 5.00 and 5.00, and has to come out as one sum of
        // 10.00.
        Insert(u"CBANKAP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"KdyUcPripad"_s, u"Castka"_s, u"DPHz"_s, u"DPHs"_s},
               {u"BA"_s, u"1"_s, 2, QDate(2008, 2, 1), 60.00, 5.00, 5.00});
        // Receivables keep their series and number in columns of their own, DoklSRada and
        // DoklSCislo; the journal shows them as DoklRada and Doklad.
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"KdyUcPripad"_s, u"TypDokladu"_s, u"Celkem"_s},
               {u"FV"_s, u"7"_s, u"FV7"_s, QDate(2008, 3, 1), u"F"_s, 500.00});
    }
    std::string Rows(const QStringList& fields)
    {
        // Without a report the shared helper gets a null dataset.
        return RowsText(m_report ? m_report->Run().MainDataSet : nullptr, fields);
    }
    // Leaves the prepared report in m_report. The previous run is ended before the description
    // file is written and the group reloaded.
    void Prepare(int type)
    {
        if (m_report)
            m_report->EndPrepare();
        m_report = AddReport(u"%1OS@Deník.txt"_s.arg(type),
                             "[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\n[Data]\r\nZdroj=Denik\r\n");
        // This assertion leaves only Prepare itself, not the test that called it.
        ASSERT_NE(m_report, nullptr);
        m_report->BeginPrepare();
        EXPECT_TRUE(m_report->Prepare(TPrepareRequest{})) << m_boxes.texts.join(u'\n').toStdString();
    }
    Series m_series;
    TReportRec* m_report = nullptr;
};

// The journal of the primary documents: three parts in single-entry books,
// the receivables and payables a fourth in double-entry books; a series of
// the window narrows every part, the receivables by their own series.
TEST_P(JournalVariants, PrimaryDocuments)
{
    Documents();
    const QStringList fields = {u"Doklad"_s, u"DoklRada"_s, u"Klic"_s,         u"CastkaVlastni"_s,
                                u"DPH"_s,    u"Nazev"_s,    u"NazevDoklRady"_s};
    struct Case {
        const char* Kind;
        const char* Series;
        QStringList Rows;
    };
    // Documents without items show the key 0, while the bank item keeps its 2. Only PO1 has a
    // partner and a named series, so the last two values are empty in the other rows.
    const Case cases[] = {
        {"J",
         "",
         {u"BA1|BA|2|60.00|10.00||"_s, u"ID1|ID|0|300.00|0.00||"_s, u"PO1|PO|0|121.00|21.00|ABC s.r.o.|Pokladna"_s}},
        {"P",
         "",
         {u"BA1|BA|2|60.00|10.00||"_s, u"FV7|FV|0|500.00|0.00||"_s, u"ID1|ID|0|300.00|0.00||"_s,
          u"PO1|PO|0|121.00|21.00|ABC s.r.o.|Pokladna"_s}},
        {"J", "PO", {u"PO1|PO|0|121.00|21.00|ABC s.r.o.|Pokladna"_s}},
        {"P", "FV", {u"FV7|FV|0|500.00|0.00||"_s}},
    };
    // Gives the partner code ABC of the cash receipt the name expected in the PO1 rows.
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ABC"_s, u"ABC s.r.o."_s});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.Series);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        m_series.Value = QString::fromLatin1(c.Series);
        Prepare(kPrimaryDocumentJournalType);
        EXPECT_EQ(Rows(fields), c.Rows.join(u'\n').toStdString());
        // The heading names a series exactly when one was chosen.
        EXPECT_EQ(m_report->Run().Description.contains(u"Dokladová řada"_s), !m_series.Value.isEmpty());
    }
    m_report->EndPrepare();
}

// The journal's lines by date leave out the opening balances, and the
// transit columns in single-entry books; by column they keep every line.
TEST_P(JournalVariants, JournalLines)
{
    Fixture();
    TCashJournalLine transit;
    transit.DoklRada = u"PO"_s;
    transit.DoklCislo = u"6"_s;
    transit.Klic = 1;
    transit.Doklad = u"PO6"_s;
    transit.KdyUcPripad = QDate(2008, 5, 10);
    transit.Agenda = u"P"_s;
    transit.SmerPlatby = u"P"_s;
    transit.Sloupec = u"05"_s;
    transit.Druh = u"TR"_s;
    transit.Celkem = 30.00;
    AddLine(transit, {});
    // The double-entry list. PO3, the opening balance, is missing even here, and PO6 is the
    // transit line added above.
    const QString all = u"PO1|BA1|BA1|PO2|PO5|PO6|BA2|ID1|PO4"_s;
    struct Case {
        int Type;
        const char* Kind;
        const char* Series;
        QString Doklady;
    };
    // BA1 stands twice because two journal lines belong to that document: the rows are lines, not
    // documents.
    const Case cases[] = {
        {kJournalLinesByDateType, "J", "", u"PO1|BA1|BA1|PO2|PO5|BA2|ID1|PO4"_s},
        {kJournalLinesByDateType, "P", "", all},
        {kJournalLinesByDateType, "J", "BA", u"BA1|BA1|BA2"_s},
        // Without a column first, then by column, kind and date.
        {kJournalLinesByColumnType, "J", "", u"PO5|PO3|PO6|BA2|PO1|ID1|PO2|PO4|BA1|BA1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        m_series.Value = QString::fromLatin1(c.Series);
        Prepare(c.Type);
        // With a single field the rows hold no separator of their own, so line breaks can be
        // turned into bars for a compact comparison.
        EXPECT_EQ(QString::fromStdString(Rows({u"Doklad"_s})).replace(u'\n', u'|').toStdString(),
                  c.Doklady.toStdString());
    }
    m_report->EndPrepare();
}

}  // namespace

PELORN_DATA_BOTH_ENGINES(JournalVariants);
