// The window of the electronic submission of the pension record sheets:
// the record sheets listed, the document of the current sheet and of the
// marked ones, two submitters refused, and the document saved.
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDb.h"
#include "framework/FrameworkTestSupport.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMEldp.h"
#include "payroll/forms/QFMEldp.h"
#include "payroll/forms/QMFormsCommands.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds the text of one stored form from its definition, the submitter's number and the surname.
// All three go into a single arg call, so a percent sign inside a value cannot be taken for a
// later placeholder. The year 2007 is fixed here and returns in the file name the window proposes.
// The organisation's name holds an ampersand, which XML cannot carry unescaped.
QString Sheet(const QString& defId, const QString& ico, const QString& surname)
{
    return u"[FormHead]\r\nDefID=%1\r\n[Values]\r\nICOrgce=%2\r\nOrgceVariabilniSymbol=77\r\nOrgceNazev=Novák & syn\r\n"
           u"ZaRok=2007\r\nPosledniPrijmeni=%3\r\nTr1znak=1\r\nTr1Od=1.1.2007\r\nTr1Do=31.12.2007\r\n"_s.arg(defId, ico,
                                                                                                             surname);
}

class MEldpWindow : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // The base set-up may skip or fail the test. Returning here leaves m_main null, and
        // TearDown relies on that.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CurrentUser->SetRight(data::FirmaAll, forms_official::kEntityTiskopisy, true,
                                    forms_official::kRightTskpNew);
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, true, data::RightRead);
        // Two record sheets with a form of another kind stored between them, so the window has to
        // filter by definition and not just list what is stored.
        Store(Sheet(u"no_07ELDP"_s, u"12345678"_s, u"Dvořák"_s));
        Store(Sheet(u"ni_05IntrastatPrijeti"_s, u"12345678"_s, u"Jiný"_s));
        Store(Sheet(u"no_05ELDP"_s, u"12345678"_s, u"Muñoz"_s));
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        RegisterPayrollFormsCommands();
    }
    void TearDown() override
    {
        if (m_main) {
            // subWindowList returns a list of its own, so freeing a form does not disturb the
            // loop. The forms go first, then the commands are unregistered, and the main window
            // that held them is destroyed last.
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<shell::TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            shell::test::Flush();
            UnregisterPayrollFormsCommands();
        }
        m_main.reset();
        PayrollTest::TearDown();
    }
    // Parses the text and stores it as a new form, returning its key. DoOpenNovyTskp is expected
    // to answer false on success. The checks are EXPECT because the ASSERT macros compile only in
    // functions returning void.
    int Store(const QString& text)
    {
        forms_official::TTskpDataText data;
        QString error;
        EXPECT_TRUE(forms_official::ParseTskpDataText(text, data, error)) << error.toStdString();
        int klic = 0;
        EXPECT_FALSE(forms_official::DoOpenNovyTskp(Company(), data, klic));
        return klic;
    }
    // Finds the window among the open child windows by its type. The result is null when it is not
    // open, so callers assert it before use.
    TfmMELDP* Window()
    {
        for (QMdiSubWindow* sub : m_main->Area->subWindowList())
            if (auto* w = qobject_cast<TfmMELDP*>(sub->widget()))
                return w;
        return nullptr;
    }
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

PELORN_DATA_BOTH_ENGINES(MEldpWindow);

TEST_P(MEldpWindow, SendsTheCurrentOrTheMarkedSheetsAndSavesTheDocument)
{
    shell::test::TRecordingBoxes boxes;
    EXPECT_FALSE(ShowMELDPForm());
    TfmMELDP* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->taTskp().RecordCount(), 2);  // the other form is no record sheet
    EXPECT_TRUE(w->mmBody->toPlainText().contains(u"PosledniPrijmeni=Dvořák"_s));
    shell::test::SaveScreenshot(w->FormWindow(), u"TfmMELDP"_s);

    // The current sheet alone.
    w->Button1->click();
    // Nothing is marked yet, so the current row, Dvořák, is the one sent. The blank after the
    // element's name keeps a longer name with the same beginning out of the count.
    EXPECT_EQ(w->Document().count(u"<reldp "_s), 1);
    EXPECT_TRUE(w->mmResult->toPlainText().contains(u"sur=\"Dvořák\""_s));

    // Both sheets marked.
    TMarkedRows& marks = w->taTskp().MarkedRows();
    w->taTskp().First();
    // SetMarked works on the row the cursor stands on, so First and Next bring it to each of the
    // two rows in turn.
    marks.SetMarked(true);
    w->taTskp().Next();
    marks.SetMarked(true);
    w->Button1->click();
    QString expected;
    // Built straight from the same two texts in the order of the rows. The comparison therefore
    // proves which sheets the window passes on and in what order, not what the builder writes for
    // them.
    ASSERT_FALSE(BuildReldpDocument(
        {Sheet(u"no_07ELDP"_s, u"12345678"_s, u"Dvořák"_s), Sheet(u"no_05ELDP"_s, u"12345678"_s, u"Muñoz"_s)}, {},
        expected));
    EXPECT_EQ(w->Document(), expected);
    shell::test::SaveScreenshot(w->FormWindow(), u"TfmMELDP_Odeslat"_s);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"RELDP.xml"_s);
    QString proposed;
    // Stands in for the file dialog. It captures the test's locals by reference, so it may be
    // called only while the test body runs.
    w->ChooseFile = [&](const QString& name) {
        proposed = name;
        return file;
    };
    w->btnSave->click();
    // The name joins the submitter's number and the year of the sheets. Only the end is compared,
    // which leaves room for a folder before it.
    EXPECT_TRUE(proposed.endsWith(u"RELDP_12345678_2007.xml"_s)) << proposed.toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is compared byte for byte with the Windows-1250 form of the document, so a change
    // of encoding or of line ends would show.
    EXPECT_EQ(saved.readAll(), EncodeXmlWindows1250(expected));
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_TRUE(boxes.Texts.last().contains(u"Data byla uložena do souboru"_s));

    // A folder that cannot be written: the message, nothing written.
    w->ChooseFile = [&](const QString&) { return dir.filePath(u"chybi/RELDP.xml"_s); };
    // The folder chybi is not created by the test, so the path has no parent folder to write into.
    w->btnSave->click();
    EXPECT_TRUE(boxes.Texts.last().contains(u"Chyba při zápisu do souboru"_s));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"chybi/RELDP.xml"_s)));
}

TEST_P(MEldpWindow, SheetsOfTwoSubmittersAreRefused)
{
    Store(Sheet(u"no_06ELDP"_s, u"87654321"_s, u"Cizí"_s));  // no record-sheet definition
    Store(Sheet(u"nc_06ELDP"_s, u"87654321"_s, u"Cizí"_s));
    shell::test::TRecordingBoxes boxes;
    ShowMELDPForm();
    TfmMELDP* w = Window();
    ASSERT_NE(w, nullptr);
    // The two sheets of SetUp and the nc_06ELDP one make three; the no_06ELDP form is stored but
    // not listed.
    EXPECT_EQ(w->taTskp().RecordCount(), 3);
    w->taTskp().MarkedRows().MarkAll();
    w->Button1->click();
    // The refusal leaves both the document and the result text empty, and exactly one box tells
    // why.
    EXPECT_TRUE(w->Document().isEmpty());
    EXPECT_TRUE(w->mmResult->toPlainText().isEmpty());
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(u"stejného odesílatele"_s));
}

}  // namespace
}  // namespace pelorn::payroll::test
