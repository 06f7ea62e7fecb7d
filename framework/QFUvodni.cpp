/*
 * Builds the splash window shown during the start-up. A picture is painted in memory, set on the
 * inherited image widget and pushed behind the version text and the progress bar, which the
 * constructor places over it at fixed pixel positions. The progress range runs from 0 to
 * kStartupSteps, so the start-up can advance it step by step.
 */
#include "framework/QFUvodni.h"

#include "data/QBoPrgParam.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

namespace pelorn::shell {

namespace {

constexpr int kPictureWidth = 252;
constexpr int kPictureHeight = 306;

// The program's picture: the product name and subtitle over the program's
// colours, with room for the version text and the progress bar.
QPixmap SplashPicture()
{
    // A new pixmap has undefined content, so the gradient has to cover the whole rectangle before
    // any text is drawn.
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter p(&picture);
    QLinearGradient fill(0, 0, 0, kPictureHeight);
    fill.setColorAt(0.0, QColor(0x1F, 0x4E, 0x79));
    fill.setColorAt(1.0, QColor(0x0B, 0x24, 0x3B));
    p.fillRect(picture.rect(), fill);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPointSize(20);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 90, kPictureWidth, 40), Qt::AlignCenter, data::TBoPrgParam::ProductName());
    // Copied from the title font, so bold has to be switched off again.
    QFont subtitle = p.font();
    subtitle.setPointSize(10);
    subtitle.setBold(false);
    p.setFont(subtitle);
    p.drawText(QRect(0, 132, kPictureWidth, 24), Qt::AlignCenter, data::TBoPrgParam::ProductSubtitle());
    p.drawText(QRect(0, 230, kPictureWidth, 20), Qt::AlignCenter, data::TBoPrgParam::VendorName());
    p.end();
    return picture;
}

}  // namespace

TfmUvodni::TfmUvodni(QWidget* parent) : TfmAbsUvodni(parent)
{
    setObjectName(QStringLiteral("fmUvodni"));
    m_image1->setPixmap(SplashPicture());
    m_image1->setGeometry(0, 0, kPictureWidth, kPictureHeight);
    m_bvOuter->hide();
    m_bvInner->hide();
    m_laVerze->setGeometry(32, 270, 188, 16);
    m_laVerze->setStyleSheet(QStringLiteral("color: white"));
    // Centred on the picture: (252 - 188) / 2 = 32 pixels remain on each side.
    m_progress->setGeometry(32, 293, 188, 6);
    m_progress->setRange(0, kStartupSteps);
    m_image1->lower();
    resize(kPictureWidth + 6, kPictureHeight + 6);
}

void TfmUvodni::ArrangeFrame() { TfmAbsUvodni::ArrangeFrame(); }

}  // namespace pelorn::shell
