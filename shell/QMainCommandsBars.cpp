/*
 * Builds the main window's menu bar, toolbars and record navigator from the declaration tables and
 * keeps their actions in step with the program's state. Menus and toolbars share one QAction per
 * item, so applying an evaluated state to the action updates both places, and a click goes through
 * Triggered to RunMainCommand and then to the handler registered under the item's name. The
 * navigator works apart from that table: a data link follows the active window's data source and
 * enables its buttons by the dataset's state. The shell's own handlers are registered here under
 * the same names, several of them holding a pointer to the main window, so they have to be
 * unregistered before that window goes. Detach cuts the bars off from focus changes and data
 * sources; after it the navigator no longer updates.
 */
#include "shell/QMainCommandsBars.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "shell/QFGrMapa.h"
#include "shell/QFMain.h"
#include "shell/QMainSupport.h"
#include "shell/QToolbarRows.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QActiveWindowKeys.h"
#include "framework/QFAbsMdi.h"
#include "framework/QFKalkulacka.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QUrl>

#include <functional>

namespace pelorn::shell {

// Follows the navigator's data source for the bar's buttons.
class TNavigatorLink : public dataset::TDataLink {
public:
    // The callback runs synchronously inside the dataset's notifications, so it should only read
    // state and set buttons, not move or edit the dataset.
    explicit TNavigatorLink(std::function<void()> changed) : m_changed(std::move(changed)) {}

protected:
    void ActiveChanged() override { m_changed(); }
    void EditingChanged() override { m_changed(); }
    void DataSetChanged() override { m_changed(); }
    void DataSetScrolled(int) override { m_changed(); }
    // A changed field value alters none of the inputs of the button states (dataset state, Bof,
    // Eof, emptiness, CanModify), so it causes no refresh.
    void RecordChanged(dataset::TField*) override {}

private:
    std::function<void()> m_changed;
};

namespace {

// The program's web site ("&Internetové stránky programu").
constexpr const char* kProgramWebSite = "https://www.pelorn.cz";

// The navigator's buttons: item name, caption, icon.
struct TNavigatorButton {
    // Serves as the action's object name, as the key in m_navigatorActions and as the text the
    // click handler compares to choose the dataset call.
    const char* Name;
    const char* Caption;
    const char* Icon;
};
// The order here is the order of the buttons on the bar. A renamed entry must be renamed in the
// click handler and in UpdateNavigatorButtons too; the latter looks actions up by name and
// dereferences the result without a check.
const TNavigatorButton kNavigatorButtons[] = {
    {"nbFirst", "První", "go-first"},          {"nbPrior", "Předcházející", "go-previous"},
    {"nbNext", "Následující", "go-next"},      {"nbLast", "Poslední", "go-last"},
    {"nbInsert", "Vložit", "list-add"},        {"nbDelete", "Smazat", "list-remove"},
    {"nbEdit", "Editovat", "document-edit"},   {"nbPost", "Uložit", "document-save"},
    {"nbCancel", "Vrátit změny", "edit-undo"}, {"nbRefresh", "Obnovit z databáze", "view-refresh"},
};

// True when the object's class or one of its bases has this class name
// (window kinds of later modules are recognised by their names).
bool IsOfFormClass(const QObject* object, const char* className)
{
    // A null object starts with a null meta object, so the loop does not run and the answer is
    // false.
    for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass())
        if (FormClassName(meta) == QLatin1String(className))
            return true;
    return false;
}

// Null both when no MDI window is active and when the active one is of another kind; qobject_cast
// passes a null pointer through, so callers need only one test.
TfmAbsDb* ActiveDataWindow() { return qobject_cast<TfmAbsDb*>(ActiveMdiForm()); }

// Opens a menu of the window at its top right corner with the first entry
// selected.
void PopupAtTopRight(QWidget* window, QMenu* menu)
{
    if (!window || !menu)
        return;
    // The menu's own width is subtracted so that its right edge meets the window's: a window 800
    // wide and a menu 200 wide give x = 600 in window coordinates, then mapped to the screen.
    const QPoint corner = window->mapToGlobal(QPoint(window->width() - menu->sizeHint().width(), 0));
    menu->popup(corner);
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            // Only the first usable entry is selected, so the keyboard can go on from there;
            // hidden, disabled and separator entries are passed over.
            menu->setActiveAction(action);
            break;
        }
}

// "&Uspořádat": the windows side by side (columns) or one above the other (rows).
void TileWindows(bool columns)
{
    // Null while there is no MDI area, in which case there is nothing to arrange.
    QMdiArea* area = MdiArea();
    if (!area)
        return;
    // Hidden and minimised windows take no share of the space. Creation order keeps the places
    // stable when the command is repeated, whichever window was activated in between.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && !sub->isMinimized())
            windows.append(sub);
    if (windows.isEmpty())
        return;
    const QRect client = area->viewport()->rect();
    const int count = static_cast<int>(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* sub = windows.at(i);
        // A maximised window has to become normal first, so that the geometry set below is the one
        // it shows.
        if (sub->isMaximized())
            sub->showNormal();
        if (columns) {
            // Integer division, so a remainder stays uncovered at the far edge: three windows in a
            // client area 1000 wide get 333 each at x = 0, 333 and 666, leaving one pixel on the
            // right.
            const int width = client.width() / count;
            sub->setGeometry(i * width, 0, width, client.height());
        } else {
            const int height = client.height() / count;
            sub->setGeometry(0, i * height, client.width(), height);
        }
    }
}

// "&Základní velikost": a minimised or maximised window becomes normal; at
// its default placement it goes back to the user's size, otherwise it takes
// its designed size and a place on screen.
void RestoreActiveChildSize()
{
    auto* form = qobject_cast<TfmAbsMdi*>(ActiveMdiForm());
    if (!form)
        return;
    // The state change is made on FormWindow(), while the placement test and the resizing take the
    // form itself. The window is made normal before the test, so that the test does not meet a
    // minimised or maximised one.
    QWidget* frame = form->FormWindow();
    if (frame->isMinimized() || frame->isMaximized())
        frame->showNormal();
    if (IsFormAtDefaultPlacement(form))
        form->RestoreUserSize();
    else
        form->RestoreDefaultSize();
    // The tick of miXZakladniVelikost shows whether the form is at its default placement, which
    // has just changed, so the menus are evaluated again.
    if (fmMain)
        fmMain->UpdateMenus();
}

void PreviewActiveDefaultReport()
{
    TfmAbs* form = ActiveMdiForm();
    if (!form)
        return;
    // On a report preview the key prints the report shown.
    if (IsOfFormClass(form, "TfmPreview"))
        form->PrintDefaultReport();
    else
        form->PreviewDefaultReport();
}

// Does nothing without an active MDI window, like the preview above; whether a default report
// exists is left to the menu rule and the form.
void PrintActiveDefaultReport()
{
    if (TfmAbs* form = ActiveMdiForm())
        form->PrintDefaultReport();
}

// "Nastavit velikost 800x573" of the internal test build.
void SetMainSize800x573(TfmMain& main)
{
    // The size is set before the move because the limits below are computed from the window's new
    // width and height.
    main.resize(800, 573);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Keeps the window inside the screen's size, with the top left corner winning. On a 1024 wide
    // screen an 800 wide window at x = 500 moves to 224 and one at -20 moves to 0; on a 640 wide
    // screen the limit is -160 and qMax still gives 0.
    main.move(qMax(0, qMin(main.x(), area.width() - main.width())),
              qMax(0, qMin(main.y(), area.height() - main.height())));
}

// The shell's own commands, registered while the main window lives.
const char* const kShellCommands[] = {
    "miSMapaProgramu",
    "miSKonec",
    "miSPreviewZakladniSestava",
    "miSTiskZakladniSestava",
    "miNastrojeLokalniMenu",
    "miNastrojeDetailMrizka",
    "miNastrojeVzory",
    "miNastrojeVyberZaznamu",
    "miNastrojePohledy",
    "mNastrojeFunkce",
    "miXDefault",
    "miXSeznam",
    "miXZakladniVelikost",
    "miXTileVert",
    "miXTileHorz",
    "miXTileCasc",
    "miXPanelFunkce",
    "miXPanelAgendy",
    "miXPanelNavigator",
    "miXPanelSideBar",
    "miNastavitVelikost800x573",
    "miWWW",
    "miKKalkulacka",
    "miHotline",
};

}  // namespace

// --- the bars ----------------------------------------------------------------------------

TMainCommandBars::TMainCommandBars(TfmMain& main, QBoxLayout* layout) : QObject(&main), m_main(main)
{
    // The actions must exist before the link and the key filter are made, since the callbacks of
    // both read the action maps filled by Build.
    Build(layout);
    m_navigatorLink = std::make_unique<TNavigatorLink>([this] { UpdateNavigatorButtons(); });
    // A key used both here and by the window holding the focus runs the
    // window's own command (see TActiveWindowKeys).
    m_activeWindowKeys = std::make_unique<TActiveWindowKeys>(&main, [this] {
        // The list is put together at each request. Submenu actions are left out because they run
        // no command, and after Detach the list is empty.
        QList<QAction*> actions;
        if (!m_detached)
            for (QAction* a : std::as_const(m_actions))
                if (!a->menu())
                    actions.append(a);
        return actions;
    });
    // The focus moving between the grid and the detail of another source,
    // into a message box and back: the bar finds its source again.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateNavigator(); });
    // The main window decides when the toolbar layout is read and written; the bars only answer
    // its two signals.
    connect(&main, &TfmMain::BarLayoutLoadRequested, this, &TMainCommandBars::LoadLayout);
    connect(&main, &TfmMain::BarLayoutSaveRequested, this, &TMainCommandBars::SaveLayout);
}

TMainCommandBars::~TMainCommandBars()
{
    // The link leaves its source before the buttons go.
    m_navigatorLink.reset();
}

// Searches by object name and also finds the navigator, which BuildNavigator adds to the same
// list. Null for an unknown name.
QToolBar* TMainCommandBars::Toolbar(const QString& name) const
{
    for (QToolBar* bar : m_toolbars)
        if (bar->objectName() == name)
            return bar;
    return nullptr;
}

// Runs once, from the constructor. The menus come first because the toolbars reuse their actions;
// the navigator follows the declared toolbars and so stands last in the row.
void TMainCommandBars::Build(QBoxLayout* layout)
{
    m_menuBar = new QMenuBar(&m_main);
    m_menuBar->setObjectName(QStringLiteral("barManagerBar1"));
    m_menuBar->setWindowTitle(QStringLiteral("Main Menu"));
    // The table must declare a submenu before its items, because the parent menu is looked up
    // among those already created. A submenu whose parent is not found lands on the menu bar.
    for (const TMainCommandDef& def : MainCommandDefs()) {
        const QString name = QString::fromLatin1(def.Name);
        const QString caption = QString::fromUtf8(def.Caption);
        QAction* action = nullptr;
        if (def.Kind == TMainItemKind::Submenu) {
            QMenu* parentMenu = def.Parent ? m_menus.value(QString::fromLatin1(def.Parent)) : nullptr;
            // Adding a menu to another does not hand over ownership in Qt, so the parent given
            // here is what deletes it.
            auto* menu = new QMenu(caption, parentMenu ? static_cast<QWidget*>(parentMenu) : m_menuBar);
            menu->setObjectName(name);
            menu->setToolTipsVisible(true);
            action = parentMenu ? parentMenu->addMenu(menu) : m_menuBar->addMenu(menu);
            m_menus.insert(name, menu);
        } else {
            // A command or check item cannot stand on the menu bar itself: a null or not yet
            // created parent finds no menu and stops at the assertion.
            QMenu* parentMenu = m_menus.value(QString::fromLatin1(def.Parent));
            Q_ASSERT(parentMenu);
            action = parentMenu->addAction(caption);
            if (def.Shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut)));
            if (def.Icon)
                action->setIcon(QIcon::fromTheme(QString::fromLatin1(def.Icon)));
            action->setCheckable(def.Kind == TMainItemKind::Check);
            // The window's actions reach their keys wherever the focus is in
            // the main window or its MDI windows.
            action->setShortcutContext(Qt::WindowShortcut);
            // The name is captured by value and is the only link between the action and its
            // handler, which is looked up when the item is run.
            connect(action, &QAction::triggered, this, [this, name] { Triggered(name); });
        }
        action->setObjectName(name);
        if (def.Hint && *def.Hint) {
            action->setStatusTip(QString::fromUtf8(def.Hint));
            action->setToolTip(QString::fromUtf8(def.Hint));
        }
        // Absent until the first refresh has seen its rule and its handler.
        action->setVisible(false);
        action->setEnabled(false);
        m_actions.insert(name, action);
    }
    // Both menus depend on the active window, which can change without a call of UpdateMenus, so
    // their items are evaluated again just before they open. The two submenus must be in the table
    // for these connections to work.
    connect(m_menus.value(QStringLiteral("miXOkno")), &QMenu::aboutToShow, this, [this] { UpdateWindowGroup(); });
    connect(m_menus.value(QStringLiteral("miYNastroje")), &QMenu::aboutToShow, this, [this] { UpdateToolsGroup(); });
    layout->setMenuBar(m_menuBar);

    // The toolbars in rows: a toolbar that does not fit goes on the next
    // row with all its buttons.
    auto* row = new QWidget(&m_main);
    row->setObjectName(QStringLiteral("barManagerDock"));
    auto* rowLayout = new TToolbarRowsLayout(row);
    // A toolbar button is the menu's own action, so its visibility, enabled state and tick need no
    // separate handling. An item name missing from the table is skipped without a message.
    for (const TMainToolbarDef& def : MainToolbarDefs()) {
        auto* bar = new QToolBar(QString::fromUtf8(def.Caption), row);
        bar->setObjectName(QString::fromLatin1(def.Name));
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        for (const char* item : def.Items) {
            if (!*item)
                bar->addSeparator();
            else if (QAction* action = m_actions.value(QString::fromLatin1(item)))
                bar->addAction(action);
        }
        rowLayout->addWidget(bar);
        m_toolbars.append(bar);
    }
    BuildNavigator();
    rowLayout->addWidget(m_navigator);
    // Index 0 puts the row of toolbars above whatever else the layout holds.
    layout->insertWidget(0, row);
    // Matches toolbars that start out shown; from the first UpdateWindowGroup on, the ticks are
    // read from the toolbars themselves.
    for (const char* panel : {"miXPanelFunkce", "miXPanelAgendy", "miXPanelNavigator"})
        m_actions.value(QString::fromLatin1(panel))->setChecked(true);
}

void TMainCommandBars::BuildNavigator()
{
    // Appended to m_toolbars like the declared ones, so saving, loading and toggling the layout
    // cover it without special cases.
    m_navigator = new QToolBar(QStringLiteral("Panel Navigátor"));
    m_navigator->setObjectName(QStringLiteral("barManagerBar4"));
    m_toolbars.append(m_navigator);
    for (const TNavigatorButton& button : kNavigatorButtons) {
        const QString name = QString::fromLatin1(button.Name);
        QAction* action = m_navigator->addAction(QIcon::fromTheme(QString::fromLatin1(button.Icon)),
                                                 QString::fromUtf8(button.Caption));
        action->setObjectName(name);
        action->setToolTip(QString::fromUtf8(button.Caption));
        // Stays disabled until UpdateNavigatorButtons finds an active dataset.
        action->setEnabled(false);
        m_navigatorActions.insert(name, action);
        connect(action, &QAction::triggered, this, [this, name] {
            // The source is asked for at the click instead of being taken from the link, so the
            // button acts on the window and source active now. Without an active dataset the click
            // does nothing.
            dataset::TDataSource* source = NavigatorDataSource();
            dataset::TDataSet* dataSet = source ? source->DataSet() : nullptr;
            if (!dataSet || !dataSet->Active())
                return;
            // Exceptions must not leave a slot called by Qt, so all three kinds below end here.
            // EAbort ends the action silently; database errors and other standard exceptions are
            // shown in an error box.
            try {
                if (name == QLatin1String("nbFirst"))
                    dataSet->First();
                else if (name == QLatin1String("nbPrior"))
                    dataSet->Prior();
                else if (name == QLatin1String("nbNext"))
                    dataSet->Next();
                else if (name == QLatin1String("nbLast"))
                    dataSet->Last();
                else if (name == QLatin1String("nbInsert"))
                    dataSet->Insert();
                else if (name == QLatin1String("nbDelete")) {
                    // Any answer other than yes leaves the record in place.
                    if (MsgBoxQuestion(QString(), QStringLiteral("Smazat záznam?")) == IDYES)
                        dataSet->Delete();
                } else if (name == QLatin1String("nbEdit"))
                    dataSet->Edit();
                else if (name == QLatin1String("nbPost"))
                    dataSet->Post();
                else if (name == QLatin1String("nbCancel"))
                    dataSet->Cancel();
                else if (name == QLatin1String("nbRefresh"))
                    dataSet->Refresh();
            } catch (const dataset::EAbort&) {
            } catch (const dataset::EDatabaseError& e) {
                MsgBoxError(QString(), e.message());
            } catch (const std::exception& e) {
                MsgBoxError(QString(), QString::fromUtf8(e.what()));
            }
            // Reached after a caught error as well, so the buttons show the state the dataset was
            // really left in, for instance still editing after a failed Post.
            UpdateNavigator();
        });
    }
}

// Null when the active MDI window is not a data window or when none is active; the navigator then
// shows its buttons disabled.
dataset::TDataSource* TMainCommandBars::NavigatorDataSource()
{
    auto* form = qobject_cast<TfmAbsMdiData*>(ActiveMdiForm());
    return form ? form->GetActiveDataSource() : nullptr;
}

// Points the link at the active window's source and then refreshes the buttons. It runs on each
// focus change, so the link is moved only when the source differs; a null source detaches it from
// the previous window.
void TMainCommandBars::UpdateNavigator()
{
    if (m_detached)
        return;
    dataset::TDataSource* source = NavigatorDataSource();
    if (m_navigatorLink && m_navigatorLink->DataSource() != source)
        m_navigatorLink->SetDataSource(source);
    UpdateNavigatorButtons();
}

// The focus connection is cut first, so that a focus change cannot attach the link to a source
// again. The flag is set last, so a change the link reports while letting go of its source can
// still reach the buttons; from then on both navigator updates return at once.
void TMainCommandBars::Detach()
{
    QObject::disconnect(m_focusConnection);
    m_navigatorLink->SetDataSource(nullptr);
    m_activeWindowKeys.reset();
    m_detached = true;
}

// Works from the link's source, not from the active window, so UpdateNavigator has to have moved
// the link first. The link's notifications come straight here.
void TMainCommandBars::UpdateNavigatorButtons()
{
    if (m_detached)
        return;
    dataset::TDataSource* source = m_navigatorLink ? m_navigatorLink->DataSource() : nullptr;
    dataset::TDataSet* dataSet = source ? source->DataSet() : nullptr;
    const bool active = dataSet && dataSet->Active();
    const bool browsing = active && dataSet->State() == dataset::TDataSetState::dsBrowse;
    // Any active state other than browsing counts as editing, inserting included. In it only
    // nbPost and nbCancel are enabled, so the record must be saved or cancelled before moving on.
    const bool editing = active && !browsing;
    const bool canModify = active && dataSet->CanModify();
    // An inactive or missing dataset counts as empty. The conditions below test browsing before
    // they touch the dataset, so a null one is not dereferenced. A read-only dataset on its first
    // of several records gets nbNext, nbLast and nbRefresh only.
    const bool empty = !active || dataSet->IsEmpty();
    const auto set = [this](const char* name, bool enabled) {
        m_navigatorActions.value(QString::fromLatin1(name))->setEnabled(enabled);
    };
    set("nbFirst", browsing && !empty && !dataSet->Bof());
    set("nbPrior", browsing && !empty && !dataSet->Bof());
    set("nbNext", browsing && !empty && !dataSet->Eof());
    set("nbLast", browsing && !empty && !dataSet->Eof());
    set("nbInsert", browsing && canModify);
    set("nbDelete", browsing && canModify && !empty);
    set("nbEdit", browsing && canModify && !empty);
    set("nbPost", editing);
    set("nbCancel", editing);
    set("nbRefresh", browsing);
}

// A name without an evaluated state gets the default one, hidden and disabled. The names must be
// those of created actions, as the lookup is not checked.
void TMainCommandBars::Apply(const QHash<QString, TMainCommandState>& states, const QStringList& names)
{
    for (const QString& name : names) {
        QAction* action = m_actions.value(name);
        const TMainCommandState state = states.value(name);
        action->setVisible(state.Visible);
        action->setEnabled(state.Enabled);
    }
}

// Evaluates the whole table and applies it to the menus and toolbars together. MenuUpdateSuspended
// does not stop this part; it only makes the two group updates at the end return early.
void TMainCommandBars::UpdateMenus()
{
    const TMainMenuContext context = CurrentMainMenuContext();
    const QHash<QString, TMainCommandState> states = EvaluateMainCommands(context);
    // Painting is held back while the actions change one by one, so that the bars do not redraw
    // for each of them.
    m_main.setUpdatesEnabled(false);
    Apply(states, m_actions.keys());
    // The journal is named after the company's kind of bookkeeping.
    QAction* journal = m_actions.value(QStringLiteral("miCDenik"));
    // Any open company that is not JU gets the accounting caption, and with no company open the
    // caption is neutral and the hint is empty.
    if (context.FirmaOpen && context.JU) {
        journal->setText(QStringLiteral("Peněžní &deník"));
        journal->setStatusTip(QStringLiteral("Otevřít peněžní deník"));
    } else if (context.FirmaOpen) {
        journal->setText(QStringLiteral("Účetní &deník"));
        journal->setStatusTip(QStringLiteral("Otevřít účetní deník"));
    } else {
        journal->setText(QStringLiteral("&Deník"));
        journal->setStatusTip(QString());
    }
    journal->setToolTip(journal->statusTip());
    m_main.setUpdatesEnabled(true);
    UpdateWindowGroup();
    UpdateToolsGroup();
}

// Refreshes the items below miXOkno, their ticks and the navigator. The ticks are set with
// setChecked, which does not emit triggered, so no command runs from here.
void TMainCommandBars::UpdateWindowGroup()
{
    if (MenuUpdateSuspended)
        return;
    QStringList names;
    for (const TMainCommandDef& def : MainCommandDefs()) {
        // Climbs from the item to the menu bar, so nested items are found as well: for an item in
        // a submenu of miXOkno the first step misses, the second compares the submenu's own parent
        // and matches. The submenu miXOkno itself is not collected.
        for (const char* parent = def.Parent; parent;) {
            if (QLatin1String(parent) == QLatin1String("miXOkno")) {
                names.append(QString::fromLatin1(def.Name));
                break;
            }
            const TMainCommandDef* up = FindMainCommandDef(QString::fromLatin1(parent));
            parent = up ? up->Parent : nullptr;
        }
    }
    const QHash<QString, TMainCommandState> states = EvaluateMainCommands(CurrentMainMenuContext());
    Apply(states, names);
    TfmAbsDb* data = ActiveDataWindow();
    // Without an active data window both layout ticks are cleared.
    m_actions.value(QStringLiteral("miXDefault"))->setChecked(data && data->IsCombinedLayout());
    m_actions.value(QStringLiteral("miXSeznam"))->setChecked(data && data->IsListLayout());
    TfmAbs* active = ActiveMdiForm();
    m_actions.value(QStringLiteral("miXZakladniVelikost"))->setChecked(active && IsFormAtDefaultPlacement(active));
    m_actions.value(QStringLiteral("miXPanelSideBar"))->setChecked(m_main.dxWindowBarWidth() != 0);
    // isHidden tells whether the toolbar itself was hidden; isVisible would also be false while
    // the main window is not shown. The lookup is not checked, so the toolbar table must keep
    // these two object names.
    m_actions.value(QStringLiteral("miXPanelFunkce"))
        ->setChecked(!Toolbar(QStringLiteral("barManagerBar2"))->isHidden());
    m_actions.value(QStringLiteral("miXPanelAgendy"))
        ->setChecked(!Toolbar(QStringLiteral("barManagerBar3"))->isHidden());
    m_actions.value(QStringLiteral("miXPanelNavigator"))->setChecked(!m_navigator->isHidden());
    UpdateNavigator();
}

// Unlike the window group, this takes only the direct items of miYNastroje and then the submenu
// itself, whose visibility depends on them.
void TMainCommandBars::UpdateToolsGroup()
{
    if (MenuUpdateSuspended)
        return;
    QStringList names;
    for (const TMainCommandDef& def : MainCommandDefs())
        if (def.Parent && QLatin1String(def.Parent) == QLatin1String("miYNastroje"))
            names.append(QString::fromLatin1(def.Name));
    names.append(QStringLiteral("miYNastroje"));
    Apply(EvaluateMainCommands(CurrentMainMenuContext()), names);
    // The active data window's local menu is brought up to date with them, since several tools
    // commands open parts of it.
    if (TfmAbsDb* data = ActiveDataWindow())
        data->pmEditor()->UpdatePopupMenu();
}

// Menu clicks, toolbar clicks and shortcuts arrive here alike, so the rule, the guard and the
// error handling of RunMainCommand apply to them all. Clicking an already ticked miXSeznam makes
// Qt clear the tick, and the refresh then sets it from the window's real layout.
void TMainCommandBars::Triggered(const QString& name)
{
    RunMainCommand(name);
    // The pressed states follow what the command did (a checkable item's
    // own toggle is replaced by the state it stands for).
    if (fmMain == &m_main)
        UpdateWindowGroup();
}

// Restores each toolbar's visibility under its object name; one without an entry is shown. The
// ticks are read again afterwards because they follow the toolbars.
void TMainCommandBars::LoadLayout()
{
    const QString file = m_main.GetIniFileName();
    if (file.isEmpty())
        return;
    const TExIniFile ini(file);
    for (QToolBar* bar : m_toolbars)
        bar->setVisible(ini.ReadBool(QStringLiteral("Panely"), bar->objectName(), true));
    UpdateWindowGroup();
}

void TMainCommandBars::SaveLayout()
{
    // Like every setting, the layout is written only for a logged-on user.
    if (!data::CurrentUser || !data::CurrentUser->LoggedOn())
        return;
    // Stores whether each toolbar was itself hidden, so the result does not depend on the main
    // window being visible at that moment. The object names are the keys, and a renamed toolbar
    // would lose its stored setting.
    TExIniFile ini(m_main.GetIniFileName());
    for (QToolBar* bar : m_toolbars)
        ini.WriteBool(QStringLiteral("Panely"), bar->objectName(), !bar->isHidden());
}

// An unknown name is ignored. The tick is not set here; Triggered refreshes it after the command.
void TMainCommandBars::ToggleToolbar(const QString& name)
{
    if (QToolBar* bar = Toolbar(name))
        bar->setVisible(bar->isHidden());
}

// --- the shell's commands -------------------------------------------------------------------

void RegisterShellCommands(TfmMain& main)
{
    // The handlers below keep this raw pointer, so they may run only while the main window exists.
    // A command added here also belongs in kShellCommands, or UnregisterShellCommands would leave
    // its handler behind.
    TfmMain* window = &main;
    RegisterMainCommand(QStringLiteral("miSMapaProgramu"), [] { OpenProgramMap(); });
    RegisterMainCommand(QStringLiteral("miSKonec"), [window] { window->close(); });
    RegisterMainCommand(QStringLiteral("miKKalkulacka"), [] { OpenCalculator(); });
    RegisterMainCommand(QStringLiteral("miHotline"), [] { MailToSupport(); });
    RegisterMainCommand(QStringLiteral("miSPreviewZakladniSestava"), [] { PreviewActiveDefaultReport(); });
    RegisterMainCommand(QStringLiteral("miSTiskZakladniSestava"), [] { PrintActiveDefaultReport(); });
    RegisterMainCommand(QStringLiteral("miNastrojeLokalniMenu"), [] {
        if (TfmAbsDb* data = ActiveDataWindow()) {
            // The menu is updated before it is measured and opened, because its width and its
            // first usable entry depend on which items are visible now.
            data->pmEditor()->UpdatePopupMenu();
            PopupAtTopRight(data, data->pmEditor());
        }
    });
    RegisterMainCommand(QStringLiteral("miNastrojeDetailMrizka"), [] {
        if (TfmAbsDb* data = ActiveDataWindow())
            data->ToggleGridDetail();
    });
    // The submenus of the window's local menu, opened at its top right corner.
    const std::pair<const char*, const char*> submenus[] = {{"miNastrojeVyberZaznamu", "miVyberZaznamu"},
                                                            {"miNastrojePohledy", "miPohledy"},
                                                            {"mNastrojeFunkce", "miFunkce"},
                                                            {"miNastrojeVzory", "miVzory"}};
    // Pairs a command of the main menu with the item of the window's local menu whose submenu it
    // opens.
    for (const auto& [command, item] : submenus) {
        // A copy for the handler to keep, since the loop's variables are gone by the time the
        // command runs.
        const QString itemName = QString::fromLatin1(item);
        RegisterMainCommand(QString::fromLatin1(command), [itemName] {
            TfmAbsDb* data = ActiveDataWindow();
            if (!data)
                return;
            TAbsDbMenu* menu = data->pmEditor();
            menu->UpdatePopupMenu();
            // Only the templates submenu is rebuilt before it opens; the other three are used as
            // UpdatePopupMenu leaves them.
            if (itemName == QLatin1String("miVzory"))
                menu->RebuildTemplatesMenu();
            // An item that is missing or has no submenu opens nothing.
            if (QAction* action = menu->Item(itemName); action && action->menu())
                menu->PopupFunctionsMenuAtRight(action->menu());
        });
    }
    RegisterMainCommand(QStringLiteral("miXDefault"), [] {
        if (TfmAbsDb* data = ActiveDataWindow())
            data->SetViewMode(5);
    });
    RegisterMainCommand(QStringLiteral("miXSeznam"), [] {
        if (TfmAbsDb* data = ActiveDataWindow())
            data->SetViewMode(4);
    });
    RegisterMainCommand(QStringLiteral("miXZakladniVelikost"), [] { RestoreActiveChildSize(); });
    RegisterMainCommand(QStringLiteral("miXTileVert"), [] { TileWindows(true); });
    RegisterMainCommand(QStringLiteral("miXTileHorz"), [] { TileWindows(false); });
    RegisterMainCommand(QStringLiteral("miXTileCasc"), [] {
        if (QMdiArea* area = MdiArea())
            area->cascadeSubWindows();
    });
    // The toolbar names must agree with those whose state UpdateWindowGroup reads, or the ticks
    // would follow a different bar from the one toggled.
    const std::pair<const char*, const char*> panels[] = {{"miXPanelFunkce", "barManagerBar2"},
                                                          {"miXPanelAgendy", "barManagerBar3"},
                                                          {"miXPanelNavigator", "barManagerBar4"}};
    for (const auto& [item, bar] : panels) {
        const QString barName = QString::fromLatin1(bar);
        RegisterMainCommand(QString::fromLatin1(item),
                            [window, barName] { window->CommandBars()->ToggleToolbar(barName); });
    }
    RegisterMainCommand(QStringLiteral("miXPanelSideBar"), [window] { window->ToggleWindowBar(); });
    RegisterMainCommand(QStringLiteral("miNastavitVelikost800x573"), [window] { SetMainSize800x573(*window); });
    RegisterMainCommand(QStringLiteral("miWWW"),
                        [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProgramWebSite))); });
}

// A data window or a TfmKAbsTskp form is offered the calculator first, and its true answer ends
// the call. Otherwise, also when the window declines, a free calculator starts from 0 and its
// result is dropped with the local variable.
void OpenCalculator()
{
    TfmAbs* active = ActiveMdiForm();
    if (active && (qobject_cast<TfmAbsDb*>(active) || IsOfFormClass(active, "TfmKAbsTskp")) && active->OpenCalculator())
        return;
    double value = 0;
    ShowCalculator(value, 0);
}

// Puts an empty handler under each name, which releases the captured window pointers. Call it
// before the main window is destroyed.
void UnregisterShellCommands()
{
    for (const char* name : kShellCommands)
        RegisterMainCommand(QString::fromLatin1(name), {});
}

}  // namespace pelorn::shell
