/*
 * Implements the database agenda window: a detail panel with editors above a grid, split by a
 * movable handle, with a status bar below. FormCreate first makes sure that no data set is being
 * edited, then binds grids, opens the data sets, links the window to its data sources and finally
 * restores the view and the record position; FormDestroy takes this apart in a fixed order.
 * Notifications from the sources arrive through TSourceLink objects and end in hooks that repaint
 * the status bar and grid and stop the idle edit timer. View modes 1 to 5 decide which panels show
 * and how high the top one is. Pending records are posted or cancelled from the last source to the
 * first, both on closing and on the edit time-out. Printing goes to the reports module, while
 * pivot grid, Excel and data exchange run through commands registered from outside.
 */
#include "framework/QFAbsDb.h"

#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FRecordLocate.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FStdCtrls.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "foundation/FRecordValues.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "framework/QFAskObdobi.h"
#include "framework/QGridViews.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbSearch.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAbsDbCalc.h"
#include "framework/QFAbsDbFunkce.h"
#include "framework/QFMainLink.h"
#include "framework/QFMsgList.h"
#include "framework/QFormServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHash>
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QMenu>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace pelorn::shell {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TDataSource;
using dataset::TField;

namespace {

// Both panels have this minimum height, so the panel squeezed out in modes 3 and 4 stays shown
// with one pixel. IsListLayout and IsDetailLayout compare against the same value and must change
// together with it.
constexpr int kSplitterMin = 1;

// Key releases are not previewed by the root window class; this filter
// hands the first delivery of each release to the agenda window that holds
// the receiving control.
class TKeyUpPreview : public QObject {
public:
    using QObject::QObject;
    // The window constructor calls this each time, but the static pointer lets one filter serve
    // the whole application. The filter is a child of qApp, and the QPointer turns null when it
    // dies, so a later application object would get a new filter.
    static void Install()
    {
        static QPointer<TKeyUpPreview> installed;
        if (installed || !qApp)
            return;
        installed = new TKeyUpPreview(qApp);
        qApp->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget test must come before the static_cast to QWidget below, because an
        // application-wide filter also sees events of objects that are not widgets.
        if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
            return false;
        // A held key sends releases marked as auto-repeat; they are skipped, so the window hears
        // of the real release.
        if (static_cast<QKeyEvent*>(event)->isAutoRepeat())
            return false;
        auto* receiver = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Qt passes an unhandled key event on from the focused control to its parents, and the
        // filter sees each of these deliveries. A receiver that is an ancestor of the focused
        // control is such a repeat: for an edit inside a panel, the edit's delivery counts and the
        // panel's does not.
        if (focus && receiver != focus && receiver->isAncestorOf(focus))
            return false;
        for (QWidget* w = receiver; w; w = w->parentWidget()) {
            if (auto* form = qobject_cast<TfmAbsDb*>(w)) {
                // A window that is still being created or is already going away has no complete
                // set of data sources to test. The search ends at the nearest agenda window either
                // way.
                if (form->IsCreated() && !form->IsDestroying())
                    form->FormKeyUp();
                break;
            }
        }
        // Returning false lets the release continue to its receiver; the filter just listens.
        return false;
    }
};

// The display label is used for a TFTable that has one; other data sets, and tables with an empty
// label, show their name.
QString DataSetCaption(TDataSet* ds)
{
    if (auto* table = dynamic_cast<TFTable*>(ds); table && !table->DisplayLabel().isEmpty())
        return table->DisplayLabel();
    return ds->Name();
}

}  // namespace

// The window's own link to each listed data source: it turns the source's
// notifications into the window's hooks without touching the events the data
// module set on the source.
class TfmAbsDb::TSourceLink : public dataset::TDataLink {
public:
    TSourceLink(TfmAbsDb& form, TDataSource* source) : m_form(form) { SetDataSource(source); }
    ~TSourceLink() override { SetDataSource(nullptr); }

protected:
    // A null field tells the window's hook that the change is not limited to one field.
    void ActiveChanged() override { m_form.DataChange(DataSource(), nullptr); }
    void EditingChanged() override { m_form.DataStateChanged(DataSource()); }
    void RecordChanged(TField* field) override { m_form.DataChange(DataSource(), field); }
    // Moving to another record calls both hooks: the first repaints the grid's row highlight, the
    // second the status bar.
    void DataSetScrolled(int /*distance*/) override
    {
        m_form.DataSetChanged(DataSet());
        m_form.DataChange(DataSource(), nullptr);
    }

private:
    TfmAbsDb& m_form;
};

// Builds the widgets and their default sizes without touching a data source. Binding waits for
// FormCreate, when the descendant's own controls and sources exist as well.
TfmAbsDb::TfmAbsDb(QWidget* parent) : TfmAbsMdiData(parent)
{
    TKeyUpPreview::Install();
    m_fiMaster.SetName(QStringLiteral("fiMaster"));
    AddFieldsInfo(&m_fiMaster);
    setWindowTitle(QStringLiteral("fmAbsDb"));
    resize(615, 420);
    m_pmEditor = new TAbsDbMenu(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    // Together with the minimum height of both panels this keeps a drag from collapsing a panel to
    // nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(3);

    m_paTop = new QWidget(m_splitter);
    m_paTop->setObjectName(QStringLiteral("paTop"));
    m_paTop->setMinimumHeight(kSplitterMin);
    auto* topLayout = new QVBoxLayout(m_paTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollBox = new TFScrollBox(m_paTop);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollBox->setFrameShape(QFrame::NoFrame);
    // The panel only scrolls; the Tab key passes through it to the editors.
    m_scrollBox->setFocusPolicy(Qt::NoFocus);
    m_scrollBox->setWidgetResizable(true);
    m_detail = new QWidget;
    m_detail->setObjectName(QStringLiteral("paDetail"));
    // The detail panel was created without a parent; the scroll box takes ownership of it here.
    m_scrollBox->setWidget(m_detail);
    topLayout->addWidget(m_scrollBox);

    m_paGrid = new QWidget(m_splitter);
    m_paGrid->setObjectName(QStringLiteral("paGrid"));
    m_paGrid->setMinimumHeight(kSplitterMin);
    auto* gridLayout = new QVBoxLayout(m_paGrid);
    gridLayout->setContentsMargins(0, 1, 0, 0);
    m_grid = new TFDBGrid(m_paGrid);
    m_grid->setObjectName(QStringLiteral("FDBGrid1"));
    gridLayout->addWidget(m_grid);
    m_tabSet = new TAbsDbTabSet(this, m_paGrid);
    gridLayout->addWidget(m_tabSet);

    // Adding the panels explicitly fixes their order: index 0 is the detail, index 1 the grid. The
    // stretch factors and every setSizes call in this class rely on it.
    m_splitter->addWidget(m_paTop);
    m_splitter->addWidget(m_paGrid);
    // The detail panel keeps its height when the window is resized; the
    // grid takes what is left.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The starting window is 420 high and the status bar 19, so the detail gets 209 and the grid
    // 420 - 209 - 19 = 192.
    m_splitter->setSizes({209, 420 - 209 - 19});
    m_topHeightDefault = 209;
    // Once the user drags the handle, the height is the user's choice and FormResize must stop
    // refitting it.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        m_topFollowsFit = false;
        RefreshViewButtons();
    });
    root->addWidget(m_splitter, 1);

    m_paStatusBar = new QWidget(this);
    m_paStatusBar->setObjectName(QStringLiteral("paStatusBar"));
    m_paStatusBar->setFixedHeight(19);
    auto* statusLayout = new QHBoxLayout(m_paStatusBar);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(0);
    m_statusBar = new TAbsDbStatusBar(this, m_paStatusBar);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusLayout->addWidget(m_statusBar, 1);
    m_progressBar = new QProgressBar(m_paStatusBar);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    statusLayout->addWidget(m_progressBar);
    root->addWidget(m_paStatusBar);

    // The timer fires once per start; each key release during an edit starts it afresh through
    // StartEditTimer.
    m_editTimer.setSingleShot(true);
    connect(&m_editTimer, &QTimer::timeout, this, [this] { EditTimerFired(); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { GridDoubleClicked(); });
}

// The child widgets are deleted by the QWidget base, after the members of this class are gone. So
// the tab set must let go of the window and the controls must let go of m_fiMaster here, or they
// would keep pointers to destroyed objects.
TfmAbsDb::~TfmAbsDb()
{
    m_editTimer.stop();
    m_links.clear();
    m_tabSet->DetachForm();
    ReleaseFieldsInfo(m_fiMaster);
}

// Clears the binding just in controls that use this very object; controls bound to other field
// information keep it.
void TfmAbsDb::ReleaseFieldsInfo(TFFieldsInfo& info)
{
    for (auto* grid : findChildren<TFDBGrid*>()) {
        if (grid->FieldsInfo() == &info)
            grid->SetFieldsInfo(nullptr);
    }
    for (auto* label : findChildren<TFLabel*>()) {
        if (label->FieldsInfo() == &info)
            label->SetFieldsInfo(nullptr);
    }
    for (auto* edit : findChildren<TFDBEdit*>()) {
        if (edit->FieldsInfo() == &info)
            edit->SetFieldsInfo(nullptr);
    }
    for (auto* box : findChildren<TFDBCheckBox*>()) {
        if (box->FieldsInfo() == &info)
            box->SetFieldsInfo(nullptr);
    }
}

// --- creation and destruction ------------------------------------------------------

void TfmAbsDb::CheckNoPendingEdits()
{
    // A data set may already be in edit when this window is created, for instance because another
    // agenda window is working on it. The user is told who holds the record, by the holder's title
    // or else by the data set's caption, and creation is aborted.
    for (TDataSource* source : DataSources()) {
        TDataSet* ds = source->DataSet();
        if (!ds || !IsEditMode(ds->State()))
            continue;
        TfmAbs* holder = FindUnsavedAgendaForm();
        const QString caption = holder && holder != this ? holder->windowTitle() : DataSetCaption(ds);
        MsgBoxInfo(windowTitle(), UnsavedAgendaText(caption));
        dataset::Abort();
    }
}

void TfmAbsDb::FormCreate()
{
    // A new sort order of the main data set drops the messages this window stored for its table.
    m_fiMaster.OnReOrderDataSet = [this](TFFieldsInfo&) { FieldsInfoReordered(); };
    // This stands before the first binding and before the data sets are opened, so an aborted
    // creation has not yet changed them.
    CheckNoPendingEdits();
    if (!m_grid->DataSource() && MainDataSource())
        m_grid->SetDataSource(MainDataSource());
    // The grid takes fiMaster from the descendant, which keeps the grid's and
    // the field information's sources together for the window's life.
    if (!m_fiMaster.DataSource() && MainDataSource())
        m_fiMaster.SetDataSource(MainDataSource());
    // A grid sorts, keeps its tab stops and its views through the field
    // information of its data source: fiMaster for the main grid, the
    // window's other field information for the other grids.
    for (auto* grid : findChildren<TFDBGrid*>()) {
        if (!grid->FieldsInfo())
            grid->SetFieldsInfo(FindFieldsInfo(grid->DataSource()));
    }
    // The data sets open before the settings are read, so that the saved
    // active column can be found in the grid.
    for (TDataSource* source : DataSources()) {
        // Data sets that are already active are left as they are, with their current record.
        if (source->DataSet() && !source->DataSet()->Active())
            source->DataSet()->Open();
    }
    TfmAbsMdiData::FormCreate();
    // The links are made after the opening loop, so the window's hooks are not called for the
    // opening of its own data sets.
    for (TDataSource* source : DataSources())
        m_links.push_back(std::make_unique<TSourceLink>(*this, source));
    // Every data control of the window asks the window's duplicate question.
    const TDuplicateQueryEvent query = [this](TField* f, const QVariant& v, bool& may) {
        GridDuplicateQuery(f, v, may);
    };
    for (auto* grid : findChildren<TFDBGrid*>())
        grid->OnDuplicateQuery = query;
    for (auto* edit : findChildren<TFDBEdit*>())
        edit->OnDuplicateQuery = query;
    for (auto* box : findChildren<TFDBCheckBox*>())
        box->OnDuplicateQuery = query;
    // The editors use the field information of their data source (its tab
    // stops and duplication flags); a label shows the flags of its edit.
    for (auto* edit : findChildren<TFDBEdit*>()) {
        if (!edit->FieldsInfo())
            edit->SetFieldsInfo(FindFieldsInfo(edit->DataSource()));
    }
    for (auto* box : findChildren<TFDBCheckBox*>()) {
        if (!box->FieldsInfo())
            box->SetFieldsInfo(FindFieldsInfo(box->DataSource()));
    }
    for (auto* label : findChildren<TFLabel*>()) {
        // A label copies the field information of the edit it leads to, so this loop has to run
        // after the one that binds the edits. Labels for other kinds of control are left alone.
        auto* edit = qobject_cast<TFDBEdit*>(label->FocusControl());
        if (!label->FieldsInfo() && edit)
            label->SetFieldsInfo(edit->FieldsInfo());
    }
    // The detail editors pop up the window's local menu. The grids, labels
    // and the scroll box leave their context-menu requests to the window,
    // which pops up the same menu (TAbsDbMenu::eventFilter).
    for (auto* edit : findChildren<TFDBEdit*>()) {
        if (!edit->PopupMenu())
            edit->SetPopupMenu(m_pmEditor);
    }
    for (auto* box : findChildren<TFDBCheckBox*>()) {
        if (!box->PopupMenu())
            box->SetPopupMenu(m_pmEditor);
    }
    SetCaptionText(windowTitle());
    // The link panel follows the window's size and its submenus from now on.
    TAbsDbFunctionPanel::Of(this)->UpdateFunctionPanel();
    UpdateStatusBar();
    LoadCurrentView();
    AfterCreateHook();
    // The record position is restored after the descendant's hook has run. The status bar is then
    // refreshed a second time, because the current record may have changed.
    RestoreTablePosition();
    UpdateStatusBar();
}

int TfmAbsDb::CountSiblingForms() const
{
    // Windows count as siblings when their object names begin with the same three characters, so
    // names "fmAbc" and "fmAxy" belong together. The window itself is counted while it is in the
    // MDI area; without an MDI area the result is 0.
    QMdiArea* area = shell::MdiArea();
    if (!area)
        return 0;
    const QString prefix = objectName().left(3);
    int count = 0;
    for (QMdiSubWindow* sub : area->subWindowList()) {
        auto* form = qobject_cast<TfmAbsDb*>(sub->widget());
        if (form && form->objectName().startsWith(prefix))
            ++count;
    }
    return count;
}

void TfmAbsDb::NotifyNavigatorForms(TFTable* table)
{
    // Goes through the application's widgets and not through the MDI area, so agenda windows
    // outside that area are told too.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* form = qobject_cast<TfmAbsDb*>(widget);
        if (form && form->IsCreated() && !form->IsDestroying())
            form->RefreshNavigatorFor(table);
    }
}

QString TfmAbsDb::GetTableStateSection()
{
    // The section is extended by the FirmaId, so positions are kept apart for each: section "Abc"
    // with FirmaId 12 becomes "Abc.12". WriteSettings stores and RestoreTablePosition reads under
    // this same name.
    QString section = GetIniSection();
    if (const data::TFirmaIdentity* firma = data::CurrentFirma())
        section += QLatin1Char('.') + QString::number(firma->FirmaId());
    return section;
}

void TfmAbsDb::RestoreTablePosition()
{
    // Moving the record is allowed just in browse state; a table that is closed or being edited
    // keeps its place. WriteSettings applies the same condition before it saves the key.
    auto* table = dynamic_cast<dataset::TTable*>(MainDataSet());
    if (!table || !table->Active() || table->State() != TDataSetState::dsBrowse)
        return;
    const QString file = GetIniFileName();
    if (file.isEmpty())
        return;
    try {
        TExIniFile ini(file);
        LoadRecordKeyFromIni(*table, ini, GetTableStateSection());
    } catch (const std::exception&) {
        // A position that cannot be restored is not worth a message: the
        // table stays on the record it is on.
    }
}

namespace {
// A view names the columns it shows, and only fields the field descriptions
// (or the view gate put in their place) show are taken from it. When they
// show no field of the main grid's table, a loaded view would leave the grid
// without a column: the window then keeps its own layout and stores no
// view.
bool ViewFieldsKnown(TFDBGrid* grid)
{
    TDataSet* ds = grid ? grid->DataSet() : nullptr;
    if (!ds)
        return false;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        // One shown field is enough for a usable view. A grid without a data set, or a data set
        // without fields, gives false.
        if (ViewFieldShown(*ds, *ds->Fields(i)))
            return true;
    }
    return false;
}
}  // namespace

void TfmAbsDb::LoadCurrentView()
{
    // FormDestroy uses the same test before saving, so a window that could not load its view does
    // not overwrite the stored one with its own layout.
    if (ViewFieldsKnown(m_grid))
        shell::LoadCurrentView(this);
}

bool TfmAbsDb::GetFunctionPanelPos(QPoint& pos)
{
    // There is no special panel position at this level: the caller gets false and a zero point.
    pos = QPoint(0, 0);
    return false;
}

void TfmAbsDb::FormDestroy()
{
    // With the option "UkladatPohledy" on, the view the user leaves is the
    // one the window opens with next time.
    if (const TMainFormLink* main = MainFormLink(); main && main->UkladatPohledy() && ViewFieldsKnown(m_grid))
        SaveCurrentView(this);
    // The view is stored: from here on the descendants unbind the grids'
    // data sources, which a grid still bound to field information over
    // its old source would take for a wrong binding.
    for (auto* grid : findChildren<TFDBGrid*>())
        grid->SetFieldsInfo(nullptr);
    // The timer stops before the teardown goes on, so that the time-out dialog cannot come up over
    // a window that is being destroyed.
    StopEditTimer();
    if (m_statusBar)
        m_statusBar->CloseCountHint();
    // The messages are found by table, so they are deleted while the sources still have their data
    // sets.
    for (TDataSource* source : DataSources())
        DeleteFormMessages(source->DataSet());
    // The links go before the base class tears down, so notifications from closing data sets no
    // longer reach the window's hooks.
    m_links.clear();
    TfmAbsMdiData::FormDestroy();
    // The count is taken at this moment and still includes this window as long as it sits in the
    // MDI area.
    BeforeDestroyHook(CountSiblingForms());
}

void TfmAbsDb::DeleteFormMessages(TDataSet* dataSet)
{
    // The cast gives null for a missing data set as well as for one that is no TTable, so callers
    // may pass either. The data module can also be absent, and then there is nothing to delete.
    auto* table = dynamic_cast<dataset::TTable*>(dataSet);
    if (!table || !data::dmLsys)
        return;
    const QString formClass = FormClassName(this);
    ReportedCall([&] { data::dmLsys->DeleteMessages(3, formClass, table, nullptr, false); });
}

void TfmAbsDb::FieldsInfoReordered() { DeleteFormMessages(MainDataSet()); }

void TfmAbsDb::FormActivate()
{
    TfmAbsMdiData::FormActivate();
    UpdateStatusBar();
    TAbsDbFunctionPanel::Of(this)->UpdateFunctionPanel();
}

void TfmAbsDb::FormResize()
{
    TfmAbsMdiData::FormResize();
    // The fitted height depends on the window's height, so the default is recomputed on each
    // resize. It is applied at once just in mode 5, while the splitter still follows the fit and
    // both panels are shown.
    if (m_topFitNeeded > 0) {
        m_topHeightDefault = FittedTopHeight();
        if (m_topFollowsFit && m_viewMode == 5 && !m_paTop->isHidden() && !m_paGrid->isHidden()) {
            // For a window 500 high with the 19 pixel status bar and the 3 pixel handle, 478
            // remain; a fitted top of 209 leaves 269 for the grid.
            const int available = std::max(0, height() - m_paStatusBar->height() - m_splitter->handleWidth());
            m_splitter->setSizes({m_topHeightDefault, std::max(kSplitterMin, available - m_topHeightDefault)});
            RefreshViewButtons();
        }
    }
    TAbsDbFunctionPanel::Of(this)->UpdateFunctionPanel();
}

// --- settings ---------------------------------------------------------------------------

void TfmAbsDb::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdiData::ReadSettings(ini);
    const QString section = GetIniSection();
    // The value -1 means that no height was stored; SetViewMode takes the saved height just when
    // it is 0 or more.
    m_topHeightSaved = ini.ReadInteger(section, QStringLiteral("SplA"), -1);
    m_grid->SetMultiLineHeader(ini.ReadBool(section, m_grid->objectName() + QStringLiteral("MLH"), true));
    int mode = ini.ReadInteger(section, QStringLiteral("VM"), GetDefaultViewMode());
    // A stored number outside 1 to 5 is replaced by the default, because SetViewMode would ignore
    // it and leave the window without a layout.
    if (mode < 1 || mode > 5)
        mode = GetDefaultViewMode();
    // Mode 0 stands for no layout yet. Without this reset SetViewMode would return early when the
    // stored mode 1 or 2 equals the current one, and with it as the previous mode the focus is not
    // switched between grid and detail.
    m_viewMode = 0;
    SetViewMode(mode);
    const QString active = ini.ReadString(section, QStringLiteral("ActCtrl"), QString());
    QWidget* control = active.isEmpty() ? nullptr : findChild<QWidget*>(active);
    // The stored name may belong to a control that is now missing, disabled or unable to take the
    // focus; then the focus stays where it is.
    if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
        control->setFocus();
        if (auto* grid = qobject_cast<TFDBGrid*>(control); grid && grid->DataSet()) {
            const QString fieldName = ini.ReadString(section, QStringLiteral("ActFld"), QString());
            if (TField* field = fieldName.isEmpty() ? nullptr : grid->DataSet()->FindField(fieldName)) {
                for (int c = 0; c < grid->ColumnCount(); ++c) {
                    // The column is found by its field and not by a stored index, so it is still
                    // found after the columns were rearranged.
                    if (grid->ColumnField(c) == field) {
                        grid->SetSelectedIndex(c);
                        break;
                    }
                }
            }
        }
    }
}

void TfmAbsDb::WriteSettings(TExIniFile& ini)
{
    TfmAbsMdiData::WriteSettings(ini);
    const QString section = GetIniSection();
    ini.WriteInteger(section, QStringLiteral("clCalc"), static_cast<int>(ColorCalc()));
    ini.WriteInteger(section, QStringLiteral("clGrid"), static_cast<int>(ColorGrid()));
    ini.WriteInteger(section, QStringLiteral("clLkp"), static_cast<int>(ColorLkp()));
    ini.WriteInteger(section, QStringLiteral("clSel"), static_cast<int>(ColorSel()));
    ini.WriteBool(section, m_grid->objectName() + QStringLiteral("MLH"), m_grid->MultiLineHeader());
    // In mode 2 the top panel is hidden and its height says nothing about the user's layout, so
    // the default height is stored in its place.
    ini.WriteInteger(section, QStringLiteral("SplA"), m_paTop->isVisible() ? m_paTop->height() : m_topHeightDefault);
    ini.WriteInteger(section, QStringLiteral("VM"), m_viewMode);
    QWidget* focus = QApplication::focusWidget();
    // The application's focus may be in another window or in a control without a name; neither
    // could be found again by ReadSettings.
    if (focus && isAncestorOf(focus) && !focus->objectName().isEmpty())
        ini.WriteString(section, QStringLiteral("ActCtrl"), focus->objectName());
    if (TField* field = GetFocusedField())
        ini.WriteString(section, QStringLiteral("ActFld"), field->FieldName());
    // The key of the current record is saved in browse state alone, since the values of a record
    // in edit or insert may not be stored in the table yet.
    if (auto* table = dynamic_cast<dataset::TTable*>(MainDataSet());
        table && table->Active() && table->State() == TDataSetState::dsBrowse)
        SaveRecordKeyToIni(*table, ini, GetTableStateSection());
}

// --- layout --------------------------------------------------------------------------------

void TfmAbsDb::SetTopPanelHeight(int height)
{
    // Both values are set on purpose: the next layout in mode 5 uses the saved height and clears
    // it, later ones use the default.
    m_topHeightSaved = height;
    m_topHeightDefault = height;
}

void TfmAbsDb::SetTopPanelFit(int needed)
{
    // The needed height has to be stored first, because FittedTopHeight reads it.
    m_topFitNeeded = needed;
    SetTopPanelHeight(FittedTopHeight());
}

int TfmAbsDb::FittedTopHeight() const
{
    // Gives the detail the height it needs, but leaves the grid its header, five rows, frame,
    // scroll bar and tabs. With 300 needed, 400 available, and a grid keeping 1 + 24 + 5 * 20 + 2
    // + 16 = 143, the result is min(300, 257) = 257. If the window is too small for the grid's
    // share, the difference turns negative and the result is kSplitterMin.
    const int available = std::max(0, height() - m_paStatusBar->height() - m_splitter->handleWidth());
    const QMargins margins = m_paGrid->layout()->contentsMargins();
    const int gridKeeps = margins.top() + margins.bottom() + m_grid->horizontalHeader()->sizeHint().height() +
                          5 * m_grid->verticalHeader()->defaultSectionSize() + 2 * m_grid->frameWidth() +
                          m_grid->horizontalScrollBar()->sizeHint().height() +
                          (m_tabSet->isHidden() ? 0 : m_paGrid->layout()->spacing() + m_tabSet->sizeHint().height());
    return std::max(kSplitterMin, std::min(m_topFitNeeded, available - gridKeeps));
}

int TfmAbsDb::SplitterHeight() const
{
    // The splitter takes no room while one of its parts is hidden (modes 1 and 2).
    return m_paTop->isHidden() || m_paGrid->isHidden() ? 0 : m_splitter->handleWidth();
}

// The layout tests compare real pixel heights and not m_viewMode, so they also notice a splitter
// the user has dragged.
bool TfmAbsDb::IsListLayout() const { return m_paTop->height() == kSplitterMin; }

bool TfmAbsDb::IsDetailLayout() const
{
    // This mirrors the height SetViewMode gives in mode 3. For a window 420 high both sides are
    // 420 - 19 - 1 - 3 = 397.
    return m_paTop->height() == height() - m_paStatusBar->height() - kSplitterMin - SplitterHeight();
}

bool TfmAbsDb::IsCombinedLayout() const
{
    // A negative default means that none was set, and half of the free height is taken, as in
    // SetViewMode: (420 - 19 - 3) / 2 = 199.
    const int defaultHeight =
        m_topHeightDefault >= 0 ? m_topHeightDefault : (height() - m_paStatusBar->height() - SplitterHeight()) / 2;
    return m_paTop->height() == defaultHeight;
}

void TfmAbsDb::RefreshViewButtons()
{
    // The main window's menu is refreshed to match the layout, but not while this window or the
    // main window is being destroyed.
    if (IsDestroying())
        return;
    if (TMainFormLink* main = MainFormLink(); main && !main->IsMainDestroying())
        main->UpdateWindowMenu();
}

// Mode 1 shows the detail alone and mode 2 the grid alone. Modes 3 to 5 show both: 3 squeezes the
// grid to one pixel, 4 squeezes the detail, and 5 gives each its share. Other numbers are ignored.
void TfmAbsDb::SetViewMode(int mode)
{
    if (mode < 1 || mode > 5)
        return;
    // Modes 3 to 5 are laid out again even when they are already current, because the user may
    // have moved the splitter since.
    if (mode == m_viewMode && mode < 3) {
        RefreshViewButtons();
        return;
    }
    const int previous = m_viewMode;
    const int available = std::max(0, height() - m_paStatusBar->height() - m_splitter->handleWidth());
    if (m_topFitNeeded > 0)
        m_topHeightDefault = FittedTopHeight();
    // Cleared for every mode and set again at the end of the two-panel branch, where it is known
    // which height was used.
    m_topFollowsFit = false;
    if (mode == 1) {
        m_paGrid->hide();
        m_paTop->show();
    } else if (mode == 2) {
        m_paTop->hide();
        m_paGrid->show();
    } else {
        int top = 0;
        if (mode == 3) {
            top = available - kSplitterMin;
        } else if (mode == 4) {
            top = kSplitterMin;
        } else if (m_topHeightSaved >= 0) {
            top = m_topHeightSaved;
            m_topHeightSaved = -1;  // the settings' height is used once
        } else if (m_topHeightDefault >= 0) {
            top = m_topHeightDefault;
        } else {
            top = available / 2;
        }
        // A stored height may be 0, which is below the panels' minimum.
        top = std::max(top, kSplitterMin);
        const bool gridActive = qobject_cast<TFDBGrid*>(QApplication::focusWidget()) != nullptr;
        // Takes the focus out of the panel that is about to shrink to one pixel. Going from 5 to 4
        // with the focus in an editor moves it to the grid; going from 5 to 3 with the focus
        // already in an editor leaves it alone.
        if ((mode == 3 && (previous == 4 || (previous == 5 && gridActive))) ||
            (mode == 4 && (previous == 3 || (previous == 5 && !gridActive))))
            ToggleGridDetail();
        m_paTop->show();
        m_paGrid->show();
        m_splitter->setSizes({top, std::max(kSplitterMin, available - top)});
        // The top follows later resizes just when it was given the fitted default. A different
        // height from the settings is kept as the user left it.
        m_topFollowsFit = m_topFitNeeded > 0 && mode == 5 && top == m_topHeightDefault;
    }
    m_viewMode = mode;
    RefreshViewButtons();
}

// --- tabs and posting ---------------------------------------------------------------------

void TfmAbsDb::TabSet1Change(int /*newTab*/, bool& /*allowChange*/)
{
    // Tab changes also occur while the window is being loaded or destroyed, when there is no
    // complete state to show.
    if (!IsLoadingOrDestroying())
        UpdateStatusBar();
}

QString TfmAbsDb::GetPostingAgendaTable()
{
    // The unique name may carry a path; just its last part is kept and the table extension is
    // added.
    return QFileInfo(UniqueFileName(QStringLiteral("ZauctAgd"))).fileName() + QStringLiteral(".DB");
}

// --- hooks --------------------------------------------------------------------------------

void TfmAbsDb::DataChange(TDataSource* /*source*/, TField* /*field*/) { InvalidateStatusBar(); }

void TfmAbsDb::DataStateChanged(TDataSource* source)
{
    // The time-out concerns records in dsEdit. When a source reports another state, for example
    // after a post, the timer stops; FormKeyUp starts it again at the next key release if a source
    // is still in edit.
    if (source && source->DataSet() && source->DataSet()->State() != TDataSetState::dsEdit)
        StopEditTimer();
    InvalidateStatusBar();
}

void TfmAbsDb::DataSetChanged(TDataSet* dataSet)
{
    // The whole viewport is repainted, because the highlight disappears from the old row and
    // appears on the new one.
    if (HighlightCurrentRow() && m_grid->DataSet() == dataSet)
        m_grid->viewport()->update();
}

// True as soon as one source's data set is in one of the given states. Sources without a data set
// are passed over, so a window without data gives false.
bool TfmAbsDb::TestDataSourcesFlag(std::initializer_list<TDataSetState> states) const
{
    for (TDataSource* source : DataSources()) {
        TDataSet* ds = source->DataSet();
        if (!ds)
            continue;
        for (TDataSetState s : states) {
            if (ds->State() == s)
                return true;
        }
    }
    return false;
}

void TfmAbsDb::ShowFieldHint()
{
    if (IsDestroying() || !m_statusBar)
        return;
    TField* field = GetFocusedField();
    // Without a focused field or without the data module an empty text is set, which clears the
    // hint of the field left before.
    m_statusBar->SetLastPanelText(field && data::dmG ? data::dmG->FieldShortHint(*field) : QString());
}

void TfmAbsDb::InvalidateStatusBar()
{
    if (m_statusBar)
        m_statusBar->update();
}

void TfmAbsDb::UpdateStatusBar()
{
    InvalidateStatusBar();
    ShowFieldHint();
}

// --- focus ----------------------------------------------------------------------------------

QWidget* TfmAbsDb::FindDetailEditor(TField* field, QWidget* container)
{
    if (!container)
        return nullptr;
    // Collects two candidates in one pass: the first usable editor, and the one that shows the
    // wanted field. The second wins; a null or unknown field therefore leads to the first usable
    // editor.
    QWidget* fallback = nullptr;
    QWidget* preferred = nullptr;
    // The children in the window's tab order.
    QWidget* first = container->nextInFocusChain();
    for (QWidget* w = first; w; w = w->nextInFocusChain()) {
        // Just direct children of the container count, and of them those that are enabled and
        // accept the focus.
        if (w->parentWidget() == container &&
            (qobject_cast<TFDBEdit*>(w) || qobject_cast<TFDBCheckBox*>(w) || qobject_cast<TFDBRadioGroup*>(w)) &&
            w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
            if (!fallback)
                fallback = w;
            if (field && !preferred && GetDataControlField(w) == field)
                preferred = w;
        }
        // The focus chain is a ring through the whole window, so the walk has to end when it is
        // about to reach its starting widget again.
        if (w->nextInFocusChain() == first)
            break;
    }
    return preferred ? preferred : fallback;
}

QWidget* TfmAbsDb::GetActiveControlHook()
{
    // This is the window's own remembered focus control, which exists even while another window is
    // active. That differs from QApplication::focusWidget used elsewhere here.
    QWidget* control = focusWidget();
    return control && isAncestorOf(control) ? control : nullptr;
}

QWidget* TfmAbsDb::GetFirstTabControl() { return FindTabOrderControl(nullptr, this, true); }

QWidget* TfmAbsDb::FindControlByTag(TField* field) { return FindDetailEditor(field, m_detail); }

void TfmAbsDb::FocusDetailEditor(TField* field)
{
    // A hidden editor is skipped; in mode 2, for instance, the whole detail panel is hidden and
    // the focus stays where it is.
    if (QWidget* editor = FindControlByTag(field); editor && editor->isVisible())
        editor->setFocus();
}

void TfmAbsDb::FocusGridField(TField* field)
{
    // Without a field there is no column to go to, and then not even the grid gets the focus.
    if (!field || !m_grid->isVisible() || !m_grid->isEnabled())
        return;
    m_grid->setFocus();
    for (int c = 0; c < m_grid->ColumnCount(); ++c) {
        if (m_grid->ColumnField(c) == field) {
            m_grid->SetSelectedIndex(c);
            break;
        }
    }
}

void TfmAbsDb::ToggleGridDetail()
{
    // Keeps the user on the same field: the grid's selected column leads to its editor, and an
    // editor leads back to its column. The field is read before the focus moves, since the move
    // would change the answer.
    if (QApplication::focusWidget() == m_grid)
        FocusDetailEditor(m_grid->SelectedField());
    else
        FocusGridField(GetFocusedField());
}

// --- lookup -----------------------------------------------------------------------------------

void TfmAbsDb::SetLookupCaller(TfmAbsMdiData* caller)
{
    TfmAbsMdiData::SetLookupCaller(caller);
    // The highlight shows which record would be returned to the caller; ClearLookupState switches
    // it off again.
    SetHighlightCurrentRow(true);
    if (m_grid->ColumnCount() > 0)
        m_grid->SetSelectedIndex(0);
    if (m_grid->isVisible() && m_grid->isEnabled())
        m_grid->setFocus();
}

void TfmAbsDb::ClearLookupState()
{
    TfmAbsMdiData::ClearLookupState();
    SetHighlightCurrentRow(false);
}

void TfmAbsDb::GridDoubleClicked()
{
    // A double click returns the record to the caller just when no source is in edit, insert or
    // key search, because the current record would otherwise not be a finished one.
    if (LookupMode() && !TestDataSourcesFlag({TDataSetState::dsEdit, TDataSetState::dsInsert, TDataSetState::dsSetKey}))
        ReturnLookupValue(true);
}

void TfmAbsDb::LockDetailEditors()
{
    // The previous lock is released first, so a repeated call starts from unlocked editors.
    UnlockDetailEditors();
    LockEditorsIn(m_paTop);
}

// --- colours and the posting pages ---------------------------------------------------------------

namespace {

// The pages are held by QPointer, so a page that was deleted is simply skipped. When both pointers
// name the same page, the setter runs on it once.
template <class Setter>
void ForPostingPages(const QPointer<TfmAbsPage>& page1, const QPointer<TfmAbsPage>& page2, Setter setter)
{
    if (page1)
        setter(*page1);
    if (page2 && page2 != page1)
        setter(*page2);
}

}  // namespace

// Like the colour setters below, this stores the value in the window first and then hands it to
// the posting pages, so that their grids look the same as the window's own.
void TfmAbsDb::SetHighlightCurrentRow(bool value)
{
    TfmAbsMdiData::SetHighlightCurrentRow(value);
    ForPostingPages(FPostingPage1, FPostingPage2, [value](TfmAbsPage& p) { p.SetHighlightCurrentRow(value); });
}

void TfmAbsDb::SetColorGrid(TColor color)
{
    TfmAbsMdiData::SetColorGrid(color);
    ForPostingPages(FPostingPage1, FPostingPage2, [color](TfmAbsPage& p) { p.SetColorGrid(color); });
}

void TfmAbsDb::SetColorCalc(TColor color)
{
    TfmAbsMdiData::SetColorCalc(color);
    ForPostingPages(FPostingPage1, FPostingPage2, [color](TfmAbsPage& p) { p.SetColorCalc(color); });
}

void TfmAbsDb::SetColorLkp(TColor color)
{
    TfmAbsMdiData::SetColorLkp(color);
    ForPostingPages(FPostingPage1, FPostingPage2, [color](TfmAbsPage& p) { p.SetColorLkp(color); });
}

void TfmAbsDb::SetColorSel(TColor color)
{
    TfmAbsMdiData::SetColorSel(color);
    ForPostingPages(FPostingPage1, FPostingPage2, [color](TfmAbsPage& p) { p.SetColorSel(color); });
}

void TfmAbsDb::SetColorEditRowFont(TColor color)
{
    TfmAbsMdiData::SetColorEditRowFont(color);
    ForPostingPages(FPostingPage1, FPostingPage2, [color](TfmAbsPage& p) { p.SetColorEditRowFont(color); });
}

void TfmAbsDb::SetColorCurRowFont(TColor color)
{
    TfmAbsMdiData::SetColorCurRowFont(color);
    ForPostingPages(FPostingPage1, FPostingPage2, [color](TfmAbsPage& p) { p.SetColorCurRowFont(color); });
}

void TfmAbsDb::SetColorCurRow(TColor color)
{
    TfmAbsMdiData::SetColorCurRow(color);
    ForPostingPages(FPostingPage1, FPostingPage2, [color](TfmAbsPage& p) { p.SetColorCurRow(color); });
}

void TfmAbsDb::SetInterfaceMode(TInterfaceMode mode)
{
    TfmAbsMdiData::SetInterfaceMode(mode);
    ForPostingPages(FPostingPage1, FPostingPage2, [mode](TfmAbsPage& p) { p.SetInterfaceMode(mode); });
}

TFDBGrid* TfmAbsDb::FindGridOfDataSource(TDataSource* source)
{
    if (TFDBGrid* grid = TfmAbsMdiData::FindGridOfDataSource(source))
        return grid;
    // The window's own grids come first; the posting pages are searched after them, the first page
    // before the second.
    for (TfmAbsPage* page : {FPostingPage1.data(), FPostingPage2.data()}) {
        if (!page)
            continue;
        if (TFDBGrid* grid = page->FindGridOfDataSource(source))
            return grid;
    }
    return nullptr;
}

// --- keys -----------------------------------------------------------------------------------------

bool TfmAbsDb::CanCloseByEscape()
{
    TDataSource* source = GetActiveDataSource();
    QWidget* focus = QApplication::focusWidget();
    // Without a source, a focused control or a data set there is no record that Esc could concern,
    // so the window may close.
    if (!source || !focus || !source->DataSet())
        return true;
    // While a record is being edited or inserted, Esc belongs to that record. FormKeyDown then
    // returns without accepting the key.
    if (source->DataSet()->State() != TDataSetState::dsBrowse)
        return false;
    // The grid's in-cell editor takes its own Esc.
    if (qobject_cast<QLineEdit*>(focus)) {
        for (QWidget* w = focus->parentWidget(); w && w != this; w = w->parentWidget()) {
            if (qobject_cast<TFDBGrid*>(w))
                return false;
        }
    }
    return true;
}

void TfmAbsDb::FormKeyDown(QKeyEvent* event)
{
    // Other modifier bits, such as the one for the numeric keypad, are masked out; the exact
    // comparisons below would fail with them.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    // Fast search and filter: the open search's edit takes its own keys
    // (Enter, Esc, the arrows); F3 starts or ends it, Ctrl+F3 toggles the filter.
    if (key == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        event->accept();
        if (mods == Qt::NoModifier)
            TAgendaSearch::Of(this)->ToggleFastSearch();
        else
            ToggleFilter(this);
        return;
    }
    // The remaining keys are left to the search edit. Without this return, Esc typed there would
    // reach the branch below that closes the window.
    if (auto* search = findChild<TAgendaSearch*>(QString(), Qt::FindDirectChildrenOnly);
        search && search->FastSearching() && QApplication::focusWidget() == search->edFastSearch())
        return;
    if (mods == Qt::ControlModifier && (key == Qt::Key_Tab || key == Qt::Key_Up)) {
        // The key is accepted just when a lookup was really opened for the focused field.
        if (OpenFieldLookup())
            event->accept();
        return;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (CanCloseByEscape()) {
            event->accept();
            // In lookup mode Esc goes back to the caller without a value. Otherwise the MDI
            // subwindow is closed, since it is the frame around this widget; the widget closes
            // itself when it has no such frame.
            if (LookupMode() && LookupCaller()) {
                ReturnLookupValue(false);
            } else if (QMdiSubWindow* sub = SubWindow()) {
                sub->close();
            } else {
                close();
            }
        }
        return;
    }
    // Shift+F10 and the menu key open the local menu at the focused control.
    if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (key == Qt::Key_Menu && mods == Qt::NoModifier)) {
        event->accept();
        QWidget* at = QApplication::focusWidget();
        // When the focus is elsewhere, the menu opens in the middle of the window. It is updated
        // first, so that its items match the present state.
        if (!at || !isAncestorOf(at))
            at = this;
        pmEditor()->UpdatePopupMenu();
        pmEditor()->popup(at->mapToGlobal(QPoint(at->width() / 2, at->height() / 2)));
        return;
    }
    if (key == Qt::Key_F6 && mods == (Qt::ShiftModifier | Qt::AltModifier)) {
        event->accept();
        PrintListing();
        return;
    }
    if (key == Qt::Key_F11 && mods == Qt::ShiftModifier) {
        // Switches between the grid with a squeezed detail and the combined layout; in modes 1, 2
        // and 3 the key changes nothing.
        if (m_viewMode == 4)
            SetViewMode(5);
        else if (m_viewMode == 5)
            SetViewMode(4);
        return;
    }
    TfmAbsMdiData::FormKeyDown(event);
}

// --- edit time-out ---------------------------------------------------------------------------------

void TfmAbsDb::FormKeyUp()
{
    // TKeyUpPreview calls this for key releases inside the window. While a record is in dsEdit
    // each release pushes the deadline back; an inserted record does not start the timer.
    if (TestDataSourcesFlag({TDataSetState::dsEdit}))
        StartEditTimer();
}

void TfmAbsDb::StartEditTimer()
{
    StopEditTimer();
    const TEditTimeOutOptions& options = EditTimeOutOptions();
    // A zero or negative number of seconds switches the time-out off. The timer counts
    // milliseconds, so 300 seconds become 300000.
    if (options.Enabled && options.IdleSeconds > 0)
        m_editTimer.start(options.IdleSeconds * 1000);
}

void TfmAbsDb::StopEditTimer() { m_editTimer.stop(); }

void TfmAbsDb::EditTimerFired()
{
    StopEditTimer();
    // With at most one user of the engine the edit may stay open for as long as it takes. The
    // timer is not started again here, so the next key release does that.
    if (!TestDataSourcesFlag({TDataSetState::dsEdit}) || CountEngineUsers() <= 1)
        return;
    const TAbortEditDialog& dialog = AbortEditDialog();
    // Without the dialog the record stays as the user left it.
    if (!dialog)
        return;
    // The dialog runs while other events are handled, and the window may be deleted meanwhile.
    // Nothing of this object may be used after it until the pointer has been checked.
    QPointer<TfmAbsDb> self(this);
    const TAbortEditResult result = dialog(this, windowTitle(), EditTimeOutOptions().CountdownSeconds);
    if (!self)
        return;
    const auto& sources = DataSources();
    switch (result) {
        case TAbortEditResult::Save:
            for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
                TDataSet* ds = (*it)->DataSet();
                if (!ds || ds->State() != TDataSetState::dsEdit)
                    continue;
                // Each post has its own handler, so a record that cannot be stored does not keep
                // the other sources from being saved.
                try {
                    ds->Post();
                } catch (const dataset::EAbort&) {
                } catch (const dataset::EDatabaseError& e) {
                    // The record stays in edit; the user sees why it was not saved.
                    MsgBoxError(windowTitle(), e.message());
                } catch (const std::exception& e) {
                    MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
                }
            }
            break;
        case TAbortEditResult::Cancel:
        case TAbortEditResult::TimedOut:
            // An unanswered dialog cancels like the Cancel button, but the user is told of it
            // afterwards. Unlike Save, which posts records in dsEdit, this covers every state
            // IsEditMode accepts.
            for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
                TDataSet* ds = (*it)->DataSet();
                if (ds && IsEditMode(ds->State()))
                    ds->Cancel();
            }
            if (result == TAbortEditResult::TimedOut)
                MsgBoxWarning(windowTitle(), EditTimeOutCancelledText());
            break;
        case TAbortEditResult::Continue:
            // The user goes on editing, so a full idle period starts from now.
            StartEditTimer();
            break;
    }
}

// --- closing, duplication, templates -------------------------------------------------------------

bool TfmAbsDb::FormCloseQuery()
{
    const auto& sources = DataSources();
    // Used twice: before the question, to close without asking when nothing is being edited, and
    // at the end, to see whether a record is still open.
    auto pending = [&] {
        for (TDataSource* source : sources) {
            if (source->DataSet() && IsEditMode(source->DataSet()->State()))
                return true;
        }
        return false;
    };
    if (!pending())
        return true;
    const int answer = MsgBoxQuestion(windowTitle(),
                                      QStringLiteral("Chcete uložit provedené změny?\n\nAno - uložit změny\n"
                                                     "Ne - zrušit změny\nStorno - pokračovat v editaci"),
                                      MB_YESNOCANCEL);
    // Any answer other than yes or no counts as cancel: the window stays open and the records stay
    // in edit.
    if (answer != IDYES && answer != IDNO)
        return false;
    try {
        if (answer == IDYES) {
            for (TDataSource* source : sources) {
                // The user has just agreed to save, so the tables' own confirmation is switched
                // off for the posts below; otherwise the same question could come again for each
                // table.
                if (auto* t = dynamic_cast<TFTable*>(source->DataSet()))
                    t->SetConfirmUsrPost(false);
            }
            // The previous setting is not read from the tables but taken from the main window's
            // option, or true when there is no main window.
            const bool confPost = MainFormLink() ? MainFormLink()->ConfPost() : true;
            auto restore = [&] {
                for (TDataSource* source : sources) {
                    if (auto* t = dynamic_cast<TFTable*>(source->DataSet()))
                        t->SetConfirmUsrPost(confPost);
                }
            };
            try {
                for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
                    TDataSet* ds = (*it)->DataSet();
                    if (ds && IsEditMode(ds->State()))
                        ds->Post();
                }
            } catch (...) {
                // The confirmation has to come back on the failing path too. The exception then
                // goes on to the handlers below, which show the message.
                restore();
                throw;
            }
            restore();
        } else {
            for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
                TDataSet* ds = (*it)->DataSet();
                if (ds && IsEditMode(ds->State()))
                    ds->Cancel();
            }
        }
    } catch (const dataset::EAbort&) {
    } catch (const dataset::EDatabaseError& e) {
        MsgBoxError(windowTitle(), QStringLiteral("Nastala chyba: \n%1").arg(e.message()));
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QStringLiteral("Nastala chyba: \n%1").arg(QString::fromUtf8(e.what())));
    }
    // A record that could not be stored keeps the window open.
    return !pending();
}

void TfmAbsDb::closeEvent(QCloseEvent* event)
{
    // The base class sees the close event after the pending records were settled; a refused close
    // is ignored and the window stays.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    TfmAbsMdiData::closeEvent(event);
}

void TfmAbsDb::GridDuplicateQuery(TField* field, const QVariant& newValue, bool& canRewrite)
{
    const TMainFormLink* main = MainFormLink();
    // When the question is switched off, canRewrite keeps the value the caller gave it. The same
    // holds for a missing field. Without a main window the question is asked.
    if (main && !main->AskDupl())
        return;
    if (!field)
        return;
    const QString text = QStringLiteral("Chcete přepsat údaj %1?\nNový: %2\nPůvodní: %3")
                             .arg(field->DisplayLabel(), newValue.toString(), field->AsString());
    canRewrite = MsgBoxQuestion(windowTitle(), text, MB_YESNO) == IDYES;
}

QString TfmAbsDb::GetRecordAsTemplate()
{
    TDataSet* ds = MainDataSet();
    if (!ds)
        return QString();
    // The record becomes one name=value entry per field, separated by carriage returns, such as
    // "Kod=12" followed by "Nazev=abc". Keys and stamps are written as well; they are left out
    // when the text is applied.
    QStringList lines;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        lines << f->FieldName() + QLatin1Char('=') + f->AsString();
    }
    return lines.join(QLatin1Char('\r'));
}

// Keeps nothing beyond the key and stamp fields that are protected in any case.
void TfmAbsDb::ApplyTemplateText(const QString& text) { ApplyTemplateTextKeeping(text, {}); }

void TfmAbsDb::ApplyTemplateTextKeeping(const QString& text, const QStringList& kept)
{
    TDataSet* ds = MainDataSet();
    if (!ds)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A local object restores the cursor, because Insert or the filling may leave the method by an
    // exception.
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    // The stamps belong to the new record: its creator and writer are the
    // user applying the template, never whoever the text names. The
    // fields' rules run as the user's typing would run them.
    QStringList keptFields = KeyAndStampFields(*ds);
    for (const QString& name : kept)
        keptFields << name.toUpper();
    // The values go into a new record, so the one the user was on is not overwritten. This method
    // does not post it itself.
    ds->Insert();
    FillFromTemplate(*ds, TemplateValues(text), keptFields, TMissingTemplateValue::Clear, 0);
}

QString TfmAbsDb::GetTemplateDefaultName()
{
    TDataSet* ds = MainDataSet();
    if (!ds)
        return QString();
    QString name;
    // Nazev is preferred, but an empty one gives way to Text. If neither has a value, the proposed
    // name is empty.
    if (TField* f = ds->FindField(QStringLiteral("Nazev")); f && !f->AsString().isEmpty())
        name = f->AsString();
    else if (TField* t = ds->FindField(QStringLiteral("Text")))
        name = t->AsString();
    return RemoveInvalidFileChars(name);
}

// --- calculator and code list ---------------------------------------------------------------------

namespace {
// After a value was stored from a helper the focus moves on like Enter does.
void MoveFocusOn(TfmAbsDb* window)
{
    // If no next target is found, control stays null and the focus remains on the field.
    QWidget* control = nullptr;
    TField* next = nullptr;
    window->GetNextFocusTarget(control, next);
    if (control)
        window->FocusControlField(control, next);
}
}  // namespace

bool TfmAbsDb::OpenCalculator()
{
    TField* field = GetFocusedField();
    if (!field)
        return false;
    // The result of OpenCalculator says that there was a field to work on. It is true even when no
    // value was stored; then just the focus stays.
    if (EditFieldByCalculator(field))
        MoveFocusOn(this);
    return true;
}

bool TfmAbsDb::EditFieldByCalculator(TField* field) { return shell::EditFieldByCalculator(this, field); }

bool TfmAbsDb::OpenTextHelper()
{
    TField* field = GetFocusedField();
    if (!field || field->DataType() != dataset::TFieldType::ftString)
        return false;
    QStringList items;
    int extra = -1;
    // The list is fetched here to learn whether the field has codes at all; ChooseFieldCode
    // fetches it again for the choice. False tells the caller that no helper exists for this
    // field.
    if (!GetFieldCodeList(field, items, extra) || items.isEmpty())
        return false;
    if (ChooseFieldCode(field))
        MoveFocusOn(this);
    return true;
}

bool TfmAbsDb::ChooseFieldCode(TField* field)
{
    if (!field)
        return false;
    QStringList items;
    int index = -1;
    if (!GetFieldCodeList(field, items, index) || items.isEmpty())
        return false;
    // The index goes in as the entry to preselect and comes back as the chosen one. It is checked
    // against the list before items.at uses it, because the dialog can end without a selection.
    if (ShowMsgListOkCancel(field->DisplayName(), items, index) != IDOK || index < 0 || index >= items.size())
        return false;
    TDataSet* ds = field->DataSet();
    return ReportedCall([&] {
        // A data set in browse state is put into edit first; one already in edit or insert goes on
        // with its open record.
        if (!IsEditMode(ds->State()))
            ds->Edit();
        // The code is cut to the field's size: with size 3, "ABCD" is stored as "ABC". A size of 0
        // means no limit.
        field->SetAsString(field->Size() > 0 ? items.at(index).left(field->Size()) : items.at(index));
    });
}

}  // namespace pelorn::shell

namespace pelorn::shell {

// --- printing what the grid shows ------------------------------------------------------------------

TFDBGrid* TfmAbsDb::FindListingGrid() const
{
    dataset::TDataSource* active = nullptr;
    // The search climbs from the focused widget, so an in-cell editor leads to its grid. A grid
    // without a data source does not end the climb.
    for (QWidget* w = QApplication::focusWidget(); w && !active; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<TFDBGrid*>(w); grid && isAncestorOf(grid))
            active = grid->DataSource();
    }
    // When the focus is not in a grid of this window, the main data source decides.
    if (!active)
        active = MainDataSource();
    for (TFDBGrid* grid : findChildren<TFDBGrid*>()) {
        if (grid->DataSource() && grid->DataSource() == active)
            return grid;
    }
    return nullptr;
}

void TfmAbsDb::PrintListing()
{
    TFDBGrid* grid = FindListingGrid();
    dataset::TDataSet* ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (!ds)
        return;
    std::vector<reports::TGridColumn> columns;
    QHeaderView* header = grid->horizontalHeader();
    // The columns are taken in the order they appear on screen, which can differ from their
    // logical order after the user has moved them. Hidden columns and those without a field are
    // left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0 || grid->isColumnHidden(column) || column >= grid->ColumnCount())
            continue;
        TField* field = grid->ColumnField(column);
        if (!field)
            continue;
        const int standard = DefaultColumnWidth(grid, field);
        // The printed width is a factor of the field's standard width: a column 150 wide with a
        // standard of 100 gives 1.5. Without a standard width the factor is 1.0, which also avoids
        // a division by zero.
        columns.push_back({field->FieldName(), standard > 0 ? double(grid->columnWidth(column)) / standard : 1.0});
    }
    QString title = DataSetCaption(ds);
    // The title falls back from the data set's caption to the window's base caption, and from
    // there to its current title.
    if (title.isEmpty())
        title = BaseCaption().isEmpty() ? windowTitle() : BaseCaption();
    reports::PrintGridAutoReport(*ds, title, QStringLiteral("sestava je prázdná"), true, columns);
}

namespace {
// The opener is shared by all agenda windows. As a static inside the function it is created at
// first use, so it may be registered early in the program's start.
std::function<void(const QString&)>& ReportsManagerOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}
}  // namespace

void TfmAbsDb::SetReportsManagerOpener(std::function<void(const QString& groupName)> opener)
{
    ReportsManagerOpener() = std::move(opener);
}

void TfmAbsDb::OpenReportsManagerOnGroup()
{
    // Without a registered opener the command does nothing.
    if (ReportsManagerOpener())
        ReportsManagerOpener()(GetReportGroup());
}

void TfmAbsDb::PreviewDefaultReport()
{
    const QString group = GetReportGroup();
    // When the group has no default report, the user still gets the plain listing of the grid.
    // PrintDefaultReport has no such fallback.
    if (!group.isEmpty() && reports::GroupHasDefaultReport(group))
        reports::PrintGroupDefaultReport(group, true);
    else
        PrintListing();
}

void TfmAbsDb::PrintDefaultReport()
{
    const QString group = GetReportGroup();
    if (!group.isEmpty())
        reports::PrintGroupDefaultReport(group, false);
}

void TfmAbsDb::RebuildReportsMenu(QMenu* menu)
{
    // Items added by an earlier rebuild are known by their property. The loop runs over a copy of
    // the action list, so removing from the menu does not disturb it, and deleteLater keeps an
    // action alive that may still be delivering its signal.
    for (QAction* a : menu->actions())
        if (a->property("pelornReportItem").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    // New items are inserted before this first remaining action, one after another, so they keep
    // their order at the top of the menu. In an empty menu it is null and insertAction appends.
    QAction* first = menu->actions().value(0);
    auto insert = [&](QAction* a) {
        a->setProperty("pelornReportItem", true);
        menu->insertAction(first, a);
    };
    auto* base = new QAction(QStringLiteral("&Základní sestava\tF6"), menu);
    base->setObjectName(QStringLiteral("miZakladniSestava"));
    connect(base, &QAction::triggered, this, [this] { PreviewDefaultReport(); });
    insert(base);
    const QString groupName = GetReportGroup();
    const reports::TReportCompany company = reports::OpenReportCompany();
    // The groups are loaded here at the first need, so opening the menu can take longer once.
    if (!reports::ReportRoot() && !groupName.isEmpty())
        reports::ReloadReportGroups();
    reports::TReportGroup* group =
        groupName.isEmpty() || !reports::ReportRoot() ? nullptr : reports::ReportRoot()->FindGroup(groupName);
    int shown = 0;
    // Without an open company the reports cannot be tested for it, and the menu shows just the
    // basic report and the manager.
    if (group && company.open) {
        const auto& list = group->Reports();
        for (std::size_t i = 0; i < list.size(); ++i) {
            reports::TReportRec* r = list[i].get();
            if (!r->IsShownForCompany(company))
                continue;
            const bool period = r->HasPeriod();
            auto* item = new QAction(r->GetTitle() + (period ? QStringLiteral(" (za období)") : QString()), menu);
            // The name uses the position in the group's list and not the count of shown items. If
            // the second of three reports is hidden, the names are miReport0 and miReport2.
            item->setObjectName(QStringLiteral("miReport%1").arg(i));
            QFont f = item->font();
            f.setBold(r == group->DefaultReport() || r->IsDefault(company));
            item->setFont(f);
            // The file name is copied into the handler instead of the record's pointer, because
            // the groups can be reloaded before the item is clicked.
            const QString file = r->FileName();
            connect(item, &QAction::triggered, this, [this, file, period] { PrintGroupReport(file, period); });
            insert(item);
            ++shown;
        }
    }
    if (shown > 0) {
        QAction* separator = new QAction(menu);
        separator->setSeparator(true);
        insert(separator);
    }
    // The manager item does not carry the property, so it survives rebuilds and is added once, at
    // the end of the menu.
    if (!menu->findChild<QAction*>(QStringLiteral("miSpravceSestav"))) {
        auto* manager = new QAction(QStringLiteral("&Správce sestav\tCtrl+P"), menu);
        manager->setObjectName(QStringLiteral("miSpravceSestav"));
        connect(manager, &QAction::triggered, this, [this] { OpenReportsManagerOnGroup(); });
        menu->addAction(manager);
    }
}

void TfmAbsDb::PrintGroupReport(const QString& fileName, bool askPeriod)
{
    const QString group = GetReportGroup();
    if (!askPeriod) {
        reports::PrintReportDirect(fileName, group, true);
        return;
    }
    // The stored range is read once per window; later questions start from the period last
    // confirmed here.
    if (!m_printPeriodLoaded) {
        reports::ReadStoredPrintRange(m_printFromSet, m_printFrom, m_printToSet, m_printTo);
        m_printPeriodLoaded = true;
    }
    // The dialog works on copies, so a cancelled question leaves the remembered period unchanged.
    QDate from = m_printFrom, to = m_printTo;
    if (!AskPeriod(from, to, QStringLiteral("Období tisku")))
        return;
    m_printFrom = from;
    m_printTo = to;
    reports::PrintReportForPeriod(fileName, group, true, m_printFromSet, m_printFrom, m_printToSet, m_printTo);
}

namespace {
TfmAbsDb::TDataExchangeCommands& DataExchangeCommands()
{
    static TfmAbsDb::TDataExchangeCommands commands;
    return commands;
}
}  // namespace

// One set of commands serves all agenda windows; a new call replaces the former set.
void TfmAbsDb::SetDataExchangeCommands(TDataExchangeCommands commands) { DataExchangeCommands() = std::move(commands); }

namespace {
std::function<void(TfmAbsDb&)>& PivotGridCommand()
{
    static std::function<void(TfmAbsDb&)> command;
    return command;
}
}  // namespace

void TfmAbsDb::SetPivotGridCommand(std::function<void(TfmAbsDb& form)> command)
{
    PivotGridCommand() = std::move(command);
}

// Lets a caller find out whether the command was registered, since OpenPivotGrid does nothing
// without it.
bool TfmAbsDb::HasPivotGridCommand() { return bool(PivotGridCommand()); }

void TfmAbsDb::OpenPivotGrid()
{
    // The command gets the window itself and works on its active data set, so it is not run when
    // there is none.
    if (PivotGridCommand() && GetActiveDataSet())
        PivotGridCommand()(*this);
}

namespace {
std::function<void(TfmAbsDb&)>& ExcelCommand()
{
    static std::function<void(TfmAbsDb&)> command;
    return command;
}
}  // namespace

void TfmAbsDb::SetExcelCommand(std::function<void(TfmAbsDb& form)> command) { ExcelCommand() = std::move(command); }

bool TfmAbsDb::HasExcelCommand() { return bool(ExcelCommand()); }

void TfmAbsDb::OpenExcel()
{
    if (ExcelCommand() && GetActiveDataSet())
        ExcelCommand()(*this);
}

void TfmAbsDb::DataImport()
{
    // The menu's permission is tested here again, so the rule also holds when the import is
    // started from elsewhere than the menu. DataExport follows the same pattern.
    if (DataExchangeCommands().Import && pmEditor()->MayImport())
        DataExchangeCommands().Import(*this);
}

void TfmAbsDb::DataExport()
{
    if (DataExchangeCommands().Export && pmEditor()->MayExport())
        DataExchangeCommands().Export(*this);
}

}  // namespace pelorn::shell
