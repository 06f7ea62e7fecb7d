/*
 * Keeps two registries, window openers by class name and document openers by agenda, and uses them
 * to bring up windows. The class registry serves both the dispatcher put into the shell's chain
 * and the direct lookup by class name. The way from a journal line to its document asks the agenda
 * registry first, then falls back to three ledger windows, positioning the main table before the
 * item table, because the item search takes its series and number from the document row.
 */
#include "ledger/forms/QLFormServices.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "framework/QFAbsDbNvg.h"
#include "framework/QFormServices.h"

#include <QHash>
#include <QTreeWidgetItem>

namespace pelorn::ledger {

namespace {

QHash<QString, TLFormOpener>& LForms()
{
    // Built on first use, so a registration made during another file's static initialisation
    // already finds a constructed hash.
    static QHash<QString, TLFormOpener> forms;
    return forms;
}

// The ledger's own dispatcher: only the classes registered with it.
shell::TfmAbs* DispatchLForm(const QString& className, bool open)
{
    const auto it = LForms().constFind(className);
    return it == LForms().constEnd() ? nullptr : (*it)(open);
}

// The window class of a document agenda; empty for any other agenda.
QString SourceDocumentClass(const QString& agenda)
{
    if (agenda == QLatin1String("P"))
        return QStringLiteral("TfmCPokladna");
    if (agenda == QLatin1String("B"))
        return QStringLiteral("TfmCBanka");
    if (agenda == QLatin1String("ID"))
        return QStringLiteral("TfmCIntDokl");
    return {};
}

bool HasFields(const dataset::TDataSet* ds, const QStringList& names)
{
    for (const QString& n : names)
        if (!ds->FindField(n))
            return false;
    return true;
}

}  // namespace

void RegisterModuleLForm(const QString& className, TLFormOpener opener)
{
    if (opener)
        LForms().insert(className, std::move(opener));
    else
        LForms().remove(className);
}

void RegisterLedgerFormsDispatcher()
{
    shell::RegisterFormDispatcher(shell::TFormModule::LedgerRegisters, DispatchLForm);
}

shell::TfmAbs* FindOrShowModuleLForm(const QString& className, bool& shown, bool show, bool& found)
{
    shown = false;
    shell::TfmAbs* form = nullptr;
    // A registered class counts as found even if its opener returns null; for other classes found
    // depends on getting a window.
    if (LForms().contains(className)) {
        found = true;
        form = DispatchLForm(className, show);
    } else {
        form = shell::FindModuleFormByClassName(className, show);
        found = form != nullptr;
    }
    if (form && show) {
        form->ShowAndActivate();
        shown = true;
    }
    return form;
}

namespace {

QHash<QString, TSourceDocumentOpener>& SourceOpeners()
{
    static QHash<QString, TSourceDocumentOpener> openers;
    return openers;
}

}  // namespace

void RegisterSourceDocumentOpener(const QString& agenda, TSourceDocumentOpener opener)
{
    if (opener)
        SourceOpeners().insert(agenda, std::move(opener));
    else
        SourceOpeners().remove(agenda);
}

bool OpenSourceDocument(const QString& agenda, const QString& doklad, const QString& key)
{
    // The registered opener's answer is final: when it returns false, the windows below are not
    // tried.
    if (const auto it = SourceOpeners().constFind(agenda); it != SourceOpeners().constEnd())
        return (*it)(doklad, key);
    const QString className = SourceDocumentClass(agenda);
    if (className.isEmpty())
        return false;
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(shell::FindModuleFormByClassName(className, true));
    if (!form)
        return false;
    form->ShowAndActivate();
    // Where a window passes node changes to NavigatorDoklRadyChange, selecting the root lifts the
    // series restriction, so the search below can reach documents of other series.
    if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
        form->twNavig()->setCurrentItem(root);
    const bool item = key != QLatin1String("0");
    if (auto* pages = dynamic_cast<ISourceDocumentWindow*>(form)) {
        pages->ShowSourceList();
        if (item)
            pages->ShowSourceItems();
    }
    dataset::TDataSet* documents = form->MainDataSet();
    if (!documents || !documents->FindField(QStringLiteral("Doklad")) ||
        !documents->Locate(QStringLiteral("Doklad"), doklad))
        return false;
    if (!item)
        return true;
    const QStringList keys{QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic")};
    if (!HasFields(documents, keys.mid(0, 2)))
        return false;
    // The order must match keys: for a document in series "X" with number 12, key "3" searches for
    // X, 12, 3. Text that is no number becomes 0.
    const QVariantList values{documents->FieldValue(keys.at(0)), documents->FieldValue(keys.at(1)), key.toInt()};
    for (dataset::TDataSource* source : form->DataSources()) {
        dataset::TDataSet* items = source->DataSet();
        if (!items || items == documents || !HasFields(items, keys))
            continue;
        // The first table with the three fields decides the result; if the item is missing there,
        // later sources are not searched.
        return items->Locate(keys.join(u';'), QVariant(values));
    }
    return false;
}

}  // namespace pelorn::ledger
