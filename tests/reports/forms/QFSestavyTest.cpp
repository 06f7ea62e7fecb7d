/*
 * Drives the report manager form through its calls, actions and child widgets, over report files
 * written to a temporary directory. The fixture writes the files, sets the reports root, builds
 * the group tree and installs a recording output before it creates the form. The tests then look
 * at the widgets, at the recorder, or at the files on disk, whose names and contents change as
 * reports are marked, copied, edited and restored. A modal dialog is answered by a callback queued
 * before the call that opens it. Root, databases, group tree and output are shared settings, so
 * TearDown puts them back once the form is gone.
 */
#include "reports/forms/QFSestavy.h"

#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/WorkDatabase.h"
#include "foundation/forms/FStdCtrls.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QFEditorPredlohy.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QFVlastnostiObalky.h"
#include "reports/forms/QqrOutput.h"
#include "framework/QFAskStr.h"
#include "tests/data/DataTestSupport.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/framework/QFAskTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::reports {
namespace {

using namespace Qt::Literals::StringLiterals;

// Matches the Typ=99001 entries in the fixture's report files and so ties those reports to the
// prepare callback registered in SetUp.
constexpr int kRecordingType = 99001;

// The report output of the test: records what the manager hands over.
class RecordingOutput : public TReportOutput {
public:
    // A true answer tells the manager that an open preview has dealt with the report, so Print
    // isn't called for it.
    bool ShowOpenPreview(TReportRec& report, bool print) override
    {
        // Compared by address, so equal titles don't make two reports the same; while OpenPreview
        // is null no report matches.
        if (&report != OpenPreview)
            return false;
        if (print)
            ++PrintedFromPreview;
        return true;
    }
    void Preview(TReportRec& report) override { Previewed << report.GetTitle(); }
    // Title and copy count are appended together, so an entry of Copies belongs to the entry of
    // Printed at the same index.
    void Print(TReportRec& report, const QString&, int copies) override
    {
        Printed << report.GetTitle();
        Copies << copies;
    }
    void WritePdf(TReportRec&, const QString&) override {}
    void GridReport(TReportRec&, dataset::TDataSet&, const QString&, const QString&, bool, const QString&) override {}
    // Not owned; a test points it at the report whose preview is to count as open.
    TReportRec* OpenPreview = nullptr;
    int PrintedFromPreview = 0;
    QStringList Previewed, Printed;
    QList<int> Copies;
};

// The manager over the test's own INI file.
class TTestSestavy : public TfmSestavy {
public:
    // Leads the form to the test INI file, the same one the period and envelope tests write and
    // read back by this name.
    QString GetIniFileName() override { return shell::test::TestIniFileName(); }
};

// Gives each test a shown manager over two reports: one in Ucetnictvi with a query, sort fields
// and a description, one in Pokladna with a template. A test can flip m_print and m_change while
// the form lives, because the form asks for rights through a lambda that reads these members.
class ReportsManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetReportsRootDir(m_root.path());
        // The title in the tree is the part of the file name after the last @. Kopii=2 is the copy
        // count the print test expects, and Cislo, second in OrderFlds, is the order at index 1.
        data::test::WriteFile(Path(u"Ucetnictvi/00900OS@Přehled.txt"_s),
                              "[Nastaveni]\r\nTyp=99001\r\nKopii=2\r\n[Data]\r\nZdroj=Dotaz\r\nDatabase=WORK\r\n"
                              "OrderFlds=Datum;Cislo\r\n[Dotaz]\r\nselect 1 as \"Cislo\", 2 as \"Datum\"\r\n\r\n"
                              "[Popis]\r\nPřehled k datu\r\n");
        // The name has to equal the Database=WORK entry of the report above.
        SetReportDatabase(u"WORK"_s, &m_work.database());
        data::test::WriteFile(Path(u"Ucetnictvi/Pokladna/00100OS@64PRVN@Deník dle účtů.txt"_s),
                              "[Nastaveni]\r\nTyp=99001\r\nPredloha=Denik.qr2\r\n");
        // A bare element is enough for the tests that don't open the template; the editing test
        // saves a real one over it.
        data::test::WriteFile(Path(u"Ucetnictvi/Pokladna/Predlohy/Denik.qr2"_s), "<report/>");
        // The type registry outlives a single test while SetUp runs before each one, so the type
        // is added just once. The callback captures nothing for the same reason: it would
        // otherwise hold on to a fixture that is gone.
        if (!TReportTypes::Instance().Find(kRecordingType))
            TReportTypes::Instance().Add(kRecordingType, [](TrppInfo& info) {
                LastOrder() = info.OrderBy;
                return true;
            });
        BuildReportGroupTree();
        // The address of a member is handed over, so TearDown has to clear it before m_output is
        // destroyed.
        SetReportOutput(&m_output);
        m_manager = shell::CreateForm<TTestSestavy>();
        // Right 101 follows m_print; every other number, 102 included, follows m_change.
        m_manager->MayDo = [this](int right) { return right == 101 ? m_print : m_change; };
        // Keeps the result the same on machines with and without a printer.
        m_manager->PrinterInstalled = [] { return true; };
        m_manager->CompanySource = [] { return TReportCompany::Of(u'P'); };
        // Comes after the callbacks are assigned, so that the tree is built with them in place.
        m_manager->RebuildTree();
        m_manager->show();
    }
    void TearDown() override
    {
        // The form goes first, while the output, root and databases it works with are still set.
        // If it was deleted earlier the QPointer is null, and deleting null does nothing.
        delete m_manager.data();
        SetReportOutput(nullptr);
        SetReportsRootDir(QString());
        ClearReportDatabases();
        // Built again after the root is cleared, so that the shared tree doesn't keep groups over
        // this fixture's directory.
        BuildReportGroupTree();
    }
    QString Path(const QString& relative) const { return QDir(m_root.path()).filePath(relative); }
    // A static, so the captureless prepare callback can reach it. It isn't reset between tests, so
    // read it only after a run in the same test.
    static QString& LastOrder()
    {
        static QString order;
        return order;
    }
    // Searches at any depth for the exact text. A missing title gives nullptr, since value(0) of
    // an empty list is a null pointer. Look an item up again after a call that may rebuild the
    // tree instead of keeping the pointer.
    QTreeWidgetItem* Item(const QString& text) const
    {
        const auto items = m_manager->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.value(0);
    }

    // Declared first, so the fake main window exists before the form is created and is destroyed
    // after the other members.
    shell::test::TFakeMain m_main;
    shell::test::TTestIni m_ini;
    QTemporaryDir m_root;
    // Must stay below m_root: members are initialised in order of declaration and this one takes
    // its path. In reverse order it is also destroyed before the directory.
    db::WorkDatabase m_work{m_root.path()};
    RecordingOutput m_output;
    QPointer<TfmSestavy> m_manager;
    bool m_print = true;
    bool m_change = true;
};

TEST_F(ReportsManager, TreeSelectionAndTheDefaultReport)
{
    ASSERT_NE(Item(u"Účetnictví"_s), nullptr);
    ASSERT_NE(Item(u"Pokladna"_s), nullptr);
    ASSERT_NE(Item(u"Deník dle účtů"_s), nullptr);
    EXPECT_TRUE(m_manager->SelectGroup(u"Pokladna"_s));
    EXPECT_EQ(m_manager->Tree()->currentItem(), Item(u"Pokladna"_s));
    EXPECT_TRUE(Item(u"Pokladna"_s)->isExpanded());
    EXPECT_FALSE(m_manager->SelectGroup(u"Neni"_s));

    m_manager->Tree()->setCurrentItem(Item(u"Přehled"_s));
    // The label shows the [Popis] section written in SetUp, without its line end.
    EXPECT_EQ(m_manager->findChild<QLabel*>(u"laPopisSestavy"_s)->text(), u"Přehled k datu"_s);
    EXPECT_TRUE(m_manager->findChild<QPushButton*>(u"Nahled"_s)->isEnabled());
    EXPECT_FALSE(Item(u"Přehled"_s)->font(0).bold());
    EXPECT_TRUE(m_manager->ToggleDefault());
    EXPECT_TRUE(Item(u"Přehled"_s)->font(0).bold());
    EXPECT_TRUE(QFileInfo::exists(Path(u"Ucetnictvi/00900OS@4@Přehled.txt"_s)));
    // One action serves both directions, so its caption depends on whether the selected report
    // carries the mark.
    EXPECT_EQ(m_manager->Action(u"acNastavitVychozi"_s)->text(), u"Zrušit označení sestavy jako základní"_s);
    // Without an MDI frame the form itself is captured; the casts give both branches of the
    // conditional the same type.
    shell::test::SaveScreenshot(m_manager->SubWindow() ? static_cast<QWidget*>(m_manager->SubWindow())
                                                       : static_cast<QWidget*>(m_manager.data()),
                                u"Sestavy"_s);

    // Without right 101 the preview and print buttons are hidden and refuse.
    m_print = false;
    // Applies the changed right to the widgets. PreviewReport is then called directly, to show
    // that it refuses by itself and not just because its button is hidden.
    m_manager->UpdateControls();
    EXPECT_FALSE(m_manager->findChild<QPushButton*>(u"Nahled"_s)->isVisibleTo(m_manager));
    EXPECT_FALSE(m_manager->PreviewReport());
    EXPECT_TRUE(m_output.Previewed.isEmpty());
    // Without right 102 the file commands are hidden and refuse.
    m_change = false;
    m_manager->UpdateControls();
    EXPECT_FALSE(m_manager->Action(u"acZkopirovat"_s)->isVisible());
    EXPECT_FALSE(m_manager->CopyReportAsked());
}

// On a screen of 1280x800 the main window leaves its windows an area of
// about 1280x690 (menu, tool bars and status bar take the rest). The
// maximised manager fits it, without a printer too (whose list then holds
// a long text): its commands, both period fields and the pages lie within
// the area.
TEST_F(ReportsManager, AMaximisedManagerFitsTheWindowAreaOfA1280x800Screen)
{
    m_main.Window.resize(1280, 800);
    // The area starts at 60 and is 690 high, so it ends at 750 and leaves 50 of the 800 for what
    // lies below it.
    m_main.Area->setGeometry(0, 60, 1280, 690);
    QMdiSubWindow* frame = m_manager->SubWindow();
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    // Maximising and laying out can take effect through queued events, so sizes are read only
    // after this.
    shell::test::Flush();
    QWidget* viewport = m_main.Area->viewport();
    EXPECT_LE(frame->width(), viewport->width());
    for (const char* name :
         {"Nahled", "Tisk", "btKonec", "DatumOd", "DatumDo", "btSetObdobi", "PageControl1", "TreeView1"}) {
        SCOPED_TRACE(name);
        const auto* w = m_manager->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        // The corner is mapped into viewport coordinates, because widgets sit at different depths
        // and their own positions are relative to their parents. The whole rectangle must fit: in
        // a viewport 1280 wide, a widget 100 wide at x 1200 fails.
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        EXPECT_TRUE(viewport->rect().contains(r))
            << "at " << r.x() << "," << r.y() << " size " << r.width() << "x" << r.height() << " in "
            << viewport->width() << "x" << viewport->height();
    }
    shell::test::SaveScreenshot(m_main.Area, u"Sestavy-1280x800"_s);
}

// The expected names show how a copy is filed: 00100OS@64PRVN becomes 00101OK@PRVN, with the next
// number, K in place of S and no 64.
TEST_F(ReportsManager, CopyThenDeleteTheCopy)
{
    ASSERT_TRUE(Item(u"Deník dle účtů"_s));
    m_manager->Tree()->setCurrentItem(Item(u"Deník dle účtů"_s));
    // Shipped: no delete, no rename.
    EXPECT_FALSE(m_manager->Action(u"acSmazat"_s)->isEnabled());
    // Queued beforehand, because CopyReportAsked doesn't return until its dialog closes. Return
    // accepts the proposed title unchanged.
    shell::test::WhenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), u"Vytvořit kopii sestavy"_s);
        auto* edit = w->findChild<TFEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), u"Kopie Deník dle účtů"_s);
        QTest::keyClick(w, Qt::Key_Return);
    });
    ASSERT_TRUE(m_manager->CopyReportAsked());
    EXPECT_TRUE(QFileInfo::exists(Path(u"Ucetnictvi/Pokladna/00101OK@PRVN@Kopie Deník dle účtů.txt"_s)));
    // The copy has become the selected report, so the delete below hits the copy and not the
    // shipped one.
    ASSERT_NE(m_manager->SelectedReport(), nullptr);
    EXPECT_EQ(m_manager->SelectedReport()->Title(), u"Kopie Deník dle účtů"_s);
    EXPECT_TRUE(m_manager->Action(u"acSmazat"_s)->isEnabled());

    shell::test::TRecordingBoxes boxes;
    ASSERT_TRUE(m_manager->DeleteReportAsked());
    EXPECT_EQ(boxes.Texts.value(0), u"Opravdu chcete smazat sestavu \nKopie Deník dle účtů?"_s);
    EXPECT_FALSE(QFileInfo::exists(Path(u"Ucetnictvi/Pokladna/00101OK@PRVN@Kopie Deník dle účtů.txt"_s)));
    EXPECT_EQ(Item(u"Kopie Deník dle účtů"_s), nullptr);
}

// The first run has no open preview and goes through Print, with two copies from Kopii=2. The
// second finds the preview open, so Printed stays at one entry.
TEST_F(ReportsManager, TheChosenOrderCopiesAndPrintingWithAnOpenPreview)
{
    m_manager->Tree()->setCurrentItem(Item(u"Přehled"_s));
    auto* order = m_manager->findChild<QComboBox*>(u"cbOrder"_s);
    ASSERT_TRUE(order->isVisibleTo(m_manager));
    order->setCurrentIndex(1);
    EXPECT_TRUE(m_manager->PrintReport());
    // The chosen field reaches the prepare callback already quoted.
    EXPECT_EQ(LastOrder(), u"\"Cislo\""_s);
    EXPECT_EQ(m_output.Printed, QStringList{u"Přehled"_s});
    EXPECT_EQ(m_output.Copies, QList<int>{2});
    // With a preview of the report open, printing prints it once from there.
    m_output.OpenPreview = m_manager->SelectedReport();
    EXPECT_TRUE(m_manager->PrintReport());
    EXPECT_EQ(m_output.PrintedFromPreview, 1);
    EXPECT_EQ(m_output.Printed.size(), 1);
}

// The period lives in [RozsahTisku] of the user's INI, which the agenda's
// "Období tisku" writes too: the manager shows it anew when it is activated
// and when the company changes.
TEST_F(ReportsManager, ThePeriodIsReadAgainWhenActivatedAndWhenTheCompanyChanges)
{
    auto* od = m_manager->findChild<QLineEdit*>(u"DatumOd"_s);
    auto* to = m_manager->findChild<QLineEdit*>(u"DatumDo"_s);
    // Writes the dates as another window would, through an INI object of its own, and calls
    // UpdateFile before the manager is made to read them.
    auto store = [this](const char* from, const char* until) {
        TExIniFile ini(m_manager->GetIniFileName());
        ini.WriteString(u"RozsahTisku"_s, u"DatumOd"_s, QString::fromUtf8(from));
        ini.WriteString(u"RozsahTisku"_s, u"DatumDo"_s, QString::fromUtf8(until));
        ini.UpdateFile();
    };
    store("1.3.2008", "31.3.2008");
    ASSERT_NE(m_manager->SubWindow(), nullptr);
    // Activating a window that is already active changes nothing, so the active window is cleared
    // first to make the next call a real activation.
    m_main.Area->setActiveSubWindow(nullptr);
    m_main.Area->setActiveSubWindow(m_manager->SubWindow());
    EXPECT_EQ(od->text(), u"1.3.2008"_s);
    EXPECT_EQ(to->text(), u"31.3.2008"_s);
    // An unset date leaves its edit empty.
    store("1.1.2009", "");
    m_manager->FirmaChanged();
    EXPECT_EQ(od->text(), u"1.1.2009"_s);
    EXPECT_EQ(to->text(), QString());
}

// A file that can't be opened gives the same empty array as an empty file, which is why the test
// checks separately that the backup exists.
QByteArray FileBytes(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Upravit" opens the template editor on the prepared run; a saved change
// leaves the one-time ".qro" backup and turns the shipped "OS" into "OR";
// "Obnovit" brings the old template and "OS" back and keeps the backup.
TEST_F(ReportsManager, EditingATemplateKeepsABackupAndRestoreBringsItBack)
{
    const QString templateFile = Path(u"Ucetnictvi/Pokladna/Predlohy/Denik.qr2"_s);
    qr::TQrReport t;
    t.Title = u"Deník"_s;
    qr::TQrBand& title = t.AddBand(qr::TQrBandType::Title, u"ZahlaviSestavy"_s);
    title.Height = 10;
    qr::TQrComponent& caption = title.Add(qr::TQrComponentType::Label, u"NazevSestavy"_s);
    caption.Caption = u"Deník"_s;
    caption.Width = 60;
    caption.Height = 6;
    qr::SaveTemplateFile(t, templateFile);
    // Kept for two comparisons: with the .qro backup after the edit, and with the template after
    // the restore.
    const QByteArray original = FileBytes(templateFile);

    m_manager->Tree()->setCurrentItem(Item(u"Deník dle účtů"_s));
    ASSERT_TRUE(m_manager->Action(u"acUpravit"_s)->isVisible());
    ASSERT_TRUE(m_manager->Action(u"acUpravit"_s)->isEnabled());
    // Nothing has been edited yet, so there is nothing to restore; the same action is enabled
    // after the edit below.
    EXPECT_FALSE(m_manager->Action(u"acObnovit"_s)->isEnabled());
    // Set inside the callback, so the test fails if no editor came up and the checks in there
    // never ran.
    bool seen = false;
    shell::test::WhenModal([&seen](QWidget* w) {
        auto* editor = qobject_cast<TfmEditorPredlohy*>(w);
        ASSERT_NE(editor, nullptr);
        seen = true;
        EXPECT_TRUE(editor->SelectItem(u"NazevSestavy"_s));
        EXPECT_EQ(editor->PropertyValue(u"Caption"_s), u"Deník"_s);
        EXPECT_FALSE(editor->PreviewImage().isNull());
        EXPECT_TRUE(editor->SetProperty(u"Caption"_s, u"Deník dle účtů a středisek"_s));
        EXPECT_TRUE(editor->AddComponent(qr::TQrComponentType::Expression));
        // The added component gets a generated name and becomes the selection.
        EXPECT_EQ(editor->SelectedName(), u"Vyraz1"_s);
        // Saving precedes closing, so the new caption is in the file that LoadTemplateFile reads
        // below.
        EXPECT_TRUE(editor->Save());
        editor->close();
    });
    EXPECT_TRUE(m_manager->EditReportAsked());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(QFileInfo::exists(Path(u"Ucetnictvi/Pokladna/Predlohy/Denik.qro"_s)));
    EXPECT_EQ(FileBytes(Path(u"Ucetnictvi/Pokladna/Predlohy/Denik.qro"_s)), original);
    EXPECT_TRUE(QFileInfo::exists(Path(u"Ucetnictvi/Pokladna/00100OR@64PRVN@Deník dle účtů.txt"_s)));
    EXPECT_FALSE(QFileInfo::exists(Path(u"Ucetnictvi/Pokladna/00100OS@64PRVN@Deník dle účtů.txt"_s)));
    qr::TQrReport edited = qr::LoadTemplateFile(templateFile);
    ASSERT_NE(edited.FindBand(u"ZahlaviSestavy"_s), nullptr);
    EXPECT_EQ(edited.FindComponent(u"NazevSestavy"_s)->Caption, u"Deník dle účtů a středisek"_s);

    ASSERT_TRUE(m_manager->Action(u"acObnovit"_s)->isEnabled());
    ASSERT_TRUE(m_manager->RestoreReportAsked());
    EXPECT_TRUE(QFileInfo::exists(Path(u"Ucetnictvi/Pokladna/00100OS@64PRVN@Deník dle účtů.txt"_s)));
    EXPECT_EQ(FileBytes(templateFile), original);
    EXPECT_TRUE(QFileInfo::exists(Path(u"Ucetnictvi/Pokladna/Predlohy/Denik.qro"_s)));
}

// The envelope's properties live in section "Obalky" of the user's INI,
// written whichever button closes the dialog; only "Upravit" goes on.
TEST_F(ReportsManager, TheEnvelopeDialogKeepsItsValuesWhicheverButtonClosesIt)
{
    const QString ini = m_manager->GetIniFileName();
    struct Case {
        const char* button;
        bool goesOn;
    };
    // Each pass writes a title of its own, such as "Firma btOK", so a value left by the pass
    // before can't satisfy the check. btUpravit has to stay last, because the reopened dialog
    // below expects its values.
    for (const Case c : {Case{"tbStorno", false}, Case{"btOK", false}, Case{"btUpravit", true}}) {
        shell::test::WhenModal([&c](QWidget* w) {
            auto* d = qobject_cast<TfmVlastnostiObalky*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), u"Vlastnosti obálky"_s);
            d->Nadpis->setText(u"Firma %1"_s.arg(QString::fromLatin1(c.button)));
            // The passes choose kinds 2, 0 and 2, so the middle one also shows that a stored kind
            // is replaced by an empty one.
            d->Druh->setCurrentIndex(QString::fromLatin1(c.button) == u"btOK"_s ? 0 : 2);
            d->meZpatecniAdresa->setPlainText(u"Žlutá 1\n110 00 Praha"_s);
            d->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        });
        EXPECT_EQ(AskEnvelopeProperties(ini), c.goesOn) << c.button;
        // Opened anew in each pass, after the dialog has closed, so it reads what that pass left
        // in the file.
        TExIniFile f(ini);
        EXPECT_EQ(f.ReadString(u"Obalky"_s, u"Nadpis"_s, QString()), u"Firma %1"_s.arg(QString::fromLatin1(c.button)));
        // The first kind reads back empty, as do the missing address lines.
        const bool first = QString::fromLatin1(c.button) == u"btOK"_s;
        EXPECT_EQ(f.ReadString(u"Obalky"_s, u"Druh"_s, QString()), first ? QString() : u"Do vlastních rukou"_s);
        EXPECT_EQ(f.ReadString(u"Obalky"_s, u"ZpAdresaR2"_s, QString()), u"110 00 Praha"_s);
        EXPECT_EQ(f.ReadString(u"Obalky"_s, u"ZpAdresaR5"_s, QString()), QString());
    }
    // Read back when it opens again.
    shell::test::WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmVlastnostiObalky*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Nadpis->text(), u"Firma btUpravit"_s);
        EXPECT_EQ(d->Druh->currentText(), u"Do vlastních rukou"_s);
        // Two lines went in and five come back: the three empty ones add the three line feeds at
        // the end.
        EXPECT_EQ(d->meZpatecniAdresa->toPlainText(), u"Žlutá 1\n110 00 Praha\n\n\n"_s);
        d->reject();
    });
    EXPECT_FALSE(AskEnvelopeProperties(ini));
}

}  // namespace
}  // namespace pelorn::reports
