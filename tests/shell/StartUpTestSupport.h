#pragma once

// The start-up on a fresh installation per test: the fixture of the start-up
// tests and of the scenario of a new user.

#include "shell/QStartUp.h"

#include "data/DataModG.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FormsTestSupport.h"
#include "shell/QFMain.h"
#include "shell/QReferenceDb.h"
#include "framework/QFormServices.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace pelorn::shell::test {

using data::PrgParam;

// Message boxes answered from a script (the default button when the script
// is used up); every text is recorded.
class ScriptedBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        icons << (flags & MB_ICONMASK);
        if (seen)
            seen(text);
        if (answers.empty())
            return MsgBoxDefaultButton(flags);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BringToFront() override {}

    std::deque<int> answers;
    QStringList texts;
    QList<int> icons;
    // Called with each text as its box comes up (what else is on screen then).
    std::function<void(const QString&)> seen;
};

// Answers the logon: a login name and password, or a cancel; counts the questions.
class TestPrompt : public data::TLogonPrompt {
public:
    bool Ask(const QString&, int, QString& userName, QString& password) override
    {
        ++asked;
        if (cancel)
            return false;
        userName = user;
        password = secret;
        return true;
    }
    bool cancel = false;
    QString user;
    QString secret;
    int asked = 0;
};

// Copies every file below From to the same place below To (folders made);
// false when one could not be copied.
inline bool CopyFolderTree(const QString& from, const QString& to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// The reference database the first start of an installation builds
// (seconds of table making): built in the current installation by the first
// call of the test process and kept in a folder below CacheParent (removed
// at exit), then copied into the program data folder of the installation
// of every later call, where the start finds it made.
inline void UseBuiltReferenceDatabase(const QString& cacheParent)
{
    static std::unique_ptr<QTemporaryDir> built;
    if (!built) {
        auto dir = std::make_unique<QTemporaryDir>(cacheParent + QStringLiteral("/pelorn-obrazy-XXXXXX"));
        ASSERT_TRUE(dir->isValid());
        ASSERT_FALSE(QFileInfo::exists(data::ImagesDir()));
        BuildReferenceDatabase(nullptr);
        ASSERT_TRUE(CopyFolderTree(data::ImagesDir(), dir->path()));
        built = std::move(dir);
        return;
    }
    ASSERT_TRUE(CopyFolderTree(built->path(), data::ImagesDir()));
    ASSERT_TRUE(QFileInfo(data::GDataImageDir()).isDir());
}

// A fresh installation per test: the program folder given as the first
// argument, outside the system's temporary folder (which the start-up
// refuses), a display of 32 bits and a printer, message boxes answered by
// the script.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        pelorn::test::EnsureApp();
        ASSERT_TRUE(m_dir.isValid());
        // The system's temporary folder is a folder of the test's own, so the
        // program folder lies outside it wherever the tests run (a checkout
        // below /tmp included).
        m_previousTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("systmp"))));
        qputenv("TMPDIR", path(QStringLiteral("systmp")).toLocal8Bit());
        m_previousName = QCoreApplication::applicationName();
        m_previousSuspended = MenuUpdateSuspended;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        data::InitProgramDir({QStringLiteral("pelorn"), path(QStringLiteral("prog"))});
        data::SetInstallDir(path(QStringLiteral("install")));
        QDir().mkpath(path(QStringLiteral("install")));
        data::CreateDataGlobals();
        data::TDisplayHooks hooks;
        hooks.ColorDepth = [this] { return m_depth; };
        hooks.ShowSettings = [this] { ++m_settingsShown; };
        data::SetDisplayHooks(std::move(hooks));
    }
    void TearDown() override
    {
        data::SetDisplayHooks({});
        data::CloseProgramSharedDatabase();
        data::FreeDataGlobals();
        data::SetProgramDir({});
        data::SetInstallDir({});
        SetMsgBoxHandler(m_previousBoxes);
        // The start-up sets program-wide state; the next test starts without it.
        QCoreApplication::setApplicationName(m_previousName);
        MenuUpdateSuspended = m_previousSuspended;
        if (m_previousTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTmp);
        EXPECT_EQ(fmMain, nullptr);
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString Marker() const { return PrgParam->ReadStartedMarker(); }
    QString ConfigFile() const { return PrgParam->ConfigFileName(); }

    // The start-up of this test, its loop closing the main window at once.
    std::unique_ptr<TStartUp> NewStartUp()
    {
        auto s = std::make_unique<TStartUp>();
        s->SetPrinterCheck([] { return true; });
        s->SetLogonPrompt(&m_prompt);
        TStartUp* raw = s.get();
        s->SetMessageLoop([this, raw] {
            ++m_loops;
            m_userIni = data::CurrentUser->GetIniFileName();
            raw->MainForm()->close();
        });
        s->SetOnSplashDone([this](QProgressBar& bar) {
            m_splashMaximum = bar.maximum();
            m_splashValue = bar.value();
        });
        return s;
    }
    // The reference database, built once per test process (see
    // UseBuiltReferenceDatabase below).
    void UseBuiltReferenceDatabase()
    {
        test::UseBuiltReferenceDatabase(m_previousTmp.isEmpty() ? QDir::tempPath()
                                                                : QString::fromLocal8Bit(m_previousTmp));
    }
    // One whole run on the installation (prepares data for the next one);
    // the reference database is copied in first unless the run is to build
    // it.
    void RunOnce(bool buildReference = false)
    {
        if (!buildReference) {
            UseBuiltReferenceDatabase();
            if (HasFatalFailure())
                return;
        }
        auto s = NewStartUp();
        ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
        s->Run();
        s->Shutdown();
        m_boxes.texts.clear();
        m_boxes.icons.clear();
    }
    QString CannotStart(const QString& message) const
    {
        return QStringLiteral("Program nelze spustit.\nNastavení programu je uloženo v %1\n\n%2")
            .arg(ConfigFile(), message);
    }

    // In the system's temporary folder as the tests found it (a memory
    // file system in CI): SetUp points the temporary folder of the start-up
    // into it, so the program folder beside lies outside that.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/startup-XXXXXX")};
    ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    QString m_previousName;
    QByteArray m_previousTmp;
    bool m_previousSuspended = false;
    TestPrompt m_prompt;
    int m_depth = 32;
    int m_settingsShown = 0;
    int m_loops = 0;
    int m_splashMaximum = -1;
    int m_splashValue = -1;
    QString m_userIni;  // the logged-on user's INI of the last loop run
};

}  // namespace pelorn::shell::test
