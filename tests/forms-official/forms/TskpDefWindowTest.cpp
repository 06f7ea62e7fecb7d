// The form window built from a form definition: its navigator and pages,
// the kinds of its fields, the filing-kind boxes, the calculated fields, the
// section "Ostatní údaje" and the Apply/Save/Cancel events (offscreen).
#include "forms-official/forms/QFKDefTskp.h"

#include "foundation/forms/FStdCtrls.h"
#include "framework/FrameworkTestSupport.h"

#include <QAction>
#include <QFile>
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
        m_boxes = std::make_unique<shell::test::TRecordingBoxes>();
    }
    void TearDown() override
    {
        m_window.reset();
        Flush();
    }
    TfmKDefTskp& Open(const QString& text, int klic = 0, bool locked = false)
    {
        m_window = std::make_unique<TfmKDefTskp>(m_dir.path(), TTskpLook{true, true, Qt::blue});
        TFormFillerRequest request;
        request.DataText = text;
        request.Klic = klic;
        request.Locked = locked;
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
    // Three sections and the fallback, on three pages.
    ASSERT_EQ(window.twNavig->topLevelItemCount(), 4);
    EXPECT_EQ(window.twNavig->topLevelItem(3)->text(0), kTskpOtherSection);
    EXPECT_EQ(window.pages->count(), 3);
    ASSERT_EQ(window.PageMap().Count(), 4);
    EXPECT_EQ(window.PageMap().NextPageEntry(0), 2);
    EXPECT_EQ(window.PageMap().NextPageEntry(1), 2);
    EXPECT_EQ(window.PageMap().PriorPageEntry(3), 2);
    EXPECT_EQ(window.PageMap().PriorPageEntry(2), 0);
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
    EXPECT_FALSE(window.sbtNext->isEnabled());
    window.sbtPrior->click();
    EXPECT_EQ(window.pages->currentIndex(), 1);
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
    EXPECT_EQ(window.twNavig->topLevelItemCount(), 3);  // every value has its field: no fallback
    ASSERT_NE(Edit(u"Nazev"_s), nullptr);
    EXPECT_EQ(Edit(u"Nazev"_s)->text(), u"Firma s.r.o."_s);
    shell::test::SaveScreenshot(&window, u"KDefTskpIntrastat"_s);

    // A form whose definition is not installed shows all its values in the
    // fallback section, titled by its DefID.
    TfmKDefTskp& fallback = Open(u"[FormHead]\r\nDefID=zz_Neznamy\r\n[Values]\r\nA=1\r\nB=dva\r\n"_s);
    EXPECT_EQ(fallback.windowTitle(), u"zz_Neznamy"_s);
    ASSERT_EQ(fallback.twNavig->topLevelItemCount(), 1);
    EXPECT_EQ(fallback.laHeader->text(), kTskpOtherSection);
    EXPECT_EQ(Edit(u"B"_s)->text(), u"dva"_s);
    shell::test::SaveScreenshot(&fallback, u"KDefTskpOstatni"_s);
}

}  // namespace
}  // namespace pelorn::forms_official
