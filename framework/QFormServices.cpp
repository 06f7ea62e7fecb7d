/*
 * Finds and recreates windows by class name, detects records still being edited, runs the colour
 * dialog and looks up code lists. Two function-local statics hold the shared state: the table of
 * module dispatchers and the replaceable dialog runner. A class lookup walks the dispatcher table
 * until one yields a window. The unsaved-record check walks the MDI windows from the front, and
 * for each goes from its data sources to the state of their datasets.
 */
#include "framework/QFormServices.h"

#include "data/DAbs.h"
#include "data/QBoUser.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "framework/QFMainLink.h"

#include <QColorDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <array>

namespace pelorn::shell {

// --- module window dispatchers ---------------------------------------------------

namespace {

// Company must stay the last enumerator: its value 7 gives 8 slots, one per module.
constexpr int kFormModuleCount = static_cast<int>(TFormModule::Company) + 1;

std::array<TFormDispatcher, kFormModuleCount>& Dispatchers()
{
    // Built on the first call, so a registration made during static initialisation still finds a
    // constructed table.
    static std::array<TFormDispatcher, kFormModuleCount> dispatchers;
    return dispatchers;
}

}  // namespace

void RegisterFormDispatcher(TFormModule module, TFormDispatcher dispatcher)
{
    // A second registration for the same module replaces the first; at() throws for a value
    // outside the table.
    Dispatchers().at(static_cast<size_t>(module)) = std::move(dispatcher);
}

TfmAbs* FindModuleFormByClassName(const QString& className, bool open)
{
    for (const TFormDispatcher& dispatcher : Dispatchers()) {
        // Calling an empty std::function would throw std::bad_function_call, so modules without a
        // dispatcher are passed over.
        if (!dispatcher)
            continue;
        if (TfmAbs* form = dispatcher(className, open))
            return form;
    }
    return nullptr;
}

// --- start-up windows ---------------------------------------------------------------

bool RestoreStartupForm(const TExIniFile& ini, const QString& className, QPointer<TfmAbs>& form, bool onlyWithCompany,
                        const std::function<TfmAbs*()>& create)
{
    if (form)
        return false;
    if (onlyWithCompany && !data::CurrentFirma())
        return false;
    if (!ini.ReadBool(QString::fromLatin1(kStartUpSection), className, false))
        return false;
    if (!create)
        return false;
    // A window the user may no longer open was refused with its message; the
    // other windows of the last run are still restored.
    try {
        form = create();
    } catch (const dataset::EAbort&) {
        // Only EAbort is caught here; any other exception leaves through the caller.
        return false;
    }
    // Create may also return nullptr, which counts as not created.
    return form != nullptr;
}

// --- unsaved records -------------------------------------------------------------------

namespace {

bool IsUnsavedState(dataset::TDataSetState state)
{
    return state == dataset::TDataSetState::dsEdit || state == dataset::TDataSetState::dsInsert ||
           state == dataset::TDataSetState::dsSetKey;
}

}  // namespace

bool HasUnsavedRecord(TfmAbs& form)
{
    std::vector<dataset::TDataSource*> sources;
    form.CollectDataSources(sources);
    for (dataset::TDataSource* source : sources) {
        dataset::TDataSet* ds = source->DataSet();
        if (ds && IsUnsavedState(ds->State()))
            return true;
    }
    return false;
}

TfmAbs* FindUnsavedAgendaForm()
{
    QMdiArea* area = MdiArea();
    if (!area)
        return nullptr;
    // StackingOrder lists the back window first; the screen's order starts at the front.
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
    // Walked backwards so that, with several unsaved windows, the frontmost is reported.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* form = qobject_cast<TfmAbs*>((*it)->widget());
        // The cast gives nullptr for MDI children that are not TfmAbs windows; a window already
        // being destroyed is not asked for its data sources.
        if (form && !form->IsDestroying() && HasUnsavedRecord(*form))
            return form;
    }
    return nullptr;
}

QString UnsavedAgendaText(const QString& caption)
{
    return QStringLiteral(
               "Ve formuláři %1 je neuložený záznam.\nZáznam uložte nebo zrušte editaci. Potom můžete "
               "pokračovat.")
        .arg(caption);
}

bool CheckNoUnsavedAgenda()
{
    TfmAbs* form = FindUnsavedAgendaForm();
    if (!form)
        return true;
    MsgBoxInfo(QString(), UnsavedAgendaText(form->windowTitle()));
    return false;
}

// --- colour dialog ------------------------------------------------------------------------

TUserDefBarvy::TUserDefBarvy(const QString& iniFileName)
    : data::TStringListIni(QStringLiteral("TUserDefBarvy"), iniFileName)
{
}

namespace {

TColorDialogRunner& ColorDialogRunner()
{
    static TColorDialogRunner runner;
    return runner;
}

// "ColorA" ... "ColorP": the names of the sixteen custom colours.
QString CustomColorName(int index) { return QStringLiteral("Color") + QChar(u'A' + index); }

}  // namespace

void SetColorDialogRunner(TColorDialogRunner runner) { ColorDialogRunner() = std::move(runner); }

TColor PickColorWithCustomColors(TColor color, const QString& iniFileName)
{
    TUserDefBarvy stored(iniFileName);
    const int count = QColorDialog::customCount();
    // Qt keeps custom colours for the whole process, so slots without a stored line must be reset
    // or they would show colours from an earlier dialog.
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::white));
    for (const QString& line : std::as_const(stored)) {
        // For example, "ColorB=0000FF" splits at index 6 into the name "ColorB" and the value 255,
        // which goes to slot 1.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        bool ok = false;
        const TColor value = line.mid(eq + 1).trimmed().toUInt(&ok, 16);
        if (!ok)
            continue;
        // The name, not the line's position, picks the slot; if a name occurs twice, the later
        // line wins.
        for (int i = 0; i < count; ++i) {
            if (CustomColorName(i).compare(name, Qt::CaseInsensitive) == 0) {
                QColorDialog::setCustomColor(i, ColorToQColor(value));
                break;
            }
        }
    }
    QColorDialog dialog(ColorToQColor(color));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    const TColorDialogRunner& runner = ColorDialogRunner();
    const bool accepted = runner ? runner(dialog) : dialog.exec() == QDialog::Accepted;
    // Leaving before the list is cleared keeps the stored colours as they were loaded.
    if (!accepted)
        return color;
    stored.clear();
    for (int i = 0; i < count; ++i) {
        // Padding to six digits keeps leading zeros: 255 is written as "0000FF".
        const TColor custom = QColorToColor(QColorDialog::customColor(i));
        stored.append(CustomColorName(i) + QLatin1Char('=') +
                      QStringLiteral("%1").arg(custom, 6, 16, QLatin1Char('0')).toUpper());
    }
    // selectedColor is set only when the dialog itself is accepted; a runner may return true
    // without that, and then the current colour is used.
    return QColorToColor(dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor());
}

// --- code lists ----------------------------------------------------------------------------

bool GetFieldCodeList(dataset::TField* field, QStringList& items, int& extra)
{
    // Cleared before the checks, so a false from them leaves no old entries; extra is not touched
    // here.
    items.clear();
    if (!field || !field->DataSet())
        return false;
    dataset::TDataSet* ds = field->DataSet();
    for (data::TdmAbs* module : data::TdmAbs::Modules()) {
        const auto& own = module->DataSets();
        // The first module that owns or lists the dataset decides: its answer is returned even
        // when false, and later modules are not asked.
        if (module->OwnsDataSet(ds) || std::find(own.begin(), own.end(), ds) != own.end())
            return module->FillFieldCodeList(field, items, extra);
    }
    return false;
}

}  // namespace pelorn::shell
