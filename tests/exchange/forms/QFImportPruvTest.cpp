// The conversion wizard's folder page on the offscreen platform: the
// installation tests of each kind, the version test that may be skipped and
// the search below a folder. The installations are files the tests write.
#include "exchange/forms/QFImportPruv.h"

#include "foundation/FMsgBoxes.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QMainCommandRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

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

// The import commands of the main menu: the 2007 edition's stays absent
// until its tables can be read.
TEST_F(ImportPruv, MenuCommands)
{
    RegisterImportCommands();
    const char* const commands[] = {"miSImportPelorn2KJUDU21x", "miSImportPelornDos", "miSImportVorm"};
    for (const char* command : commands)
        EXPECT_TRUE(shell::IsMainCommandRegistered(QString::fromLatin1(command))) << command;
    EXPECT_FALSE(shell::IsMainCommandRegistered(u"miSImportPelorn71xJUPU"_s));
    for (const char* command : commands)
        shell::RegisterMainCommand(QString::fromLatin1(command), {});
}

}  // namespace
}  // namespace pelorn::exchange::forms
