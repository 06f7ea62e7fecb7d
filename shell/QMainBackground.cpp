/*
 * Draws the background picture behind the child windows of the main window. SetBackgroundFile
 * resolves a name to a path and loads the picture, SetBackgroundMode chooses how it is laid out,
 * and both ask for a repaint only when something changed. The paint handler reads the stored mode
 * and picture, so the setters can come in either order.
 */
#include "shell/QMainBackground.h"

#include "data/QDbFirma.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QMainOptions.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QPaintEvent>

namespace pelorn::shell {

QPoint CentredPictureOrigin(const QSize& client, const QSize& picture)
{
    // A client of 800x600 and a picture of 1000x400 give x = max(0, -100) = 0 and y = (600 - 400)
    // / 2 = 100.
    return QPoint(qMax(0, (client.width() - picture.width()) / 2), qMax(0, (client.height() - picture.height()) / 2));
}

bool ResizeRepaintsBackground(int mode)
{
    return mode == static_cast<int>(TBackgroundMode::Centred) || mode == static_cast<int>(TBackgroundMode::Stretched);
}

QString ResolveBackgroundFile(const QString& name)
{
    if (name.isEmpty() || IsFullPath(name))
        return name;
    return QDir::cleanPath(QDir(data::ProgramDir()).absoluteFilePath(name));
}

TMainClientArea::TMainClientArea(QWidget* parent) : QMdiArea(parent) { setObjectName(QStringLiteral("ClientArea")); }

TMainClientArea::~TMainClientArea() = default;

void TMainClientArea::SetBackgroundMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    InvalidateBackground();
}

bool TMainClientArea::SetBackgroundFile(const QString& name)
{
    if (name == m_file)
        return true;
    m_file = name;
    const QString file = ResolveBackgroundFile(name);
    QImageReader reader(file);
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (file.compare(DefaultBackgroundFile(), Qt::CaseInsensitive) != 0) {
            MsgBoxError(QString(),
                        QStringLiteral("Obrázek pozadí nelze načíst: %1\n%2").arg(file, reader.errorString()));
        }
        return false;
    }
    m_picture = std::move(picture);
    InvalidateBackground();
    return true;
}

void TMainClientArea::InvalidateBackground() { viewport()->update(); }

void TMainClientArea::MainResized()
{
    if (ResizeRepaintsBackground(m_mode))
        InvalidateBackground();
}

void TMainClientArea::paintEvent(QPaintEvent* event)
{
    const auto mode = static_cast<TBackgroundMode>(m_mode);
    // The mode is stored as a plain int, so a value outside the three drawn modes ends here too.
    // The null test also keeps the tile loops from stepping by a width of zero.
    if (m_picture.isNull() ||
        (mode != TBackgroundMode::Tiled && mode != TBackgroundMode::Centred && mode != TBackgroundMode::Stretched)) {
        QMdiArea::paintEvent(event);
        return;
    }
    const QRect client = viewport()->rect();
    // A centred picture may leave a margin, so the base class fills the area first, and does so
    // before the painter below opens on the same viewport, where Qt allows one active painter at a
    // time.
    if (mode == TBackgroundMode::Centred)
        QMdiArea::paintEvent(event);
    QPainter painter(viewport());
    switch (mode) {
        case TBackgroundMode::Tiled:
            for (int y = 0; y < client.height(); y += m_picture.height())
                for (int x = 0; x < client.width(); x += m_picture.width())
                    painter.drawImage(QPoint(x, y), m_picture);
            break;
        case TBackgroundMode::Centred:
            painter.drawImage(CentredPictureOrigin(client.size(), m_picture.size()), m_picture);
            break;
        case TBackgroundMode::Stretched:
            painter.drawImage(client, m_picture);
            break;
        case TBackgroundMode::None:
            break;
    }
}

}  // namespace pelorn::shell
