// The CSV wizards on the offscreen platform, over an in-memory table.
#include "exchange/forms/QFExportCSVPruv.h"
#include "exchange/forms/QFImportCSVPruv.h"

#include "exchange/csv/QCsvValues.h"
#include "exchange/forms/QCsvCommands.h"
#include "framework/QFUnivExport.h"

#include "data/QDbFirma.h"
#include "exchange/csv/QCsvSettings.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "framework/FrameworkTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::exchange::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

class CsvWizards : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made.
        shell::test::EnsureApp();
        m_table.AddFieldDef(u"Firma"_s, TFieldType::ftString, 10);
        m_table.AddFieldDef(u"Nazev"_s, TFieldType::ftString, 40);
        m_table.AddFieldDef(u"Splatnost"_s, TFieldType::ftInteger);
        m_table.AddFieldDef(u"UID"_s, TFieldType::ftInteger);
        m_table.AddFieldDef(u"Zmeneno"_s, TFieldType::ftDateTime);
        m_table.Open();
        // The labels differ from the field names on purpose: the wizards match and show labels, so
        // the column Kód belongs to the field Firma. Splatnost gets no label and appears under its
        // name.
        m_table.FieldByName(u"Firma"_s)->SetDisplayLabel(u"Kód"_s);
        m_table.FieldByName(u"Nazev"_s)->SetDisplayLabel(u"Název"_s);
        // The name shows in the export's title and selects the ini section in which the wizards
        // keep their settings for this table.
        m_table.SetName(u"taAdresy"_s);
    }
    // Each call overwrites the same file, which is closed when f goes out of scope. The open is
    // checked with EXPECT, as ASSERT cannot be used in a function that returns a value.
    QString Write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(u"adresar.csv"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The wizard is set up but not run as a dialog, so a test can work its controls directly. It
    // uses the fixture's table and must be destroyed before it.
    std::unique_ptr<TfmImportCSVPruv> Import(const QByteArray& bytes)
    {
        auto wizard = std::make_unique<TfmImportCSVPruv>(Write(bytes), nullptr, m_table, TImportCsvOptions{});
        wizard->Setup();
        return wizard;
    }
    // With PELORN_SCREENSHOTS set the window is shown and kept as a picture.
    static void Shoot(QWidget& window, const char* name)
    {
        const QString dir = qEnvironmentVariable("PELORN_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        window.show();
        shell::test::Flush();
        window.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + u".png"_s));
    }
    QTemporaryDir m_dir;
    dataset::TMemTable m_table;
};

TEST_F(CsvWizards, HeaderOnlyAndEmptyFilesLeaveOkDisabled)
{
    auto header = Import("Kód;Název\r\n");
    // The header alone fills the list of columns, but without a data line there is nothing to
    // import.
    EXPECT_EQ(header->lbUdaje->topLevelItemCount(), 2);
    EXPECT_FALSE(header->bibDalsi->isEnabled());
    for (QPushButton* b : {header->btFirst, header->btPrior, header->btNext, header->btLast})
        EXPECT_FALSE(b->isEnabled());
    auto empty = Import("");
    EXPECT_EQ(empty->lbUdaje->topLevelItemCount(), 0);
    EXPECT_FALSE(empty->bibDalsi->isEnabled());
    EXPECT_EQ(empty->windowTitle(), u"Import souboru "_s + m_dir.filePath(u"adresar.csv"_s));
}

TEST_F(CsvWizards, MapsByExactLabelAndNeverToSystemFields)
{
    // Only the first and fourth columns find a target. The second differs from the label in case,
    // the third has a blank at its end, and the last two name system fields.
    auto wizard = Import("Kód;název;Název ;Název;UID;Zmeneno\r\nA;b;c;d;7;1.1.2000\r\nB;e;f;g;8;\r\n");
    ASSERT_EQ(wizard->Pairs.size(), 6u);
    EXPECT_EQ(wizard->Pairs[0].Field, m_table.FieldByName(u"Firma"_s));
    EXPECT_EQ(wizard->Pairs[1].Field, nullptr);
    EXPECT_EQ(wizard->Pairs[2].Field, nullptr);
    EXPECT_EQ(wizard->Pairs[3].Field, m_table.FieldByName(u"Nazev"_s));
    EXPECT_EQ(wizard->Pairs[4].Field, nullptr);
    EXPECT_EQ(wizard->Pairs[5].Field, nullptr);
    EXPECT_EQ(wizard->lbUdaje->topLevelItem(3)->checkState(0), Qt::Checked);
    EXPECT_EQ(wizard->lbUdaje->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(wizard->lbUdaje->topLevelItem(3)->text(2), u"d"_s) << "the preview shows line 1";
    EXPECT_TRUE(wizard->bibDalsi->isEnabled());
    // isHidden reports what the wizard set itself. isVisible would be false for every button of a
    // window that is not shown.
    EXPECT_FALSE(wizard->btFirst->isHidden());
    Shoot(*wizard, "import-udaje");
    wizard->PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(wizard->btFirst->isHidden()) << "no navigation on the settings page";
    Shoot(*wizard, "import-nastaveni");
}

TEST_F(CsvWizards, NavigationStaysWithinTheDataLines)
{
    auto wizard = Import("Kód\r\nA\r\nB\r\nC\r\n");
    // Data lines count from 1, after the header, so the three lines are 1 to 3.
    EXPECT_EQ(wizard->CurrentRow, 1);
    EXPECT_FALSE(wizard->btPrior->isEnabled());
    wizard->btLast->click();
    EXPECT_EQ(wizard->CurrentRow, 3);
    EXPECT_FALSE(wizard->btNext->isEnabled());
    // A click on a disabled button does nothing, so the row stays at 3.
    wizard->btNext->click();
    EXPECT_EQ(wizard->CurrentRow, 3);
    wizard->btPrior->click();
    EXPECT_EQ(wizard->CurrentRow, 2);
    EXPECT_EQ(wizard->lbUdaje->topLevelItem(0)->text(2), u"B"_s);
    wizard->btFirst->click();
    EXPECT_EQ(wizard->CurrentRow, 1);
}

TEST_F(CsvWizards, CheckingAColumnUnchecksOthersWithTheSameTargetAndTheSeparatorRebuilds)
{
    auto wizard = Import("Název;Název;Kód\r\na;b;c\r\n");
    // The first mapping from the header ticks both columns named Název. Only a tick set afterwards
    // clears the others with the same target.
    EXPECT_EQ(wizard->lbUdaje->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(wizard->lbUdaje->topLevelItem(1)->checkState(0), Qt::Checked);
    // The item is already ticked, and setting the same state again would signal no change, so it
    // is cleared first.
    wizard->lbUdaje->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    wizard->lbUdaje->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(wizard->lbUdaje->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(wizard->lbUdaje->topLevelItem(2)->checkState(0), Qt::Checked);
    // Editing the text is enough to read the file again. The header has no comma, so it becomes
    // one single column.
    wizard->cbSeparator->setEditText(u","_s);
    EXPECT_EQ(wizard->lbUdaje->topLevelItemCount(), 1) << "the mapping is rebuilt from the header";
}

TEST_F(CsvWizards, TheTargetDialogOffersNoSystemField)
{
    TfmCsvExAskUdaj dialog(u"jméno"_s, m_table, nullptr);
    EXPECT_EQ(dialog.windowTitle(), u"Vyberte udaj"_s);
    QStringList offered;
    for (int i = 0; i < dialog.cbCil->count(); ++i)
        offered << dialog.cbCil->itemText(i);
    // The list shows labels in field order, without UID and Zmeneno.
    EXPECT_EQ(offered, (QStringList{u"Kód"_s, u"Název"_s, u"Splatnost"_s}));
    // Nothing is chosen at the start, so OK waits for a selection.
    EXPECT_FALSE(dialog.btOk->isEnabled());
    dialog.cbCil->setCurrentIndex(1);
    EXPECT_TRUE(dialog.btOk->isEnabled());
    EXPECT_EQ(dialog.SelectedField(), m_table.FieldByName(u"Nazev"_s));
    EXPECT_EQ(dialog.laInfo->text(), u"Vyberte údaj, do kterého se bude importovat zdrojový údaj jméno."_s);
}

TEST_F(CsvWizards, ExportTicksSelectsAllAndReorders)
{
    TExportCsvOptions options;
    // A field not shown in the grid starts without a tick, so at first not all fields are ticked
    // and the button offers to mark them all.
    options.ShownInGrid = [this](dataset::TField* f) { return f != m_table.FieldByName(u"Splatnost"_s); };
    options.ImportExportDir = m_dir.path();
    TfmExportCSVPruv wizard(m_table, options);
    wizard.Setup();
    EXPECT_EQ(wizard.windowTitle(), u"Export dat taAdresy"_s);
    ASSERT_EQ(wizard.lbUdaje->count(), 3) << "system fields are hidden";
    EXPECT_TRUE(wizard.ckShowSystemove->isEnabled());
    // The table has no calculated field, so there is nothing for this box to show.
    EXPECT_FALSE(wizard.ckShowVypoctene->isEnabled());
    EXPECT_EQ(wizard.btOznacitVse->text(), u"Označit v&še"_s);
    // The caption names what the next click will do. The first click ticks all, the second clears
    // all, which disables the button for going on, and the third ticks all again.
    wizard.btOznacitVse->click();
    EXPECT_EQ(wizard.btOznacitVse->text(), u"Zrušit v&še"_s);
    wizard.btOznacitVse->click();
    EXPECT_FALSE(wizard.bibDalsi->isEnabled());
    wizard.btOznacitVse->click();
    // Moves Splatnost from the last place to the first. The exported fields follow the order of
    // the list and not that of the table.
    wizard.MoveItem(2, 0);
    std::vector<dataset::TField*> fields = wizard.GetExportFields();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], m_table.FieldByName(u"Splatnost"_s));
    // Showing the two system fields fills the list anew with all five, which discards the order
    // set by hand.
    wizard.ckShowSystemove->setChecked(true);
    EXPECT_EQ(wizard.lbUdaje->count(), 5);
    EXPECT_EQ(wizard.lbUdaje->item(0)->text(), u"Kód"_s) << "refilling restores field order";
    EXPECT_EQ(wizard.lbUdaje->item(4)->foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(wizard.rbVsechny->isChecked());
    // Neither marked records nor a filter are set up here, so only the choice of all records
    // remains.
    EXPECT_FALSE(wizard.rbOznacene->isEnabled());
    EXPECT_FALSE(wizard.rbPodleFiltru->isEnabled());
    Shoot(wizard, "export-udaje");
    wizard.PageControl1->setCurrentIndex(1);
    Shoot(wizard, "export-nastaveni");
}

TEST_F(CsvWizards, ExportWritesTheChosenFieldsAndRefusesBadFormats)
{
    m_table.Append();
    m_table.FieldByName(u"Firma"_s)->SetAsString(u"ALFA"_s);
    m_table.FieldByName(u"Nazev"_s)->SetAsString(u"Alfa; s.r.o."_s);
    m_table.Post();
    const QString file = m_dir.filePath(u"vystup.csv"_s);
    TExportCsvOptions options;
    // Stands in for the file dialog. It refers to the local file name, which therefore has to
    // outlive the wizard.
    options.AskFileName = [&file](const QString&) { return file; };
    TfmExportCSVPruv wizard(m_table, options);
    wizard.Setup();
    // An empty delimiter is refused at the first step, one equal to the separator at the second;
    // the third step has two different characters and exports.
    wizard.cbDelimiter->setEditText(QString());
    QStringList boxes;
    // Collects the texts and answers with the default button, so no box waits for a user.
    struct Boxes : TMsgBoxHandler {
        QStringList* texts;
        int Show(const QString&, const QString& text, int flags) override
        {
            *texts << text;
            return MsgBoxDefaultButton(flags);
        }
        void BringToFront() override {}
    } handler;
    // Set before the handler is installed, as Show writes through this pointer.
    handler.texts = &boxes;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&handler);
    wizard.NextPage();
    wizard.cbDelimiter->setEditText(u";"_s);
    wizard.NextPage();
    wizard.cbDelimiter->setEditText(u"\""_s);
    wizard.NextPage();
    // The handler is a local object, so the previous one must be back before the test ends.
    SetMsgBoxHandler(previous);
    // Each step gives exactly one box, and a refused format is not followed by the completion
    // message.
    EXPECT_EQ(boxes,
              (QStringList{u"Zadejte jiný znak jako omezovač hodnot."_s,
                           u"Zadejte různé znaky pro omezovač a oddělovač hodnot."_s, u"Export dat byl proveden."_s}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The default code page is Windows-1250, hence the single bytes for the accented letters. The
    // literal is split after F3 because the d that follows would be read as another hexadecimal
    // digit. Only the value containing the separator is quoted, and the unset Splatnost leaves an
    // empty last column.
    EXPECT_EQ(f.readAll(), QByteArray("K\xF3"
                                      "d;N\xE1zev;Splatnost\r\nALFA;\"Alfa; s.r.o.\";\r\n"));
}

// The wizards keep their settings per program user and table in the user's
// "…ex.ini": what the export stored is the import's default and back, the
// export's field choice is its own, another user or table starts from the
// defaults, and nothing is written while nobody is logged on. Both presets
// set the program's list separator and the double quote.
TEST_F(CsvWizards, SettingsArePerUserAndTableAndSharedByBothWizards)
{
    // The program directory is global, so it is moved to the temporary one for this test and put
    // back at the end.
    const QString previousDir = data::ProgramDir();
    data::SetProgramDir(m_dir.path());
    // In order: the files of jan and eva, and the one whose name has no user in it.
    const QString fileOf[] = {csv::CsvSettingsFileName(m_dir.filePath(u"Pelornjan.ini"_s)),
                              csv::CsvSettingsFileName(m_dir.filePath(u"Pelorneva.ini"_s)),
                              csv::CsvSettingsFileName(m_dir.filePath(u"Pelorn.ini"_s))};
    // Separated by commas, so the number of columns tells which separator was used: one with the
    // default semicolon, two with a stored comma.
    const QByteArray csvText("Kód,Název\r\nA,b\r\n");
    {
        // Declared before the wizard, so that it is destroyed after it and the state of the logon
        // still holds when the wizard closes.
        shell::test::TLoggedOnUser nobody(false);
        auto import = Import(csvText);
        import->cbSeparator->setEditText(u","_s);
    }
    EXPECT_FALSE(QFile::exists(fileOf[2])) << "nothing without a logged-on user";
    {
        shell::test::TLoggedOnUser jan;
        jan.User.SetUserName(u"jan"_s);
        {
            // No button is pressed after the edits below, so the wizard must have stored them by
            // the time the block destroys it.
            TfmExportCSVPruv wizard(m_table, TExportCsvOptions{});
            wizard.Setup();
            EXPECT_EQ(wizard.cbSeparator->currentText(), u";"_s);
            wizard.cbSeparator->setEditText(u","_s);
            wizard.cbDelimiter->setEditText(u"'"_s);
            wizard.cbKodovani->setCurrentIndex(1);
            // Clears Název, the second field, to show below that the choice of fields is kept.
            wizard.lbUdaje->item(1)->setCheckState(Qt::Unchecked);
        }
        ASSERT_TRUE(QFile::exists(fileOf[0]));
        {
            QStringList sections;
            TExIniFile(fileOf[0]).ReadSections(sections);
            // There are just two sections, one for the settings both wizards share and one for the
            // export's fields.
            EXPECT_EQ(sections,
                      (QStringList{csv::CsvSettingsSection(u"taAdresy"_s), csv::CsvFieldsSection(u"taAdresy"_s)}));
        }
        {
            auto import = Import(csvText);
            EXPECT_EQ(import->cbSeparator->currentText(), u","_s) << "the export's separator";
            EXPECT_EQ(import->cbDelimiter->currentText(), u"'"_s);
            EXPECT_EQ(import->lbUdaje->topLevelItemCount(), 2) << "the file is read with it";
            import->cbSeparator->setEditText(u"|"_s);
        }
        {
            TfmExportCSVPruv wizard(m_table, TExportCsvOptions{});
            wizard.Setup();
            EXPECT_EQ(wizard.cbSeparator->currentText(), u"|"_s) << "and back";
            // The import that ran in between changed the separator but left the encoding and the
            // field ticks as the export stored them.
            EXPECT_EQ(wizard.cbKodovani->currentIndex(), 1);
            ASSERT_EQ(wizard.lbUdaje->count(), 3);
            EXPECT_EQ(wizard.lbUdaje->item(0)->checkState(), Qt::Checked);
            EXPECT_EQ(wizard.lbUdaje->item(1)->checkState(), Qt::Unchecked);
            for (QPushButton* preset : {wizard.btFmtExcel, wizard.btFmtOutlook}) {
                // Both values are spoiled before each click, so the second preset cannot pass on
                // what the first one set.
                wizard.cbSeparator->setEditText(u"|"_s);
                wizard.cbDelimiter->setEditText(u"'"_s);
                preset->click();
                EXPECT_EQ(wizard.cbSeparator->currentText(), u";"_s);
                EXPECT_EQ(wizard.cbDelimiter->currentText(), u"\""_s);
            }
            // Leaves a separator in jan's file that differs from the one eva ends with; the
            // comparison of the two files below relies on it.
            wizard.cbSeparator->setEditText(u"|"_s);
        }
        // The same table under another name leads to another section, where nothing is stored yet.
        m_table.SetName(u"taBanky"_s);
        {
            TfmExportCSVPruv wizard(m_table, TExportCsvOptions{});
            wizard.Setup();
            EXPECT_EQ(wizard.cbSeparator->currentText(), u";"_s) << "another table";
            EXPECT_EQ(wizard.lbUdaje->item(1)->checkState(), Qt::Checked);
            wizard.CancelWizard();
        }
        // Back to the first name, so that eva's import differs from jan's by the user alone.
        m_table.SetName(u"taAdresy"_s);
    }
    {
        shell::test::TLoggedOnUser eva;
        eva.User.SetUserName(u"eva"_s);
        auto import = Import(csvText);
        EXPECT_EQ(import->cbSeparator->currentText(), u";"_s) << "another user";
        auto* excel = import->btFmtExcel;
        import->cbSeparator->setEditText(u"|"_s);
        excel->click();
        EXPECT_EQ(import->cbSeparator->currentText(), u";"_s);
        import->btFmtOutlook->click();
        EXPECT_EQ(import->cbSeparator->currentText(), u";"_s);
        EXPECT_EQ(import->cbDelimiter->currentText(), u"\""_s);
    }
    EXPECT_TRUE(QFile::exists(fileOf[1]));
    // The same section and key hold the bar for jan and the preset's semicolon for eva.
    EXPECT_NE(TExIniFile(fileOf[0]).ReadString(csv::CsvSettingsSection(u"taAdresy"_s), u"cbSeparator"_s, {}),
              TExIniFile(fileOf[1]).ReadString(csv::CsvSettingsSection(u"taAdresy"_s), u"cbSeparator"_s, {}));
    data::SetProgramDir(previousDir);
}

// The universal export writes Booleans as the CSV export does (so that its
// files read back through the CSV import) and proposes its file in the
// folder of import and export files the CSV wizards use.
TEST_F(CsvWizards, TheUniversalExportAgreesWithTheCsvExport)
{
    dataset::TMemTable flags;
    flags.AddFieldDef(u"Platce"_s, TFieldType::ftBoolean);
    flags.Open();
    for (bool value : {true, false}) {
        // A fresh record for each value; Cancel drops it again at the end of the pass.
        flags.Append();
        flags.FieldByName(u"Platce"_s)->SetAsBoolean(value);
        EXPECT_EQ(shell::ExportFieldText(*flags.FieldByName(u"Platce"_s)),
                  csv::FieldExportText(flags.FieldByName(u"Platce"_s)));
        csv::SetFieldFromText(flags.FieldByName(u"Platce"_s), shell::ExportFieldText(*flags.FieldByName(u"Platce"_s)));
        EXPECT_EQ(flags.FieldByName(u"Platce"_s)->AsBoolean(), value) << "the import reads it back";
        flags.Cancel();
    }

    const QString folder = m_dir.path();
    // The provider is installed for the whole program. It keeps its own copy of the folder name,
    // so it does not depend on the local variable.
    InstallDataExchangeCommands([folder] { return folder; });
    {
        shell::TfmUnivExport dialog(m_table);
        // Only the folder is compared, in absolute form on both sides; the proposed file name is
        // left open.
        EXPECT_EQ(QFileInfo(dialog.edFile->text()).absolutePath(), QDir(folder).absolutePath());
    }
    // Takes the provider out again, since its folder is deleted together with the fixture.
    InstallDataExchangeCommands({});
}

}  // namespace
}  // namespace pelorn::exchange::forms
