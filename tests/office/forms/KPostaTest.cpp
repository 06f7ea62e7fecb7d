// The mail book's window: the mail of the selected type, new records
// numbered by the type and refused at the root, templates and their
// deadlines, the tree rebuilt after a change in the mail types' register,
// the pending record stored under its own type before a switch, and the
// window's command, opener and restore, on both engines.
#include "office/forms/EKPosta.h"
#include "office/forms/EKTypyPosty.h"
#include "office/forms/OfficeReportsWindowSupport.h"
#include "office/forms/QKFormsCommands.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "office/data/OfficeTestSupport.h"
#include "office/data/QKAgendas.h"
#include "office/data/QKWindowHooks.h"
#include "platform/dataset/TField.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"

#include <QGroupBox>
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

// The small office with the main window's MDI area and the module's and the
// ledger's commands registered.
class KPosta : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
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

    TFTable& Mail() { return K().taPosta; }
    TField* Field(const char* name) { return Mail().FieldByName(QString::fromLatin1(name)); }
    // A stored record of the type, made before the window opens.
    void AddMail(const QString& typ, const QString& vec)
    {
        BeginMail(typ);
        Field("Vec")->SetValue(vec);
        Mail().Post();
    }
    // The window, opened with the node of that absolute index selected.
    TfmKPosta* Open(int node)
    {
        EXPECT_FALSE(ShowKPostaForm());
        TfmKPosta* form = fmKPosta.data();
        if (form) {
            form->SelectNavigatorNode(node);
            Flush();
        }
        return form;
    }
    QStringList Captions(const TfmKPosta* form) const
    {
        QStringList out;
        for (QTreeWidgetItem* node : form->NavigatorNodes())
            out << node->text(0);
        return out;
    }
    // The subjects of the mail the window shows, in the order they show.
    QStringList Shown()
    {
        QStringList out;
        for (Mail().First(); !Mail().Eof(); Mail().Next())
            out << Field("Vec")->AsString();
        out.sort();
        return out;
    }
    QString NextNumber(const QString& typ)
    {
        return Stored(u"KTYPYPOS.DB"_s, u"Typ"_s, typ, u"PristiCislo"_s).toString();
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TRecordedDiscrepancies> m_discrepancies;
};

PELORN_DATA_BOTH_ENGINES(KPosta);

// The window's declaration, detail, columns and colour; the tree lists the
// mail types, a type shows its mail only and the root all of it, and the
// groups are captioned by the record's direction.
TEST_P(KPosta, TypeNodeShowsItsMailAndTheGroupsFollowTheDirection)
{
    AddMail(u"DP"_s, u"Došlý dopis"_s);
    AddMail(u"FA"_s, u"Faktura 1"_s);
    AddMail(u"FA"_s, u"Faktura 2"_s);
    TfmKPosta* form = Open(0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Kniha pošty"_s);
    EXPECT_EQ(form->MainDataSet(), &Mail());
    ASSERT_NE(form->AccessEntity(), nullptr);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(data::EntityKnihaPosty));
    EXPECT_EQ(form->GetReportGroup(), u"Posta"_s);
    EXPECT_EQ(form->GetDefaultColorForm(), TColor(0x00D5E3FF));
    EXPECT_FALSE(form->GetDefaultUseRootColors());
    EXPECT_EQ(shell::GridColumnFields(form->FDBGrid1()),
              QStringList({u"Typ"_s, u"DruhZasilky"_s, u"EvidencniCislo"_s, u"Datum"_s, u"Firma"_s, u"FirmaNazev"_s,
                           u"FirmaJmeno"_s, u"FirmaUlice"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"FirmaStat"_s, u"Vec"_s,
                           u"Pracovnik"_s, u"Vyrizuje"_s, u"TerminVyrizeni"_s, u"DatumVyrizeni"_s, u"Poznamka"_s}));
    EXPECT_EQ(Captions(form), QStringList({u"Vše"_s, u"DP ... Došlá pošta"_s, u"FA ... Faktury"_s}));
    for (const char* field : {"caTypNazev", "caZasilkaNazev", "caPracovnikJmeno", "caVyrizujeJmeno"}) {
        TFDBEdit* edit = form->Editor(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        EXPECT_FALSE(edit->isEnabled()) << field;
    }

    EXPECT_FALSE(form->RecordsLinked());
    EXPECT_EQ(Shown(), QStringList({u"Došlý dopis"_s, u"Faktura 1"_s, u"Faktura 2"_s}));
    form->SelectNavigatorNode(2);
    EXPECT_TRUE(form->RecordsLinked());
    EXPECT_EQ(Shown(), QStringList({u"Faktura 1"_s, u"Faktura 2"_s}));
    EXPECT_EQ(OfficeSelectedCode(TOfficeWindow::Posta), u"FA"_s);
    Flush();
    EXPECT_EQ(form->MailGroup()->title(), u" Pošta - Odeslaná "_s);
    EXPECT_EQ(form->PartyGroup()->title(), u" Adresát "_s);
    form->SubWindow()->resize(780, 560);
    Flush();
    EXPECT_FALSE(shell::test::SaveScreenshot(form, u"TfmKPosta"_s).isEmpty());

    form->SelectNavigatorNode(1);
    EXPECT_EQ(Shown(), QStringList({u"Došlý dopis"_s}));
    Flush();
    EXPECT_EQ(form->MailGroup()->title(), u" Pošta - Přijatá "_s);
    EXPECT_EQ(form->PartyGroup()->title(), u" Odesílatel "_s);
}

// With the root selected a new record is refused; with a type selected it
// takes the type's next number and direction, and its save moves the
// type's next number.
TEST_P(KPosta, NewRecordIsRefusedAtTheRootAndNumberedByTheSelectedType)
{
    TfmKPosta* form = Open(0);
    ASSERT_NE(form, nullptr);
    shell::TAbsDbMenu* menu = form->pmEditor();
    {
        shell::test::TRecordingBoxes boxes;
        EXPECT_FALSE(menu->RecordInsert());
        EXPECT_EQ(Mail().State(), TDataSetState::dsBrowse);
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].startsWith(u"Nový záznam nelze pořídit bez výběru dokladové řady."_s))
            << boxes.Texts[0].toStdString();
    }
    struct Case {
        int node;
        const char* typ;
        const char* number;
        const char* druh;
        const char* next;
    };
    for (const Case& c : {Case{1, "DP", "2008/009", "P", "2008/010"}, Case{2, "FA", "1", "O", "2"}}) {
        SCOPED_TRACE(c.typ);
        form->SelectNavigatorNode(c.node);
        ASSERT_TRUE(menu->RecordInsert());
        EXPECT_EQ(Field("Typ")->AsString(), QString::fromLatin1(c.typ));
        EXPECT_EQ(Field("EvidencniCislo")->AsString(), QString::fromLatin1(c.number));
        EXPECT_EQ(Field("DruhPosty")->AsString(), QString::fromLatin1(c.druh));
        Flush();
        EXPECT_EQ(form->Editor(u"EvidencniCislo"_s)->text(), QString::fromLatin1(c.number));
        Field("Vec")->SetValue(u"Záznam "_s + QString::fromLatin1(c.typ));
        ASSERT_TRUE(menu->PostAndRefresh());
        EXPECT_EQ(NextNumber(QString::fromLatin1(c.typ)), QString::fromLatin1(c.next));
        EXPECT_TRUE(m_discrepancies->Errors.isEmpty()) << m_discrepancies->Errors.join(u'\n').toStdString();
    }
    EXPECT_EQ(CountRows(u"KPOSTA.DB"_s), 2);
}

// A template of a record whose deadline has passed makes a record without
// a deadline; a deadline still ahead is kept. Either record is dated today
// and takes the selected type.
TEST_P(KPosta, TemplateDropsAPassedDeadlineAndKeepsAFutureOne)
{
    const QDate today = QDate::currentDate();
    struct Case {
        const char* vec;
        QDate deadline;
        QDate expected;
    };
    const Case cases[] = {{"Prošlý termín", today.addDays(-2), QDate()},
                          {"Budoucí termín", today.addDays(10), today.addDays(10)}};
    for (const Case& c : cases) {
        BeginMail(u"FA"_s);
        Field("Vec")->SetValue(QString::fromUtf8(c.vec));
        Field("Datum")->SetValue(QDate(2008, 3, 1));
        Field("TerminVyrizeni")->SetValue(c.deadline);
        Field("DatumVyrizeni")->SetValue(QDate(2008, 3, 2));
        Mail().Post();
    }
    TfmKPosta* form = Open(2);
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vec);
        ASSERT_TRUE(Mail().Locate(u"Vec"_s, QString::fromUtf8(c.vec)));
        const QString text = form->GetRecordAsTemplate();
        EXPECT_EQ(form->GetTemplateDefaultName(), QString::fromUtf8(c.vec));
        form->SelectNavigatorNode(1);
        form->ApplyRecordTemplateText(text);
        ASSERT_EQ(Mail().State(), TDataSetState::dsInsert);
        EXPECT_EQ(Field("Typ")->AsString(), u"DP"_s);
        EXPECT_EQ(Field("Vec")->AsString(), QString::fromUtf8(c.vec));
        EXPECT_EQ(Field("Datum")->AsDate(), today);
        EXPECT_TRUE(Field("DatumVyrizeni")->IsNull());
        EXPECT_EQ(Field("TerminVyrizeni")->AsDate(), c.expected);
        Mail().Cancel();
        form->SelectNavigatorNode(2);
    }
}

// A renamed type rebuilds the tree with its new caption and keeps the
// selection; a changed code of the selected type selects the root.
TEST_P(KPosta, TypeChangedInItsRegisterRebuildsTheTree)
{
    AddMail(u"DP"_s, u"Došlý dopis"_s);
    TfmKPosta* form = Open(2);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(ShowKTypyPostyForm());
    TfmKTypyPosty* types = fmKTypyPosty.data();
    ASSERT_NE(types, nullptr);
    Flush();
    const auto changeType = [&](const char* field, const QString& value) {
        ASSERT_TRUE(K().taTypyPos.Locate(u"Typ"_s, u"FA"_s));
        ASSERT_TRUE(types->pmEditor()->RecordEdit());
        K().taTypyPos.FieldByName(QString::fromLatin1(field))->SetValue(value);
        ASSERT_TRUE(types->pmEditor()->PostAndRefresh());
        // Back to the mail book: the register is left.
        m_main->Area->setActiveSubWindow(form->SubWindow());
        Flush();
    };

    changeType("Nazev", u"Vydané faktury"_s);
    EXPECT_EQ(Captions(form), QStringList({u"Vše"_s, u"DP ... Došlá pošta"_s, u"FA ... Vydané faktury"_s}));
    EXPECT_EQ(form->SelectedNavigatorIndex(), 2);
    EXPECT_EQ(form->SelectedCode(), u"FA"_s);
    EXPECT_TRUE(form->RecordsLinked());

    m_main->Area->setActiveSubWindow(types->SubWindow());
    Flush();
    changeType("Typ", u"FV"_s);
    EXPECT_EQ(Captions(form), QStringList({u"Vše"_s, u"DP ... Došlá pošta"_s, u"FV ... Vydané faktury"_s}));
    EXPECT_EQ(form->SelectedNavigatorIndex(), 0);
    EXPECT_FALSE(form->RecordsLinked());
    EXPECT_EQ(Shown(), QStringList({u"Došlý dopis"_s}));
}

// A pending record is stored under the type it was entered under before the
// tree moves to another type; one with errors keeps the tree on its node.
TEST_P(KPosta, SwitchStoresThePendingRecordUnderItsTypeOrIsRefused)
{
    TfmKPosta* form = Open(1);
    ASSERT_NE(form, nullptr);
    shell::test::TRecordingBoxes boxes;
    ASSERT_TRUE(form->pmEditor()->RecordInsert());
    Field("Vec")->SetValue(u"Rozepsaný"_s);
    form->SelectNavigatorNode(2);
    EXPECT_EQ(form->SelectedCode(), u"FA"_s);
    EXPECT_EQ(Mail().State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(m_discrepancies->Errors.isEmpty()) << m_discrepancies->Errors.join(u'\n').toStdString();
    EXPECT_EQ(Stored(u"KPOSTA.DB"_s, u"Vec"_s, u"Rozepsaný"_s, u"Typ"_s).toString(), u"DP"_s);

    ASSERT_TRUE(form->pmEditor()->RecordInsert());
    Field("Vec")->SetValue(u"Chybný"_s);
    Field("DruhPosty")->SetValue(u"X"_s);
    form->SelectNavigatorNode(0);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 2);
    EXPECT_TRUE(form->RecordsLinked());
    EXPECT_EQ(Mail().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Field("Vec")->AsString(), u"Chybný"_s);
    EXPECT_TRUE(m_discrepancies->Errors.contains(
        u"Nezadaný nebo chybně zadaný Druh pošty (seznam možných hodnot zobrazíte klávesou F12)."_s));
    Mail().Cancel();
}

// The command opens the window once; the module's dispatcher leaves the
// agenda window's name to the ledger; the restore needs a company.
TEST_P(KPosta, CommandOpenerAndRestore)
{
    const data::TAgendaDef& agenda = OfficeAgenda("TfmKPosta");
    EXPECT_EQ(agenda.CommandName(), u"miKPostaD"_s);
    ASSERT_NE(shell::FindAgendaCommand(u"miKPostaD"_s), nullptr);
    shell::FindMainCommand(u"miKPostaD"_s)();
    Flush();
    TfmKPosta* form = fmKPosta.data();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(ShowKPostaForm());
    EXPECT_EQ(fmKPosta.data(), form);
    EXPECT_EQ(m_main->Area->subWindowList().size(), 1);

    bool existed = false;
    bool handled = true;
    EXPECT_EQ(OpenKFormByClassName(u"tfmkposta"_s, existed, true, handled), nullptr);
    EXPECT_FALSE(handled);
    shell::FreeForm(form);
    Flush();

    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    ini.WriteBool(u"StartUp"_s, u"TfmKPosta"_s, true);
    RestoreKFormsAtStartUp(ini);
    Flush();
    EXPECT_EQ(fmKPosta.data(), nullptr);
    class TFirma : public data::TFirmaIdentity {
    public:
        int FirmaId() const override { return 7; }
        int RightsKind() const override { return 0; }
    } firma;
    data::SetCurrentFirma(&firma);
    RestoreKFormsAtStartUp(ini);
    Flush();
    EXPECT_NE(fmKPosta.data(), nullptr);
    data::SetCurrentFirma(nullptr);
}

// A double click in the tree opens the mail types' register.
TEST_P(KPosta, DoubleClickInTheTreeOpensTheMailTypes)
{
    TfmKPosta* form = Open(1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(fmKTypyPosty.data(), nullptr);
    emit form->twNavig()->itemDoubleClicked(form->NavigatorNodes().at(1), 0);
    Flush();
    ASSERT_NE(fmKTypyPosty.data(), nullptr);
    EXPECT_EQ(m_main->Area->activeSubWindow(), fmKTypyPosty->SubWindow());
}

// A user without the mail book's right is refused the window.
TEST_P(KPosta, UserWithoutTheRightIsRefused)
{
    shell::test::TRecordingBoxes boxes;
    data::CurrentUser->SetRightState(data::FirmaAll, data::EntityKnihaPosty, 0, TfmAbs::kNoRightsLevel);
    EXPECT_FALSE(ShowKPostaForm());
    EXPECT_EQ(fmKPosta.data(), nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(u"Nemáte přístupové oprávnění pro "_s)) << boxes.Texts[0].toStdString();
}

// F6 in the mail book with a mail type chosen: the group's default report,
// the whole mail book, prints that type's mail only, with the type's name
// and code on its condition line.
TEST_P(KPosta, F6PrintsTheMailOfTheChosenType)
{
    AddMail(u"DP"_s, u"Objednávka řeziva"_s);
    AddMail(u"FA"_s, u"Faktura za služby"_s);
    TfmKPosta* form = Open(1);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(Captions(form).value(1), u"DP ... Došlá pošta"_s);
    // The reports after the window opens: the stand-in company has no
    // general data for the window to read its field descriptions from.
    TOfficeReportsInWindow reportsRun(*m_shared, Server());
    reportsRun.Lay(u"Kancelar/Posta"_s, {u"62000OS@79@Kniha pošty.txt"_s}, u"KnihaPosty.qr2"_s);
    reportsRun.Lay(u"Kancelar/Posta"_s, {u"62010OS@Odeslaná pošta.txt"_s}, u"OdeslanaPosta.qr2"_s);
    TAnswers boxes(0, *m_shared);

    form->PrintDefaultReport();
    Flush();
    const QString& printed = reportsRun.Kept.Text;
    for (const QString& text :
         {u"Kniha pošty"_s, u"Typ pošty - Došlá pošta (DP)"_s, u"Objednávka řeziva"_s, u"Počet záznamů: 1"_s})
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
    EXPECT_FALSE(printed.contains(u"Faktura za služby"_s)) << printed.toStdString();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
}

}  // namespace
}  // namespace pelorn::office::test
