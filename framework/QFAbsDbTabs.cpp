/*
 * Supplies the small state images and a tab bar that shows them beside its captions. The images
 * are drawn by code on first use and then shared; an image is known by its index, which
 * DrawStateImage, StateImageNames and the code asking for it must agree on. The tab bar gets a
 * tab's image index from a hook or from the window, and its size hints, rectangles and painting
 * all go through that one answer. A change of the current tab is put to the hook or the window,
 * which may refuse it, and the bar then goes back to the last accepted tab.
 */
#include "framework/QFAbsDbTabs.h"

#include "framework/QFAbsDb.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QStyleOptionTab>

namespace pelorn::shell {

// --- the shared state images -------------------------------------------------------

namespace {

const QColor kDark(0x20, 0x20, 0x20);
const QColor kBlue(0x1F, 0x4E, 0xA8);
// Grey is used for the Off images and blue for their On counterparts; the form and letter T pairs
// differ in nothing but this colour.
const QColor kGrey(0x9A, 0x9A, 0x9A);
const QColor kGreen(0x1E, 0x8C, 0x2E);
const QColor kOrange(0xE0, 0x80, 0x10);

// A sheet of paper with a folded corner, written on when Filled.
void DrawSheet(QPainter& p, const QColor& colour, bool filled)
{
    p.setPen(colour);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(2, 0), QPoint(9, 0), QPoint(12, 3), QPoint(12, 13), QPoint(2, 13)}));
    p.drawLine(9, 0, 9, 3);
    p.drawLine(9, 3, 12, 3);
    if (!filled)
        return;
    // Gives four lines of writing, at y 5, 7, 9 and 11.
    for (int y = 5; y <= 11; y += 2)
        p.drawLine(4, y, 10, y);
}

// A small form: a frame with two labelled fields.
void DrawForm(QPainter& p, const QColor& colour)
{
    p.setPen(colour);
    p.setBrush(Qt::white);
    // The pen adds a pixel to the width and height, so the frame covers x 0 to 13 and y 1 to 12.
    p.drawRect(0, 1, 13, 11);
    p.setBrush(colour);
    p.drawRect(2, 4, 3, 1);
    p.drawRect(2, 8, 3, 1);
    p.setBrush(Qt::NoBrush);
    p.drawRect(7, 3, 4, 3);
    p.drawRect(7, 7, 4, 3);
}

void DrawCheck(QPainter& p, const QColor& colour)
{
    // The fractional width and points rely on antialiasing, which StateImages switches on for the
    // indexes drawn with this function.
    QPen pen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(2, 7.5), QPointF(5.5, 11), QPointF(12, 3)}));
}

void DrawLetterT(QPainter& p, const QColor& colour)
{
    // Without a pen a rectangle fills exactly its given size: the bar covers y 1 to 3 and the stem
    // starts at y 4, so they join without a gap or overlap.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(2, 1, 10, 3);
    p.drawRect(5, 4, 4, 9);
}

void DrawStateImage(QPainter& p, int index)
{
    // The case number is also the position in StateImageNames. A new image needs a case, a name at
    // the same position and a higher kStateImageCount, and a place in the antialiasing condition
    // if it has curves or slanting strokes to smooth.
    switch (index) {
        case 0:  // EditMode: a pencil
            p.setPen(kDark);
            p.setBrush(QColor(0xF2, 0xC2, 0x3A));
            p.drawPolygon(QPolygon({QPoint(9, 1), QPoint(12, 4), QPoint(5, 11), QPoint(2, 8)}));
            p.setBrush(kDark);
            p.drawPolygon(QPolygon({QPoint(2, 8), QPoint(5, 11), QPoint(1, 12)}));
            break;
        case 1:  // InsertMode: a star of three strokes
            p.setPen(QPen(kDark, 2));
            p.drawLine(7, 1, 7, 13);
            p.drawLine(2, 4, 12, 10);
            p.drawLine(2, 10, 12, 4);
            break;
        case 2:  // BrowseMode: the current-record arrow
            p.setPen(Qt::NoPen);
            p.setBrush(kDark);
            p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(11, 7), QPoint(4, 12)}));
            break;
        case 3:  // FiltrMode: a yellow funnel
            p.setPen(Qt::black);
            p.setBrush(QColor(Qt::yellow));
            p.drawPolygon(
                QPolygon({QPoint(1, 2), QPoint(12, 2), QPoint(8, 7), QPoint(8, 12), QPoint(5, 12), QPoint(5, 7)}));
            break;
        case 4:  // AppendMode: a plus over a line
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawRect(6, 1, 2, 9);
            p.drawRect(2, 4, 10, 2);
            p.setBrush(kDark);
            p.drawRect(1, 11, 12, 2);
            break;
        case 5:  // ZalSeznam: a list of rows
            p.setPen(Qt::NoPen);
            // Four rows, at y 1, 4, 7 and 10, each a blue bullet with a dark line.
            for (int y = 1; y <= 10; y += 3) {
                p.setBrush(kBlue);
                p.drawRect(1, y, 2, 2);
                p.setBrush(kDark);
                p.drawRect(5, y, 8, 2);
            }
            break;
        case 6:  // ZalPolozkyOn: a written sheet
            DrawSheet(p, kBlue, true);
            break;
        case 7:  // ZalPolozkyOff: an empty sheet
            DrawSheet(p, kGrey, false);
            break;
        case 8:  // ZalDetailOn
            DrawForm(p, kBlue);
            break;
        case 9:  // ZalDetailOff
            DrawForm(p, kGrey);
            break;
        case 10:  // ZalVse: sheets on top of each other
            p.setPen(kBlue);
            p.setBrush(Qt::white);
            // Painted from back to front: the white brush covers part of the sheet before, so the
            // lower left one ends on top.
            p.drawRect(5, 0, 8, 9);
            p.drawRect(3, 2, 8, 9);
            p.drawRect(1, 4, 8, 9);
            break;
        case 11:  // ZauctovaniOnRucne: posted, changed by hand
            DrawCheck(p, kOrange);
            break;
        case 12:  // ZauctovaniOff: not posted
            p.setPen(QPen(kGrey, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2, 2, 10, 10));
            break;
        case 13:  // ZalTextyOn
            DrawLetterT(p, kBlue);
            break;
        case 14:  // ZalTextyOff
            DrawLetterT(p, kGrey);
            break;
        case 15:  // ZauctovaniOnAuto: posted by the program
            DrawCheck(p, kGreen);
            break;
        default:
            // An index without a case leaves the image fully transparent.
            break;
    }
}

}  // namespace

const QStringList& StateImageNames()
{
    // The order must match the cases of DrawStateImage: position 3, "FiltrMode", is the funnel,
    // and position 15, "ZauctovaniOnAuto", the green check mark.
    static const QStringList names{
        QStringLiteral("EditMode"),        QStringLiteral("InsertMode"),    QStringLiteral("BrowseMode"),
        QStringLiteral("FiltrMode"),       QStringLiteral("AppendMode"),    QStringLiteral("ZalSeznam"),
        QStringLiteral("ZalPolozkyOn"),    QStringLiteral("ZalPolozkyOff"), QStringLiteral("ZalDetailOn"),
        QStringLiteral("ZalDetailOff"),    QStringLiteral("ZalVse"),        QStringLiteral("ZauctovaniOnRucne"),
        QStringLiteral("ZauctovaniOff"),   QStringLiteral("ZalTextyOn"),    QStringLiteral("ZalTextyOff"),
        QStringLiteral("ZauctovaniOnAuto")};
    return names;
}

const QList<QPixmap>& StateImages()
{
    // Built at the first call and not at program start, because a QPixmap needs the application
    // object to exist. The returned reference stays valid from then on.
    static const QList<QPixmap> images = [] {
        QList<QPixmap> list;
        for (int i = 0; i < kStateImageCount; ++i) {
            QImage image(kStateImageSize, kStateImageSize, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised pixels, so it has to be cleared before drawing.
            image.fill(Qt::transparent);
            {
                // The inner block ends the painter before the image is converted to a pixmap.
                QPainter p(&image);
                // Only the two check marks and the circle are smoothed; the other shapes keep hard
                // pixel edges.
                p.setRenderHint(QPainter::Antialiasing, i == 11 || i == 12 || i == 15);
                DrawStateImage(p, i);
            }
            list.append(QPixmap::fromImage(image));
        }
        return list;
    }();
    return images;
}

// --- the tab set ---------------------------------------------------------------------------

TAbsDbTabSet::TAbsDbTabSet(TfmAbsDb* form, QWidget* parent) : QTabBar(parent), m_form(form)
{
    setObjectName(QStringLiteral("TabSet1"));
    setShape(QTabBar::RoundedSouth);
    setDrawBase(false);
    // Tabs keep the width from tabSizeHint instead of being stretched over the whole bar.
    setExpanding(false);
    setUsesScrollButtons(true);
    setFixedHeight(kHeight);
    // A click on a tab leaves the focus where it is (the grid or an editor),
    // and the tab set is not among the controls that Tab goes through.
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(this, &QTabBar::currentChanged, this, &TAbsDbTabSet::CurrentTabChanged);
}

// A hook that is set replaces the window's own method, and an empty one leaves the work to the
// window. QTabBar makes the first added tab current and signals it, so a change hook that must see
// this has to be set before tabs are added.
void TAbsDbTabSet::SetHooks(std::function<int(int)> imageIndex, std::function<void(int, bool&)> change)
{
    m_imageHook = std::move(imageIndex);
    m_changeHook = std::move(change);
}

int TAbsDbTabSet::TabImageIndex(int index) const
{
    if (index < 0 || index >= count() || !m_form)
        return -1;
    const int image = m_imageHook ? m_imageHook(index) : m_form->GetTabImageIndex(index);
    // Too high an index becomes -1 here, while a negative one passes through. Callers treat any
    // negative value as no image, so StateImages().at() is reached only with a valid index.
    return image < kStateImageCount ? image : -1;
}

QRect TAbsDbTabSet::TabImageRect(int index) const
{
    if (TabImageIndex(index) < 0)
        return QRect();
    const QRect tab = tabRect(index).adjusted(kTabMargin, 0, -kTabMargin, 0);
    return QRect(tab.left(), tab.top() + 2, kStateImageSize, kStateImageSize);
}

QRect TAbsDbTabSet::TabTextRect(int index) const
{
    QRect text = tabRect(index).adjusted(kTabMargin, 2, -kTabMargin, 0);
    // The caption gives up the same kImageShift that tabSizeHint adds to the width, so an image
    // does not narrow the room for text.
    if (TabImageIndex(index) >= 0)
        text.setLeft(text.left() + kImageShift);
    return text;
}

QSize TAbsDbTabSet::tabSizeHint(int index) const
{
    // The base hint knows nothing of the state image, since it is painted by hand and not set as
    // the tab's icon.
    QSize size = QTabBar::tabSizeHint(index);
    size.setHeight(kHeight);
    if (TabImageIndex(index) >= 0)
        size.setWidth(size.width() + kImageShift);
    return size;
}

// The minimum equals the full size, so tabs are not squeezed and their captions shortened; the
// scroll buttons take over when the bar is too narrow.
QSize TAbsDbTabSet::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

void TAbsDbTabSet::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // The style draws the tab's shape only; image and caption follow below at the positions of
        // TabImageRect and TabTextRect.
        option.text.clear();
        option.icon = QIcon();
        style()->drawControl(QStyle::CE_TabBarTabShape, &option, &p, this);
        if (const int image = TabImageIndex(i); image >= 0)
            p.drawPixmap(TabImageRect(i).topLeft(), StateImages().at(image));
        p.setPen(palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(TabTextRect(i), Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, tabText(i));
    }
}

void TAbsDbTabSet::CurrentTabChanged(int index)
{
    // Set while a refused change is being undone: the setCurrentIndex below emits currentChanged
    // again, and the hook must not be asked about the way back.
    if (m_reverting)
        return;
    // A handler that leaves the flag alone accepts the change.
    bool allowChange = true;
    // QTabBar reports -1 when no tab is left; nobody is asked then, and -1 is stored as the last
    // index.
    if (m_form && index >= 0) {
        if (m_changeHook)
            m_changeHook(index, allowChange);
        else
            m_form->TabSet1Change(index, allowChange);
    }
    // Going from tab 1 to tab 3 with a refusal sets the bar back to 1 and leaves m_lastIndex at 1.
    // If the last index is negative or its tab has been removed, there is nothing to return to and
    // the new tab stays.
    if (!allowChange && m_lastIndex >= 0 && m_lastIndex < count()) {
        m_reverting = true;
        setCurrentIndex(m_lastIndex);
        m_reverting = false;
        return;
    }
    m_lastIndex = index;
}

}  // namespace pelorn::shell
