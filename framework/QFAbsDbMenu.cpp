/*
 * Builds the context menu of an agenda window and runs its commands against the data control in
 * use. The constructor creates the fixed items through Add, which gives each one a name; a
 * triggered item is matched by that name to a command here or in the window. Commands on a record
 * or field resolve their target anew through Focused or FocusedDataSet, so they do not depend on
 * the menu having been opened. Before each popup UpdatePopupMenu recomputes which items are
 * visible, enabled and checked. Saved templates and views are run-time items kept above a marker
 * separator, and are replaced whenever their submenu is rebuilt.
 */
#include "framework/QFAbsDbMenu.h"

#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FFieldsInfoLink.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsDbChange.h"
#include "framework/QFAbsDbSearch.h"
#include "framework/QFAskUlozJako.h"
#include "framework/QFMainLink.h"
#include "framework/QFMsgList.h"
#include "framework/QFUnivExport.h"
#include "framework/QFViewAdm.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>

namespace pelorn::shell {

namespace {
// The right to export the records of an agenda.
constexpr int kRightExport = 251;
// Checked by MayImport. It is separate from the export right, so a user may hold one without the
// other.
constexpr int kRightImport = 250;
}  // namespace

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

// The form is both the Qt parent, which destroys the menu with the window, and the target of the
// commands. m_form has to be set before the first Add call, because Add registers the shortcuts on
// it.
TAbsDbMenu::TAbsDbMenu(TfmAbsDb* form) : QMenu(form), m_form(form)
{
    setObjectName(QStringLiteral("pmEditor"));
    Add(this, QStringLiteral("miNavigator"), QStringLiteral("&Navigátor"),
        QStringLiteral("Otevřít seznam pro výběr hodnoty nebo kalkulačku "), QKeySequence(Qt::Key_F12));
    QAction* twin =
        Add(this, QStringLiteral("miNavigator2"), QString(), QString(), QKeySequence(Qt::SHIFT | Qt::Key_F7));
    twin->setVisible(false);
    addSeparator();

    m_vyber = addMenu(QStringLiteral("&Výběr záznamů"));
    m_vyber->menuAction()->setObjectName(QStringLiteral("miVyberZaznamu"));
    m_vyber->menuAction()->setStatusTip(QStringLiteral("Výběr záznamů, hledání, historie filtrů"));
    m_vyberTop = m_vyber->addSeparator();
    // F3 and Ctrl+F3 are the window's own keys (the fast search takes them
    // while it is open): the items only show them.
    Add(m_vyber, QStringLiteral("miHledani"), QStringLiteral("&Hledání\tF3"),
        QStringLiteral("Vyhledat záznam podle aktuálního údaje"));
    Add(m_vyber, QStringLiteral("miFiltr"), QStringLiteral("&Filtr"),
        QStringLiteral("Zobrazit formulář pro zadání podmínky filtru"), QKeySequence(Qt::ALT | Qt::Key_F3));
    Add(m_vyber, QStringLiteral("miVypnoutFiltr"), QStringLiteral("&Vypnout filtr\tCtrl+F3"),
        QStringLiteral("Vypnout nastavený filtr"));

    m_pohledy = addMenu(QStringLiteral("&Pohledy"));
    m_pohledy->menuAction()->setObjectName(QStringLiteral("miPohledy"));
    m_pohledy->menuAction()->setStatusTip(QStringLiteral("Správce, editor a historie pohledů"));
    // Marks the end of the run-time view items: RebuildViewsMenu removes everything before this
    // separator and inserts the new items there. Fixed items must therefore be added after it.
    m_pohledyTop = m_pohledy->addSeparator();
    // F5 stays with the data controls (cancel and refresh, or their popup).
    Add(m_pohledy, QStringLiteral("miUpravaPohledu"), QStringLiteral("&Úprava pohledu\tF5"),
        QStringLiteral("Otevřít editor aktuálního pohledu"));
    Add(m_pohledy, QStringLiteral("miSpravcePohledu"), QStringLiteral("&Správce pohledů"),
        QStringLiteral("Otevřít Správce pohledů"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
    Add(m_pohledy, QStringLiteral("miSaveAktualniPohled"), QStringLiteral("&Uložit aktuální pohled"),
        QStringLiteral("Uložit aktuální pohled pro příští otevření agendy"));
    // The view list is read each time the submenu opens, not when the whole menu pops up, so views
    // saved or removed in the meantime are picked up.
    connect(m_pohledy, &QMenu::aboutToShow, this, &TAbsDbMenu::RebuildViewsMenu);

    // The listing of what the grid shows; Shift+Alt+F6 belongs to the window.
    QMenu* sestavy = addMenu(QStringLiteral("&Sestavy"));
    sestavy->menuAction()->setObjectName(QStringLiteral("miSestavy"));
    sestavy->menuAction()->setStatusTip(QStringLiteral("Základní sestava, opis záznamů a Správce sestav"));
    Add(sestavy, QStringLiteral("miOpis"), QStringLiteral("&Opis\tShift+Alt+F6"),
        QStringLiteral("Zobrazit sestavu Opis záznamů"));
    // The default report, the group's reports and the reports manager.
    connect(sestavy, &QMenu::aboutToShow, this, [this, sestavy] { m_form->RebuildReportsMenu(sestavy); });

    // Starts empty and is filled from outside through FunctionsMenu(). UpdateEditorMenu keeps it
    // hidden while it has no visible item.
    m_funkce = addMenu(QStringLiteral("&Funkce"));
    m_funkce->menuAction()->setObjectName(QStringLiteral("miFunkce"));
    m_funkce->menuAction()->setStatusTip(QStringLiteral("Funkce formuláře"));
    addSeparator();

    m_zaznam = addMenu(QStringLiteral("&Záznam"));
    m_zaznam->menuAction()->setObjectName(QStringLiteral("miZaznam"));
    m_zaznam->menuAction()->setStatusTip(QStringLiteral("Vytvořit, uložit, smazat a označit záznam"));
    Add(m_zaznam, QStringLiteral("miNovy"), QStringLiteral("&Nový"), QStringLiteral("Vytvořit nový záznam"),
        QKeySequence(Qt::CTRL | Qt::Key_N));
    Add(m_zaznam, QStringLiteral("miSmazat"), QStringLiteral("&Smazat"), QStringLiteral("Smazat záznam"),
        QKeySequence(Qt::CTRL | Qt::Key_Y));
    Add(m_zaznam, QStringLiteral("miEditovat"), QStringLiteral("&Editovat"), QStringLiteral("Změnit záznam"));
    Add(m_zaznam, QStringLiteral("miZrusitZmeny"), QStringLiteral("&Zrušit změny"),
        QStringLiteral("Zrušit změny v záznamu"));
    Add(m_zaznam, QStringLiteral("miUlozitAAktualizovat"), QStringLiteral("&Uložit a aktualizovat"),
        QStringLiteral("Uložit záznam a aktualizovat obsah tabulky"), QKeySequence(Qt::Key_F9));
    m_zaznam->addSeparator();
    Add(m_zaznam, QStringLiteral("miOznacit"), QStringLiteral("&Označit"), QStringLiteral("Označit záznam"),
        QKeySequence(Qt::Key_F8));
    QAction* all = Add(m_zaznam, QStringLiteral("miOznacitVse"), QStringLiteral("Označit &vše"),
                       QStringLiteral("Zrušit označení všech záznamů"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    all->setVisible(false);

    m_udaj = addMenu(QStringLiteral("&Údaj"));
    m_udaj->menuAction()->setObjectName(QStringLiteral("miUdaj"));
    m_udaj->menuAction()->setStatusTip(QStringLiteral("Nastavit třídění, tabelátor a duplikaci"));
    // A QActionGroup is exclusive by default, so checking one of the three sort directions clears
    // the other two.
    auto* group = new QActionGroup(this);
    const struct {
        const char* name;
        QString caption;
        QString hint;
        QKeySequence key;
    } sorts[] = {
        {"miTriditVzestupne", QStringLiteral("Třídit &vzestupně"),
         QStringLiteral("Nastavit vzestupné A-Z setřídění podle údaje"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
        {"miTriditSestupne", QStringLiteral("Třídit &sestupně"),
         QStringLiteral("Nastavit sestupné Z-A setřídění podle údaje"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"miNetridit", QStringLiteral("&Netřídit"), QStringLiteral("Zrušit setřídění podle údaje"),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)},
    };
    for (const auto& s : sorts) {
        QAction* a = Add(m_udaj, QLatin1String(s.name), s.caption, s.hint, s.key);
        a->setCheckable(true);
        group->addAction(a);
    }
    // Works only after the loop has created the item. It gives the group a defined state until
    // UpdateEditorMenu sets the check marks from the focused field.
    Item(QStringLiteral("miNetridit"))->setChecked(true);
    m_udaj->addSeparator();
    Add(m_udaj, QStringLiteral("miDuplikovat"), QStringLiteral("D&uplikovat"),
        QStringLiteral("Zkopirovat hodnotu údaje podle předchozího záznamu"));
    // Shift+F4 is the data controls' own key for the default value.
    Add(m_udaj, QStringLiteral("miNaplnitImplicitne"), QStringLiteral("N&aplnit implicitně\tShift+F4"),
        QStringLiteral("Nastavit základní hodnotu pro údaj"));
    Add(m_udaj, QStringLiteral("miZmenaGlobalne"), QStringLiteral("Změna hodnoty údaje"), QString());
    m_udaj->addSeparator();
    // Checkable, so Qt flips the mark before emitting triggered; the handler in Add receives the
    // new state as its checked argument and stores that value for the field.
    Add(m_udaj, QStringLiteral("miTabelator"), QStringLiteral("&Tabelátor"),
        QStringLiteral("Nastavit příznak Tabelátor k údaji"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T))
        ->setCheckable(true);
    Add(m_udaj, QStringLiteral("miDuplikace"), QStringLiteral("&Duplikace"),
        QStringLiteral("Nastavit příznak Duplikovat k údaji"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D))
        ->setCheckable(true);

    addSeparator();
    Add(this, QStringLiteral("miUniverzalExport"), QStringLiteral("Univerzální export"),
        QStringLiteral("Exportuje aktivní datový zdroj do více formátů"));
    Add(this, QStringLiteral("miDataImport"), QStringLiteral("&Import"),
        QStringLiteral("Import záznamů ze souboru CSV do aktivní tabulky"));
    Add(this, QStringLiteral("miDataExport"), QStringLiteral("&Export"),
        QStringLiteral("Export záznamů aktivní tabulky do souboru CSV"));
    // Shown only while the office module's commands are installed.
    Add(this, QStringLiteral("miOpenExcel"), QStringLiteral("Otevřít v tabulkovém kalkulátoru"), QString());
    Add(this, QStringLiteral("miOpenPivotGrid"), QStringLiteral("Otevřít analytickou mřížku"), QString());

    addSeparator();
    m_vzory = addMenu(QStringLiteral("V&zory"));
    m_vzory->menuAction()->setObjectName(QStringLiteral("miVzory"));
    m_vzory->menuAction()->setStatusTip(QStringLiteral("Uložit, použít vzor a historie vzorů"));
    // Plays the same part as the separator in the views submenu: saved templates go above it,
    // while the items for creating and deleting a template stay below and survive
    // RebuildTemplatesMenu.
    m_vzoryTail = m_vzory->addSeparator();
    Add(m_vzory, QStringLiteral("miVzoryNovy"), QStringLiteral("&Vytvořit nový vzor"),
        QStringLiteral("Vytvořit nový vzor podle aktuálního záznamu"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    Add(m_vzory, QStringLiteral("miVzorySmazat"), QStringLiteral("&Smazat"),
        QStringLiteral("Otevřít okno pro výběr vzoru ke smazání."));

    // Covers every way the menu can open, from eventFilter or from a direct popup call, so that no
    // caller has to refresh the items first.
    connect(this, &QMenu::aboutToShow, this, &TAbsDbMenu::UpdatePopupMenu);
    // The menu is not a child widget that would see the window's events, so it watches the form
    // and opens itself from eventFilter.
    form->installEventFilter(this);
}

// Creates an item owned by the given menu and wires it to its command. The name serves twice, as
// the object name that Item() searches for and as the key of the dispatch below, so both must
// agree. A caption with a tab and a key text only displays that key; a real shortcut comes from
// the key argument alone.
QAction* TAbsDbMenu::Add(QMenu* menu, const QString& name, const QString& caption, const QString& hint,
                         const QKeySequence& key)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setStatusTip(hint);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The keys work anywhere inside the window, also while the menu is closed.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Qt matches a shortcut of this context against the widgets the action was added to. With
        // the menu alone as its widget, the key would not respond while the focus is in the
        // window's controls.
        m_form->addAction(a);
    }
    // One handler serves all items and compares the captured name at the time of the click. An
    // item added under a name missing from this chain appears in the menu but does nothing. The
    // commands' bool answers are dropped here, since failures have been shown by then.
    connect(a, &QAction::triggered, this, [this, name](bool checked) {
        if (name == QLatin1String("miNavigator") || name == QLatin1String("miNavigator2"))
            m_form->OpenFieldLookup();
        else if (name == QLatin1String("miNovy"))
            RecordInsert();
        else if (name == QLatin1String("miSmazat"))
            RecordDelete();
        else if (name == QLatin1String("miEditovat"))
            RecordEdit();
        else if (name == QLatin1String("miZrusitZmeny"))
            RecordCancel();
        else if (name == QLatin1String("miUlozitAAktualizovat"))
            PostAndRefresh();
        else if (name == QLatin1String("miOznacit"))
            ToggleMark();
        else if (name == QLatin1String("miOznacitVse"))
            UnmarkAll();
        else if (name == QLatin1String("miTriditVzestupne"))
            SetFieldOrder(fi::kOrderAsc);
        else if (name == QLatin1String("miTriditSestupne"))
            SetFieldOrder(fi::kOrderDesc);
        else if (name == QLatin1String("miNetridit"))
            SetFieldOrder(fi::kOrderNone);
        else if (name == QLatin1String("miHledani"))
            TAgendaSearch::Of(m_form)->ToggleFastSearch();
        else if (name == QLatin1String("miFiltr"))
            EditView(m_form, true);
        else if (name == QLatin1String("miVypnoutFiltr")) {
            ToggleFilter(m_form);
            m_form->UpdateStatusBar();
        } else if (name == QLatin1String("miUpravaPohledu"))
            EditView(m_form, false);
        else if (name == QLatin1String("miSpravcePohledu"))
            ShowViewAdm(m_form);
        else if (name == QLatin1String("miSaveAktualniPohled"))
            SaveCurrentView(m_form);
        else if (name == QLatin1String("miDuplikovat"))
            DuplicateField();
        else if (name == QLatin1String("miNaplnitImplicitne"))
            FillDefaultValue();
        else if (name == QLatin1String("miZmenaGlobalne"))
            ChangeFieldGlobally(m_form);
        else if (name == QLatin1String("miUniverzalExport"))
            UniversalExport();
        else if (name == QLatin1String("miDataImport"))
            m_form->DataImport();
        else if (name == QLatin1String("miDataExport"))
            m_form->DataExport();
        else if (name == QLatin1String("miOpenExcel"))
            m_form->OpenExcel();
        else if (name == QLatin1String("miOpenPivotGrid"))
            m_form->OpenPivotGrid();
        else if (name == QLatin1String("miOpis"))
            m_form->PrintListing();
        else if (name == QLatin1String("miVzoryNovy"))
            NewTemplate();
        else if (name == QLatin1String("miVzorySmazat"))
            DeleteTemplateAsked();
        else if (name == QLatin1String("miTabelator") || name == QLatin1String("miDuplikace")) {
            TInterfaceToMarkedRows* marks = nullptr;
            TFFieldsInfo* info = nullptr;
            TField* field = nullptr;
            if (!Focused(marks, info, field))
                return;
            // The tabulator flag can be set for every focused field, the duplication flag only for
            // a field that CanDuplicateField accepts. If it refuses, the stored flag stays as it
            // was, and UpdateEditorMenu sets the check mark back from it before the next popup.
            if (name == QLatin1String("miTabelator"))
                fi::SetTabelator(info, field->FieldName(), checked);
            else if (CanDuplicateField(field))
                fi::SetDuplikace(info, field->FieldName(), checked);
        }
    });
    return a;
}

QString TAbsDbMenu::MenuAccelPrefix(int n)
{
    // Digits cover 0 to 9 and the letters carry on from code 65 + n, so 10 to 25 give K to Z and
    // the letters A to J are not used. For example 3 gives "&3. " and 12 gives "&M. ".
    const QChar c = n >= 0 && n <= 9 ? QChar(u'0' + n) : QChar(65 + n);
    return QStringLiteral("&") + c + QStringLiteral(". ");
}

// Runs from UpdateEditorMenu before each popup, and again after a template was created or deleted.
// The template names are read anew each time; nothing is cached between calls.
void TAbsDbMenu::RebuildTemplatesMenu()
{
    // Everything before the separator and the two fixed items goes.
    for (QAction* a : m_vzory->actions()) {
        if (a == m_vzoryTail)
            break;
        m_vzory->removeAction(a);
        // actions() returned a copy of the list, so removing items during the loop does not
        // disturb it. deleteLater leaves the object alive until control returns to the event loop,
        // which matters if an item's own triggered signal is still being delivered.
        a->deleteLater();
    }
    const QStringList names = m_form->TemplateNames();
    QList<QAction*> items;
    for (int i = 0; i < names.size(); ++i) {
        // Templates count from 1: the first nine get the digits 1 to 9 and the tenth gets K, while
        // the digit 0 stays unused.
        auto* a = new QAction(MenuAccelPrefix(i + 1) + names.at(i), m_vzory);
        a->setData(i);
        const QString name = names.at(i);
        // The slot keeps the name, not the position, so a changed order of the saved templates
        // cannot make the item load another one. The text itself is read only when the item is
        // chosen.
        connect(a, &QAction::triggered, this, [this, name] {
            const QString text = m_form->LoadTemplateText(name);
            ReportedCall([&] { m_form->ApplyRecordTemplateText(text); });
        });
        items << a;
    }
    m_vzory->insertActions(m_vzoryTail, items);
    // Without saved templates there is nothing to separate or delete, so the separator and the
    // delete item are hidden and only the item for creating a template remains.
    m_vzoryTail->setVisible(!names.isEmpty());
    Item(QStringLiteral("miVzorySmazat"))->setVisible(!names.isEmpty());
}

void TAbsDbMenu::RebuildViewsMenu()
{
    for (QAction* a : m_pohledy->actions()) {
        if (a == m_pohledyTop)
            break;
        m_pohledy->removeAction(a);
        a->deleteLater();
    }
    const std::vector<TViewFrm> views = ListWindowViews(m_form);
    QList<QAction*> items;
    for (int i = 0; i < static_cast<int>(views.size()); ++i) {
        // The views count from 0: the eleventh gets the letter K.
        auto* a = new QAction(MenuAccelPrefix(i) + views[static_cast<size_t>(i)].Title, m_pohledy);
        a->setData(i);
        // Unlike a template, a view is handed over by its position in the list. The position is as
        // fresh as the last opening of the submenu, when the items were rebuilt.
        connect(a, &QAction::triggered, this, [this, i] { ApplyWindowView(m_form, i); });
        items << a;
    }
    m_pohledy->insertActions(m_pohledyTop, items);
    m_pohledyTop->setVisible(!items.isEmpty());
    const TMainFormLink* main = MainFormLink();
    // Without a main window link the setting counts as "views are saved", which hides the item for
    // saving by hand.
    Item(QStringLiteral("miSaveAktualniPohled"))->setVisible(!(main ? main->UkladatPohledy() : true));
}

// Answers true only if a value was really copied. A failed copy and one that was not carried out
// both answer false, and the focus then stays where it is.
bool TAbsDbMenu::DuplicateField()
{
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field))
        return false;
    // Remembered before the copy, because a question shown during it can take the focus away and
    // the move at the end must start from the original control.
    QWidget* focus = QApplication::focusWidget();
    TDataControl* control = DataControlOf(focus);
    TDuplicateQueryEvent query = [this](TField* f, const QVariant& v, bool& may) {
        m_form->GridDuplicateQuery(f, v, may);
    };
    bool copied = false;
    if (!ReportedCall([&] { copied = DuplicateFromPreviousRecord(field->DataSet(), field, query); }) || !copied)
        return false;
    // The focus moves on: a grid to its next column, any other control to
    // the next control of the tab order.
    if (auto* grid = dynamic_cast<TFDBGrid*>(control)) {
        // The search for the next stop starts one column to the right: from column 2 it begins at
        // column 3.
        SelectTabColumnFrom(grid, grid->SelectedIndex() + 1);
    } else if (focus) {
        FocusControl(focus, fmNext);
    }
    return true;
}

// Stricter than the other field commands: Focused may fall back to the window's grid, but the
// default value is filled by the control that holds the focus now. Without such a control the
// answer is false.
bool TAbsDbMenu::FillDefaultValue()
{
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field))
        return false;
    TDataControl* control = DataControlOf(QApplication::focusWidget());
    if (!control)
        return false;
    return ReportedCall([&] { control->DoDefaultDBValue(field); });
}

bool TAbsDbMenu::MayExport() const
{
    // The records leave the program: the window's export right is needed.
    const data::TAccessEntity* entity = m_form->AccessEntity();
    // A window without an access entity is not restricted. With an entity the right is required,
    // and if no user is set the answer is no.
    return !entity || (data::CurrentUser && data::CurrentUser->HasRight(entity->ID(), kRightExport));
}

bool TAbsDbMenu::MayImport() const
{
    const data::TAccessEntity* entity = m_form->AccessEntity();
    // The same rule as for the export: no entity means no restriction, an entity without a current
    // user means refusal.
    return !entity || (data::CurrentUser && data::CurrentUser->HasRight(entity->ID(), kRightImport));
}

// Works on the window's active data source, not on the focused control. The right is checked here
// as well as in UpdateEditorMenu, since hiding the item does not cover direct calls. A missing or
// closed data set or a missing right gives -1; otherwise the answer of RunUniversalExport is
// passed on.
int TAbsDbMenu::UniversalExport()
{
    dataset::TDataSource* source = m_form->GetActiveDataSource();
    dataset::TDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active() || !MayExport())
        return -1;
    return RunUniversalExport(*ds, m_form);
}

// The record's text is collected only after the name was confirmed, so a cancelled dialog costs
// nothing. The submenu is rebuilt only once the template has been stored, and a cancelled or
// failed save leaves it unchanged.
bool TAbsDbMenu::NewTemplate()
{
    QString name = m_form->GetTemplateDefaultName();
    if (!AskSaveAsName(name, m_form->TemplateNames()))
        return false;
    if (!m_form->SaveTemplate(name, m_form->GetRecordTemplateText()))
        return false;
    RebuildTemplatesMenu();
    return true;
}

bool TAbsDbMenu::DeleteTemplateAsked()
{
    // The same local list is shown in the dialog and indexed afterwards, so the chosen index
    // refers to exactly the names the user saw.
    const QStringList names = m_form->TemplateNames();
    if (names.isEmpty())
        return false;
    int index = -1;
    // The index starts at -1 and may stay there when nothing was selected, so it is checked even
    // after OK. With three names only 0 to 2 are accepted.
    if (ShowMsgListDelete(QStringLiteral("Smazat vzor"), names, index) != IDOK || index < 0 || index >= names.size())
        return false;
    if (!m_form->DeleteTemplate(names.at(index)))
        return false;
    RebuildTemplatesMenu();
    return true;
}

void TAbsDbMenu::PopupFunctionsMenu(QMenu* item, const QPoint& point, Qt::Alignment alignment)
{
    if (!item || !item->menuAction()->isEnabled())
        return;
    // At least one item must be visible, enabled and not a separator; otherwise nothing opens,
    // instead of an empty or entirely grey menu. The states are taken as they stand, since this
    // method does not refresh them.
    bool usable = false;
    for (QAction* a : item->actions()) {
        if (a->isVisible() && a->isEnabled() && !a->isSeparator())
            usable = true;
    }
    if (!usable)
        return;
    QPoint global = m_form->mapToGlobal(point);
    // Shifts the menu left by its own width so that its right edge meets the point. With the point
    // at screen x 900 and a menu 200 wide, the menu starts at 700.
    if (alignment & Qt::AlignRight)
        global.rx() -= item->sizeHint().width();
    // Qt places the menu so that the given action lies at the position; passing the first one puts
    // the top of the menu at the point.
    item->popup(global, item->actions().value(0));
}

void TAbsDbMenu::PopupFunctionsMenuAtRight(QMenu* item)
{
    PopupFunctionsMenu(item, QPoint(m_form->width(), 0), Qt::AlignRight);
}

// Searches the whole menu including its submenus, because findChildren is recursive. The callers
// in this class use the result without a null test, so each name they pass must be one created in
// the constructor; renaming an item means changing those calls and the dispatch in Add too.
QAction* TAbsDbMenu::Item(const QString& name) const
{
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName() == name)
            return a;
    }
    // Second pass for actions that are shown in a submenu but owned by another object, which the
    // search by ownership above does not find.
    for (QMenu* m : findChildren<QMenu*>()) {
        for (QAction* a : m->actions()) {
            if (a->objectName() == name)
                return a;
        }
    }
    return nullptr;
}

// True means that both field and info are set; marks may still be null and must be tested
// separately. On false the outputs are not necessarily cleared: a field may have been found
// without its info, and FocusedDataSet and UpdateEditorMenu make use of that.
bool TAbsDbMenu::Focused(TInterfaceToMarkedRows*& marks, TFFieldsInfo*& info, TField*& field) const
{
    marks = nullptr;
    info = nullptr;
    field = nullptr;
    // The menu works on the window's data control also while the focus is
    // in the main menu or a message box: the one used last, else the grid.
    QWidget* control = m_form->ActiveDataControl();
    QWidget* focus = QApplication::focusWidget();
    // The grid stands in only while the focus is outside the window's child widgets. If the focus
    // is on a child that is no data control, no substitute is taken and the result is false.
    if (!control && !(focus && m_form->isAncestorOf(focus)))
        control = m_form->FDBGrid1();
    if (!control)
        return false;
    GetControlDataInfo(control, marks, info, field);
    return field && info;
}

TDataSet* TAbsDbMenu::FocusedDataSet() const
{
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    // The answer is ignored on purpose of the null test below: a record command needs only the
    // field's data set, so it also works where the field information is missing.
    Focused(marks, info, field);
    return field ? field->DataSet() : nullptr;
}

void TAbsDbMenu::UpdateEditorMenu()
{
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    const bool focused = Focused(marks, info, field);
    // Locked editors block the menu only for the window's main data set; a field of another data
    // set, such as a detail table, keeps it usable. The field is tested for null because this line
    // also runs when Focused answered false.
    const bool usable = m_form->AreEditorsUnlocked() || (field && field->DataSet() != m_form->MainDataSet());
    // Both conditions together decide on the record, field, view and template submenus. The
    // navigator needs only the first one and can stay enabled without a focused field.
    const bool data = usable && focused;
    Item(QStringLiteral("miNavigator"))->setEnabled(usable);
    RebuildTemplatesMenu();
    m_vzory->menuAction()->setVisible(data);
    m_vzory->menuAction()->setEnabled(data);
    for (QMenu* sub : {m_vyber, m_pohledy, m_zaznam, m_udaj}) {
        sub->menuAction()->setVisible(data);
        sub->menuAction()->setEnabled(data);
    }
    bool functions = false;
    for (QAction* a : m_funkce->actions())
        functions = functions || a->isVisible();
    // Visibility and enabling follow different conditions: with unlocked editors but no focused
    // field the submenu is shown greyed out.
    m_funkce->menuAction()->setVisible(functions && usable);
    m_funkce->menuAction()->setEnabled(data);
    Item(QStringLiteral("miUniverzalExport"))->setVisible(MayExport());
    Item(QStringLiteral("miDataImport"))->setVisible(MayImport());
    Item(QStringLiteral("miDataExport"))->setVisible(MayExport());
    QAction* pivot = Item(QStringLiteral("miOpenPivotGrid"));
    pivot->setVisible(TfmAbsDb::HasPivotGridCommand());
    // Opening the data elsewhere needs an active data set only, not a focused field, so this does
    // not depend on the flags computed above.
    pivot->setEnabled(m_form->GetActiveDataSet() != nullptr);
    QAction* excel = Item(QStringLiteral("miOpenExcel"));
    excel->setVisible(TfmAbsDb::HasExcelCommand());
    excel->setEnabled(m_form->GetActiveDataSet() != nullptr);
    Item(QStringLiteral("miDuplikovat"))->setEnabled(focused && CanDuplicateField(field));
    Item(QStringLiteral("miNaplnitImplicitne"))->setEnabled(focused);

    // Sorting follows the cycle the field information offers: the next
    // direction is enabled, and "Netřídit" also when it is the current one.
    const bool sortable = focused && CanSortByField(field);
    int current = fi::kOrderNone;
    int next = fi::kOrderNone;
    // sortable implies focused, so info and field are set inside this block. For a field that
    // cannot be sorted both values stay at kOrderNone and all three items end up disabled and
    // unchecked.
    if (sortable) {
        int pos = -1;
        current = fi::GetFieldOrder(info, field->FieldName(), pos);
        next = fi::NextOrderState(info, field->FieldName(), false);
    }
    QAction* asc = Item(QStringLiteral("miTriditVzestupne"));
    QAction* desc = Item(QStringLiteral("miTriditSestupne"));
    QAction* none = Item(QStringLiteral("miNetridit"));
    asc->setEnabled(sortable && next == fi::kOrderAsc);
    desc->setEnabled(sortable && next == fi::kOrderDesc);
    // Enabled when the cycle's next step is unsorted, or when the cycle stays where it is. With
    // current ascending and next descending, only the descending item can be chosen and the
    // ascending one is checked.
    none->setEnabled(sortable && (next == fi::kOrderNone || next == current));
    asc->setChecked(sortable && current == fi::kOrderAsc);
    desc->setChecked(sortable && current == fi::kOrderDesc);
    none->setChecked(sortable && current == fi::kOrderNone);

    QAction* tab = Item(QStringLiteral("miTabelator"));
    QAction* dup = Item(QStringLiteral("miDuplikace"));
    tab->setEnabled(focused);
    dup->setEnabled(focused && CanDuplicateField(field));
    // The test of focused must come first, because info and field may be null without it.
    tab->setChecked(focused && fi::IsTabulator(info, field->FieldName()));
    dup->setChecked(focused && fi::IsDuplicate(info, field->FieldName()));

    dataset::TDataSource* src = focused ? fi::DataSource(info) : nullptr;
    // Marking is offered only in browse state, not while a record is being edited or inserted.
    // HasMarkedRows does not mean that a row is marked now, since a Count() of 0 is still handled
    // below.
    const bool canMark = src && src->State() == TDataSetState::dsBrowse && marks && marks->HasMarkedRows();
    QAction* mark = Item(QStringLiteral("miOznacit"));
    QAction* all = Item(QStringLiteral("miOznacitVse"));
    mark->setEnabled(canMark);
    all->setEnabled(canMark);
    if (canMark) {
        mark->setText(marks->IsMarked() ? QStringLiteral("Zrušit &označení") : QStringLiteral("&Označit"));
        all->setText(marks->Count() == 0 ? QStringLiteral("Označit &všechny")
                                         : QStringLiteral("Zrušit označení &všech"));
    }
}

void TAbsDbMenu::UpdatePopupMenu()
{
    UpdateEditorMenu();
    QAction* filter = Item(QStringLiteral("miVypnoutFiltr"));
    dataset::TDataSource* source = m_form->GetActiveDataSource();
    dataset::TDataSet* ds = source ? source->DataSet() : nullptr;
    if (ds && IsFiltered(ds)) {
        // setText replaces the whole caption including the part after the tab, so each variant has
        // to repeat the displayed key.
        filter->setText(QStringLiteral("Vypnout filt&r\tCtrl+F3"));
        filter->setEnabled(true);
    } else if (ds && CanSwitchFilterOn(ds)) {
        filter->setText(QStringLiteral("Zapnout filt&r\tCtrl+F3"));
        filter->setEnabled(true);
    } else {
        filter->setText(QStringLiteral("Vypnout filt&r\tCtrl+F3"));
        filter->setEnabled(false);
    }
    QAction* zmena = Item(QStringLiteral("miZmenaGlobalne"));
    bool inGrid = false;
    // Climbs from the focus widget to the window, so an in-place editor inside a grid counts as
    // the grid. There is no fallback to the window's grid here, unlike in Focused.
    for (QWidget* w = QApplication::focusWidget(); w && w != m_form; w = w->parentWidget()) {
        if (qobject_cast<TFDBGrid*>(w))
            inGrid = true;
    }
    zmena->setEnabled(inGrid);
    // Descendants add their own selection items; the separator above the
    // fixed three shows only then.
    m_vyberTop->setVisible(m_vyber->actions().size() > 4);
}

// Insert, edit and cancel share one pattern: without a data set they answer false at once,
// otherwise ReportedCall runs the operation and its result becomes the answer.
bool TAbsDbMenu::RecordInsert()
{
    TDataSet* ds = FocusedDataSet();
    return ds && ReportedCall([&] { ds->Insert(); });
}

bool TAbsDbMenu::RecordEdit()
{
    TDataSet* ds = FocusedDataSet();
    return ds && ReportedCall([&] { ds->Edit(); });
}

bool TAbsDbMenu::RecordCancel()
{
    TDataSet* ds = FocusedDataSet();
    return ds && ReportedCall([&] { ds->Cancel(); });
}

bool TAbsDbMenu::RecordDelete()
{
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field))
        return false;
    TDataSet* ds = field->DataSet();
    // Leaves before anything is asked or deleted when the data set has no record.
    if (ds->IsEmpty())
        return false;
    return ReportedCall([&] {
        // Marked rows go all at once (one confirmation); otherwise the
        // current record with the table's own confirmation.
        if (marks && marks->Count() > 0)
            marks->DeleteMarked();
        else
            ds->Delete();
    });
}

bool TAbsDbMenu::PostAndRefresh()
{
    TDataSet* ds = FocusedDataSet();
    if (!ds)
        return false;
    // A record that could not be stored is shown as an error and the
    // command answers false: a failed save never passes for a success.
    if (!FlushDataSetReported(ds))
        return false;
    // Reached only after the pending record was stored, so the reload does not run over unsaved
    // changes.
    return ReportedCall([&] { ds->Refresh(); });
}

bool TAbsDbMenu::ToggleMark()
{
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field) || !marks || !marks->HasMarkedRows())
        return false;
    // Marking also moves the cursor, so it is refused while a record is being edited or inserted.
    if (field->DataSet()->State() != TDataSetState::dsBrowse)
        return false;
    return ReportedCall([&] {
        marks->ToggleMark();
        // Steps to the next record so that repeated presses work down the list: three from row 5
        // toggle rows 5, 6 and 7 and end on row 8. If ToggleMark throws, the cursor does not move.
        field->DataSet()->Next();
    });
}

bool TAbsDbMenu::UnmarkAll()
{
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field) || !marks || !marks->HasMarkedRows())
        return false;
    marks->UnmarkAll();
    return true;
}

bool TAbsDbMenu::SetFieldOrder(int order)
{
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field) || !CanSortByField(field))
        return false;
    return ReportedCall([&] {
        // The direction is written to the field information first, because ReOrderDataSet receives
        // nothing but that information and sorts by what it holds.
        fi::SetOrder(info, field->FieldName(), order, false);
        fi::ReOrderDataSet(info);
    });
}

bool TAbsDbMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // popup returns without waiting for a choice and emits aboutToShow on the way, which
        // refreshes the items. Returning true then ends the handling of the event, so the form
        // does not process the request a second time.
        popup(e->globalPos());
        return true;
    }
    return QMenu::eventFilter(watched, event);
}

}  // namespace pelorn::shell
