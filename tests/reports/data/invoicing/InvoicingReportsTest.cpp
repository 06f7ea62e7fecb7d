/*
 * Checks the invoicing, order and warehouse reports from description file to result. A test puts a
 * description into a temporary report tree, reloads the tree, finds the report by its file name,
 * prepares it and compares its rows, description, e-mail or printed PDF text with expected
 * strings. The fixture supplies what a report reads besides its description: the shared and work
 * databases, the window tables of m_sklad and the selections of the window trees. A report
 * prepared by hand goes through BeginPrepare, Prepare and EndPrepare in that order. Databases,
 * root folder, tree lookup, questions and template hooks are registered globally, so whoever sets
 * them also takes them back.
 */
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/invoicing/QRepChecks.h"
#include "reports/data/invoicing/QRepInvoicingReports.h"
#include "reports/data/invoicing/QRepStockOps.h"
#include "reports/data/invoicing/QRepMovements.h"
#include "reports/data/invoicing/QRepIssuedDocs.h"
#include "reports/data/invoicing/QRepOrders.h"
#include "reports/data/invoicing/QRepPriceList.h"
#include "reports/data/invoicing/QRepReceivedDocs.h"
#include "reports/data/invoicing/QRepStockState.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/functions/QRepFunctions.h"
#include "platform/db/WorkDatabase.h"
#include "tests/data/DataTestSupport.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"
#include "warehouse/data/WarehouseTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::invoicing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The tree of a document window with a series selected, or none.
class SeriesTree : public TNavigSelection {
public:
    // An empty string stands for "no series selected", so a test clears the selection by assigning
    // an empty string and needs no second flag.
    bool HasSelection() const override { return !series.isEmpty(); }
    QString SelectedValue() const override { return series; }
    // Public on purpose for the tests: the lookup hands out a pointer to the whole object, so a
    // value written here before Prepare is what the next report reads.
    QString series;
};

// Answers the labels question with Answer (OK unless Cancel) and records
// the captions asked.
class LabelQuestions : public TReportQuestions {
public:
    // False is the same result AskInteger gives for a cancelled question, and the caller's date
    // stays as it was. A report that asked for a date here would therefore behave as if the user
    // had refused.
    bool AskDateTime(const QString&, const QString&, QDateTime&) override { return false; }
    bool AskInteger(const QString& caption, const QString& label, int& value) override
    {
        // Recorded before the answer is decided, so a cancelled question is counted too. The entry
        // has the form "caption: label", and the list grows until a test clears it; tests compare
        // its size before and after to prove that nothing was asked.
        asked << caption + u": "_s + label;
        // The number is written even when the question counts as cancelled, so the return value
        // alone tells the caller whether it may be used.
        value = answer;
        return !cancel;
    }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    // Records the codes offered and picks the line of Pick (none: cancelled).
    bool PickLine(const QString&, const QStringList& lines, QString& chosen) override
    {
        // Unlike asked, which collects, offered holds the lines of the latest question only, so
        // each case can compare it without clearing it first.
        offered.clear();
        // A line reads "code - rest"; the part before the first " - " is kept, so "VF1 - text" is
        // recorded as "VF1". A line without the separator would be recorded whole.
        for (const QString& line : lines)
            offered << line.section(u" - "_s, 0, 0);
        // The separator is part of the comparison so that a code matches whole: pick "OB" does not
        // take the line "OB1 - text". An empty pick matches no line, although every string starts
        // with an empty one, because it is tested first. If several lines matched, the last would
        // win.
        for (const QString& line : lines)
            if (!pick.isEmpty() && line.startsWith(pick + u" - "_s))
                chosen = line;
        // The result depends on the string alone, and nothing here empties it, so the caller has
        // to pass chosen empty for a missing pick to be reported as a cancelled question.
        return !chosen.isEmpty();
    }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    QStringList offered;
    // The code to choose, without its text. Empty means that the user picks nothing.
    QString pick;
    QStringList asked;
    int answer = 0;
    bool cancel = false;
};

// A warehouse company with the issued and received documents of two
// series of their agendas ("VF1", "X'F"; "PF1"), the journal, documents of a series of
// the orders' agenda and of a series without its row, memo texts, partners
// with ("K1") and without ("K2") an e-mail, and items with recycling fees.
class InvoicingReports : public warehouse::test::WarehouseTest {
protected:
    // With the journal, whose lines the printed documents' posting shows.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    // Adds the tables of MakeTablesC to those of the base fixture. The "+C" appended to the key
    // above belongs to this step: whoever changes the set of tables made here has to change the
    // key with it.
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        // The names collected in failures go into the message, so a table that could not be made
        // is shown by name and not just as a false result. ASSERT_TRUE leaves this function only;
        // the caller has to look at HasFatalFailure, as SetUp does.
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    // Builds the surroundings of a report in the order in which they depend on each other: base
    // tables, report types, databases, report tree, window lookup and last the rows.
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or a fatal assertion in the base SetUp returns from that function only, and
        // control comes back here. Without this check the lines below would go on to use a
        // database that may never have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterFrameworkReportTypes();
        RegisterInvoicingReportTypes();
        SetReportDatabase(QString(), m_shared.get());
        // On a server the work database is built from the shared one, otherwise in the temporary
        // report directory. In the first case it depends on m_shared, in the second on m_reports,
        // so it has to be gone before either of them; TearDown sees to that.
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_reports.path());
        // The registry gets a plain pointer into m_work, which stays the owner. The registration
        // therefore has to be cleared before m_work is reset.
        SetReportDatabase(u"WORK"_s, &m_work->database());
        // The same directory into which PrepareDescription and ShippedReport put their files. If
        // the two differed, a reload would not find what was just written.
        SetReportsRootDir(m_reports.path());
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        // The chain of subgroups mirrors the folder Prodej/VydaneFaktury below the root directory.
        // Every description the tests use is put into this one group, also those of purchases,
        // orders and stock, so a new test needs no group of its own.
        m_root->AddSubgroup(u"Prodej"_s, u"Prodej"_s, QString())
            ->AddSubgroup(u"VydaneFaktury"_s, u"Vydané faktury"_s, QString());
        // Answers for a window by its name with the address of a tree member. Because the address
        // is returned and not a copy, a test changes the selection by assigning to series, without
        // registering anything again. A window that is not listed gets null, as if it had no tree.
        // The lambda holds this, so it must not stay registered after the fixture is destroyed.
        SetWindowNavigLookup([this](const QString& window) -> const TNavigSelection* {
            if (window == u"fmSVydaneDokl"_s)
                return &m_issuedTree;
            if (window == u"fmSPrijateDokl"_s)
                return &m_receivedTree;
            if (window == u"fmSCenik"_s)
                return &m_cenikTree;
            if (window == u"fmSObjednavky"_s)
                return &m_ordersTree;
            return nullptr;
        });
        Fixture();
    }
    // Also runs when SetUp returned early, so each step has to cope with members that were never
    // filled; reset on an empty pointer does nothing. The order is the reverse of SetUp: first the
    // globals that point into this object, then the objects themselves, the base last.
    void TearDown() override
    {
        SetWindowNavigLookup({});
        m_root.reset();
        SetReportsRootDir(QString());
        // Before m_work is reset, because the registry still holds a pointer to its database.
        ClearReportDatabases();
        // Before the base TearDown and before the members are destroyed: the work database may be
        // built on m_shared, or lie in the directory that m_reports deletes.
        m_work.reset();
        WarehouseTest::TearDown();
    }

    void Fixture()
    {
        // The last argument is the agenda, and it decides which reports know the series: two for
        // issued documents, one for received ones and one for orders. The base fixture adds more
        // series, such as OP and OV for orders and SP and SV for stock operations, which appear in
        // the lists that MissingNumbers compares. The apostrophe in X'F breaks any query that
        // pastes the code into its SQL text.
        AddSeries(u"VF1"_s, u"3"_s, u"VF"_s);
        AddSeries(u"X'F"_s, u"2"_s, u"VF"_s);
        AddSeries(u"PF1"_s, u"3"_s, u"PF"_s);
        AddSeries(u"OB1"_s, u"2"_s, u"O"_s);
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Email"_s}, {u"K1"_s, u"Kupec a syn"_s, u"k1@kupec.cz"_s});
        // Email is left null, so reports on documents of K2 exercise the path of a partner who is
        // in the address book but has no address to send to.
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"K2"_s, u"Kupka"_s});
        // The keys 1 and 2 are what the up and down columns of the documents below refer to: 1 is
        // the text above the items and 2 the text below them.
        Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {1, u"Fakturujeme Vám"_s});
        Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {2, u"Děkujeme za nákup"_s});
        // The dates run against the numbers and the designations so that each order gives its own
        // result. By date VF1/2 (1 March) stands before VF1/1 (5 March), while by designation
        // F2603, which is VF1/1, stands before F2604. A report that sorted by the wrong key would
        // be noticed.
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
        // Agenda is "VF" in every header, also in those of VF2 and OB1. Reports that leave these
        // two out can therefore not do it by this field but by the row of the series. The header
        // labels list them, as Labels shows.
        for (const auto& d : issued)
            Insert(u"SVFH.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"KdyVyhotUD"_s, u"Firma"_s,
                    u"TextNahoruKlic"_s, u"TextDoluKlic"_s},
                   {QString::fromUtf8(d.rada), QString::fromUtf8(d.cislo), QString::fromUtf8(d.doklad), u"VF"_s, d.date,
                    QString::fromUtf8(d.firma), d.up, d.down});
        // VF2 has no series row; OB1 belongs to the orders.
        const struct {
            // The fees cover the cases of report 2813: positive, negative, zero and null. The zero
            // of L3 and the null of the fourth line have to be missing from its rows, while -2 has
            // to be there.
            const char *rada, *cislo;
            int klic;
            const char* polozka;
            QVariant fee;
            double vat;
        } items[] = {
            {"VF1", "1", 1, "A1", 5.0, 21.0}, {"VF1", "1", 2, "B'2", -2.0, 15.0}, {"VF1", "1", 3, "L3", 0.0, 21.0},
            {"VF1", "1", 4, "A1", {}, 21.0},  {"VF2", "1", 1, "A1", 3.0, 21.0},   {"OB1", "1", 1, "A1", 4.0, 21.0},
        };
        for (const auto& i : items)
            Insert(u"SVFP.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s,
                    u"RecyklPopl"_s, u"SazbaDPH"_s},
                   {QString::fromUtf8(i.rada), QString::fromUtf8(i.cislo), i.klic, u"00001"_s,
                    QString::fromUtf8(i.polozka), 1.0, i.fee, i.vat});
        // Only A1 and B'2 get a recycling text, the key by which 2813 sorts. The item code goes
        // through value() and not into the SQL string, so the apostrophe of B'2 cannot end a
        // literal.
        for (const auto& [polozka, text] : {std::pair{u"A1"_s, u"Elektro"_s}, std::pair{u"B'2"_s, u"Baterie"_s}})
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"TextRecykl"_s}, {text},
                                                  db::SqlBuilder(u"\"PolozkaSkladu\" = "_s).value(polozka)));

        // The designations run against the numbers: PF1/1 is P2602 and PF1/2 is P2601, so an order
        // by designation can be told from one by number. VF1 is a series of the issued documents
        // and QQ has no series row; the received document list has to leave out both.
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
            // The series is fixed to VF1, so the argument cislo alone chooses the header. The
            // fields and values are two parallel lists and must have the same length and order.
            m_shared->exec(db::SqlBuilder::update(
                m_shared->requireTable(u"SVFH.DB"_s), fields, values,
                db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"VF1"_s, QString::fromUtf8(cislo)})));
        };
        // The recipient has a country and the partner has none, so the same label code gives "602
        // 00 Brno CZ" for one and "110 00 Praha" for the other.
        address("1",
                {u"FirmaNazev"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"PrijemceNazev"_s, u"PrijemcePSC"_s,
                 u"PrijemceMisto"_s, u"PrijemceStat"_s},
                {u"Kupec a syn"_s, u"110 00"_s, u"Praha"_s, u"Sklad Kupec"_s, u"602 00"_s, u"Brno"_s, u"CZ"_s});
        address("2", {u"FirmaNazev"_s, u"FirmaMisto"_s}, {u"Kupka"_s, u"Olomouc"_s});
        // The window tables may have been opened before these rows were written, and an open one
        // needs Refresh to show them. They stay open afterwards, because the tests call Locate and
        // SetIndexName on them as an open window would.
        for (TFTable* t : {&m_sklad->taVydaneFaktH, &m_sklad->taPrijateFaktH})
            t->Active() ? t->Refresh() : t->Open();
    }

    // Prepares the report of the type from the window of Marked (its
    // current record for skCurrent) for the period From-To (each only when
    // set); the datasets stay until EndPrepare.
    TReportRec* Prepare(int type, int selection = skAll, const char* marked = "taVydaneFaktH", int purpose = rpPreview,
                        bool expectShown = true, const QDate& from = {}, const QDate& to = {})
    {
        // Builds the smallest description a report needs: the type number that selects the
        // routine, the window table whose records count as marked, and one source. Both %1 take
        // the type, so type 2801 gives the file "12801OS@Doklady 2801.txt". The part after "@"
        // becomes the caption, which is why Labels expects questions that begin with "Doklady" and
        // the type.
        return PrepareDescription(u"1%1OS@Doklady %1.txt"_s.arg(type),
                                  "[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\nZdrojOznacenychZaznamu=" +
                                      QByteArray(marked) + "\r\n[Data]\r\nZdroj=Doklady\r\n",
                                  selection, purpose, expectShown, from, to);
    }
    // Prepares the report of the description Content (as the file named
    // File of a group).
    TReportRec* PrepareDescription(const QString& file, const QByteArray& content, int selection = skAll,
                                   int purpose = rpPreview, bool expectShown = true, const QDate& from = {},
                                   const QDate& to = {})
    {
        // The file has to be on disk before the reload, since the group learns about its reports
        // from the folder. A file of the same name from an earlier case is replaced; others stay
        // beside it and do no harm, as the report is looked up by name.
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Prodej/VydaneFaktury/"_s + file), content);
        // A reload makes the report objects anew. A pointer returned by an earlier call is
        // therefore dead after the next one, and a test that needs two reports at once, like
        // SecondPreparationRefused, has to write both files first and reload once.
        m_root->Reload(TReportCompany::Of(u'P'));
        TReportGroup* group = m_root->FindGroup(u"VydaneFaktury"_s);
        TReportRec* report = group ? group->FindReport(file) : nullptr;
        EXPECT_NE(report, nullptr);
        // EXPECT_NE only records the failure and goes on, so the null has to be caught here. The
        // callers test for null as well and skip the case.
        if (!report)
            return nullptr;
        // Opens the bracket that the caller closes with EndPrepare once it has read the datasets.
        report->BeginPrepare();
        TPrepareRequest rq;
        rq.SelectionKind = selection;
        rq.Purpose = purpose;
        rq.DateFrom = from;
        rq.DateTo = to;
        // A default QDate is invalid and thus means "no bound". Each end is switched on by itself,
        // so a test can give just the end of a period, as the stock state does.
        rq.FromActive = from.isValid();
        rq.ToActive = to.isValid();
        // The texts of the message boxes are printed on a mismatch, because a refused preparation
        // explains itself there. A false expectShown is for cancelled, empty or stopped runs; the
        // report is returned in that case too, and EndPrepare is still due.
        EXPECT_EQ(report->Prepare(rq), expectShown) << m_boxes.texts.join(u'\n').toStdString();
        return report;
    }
    // "Field|Field" of every row of the main dataset.
    static QStringList Rows(TReportRec* report, const QStringList& fields)
    {
        QStringList out;
        dataset::TDataSet* ds = report ? report->Run().MainDataSet : nullptr;
        // A text that matches no expected row, so a missing dataset fails the comparison of the
        // caller and does not crash the run.
        if (!ds)
            return {u"no dataset"_s};
        // Starts from the first row each time, so the rows may be read more than once; the dataset
        // is left standing at its end.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString& f : fields) {
                dataset::TField* field = ds->FindField(f);
                // Three kinds of absence stay apart: "?" for a column that does not exist, "-" for
                // null and nothing at all for an empty string. A misspelt or dropped column thus
                // shows in the comparison.
                row << (!field ? u"?"_s : field->IsNull() ? u"-"_s : field->AsString());
            }
            out << row.join(u'|');
        }
        return out;
    }

    // Receipts and issues of A1 and an issue of B'2 that takes it below zero.
    void StockMoves()
    {
        // Worked values for A1: 10 pieces at 100 give 1000; the issue of 4 leaves 6 worth 600; 6
        // more at 130 add 780, so 12 pieces are worth 1380, or 115 each. B'2 has no receipt, so
        // its issue of 2 ends at -2 with no value.
        const struct {
            int klic;
            QDate datum;
            const char* polozka;
            int smer;
            double mnozstvi, cena;
        } moves[] = {
            {1, {2026, 1, 5}, "A1", 1, 10.0, 100.0},
            {2, {2026, 2, 1}, "A1", -1, -4.0, 0.0},
            {3, {2026, 3, 1}, "A1", 1, 6.0, 130.0},
            {4, {2026, 2, 10}, "B'2", -1, -2.0, 0.0},
        };
        // AditMnozstvi carries the sign and Mnozstvi its absolute value, while SmerToku gives the
        // direction: the issue of 4 is written as -4, 4 and -1. New rows in the table above have
        // to keep the sign of mnozstvi and smer in step.
        for (const auto& m : moves)
            Insert(u"SPOHYBY.DB"_s,
                   {u"Klic"_s, u"Datum"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"SmerToku"_s, u"AditMnozstvi"_s,
                    u"Mnozstvi"_s, u"JednotkovaCena"_s, u"ZaklJednVJedn"_s, u"Prevod"_s},
                   {m.klic, m.datum, u"00001"_s, QString::fromUtf8(m.polozka), m.smer, m.mnozstvi, std::abs(m.mnozstvi),
                    m.cena, 1.0, false});
    }
    // The shipped description at Path of the shipped tree, laid with its
    // template into the fixture's group; its report.
    TReportRec* ShippedReport(const QString& path)
    {
        const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
        const QDir target(QDir(m_reports.path()).filePath(u"Prodej/VydaneFaktury"_s));
        // Only the file name survives the copy; the folder of the original is dropped, since the
        // report is laid into the fixture's one group.
        const QString file = QFileInfo(path).fileName();
        EXPECT_TRUE(target.mkpath(u"Predlohy"_s));
        // QFile::copy refuses to overwrite an existing file, so an earlier copy of the same name
        // has to go first.
        QFile::remove(target.filePath(file));
        EXPECT_TRUE(QFile::copy(shipped.filePath(path), target.filePath(file)));
        m_root->Reload(TReportCompany::Of(u'P'));
        TReportGroup* group = m_root->FindGroup(u"VydaneFaktury"_s);
        TReportRec* report = group ? group->FindReport(file) : nullptr;
        EXPECT_NE(report, nullptr) << path.toStdString();
        if (!report)
            return nullptr;
        // Which template belongs to the report is known only from its loaded description. That is
        // why the reload and the lookup come first and the template is copied afterwards.
        const QString predloha = QFileInfo(report->ReadTemplateFile()).fileName();
        // The template is taken from the Predlohy folder next to the original description, not
        // from a common one, and goes into the folder of the same name in the target group.
        const QString from = QFileInfo(shipped.filePath(path)).dir().filePath(u"Predlohy/"_s + predloha);
        QFile::remove(target.filePath(u"Predlohy/"_s + predloha));
        EXPECT_TRUE(QFile::copy(from, target.filePath(u"Predlohy/"_s + predloha))) << from.toStdString();
        return report;
    }

    // Owned here; the registry of report databases holds only a pointer to its database under the
    // name WORK.
    std::unique_ptr<db::WorkDatabase> m_work;
    // Deletes its directory when destroyed. Members are destroyed in reverse order, so this one
    // would go before m_work, whose database may lie in it; the explicit reset in TearDown is what
    // keeps the right order.
    QTemporaryDir m_reports;
    // Owns the groups and reports. The pointers returned by Prepare and ShippedReport belong to it
    // and must not be deleted by a test.
    std::unique_ptr<TReportGroup> m_root;
    SeriesTree m_issuedTree, m_receivedTree, m_cenikTree, m_ordersTree;
};

// The rows of each report with no series selected in the window's tree and
// with one selected (its code bound, an apostrophe and all), the series
// line of the header only in the second case. Series of other agendas and
// documents whose series has no row are left out; 2813 lists every item
// with a fee, negative ones too, in the order of its recycling text.
TEST_P(InvoicingReports, MainDatasetWithAndWithoutSeries)
{
    // This is the order the window shows, and 2801 and 2803 have to follow it: F2602, F2603,
    // F2604. Report 2800 keeps its own order by date in spite of it, so VF1/2 of 1 March comes
    // before VF1/1 of 5 March.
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
    // In 2813 the three Elektro rows follow the dates of their documents: OB1 of 20 January, VF2
    // of 10 February, VF1 of 5 March. The case of 2902 selects VF1, for which a received document
    // VF1/9 does exist; it still gives no row, because the series belongs to another agenda.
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
    m_sklad->taPrijateFaktH.SetIndexName(u"ixRadaDatum"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both trees are set in each case, also to empty, so that the selection of one case cannot
        // reach the next.
        m_issuedTree.series = QString::fromUtf8(c.Issued);
        m_receivedTree.series = QString::fromUtf8(c.Received);
        TReportRec* report = Prepare(c.Type);
        if (!report)
            continue;
        QStringList rows = Rows(report, c.Fields);
        if (c.Type == kReceivedInvoiceType || c.Type == kReceivedInvoicePostingType)
            rows.sort();  // in the order of an index of dates the fixture leaves empty
        // Compared as one joined string, which makes a failure print all the rows side by side and
        // not just a difference in size.
        EXPECT_EQ(rows.join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        // A case fills at most one of the two names. Testing the first character tells an empty C
        // string from a filled one.
        const QString series = QString::fromUtf8(*c.Issued ? c.Issued : c.Received);
        const QString description = report->Run().Description;
        if (series.isEmpty())
            EXPECT_FALSE(description.contains(u"Sklad"_s)) << description.toStdString();
        else
            EXPECT_TRUE(description.endsWith(u"\r\nSklad "_s + series + u" "_s)) << description.toStdString();
        // Closes the preparation before the next case. While one is open, another that uses the
        // same source is refused, as SecondPreparationRefused shows.
        report->EndPrepare();
    }
}

// The printed invoice offers the partner's address-book e-mail for exactly
// one document; a partner without one offers none; several documents "@".
TEST_P(InvoicingReports, InvoiceEmail)
{
    TFTable& headers = m_sklad->taVydaneFaktH;
    // Locate below needs the open table that Fixture leaves behind; stopping here gives a clearer
    // failure than three lookups that find nothing.
    ASSERT_TRUE(headers.Active());
    struct Case {
        const char* Name;
        const char* Cislo;
        int Selection;
        const char* Email;
        int Rows;
    };
    const Case cases[] = {
        {"one document of a partner with an e-mail", "1", skCurrent, "k1@kupec.cz", 1},
        {"one document of a partner without one", "2", skCurrent, "", 1},
        {"all documents", "1", skAll, "@", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Moves the current record of the window, which is what skCurrent takes. In the last case,
        // with skAll, the position has no influence on the three rows.
        ASSERT_TRUE(headers.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"VF1"_s, QString::fromUtf8(c.Cislo)}));
        TReportRec* report = Prepare(kIssuedInvoiceType, c.Selection);
        if (!report)
            continue;
        EXPECT_EQ(Rows(report, {u"DoklSCislo"_s}).size(), c.Rows);
        EXPECT_EQ(report->Run().EmailAddress.toStdString(), c.Email);
        report->EndPrepare();
    }
}

// The price lists: the warehouse of the window's tree, the stock bounds of
// 3002 and 3003 (equal to the minimum plus the reservation is not below),
// the movements of each item under its row with and without a period, and
// the labels of the current item after the empty ones.
TEST_P(InvoicingReports, PriceList)
{
    const auto item = [this](const char* sklad, const char* polozka, double mnozstvi, const QVariant& minimum,
                             const QVariant& rezervace) {
        Insert(u"SCENIK.DB"_s,
               {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Mnozstvi"_s, u"MinMnozstvi"_s, u"Rezervace"_s},
               {QString::fromUtf8(sklad), QString::fromUtf8(polozka), u"Položka "_s + QString::fromUtf8(polozka),
                mnozstvi, minimum, rezervace});
    };
    // The bound is minimum plus reservation, here 3 + 2 = 5 for both C4 and D5. C4 with 5 pieces
    // stands exactly on it and is not listed by 3003; D5 with 4 is. E6 has a negative stock and no
    // bounds, so neither 3002 nor 3003 may list it.
    item("00002", "C4", 5.0, 3.0, 2.0);
    item("00002", "D5", 4.0, 3.0, 2.0);
    item("00002", "E6", -1.0, {}, {});
    // Raises the minimum of A1 above its stock, while the 4 given to B'2 below leaves that item
    // out of 3003. The stocks themselves come from the base fixture, so changing them there can
    // move rows in these cases.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"MinMnozstvi"_s}, {20.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"MinMnozstvi"_s}, {4.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"B'2"_s})));
    // The sixth movement belongs to C4 in warehouse 00001, while the price list has C4 only in
    // 00002. It must not appear under that item, which proves that the detail is bound to the
    // warehouse as well as to the item code.
    const struct {
        int klic;
        QDate datum;
        const char *sklad, *polozka, *rada, *cislo, *typ;
    } moves[] = {
        {1, {2026, 1, 5}, "00001", "A1", "SP", "1", "PRIJ"},  {2, {2026, 2, 1}, "00001", "A1", "SV", "1", "VYD"},
        {3, {2026, 3, 1}, "00001", "A1", "SP", "2", "PRIJ"},  {4, {2026, 2, 10}, "00001", "B'2", "SP", "3", "PRIJ"},
        {5, {2026, 2, 15}, "00002", "C4", "SP", "4", "PRIJ"}, {6, {2026, 2, 15}, "00001", "C4", "SP", "5", "PRIJ"},
    };
    for (const auto& m : moves)
        Insert(u"SPOHYBY.DB"_s,
               {u"Klic"_s, u"Datum"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s, u"TypPohybu"_s},
               {m.klic, m.datum, QString::fromUtf8(m.sklad), QString::fromUtf8(m.polozka), QString::fromUtf8(m.rada),
                QString::fromUtf8(m.cislo), QString::fromUtf8(m.typ)});

    const QStringList item2 = {u"Sklad"_s, u"PolozkaSkladu"_s};
    struct Case {
        const char* Name;
        int Type;
        const char* Warehouse;
        QDate From, To;
        QStringList Expected;  // list rows, or "item: movements" for 3001 and 3004
    };
    // The movements of A1 tell the two orders apart: by date they are SP1 (5 January), SV1 (1
    // February), SP2 (1 March); by type both PRIJ receipts come before the VYD issue, giving SP1
    // SP2 SV1. The February case includes SV1 of 1 February, so the first day belongs to the
    // period. Items without a movement keep their row with an empty list.
    const Case cases[] = {
        {"3000 all",
         kCenikListType,
         "",
         {},
         {},
         {u"00001|A1"_s, u"00001|B'2"_s, u"00001|L3"_s, u"00002|C4"_s, u"00002|D5"_s, u"00002|E6"_s}},
        {"3000 one warehouse", kCenikListType, "00002", {}, {}, {u"00002|C4"_s, u"00002|D5"_s, u"00002|E6"_s}},
        {"3002 in stock", kCenikInStockType, "", {}, {}, {u"00001|A1"_s, u"00001|B'2"_s, u"00002|C4"_s, u"00002|D5"_s}},
        {"3003 below minimum plus reservation", kCenikBelowMinimumType, "", {}, {}, {u"00001|A1"_s, u"00002|D5"_s}},
        {"3001 no period",
         kCenikMovementsByDateType,
         "",
         {},
         {},
         {u"A1: SP1 SV1 SP2"_s, u"B'2: SP3"_s, u"L3:"_s, u"C4: SP4"_s, u"D5:"_s, u"E6:"_s}},
        {"3001 February",
         kCenikMovementsByDateType,
         "00001",
         {2026, 2, 1},
         {2026, 2, 28},
         {u"A1: SV1"_s, u"B'2: SP3"_s, u"L3:"_s}},
        {"3004 by type", kCenikMovementsByTypeType, "00001", {}, {}, {u"A1: SP1 SP2 SV1"_s, u"B'2: SP3"_s, u"L3:"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_cenikTree.series = QString::fromUtf8(c.Warehouse);
        TReportRec* report = Prepare(c.Type, skAll, "taCenik", rpPreview, true, c.From, c.To);
        if (!report)
            continue;
        QStringList rows;
        dataset::TDataSet* main = report->Run().MainDataSet;
        if (c.Type == kCenikMovementsByDateType || c.Type == kCenikMovementsByTypeType) {
            // The engine reopens the detail for every row of its master.
            ASSERT_EQ(report->Run().DetailLinks.size(), 1u);
            const TDetailLink link = report->Run().DetailLinks.front();
            // The main dataset is the detail, so walking it alone would show the movements of one
            // item. The price list itself is reached through the master of the link.
            ASSERT_EQ(link.Detail, main);
            for (link.Master->First(); !link.Master->Eof(); link.Master->Next()) {
                // The parameters are set while the detail is closed, and Open then runs it for the
                // new item. The parameter names equal the column names of the master, which lets
                // one loop bind both.
                link.Detail->Close();
                for (const QString& f : {u"PolozkaSkladu"_s, u"Sklad"_s})
                    link.Detail->ParamByName(f).SetValue(link.Master->FieldByName(f)->Value());
                link.Detail->Open();
                QString line = link.Master->FieldByName(u"PolozkaSkladu"_s)->AsString() + u":"_s;
                for (link.Detail->First(); !link.Detail->Eof(); link.Detail->Next())
                    line += u" "_s + link.Detail->FieldByName(u"DoklRada"_s)->AsString() +
                            link.Detail->FieldByName(u"DoklCislo"_s)->AsString();
                rows << line;
            }
        } else {
            rows = Rows(report, item2);
        }
        EXPECT_EQ(rows.join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        const QString description = report->Run().Description;
        // Both sides are truth values: the line has to be there exactly in the case of 00002. For
        // a case with 00001 the check says only that the wrong warehouse is not named. QByteArray
        // compares the characters; two plain pointers would compare addresses.
        EXPECT_EQ(description.endsWith(u"\r\nSklad 00002 "_s), QByteArray(c.Warehouse) == "00002")
            << description.toStdString();
        report->EndPrepare();
    }

    // The labels of the current item after two empty ones.
    LabelQuestions questions;
    // The number of labels to leave empty, so the item itself becomes the third row.
    questions.answer = 2;
    SetReportQuestions(&questions);
    TFTable& cenik = m_sklad->taCenik;
    // The price list has gained rows since it was opened, and Locate would not find D5 without a
    // refresh.
    cenik.Active() ? cenik.Refresh() : cenik.Open();
    // The tree still holds 00001 from the last case, while D5 lies in 00002. That its label is
    // made anyway shows that the current record alone decides here.
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariantList{u"00002"_s, u"D5"_s}));
    TReportRec* labels = Prepare(kCenikLabelsType, skCurrent, "taCenik");
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(Rows(labels, {u"Poradi"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"MinMnozstvi"_s}).join(u'\n').toStdString(),
              "1|-|-|-\n2|-|-|-\n3|D5|Položka D5|3");
    labels->EndPrepare();
    // The registered object is a local variable of this test, so the pointer has to be withdrawn
    // before it goes out of scope.
    SetReportQuestions(nullptr);
}

// The inventory state at the end of the period as the warehouse values it:
// rebuilt at every run, a negative running quantity listed in StavSklE
// while the state is still given, ordered by item or by name, and taken at
// today when the period has no end.
TEST_P(InvoicingReports, StockState)
{
    StockMoves();
    const QStringList fields = {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Mnozstvi"_s, u"CELKEMSKL"_s};
    const auto stateRows = [&](TReportRec* report) {
        QStringList out;
        dataset::TDataSet* ds = report->Run().MainDataSet;
        if (!ds)
            return QStringList{u"no dataset"_s};
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            // The value is printed with two decimals so that rounding in the sum cannot disturb
            // the comparison. Adding 0.0 turns a negative zero into a plain one; otherwise the row
            // of B'2 could read "-0.00".
            for (const QString& f : fields)
                row << (f == u"CELKEMSKL"_s ? QString::number(ds->FieldByName(f)->AsFloat() + 0.0, 'f', 2)
                                            : ds->FieldByName(f)->AsString());
            out << row.join(u'|');
        }
        return out;
    };
    struct Case {
        const char* Name;
        int Type;
        QDate To;
        QStringList Expected;
    };
    // Up to 28 February A1 has 10 - 4 = 6 pieces at 100, so 600; up to 31 March 6 more at 130
    // bring 12 pieces and 1380. By name Plech (B'2) stands before Šroub (A1), the reverse of the
    // order by item. Going from February to March also shows that the second run does not reuse
    // the table of the first.
    const Case cases[] = {
        {"February, by item",
         kStockStateByItemType,
         {2026, 2, 28},
         {u"00001|A1|Šroub|6|600.00"_s, u"00001|B'2|Plech|-2|0.00"_s}},
        {"March, rebuilt, by name",
         kStockStateByNameType,
         {2026, 3, 31},
         {u"00001|B'2|Plech|-2|0.00"_s, u"00001|A1|Šroub|12|1380.00"_s}},
        {"no end of the period",
         kStockStateByItemType,
         {},
         {u"00001|A1|Šroub|12|1380.00"_s, u"00001|B'2|Plech|-2|0.00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the end of the period is given; the state always counts from the first movement.
        TReportRec* report = Prepare(c.Type, skAll, "taCenik", rpPreview, true, {}, c.To);
        if (!report)
            continue;
        EXPECT_EQ(stateRows(report).join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        const QDate at = c.To.isValid() ? c.To : QDate::currentDate();
        // Built from the numbers because day and month have no leading zero: 28 February gives
        // "Inventura k :28.2.2026".
        EXPECT_EQ(report->Run().Description.toStdString(), "Inventura k :" + std::to_string(at.day()) + "." +
                                                               std::to_string(at.month()) + "." +
                                                               std::to_string(at.year()));
        report->EndPrepare();
        // Read straight from the work database after EndPrepare, since this table is not the main
        // dataset of the report. Exactly one row after each of the three cases means that the
        // table is rebuilt and not appended to. The date is that of the movement which took the
        // quantity below zero, not the end of the period.
        db::Statement errors = m_work->database().prepare(
            db::SqlBuilder(u"select \"Datum\", \"PolozkaSkladu\", \"Mnozstvi\" from \"StavSklE\""_s));
        QStringList errorRows;
        while (errors.next())
            errorRows << errors.date(0).toString(u"d.M.yyyy"_s) + u"|"_s + errors.text(1) + u"|"_s +
                             QString::number(errors.real(2));
        EXPECT_EQ(errorRows.join(u'\n').toStdString(), "10.2.2026|B'2|-2");
    }
}

// The orders: each state variant lists its headers or items only, an order
// of no state only the whole lists; one order offers the partner's e-mail;
// the ordered quantities skip items without a warehouse or an item code,
// split one item of two texts and ignore the series of the window's tree.
TEST_P(InvoicingReports, Orders)
{
    // One header for each of the states V, N and C, and one with an empty state. The last must
    // appear in 3100 and in none of the state variants.
    const struct {
        const char *rada, *cislo;
        QDate datum;
        const char *firma, *stav;
    } headers[] = {
        {"OV", "0001", {2026, 3, 1}, "K1", "V"},
        {"OV", "0002", {2026, 3, 2}, "K2", "N"},
        {"OV", "0003", {2026, 3, 3}, "K1", "C"},
        {"OP", "0001", {2026, 1, 10}, "K2", ""},
    };
    for (const auto& h : headers)
        Insert(u"SOBJH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Datum"_s, u"Firma"_s, u"Stav"_s},
               {QString::fromUtf8(h.rada), QString::fromUtf8(h.cislo), h.datum, QString::fromUtf8(h.firma),
                QString::fromUtf8(h.stav)});
    // The ordered amounts of A1 "Šroub" are 2 + 3 + 4 = 9, the last of them from OP/0001. "Šroub
    // M8" has the same item code but another text and stays apart with 1. The transport line has
    // neither warehouse nor code and must not reach the totals, though the list of items shows it.
    const struct {
        const char *rada, *cislo;
        int klic;
        const char *sklad, *polozka, *text;
        double mnozstvi;
        const char* stav;
    } items[] = {
        {"OV", "0001", 1, "00001", "A1", "Šroub", 2.0, "V"},    {"OV", "0002", 1, "00001", "A1", "Šroub", 3.0, "N"},
        {"OV", "0003", 2, "00001", "A1", "Šroub M8", 1.0, "C"}, {"OV", "0003", 1, "", "", "Doprava", 1.0, "C"},
        {"OP", "0001", 1, "00002", "C9", "Plech", 5.0, ""},     {"OP", "0001", 2, "00001", "A1", "Šroub", 4.0, ""},
    };
    for (const auto& i : items)
        Insert(
            u"SOBJP.DB"_s,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Jednotka"_s,
             u"Mnozstvi"_s, u"Stav"_s},
            {QString::fromUtf8(i.rada), QString::fromUtf8(i.cislo), i.klic, QString::fromUtf8(i.sklad),
             QString::fromUtf8(i.polozka), QString::fromUtf8(i.text), u"ks"_s, i.mnozstvi, QString::fromUtf8(i.stav)});
    TFTable& objH = m_sklad->taObjH;
    objH.Active() ? objH.Refresh() : objH.Open();
    // The order of the window, which 3104 takes over.
    objH.SetIndexName(u"ixDatum"_s);

    const QStringList head = {u"DoklSRada"_s, u"DoklSCislo"_s};
    const QStringList item = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s};
    struct Case {
        const char* Name;
        int Type;
        const char* Series;
        QStringList Fields;
        QStringList Expected;
        // Null means that the case does not look at the address, as for the item reports; an empty
        // string demands that there is none.
        const char* Email;
    };
    // Report 3110 sorts by warehouse and item before the document: first the line without a
    // warehouse, then the A1 lines in the order OP, OV, last C9 of 00002. The 3106 case selects OV
    // in the tree and still counts the 4 pieces of OP/0001. Reports 3101 and 3103 run with skAll
    // and give a partner's address, so the number of orders listed decides, not the kind of
    // selection.
    const Case cases[] = {
        {"3100 all", kObjHListType, "", head, {u"OP|0001"_s, u"OV|0001"_s, u"OV|0002"_s, u"OV|0003"_s}, "@"},
        {"3101 processed", kObjHProcessedType, "", head, {u"OV|0001"_s}, "k1@kupec.cz"},
        {"3102 not processed", kObjHUnprocessedType, "", head, {u"OV|0002"_s}, ""},
        {"3103 partly processed", kObjHPartlyProcessedType, "", head, {u"OV|0003"_s}, "k1@kupec.cz"},
        {"3104 in the window's order", kObjHByIndexType, "OV", head, {u"OV|0001"_s, u"OV|0002"_s, u"OV|0003"_s}, "@"},
        {"3110 all items",
         kObjPListType,
         "",
         item,
         {u"OV|0003|1"_s, u"OP|0001|2"_s, u"OV|0001|1"_s, u"OV|0002|1"_s, u"OV|0003|2"_s, u"OP|0001|1"_s},
         nullptr},
        {"3111 processed items", kObjPProcessedType, "", item, {u"OV|0001|1"_s}, nullptr},
        {"3112 items not processed", kObjPUnprocessedType, "OV", item, {u"OV|0002|1"_s}, nullptr},
        {"3113 partly processed items", kObjPPartlyProcessedType, "", item, {u"OV|0003|1"_s, u"OV|0003|2"_s}, nullptr},
        {"3106 ordered quantities",
         kObjPItemTotalsType,
         "OV",
         {u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Jednotka"_s, u"SumMnozstvi"_s},
         {u"00001|A1|Šroub M8|ks|1"_s, u"00001|A1|Šroub|ks|9"_s, u"00002|C9|Plech|ks|5"_s},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_ordersTree.series = QString::fromUtf8(c.Series);
        TReportRec* report = Prepare(c.Type, skAll, "taObjH");
        if (!report)
            continue;
        QStringList rows = Rows(report, c.Fields);
        if (c.Type == kObjPItemTotalsType)
            rows.sort();  // the texts of one item in the order of the engine's collation
        EXPECT_EQ(rows.join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        if (c.Email) {
            EXPECT_EQ(report->Run().EmailAddress.toStdString(), c.Email);
        }
        report->EndPrepare();
    }
}

// A second preparation while one of the same source is still preparing is
// refused with the framework's message and builds nothing: the labels ask
// nothing, the stock state keeps the first run's table.
TEST_P(InvoicingReports, SecondPreparationRefused)
{
    // A single receipt of 5 pieces on 1 March. A state at the end of March holds it and one at the
    // end of February does not, which is how the two runs below can be told apart.
    Insert(u"SPOHYBY.DB"_s,
           {u"Klic"_s, u"Datum"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"SmerToku"_s, u"AditMnozstvi"_s,
            u"JednotkovaCena"_s, u"ZaklJednVJedn"_s, u"Prevod"_s},
           {1, QDate(2026, 3, 1), u"00001"_s, u"A1"_s, 1, 5.0, 10.0, 1.0, false});
    LabelQuestions questions;
    SetReportQuestions(&questions);
    struct Case {
        const char* Name;
        int Type;
        QDate To;
    };
    const Case cases[] = {
        {"labels", kIssuedDocFirmaLabelsType, {}},
        {"stock state", kStockStateByItemType, {2026, 3, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The two reports share the type and the source name and differ only in their file names,
        // so they would build the same table.
        const QByteArray content = "[Nastaveni]\r\nTyp=" + QByteArray::number(c.Type) +
                                   "\r\nZdrojOznacenychZaznamu=taVydaneFaktH\r\n[Data]\r\nZdroj=Zdroj\r\n";
        // Both descriptions loaded at once: a reload makes the reports anew.
        const QString firstFile = u"1%1OS@Prvni.txt"_s.arg(c.Type), secondFile = u"1%1OS@Druha.txt"_s.arg(c.Type);
        for (const QString& file : {firstFile, secondFile})
            data::test::WriteFile(QDir(m_reports.path()).filePath(u"Prodej/VydaneFaktury/"_s + file), content);
        m_root->Reload(TReportCompany::Of(u'P'));
        TReportGroup* group = m_root->FindGroup(u"VydaneFaktury"_s);
        ASSERT_NE(group, nullptr);
        TReportRec* first = group->FindReport(firstFile);
        TReportRec* second = group->FindReport(secondFile);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        TPrepareRequest rq;
        rq.DateTo = c.To;
        rq.ToActive = c.To.isValid();
        // The first preparation is left open on purpose: EndPrepare comes only at the end of the
        // case, so its source is still in use when the second one starts.
        first->BeginPrepare();
        ASSERT_TRUE(first->Prepare(rq));
        // Counts taken after the first run, because the first label report has asked its question
        // by then. What follows has to add no question and exactly one message box.
        const qsizetype asked = questions.asked.size();
        const qsizetype boxes = m_boxes.texts.size();
        // For the stock state this is 31 March minus 31 days, so 28 February. The labels have no
        // date, and adding days to an invalid QDate leaves it invalid. ToActive keeps the value
        // set for the first run.
        rq.DateTo = c.To.addDays(-31);  // before the movement: an empty state if it were built
        second->BeginPrepare();
        EXPECT_FALSE(second->Prepare(rq));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(questions.asked.size(), asked);
        // Has to be fatal, since the next check reads the last box and needs to know that it is
        // the new one.
        ASSERT_EQ(m_boxes.texts.size(), boxes + 1);
        EXPECT_TRUE(m_boxes.texts.last().contains(u"Prosím vyčtejte až bude dokončena příprava sestavy."_s))
            << m_boxes.texts.last().toStdString();
        if (c.Type == kStockStateByItemType) {
            // The first run's state (5 pieces in March) is still there.
            EXPECT_EQ(Rows(first, {u"PolozkaSkladu"_s, u"Mnozstvi"_s}).join(u'\n').toStdString(), "A1|5");
        }
        // BeginPrepare was called on the refused report too, so it is closed like the other one.
        // The second is closed before the first, in the reverse order of their start.
        second->EndPrepare();
        first->EndPrepare();
    }
    SetReportQuestions(nullptr);
}

// The shipped descriptions of the lists run their routines from their
// windows' tables, and every column their layout names is in the data.
TEST_P(InvoicingReports, ShippedListDescriptions)
{
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
    // The list holds reports with a Sloupce line, which names their columns. A description without
    // one would stop the test at the search below.
    const QStringList files = {
        u"Prodej/VydaneFaktury/00100OS@Seznam vystavených dokladů.txt"_s,
        u"Prodej/VydaneFaktury/Recyklace/00100OS@Položky s recyklačním poplatkem.txt"_s,
        u"Nakup/PrijateFaktury/00100OS@Seznam přijatých dokladů.txt"_s,
        u"Sklady/Cenik/00100OS@Ceník.txt"_s,
        u"Sklady/Cenik/Zasoby/00100OS@Položky na skladě.txt"_s,
        u"Sklady/Cenik/Zasoby/00200OS@Položky pod minimem.txt"_s,
        u"Prodej/VydaneFaktury/Kontroly/00100OS@Kontrola vystavených dokladů.txt"_s,
        u"Prodej/VydaneFaktury/Kontroly/00200OS@Chybějící čísla vystavených dokladů.txt"_s,
        u"Nakup/PrijateFaktury/Kontroly/00100OS@Kontrola přijatých dokladů.txt"_s,
        u"Nakup/PrijateFaktury/Kontroly/00200OS@Chybějící čísla přijatých dokladů.txt"_s,
        u"Objednavky/Kontroly/00100OS@Kontrola objednávek.txt"_s,
        u"Objednavky/Kontroly/00200OS@Chybějící čísla objednávek.txt"_s,
        u"Sklady/Cenik/Kontroly/00100OS@Kontrola ceníku.txt"_s,
        u"Sklady/SkladoveOperace/00100OS@Seznam skladových operací.txt"_s,
        u"Sklady/SkladoveOperace/Kontroly/00100OS@Kontrola skladových operací.txt"_s,
        u"Sklady/SkladoveOperace/Kontroly/00200OS@Chybějící čísla skladových operací.txt"_s,
        u"Sklady/Pohyby/00100OS@Pohyby podle data.txt"_s,
        u"Sklady/Pohyby/00200OS@Pohyby podle typu pohybu.txt"_s,
        u"Sklady/Pohyby/00300OS@Pohyby podle dokladů.txt"_s,
        u"Sklady/Pohyby/00400OS@Pohyby podle položek.txt"_s,
        u"Sklady/Pohyby/00500OS@Pohyby podle názvů.txt"_s,
        u"Sklady/Pohyby/00600OS@Pohyby podle data a položek.txt"_s,
        u"Sklady/Pohyby/00700OS@Pohyby bez převodů podle data.txt"_s,
        u"Sklady/Pohyby/00800OS@Pohyby bez převodů podle položek.txt"_s,
        u"Sklady/Pohyby/Firmy/00100OS@Pohyby podle firem.txt"_s,
        u"Sklady/Pohyby/Firmy/00200OS@Pohyby bez převodů podle firem a data.txt"_s,
        u"Sklady/Pohyby/Firmy/00300OS@Pohyby bez převodů podle firem a položek.txt"_s,
        u"Sklady/Pohyby/Obraty/00100OS@Obraty podle účtů.txt"_s,
        u"Sklady/Pohyby/Obraty/00200OS@Obraty podle dokladů a účtů.txt"_s,
        u"Sklady/Pohyby/00900OS@Pohyby podle skladů a položek.txt"_s,
        u"Objednavky/Polozky/00100OS@Položky objednávek.txt"_s,
        u"Objednavky/Polozky/00200OS@Položky vyřízené.txt"_s,
        u"Objednavky/Polozky/00300OS@Položky nevyřízené.txt"_s,
        u"Objednavky/Polozky/00400OS@Položky částečně vyřízené.txt"_s,
        u"Objednavky/Polozky/00500OS@Objednávané množství podle položek.txt"_s,
    };
    // The series the missing numbers ask for, one of each agenda.
    LabelQuestions questions;
    SetReportQuestions(&questions);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        // Chosen by the top folder of the path: issued documents, received documents, orders and,
        // for everything else, stock operations. Reports that ask for no series never look at it,
        // so it can be set for each file without a distinction.
        questions.pick = path.startsWith(u"Prodej"_s)  ? u"VF1"_s
                         : path.startsWith(u"Nakup"_s) ? u"PF1"_s
                         : path.startsWith(u"Objed"_s) ? u"OV"_s
                                                       : u"SP"_s;
        QFile f(shipped.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The original text is used unchanged, including its type and its marked table. Only the
        // folder differs, as the file goes into the fixture's one group.
        TReportRec* report = PrepareDescription(QFileInfo(path).fileName(), content);
        if (!report)
            continue;
        dataset::TDataSet* ds = report->Run().MainDataSet;
        ASSERT_NE(ds, nullptr);
        // Shows that the window table named in the description was found, which the mere existence
        // of the data would not prove.
        EXPECT_NE(report->Run().MarkedSource, nullptr);
        const QString text = QString::fromUtf8(content);
        const qsizetype at = text.indexOf(u"Sloupce="_s);
        ASSERT_GE(at, 0);
        // "Sloupce=" has eight characters, hence the 8. The lines end with CR LF, so the text up
        // to the first CR is the value. It is a list separated by semicolons.
        const QString columns = text.mid(at + 8).section(u'\r', 0, 0);
        // FindField gives null for an unknown name, so one missing column is reported by name and
        // the remaining ones are still checked.
        for (const QString& column : columns.split(u';'))
            EXPECT_NE(ds->FindField(column), nullptr) << column.toStdString();
        report->EndPrepare();
    }
    SetReportQuestions(nullptr);
}

// The label tables: the empty labels asked for come first (at most 24),
// the address lines leave an empty part out, designing the template asks
// nothing, a cancelled question makes nothing; 2811 takes whole headers of
// the agenda in the window's order.
TEST_P(InvoicingReports, Labels)
{
    LabelQuestions questions;
    SetReportQuestions(&questions);
    TFTable& headers = m_sklad->taVydaneFaktH;
    headers.SetIndexName(u"ixDokladS"_s);
    // Radek1 and Radek5 are the name and the place of the address; Poradi numbers the labels on
    // from the empty ones.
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
    // The question answered with 30 is cut to 24 empty labels, so with the one address there are
    // 25 rows. Header labels list all five issued documents, also F2601 of VF2 and F2605 of OB1,
    // which the invoice reports leave out. One empty label before them makes six rows.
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
        // Set anew for each case, since the object is shared by all of them; asked is cleared for
        // the same reason, so the count below belongs to one preparation.
        questions.answer = c.Answer;
        questions.cancel = c.Cancel;
        if (c.Cislo) {
            ASSERT_TRUE(headers.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"VF1"_s, QString::fromUtf8(c.Cislo)}));
        }
        // A case with a number runs on the record just located, a case without one on the whole
        // table. The purpose matters too: with rpDesign the answer 3 is ignored and the address is
        // the first row.
        TReportRec* report = Prepare(c.Type, c.Cislo ? skCurrent : skAll, "taVydaneFaktH", c.Purpose);
        if (!report)
            continue;
        const QStringList rows = Rows(report, c.Fields);
        EXPECT_EQ(rows.size(), c.RowCount);
        // Only as many rows are compared as the case lists, so that the case of 25 need not spell
        // out 24 empty ones. Its last row is checked separately and the total by RowCount.
        EXPECT_EQ(rows.mid(0, c.Expected.size()).join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        if (c.RowCount == 25) {
            EXPECT_EQ(rows.last().toStdString(), "25|VF1|Kupec a syn|110 00 Praha");
        }
        EXPECT_EQ(questions.asked.size(), c.Asked ? 1 : 0);
        if (c.Asked) {
            // The text before the colon is the caption of the report, taken from its file name;
            // the rest is the label of the question, with its line break and the space before it.
            EXPECT_EQ(questions.asked.first().toStdString(),
                      "Doklady " + std::to_string(c.Type) +
                          ": Zadejte počet štítků, které se mají vynechat \npři tisku první strany");
        }
        report->EndPrepare();
    }

    // A cancelled question shows nothing and makes no table.
    const QStringList before = m_work->database().tableNames();
    questions.cancel = true;
    // The false for expectShown says that a cancelled question makes Prepare itself fail; nothing
    // is offered for preview.
    TReportRec* report = Prepare(kIssuedDocFirmaLabelsType, skAll, "taVydaneFaktH", rpPreview, false);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Run().MainDataSet, nullptr);
    EXPECT_EQ(m_work->database().tableNames(), before);
    // Due also after a cancelled preparation, since BeginPrepare had already been called.
    report->EndPrepare();
    SetReportQuestions(nullptr);
}

}  // namespace

// "Field|Field" of every row of the check table, sorted.
QStringList CheckRows(TReportRec* report)
{
    QStringList out;
    dataset::TDataSet* ds = report ? report->Run().MainDataSet : nullptr;
    if (!ds)
        return {u"no dataset"_s};
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList row;
        // The order of the columns is the order of the cells in every expected string below: kind,
        // document, date, series, designation, variable symbol, partner, text, amount and, as the
        // tenth, the message.
        for (const char* f : {"TypChyby", "Doklad", "Datum", "DoklRada", "DokladS", "VarSym", "FirmaNazev", "Text",
                              "Castka", "Chyba"}) {
            dataset::TField* field = ds->FieldByName(QString::fromLatin1(f));
            // Null and an empty string both become "-" here, unlike in Rows, so the expected
            // strings need not care which of the two the check wrote.
            row << (field->IsNull() || field->AsString().isEmpty() ? u"-"_s : field->AsString());
        }
        out << row.join(u'|');
    }
    // The rows are compared as a set, so an expected list has to be sorted in the same way before
    // the comparison.
    out.sort();
    return out;
}

// The data checks: every message of a checked row is one row of the check
// table, a header's with its document, date and partner, an item's with
// the series and number run together and no date; the window's filter does
// not hide rows from the check and is back afterwards with the current
// rows; the series of the tree narrows the rows shown; a stopped walk marks
// the report incomplete.
TEST_P(InvoicingReports, Checks)
{
    // OV/0005: two errors (a variable symbol with a letter, an unknown state)
    // and a warning (an unknown centre); its item a warning (an unknown
    // contract). OV/0006 is clean. OP/0001: an unknown currency whose code
    // has an apostrophe.
    const QStringList headFields = {u"DoklSRada"_s, u"DoklSCislo"_s,    u"DokladS"_s,   u"Datum"_s,
                                    u"Stav"_s,      u"VarSym"_s,        u"Stredisko"_s, u"FirmaNazev"_s,
                                    u"Text"_s,      u"CelkemVlastni"_s, u"Mena"_s};
    // Kind "Ch" marks an error and "V" a warning in the rows expected below. The state X and the
    // symbol 12A give the errors, the centre ZZ the warning. The amount 121.5 appears as "121,5"
    // with a decimal comma.
    Insert(u"SOBJH.DB"_s, headFields,
           {u"OV"_s, u"0005"_s, u"O5"_s, QDate(2026, 3, 2), u"X"_s, u"12A"_s, u"ZZ"_s, u"Kupec"_s, u"Objednávka"_s,
            121.5, QVariant()});
    Insert(u"SOBJH.DB"_s, headFields,
           {u"OV"_s, u"0006"_s, u"O6"_s, QDate(2026, 3, 3), u"N"_s, u"77"_s, QVariant(), u"Kupka"_s, QVariant(), 0.0,
            QVariant()});
    Insert(u"SOBJH.DB"_s, headFields,
           {u"OP"_s, u"0001"_s, u"P1"_s, QDate(2026, 3, 4), u"N"_s, QVariant(), QVariant(), QVariant(), QVariant(),
            10.0, u"E'R"_s});
    const QStringList itemFields = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,     u"Sklad"_s, u"PolozkaSkladu"_s,
                                    u"Text"_s,      u"JednCena"_s,   u"Mnozstvi"_s, u"Stav"_s,  u"Zakazka"_s};
    // The amount of an item row is price times quantity, 10 × 3 = 30. Its document is "OV0005",
    // while the header's rows carry the designation O5.
    Insert(u"SOBJP.DB"_s, itemFields,
           {u"OV"_s, u"0005"_s, 1, u"00001"_s, u"A1"_s, u"Šroub"_s, 10.0, 3.0, u"V"_s, u"Z9"_s});
    Insert(u"SOBJP.DB"_s, itemFields,
           {u"OV"_s, u"0006"_s, 1, u"00001"_s, u"A1"_s, u"Šroub"_s, 10.0, 1.0, u"N"_s, QVariant()});
    Insert(u"SOBJP.DB"_s, itemFields,
           {u"OV"_s, u"0006"_s, 2, u"00001"_s, u"L3"_s, u"Montáž"_s, 300.0, 1.0, u"N"_s, QVariant()});
    TFTable& objH = m_sklad->taObjH;
    TFTable& objP = m_sklad->taObjP;
    // The rows above were written directly to the database, so open tables have to be refreshed
    // before the filter and Locate work on them.
    objH.Active() ? objH.Refresh() : objH.Open();
    objP.Active() ? objP.Refresh() : objP.Open();

    const QStringList ov5 = {
        u"Ch|O5|2.3.2026|OV|-|12A|Kupec|Objednávka|121,5|Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s,
        u"Ch|O5|2.3.2026|OV|-|12A|Kupec|Objednávka|121,5|Stav objednávky může být pouze V, N, C. Změňte stav "
        u"objednávky."_s,
        u"V|O5|2.3.2026|OV|-|12A|Kupec|Objednávka|121,5|Středisko ZZ není v seznamu středisek. Opravte středisko "
        u"nebo jej doplňte do seznamu."_s,
        u"V|OV0005|-|OV|-|-|-|Šroub|30|Zakázka Z9 není v seznamu zakázek. Opravte zakázku nebo ji doplňte do "
        u"seznamu."_s,
    };
    const QStringList op1 = {
        u"Ch|P1|4.3.2026|OP|-|-|-|-|10|Měna E'R není v seznamu měn. Opravte měnu nebo ji doplňte do seznamu měn."_s,
    };

    // The window shows the unprocessed orders only and stands on OV/0006's
    // second item.
    objH.SetFilter(u"Stav = 'N'"_s);
    // The filter hides OV/0005, whose state is X. Its four rows are expected all the same, so a
    // check that walked the table through the window's filter would fail here.
    objH.SetFiltered(true);
    ASSERT_TRUE(objH.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"OV"_s, u"0006"_s}));
    // Puts the item table on a row other than the first, so that a lost position would be noticed:
    // after a mere reopening the key would most likely not be 2.
    ASSERT_TRUE(objP.Locate(u"Klic"_s, 2));
    struct Case {
        const char* Name;
        const char* Series;
        QStringList Expected;
    };
    // The check itself gives the rows of both series; the selection of the tree narrows what is
    // shown. Together the lists for OV and OP make up the one for all series.
    const Case cases[] = {
        {"all series", "", QStringList(op1) + ov5},
        {"one series", "OV", ov5},
        {"the other series", "OP", op1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_ordersTree.series = QString::fromUtf8(c.Series);
        TReportRec* report = Prepare(kObjCheckType, skAll, "taObjH");
        if (!report)
            continue;
        QStringList expected = c.Expected;
        expected.sort();
        EXPECT_EQ(CheckRows(report).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        // With no series the suffix is the bare heading with two spaces, and the description must
        // not end with it either. So one line serves both kinds of case.
        EXPECT_EQ(report->Run().Description.endsWith(u"\r\nSklad "_s + QString::fromUtf8(c.Series) + u" "_s),
                  *c.Series != 0)
            << report->Run().Description.toStdString();
        EXPECT_FALSE(report->IsIncomplete());
        report->EndPrepare();
        // The window as it was.
        EXPECT_TRUE(objH.Filtered());
        // The filter text is compared as well as its switch, because a check could put the one
        // back and forget the other.
        EXPECT_EQ(objH.Filter().toStdString(), "Stav = 'N'");
        EXPECT_EQ(objH.FieldByName(u"DoklSCislo"_s)->AsString().toStdString(), "0006");
        EXPECT_EQ(objP.FieldByName(u"Klic"_s)->AsInteger(), 2);
        // Whatever the check does to keep the window still during its walk has to be undone, for
        // the header and the item table alike.
        EXPECT_FALSE(objH.ControlsDisabled());
        EXPECT_FALSE(objP.ControlsDisabled());
    }

    // Stopped before the second header: only what the first gave, and the
    // report says it is incomplete.
    TDirectStepRunner stopping;
    // Steps count from zero, so step 0, the first header, is done and the walk ends before step 1.
    stopping.StopBeforeStep = 1;
    SetStepRunner(&stopping);
    m_ordersTree.series.clear();
    // The filter goes and the order by date is set so that the first header is known: OV/0005 of 2
    // March, before OV/0006 of 3 March and OP/0001 of 4 March. The rows of OV/0005 are therefore
    // just what one step gives.
    objH.SetFiltered(false);
    objH.SetIndexName(u"ixDatum"_s);
    TReportRec* stopped = Prepare(kObjCheckType, skAll, "taObjH");
    // The runner is a global pointer to a local object and would stop later preparations as well,
    // so it is taken back at once, before any assertion can leave the test.
    SetStepRunner(nullptr);
    ASSERT_NE(stopped, nullptr);
    QStringList expected = ov5;
    expected.sort();
    EXPECT_EQ(CheckRows(stopped).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The partial result is still shown, as Prepare was expected to succeed; the mark and the
    // message box are what tells the user that rows may be missing.
    EXPECT_TRUE(stopped->IsIncomplete());
    EXPECT_TRUE(m_boxes.texts.join(u'\n').contains(u"Byla přerušena příprava dat"_s));
    stopped->EndPrepare();
    EXPECT_EQ(objH.IndexName().toStdString(), "ixDatum");

    // No window open: the check opens the closed tables itself, and each
    // item is checked under its own order only.
    objH.SetIndexName(QString());
    // Closed tables stand for windows that are not open. The result has to equal that of the first
    // case, with all series and no filter.
    objP.Close();
    objH.Close();
    TReportRec* closed = Prepare(kObjCheckType, skAll, "taObjH");
    ASSERT_NE(closed, nullptr);
    expected = QStringList(op1) + ov5;
    expected.sort();
    EXPECT_EQ(CheckRows(closed).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    closed->EndPrepare();

    // The price list: the item code as the partner, its name as the text,
    // no date, no amount.
    TReportRec* cenik = Prepare(kCenikCheckType, skAll, "taCenik");
    ASSERT_NE(cenik, nullptr);
    const QStringList cenikRows = CheckRows(cenik);
    // Without this the loop below would pass on an empty table, having checked nothing.
    ASSERT_FALSE(cenikRows.isEmpty());
    // The messages themselves are not compared, only what precedes them: errors are allowed for A1
    // and B'2 alone, with the code in the partner column, the name in the text column and amount
    // 0. Warnings may concern any item.
    for (const QString& row : cenikRows)
        EXPECT_TRUE(row.startsWith(u"Ch|-|-|-|-|-|A1|Šroub|0|"_s) || row.startsWith(u"Ch|-|-|-|-|-|B'2|Plech|0|"_s) ||
                    row.startsWith(u"V|-|-|-|-|-|"_s))
            << row.toStdString();
    cenik->EndPrepare();

    // A stock operation: its header's date and no variable symbol, its
    // item's value from the quantity and the unit price.
    Insert(u"SKLOPERH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"FirmaNazev"_s, u"Text"_s, u"CelkemVlastni"_s},
           {u"SP"_s, u"0001"_s, u"SP1"_s, u"Dodavatel"_s, u"Příjem"_s, 50.0});
    // Q9 is not in the price list, which gives the check something to report. The amount is 2 ×
    // 12.5 = 25, and the header's 50 comes from its own total.
    Insert(u"SKLOPERP.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s,
            u"JednCena"_s},
           {u"SP"_s, u"0001"_s, 1, u"00001"_s, u"Q9"_s, u"Neznámá"_s, 2.0, 12.5});
    for (TFTable* t : {&m_sklad->taSklOperH, &m_sklad->taSklOperP})
        t->Active() ? t->Refresh() : t->Open();
    TReportRec* sklOper = Prepare(kSklOperCheckType, skAll, "taSklOperH");
    ASSERT_NE(sklOper, nullptr);
    QStringList documents;
    // Cells 0 to 8 leave out the message, the tenth cell. Several messages of one document then
    // become equal rows, and removing the duplicates leaves one row for the item and one for the
    // header.
    for (const QString& row : CheckRows(sklOper))
        documents << row.section(u'|', 0, 8);
    documents.removeDuplicates();
    EXPECT_EQ(documents.join(u'\n').toStdString(),
              "Ch|SP0001|-|SP|-|-|-|Neznámá|25\nCh|SP1|-|SP|-|-|Dodavatel|Příjem|50");
    sklOper->EndPrepare();
}

// The missing numbers: each report offers the series of its agenda only,
// lists the gaps of the series picked and gives nothing when none is
// picked; a stopped walk prints nothing and marks the report incomplete.
TEST_P(InvoicingReports, MissingNumbers)
{
    // The numbers 1, 2, 5, 6 and 9 leave two gaps, 3 to 4 and 7 to 8. Leading zeros do not appear
    // in the result.
    for (const char* cislo : {"0001", "0002", "0005", "0006", "0009"})
        Insert(u"SOBJH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OV"_s, QString::fromUtf8(cislo)});
    // A number of another order series. It fills the gap of OV at 4 if a report fails to keep the
    // series apart.
    Insert(u"SOBJH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0004"_s});
    // A gap of a single number: it is written "2", not as a range.
    for (const char* cislo : {"1", "3"})
        Insert(u"SKLOPERH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"SP"_s, QString::fromUtf8(cislo)});
    // The fixture already has VF1/1 and VF1/2, so adding 5 makes the gap from 3 to 4.
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"VF1"_s, u"5"_s});
    LabelQuestions questions;
    SetReportQuestions(&questions);
    struct Case {
        const char* Name;
        int Type;
        const char* Marked;
        const char* Pick;
        QStringList Offered;
        QStringList Gaps;  // "no report" when nothing is made
    };
    // VF2 has documents but no series row, and is not offered. PF1 has the numbers 1 and 2 without
    // a gap: the report is made and has no rows, which differs from "no report", where nothing is
    // picked and Prepare gives false.
    const Case cases[] = {
        {"issued documents", kIssuedDocMissingNumbersType, "taVydaneFaktH", "VF1", {u"VF1"_s, u"X'F"_s}, {u"3 až 4"_s}},
        {"received documents", kReceivedDocMissingNumbersType, "taPrijateFaktH", "PF1", {u"PF1"_s}, {}},
        {"orders", kObjMissingNumbersType, "taObjH", "OV", {u"OB1"_s, u"OP"_s, u"OV"_s}, {u"3 až 4"_s, u"7 až 8"_s}},
        {"stock operations", kSklOperMissingNumbersType, "taSklOperH", "SP", {u"SP"_s, u"SV"_s}, {u"2"_s}},
        {"no series picked", kObjMissingNumbersType, "taObjH", "", {u"OB1"_s, u"OP"_s, u"OV"_s}, {u"no report"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        questions.pick = QString::fromUtf8(c.Pick);
        // Taken before the preparation, to show in the case without a pick that the work database
        // gains no table.
        const QStringList tables = m_work->database().tableNames();
        const bool made = c.Gaps != QStringList{u"no report"_s};
        TReportRec* report = Prepare(c.Type, skAll, c.Marked, rpPreview, made);
        if (!report)
            continue;
        EXPECT_EQ(questions.offered.join(u' ').toStdString(), c.Offered.join(u' ').toStdString());
        if (made) {
            EXPECT_EQ(Rows(report, {u"Rozmezi"_s}).join(u'\n').toStdString(), c.Gaps.join(u'\n').toStdString());
            // The series named in the description is the one picked in the question; none of these
            // cases sets a selection in a tree.
            EXPECT_TRUE(report->Run().Description.endsWith(u"\r\nSklad "_s + questions.pick + u" "_s))
                << report->Run().Description.toStdString();
        } else {
            EXPECT_EQ(m_work->database().tableNames(), tables);
        }
        report->EndPrepare();
    }

    // Stopped at once: nothing printed, the report incomplete.
    TDirectStepRunner stopping;
    // The walk ends before its first step. A partial list of gaps would mislead, so unlike the
    // data check this report shows nothing, and Prepare is expected to give false.
    stopping.StopBeforeStep = 0;
    SetStepRunner(&stopping);
    questions.pick = u"OV"_s;
    TReportRec* stopped = Prepare(kObjMissingNumbersType, skAll, "taObjH", rpPreview, false);
    SetStepRunner(nullptr);
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->IsIncomplete());
    stopped->EndPrepare();
    SetReportQuestions(nullptr);
}

// The stock movements: the warehouse of the window's tree, the period with
// its description, the orders, the transfers left out where they must be,
// the warehouse's and price list's columns beside the movement's; the
// values per accounts and per document, where a movement without a price
// adds nothing.
TEST_P(InvoicingReports, StockMovements)
{
    // Each row has a purpose. Movement 3 is the transfer, lies in the other warehouse and outside
    // February, and its item is missing from that warehouse's price list. Movement 4 has no price.
    // Movement 5 counts two base units to one unit, which doubles its value.
    const struct {
        int klic;
        QDate datum;
        const char *sklad, *polozka, *typ, *rada, *cislo, *firma, *firmaNazev;
        bool prevod;
        double mnozstvi;
        QVariant cena;
        double jednotek;
        const char *md, *dal;
    } moves[] = {
        {1, {2026, 2, 1}, "00001", "A1", "PRIJ", "SP", "1", "P1", "Alfa", false, 10.0, 5.0, 1.0, "132", "321"},
        {2, {2026, 2, 5}, "00001", "B'2", "VYD", "SV", "1", "P2", "Beta", false, 2.0, 7.5, 1.0, "501", "132"},
        {3, {2026, 3, 10}, "00002", "A1", "PREVP", "SP", "2", "", "Převod", true, 3.0, 5.0, 1.0, "132", "132"},
        {4, {2026, 2, 15}, "00001", "A1", "VYD", "SV", "2", "P1", "Alfa", false, 4.0, {}, 1.0, "501", "132"},
        {5, {2026, 2, 20}, "00001", "A1", "PRIJ", "SP", "3", "P1", "Alfa", false, 2.0, 5.0, 2.0, "132", "321"},
    };
    for (const auto& m : moves)
        Insert(u"SPOHYBY.DB"_s,
               {u"Klic"_s, u"Datum"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPohybu"_s, u"DoklRada"_s, u"DoklCislo"_s,
                u"Doklad"_s, u"Firma"_s, u"FirmaNazev"_s, u"Prevod"_s, u"Mnozstvi"_s, u"SkladovaCena"_s,
                u"ZaklJednVJedn"_s, u"UcetMD"_s, u"UcetDal"_s},
               {m.klic, m.datum, QString::fromUtf8(m.sklad), QString::fromUtf8(m.polozka), QString::fromUtf8(m.typ),
                QString::fromUtf8(m.rada), QString::fromUtf8(m.cislo),
                QString::fromUtf8(m.rada) + QString::fromUtf8(m.cislo), QString::fromUtf8(m.firma),
                QString::fromUtf8(m.firmaNazev), m.prevod, m.mnozstvi, m.cena, m.jednotek, QString::fromUtf8(m.md),
                QString::fromUtf8(m.dal)});
    SeriesTree movementsTree;
    // Replaces the lookup of the fixture, so in this test no other window has a tree. TearDown
    // removes it.
    SetWindowNavigLookup([&](const QString& window) -> const TNavigSelection* {
        return window == u"fmSPohyb"_s ? &movementsTree : nullptr;
    });
    struct Case {
        const char* Name;
        int Type;
        const char* Warehouse;
        QDate From, To;
        bool Sorted;  // rows of equal keys come in any order
        QStringList Fields;
        QStringList Expected;
    };
    const QStringList klic = {u"Klic"_s};
    // The warehouse leads the order of the reports by type, by document and by partner: PREVP
    // sorts before PRIJ, SP2 before SP3 and an empty partner before P1, and yet movement 3 of
    // warehouse 00002 comes last in all three. Its Nazev_2 is null, but the movement is still
    // listed.
    const Case cases[] = {
        {"3200 by date with the warehouse's and price list's columns",
         kPohybyByDateType,
         "",
         {},
         {},
         false,
         {u"Klic"_s, u"Sklad_1"_s, u"Nazev_1"_s, u"Nazev_2"_s},
         {u"1|00001|Zboží|Šroub"_s, u"2|00001|Zboží|Plech"_s, u"4|00001|Zboží|Šroub"_s, u"5|00001|Zboží|Šroub"_s,
          u"3|00002|Materiál|-"_s}},
        {"3200 one warehouse", kPohybyByDateType, "00002", {}, {}, false, klic, {u"3"_s}},
        {"3200 February",
         kPohybyByDateType,
         "",
         {2026, 2, 1},
         {2026, 2, 28},
         false,
         klic,
         {u"1"_s, u"2"_s, u"4"_s, u"5"_s}},
        {"3201 by type", kPohybyByTypeType, "", {}, {}, false, klic, {u"1"_s, u"5"_s, u"2"_s, u"4"_s, u"3"_s}},
        {"3202 by document", kPohybyByDocumentType, "", {}, {}, false, klic, {u"1"_s, u"5"_s, u"2"_s, u"4"_s, u"3"_s}},
        {"3203 by item",
         kPohybyByItemAltType,
         "",
         {},
         {},
         true,
         {u"Sklad"_s, u"PolozkaSkladu"_s, u"Klic"_s},
         {u"00001|A1|1"_s, u"00001|A1|4"_s, u"00001|A1|5"_s, u"00001|B'2|2"_s, u"00002|A1|3"_s}},
        {"3204 no transfers", kPohybyNoTransferByDateType, "", {}, {}, false, klic, {u"1"_s, u"2"_s, u"4"_s, u"5"_s}},
        {"3205 no transfers", kPohybyNoTransferByItemType, "", {}, {}, true, klic, {u"1"_s, u"2"_s, u"4"_s, u"5"_s}},
        {"3207 by partner", kPohybyByFirmaType, "", {}, {}, false, klic, {u"1"_s, u"4"_s, u"5"_s, u"2"_s, u"3"_s}},
        {"3212 no transfers",
         kPohybyNoTransferByFirmaDateType,
         "",
         {},
         {},
         false,
         klic,
         {u"1"_s, u"4"_s, u"5"_s, u"2"_s}},
        {"3213 no transfers",
         kPohybyNoTransferByFirmaItemType,
         "",
         {},
         {},
         true,
         klic,
         {u"1"_s, u"2"_s, u"4"_s, u"5"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        movementsTree.series = QString::fromUtf8(c.Warehouse);
        TReportRec* report = Prepare(c.Type, skAll, "taPohyby", rpPreview, true, c.From, c.To);
        if (!report)
            continue;
        QStringList rows = Rows(report, c.Fields);
        // Rows with equal keys have no fixed order between the two engines, so such cases are
        // compared as sets.
        if (c.Sorted)
            rows.sort();
        EXPECT_EQ(rows.join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        const QString description = report->Run().Description;
        // Only the February case has a period, so the fixed dates serve both ways: the heading
        // must be there with a period and must be absent without one.
        EXPECT_EQ(description.startsWith(u"Období 1.2.2026 až 28.2.2026 (Datum)"_s), c.From.isValid())
            << description.toStdString();
        EXPECT_EQ(description.endsWith(u"\r\nSklad 00002 "_s), *c.Warehouse != 0) << description.toStdString();
        report->EndPrepare();
    }

    // Returns one string per group, the keys followed by the sum with two decimals, sorted so that
    // the order of the groups does not matter. The rows are read before EndPrepare and returned
    // after it.
    const auto totals = [this](int type, const QStringList& keys) {
        TReportRec* report = Prepare(type, skAll, "taPohyby");
        QStringList out;
        dataset::TDataSet* ds = report ? report->Run().MainDataSet : nullptr;
        if (!ds)
            return QStringList{u"no dataset"_s};
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString& k : keys)
                row << ds->FieldByName(k)->AsString();
            row << QString::number(ds->FieldByName(u"Celkem"_s)->AsFloat(), 'f', 2);
            out << row.join(u'|');
        }
        report->EndPrepare();
        out.sort();
        return out;
    };
    // Value is quantity × price × base units. Accounts 132/321 get 10 × 5 = 50 from movement 1 and
    // 2 × 5 × 2 = 20 from movement 5, so 70. Accounts 501/132 get 2 × 7.5 = 15 from movement 2 and
    // nothing from movement 4.
    EXPECT_EQ(totals(kPohybyAccountTotalsType, {u"UcetMD"_s, u"UcetDal"_s}).join(u'\n').toStdString(),
              "132|132|15.00\n132|321|70.00\n501|132|15.00");
    // The same movements split by document. SV2, whose only movement has no price, keeps its row
    // and shows 0.00.
    EXPECT_EQ(totals(kPohybyDocAccountTotalsType, {u"Doklad"_s, u"UcetMD"_s, u"UcetDal"_s}).join(u'\n').toStdString(),
              "SP1|132|321|50.00\nSP2|132|132|15.00\nSP3|132|321|20.00\nSV1|501|132|15.00\nSV2|501|132|0.00");
}

// The stock operations: in the window's order, of the series of its tree,
// and with their items, an operation without items listed with an empty
// detail and an item outside the price list with empty price-list columns.
TEST_P(InvoicingReports, StockOperations)
{
    // SP/0002 is dated a day before SP/0001, so the order of the window by date differs from that
    // by number.
    const struct {
        const char *rada, *cislo;
        QDate datum;
    } headers[] = {{"SP", "0001", {2026, 3, 2}}, {"SP", "0002", {2026, 3, 1}}, {"SV", "0001", {2026, 3, 5}}};
    for (const auto& h : headers)
        Insert(u"SKLOPERH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"KdyUskutUP"_s},
               {QString::fromUtf8(h.rada), QString::fromUtf8(h.cislo), h.datum});
    // A1 is in the price list and Q9 is not, so the joined name is filled for one item and null
    // for the other. The other two operations get no items at all.
    for (const auto& [klic, polozka] : {std::pair{1, u"A1"_s}, std::pair{2, u"Q9"_s}})
        Insert(u"SKLOPERP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s},
               {u"SP"_s, u"0001"_s, klic, u"00001"_s, polozka});
    TFTable& sklOperH = m_sklad->taSklOperH;
    sklOperH.Active() ? sklOperH.Refresh() : sklOperH.Open();
    sklOperH.SetIndexName(u"ixDatum"_s);
    SeriesTree tree;
    // The window of the stock operations is asked for under this name; any other gets null. The
    // lookup of the fixture is replaced until TearDown.
    SetWindowNavigLookup(
        [&](const QString& window) -> const TNavigSelection* { return window == u"fmSklOper"_s ? &tree : nullptr; });
    struct Case {
        const char* Name;
        int Type;
        const char* Series;
        QStringList Expected;  // headers, or "header: items" for 3301
    };
    const Case cases[] = {
        {"3300 in the window's order",
         kSklOperByIndexType,
         "",
         {u"SP0002|Řada SP"_s, u"SP0001|Řada SP"_s, u"SV0001|Řada SV"_s}},
        {"3300 one series", kSklOperByIndexType, "SP", {u"SP0002|Řada SP"_s, u"SP0001|Řada SP"_s}},
        {"3301 with items", kSklOperWithItemsType, "", {u"SP0002:"_s, u"SP0001: 1 A1 Šroub, 2 Q9 -"_s, u"SV0001:"_s}},
        {"3301 one series", kSklOperWithItemsType, "SV", {u"SV0001:"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        tree.series = QString::fromUtf8(c.Series);
        TReportRec* report = Prepare(c.Type, skAll, "taSklOperH");
        if (!report)
            continue;
        QStringList rows;
        // As in the price list with movements, the main dataset is the detail and has to be opened
        // again for each header. A header without items still gives its line, "SP0002:", because
        // the walk goes over the master.
        if (c.Type == kSklOperWithItemsType) {
            ASSERT_EQ(report->Run().DetailLinks.size(), 1u);
            const TDetailLink link = report->Run().DetailLinks.front();
            ASSERT_EQ(link.Detail, report->Run().MainDataSet);
            for (link.Master->First(); !link.Master->Eof(); link.Master->Next()) {
                link.Detail->Close();
                for (const QString& f : {u"DoklSRada"_s, u"DoklSCislo"_s})
                    link.Detail->ParamByName(f).SetValue(link.Master->FieldByName(f)->Value());
                link.Detail->Open();
                QStringList items;
                for (link.Detail->First(); !link.Detail->Eof(); link.Detail->Next())
                    items << (link.Detail->FieldByName(u"Klic"_s)->AsString() + u" "_s +
                              link.Detail->FieldByName(u"PolozkaSkladu"_s)->AsString() + u" "_s +
                              (link.Detail->FieldByName(u"Nazev"_s)->IsNull()
                                   ? u"-"_s
                                   : link.Detail->FieldByName(u"Nazev"_s)->AsString()));
                rows << link.Master->FieldByName(u"DoklSRada"_s)->AsString() +
                            link.Master->FieldByName(u"DoklSCislo"_s)->AsString() + u":"_s +
                            (items.isEmpty() ? QString() : u" "_s + items.join(u", "_s));
            }
        } else {
            // Joins series and number and keeps the name, so "SP|0002|Řada SP" becomes
            // "SP0002|Řada SP".
            for (const QString& row : Rows(report, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Nazev"_s}))
                rows << row.section(u'|', 0, 0) + row.section(u'|', 1, 1) + u"|"_s + row.section(u'|', 2, 2);
        }
        EXPECT_EQ(rows.join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        EXPECT_EQ(report->Run().Description.endsWith(u"\r\nSklad "_s + QString::fromUtf8(c.Series) + u" "_s),
                  *c.Series != 0)
            << report->Run().Description.toStdString();
        report->EndPrepare();
    }
}

// A TEST_P runs only when its suite is instantiated. The instantiation covers the whole suite, so
// the tests defined below this line run on both engines as well.
PELORN_DATA_BOTH_ENGINES(InvoicingReports);

// The shipped printed invoice (2801 plain, 2802 with its posting lines, 2803
// with the serial numbers of its goods) over the fixture's three documents,
// one per page, written to PDF with its own template: the supplier, the
// partner, the items in Czech, the VAT recapitulation, the total and the
// memo texts above and below; the posting and serial-number bands only in
// their variants. The page count of the file is the engine's.
TEST_P(InvoicingReports, PrintedInvoiceToPdf)
{
    qr::test::Measurer();
    data::TBoFirma firma(nullptr);
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    firma.SetNazev(u"Stavby Říčany s.r.o."_s);
    firma.SetICO(u"12345678"_s);
    // The supplier printed on the invoice is taken from this global. It points to a local object,
    // so it is set back to null at the end of the test.
    data::SetCurrentFirma(&firma);

    const auto key = [](const char* cislo) {
        return db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"VF1"_s, QString::fromUtf8(cislo)});
    };
    // The two rates give 100 + 15 = 115 and 200 + 42 = 242, together 357; less the advance of 50
    // there remain the 307,00 expected in the printed text. Whoever changes one amount has to
    // change the others and the expected lines.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SVFH.DB"_s),
        {u"FirmaUlice"_s, u"FirmaICO"_s, u"FirmaDIC"_s, u"VarSym"_s, u"DatumSpl"_s, u"SazbaDPHs"_s, u"ZaklDPHs"_s,
         u"DPHs"_s, u"SazbaDPHz"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"Celkem"_s, u"Zalohy"_s, u"Mena"_s},
        {u"Dlouhá 5"_s, u"87654321"_s, u"CZ87654321"_s, u"2603"_s, QDate(2026, 3, 19), 15.0, 100.0, 15.0, 21.0, 200.0,
         42.0, 357.0, 50.0, u"Kč"_s},
        key("1")));
    // Fills in the printing columns of an item that Fixture has already inserted. An update of a
    // key that does not exist would change nothing, so VF1/2, which has no items yet, gets an
    // inserted one below.
    const auto item = [&](const char* cislo, int klic, const QString& text, double cena, double zaklad, double dph) {
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"SVFP.DB"_s),
            {u"Text"_s, u"Jednotka"_s, u"JednCena"_s, u"ZakladDPH"_s, u"CelkemDPH"_s},
            {text, u"ks"_s, cena, zaklad, dph},
            db::SqlBuilder::combine(key(cislo), u"and"_s, db::SqlBuilder::equals({u"Klic"_s}, {klic}))));
    };
    item("1", 1, u"Šroubovák křížový"_s, 200.0, 200.0, 42.0);
    item("1", 2, u"Baterie žluťoučká"_s, 100.0, 100.0, 15.0);
    Insert(u"SVFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s},
           {u"VF1"_s, u"2"_s, 1, u"Kabel měděný"_s, 3.0});
    // The journal entry has its own document ID/7 and refers to the invoice by DoklSRada and
    // DoklSCislo. The posting band has to follow that reference.
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"Text"_s, u"UcetMD"_s,
            u"UcetD"_s, u"Celkem"_s},
           {u"ID"_s, u"7"_s, 1, u"VF1"_s, u"1"_s, u"Tržba za zboží"_s, u"311000"_s, u"604000"_s, 300.0});
    // Tied to the invoice by agenda, series and number together. The next row differs from it in
    // the agenda only, apart from its key and the number itself.
    Insert(u"SVYRCIS.DB"_s,
           {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s, u"AgendaV"_s, u"DoklRadaV"_s, u"DoklCisloV"_s},
           {1, u"00001"_s, u"A1"_s, u"SN-ŘÍP-001"_s, u"VF"_s, u"VF1"_s, u"1"_s});
    // The same number of another agenda's document is not this invoice's.
    Insert(u"SVYRCIS.DB"_s,
           {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s, u"AgendaV"_s, u"DoklRadaV"_s, u"DoklCisloV"_s},
           {2, u"00001"_s, u"A1"_s, u"SN-CIZI-002"_s, u"PF"_s, u"VF1"_s, u"1"_s});

    // Texts that every variant has to print. Two spaces separate neighbouring cells of one line,
    // so the item line also proves that the values stand together in the right order.
    const QStringList common = {u"FAKTURA – DAŇOVÝ DOKLAD"_s,
                                u"č. F2603"_s,
                                u"Stavby Říčany s.r.o."_s,
                                u"Kupec a syn"_s,
                                u"Dlouhá 5"_s,
                                u"110 00 Praha"_s,
                                u"IČ: 87654321"_s,
                                u"Fakturujeme Vám"_s,
                                u"A1  Šroubovák křížový  1  ks  200,00  21  200,00  42,00"_s,
                                u"Baterie žluťoučká"_s,
                                u"Rekapitulace DPH"_s,
                                u"15 %  100,00  15,00  115,00"_s,
                                u"21 %  200,00  42,00  242,00"_s,
                                u"K úhradě:  307,00 Kč"_s,
                                u"Děkujeme za nákup"_s,
                                u"č. F2604"_s,
                                u"Kabel měděný"_s,
                                u"Strana 1"_s};
    const QString posting = u"Tržba za zboží  311000  604000  300,00"_s;
    struct Case {
        int Type;
        const char* File;
        QStringList Present, Absent;
    };
    // Each variant is checked both ways: its own band is there and the bands of the others are
    // not. This way a description that points to the wrong template is noticed.
    const Case cases[] = {
        {kIssuedInvoiceType,
         "00200OS@Faktura.txt",
         {},
         {u"Zaúčtování"_s, posting, u"Výrobní čísla"_s, u"SN-ŘÍP-001"_s}},
        {kIssuedInvoicePostingType,
         "00300OS@Faktura se zaúčtováním.txt",
         {u"Zaúčtování"_s, posting},
         {u"Výrobní čísla"_s, u"SN-ŘÍP-001"_s}},
        {kIssuedInvoiceSerialType,
         "00400OS@Faktura s výrobními čísly.txt",
         {u"Výrobní čísla"_s, u"A1  SN-ŘÍP-001"_s},
         {u"Zaúčtování"_s, posting, u"SN-CIZI-002"_s}},
    };
    QTemporaryDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        TReportRec* report = ShippedReport(u"Prodej/VydaneFaktury/"_s + QString::fromUtf8(c.File));
        ASSERT_NE(report, nullptr);
        // The number comes from the shipped description itself, so the file is shown to belong to
        // the routine the case is about.
        EXPECT_EQ(report->GetTypeNumber(), c.Type);
        TPrepareRequest rq;
        rq.SelectionKind = skAll;
        std::vector<qr::TQrPage> pages;
        const QString pdf = out.filePath(QString::number(c.Type) + u".pdf"_s);
        const QString text = qr::test::PrintToPdfText(*report, rq, pdf, &pages);
        // Looks for the mark of a failed template expression anywhere in the text, which finds
        // errors in bands that the expected strings do not cover.
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
        for (const QString& expected : common + c.Present)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString& unexpected : c.Absent)
            EXPECT_FALSE(text.contains(unexpected)) << unexpected.toStdString() << "\n" << text.toStdString();
        // Each of the three documents starts its own page.
        EXPECT_EQ(pages.size(), 3u);
        // The picture is compared for one variant and one engine only; the texts above cover the
        // rest. The check for an empty list is needed because the page count is verified with an
        // EXPECT, which does not stop the test.
        if (c.Type == kIssuedInvoicePostingType && GetParam() == data::test::Engine::Sqlite && !pages.empty())
            qr::test::ExpectPageLikeReference(pages.front(), QStringLiteral(PELORN_RENDER_REFERENCES "/faktura.png"));
        // Counts the pages of the written file independently of the engine: with three pages the
        // output has to contain "Pages:", spaces and 3.
        const QString info = qr::test::RunPdfTool(u"pdfinfo"_s, {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(pages.size())))) << info.toStdString();
    }
    // The company is local to the test and the hooks are global, so both are withdrawn before the
    // next test starts.
    data::SetCurrentFirma(nullptr);
    SetTemplateHooks({});
}

// The shipped address labels on their sheet of 24 (three columns of eight):
// after three blank labels the partner's address fills the fourth cell,
// the first of the second row, and nothing stands in the cells before it.
TEST_P(InvoicingReports, LabelSheetToPdf)
{
    qr::test::Measurer();
    LabelQuestions questions;
    // Three empty labels fill the first row of the sheet, so the address is expected in the fourth
    // cell.
    questions.answer = 3;
    SetReportQuestions(&questions);
    TReportRec* report = ShippedReport(u"Prodej/VydaneFaktury/VFStitky/00100OS@Štítky s adresou odběratele.txt"_s);
    ASSERT_NE(report, nullptr);
    TFTable& headers = m_sklad->taVydaneFaktH;
    // Puts the window on VF1/1, the one document that skCurrent prints.
    ASSERT_TRUE(headers.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"VF1"_s, u"1"_s}));
    TPrepareRequest rq;
    rq.SelectionKind = skCurrent;
    QTemporaryDir out;
    const QString pdf = out.filePath(u"stitky.pdf"_s);
    std::vector<qr::TQrPage> pages;
    const QString text = qr::test::PrintToPdfText(*report, rq, pdf, &pages);
    EXPECT_TRUE(text.contains(u"Kupec a syn"_s)) << text.toStdString();
    if (GetParam() == data::test::Engine::Sqlite && !pages.empty())
        qr::test::ExpectPageLikeReference(pages.front(), QStringLiteral(PELORN_RENDER_REFERENCES "/stitky.png"));
    EXPECT_TRUE(text.contains(u"110 00 Praha"_s)) << text.toStdString();

    // The words of the page with their boxes, in points.
    const QString boxes = qr::test::RunPdfTool(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    // Captures the left edge, the top edge and the text of a word; the right and bottom edges are
    // matched but not kept.
    static const QRegularExpression word(
        u"<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"_s);
    // Points in a millimetre: 72 to the inch of 25.4 mm, about 2.83. Dividing by it turns the
    // boxes into the units of the label sheet.
    const double mm = 72.0 / 25.4;
    int words = 0;
    for (const auto& m : word.globalMatch(boxes)) {
        ++words;
        const double x = m.captured(1).toDouble() / mm, y = m.captured(2).toDouble() / mm;
        SCOPED_TRACE(m.captured(3).toStdString());
        // The fourth cell: the first column (70 mm) of the second row (37 mm
        // below the 0.5 mm margin).
        EXPECT_LT(x, 70.0);
        // The second row runs from 37.5 mm to 74.5 mm below the top edge. The test applies to
        // every word on the page, so any text in the cells before, or in a later row, fails it.
        EXPECT_GT(y, 0.5 + 37.0);
        EXPECT_LT(y, 0.5 + 2 * 37.0);
    }
    // "Kupec a syn" and "110 00 Praha" make six words. The count also keeps the loop from passing
    // when the pattern finds nothing.
    EXPECT_GE(words, 6) << boxes.toStdString();
    SetReportQuestions(nullptr);
}

// The other shipped reports with hand-made templates, each printed to PDF
// over the fixture: the received document with and without its posting
// lines, the order, the inventory state headed by its date, the stock
// operations with their items (one without items too) and the labels of
// the price list, of the recipients and of the documents.
TEST_P(InvoicingReports, ShippedTemplatesToPdf)
{
    qr::test::Measurer();
    functions::RegisterProgramReportFunctions();
    qr::InstallTemplateHooks();
    LabelQuestions questions;
    // Registered for the whole test because some of the reports are label sheets and ask for the
    // number of empty labels; the answer is set anew for each case.
    SetReportQuestions(&questions);

    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SPFH.DB"_s), {u"FirmaNazev"_s, u"Celkem"_s}, {u"Stavebniny Dvořák"_s, 363.0},
        db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"PF1"_s, u"1"_s})));
    // The amounts agree with each other: 2 × 150 = 300, with 21 % tax of 63 it makes the 363 of
    // the header and of the posting.
    Insert(u"SPFP.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s,
            u"JednCena"_s, u"SazbaDPH"_s, u"ZakladDPH"_s, u"CelkemDPH"_s},
           {u"PF1"_s, u"1"_s, 1, u"C7"_s, u"Cement šedý"_s, 2.0, u"pytel"_s, 150.0, 21.0, 300.0, 63.0});
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"Text"_s, u"UcetMD"_s,
            u"UcetD"_s, u"Celkem"_s},
           {u"PD"_s, u"3"_s, 2, u"PF1"_s, u"1"_s, u"Nákup materiálu"_s, u"501000"_s, u"321000"_s, 363.0});
    // The total 181.5 is that of the single item below, 100 × 1.5 = 150 plus 31.5 of tax.
    Insert(u"SOBJH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Datum"_s, u"FirmaNazev"_s, u"Stav"_s, u"Vyhotovil"_s,
            u"Celkem"_s},
           {u"OV"_s, u"0001"_s, u"OV0001"_s, QDate(2026, 3, 2), u"Železářství Kovář"_s, u"N"_s, u"Novák"_s, 181.5});
    Insert(u"SOBJP.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s,
            u"JednCena"_s, u"SazbaDPH"_s, u"ZakladDPH"_s, u"CelkemDPH"_s},
           {u"OV"_s, u"0001"_s, 1, u"H5"_s, u"Hřebíky 50 mm"_s, 100.0, u"ks"_s, 1.5, 21.0, 150.0, 31.5});
    // Two operations, of which only the first gets an item further down. The second has to be
    // printed with its heading all the same.
    for (const auto& [cislo, text] :
         {std::pair{u"0001"_s, u"Příjem od dodavatele"_s}, std::pair{u"0002"_s, u"Bez položek"_s}})
        Insert(
            u"SKLOPERH.DB"_s,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"KdyUskutUP"_s, u"Sklad"_s, u"NazevSkladu"_s, u"Text"_s},
            {u"SP"_s, cislo, u"SP"_s + cislo, QDate(2026, 3, 2), u"00001"_s, u"Hlavní sklad"_s, text});
    Insert(u"SKLOPERP.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s,
            u"Jednotka"_s, u"JednCena"_s, u"Celkem"_s},
           {u"SP"_s, u"0001"_s, 1, u"00001"_s, u"A1"_s, u"Šroub vratový"_s, 10.0, u"ks"_s, 2.5, 25.0});
    StockMoves();
    // The rows and amounts above went directly to the database; the window tables are brought up
    // to date before the reports read them.
    for (TFTable* t : {&m_sklad->taPrijateFaktH, &m_sklad->taObjH, &m_sklad->taSklOperH, &m_sklad->taCenik})
        t->Active() ? t->Refresh() : t->Open();

    const QString posting = u"Nákup materiálu  501000  321000  363,00"_s;
    struct Case {
        const char* Path;
        QStringList Present, Absent;
        // Left invalid in most of the cases, which then have no period.
        QDate To = {};
        // The answer to the question of the label sheets; the other reports ignore it.
        int Blank = 0;  // labels left empty
    };
    // The inventory at 31 March prints 12 pieces at 115,00, which is 1 380,00, from the movements
    // of StockMoves. The price list with movements ends at 28 February: the three earlier dates
    // are printed and the receipt of 1 March is not.
    const Case cases[] = {
        {"Nakup/PrijateFaktury/00200OS@Přijatý doklad.txt",
         {u"PŘIJATÝ DOKLAD"_s, u"č. P2602"_s, u"Stavebniny Dvořák"_s, u"Fakturujeme Vám"_s,
          u"C7  Cement šedý  2  pytel  150,00  21  300,00  63,00"_s, u"Rekapitulace DPH"_s, u"K úhradě:  363,00"_s,
          u"Strana 1"_s},
         {u"Zaúčtování"_s, posting}},
        {"Nakup/PrijateFaktury/00300OS@Přijatý doklad se zaúčtováním.txt",
         {u"PŘIJATÝ DOKLAD"_s, u"Cement šedý"_s, u"Zaúčtování"_s, posting, u"Strana 1"_s},
         {}},
        {"Objednavky/00500OS@Objednávka.txt",
         {u"OBJEDNÁVKA"_s, u"č. OV0001"_s, u"Železářství Kovář"_s, u"Stav:  N"_s,
          u"H5  Hřebíky 50 mm  100  ks  1,50  21  150,00  31,50"_s, u"Celkem:  181,50"_s, u"Vyhotovil:  Novák"_s,
          u"Strana 1"_s},
         {u"Zaúčtování"_s, u"Výrobní čísla"_s}},
        {"Sklady/Pohyby/Inventury/00100OS@Inventurní stav podle položek.txt",
         {u"Inventurní stav"_s, u"Inventura k :31.3.2026"_s, u"Sklad  00001"_s, u"A1  Šroub  12  115,00  1 380,00"_s,
          u"B'2  Plech  -2"_s, u"Celkem za sklad  1 380,00"_s, u"Strana 1"_s},
         {},
         {2026, 3, 31}},
        {"Sklady/SkladoveOperace/00200OS@Skladové operace s položkami.txt",
         {u"Skladové operace s položkami"_s, u"SP0001  2.3.2026"_s, u"Sklad 00001 Hlavní sklad"_s,
          u"Příjem od dodavatele"_s, u"A1  Šroub vratový  10  ks  2,50  25,00"_s, u"SP0002"_s, u"Bez položek"_s,
          u"Strana 1"_s},
         {}},
        // The movements of each item up to the end of the period.
        {"Sklady/Cenik/00400OS@Ceník s pohyby podle data.txt",
         {u"Ceník s pohyby položek"_s, u"00001  A1  Šroub"_s, u"5.1.2026"_s, u"1.2.2026"_s, u"10.2.2026"_s,
          u"Strana 1"_s},
         {u"1.3.2026"_s},
         {2026, 2, 28}},
        {"Sklady/Cenik/00300OS@Štítky ceníku.txt", {u"Šroub"_s, u"Položka A1"_s, u"Plech"_s}, {}, {}, 2},
        {"Prodej/VydaneFaktury/VFStitky/00300OS@Štítky s adresou příjemce.txt",
         {u"Sklad Kupec"_s, u"602 00 Brno CZ"_s},
         {}},
        {"Prodej/VydaneFaktury/VFStitky/00200OS@Štítky dokladů.txt",
         {u"Kupec a syn"_s, u"Doklad F2603"_s, u"110 00 Praha"_s, u"Doklad F2604"_s},
         {}},
    };
    QTemporaryDir out;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        TReportRec* report = ShippedReport(QString::fromUtf8(c.Path));
        ASSERT_NE(report, nullptr);
        // Has to be set before printing, since the question is asked while the report is being
        // prepared.
        questions.answer = c.Blank;
        TPrepareRequest rq;
        rq.SelectionKind = skAll;
        rq.DateTo = c.To;
        // The end of the period counts only when the case gives a date; without this flag the
        // default date would be switched on or a given one ignored.
        rq.ToActive = c.To.isValid();
        // Prepares and prints in one call, so there is no BeginPrepare here. The counter gives
        // each report a file of its own, r1.pdf, r2.pdf and so on.
        const QString text = qr::test::PrintToPdfText(*report, rq, out.filePath(u"r%1.pdf"_s.arg(++n)));
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
        for (const QString& expected : c.Present)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString& unexpected : c.Absent)
            EXPECT_FALSE(text.contains(unexpected)) << unexpected.toStdString() << "\n" << text.toStdString();
    }
    SetReportQuestions(nullptr);
    SetTemplateHooks({});
}
