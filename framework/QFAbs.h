#pragma once

#include "foundation/forms/FDBCtrls.h"
#include "framework/QFColors.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QKeyEvent;
class QMetaObject;

namespace pelorn {
class TExIniFile;
}
namespace pelorn::dataset {
class TDataSource;
}
namespace pelorn::data {
class TAccessEntity;
}

namespace pelorn::shell {

// The class name of a window as the program stores it in settings and
// compares it: the meta-object's class name without namespaces
// ("pelorn::ledger::TfmGrMapa" gives "TfmGrMapa").
QString FormClassName(const QMetaObject* meta);
QString FormClassName(const QObject* object);

// A window's placement as its settings keep it: the window state (0 normal,
// 1 minimised, 2 maximised), the normal-state rectangle and the minimised and
// maximised positions (-1, -1 when unknown).
struct TFormPlacement {
    int State = 0;
    QRect Normal;
    QPoint MinPos{-1, -1};
    QPoint MaxPos{-1, -1};
};

// The root of every window of the program: the main window, the agenda
// windows (through TfmAbsMdi), dialogs and wizards.
//
// A window is built in two steps. The derived constructor lays out the
// window's controls, sets its object name ("fmCPokladna": the component name
// that names its settings section) and its designed size (resize) and colour.
// Then Create runs the creation protocol: the access check (refusal: the
// error box "Nemáte přístupové oprávnění pro %s." and a silent abort,
// dataset::EAbort), FormCreate (designed size remembered, settings read from
// the logged-on user's INI), the colour defaults, key preview and
// CloseIfNoAccess. CreateForm<T> does both and deletes the object when Create
// raises, so a refused window never appears.
//
// Destruction: FormDestroy (settings written while a user is logged on; its
// exceptions are swallowed) runs once, before any destructor, when the window
// is closed for good (an MDI window, or any window with
// Qt::WA_DeleteOnClose), deleted with deleteLater, freed with FreeForm or
// held in a TFormPtr. A window deleted plainly writes no settings (its
// derived classes' overrides are already gone when the root destructor
// runs); an MDI window still leaves the open-window list.
//
// Keys: every key pressed in the window reaches FormKeyDown before the
// focused control (key preview); Esc closes the window when CanCloseByEscape,
// Ctrl+F11 restores the designed size.
//
// Geometry (Left, Top, Width, Height, window state) is that of FormWindow():
// the window itself when top-level, its QMdiSubWindow frame for MDI windows.
class TfmAbs : public QWidget {
    Q_OBJECT
public:
    // The system-menu command of the colour dialog.
    static constexpr int kCmdChangeColor = 61505;
    // The right level that means no rights at all on an agenda.
    static constexpr int kNoRightsLevel = 10;

    explicit TfmAbs(QWidget* parent = nullptr);
    ~TfmAbs() override;

    // The creation protocol (see the class comment). Raises dataset::EAbort
    // after the refusal message when the user has no rights; any other
    // exception of the steps is shown as the class name, ".Create <", the
    // object name, ">: " and its message, and raised again.
    void Create();
    bool IsCreated() const { return m_created; }
    bool IsDestroying() const { return m_destroying; }
    bool IsLoadingOrDestroying() const { return !m_created || m_destroying; }

    // Runs FormDestroy once (the settings are written); the window is then
    // ready to be deleted. FreeForm calls it and deletes the window.
    void DoFormDestroy();

    // --- the window's frame ----------------------------------------------
    // The widget whose geometry and state the window keeps: itself, or the
    // MDI sub-window frame around it.
    virtual QWidget* FormWindow();
    int Left();
    int Top();
    int Width();
    int Height();
    void SetBounds(int left, int top, int width, int height);
    // 0 normal, 1 minimised, 2 maximised.
    int WindowStateCode();
    void SetWindowStateCode(int state);
    const QString& BaseCaption() const { return m_baseCaption; }
    int DesignedWidth() const { return m_designedWidth; }
    int DesignedHeight() const { return m_designedHeight; }
    void SetDesignedWidth(int width) { m_designedWidth = width; }
    bool ShowHint() const { return m_showHint; }

    // --- virtual methods ---------------------------------------------------
    virtual void SetBaseCaption(const QString& text);
    // When it differs: stores it and paints the window's background with it.
    virtual void SetColorForm(TColor color);
    virtual TColor GetColorForm() const { return m_colorForm; }
    virtual bool GetDefaultUseRootColors() const { return true; }
    virtual TColor GetDefaultColorForm() const { return m_designedColor; }
    virtual void SetHighlightCurrentRow(bool value) { m_highlightCurrentRow = value; }
    // When it differs: stores it and gives it to every grid of the window.
    virtual void SetColorGrid(TColor color);
    // When it differs: stores it (the calculated columns of data windows use it).
    virtual void SetColorCalc(TColor color);
    // When it differs: stores it and gives it to every TFLabel and TFDBGrid.
    virtual void SetColorLkp(TColor color);
    virtual void SetColorSel(TColor color) { m_colorSel = color; }
    virtual void SetColorEditRowFont(TColor color) { m_colorEditRowFont = color; }
    virtual void SetColorCurRowFont(TColor color) { m_colorCurRowFont = color; }
    // When it differs: stores it and repaints the grids while the current row
    // is highlighted.
    virtual void SetColorCurRow(TColor color);
    // When it differs: stores it and gives it to every TFDBEdit and TFDBGrid.
    virtual void SetInterfaceMode(TInterfaceMode mode);
    // The settings section: see GetFormIniName.
    virtual QString GetIniSection();
    // GetIniSection + "." + the station identifier: values of one computer.
    virtual QString GetLocalIniSection();

    TColor ColorGrid() const { return m_colorGrid; }
    TColor DefaultColorGrid() const { return m_defaultColorGrid; }
    void SetDefaultColorGrid(TColor color) { m_defaultColorGrid = color; }
    TColor ColorCalc() const { return m_colorCalc; }
    TColor ColorLkp() const { return m_colorLkp; }
    TColor ColorSel() const { return m_colorSel; }
    TColor ColorEditRowFont() const { return m_colorEditRowFont; }
    TColor ColorEditRowBrush() const { return m_colorEditRowBrush; }
    TColor ColorCurRowFont() const { return m_colorCurRowFont; }
    TColor ColorCurRow() const { return m_colorCurRow; }
    TColor ColorInactiveText() const { return m_colorInactiveText; }
    TColor ColorReadOnlyFont() const { return m_colorReadOnlyFont; }
    bool HighlightCurrentRow() const { return m_highlightCurrentRow; }
    TInterfaceMode InterfaceMode() const { return m_interfaceMode; }
    bool UseRootColors() const { return m_rootColors; }
    const data::TAccessEntity* AccessEntity() const { return m_accessEntity; }

    // --- overridable hooks -------------------------------------------------
    // Opens the colour dialog of the window (modal); the base picks the
    // window's colour with the user's custom colours and stores it as
    // the window's own ("RootColors" off).
    // The window's colour dialog (SetFormColorDialog), else the plain colour
    // dialog with the user's custom colours.
    virtual void ChangeFormColor();
    // Centre over the main window's client area, in screen coordinates;
    // centred on the screen without a main window.
    virtual int GetCenteredTop();
    virtual int GetCenteredLeft();
    virtual int GetDefaultTop() { return GetCenteredTop(); }
    virtual int GetDefaultLeft() { return GetCenteredLeft(); }
    virtual int GetDefaultWidth() { return Width(); }
    // Current height + the system caption height − GetDesignCaptionHeight.
    virtual int GetDefaultHeight();
    virtual bool IsDesignedWithThemeCaption() { return false; }
    virtual int GetDesignCaptionHeight() { return IsDesignedWithThemeCaption() ? 26 : 19; }
    virtual bool IsDefaultSize();
    // Designed width and height, then KeepOnScreen.
    virtual void RestoreDefaultSize();
    // Left := max(0, min(Left, screen width − Width)); Top likewise.
    virtual void KeepOnScreen();
    virtual bool CanCloseByEscape() { return true; }
    virtual void LoadFormSettings();
    virtual void SaveFormSettings();
    virtual void ReadSettings(TExIniFile& ini);
    virtual void WriteSettings(TExIniFile& ini);
    // Sets the access entity that guards the window; none in the base.
    virtual void InitAccessEntity() { m_accessEntity = nullptr; }
    // Refuses (error box, dataset::EAbort) when the logged-on user holds the
    // no-rights level on the access entity.
    virtual void CheckAccess();
    virtual void ActiveFormChanged() {}
    virtual QString GetFormIniName();
    virtual QString GetIniFileName();
    virtual bool IsRestoredAtStartUp() { return true; }
    virtual void WriteSettingsIfLoggedOn(TExIniFile& ini);
    // Restores a minimised window, brings any other to the front and
    // activates it.
    virtual void ShowAndActivate();
    virtual void PreviewDefaultReport() {}
    virtual void PrintDefaultReport() {}
    virtual bool HasDefaultReport() { return false; }
    // Closes the window when the user holds the no-rights level on its entity.
    virtual void CloseIfNoAccess();
    // The first grid of the window bound to Source, or nullptr.
    virtual TFDBGrid* FindGridOfDataSource(dataset::TDataSource* source);
    virtual void FirmaChanged() {}
    virtual void AdaptToFirma() {}
    virtual void ReloadContents() {}
    // Puts "," in front of (or removes it from) the display format of the
    // numeric fields of the datasets registered with AddOwnedDataSet,
    // following the main window's option "SepThousand".
    virtual void ApplyThousandSeparator();
    virtual void RefreshData() {}
    virtual bool OpenCalculator() { return false; }
    virtual bool OpenTextHelper() { return false; }
    virtual bool IsEditing() { return false; }

    // --- non-virtual services ----------------------------------------------
    // Makes Control the focused control; with PostTab the focus then moves on
    // to the next control, as a posted Tab would.
    void FocusEditor(QWidget* control, bool postTab);
    // The distinct data sources of the window's data controls, in widget order.
    void CollectDataSources(std::vector<dataset::TDataSource*>& list);
    // Datasets that belong to the window itself (not to a data module); their
    // numeric display formats follow ApplyThousandSeparator. Not owned.
    void AddOwnedDataSet(dataset::TDataSet* dataSet);

    // The key preview: called with every key pressed in the window before the
    // focused control sees it; accepting the event consumes the key. The base
    // handles Esc (closes when CanCloseByEscape) and Ctrl+F11 (the designed
    // size); descendants call it for keys they do not handle.
    virtual void FormKeyDown(QKeyEvent* event);

protected:
    // The resource handlers of the root class.
    virtual void FormCreate();
    virtual void FormDestroy();
    virtual void FormResize() {}
    void xRestoreDefaultSize1Click() { RestoreDefaultSize(); }

    // Runs the colour dialog through the system-menu command.
    void SysCommand(int command);

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // A window whose close is final runs FormDestroy after an accepted close.
    virtual bool IsFreedOnClose();
    // MDI windows show themselves at the end of Create (visible by design).
    virtual bool IsShownOnCreate() { return false; }
    // The placement of the settings: a top-level window's rectangle is in
    // work-area coordinates; MDI windows override both with the client area's.
    virtual void ApplyPlacement(const TFormPlacement& placement);
    virtual TFormPlacement CurrentPlacement();

    const data::TAccessEntity* m_accessEntity = nullptr;  // not owned

private:
    bool HasNoRights();

    int m_designedHeight = 0;
    int m_designedWidth = 0;
    QString m_baseCaption;
    bool m_highlightCurrentRow = false;
    TColor m_colorInactiveText = clGrayText;
    TColor m_colorReadOnlyFont = clGray;
    TColor m_colorGrid = 0;
    TColor m_defaultColorGrid = 0;
    TColor m_colorCalc = 0;
    TColor m_colorLkp = 0;
    TColor m_colorSel = 0;
    TColor m_colorEditRowFont = clInactiveCaptionText;
    TColor m_colorEditRowBrush = clInactiveCaption;
    TColor m_colorCurRowFont = clHighlightText;
    TColor m_colorCurRow = clGreen;
    TInterfaceMode m_interfaceMode = TInterfaceMode::imOld;
    TColor m_colorForm = clBtnFace;
    TColor m_designedColor = clBtnFace;
    bool m_rootColors = true;
    bool m_showHint = true;
    bool m_created = false;
    bool m_formCreated = false;
    bool m_destroying = false;
    bool m_formDestroyed = false;
    std::vector<dataset::TDataSet*> m_ownedDataSets;  // not owned
};

// Builds a window: constructs T with the arguments, runs Create and returns
// it; when Create raises, the half-built window is deleted and the exception
// (dataset::EAbort for a refusal) goes on to the caller.
template <class T, class... Args>
T* CreateForm(Args&&... args)
{
    T* form = new T(std::forward<Args>(args)...);
    try {
        form->Create();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

// FormDestroy, then deletes the window (its MDI frame with it). Null: nothing.
void FreeForm(TfmAbs* form);
// Closes the window as its close box does (it may refuse); a window that
// closed and is to be freed is freed at once, not at a later turn of the
// event loop, so that nothing of it (its own tables, its links to the data
// modules' sources) outlives a change of the data it showed. True when the
// window closed. Never for a window whose own code is running.
bool CloseFormNow(TfmAbs* form);

// Owns a window and frees it with FreeForm.
struct TFormDeleter {
    void operator()(TfmAbs* form) const { FreeForm(form); }
};
template <class T>
using TFormPtr = std::unique_ptr<T, TFormDeleter>;

// The colour dialog of a window (the form, grid and root-colour choices)
// that the settings windows provide; an empty function leaves the plain
// colour dialog. True when the window's colours changed.
using TFormColorDialog = std::function<bool(TfmAbs& form)>;
void SetFormColorDialog(TFormColorDialog dialog);

}  // namespace pelorn::shell
