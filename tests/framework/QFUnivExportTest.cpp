/*
 * Exports a small table as text, HTML and XML and checks the bytes, then drives the export dialog
 * over the same table. The fixture fills two records for each test and leaves the cursor on the
 * second. Format tests call ExportDataSet through Run and need no window, while RunUniversalExport
 * blocks in the dialog and is answered by a WhenModal callback registered beforehand. The folder
 * proposed for the file depends on a process-wide source function and on environment variables, so
 * the test that changes them puts them back.
 */
#include "framework/QFUnivExport.h"

#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FStrUtils.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

using dataset::TFieldType;

class UniversalExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        t.AddFieldDef(QStringLiteral("Nazev"), TFieldType::ftString, 30);
        t.AddFieldDef(QStringLiteral("Castka"), TFieldType::ftCurrency);
        t.AddFieldDef(QStringLiteral("Datum"), TFieldType::ftDate);
        t.AddFieldDef(QStringLiteral("Platce"), TFieldType::ftBoolean);
        t.AddFieldDef(QStringLiteral("Pocet"), TFieldType::ftInteger);
        t.Open();
        // The values are chosen for their edge cases: a separator and quotes inside a text, an
        // amount with two groups of thousands, a negative amount below one, a zero, and markup
        // characters in the second record.
        Add(QStringLiteral("Žofie; \"Ž\""), 1234567.5, QDate(2008, 3, 5), true, 0);
        Add(QStringLiteral("B<&>"), -0.25, QDate(2007, 12, 24), false, 12000);
        // Leaves the second record current. The export has to walk through the whole table, so a
        // test can then see whether the position was restored.
        t.First();
        t.Next();
    }
    void Add(const QString& nazev, double castka, QDate datum, bool platce, int pocet)
    {
        t.Append();
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(nazev);
        t.FieldByName(QStringLiteral("Castka"))->SetAsFloat(castka);
        t.FieldByName(QStringLiteral("Datum"))->SetAsDate(datum);
        t.FieldByName(QStringLiteral("Platce"))->SetAsBoolean(platce);
        t.FieldByName(QStringLiteral("Pocet"))->SetAsInteger(pocet);
        t.Post();
    }
    // The count is checked with EXPECT, because an ASSERT cannot be used in a function that
    // returns a value.
    QByteArray Run(const TExportOptions& options, int expected = 2)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_EQ(ExportDataSet(t, options, buffer), expected);
        return buffer.data();
    }
    dataset::TMemTable t;
};

TEST_F(UniversalExport, TextUsesTheCzechFormatsQuotesAndTheWindowsCodePage)
{
    TExportOptions options;
    options.TitleRow = true;
    // Thousands of a currency amount are parted by a no-break space, so 1234567.5 is written 1 234
    // 567,50. The integer 12000 gets no separator.
    const QString nb = QString(QChar(0x00A0));
    // A text holding the separator or a quote is put in quotes, and its inner quotes are doubled.
    const QString expected = QStringLiteral("Nazev;Castka;Datum;Platce;Pocet\r\n") +
                             QStringLiteral("\"Žofie; \"\"Ž\"\"\";1") + nb + QStringLiteral("234") + nb +
                             QStringLiteral("567,50;5.3.2008;PRAVDA;0\r\n") +
                             QStringLiteral("B<&>;-0,25;24.12.2007;NEPRAVDA;12000\r\n");
    EXPECT_EQ(Run(options), EncodeWindows1250(expected));
    // The record the user was on stays current.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Pocet"))->AsInteger(), 12000);
    options.Windows1250 = false;
    options.TitleRow = false;
    options.Separator = QStringLiteral("\t");
    EXPECT_EQ(QString::fromUtf8(Run(options)).section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("\"Žofie; \"\"Ž\"\"\"\t1") + nb + QStringLiteral("234") + nb +
                  QStringLiteral("567,50\t5.3.2008\tPRAVDA\t0"));
}

TEST_F(UniversalExport, HtmlAndXmlEscapeTheValues)
{
    TExportOptions options;
    options.Format = TExportFormat::Html;
    const QString html = QString::fromUtf8(Run(options));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>B&lt;&amp;&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<th>Castka</th>")));
    options.Format = TExportFormat::Xml;
    const QString xml = QString::fromUtf8(Run(options));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Nazev>B&lt;&amp;&gt;</Nazev>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Datum>24.12.2007</Datum>")));
    // The closing tag has a slash after the bracket and is not counted, so this is the number of
    // records.
    EXPECT_EQ(xml.count(QStringLiteral("<zaznam>")), 2);
}

TEST_F(UniversalExport, DialogWritesTheFileAndReportsTheCount)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vystup.txt"));
    TAnsweringBoxes boxes(IDOK);
    // RunUniversalExport returns only after the dialog has closed. Here a successful export closes
    // it, so the callback does not press Storno.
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
    // Two line ends for two records: the dialog as it opens writes no title row.
    EXPECT_EQ(f.readAll().count("\r\n"), 2);

    // A folder that does not exist: the error, and the dialog stays.
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfmUnivExport*>(w);
        ASSERT_NE(d, nullptr);
        d->edFile->setText(dir.filePath(QStringLiteral("neni/vystup.txt")));
        d->btExport->click();
        EXPECT_TRUE(d->isVisible());
        // After the failed export the dialog is still open, and this click lets RunUniversalExport
        // return.
        d->btStorno->click();
    });
    // Closing without an export gives -1, which cannot be mistaken for a count of records.
    EXPECT_EQ(RunUniversalExport(t, nullptr), -1);
    EXPECT_TRUE(boxes.Texts.last().startsWith(QStringLiteral("Soubor ")));
}

// Sets an environment variable for the life of the object.
class Environment {
public:
    // The old state is read in the initializers, before the body overwrites it. m_had is needed
    // because qgetenv alone cannot tell an unset variable from an empty one.
    Environment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~Environment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The file is proposed in a folder that exists: the main window's export
// folder when the program gave one, otherwise (the program's export folder
// or) the user's documents folder, and the home folder when the user has
// none; the dialog creates none of them.
TEST_F(UniversalExport, TheFileIsProposedInAnExistingExportFolder)
{
    QTemporaryDir exports;
    QTemporaryDir home;
    // Declared after the temporary folders, so the variables are restored before the folders are
    // removed.
    const Environment homeOfTheUser("HOME", QFile::encodeName(home.path()));
    // Qt reads the user's folder settings from user-dirs.dirs under this folder. It does not exist
    // here, so the documents folder falls back to Documents in the home folder.
    const Environment noUserDirs("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    struct TCase {
        QString Source;
        QString Folder;
    };
    // An existing export folder is used as it is. A missing one and no source at all both lead to
    // the home folder, since there is no Documents folder yet.
    for (const TCase& c : {TCase{exports.path(), exports.path()},
                           TCase{exports.filePath(QStringLiteral("neni")), QDir(home.path()).absolutePath()},
                           TCase{QString(), QDir(home.path()).absolutePath()}}) {
        SCOPED_TRACE(c.Source.toStdString());
        const QString source = c.Source;
        // A null string stands for a program that gave no source, which is an empty function and
        // not one returning an empty string.
        SetExportFolderSource(source.isNull() ? std::function<QString()>() : [source] { return source; });
        TfmUnivExport dialog(t);
        const QFileInfo proposed(dialog.edFile->text());
        EXPECT_EQ(proposed.fileName(), QStringLiteral("Export.TXT"));
        EXPECT_EQ(QDir(proposed.absolutePath()).absolutePath(), c.Folder);
    }
    // The source is shared by the whole process: cleared here, it affects neither the documents
    // check below nor later tests.
    SetExportFolderSource({});
    EXPECT_FALSE(QFileInfo::exists(exports.filePath(QStringLiteral("neni"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Documents"))));

    // With a documents folder of the user, that one.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    TfmUnivExport dialog(t);
    EXPECT_EQ(QFileInfo(dialog.edFile->text()).absolutePath(),
              QDir(home.filePath(QStringLiteral("Documents"))).absolutePath());
}

// Every caption with a mnemonic belongs to a field: the mnemonic works and
// no ampersand is shown.
TEST_F(UniversalExport, EveryLabelWithAMnemonicHasItsField)
{
    TfmUnivExport dialog(t);
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    bool file = false;
    for (const QLabel* label : labels) {
        if (!label->text().contains(QLatin1Char('&')))
            continue;
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        // Remembers whether the file label was among those checked, so the test cannot pass just
        // because no caption had an ampersand.
        file = file || (label->text() == QStringLiteral("&Soubor:") && label->buddy() == dialog.edFile);
    }
    EXPECT_TRUE(file) << "the file name's label leads to the file name";
}

}  // namespace
}  // namespace pelorn::shell::test
