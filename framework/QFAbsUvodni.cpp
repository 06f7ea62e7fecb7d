/*
 * Sizes the splash window to its picture and places it by the main window's stored rectangle.
 * FormCreate arranges the frames, fills in the version and takes the outer frame's size as the
 * window's. That size has to be settled before the window is placed, since the centring uses
 * width() and height(). An empty settings file name, which also results when PrgParam is null,
 * leads straight to the centre of the screen.
 */
#include "framework/QFAbsUvodni.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace pelorn::shell {

TfmAbsUvodni::TfmAbsUvodni(QWidget* parent) : TfmAbs(parent)
{
    setObjectName(QStringLiteral("fmAbsUvodni"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_bvOuter = new QFrame(this);
    m_bvOuter->setObjectName(QStringLiteral("bvOuter"));
    m_bvOuter->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_bvInner = new QFrame(this);
    m_bvInner->setObjectName(QStringLiteral("bvInner"));
    m_bvInner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_laVerze = new QLabel(QStringLiteral("verze %s"), this);
    m_laVerze->setObjectName(QStringLiteral("laVerze"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

void TfmAbsUvodni::StepIt()
{
    // The step of the bar is one unit.
    m_progress->setValue(std::min(m_progress->maximum(), m_progress->value() + 1));
    // Paints immediately; update() would wait for the event loop, which may not run during long
    // start-up work.
    m_progress->repaint();
}

void TfmAbsUvodni::FormCreate()
{
    // Reads the size of the image label, so a descendant must have given it its final size by now.
    ArrangeFrame();
    TfmAbs::FormCreate();
    m_laVerze->setText(data::PrgParam ? data::PrgParam->VersionCaption() : QString());
    resize(m_bvOuter->width(), m_bvOuter->height());
}

void TfmAbsUvodni::ArrangeFrame()
{
    m_image1->move(3, 3);
    // A picture of 300 x 200 gives an outer frame of 306 x 206 and an inner one of 304 x 204. The
    // outer frame must be set first, as the inner one is measured from it.
    m_bvOuter->setGeometry(0, 0, m_image1->width() + 6, m_image1->height() + 6);
    m_bvInner->setGeometry(1, 1, m_bvOuter->width() - 2, m_bvOuter->height() - 2);
}

QString TfmAbsUvodni::GetIniSection() { return QStringLiteral("Main"); }

namespace {
QRect ScreenRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}
}  // namespace

int TfmAbsUvodni::GetCenteredTop() { return (ScreenRect().height() - height()) / 2; }

int TfmAbsUvodni::GetCenteredLeft() { return (ScreenRect().width() - width()) / 2; }

void TfmAbsUvodni::ReadSettings(TExIniFile& ini)
{
    const QString section = GetIniSection();
    const int w = ini.ReadInteger(section, QStringLiteral("W"), -1);
    const int h = ini.ReadInteger(section, QStringLiteral("H"), -1);
    // A missing W alone stands for no stored rectangle; H is not tested.
    if (w == -1) {
        move(GetCenteredLeft(), GetCenteredTop());
        return;
    }
    const QRect screen = ScreenRect();
    int l = ini.ReadInteger(section, QStringLiteral("L"), 0);
    int t = ini.ReadInteger(section, QStringLiteral("T"), 0);
    // On a screen 1920 wide, a window of width 1000 stored at 1200 is pulled back to 920. For a
    // width of 2000 the limit is -80, and the outer max turns it into 0, so the left edge stays
    // visible.
    l = std::max(0, std::min(l, screen.width() - w));
    t = std::max(0, std::min(t, screen.height() - h));
    // Continuing with 920 and 1000, a splash window 400 wide lands at 920 + 300 = 1220.
    move(l + (w - width()) / 2, t + (h - height()) / 2);
}

void TfmAbsUvodni::WriteSettings(TExIniFile& /*ini*/) {}

void TfmAbsUvodni::LoadFormSettings()
{
    // Before the first logon there is no last user's file: centred on the screen.
    if (GetIniFileName().isEmpty()) {
        move(GetCenteredLeft(), GetCenteredTop());
        return;
    }
    TfmAbs::LoadFormSettings();
}

QString TfmAbsUvodni::GetIniFileName() { return data::PrgParam ? data::PrgParam->LastIni() : QString(); }

}  // namespace pelorn::shell
