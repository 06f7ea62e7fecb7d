/*
 * Checks the dialog that sets a company's monitored period, and the settings page that recounts
 * account turnovers. The fixture stores a period and two journal lines on one account, so the
 * debit turnover of that account shows which period was last applied. The tests drive the dialog
 * through its edits, radios and button, then read the stored bounds and the turnover back from the
 * database. Refusals are provoked by a second open connection, a withdrawn right and an impossible
 * date.
 */
#include "documents/forms/QFCSledovaneObdobi.h"
#include "documents/forms/QFLPreuctovani.h"

#include "documents/data/DocumentsTestSupport.h"
#include "foundation/forms/FStdCtrls.h"
#include "ledger/forms/QFLDruhy.h"
#include "framework/FrameworkTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// Both journal lines debit 311001 in 2008: 100 on 10 February and 30 on 10 May. A period covering
// both gives 130.00, and one ending in March gives 100.00.
class MonitoredPeriod : public test::DocumentsTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        DocumentsTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the fixture's data are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
        const QStringList line{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s,      u"Agenda"_s,
                               u"UcetMD"_s,   u"UcetD"_s,     u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s};
        Insert(u"CDENIK.DB"_s, line,
               {u"ID"_s, u"1"_s, 0, 0, u"ID"_s, u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 2, 10), 100.0});
        Insert(u"CDENIK.DB"_s, line,
               {u"ID"_s, u"2"_s, 0, 0, u"ID"_s, u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 5, 10), 30.0});
        // Brings ObratMD to its starting 130.00, the value the refusal test expects to find
        // unchanged.
        ASSERT_TRUE(RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {}));
    }

    // The radios that are on, by their captions without "&".
    static QStringList Checked(const TfmCSledovaneObdobi& dialog)
    {
        // A list rather than a single caption, so that comparing it also proves no other radio is
        // on, and an empty list means none is.
        QStringList on;
        for (const QRadioButton* radio : dialog.findChildren<QRadioButton*>())
            if (radio->isChecked())
                on << radio->text().remove(u'&');
        return on;
    }
    QString Stored(const QString& field)
    {
        const QVariant v = Scalar(u"select %1 from %2"_s.arg(
            db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"LFIRMA.DB"_s))));
        // A null bound reads as "-", which no date can produce; ten characters keep just the
        // yyyy-MM-dd part.
        return v.isNull() ? u"-"_s : v.toString().left(10);
    }
    QString ObratMD() { return QString::number(Account(u"311001"_s, u"ObratMD"_s), 'f', 2); }
    // Another station with the company open.
    std::unique_ptr<db::Database> OtherStation()
    {
        // The caller owns the connection, and the other station lasts as long as the returned
        // pointer. It must open the same schema or file as m_shared to count as a user of the same
        // company.
        auto other = std::make_unique<db::Database>(u"PelornCS"_s);
        if (Server())
            other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            other->setPath(m_sharedFile);
        other->open();
        return other;
    }
};

TEST_P(MonitoredPeriod, RadiosFollowTheDatesAndSetThem)
{
    TfmCSledovaneObdobi dialog;
    // A fixed day keeps the result off the clock, and 2010 differs from the years typed below, so
    // the source of a radio's year is visible.
    dialog.Today = QDate(2010, 5, 5);
    dialog.LoadPeriodFromCompany();
    EXPECT_EQ(Checked(dialog), QStringList{u"celý rok"_s});
    struct TCase {
        const char *Od, *Do;
        QStringList On;
    };
    // A radio lights up only for an exact match: April to June is "II.", April to May is nothing.
    // 29.2. exists in 2008 but not in 2007, so only the 2008 pair is "únor". One empty bound is
    // not an unlimited period.
    const std::vector<TCase> cases = {{"1.4.2007", "30.6.2007", {u"II."_s}}, {"1.4.2007", "31.5.2007", {}},
                                      {"1.2.2007", "29.2.2007", {}},         {"1.2.2008", "29.2.2008", {u"únor"_s}},
                                      {"", "", {u"neomezené období"_s}},     {"1.1.2007", "", {}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Od) + " - " + c.Do);
        dialog.feSledovaneObdobiOd->setText(QString::fromLatin1(c.Od));
        dialog.feSledovaneObdobiDo->setText(QString::fromLatin1(c.Do));
        EXPECT_EQ(Checked(dialog), c.On);
    }
    // "IV." takes the year of the lower bound, "prosinec" today's year.
    dialog.feSledovaneObdobiOd->setText(u"1.2.2005"_s);
    // The arrays count from zero, so index 3 is the fourth quarter and index 11 below is December.
    dialog.rbQ[3]->click();
    EXPECT_EQ(dialog.feSledovaneObdobiOd->AsDate(), QDate(2005, 10, 1));
    EXPECT_EQ(dialog.feSledovaneObdobiDo->AsDate(), QDate(2005, 12, 31));
    EXPECT_EQ(Checked(dialog), QStringList{u"IV."_s});
    dialog.rbMesic[11]->click();
    EXPECT_EQ(dialog.feSledovaneObdobiOd->AsDate(), QDate(2010, 12, 1));
    EXPECT_EQ(dialog.feSledovaneObdobiDo->AsDate(), QDate(2010, 12, 31));
    EXPECT_EQ(Checked(dialog), QStringList{u"prosinec"_s});
    dialog.rbRok->click();
    EXPECT_EQ(dialog.feSledovaneObdobiDo->AsDate(), QDate(2010, 12, 31));
    EXPECT_EQ(Checked(dialog), QStringList{u"celý rok"_s});
    dialog.rbNeomezene->click();
    EXPECT_TRUE(dialog.feSledovaneObdobiOd->text().isEmpty());
    EXPECT_EQ(Checked(dialog), QStringList{u"neomezené období"_s});
}

TEST_P(MonitoredPeriod, NastavitStoresAndRecountsTogether)
{
    TfmCSledovaneObdobi dialog;
    dialog.LoadPeriodFromCompany();
    // Enter in the upper bound moves to "Nastavit" and stores nothing.
    dialog.show();
    // focusWidget() reports a widget only in the active window, so the focus check below depends
    // on this.
    QApplication::setActiveWindow(&dialog);
    dialog.feSledovaneObdobiDo->setFocus();
    dialog.feSledovaneObdobiDo->setText(u"31.3.2008"_s);
    QTest::keyClick(dialog.feSledovaneObdobiDo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.btNastavit);
    EXPECT_EQ(Stored(u"SledovaneObdobiDo"_s), u"2008-12-31"_s);
    EXPECT_EQ(ObratMD(), u"130.00"_s);
    // "Nastavit" stores the period and the turnovers under it.
    ASSERT_TRUE(dialog.btNastavitClick()) << m_boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Stored(u"SledovaneObdobiDo"_s), u"2008-03-31"_s);
    // The May line falls after 31.3., leaving 130 - 30 = 100.
    EXPECT_EQ(ObratMD(), u"100.00"_s);
    EXPECT_EQ(m_boxes.texts.last(), u"Sledované období bylo nastaveno"_s);
    // Both edits empty: "neomezené období", two null bounds.
    dialog.rbNeomezene->click();
    ASSERT_TRUE(dialog.btNastavitClick());
    EXPECT_EQ(Stored(u"SledovaneObdobiOd"_s), u"-"_s);
    EXPECT_EQ(Stored(u"SledovaneObdobiDo"_s), u"-"_s);
    EXPECT_EQ(ObratMD(), u"130.00"_s);
}

TEST_P(MonitoredPeriod, RefusalsChangeNothing)
{
    TfmCSledovaneObdobi dialog;
    dialog.LoadPeriodFromCompany();
    // A February period differs from the stored whole year 2008, so a refused attempt that wrote
    // its bounds would show in the final checks.
    dialog.rbMesic[1]->click();
    {
        // Closed at the end of this block, so the next refusal can come only from the missing
        // right.
        const std::unique_ptr<db::Database> other = OtherStation();
        EXPECT_FALSE(dialog.btNastavitClick());
        EXPECT_EQ(m_boxes.texts.last(), TdmC::SharedDataText());
    }
    // SetUp granted the right under both ids, so it is withdrawn under both.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, false, data::RightZmenit);
    EXPECT_FALSE(dialog.btNastavitClick());
    EXPECT_EQ(m_boxes.texts.last(), data::TBoUser::RefusalText(data::RightZmenit, data::EntityNastaveniFirmy));
    // The right is still withdrawn, yet the date message is expected: the edits are checked before
    // the right.
    dialog.feSledovaneObdobiOd->setText(u"31.2.2008"_s);
    EXPECT_FALSE(dialog.btNastavitClick());
    EXPECT_EQ(m_boxes.texts.last(), u"„31.2.2008“ není platné datum."_s);
    EXPECT_EQ(Stored(u"SledovaneObdobiOd"_s), u"2008-01-01"_s);
    EXPECT_EQ(Stored(u"SledovaneObdobiDo"_s), u"2008-12-31"_s);
    EXPECT_EQ(ObratMD(), u"130.00"_s);
}

// The page of the company settings recounts the account turnovers and
// refuses while another station uses the company; the module installs it
// and the kinds window's command.
TEST_P(MonitoredPeriod, RepostingPageRecountsTheAccounts)
{
    // The lines add up to 130, so 7 marks totals nobody has recounted: it must survive the refusal
    // and give way to 130.00 afterwards.
    m_shared->exec(
        u"update %1 set \"ObratMD\" = 7"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"LROZVRH.DB"_s))));
    TfmLPreuctovani page;
    {
        const std::unique_ptr<db::Database> other = OtherStation();
        EXPECT_FALSE(page.btPrepocetClick());
        EXPECT_EQ(m_boxes.texts.last(), TdmC::SharedDataText());
        EXPECT_EQ(ObratMD(), u"7.00"_s);
    }
    ASSERT_TRUE(page.btPrepocetClick()) << m_boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(ObratMD(), u"130.00"_s);
    InstallDocumentsForms();
    EXPECT_TRUE(company::FirmaSettingsPageNames().contains(u"tsPreuctovani"_s));
    // Tests only that a function is installed; calling it is not part of the check.
    EXPECT_TRUE(static_cast<bool>(ledger::TfmLDruhy::ShowSledovaneObdobiDialogHook));
}

PELORN_DATA_BOTH_ENGINES(MonitoredPeriod);

}  // namespace
}  // namespace pelorn::documents
