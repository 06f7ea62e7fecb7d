// The payroll batch wizard in both its forms through the real window
// offscreen, over the fixture month; screenshots of every page.
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/FrameworkTestSupport.h"
#include "payroll/data/PayrollBatchSupport.h"
#include "payroll/forms/QFMPruv.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/engine/QqrHooks.h"
#include "payroll/forms/PdfOutputSupport.h"
#include "reports/data/QRepTypes.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers questions with a scripted answer and keeps every text shown.
class TScriptedBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        Texts << text;
        if ((flags & MB_TYPEMASK) == MB_YESNO)
            return Answer;
        return IDOK;
    }
    void BringToFront() override {}
    QStringList Texts;
    int Answer = IDNO;
};

class MBatchWizard : public PayrollBatch {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        PayrollBatch::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previous = SetMsgBoxHandler(&m_answers);
    }
    void TearDown() override
    {
        delete m_form.data();
        shell::test::Flush();
        SetMsgBoxHandler(m_previous);
        PayrollBatch::TearDown();
    }
    template <class T>
    T* Open()
    {
        auto* form = new T(*m_payroll, *m_documents);
        m_form = form;
        form->show();
        form->StartWizard();
        form->feMesic->setText(u"11"_s);
        form->feRok->setText(u"2008"_s);
        return form;
    }
    void Shot(const QString& name) { shell::test::SaveScreenshot(m_form, name); }
    QPointer<TfmMPruv> m_form;
    TScriptedBoxes m_answers;
    TMsgBoxHandler* m_previous = nullptr;
};

// Both members through their four pages: the period, the settings, the
// batch and the documents written on Finish.
TEST_P(MBatchWizard, BothMembersWalkThroughTheirPagesAndFinish)
{
    const struct {
        const char* name;
        bool posting;
        QString caption;
        int rows;
        QString message;
    } cases[] = {
        {"TfmMZauctovani", true, u"Zaúčtování mezd"_s, 15,
         u"Do interních dokladů bylo přeneseno 15 záznamů (od dokladu MU1 do MU15)."_s},
        {"TfmMPrenosPZ", false, u"Přenos mezd do pohledávek a závazků"_s, 10,
         u"Do pohledávek a závazků bylo přeneseno 10 záznamů."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfmMPruv* form =
            c.posting ? static_cast<TfmMPruv*>(Open<TfmMZauctovani>()) : static_cast<TfmMPruv*>(Open<TfmMPrenosPZ>());
        EXPECT_EQ(form->windowTitle(), c.caption);
        EXPECT_EQ(form->fchkSumMzHot != nullptr, !c.posting);
        EXPECT_EQ(form->PageIndex, 0);
        EXPECT_FALSE(form->bibZpet->isVisible());
        EXPECT_TRUE(form->bibDalsi->isEnabled());
        Shot(QString::fromLatin1(c.name) + u"-0-obdobi"_s);
        form->bibDalsi->click();
        EXPECT_EQ(form->PageIndex, 1);
        EXPECT_TRUE(form->laChybaDR->text().isEmpty()) << form->laChybaDR->text().toStdString();
        EXPECT_TRUE(form->bibDalsi->isEnabled());
        Shot(QString::fromLatin1(c.name) + u"-1-nastaveni"_s);
        form->bibDalsi->click();
        ASSERT_EQ(form->PageIndex, 3) << m_answers.Texts.join(u'\n').toStdString();
        EXPECT_EQ(form->FDBGrid1->rowCount(), c.rows);
        EXPECT_EQ(form->bibDalsi->text().toStdString(), "&Dokončit");
        EXPECT_FALSE(form->bibStorno->isVisible());
        Shot(QString::fromLatin1(c.name) + u"-3-davka"_s);
        form->bibDalsi->click();
        ASSERT_FALSE(m_answers.Texts.isEmpty());
        EXPECT_EQ(m_answers.Texts.last(), c.message);
        EXPECT_TRUE(form->IsClosed());
        shell::test::Flush();
    }
}

// The period and the payday: a month out of range or outside the processed
// period keeps Next disabled on page 0, a payday of no day of the next
// month on page 1.
TEST_P(MBatchWizard, ThePeriodAndThePaydayChecksHoldNext)
{
    TfmMPruv* form = Open<TfmMZauctovani>();
    const struct {
        const char *mesic, *rok;
        bool enabled;
        const char* label;
    } cases[] = {
        {"11", "2008", true, ""},
        {"13", "2008", false, "Zadejte období za které chcete zpracovat přenos měsíčních mezd"},
        {"", "2008", false, "Zadejte období za které chcete zpracovat přenos měsíčních mezd"},
        {"11", "1900", false, "Zadejte období za které chcete zpracovat přenos měsíčních mezd"},
        {"11", "2009", false,
         "Zpracovávané období v Nastavení firmy, záložka Zpracovávané období neodpovídá období, pro které chcete "
         "zpracovat měsíční mzdy"},
    };
    for (const auto& c : cases) {
        form->feMesic->setText(QString::fromUtf8(c.mesic));
        form->feRok->setText(QString::fromUtf8(c.rok));
        EXPECT_EQ(form->bibDalsi->isEnabled(), c.enabled) << c.mesic << "." << c.rok;
        EXPECT_EQ(form->laChyba->text(), QString::fromUtf8(c.label)) << c.mesic << "." << c.rok;
    }
    form->feMesic->setText(u"11"_s);
    form->feRok->setText(u"2008"_s);
    Update(u"MPARZPR.DB"_s, {}, {}, {u"DenVyplaty"_s}, {31});
    form->bibDalsi->click();
    EXPECT_EQ(form->PageIndex, 1);
    EXPECT_FALSE(form->bibDalsi->isEnabled());
    EXPECT_TRUE(form->laChybaDR->text().contains(u"Den výplaty (Nastavení firmy, záložka Zpracování mezd)"_s));
    Shot(u"TfmMZauctovani-1-den-vyplaty"_s);
    form->bibZpet->click();
    EXPECT_EQ(form->PageIndex, 0);
}

// Errors keep Next disabled on page 2 until the data are corrected and the
// run repeated; warnings alone lead on to the batch.
TEST_P(MBatchWizard, ErrorsHoldTheBatchUntilCorrectedWarningsDoNot)
{
    Update(u"MPARUCT.DB"_s, {u"ID"_s}, {1090}, {u"UcetMD"_s}, {u"999999"_s});
    TfmMPruv* form = Open<TfmMZauctovani>();
    form->bibDalsi->click();
    form->bibDalsi->click();
    ASSERT_EQ(form->PageIndex, 2);
    EXPECT_FALSE(form->bibDalsi->isEnabled());
    EXPECT_TRUE(form->btReportChyb->isEnabled());
    EXPECT_EQ(form->grChyby->rowCount(), 1);
    Shot(u"TfmMZauctovani-2-chyby"_s);
    form->bibDalsi->click();
    EXPECT_EQ(form->PageIndex, 2);
    Update(u"MPARUCT.DB"_s, {u"ID"_s}, {1090}, {u"UcetMD"_s}, {u"335100"_s});
    form->bibZpet->click();
    EXPECT_EQ(form->PageIndex, 1);
    form->bibDalsi->click();
    EXPECT_EQ(form->PageIndex, 3);
    delete m_form.data();

    // A warning alone: page 2 shows it and Next goes on to the batch.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"BaUcet"_s}, {u"2000145399/0800"_s});
    form = Open<TfmMPrenosPZ>();
    form->bibDalsi->click();
    form->bibDalsi->click();
    ASSERT_EQ(form->PageIndex, 2);
    EXPECT_TRUE(form->bibDalsi->isEnabled());
    EXPECT_TRUE(form->btReportChyb->isEnabled());
    Shot(u"TfmMPrenosPZ-2-varovani"_s);
    form->bibDalsi->click();
    EXPECT_EQ(form->PageIndex, 3);
}

// A period handed over already: Next on page 0 asks, No stays, Yes goes on.
TEST_P(MBatchWizard, AnEarlierRunOfThePeriodIsAskedAbout)
{
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    TBatchRun run;
    ASSERT_TRUE(batch.Run(November(), run));
    TBatchFinish finish;
    ASSERT_TRUE(batch.Finish(November(), finish));
    TfmMPruv* form = Open<TfmMZauctovani>();
    m_answers.Answer = IDNO;
    form->bibDalsi->click();
    EXPECT_EQ(form->PageIndex, 0);
    ASSERT_FALSE(m_answers.Texts.isEmpty());
    EXPECT_TRUE(m_answers.Texts.last().startsWith(u"Mzdy za období 11.2008 již byly zaúčtovány"_s));
    m_answers.Answer = IDYES;
    form->bibDalsi->click();
    EXPECT_EQ(form->PageIndex, 1);
}

// The grouping boxes, the member's own option and the period live in the
// window's section of the user's settings; without them the month before
// today's is offered and the boxes are unticked.
TEST_P(MBatchWizard, TheOptionsAndThePeriodAreKeptInTheSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    TfmMPruv* form = Open<TfmMPrenosPZ>();
    shell::TfmAbs* base = form;
    base->ReadSettings(ini);
    const QDate previous = QDate::currentDate().addMonths(-1);
    EXPECT_EQ(form->feMesic->text(), QString::number(previous.month()));
    EXPECT_EQ(form->feRok->text(), QString::number(previous.year()));
    for (QCheckBox* box : {form->fchkStred, form->fchkVykony, form->fchkZakaz, form->fchkSumMzHot})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    form->feMesic->setText(u"3"_s);
    form->fchkStred->setChecked(true);
    form->fchkSumMzHot->setChecked(true);
    base->WriteSettings(ini);
    delete m_form.data();

    form = Open<TfmMPrenosPZ>();
    base = form;
    base->ReadSettings(ini);
    EXPECT_EQ(form->feMesic->text(), u"3"_s);
    EXPECT_TRUE(form->fchkStred->isChecked());
    EXPECT_TRUE(form->fchkSumMzHot->isChecked());
    EXPECT_FALSE(form->fchkZakaz->isChecked());
}

// "Chyby v dávce" prints the error table with the shipped template: the
// error's type, the line's text and amount and the message; "Opis dokladů"
// prints the batch in the grid's columns under the window's caption.
TEST_P(MBatchWizard, TheErrorReportAndTheCopyOfTheDocumentsPrint)
{
    reports::qr::InstallTemplateHooks();
    reports::SetReportsRootDir(QStringLiteral(PELORN_SHIPPED_REPORTS));
    TPdfOutput output;
    reports::SetReportOutput(&output);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    struct TRestore {
        ~TRestore()
        {
            reports::SetReportOutput(nullptr);
            reports::SetReportsRootDir(QString());
            reports::SetTemplateHooks({});
        }
    } restore;

    Update(u"MPARUCT.DB"_s, {u"ID"_s}, {1090}, {u"UcetMD"_s}, {u"999999"_s});
    TfmMPruv* form = Open<TfmMZauctovani>();
    form->bibDalsi->click();
    form->bibDalsi->click();
    ASSERT_EQ(form->PageIndex, 2);
    ASSERT_EQ(form->grChyby->rowCount(), 1);
    output.File.OutputFile = QDir(out.path()).filePath(u"chyby.pdf"_s);
    form->btReportChyb->click();
    bool sound = false;
    QString text = output.Text(sound);
    EXPECT_TRUE(sound);
    const QString message = form->grChyby->item(0, 4)->text();
    ASSERT_FALSE(message.isEmpty());
    for (QString expected : {u"Chyby v dávce"_s, u"Zaúčtování mezd"_s, form->grChyby->item(0, 1)->text(),
                             form->grChyby->item(0, 3)->text(), message.section(u' ', 0, 2)}) {
        expected.replace(QChar(0x00A0), u' ');
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QRegularExpression(u"\\n\\s*E\\s+"_s))) << text.toStdString();
    EXPECT_TRUE(m_answers.Texts.isEmpty()) << m_answers.Texts.join(u'\n').toStdString();

    Update(u"MPARUCT.DB"_s, {u"ID"_s}, {1090}, {u"UcetMD"_s}, {u"335100"_s});
    form->bibZpet->click();
    form->bibDalsi->click();
    ASSERT_EQ(form->PageIndex, 3);
    output.File.OutputFile = QDir(out.path()).filePath(u"opis.pdf"_s);
    form->miOpisClick();
    EXPECT_EQ(output.Title, u"Zaúčtování mezd"_s);
    text = output.Text(sound);
    EXPECT_TRUE(sound);
    // Every row of the grid with its text and debit account, under the
    // grid's labels.
    for (int row = 0; row < form->FDBGrid1->rowCount(); ++row)
        for (const int column : {0, 5})
            EXPECT_TRUE(text.contains(form->FDBGrid1->item(row, column)->text()))
                << form->FDBGrid1->item(row, column)->text().toStdString() << "\n"
                << text.toStdString();
    EXPECT_TRUE(text.contains(form->FDBGrid1->horizontalHeaderItem(7)->text())) << text.toStdString();
}

PELORN_DATA_BOTH_ENGINES(MBatchWizard);

}  // namespace
}  // namespace pelorn::payroll::test
