/*
 * Checks what direct printing sends to the output: which report, on which printer, in how many
 * copies and with which records. RecordingOutput takes the place of the real output and Settings
 * supplies the printers; the fixture registers both, adds four records and builds the report tree.
 * A test writes a description file, which reloads the tree, calls a print function and compares
 * the recorded lists. Refusals are checked by the returned false and, where a message is shown, by
 * its text in m_boxes.
 */
#include "reports/data/QRepPrint.h"

#include "platform/dataset/TField.h"
#include "reports/data/QRepTypes.h"
#include "tests/reports/data/ReportsTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace pelorn::reports::test {
namespace {

using data::test::WriteFile;

// Records what reaches the output: the call, the report, the printer, the
// copies, and the rows of the main dataset at that moment.
class RecordingOutput : public TReportOutput {
public:
    // An empty printer leaves two blanks in the recorded call, as in "preview Kontrola  0".
    void Preview(TReportRec& report) override { Record(QStringLiteral("preview"), report, QString(), 0); }
    void Print(TReportRec& report, const QString& printer, int copies) override
    {
        Record(QStringLiteral("print"), report, printer, copies);
    }
    void WritePdf(TReportRec& report, const QString& fileName) override
    {
        // The file name takes the printer's place in the recorded call.
        Record(QStringLiteral("pdf"), report, fileName, 0);
    }
    // The grid report gets its dataset as an argument, so the rows are read from there and not
    // from the run of the report. The unnamed text is not recorded.
    void GridReport(TReportRec& gridReport, dataset::TDataSet& dataSet, const QString& title, const QString&,
                    bool preview, const QString& printer) override
    {
        calls << QStringLiteral("grid %1 %2 %3")
                     .arg(preview ? QStringLiteral("preview") : QStringLiteral("print"), title, printer);
        descriptions << gridReport.Run().Description;
        rows << ReportDataTest::ColumnOf(dataSet, QStringLiteral("ID")).join(u',');
    }

    // Each output call adds one entry to each list, so equal positions belong together until a
    // test clears one of them.
    QStringList calls, descriptions, rows;

private:
    // Reads the rows during the call, because the selection in force for printing may be undone
    // once the output returns. A run without a main dataset adds an empty text, which keeps the
    // lists in step.
    void Record(const QString& what, TReportRec& report, const QString& printer, int copies)
    {
        calls << QStringLiteral("%1 %2 %3 %4").arg(what, report.Title(), printer).arg(copies);
        descriptions << report.Run().Description;
        dataset::TDataSet* main = report.Run().MainDataSet;
        rows << (main ? ReportDataTest::ColumnOf(*main, QStringLiteral("ID")).join(u',') : QString());
    }
};

// Fixed printer settings: Kancelář is the current printer, and Sklad is the one that cannot print
// copies itself.
class Settings : public TPrintSettingsSource {
public:
    QString CurrentPrinter() const override { return QStringLiteral("Kancelář"); }
    TPrinterSettings LoadPrinterSettings(const QString& printer) const override
    {
        TPrinterSettings s;
        s.PrintsCopies = printer != QStringLiteral("Sklad");
        return s;
    }
    // Both ends are active and span the year 2008, so the records of March 2008 made in SetUp fall
    // inside.
    void ReadPrintRange(bool& fromActive, QDate& from, bool& toActive, QDate& to) const override
    {
        fromActive = toActive = true;
        from = QDate(2008, 1, 1);
        to = QDate(2008, 12, 31);
    }
};

// Fixture for printing with a recorded output. The records 1 to 4 have the amounts 10 to 40; the
// odd ones belong to series FA and the even ones to PO.
class PrintWithoutManager : public ReportDataTest {
protected:
    void SetUp() override
    {
        ReportDataTest::SetUp();
        // The base class may have skipped or failed, and its return does not end this method.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterFrameworkReportTypes();
        SetReportOutput(&m_output);
        SetPrintSettingsSource(&m_settings);
        for (int i = 1; i <= 4; ++i)
            AddDoklad(i, i % 2 ? QStringLiteral("FA") : QStringLiteral("PO"), i, QDate(2008, 3, i), 10.0 * i);
        BuildReportGroupTree();
    }
    void TearDown() override
    {
        // Output and settings are members registered by address, so they are withdrawn before the
        // fixture is destroyed.
        SetReportOutput(nullptr);
        SetPrintSettingsSource(nullptr);
        ReportDataTest::TearDown();
    }
    // A report of the standard tree's group "Pokladna" of the reports root.
    void Write(const QString& group, const QString& name, const QByteArray& content)
    {
        // The group is a path below the reports root, while the print functions take just the
        // group's key. Without the reload the tree would not know the new file.
        WriteFile(QDir(m_reports.path()).filePath(group + QLatin1Char('/') + name), content);
        ReportRoot()->Reload(TReportCompany::Of(QLatin1Char('J')));
    }

    RecordingOutput m_output;
    Settings m_settings;
};

// A type-3 description over taDoklady with more keys of [Nastaveni].
QByteArray Seznam(const QByteArray& settings = {})
{
    // The extra keys are put before [Data1] so that they belong to [Nastaveni]. Each must end with
    // a line break, or the section header would run into the last key.
    return "[Nastaveni]\nTyp=3\nZdrojOznacenychZaznamu=taDoklady\n" + settings +
           "[Data1]\nZdroj=Datamodul\nTabulky=taDoklady\n";
}

TEST_P(PrintWithoutManager, DefaultReportOfAGroupOrOfItsSubgroup)
{
    Write(QStringLiteral("Ucetnictvi/Pokladna"), QStringLiteral("00010OS@Seznam.txt"), Seznam());
    // Asking for a default report is silent; trying to print one that is missing shows the
    // message, so exactly one text is expected.
    EXPECT_FALSE(GroupHasDefaultReport(QStringLiteral("Pokladna")));
    EXPECT_FALSE(PrintGroupDefaultReport(QStringLiteral("Pokladna"), true));
    EXPECT_EQ(m_boxes.texts,
              QStringList{QStringLiteral("Základní sestava není definována.\nZákladní sestavu určíte ve "
                                         "Správci sestav (Ctrl+P) pomocí kontextového menu \nv okénku se "
                                         "seznamem sestav.")});
    // The default of the subgroup "Kontroly" serves the group.
    Write(QStringLiteral("Ucetnictvi/Pokladna/Kontroly"), QStringLiteral("00020OS@2@Kontrola.txt"), Seznam());
    EXPECT_TRUE(GroupHasDefaultReport(QStringLiteral("Pokladna")));
    EXPECT_TRUE(PrintGroupDefaultReport(QStringLiteral("Pokladna"), true));
    EXPECT_EQ(m_output.calls, QStringList{QStringLiteral("preview Kontrola  0")});
    EXPECT_EQ(m_output.rows, QStringList{QStringLiteral("1,2,3,4")});
    // An unknown file name is refused with a message that quotes it, and nothing is sent to the
    // output.
    EXPECT_FALSE(PrintReportDirect(QStringLiteral("00099OS@Není.txt"), QStringLiteral("Pokladna"), true));
    EXPECT_EQ(m_boxes.texts.last(), QStringLiteral("Sestava :00099OS@Není.txt nebyla nalezena"));
}

TEST_P(PrintWithoutManager, CopiesOnTheReportsOwnPrinter)
{
    // Sklad is named as the report's own printer and the default printer is switched off. As Sklad
    // does not make copies itself, three copies become three calls of one copy each.
    Write(QStringLiteral("Ucetnictvi/Pokladna"), QStringLiteral("00010OS@Seznam.txt"),
          Seznam("Kopii=3\nPouzitVychoziTiskarnu=0\nTiskarna=Sklad\n"));
    ASSERT_TRUE(PrintReportDirect(QStringLiteral("00010OS@Seznam.txt"), QStringLiteral("Pokladna"), false));
    EXPECT_EQ(m_output.calls,
              (QStringList{QStringLiteral("print Seznam Sklad 1"), QStringLiteral("print Seznam Sklad 1"),
                           QStringLiteral("print Seznam Sklad 1")}));
    // Leaves only the calls of the second report to be compared.
    m_output.calls.clear();
    // A printer that prints copies itself gets one call.
    Write(QStringLiteral("Ucetnictvi/Pokladna"), QStringLiteral("00020OS@Dva.txt"), Seznam("Kopii=2\n"));
    ASSERT_TRUE(PrintReportDirect(QStringLiteral("00020OS@Dva.txt"), QStringLiteral("Pokladna"), false));
    EXPECT_EQ(m_output.calls, QStringList{QStringLiteral("print Dva Kancelář 2")});
}

TEST_P(PrintWithoutManager, RecordSelectionOfDirectPrinting)
{
    // RozsahTisku=1 limits the print to the current record, here the one with ID 3; the second
    // report has no such key and takes the marked or filtered rows.
    Write(QStringLiteral("Ucetnictvi/Pokladna"), QStringLiteral("00010OS@Jeden.txt"), Seznam("RozsahTisku=1\n"));
    Write(QStringLiteral("Ucetnictvi/Pokladna"), QStringLiteral("00020OS@Vse.txt"), Seznam());
    m_doklady->Locate(QStringLiteral("ID"), 3);
    ASSERT_TRUE(PrintReportDirect(QStringLiteral("00010OS@Jeden.txt"), QStringLiteral("Pokladna"), true));
    EXPECT_EQ(m_output.rows.last(), QStringLiteral("3"));
    EXPECT_EQ(m_output.descriptions.last(), QStringLiteral("Aktuální záznam"));

    // Marked rows win over the table's filter.
    m_doklady->SetFilter(QStringLiteral("Rada = 'FA'"));
    m_doklady->SetFiltered(true);
    ASSERT_TRUE(m_doklady->Locate(QStringLiteral("ID"), 3));
    // Marks the row the table stands on, so Locate has to come first.
    m_doklady->MarkedRows().SetMarked(true);
    ASSERT_TRUE(PrintReportDirect(QStringLiteral("00020OS@Vse.txt"), QStringLiteral("Pokladna"), true));
    EXPECT_EQ(m_output.rows.last(), QStringLiteral("3"));
    EXPECT_EQ(m_output.descriptions.last(), QStringLiteral("Označené záznamy"));
    m_doklady->MarkedRows().Clear();
    ASSERT_TRUE(PrintReportDirect(QStringLiteral("00020OS@Vse.txt"), QStringLiteral("Pokladna"), true));
    EXPECT_EQ(m_output.rows.last(), QStringLiteral("1,3"));
    EXPECT_EQ(m_doklady->Filter(), QStringLiteral("Rada = 'FA'"));
}

TEST_P(PrintWithoutManager, AReportStillPreparingIsNotRunAgain)
{
    Write(QStringLiteral("Ucetnictvi/Pokladna"), QStringLiteral("00010OS@Seznam.txt"), Seznam());
    TReportRec* r =
        ReportRoot()->FindGroup(QStringLiteral("Pokladna"))->FindReport(QStringLiteral("00010OS@Seznam.txt"));
    ASSERT_NE(r, nullptr);
    // Holds the report in preparation, as a run still in progress would. The print is then refused
    // with a message and sends nothing, and it works again after EndPrepare.
    r->BeginPrepare();
    EXPECT_FALSE(PrintReportDirect(QStringLiteral("00010OS@Seznam.txt"), QStringLiteral("Pokladna"), true));
    EXPECT_EQ(m_boxes.texts, QStringList{QStringLiteral("Příprava sestavy Seznam právě probíhá, prosím vyčkejte.")});
    EXPECT_TRUE(m_output.calls.isEmpty());
    r->EndPrepare();
    EXPECT_TRUE(PrintReportDirect(QStringLiteral("00010OS@Seznam.txt"), QStringLiteral("Pokladna"), true));
}

// A report its caller fills goes to the preview or once to the current
// printer with what the fill left in the run, and its run ends; a fill that
// answers false sends nothing, and a report under preparation is not run.
TEST_P(PrintWithoutManager, AFilledReportGoesOutWithItsOwnRun)
{
    // A report outside the tree; its title Vlastni is the file name without the extension.
    TReportRec report(QStringLiteral("Vlastni.QR2"), nullptr);
    // Makes a fill function that writes the description into the run and returns the given answer.
    // Both values are captured by copy, as the inner function outlives this call.
    const auto fill = [](const QString& description, bool answer) {
        return [description, answer](TReportRec& r) {
            r.Run().Description = description;
            return answer;
        };
    };
    EXPECT_TRUE(RunFilledReport(report, true, fill(QStringLiteral("náhled"), true)));
    EXPECT_TRUE(RunFilledReport(report, false, fill(QStringLiteral("tisk"), true)));
    EXPECT_FALSE(RunFilledReport(report, false, fill(QStringLiteral("nic"), false)));
    EXPECT_EQ(m_output.calls,
              (QStringList{QStringLiteral("preview Vlastni  0"), QStringLiteral("print Vlastni Kancelář 1")}));
    EXPECT_EQ(m_output.descriptions, (QStringList{QStringLiteral("náhled"), QStringLiteral("tisk")}));
    // The run has ended even though the last fill answered false, so the report can be used again.
    EXPECT_FALSE(report.Preparing());
    report.BeginPrepare();
    EXPECT_FALSE(RunFilledReport(report, true, fill(QStringLiteral("znovu"), true)));
    report.EndPrepare();
    EXPECT_EQ(m_output.calls.size(), 2);
}

TEST_P(PrintWithoutManager, GridReportOfMarkedRowsLeavesTheTableAsItWas)
{
    // The filter leaves 2, 3 and 4, of which 2 and 4 are marked. The table then stands on the
    // unmarked 3, so a position left on a printed row would show, and the filter option is set so
    // that its loss would show too.
    m_doklady->SetFilter(QStringLiteral("Castka > 10"));
    m_doklady->SetFilterOptions(dataset::foCaseInsensitive);
    m_doklady->SetFiltered(true);
    ASSERT_TRUE(m_doklady->Locate(QStringLiteral("ID"), 2));
    m_doklady->MarkedRows().SetMarked(true);
    ASSERT_TRUE(m_doklady->Locate(QStringLiteral("ID"), 4));
    m_doklady->MarkedRows().SetMarked(true);
    ASSERT_TRUE(m_doklady->Locate(QStringLiteral("ID"), 3));

    ASSERT_TRUE(PrintGridAutoReport(*m_doklady, QStringLiteral("Doklady"), QStringLiteral("nic"), false));
    EXPECT_EQ(m_output.calls, QStringList{QStringLiteral("grid print Doklady Kancelář")});
    EXPECT_EQ(m_output.rows, QStringList{QStringLiteral("2,4")});
    EXPECT_EQ(m_output.descriptions, QStringList{QStringLiteral("Označené záznamy")});
    // Printing marked rows must put back the filter, its options and state and the current row,
    // and leave the controls enabled, since the same table may be shown in a window.
    EXPECT_EQ(m_doklady->Filter(), QStringLiteral("Castka > 10"));
    EXPECT_EQ(m_doklady->FilterOptions(), unsigned(dataset::foCaseInsensitive));
    EXPECT_TRUE(m_doklady->Filtered());
    EXPECT_EQ(m_doklady->FieldByName(QStringLiteral("ID"))->AsString(), QStringLiteral("3"));
    EXPECT_FALSE(m_doklady->ControlsDisabled());
    EXPECT_FALSE(GridReportRec()->Preparing());
}

PELORN_DATA_BOTH_ENGINES(PrintWithoutManager);

}  // namespace
}  // namespace pelorn::reports::test
