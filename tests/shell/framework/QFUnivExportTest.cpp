/*
 * Checks the export of a dataset twice over: directly, by having ExportDataSet write into a memory
 * buffer, and through the modal dialog that RunUniversalExport opens. The fixture fills a memory
 * table with two records whose values are awkward for one format or another, and the tests compare
 * the bytes, tags or files that come out. The table is shared by both runs within a test, so an
 * export must leave it fit for the next one.
 */
#include "shell/framework/QFUnivExport.h"

#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FStrUtils.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

using dataset::TFieldType;

class UniversalExport : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        t.AddFieldDef(QStringLiteral("Nazev"), TFieldType::ftString, 30);
        t.AddFieldDef(QStringLiteral("Castka"), TFieldType::ftCurrency);
        t.AddFieldDef(QStringLiteral("Datum"), TFieldType::ftDate);
        t.AddFieldDef(QStringLiteral("Platce"), TFieldType::ftBoolean);
        t.AddFieldDef(QStringLiteral("Pocet"), TFieldType::ftInteger);
        t.Open();
        // The name holds the separator and quotes, so the text export has to quote it; the zero
        // count must come out as 0, not as an empty value.
        Add(QStringLiteral("Žofie; \"Ž\""), 1234567.5, QDate(2008, 3, 5), true, 0);
        Add(QStringLiteral("B<&>"), -0.25, QDate(2007, 12, 24), false, 12000);
        // Leaves the cursor on the second record: an export that began at the current record would
        // return 1 instead of 2.
        t.First();
        t.Next();
    }
    void Add(const QString& nazev, double castka, QDate datum, bool platce, int pocet) {
        t.Append();
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(nazev);
        t.FieldByName(QStringLiteral("Castka"))->SetAsFloat(castka);
        t.FieldByName(QStringLiteral("Datum"))->SetAsDate(datum);
        t.FieldByName(QStringLiteral("Platce"))->SetAsBoolean(platce);
        t.FieldByName(QStringLiteral("Pocet"))->SetAsInteger(pocet);
        t.Post();
    }
    QByteArray Run(const TExportOptions& options, int expected = 2) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_EQ(ExportDataSet(t, options, buffer), expected);
        return buffer.data();
    }
    dataset::TMemTable t;
};

TEST_F(UniversalExport, TextUsesTheCzechFormatsQuotesAndTheWindowsCodePage) {
    TExportOptions options;
    options.TitleRow = true;
    // The no-break space groups the thousands, so 1234567.5 is expected as 1 234 567,50 with this
    // character in both gaps.
    const QString nb = QString(QChar(0x00A0));
    const QString expected = QStringLiteral("Nazev;Castka;Datum;Platce;Pocet\r\n") +
                             QStringLiteral("\"Žofie; \"\"Ž\"\"\";1") + nb + QStringLiteral("234") + nb +
                             QStringLiteral("567,50;5.3.2008;True;0\r\n") +
                             QStringLiteral("B<&>;-0,25;24.12.2007;False;12000\r\n");
    // Only TitleRow has been set, so this also pins the defaults: text format, semicolon and
    // Windows-1250.
    EXPECT_EQ(Run(options), EncodeWindows1250(expected));
    // The record the user was on stays current.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Pocet"))->AsInteger(), 12000);
    options.Windows1250 = false;
    options.TitleRow = false;
    options.Separator = QStringLiteral("\t");
    // Without a title row the first line is the first record. Its name stays quoted although the
    // semicolon no longer separates the fields.
    EXPECT_EQ(QString::fromUtf8(Run(options)).section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("\"Žofie; \"\"Ž\"\"\"\t1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,50\t5.3.2008\tTrue\t0"));
}

TEST_F(UniversalExport, HtmlAndXmlEscapeTheValues) {
    TExportOptions options;
    options.Format = TExportFormat::Html;
    const QString html = QString::fromUtf8(Run(options));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>B&lt;&amp;&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<th>Castka</th>")));
    options.Format = TExportFormat::Xml;
    const QString xml = QString::fromUtf8(Run(options));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Nazev>B&lt;&amp;&gt;</Nazev>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Datum>24.12.2007</Datum>")));
    EXPECT_EQ(xml.count(QStringLiteral("<zaznam>")), 2);
}

TEST_F(UniversalExport, DialogWritesTheFileAndReportsTheCount) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vystup.txt"));
    TAnsweringBoxes boxes(IDOK);
    // Registered before the call below, which does not return until the dialog closes.
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfmUnivExport*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Export datového zdroje"));
        d->edFile->setText(file);
        d->btExport->click();
    });
    EXPECT_EQ(RunUniversalExport(t, nullptr), 2);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Exportováno záznamů: 2")});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line end per record: a title row would make it three.
    EXPECT_EQ(f.readAll().count("\r\n"), 2);

    // A folder that does not exist: the error, and the dialog stays.
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfmUnivExport*>(w);
        ASSERT_NE(d, nullptr);
        d->edFile->setText(dir.filePath(QStringLiteral("neni/vystup.txt")));
        d->btExport->click();
        EXPECT_TRUE(d->isVisible());
        // The failed export leaves the dialog open, so only this click lets RunUniversalExport
        // return, with -1 for no export.
        d->btStorno->click();
    });
    EXPECT_EQ(RunUniversalExport(t, nullptr), -1);
    // The texts of both runs accumulate in boxes; the first is still the count reported above.
    EXPECT_TRUE(boxes.Texts.last().startsWith(QStringLiteral("Soubor ")));
}

}  // namespace
}  // namespace pelorn::shell::test
