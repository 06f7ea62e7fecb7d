#pragma once

#include "foundation/FDBTable.h"
#include "foundation/FRecordValues.h"
#include "foundation/forms/FSysUtils.h"

#include "platform/dataset/TDataSource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QRadioButton;

// The data-aware controls of the detail panels: an edit, a check box and a
// radio group bound to one field, speaking the grid's keyboard dialect, the
// adapters through which every data control reaches the marked rows of its
// table, and the scroll box of the panels.

namespace pelorn {

class TFFieldsInfo;

// The keyboard dialect of the data controls.
enum class TInterfaceMode { imOld, imNew };

// Fills the default value of a field: (control, dataset, field).
using TDefaultDBValueEvent = std::function<void(QObject* Sender, dataset::TDataSet* ADataSet, dataset::TField* AField)>;
// Asked on Enter which control comes next; the handler may replace it.
using TKeyEnterPressEvent = std::function<void(QWidget* Sender, QWidget*& ANextControl)>;

// The marked rows of the table behind a control's data source. Bound to the
// table's TMarkedRows when the dataset is a TFTable, else answering like the
// base (no marked rows).
class TControlMarkedRows : public TInterfaceToMarkedRows {
public:
    explicit TControlMarkedRows(std::function<dataset::TDataSource*()> source) : m_source(std::move(source)) {}

    void BindMarkedRows() override;
    TColor MarkedColor(TColor defaultColor) override;
    void UnmarkAll() override;
    void ToggleMark() override;
    void DeleteMarked() override;
    bool Next() override;
    bool Prior() override;
    bool First() override;
    bool Last() override;
    int Count() override;
    bool IsMarked() override;

private:
    std::function<dataset::TDataSource*()> m_source;
};
class TEditMarkedRows : public TControlMarkedRows {
    using TControlMarkedRows::TControlMarkedRows;
};
class TCbMarkedRows : public TControlMarkedRows {
    using TControlMarkedRows::TControlMarkedRows;
};
class TRgMarkedRows : public TControlMarkedRows {
    using TControlMarkedRows::TControlMarkedRows;
};

// The field a data-aware control shows (the grid: its selected field), or null.
dataset::TField* GetDataControlField(QWidget* control);
// The first visible grid among Owner's descendants over the same dataset as
// DataSource, or null.
TFDBGrid* FindGridForDataSource(QWidget* owner, dataset::TDataSource* dataSource);

// What the three field controls share: the field link, the field
// information, the adapter, the default-value and duplication events and
// the record keys common to all of them.
class TFDBFieldControl : public TDataControl {
public:
    TFDBFieldControl(QWidget* self, std::function<void()> reload);
    ~TFDBFieldControl() override;

    dataset::TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(dataset::TDataSource* source);
    const QString& DataField() const { return m_fieldName; }
    void SetDataField(const QString& name);
    dataset::TField* Field() const;
    dataset::TDataSet* DataSet() const { return m_link.DataSet(); }
    TFFieldsInfo* FieldsInfo() const { return m_fieldsInfo; }
    void SetFieldsInfo(TFFieldsInfo* info) { m_fieldsInfo = info; }
    TInterfaceMode InterfaceMode() const { return m_interfaceMode; }
    void SetInterfaceMode(TInterfaceMode mode) { m_interfaceMode = mode; }
    bool IsOldInterface() const { return m_interfaceMode == TInterfaceMode::imOld; }
    bool IsNewInterface() const { return m_interfaceMode == TInterfaceMode::imNew; }
    TInterfaceToMarkedRows& MarkedRows() { return *m_markedRows; }
    // The popup of the control (not owned); a TFEdPopMenu is prepared before it shows.
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    void ShowPopupAt(const QPoint& globalPos);

    TDuplicateQueryEvent OnDuplicateQuery;
    TDefaultDBValueEvent OnDefaultDBValue;

    // TDataControl
    dataset::TField* DataControlField() const override { return Field(); }
    TFFieldsInfo* DataControlFieldsInfo() const override { return m_fieldsInfo; }
    TInterfaceToMarkedRows* DataControlMarkedRows() override { return m_markedRows.get(); }
    dataset::TDataSource* DataControlSource() const override { return DataSource(); }
    // Puts the dataset into edit unless it is inserting, then fires OnDefaultDBValue.
    void DoDefaultDBValue(dataset::TField* field) override;

protected:
    class TFieldLink : public dataset::TDataLink {
    public:
        explicit TFieldLink(TFDBFieldControl& owner) : m_owner(owner) {}

    protected:
        void ActiveChanged() override { m_owner.m_reload(); }
        // A calculated or looked-up field is made of other fields of the
        // record, so it is shown again when any of them changes.
        void RecordChanged(dataset::TField* field) override
        {
            const dataset::TField* own = m_owner.Field();
            if (!field || field == own ||
                (own && own->FieldKind() != dataset::TFieldKind::fkData && !m_owner.m_modified))
                m_owner.m_reload();
        }
        void EditingChanged() override
        {
            if (!Editing())
                m_owner.m_reload();
        }
        void UpdateData() override { m_owner.WriteToField(); }

    private:
        TFDBFieldControl& m_owner;
    };

    // Writes the control's value into the field (when it was changed).
    virtual void WriteToField() {}
    // The keys the three controls share (page, record, insert, delete,
    // duplicate, marks, flush). True when the key was consumed.
    bool CommonRecordKey(int key, Qt::KeyboardModifiers mods);
    // Enter without Ctrl: the next control, or the next record and the
    // first control when this is the only one; then the window is told.
    void EnterMove(TKeyEnterPressEvent* onKeyEnterPress);
    void MoveBy(int distance);
    bool Modified() const { return m_modified; }
    void SetModified(bool value) { m_modified = value; }

    QWidget* m_self;  // not owned: the control itself
    std::function<void()> m_reload;
    TFieldLink m_link{*this};
    QString m_fieldName;
    TFFieldsInfo* m_fieldsInfo = nullptr;  // not owned
    TInterfaceMode m_interfaceMode = TInterfaceMode::imOld;
    std::unique_ptr<TInterfaceToMarkedRows> m_markedRows;
    bool m_modified = false;
    bool m_loading = false;
    QMenu* m_popupMenu = nullptr;  // not owned
};

// The edit of the detail panels. Entering it turns on the frame: the field's
// display text highlighted, the arrows, Home, End and Enter moving between
// controls and records, the first typed key replacing the content.
class TFDBEdit : public QLineEdit, public TFDBFieldControl {
    Q_OBJECT
public:
    explicit TFDBEdit(QWidget* parent = nullptr);

    bool Frame() const { return m_frame; }
    void SetFrame(bool value);
    void SetNormalColor(const QColor& color);
    int LastTextLen() const { return m_lastTextLen; }
    void SetLastTextLen(int value) { m_lastTextLen = value; }

    TKeyEnterPressEvent OnKeyEnterPress;
    void DoKeyEnterPress(QWidget*& nextControl);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void WriteToField() override;

private:
    void Reload();
    bool FramedKey(QKeyEvent* e);
    bool EditingKey(QKeyEvent* e);
    // Ends the frame and selects all text, so that the key replaces it.
    void TypingKey();
    void ApplyColors();
    QString FieldDisplayText() const;

    bool m_frame = false;
    bool m_click = false;
    int m_lastTextLen = 0;
    QColor m_normalColor;
};

// The check box of the detail panels: letters set and clear it, the arrows
// and Enter move on, the record keys of the grid work.
class TFDBCheckBox : public QCheckBox, public TFDBFieldControl {
    Q_OBJECT
public:
    explicit TFDBCheckBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    // The value is written into the field as soon as the box changes. A box
    // without a field is disabled, and enabled again when it gets one; the
    // enabling its window decides is left as the window set it.
    void Reload();
    bool m_entryState = false;
    bool m_clicked = false;
    bool m_disabledWithoutField = false;
};

// A group of radio buttons whose chosen item's value is the field's value.
class TFDBRadioGroup : public QGroupBox, public TFDBFieldControl {
    Q_OBJECT
public:
    explicit TFDBRadioGroup(QWidget* parent = nullptr);

    // Captions of the buttons and the field values they stand for (the
    // captions themselves when Values is shorter).
    void SetItems(const QStringList& items);
    const QStringList& Items() const { return m_items; }
    void SetValues(const QStringList& values)
    {
        m_values = values;
        Reload();
    }
    // Index of the checked button; -1 when none.
    int ItemIndex() const;
    QRadioButton* Button(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    // The chosen item's value is written into the field at once.
    void Reload();
    bool GroupKey(QKeyEvent* e);
    QString ItemValue(int index) const;

    QStringList m_items;
    QStringList m_values;
    std::vector<QRadioButton*> m_buttons;  // owned by the group as children
    bool m_changed = false;
};

// The scroll box of the detail panels. FullRepaint off lets a resize repaint
// only what is uncovered.
class TFScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TFScrollBox(QWidget* parent = nullptr);
    bool FullRepaint() const { return m_fullRepaint; }
    void SetFullRepaint(bool value);

private:
    bool m_fullRepaint = true;
};

}  // namespace pelorn
