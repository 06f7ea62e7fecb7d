/*
 * Tests what an agenda window does around its grid: it shares field information, loads and stores
 * grid views, places the function panel and takes templates. The AgendaFrame tests open the banks
 * window in a fake main window, and Open and Close run through a whole window life, because views
 * are loaded and stored at its two ends. The template test brings its own database and window. The
 * ini file name and the field gate are global, so they are set before a window is created.
 */
#include "framework/QFAbsDb.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "data/QDbFirma.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"
#include "framework/QFAbsDbFunkce.h"
#include "framework/QFormServices.h"
#include "framework/QGridViews.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

using dataset::TDataSetState;
using dataset::TField;

// Returns the first column bound to the field, or -1 if there is none. Columns without a field are
// passed over, and the name must match in case.
int ColumnOf(TFDBGrid* grid, const QString& fieldName)
{
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == fieldName)
            return c;
    }
    return -1;
}

// The banks window whose detail area has room for the link panel at its
// top right corner.
class TfmBankyWithPanel : public TfmTestBanky {
public:
    using TfmTestBanky::FormActivate;
    using TfmTestBanky::TfmTestBanky;
    // The point is the top right corner of paTop in the coordinates of the window, and true says
    // that the window has a place for the panel.
    bool GetFunctionPanelPos(QPoint& pos) override
    {
        pos = paTop()->mapTo(this, QPoint(paTop()->width(), 0));
        return true;
    }
};

// The banks window whose activation the test runs.
class TfmBankyActivated : public TfmTestBanky {
public:
    using TfmTestBanky::FormActivate;
    using TfmTestBanky::TfmTestBanky;
};

// The banks agenda in the main window; every field may be shown in a view.
class AgendaFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        // The gate decides for each field whether a view may show it and whether it is read-only.
        // This one lets every field through as writable, and the one before it is kept for
        // TearDown.
        m_previousGate = SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField&, bool& readOnly) {
            readOnly = false;
            return true;
        });
        ShowMainActive(main);
    }
    // A window that is already gone leaves form null, so nothing is freed twice. The gate is put
    // back last, which lets the closing window still run under the gate of the test.
    void TearDown() override
    {
        if (form)
            FreeForm(form);
        Flush();
        SetViewFieldGate(std::move(m_previousGate));
    }
    TfmTestBanky* Open()
    {
        form = CreateForm<TfmTestBanky>(data);
        Flush();
        return form;
    }
    // Clearing form keeps TearDown from freeing the window again.
    void Close()
    {
        FreeForm(form);
        form = nullptr;
        Flush();
    }
    // Needs an open window whose grid has a column for Nazev, as the index from ColumnOf goes
    // straight to the header.
    int NazevWidth()
    {
        TFDBGrid* grid = form->FDBGrid1();
        return grid->horizontalHeader()->sectionSize(ColumnOf(grid, QStringLiteral("Nazev")));
    }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    QPointer<TfmTestBanky> form;
    TViewFieldGate m_previousGate;
};

TEST_F(AgendaFrame, FieldInformationFollowsTheMainSourceAndSortsTheGridItIsGiven)
{
    Open();
    EXPECT_EQ(form->fiMaster().Name(), QStringLiteral("fiMaster"));
    EXPECT_EQ(form->fiMaster().DataSource(), &data.dsBanky);
    ASSERT_NE(form->fiMaster().FindItem(QStringLiteral("Nazev")), nullptr);
    // A window binds its grid to it; the grid's views then keep its flags.
    form->FDBGrid1()->SetFieldsInfo(&form->fiMaster());
    EXPECT_TRUE(form->FDBGrid1()->HasFieldsInfo());
    // The flag is set on the field information only; finding it in the saved lines shows that the
    // grid reads it from there.
    form->fiMaster().SetTabelator(QStringLiteral("Nazev"), true);
    QStringList lines;
    SaveViewToLines(form, lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("Nazev.ENABLE=1")));
    const int tabs = static_cast<int>(lines.indexOf(QStringLiteral("[TABULATORS]")));
    ASSERT_GE(tabs, 0);
    // The same text can also stand for a column in the view, so the line right after the section's
    // heading is the one that counts.
    EXPECT_EQ(lines.value(tabs + 1), QStringLiteral("Nazev.ENABLE=1"));
}

TEST_F(AgendaFrame, LastViewIsWrittenOnOpenAndKeptOnCloseOnlyWithTheOption)
{
    // The width is measured anew in each pass, because the first pass leaves a last view that is
    // 57 pixels wider. With the option on, the added 57 must come back after reopening; with it
    // off, the window must return to the width it had on opening.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "UkladatPohledy on" : "UkladatPohledy off");
        main.SaveViews = save;
        // Without a last view the layout the window opens with becomes it.
        Open();
        ASSERT_TRUE(QFile::exists(LastViewFileName(form)));
        const int opened = NazevWidth();
        form->FDBGrid1()->horizontalHeader()->resizeSection(ColumnOf(form->FDBGrid1(), QStringLiteral("Nazev")),
                                                            opened + 57);
        Close();
        Open();
        EXPECT_EQ(NazevWidth(), save ? opened + 57 : opened);
        Close();
    }
}

TEST_F(AgendaFrame, DefaultSystemViewServesUntilTheWindowHasALastView)
{
    QDir().mkpath(data::SystemViewsDir());
    QFile def(DefaultViewFileName(data::SystemViewsDir(), QStringLiteral("fmGBanky")));
    ASSERT_TRUE(def.open(QIODevice::WriteOnly));
    // The view enables Nazev alone, so Kod has to be hidden once it is loaded.
    def.write("[*FDBGrid1_GBANKY]\n[COLUMNS]\nNazev.ENABLE=1\n");
    def.close();
    // With the option off, opening under the system view must not leave a last view behind, which
    // is checked at the end.
    main.SaveViews = false;
    Open();
    TFDBGrid* grid = form->FDBGrid1();
    EXPECT_TRUE(grid->isColumnHidden(ColumnOf(grid, QStringLiteral("Kod"))));
    EXPECT_FALSE(grid->isColumnHidden(ColumnOf(grid, QStringLiteral("Nazev"))));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Banky - Základní"));
    EXPECT_FALSE(QFile::exists(LastViewFileName(form)));
}

TEST_F(AgendaFrame, WithoutFieldDescriptionsTheWindowsOwnLayoutStaysAndNoViewIsStored)
{
    // Takes out the gate that SetUp installed, so no field is described as one a view may show.
    // TearDown still puts back the gate from before the test.
    SetViewFieldGate({});
    Open();
    TFDBGrid* grid = form->FDBGrid1();
    for (const char* name : {"Kod", "Nazev"})
        EXPECT_FALSE(grid->isColumnHidden(ColumnOf(grid, QString::fromLatin1(name)))) << name;
    // The name is asked for while the window exists, since Close clears form.
    const QString file = LastViewFileName(form);
    Close();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(AgendaFrame, FunctionPanelFollowsActivationAndSizeAtThePlaceTheWindowGives)
{
    // The base window has no place for the panel.
    auto* plain = CreateForm<TfmBankyActivated>(data);
    // Handing the window to the fixture lets Close and TearDown free it, even if a check ends the
    // test early.
    form = plain;
    Flush();
    plain->FormActivate();
    EXPECT_FALSE(TAbsDbFunctionPanel::Of(plain)->isVisible());
    Close();

    auto* window = CreateForm<TfmBankyWithPanel>(data);
    form = window;
    window->SetViewMode(5);
    Flush();
    TAbsDbFunctionPanel* panel = TAbsDbFunctionPanel::Of(window);
    // Hidden by hand, so that its being visible afterwards can only come from the activation.
    panel->hide();
    window->FormActivate();
    ASSERT_TRUE(panel->isVisible());
    // Works out the corner on each call, because it moves when the window is resized.
    auto corner = [&] {
        QPoint p;
        window->GetFunctionPanelPos(p);
        return p;
    };
    // QRect::right() is one less than the outer edge, hence the + 1. With the corner at x 500 the
    // panel's right() is 497, so its edge at 498 leaves a gap of 2 pixels.
    EXPECT_EQ(panel->geometry().right() + 1, corner().x() - 2);
    EXPECT_EQ(panel->geometry().top(), corner().y() + 2);

    const int before = panel->geometry().right();
    // Inside the main window the size belongs to the subwindow, so that is what must be resized; a
    // window without one is resized itself.
    QWidget* frame = window->SubWindow() ? static_cast<QWidget*>(window->SubWindow()) : window;
    frame->resize(frame->width() + 80, frame->height());
    Flush();
    EXPECT_EQ(panel->geometry().right() + 1, corner().x() - 2);
    EXPECT_GT(panel->geometry().right(), before);
}

// A register whose rows carry the stamps of their creator, last writer and
// time; the module gives a new row its creator.
class StampedData {
public:
    StampedData()
    {
        EnsureApp();
        m_db.setPath(m_dir.filePath(QStringLiteral("stamps.db")));
        db::DatabaseOptions o;
        o.create = true;
        m_db.setOptions(o);
        m_db.open();
        db::TableDescBuilder b;
        b.NewTableDesc(QStringLiteral("ZAZNAMY.DB"), 2048);
        b.AddFieldDesc(QStringLiteral("Cislo"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 30);
        b.AddFieldDesc(QStringLiteral("UID"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("Uzivatel"), db::FieldType::String, 10);
        b.AddFieldDesc(QStringLiteral("Zmeneno"), db::FieldType::Timestamp);
        b.AddPrimaryKey({QStringLiteral("Cislo")});
        m_db.createTable(b.Finish());
        table.SetDatabase(&m_db);
        table.SetTableName(QStringLiteral("ZAZNAMY"));
        table.SetConfirmUsrPost(false);
        // The 7 given here can be told from the 99 that the template offers for the same field.
        table.OnNewRecord = [](dataset::TDataSet& ds) { ds.FieldByName(QStringLiteral("UID"))->SetAsInteger(7); };
        source.SetDataSet(&table);
    }
    // The private members m_db and m_dir are declared after the table and so are destroyed before
    // it. The table must therefore be closed here, while its database still exists.
    ~StampedData()
    {
        source.SetDataSet(nullptr);
        table.Close();
    }

    TFTable table;
    dataset::TDataSource source;

private:
    QTemporaryDir m_dir;
    db::Database m_db{QStringLiteral("STAMPS")};
};

// Holds the data by reference, so the data must outlive the window.
class TfmStamped : public TfmAbsDb {
public:
    explicit TfmStamped(StampedData& data) : m_data(data)
    {
        setObjectName(QStringLiteral("fmZaznamy"));
        setWindowTitle(QStringLiteral("Záznamy"));
    }
    QString GetIniFileName() override { return TestIniFileName(); }

protected:
    void FormCreate() override
    {
        // The source is added before the base class sets up the window, so it is already known
        // there.
        AddDataSource(&m_data.source);
        TfmAbsDb::FormCreate();
    }

private:
    StampedData& m_data;
};

TEST(AgendaTemplates, TemplateTakesNeitherTheKeyNorTheStamps)
{
    TTestIni ini;
    SetTestIniFileName(ini.FileName());
    StampedData data;
    TRecordingBoxes boxes;
    TfmStamped* form = CreateForm<TfmStamped>(data);
    // The text is a row of Field=value pairs parted by carriage returns. Only Text is taken over,
    // with its quotes; Cislo, Uzivatel and Zmeneno stay null in spite of their values, and UID
    // keeps the 7 of the new record.
    form->ApplyTemplateText(
        QStringLiteral("Cislo=5\rText=Nájem 'B'\rUID=99\rUzivatel=13\rZmeneno=01.01.2020 10:00:00"));
    EXPECT_EQ(data.table.State(), TDataSetState::dsInsert);
    EXPECT_EQ(data.table.FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("Nájem 'B'"));
    EXPECT_TRUE(data.table.FieldByName(QStringLiteral("Cislo"))->IsNull());
    EXPECT_EQ(data.table.FieldByName(QStringLiteral("UID"))->AsInteger(), 7);
    EXPECT_TRUE(data.table.FieldByName(QStringLiteral("Uzivatel"))->IsNull());
    EXPECT_TRUE(data.table.FieldByName(QStringLiteral("Zmeneno"))->IsNull());
    // Drops the unposted row, so the window does not close in the middle of an insert.
    data.table.Cancel();
    FreeForm(form);
    Flush();
}

}  // namespace
}  // namespace pelorn::shell::test
