/*
 * Checks the standard tree of report groups: which groups and captions a company kind sees, how
 * marker files on disk add groups, and that building the global tree again does not double it. Two
 * tests build a private tree over a temporary directory and read it through Shown, which lists the
 * visible children of one group. The last test works on the global tree, so it sets the reports
 * root directory before the build and resets it at the end.
 */
#include "reports/data/QRepFiles.h"

#include "tests/data/DataTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::reports {
namespace {

// The captions of the shown top-level groups, and of the shown children of
// "Ucetnictvi".
QStringList Shown(const TReportGroup& parent, const TReportCompany& company)
{
    // An entry such as "Pokladna=Hotovost" ties the caption to the group's name, so one comparison
    // checks both. Only direct children are listed, not their subgroups.
    QStringList out;
    for (const auto& g : parent.Subgroups())
        if (g->IsShown(company))
            out << g->Name() + QLatin1Char('=') + g->Caption();
    return out;
}

TEST(StandardReportGroups, WhatEachKindSees)
{
    QTemporaryDir dir;
    auto root = BuildStandardReportGroups(dir.path());
    const TReportGroup* ucto = root->FindGroup(QStringLiteral("Ucetnictvi"));
    ASSERT_NE(ucto, nullptr);

    const QStringList h = Shown(*ucto, TReportCompany::Of(QLatin1Char('H')));
    for (const char* s : {"Pokladna=Hotovost", "PohledavkyZavazky=Plánované příjmy a výdaje", "Sloupce=Skupiny",
                          "Strediska=Místa", "Vykony=Činnosti", "Zakazky=Osoby"})
        EXPECT_TRUE(h.contains(QString::fromUtf8(s))) << s;
    EXPECT_FALSE(h.contains(QStringLiteral("Pokladna=Pokladna")));
    EXPECT_EQ(Shown(*root, TReportCompany::Of(QLatin1Char('H'))),
              (QStringList{QStringLiteral("Ucetnictvi=Účetnictví"), QStringLiteral("Kancelar=Kancelář"),
                           QStringLiteral("GSeznamy=Seznamy")}));

    const QStringList p = Shown(*ucto, TReportCompany::Of(QLatin1Char('P')));
    for (const char* s : {"Pokladna=Pokladna", "PohledavkyZavazky=Pohledávky a závazky", "Strediska=Střediska",
                          "Vykony=Výkony", "Zakazky=Zakázky", "Denik=Účetní deník"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(s))) << s;
    for (const QString& s : p)
        EXPECT_FALSE(s.startsWith(QStringLiteral("Sloupce="))) << s.toStdString();
    // Without the marker file there is no second "Druhy" group.
    EXPECT_FALSE(p.contains(QStringLiteral("Druhy=Druhy")));
    EXPECT_EQ(Shown(*root, TReportCompany::Of(QLatin1Char('P'))).size(), 9);

    // With no company only the group of lists remains at the top level.
    EXPECT_EQ(Shown(*root, TReportCompany::None()), QStringList{QStringLiteral("GSeznamy=Seznamy")});
    // A group not shown hides its subgroups too.
    const TReportGroup* mzdy = root->FindGroup(QStringLiteral("MesMzdy"));
    ASSERT_NE(mzdy, nullptr);
    EXPECT_FALSE(mzdy->IsShown(TReportCompany::Of(QLatin1Char('H'))));
    EXPECT_EQ(mzdy->GetPath(), QStringLiteral("Mzdy/MesMzdy"));
    // The root counts neither in the path nor in the depth: Mzdy is level 1 and MesMzdy level 2.
    EXPECT_EQ(mzdy->Depth(), 2);
}

TEST(StandardReportGroups, MarkerFilesAddTheTwoGroups)
{
    QTemporaryDir dir;
    // The marker files have to exist before the tree is built. Their presence alone counts, so
    // they are written empty.
    data::test::WriteFile(dir.filePath(QStringLiteral("Ucetnictvi/Druhy/config.ini")), "");
    data::test::WriteFile(dir.filePath(QStringLiteral("Kancelar/Adresar/Prehledy/config.ini")), "");
    auto root = BuildStandardReportGroups(dir.path());
    EXPECT_TRUE(Shown(*root->FindGroup(QStringLiteral("Ucetnictvi")), TReportCompany::Of(QLatin1Char('P')))
                    .contains(QStringLiteral("Druhy=Druhy")));
    const QStringList adresar =
        Shown(*root->FindGroup(QStringLiteral("Adresar")), TReportCompany::Of(QLatin1Char('N')));
    EXPECT_TRUE(adresar.contains(QStringLiteral("Prehledy=Přehledy")));
    // The marker puts the group into the tree, but the company kind still decides whether it
    // shows: N sees it, H does not.
    EXPECT_FALSE(Shown(*root->FindGroup(QStringLiteral("Adresar")), TReportCompany::Of(QLatin1Char('H')))
                     .contains(QStringLiteral("Prehledy=Přehledy")));
}

TEST(StandardReportGroups, BuildingTwiceLeavesOneTree)
{
    QTemporaryDir dir;
    SetReportsRootDir(dir.path());
    data::test::WriteFile(dir.filePath(QStringLiteral("GSeznamy/00010OS@G@Kalendář.txt")), "[Nastaveni]\n");
    BuildReportGroupTree();
    const TReportGroup* first = ReportRoot();
    ASSERT_NE(first, nullptr);
    BuildReportGroupTree();
    ASSERT_NE(ReportRoot(), nullptr);
    EXPECT_EQ(GridReportRec()->Group(), ReportRoot());
    ReloadReportGroups();
    // Groups are looked up again after the builds and the reload; a pointer taken from an earlier
    // tree is not used any more.
    const TReportGroup* seznamy = ReportRoot()->FindGroup(QStringLiteral("GSeznamy"));
    ASSERT_NE(seznamy, nullptr);
    // One file on disk must give one report, although the tree was built twice and then reloaded.
    ASSERT_EQ(seznamy->Reports().size(), 1u);
    EXPECT_EQ(seznamy->Reports().front()->Title(), QStringLiteral("Kalendář"));
    // The root directory is global, so it is reset before the temporary directory goes away with
    // this test.
    SetReportsRootDir(QString());
}

}  // namespace
}  // namespace pelorn::reports
