/*
 * Seeds a root folder from a folder of shipped reports and checks which files are added, replaced
 * or kept. The test writes seven shipped files, then a root in which the user has changed some of
 * them, runs SeedShippedReports and compares its counts with the files on disk. A second run on
 * the result must find nothing left to do. Both folders are temporary and new for each test, so
 * nothing carries over between tests.
 */
#include "reports/data/QRepSeed.h"

#include "foundation/FExIniFiles.h"
#include "reports/data/QRepFiles.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::reports {
namespace {

using data::test::ReadFile;
using data::test::WriteFile;

class SeedReports : public ::testing::Test {
protected:
    QString Shipped(const QString& rel) const { return QDir(m_shipped.path()).filePath(rel); }
    QString Root(const QString& rel) const { return QDir(m_root.path()).filePath(rel); }

    QTemporaryDir m_shipped;
    QTemporaryDir m_root;
};

TEST_F(SeedReports, AddsMissingAndKeepsWhatTheUserChanged)
{
    // Differs from the root's Seznam in three settings and has a section the root lacks, so the
    // merged file shows which side each part came from: Kopii stays 3 and the printer stays Sklad,
    // while Popis arrives from here.
    const QByteArray v2 =
        "[Nastaveni]\nTyp=3\nPredloha=Seznam.qr2\nKopii=1\nPouzitVychoziTiskarnu=1\n\n[Popis]\nNový popis\n";
    WriteFile(Shipped(QStringLiteral("Pokladna/00010OS@Seznam.txt")), v2);
    WriteFile(Shipped(QStringLiteral("Pokladna/Predlohy/Seznam.qr2")), "<template v2/>");
    WriteFile(Shipped(QStringLiteral("Pokladna/00020OS@Kniha.txt")), "[Nastaveni]\nTyp=3\nPredloha=Kniha.qr2\n");
    WriteFile(Shipped(QStringLiteral("Pokladna/Predlohy/Kniha.qr2")), "<template v2/>");
    WriteFile(Shipped(QStringLiteral("Pokladna/00030OS@Deník.txt")), "[Nastaveni]\nTyp=3\n");
    WriteFile(Shipped(QStringLiteral("Banka/00010OS@Výpis.txt")), "[Nastaveni]\nTyp=2100\n");
    WriteFile(Shipped(QStringLiteral("Ucetnictvi/Druhy/config.ini")), "new");

    // Seznam: untouched shipped report made default for J, with the user's printer.
    WriteFile(Root(QStringLiteral("Pokladna/00010OS@2@Seznam.txt")),
              "[Nastaveni]\nTyp=3\nPredloha=Seznam.qr2\nKopii=3\nPouzitVychoziTiskarnu=0\nTiskarna=Sklad\n");
    WriteFile(Root(QStringLiteral("Pokladna/Predlohy/Seznam.qr2")), "<template v1/>");
    // Kniha: the user edited its template (state R and a backup).
    WriteFile(Root(QStringLiteral("Pokladna/00020OR@Kniha.txt")), "[Nastaveni]\nTyp=3\nPredloha=Kniha.qr2\n");
    WriteFile(Root(QStringLiteral("Pokladna/Predlohy/Kniha.qr2")), "<mine/>");
    WriteFile(Root(QStringLiteral("Pokladna/Predlohy/Kniha.qro")), "<template v1/>");
    // Deník: the user's copy of a report of that name.
    WriteFile(Root(QStringLiteral("Pokladna/00030OK@Deník.txt")), "[Nastaveni]\nTyp=7\n");
    // Neither its name nor a backup marks this file as changed; it is kept although its content
    // differs from the shipped one.
    WriteFile(Root(QStringLiteral("Ucetnictvi/Druhy/config.ini")), "old");

    const TSeedResult r = SeedShippedReports(m_shipped.path(), m_root.path());
    // The three counts cover the seven shipped files, 1 + 2 + 4, so none goes unreported.
    EXPECT_EQ(r.added, 1);     // Banka
    EXPECT_EQ(r.replaced, 2);  // Seznam and its template
    EXPECT_EQ(r.kept, 4);      // Kniha, its template, Deník, config.ini

    {
        TExIniFile ini(Root(QStringLiteral("Pokladna/00010OS@2@Seznam.txt")));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Nastaveni"), QStringLiteral("Kopii"), 0), 3);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Nastaveni"), QStringLiteral("Tiskarna"), QString()),
                  QStringLiteral("Sklad"));
        // The default passed here is 1, so a lost key would fail the check just as the shipped
        // value would.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Nastaveni"), QStringLiteral("PouzitVychoziTiskarnu"), 1), 0);
    }
    EXPECT_EQ(ReadIniSectionText(Root(QStringLiteral("Pokladna/00010OS@2@Seznam.txt")), QStringLiteral("Popis")),
              QStringLiteral("Nový popis"));
    // The new content went into the file under the user's name; a second file under the shipped
    // name would leave two descriptions of one report.
    EXPECT_FALSE(QFile::exists(Root(QStringLiteral("Pokladna/00010OS@Seznam.txt"))));
    EXPECT_EQ(ReadFile(Root(QStringLiteral("Pokladna/Predlohy/Seznam.qr2"))), QByteArray("<template v2/>"));
    EXPECT_EQ(ReadFile(Root(QStringLiteral("Pokladna/Predlohy/Kniha.qr2"))), QByteArray("<mine/>"));
    EXPECT_FALSE(QFile::exists(Root(QStringLiteral("Pokladna/00020OS@Kniha.txt"))));
    EXPECT_FALSE(QFile::exists(Root(QStringLiteral("Pokladna/00030OS@Deník.txt"))));
    EXPECT_EQ(ReadFile(Root(QStringLiteral("Pokladna/00030OK@Deník.txt"))), QByteArray("[Nastaveni]\nTyp=7\n"));
    EXPECT_EQ(ReadFile(Root(QStringLiteral("Ucetnictvi/Druhy/config.ini"))), QByteArray("old"));
    EXPECT_EQ(ReadFile(Root(QStringLiteral("Banka/00010OS@Výpis.txt"))), QByteArray("[Nastaveni]\nTyp=2100\n"));
    // The added copy can be changed by the user.
    EXPECT_TRUE(QFile::permissions(Root(QStringLiteral("Banka/00010OS@Výpis.txt"))) & QFile::WriteOwner);

    // A second seeding changes nothing.
    const TSeedResult again = SeedShippedReports(m_shipped.path(), m_root.path());
    EXPECT_EQ(again.added, 0);
    // Seznam still differs from the shipped file in the user's values, and that difference must
    // not count as a reason to replace it again.
    EXPECT_EQ(again.replaced, 0);
}

}  // namespace
}  // namespace pelorn::reports
