// The form window built from a form definition: its navigator and pages,
// the kinds of its fields, the filing-kind boxes, the calculated fields, the
// section "Ostatní údaje" and the Apply/Save/Cancel events (offscreen).
#include "forms-official/forms/QFKDefTskp.h"

#include "foundation/FExIniFiles.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFCalendar.h"
#include "framework/QFColors.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

const QString kDefinition =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<TskpDefinition DefID="dz_T" Version="1">
 <Title>Přiznání</Title>
 <Year Value="Rok"/>
 <FilingKinds Regular="ckRadne" Corrective="ckOpravne" Supplementary="ckDodatecne"/>
 <Instructions>&lt;p&gt;Vyplňte základ.&lt;/p&gt;</Instructions>
 <Sections><Section Id="a" Title="Oddíl A"/><Section Id="b" Title="Oddíl B"/><Section Id="c" Title="Oddíl C"/></Sections>
 <Pages><Page Number="1"><Section Id="a"/><Section Id="b"/></Page><Page Number="2"><Section Id="c"/></Page></Pages>
 <Fields>
  <Field Name="Rok" Label="Rok" Section="a" Kind="integer"/>
  <Field Name="ckRadne" Label="řádné" Section="a" Kind="flag"/>
  <Field Name="ckOpravne" Label="opravné" Section="a" Kind="flag"/>
  <Field Name="ckDodatecne" Label="dodatečné" Section="a" Kind="flag"/>
  <Field Name="Zaklad" Label="Základ" Section="b" Kind="amount"/>
  <Field Name="Dan" Label="Daň" Section="b" Kind="amount"><Rule>FORMROUND(F.Zaklad * 0.19, 0)</Rule></Field>
  <Field Name="Pozn" Label="Poznámka" Section="c" Kind="text"/>
 </Fields>
</TskpDefinition>
)"_s;

// Three pages, the second with two subsections of one section.
const QString kPagesDefinition =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<TskpDefinition DefID="dz_P" Version="1">
 <Title>Strany</Title>
 <Sections><Section Id="a" Title="A"/><Section Id="b" Title="B"><Section Id="b1" Title="B1"/>
  <Section Id="b2" Title="B2"/></Section><Section Id="c" Title="C"/></Sections>
 <Pages><Page Number="1"><Section Id="a"/></Page><Page Number="2"><Section Id="b1"/><Section Id="b2"/></Page>
  <Page Number="3"><Section Id="c"/></Page></Pages>
 <Fields>
  <Field Name="A1" Label="A1" Section="a" Kind="text"/>
  <Field Name="B11" Label="B11" Section="b1" Kind="date"/>
  <Field Name="B21" Label="B21" Section="b2" Kind="text"><Help>Jméno, jak je v rejstříku.</Help></Field>
  <Field Name="C1" Label="C1" Section="c" Kind="amount"/>
 </Fields>
</TskpDefinition>
)"_s;

const QString kText =
    u"[FormHead]\r\nDefID=dz_T\r\n[Values]\r\nRok=2008\r\nckRadne=TRUE\r\nZaklad=1000\r\n"
    u"Neznamy=x\r\n"_s;

class TskpDefWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        ASSERT_TRUE(m_dir.isValid());
        QFile file(m_dir.filePath(u"dz_T.fdr"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kDefinition.toUtf8());
        file.close();
        QFile pages(m_dir.filePath(u"dz_P.fdr"_s));
        ASSERT_TRUE(pages.open(QIODevice::WriteOnly));
        pages.write(kPagesDefinition.toUtf8());
        pages.close();
        m_boxes = std::make_unique<shell::test::TRecordingBoxes>();
    }
    void TearDown() override
    {
        m_window.reset();
        Flush();
    }
    TfmKDefTskp& Open(const QString& text, int klic = 0, bool locked = false)
    {
        TFormFillerRequest request;
        request.DataText = text;
        request.Klic = klic;
        request.Locked = locked;
        return Open(request);
    }
    TfmKDefTskp& Open(const TFormFillerRequest& request)
    {
        m_window = std::make_unique<TfmKDefTskp>(m_dir.path(), TTskpLook{true, true, Qt::blue});
        QString error;
        EXPECT_TRUE(m_window->OpenForm(request, error)) << error.toStdString();
        m_window->show();
        Flush();
        return *m_window;
    }
    TFEdit* Edit(const QString& name) { return qobject_cast<TFEdit*>(m_window->FieldControl(name)); }
    QCheckBox* Box(const QString& name) { return qobject_cast<QCheckBox*>(m_window->FieldControl(name)); }

    QTemporaryDir m_dir;
    std::unique_ptr<shell::test::TRecordingBoxes> m_boxes;
    std::unique_ptr<TfmKDefTskp> m_window;
};

TEST_F(TskpDefWindow, BuildsSectionsPagesAndFieldKindsFromTheDefinition)
{
    TfmKDefTskp& window = Open(kText);
    // Three sections and the fallback, on three pages, then the pages of
    // the attachment and the notes.
    ASSERT_EQ(window.twNavig->topLevelItemCount(), 6);
    EXPECT_EQ(window.twNavig->topLevelItem(3)->text(0), kTskpOtherSection);
    EXPECT_EQ(window.twNavig->topLevelItem(4)->text(0), u"Textová příloha"_s);
    EXPECT_EQ(window.twNavig->topLevelItem(5)->text(0), u"Poznámky"_s);
    EXPECT_EQ(window.pages->count(), 5);
    ASSERT_EQ(window.PageMap().Count(), 6);
    EXPECT_EQ(window.PageMap().NextPageEntry(0), 2);
    EXPECT_EQ(window.PageMap().NextPageEntry(1), 2);
    EXPECT_EQ(window.PageMap().PriorPageEntry(3), 2);
    EXPECT_EQ(window.PageMap().PriorPageEntry(2), 1);  // the last section of the page before
    EXPECT_EQ(window.PageMap().PriorPageEntry(0), -1);
    EXPECT_EQ(window.laHeader->text(), u"Oddíl A"_s);
    EXPECT_FALSE(window.sbtPrior->isEnabled());

    struct Case {
        const char* name;
        int tag;
        bool readOnly;
    };
    for (const Case& c : {Case{"Rok", 0, false}, Case{"Zaklad", 10, false}, Case{"Dan", 11, true},
                          Case{"Pozn", 0, false}, Case{"Neznamy", 0, false}}) {
        SCOPED_TRACE(c.name);
        TFEdit* edit = Edit(QString::fromLatin1(c.name));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->property("Tag").toInt(), c.tag);
        EXPECT_EQ(edit->isReadOnly(), c.readOnly);
    }
    // Amounts with hundredths and thousands separators; the calculated one
    // in the calculated-field colour.
    EXPECT_EQ(Edit(u"Zaklad"_s)->DisplayFormat(), u",0.00"_s);
    EXPECT_EQ(Edit(u"Dan"_s)->palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(Edit(u"Neznamy"_s)->text(), u"x"_s);
    EXPECT_EQ(Box(u"ckRadne"_s)->property("Tag").toInt(), 1);
    EXPECT_TRUE(Box(u"ckRadne"_s)->isChecked());
    EXPECT_TRUE(window.miPokyny->isVisible());

    // Moving by pages and by the navigator.
    window.sbtNext->click();
    EXPECT_EQ(window.pages->currentIndex(), 1);
    EXPECT_EQ(window.laHeader->text(), u"Oddíl C"_s);
    window.ShowEntry(3);
    EXPECT_EQ(window.laHeader->text(), kTskpOtherSection);
    EXPECT_TRUE(window.sbtNext->isEnabled());
    window.ShowEntry(5);
    EXPECT_EQ(window.laHeader->text(), u"Poznámky"_s);
    EXPECT_FALSE(window.sbtNext->isEnabled());
    window.sbtPrior->click();
    EXPECT_EQ(window.pages->currentIndex(), 3);
    EXPECT_EQ(window.laHeader->text(), u"Textová příloha"_s);
}

TEST_F(TskpDefWindow, EditingRecalculatesAndFilingKindsStayExclusive)
{
    TfmKDefTskp& window = Open(kText, 7);
    EXPECT_FALSE(window.sbtSave->isEnabled());  // a stored form, unchanged
    Edit(u"Zaklad"_s)->setFocus();
    Edit(u"Zaklad"_s)->selectAll();
    Edit(u"Zaklad"_s)->insert(u"2000.5"_s);
    EXPECT_EQ(window.Form().Value(u"Zaklad"_s), u"2000,5"_s);
    EXPECT_EQ(Edit(u"Dan"_s)->text(), u"380"_s);
    EXPECT_TRUE(window.sbtSave->isEnabled());

    // Ticking "opravné" clears "řádné"; the ticked box cannot be cleared.
    Box(u"ckOpravne"_s)->click();
    EXPECT_EQ(window.Form().FilingKind(), kTskpFilingCorrective);
    EXPECT_FALSE(Box(u"ckRadne"_s)->isChecked());
    Box(u"ckOpravne"_s)->click();
    EXPECT_TRUE(Box(u"ckOpravne"_s)->isChecked());
    EXPECT_EQ(window.Form().FilingKind(), kTskpFilingCorrective);

    // Switched-off calculation leaves the calculated field to the user.
    window.sbtCalculateEnabled->click();
    EXPECT_FALSE(Edit(u"Dan"_s)->isReadOnly());
}

TEST_F(TskpDefWindow, SaveClosesOnlyAfterAStoreThatWasNotRefused)
{
    TfmKDefTskp& window = Open(kText);
    EXPECT_TRUE(window.sbtSave->isEnabled());  // a new form may always be saved
    int stores = 0;
    dataset::TRefusal answer(u"X"_s, u"Tiskopis je uzamčen."_s);
    TTskpResult stored;
    window.OnSave = [&](const TTskpResult& result) {
        ++stores;
        stored = result;
        return answer;
    };
    EXPECT_FALSE(window.Save());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(m_boxes->Texts.contains(u"Tiskopis je uzamčen."_s));

    answer = {};
    Edit(u"Pozn"_s)->insert(u"ab"_s);
    window.sbtSave->click();
    EXPECT_EQ(stores, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(stored.DefID, u"dz_T"_s);
    EXPECT_TRUE(stored.Body.contains(u"Pozn=ab\r\n"_s));
    EXPECT_TRUE(stored.Body.contains(u"Neznamy=x\r\n"_s));

    // Cancel stores nothing.
    TfmKDefTskp& other = Open(kText);
    bool cancelled = false;
    other.OnSave = [&](const TTskpResult&) {
        ++stores;
        return dataset::TRefusal();
    };
    other.OnCancel = [&] { cancelled = true; };
    other.btStorno->click();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(stores, 2);
}

// The main window's colour of calculated values reaches the calculated
// edits only, whatever the window's own colour setting.
TEST_F(TskpDefWindow, TheCalculatedColourComesFromTheMainWindow)
{
    TfmKDefTskp& window = Open(kText);
    EXPECT_FALSE(window.GetDefaultUseRootColors());
    const QColor input = Edit(u"Zaklad"_s)->palette().color(QPalette::Text);
    const TColor colour = 0x008000;
    ASSERT_NE(shell::ColorToQColor(colour), QColor(Qt::blue));
    window.SetColorCalc(colour);
    EXPECT_EQ(window.ColorCalc(), colour);
    EXPECT_EQ(Edit(u"Dan"_s)->palette().color(QPalette::Text), shell::ColorToQColor(colour));
    EXPECT_EQ(Edit(u"Zaklad"_s)->palette().color(QPalette::Text), input);
}

// Closing a changed form asks; CloseAccepted is the answer: "Storno" keeps
// the window, "Ne" closes it without storing, "Ano" stores and closes, and a
// refused store keeps it open.
TEST_F(TskpDefWindow, TheCloseQuestionSetsCloseAccepted)
{
    struct Case {
        int answer;
        dataset::TRefusal refusal;
        bool closed;
        int stores;
        bool cancelled;
    };
    const Case cases[] = {
        {IDCANCEL, {}, false, 0, false},
        {IDNO, {}, true, 0, true},
        {IDYES, {}, true, 1, false},
        {IDYES, dataset::TRefusal(u"X"_s, u"Tiskopis je uzamčen."_s), false, 1, false},
    };
    for (const Case& c : cases) {
        TfmKDefTskp& window = Open(kText);
        int stores = 0;
        bool cancelled = false;
        window.OnApply = [&](const TTskpResult&) {
            ++stores;
            return c.refusal;
        };
        window.OnCancel = [&] { cancelled = true; };
        Edit(u"Pozn"_s)->insert(u"ab"_s);
        ASSERT_TRUE(window.IsModified());
        EXPECT_TRUE(window.IsEditing());
        shell::test::TAnsweringBoxes boxes(c.answer);
        EXPECT_EQ(window.close(), c.closed) << c.answer;
        ASSERT_FALSE(boxes.Texts.isEmpty());
        EXPECT_TRUE(boxes.Texts.front().startsWith(u"Chcete uložit provedené změny?"_s));
        EXPECT_EQ(window.CloseAccepted(), c.closed) << c.answer;
        EXPECT_EQ(stores, c.stores) << c.answer;
        EXPECT_EQ(cancelled, c.cancelled) << c.answer;
    }
}

// The calculation switch and the navigator's width are the user's settings.
TEST_F(TskpDefWindow, KeepsTheCalculationSwitchInTheSettings)
{
    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    TfmKDefTskp& window = Open(kText);
    window.sbtCalculateEnabled->setChecked(false);
    window.WriteSettings(ini);
    EXPECT_EQ(ini.ReadBool(u"fmKDefTskp"_s, u"CalcEn"_s, true), false);
    TfmKDefTskp& other = Open(kText);
    ASSERT_TRUE(other.sbtCalculateEnabled->isChecked());
    other.ReadSettings(ini);
    EXPECT_FALSE(other.sbtCalculateEnabled->isChecked());
    EXPECT_FALSE(Edit(u"Dan"_s)->isReadOnly());
}

// The export and import dialogs start in the folders of the settings, kept
// per computer; a file chosen elsewhere moves the next dialog there, and
// the folders are written back. A folder that is gone starts nowhere.
TEST_F(TskpDefWindow, ExportAndImportFoldersAreKeptPerComputer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"dovoz"_s) && QDir(dir.path()).mkpath(u"jinam"_s));
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    TfmKDefTskp& window = Open(kText);
    const QString local = window.GetLocalIniSection();
    ASSERT_NE(local, window.GetIniSection());
    ini.WriteString(local, u"DirExport"_s, dir.path());
    ini.WriteString(local, u"DirImport"_s, dir.filePath(u"dovoz"_s));
    window.ReadSettings(ini);
    EXPECT_EQ(window.DirExport(), dir.path());
    EXPECT_EQ(window.DirImport(), dir.filePath(u"dovoz"_s));

    QStringList asked;
    TfmKDefTskp::SetXmlFileDialog([&](bool save, const QString& proposed) {
        asked << proposed;
        return save ? dir.filePath(u"jinam/tiskopis.xml"_s) : QString();
    });
    window.miExport->trigger();
    window.miImport->trigger();
    EXPECT_EQ(asked, (QStringList{dir.filePath(u"dz_T.xml"_s), dir.filePath(u"dovoz"_s)}));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"jinam/tiskopis.xml"_s)));
    EXPECT_EQ(window.DirExport(), dir.filePath(u"jinam"_s));
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    window.WriteSettings(ini);
    EXPECT_EQ(ini.ReadString(local, u"DirExport"_s, QString()), dir.filePath(u"jinam"_s));
    EXPECT_EQ(ini.ReadString(local, u"DirImport"_s, QString()), dir.filePath(u"dovoz"_s));

    ini.WriteString(local, u"DirImport"_s, dir.filePath(u"zmizela"_s));
    window.ReadSettings(ini);
    asked.clear();
    window.miImport->trigger();
    TfmKDefTskp::SetXmlFileDialog({});
    EXPECT_EQ(asked, QStringList{QString()});
}

// The hint of the focused control goes into the main window's status bar;
// the window clears it when it goes.
TEST_F(TskpDefWindow, TheFocusedControlsHintGoesToTheStatusBar)
{
    QStringList hints;
    TTskpMainLink link;
    link.StatusHint = [&hints](const QString& hint) { hints << hint; };
    SetTskpMainLink(link);
    TfmKDefTskp* window = shell::CreateForm<TfmKDefTskp>(m_dir.path(), TTskpLook{});
    TFormFillerRequest request;
    request.DataText = kText;
    QString error;
    ASSERT_TRUE(window->OpenForm(request, error)) << error.toStdString();
    window->show();
    window->ShowEntry(0);
    window->FieldControl(u"Zaklad"_s)->setFocus();
    window->ActiveFormChanged();
    window->fedPoznamka->setFocus();
    window->ActiveFormChanged();
    shell::FreeForm(window);
    SetTskpMainLink({});
    EXPECT_EQ(hints, (QStringList{u"Zadejte hodnotu.\r\nPokyny k vyplnění zobrazíte klávesou F1."_s,
                                  u"Zadejte libovolný text. Ve Správci tiskopisů Vám\r\npomůže rozlišit tiskopisy "
                                  u"stejného typu."_s,
                                  QString()}));
}

// Amounts follow the main window's thousands switch: the display format of
// every amount edit, input or calculated, gets or loses its leading ",";
// other edits keep theirs.
TEST_F(TskpDefWindow, AmountsFollowTheThousandsSwitch)
{
    TfmKDefTskp& window = Open(kText);  // two decimals, thousands on
    const QString rok = Edit(u"Rok"_s)->DisplayFormat();
    for (const bool on : {false, true, true, false}) {
        window.SetDisplayMode(on);
        const QString expected = on ? u",0.00"_s : u"0.00"_s;
        EXPECT_EQ(Edit(u"Zaklad"_s)->DisplayFormat(), expected) << on;
        EXPECT_EQ(Edit(u"Dan"_s)->DisplayFormat(), expected) << on;
        EXPECT_EQ(Edit(u"Rok"_s)->DisplayFormat(), rok) << on;
    }
}

// The printed text of a field under the options "O0P" (a calculated amount
// of 0 as "---") and "NP" (an empty field as "---"); otherwise an amount
// as its edit shows it and any other value as it stands.
TEST_F(TskpDefWindow, PrintedTextsOfZeroAndEmptyFields)
{
    struct Case {
        bool zero;
        bool empty;
        const char* dan;   // calculated amount 0; null: as its edit shows it
        const char* pozn;  // empty text
    };
    const Case cases[] = {
        {false, false, nullptr, ""},
        {true, false, "---", ""},
        {false, true, nullptr, "---"},
        {true, true, "---", "---"},
    };
    for (const Case& c : cases) {
        TTskpLook look{true, false, Qt::blue};
        look.ZeroAsDashes = c.zero;
        look.EmptyAsDashes = c.empty;
        m_window = std::make_unique<TfmKDefTskp>(m_dir.path(), look);
        TFormFillerRequest request;
        request.DataText = u"[FormHead]\r\nDefID=dz_T\r\n[Values]\r\nRok=2008\r\nZaklad=0\r\nDan=0\r\n"_s;
        QString error;
        ASSERT_TRUE(m_window->OpenForm(request, error)) << error.toStdString();
        const QString shown = Edit(u"Dan"_s)->text();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(m_window->FieldPrintText(u"Dan"_s), c.dan ? QString::fromUtf8(c.dan) : shown) << c.zero << c.empty;
        EXPECT_EQ(m_window->FieldPrintText(u"Pozn"_s), QString::fromUtf8(c.pozn)) << c.zero << c.empty;
        EXPECT_EQ(m_window->FieldPrintText(u"Rok"_s), u"2008"_s) << c.zero << c.empty;
        // An input amount of 0 is printed as it stands.
        EXPECT_EQ(m_window->FieldPrintText(u"Zaklad"_s), Edit(u"Zaklad"_s)->text()) << c.zero << c.empty;
    }
}

// "&Tisk" (F6) sits in the function menu with right 301; the menu button
// is enabled while an item of the menu is visible.
TEST_F(TskpDefWindow, TheFunctionMenuOffersPrinting)
{
    TfmKDefTskp& window = Open(kText);
    EXPECT_TRUE(window.miTisk->isVisible());
    EXPECT_EQ(window.miTisk->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_TRUE(window.btFunkce->isEnabled());
}

// The text of a PDF file by pdftotext (poppler-utils), pages split by
// form feeds; empty when the tool is missing.
QStringList PdfPages(const QString& file)
{
    QProcess tool;
    tool.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The chosen pages of the form printed as a PDF: one sheet per page of the
// definition with the title, its sections, labels and values, calculated
// values marked, and "Strana n z m"; the values the definition does not
// name print on the page "Ostatní údaje".
TEST_F(TskpDefWindow, PrintsTheChosenPagesWithTheirValues)
{
    TfmKDefTskp& window = Open(kText);
    EXPECT_TRUE(window.HasDefaultReport());
    ASSERT_EQ(window.PageCount(), 3);  // two pages and "Ostatní údaje"
    EXPECT_EQ(window.FieldPrintText(u"ckRadne"_s), u"ano"_s);
    EXPECT_EQ(window.FieldPrintText(u"ckOpravne"_s), u"ne"_s);
    Edit(u"Zaklad"_s)->setFocus();
    Edit(u"Zaklad"_s)->selectAll();
    Edit(u"Zaklad"_s)->insert(u"2000"_s);
    ASSERT_EQ(Edit(u"Dan"_s)->text(), u"380"_s);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"tiskopis.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QString error;
    ASSERT_TRUE(window.PrintPages(printer, {1, 3}, error)) << error.toStdString();
    const QStringList pages = PdfPages(file);
    if (pages.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(u"Přiznání"_s));
    EXPECT_TRUE(pages[0].contains(u"Typ: řádné"_s));
    EXPECT_TRUE(pages[0].contains(u"Oddíl B"_s));
    EXPECT_TRUE(pages[0].contains(u"Daň *"_s)) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(u"380"_s)) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(u"2000"_s));
    EXPECT_TRUE(pages[0].contains(u"Strana 1 z 3"_s));
    EXPECT_FALSE(pages[0].contains(u"Oddíl C"_s));
    EXPECT_TRUE(pages[1].contains(u"Ostatní údaje"_s)) << pages[1].toStdString();
    EXPECT_TRUE(pages[1].contains(u"Neznamy"_s));
    EXPECT_TRUE(pages[1].contains(u"Strana 3 z 3"_s));
}

TEST_F(TskpDefWindow, ALockedFormIsOnlyShown)
{
    TfmKDefTskp& window = Open(kText, 7, true);
    EXPECT_TRUE(Edit(u"Zaklad"_s)->isReadOnly());
    EXPECT_FALSE(Box(u"ckOpravne"_s)->isEnabled());
    EXPECT_FALSE(window.sbtSave->isEnabled());
    EXPECT_FALSE(window.btApply->isEnabled());
    EXPECT_FALSE(window.Save());
}

TEST_F(TskpDefWindow, ShowsAnIntrastatFormAndTheFallback)
{
    const TTskpSeedResult seeded = SeedTskpDefinitions(m_dir.path());
    ASSERT_TRUE(seeded.Errors.isEmpty()) << seeded.Errors.join(u'\n').toStdString();
    TfmKDefTskp& window = Open(
        u"[FormHead]\r\nDefID=ni_05IntrastatOdesl\r\n[Values]\r\nRok=2008\r\nMesic=2\r\nList=1\r\nZListu=1\r\n"
        u"Nazev=Firma s.r.o.\r\nPocRadku=1\r\nKodZb1=27101941\r\nFakturHodn1=12500\r\n"_s);
    EXPECT_EQ(window.windowTitle(), u"Intrastat - odeslání"_s);
    EXPECT_FALSE(window.miPokyny->isVisible());         // no instructions
    EXPECT_EQ(window.twNavig->topLevelItemCount(), 5);  // every value has its field: no fallback
    ASSERT_NE(Edit(u"Nazev"_s), nullptr);
    EXPECT_EQ(Edit(u"Nazev"_s)->text(), u"Firma s.r.o."_s);
    shell::test::SaveScreenshot(&window, u"KDefTskpIntrastat"_s);

    // A form whose definition is not installed shows all its values in the
    // fallback section, titled by its DefID.
    TfmKDefTskp& fallback = Open(u"[FormHead]\r\nDefID=zz_Neznamy\r\n[Values]\r\nA=1\r\nB=dva\r\n"_s);
    EXPECT_EQ(fallback.windowTitle(), u"zz_Neznamy"_s);
    ASSERT_EQ(fallback.twNavig->topLevelItemCount(), 3);
    EXPECT_EQ(fallback.laHeader->text(), kTskpOtherSection);
    EXPECT_EQ(Edit(u"B"_s)->text(), u"dva"_s);
    shell::test::SaveScreenshot(&fallback, u"KDefTskpOstatni"_s);
}

// A key as the user types it into the focused control of the window.
void Key(QWidget* control, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(control, &press);
}

// PageDown and PageUp move by pages, from any section of a page to the first
// section of the next page and to the last section of the page before, with
// Ctrl to the first and the last entry; at either end they do nothing.
// Expanding a section shows its first subsection.
TEST_F(TskpDefWindow, PagesByKeysAndTheNavigator)
{
    TfmKDefTskp& window = Open(u"[FormHead]\r\nDefID=dz_P\r\n[Values]\r\n"_s);
    ASSERT_EQ(window.PageMap().Count(), 6);  // a, b1, b2, c and the two text pages
    window.ShowEntry(2);
    EXPECT_EQ(window.laHeader->text(), u"B - B2"_s);
    Key(Edit(u"B21"_s), Qt::Key_PageDown);
    EXPECT_EQ(window.CurrentEntry(), 3);
    EXPECT_EQ(window.laHeader->text(), u"C"_s);
    Key(Edit(u"C1"_s), Qt::Key_PageUp);
    EXPECT_EQ(window.CurrentEntry(), 2);
    Key(Edit(u"B21"_s), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window.CurrentEntry(), 5);
    EXPECT_FALSE(window.sbtNext->isEnabled());
    Key(window.rePoznamky, Qt::Key_PageDown);  // the rich edit does not take the page keys
    EXPECT_EQ(window.CurrentEntry(), 5);
    Key(window.rePoznamky, Qt::Key_PageUp);
    EXPECT_EQ(window.CurrentEntry(), 4);
    Key(window.rePrilohy, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window.CurrentEntry(), 0);
    EXPECT_FALSE(window.sbtPrior->isEnabled());
    Key(Edit(u"A1"_s), Qt::Key_PageUp);
    EXPECT_EQ(window.CurrentEntry(), 0);

    QTreeWidgetItem* b = window.twNavig->topLevelItem(1);
    b->setExpanded(false);
    b->setExpanded(true);
    EXPECT_EQ(window.CurrentEntry(), 1);
    EXPECT_EQ(window.pages->currentIndex(), 1);

    // F1 shows the field's help; Ctrl+F9 switches the calculation.
    Edit(u"B21"_s)->setFocus();
    Key(Edit(u"B21"_s), Qt::Key_F1);
    ASSERT_FALSE(m_boxes->Texts.isEmpty());
    EXPECT_EQ(m_boxes->Texts.back(), u"Jméno, jak je v rejstříku."_s);
    Key(Edit(u"A1"_s), Qt::Key_F9, Qt::ControlModifier);
    EXPECT_FALSE(window.sbtCalculateEnabled->isChecked());
}

// F12 on a date field opens the calendar on the field's date; the chosen
// day goes into the field and the form.
TEST_F(TskpDefWindow, TheCalendarFillsADateField)
{
    TfmKDefTskp& window = Open(u"[FormHead]\r\nDefID=dz_P\r\n[Values]\r\nB11=3.2.2009\r\n"_s);
    window.ShowEntry(1);
    Edit(u"B11"_s)->setFocus();
    QDate shown;
    QTimer::singleShot(0, [&shown] {
        auto* calendar = qobject_cast<shell::TfmKalendar*>(QApplication::activeModalWidget());
        ASSERT_NE(calendar, nullptr);
        shown = calendar->Calendar()->selectedDate();
        calendar->Calendar()->setSelectedDate(QDate(2009, 2, 27));
        calendar->btOK->click();
    });
    Key(Edit(u"B11"_s), Qt::Key_F12);
    EXPECT_EQ(shown, QDate(2009, 2, 3));
    EXPECT_EQ(Edit(u"B11"_s)->text(), u"27.2.2009"_s);
    EXPECT_EQ(window.Form().Value(u"B11"_s), u"27.2.2009"_s);
}

// F9 and Ctrl+S save an editable form; a read-only one is not saved.
TEST_F(TskpDefWindow, SavingKeys)
{
    for (const bool locked : {false, true}) {
        TfmKDefTskp& window = Open(kText, 7, locked);
        int stores = 0;
        window.OnSave = [&](const TTskpResult&) {
            ++stores;
            return dataset::TRefusal(u"X"_s, u"odmítnuto"_s);  // keeps the window open
        };
        Edit(u"Pozn"_s)->insert(u"x"_s);
        Key(Edit(u"Pozn"_s), Qt::Key_F9);
        Key(Edit(u"Pozn"_s), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(stores, locked ? 0 : 2) << locked;
    }
}

// The note, the attachment and the notes: an older RTF text shows as its
// plain text and is stored unchanged until edited; an edited text is
// stored as HTML. The store takes the note, the filing kind's text and the
// times.
TEST_F(TskpDefWindow, TheNoteAndTheTextPages)
{
    TFormFillerRequest request;
    request.DataText = kText;
    request.Klic = 7;
    request.UsrPozn = u"klient A"_s;
    request.Priloha = u"{\\rtf1\\ansi\\ansicpg1250 P\\'f8\\'edloha\\par druh\\'fd \\'f8\\'e1dek}"_s;
    request.Poznamka = u"<p>Moje <b>poznámka</b></p>"_s;
    request.DobaOtevreni = 1.0;
    request.DobaUprav = 0.5;
    TfmKDefTskp& window = Open(request);
    EXPECT_EQ(window.fedPoznamka->text(), u"klient A"_s);
    EXPECT_EQ(window.fedPoznamka->maxLength(), 30);
    EXPECT_EQ(window.rePrilohy->toPlainText(), u"Příloha\ndruhý řádek"_s);
    EXPECT_EQ(window.rePoznamky->toPlainText(), u"Moje poznámka"_s);
    EXPECT_FALSE(window.IsModified());
    EXPECT_FALSE(window.sbtSave->isEnabled());
    EXPECT_EQ(window.PrilohaText(), request.Priloha);
    EXPECT_TRUE(window.TimeInfoText().startsWith(u"Tiskopis byl otevřen celkem 24 hod 0 min, editován 12 hod 0 min"_s))
        << window.TimeInfoText().toStdString();

    window.ShowEntry(window.PageMap().Count() - 1);
    window.rePoznamky->moveCursor(QTextCursor::End);
    window.rePoznamky->insertPlainText(u" a dodatek"_s);
    EXPECT_TRUE(window.IsModified());
    EXPECT_TRUE(window.sbtSave->isEnabled());
    window.fedPoznamka->setText(u"klient B"_s);
    QThread::msleep(5);  // some editing time
    TTskpResult stored;
    window.OnApply = [&](const TTskpResult& result) {
        stored = result;
        return dataset::TRefusal();
    };
    ASSERT_TRUE(window.Apply());
    EXPECT_EQ(stored.Comment, u"klient B"_s);
    EXPECT_EQ(stored.SysComment, u"řádné"_s);
    EXPECT_EQ(stored.Priloha, request.Priloha);  // unedited: still RTF
    EXPECT_TRUE(stored.Poznamka.contains(u"<html"_s)) << stored.Poznamka.toStdString();
    EXPECT_TRUE(stored.Poznamka.contains(u"dodatek"_s));
    EXPECT_GT(stored.EditDays, 0.0);
    EXPECT_GE(stored.OpenDays, stored.EditDays);
    EXPECT_FALSE(window.IsModified());
    EXPECT_FALSE(window.sbtSave->isEnabled());
    shell::test::SaveScreenshot(&window, u"KDefTskpPoznamky"_s);
}

// "&Export" writes the form as the forms XML, "&Import" applies the values
// of such a file to another form (recalculated); a read-only form takes no
// import.
TEST_F(TskpDefWindow, ExportAndImportTheFormsXml)
{
    const QString file = m_dir.filePath(u"export/tiskopis.xml"_s);
    QString error;
    ASSERT_TRUE(Open(kText).ExportToXml(file, error)) << error.toStdString();

    TfmKDefTskp& empty = Open(u"[FormHead]\r\nDefID=dz_T\r\n[Values]\r\n"_s);
    ASSERT_TRUE(empty.ImportFromXml(file, error)) << error.toStdString();
    EXPECT_EQ(Edit(u"Rok"_s)->text(), u"2008"_s);
    EXPECT_EQ(Edit(u"Zaklad"_s)->text(), u"1000"_s);
    EXPECT_EQ(Edit(u"Dan"_s)->text(), u"190"_s);
    EXPECT_EQ(empty.Form().Value(u"Zaklad"_s), u"1000"_s);
    EXPECT_TRUE(empty.sbtSave->isEnabled());

    TfmKDefTskp& locked = Open(kText, 7, true);
    EXPECT_FALSE(locked.ImportFromXml(file, error));
    EXPECT_FALSE(locked.miImport->isEnabled());
    EXPECT_TRUE(locked.imZamek->isVisible());
    EXPECT_FALSE(locked.sbtCalculateEnabled->isEnabled());
    EXPECT_TRUE(locked.rePrilohy->isReadOnly());
    EXPECT_FALSE(Open(kText).ImportFromXml(m_dir.filePath(u"chybi.xml"_s), error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace pelorn::forms_official
