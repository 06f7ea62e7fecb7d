// The consumption window: the root with "SelectedNode" 0 and no node after
// a rebuild, the switch refused for an end reading below the start, the
// template's few fields, the Enter order of an insert, the focus after a
// refused type change, and the window's command and restore, on both
// engines.
#include "office/forms/EKSpotreby.h"
#include "office/forms/EKTypySpotreb.h"
#include "office/forms/QKFormsCommands.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "office/data/OfficeTestSupport.h"
#include "office/data/QKAgendas.h"
#include "platform/dataset/TField.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using dataset::TField;
using shell::TfmAbs;
using shell::test::Flush;

// The small office with the main window's MDI area, the module's and the
// ledger's commands registered, and two records of type E and one of V.
class KSpotreby : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddRecord(u"E"_s, QDate(2008, 1, 31), 1000, 1250, u"Leden"_s);
        AddRecord(u"E"_s, QDate(2008, 2, 29), 1250, 1400, u"Únor"_s);
        AddRecord(u"V"_s, QDate(2008, 2, 29), 80, 88, u"Voda"_s);
        m_discrepancies = std::make_unique<TRecordedDiscrepancies>();
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
        ledger::RegisterLedgerRegisterCommands();
        RegisterOfficeKFormsCommands();
    }
    void TearDown() override
    {
        data::SetCurrentFirma(nullptr);
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterOfficeKFormsCommands();
            for (const ledger::TLRegisterWindow& w : ledger::LedgerRegisterWindows()) {
                shell::RegisterAgendaCommand(*w.Agenda, {});
                ledger::RegisterModuleLForm(w.Agenda->FormClassName(), {});
            }
        }
        m_main.reset();
        m_discrepancies.reset();
        OfficeTest::TearDown();
    }

    TFTable& Records() { return K().taSpotreby; }
    TField* Field(const char* name) { return Records().FieldByName(QString::fromLatin1(name)); }
    // A record stored through the rules, with no window open.
    void AddRecord(const QString& typ, const QDate& datum, double pocStav, double konStav, const QString& poznamka)
    {
        Records().Append();
        Field("Spotreba")->SetValue(typ);
        Field("Datum")->SetValue(datum);
        Field("PocStav")->SetValue(pocStav);
        Field("KonStav")->SetValue(konStav);
        Field("Poznamka")->SetValue(poznamka);
        Records().Post();
    }
    // The window, with the node of that absolute index selected as its
    // settings select it.
    TfmKSpotreby* Open(int node)
    {
        EXPECT_FALSE(ShowKSpotrebyForm());
        TfmKSpotreby* form = fmKSpotreby.data();
        if (!form)
            return nullptr;
        QTemporaryDir dir;
        TExIniFile ini(dir.filePath(u"user.ini"_s));
        ini.WriteInteger(form->GetIniSection(), u"SelectedNode"_s, node);
        form->ReadSettings(ini);
        Flush();
        return form;
    }
    // The notes of the records the window shows.
    QStringList Shown()
    {
        QStringList out;
        for (Records().First(); !Records().Eof(); Records().Next())
            out << Field("Poznamka")->AsString();
        out.sort();
        return out;
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TRecordedDiscrepancies> m_discrepancies;
};

PELORN_DATA_BOTH_ENGINES(KSpotreby);

// The window's declaration, columns and colour; "SelectedNode" 0 selects the
// root and shows every record; a rebuild after a change in the consumption
// types leaves no node selected and every record shown; a type shows its
// own records.
TEST_P(KSpotreby, RootShowsAllAndARebuildLeavesNoNode)
{
    TfmKSpotreby* form = Open(0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Spotřeby"_s);
    EXPECT_EQ(form->MainDataSet(), &Records());
    ASSERT_NE(form->AccessEntity(), nullptr);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(data::EntitySpotreby));
    EXPECT_EQ(form->GetReportGroup(), u"Spotreby"_s);
    EXPECT_EQ(form->GetDefaultColorForm(), TColor(0x00D2F0EB));
    EXPECT_EQ(shell::GridColumnFields(form->FDBGrid1()),
              QStringList({u"Spotreba"_s, u"Datum"_s, u"KonStav"_s, u"KonStavSnizena"_s, u"caCelkemSpotrebovano"_s,
                           u"caRozdil"_s}));
    EXPECT_EQ(form->SelectedNavigatorIndex(), 0);
    EXPECT_FALSE(form->RecordsLinked());
    EXPECT_EQ(Shown(), QStringList({u"Leden"_s, u"Voda"_s, u"Únor"_s}));
    form->SubWindow()->resize(760, 520);
    Flush();
    EXPECT_FALSE(shell::test::SaveScreenshot(form, u"TfmKSpotreby"_s).isEmpty());
    // The unit beside the readings shows a whole unit such as "kWh", also in
    // a window of the size it opens with.
    form->SubWindow()->resize(620, 450);
    Flush();
    auto* unit = form->findChild<TFDBEdit*>(u"edcaJednotka"_s);
    ASSERT_NE(unit, nullptr);
    EXPECT_GE(unit->width(), unit->fontMetrics().horizontalAdvance(u"kWh"_s) + 8);

    // A type added in its register (opened by a double click in the tree),
    // the register left.
    EXPECT_EQ(fmKTypySpotreb.data(), nullptr);
    emit form->twNavig()->itemDoubleClicked(form->NavigatorNodes().at(0), 0);
    Flush();
    TfmKTypySpotreb* types = fmKTypySpotreb.data();
    ASSERT_NE(types, nullptr);
    ASSERT_TRUE(types->pmEditor()->RecordInsert());
    K().taTypySP.FieldByName(u"Spotreba"_s)->SetValue(u"G"_s);
    K().taTypySP.FieldByName(u"Nazev"_s)->SetValue(u"Plyn"_s);
    ASSERT_TRUE(types->pmEditor()->PostAndRefresh());
    m_main->Area->setActiveSubWindow(form->SubWindow());
    Flush();
    QStringList captions;
    for (QTreeWidgetItem* node : form->NavigatorNodes())
        captions << node->text(0);
    EXPECT_EQ(captions, QStringList({u"Vše"_s, u"E ... Spotřeba E"_s, u"G ... Plyn"_s, u"P ... Spotřeba P"_s,
                                     u"V ... Spotřeba V"_s}));
    EXPECT_EQ(form->twNavig()->currentItem(), nullptr);
    EXPECT_EQ(form->SelectedNavigatorIndex(), -1);
    EXPECT_FALSE(form->RecordsLinked());
    EXPECT_EQ(Shown(), QStringList({u"Leden"_s, u"Voda"_s, u"Únor"_s}));

    // The types in the register's order: E, G, P, V.
    form->SelectNavigatorNode(4);
    EXPECT_EQ(form->SelectedCode(), u"V"_s);
    EXPECT_TRUE(form->RecordsLinked());
    EXPECT_EQ(Shown(), QStringList({u"Voda"_s}));
}

// A record whose end reading is below its start keeps the tree on its node
// when the user moves to another; a sound one is stored under its type and
// the marks stay where they were.
TEST_P(KSpotreby, SwitchWithAnEndReadingBelowTheStartIsRefused)
{
    TfmKSpotreby* form = Open(1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->SelectedCode(), u"E"_s);
    Records().First();
    Records().MarkedRows().SetMarked(true);
    ASSERT_TRUE(Records().Locate(u"Poznamka"_s, u"Únor"_s));
    ASSERT_TRUE(form->pmEditor()->RecordEdit());
    // The end first: while the start is below it, the field's own check
    // lets it in.
    Field("KonStav")->SetValue(1300.0);
    Field("PocStav")->SetValue(1350.0);
    form->SelectNavigatorNode(3);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 1);
    EXPECT_TRUE(form->RecordsLinked());
    EXPECT_EQ(Records().State(), TDataSetState::dsEdit);
    EXPECT_TRUE(m_discrepancies->Errors.contains(
        u"Konečný stav měřidla je menší než počáteční stav. Zkontrolujte a upravte počáteční a koncový stav."_s))
        << m_discrepancies->Errors.join(u'\n').toStdString();

    m_discrepancies->Errors.clear();
    Field("PocStav")->SetValue(1250.0);
    form->SelectNavigatorNode(3);
    EXPECT_EQ(form->SelectedCode(), u"V"_s);
    EXPECT_EQ(Records().State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(m_discrepancies->Errors.isEmpty()) << m_discrepancies->Errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Stored(u"KSPOTREB.DB"_s, u"Poznamka"_s, u"Únor"_s, u"KonStav"_s).toDouble(), 1300.0);
    // The marks are left as they are over the switch.
    EXPECT_EQ(Records().MarkedRows().Count(), 1);
}

// A template with the root selected makes a record without a type, which
// the post refuses; with a type selected the record takes the type, and
// from the template only the note and the centre.
TEST_P(KSpotreby, TemplateFillsOnlyTheNoteAndTheCentre)
{
    TfmKSpotreby* form = Open(0);
    ASSERT_NE(form, nullptr);
    const QString text = u"Spotreba=V\rDatum=1.1.2001\rKonStav=999\rSazba=77\rPoznamka=Ze vzoru\rStredisko=S1"_s;
    form->ApplyRecordTemplateText(text);
    ASSERT_EQ(Records().State(), TDataSetState::dsInsert);
    EXPECT_TRUE(Field("Spotreba")->IsNull());
    EXPECT_EQ(Field("Poznamka")->AsString(), u"Ze vzoru"_s);
    EXPECT_EQ(Field("Stredisko")->AsString(), u"S1"_s);
    EXPECT_FALSE(form->pmEditor()->PostAndRefresh());
    EXPECT_EQ(Records().State(), TDataSetState::dsInsert);
    EXPECT_FALSE(m_discrepancies->Errors.isEmpty());
    Records().Cancel();
    EXPECT_EQ(CountRows(u"KSPOTREB.DB"_s), 3);

    form->SelectNavigatorNode(1);
    form->ApplyRecordTemplateText(text);
    ASSERT_EQ(Records().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Field("Spotreba")->AsString(), u"E"_s);
    EXPECT_EQ(Field("Datum")->AsDate(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(Field("PocStav")->AsFloat(), 1400.0);
    EXPECT_TRUE(Field("KonStav")->IsNull() || Field("KonStav")->AsFloat() == 0.0);
    EXPECT_DOUBLE_EQ(Field("Sazba")->AsFloat(), 0.0);
    EXPECT_EQ(Field("Poznamka")->AsString(), u"Ze vzoru"_s);
    EXPECT_EQ(Field("Stredisko")->AsString(), u"S1"_s);
    Records().Cancel();
}

// During an insert Enter goes from the type to the date and from the date
// to the end reading; in an edit it goes to the next editor.
TEST_P(KSpotreby, EnterOrderDuringAnInsert)
{
    TfmKSpotreby* form = Open(1);
    ASSERT_NE(form, nullptr);
    m_main->Area->setActiveSubWindow(form->SubWindow());
    Flush();
    const auto enterIn = [&](const char* field) -> QWidget* {
        TFDBEdit* edit = form->Editor(QString::fromLatin1(field));
        edit->setFocus(Qt::OtherFocusReason);
        Flush();
        QTest::keyClick(edit, Qt::Key_Return);
        Flush();
        return QApplication::focusWidget();
    };
    ASSERT_TRUE(form->pmEditor()->RecordInsert());
    EXPECT_EQ(Field("Spotreba")->AsString(), u"E"_s);
    EXPECT_EQ(enterIn("Spotreba"), form->Editor(u"Datum"_s));
    EXPECT_EQ(enterIn("Datum"), form->Editor(u"KonStav"_s));
    Records().Cancel();

    ASSERT_TRUE(form->pmEditor()->RecordEdit());
    EXPECT_EQ(enterIn("Datum"), form->Editor(u"PocStav"_s));
    Records().Cancel();
}

// A type change in an edit answered No puts the old type back, and the
// focus goes from the detail to the type editor and on by one.
TEST_P(KSpotreby, RefusedTypeChangeMovesTheFocusPastTheTypeEditor)
{
    TfmKSpotreby* form = Open(0);
    ASSERT_NE(form, nullptr);
    m_main->Area->setActiveSubWindow(form->SubWindow());
    Flush();
    ASSERT_TRUE(Records().Locate(u"Poznamka"_s, u"Voda"_s));
    ASSERT_TRUE(form->pmEditor()->RecordEdit());
    form->Editor(u"Poznamka"_s)->setFocus(Qt::OtherFocusReason);
    Flush();
    TAnswers answers(IDNO, *m_shared);
    Field("Spotreba")->SetValue(u"E"_s);
    Flush();
    EXPECT_EQ(answers.Texts, QStringList{u"Chcete změnit typ spotřeby ?"_s});
    EXPECT_EQ(Field("Spotreba")->AsString(), u"V"_s);
    EXPECT_EQ(QApplication::focusWidget(), form->Editor(u"Datum"_s));
    Records().Cancel();
}

// The command opens the window once; the module's dispatcher leaves the
// agenda window's name to the ledger; the restore takes the module's
// windows in their order and only with a company.
TEST_P(KSpotreby, CommandOpenerAndRestoreOrder)
{
    ASSERT_NE(shell::FindAgendaCommand(u"miKSpotreby"_s), nullptr);
    shell::FindMainCommand(u"miKSpotreby"_s)();
    Flush();
    TfmKSpotreby* form = fmKSpotreby.data();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(ShowKSpotrebyForm());
    EXPECT_EQ(fmKSpotreby.data(), form);
    bool existed = false;
    bool handled = true;
    EXPECT_EQ(OpenKFormByClassName(u"TfmKSpotreby"_s, existed, true, handled), nullptr);
    EXPECT_FALSE(handled);
    shell::FreeForm(form);
    Flush();

    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    for (const char* name : {"TfmKPosta", "TfmKZasilky", "TfmKSpotreby", "TfmKAuta", "TfmKTypySpotreb"})
        ini.WriteBool(u"StartUp"_s, QString::fromLatin1(name), true);
    RestoreKFormsAtStartUp(ini);
    Flush();
    EXPECT_TRUE(m_main->Area->subWindowList().isEmpty());
    class TFirma : public data::TFirmaIdentity {
    public:
        int FirmaId() const override { return 7; }
        int RightsKind() const override { return 0; }
    } firma;
    data::SetCurrentFirma(&firma);
    RestoreKFormsAtStartUp(ini);
    Flush();
    QStringList order;
    for (QMdiSubWindow* sub : m_main->Area->subWindowList(QMdiArea::CreationOrder))
        order << shell::FormClassName(sub->widget());
    EXPECT_EQ(order,
              QStringList({u"TfmKAuta"_s, u"TfmKTypySpotreb"_s, u"TfmKSpotreby"_s, u"TfmKZasilky"_s, u"TfmKPosta"_s}));
    data::SetCurrentFirma(nullptr);
}

}  // namespace
}  // namespace pelorn::office::test
