/*
 * Builds a context menu of record, field and export commands and runs them on the data control it
 * was prepared for. The constructor gives entries object names, and that name, not the caption, is
 * the key by which Item finds an entry and ItemClick picks its command. UpdateItems is to run
 * before the menu shows: it remembers the control and sets enabled state, ticks and captions from
 * the control's field, field information and marks. ItemClick then looks these three up again from
 * the remembered control. A name it has no branch for goes to OnOtherItemClick.
 */
#include "foundation/forms/FEdPopMenu.h"

#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FRecordValues.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FFieldsInfoLink.h"
#include "foundation/forms/FSysUtils.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QActionGroup>
#include <QApplication>
#include <QPointer>

namespace pelorn {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

// The object names are repeated as literals in UpdateItems and ItemClick. UpdateItems uses the
// result of Item without a null test, so renaming or dropping an entry it looks up must be matched
// there.
TFEdPopMenu::TFEdPopMenu(QWidget* parent) : QMenu(parent)
{
    addSeparator();
    Add(this, QStringLiteral("miUpravaPohledu"), QStringLiteral("&Úprava pohledu"), QKeySequence(Qt::Key_F5));
    Add(this, QStringLiteral("miPohledy"), QStringLiteral("&Pohledy"), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    addSeparator();
    Add(this, QStringLiteral("miSestavy"), QStringLiteral("&Sestavy"));
    Add(this, QStringLiteral("miFunkce"), QStringLiteral("F&unkce"));
    Add(this, QStringLiteral("miNavigator"), QStringLiteral("&Navigátor"));
    addSeparator();
    QMenu* zaznam = addMenu(QStringLiteral("&Záznam"));
    // addMenu does not go through Add, so the submenu's own action is named here for Item to find
    // and has no click handler.
    zaznam->menuAction()->setObjectName(QStringLiteral("miZaznam"));
    Add(zaznam, QStringLiteral("miNovy"), QStringLiteral("&Nový"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Add(zaznam, QStringLiteral("miSmazat"), QStringLiteral("&Smazat"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    Add(zaznam, QStringLiteral("miEditovat"), QStringLiteral("&Editovat"));
    Add(zaznam, QStringLiteral("miZrusitZmeny"), QStringLiteral("&Zrušit změny"));
    Add(zaznam, QStringLiteral("miUlozitAAktualizovat"), QStringLiteral("&Uložit a aktualizovat"),
        QKeySequence(Qt::Key_F9));
    zaznam->addSeparator();
    Add(zaznam, QStringLiteral("miOznacZaznam"), QStringLiteral("&Označit"), QKeySequence(Qt::Key_F8));
    Add(zaznam, QStringLiteral("miOznacVse"), QStringLiteral("Označit &všechny"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    zaznam->addSeparator();
    Add(zaznam, QStringLiteral("miNajitDalsi"), QStringLiteral("Najít &další"), QKeySequence(Qt::CTRL | Qt::Key_L));
    QMenu* udaj = addMenu(QStringLiteral("Ú&daj"));
    udaj->menuAction()->setObjectName(QStringLiteral("miUdaj"));
    // An action group is exclusive by default, so ticking one of the three sort entries clears the
    // other two.
    auto* group = new QActionGroup(this);
    for (QAction* a : {Add(udaj, QStringLiteral("miAZorder"), QStringLiteral("Třídit &vzestupně")),
                       Add(udaj, QStringLiteral("miZAorder"), QStringLiteral("Třídit &sestupně")),
                       Add(udaj, QStringLiteral("miNOorder"), QStringLiteral("&Netřídit"))}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    Item(QStringLiteral("miNOorder"))->setChecked(true);
    udaj->addSeparator();
    Add(udaj, QStringLiteral("miDuplikovat"), QStringLiteral("D&uplikovat"));
    Add(udaj, QStringLiteral("miDefaultValue"), QStringLiteral("N&aplnit implicitně"),
        QKeySequence(Qt::SHIFT | Qt::Key_F4));
    udaj->addSeparator();
    // This entry and the next are outside the group, so each flag switches independently. Qt flips
    // the tick before it emits triggered, which lets ItemClick read the new value from isChecked.
    Add(udaj, QStringLiteral("miTabelator"), QStringLiteral("&Tabelátor"))->setCheckable(true);
    Add(udaj, QStringLiteral("miDuplikace"), QStringLiteral("&Duplikace"))->setCheckable(true);
    addSeparator();
    QMenu* exp = addMenu(QStringLiteral("&Export a import"));
    exp->menuAction()->setObjectName(QStringLiteral("miExport"));
    Add(exp, QStringLiteral("miExportDoExcelu"), QStringLiteral("Export do &Excelu"));
    Add(exp, QStringLiteral("miExportDoTextu"), QStringLiteral("Export do &textu"));
    exp->addSeparator();
    Add(exp, QStringLiteral("miImportZTetxu"), QStringLiteral("&Import z textu"));
}

// The action becomes a child of the menu passed in, so a submenu owns its entries. It is returned
// so that the caller can make it checkable.
QAction* TFEdPopMenu::Add(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // The keys are the controls' own; the menu only shows them.
    a->setShortcutContext(Qt::WidgetShortcut);
    connect(a, &QAction::triggered, this, [this, a] { ItemClick(a); });
    return a;
}

// The first search is recursive and so also reaches the entries of submenus. Names compare
// case-sensitively, the first match wins, and an unknown name gives null.
QAction* TFEdPopMenu::Item(const QString& name) const
{
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName() == name)
            return a;
    }
    // This pass catches actions that were added to a submenu but belong to another object, which
    // the search by parent above does not see.
    for (QMenu* m : findChildren<QMenu*>()) {
        for (QAction* a : m->actions()) {
            if (a->objectName() == name)
                return a;
        }
    }
    return nullptr;
}

void TFEdPopMenu::UpdateItems(QWidget* control)
{
    // Without a focused widget this stays null, and ItemClick then asks for the focus again at the
    // click.
    m_control = control ? control : QApplication::focusWidget();
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    GetControlDataInfo(m_control, marks, info, field);
    const bool sortable = field && info && CanSortByField(field);
    for (const char* n : {"miAZorder", "miZAorder", "miNOorder"})
        Item(QLatin1String(n))->setEnabled(sortable);
    // For a field that cannot be sorted the three entries are only disabled; the tick stays where
    // it last was.
    if (sortable) {
        int pos = -1;
        const int order = fi::GetFieldOrder(info, field->FieldName(), pos);
        // setChecked emits toggled but not triggered, so showing the current order does not run
        // ItemClick and sort again.
        Item(QStringLiteral("miAZorder"))->setChecked(order == fi::kOrderAsc);
        Item(QStringLiteral("miZAorder"))->setChecked(order == fi::kOrderDesc);
        Item(QStringLiteral("miNOorder"))->setChecked(order == fi::kOrderNone);
    }
    QAction* tab = Item(QStringLiteral("miTabelator"));
    QAction* dup = Item(QStringLiteral("miDuplikace"));
    tab->setEnabled(field && info);
    dup->setEnabled(field && info && CanDuplicateField(field));
    // Without a field or field information the tick is cleared, so a disabled entry does not keep
    // the state of the previous field.
    tab->setChecked(field && info && fi::IsTabulator(info, field->FieldName()));
    dup->setChecked(field && info && fi::IsDuplicate(info, field->FieldName()));
    QAction* mark = Item(QStringLiteral("miOznacZaznam"));
    QAction* markAll = Item(QStringLiteral("miOznacVse"));
    dataset::TDataSource* src = info ? fi::DataSource(info) : nullptr;
    // Marking is offered only while the dataset browses, not during an edit or insert.
    const bool canMark =
        field && info && src && src->State() == TDataSetState::dsBrowse && marks && marks->HasMarkedRows();
    mark->setEnabled(canMark);
    markAll->setEnabled(canMark);
    // The captions follow the marks: with 3 rows marked, Count() is 3 and the second entry offers
    // to remove all marks. ItemClick tests the same Count() > 0, so caption and effect must be
    // changed together.
    if (canMark) {
        mark->setText(marks->IsMarked() ? QStringLiteral("Zrušit &označení") : QStringLiteral("&Označit"));
        markAll->setText(marks->Count() > 0 ? QStringLiteral("Zrušit označení &všech")
                                            : QStringLiteral("Označit &všechny"));
    }
}

// A null item throws to the caller directly, because the check stands before ReportedCall;
// failures of the commands themselves arise inside it.
void TFEdPopMenu::ItemClick(QAction* item)
{
    if (!item)
        throw EAssertionFailed(QStringLiteral("Sender neni TMenuItem"));
    // A command may destroy the control while it runs. The guarded pointer then turns null, and
    // the later test before FocusControl sees that.
    QPointer<QWidget> control = m_control ? m_control : QApplication::focusWidget();
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* info = nullptr;
    TField* field = nullptr;
    GetControlDataInfo(control, marks, info, field);
    TDataSet* ds = field ? field->DataSet() : nullptr;
    const QString name = item->objectName();
    ReportedCall([&] {
        if (name == QLatin1String("miNovy")) {
            if (ds)
                ds->Insert();
        } else if (name == QLatin1String("miSmazat")) {
            if (ds) {
                // Marked rows take precedence: the current record is deleted only when nothing is
                // marked.
                if (marks && marks->Count() > 0)
                    marks->DeleteMarked();
                else
                    ds->Delete();
            }
        } else if (name == QLatin1String("miEditovat")) {
            if (ds)
                ds->Edit();
        } else if (name == QLatin1String("miZrusitZmeny")) {
            if (ds)
                ds->Cancel();
        } else if (name == QLatin1String("miUlozitAAktualizovat")) {
            if (ds)
                FlushDataSetReported(ds);
        } else if (name == QLatin1String("miOznacZaznam")) {
            if (marks && ds) {
                // The mark is toggled before moving on, so repeating the command works down
                // through successive rows; the other order would mark the following row instead.
                marks->ToggleMark();
                ds->Next();
            }
        } else if (name == QLatin1String("miOznacVse")) {
            // "Označit všechny" marks every row; with rows marked the item
            // reads "Zrušit označení všech" and removes the marks.
            if (marks && marks->MarkedRows()) {
                if (marks->Count() > 0)
                    marks->UnmarkAll();
                else
                    marks->MarkedRows()->MarkAll();
            }
        } else if (name == QLatin1String("miAZorder") || name == QLatin1String("miZAorder") ||
                   name == QLatin1String("miNOorder")) {
            if (info && field) {
                const int order = name == QLatin1String("miAZorder")   ? fi::kOrderAsc
                                  : name == QLatin1String("miZAorder") ? fi::kOrderDesc
                                                                       : fi::kOrderNone;
                // The order is first stored in the field information, from which the dataset is
                // then reordered.
                fi::SetOrder(info, field->FieldName(), order, false);
                fi::ReOrderDataSet(info);
            }
        } else if (name == QLatin1String("miDefaultValue")) {
            if (info && field) {
                TDataControl* dc = DataControlOf(control);
                if (!dc)
                    throw EAssertionFailed(QStringLiteral("WControl je nil"));
                // The default goes through the control's virtual method, so each kind of control
                // can fill the field in its own way.
                dc->DoDefaultDBValue(field);
            }
        } else if (name == QLatin1String("miDuplikovat")) {
            if (ds && field) {
                // The selection or focus moves on only when a value was really duplicated.
                if (DuplicateFromPreviousRecord(ds, field, nullptr)) {
                    // The in-cell check box is tested before the grid because it is a child of the
                    // grid and holds its own displayed value, which has to be reloaded.
                    if (auto* box = qobject_cast<TFInplaceCkBox*>(control.data())) {
                        box->ReloadAfterDuplicate(true);
                    } else if (auto* grid = dynamic_cast<TFDBGrid*>(DataControlOf(control))) {
                        // With column 2 selected the search starts at 3, so the grid goes to the
                        // next tab column and does not pick the same one again.
                        grid->SelectTabColumnFrom(grid->SelectedIndex() + 1);
                    } else if (control) {
                        FocusControl(control, fmNext);
                    }
                }
            }
        } else if (name == QLatin1String("miTabelator")) {
            if (info && field)
                fi::SetTabelator(info, field->FieldName(), item->isChecked());
        } else if (name == QLatin1String("miDuplikace")) {
            if (info && field)
                fi::SetDuplikace(info, field->FieldName(), item->isChecked());
        } else if (OnOtherItemClick) {
            OnOtherItemClick(item);
        }
    });
}

}  // namespace pelorn
