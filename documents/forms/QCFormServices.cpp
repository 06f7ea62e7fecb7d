/*
 * Opens the document windows and connects them with the rest of the program.
 * RegisterDocumentFormsServices hands the shell a dispatcher by class name and the agenda
 * commands, and gives TdmC hooks for choosing a paid document; UnregisterDocumentFormsServices
 * takes them back. The windows live in shared guarded pointers such as fmCDenik, which the Show
 * functions fill through ShowForm and the other functions read to see whether a window exists.
 * Jumps between the journal and its source documents open the window first and then locate the
 * record in its data set. The selection dialog runs a bound query and returns the values of the
 * chosen row.
 */
#include "documents/forms/QCFormServices.h"

#include "data/QAgendas.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "documents/data/DataModC.h"
#include "documents/forms/QFCDenik.h"
#include "documents/forms/QFCDocuments.h"
#include "documents/forms/QFCPZ.h"
#include "documents/forms/QFCPrevPrik.h"
#include "documents/forms/QFCSmallWindows.h"
#include "documents/data/QCAgendas.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "framework/QFRecordList.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace pelorn::documents::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

// Brings the window held in Form to front (true) or creates it (false); a
// window refused for the user's rights leaves Form empty.
template <class T>
bool ShowForm(QPointer<T>& form)
{
    // The QPointer turns null by itself when the window is destroyed, so the next call creates a
    // new one.
    if (form) {
        form->ShowAndActivate();
        return true;
    }
    // Both data modules must exist before a window is created; otherwise nothing happens and the
    // pointer stays empty.
    if (!dmC || !ledger::dmL)
        return false;
    TWaitCursorScope wait;
    try {
        // Only EAbort is swallowed; other exceptions go on to the caller. Since false is returned
        // after a successful creation as well, callers must test the pointer to learn whether
        // there is a window.
        form = shell::CreateForm<T>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

// One window that can be opened by its class name. The result of Show does not tell whether
// creation succeeded, so Current has to be asked afterwards.
struct TCForm {
    const char* ClassName;
    std::function<bool()> Show;
    std::function<shell::TfmAbs*()> Current;
};

const std::vector<TCForm>& CForms()
{
    // The table is built once, but the lambdas read the pointers at each call, so Current gives
    // the window of that moment or null.
    static const std::vector<TCForm> forms = {
        {"TfmCPokladna", ShowCPokladnaForm, [] { return static_cast<shell::TfmAbs*>(fmCPokladna.data()); }},
        {"TfmCBanka", ShowCBankaForm, [] { return static_cast<shell::TfmAbs*>(fmCBanka.data()); }},
        {"TfmCIntDokl", ShowCIntDoklForm, [] { return static_cast<shell::TfmAbs*>(fmCIntDokl.data()); }},
        {"TfmCDenik", ShowCDenikForm, [] { return static_cast<shell::TfmAbs*>(fmCDenik.data()); }},
        {"TfmCUzavOp", ShowCUzavOpForm, [] { return static_cast<shell::TfmAbs*>(fmCUzavOp.data()); }},
        {"TfmCPSSaldo", ShowCPSSaldoForm, [] { return static_cast<shell::TfmAbs*>(fmCPSSaldo.data()); }},
        {"TfmCPZ", ShowCPZForm, [] { return static_cast<shell::TfmAbs*>(fmCPZ.data()); }},
        {"TfmCPrevPrik", ShowCPrevPrikForm, [] { return static_cast<shell::TfmAbs*>(fmCPrevPrik.data()); }},
    };
    return forms;
}

// Where the selection dialog keeps the user's layout of its list.
const QString kPZGridViewSection = u"fmCVyberUhrDoklPZ.cxGrid1View"_s;

// The list's columns in their order with their widths, one key a column:
// "Column001=DokladS,120".
void SaveListLayout(TFDBGrid& grid, TExIniFile& ini)
{
    // The section is emptied first, otherwise a list with fewer visible columns than last time
    // would leave old keys behind the new ones.
    ini.EraseSection(kPZGridViewSection);
    QHeaderView* header = grid.horizontalHeader();
    int n = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const dataset::TField* f = grid.ColumnField(logical);
        // Hidden columns and those without a field are not saved. n grows only for written
        // columns, so the key numbers have no gaps.
        if (!f || header->isSectionHidden(logical))
            continue;
        ini.WriteString(kPZGridViewSection, u"Column%1"_s.arg(++n, 3, 10, QChar(u'0')),
                        f->FieldName() + u',' + QString::number(header->sectionSize(logical)));
    }
}

// The saved order and widths put back; columns the list no longer has are
// passed over.
void RestoreListLayout(TFDBGrid& grid, const TExIniFile& ini)
{
    QStringList keys;
    ini.ReadSection(kPZGridViewSection, keys);
    QHeaderView* header = grid.horizontalHeader();
    // Counts only the columns that were found. With saved A, X, B and X gone from the list, A goes
    // to position 0 and B to position 1. The order of the keys from ReadSection decides the order
    // of the columns; those not saved end up behind.
    int visual = 0;
    for (const QString& key : keys) {
        const QString value = ini.ReadString(kPZGridViewSection, key, QString());
        const QString name = value.section(u',', 0, 0);
        bool ok = false;
        const int width = value.section(u',', 1).toInt(&ok);
        for (int logical = 0; logical < header->count(); ++logical) {
            const dataset::TField* f = grid.ColumnField(logical);
            if (!f || f->FieldName() != name)
                continue;
            // The target is held to the last position, so repeated names in the settings cannot
            // ask for a place beyond the header.
            header->moveSection(header->visualIndex(logical), std::min(visual++, header->count() - 1));
            // A width that is missing, not a number or not positive leaves the column as wide as
            // it is; its position is still restored.
            if (ok && width > 0)
                header->resizeSection(logical, width);
            break;
        }
    }
}

// The selection dialog of the paid document over the bound query.
bool SelectPZByQuery(const QString& caption, const QString& keyField, const QString& key, bool takeAmount,
                     bool bankMode, bool takesDesignation, bool& takeAll, QVariantList& values)
{
    // The results are reset first, so a return without a choice leaves no values of an earlier
    // call.
    values.clear();
    takeAll = false;
    if (!dmC || !ledger::dmL)
        return false;
    shell::TRecordListQuery query;
    query.Database = dmC->taPZ.Database();
    query.SqlText = dmC->PaidDocumentSelectSql(keyField, ledger::dmL->IsDoubleEntry());
    // The searched value is bound as a parameter and does not become part of the SQL text;
    // keyField only chooses the column to compare.
    query.Params.insert(u"Klic"_s, key);
    // Kept in an optional so that the wait cursor can end before the dialog is run, while an early
    // exception still removes it.
    std::optional<TWaitCursorScope> wait(std::in_place);
    shell::TfmRecordList form;
    form.setObjectName(u"fmCVyberUhrDoklPZ"_s);
    form.setWindowTitle(caption);
    const bool hasRows = form.OpenQuery(query);
    if (hasRows)
        shell::CopyFieldDisplay(dmC->taPZ, form.Q());
    form.ShowResult(hasRows, hasRows, true);
    // The OK button takes all data; the second one only the designation.
    form.btOK->setText(u"&Převzít údaje"_s);
    form.btOK->setToolTip(u"Převezme všechny údaje, které je možné podle vybraného záznamu naplnit"_s);
    form.btOK->setFixedWidth(120);
    form.btCancel->setText(u"S&torno"_s);
    form.btCancel->setToolTip(u"Zavře okno bez převzetí údajů"_s);
    auto* designation = new QPushButton(u"&Převzít jen &označení dokladu"_s, &form);
    designation->setObjectName(u"btOKDoklad"_s);
    designation->setToolTip(u"Převezme jen označení vybraného dokladu (údaj Doklad)"_s);
    designation->setVisible(hasRows && takesDesignation);
    // Stays true for the OK button and is cleared by the second button. Capturing it by reference
    // works because form.exec() ends before this function does.
    bool all = true;
    QObject::connect(designation, &QPushButton::clicked, &form, [&form, &all] {
        all = false;
        form.accept();
    });
    // Position 1 puts the button right behind the first one in the row.
    if (auto* buttons = form.btOK->parentWidget()->findChild<QHBoxLayout*>())
        buttons->insertWidget(1, designation);
    if (!hasRows) {
        form.paMsg->setText(u"Nenalezen žádný odpovídající záznam."_s);
        form.btCancel->setDefault(true);
    }
    // The list, or the names of the data the payment takes over.
    auto* tabs = new QTabBar(&form);
    tabs->setObjectName(u"TabSet1"_s);
    tabs->addTab(u"&Seznam"_s);
    tabs->addTab(u"Ú&daje k převzetí"_s);
    tabs->setVisible(hasRows);
    auto* memo = new QPlainTextEdit(&form);
    memo->setObjectName(u"meSeznamUdaju"_s);
    memo->setReadOnly(true);
    memo->hide();
    if (auto* layout = qobject_cast<QVBoxLayout*>(form.layout())) {
        layout->insertWidget(0, tabs);
        layout->insertWidget(2, memo, 1);
    }
    // Null when no company is open or the object is of another type; the tax line is then left out
    // of the list of data.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    QObject::connect(tabs, &QTabBar::currentChanged, &form, [&, memo](int tab) {
        // The names are built each time the second tab is chosen. With the company closed the memo
        // stays hidden and the list remains visible, whichever tab is chosen.
        const bool fields = tab == 1 && ledger::dmL->IsFirmaOpen();
        if (fields)
            memo->setPlainText(PZFieldsToTake(takesDesignation, takeAmount, bankMode, ledger::dmL->IsHousehold(),
                                              firma && firma->PlatDPH())
                                   .join(u'\n'));
        memo->setVisible(fields);
        form.FDBGrid1->setVisible(!fields && hasRows);
    });
    // The user's layout of the list, kept in his settings.
    const QString iniFile = data::CurrentUser ? data::CurrentUser->GetIniFileName() : QString();
    // The layout is restored only when there are rows and the user has a settings file; saving
    // below has the same condition.
    if (hasRows && !iniFile.isEmpty()) {
        TExIniFile ini(iniFile);
        RestoreListLayout(*form.FDBGrid1, ini);
    }
    // Ends the wait cursor before the modal loop, or it would stay on while the user chooses.
    wait.reset();
    const bool accepted = form.exec() == QDialog::Accepted;
    // Saved before the result is looked at, so a changed layout is kept even when the dialog is
    // cancelled.
    if (hasRows && !iniFile.isEmpty()) {
        TExIniFile ini(iniFile);
        SaveListLayout(*form.FDBGrid1, ini);
    }
    // Without rows there is no current record to read, so even an accepted dialog counts as no
    // choice.
    if (!accepted || !hasRows)
        return false;
    values = form.CurrentRowValues();
    takeAll = all;
    return true;
}

}  // namespace

// Builds the list of names shown on the second tab of the dialog; it transfers nothing itself. For
// a bank payment in a company paying VAT, with takeAmount set and no designation, it gives Částka,
// Text, Firma, Informace o DPH, Bankovní účet, Kód banky, Variabilní symbol.
QStringList PZFieldsToTake(bool takesDesignation, bool takeAmount, bool bankMode, bool household, bool platDPH)
{
    QStringList names;
    if (takesDesignation)
        names << u"Uhrazovaný doklad"_s;
    if (takeAmount)
        names << u"Částka"_s;
    names << u"Text"_s << u"Firma"_s;
    if (household) {
        if (!bankMode)
            names << u"Místo"_s << u"Činnost"_s << u"Osoba"_s;
    } else {
        if (platDPH)
            names << u"Informace o DPH"_s;
        if (!bankMode)
            names << u"Středisko"_s << u"Výkon"_s << u"Zakázka"_s;
    }
    if (bankMode)
        names << u"Bankovní účet"_s << u"Kód banky"_s << u"Variabilní symbol"_s;
    return names;
}

bool ShowCPokladnaForm() { return ShowForm(fmCPokladna); }
bool ShowCBankaForm() { return ShowForm(fmCBanka); }
// The test applies only while the window is not open; an existing window is still brought to
// front. With no ledger module the call goes on to ShowForm, which refuses it.
bool ShowCIntDoklForm()
{
    // A household keeps no internal documents.
    if (!fmCIntDokl && ledger::dmL && ledger::dmL->IsHousehold())
        return false;
    return ShowForm(fmCIntDokl);
}
bool ShowCDenikForm() { return ShowForm(fmCDenik); }
// As with internal documents, only the creation is refused. ReopenCFormsAtStartUp repeats this
// condition, so a change here has to be made there too.
bool ShowCUzavOpForm()
{
    // Closing operations belong to single-entry books only.
    if (!fmCUzavOp && ledger::dmL && (ledger::dmL->IsDoubleEntry() || ledger::dmL->IsHousehold()))
        return false;
    return ShowForm(fmCUzavOp);
}
bool ShowCPSSaldoForm() { return ShowForm(fmCPSSaldo); }
bool ShowCPZForm() { return ShowForm(fmCPZ); }
bool ShowCPrevPrikForm() { return ShowForm(fmCPrevPrik); }
void ShowPaymentOrderList()
{
    if (fmCPrevPrik)
        fmCPrevPrik->ShowOrderList();
}

// The dispatcher registered with the shell. With open false it only looks for an existing window.
// Null means an unknown class name, a window not open, or one whose creation was refused.
shell::TfmAbs* OpenCFormByClassName(const QString& className, bool open)
{
    for (const TCForm& f : CForms()) {
        if (className != QLatin1String(f.ClassName))
            continue;
        // The result of Show is not used, because it is false for a newly created window too;
        // Current below gives the real answer.
        if (open && !f.Current())
            f.Show();
        return f.Current();
    }
    return nullptr;
}

void ShowDocumentInJournal(const QString& caption, const QString& doklRada, const QString& doklCislo, int klic)
{
    ShowCDenikForm();
    if (!fmCDenik || !dmC)
        return;
    // ShowForm activates only a window that was already open, so one created just now is activated
    // here.
    fmCDenik->ShowAndActivate();
    if (QTreeWidgetItem* root = fmCDenik->twNavig()->topLevelItem(0))
        fmCDenik->twNavig()->setCurrentItem(root);
    TFTable& d = dmC->taDenik;
    // The search runs only in browse state, so that a record being edited or inserted is not left
    // by moving the cursor.
    if (d.State() == dataset::TDataSetState::dsBrowse &&
        d.Locate(u"DoklRada;DoklCislo;Klic"_s, QVariantList{doklRada, doklCislo, klic}))
        return;
    // Hidden by the filter, or not there at all.
    const bool filtered = d.Filtered() && d.State() == dataset::TDataSetState::dsBrowse;
    const QString doc = doklRada + doklCislo;
    // DoklRada "A", DoklCislo "15" and Klic 3 are shown as "A15 (položka 3)"; a Klic of 0 leaves
    // out the item.
    const QString item = klic != 0 ? u" (položka %1)"_s.arg(klic) : QString();
    MsgBoxWarning(caption, filtered ? u"V deníku při aktuálním nastavení filtru není viditelný odpovídající záznam "
                                      u"zaúčtování dokladu %1%2"_s.arg(doc, item)
                                    : u"V deníku není odpovídající záznam zaúčtování dokladu %1%2, nebo je v deníku "
                                      u"rozpracovaný a neuložený záznam."_s.arg(doc, item));
}

// Shows the document a journal line came from. The agenda code picks the window: P, B and ID use
// the windows of this module, while PZ, PF and VF are found by class name. The ledger module must
// exist for the callers of P and PZ, whose captions come from it. agendaName is filled before the
// window is opened, so it can be used in a message when the result is NotFound.
TSourceResult OpenJournalSource(const QString& agenda, const QString& doklad, const QString& doklRada,
                                const QString& doklCislo, int klic, QString& agendaName)
{
    const auto atRoot = [](shell::TfmAbsDbNvg* form) {
        if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
            form->twNavig()->setCurrentItem(root);
    };
    if (agenda == u"P"_s) {
        agendaName = ledger::dmL->CashCaption();
        ShowCPokladnaForm();
        if (!fmCPokladna)
            return TSourceResult::NotFound;
        atRoot(fmCPokladna);
        fmCPokladna->ShowPage(TDocPage::List);
        // The document itself decides the result. Its item is looked up only for a nonzero Klic,
        // and a missing item still counts as Found.
        if (!dmC->taPokladna.Locate(u"DoklRada;DoklCislo"_s, QVariantList{doklRada, doklCislo}))
            return TSourceResult::NotFound;
        if (klic != 0) {
            fmCPokladna->ShowPage(TDocPage::Items);
            dmC->taPokladnaSD.Locate(u"DoklRada;DoklCislo;Klic"_s, QVariantList{doklRada, doklCislo, klic});
        }
        return TSourceResult::Found;
    }
    if (agenda == u"B"_s) {
        agendaName = u"Bankovní výpisy"_s;
        ShowCBankaForm();
        if (!fmCBanka)
            return TSourceResult::NotFound;
        atRoot(fmCBanka);
        fmCBanka->ShowItemsTab();
        // The statement is positioned first and the item after it; here the item decides between
        // Found and NotFound.
        dmC->taBanka.Locate(u"DoklRada;DoklCislo"_s, QVariantList{doklRada, doklCislo});
        return dmC->taBankaP.Locate(u"DoklRada;DoklCislo;Klic"_s, QVariantList{doklRada, doklCislo, klic})
                   ? TSourceResult::Found
                   : TSourceResult::NotFound;
    }
    if (agenda == u"ID"_s) {
        agendaName = u"Interní doklady"_s;
        ShowCIntDoklForm();
        if (!fmCIntDokl)
            return TSourceResult::NotFound;
        atRoot(fmCIntDokl);
        fmCIntDokl->ShowListPage();
        return dmC->taIntDokl.Locate(u"DoklRada;DoklCislo"_s, QVariantList{doklRada, doklCislo})
                   ? TSourceResult::Found
                   : TSourceResult::NotFound;
    }
    const QString className = agenda == u"PZ"_s   ? u"TfmCPZ"_s
                              : agenda == u"PF"_s ? u"TfmSPrijateDokl"_s
                              : agenda == u"VF"_s ? u"TfmSVydaneDokl"_s
                                                  : QString();
    // An agenda code without a window gives Direct, and agendaName stays as the caller passed it.
    if (className.isEmpty())
        return TSourceResult::Direct;
    agendaName = agenda == u"PZ"_s   ? ledger::dmL->PZCaption()
                 : agenda == u"PF"_s ? u"Přijaté faktury"_s
                                     : u"Vydané faktury"_s;
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(shell::FindModuleFormByClassName(className, true));
    if (!form)
        return TSourceResult::NotFound;
    form->ShowAndActivate();
    atRoot(form);
    dataset::TDataSet* documents = form->MainDataSet();
    // The window may hold any kind of main data set, so the key field is checked before searching
    // by it.
    if (!documents || !documents->FindField(u"DoklSRada"_s) ||
        !documents->Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{doklRada, doklCislo}))
        return TSourceResult::NotFound;
    Q_UNUSED(doklad);
    return TSourceResult::Found;
}

// Offers the documents with the given variable symbol. The user may take all data or only the
// designation, so takeAll must be read together with the result.
bool SelectPZByVarSym(const QString& varSym, bool takeAmount, bool& takeAll, QVariantList& values)
{
    const QString caption =
        (ledger::dmL ? ledger::dmL->PZCaption() : QString()) + u" s variabilním symbolem %1 "_s.arg(varSym);
    return SelectPZByQuery(caption, u"VarSym"_s, varSym, takeAmount, false, true, takeAll, values);
}

// Here the designation is the search key and already known, so the button that takes only the
// designation is hidden and an accepted choice sets takeAll.
bool SelectPZByDokladS(const QString& dokladS, bool takeAmount, bool bankMode, bool& takeAll, QVariantList& values)
{
    const QString caption =
        (ledger::dmL ? ledger::dmL->PZCaption() : QString()) + u" - převzít údaje z dokladu %1?"_s.arg(dokladS);
    return SelectPZByQuery(caption, u"DokladS"_s, dokladS, takeAmount, bankMode, false, takeAll, values);
}

void FocusPaidDocEditor(dataset::TField* field, bool moveOn)
{
    if (!field)
        return;
    const std::initializer_list<shell::TfmAbsMdiData*> windows = {fmCPokladna.data(), fmCBanka.data(),
                                                                  fmCIntDokl.data(), fmCPZ.data()};
    for (shell::TfmAbsMdiData* form : windows) {
        if (!form)
            continue;
        // The windows are tried in the order given above, and the first one with an editor for the
        // field ends the search, even if the focus is not moved.
        QWidget* editor = form->FindEditorForField(field);
        if (!editor)
            continue;
        QWidget* active = form->focusWidget();
        // The focus moves only if it already rests in a data field control of this window; a user
        // working in a grid or on a button is not pulled away.
        if (active && form->isAncestorOf(active) && dynamic_cast<TFDBFieldControl*>(active))
            form->FocusEditor(editor, moveOn);
        return;
    }
}

// The hooks let the data module reach the dialogs and windows through functions set at run time.
// Each registration has its counterpart in UnregisterDocumentFormsServices.
void RegisterDocumentFormsServices()
{
    shell::RegisterFormDispatcher(shell::TFormModule::Documents, OpenCFormByClassName);
    // Each agenda window's command from its declaration.
    shell::RegisterAgendaCommand(DocumentAgenda("TfmCPokladna"), [] { ShowCPokladnaForm(); });
    shell::RegisterAgendaCommand(DocumentAgenda("TfmCBanka"), [] { ShowCBankaForm(); });
    shell::RegisterAgendaCommand(DocumentAgenda("TfmCIntDokl"), [] { ShowCIntDoklForm(); });
    shell::RegisterAgendaCommand(DocumentAgenda("TfmCDenik"), [] { ShowCDenikForm(); });
    shell::RegisterAgendaCommand(DocumentAgenda("TfmCUzavOp"), [] { ShowCUzavOpForm(); });
    shell::RegisterAgendaCommand(DocumentAgenda("TfmCPZ"), [] { ShowCPZForm(); });
    shell::RegisterAgendaCommand(DocumentAgenda("TfmCPrevPrik"), [] { ShowCPrevPrikForm(); });
    TdmC::TPaidDocHooks hooks;
    hooks.SelectPZByVarSym = [](const QString& varSym, bool amountIsZero, bool& takeAll, QString& dokladS) {
        QVariantList values;
        // amountIsZero is passed as takeAmount: the amount is offered only where none has been
        // entered yet.
        if (!SelectPZByVarSym(varSym, amountIsZero, takeAll, values) || values.isEmpty())
            return false;
        // The designation is read from the first column, so the select built by
        // PaidDocumentSelectSql has to begin with it.
        dokladS = values.at(0).toString();
        return true;
    };
    hooks.SelectPZByDokladS = [](const QString& dokladS, bool amountIsZero, bool bankMode, bool& takeAll) {
        // The row values are dropped; the caller of this hook gets only the user's consent and
        // takeAll.
        QVariantList values;
        return SelectPZByDokladS(dokladS, amountIsZero, bankMode, takeAll, values);
    };
    hooks.FocusEditor = FocusPaidDocEditor;
    hooks.OfferPairedTransfer = [] {
        // Tested at the time of the call, because the cash window may have been closed since the
        // hook was set.
        if (fmCPokladna)
            fmCPokladna->OfferPairedTransfer();
    };
    TdmC::SetPaidDocHooks(std::move(hooks));
}

void UnregisterDocumentFormsServices()
{
    // Empty functions replace the registered ones, so the shell and the data module no longer call
    // into this module.
    shell::RegisterFormDispatcher(shell::TFormModule::Documents, {});
    for (const TCAgenda& agenda : DocumentAgendas())
        shell::RegisterAgendaCommand(agenda.Def, {});
    TdmC::SetPaidDocHooks({});
}

void ReopenCFormsAtStartUp(const TExIniFile& ini)
{
    // Windows are restored only with both modules present and a company open, as the kind of
    // bookkeeping tested below depends on it.
    if (!dmC || !ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    shell::RestoreStartupForm(ini, fmCPokladna, true);
    shell::RestoreStartupForm(ini, fmCBanka, true);
    // RestoreStartupForm gets the pointer directly and does not pass through the Show functions,
    // so their limits by kind of bookkeeping have to be tested here again.
    if (!ledger::dmL->IsHousehold())
        shell::RestoreStartupForm(ini, fmCIntDokl, true);
    shell::RestoreStartupForm(ini, fmCDenik, true);
    if (!ledger::dmL->IsDoubleEntry() && !ledger::dmL->IsHousehold())
        shell::RestoreStartupForm(ini, fmCUzavOp, true);
    shell::RestoreStartupForm(ini, fmCPSSaldo, true);
    shell::RestoreStartupForm(ini, fmCPZ, true);
    shell::RestoreStartupForm(ini, fmCPrevPrik, true);
}

}  // namespace pelorn::documents::forms
