// The statement import through the bank statements window offscreen: a
// statement whose figures do not agree with its items is shown to the
// user with both figures and stored only when confirmed; a statement of
// another account is refused by its account.
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCDocuments.h"

#include "documents/bankfiles/HBFileLayouts.h"
#include "documents/data/PaymentsTestSupport.h"
#include "ledger/forms/QLNavigator.h"
#include "framework/FrameworkTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::documents::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

class HBImportWindow : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main = std::make_unique<shell::test::TFakeMain>();
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            data::CurrentUser->SetRight(firmaId, 1020, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, 1020, true, 200);
        }
        ASSERT_TRUE(m_dir.isValid());
        Insert(u"LFIRMAUC.DB"_s,
               {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"PouzivaHB"_s, u"FormatHB"_s, u"DoklRada"_s,
                u"CestaKVypisu"_s},
               {u"BU"_s, u"19-19"_s, u"0300"_s, true, u"ABO"_s, u"BU"_s, m_dir.path()});
    }
    void TearDown() override
    {
        shell::FreeForm(fmCBanka);
        Flush();
        m_main.reset();
        PaymentsTest::TearDown();
    }
    // The statement of the own account 19-19 (1 210 received, 300 paid),
    // its 074 figures those of its items unless Credit gives another
    // credit turnover (and the new balance that goes with it); the file
    // in the statement folder.
    QString WriteStatement(const QString& name, const QString& account, std::optional<double> credit = {})
    {
        bankfiles::THBRow header;
        header.Hlavicka = true;
        header.BaUcetFirmy = account;
        header.DatumVypisu = QDate(2008, 3, 25);
        header.CisloVypisu = u"012"_s;
        if (credit) {
            header.ObratKredit = credit;
            header.KonecnyZustatek = *credit - 300.0;
        }
        bankfiles::THBRow in = header;
        in.Hlavicka = false;
        in.ObratKredit.reset();
        in.KonecnyZustatek.reset();
        in.SmerPlatby = u"P"_s;
        in.VS = u"2008001"_s;
        in.Text = u"Žluťoučký kůň"_s;
        in.BaUcet = u"19-2000145399"_s;
        in.KodBanky = u"0100"_s;
        in.Castka = 1210.0;
        in.DatumSpl = QDate(2008, 3, 24);
        bankfiles::THBRow out = in;
        out.SmerPlatby = u"V"_s;
        out.VS.clear();
        out.Castka = 300.0;
        const QString path = m_dir.path() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bankfiles::test::FileBytes(bankfiles::test::AboLines({header, in, out})));
        return path;
    }
    // "&Homebanking" of the window in the series BU, the file chosen in
    // the dialog.
    void Import(TfmCBanka& w, const QString& path)
    {
        for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == u"BU"_s)
                w.twNavig()->setCurrentItem(*it);
        QTimer::singleShot(0, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        w.btImportHB()->click();
        Flush();
    }
    TfmCBanka& Open()
    {
        ShowCBankaForm();
        Flush();
        EXPECT_TRUE(fmCBanka);
        return *fmCBanka;
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    QTemporaryDir m_dir;
};

TEST_P(HBImportWindow, UnreconciledStatementNeedsTheUsersYes)
{
    TfmCBanka& w = Open();
    // The header counts credits of 1 220, the file holds 1 210.
    const QString path = WriteStatement(u"25030012.GPC"_s, u"0000190000000019"_s, 1220.0);
    const QString shown =
        u"Zůstatky nebo obraty výpisů v souboru 25030012.GPC nesouhlasí s jejich položkami:\r\nVýpis "
        "č. 012 ze dne 25.3.2008 účtu 19-0000000019 (řádek 1): obrat kredit podle výpisu 1220,00, "
        "podle položek 1210,00.\r\nSoubor je patrně neúplný nebo poškozený. Importovat jej přesto?"_s;
    m_answers.texts.clear();
    Import(w, path);
    // The default answer: nothing stored.
    ASSERT_GE(m_answers.texts.size(), 3);
    EXPECT_EQ(m_answers.texts[0], shown);
    EXPECT_TRUE(
        m_answers.texts[1].startsWith(u"Zůstatky nebo obraty výpisů nesouhlasí s jejich položkami, soubor "
                                      "nebyl importován."_s));
    EXPECT_EQ(m_answers.texts[2], u"Import ukončen, souborů: vybráno 1, zpracováno 0"_s);
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 0);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 0.0);
    // Yes: imported as it is.
    m_answers.texts.clear();
    m_answers.answers.push_back(IDYES);
    Import(w, path);
    EXPECT_EQ(m_answers.texts, (QStringList{shown, u"Import ukončen, souborů: vybráno 1, zpracováno 1"_s}));
    EXPECT_EQ(m_documents->taBanka.RecordCount(), 1);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 2);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
}

TEST_P(HBImportWindow, StatementOfAnotherAccountIsRefusedByName)
{
    TfmCBanka& w = Open();
    // The own account 19-19 and 1 919 are different accounts; the
    // statement of 1919 is never taken for one of 19-19.
    m_answers.texts.clear();
    Import(w, WriteStatement(u"A.GPC"_s, u"0000000000001919"_s));
    EXPECT_EQ(m_answers.texts,
              (QStringList{u"Bankovní účet 19-19, přiřazený vybrané dokladové řadě, neodpovídá číslu účtu 1919 v "
                           "importovaném výpisu.\r\n(importovaný soubor:A.GPC)"_s,
                           u"Import ukončen, souborů: vybráno 1, zpracováno 0"_s}));
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 0);
    // The statement of 19-19 itself is imported.
    m_answers.texts.clear();
    Import(w, WriteStatement(u"B.GPC"_s, u"0000190000000019"_s));
    EXPECT_EQ(m_answers.texts, QStringList{u"Import ukončen, souborů: vybráno 1, zpracováno 1"_s});
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 1);
}

PELORN_DATA_BOTH_ENGINES(HBImportWindow);

}  // namespace
}  // namespace pelorn::documents::forms
