#include "FrameworkTestSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

// Leaks inside the system libraries under Qt's font and desktop support that
// the program does not own; the same list as tests/lsan.supp, built into
// this test program so that it holds however the tests are started.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n";
}

namespace pelorn::shell::test {

void EnsureApp()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "pelorn_framework_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run: destroying it after Qt's own static objects crashes.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

void Flush()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QString ScreenshotDir()
{
    QString dir = qEnvironmentVariable("PELORN_SCREENSHOTS");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

QString SaveScreenshot(QWidget* window, const QString& name)
{
    const QString file = ScreenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    // zlib's fastest level (a quality of 80): the flat colours of a window
    // pack as small as at the default level in two thirds of the time.
    window->grab().save(file, "PNG", 80);
    return file;
}

TRecordingBoxes::TRecordingBoxes() : m_previous(SetMsgBoxHandler(this)) {}

TRecordingBoxes::~TRecordingBoxes() { SetMsgBoxHandler(m_previous); }

int TRecordingBoxes::Show(const QString& /*caption*/, const QString& text, int flags)
{
    Texts << text;
    Flags << flags;
    return MsgBoxDefaultButton(flags);
}

TFakeMain::TFakeMain()
{
    Window.resize(1000, 700);
    Area = new QMdiArea(&Window);
    Area->setGeometry(100, 50, 800, 600);
    Area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Window.show();
    SetMainFormLink(this);
}

TFakeMain::~TFakeMain()
{
    // Windows still open are closed as the main window closes them.
    Area->closeAllSubWindows();
    Flush();
    SetMainFormLink(nullptr);
}

TLoggedOnUser::TLoggedOnUser(bool loggedOn) : m_previous(data::CurrentUser)
{
    data::CurrentUser = &User;
    // Without a parameters object the logon opens no station session.
    data::TBoPrgParam* param = data::PrgParam;
    data::PrgParam = nullptr;
    User.SetLoggedOn(loggedOn);
    data::PrgParam = param;
}

TLoggedOnUser::~TLoggedOnUser() { data::CurrentUser = m_previous; }

namespace {
QString g_testIni;
}

void SetTestIniFileName(const QString& fileName) { g_testIni = fileName; }
QString TestIniFileName() { return g_testIni; }

TTestIni::TTestIni() : m_fileName(m_dir.filePath(QStringLiteral("PelornTest.ini")))
{
    EnsureApp();
    SetTestIniFileName(m_fileName);
}

TTestIni::~TTestIni() { SetTestIniFileName(QString()); }

QString TTestIni::Text() const
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TTestForm::TTestForm(const QString& name, QWidget* parent) : TfmAbs(parent)
{
    setObjectName(name);
    resize(300, 200);
}

TTestMdiForm::TTestMdiForm(const QString& name, const QString& caption)
{
    setObjectName(name);
    setWindowTitle(caption);
    resize(300, 200);
}

TTestMdiOther::TTestMdiOther(const QString& caption)
{
    setObjectName(QStringLiteral("fmTestDruhe"));
    setWindowTitle(caption);
    resize(250, 150);
}

}  // namespace pelorn::shell::test
