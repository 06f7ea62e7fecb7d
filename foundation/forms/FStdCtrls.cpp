/*
 * Implements three Qt widgets for keyboard-driven data entry: a caption label, a line edit and a
 * check box. The edit switches between a highlighted state, m_frame, where keys navigate, and
 * ordinary editing; SetFrame makes the switch, and the focus, mouse and key handlers call it. The
 * text is the only stored value: the getters parse it on each call, and DisplayText formats it for
 * painting while it is not being edited. The label draws its flags from a cached index, which
 * UpdateFlags refreshes when the buddy or the field information is set or reports new flags.
 */
#include "foundation/forms/FStdCtrls.h"

#include "foundation/FDateUtils.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FFieldsInfoLink.h"
#include "foundation/forms/FSysUtils.h"

#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionFrame>

namespace pelorn {

namespace {

constexpr int kFlagImageWidth = 9;

// The flag image drawn at the label's right edge: T, D or both.
void DrawFlagImage(QPainter& p, const QRect& r, int index)
{
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.save();
    p.setFont(f);
    p.setPen(index == 1 ? QColor(Qt::darkGreen) : QColor(Qt::darkBlue));
    // The image starts one pixel after the caption's rectangle ends: with r.right() at 99 the
    // caption stops at 90 and the image covers 91 to 99.
    p.drawText(QRect(r.right() - kFlagImageWidth + 1, r.top() + 1, kFlagImageWidth, 14), Qt::AlignCenter,
               index == 0   ? QStringLiteral("T")
               : index == 1 ? QStringLiteral("D")
                            : QStringLiteral("+"));
    p.restore();
}

QChar DecimalSeparator() { return QLocale().decimalPoint().at(0); }
QChar ThousandSeparator() { return QLocale().groupSeparator().at(0); }

}  // namespace

// ---------------------------------------------------------------------------
// TFLabel

TFLabel::TFLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignTop);
    setAutoFillBackground(true);
}

TFLabel::~TFLabel()
{
    // The field information knows this label since AddLabel, so it has to let go before the label
    // dies. If the information goes first, FieldsInfoDestroyed has already cleared the pointer.
    if (m_fieldsInfo)
        fi::RemoveLabel(m_fieldsInfo, this);
}

void TFLabel::SetDuplTabBmp(bool value)
{
    m_duplTabBmp = value;
    updateGeometry();
    update();
}

void TFLabel::SetFocusControl(QWidget* control)
{
    setBuddy(control);
    UpdateFlags();
}

void TFLabel::SetFieldsInfo(TFFieldsInfo* info)
{
    if (info == m_fieldsInfo)
        return;
    if (m_fieldsInfo)
        fi::RemoveLabel(m_fieldsInfo, this);
    m_fieldsInfo = info;
    if (info)
        fi::AddLabel(info, this);
    UpdateFlags();
}

void TFLabel::UpdateFlags()
{
    // No image is the starting point, and it stays when the buddy is not a TFDBEdit, has no field,
    // or no field information is set. The index is cached, so binding the buddy to another field
    // shows only after the next call.
    m_imageIndex = -1;
    auto* edit = dynamic_cast<TFDBEdit*>(buddy());
    dataset::TField* f = edit ? edit->Field() : nullptr;
    if (m_fieldsInfo && f) {
        const bool tab = fi::IsTabulator(m_fieldsInfo, f->FieldName());
        const bool dup = fi::IsDuplicate(m_fieldsInfo, f->FieldName());
        m_imageIndex = tab && dup ? 2 : dup ? 1 : tab ? 0 : -1;
    }
    updateGeometry();
    update();
}

QString TFLabel::FieldsInfoFieldName() const
{
    dataset::TField* f = GetDataControlField(buddy());
    return f ? f->FieldName() : QString();
}

bool TFLabel::IsLookupMode() const
{
    if (m_lkpMode)
        return true;
    if (!m_lkpModeByFieldTag)
        return false;
    dataset::TField* f = GetDataControlField(buddy());
    return f && f->Tag() != 0;
}

QString TFLabel::PlainCaption() const
{
    QString t = text();
    // paintEvent draws the caption without a mnemonic underline, so the marker has to go: "Na&me"
    // becomes "Name". Only the first "&" is removed, and one at the very end stays.
    const int amp = t.indexOf(QLatin1Char('&'));
    if (amp >= 0 && amp + 1 < t.size())
        t.remove(amp, 1);
    return t;
}

QSize TFLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    QSize s(fm.horizontalAdvance(PlainCaption()) + 2, std::max(17, fm.height() + 2));
    // A right-aligned caption keeps the strip free even without an image, so its right edge does
    // not jump when a flag appears. paintEvent uses the same condition, and the two have to agree.
    const bool right = alignment() & Qt::AlignRight;
    if (m_duplTabBmp && (right || m_imageIndex >= 0))
        s.rwidth() += kFlagImageWidth;
    return s;
}

void TFLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = contentsRect();
    p.fillRect(r, palette().color(backgroundRole()));
    const bool image = m_duplTabBmp && m_imageIndex >= 0;
    QRect textRect = r;
    if (image || (m_duplTabBmp && (alignment() & Qt::AlignRight)))
        textRect.setRight(r.right() - kFlagImageWidth);
    const QString caption = PlainCaption();
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect, flags, caption);
    if (IsLookupMode() && isEnabled()) {
        // The caption up to its first non-blank character once more in the
        // lookup colour, at the same place: the first letter shows in it.
        int first = 0;
        // Leading blanks are drawn along with the letter so that it lands where the full caption
        // put it: for "  Name" first is 2 and "  N" is drawn.
        while (first < caption.size() && caption.at(first).isSpace())
            ++first;
        const QFontMetrics fm(font());
        const QRect full = fm.boundingRect(textRect, flags, caption);
        p.setPen(m_lkpColor);
        p.drawText(QRect(full.left(), full.top(), textRect.right() - full.left() + 1, full.height()),
                   Qt::AlignLeft | Qt::AlignTop, caption.left(first + 1));
    }
    if (image)
        DrawFlagImage(p, r, m_imageIndex);
}

// ---------------------------------------------------------------------------
// TFEdit

TFEdit::TFEdit(QWidget* parent) : QLineEdit(parent)
{
    // textChanged also fires for setText from code, so OnSysChange reports typed and assigned
    // values alike. The colours come after the handler, because it may have changed the text
    // again.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnSysChange)
            OnSysChange(this);
        ApplyColors();
    });
}

QString TFEdit::NormalizeNumber(const QString& text)
{
    // With a no-break space as thousands separator and "," as decimal separator, "1 234.5" becomes
    // "1234,5". The result stays in the locale's notation, so callers still have to replace the
    // decimal separator with "." before converting to double.
    QString t = text.trimmed();
    const QChar dec = DecimalSeparator();
    const QChar thou = ThousandSeparator();
    if (thou != dec) {
        t.remove(thou);
        if (thou == QChar(0xA0))
            t.remove(QLatin1Char(' '));
    }
    for (QChar& c : t) {
        if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && c != dec && c != thou)
            c = dec;
    }
    if (t.isEmpty())
        return QStringLiteral("0");
    // A lone minus is a number still being typed. As "-0" it passes IsNumberText, so IsValidChar
    // lets the first key of a negative value through.
    if (t == QStringLiteral("-"))
        return QStringLiteral("-0");
    return t;
}

bool TFEdit::IsNumberText(const QString& text)
{
    const QChar dec = DecimalSeparator();
    for (QChar c : text) {
        if (!(c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('E') ||
              c == QLatin1Char('e') || c == dec)) {
            return false;
        }
    }
    bool ok = false;
    QString t = text.left(63);
    t.replace(dec, QLatin1Char('.'));
    t.toDouble(&ok);
    return ok;
}

void TFEdit::SetEditValueType(TEditValueType type)
{
    // The two default formats replace each other, but a different format is kept: on evtDate
    // ",0.00" becomes "dd/mm/yyyy", while "0.000" stays.
    if (type == TEditValueType::evtFloat &&
        (m_displayFormat.isEmpty() || m_displayFormat == QStringLiteral("dd/mm/yyyy"))) {
        m_displayFormat = QStringLiteral(",0.00");
    }
    if (type == TEditValueType::evtDate && (m_displayFormat.isEmpty() || m_displayFormat == QStringLiteral(",0.00"))) {
        m_displayFormat = QStringLiteral("dd/mm/yyyy");
    }
    m_valueType = type;
    update();
}

int TFEdit::AsInteger() const
{
    bool ok = false;
    // Empty text gives 0, and so does a fraction or a value beyond the range of int. A caller who
    // must tell these from a real zero asks IsValidInteger first.
    const int v = NormalizeNumber(text()).toInt(&ok);
    return ok ? v : 0;
}

double TFEdit::AsFloat() const
{
    const QString t = NormalizeNumber(text());
    if (!IsNumberText(t))
        return 0;
    QString c = t.left(63);
    c.replace(DecimalSeparator(), QLatin1Char('.'));
    return c.toDouble();
}

void TFEdit::SetAsFloat(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    // QString::number writes "." in any locale, hence the replacement. Very large values come out
    // with an exponent, which IsNumberText accepts.
    QString t = QString::number(value, 'g', 15);
    t.replace(QLatin1Char('.'), DecimalSeparator());
    setText(t);
}

QDate TFEdit::AsDate() const
{
    QDate d;
    return TryStrToDate(text().trimmed(), d) ? d : QDate();
}

void TFEdit::SetAsDate(const QDate& value)
{
    // The text gets an entry form that AsDate has to read back, not DisplayFormat, which
    // DisplayText applies when painting. An invalid date empties the edit.
    setText(value.isValid() ? dataset::FormatDateTime(QStringLiteral("d.m.yyyy"), value.startOfDay()) : QString());
}

QDateTime TFEdit::AsDateTime() const
{
    QDateTime dt;
    return TryStrToDateTime(text().trimmed(), dt) ? dt : QDateTime();
}

void TFEdit::SetAsDateTime(const QDateTime& value)
{
    setText(value.isValid() ? dataset::FormatDateTime(QStringLiteral("d.m.yyyy h:nn:ss"), value) : QString());
}

bool TFEdit::IsValidInteger() const
{
    const QString t = text().trimmed();
    // "---" is what SetFrame makes of a lone "-", and it counts as no value here and in the two
    // date checks. Empty text is refused beforehand, since NormalizeNumber would turn it into a
    // valid "0".
    if (t.isEmpty() || t == QStringLiteral("---"))
        return false;
    bool ok = false;
    NormalizeNumber(t).toInt(&ok);
    return ok;
}

bool TFEdit::IsValidDate() const
{
    const QString t = text().trimmed();
    QDate d;
    return !t.isEmpty() && t != QStringLiteral("---") && TryStrToDate(t, d);
}

bool TFEdit::IsValidDateTime() const
{
    const QString t = text().trimmed();
    QDateTime d;
    return !t.isEmpty() && t != QStringLiteral("---") && TryStrToDateTime(t, d);
}

QString TFEdit::DisplayText() const
{
    if (m_valueType == TEditValueType::evtFloat) {
        const QString n = NormalizeNumber(text());
        // An empty edit is shown empty; without this check NormalizeNumber would supply "0" and a
        // formatted zero would appear.
        if (!text().trimmed().isEmpty() && IsNumberText(n)) {
            // A "," anywhere in a number format switches on the thousands
            // separator; the formatter reads it so only after a digit
            // placeholder, hence the leading "#" for formats such as ",0.00".
            QString format = m_displayFormat;
            if (format.startsWith(QLatin1Char(',')))
                format.prepend(QLatin1Char('#'));
            return dataset::FormatFloat(format, AsFloat());
        }
    } else if (m_valueType == TEditValueType::evtDate) {
        const QDateTime dt = AsDateTime();
        if (dt.isValid())
            return dataset::FormatDateTime(m_displayFormat, dt);
    }
    return text();
}

void TFEdit::ApplyColors()
{
    QPalette pal = palette();
    // Both colours start from the application palette, not the current one, so leaving the frame
    // brings the normal ones back. The highlight pair wins in the frame, where a negative number
    // loses its own colour.
    const QPalette app = QApplication::palette(this);
    QColor fg = app.color(QPalette::Text);
    if (m_frame) {
        pal.setColor(QPalette::Base, app.color(QPalette::Highlight));
        fg = app.color(QPalette::HighlightedText);
    } else {
        pal.setColor(QPalette::Base, app.color(QPalette::Base));
        if (m_valueType == TEditValueType::evtFloat && AsFloat() < 0)
            fg = m_negNumberColor;
    }
    pal.setColor(QPalette::Text, fg);
    setPalette(pal);
}

void TFEdit::SetFrame(bool value)
{
    // Entries are completed on the way into the frame, not out of it: a lone "-" becomes "---",
    // and a date is completed with today as the reference. If that fails, Refuse may beep, the
    // text stays as typed and the frame is still entered.
    if (value) {
        const QString t = text().trimmed();
        if (t == QStringLiteral("-")) {
            setText(QStringLiteral("---"));
        } else if (m_valueType == TEditValueType::evtDate && !t.isEmpty() && t != QStringLiteral("---")) {
            QString entry = t;
            if (CompleteDateEntry(entry, QDate::currentDate()))
                setText(entry);
            else
                Refuse();
        }
    }
    m_frame = value;
    ApplyColors();
    if (value)
        selectAll();
    update();
}

void TFEdit::Refuse()
{
    if (m_beepOnError)
        QApplication::beep();
}

bool TFEdit::IsValidChar(const QString& key) const
{
    if (m_valueType != TEditValueType::evtFloat || key.isEmpty() || !key.at(0).isPrint())
        return true;
    QString t = text();
    // Tries the key on a copy of the text, replacing the selection as QLineEdit would, and judges
    // the whole result instead of the single character.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int len = hasSelectedText() ? selectedText().size() : 0;
    t.replace(start, len, key);
    const QString n = NormalizeNumber(t);
    if (!IsNumberText(n))
        return false;
    const int sep = n.indexOf(DecimalSeparator());
    // With two decimal places and "12.34", a "5" at the end gives "12.345": the separator is at 2,
    // the end at 6, and 6 - 2 - 1 = 3 digits are too many. An exponent ends the count, so "1.25E3"
    // has two.
    if (sep >= 0) {
        int end = n.indexOf(QLatin1Char('E'), sep, Qt::CaseInsensitive);
        if (end < 0)
            end = n.size();
        if (end - sep - 1 > m_decimalPlaces)
            return false;
    }
    return true;
}

void TFEdit::DoDefaultValue()
{
    if (OnDefaultValue)
        OnDefaultValue(this);
}

void TFEdit::focusInEvent(QFocusEvent* e)
{
    // The default is offered here only once in the life of the control, so a user who clears the
    // field does not get it again on the next entry. It comes before SetFrame so that the new
    // value is completed and selected too.
    if (text().isEmpty() && !m_defaultOffered) {
        m_defaultOffered = true;
        DoDefaultValue();
    }
    m_click = e->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(e);
    SetFrame(true);
}

void TFEdit::focusOutEvent(QFocusEvent* e)
{
    SetFrame(false);
    QLineEdit::focusOutEvent(e);
}

void TFEdit::mousePressEvent(QMouseEvent* e)
{
    // Presses are swallowed in the frame so that cursor and selection stay put. After a click from
    // another control, m_click makes the first release keep the frame; the second click leaves it
    // on release, and the third reaches QLineEdit.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (m_frame)
        return;
    QLineEdit::mousePressEvent(e);
}

void TFEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_frame) {
        if (m_click) {
            m_click = false;
        } else {
            SetFrame(false);
            selectAll();
        }
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TFEdit::paintEvent(QPaintEvent* e)
{
    if (hasFocus() && !m_frame) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).adjusted(2, 0, -2, 0);
    QString t = DisplayText();
    // DisplayText returns readable text, so the masking QLineEdit would do has to be repeated
    // here, one dot per character.
    if (echoMode() == QLineEdit::Password)
        t = QString(t.size(), QChar(0x25CF));
    p.setPen(palette().color(QPalette::Text));
    p.drawText(r, static_cast<int>(m_alignment) | Qt::AlignVCenter, t);
    if (m_frame && hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = r;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
}

void TFEdit::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // The handler gets the next control by reference and may choose another one, or null to leave
    // the focus alone. With nowhere to go, FindNextFocusControl returns this edit and the focus
    // stays.
    auto enterNext = [this] {
        QWidget* next = FindNextFocusControl(this, fmNext);
        if (OnKeyEnterPress)
            OnKeyEnterPress(this, next);
        if (next)
            next->setFocus(Qt::TabFocusReason);
    };
    if (m_frame) {
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                enterNext();
                PostDataControlEnter(this);
                return;
            case Qt::Key_Left:
                if (shift)
                    break;
                FocusControl(this, ctrl ? fmFirst : fmPrevious);
                return;
            case Qt::Key_Right:
                if (shift) {
                    SetFrame(false);
                    selectAll();
                    break;
                }
                FocusControl(this, ctrl ? fmLast : fmNext);
                return;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (ctrl)
                    break;
                FocusControl(this, key == Qt::Key_Up ? fmAbove : fmBelow);
                return;
            case Qt::Key_Home:
                FocusControl(this, fmFirst);
                return;
            case Qt::Key_End:
                FocusControl(this, fmLast);
                return;
            case Qt::Key_Insert:
                SetFrame(false);
                deselect();
                setCursorPosition(0);
                return;
            case Qt::Key_F2:
                SetFrame(false);
                deselect();
                setCursorPosition(text().size());
                return;
            case Qt::Key_Space:
                clear();
                DoDefaultValue();
                SetFrame(false);
                selectAll();
                return;
            case Qt::Key_F4:
                if (shift)
                    DoDefaultValue();
                return;
            // The event stays accepted, so Escape does not travel on to the window, where a dialog
            // would close.
            case Qt::Key_Escape:
                return;
            // These keys must not end the frame. Pressing Ctrl alone, for instance, would
            // otherwise start editing before the rest of the combination arrives.
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_F1:
            case Qt::Key_F5:
            case Qt::Key_F6:
            case Qt::Key_F7:
            case Qt::Key_F8:
            case Qt::Key_F9:
            case Qt::Key_F11:
            case Qt::Key_F12:
            case Qt::Key_Meta:
            case Qt::Key_Menu:
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
                QLineEdit::keyPressEvent(e);
                return;
            default:
                if (ctrl && key == Qt::Key_U)
                    return;
                // Selecting everything first makes the key replace the content: with "125" framed,
                // a "7" is checked and inserted as "7" alone.
                SetFrame(false);
                selectAll();
                break;
        }
    } else {
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Entering the frame first completes the entry, so OnKeyEnterPress already sees
                // the finished text.
                SetFrame(true);
                enterNext();
                return;
            case Qt::Key_F4:
                // Swaps the character before the cursor for its next accent variant; getting the
                // same character back means there is nothing to change. setText moves the cursor
                // to the end, so its position is restored afterwards.
                if (!hasSelectedText() && cursorPosition() > 0) {
                    const int pos = cursorPosition();
                    QString t = text();
                    const QChar next = NextAccentVariant(t.at(pos - 1));
                    if (next != t.at(pos - 1)) {
                        t[pos - 1] = next;
                        setText(t);
                        setCursorPosition(pos);
                    }
                }
                return;
            case Qt::Key_Escape:
                undo();
                SetFrame(true);
                return;
            case Qt::Key_U:
                if (ctrl) {
                    undo();
                    SetFrame(true);
                    return;
                }
                break;
            default:
                break;
        }
    }
    QString typed = e->text();
    // Both keys enter the locale's decimal separator. The swap comes before IsValidChar so that
    // the check sees the character that will be inserted.
    if (m_valueType == TEditValueType::evtFloat && (typed == QStringLiteral(",") || typed == QStringLiteral("."))) {
        typed = QString(DecimalSeparator());
    }
    if (!typed.isEmpty() && typed.at(0).isPrint() && !IsValidChar(typed)) {
        Refuse();
        return;
    }
    if (typed != e->text()) {
        QKeyEvent replaced(e->type(), key, mods, typed);
        QLineEdit::keyPressEvent(&replaced);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TFCheckBox

TFCheckBox::TFCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {}

void TFCheckBox::DoDefaultValue()
{
    if (OnDefaultValue)
        OnDefaultValue(this);
}

void TFCheckBox::focusInEvent(QFocusEvent* e)
{
    QCheckBox::focusInEvent(e);
    // The state is stored before the default handler runs, so Escape after a later change by the
    // user returns to the value before the default. Unlike in TFEdit, the handler is called on
    // each entry.
    m_entryState = isChecked();
    m_changed = false;
    DoDefaultValue();
}

void TFCheckBox::nextCheckState()
{
    // Qt calls this for a click or Space. The handler runs before the state flips and still sees
    // the old value. The setChecked calls in keyPressEvent do not pass through here.
    if (OnSysChange)
        OnSysChange(this);
    QCheckBox::nextCheckState();
    m_changed = true;
}

void TFCheckBox::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    auto set = [this](bool v) {
        if (isChecked() != v) {
            setChecked(v);
            m_changed = true;
        }
    };
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            FocusControl(this, fmNext);
            PostDataControlEnter(this);
            return;
        case Qt::Key_A:
        case Qt::Key_T:
        case Qt::Key_Y:
            set(true);
            return;
        case Qt::Key_F:
        case Qt::Key_N:
            set(false);
            return;
        case Qt::Key_Plus:
            if (keypad) {
                set(true);
                return;
            }
            break;
        case Qt::Key_Minus:
            if (keypad) {
                set(false);
                return;
            }
            break;
        // Restores the state stored by focusInEvent, then hands the key to QCheckBox, so unlike in
        // TFEdit the window can still react to Escape.
        case Qt::Key_Escape:
            if (m_changed) {
                setChecked(m_entryState);
                m_changed = false;
            }
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (shift)
                break;
            if (ctrl)
                FocusControl(this, key == Qt::Key_Left ? fmFirst : fmLast);
            else
                FocusControl(this, key == Qt::Key_Left ? fmPrevious : fmNext);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            FocusControl(this, key == Qt::Key_Up ? fmAbove : fmBelow);
            return;
        case Qt::Key_Home:
            FocusControl(this, fmFirst);
            return;
        case Qt::Key_End:
            FocusControl(this, fmLast);
            return;
        case Qt::Key_U:
            if (ctrl)
                return;
            break;
        case Qt::Key_F4:
            if (shift) {
                DoDefaultValue();
                return;
            }
            break;
        default:
            break;
    }
    QCheckBox::keyPressEvent(e);
}

}  // namespace pelorn
