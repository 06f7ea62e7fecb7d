// The conversion wizard's folder page on the offscreen platform: the
// installation tests of each kind, the version test that may be skipped and
// the search below a folder. The installations are files the tests write.
#include "exchange/forms/QFImportPruv.h"

#include "data/DataModG.h"
#include "data/DataTestSupport.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/fand/FandTestFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QMainCommandRegistry.h"
#include "platform/paradox/ParadoxTestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

namespace pelorn::exchange::forms {
namespace {

using namespace Qt::Literals::StringLiterals;

class ImportPruv : public ::testing::Test {
protected:
    void SetUp() override { shell::test::EnsureApp(); }
    // Writes a file of the size below the temporary folder.
    void Put(const QString& relative, int size)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    QString Dir(const QString& relative) const { return m_dir.filePath(relative) + u'/'; }
    shell::TFormPtr<TfmImportPruv> Wizard(TImportSourceKind kind)
    {
        shell::TFormPtr<TfmImportPruv> wizard(shell::CreateForm<TfmImportPruv>());
        wizard->Prepare(kind);
        return wizard;
    }

    QTemporaryDir m_dir;
    shell::test::TRecordingBoxes m_boxes;
};

// Next on the folder page: only a folder of the kind's installation, or any
// folder with the version test skipped.
TEST_F(ImportPruv, FolderPageNextByKind)
{
    Put(u"dos/p.rdb"_s, 10);
    Put(u"dos/pelorn0.trg"_s, 523);
    Put(u"dos-bad/p.rdb"_s, 10);
    Put(u"dos-bad/pelorn0.trg"_s, 522);
    Put(u"vorm/VORM2005.RDB"_s, 10);
    struct Case {
        const char* name;
        TImportSourceKind kind;
        const char16_t* folder;
        bool next;
    };
    const Case cases[] = {
        {"the DOS edition", TImportSourceKind::PelornDos, u"dos", true},
        {"a marker of another size", TImportSourceKind::PelornDos, u"dos-bad", false},
        {"the other product's folder for the DOS edition", TImportSourceKind::PelornDos, u"vorm", false},
        {"the other product, names without case", TImportSourceKind::Vorm, u"vorm", true},
        {"the DOS edition's folder for the other product", TImportSourceKind::Vorm, u"dos", false},
        {"no installation of the 2007 edition", TImportSourceKind::Pelorn2007, u"dos", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wizard = Wizard(c.kind);
        EXPECT_EQ(wizard->PageIndex, 0);
        EXPECT_EQ(wizard->bibDalsi->text(), u"&Další >>"_s);
        wizard->cbDirLRoot->setEditText(Dir(QString::fromUtf16(c.folder)));
        EXPECT_EQ(wizard->bibDalsi->isEnabled(), c.next);
        wizard->chkTestVerze->setChecked(true);
        EXPECT_TRUE(wizard->bibDalsi->isEnabled());
        EXPECT_FALSE(wizard->bibZpet->isEnabled());
    }
    auto wizard = Wizard(TImportSourceKind::PelornDos);
    EXPECT_EQ(wizard->windowTitle(), u"Průvodce převodem dat"_s);
    EXPECT_EQ(wizard->laVyberSlozky->text(), u"Vy&berte složku s programem Pelorn 13"_s);
    wizard->cbDirLRoot->setEditText(Dir(u"dos"_s));
    shell::test::SaveScreenshot(wizard.get(), u"ImportPruv-folder"_s);
}

// The search below the typed folder finds an installation in a nested
// folder, lists nothing for a marker of another size, and takes a found
// line as the folder (into the history).
TEST_F(ImportPruv, SearchFindsNestedInstallations)
{
    Put(u"root/a/b/P.RDB"_s, 10);
    Put(u"root/a/b/pelorn0.trg"_s, 523);
    Put(u"root/c/p.rdb"_s, 10);
    Put(u"root/c/pelorn0.trg"_s, 100);
    auto wizard = Wizard(TImportSourceKind::PelornDos);
    wizard->cbDirLRoot->setEditText(Dir(u"root"_s));
    wizard->btVyhledatClick();
    ASSERT_EQ(wizard->lbNalezene->count(), 1) << m_boxes.Texts.join(u'\n').toStdString();
    EXPECT_EQ(wizard->lbNalezene->item(0)->text(), Dir(u"root/a/b"_s));
    emit wizard->lbNalezene->itemActivated(wizard->lbNalezene->item(0));
    EXPECT_EQ(wizard->cbDirLRoot->currentText(), Dir(u"root/a/b"_s));
    EXPECT_EQ(wizard->SourceFolder(), Dir(u"root/a/b"_s));
    EXPECT_TRUE(wizard->bibDalsi->isEnabled());
    shell::test::SaveScreenshot(wizard.get(), u"ImportPruv-search"_s);

    // Nothing there: the information names the program and the folder.
    wizard->cbDirLRoot->setEditText(Dir(u"root/c"_s));
    wizard->btVyhledatClick();
    EXPECT_EQ(wizard->lbNalezene->count(), 0);
    ASSERT_FALSE(m_boxes.Texts.isEmpty());
    EXPECT_EQ(m_boxes.Texts.last(), u"Program Pelorn 13\nnebyl v %1 nalezen."_s.arg(Dir(u"root/c"_s)));
}

// The import commands of the main menu, the 2007 edition's among them.
TEST_F(ImportPruv, MenuCommands)
{
    RegisterImportCommands();
    const char* const commands[] = {"miSImportPelorn71xJUPU", "miSImportPelorn2KJUDU21x", "miSImportPelornDos",
                                    "miSImportVorm"};
    for (const char* command : commands)
        EXPECT_TRUE(shell::IsMainCommandRegistered(QString::fromLatin1(command))) << command;
    for (const char* command : commands)
        shell::RegisterMainCommand(QString::fromLatin1(command), {});
}

// Answers the questions from a list (the default button once it is used up).
class TAnsweringBoxes : public TMsgBoxHandler {
public:
    TAnsweringBoxes() : m_previous(SetMsgBoxHandler(this)) {}
    ~TAnsweringBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString&, const QString& text, int flags) override
    {
        Texts << text;
        return Answers.isEmpty() ? MsgBoxDefaultButton(flags) : Answers.takeFirst();
    }
    void BringToFront() override {}
    QList<int> Answers;
    QStringList Texts;

private:
    TMsgBoxHandler* m_previous;
};

// The 2007 edition's companies come from its Paradox company table, written
// here byte by byte: the lock files a copied folder keeps are shown as a
// question and only Yes goes on (nothing is deleted); the company page shows
// the companies with the options of the edition; a table that cannot be
// read, or holds no company, keeps the wizard on the folder page.
TEST_F(ImportPruv, OlderEditionCompanyPage)
{
    using namespace paradox::test;
    const auto firmy = [](std::vector<std::vector<QByteArray>> rows) {
        TPxTestTable table;
        table.Fields = {{"Id", 0x04, 4}, {"Adresar", 0x01, 20}, {"Nazev", 0x01, 40}};
        table.Rows = std::move(rows);
        return table.Write();
    };
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QByteArray two = firmy({{PxInteger(3, 4), PxAlpha("FIRMA1", 20), PxAlpha("Star\xE1 firma", 40)},
                                  {PxInteger(4, 4), PxAlpha("FIRMA2", 20), PxAlpha("Druh\xE1", 40)}});
    write(u"p2007/DATAPRG/GDATA/S/GFIRMY.DB"_s, two);
    write(u"p2007/DATA/FIRMA1/LDATA/S/PDOXUSRS.LCK"_s, QByteArray());

    TAnsweringBoxes boxes;
    auto wizard = Wizard(TImportSourceKind::Pelorn2007);
    EXPECT_EQ(wizard->laVyberSlozky->text(),
              u"Vy&berte složku s programem Pelorn 2007 - jednoduché a podvojné účetnictví v.9.1"_s);
    wizard->cbDirLRoot->setEditText(Dir(u"p2007"_s));
    EXPECT_FALSE(wizard->bibDalsi->isEnabled());
    wizard->chkTestVerze->setChecked(true);
    ASSERT_TRUE(wizard->bibDalsi->isEnabled());

    // The question's default is No: the wizard stays, the lock file too.
    wizard->bibDalsi->click();
    EXPECT_EQ(wizard->PageIndex, 0);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts.first().contains(u"PDOXUSRS.LCK"_s)) << boxes.Texts.first().toStdString();
    EXPECT_TRUE(boxes.Texts.first().contains(u"přistupuje ještě jiný program"_s));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(u"p2007/DATA/FIRMA1/LDATA/S/PDOXUSRS.LCK"_s)));

    boxes.Answers = {IDYES};
    wizard->bibDalsi->click();
    ASSERT_EQ(wizard->PageIndex, 1);
    ASSERT_EQ(wizard->clbFirmy->count(), 2);
    EXPECT_EQ(wizard->clbFirmy->item(0)->text(), u"FIRMA1\tStará firma"_s);
    EXPECT_EQ(wizard->Companies().Keys, (QStringList{u"FIRMA1"_s, u"FIRMA2"_s}));
    EXPECT_EQ(wizard->bibDalsi->text(), u"&Dokončit"_s);
    EXPECT_TRUE(wizard->fckUdrzba->isVisibleTo(wizard.get()));
    EXPECT_TRUE(wizard->fckUdrzba->isChecked());
    EXPECT_TRUE(wizard->fckNastaveniProgramu->isVisibleTo(wizard.get()));
    EXPECT_TRUE(wizard->fckNastaveniProgramu->isChecked());
    EXPECT_FALSE(wizard->fckJenNeuhrazenePZ->isVisibleTo(wizard.get()));
    EXPECT_FALSE(wizard->fckDosPrgOdstranitLomitka->isVisibleTo(wizard.get()));
    // The program-wide data alone can be finished.
    EXPECT_TRUE(wizard->bibDalsi->isEnabled());
    wizard->fckNastaveniProgramu->setChecked(false);
    EXPECT_FALSE(wizard->bibDalsi->isEnabled());
    wizard->clbFirmy->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(wizard->bibDalsi->isEnabled());
    shell::test::SaveScreenshot(wizard.get(), u"ImportPruv-2007-companies"_s);

    // Tables that keep the wizard on the folder page.
    struct Case {
        const char* name;
        QByteArray table;  // empty: none
        const char16_t* message;
    };
    const Case cases[] = {
        {"a damaged table", two.left(two.size() - 500), u"Nelze otevřít"},
        {"no table", QByteArray(), u"Nelze otevřít"},
        {"no company", firmy({}), u"Instalace neobsahuje žádnou evidovanou firmu."},
    };
    QFile::remove(m_dir.filePath(u"p2007/DATA/FIRMA1/LDATA/S/PDOXUSRS.LCK"_s));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_dir.filePath(u"p2007/DATAPRG/GDATA/S/GFIRMY.DB"_s));
        if (!c.table.isEmpty())
            write(u"p2007/DATAPRG/GDATA/S/GFIRMY.DB"_s, c.table);
        auto other = Wizard(TImportSourceKind::Pelorn2007);
        other->cbDirLRoot->setEditText(Dir(u"p2007"_s));
        other->chkTestVerze->setChecked(true);
        boxes.Texts.clear();
        other->bibDalsi->click();
        EXPECT_EQ(other->PageIndex, 0);
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts.first().startsWith(QString::fromUtf16(c.message))) << boxes.Texts.first().toStdString();
    }
}

// The company page of the two sources of FAND files, over the program's
// data module (the import's layout tables): an installation of the DOS
// edition and one of the other product of 2005, written by the test.
class ImportPruvCompanies : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(path(u"glocal"_s));
        m_general = OpenLocalGeneralDb(path(u"glocal"_s));
        ASSERT_TRUE(tables::MakeTablesG1(*m_general));
        data::SetGeneralDatabases(m_general.get(), &programDb());
        m_g = std::make_unique<data::TdmG>();
        data::dmG = m_g.get();
        QString error;
        ASSERT_TRUE(m_g->dmGCreate(m_general.get(), &programDb(), error)) << error.toStdString();

        using namespace exchange::test;
        const QByteArray catalog = FandFile({CatalogRecord("LDRUHY", 0x11, "C:\\UCTO\\FIRMA\\LDRUHY.000")});
        // The DOS edition: its marker, catalog and company list (names in
        // code page 852: 0xA0 is "á").
        const auto dosFirma = [](const QByteArray& dir, int rok, const QByteArray& name) {
            return Text(dir, 8, ' ') + Bytes({rok}) + Text(name, 30, ' ') + Bytes({1}) + Text("", 12);
        };
        Write(u"dos/p.rdb"_s, "x");
        Write(u"dos/pelorn0.trg"_s, QByteArray(523, 'x'));
        Write(u"dos/S.CAT"_s, catalog);
        Write(u"dos/DATAPRG/FIRMY.000"_s,
              FandFile({dosFirma("NOVAK", 0x07, "Nov\xA0k a syn"), dosFirma("PEKARNA", 0x06, "Pek\xA0rna")}));
        // The other product: its catalog of 2005, the company list of
        // "{GLOB}" and the own company's folder "{DATA}".
        const auto vormFirma = [](const QByteArray& dir, const QByteArray& name) {
            return Text(dir, 8, ' ') + Text(name, 30, ' ') + FandDate(2005, 3, 1) + Bytes({0x00, 0x10}) + Bytes({0});
        };
        Write(u"vorm/vorm2005.rdb"_s, "x");
        Write(u"vorm/vorm2005.cat"_s, catalog);
        Write(u"vorm/{GLOB}/FIRMY.000"_s, FandFile({vormFirma("ABC", "Firma ABC"), vormFirma("XYZ", "Firma XYZ")}));
        QDir().mkpath(path(u"vorm/{DATA}"_s));
    }
    void TearDown() override
    {
        data::dmG = nullptr;
        m_g.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        m_general.reset();
        ProgramDataTest::TearDown();
    }
    void Write(const QString& relative, const QByteArray& bytes)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << relative.toStdString();
        out.write(bytes);
    }
    // The wizard of the kind on its company page for the folder.
    shell::TFormPtr<TfmImportPruv> CompanyPage(TImportSourceKind kind, const QString& folder)
    {
        shell::TFormPtr<TfmImportPruv> wizard(shell::CreateForm<TfmImportPruv>());
        wizard->Prepare(kind);
        wizard->cbDirLRoot->setEditText(path(folder) + u'/');
        wizard->bibDalsi->click();
        return wizard;
    }
    static QStringList Lines(const TfmImportPruv& wizard)
    {
        QStringList lines;
        for (int i = 0; i < wizard.clbFirmy->count(); ++i)
            lines << (wizard.clbFirmy->item(i)->checkState() == Qt::Checked ? u"[x] "_s : u"[ ] "_s) +
                         wizard.clbFirmy->item(i)->text();
        return lines;
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TdmG> m_g;
};

// The company page of each kind: the old companies (the other product's own
// company of "{DATA}" first, as "Vlastní firma") and the kind's options.
TEST_P(ImportPruvCompanies, CompaniesAndOptionsByKind)
{
    struct Case {
        const char* name;
        TImportSourceKind kind;
        const char16_t* folder;
        QStringList lines;
        QStringList keys;
        bool slash;  // "odstranit lomítko z označení dokladů" checked
        const char16_t* screenshot;
    };
    const Case cases[] = {
        {"the DOS edition",
         TImportSourceKind::PelornDos,
         u"dos",
         {u"[ ] NOVAK.07\tNovák a syn"_s, u"[ ] PEKARNA.06\tPekárna"_s},
         {u"NOVAK.07"_s, u"PEKARNA.06"_s},
         false,
         u"ImportPruv-dos-companies"},
        {"the other product",
         TImportSourceKind::Vorm,
         u"vorm",
         {u"[ ] {DATA}\tVlastní firma"_s, u"[ ] ABC\tFirma ABC"_s, u"[ ] XYZ\tFirma XYZ"_s},
         {u"{DATA}"_s, u"ABC"_s, u"XYZ"_s},
         true,
         u"ImportPruv-vorm-companies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wizard = CompanyPage(c.kind, QString::fromUtf16(c.folder));
        ASSERT_EQ(wizard->PageIndex, 1) << m_boxes.texts.join(u'|').toStdString();
        EXPECT_EQ(Lines(*wizard), c.lines);
        EXPECT_EQ(wizard->Companies().Keys, c.keys);
        EXPECT_EQ(wizard->bibDalsi->text(), u"&Dokončit"_s);
        EXPECT_FALSE(wizard->bibDalsi->isEnabled());
        EXPECT_TRUE(wizard->fckJenNeuhrazenePZ->isVisibleTo(wizard.get()));
        EXPECT_TRUE(wizard->fckJenNeuhrazenePZ->isChecked());
        EXPECT_TRUE(wizard->fckDosPrgOdstranitLomitka->isVisibleTo(wizard.get()));
        EXPECT_EQ(wizard->fckDosPrgOdstranitLomitka->isChecked(), c.slash);
        EXPECT_FALSE(wizard->fckUdrzba->isVisibleTo(wizard.get()));
        EXPECT_FALSE(wizard->fckNastaveniProgramu->isVisibleTo(wizard.get()));
        EXPECT_FALSE(wizard->fckNastaveniProgramu->isChecked());
        wizard->clbFirmy->item(1)->setCheckState(Qt::Checked);
        EXPECT_TRUE(wizard->bibDalsi->isEnabled());
        shell::test::SaveScreenshot(wizard.get(), QString::fromUtf16(c.screenshot));
        // Back to the folder page and on again: the list is read anew.
        wizard->bibZpet->click();
        EXPECT_EQ(wizard->PageIndex, 0);
        wizard->bibDalsi->click();
        ASSERT_EQ(wizard->PageIndex, 1);
        EXPECT_EQ(Lines(*wizard), c.lines);
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'|').toStdString();
}

// "převést všechny" checks every line and, cleared, gives each line back the
// state of its own last click.
TEST_P(ImportPruvCompanies, AllCompaniesKeepTheStateOfEachLine)
{
    auto wizard = CompanyPage(TImportSourceKind::Vorm, u"vorm"_s);
    ASSERT_EQ(wizard->PageIndex, 1) << m_boxes.texts.join(u'|').toStdString();
    ASSERT_EQ(wizard->clbFirmy->count(), 3);
    QCheckBox* all = wizard->fckVsechnyFirmy;
    const auto line = [&](int i) { return wizard->clbFirmy->item(i); };
    const auto states = [&] {
        QString s;
        for (int i = 0; i < wizard->clbFirmy->count(); ++i)
            s += line(i)->checkState() == Qt::Checked ? u'x' : u'.';
        return s + (all->isChecked() ? u"|všechny"_s : u"|"_s);
    };

    line(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(states(), u".x.|"_s);
    all->click();
    EXPECT_EQ(states(), u"xxx|všechny"_s);
    EXPECT_TRUE(wizard->bibDalsi->isEnabled());
    all->click();
    EXPECT_EQ(states(), u".x.|"_s);

    // A line cleared while all are checked clears "převést všechny" too,
    // and stays cleared when all are given back.
    all->click();
    line(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(states(), u"x.x|"_s);
    all->click();
    EXPECT_EQ(states(), u"xxx|všechny"_s);
    all->click();
    EXPECT_EQ(states(), u"x.x|"_s);

    // Every line checked by its own click is the state to go back to.
    line(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(states(), u"xxx|všechny"_s);
    all->click();
    EXPECT_EQ(states(), u"xxx|všechny"_s);
    for (int i = 0; i < 3; ++i)
        line(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(states(), u"...|"_s);
    EXPECT_FALSE(wizard->bibDalsi->isEnabled());
    all->click();
    EXPECT_EQ(states(), u"xxx|všechny"_s);
    all->click();
    EXPECT_EQ(states(), u"...|"_s);
    EXPECT_FALSE(wizard->bibDalsi->isEnabled());
}

// A window test: the pages read files and the layout tables only.
INSTANTIATE_TEST_SUITE_P(Engines, ImportPruvCompanies, ::testing::Values(data::test::Engine::Sqlite),
                         data::test::engineName);

}  // namespace
}  // namespace pelorn::exchange::forms
