#pragma once

#include <QImage>
#include <QMdiArea>
#include <QPoint>
#include <QSize>
#include <QString>

namespace pelorn::shell {

// Where the centred background picture is drawn: centred in the client
// area, never at a negative offset (a larger picture starts at the top left).
QPoint CentredPictureOrigin(const QSize& client, const QSize& picture);
// Whether a resize of the main window repaints the whole client area: in the
// centred and stretched modes; tiles only fill the newly exposed parts.
bool ResizeRepaintsBackground(int mode);
// The file a background name stands for: a full path unchanged, any other
// name relative to the program folder.
QString ResolveBackgroundFile(const QString& name);

// The MDI client area of the main window with its background picture:
// mode 0 none, 1 tiled from the top left corner, 2 centred over the usual
// background, 3 stretched over the whole area.
class TMainClientArea : public QMdiArea {
    Q_OBJECT
public:
    explicit TMainClientArea(QWidget* parent = nullptr);
    ~TMainClientArea() override;

    int BackgroundMode() const { return m_mode; }
    // Stores the mode when it differs and repaints.
    void SetBackgroundMode(int mode);
    const QString& BackgroundFile() const { return m_file; }
    // Stores the name when it differs and loads the picture from the file it
    // stands for, in every mode. A picture that cannot be loaded keeps the
    // old one; the error box "Obrázek pozadí nelze načíst: <file>" is shown
    // unless the file is the default background file (compared without
    // case), whose absence is silent. False when the load failed.
    bool SetBackgroundFile(const QString& name);
    const QImage& Picture() const { return m_picture; }
    // Repaints the whole client area.
    void InvalidateBackground();
    // The main window was resized: the centred and stretched pictures follow.
    void MainResized();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_mode = 1;
    QString m_file;
    QImage m_picture;
};

}  // namespace pelorn::shell
