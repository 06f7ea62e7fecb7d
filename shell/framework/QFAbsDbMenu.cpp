/*
 * Builds the popup menu of an agenda window and turns its items into commands on the data set of
 * the focused control. Add gives each item an object name, and one triggered handler picks the
 * command by comparing that name, so the names tie construction, dispatch and Item lookups
 * together. Nothing about the focus is stored: each command asks Focused or FocusedDataSet again
 * when it runs. UpdateEditorMenu sets visibility, enabled state, checks and captions just before
 * the menu appears. Commands reached by a shortcut skip that step, so they test their own
 * preconditions.
 */
#include "shell/framework/QFAbsDbMenu.h"

#include "foundation/FDBTable.h"
#include "foundation/FRecordValues.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FFieldsInfoLink.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "shell/framework/QFAbsDb.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>

namespace pelorn::shell {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

// The form is both the QObject parent, which deletes the menu, and m_form, which Add already uses
// while the constructor runs. The submenus have to exist before items are added to them.
TAbsDbMenu::TAbsDbMenu(TfmAbsDb* form) : QMenu(form), m_form(form) {
    setObjectName(QStringLiteral("pmEditor"));
    Add(this, QStringLiteral("miNavigator"), QStringLiteral("&Navigátor"),
        QStringLiteral("Otevřít seznam pro výběr hodnoty nebo kalkulačku "), QKeySequence(Qt::Key_F12));
    QAction* twin = Add(this, QStringLiteral("miNavigator2"), QString(), QString(), QKeySequence(Qt::SHIFT | Qt::Key_F7));
    twin->setVisible(false);
    addSeparator();

    m_zaznam = addMenu(QStringLiteral("&Záznam"));
    m_zaznam->menuAction()->setObjectName(QStringLiteral("miZaznam"));
    m_zaznam->menuAction()->setStatusTip(QStringLiteral("Vytvořit, uložit, smazat a označit záznam"));
    Add(m_zaznam, QStringLiteral("miNovy"), QStringLiteral("&Nový"), QStringLiteral("Vytvořit nový záznam"),
        QKeySequence(Qt::CTRL | Qt::Key_N));
    Add(m_zaznam, QStringLiteral("miSmazat"), QStringLiteral("&Smazat"), QStringLiteral("Smazat záznam"),
        QKeySequence(Qt::CTRL | Qt::Key_Y));
    Add(m_zaznam, QStringLiteral("miEditovat"), QStringLiteral("&Editovat"), QStringLiteral("Změnit záznam"));
    Add(m_zaznam, QStringLiteral("miZrusitZmeny"), QStringLiteral("&Zrušit změny"), QStringLiteral("Zrušit změny v záznamu"));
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
    // A QActionGroup is exclusive by default, so checking one of the three sort items unchecks the
    // one checked before.
    auto* group = new QActionGroup(this);
    const struct {
        const char* name;
        QString caption;
        QString hint;
        QKeySequence key;
    } sorts[] = {
        {"miTriditVzestupne", QStringLiteral("Třídit &vzestupně"), QStringLiteral("Nastavit vzestupné A-Z setřídění podle údaje"),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
        {"miTriditSestupne", QStringLiteral("Třídit &sestupně"), QStringLiteral("Nastavit sestupné Z-A setřídění podle údaje"),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"miNetridit", QStringLiteral("&Netřídit"), QStringLiteral("Zrušit setřídění podle údaje"),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)},
    };
    // The table's name becomes the object name, so it has to match a branch of the handler in Add;
    // a name without a branch gives an item that does nothing.
    for (const auto& s : sorts) {
        QAction* a = Add(m_udaj, QLatin1String(s.name), s.caption, s.hint, s.key);
        a->setCheckable(true);
        group->addAction(a);
    }
    // Item finds the action by name, so this can stand only after the loop has created it; earlier
    // it would answer nullptr and be dereferenced.
    Item(QStringLiteral("miNetridit"))->setChecked(true);
    m_udaj->addSeparator();
    Add(m_udaj, QStringLiteral("miTabelator"), QStringLiteral("&Tabelátor"), QStringLiteral("Nastavit příznak Tabelátor k údaji"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T))
        ->setCheckable(true);
    Add(m_udaj, QStringLiteral("miDuplikace"), QStringLiteral("&Duplikace"), QStringLiteral("Nastavit příznak Duplikovat k údaji"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D))
        ->setCheckable(true);

    addSeparator();
    m_vzory = addMenu(QStringLiteral("V&zory"));
    m_vzory->menuAction()->setObjectName(QStringLiteral("miVzory"));
    m_vzory->menuAction()->setStatusTip(QStringLiteral("Uložit, použít vzor a historie vzorů"));

    // QMenu emits aboutToShow before it displays, also for popup(), so the items match the focus
    // of that moment.
    connect(this, &QMenu::aboutToShow, this, &TAbsDbMenu::UpdatePopupMenu);
    // The context-menu request is sent to the form, not to this menu; the filter is how
    // eventFilter gets to see it.
    form->installEventFilter(this);
}

// Creates one item, owned by the menu it is added to, and wires it to its command. Items without a
// key, such as miEditovat, stay in the menu alone; the others are also added to the form.
QAction* TAbsDbMenu::Add(QMenu* menu, const QString& name, const QString& caption, const QString& hint,
                         const QKeySequence& key) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setStatusTip(hint);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The keys work anywhere inside the window, also while the menu is closed.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Qt judges the shortcut context against the widgets that hold the action. Held by the
        // popup alone, the key would not be matched while an editor of the form has the focus.
        m_form->addAction(a);
    }
    // The name is captured by value because the handler outlives this call. The checked argument
    // carries the state after the click and matters just for the two flag items, where it becomes
    // the new value of the flag.
    connect(a, &QAction::triggered, this, [this, name](bool checked) {
        if (name == QLatin1String("miNavigator") || name == QLatin1String("miNavigator2")) m_form->OpenFieldLookup();
        else if (name == QLatin1String("miNovy")) RecordInsert();
        else if (name == QLatin1String("miSmazat")) RecordDelete();
        else if (name == QLatin1String("miEditovat")) RecordEdit();
        else if (name == QLatin1String("miZrusitZmeny")) RecordCancel();
        else if (name == QLatin1String("miUlozitAAktualizovat")) PostAndRefresh();
        else if (name == QLatin1String("miOznacit")) ToggleMark();
        else if (name == QLatin1String("miOznacitVse")) UnmarkAll();
        else if (name == QLatin1String("miTriditVzestupne")) SetFieldOrder(fi::kOrderAsc);
        else if (name == QLatin1String("miTriditSestupne")) SetFieldOrder(fi::kOrderDesc);
        else if (name == QLatin1String("miNetridit")) SetFieldOrder(fi::kOrderNone);
        else if (name == QLatin1String("miTabelator") || name == QLatin1String("miDuplikace")) {
            TInterfaceToMarkedRows* marks = nullptr;
            TFFieldsInfo* info = nullptr;
            TField* field = nullptr;
            if (!Focused(marks, info, field)) return;
            if (name == QLatin1String("miTabelator")) fi::SetTabelator(info, field->FieldName(), checked);
            else if (CanDuplicateField(field)) fi::SetDuplikace(info, field->FieldName(), checked);
        }
    });
    return a;
}

// RebuildTemplatesMenu passes i + 1, so the first template gets "&1. ". The letters continue the
// count from code 65 and not from A: the tenth template has n = 10, code 75, and gets "&K. ".
QString TAbsDbMenu::MenuAccelPrefix(int n) {
    const QChar c = n >= 0 && n <= 9 ? QChar(u'0' + n) : QChar(65 + n);
    return QStringLiteral("&") + c + QStringLiteral(". ");
}

void TAbsDbMenu::RebuildTemplatesMenu() {
    // The submenu is refilled from nothing, since the template names may differ from the last
    // popup; clear() also deletes the actions the submenu owns, together with their connections.
    m_vzory->clear();
    const QStringList names = m_form->TemplateNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = m_vzory->addAction(MenuAccelPrefix(i + 1) + names.at(i));
        a->setData(i);
        // The handler needs its own copy of the name, because the list it comes from is gone when
        // the user chooses the item.
        const QString name = names.at(i);
        connect(a, &QAction::triggered, this, [this, name] {
            const QString text = m_form->LoadTemplateText(name);
            ReportedCall([&] { m_form->ApplyRecordTemplateText(text); });
        });
    }
}

// Searches the actions below this menu by QObject ownership first, then the actions listed in each
// submenu, which also covers an action owned elsewhere. The first match wins. UpdateEditorMenu
// uses the answer without a null test, so renaming an item means changing its name there and in
// the handler too.
QAction* TAbsDbMenu::Item(const QString& name) const {
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName() == name) return a;
    }
    for (QMenu* m : findChildren<QMenu*>()) {
        for (QAction* a : m->actions()) {
            if (a->objectName() == name) return a;
        }
    }
    return nullptr;
}

// The outputs are cleared before anything can fail, because callers read them after a false answer
// as well: FocusedDataSet ignores the result, and UpdateEditorMenu looks at the field on its own.
// A true answer promises a field and its info, while marks may still be null and has to be tested.
bool TAbsDbMenu::Focused(TInterfaceToMarkedRows*& marks, TFFieldsInfo*& info, TField*& field) const {
    marks = nullptr;
    info = nullptr;
    field = nullptr;
    QWidget* focus = QApplication::focusWidget();
    // The application may have its focus in another window. Without the ancestor test a command of
    // this form would work on that window's data.
    if (!focus || !m_form->isAncestorOf(focus)) return false;
    GetControlDataInfo(focus, marks, info, field);
    return field && info;
}

// The field alone decides here: a control that has a field but no fields info still gives a data
// set, although Focused answers false for it.
TDataSet* TAbsDbMenu::FocusedDataSet() const {
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    Focused(marks, info, field);
    return field ? field->DataSet() : nullptr;
}

void TAbsDbMenu::UpdateEditorMenu() {
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    const bool focused = Focused(marks, info, field);
    // Locked editors block the main data set only. With the lock on, a focused field of another
    // data set still makes the menu usable, whereas no focused field at all leaves it unusable.
    const bool usable = m_form->AreEditorsUnlocked() || (field && field->DataSet() != m_form->MainDataSet());
    const bool data = usable && focused;
    Item(QStringLiteral("miNavigator"))->setEnabled(usable);
    // This has to come before the next line, which hides the templates submenu when it is empty.
    RebuildTemplatesMenu();
    m_vzory->menuAction()->setVisible(data && !m_vzory->isEmpty());
    m_vzory->menuAction()->setEnabled(data);
    for (QMenu* sub : {m_zaznam, m_udaj}) {
        sub->menuAction()->setVisible(data);
        sub->menuAction()->setEnabled(data);
    }

    // Sorting follows the cycle the field information offers: the next
    // direction is enabled, and "Netřídit" also when it is the current one.
    const bool sortable = focused && CanSortByField(field);
    int current = fi::kOrderNone;
    int next = fi::kOrderNone;
    // Without a sortable field both values stay kOrderNone, and the functions that need info and
    // field are not called with null pointers.
    if (sortable) {
        int pos = -1;
        current = fi::GetFieldOrder(info, field->FieldName(), pos);
        next = fi::NextOrderState(info, field->FieldName(), false);
    }
    QAction* asc = Item(QStringLiteral("miTriditVzestupne"));
    QAction* desc = Item(QStringLiteral("miTriditSestupne"));
    QAction* none = Item(QStringLiteral("miNetridit"));
    // Example: with the field sorted ascending and descending next in the cycle, only the
    // descending item is enabled, while the ascending one is checked but disabled.
    asc->setEnabled(sortable && next == fi::kOrderAsc);
    desc->setEnabled(sortable && next == fi::kOrderDesc);
    none->setEnabled(sortable && (next == fi::kOrderNone || next == current));
    asc->setChecked(sortable && current == fi::kOrderAsc);
    desc->setChecked(sortable && current == fi::kOrderDesc);
    none->setChecked(sortable && current == fi::kOrderNone);

    QAction* tab = Item(QStringLiteral("miTabelator"));
    QAction* dup = Item(QStringLiteral("miDuplikace"));
    tab->setEnabled(focused);
    dup->setEnabled(focused && CanDuplicateField(field));
    // The test of focused comes first on purpose: info and field may be null when it is false.
    tab->setChecked(focused && fi::IsTabulator(info, field->FieldName()));
    dup->setChecked(focused && fi::IsDuplicate(info, field->FieldName()));

    dataset::TDataSource* src = focused ? fi::DataSource(info) : nullptr;
    // Marking needs a data source in browse state and a control whose marks answer HasMarkedRows.
    // That is a different question from Count, which may still be 0 below.
    const bool canMark = src && src->State() == TDataSetState::dsBrowse && marks && marks->HasMarkedRows();
    QAction* mark = Item(QStringLiteral("miOznacit"));
    QAction* all = Item(QStringLiteral("miOznacitVse"));
    mark->setEnabled(canMark);
    all->setEnabled(canMark);
    // canMark guarantees that marks is not null. When it is false, the two captions keep the
    // wording of the last popup.
    if (canMark) {
        mark->setText(marks->IsMarked() ? QStringLiteral("Zrušit &označení") : QStringLiteral("&Označit"));
        all->setText(marks->Count() == 0 ? QStringLiteral("Označit &všechny") : QStringLiteral("Zrušit označení &všech"));
    }
}

// Without a data set the && ends the command with false before any call. RecordEdit and
// RecordCancel follow the same pattern.
bool TAbsDbMenu::RecordInsert() {
    TDataSet* ds = FocusedDataSet();
    return ds && ReportedCall([&] { ds->Insert(); });
}

bool TAbsDbMenu::RecordEdit() {
    TDataSet* ds = FocusedDataSet();
    return ds && ReportedCall([&] { ds->Edit(); });
}

bool TAbsDbMenu::RecordCancel() {
    TDataSet* ds = FocusedDataSet();
    return ds && ReportedCall([&] { ds->Cancel(); });
}

// Uses Focused instead of FocusedDataSet because it needs the marks as well as the data set.
bool TAbsDbMenu::RecordDelete() {
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field)) return false;
    TDataSet* ds = field->DataSet();
    if (ds->IsEmpty()) return false;
    return ReportedCall([&] {
        // Marked rows go all at once (one confirmation); otherwise the
        // current record with the table's own confirmation.
        if (marks && marks->Count() > 0) marks->DeleteMarked();
        else ds->Delete();
    });
}

// Saving and refreshing are two separately reported steps, and the order matters: the refresh
// starts only after the pending record has been stored.
bool TAbsDbMenu::PostAndRefresh() {
    TDataSet* ds = FocusedDataSet();
    if (!ds) return false;
    // A record that could not be stored is shown as an error and the
    // command answers false: a failed save never passes for a success.
    if (!FlushDataSetReported(ds)) return false;
    return ReportedCall([&] { ds->Refresh(); });
}

bool TAbsDbMenu::ToggleMark() {
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field) || !marks || !marks->HasMarkedRows()) return false;
    // The command moves to the next row afterwards, so it is refused outside browse state, where
    // the move would leave a record under edit.
    if (field->DataSet()->State() != TDataSetState::dsBrowse) return false;
    return ReportedCall([&] {
        marks->ToggleMark();
        // Stepping on after the toggle lets repeated key presses mark consecutive rows.
        field->DataSet()->Next();
    });
}

// Answers true even when no row was marked. Unlike ToggleMark it does not move the cursor and has
// no browse-state condition.
bool TAbsDbMenu::UnmarkAll() {
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field) || !marks || !marks->HasMarkedRows()) return false;
    marks->UnmarkAll();
    return true;
}

bool TAbsDbMenu::SetFieldOrder(int order) {
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    if (!Focused(marks, info, field) || !CanSortByField(field)) return false;
    // SetOrder changes the field information and ReOrderDataSet then applies it to the data, so
    // they run in this order and inside one reported call: if the first throws, the second does
    // not run.
    return ReportedCall([&] {
        fi::SetOrder(info, field->FieldName(), order, false);
        fi::ReOrderDataSet(info);
    });
}

bool TAbsDbMenu::eventFilter(QObject* watched, QEvent* event) {
    // Qt passes a context-menu event from child to parent until one accepts it. The filter
    // therefore waits for the event to arrive at the form itself.
    if (watched == m_form && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // popup() returns at once and does not wait for a choice. The true below then consumes the
        // event, so the form does not handle it a second time.
        popup(e->globalPos());
        return true;
    }
    return QMenu::eventFilter(watched, event);
}

}  // namespace pelorn::shell
