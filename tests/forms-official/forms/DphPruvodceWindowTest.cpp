// The VAT return wizard through its real window offscreen on each engine,
// over a small 2008 company: the period page, the VAT-period lock on each
// step, the computation with its record groups, a stop in the bank pass,
// and the return and the EC sales list handed to the forms manager.
// Screenshots of the pages go to the build folder.
#include "forms-official/forms/QFDPHPruv.h"

#include "forms-official/data/DphTestSupport.h"
#include "forms-official/data/QDphTabulky.h"
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLSkupZazPv.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/functions/QRepFunctionState.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QMenu>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

QDate D(int y, int m, int d) { return QDate(y, m, d); }

// Records the reports that reach the output: the call and the title.
class RecordingOutput : public reports::TReportOutput {
public:
    void Preview(reports::TReportRec& report) override
    {
        calls << u"preview "_s + report.Title();
        descriptions << report.Run().Description;
    }
    void Print(reports::TReportRec& report, const QString&, int copies) override
    {
        calls << u"print %1 %2"_s.arg(report.Title()).arg(copies);
    }
    void WritePdf(reports::TReportRec&, const QString&) override {}
    void GridReport(reports::TReportRec&, dataset::TDataSet&, const QString&, const QString&, bool,
                    const QString&) override
    {
    }
    QStringList calls;
    QStringList descriptions;
};

// A cash window with a record of its own table.
class TCashWindow : public shell::test::TTestMdiForm {
public:
    TCashWindow() : TTestMdiForm(u"fmCPokladna"_s, u"Pokladna"_s)
    {
        table.AddFieldDef(u"Text"_s, dataset::TFieldType::ftString, 20);
        table.Open();
        table.Append();
        table.Post();
        source.SetDataSet(&table);
        auto* edit = new TFDBEdit(this);
        edit->SetDataSource(&source);
        edit->SetDataField(u"Text"_s);
    }
    ~TCashWindow() override
    {
        if (table.State() != dataset::TDataSetState::dsBrowse)
            table.Cancel();
    }
    dataset::TMemTable table;
    dataset::TDataSource source;
};

class DphPruvodceWindow : public test::DphTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        DphTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        // The instance's work database joined with the company, as the
        // program has it.
        reports::AttachReportWorkDatabase(m_shared.get());
        reports::SetReportOutput(&m_output);
        VatType(u"UT"_s, u"U"_s, false, false, {u""_s, u"210"_s, u"210"_s, u"220"_s, u"220"_s});
        VatType(u"UEZ"_s, u"U"_s, true, false, {u"410"_s});
        VatType(u"PT"_s, u"P"_s, false, false, {u""_s, u"310"_s, u"310"_s, u"320"_s, u"320"_s});
        VatType(u"XX"_s, u"P"_s, false, false, {u""_s, u"1"_s, u"1"_s});
        const QString pf = u"SPFH.DB"_s, vf = u"SVFH.DB"_s, vp = u"SVFP.DB"_s;
        Header(vf, u"FV"_s, u"0001"_s, u"UT"_s, D(2008, 2, 15), false, u""_s, 0, 0);
        Item(vp, u"FV"_s, u"0001"_s, 1, u"UT"_s, u"Z"_s, 2000, 380, 19);
        Item(vp, u"FV"_s, u"0001"_s, 2, u"UEZ"_s, u"0"_s, 5000, 0, 0);
        Header(pf, u"FP"_s, u"0001"_s, u"PT"_s, D(2008, 2, 10), false, u""_s, 1000, 190);
        Header(pf, u"FP"_s, u"0002"_s, u"XX"_s, D(2008, 2, 11), false, u""_s, 40, 7.6);
        const QStringList item{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s};
        Document(u"CBANKAP.DB"_s, item, {u"BV"_s, u"0001"_s, 1}, u"PT"_s, D(2008, 2, 2), 400, 76);
        const QStringList cash{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s};
        Document(u"CINTDOKL.DB"_s, cash, {u"ID"_s, u"0001"_s, u"ID0001"_s}, u"PT"_s, D(2008, 2, 3), 10, 1.9);
        RecordGroup(1, u"U"_s, u""_s, u""_s, true, 4, u"uskutečněná plnění"_s, u"Plneni = 'U'"_s);
        RecordGroup(2, u"U1"_s, u"U"_s, u"210"_s, true, 0, u"základní sazba"_s, u"RadekZaklad = '210'"_s);
        RecordGroup(3, u"P"_s, u""_s, u"310"_s, false, 0, u"přijatá plnění"_s, u"Plneni = 'P' and RadekDan = '999'"_s);
        // The open VAT period is the processed one, as the last run set it.
        ASSERT_EQ(m_ledger->SetObdobiDPH(D(2008, 2, 1), D(2008, 2, 29)), ledger::TObdobiDPHResult::Done);
        m_form = new TfmDPHPruv;
        m_form->OpenFormData = [this](const QString& text) { m_handed << text; };
        m_form->show();
        February();
    }
    void TearDown() override
    {
        delete m_form.data();
        shell::test::Flush();
        if (reports::ReportWorkAttachedTo())
            for (const char* t : {kZazPvDphTable, kMsgDphTable})
                if (WorkDb().tableExists(QString::fromLatin1(t)))
                    WorkDb().dropTable(QString::fromLatin1(t));
        reports::SetReportOutput(nullptr);
        reports::AttachReportWorkDatabase(nullptr);
        data::SetCurrentFirma(nullptr);
        SetMsgBoxHandler(m_previousBoxes);
        DphTest::TearDown();
        m_firma.reset();
    }
    static db::Database& WorkDb() { return reports::ReportWorkDatabase(); }
    void February()
    {
        m_form->feDatumOd->setDate(D(2008, 2, 1));
        m_form->feDatumDo->setDate(D(2008, 2, 29));
    }
    void Next() { m_form->bibDalsi->click(); }
    void Back() { m_form->bibZpet->click(); }
    bool Locked()
    {
        QString info;
        return m_ledger->IsObdobiDPHLocked(info);
    }
    // To the computation with the check skipped.
    void Compute()
    {
        m_form->ckSkipChk->setChecked(true);
        Next();
        Next();
        ASSERT_EQ(m_form->PageIndex, 3);
    }

    QPointer<TfmDPHPruv> m_form;
    std::unique_ptr<data::TBoFirma> m_firma;
    warehouse::test::ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    QStringList m_handed;
    RecordingOutput m_output;
};

PELORN_DATA_BOTH_ENGINES(DphPruvodceWindow);

TEST_P(DphPruvodceWindow, ThePeriodPageFollowsTheDates)
{
    EXPECT_EQ(m_form->windowTitle(), u"Průvodce zpracováním DPH"_s);
    EXPECT_EQ(m_form->DatumOd(), D(2008, 2, 1));
    EXPECT_EQ(m_form->DatumDo(), D(2008, 2, 29));
    EXPECT_TRUE(m_form->rbMesic[1]->isChecked());
    EXPECT_FALSE(m_form->bibZpet->isVisible());
    shell::test::SaveScreenshot(m_form, u"DPHPruv-Obdobi"_s);
    m_form->rbCtvrtletiClick(4);
    EXPECT_EQ(m_form->DatumOd(), D(2008, 10, 1));
    EXPECT_EQ(m_form->DatumDo(), D(2008, 12, 31));
    EXPECT_TRUE(m_form->rbCtvrtleti[3]->isChecked());
    // Two months are neither a month nor a quarter.
    m_form->feDatumOd->setDate(D(2008, 2, 1));
    m_form->feDatumDo->setDate(D(2008, 3, 31));
    for (QRadioButton* b : m_form->rbMesic)
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
    for (QRadioButton* b : m_form->rbCtvrtleti)
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
    EXPECT_TRUE(m_form->bibDalsi->isEnabled());
    m_form->feDatumDo->setDate(D(2008, 1, 31));
    EXPECT_FALSE(m_form->bibDalsi->isEnabled());
    // The version and its return model by the period's start.
    const struct {
        QDate from;
        const char16_t* version;
    } versions[] = {{D(2000, 3, 1), u"10"}, {D(2004, 4, 15), u"11"}, {D(2004, 5, 1), u"13"}, {D(2008, 2, 1), u"14"}};
    for (const auto& v : versions) {
        m_form->feDatumOd->setDate(v.from);
        EXPECT_EQ(m_form->Version(), QString::fromUtf16(v.version));
    }
}

// The VAT period is locked exactly while the wizard stands on steps 2 and 3.
TEST_P(DphPruvodceWindow, TheLockHoldsOnTheCheckAndTheComputation)
{
    struct Case {
        const char* what;
        int reach;          // the step reached by Next (with the check run for 2)
        const char* leave;  // "back", "close" or "next"
        bool lockedAfter;
    };
    const Case cases[] = {
        {"back from the checks", 2, "back", false},    {"back from the computation", 3, "back", false},
        {"closed on the checks", 2, "close", false},   {"closed on the computation", 3, "close", false},
        {"on from the computation", 3, "next", false}, {"closed on the records", 4, "close", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!m_form) {
            m_form = new TfmDPHPruv;
            m_form->OpenFormData = [this](const QString& text) { m_handed << text; };
            m_form->show();
            February();
        }
        m_form->ckSkipChk->setChecked(c.reach != 2);
        Next();
        EXPECT_FALSE(Locked());
        Next();
        ASSERT_EQ(m_form->PageIndex, c.reach == 2 ? 2 : 3);
        EXPECT_TRUE(Locked());
        // Nothing of February is open while the lock stands.
        EXPECT_TRUE(m_ledger->IsOutsideObdobiDPH(D(2008, 2, 15), QDate()));
        while (m_form->PageIndex < c.reach)
            Next();
        const std::string leave = c.leave;
        if (leave == "back")
            Back();
        else if (leave == "next")
            Next();
        else
            m_form->close();
        shell::test::Flush();
        EXPECT_EQ(Locked(), c.lockedAfter);
        // The unlock brings the open VAT period back.
        EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOd"_s), D(2008, 2, 1));
        EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHDo"_s), D(2008, 2, 29));
        if (leave == "close") {
            EXPECT_TRUE(m_form->isHidden()) << "the window stays open";
        }
        delete m_form.data();
        shell::test::Flush();
    }
}

// Another user's lock: only a user who may change the company's settings
// may break it.
TEST_P(DphPruvodceWindow, AnotherUsersLockIsBrokenOnlyWithTheSettingsRight)
{
    SetFirma({u"ObdobiDPHLocked"_s, u"ObdobiDPHLockInfo"_s}, {true, u"Novák 1.3.2008 8:00:00"_s});
    data::CurrentUser->SetFirmaAccess(m_firma->FirmaId(), true);
    const auto settingsRight = [this](bool grant) {
        for (int firma : {data::FirmaAll, m_firma->FirmaId()})
            data::CurrentUser->SetRight(firma, data::EntityNastaveniFirmy, grant, data::RightZmenit);
    };
    settingsRight(false);
    Next();
    EXPECT_EQ(m_form->PageIndex, 0);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(m_boxes.shown.last().contains(u"zamčeno uživatelem Novák 1.3.2008 8:00:00."_s));
    EXPECT_TRUE(m_boxes.shown.last().contains(u"právem na změnu Nastavení firmy"_s));
    EXPECT_TRUE(Locked());

    settingsRight(true);
    m_boxes.answers = {IDNO};
    Next();
    EXPECT_EQ(m_form->PageIndex, 0);
    EXPECT_TRUE(Locked());
    m_boxes.answers = {IDYES};
    Next();
    EXPECT_EQ(m_form->PageIndex, 1);
    EXPECT_FALSE(Locked());
    EXPECT_TRUE(m_boxes.shown.last().endsWith(u"Chcete přesto pokračovat ve zpracování DPH?"_s));
}

// The whole way: the computation fills the groups, the form page offers the
// model of 2008 and the next period, the return is handed over after the
// question about the amounts on a line vz. 14 lacks, the EC sales list
// too, and finishing sets the next VAT period.
TEST_P(DphPruvodceWindow, FromThePeriodToTheForms)
{
    Compute();
    shell::test::SaveScreenshot(m_form, u"DPHPruv-VypocetDPH"_s);
    ASSERT_TRUE(m_form->Computation().Complete) << m_form->Computation().Failure.toStdString();
    EXPECT_TRUE(m_form->laInfo2->text().startsWith(u"Zpracování DPH bylo dokončeno"_s));
    EXPECT_FALSE(m_form->laInfo1->isVisible());
    EXPECT_TRUE(m_form->laNeznameRadky->text().contains(u"řádek 1, základ: 40,00"_s))
        << m_form->laNeznameRadky->text().toStdString();
    for (QLabel* tick : m_form->imVypAgenda)
        EXPECT_TRUE(tick->isVisible());

    Next();
    ASSERT_EQ(m_form->PageIndex, 4);
    EXPECT_FALSE(Locked());
    QTreeWidget* tree = m_form->twSkZazPv;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"uskutečněná plnění (2)"_s);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), u"základní sazba, ř. 210 (1)"_s);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), u"přijatá plnění, ř. 310 (0)"_s);
    // The first group with a template, records and no children is chosen.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
    EXPECT_TRUE(m_form->btPrint->isEnabled());
    EXPECT_TRUE(m_form->btPrintAll->isVisible());
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_FALSE(m_form->btNahled->isEnabled());
    shell::test::SaveScreenshot(m_form, u"DPHPruv-Plneni"_s);

    m_form->ckSetObd->setChecked(true);
    Next();
    ASSERT_EQ(m_form->PageIndex, 5);
    EXPECT_EQ(m_form->bibDalsi->text(), u"&Dokončit"_s);
    EXPECT_FALSE(m_form->bibStorno->isVisible());
    ASSERT_EQ(m_form->lbVzoryDPH->count(), 1);
    EXPECT_EQ(m_form->lbVzoryDPH->item(0)->text(), u"Přiznání k DPH vz. 14"_s);
    EXPECT_EQ(m_form->feNoveDatumDPHOd->date(), D(2008, 3, 1));
    EXPECT_EQ(m_form->feNoveDatumDPHDo->date(), D(2008, 3, 31));
    EXPECT_TRUE(m_form->btCreateTskpDPH->isEnabled());
    EXPECT_FALSE(m_form->laNeuplny->isVisible());
    // The issued invoice's supply to another member state, by its partner.
    ASSERT_EQ(m_form->dbgrSH->rowCount(), 1);
    EXPECT_EQ(m_form->dbgrSH->item(0, 0)->text(), u"CZ"_s);
    EXPECT_EQ(m_form->dbgrSH->item(0, 1)->text(), u"111"_s);
    EXPECT_EQ(m_form->dbgrSH->item(0, 4)->text(), u"5000"_s);
    shell::test::SaveScreenshot(m_form, u"DPHPruv-Tiskopis"_s);

    // The question about line 1: No makes nothing, Yes hands the return over.
    m_boxes.answers = {IDNO};
    EXPECT_FALSE(m_form->CreateReturnForm());
    EXPECT_TRUE(m_handed.isEmpty());
    EXPECT_TRUE(m_boxes.shown.last().contains(u"řádek 1, daň: 7,60"_s)) << m_boxes.shown.last().toStdString();
    // The tax adviser of the program's settings compiled it.
    reports::functions::TReportProgramState state;
    state.Adviser = [] {
        reports::functions::TTaxAdviser adviser;
        adviser.Prijmeni = u"Poradce"_s;
        return adviser;
    };
    reports::functions::SetReportProgramState(state);
    m_boxes.answers = {IDYES};
    m_form->btCreateTskpDPH->click();
    reports::functions::SetReportProgramState({});
    ASSERT_EQ(m_handed.size(), 1);
    const QStringList text = m_handed.first().split(u"\r\n"_s);
    EXPECT_TRUE(text.contains(u"DefID=dz_07DPH5401_14"_s)) << m_handed.first().toStdString();
    EXPECT_TRUE(text.contains(u"Mesic=2"_s)) << m_handed.first().toStdString();
    EXPECT_TRUE(text.contains(u"fldSestavil=Poradce"_s)) << m_handed.first().toStdString();
    EXPECT_TRUE(text.contains(u"R210z=2000"_s)) << m_handed.first().toStdString();
    EXPECT_TRUE(text.contains(u"R310z=1410"_s)) << m_handed.first().toStdString();
    m_form->Button1->click();
    ASSERT_EQ(m_handed.size(), 2);
    EXPECT_TRUE(m_handed.last().contains(u"5000"_s)) << m_handed.last().toStdString();

    Next();
    shell::test::Flush();
    EXPECT_TRUE(!m_form || m_form->isHidden());
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOd"_s), D(2008, 3, 1));
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHDo"_s), D(2008, 3, 31));
}

// The group reports: the selected group previewed under its title chain,
// and "V&ytiskout vše" prints the marked groups that have records and a
// template (the marked top group has none), the bar counting the marked.
TEST_P(DphPruvodceWindow, GroupReportsOfTheRecordsPage)
{
    Compute();
    Next();
    ASSERT_EQ(m_form->PageIndex, 4);
    m_form->btNahled->click();
    EXPECT_EQ(m_output.calls, QStringList{u"preview Uskutečněná plnění - základní sazba, ř. 210"_s});
    m_output.calls.clear();
    m_form->btPrintAll->click();
    EXPECT_EQ(m_output.calls, QStringList{u"print Uskutečněná plnění - základní sazba, ř. 210 1"_s});
    EXPECT_EQ(m_form->ProgressBar1->maximum(), 2);
    EXPECT_EQ(m_boxes.shown.last(), u"Průvodce zpracováním DPH: Tisk byl dokončen."_s);
    EXPECT_TRUE(m_form->bibDalsi->isEnabled());
    EXPECT_TRUE(m_form->twSkZazPv->isEnabled());
    // "Z&obrazit" of the check page previews the check messages.
    CreateVatErrorTable(WorkDb());
    m_output.calls.clear();
    m_form->btKontrolaReportClick();
    ASSERT_EQ(m_output.calls.size(), 1);
    EXPECT_TRUE(m_output.calls.first().startsWith(u"preview "_s)) << m_output.calls.first().toStdString();
    EXPECT_EQ(m_output.descriptions.last(), u"1.2.2008 až 29.2.2008"_s);
}

// The popup menu of a record group: its reports enabled when it has
// records, the print mark's item worded by the mark, and "&Upravit definici
// záznamní povinnosti", which goes back as Back does (to the period) and
// opens the groups' register on the chosen group.
TEST_P(DphPruvodceWindow, ThePopupMenuOfARecordGroup)
{
    Compute();
    Next();
    ASSERT_EQ(m_form->PageIndex, 4);
    ASSERT_NE(m_form->twSkZazPv->currentItem(), nullptr);
    Q_EMIT m_form->twSkZazPv->customContextMenuRequested(QPoint(5, 5));
    const QList<QAction*> items = m_form->pmZazPv->actions();
    m_form->pmZazPv->hide();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), u"&Náhled"_s);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[1]->text(), u"&Tisk"_s);
    EXPECT_EQ(items[2]->text(), u"N&áhled všeho"_s);
    EXPECT_TRUE(items[3]->text().endsWith(u"příznak vytisknout pro 'Vytisknout vše'"_s))
        << items[3]->text().toStdString();
    EXPECT_EQ(items[4]->text(), u"&Upravit definici záznamní povinnosti"_s);
    items[0]->trigger();
    EXPECT_EQ(m_output.calls, QStringList{u"preview Uskutečněná plnění - základní sazba, ř. 210"_s});

    items[4]->trigger();
    shell::test::Flush();
    EXPECT_EQ(m_form->PageIndex, 1);
    ASSERT_NE(ledger::fmLSkupZazPv, nullptr) << m_boxes.shown.join(u'\n').toStdString();
    ASSERT_NE(ledger::dmL, nullptr);
    EXPECT_TRUE(ledger::dmL->taSkZazPv.Active());
    shell::FreeForm(ledger::fmLSkupZazPv);
}

// A close request during the bank pass stops the computation instead of
// closing: the window stays, says so, and makes neither form.
TEST_P(DphPruvodceWindow, AStopInTheBankPassBlocksTheForms)
{
    QObject::connect(m_form, &TfmDPHPruv::generationProgressed, m_form, [this](const QString& agenda, qint64, qint64) {
        if (agenda == u"B"_s)
            m_form->close();
    });
    Compute();
    ASSERT_TRUE(m_form);
    EXPECT_FALSE(m_form->Computation().Complete);
    EXPECT_TRUE(m_form->Computation().Stopped);
    EXPECT_TRUE(m_form->laInfo1->isVisible());
    EXPECT_EQ(m_form->laInfo1->text(), u"Generování bylo přerušeno. Vypočtené údaje mohou být nepřesné."_s);
    EXPECT_EQ(WorkDb().scalar(u"select count(*) from \"ZazPvDPH\" where \"Agenda\" = 'ID'"_s).toInt(), 0);
    Next();
    Next();
    ASSERT_EQ(m_form->PageIndex, 5);
    EXPECT_FALSE(m_form->btCreateTskpDPH->isEnabled());
    EXPECT_FALSE(m_form->Button1->isEnabled());
    EXPECT_TRUE(m_form->laNeuplny->isVisible());
    EXPECT_FALSE(m_form->CreateReturnForm());
    EXPECT_TRUE(m_handed.isEmpty());
    shell::test::SaveScreenshot(m_form, u"DPHPruv-Neuplny"_s);
}

// The cash window editing a record keeps the wizard from opening and comes
// to front with the message.
TEST_P(DphPruvodceWindow, AnUnsavedCashRecordKeepsTheWizardClosed)
{
    delete m_form.data();
    TCashWindow cash;
    shell::RegisterFormDispatcher(shell::TFormModule::Documents, [&cash](const QString& className, bool) {
        return className == u"TfmCPokladna"_s ? static_cast<shell::TfmAbs*>(&cash) : nullptr;
    });
    cash.table.Edit();
    EXPECT_EQ(OpenVatReturnWizard(), nullptr);
    EXPECT_EQ(TfmDPHPruv::Instance(), nullptr);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(
        m_boxes.shown.first().endsWith(u": Agenda Pokladna obsahuje neuložený záznam\nUložte rozpracovaný "
                                       u"záznam a potom spusťte průvodce zpracováním DPH"_s))
        << m_boxes.shown.first().toStdString();
    cash.table.Cancel();
    shell::RegisterFormDispatcher(shell::TFormModule::Documents, {});
}

// "&vynechat kontrolu" and the new period's tick are kept in the window's
// section of the user's settings; the period buttons follow after reading.
TEST_P(DphPruvodceWindow, SettingsKeepTheTwoTicks)
{
    QTemporaryDir dir;
    {
        TExIniFile ini(dir.filePath(u"uzivatel.ini"_s));
        m_form->ckSkipChk->setChecked(true);
        m_form->ckSetObd->setChecked(true);
        m_form->WriteSettings(ini);
        EXPECT_TRUE(ini.ReadBool(m_form->GetIniSection(), u"ckSkipChk"_s, false));
        m_form->ckSkipChk->setChecked(false);
        m_form->ckSetObd->setChecked(false);
        m_form->rbMesic[1]->setChecked(false);
        m_form->ReadSettings(ini);
    }
    EXPECT_TRUE(m_form->ckSkipChk->isChecked());
    EXPECT_TRUE(m_form->ckSetObd->isChecked());
    EXPECT_TRUE(m_form->rbMesic[1]->isChecked());
}

// Storno on the first page leaves the company as it was.
TEST_P(DphPruvodceWindow, StornoLeavesNothing)
{
    Next();
    m_form->bibStorno->click();
    shell::test::Flush();
    EXPECT_TRUE(!m_form || m_form->isHidden());
    EXPECT_FALSE(Locked());
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOd"_s), D(2008, 2, 1));
    EXPECT_FALSE(WorkDb().tableExists(QString::fromLatin1(kZazPvDphTable)));
    EXPECT_TRUE(m_handed.isEmpty());
}

}  // namespace
}  // namespace pelorn::forms_official
