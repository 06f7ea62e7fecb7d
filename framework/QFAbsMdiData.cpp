/*
 * Common behaviour of the data windows: their data sources, the editor lock, text templates and
 * the lookup protocol. In a lookup, the calling window opens the register that belongs to the
 * focused field and locates the present value there; ReturnLookupValue later activates the caller,
 * whose FormActivate copies the chosen values, and FinishLookupReturn closes the register and
 * restores the focus. Three program-wide flags tell FormActivate whether an activation is part of
 * this protocol or ends it. Both windows keep half of the lookup's state, so ending the lookup
 * mode clears it in every live data window.
 */
#include "framework/QFAbsMdiData.h"

#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "foundation/FDBTable.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FStdCtrls.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "framework/QFMainLink.h"
#include "framework/QFViewAdm.h"
#include "framework/QFormServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>

#include <utility>

namespace pelorn::shell {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TDataSource;
using dataset::TField;

namespace {

// The protocol's program-wide flags (kept by the main window in the
// original arrangement; here by this unit so that every data window sees
// the same ones, also before a main window exists).
bool g_lookupMode = false;
// True while a register is being found, shown and located. FormActivate then ignores activations,
// which would otherwise end a lookup already in progress.
bool g_lookupOpening = false;
// True while the caller is being activated for the return. FormActivate then takes over the value
// instead of ending the lookup.
bool g_lookupReturning = false;

// Every data window alive, so that ending the lookup mode reaches windows
// outside an MDI area too.
std::vector<TfmAbsMdiData*>& AllDataForms()
{
    // Filled by the constructor and emptied by the destructor, so a pointer found in this list
    // belongs to a window that still exists.
    static std::vector<TfmAbsMdiData*> forms;
    return forms;
}

// Ctrl+Tab inside a data window opens the register of the focused field
// (FormKeyDown); only when the window opened nothing does the key switch the
// MDI windows. Every QMdiArea handles Ctrl+Tab in an application event filter
// of its own that swallows the key, and application filters run newest
// first, so an area made after the program's key preview would take the key
// from every data window. This filter is brought in front of them whenever a
// data window is attached or activated: it lets the window answer first and
// hands a key the window left to the MDI area it belongs to.
class TCtrlTabPreview : public QObject {
public:
    using QObject::QObject;

    static void BringToFront()
    {
        // The filter is a child of the application object and goes with it. The guarded pointer
        // then turns null, and a later application gets a new filter.
        static QPointer<TCtrlTabPreview> installed;
        if (!qApp)
            return;
        if (!installed)
            installed = new TCtrlTabPreview(qApp);
        // Installing again moves the filter to the front of the list.
        qApp->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Other modifiers, such as the keypad's, are masked out and do not prevent a match; Shift
        // or Alt together with Ctrl does.
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() != Qt::Key_Tab || mods != Qt::ControlModifier)
            return false;
        auto* receiver = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Only the first delivery: to the focused control, or to a widget
        // that does not contain the focus.
        if (focus && receiver != focus && receiver->isAncestorOf(focus))
            return false;
        // Climbs from the receiver to the nearest data window. A frame on the way stands for the
        // window it holds, so the key also works when the frame itself receives it.
        TfmAbsMdiData* form = nullptr;
        for (QWidget* w = receiver; w && !form; w = w->parentWidget()) {
            form = qobject_cast<TfmAbsMdiData*>(w);
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && !form)
                form = qobject_cast<TfmAbsMdiData*>(sub->widget());
        }
        if (!form || !form->IsCreated() || form->IsDestroying())
            return false;
        // Key events arrive accepted. The mark is cleared first, so that afterwards it tells
        // whether FormKeyDown took the key.
        key->ignore();
        form->FormKeyDown(key);
        if (key->isAccepted())
            return true;
        // The window left the key: it switches the MDI windows as usual.
        QMdiArea* area = nullptr;
        // Looks for the nearest area above the receiver; a window outside an MDI area finds none,
        // and the key goes its normal way.
        for (QWidget* w = receiver->parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QMdiArea*>(w);
        if (!area)
            return false;
        // Called through QObject, where eventFilter is public; in QMdiArea it is protected. The
        // area's answer decides whether the key is consumed.
        return static_cast<QObject*>(area)->eventFilter(watched, event);
    }
};

// Holds a flag true for the length of a block and clears it on every way out, exceptions included.
// It sets false and does not put back an earlier value, so scopes on the same flag must not be
// nested.
struct TFlagScope {
    bool& flag;
    explicit TFlagScope(bool& f) : flag(f) { flag = true; }
    ~TFlagScope() { flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;
};

// Splits a semicolon list of field names, dropping blanks around names and empty parts: "Kod;
// ;Nazev " gives "Kod" and "Nazev".
QStringList SplitFields(const QString& names)
{
    QStringList list;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            list << trimmed;
    }
    return list;
}

// The name of a data set for messages: a table's display label when it has one, otherwise the
// component name.
QString MdiDataSetCaption(TDataSet* ds)
{
    if (auto* table = dynamic_cast<TFTable*>(ds); table && !table->DisplayLabel().isEmpty())
        return table->DisplayLabel();
    return ds->Name();
}

// The single-field controls. Grids are not among them, and callers that need grids search for them
// separately.
bool IsFieldEditor(QWidget* w)
{
    return qobject_cast<TFDBEdit*>(w) || qobject_cast<TFDBCheckBox*>(w) || qobject_cast<TFDBRadioGroup*>(w);
}

}  // namespace

bool LookupMode() { return g_lookupMode; }

// Turning the mode on only sets the flag. Turning it off also makes every live data window forget
// its part of the lookup.
void SetLookupMode(bool value)
{
    g_lookupMode = value;
    if (value)
        return;
    // A copy: clearing a window's state may close windows.
    const std::vector<TfmAbsMdiData*> forms = AllDataForms();
    for (TfmAbsMdiData* form : forms) {
        const auto& live = AllDataForms();
        // The pointer from the copy is only compared, not followed, until it is found in the live
        // list; a window deleted earlier in this loop is thus skipped.
        if (std::find(live.begin(), live.end(), form) != live.end())
            form->ClearLookupState();
    }
}

TfmAbsMdiData::TfmAbsMdiData(QWidget* parent) : TfmAbsMdi(parent) { AllDataForms().push_back(this); }

TfmAbsMdiData::~TfmAbsMdiData()
{
    auto& forms = AllDataForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

// --- data sources --------------------------------------------------------------

void TfmAbsMdiData::AddDataSource(TDataSource* source)
{
    // Null and repeated sources are ignored. The order of the calls matters, because the first
    // source added becomes the main one.
    if (source && std::find(m_dataSources.begin(), m_dataSources.end(), source) == m_dataSources.end())
        m_dataSources.push_back(source);
}

TDataSource* TfmAbsMdiData::MainDataSource() const { return m_dataSources.empty() ? nullptr : m_dataSources.front(); }

TDataSet* TfmAbsMdiData::MainDataSet() const
{
    TDataSource* source = MainDataSource();
    return source ? source->DataSet() : nullptr;
}

void TfmAbsMdiData::AddFieldsInfo(TFFieldsInfo* info)
{
    if (info && std::find(m_fieldsInfos.begin(), m_fieldsInfos.end(), info) == m_fieldsInfos.end())
        m_fieldsInfos.push_back(info);
}

// Descriptions registered with the window come before those of its grids, so a registered one wins
// when both serve the same source.
TFFieldsInfo* TfmAbsMdiData::FindFieldsInfo(TDataSource* source) const
{
    if (!source)
        return nullptr;
    for (TFFieldsInfo* info : m_fieldsInfos) {
        if (info->DataSource() == source)
            return info;
    }
    for (TFDBGrid* grid : findChildren<TFDBGrid*>()) {
        if (TFFieldsInfo* info = grid->FieldsInfo(); info && info->DataSource() == source)
            return info;
    }
    return nullptr;
}

// One data set in an edit state is enough, whichever source it belongs to.
bool TfmAbsMdiData::IsEditing()
{
    for (TDataSource* source : m_dataSources) {
        if (source->DataSet() && IsEditMode(source->DataSet()->State()))
            return true;
    }
    return false;
}

void TfmAbsMdiData::RefreshData()
{
    for (TDataSource* source : m_dataSources) {
        TDataSet* ds = source->DataSet();
        // Only data sets that are browsing are refreshed, so a record being edited or inserted is
        // not disturbed.
        if (ds && ds->State() == TDataSetState::dsBrowse)
            ds->Refresh();
    }
}

// --- creation and destruction ----------------------------------------------------

void TfmAbsMdiData::FormCreate()
{
    TfmAbsMdi::FormCreate();
    TCtrlTabPreview::BringToFront();
    // The list holds one template name per line. A missing file or an empty path leaves the list
    // of names empty.
    const QString listFile = TemplateListFileName();
    QFile file(listFile);
    if (!listFile.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString name = in.readLine().trimmed();
            // A name that could address a file outside the folder is not taken.
            if (IsValidTemplateName(name) && !m_templateNames.contains(name, Qt::CaseInsensitive))
                m_templateNames << name;
        }
    }
    // Covers the controls that exist at this moment; those created later need another call.
    BindFieldInfo();
}

void TfmAbsMdiData::FormDestroy()
{
    const QString listFile = TemplateListFileName();
    if (!listFile.isEmpty()) {
        // No names left means no list file, so the next creation starts with an empty list.
        if (m_templateNames.isEmpty()) {
            QFile::remove(listFile);
        } else if (QDir().mkpath(QFileInfo(listFile).absolutePath())) {
            // The save file replaces the old list only at commit, so a failed write leaves the
            // previous list in place.
            QSaveFile file(listFile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
                QTextStream out(&file);
                for (const QString& name : m_templateNames)
                    out << name << '\n';
                out.flush();
                file.commit();
            }
        }
    }
    // Done before the base class's teardown, so the window enters it without a caller or a
    // register.
    if (m_lookupCaller || m_lookupWindow)
        ClearLookupState();
    TfmAbsMdi::FormDestroy();
}

// --- editor lock --------------------------------------------------------------------

void TfmAbsMdiData::LockEditorsIn(QWidget* container)
{
    if (!container)
        return;
    // Set even when nothing in the container needs locking, so that UnlockDetailEditors always
    // ends the locked state.
    m_editorsLocked = true;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && dynamic_cast<TDataControl*>(edit)) {
            const QColor base = edit->palette().color(QPalette::Base);
            // Only an editable, focusable editor with a white background is locked. One that was
            // read-only or coloured before is not noted, so unlocking does not open it by mistake.
            if (!edit->isReadOnly() && edit->focusPolicy() != Qt::NoFocus && base == QColor(Qt::white)) {
                edit->setReadOnly(true);
                edit->setFocusPolicy(Qt::NoFocus);
                // TFDBEdit is given its colour through its own setting; other editors get it
                // directly in their palette.
                if (auto* fedit = qobject_cast<TFDBEdit*>(edit)) {
                    fedit->SetNormalColor(QApplication::palette().color(QPalette::Button));
                } else {
                    QPalette p = edit->palette();
                    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
                    edit->setPalette(p);
                }
                m_lockList.push_back({edit, base});
            }
        } else if (auto* box = qobject_cast<TFDBCheckBox*>(w)) {
            if (box->isEnabled() && box->focusPolicy() != Qt::NoFocus) {
                // A check box has no read-only state of its own: it is disabled.
                box->setEnabled(false);
                box->setFocusPolicy(Qt::NoFocus);
                m_lockList.push_back({box, QColor()});
            }
        } else if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) {
            if (w->isEnabled()) {
                w->setEnabled(false);
                // The invalid colour is a filler: unlocking a label or button only enables it
                // again.
                m_lockList.push_back({w, QColor()});
            }
        } else if (!w->children().isEmpty()) {
            // Other widgets are treated as containers and searched for controls inside them.
            LockEditorsIn(w);
        }
    }
}

// Reverses the noted changes control by control and empties the list, so controls that the lock
// passed over stay as they are.
void TfmAbsMdiData::UnlockDetailEditors()
{
    if (!m_editorsLocked)
        return;
    for (const TLockedControl& locked : m_lockList) {
        QWidget* w = locked.control;
        if (!w)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setReadOnly(false);
            // The lock notes only the colour, so the focus policy is set to StrongFocus and not
            // read back from anywhere.
            edit->setFocusPolicy(Qt::StrongFocus);
            if (auto* fedit = qobject_cast<TFDBEdit*>(edit)) {
                fedit->SetNormalColor(locked.previousBase);
            } else {
                QPalette p = edit->palette();
                p.setColor(QPalette::Base, locked.previousBase);
                edit->setPalette(p);
            }
        } else if (auto* box = qobject_cast<TFDBCheckBox*>(w)) {
            box->setEnabled(true);
            box->setFocusPolicy(Qt::StrongFocus);
        } else {
            w->setEnabled(true);
        }
    }
    m_lockList.clear();
    m_editorsLocked = false;
}

// --- focus and fields ----------------------------------------------------------------

TField* TfmAbsMdiData::GetFocusedField()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return nullptr;
    TInterfaceToMarkedRows* marked = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    GetControlDataInfo(focus, marked, info, field);
    return field;
}

// Answers the focused data control or, while the focus is outside the window, the one used last.
// It also updates that memory, so calling it has an effect on later answers.
QWidget* TfmAbsMdiData::ActiveDataControl()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) {
        // The focus in the window, on a data control or not, decides.
        if (!DataControlOf(focus))
            return nullptr;
        m_lastDataControl = focus;
        return focus;
    }
    // The focus is elsewhere (a message box, the main menu, another window,
    // or nowhere yet after a restore): the control used last in this window.
    if (m_lastDataControl && isAncestorOf(m_lastDataControl) && DataControlOf(m_lastDataControl))
        return m_lastDataControl;
    // The remembered control has left the window or is no data control any more.
    return nullptr;
}

// The control in use decides; without one the main source, the first added, stands in.
TDataSource* TfmAbsMdiData::GetActiveDataSource()
{
    if (QWidget* control = ActiveDataControl())
        return DataControlOf(control)->DataControlSource();
    return m_dataSources.empty() ? nullptr : m_dataSources.front();
}

TDataSet* TfmAbsMdiData::GetActiveDataSet()
{
    TDataSource* source = GetActiveDataSource();
    return source ? source->DataSet() : nullptr;
}

QWidget* TfmAbsMdiData::FindEditorForField(TField* field)
{
    if (!field)
        return nullptr;
    for (QWidget* w : findChildren<QWidget*>()) {
        // An editor that cannot take the focus at present is passed over, so FocusField can go on
        // to the grids.
        if (!IsFieldEditor(w) || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
            continue;
        if (GetDataControlField(w) == field)
            return w;
    }
    return nullptr;
}

// Tries the single-field editors first and then the grid columns. Answers false when nothing could
// be focused, also for a field that appears nowhere.
bool TfmAbsMdiData::FocusField(TField* field)
{
    if (QWidget* editor = FindEditorForField(field)) {
        editor->setFocus();
        return true;
    }
    for (TFDBGrid* grid : findChildren<TFDBGrid*>()) {
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            if (grid->ColumnField(c) != field)
                continue;
            // The first grid that shows the field decides; if it is hidden or disabled, no further
            // grid is tried.
            if (!grid->isVisible() || !grid->isEnabled())
                return false;
            grid->setFocus();
            grid->SetSelectedIndex(c);
            return true;
        }
    }
    return false;
}

void TfmAbsMdiData::GetNextFocusTarget(QWidget*& control, TField*& field)
{
    control = nullptr;
    field = nullptr;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return;
    // The focus may sit on a child widget inside a grid, so the parents are searched up to the
    // window. Within a grid the target is that grid with its selected field.
    for (QWidget* w = focus; w && w != this; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<TFDBGrid*>(w)) {
            control = grid;
            field = grid->SelectedField();
            return;
        }
    }
    // Outside a grid the next control in focus order is the target; its field stays null when it
    // shows none.
    control = FindNextFocusControl(focus, fmNext);
    TInterfaceToMarkedRows* marked = nullptr;
    TFFieldsInfo* info = nullptr;
    if (control)
        GetControlDataInfo(control, marked, info, field);
}

void TfmAbsMdiData::FocusControlField(QWidget* control, TField* field)
{
    if (!control)
        return;
    // In a grid only the column is selected and the focus is not set; a field without a column
    // changes nothing.
    if (auto* grid = qobject_cast<TFDBGrid*>(control)) {
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            if (grid->ColumnField(c) == field) {
                grid->SetSelectedIndex(c);
                break;
            }
        }
        return;
    }
    control->setFocus();
}

// --- lookup protocol ------------------------------------------------------------------

bool TfmAbsMdiData::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    // Emptied first, so the caller does not read values left from an earlier call when the answer
    // is false.
    formClass.clear();
    fields.clear();
    if (!field || !data::dmG)
        return false;
    // A description counts only when it names both a register and its fields; either one alone
    // gives false.
    return data::dmG->FieldLookupInfo(*field, formClass, fields) && !formClass.isEmpty() && !fields.isEmpty();
}

TfmAbsMdiData* TfmAbsMdiData::OpenRegisterByName(const QString& className, bool& wasOpen, bool& found, bool create)
{
    // Asked without creating first, because afterwards an open register could not be told from one
    // just made. The caller needs this to know whether it may close the register again.
    TfmAbs* existing = FindModuleFormByClassName(className, false);
    wasOpen = existing != nullptr;
    TfmAbs* form = create ? FindModuleFormByClassName(className, true) : existing;
    // found can be true while the result is null: the form exists but is not a data window.
    found = form != nullptr;
    return qobject_cast<TfmAbsMdiData*>(form);
}

// Finds or creates the register for the focused field and notes what the later return needs. The
// members are set only after the register is there, so an attempt without a result leaves them as
// they were.
TfmAbsMdiData* TfmAbsMdiData::CreateLookupForm()
{
    TField* field = GetFocusedField();
    if (!field)
        return nullptr;
    QString formClass;
    QString registerFields;
    if (!GetLookupForField(field, formClass, registerFields))
        return nullptr;
    bool wasOpen = false;
    bool found = false;
    TfmAbsMdiData* reg = OpenRegisterByName(formClass, wasOpen, found, true);
    if (!reg)
        return nullptr;
    // Only a register opened for this lookup is closed after it; one that the user already had
    // open stays.
    m_closeLookupAfterReturn = !wasOpen;
    m_callerFieldName = field->FieldName();
    m_lookupValue = field->Value();
    m_lookupKeyFields = registerFields;
    m_callerTargetFields = m_callerFieldName;
    m_callerDataSet = field->DataSet();
    m_registerReturnFields = registerFields;
    // The document number of a series takes the series' next number: the
    // register is located on the series named by the sibling field.
    if (FormClassName(reg) == QStringLiteral("TfmLDoklRady") &&
        m_callerFieldName.startsWith(QStringLiteral("Doklad"))) {
        // The part after the six letters of "Doklad" is put into the sibling's name: "DokladFV"
        // leads to "DoklFVRada", and plain "Doklad" to "DoklRada".
        const QString rest = m_callerFieldName.mid(6);
        if (TField* series = m_callerDataSet->FindField(QStringLiteral("Dokl") + rest + QStringLiteral("Rada"))) {
            m_lookupValue = series->Value();
            m_lookupKeyFields = QStringLiteral("Rada");
            // The register is searched by the series but hands back another column, its next
            // number, which goes into the document number field.
            m_registerReturnFields = QStringLiteral("CaDoklad");
            m_callerTargetFields = m_callerFieldName;
        }
    }
    // Comes last, so it receives the field lists as the series case has left them.
    MapLookupFields(formClass, field, m_registerReturnFields, m_callerTargetFields);
    return reg;
}

bool TfmAbsMdiData::OpenLookupForm()
{
    TfmAbsMdiData* reg = nullptr;
    // Noted before the register takes the focus; FormActivate returns to this control when the
    // value is refused.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        m_lookupFocus = focus;
    else
        m_lookupFocus = ActiveDataControl();
    {
        // Covers both the creation and the showing, since either can activate the register.
        TFlagScope opening(g_lookupOpening);
        reg = CreateLookupForm();
        m_lookupWindow = reg;
        // A register that already has a caller keeps it and is only brought forward; its lookup
        // state and position are not changed.
        if (reg && !reg->m_lookupCaller) {
            reg->SetLookupCaller(this);
            reg->LocateLookupValue(m_lookupKeyFields, m_lookupValue);
        } else if (reg) {
            reg->ShowAndActivate();
        }
    }
    return reg != nullptr;
}

// Tries the helpers in order: the field's register, the text helper, and for a numeric field the
// calculator. False tells that none of them applied.
bool TfmAbsMdiData::OpenFieldLookup()
{
    if (OpenLookupForm())
        return true;
    if (OpenTextHelper())
        return true;
    TField* field = GetFocusedField();
    if (field && field->IsNumeric()) {
        OpenCalculator();
        return true;
    }
    return false;
}

// Marks this window as the register of the caller and turns the mode on. OpenLookupForm calls it
// with the opening flag set, so the activation caused here is not taken for the end of a lookup.
void TfmAbsMdiData::SetLookupCaller(TfmAbsMdiData* caller)
{
    m_lookupCaller = caller;
    ShowAndActivate();
    g_lookupMode = true;
}

void TfmAbsMdiData::LocateLookupValue(const QString& keyFields, const QVariant& value)
{
    TDataSet* ds = MainDataSet();
    // Without an open data set, key fields or a value, the register simply stays on its present
    // record.
    if (!ds || !ds->Active() || keyFields.isEmpty() || value.isNull())
        return;
    // One value locates by the first key field: the field descriptions pair
    // one register field with the caller's one field.
    QString fields = keyFields;
    // For the key fields "Kod;Nazev" and the single value "ab" the search uses "Kod" alone and,
    // being partial and without regard to case, can stop at "ABC". A list of values is matched
    // against all the fields.
    if (value.typeId() != QMetaType::QVariantList)
        fields = SplitFields(keyFields).value(0);
    try {
        ds->Locate(fields, value, dataset::loCaseInsensitive | dataset::loPartialKey);
    } catch (const dataset::EDatabaseError&) {
        // A value the register cannot look for leaves it where it is.
    }
}

// Runs in the register. Both windows are held by guarded pointers, because activating, clearing
// and the hook may close either of them before the method ends.
void TfmAbsMdiData::ReturnLookupValue(bool accept)
{
    QPointer<TfmAbsMdiData> self(this);
    QPointer<TfmAbsMdiData> caller = m_lookupCaller;
    if (!caller)
        return;
    // Must be set before the caller is activated, since its FormActivate reads it to decide
    // whether to copy the value.
    caller->m_lookupAccepted = accept;
    {
        TFlagScope returning(g_lookupReturning);
        caller->ShowAndActivate();
        // The caller's activation normally runs the return; a caller that was
        // already the active window is not activated again, so it runs here.
        if (caller && caller->m_lookupWindow == this)
            caller->FormActivate();
    }
    // In a chain where A opened B and B opened C, the return from C leads to B, which still serves
    // A; the mode then stays on. It ends only when the caller is itself nobody's register.
    if (caller && !caller->m_lookupCaller)
        SetLookupMode(false);
    if (self)
        AfterLookupReturn(accept);
    // Last, because it may close this register.
    if (caller)
        caller->FinishLookupReturn();
}

void TfmAbsMdiData::FinishLookupReturn()
{
    // Both members are emptied as they are read, so a nested call finds nothing left to close or
    // focus.
    QPointer<QWidget> focus = std::exchange(m_lookupReturnFocus, nullptr);
    if (QPointer<TfmAbsMdiData> reg = std::exchange(m_lookupToClose, nullptr)) {
        // The register forgets the lookup before it closes, so its closing no longer touches the
        // caller.
        reg->ClearLookupState();
        // The frame is closed where there is one, so that it does not stay behind empty.
        if (QMdiSubWindow* sub = reg->SubWindow())
            sub->close();
        else
            reg->close();
    }
    // Closing the register may have activated another window, so this one is brought forward again
    // before the focus is set.
    ShowAndActivate();
    if (focus && isAncestorOf(focus) && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
}

// Copies the chosen register record into the caller's data set. Database errors are not caught
// here; FormActivate reports them.
void TfmAbsMdiData::AcceptLookupValue()
{
    if (!m_callerDataSet || !m_lookupWindow)
        return;
    TDataSet* main = MainDataSet();
    // The lock concerns the main data set; a field of another data set can still take the value.
    if (!AreEditorsUnlocked() && main == m_callerDataSet) {
        MsgBoxInfo(windowTitle(), QStringLiteral("Tabulku %1 nelze změnit").arg(MdiDataSetCaption(m_callerDataSet)));
        return;
    }
    TDataSet* source = m_lookupWindow->MainDataSet();
    if (!source || !source->Active() || source->IsEmpty())
        return;
    // A data set already in edit or insert state is left in it, so changes entered so far are
    // kept.
    if (m_callerDataSet->State() != TDataSetState::dsEdit && m_callerDataSet->State() != TDataSetState::dsInsert)
        m_callerDataSet->Edit();
    // The lists are paired name by name, as far as both have names.
    const QStringList from = SplitFields(m_registerReturnFields);
    const QStringList to = SplitFields(m_callerTargetFields);
    // The shorter list sets the limit: "Kod;Nazev" paired with "Zbozi" copies only Kod into Zbozi.
    const int n = static_cast<int>(std::min(from.size(), to.size()));
    for (int i = 0; i < n; ++i)
        m_callerDataSet->FieldByName(to[i])->SetValue(source->FieldByName(from[i])->Value());
}

void TfmAbsMdiData::GridDoubleClicked()
{
    // Outside the lookup mode a double click has no effect here; descendants can give it one.
    if (g_lookupMode)
        ReturnLookupValue(true);
}

// Leaves the register to close and the focus to return to untouched. ReturnLookupValue may end the
// mode before FinishLookupReturn needs those two.
void TfmAbsMdiData::ClearLookupState()
{
    m_lookupAccepted = false;
    m_lookupCaller = nullptr;
    m_lookupWindow = nullptr;
    m_closeLookupAfterReturn = false;
    m_lookupKeyFields.clear();
    m_lookupValue = QVariant();
}

// Sorts activations by the protocol's flags: while opening, nothing happens; while returning, the
// value is taken over; any other activation during a lookup ends it.
void TfmAbsMdiData::FormActivate()
{
    if (g_lookupOpening) {
        // The protocol itself brings the register forward.
    } else if (g_lookupReturning) {
        // Only the window that opened a register has something to take over, and only once,
        // because the pointer is cleared below.
        if (m_lookupWindow) {
            QPointer<TfmAbsMdiData> reg = m_lookupWindow;
            if (m_lookupAccepted) {
                QWidget* control = nullptr;
                TField* field = nullptr;
                // Worked out before the value is copied, while the focus is still on the field
                // that asked for the lookup.
                GetNextFocusTarget(control, field);
                try {
                    // Errors are shown and end here, so the rest of the return still runs and the
                    // lookup state is cleaned up. An EAbort ends the copying without a message.
                    AcceptLookupValue();
                } catch (const dataset::EAbort&) {
                } catch (const dataset::EDatabaseError& e) {
                    MsgBoxError(windowTitle(), e.message());
                } catch (const std::exception& e) {
                    MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
                }
                AfterLookupAccepted(control, field);
                FocusControlField(control, field);
            }
            // The user goes on where the accepted value sent the focus, or
            // where the lookup was asked for.
            QWidget* focus = QApplication::focusWidget();
            m_lookupReturnFocus = m_lookupAccepted && focus && isAncestorOf(focus) ? focus : m_lookupFocus.data();
            m_lookupFocus = nullptr;
            m_lookupAccepted = false;
            // The register closes once this activation is complete: closed
            // while it is still the area's active window, the area would
            // activate another window in this one's place.
            if (m_closeLookupAfterReturn && reg)
                m_lookupToClose = reg;
            else if (reg)
                reg->m_lookupCaller = nullptr;
            // ReturnLookupValue checks this pointer to see whether the activation has already done
            // the return.
            m_lookupWindow = nullptr;
            m_closeLookupAfterReturn = false;
        }
    } else if (g_lookupMode) {
        // Activating a window outside the protocol ends the lookup.
        SetLookupMode(false);
    }
    TCtrlTabPreview::BringToFront();
    // The view manager serves the agenda window activated last.
    if (fmViewAdm && inherits("pelorn::shell::TfmAbsDb") && fmViewAdm->AttachedForm() != this)
        fmViewAdm->LoadForForm(this);
    TfmAbsMdi::FormActivate();
}

// --- templates --------------------------------------------------------------------------

QString TfmAbsMdiData::GetTemplateDir() { return data::TemplatesDir(); }

// The list file carries the window's settings name, so each such name has its own list. An empty
// result means there is no templates folder.
QString TfmAbsMdiData::TemplateListFileName()
{
    const QString dir = GetTemplateDir();
    if (dir.isEmpty())
        return QString();
    return QDir(dir).filePath(GetFormIniName() + QStringLiteral(".txt"));
}

// Decides whether a name may become part of a file name. Separators, colons, control characters,
// outer blanks and two dots in a row are refused, so "a..b" fails although it holds no separator.
bool TfmAbsMdiData::IsValidTemplateName(const QString& name)
{
    if (name.isEmpty() || name != name.trimmed())
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    if (name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return IsValidFileName(name);
}

QString TfmAbsMdiData::InvalidTemplateNameText(const QString& name)
{
    return QStringLiteral("Název vzoru \"%1\" nelze použít jako název souboru.").arg(name);
}

QString TfmAbsMdiData::TemplateFileName(const QString& name)
{
    if (!IsValidTemplateName(name))
        return QString();
    const QString list = TemplateListFileName();
    if (list.isEmpty())
        return QString();
    // The list's path without its extension is the prefix: for a list "Faktury.txt" the template
    // "dopis" is stored in "FakturyDopis.txt". As the first letter is raised, "dopis" and "Dopis"
    // share one file.
    const QString path = RemoveFileExt(list) + UpperFirstChar(name) + QStringLiteral(".txt");
    // The file stays inside the templates folder whatever the name holds.
    const QString folder = QDir::cleanPath(QFileInfo(list).absolutePath());
    if (QDir::cleanPath(QFileInfo(path).absolutePath()) != folder)
        return QString();
    return path;
}

// Writes the text first and adds the name only after that succeeded, so a failed save adds no name
// to the list. Each failure is reported to the user and answers false.
bool TfmAbsMdiData::SaveTemplate(const QString& name, const QString& text)
{
    const QString path = TemplateFileName(name);
    if (path.isEmpty()) {
        MsgBoxError(windowTitle(), InvalidTemplateNameText(name));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        MsgBoxError(windowTitle(),
                    QStringLiteral("Složku vzorů %1 nelze vytvořit.").arg(QFileInfo(path).absolutePath()));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        MsgBoxError(windowTitle(), QStringLiteral("Vzor nelze uložit do souboru %1.").arg(path));
        return false;
    }
    file.write(text.toUtf8());
    // Commit also fails when an earlier write did, so the write above needs no check of its own;
    // the previous file then stays as it was.
    if (!file.commit()) {
        MsgBoxError(windowTitle(), QStringLiteral("Vzor nelze uložit do souboru %1.").arg(path));
        return false;
    }
    if (!m_templateNames.contains(name, Qt::CaseInsensitive))
        m_templateNames << name;
    // The list is written at once and not only when the window is destroyed. The result of the
    // method concerns the text alone.
    QSaveFile list(TemplateListFileName());
    if (list.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&list);
        for (const QString& n : m_templateNames)
            out << n << '\n';
        out.flush();
        list.commit();
    }
    return true;
}

// False only for a name that gives no path; a valid name that is not listed also answers true. The
// list file itself follows at the next save or when the window is destroyed.
bool TfmAbsMdiData::DeleteTemplate(const QString& name)
{
    const QString path = TemplateFileName(name);
    if (path.isEmpty())
        return false;
    for (int i = 0; i < m_templateNames.size(); ++i) {
        if (m_templateNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            m_templateNames.removeAt(i);
            break;
        }
    }
    QFile::remove(path);
    return true;
}

// An empty string can mean an invalid name, a file that could not be opened or an empty template.
QString TfmAbsMdiData::LoadTemplateText(const QString& name)
{
    const QString path = TemplateFileName(name);
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// --- field descriptions ----------------------------------------------------------------------

void TfmAbsMdiData::BindFieldInfo()
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<TFLabel*>(w)) {
            auto* edit = qobject_cast<TFDBEdit*>(label->FocusControl());
            if (!edit)
                continue;
            QString formClass;
            QString fields;
            TField* field = edit->Field();
            // A label already marked as a lookup label keeps its mark; otherwise the field
            // description of its editor decides.
            if (!label->LkpMode())
                label->SetLkpMode(field && GetLookupForField(field, formClass, fields));
            if (label->LkpMode()) {
                label->setToolTip(QStringLiteral("Klepnutí otevře seznam"));
                label->setCursor(Qt::PointingHandCursor);
                // The method may run again, and a label must have the filter and its place in the
                // list only once.
                if (std::find(m_lookupLabels.begin(), m_lookupLabels.end(), label) == m_lookupLabels.end()) {
                    label->installEventFilter(this);
                    m_lookupLabels.emplace_back(label);
                }
            }
            continue;
        }
        if (!IsFieldEditor(w))
            continue;
        TField* field = GetDataControlField(w);
        if (!field || !data::dmG)
            continue;
        bool readOnly = false;
        QString hint;
        data::dmG->ColumnHintAndReadOnly(*field, readOnly, hint);
        if (auto* edit = qobject_cast<TFDBEdit*>(w)) {
            QString formClass;
            QString fields;
            if (GetLookupForField(field, formClass, fields))
                hint += QStringLiteral("\n\rF12 - otevře seznam");
            // Set in both directions, so the description replaces whatever the editor had before.
            // A check box or radio group is only ever disabled here.
            edit->setReadOnly(readOnly);
        } else if (readOnly) {
            w->setEnabled(false);
        }
        w->setToolTip(hint);
    }
}

bool TfmAbsMdiData::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The list holds nothing but TFLabel objects, which makes the cast below valid. A deleted
        // label's pointer is null and matches no watched object.
        for (const QPointer<QWidget>& label : m_lookupLabels) {
            if (label == watched) {
                LkpLabelClick(static_cast<TFLabel*>(label.data())->FocusControl());
                return true;
            }
        }
    }
    // Everything else must go on to the base class, whose filter tracks the frame's moves, state
    // changes and closing.
    return TfmAbsMdi::eventFilter(watched, event);
}

void TfmAbsMdiData::LkpLabelClick(QWidget* focusControl)
{
    // The focus has to move first, because the lookup works on the focused field.
    if (focusControl)
        focusControl->setFocus();
    OpenFieldLookup();
}

}  // namespace pelorn::shell
