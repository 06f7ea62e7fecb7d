/*
 * Checks the rules behind the report manager's window and its work on report files.
 * ManagerControls turns a context into the state of the controls, and the other calls copy,
 * rename, delete, edit and restore reports on disk or switch their language. A report's state,
 * company kinds and default flags are part of its file name, so many operations end in a rename,
 * and the tests compare the record with the files. The file operations return an empty text on
 * success and a message on failure.
 */
#include "reports/data/QRepManager.h"

#include "foundation/FExIniFiles.h"
#include "reports/data/QRepFiles.h"
#include "tests/reports/data/ReportsTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace pelorn::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class ReportsManagerRules : public ReportDataTest {
protected:
    QString PathIn(const QString& relative) const { return QDir(m_reports.path()).filePath(relative); }
    // A file that cannot be opened reads as empty, so a comparison with expected content also
    // fails when the file is missing.
    QByteArray ReadAll(const QString& relative) const
    {
        QFile f(PathIn(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_P(ReportsManagerRules, UpdateControlsRules)
{
    TReportGroup* wide = m_root->AddSubgroup(u"Obecne"_s, u"Obecné"_s, QString(), true, false);
    // This file is written by hand because it belongs to the other group; the reloads that follow
    // pick it up.
    data::test::WriteFile(PathIn(u"Obecne/00010OS@Firmy.txt"_s), "[Nastaveni]\r\nTyp=1100\r\n");
    AddReport(u"00010OS@Seznam.txt"_s,
              "[Nastaveni]\r\nPredloha=Seznam.qr2\r\nKopii=3\r\n[Obdobi]\r\nDatum=OdDo\r\n"
              "[Popis]\r\nSeznam dokladů\r\nza období\r\n");
    AddReport(u"00020OS@Označené.txt"_s,
              "[Nastaveni]\r\nZdrojOznacenychZaznamu=taDoklady\r\n[Data]\r\nZdroj=Datamodul\r\n"
              "Tabulky=taDoklady\r\n");
    // No data set named taZavrena is available, which stands for a report whose window is closed.
    AddReport(u"00030OS@Zavřené okno.txt"_s,
              "[Nastaveni]\r\nZdrojOznacenychZaznamu=taZavrena\r\n[Data]\r\nZdroj=Datamodul\r\n"
              "Tabulky=taZavrena\r\n");
    // acSmazat=0 forbids deleting, and OrderFlds offers two orders separated by a semicolon.
    AddReport(u"00040OS@Tříděná.txt"_s,
              "[Nastaveni]\r\nacSmazat=0\r\n[Data]\r\nZdroj=Datamodul\r\nTabulky=taDoklady\r\n"
              "OrderFlds=Datum;Cislo\r\n");
    // Every reload makes the records anew: take them after the last one.
    TReportRec* programWide = wide->FindReport(u"00010OS@Firmy.txt"_s);
    TReportRec* plain = m_group->FindReport(u"00010OS@Seznam.txt"_s);
    TReportRec* marked = m_group->FindReport(u"00020OS@Označené.txt"_s);
    TReportRec* closed = m_group->FindReport(u"00030OS@Zavřené okno.txt"_s);
    TReportRec* ordered = m_group->FindReport(u"00040OS@Tříděná.txt"_s);
    ASSERT_TRUE(programWide && plain && marked && closed && ordered);

    struct Case {
        const char* what;
        TManagerContext context;
        bool preview, print, edit, all, marked, current, periodFrom, copies;
        int checked;
    };
    // After the report, the context says in turn whether there is a printer, right 101 and the
    // right to change reports, then the selection asked for and the company. Checked is the choice
    // really made: marked falls back to all when no row is marked, and -1 means that no choice is
    // possible. The period is closed when the report has none, and also when only the current
    // record is printed.
    const Case cases[] = {
        {"program-wide",
         {programWide, true, true, true, skAll, TReportCompany::Of(u'J')},
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         skAll},
        {"plain",
         {plain, true, true, true, skAll, TReportCompany::Of(u'J')},
         true,
         true,
         true,
         true,
         true,
         true,
         true,
         true,
         skAll},
        {"no printer",
         {plain, false, true, true, skAll, TReportCompany::Of(u'J')},
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         skAll},
        {"no marks",
         {marked, true, true, true, skMarked, TReportCompany::Of(u'J')},
         true,
         true,
         false,
         true,
         false,
         true,
         false,
         true,
         skAll},
        {"closed window",
         {closed, true, true, true, skAll, TReportCompany::Of(u'J')},
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         -1},
        {"no right 101",
         {plain, true, false, true, skAll, TReportCompany::Of(u'J')},
         false,
         false,
         true,
         true,
         true,
         true,
         true,
         true,
         skAll},
        {"current record",
         {plain, true, true, true, skCurrent, TReportCompany::Of(u'J')},
         true,
         true,
         true,
         true,
         true,
         true,
         false,
         true,
         skCurrent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TManagerControls m = ManagerControls(c.context);
        EXPECT_EQ(m.Preview, c.preview);
        EXPECT_EQ(m.Print, c.print);
        EXPECT_EQ(m.Edit, c.edit);
        EXPECT_EQ(m.All, c.all);
        EXPECT_EQ(m.Marked, c.marked);
        EXPECT_EQ(m.Current, c.current);
        EXPECT_EQ(m.PeriodFrom, c.periodFrom);
        EXPECT_EQ(m.Copies, c.copies);
        EXPECT_EQ(m.Checked, c.checked);
    }
    const TManagerControls p = ManagerControls({plain, true, true, true, skAll, TReportCompany::Of(u'J')});
    EXPECT_EQ(p.CopiesValue, 3);
    // The lines of the description are joined with a blank into one text.
    EXPECT_EQ(p.Description, u"Seznam dokladů za období"_s);
    EXPECT_EQ(p.SetDefaultCaption, u"Nastavit jako základní sestavu"_s);
    EXPECT_TRUE(p.PreviewVisible);
    // Without the right to change reports the editing commands disappear and copying is not
    // possible.
    const TManagerControls noChange = ManagerControls({plain, true, true, false, skAll, TReportCompany::Of(u'J')});
    EXPECT_FALSE(noChange.ChangeVisible);
    EXPECT_FALSE(noChange.EditVisible);
    EXPECT_FALSE(noChange.Copy);
    // Without right 101 the preview is hidden, not just disabled.
    EXPECT_FALSE(ManagerControls({plain, true, false, true, skAll, TReportCompany::Of(u'J')}).PreviewVisible);
    const TManagerControls o = ManagerControls({ordered, true, true, true, skAll, TReportCompany::Of(u'J')});
    EXPECT_EQ(o.Orders, (QStringList{u"Datum"_s, u"Cislo"_s}));
    EXPECT_FALSE(o.Delete);
    // A mark makes the marked choice possible.
    AddDoklad(1, u"P"_s, 1, QDate(2008, 1, 1), 10.0);
    // The new row has to be loaded and made current before it can be marked.
    m_doklady->Refresh();
    m_doklady->First();
    m_doklady->MarkedRows().SetMarked(true);
    EXPECT_TRUE(ManagerControls({marked, true, true, true, skMarked, TReportCompany::Of(u'J')}).Marked);
    EXPECT_EQ(ManagerControls({marked, true, true, true, skMarked, TReportCompany::Of(u'J')}).Checked, skMarked);
}

TEST_P(ReportsManagerRules, StatesAllowTheirCommands)
{
    struct Case {
        const char* name;
        bool restore, remove, rename;
    };
    // The second letter of the state decides: R can only be restored, K and U can be deleted and
    // renamed, X allows all three and S none. Copying is possible in each of the five states.
    const Case cases[] = {
        {"00010OS@S.txt", false, false, false}, {"00010OR@R.txt", true, false, false},
        {"00010OK@K.txt", false, true, true},   {"00010OX@X.txt", true, true, true},
        {"00010OU@U.txt", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportRec* r = AddReport(QString::fromUtf8(c.name), "[Nastaveni]\r\n");
        ASSERT_NE(r, nullptr);
        const TManagerControls m = ManagerControls({r, true, true, true, skAll, TReportCompany::Of(u'J')});
        EXPECT_EQ(m.Restore, c.restore);
        EXPECT_EQ(m.Delete, c.remove);
        EXPECT_EQ(m.Rename, c.rename);
        EXPECT_TRUE(m.Copy);
    }
}

TEST_P(ReportsManagerRules, CopyRenameDeleteAndDefault)
{
    // The name holds the base 00100, the kind and state OS, the default flags 64, the company
    // kinds PRVN and the title.
    const QString name = u"00100OS@64PRVN@Deník dle účtů.txt"_s;
    data::test::WriteFile(PathIn(u"Pokladna/Predlohy/Denik.qr2"_s), "<sablona/>");
    TReportRec* r = AddReport(name, "[Nastaveni]\r\nPredloha=Denik.qr2\r\nTyp=3\r\n");
    ASSERT_NE(r, nullptr);
    QString base = r->BaseName(), title = r->Title();
    m_group->MakeCopyName(base, title);
    EXPECT_EQ(title, u"Kopie Deník dle účtů"_s);

    QString copyName;
    EXPECT_EQ(CopyReport(*r, title, copyName), QString());
    // The copy gets the next base and state K and keeps the company kinds, but drops the flags 64:
    // a copy does not become a default report by itself.
    EXPECT_EQ(copyName, u"00101OK@PRVN@Kopie Deník dle účtů.txt"_s);
    TReportRec* copy = m_group->FindReport(copyName);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CompanyKinds(), u"PRVN"_s);
    EXPECT_EQ(copy->DefaultFlags(), 0);
    EXPECT_EQ(copy->StateLetter(), u'K');
    const QString copiedTemplate = copy->ReadTemplateFile();
    // The copy has a template file of its own, so editing it does not touch the template of the
    // original.
    EXPECT_NE(copiedTemplate, m_group->FindReport(name)->ReadTemplateFile());
    EXPECT_TRUE(QFileInfo::exists(copiedTemplate));
    // A second copy takes the next free base.
    QString again;
    // The original is looked up by its name again, as the record from before the first copy may no
    // longer be the one in the tree.
    EXPECT_EQ(CopyReport(*m_group->FindReport(name), title, again), QString());
    EXPECT_NE(again, copyName);
    EXPECT_TRUE(again.endsWith(u"OK@PRVN@Kopie Deník dle účtů.txt"_s)) << again.toStdString();

    QString renamed;
    EXPECT_EQ(RenameReport(*m_group->FindReport(copyName), u"Můj deník"_s, renamed), QString());
    EXPECT_EQ(renamed, u"00101OK@PRVN@Můj deník.txt"_s);
    TReportRec* mine = m_group->FindReport(renamed);
    ASSERT_NE(mine, nullptr);

    // Default for a company of kind J (bit 2): bold in the tree, the name carries the flag.
    EXPECT_TRUE(mine->SetDefault(TReportCompany::Of(u'J'), true));
    EXPECT_TRUE(mine->IsDefault(TReportCompany::Of(u'J')));
    EXPECT_TRUE(QFileInfo::exists(mine->FullFileName()));
    // The flag 2 stands before the letters PRVN. The record stays the same object and follows its
    // renamed file.
    EXPECT_EQ(mine->FileName(), u"00101OK@2PRVN@Můj deník.txt"_s);

    // The group hands the record over to the caller, so the tree no longer holds it when its file
    // is deleted. The path is noted first, while the record is surely there.
    std::unique_ptr<TReportRec> taken = m_group->RemoveReport(mine);
    const QString file = taken->FullFileName();
    EXPECT_EQ(DeleteReport(taken), QString());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(copiedTemplate));
    // Deleting the copy takes its own template along, but the template of the original has to
    // stay.
    EXPECT_TRUE(QFileInfo::exists(PathIn(u"Pokladna/Predlohy/Denik.qr2"_s)));
}

TEST_P(ReportsManagerRules, EditedTemplateChangesTheStateAndRestoreReturnsIt)
{
    data::test::WriteFile(PathIn(u"Pokladna/Predlohy/Denik.qr2"_s), "<puvodni/>");
    TReportRec* r = AddReport(u"00100OS@Deník.txt"_s, "[Nastaveni]\r\nPredloha=Denik.qr2\r\n");
    ASSERT_NE(r, nullptr);
    // Unchanged after the edit: nothing moves.
    EXPECT_EQ(BackupTemplate(*r), QString());
    EXPECT_TRUE(QFileInfo::exists(PathIn(u"Pokladna/Predlohy/Denik.qro"_s)));
    EXPECT_EQ(AfterTemplateEdited(*r), QString());
    EXPECT_EQ(r->KindState(), u"OS"_s);
    // Saved by the editor: OS becomes OR.
    data::test::WriteFile(PathIn(u"Pokladna/Predlohy/Denik.qr2"_s), "<zmenena sablona/>");
    EXPECT_EQ(BackupTemplate(*r), QString());  // the backup is made once
    // The backup still has the first content. Had the second call overwritten it, a restore could
    // only return the changed template.
    EXPECT_EQ(ReadAll(u"Pokladna/Predlohy/Denik.qro"_s), QByteArray("<puvodni/>"));
    EXPECT_EQ(AfterTemplateEdited(*r), QString());
    EXPECT_EQ(r->FileName(), u"00100OR@Deník.txt"_s);
    // The change of state is a rename on disk: the new name exists and the old one is gone.
    EXPECT_TRUE(QFileInfo::exists(PathIn(u"Pokladna/00100OR@Deník.txt"_s)));
    EXPECT_FALSE(QFileInfo::exists(PathIn(u"Pokladna/00100OS@Deník.txt"_s)));
    // Restore: the old template, OS again, the backup kept.
    EXPECT_EQ(RestoreReport(*r), QString());
    EXPECT_EQ(r->FileName(), u"00100OS@Deník.txt"_s);
    EXPECT_EQ(ReadAll(u"Pokladna/Predlohy/Denik.qr2"_s), QByteArray("<puvodni/>"));
    EXPECT_TRUE(QFileInfo::exists(PathIn(u"Pokladna/Predlohy/Denik.qro"_s)));
    // A missing template is reported.
    QFile::remove(PathIn(u"Pokladna/Predlohy/Denik.qr2"_s));
    // The message names the full path of the template that could not be read.
    EXPECT_EQ(AfterTemplateEdited(*r),
              u"Chyba při přístupu k souboru\n%1"_s.arg(PathIn(u"Pokladna/Predlohy/Denik.qr2"_s)));
}

TEST_P(ReportsManagerRules, TheLanguageSwitchKeepsTheUsersReports)
{
    AddReport(u"00100OK@Moje kopie.txt"_s, "[Nastaveni]\r\nKopii=7\r\n");
    AddReport(u"00200OS@Shipped.txt"_s, "[Nastaveni]\r\nTyp=3\r\n");
    // The language folder brings the same base and title in state OS. It must neither replace the
    // user's OK report nor be placed beside it.
    data::test::WriteFile(PathIn(u"JazykoveVerze/EN/Pokladna/00100OS@Moje kopie.txt"_s), "[Nastaveni]\r\nKopii=1\r\n");
    data::test::WriteFile(PathIn(u"JazykoveVerze/EN/Pokladna/00200OS@Shipped.txt"_s),
                          "[Nastaveni]\r\nTyp=3\r\n[Popis]\r\nEN\r\n");
    int kept = -1;
    // There is no folder for DE, so the switch is refused.
    EXPECT_FALSE(SwitchReportLanguage(m_reports.path(), u"DE"_s, kept));
    ASSERT_TRUE(SwitchReportLanguage(m_reports.path(), u"EN"_s, kept));
    // Only the user's copy counts as kept; the OS report is replaced by the one of the new
    // language.
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(ReadAll(u"Pokladna/00100OK@Moje kopie.txt"_s), QByteArray("[Nastaveni]\r\nKopii=7\r\n"));
    EXPECT_FALSE(QFileInfo::exists(PathIn(u"Pokladna/00100OS@Moje kopie.txt"_s)));
    EXPECT_TRUE(ReadAll(u"Pokladna/00200OS@Shipped.txt"_s).contains("EN"));
    EXPECT_EQ(KeptReportsText(kept), u"Sestavy a předlohy změněné nebo vytvořené uživatelem (1) zůstaly beze změny."_s);
}

}  // namespace

// Supplies the parameters with which the TEST_P cases above are run.
PELORN_DATA_BOTH_ENGINES(ReportsManagerRules);

}  // namespace pelorn::reports::test
