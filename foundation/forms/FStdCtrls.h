#pragma once

#include "foundation/FFieldsInfo.h"

#include <QCheckBox>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

#include <functional>

// The plain (not data-aware) controls of the keyboard-driven entry style and
// the label of every detail panel.

namespace pelorn {

// A label belonging to an input control (its buddy, FocusControl). It marks
// fields that have a lookup (first letter in LkpColor) and shows at its
// right edge whether the field is a tab stop or duplicated (from the field
// information registry).
class TFLabel : public QLabel, public TFieldsInfoLabel {
    Q_OBJECT
public:
    explicit TFLabel(const QString& caption = QString(), QWidget* parent = nullptr);
    ~TFLabel() override;

    bool LkpMode() const { return m_lkpMode; }
    void SetLkpMode(bool value)
    {
        m_lkpMode = value;
        update();
    }
    bool LkpModeByFieldTag() const { return m_lkpModeByFieldTag; }
    void SetLkpModeByFieldTag(bool value)
    {
        m_lkpModeByFieldTag = value;
        update();
    }
    QColor LkpColor() const { return m_lkpColor; }
    void SetLkpColor(const QColor& color)
    {
        m_lkpColor = color;
        update();
    }
    bool DuplTabBmp() const { return m_duplTabBmp; }
    void SetDuplTabBmp(bool value);
    QWidget* FocusControl() const { return buddy(); }
    void SetFocusControl(QWidget* control);
    TFFieldsInfo* FieldsInfo() const { return m_fieldsInfo; }
    void SetFieldsInfo(TFFieldsInfo* info);

    // The flag image: 0 tab stop, 1 duplicated, 2 both, -1 none.
    int ImageIndex() const { return m_imageIndex; }
    // Re-reads the flags of the focus control's field.
    void UpdateFlags();

    // TFieldsInfoLabel
    QString FieldsInfoLabelCaption() const override { return text(); }
    QString FieldsInfoFieldName() const override;
    void FieldsInfoFlagsChanged() override { UpdateFlags(); }
    void FieldsInfoDestroyed() override
    {
        m_fieldsInfo = nullptr;
        m_imageIndex = -1;
        update();
    }
    // Lookup marking is on (LkpMode, or the field of the focus control has a tag).
    bool IsLookupMode() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString PlainCaption() const;

    bool m_lkpMode = false;
    bool m_lkpModeByFieldTag = true;
    QColor m_lkpColor = Qt::blue;
    bool m_duplTabBmp = true;
    TFFieldsInfo* m_fieldsInfo = nullptr;  // not owned
    int m_imageIndex = -1;
};

enum class TEditValueType { evtText, evtFloat, evtDate };

// An edit with a typed value and the frame mode of the entry style:
// entering shows the content highlighted; then the arrows, Home, End and
// Enter move between controls, and the first typed key replaces the content.
class TFEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TFEdit(QWidget* parent = nullptr);

    TEditValueType EditValueType() const { return m_valueType; }
    void SetEditValueType(TEditValueType type);
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format)
    {
        m_displayFormat = format;
        update();
    }
    int DecimalPlaces() const { return m_decimalPlaces; }
    void SetDecimalPlaces(int value) { m_decimalPlaces = value; }
    QColor NegNumberColor() const { return m_negNumberColor; }
    void SetNegNumberColor(const QColor& color)
    {
        m_negNumberColor = color;
        ApplyColors();
    }
    bool BeepOnError() const { return m_beepOnError; }
    void SetBeepOnError(bool value) { m_beepOnError = value; }
    Qt::Alignment DisplayAlignment() const { return m_alignment; }
    void SetDisplayAlignment(Qt::Alignment a)
    {
        m_alignment = a;
        update();
    }
    int LastTextLen() const { return m_lastTextLen; }
    void SetLastTextLen(int value) { m_lastTextLen = value; }
    bool Frame() const { return m_frame; }
    void SetFrame(bool value);

    QString AsString() const { return text(); }
    void SetAsString(const QString& value) { setText(value); }
    int AsInteger() const;
    void SetAsInteger(int value) { setText(QString::number(value)); }
    double AsFloat() const;
    void SetAsFloat(double value);
    QDate AsDate() const;
    void SetAsDate(const QDate& value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& value);
    bool IsValidInteger() const;
    bool IsValidDate() const;
    bool IsValidDateTime() const;
    // What the edit shows without the focus: a number or a date formatted
    // with DisplayFormat, otherwise the text.
    QString DisplayText() const;

    // A number text as the conversions read it: trimmed, thousands
    // separators removed, "." and "," as the decimal separator, empty as "0".
    static QString NormalizeNumber(const QString& text);
    static bool IsNumberText(const QString& text);

    std::function<void(QObject* Sender)> OnSysChange;
    std::function<void(QObject* Sender)> OnDefaultValue;
    std::function<void(QWidget* Sender, QWidget*& ANextControl)> OnKeyEnterPress;

    virtual bool IsValidChar(const QString& key) const;
    virtual void DoDefaultValue();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void ApplyColors();
    void Refuse();

    TEditValueType m_valueType = TEditValueType::evtText;
    QString m_displayFormat;
    int m_decimalPlaces = 2;
    QColor m_negNumberColor = Qt::red;
    bool m_beepOnError = true;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_lastTextLen = 0;
    bool m_frame = false;
    bool m_click = false;
    bool m_defaultOffered = false;
};

// A check box in the entry style: letters set and clear it, the arrows move on.
class TFCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TFCheckBox(const QString& caption = QString(), QWidget* parent = nullptr);

    std::function<void(QObject* Sender)> OnSysChange;
    std::function<void(QObject* Sender)> OnDefaultValue;
    virtual void DoDefaultValue();
    bool ChangedSinceEntry() const { return m_changed; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void nextCheckState() override;

private:
    bool m_entryState = false;
    bool m_changed = false;
};

}  // namespace pelorn
