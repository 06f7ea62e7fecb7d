/*
 * Opens the folder dialog for real, answers it from a callback and checks the folder handed back.
 * Each callback is registered before the blocking call and runs while the dialog is open, so what
 * it sees is copied into locals and checked after the call returns. Both the plain function and
 * the TBrowseFolder object are covered, the latter with its custom check box and status text.
 */
#include "foundation/forms/QGBrowseFolder.h"

#include "foundation/forms/FormsTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>

namespace pelorn {
namespace {

using test::EnsureApp;
using test::WhenModalShown;

TEST(FolderDialog, PreselectsWithoutTrailingSeparatorAndReturnsTheChoice)
{
    EnsureApp();
    QTemporaryDir tmp;
    // The folder has to exist so that the dialog can select it.
    QDir().mkpath(tmp.filePath("Data/Zálohy"));
    QString seenDirectory;
    QString seenTitle;
    WhenModalShown<QFileDialog>([&](QFileDialog* dialog) {
        seenDirectory = dialog->directory().absolutePath();
        seenTitle = dialog->windowTitle();
        dialog->selectFile(tmp.filePath("Data/Zálohy"));
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // `dir` is both the preselection and the result. The trailing slash must be gone from the
    // directory the dialog opens in.
    QString dir = tmp.filePath("Data") + "/";
    EXPECT_TRUE(SelectFolderDlg(QStringLiteral("Vyberte složku pro zálohu"), dir, true, nullptr));
    EXPECT_EQ(seenDirectory, tmp.filePath("Data"));
    EXPECT_EQ(seenTitle, QStringLiteral("Vyberte složku pro zálohu"));
    EXPECT_EQ(dir, tmp.filePath("Data/Zálohy"));
}

TEST(FolderDialog, CancelLeavesTheFolderEmpty)
{
    EnsureApp();
    WhenModalShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // Starting from a non-empty value shows that cancelling clears the string instead of leaving
    // the old folder.
    QString dir = QStringLiteral("/");
    EXPECT_FALSE(SelectFolderDlg(QStringLiteral("Složka"), dir, false, nullptr));
    EXPECT_TRUE(dir.isEmpty());
}

TEST(FolderDialog, CustomCheckBoxAndShortenedStatusText)
{
    EnsureApp();
    QTemporaryDir tmp;
    const QString deep = tmp.filePath("aaaaaaaa/bbbbbbbb/cccccccc/dddddddd");
    QDir().mkpath(deep);
    TBrowseFolder browse;
    browse.Title = QStringLiteral("Export");
    browse.Directory = deep;
    browse.ShowPathInStatusArea = true;
    browse.CustomButtonVisible = true;
    browse.CustomButtonType = TCustomButtonType::btCheckBox;
    browse.SetCustomButtonCaption(QStringLiteral("Včetně podsložek"));
    // A width of 0 selects the default of 75, which the real check box must have too.
    browse.SetCustomButtonWidth(0);
    EXPECT_EQ(browse.CustomButtonWidth(), 75);
    int initialized = 0;
    browse.OnInitialized = [&](TBrowseFolder*, QFileDialog*) { ++initialized; };
    QString status;
    QString caption;
    int width = 0;
    WhenModalShown<QFileDialog>([&](QFileDialog* dialog) {
        status = browse.StatusLabel() ? browse.StatusLabel()->text() : QString();
        // The cast succeeds only because btCheckBox was asked for above.
        auto* check = qobject_cast<QCheckBox*>(browse.CustomButton());
        ASSERT_NE(check, nullptr);
        caption = check->text();
        width = check->width();
        // Ticking the box inside the dialog must show up in CustomButtonChecked after Execute has
        // returned.
        check->setChecked(true);
        dialog->selectFile(deep);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_TRUE(browse.Execute());
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(caption, QStringLiteral("Včetně podsložek"));
    EXPECT_EQ(width, 75);
    EXPECT_TRUE(browse.CustomButtonChecked);
    EXPECT_EQ(browse.Directory, deep);
    // A long path is shortened in the middle: it keeps the leading slash and the last folder, puts
    // ... between them and stays within 35 characters.
    EXPECT_TRUE(status.startsWith(QStringLiteral("/.../")));
    EXPECT_TRUE(status.endsWith(QStringLiteral("/dddddddd")));
    EXPECT_LE(status.size(), 35);
}

TEST(FolderDialog, RootFolders)
{
    // An empty path means that the folder offers no root here, unlike foMyComputer, which maps to
    // the file system root.
    EXPECT_TRUE(TBrowseFolder::RootPath(TSHFolders::foDesktopExpanded).isEmpty());
    EXPECT_EQ(TBrowseFolder::RootPath(TSHFolders::foMyComputer), QStringLiteral("/"));
    EXPECT_TRUE(TBrowseFolder::RootPath(TSHFolders::foRecycleBin).isEmpty());
}

}  // namespace
}  // namespace pelorn
