#pragma once

#include "framework/QFAbsMdi.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QWidget;

namespace pelorn {
class TFFieldsInfo;
}  // namespace pelorn

namespace pelorn::dataset {
class TDataSet;
class TDataSource;
class TField;
}  // namespace pelorn::dataset

namespace pelorn::shell {

// The lookup mode of the program: while it is on, a double click in a
// register window returns the chosen value to the window that asked. Switching
// it off clears the lookup state of every open data window.
bool LookupMode();
void SetLookupMode(bool value);

// The base of every MDI window that shows data: the agenda windows and the
// register windows.
//
// It keeps the window's data sources (the first one is the main one; the
// sources belong to the data modules, never to the window), binds the hints
// and read-only flags of its editors to the program's field descriptions,
// runs the lookup protocol by which a field of one data window takes its value
// from a register window of another module, keeps record templates as text
// files of the templates folder, and locks and unlocks the detail editors.
//
// Lookup protocol: the calling window C asks (OpenFieldLookup) for the
// register R of its focused field; R opens (or comes to front) located on the
// field's value and serves C until it returns (ReturnLookupValue): with
// Accept, C takes the values of R's main record into its fields
// (AcceptLookupValue). A register opened for the lookup closes after the
// return; one that was open already stays open.
class TfmAbsMdiData : public TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmAbsMdiData(QWidget* parent = nullptr);
    ~TfmAbsMdiData() override;

    // --- data sources ------------------------------------------------------
    // Adds a data source (not owned); the first one added is the main one.
    void AddDataSource(dataset::TDataSource* source);
    const std::vector<dataset::TDataSource*>& DataSources() const { return m_dataSources; }
    dataset::TDataSource* MainDataSource() const;
    dataset::TDataSet* MainDataSet() const;

    // --- field information -------------------------------------------------
    // Makes a field information object of this window (not owned; a member
    // of the window that outlives its controls) known to FindFieldsInfo.
    void AddFieldsInfo(TFFieldsInfo* info);
    // The window's field information whose data source is Source: first
    // among those added by AddFieldsInfo, then among those of the window's
    // grids; nullptr for none.
    TFFieldsInfo* FindFieldsInfo(dataset::TDataSource* source) const;

    // True while any listed data set is in edit, insert or set-key state.
    bool IsEditing() override;
    // Every listed data set in the browse state is read again.
    void RefreshData() override;

    // --- editor lock -------------------------------------------------------
    virtual bool AreEditorsUnlocked() const { return !m_editorsLocked; }
    // Makes the writable, tab-stop edits (of the normal window colour) and
    // check boxes inside Container read-only and disables its labels and
    // buttons, remembering each for UnlockDetailEditors.
    void LockEditorsIn(QWidget* container);
    virtual void LockDetailEditors() {}
    // Undoes LockEditorsIn for exactly the controls it changed.
    void UnlockDetailEditors();
    int LockedControlCount() const { return static_cast<int>(m_lockList.size()); }

    // --- focus and fields --------------------------------------------------
    // The field of the focused control; nullptr.
    dataset::TField* GetFocusedField();
    // The focused data control of the window (nullptr while the focus is on
    // another control of the window); with the focus outside the window,
    // the data control focused last; nullptr without one.
    QWidget* ActiveDataControl();
    // The source of the focused data control; with the focus outside the
    // window, that of the data control focused last, else the window's
    // first source (nullptr without one).
    virtual dataset::TDataSource* GetActiveDataSource();
    dataset::TDataSet* GetActiveDataSet();
    // The first visible, focusable edit, check box or radio group bound to Field.
    QWidget* FindEditorForField(dataset::TField* field);
    // Focuses the editor of Field, else the grid column bound to it; false
    // when neither can take the focus.
    bool FocusField(dataset::TField* field);
    // The control that takes the focus after a value was filled in, and its field.
    virtual void GetNextFocusTarget(QWidget*& control, dataset::TField*& field);
    virtual void FocusControlField(QWidget* control, dataset::TField* field);

    // --- lookup protocol ---------------------------------------------------
    // The register window class and the register fields of a field; false
    // when the field has none. The base asks the field descriptions of the
    // general data module.
    virtual bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields);
    // The register window of that class from the module that owns it; with
    // Create it is created or brought forward.
    virtual TfmAbsMdiData* OpenRegisterByName(const QString& className, bool& wasOpen, bool& found, bool create);
    TfmAbsMdiData* CreateLookupForm();
    // The register fields the chosen row gives and the fields of this
    // window's record that receive them, for a lookup of Field in the
    // register of class FormClass. CreateLookupForm sets both to the
    // field's own; a window that takes several columns at once lists them
    // here (paired by position, ";" between names).
    virtual void MapLookupFields(const QString& /*formClass*/, dataset::TField* /*field*/, QString& /*registerFields*/,
                                 QString& /*callerFields*/)
    {
    }
    bool OpenLookupForm();
    // The lookup, else the text picker, else the calculator for a numeric
    // field; false when nothing opened.
    virtual bool OpenFieldLookup();
    virtual void SetLookupCaller(TfmAbsMdiData* caller);
    // Moves the main data set to the row of the caller's value (nothing for
    // an empty value); a register with a row of its own for an empty value
    // (the calendar's today) locates that one.
    virtual void LocateLookupValue(const QString& keyFields, const QVariant& value);
    void ReturnLookupValue(bool accept);
    void AcceptLookupValue();
    virtual void AfterLookupReturn(bool /*accept*/) {}
    // After an accepted lookup value was filled in, before the focus moves
    // on: Control and Field name where it goes (the next control by
    // default); a window may send it elsewhere.
    virtual void AfterLookupAccepted(QWidget*& /*control*/, dataset::TField*& /*field*/) {}
    virtual void GridDoubleClicked();
    virtual void ClearLookupState();

    TfmAbsMdiData* LookupCaller() const { return m_lookupCaller; }
    TfmAbsMdiData* LookupWindow() const { return m_lookupWindow; }
    bool LookupAccepted() const { return m_lookupAccepted; }
    const QString& LookupKeyFields() const { return m_lookupKeyFields; }
    const QVariant& LookupValue() const { return m_lookupValue; }
    const QString& RegisterReturnFields() const { return m_registerReturnFields; }
    const QString& CallerTargetFields() const { return m_callerTargetFields; }

    // --- record templates --------------------------------------------------
    // The text of the current record as a template; empty in the base.
    virtual QString GetRecordAsTemplate() { return QString(); }
    // Fills the current (new) record from a template text; nothing in the base.
    virtual void ApplyTemplateText(const QString& /*text*/) {}
    virtual QString GetTemplateDefaultName() { return QString(); }
    // Stores Text as the template Name (added to the names unless listed,
    // compared without regard to case). Refuses a name that is not a single
    // file-name component with the error box and false; nothing is written
    // outside the templates folder.
    virtual bool SaveTemplate(const QString& name, const QString& text);
    // Removes the template Name and deletes its file (only inside the
    // templates folder); false for an invalid name.
    virtual bool DeleteTemplate(const QString& name);
    // The text of the template file; empty for an invalid or missing name.
    QString LoadTemplateText(const QString& name);
    QString GetRecordTemplateText() { return GetRecordAsTemplate(); }
    void ApplyRecordTemplateText(const QString& text) { ApplyTemplateText(text); }
    const QStringList& TemplateNames() const { return m_templateNames; }
    // The templates folder: the open company's "Vzory", else the shared one.
    virtual QString GetTemplateDir();
    QString TemplateListFileName();
    // The template file of Name; empty when Name is not a valid template name.
    QString TemplateFileName(const QString& name);
    // A template name is one non-empty file-name component: no path
    // separator, no "..", no character that file names forbid, no
    // surrounding blanks.
    static bool IsValidTemplateName(const QString& name);
    // The refusal shown for an invalid name.
    static QString InvalidTemplateNameText(const QString& name);

    virtual QString GetReportGroup() { return QString(); }
    // Run after a view definition (columns, order, filter of the grids) was
    // loaded into the window; nothing here. Descendants apply again what a
    // view may have undone, such as the read-only state of some columns.
    virtual void OnLoadPohledMetaData() {}
    virtual void UpdateStatusBar() {}

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormActivate() override;

    // Binds the hints and read-only flags of the editors to the field
    // descriptions; the labels of lookup fields open the register on a click.
    void BindFieldInfo();
    void LkpLabelClick(QWidget* focusControl);
    // A left click on a bound lookup label runs LkpLabelClick.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend void SetLookupMode(bool value);

    std::vector<dataset::TDataSource*> m_dataSources;  // not owned
    std::vector<TFFieldsInfo*> m_fieldsInfos;          // not owned
    std::vector<QPointer<QWidget>> m_lookupLabels;
    QPointer<QWidget> m_lastDataControl;
    QStringList m_templateNames;
    struct TLockedControl {
        QPointer<QWidget> control;
        QColor previousBase;
    };
    std::vector<TLockedControl> m_lockList;
    bool m_editorsLocked = false;

    bool m_closeLookupAfterReturn = false;
    QVariant m_lookupValue;
    QString m_lookupKeyFields;
    QString m_callerFieldName;
    QString m_registerReturnFields;
    QString m_callerTargetFields;
    dataset::TDataSet* m_callerDataSet = nullptr;  // not owned
    bool m_lookupAccepted = false;
    QPointer<TfmAbsMdiData> m_lookupCaller;
    QPointer<TfmAbsMdiData> m_lookupWindow;
    // The control that asked for the lookup, the register to close once the
    // return is complete and the control the user goes on in.
    QPointer<QWidget> m_lookupFocus;
    QPointer<TfmAbsMdiData> m_lookupToClose;
    QPointer<QWidget> m_lookupReturnFocus;

    // The end of a lookup's return, after this window's activation: the
    // register opened for the lookup closes, and this window stays the
    // active one with the focus on the control the user goes on in (closing
    // the register would otherwise activate whichever window the area
    // chooses).
    void FinishLookupReturn();
};

}  // namespace pelorn::shell
