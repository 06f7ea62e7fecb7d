/*
 * Takes the invoicing reports from template to finished rows: lists, printed invoices, recycling
 * fees and address labels of issued and received documents. A case writes a small template into a
 * temporary reports directory, reloads the report tree, prepares the report found there and
 * compares its main dataset, read as text, with the expected rows. The user's choices are stood in
 * for by shared state: the series of two window trees, the current record and index of the header
 * tables, and the answer to the labels question. That state must be set before the report is
 * prepared, and the dataset is read before EndPrepare. The work tables live in a different place
 * on each of the two engines.
 */
#include "data/QBoFirma.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/invoicing/QRepInvoicingReports.h"
#include "reports/data/invoicing/QRepIssuedDocs.h"
#include "reports/data/invoicing/QRepReceivedDocs.h"
#include "platform/db/WorkDatabase.h"
#include "tests/data/DataTestSupport.h"
#include "warehouse/data/WarehouseTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::invoicing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The tree of a document window with a series selected, or none.
class SeriesTree : public TNavigSelection {
public:
    // An empty series means nothing is selected, so a case takes the selection away by assigning
    // an empty string.
    bool HasSelection() const override { return !series.isEmpty(); }
    QString SelectedValue() const override { return series; }
    QString series;
};

// Answers the labels question with Answer (OK unless Cancel) and records
// the captions asked.
class LabelQuestions : public TReportQuestions {
public:
    // The questions other than AskInteger are refused, as if the user had closed them, so a report
    // that needed one of them could not go on.
    bool AskDateTime(const QString&, const QString&, QDateTime&) override { return false; }
    bool AskInteger(const QString& caption, const QString& label, int& value) override
    {
        asked << caption + u": "_s + label;
        // The value is filled in even when the question is cancelled, so a report has to go by the
        // returned flag and not by the number.
        value = answer;
        return !cancel;
    }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    QStringList asked;
    int answer = 0;
    bool cancel = false;
};

// A warehouse company with the issued and received documents of two
// series of their agendas ("VF1", "X'F"; "PF1"), documents of a series of
// the orders' agenda and of a series without its row, memo texts, partners
// with ("K1") and without ("K2") an e-mail, and items with recycling fees.
class DocumentReports : public warehouse::test::WarehouseTest {
protected:
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so it is checked
        // again here before m_shared and the tables are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterFrameworkReportTypes();
        RegisterInvoicingReportTypes();
        SetReportDatabase(QString(), m_shared.get());
        // On the server the work database is built on the shared connection; otherwise it is built
        // on the temporary directory that also holds the report templates.
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_reports.path());
        SetReportDatabase(u"WORK"_s, &m_work->database());
        SetReportsRootDir(m_reports.path());
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        // The two levels match the path Prodej/VydaneFaktury under the reports root, where Prepare
        // writes its templates and then looks them up through the group's name.
        m_root->AddSubgroup(u"Prodej"_s, u"Prodej"_s, QString())
            ->AddSubgroup(u"VydaneFaktury"_s, u"Vydané faktury"_s, QString());
        // The lookup hands out the addresses of the two trees, so a test changes the selection by
        // setting their series, without registering anything again. Other windows have no tree.
        SetWindowNavigLookup([this](const QString& window) -> const TNavigSelection* {
            if (window == u"fmSVydaneDokl"_s)
                return &m_issuedTree;
            if (window == u"fmSPrijateDokl"_s)
                return &m_receivedTree;
            return nullptr;
        });
        Fixture();
    }
    // Runs after a skipped SetUp too, when m_root and m_work are still null and resetting them
    // does nothing. What refers to the fixture goes before what it refers to: the lookup captures
    // this, and the report databases hold a pointer into m_work, so both are cleared before m_work
    // is destroyed.
    void TearDown() override
    {
        SetWindowNavigLookup({});
        m_root.reset();
        SetReportsRootDir(QString());
        ClearReportDatabases();
        m_work.reset();
        WarehouseTest::TearDown();
    }

    // Writes the documents the expected rows are worked out from. Issued headers all carry the
    // agenda VF, even those of series VF2 and OB1, and received ones all carry PF, so a report can
    // tell the odd documents apart only through the series table. The designations run in another
    // order than the dates (F2604 is of 1 March, F2603 of 5 March), which shows by which of the
    // two a report sorts.
    void Fixture()
    {
        AddSeries(u"VF1"_s, u"3"_s, u"VF"_s);
        AddSeries(u"X'F"_s, u"2"_s, u"VF"_s);
        AddSeries(u"PF1"_s, u"3"_s, u"PF"_s);
        AddSeries(u"OB1"_s, u"2"_s, u"O"_s);
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Email"_s}, {u"K1"_s, u"Kupec a syn"_s, u"k1@kupec.cz"_s});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"K2"_s, u"Kupka"_s});
        Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {1, u"Fakturujeme Vám"_s});
        Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {2, u"Děkujeme za nákup"_s});
        const struct {
            const char *rada, *cislo, *doklad;
            QDate date;
            const char* firma;
            QVariant up, down;
        } issued[] = {
            {"VF1", "1", "F2603", {2026, 3, 5}, "K1", 1, 2},    {"VF1", "2", "F2604", {2026, 3, 1}, "K2", {}, {}},
            {"X'F", "1", "F2602", {2026, 4, 1}, "K1", {}, 2},   {"VF2", "1", "F2601", {2026, 2, 10}, "K1", {}, {}},
            {"OB1", "1", "F2605", {2026, 1, 20}, "K2", {}, {}},
        };
        // up and down are keys into LMEMO: 1 is the text above the items, 2 the one below. A null
        // key has to come out as a null text, as for X'F/1, which has only the lower one.
        for (const auto& d : issued)
            Insert(u"SVFH.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"KdyVyhotUD"_s, u"Firma"_s,
                    u"TextNahoruKlic"_s, u"TextDoluKlic"_s},
                   {QString::fromUtf8(d.rada), QString::fromUtf8(d.cislo), QString::fromUtf8(d.doklad), u"VF"_s, d.date,
                    QString::fromUtf8(d.firma), d.up, d.down});
        // VF2 has no series row; OB1 belongs to the orders.
        const struct {
            const char *rada, *cislo;
            int klic;
            const char* polozka;
            QVariant fee;
            double vat;
        } items[] = {
            {"VF1", "1", 1, "A1", 5.0, 21.0}, {"VF1", "1", 2, "B'2", -2.0, 15.0}, {"VF1", "1", 3, "L3", 0.0, 21.0},
            {"VF1", "1", 4, "A1", {}, 21.0},  {"VF2", "1", 1, "A1", 3.0, 21.0},   {"OB1", "1", 1, "A1", 4.0, 21.0},
        };
        // The fees cover the edge cases of report 2813: 5 and -2 are listed, while zero (item 3)
        // and null (item 4) are not. The codes with an apostrophe break any query that pastes them
        // in as plain text.
        for (const auto& i : items)
            Insert(u"SVFP.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s,
                    u"RecyklPopl"_s, u"SazbaDPH"_s},
                   {QString::fromUtf8(i.rada), QString::fromUtf8(i.cislo), i.klic, u"00001"_s,
                    QString::fromUtf8(i.polozka), 1.0, i.fee, i.vat});
        for (const auto& [polozka, text] : {std::pair{u"A1"_s, u"Elektro"_s}, std::pair{u"B'2"_s, u"Baterie"_s}})
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"TextRecykl"_s}, {text},
                                                  db::SqlBuilder(u"\"PolozkaSkladu\" = "_s).value(polozka)));

        // The last two rows must stay out of the lists: VF1 is a series of the issued agenda
        // although the header says PF, and QQ has no series row at all.
        const struct {
            const char *rada, *cislo, *doklad;
            QVariant up;
        } received[] = {
            {"PF1", "1", "P2602", 1},
            {"PF1", "2", "P2601", {}},
            {"VF1", "9", "P2603", {}},
            {"QQ", "1", "P2604", {}},
        };
        for (const auto& d : received)
            Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"TextNahoruKlic"_s},
                   {QString::fromUtf8(d.rada), QString::fromUtf8(d.cislo), QString::fromUtf8(d.doklad), u"PF"_s, d.up});
        // Addresses: no country for the partner of VF1/1, only a place for
        // that of VF1/2.
        const auto address = [this](const char* cislo, const QStringList& fields, const QVariantList& values) {
            // Changes the header of one VF1 document in place; fields not named keep what the
            // insert left, so the missing parts of an address stay unset.
            m_shared->exec(db::SqlBuilder::update(
                m_shared->requireTable(u"SVFH.DB"_s), fields, values,
                db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"VF1"_s, QString::fromUtf8(cislo)})));
        };
        address("1",
                {u"FirmaNazev"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"PrijemceNazev"_s, u"PrijemcePSC"_s,
                 u"PrijemceMisto"_s, u"PrijemceStat"_s},
                {u"Kupec a syn"_s, u"110 00"_s, u"Praha"_s, u"Sklad Kupec"_s, u"602 00"_s, u"Brno"_s, u"CZ"_s});
        address("2", {u"FirmaNazev"_s, u"FirmaMisto"_s}, {u"Kupka"_s, u"Olomouc"_s});
        // The rows above were not written through these two datasets, so an open one has to be
        // read again and a closed one opened before a test can locate a record or a report can
        // follow its order. This comes last, after the addresses are filled in.
        for (TFTable* t : {&m_sklad->taVydaneFaktH, &m_sklad->taPrijateFaktH})
            t->Active() ? t->Refresh() : t->Open();
    }

    // Prepares the report of the type from the window of Marked (its
    // current record for skCurrent); the datasets stay until EndPrepare.
    TReportRec* Prepare(int type, int selection = skAll, const char* marked = "taVydaneFaktH", int purpose = rpPreview,
                        bool expectShown = true)
    {
        // Both places take the type: 2800 gives "12800OS@Doklady 2800.txt". Types therefore never
        // share a file, while a second case of the same type writes its file anew. The part
        // between the at sign and the extension comes back as the caption of the labels question.
        const QString file = u"1%1OS@Doklady %1.txt"_s.arg(type);
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Prodej/VydaneFaktury/"_s + file),
                              "[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\nZdrojOznacenychZaznamu=" +
                                  QByteArray(marked) + "\r\n[Data]\r\nZdroj=Doklady\r\n");
        // The tree was built before the file existed, so it has to be reloaded before the report
        // can be found.
        m_root->Reload(TReportCompany::Of(u'P'));
        TReportGroup* group = m_root->FindGroup(u"VydaneFaktury"_s);
        TReportRec* report = group ? group->FindReport(file) : nullptr;
        EXPECT_NE(report, nullptr);
        // A fatal assertion cannot be used in a function that returns a value, so a missing report
        // is recorded as a failure and null is returned; the callers then go on to their next
        // case.
        if (!report)
            return nullptr;
        // The preparation opened here is left open on return, because the rows are read
        // afterwards; the caller closes it with EndPrepare.
        report->BeginPrepare();
        TPrepareRequest rq;
        rq.SelectionKind = selection;
        rq.Purpose = purpose;
        // expectShown is false only for a cancelled question. On a mismatch the texts of the
        // message boxes are printed, since they may tell why the report refused.
        EXPECT_EQ(report->Prepare(rq), expectShown) << m_boxes.texts.join(u'\n').toStdString();
        return report;
    }
    // "Field|Field" of every row of the main dataset.
    static QStringList Rows(TReportRec* report, const QStringList& fields)
    {
        QStringList out;
        dataset::TDataSet* ds = report ? report->Run().MainDataSet : nullptr;
        // A missing dataset gives a row of its own, so it cannot pass for a prepared report with
        // no rows, which is what the last 2902 case expects.
        if (!ds)
            return {u"no dataset"_s};
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString& f : fields) {
                dataset::TField* field = ds->FindField(f);
                // A question mark stands for a field the dataset lacks and a dash for null, so a
                // misspelt or dropped column is not taken for an empty value.
                row << (!field ? u"?"_s : field->IsNull() ? u"-"_s : field->AsString());
            }
            out << row.join(u'|');
        }
        return out;
    }

    std::unique_ptr<db::WorkDatabase> m_work;
    // Declared after m_work, the directory would be removed while the work database was still open
    // in it, were m_work not reset in TearDown first.
    QTemporaryDir m_reports;
    std::unique_ptr<TReportGroup> m_root;
    SeriesTree m_issuedTree, m_receivedTree;
};

// The rows of each report with no series selected in the window's tree and
// with one selected (its code bound, an apostrophe and all), the series
// line of the header only in the second case. Series of other agendas and
// documents whose series has no row are left out; 2813 lists every item
// with a fee, negative ones too, in the order of its recycling text.
TEST_P(DocumentReports, MainDatasetWithAndWithoutSeries)
{
    // Puts the issued window in the order of designations. Reports that follow the window, such as
    // 2803, then give F2602, F2603, F2604, that is X'F/1, VF1/1, VF1/2, whereas 2800 keeps to the
    // dates and puts VF1/2 before VF1/1.
    m_sklad->taVydaneFaktH.SetIndexName(u"ixDokladS"_s);
    const QStringList head = {u"DoklSRada"_s, u"DoklSCislo"_s};
    struct Case {
        const char* Name;
        int Type;
        const char* Issued;
        const char* Received;
        QStringList Fields;
        QStringList Expected;
    };
    // In 2801 the suffixed columns come from the joined tables: Poznamka_1 is the upper text,
    // Poznamka_2 the lower, Nazev_1 the partner's name. In 2813 the rows of one recycling text
    // follow the dates of their documents: OB1 of 20 January, VF2 of 10 February, VF1 of 5 March.
    // The last case selects VF1 for received documents: P2603 is in that series, but the series
    // belongs to another agenda, so nothing is listed.
    const Case cases[] = {
        {"2800 all series", kIssuedDocListType, "", "", head, {u"VF1|2"_s, u"VF1|1"_s, u"X'F|1"_s}},
        {"2800 one series", kIssuedDocListType, "VF1", "", head, {u"VF1|2"_s, u"VF1|1"_s}},
        {"2800 a series with an apostrophe", kIssuedDocListType, "X'F", "", head, {u"X'F|1"_s}},
        {"2801 all in the window's order",
         kIssuedInvoiceType,
         "",
         "",
         {u"DokladS"_s, u"Agenda_1"_s, u"Poznamka_1"_s, u"Poznamka_2"_s, u"Nazev_1"_s},
         {u"F2602|VF|-|Děkujeme za nákup|Kupec a syn"_s, u"F2603|VF|Fakturujeme Vám|Děkujeme za nákup|Kupec a syn"_s,
          u"F2604|VF|-|-|Kupka"_s}},
        {"2802 one series", kIssuedInvoicePostingType, "X'F", "", head, {u"X'F|1"_s}},
        {"2803 all", kIssuedInvoiceSerialType, "", "", head, {u"X'F|1"_s, u"VF1|1"_s, u"VF1|2"_s}},
        {"2813 all documents",
         kIssuedDocRecyclingType,
         "",
         "",
         {u"TextRecykl"_s, u"DoklSRada"_s, u"Klic"_s, u"RecyklPopl"_s},
         {u"Baterie|VF1|2|-2"_s, u"Elektro|OB1|1|4"_s, u"Elektro|VF2|1|3"_s, u"Elektro|VF1|1|5"_s}},
        {"2813 one series",
         kIssuedDocRecyclingType,
         "VF1",
         "",
         {u"TextRecykl"_s, u"DoklSRada"_s, u"Klic"_s, u"RecyklPopl"_s},
         {u"Baterie|VF1|2|-2"_s, u"Elektro|VF1|1|5"_s}},
        {"2901 all by designation",
         kReceivedDocListType,
         "",
         "",
         {u"DokladS"_s, u"Poznamka_1"_s},
         {u"P2601|-"_s, u"P2602|Fakturujeme Vám"_s}},
        {"2900 one series", kReceivedInvoiceType, "", "PF1", head, {u"PF1|1"_s, u"PF1|2"_s}},
        {"2902 another agenda's series", kReceivedInvoicePostingType, "", "VF1", head, {}},
    };
    // The received window is given an order other than the designation, so 2901, which still lists
    // P2601 before P2602, is seen to sort by itself.
    m_sklad->taPrijateFaktH.SetIndexName(u"ixRadaDatum"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both trees are set in each case, so a series chosen by the case before does not narrow
        // this one.
        m_issuedTree.series = QString::fromUtf8(c.Issued);
        m_receivedTree.series = QString::fromUtf8(c.Received);
        TReportRec* report = Prepare(c.Type);
        if (!report)
            continue;
        QStringList rows = Rows(report, c.Fields);
        if (c.Type == kReceivedInvoiceType || c.Type == kReceivedInvoicePostingType)
            rows.sort();  // in the order of an index of dates the fixture leaves empty
        EXPECT_EQ(rows.join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        const QString series = QString::fromUtf8(*c.Issued ? c.Issued : c.Received);
        const QString description = report->Run().Description;
        // The header line is expected wherever a series is selected, even for 2902 with no rows.
        // It ends in a blank after the code, and that blank is part of the comparison.
        if (series.isEmpty())
            EXPECT_FALSE(description.contains(u"Sklad"_s)) << description.toStdString();
        else
            EXPECT_TRUE(description.endsWith(u"\r\nSklad "_s + series + u" "_s)) << description.toStdString();
        report->EndPrepare();
    }
}

// The printed invoice offers the partner's address-book e-mail for exactly
// one document; a partner without one offers none; several documents "@".
TEST_P(DocumentReports, InvoiceEmail)
{
    TFTable& headers = m_sklad->taVydaneFaktH;
    ASSERT_TRUE(headers.Active());
    struct Case {
        const char* Name;
        const char* Cislo;
        int Selection;
        const char* Email;
        int Rows;
    };
    // The current record is VF1/1 in the last case too, whose partner has an e-mail; the "@" thus
    // shows that the choice depends on how many documents are printed and not on the current one.
    // Its three rows are the documents of series belonging to the agenda: VF1/1, VF1/2 and X'F/1.
    const Case cases[] = {
        {"one document of a partner with an e-mail", "1", skCurrent, "k1@kupec.cz", 1},
        {"one document of a partner without one", "2", skCurrent, "", 1},
        {"all documents", "1", skAll, "@", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // With skCurrent the report takes the record the header table stands on, so the table is
        // positioned before Prepare.
        ASSERT_TRUE(headers.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"VF1"_s, QString::fromUtf8(c.Cislo)}));
        TReportRec* report = Prepare(kIssuedInvoiceType, c.Selection);
        if (!report)
            continue;
        EXPECT_EQ(Rows(report, {u"DoklSCislo"_s}).size(), c.Rows);
        EXPECT_EQ(report->Run().EmailAddress.toStdString(), c.Email);
        report->EndPrepare();
    }
}

// The label tables: the empty labels asked for come first (at most 24),
// the address lines leave an empty part out, designing the template asks
// nothing, a cancelled question makes nothing; 2811 takes whole headers of
// the agenda in the window's order.
TEST_P(DocumentReports, Labels)
{
    LabelQuestions questions;
    SetReportQuestions(&questions);
    TFTable& headers = m_sklad->taVydaneFaktH;
    headers.SetIndexName(u"ixDokladS"_s);
    // Radek1 is the name and Radek5 joins postcode, place and country: "602 00 Brno CZ" in full,
    // "110 00 Praha" without the country, "Olomouc" alone, with no stray blanks. An empty label
    // has only its number in Poradi.
    const QStringList address = {u"Poradi"_s, u"DoklSRada"_s, u"Radek1"_s, u"Radek5"_s};
    const QStringList blank3 = {u"1|-|-|-"_s, u"2|-|-|-"_s, u"3|-|-|-"_s};
    struct Case {
        const char* Name;
        int Type;
        const char* Cislo;  // the current record; null: all records
        int Purpose;
        int Answer;
        bool Cancel;
        QStringList Fields;
        QStringList Expected;  // of the first rows; "asked nothing" when Asked is false
        int RowCount;
        bool Asked;
    };
    // RowCount is the empty labels plus the real ones: 3 + 1 = 4, an answer of 30 cut to 24 + 1 =
    // 25, and 0 + 1 = 1 when designing, although the answer would be 3. The header labels give 1 +
    // 5 = 6: they go by the agenda in the header itself, so VF2 and OB1, which the lists leave
    // out, are printed as well.
    const Case cases[] = {
        {"three empty labels before the partner without a country", kIssuedDocFirmaLabelsType, "1", rpPreview, 3, false,
         address, blank3 + QStringList{u"4|VF1|Kupec a syn|110 00 Praha"_s}, 4, true},
        {"the recipient's lines",
         kIssuedDocPrijemceLabelsType,
         "1",
         rpPrint,
         0,
         false,
         address,
         {u"1|VF1|Sklad Kupec|602 00 Brno CZ"_s},
         1,
         true},
        {"a place alone",
         kIssuedDocFirmaLabelsType,
         "2",
         rpPreview,
         0,
         false,
         address,
         {u"1|VF1|Kupka|Olomouc"_s},
         1,
         true},
        {"no more than 24 empty labels",
         kIssuedDocFirmaLabelsType,
         "1",
         rpPreview,
         30,
         false,
         address,
         {u"1|-|-|-"_s},
         25,
         true},
        {"designing the template asks nothing",
         kIssuedDocFirmaLabelsType,
         "1",
         rpDesign,
         3,
         false,
         address,
         {u"1|VF1|Kupec a syn|110 00 Praha"_s},
         1,
         false},
        {"whole headers in the window's order",
         kIssuedDocHeaderLabelsType,
         nullptr,
         rpPreview,
         1,
         false,
         {u"Poradi"_s, u"DoklSRada"_s, u"DokladS"_s, u"KdyVyhotUD"_s},
         {u"1|-|-|-"_s, u"2|VF2|F2601|10.2.2026"_s, u"3|X'F|F2602|1.4.2026"_s, u"4|VF1|F2603|5.3.2026"_s,
          u"5|VF1|F2604|1.3.2026"_s, u"6|OB1|F2605|20.1.2026"_s},
         6,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        questions.asked.clear();
        questions.answer = c.Answer;
        questions.cancel = c.Cancel;
        if (c.Cislo)
            ASSERT_TRUE(headers.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"VF1"_s, QString::fromUtf8(c.Cislo)}));
        TReportRec* report = Prepare(c.Type, c.Cislo ? skCurrent : skAll, "taVydaneFaktH", c.Purpose);
        if (!report)
            continue;
        const QStringList rows = Rows(report, c.Fields);
        EXPECT_EQ(rows.size(), c.RowCount);
        // Expected may hold just the beginning of the rows; the case of 25 labels names only the
        // first, and its last row is checked separately below to show that the partner follows the
        // 24 empty ones.
        EXPECT_EQ(rows.mid(0, c.Expected.size()).join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        if (c.RowCount == 25)
            EXPECT_EQ(rows.last().toStdString(), "25|VF1|Kupec a syn|110 00 Praha");
        // The question comes once for a whole report, not once per document, and not at all when
        // the template is being designed.
        EXPECT_EQ(questions.asked.size(), c.Asked ? 1 : 0);
        if (c.Asked)
            EXPECT_EQ(questions.asked.first().toStdString(),
                      "Doklady " + std::to_string(c.Type) +
                          ": Zadejte počet štítků, které se mají vynechat \npři tisku první strany");
        report->EndPrepare();
    }

    // A cancelled question shows nothing and makes no table.
    const QStringList before = m_work->database().tableNames();
    // The names of the work tables were noted after the last case had ended its preparation, so a
    // table left by the cancelled run would show as a difference. The answer is still 1 from that
    // case and must be ignored.
    questions.cancel = true;
    TReportRec* report = Prepare(kIssuedDocFirmaLabelsType, skAll, "taVydaneFaktH", rpPreview, false);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Run().MainDataSet, nullptr);
    EXPECT_EQ(m_work->database().tableNames(), before);
    report->EndPrepare();
    SetReportQuestions(nullptr);
}

// Runs each test on both engines; SetUp chooses the place of the work database to suit.
PELORN_DATA_BOTH_ENGINES(DocumentReports);

}  // namespace
