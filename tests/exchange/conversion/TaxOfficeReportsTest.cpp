// The tax-office reports of the 2007 edition taken into the program's
// reports folder: nothing overwritten, names matched without case, every
// name one safe component, links only to files inside the old tree, the
// templates the report engine cannot open listed. Every file is written by
// the test.
#include "exchange/conversion/QCnvTaxOfficeReports.h"

#include "reports/engine/QqrModel.h"
#include "reports/engine/QqrXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#include <gtest/gtest.h>

namespace pelorn::exchange::conversion {
namespace {

using namespace Qt::Literals::StringLiterals;

class TaxOfficeReports : public ::testing::Test {
protected:
    void Write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(bytes);
    }
    void Link(const QString& target, const QString& relative)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::link(target, path)) << relative.toStdString();
    }
    QByteArray Read(const QString& relative) const
    {
        QFile file(m_dir.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(chybí)");
    }
    bool Exists(const QString& relative) const
    {
        const QFileInfo info(m_dir.filePath(relative));
        return info.exists() || info.isSymLink();
    }
    // The folder's entries by name, case first.
    std::string Entries(const QString& relative) const
    {
        QStringList entries = QDir(m_dir.filePath(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        entries.sort(Qt::CaseSensitive);
        return entries.join(u'|').toStdString();
    }
    QString Old() const { return m_dir.filePath(u"stary"_s); }
    QString Reports() const { return m_dir.filePath(u"data/Sestavy"_s); }
    static QByteArray Template() { return reports::qr::WriteTemplateXml(reports::qr::TQrReport()); }

    QTemporaryDir m_dir;
};

TEST_F(TaxOfficeReports, CopiedIntoTheProgramWithoutOverwritingOrLeavingTheTrees)
{
    // The old installation, its folders in another case than the program's.
    Write(u"stary/SESTAVY/DanovaKancelar/Predlohy/K99VZP4.QR2"_s, Template());
    Write(u"stary/SESTAVY/DanovaKancelar/Predlohy/STARA.QR2"_s, "TPF0\x0bTQuickRep");
    Write(u"stary/SESTAVY/DanovaKancelar/Popis.txt"_s, "stary popis");
    Write(u"stary/SESTAVY/DanovaKancelar/Nova/Sestava.txt"_s, "nova sestava");
    Write(u"stary/SESTAVY/DanovaKancelar/..\\..\\..\\zle.txt"_s, "ven");
    Write(u"stary/SESTAVY/jazykoveverze/CZ/DanovaKancelar/Predlohy/K99VZP4.QR2"_s, Template());
    Write(u"stary/SESTAVY/jazykoveverze/EN/Texty.txt"_s, "texts");
    // Links: to a file inside the tree, to a file outside it, to a folder.
    Write(u"mimo/tajne.txt"_s, "tajne");
    Link(m_dir.filePath(u"stary/SESTAVY/DanovaKancelar/Popis.txt"_s), u"stary/SESTAVY/DanovaKancelar/Odkaz.txt"_s);
    Link(m_dir.filePath(u"mimo/tajne.txt"_s), u"stary/SESTAVY/DanovaKancelar/Predlohy/Ven.QR2"_s);
    Link(m_dir.filePath(u"mimo"_s), u"stary/SESTAVY/DanovaKancelar/Slozka"_s);
    Link(u"../Popis.txt"_s, u"stary/SESTAVY/DanovaKancelar/Nova/Relativni.txt"_s);

    // The program's side: its own file under another case stays, its folder
    // under another case takes the old files, a link in place of a folder is
    // never written through.
    Write(u"data/Sestavy/danovakancelar/POPIS.TXT"_s, "muj popis");
    Write(u"data/Sestavy/danovakancelar/predlohy/Vlastni.QR2"_s, "moje");
    QDir().mkpath(m_dir.filePath(u"cizi"_s));
    Link(m_dir.filePath(u"cizi"_s), u"data/Sestavy/JazykoveVerze/EN"_s);

    const QStringList lines = InstallTaxOfficeReports(Old() + u'/', Reports());
    const QString text = lines.join(u'\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), u"Sestavy daňové kanceláře"_s);
    // K99VZP4, STARA, Nova/Sestava, Odkaz, Nova/Relativni and the language
    // version's K99VZP4; Popis stays.
    EXPECT_EQ(lines.at(1), u"Zkopírováno souborů: 6, ponecháno stávajících: 1."_s) << text.toStdString();

    // Into the program's folders as they are spelled, no second folder.
    EXPECT_EQ(Entries(u"data/Sestavy"_s), "JazykoveVerze|danovakancelar");
    EXPECT_EQ(Entries(u"data/Sestavy/danovakancelar"_s), "Nova|Odkaz.txt|POPIS.TXT|predlohy");
    EXPECT_EQ(Read(u"data/Sestavy/danovakancelar/POPIS.TXT"_s), QByteArray("muj popis"));
    EXPECT_EQ(Read(u"data/Sestavy/danovakancelar/predlohy/Vlastni.QR2"_s), QByteArray("moje"));
    EXPECT_EQ(Read(u"data/Sestavy/danovakancelar/predlohy/K99VZP4.QR2"_s), Template());
    EXPECT_EQ(Read(u"data/Sestavy/danovakancelar/Nova/Sestava.txt"_s), QByteArray("nova sestava"));
    // A link to a file of the tree arrives as a file of its own.
    EXPECT_EQ(Read(u"data/Sestavy/danovakancelar/Odkaz.txt"_s), QByteArray("stary popis"));
    EXPECT_FALSE(QFileInfo(Reports() + u"/danovakancelar/Odkaz.txt"_s).isSymLink());
    EXPECT_EQ(Read(u"data/Sestavy/danovakancelar/Nova/Relativni.txt"_s), QByteArray("stary popis"));
    EXPECT_EQ(Read(u"data/Sestavy/JazykoveVerze/CZ/DanovaKancelar/Predlohy/K99VZP4.QR2"_s), Template());

    // What was left out, each named.
    const struct {
        const char16_t* line;
        const char16_t* absent;  // relative to the temporary folder
    } refused[] = {
        {u"Položka DanovaKancelar/..\\..\\..\\zle.txt nemá přípustný název, nebyla zkopírována.",
         u"data/Sestavy/danovakancelar/..\\..\\..\\zle.txt"},
        {u"Odkaz DanovaKancelar/Predlohy/Ven.QR2 nevede na soubor uvnitř složky sestav, nebyl zkopírován.",
         u"data/Sestavy/danovakancelar/predlohy/Ven.QR2"},
        {u"Odkaz DanovaKancelar/Slozka nevede na soubor uvnitř složky sestav, nebyl zkopírován.",
         u"data/Sestavy/danovakancelar/Slozka"},
        {u"Složku JazykoveVerze/EN nelze doplnit: na jejím místě je soubor nebo odkaz.", u"cizi/Texty.txt"},
    };
    for (const auto& r : refused) {
        EXPECT_TRUE(lines.contains(QString::fromUtf16(r.line))) << QString::fromUtf16(r.line).toStdString() << "\n"
                                                                << text.toStdString();
        EXPECT_FALSE(Exists(QString::fromUtf16(r.absent))) << QString::fromUtf16(r.absent).toStdString();
    }
    EXPECT_FALSE(Exists(u"zle.txt"_s));
    EXPECT_FALSE(Exists(u"data/zle.txt"_s));

    // The template the engine cannot open is listed; those it opens are not.
    QStringList templates;
    for (const QString& line : lines)
        if (line.startsWith(u"Předlohu "_s))
            templates << line;
    ASSERT_EQ(templates.size(), 1) << text.toStdString();
    EXPECT_TRUE(templates.first().startsWith(u"Předlohu DanovaKancelar/Predlohy/STARA.QR2 program neumí otevřít: "_s))
        << templates.first().toStdString();
    EXPECT_EQ(lines.size(), 2 + 4 + 1) << text.toStdString();

    // Installed: a later conversion copies nothing, whatever the old
    // installation holds.
    Write(u"stary/SESTAVY/DanovaKancelar/Dalsi.txt"_s, "dalsi");
    EXPECT_TRUE(InstallTaxOfficeReports(Old(), Reports()).isEmpty());
    EXPECT_FALSE(Exists(u"data/Sestavy/danovakancelar/Dalsi.txt"_s));
}

// Nothing to say when the old installation has neither tree; a program
// folder that does not exist yet is made.
TEST_F(TaxOfficeReports, OldInstallationWithoutTheTreesAndANewReportsFolder)
{
    Write(u"stary/Sestavy/Ucetnictvi/a.txt"_s, "a");
    EXPECT_TRUE(InstallTaxOfficeReports(Old(), Reports()).isEmpty());
    EXPECT_FALSE(Exists(u"data/Sestavy/DanovaKancelar"_s));

    Write(u"stary/Sestavy/JazykoveVerze/DE/b.txt"_s, "b");
    const QStringList lines = InstallTaxOfficeReports(Old(), Reports());
    EXPECT_EQ(lines,
              (QStringList{u"Sestavy daňové kanceláře"_s, u"Zkopírováno souborů: 1, ponecháno stávajících: 0."_s}));
    EXPECT_EQ(Read(u"data/Sestavy/JazykoveVerze/DE/b.txt"_s), QByteArray("b"));
}

}  // namespace
}  // namespace pelorn::exchange::conversion
