/*
 * Changes one field across many records of the focused grid, by a fixed value or by arithmetic.
 * The main function checks the field and the user's right, asks for the operator and value, then
 * edits, stamps and posts record by record. The arithmetic is kept apart in a function that works
 * on a single field and reports bad input by raising EDatabaseError, which the record loop
 * catches. Display updates and the table's post confirmation are switched off during the loop and
 * must be put back on leaving it.
 */
#include "framework/QFAbsDbChange.h"

#include "data/DAbs.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAskZadaniHodnoty.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace pelorn::shell {

using dataset::EDatabaseError;
using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;

namespace {

const QString kChangeCaption = QStringLiteral("Globální změna hodnoty");

bool IsIntegerType(TFieldType t)
{
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}

bool IsFloatType(TFieldType t) { return t == TFieldType::ftFloat || t == TFieldType::ftCurrency; }

// Null and blank values give 0. Text that is not a whole number is read as a double and rounded
// with halves away from zero, so "2.5" gives 3; the half-to-even rule applies only to the quotient
// of a division.
qint64 ValueAsInteger(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("Hodnota „%1“ není celé číslo").arg(v.toString()));
    return static_cast<qint64>(std::llround(d));
}

double ValueAsFloat(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("Hodnota „%1“ není číslo").arg(v.toString()));
    return d;
}

// The quotient rounded to the nearest integer, halves to even.
qint64 DivideHalfEven(qint64 a, qint64 b)
{
    // C++ division cuts toward zero, and the remainder decides whether to step away from it. 7 / 2
    // gives q = 3, r = 1: a tie with q odd, so 4. 5 / 2 is a tie with q = 2 even, so it stays 2.
    qint64 q = a / b;
    const qint64 r = a % b;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    const qint64 absB = b < 0 ? -b : b;
    // The sign comes from the operands because q may be 0 and carry none: -3 / 4 gives q = 0, r =
    // -3, and 6 > 4 moves it to -1.
    const bool negative = (a < 0) != (b < 0);
    if (twice > absB || (twice == absB && (q % 2 != 0)))
        q += negative ? -1 : 1;
    return q;
}

[[noreturn]] void DivisionByZero() { throw EDatabaseError(QStringLiteral("Dělení nulou")); }

// The data module that owns the data set, for the stamps of a post.
data::TdmAbs* OwnerModule(TDataSet* ds)
{
    for (data::TdmAbs* module : data::TdmAbs::Modules()) {
        // A data set counts as owned either by the module's own answer or by standing in its list;
        // the first module that matches wins.
        const auto& own = module->DataSets();
        if (module->OwnsDataSet(ds) || std::find(own.begin(), own.end(), ds) != own.end())
            return module;
    }
    return nullptr;
}

// The grid of the focused control: the active control, or its parent when
// that is a grid (the in-place editor).
TFDBGrid* FocusedGrid(TfmAbsDb* window)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !window->isAncestorOf(focus))
        return nullptr;
    // Climbs from the focused widget toward the window, so an in-place editor nested at any depth
    // inside the grid still leads to it. The window itself ends the search.
    for (QWidget* w = focus; w && w != window; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<TFDBGrid*>(w))
            return grid;
    }
    return nullptr;
}

}  // namespace

bool IsUniqueKeyField(const TField& field)
{
    // A field without a data set, or with one that is not a TTable, ends here with false, since
    // only a TTable gives index definitions to look through.
    auto* table = dynamic_cast<dataset::TTable*>(field.DataSet());
    if (!table)
        return false;
    for (const db::IndexDef& index : table->TableDef().indexes) {
        if (!index.unique())
            continue;
        // The position in the index does not matter: one part of a composite unique key is enough
        // to make the field count as a key field.
        for (const QString& name : index.fields) {
            if (name.compare(field.FieldName(), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

void ApplyChangeOperator(int op, TField& field, const QVariant& value)
{
    const TFieldType type = field.DataType();
    if (type == TFieldType::ftString || type == TFieldType::ftMemo) {
        // Text is joined, not added: "12" with the value "3" becomes "123".
        if (op != coAdd)
            throw EDatabaseError(QStringLiteral("Operaci nelze u textového údaje použít"));
        field.SetAsString(field.AsString() + value.toString());
        return;
    }
    if (IsIntegerType(type)) {
        // A null field takes part as 0, so adding 5 to it stores 5 and multiplying it stores 0
        // instead of leaving it null.
        const qint64 current = field.IsNull() ? 0 : field.AsInteger();
        const qint64 v = ValueAsInteger(value);
        qint64 result = 0;
        switch (op) {
            case coAdd:
                result = current + v;
                break;
            case coSubtract:
                result = current - v;
                break;
            case coMultiply:
                result = current * v;
                break;
            case coDivide:
                if (v == 0)
                    DivisionByZero();
                result = DivideHalfEven(current, v);
                break;
            default:
                throw EDatabaseError(QStringLiteral("Neznámá operace"));
        }
        // The field is written only after the switch, so an operator that raises has not touched
        // it yet.
        field.SetValue(result);
        return;
    }
    if (IsFloatType(type)) {
        const double current = field.IsNull() ? 0.0 : field.AsFloat();
        const double v = ValueAsFloat(value);
        double result = 0.0;
        switch (op) {
            case coAdd:
                result = v + current;
                break;
            case coSubtract:
                result = current - v;
                break;
            case coMultiply:
                result = v * current;
                break;
            case coDivide:
                if (v == 0.0)
                    DivisionByZero();
                // Unlike the integer branch, the quotient is kept as it comes: 7 / 2 stores 3.5.
                result = current / v;
                break;
            default:
                throw EDatabaseError(QStringLiteral("Neznámá operace"));
        }
        field.SetAsFloat(result);
        return;
    }
    throw EDatabaseError(QStringLiteral("Operaci nelze u tohoto údaje použít"));
}

// The result separates two cases: -1 for an exit before the record loop, and 0 or more once the
// loop was entered. A failure on the very first record therefore gives 0, not -1.
int ChangeFieldGlobally(TfmAbsDb* window)
{
    TFDBGrid* grid = FocusedGrid(window);
    if (!grid)
        return -1;
    TField* field = grid->SelectedField();
    if (!field || !grid->FieldsInfo())
        return -1;
    TDataSet* ds = field->DataSet();
    // In browse state a field counts as modifiable when it is a writable
    // data field of a data set that can be modified.
    if (!ds || field->ReadOnly() || field->FieldKind() != dataset::TFieldKind::fkData || !ds->CanModify())
        return -1;

    const QString question = QStringLiteral(
        "Chcete změnit hodnotu ve vybraném údaji\n\nPřed provedením změny proveďte zálohu dat.\n"
        "Provedení funkce je bez zálohy dat NEVRATNÉ!");
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter by habit does not start the
    // change.
    if (MsgBoxQuestion(kChangeCaption, question, MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return -1;
    // One value set in several records would collide in a unique index, so key fields are refused
    // before a value is asked for.
    if (IsUniqueKeyField(*field)) {
        MsgBoxError(kChangeCaption,
                    QStringLiteral("Údaj, který chcete měnit je součástí klíče. Hromadnou změnu nelze provést"));
        return -1;
    }
    // Every record's change is a save of its own with the table's rights and
    // the module's rules (its totals and derived rows move with it); the
    // right to edit is asked here first, so that a user without it is told
    // before anything is touched.
    if (const data::TAccessEntity* entity = window->AccessEntity(); entity && data::CurrentUser) {
        // The question is put only when the window has an access entity and a user is known;
        // without either, the change goes on without this early check.
        if (const dataset::TRefusal refusal = data::CurrentUser->EditRefusal(entity->ID(), *ds)) {
            MsgBoxError(kChangeCaption, refusal.Message());
            return -1;
        }
    }
    QVariant value;
    int op = coSet;
    if (AskFieldChangeValue(window, *field, value, op) != IDOK)
        return -1;
    if (MsgBoxQuestion(
            kChangeCaption,
            QStringLiteral("Chcete opravdu změnit hodnoty ve všech záznamech vybraného údaje ") + field->DisplayLabel(),
            MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return -1;

    // Looked up once for the whole run. When no module owns the data set it stays null and the
    // records are posted without the stamp.
    data::TdmAbs* owner = OwnerModule(ds);
    TInterfaceToMarkedRows& marks = grid->MarkedRows();
    // Taken before the loop moves the cursor, so that a completed run can return to the user's
    // record.
    const dataset::TBookmark bookmark = ds->GetBookmark();
    auto* table = dynamic_cast<TFTable*>(ds);
    const bool confirm = table ? table->ConfirmUsrPost() : false;
    int changed = 0;
    {
        // From here on, each way out has to call restore once, or the controls stay disabled and
        // the table keeps its confirmation switched off.
        ds->DisableControls();
        DBGridBeginUpdate(grid);
        if (table)
            table->SetConfirmUsrPost(false);
        // Whatever happens to a record, the data set gets its controls and
        // its confirmation back.
        auto restore = [&] {
            if (table)
                table->SetConfirmUsrPost(confirm);
            DBGridEndUpdate(grid);
            ds->EnableControls();
        };
        try {
            auto changeCurrent = [&] {
                // The order matters: the new value and the stamp need the record in edit, and the
                // stamp must precede Post to be saved with it. The counter moves only after Post
                // returns, so an error on the third record leaves it at 2.
                ds->Edit();
                if (op == coSet)
                    field->SetValue(value);
                else
                    ApplyChangeOperator(op, *field, value);
                if (owner)
                    owner->DoWriteSysInfo(*ds);
                ds->Post();
                ++changed;
            };
            if (marks.HasMarkedRows() && marks.Count() > 0) {
                // changeCurrent works on the record where ds stands, so this loop relies on First
                // and Next of the marks to move ds along.
                for (bool more = marks.First(); more && !marks.Eof(); more = marks.Next())
                    changeCurrent();
            } else {
                ds->First();
                while (!ds->Eof()) {
                    changeCurrent();
                    ds->Next();
                }
            }
        } catch (const dataset::EAbort&) {
            // Drops the half-made change of the current record; those already posted stay. An
            // EAbort ends the run without a message, and like the other error exits it returns
            // before the bookmark is used.
            if (ds->State() != dataset::TDataSetState::dsBrowse)
                ds->Cancel();
            restore();
            return changed;
        } catch (const EDatabaseError& e) {
            if (ds->State() != dataset::TDataSetState::dsBrowse)
                ds->Cancel();
            // Restored before the box opens, so the grid behind it works normally while the
            // message is read.
            restore();
            MsgBoxError(kChangeCaption, e.message());
            return changed;
        } catch (const std::exception& e) {
            if (ds->State() != dataset::TDataSetState::dsBrowse)
                ds->Cancel();
            restore();
            MsgBoxError(kChangeCaption, QString::fromUtf8(e.what()));
            return changed;
        }
        restore();
    }
    try {
        // A posted change can leave the bookmark without its record; then, or when the jump
        // raises, the cursor goes to the first record.
        if (ds->BookmarkValid(bookmark))
            ds->GotoBookmark(bookmark);
        else
            ds->First();
    } catch (const std::exception&) {
        ds->First();
    }
    return changed;
}

}  // namespace pelorn::shell
