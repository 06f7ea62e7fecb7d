// The issued-invoices window's commands that work on the data: documents
// generated from other documents, the search for unsettled advances, the
// deduction of paid advances, the sending of invoices as XML by mail, the
// end of the invoice, the cash receipt, the items taken from received
// invoices and orders, the price-list item, the serial numbers and the
// Intrastat records.
// The rules are the module's (QSIssuedCommands.h); here the window asks
// the user, shows the progress and keeps the marks.
#include "invoicing/forms/QFSVydaneDokl.h"
#include "invoicing/forms/QFSelect.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/DataModUtils.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "documents/data/DataModC.h"
#include "documents/forms/QCFormServices.h"
#include "exchange/forms/QCsvCommands.h"
#include "exchange/forms/QFExportCSVPruv.h"
#include "exchange/forms/QFImportCSVPruv.h"
#include "foundation/forms/FSysUtils.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSIntrastat.h"
#include "invoicing/forms/QFSSetupIntra.h"
#include "invoicing/forms/QSFormServices.h"
#include "invoicing/forms/QSkladPickers.h"
#include "invoicing/xml/QXmlWriterBase.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFMsgList.h"
#include "framework/QFRecordList.h"
#include "framework/QMailClient.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QBoxLayout>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

// Title of the message boxes of these commands, except a failed storing of serial numbers and an
// error while Intrastat records are created, which carry titles of their own.
const QString kIssuedCmdCaption = u"Vydané faktury"_s;

// Gives an empty text for a closed or empty header table, so callers can compare a document type
// or build a key without testing the table first.
QString IssuedCmdHeaderText(TFTable& h, const QString& field)
{
    return h.Active() && !h.IsEmpty() ? h.FieldByName(field)->AsString() : QString();
}

// The reference is valid only while dmS is set, so the command handlers test IssuedCmdFirmaOpen,
// or dmS itself, before their first use of it.
TdmS& IssuedCmdDm() { return *dmS; }

// The pointers are tested before the call through dmL. A handler that has passed this test may
// dereference dmS and ledger::dmL freely, while dmC and dmLsys need tests of their own.
bool IssuedCmdFirmaOpen() { return dmS && ledger::dmL && ledger::dmL->IsFirmaOpen(); }

// Moves the table's current row to the document with this series and number. The result is false
// when the table has no such row, so the loops that set marks test it; otherwise they would mark
// whatever row happened to be current.
bool IssuedCmdLocate(TFTable& h, const TIssuedKey& key)
{
    return h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{key.Rada, key.Cislo}));
}

// CreatePriceListItem compares the returned message with this text, and only an exact match turns
// a refusal into an information box. If the wording changed on one side alone, an existing item
// would be reported as an error.
const QString kPriceListItemExists = u"Položka již existuje v ceníku, změňte označení skladové položky."_s;

// While documents are generated the user can stop the run between two
// documents with the status bar's button or Esc; every other input to the
// program waits, so nothing is edited under the run.
class TGenerationStop : public QObject {
public:
    // A filter on the application object sees the events of every object in the GUI thread, so one
    // instance covers all windows. It acts from construction to destruction, which is why the
    // object lives as a local of the run.
    explicit TGenerationStop(QPushButton* button) : m_button(button) { qApp->installEventFilter(this); }
    ~TGenerationStop() override { qApp->removeEventFilter(this); }
    bool Stopped() const { return m_stopped; }
    // Only sets the flag. Nothing is broken off at once; the run ends when it next asks Stopped.
    void Stop() { m_stopped = true; }

protected:
    // Returning true consumes the event before its receiver gets it. Kinds that are not listed,
    // such as painting and timers, pass through, so the progress bar keeps redrawing while the run
    // pumps events.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A box the run shows takes its answer as usual.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == modal || modal->isAncestorOf(widget)))
                return false;
        }
        switch (event->type()) {
            case QEvent::KeyPress:
                // Esc is noted and then consumed like other keys, so it doesn't also cancel an
                // edit or close something in the window below.
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                    m_stopped = true;
                return true;
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                return watched != m_button;
            default:
                return false;
        }
    }

private:
    // Not owned and only compared by address, never dereferenced. GenerateDocuments deletes the
    // button shortly before this object goes.
    QPushButton* m_button;
    bool m_stopped = false;
};

// Holds the one replacement dialog of the whole program. The static is built at the first call, so
// it can be set at any time, and it starts as an empty function, which stands for the built-in
// dialog.
TIssuedSerialDialog& IssuedSerialDialog()
{
    static TIssuedSerialDialog dialog;
    return dialog;
}

}  // namespace

// Takes effect for all later calls of EnterSerialNumbersDialog. Passing an empty function brings
// the built-in dialog back; whatever a passed function captures must outlive its use here.
void SetIssuedSerialNumbersDialog(TIssuedSerialDialog dialog) { IssuedSerialDialog() = std::move(dialog); }

// The numbers are passed by reference: they go in as the starting list and come back as edited.
// The returned code is judged by SerialNumbersConfirmed, not here. A replacement dialog is not
// given the line, only the caption, the count and the numbers.
int EnterSerialNumbersDialog(const QString& caption, int count, std::vector<TSerialNumber>& numbers,
                             const TSerialLine& line)
{
    const TIssuedSerialDialog& dialog = IssuedSerialDialog();
    return dialog ? dialog(caption, count, numbers) : SelectSerialNumbers(caption, count, numbers, line);
}

// Hands out a reference so that a caller can assign the function or clear it. GenerateDocuments
// calls it at each reported step, after the pending events are processed, with the step's
// position; an empty hook is skipped.
std::function<void(int)>& GenerationStepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// The names given here are the ones UpdateDataCommands looks the actions up by. A name changed in
// one place only would leave that command without its enabling rules, and no error would show it,
// because a command that isn't found is skipped.
void TfmSVydaneDokl::AddDataCommands()
{
    AddSeparator();
    connect(AddCommand(u"miVytvoritFakturuDleZal"_s, u"Vytvořit &fakturu podle zálohové faktury"_s, {}),
            &QAction::triggered, this, &TfmSVydaneDokl::GenerateDocuments);
    connect(AddCommand(u"miVytvoritDobropisDleFak"_s, u"Vytvořit &dobropis podle faktury"_s, {}), &QAction::triggered,
            this, &TfmSVydaneDokl::GenerateDocuments);
    connect(AddCommand(u"miOznacZFbezKF"_s, u"Ozn&ačit nevyúčtované zálohové faktury"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::MarkUnsettledAdvances);
    connect(AddCommand(u"miVybratZalohy"_s, u"Vybrat uhrazené zálohy"_s,
                       u"Umožňuje vybrat uhrazené zálohy do vystavovaného dokladu"_s),
            &QAction::triggered, this, &TfmSVydaneDokl::SelectPaidAdvances);
    connect(AddCommand(u"miOdeslatFakturuEmailem"_s, u"O&deslat fakturu (XML)"_s,
                       u"Odešle fakturu/y e-mailem ve formátu XML"_s),
            &QAction::triggered, this, &TfmSVydaneDokl::SendInvoicesByMail);
    connect(AddCommand(u"miPokladniDoklad"_s, u"Vytvořit příjmový doklad"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::CreateCashReceipt);
    AddSeparator();
    connect(AddCommand(u"miVyrCis"_s, u"Zadání výrobních čísel"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::EnterSerialNumbers);
    // The four values listed in the hint are the same ones UpdateDataCommands requires of the
    // current line before it enables this command.
    connect(AddCommand(u"miCreateSklPol"_s, u"Vytvořit novou položku v ceníku"_s,
                       u"Vytvoří skladovou položku v ceníku. Pro správnou funkci je třeba vyplnit údaje:\n"
                       u"Sklad, Položka skladu, Název, Typ položky"_s,
                       QKeySequence(u"Ctrl+D"_s)),
            &QAction::triggered, this, &TfmSVydaneDokl::CreatePriceListItem);
    connect(AddCommand(u"miNacteniPolozekPF"_s, u"Načtení položek přijaté faktury"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::LoadReceivedInvoiceItems);
    connect(AddCommand(u"pmmiNacteniPolozekObjednavek"_s, u"Načtení položek z nevyřízených objednávek"_s,
                       u"K firmě v hlavičce dokladu zobrazí seznam nevyřízených objednávek"_s),
            &QAction::triggered, this, &TfmSVydaneDokl::LoadOpenOrderItems);
    AddSeparator();
    connect(AddCommand(u"miFindIntrastat"_s, u"Nalezení záznamů Intrastatu"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::FindIntrastatRecords);
    connect(AddCommand(u"miCreateIntrastat"_s, u"Vytvoření záznamů Intrastatu"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::CreateIntrastatRecords);
}

// Sets which commands are visible and enabled from the current header row, the shown page and the
// current item line. It must run again whenever one of these changes, so handlers that alter the
// document call UpdateCommands at their end.
void TfmSVydaneDokl::UpdateDataCommands()
{
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    const QString typ = IssuedCmdHeaderText(h, u"TypDokladu"_s);
    // The number of items comes from the header's own field and not from the items table, so the
    // condition doesn't depend on which page is shown. An invoice with PocetPolozek 0 can't take
    // advances.
    const bool items = h.Active() && !h.IsEmpty() && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0;
    // Always makes the command visible and changes only its enabling. Commands that may also be
    // hidden are therefore handled in blocks of their own below.
    const auto set = [this](const QString& name, bool enabled) {
        if (QAction* a = Command(name)) {
            a->setVisible(true);
            a->setEnabled(enabled);
        }
    };
    set(u"miVytvoritFakturuDleZal"_s, typ == u"Z"_s || typ == u"P"_s);
    set(u"miVytvoritDobropisDleFak"_s, typ == u"F"_s);
    set(u"miOznacZFbezKF"_s, true);
    set(u"miVybratZalohy"_s, (typ == u"F"_s || typ == u"D"_s) && items);
    set(u"miOdeslatFakturuEmailem"_s, h.Active() && !h.IsEmpty());

    const bool has = h.Active() && !h.IsEmpty();
    const bool ended = has && h.FieldByName(u"Ukonceno"_s)->AsBoolean();
    // Not one of the commands added by AddDataCommands. Other than stock document types don't show
    // it at all, while an ended stock document shows it greyed; EndInvoice repeats both tests.
    if (QAction* a = Command(u"miUkonceni"_s)) {
        a->setVisible(has && TdmS::IsStockDocumentType(typ));
        a->setEnabled(has && !ended);
    }
    // The cash receipt goes to the cash book when the program has it.
    if (QAction* a = Command(u"miPokladniDoklad"_s)) {
        a->setVisible(documents::dmC != nullptr);
        a->setEnabled(has);
    }
    // The line commands work on the items' list.
    TFTable& p = IssuedCmdDm().taVydaneFaktP;
    // Two levels of condition: loading items needs only the items page, since an invoice without
    // lines can receive them, whereas serial numbers and the price-list item need an existing
    // line.
    const bool onItems = has && CurrentPage() == TDocPage::Items;
    const bool line = onItems && p.Active() && !p.IsEmpty();
    // Without a line it returns an empty text and doesn't touch the table, so the conditions built
    // on it simply come out false.
    const auto lineText = [&p, line](const QString& field) {
        return line ? p.FieldByName(field)->AsString() : QString();
    };
    set(u"miVyrCis"_s, line && !lineText(u"PolozkaSkladu"_s).isEmpty() && p.FieldByName(u"Mnozstvi"_s)->AsFloat() > 0);
    set(u"miCreateSklPol"_s, line && !lineText(u"Sklad"_s).isEmpty() && !lineText(u"PolozkaSkladu"_s).isEmpty() &&
                                 !lineText(u"TypPolozky"_s).isEmpty() && !lineText(u"Text"_s).isEmpty());
    set(u"miNacteniPolozekPF"_s, onItems);
    set(u"pmmiNacteniPolozekObjednavek"_s, onItems && !ended);
    // Intrastat where the company keeps it; the records are found in their
    // window once the program has it.
    const bool intrastat = ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->FirmaBool(u"Intrastat"_s);
    if (QAction* a = Command(u"miCreateIntrastat"_s)) {
        a->setVisible(intrastat);
        a->setEnabled(has);
    }
    // Hidden unless the company keeps Intrastat and the window is registered, as
    // FindIntrastatRecords has nowhere to show the records otherwise.
    if (QAction* a = Command(u"miFindIntrastat"_s)) {
        a->setVisible(intrastat && FindModuleSForm(u"TfmIntrastat"_s) != nullptr);
        a->setEnabled(has);
    }
}

// Collects the keys the mass commands work on: the marked documents if there are marks, otherwise
// the current one, and nothing for a closed or empty table. With three documents marked and the
// cursor on a fourth, the result is the three and the fourth is left out. Callers post pending
// edits first, because the walk moves the current row.
std::vector<TIssuedKey> TfmSVydaneDokl::MarkedOrCurrent()
{
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    std::vector<TIssuedKey> keys;
    if (!h.Active() || h.IsEmpty())
        return keys;
    const auto key = [&h] {
        return TIssuedKey{h.FieldByName(u"DoklSRada"_s)->AsString(), h.FieldByName(u"DoklSCislo"_s)->AsString()};
    };
    TMarkedRows* marks = &h.MarkedRows();
    if (marks->Count() == 0) {
        keys.push_back(key());
        return keys;
    }
    // Read before the walk, because stepping through the marks changes the current row and the
    // user's position has to be found again afterwards.
    const TIssuedKey current = key();
    h.DisableControls();
    // Controls stay disabled until the function is left, thus also while the cursor is put back,
    // so the grid doesn't follow the walk. The guard enables them even if reading a row throws.
    const auto enable = qScopeGuard([&h] { h.EnableControls(); });
    for (bool on = marks->First(); on; on = marks->Next())
        keys.push_back(key());
    IssuedCmdLocate(h, current);
    return keys;
}

// Runs in a fixed order: store pending edits, choose the target series, take the source keys,
// generate with progress and stop, then show and mark the result. The keys are collected before
// the run starts, so changes of marks or position during it don't alter the work list.
void TfmSVydaneDokl::GenerateDocuments()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    // Pending edits of the header and the lines are stored first. If either can't be stored, the
    // command ends before the user is asked for a series.
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(h) ||
        !data::PostWithErrorMessage(IssuedCmdDm().taVydaneFaktP))
        return;
    TSIssuedDocs docs(IssuedCmdDm());
    // The type of the new documents follows from the current document alone, even when several
    // others are marked. A type with no target ends the command without a message.
    const QString targetType = TSIssuedDocs::TargetType(IssuedCmdHeaderText(h, u"TypDokladu"_s));
    if (targetType.isEmpty())
        return;
    QStringList codes;
    const QStringList lines = docs.TargetSeriesLines(targetType, codes);
    // The position chosen in the list serves as an index into codes, so both lists must keep the
    // same order. After a cancel, or when there is no series (index 0 is not below size 0), target
    // stays empty and still goes to Generate.
    int index = 0;
    QString target;
    if (shell::ShowMsgListOkCancel(u"Vyberte dokladovou řadu pro vytvářené doklady"_s, lines, index) ==
            shell::TfmMsgList::kResultOk &&
        index >= 0 && index < codes.size())
        target = codes.at(index);
    const std::vector<TIssuedKey> sources = MarkedOrCurrent();
    TIssuedProgress progress;
    // Kept because the steps overwrite this panel with their own text; the guard below puts it
    // back.
    const QString previous = StatusBar1()->LastPanelText();
    ProgressBar1()->setRange(0, static_cast<int>(sources.size()));
    ProgressBar1()->setValue(0);
    ProgressBar1()->show();
    // The stop button beside the bar for the time of the run.
    auto* stopButton = new QPushButton(u"&Přerušit"_s, ProgressBar1()->parentWidget());
    stopButton->setObjectName(u"btPrerusit"_s);
    stopButton->setToolTip(u"Přeruší vytváření dokladů po právě vytvářeném dokladu (také klávesou Esc)"_s);
    if (auto* bar = qobject_cast<QBoxLayout*>(ProgressBar1()->parentWidget()->layout()))
        bar->addWidget(stopButton);
    // A widget added to a parent that is already visible stays hidden until it is shown
    // explicitly.
    stopButton->show();
    TGenerationStop stop(stopButton);
    // The lambda refers to a local object. This holds because the button, and the connection with
    // it, is deleted by the guard below before stop is destroyed: locals go in reverse order of
    // declaration.
    connect(stopButton, &QPushButton::clicked, this, [&stop] { stop.Stop(); });
    // Runs on every way out, after an error, a stop or a normal end, so neither the bar nor the
    // button can be left behind in the status bar.
    const auto restore = qScopeGuard([this, previous, stopButton] {
        ProgressBar1()->hide();
        StatusBar1()->SetLastPanelText(previous);
        delete stopButton;
    });
    // Called by the rules as the run proceeds. The count is set anew each time, so the range set
    // above serves only until the first step. Pumping the events makes the bar repaint and lets
    // Esc reach the filter, as the run occupies the GUI thread.
    progress.Step = [this](int position, int count, const QString& text) {
        ProgressBar1()->setRange(0, count);
        ProgressBar1()->setValue(position);
        StatusBar1()->SetLastPanelText(text);
        QApplication::processEvents();
        if (GenerationStepHook())
            GenerationStepHook()(position);
    };
    // Events are processed once more before the flag is read, so a key pressed since the last step
    // already counts and doesn't wait for another document.
    progress.Stopped = [&stop] {
        QApplication::processEvents();
        return stop.Stopped();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack, so each one set must be taken off exactly once; the guard
    // does it on the error path too.
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TIssuedGenerateResult result;
    try {
        // An empty target series is refused by the rules with their box.
        result = docs.Generate(sources, target, progress);
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Chyba při generování faktur: %1"_s.arg(ErrorText(e)));
        return;
    }
    // A stopped run is not a failed one. The documents made until then are counted here and
    // afterwards shown and marked like those of a full run; a stop before the first reports 0 and
    // ends at the next test.
    if (result.Stopped)
        MsgBoxInfo(kIssuedCmdCaption,
                   u"Vytváření dokladů bylo přerušeno. Vytvořeno dokladů: %1."_s.arg(result.Created.size()));
    if (result.Created.empty())
        return;
    // The series of the new documents is shown, they are marked and the
    // first of them is current.
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it)
        if (ledger::NodeRada(*it) == result.Created.front().Rada) {
            // The first node with the series of the first new document is taken. If the tree has
            // no such node, the selection stays and the marking below goes on with the rows the
            // table shows.
            twNavig()->setCurrentItem(*it);
            break;
        }
    // The table is read again before the search, so that Locate can find the rows the run has
    // written.
    h.Refresh();
    TMarkedRows& marks = h.MarkedRows();
    // Old marks, which may be those of the source documents, are dropped so that a following mass
    // command works on the new documents only.
    marks.UnmarkAll();
    for (const TIssuedKey& key : result.Created)
        if (IssuedCmdLocate(h, key))
            marks.SetMarked(true);
    // The marking loop leaves the cursor on the last document it found, so the first one is looked
    // up again.
    IssuedCmdLocate(h, result.Created.front());
    UpdateCommands();
}

// Replaces the marks in the list by the advances the rules find and keeps the current row. When
// FindUnsettledAdvances returns false, the existing marks stay; when it succeeds with an empty
// result, they are all cleared.
void TfmSVydaneDokl::MarkUnsettledAdvances()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active())
        return;
    TSIssuedDocs docs(IssuedCmdDm());
    std::vector<TIssuedKey> found;
    try {
        if (!docs.FindUnsettledAdvances(found))
            return;
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
        return;
    }
    TMarkedRows* marks = &h.MarkedRows();
    // Both parts are empty when the table has no row. The last step tests for this and then skips
    // the search for the original row.
    const TIssuedKey current{IssuedCmdHeaderText(h, u"DoklSRada"_s), IssuedCmdHeaderText(h, u"DoklSCislo"_s)};
    h.DisableControls();
    const auto enable = qScopeGuard([&h] { h.EnableControls(); });
    // Cleared only after the search has succeeded, so an error leaves the user's marks as they
    // were. Found documents that the table doesn't currently show are passed over silently.
    marks->UnmarkAll();
    for (const TIssuedKey& key : found)
        if (IssuedCmdLocate(h, key))
            marks->SetMarked(true);
    if (!current.Rada.isEmpty() || !current.Cislo.isEmpty())
        IssuedCmdLocate(h, current);
}

// The user picks one payment of the invoice's firm from a list, and the rules add its deduction to
// the invoice's items. The invoice key is remembered at the start because the tables are read
// again at the end.
void TfmSVydaneDokl::SelectPaidAdvances()
{
    if (!IssuedCmdFirmaOpen() || !documents::dmC)
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(h) ||
        !data::PostWithErrorMessage(IssuedCmdDm().taVydaneFaktP))
        return;
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    const QString account = ledger::dmL->FirmaString(u"UcetZalohyPrijate"_s);
    // In the check both the kind of bookkeeping and the company's account for received advances
    // count. If it fails, the command ends before any payment is read.
    if (!TSIssuedAdvances::CheckAdvanceAccount(doubleEntry, account))
        return;
    const TIssuedKey invoice{IssuedCmdHeaderText(h, u"DoklSRada"_s), IssuedCmdHeaderText(h, u"DoklSCislo"_s)};
    const QString firma = IssuedCmdHeaderText(h, u"Firma"_s);
    TSIssuedAdvances advances(IssuedCmdDm());
    QVariantList values;
    std::vector<TAdvancePayment> payments;
    try {
        // The payments are read twice with the same arguments: here as records for AddDeduction
        // and below as the query behind the list. The chosen row is then matched back to one of
        // these records, so the arguments must stay the same in both calls.
        payments = advances.Payments(firma, doubleEntry, account);
        // The columns named as in the cash book, the bank statements' items
        // and the internal documents.
        const std::vector<const dataset::TDataSet*> labels{&documents::dmC->taPokladna, &documents::dmC->taBankaP,
                                                           &documents::dmC->taIntDokl};
        if (!shell::SelectFromRecordList(
                u"Úhrady"_s,
                RecordListQuery(IssuedCmdDm().SharedDatabase(), advances.PaymentsQuery(firma, doubleEntry, account)),
                labels, false, values))
            return;
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
        return;
    }
    // The agenda and the key are taken from the last two values, so a shorter list can't be used.
    if (values.size() < 2)
        return;
    // The chosen row by its designation, agenda and key (its last columns).
    const QString doklad = values.front().toString();
    // Positions are counted from the end, so columns may be added in the middle of the query but
    // not after the key. With six columns, the designation is at index 0, the agenda at 4 and the
    // key at 5.
    const QString agenda = values.at(values.size() - 2).toString();
    const int klic = values.back().toInt();
    // All three values have to agree. If the payment is in the list but not among the records read
    // before it, nothing matches and the command ends without a change.
    const auto chosen = std::find_if(payments.begin(), payments.end(), [&](const TAdvancePayment& p) {
        return p.Doklad == doklad && p.Agenda == agenda && p.Klic == klic;
    });
    if (chosen == payments.end())
        return;
    // The lines go to the invoice's items: they are shown linked to it.
    if (!ShowPage(TDocPage::Items))
        return;
    QString error;
    // AddDeduction receives the writing of the pairing mark as a function, so the payment in its
    // own agenda is changed through dmC.
    const auto pair = [](const QString& a, const QString& d, int k, const QString& parZnak) {
        return documents::dmC->SetPairingMarkOfPayment(a, d, k, parZnak);
    };
    bool added = false;
    try {
        added = advances.AddDeduction(invoice, *chosen, pair, error);
    } catch (const std::exception& e) {
        // An exception ends up in the same text as a refusal by the rules, so one box serves both.
        // When nothing was added and the text is empty, no box appears.
        error = ErrorText(e);
    }
    if (!added && !error.isEmpty())
        MsgBoxError(kIssuedCmdCaption, error);
    // Done after a failure as well, so the window shows what is really stored. The header comes
    // first and the invoice is found again before the items, because the items are those of the
    // current header.
    h.Refresh();
    IssuedCmdLocate(h, invoice);
    IssuedCmdDm().taVydaneFaktP.Refresh();
    UpdateHeaderEditors();
    UpdateCommands();
}

// Stores pending edits, collects the marked or current invoices and leaves the XML and the
// messages to TSIssuedMail. The window supplies only the data sources, a working folder and the
// way to hand a message to the mail client.
void TfmSVydaneDokl::SendInvoicesByMail()
{
    if (!IssuedCmdFirmaOpen() || !data::dmLsys)
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(h) ||
        !data::PostWithErrorMessage(IssuedCmdDm().taVydaneFaktP))
        return;
    const std::vector<TIssuedKey> invoices = MarkedOrCurrent();
    // Without a working folder of its own the program uses the system's temporary folder, so Send
    // gets a path in either case.
    const QString work = data::CurrentWorkDir().isEmpty() ? QDir::tempPath() : data::CurrentWorkDir();
    // Called with one prepared message and its single attachment. Every result except Failed
    // counts as handed over, so true doesn't say that the message was really sent.
    const auto handOver = [](const TIssuedMail& mail, QString& errorText) {
        shell::TMailMessage message;
        message.Address = mail.Address;
        message.Body = mail.Body;
        message.Attachments = {mail.Attachment};
        QString text;
        const shell::TMailHandOver result = shell::HandMailToClient(message, text);
        errorText = text;
        return result != shell::TMailHandOver::Failed;
    };
    TIssuedSendResult result;
    try {
        TSIssuedMail mail(IssuedCmdDm());
        // The company object becomes a null pointer if it isn't a TBoFirma, and the general
        // database is null when none is set. The ledger and system modules are passed by reference
        // and rely on the tests at the top.
        result = mail.Send(invoices,
                           xml::XmlWriterSourcesOf(h, IssuedCmdDm().taVydaneFaktP, *ledger::dmL,
                                                   dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()),
                                                   *data::dmLsys, IssuedCmdDm().SharedDatabase(),
                                                   data::GeneralDatabasesSet() ? &data::GeneralLocalDb() : nullptr),
                           work, data::XmlSchemaFileName(), handOver);
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
        return;
    }
    // Both boxes can appear after one run, the errors first, since a batch may produce errors and
    // notices together.
    if (!result.Errors.isEmpty())
        MsgBoxError(kIssuedCmdCaption, result.Errors.join(u'\n'));
    if (!result.Notices.isEmpty())
        MsgBoxInfo(kIssuedCmdCaption, result.Notices.join(u'\n'));
}

void TfmSVydaneDokl::EndInvoice()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    TFTable& p = IssuedCmdDm().taVydaneFaktP;
    // The same conditions as for enabling the command, tested again because the handler can be
    // called while the command's state is out of date.
    if (!h.Active() || h.IsEmpty() || h.FieldByName(u"Ukonceno"_s)->AsBoolean() ||
        !TdmS::IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()))
        return;
    // The ending refuses itself while a table holds unsaved changes; the
    // invoice's own are stored first.
    if (!data::PostWithErrorMessage(p) || !data::PostWithErrorMessage(h))
        return;
    const TIssuedKey invoice{IssuedCmdHeaderText(h, u"DoklSRada"_s), IssuedCmdHeaderText(h, u"DoklSCislo"_s)};
    try {
        // Lives inside the try block, so the normal cursor is back before a handler opens its
        // error box.
        TWaitCursorScope wait;
        IssuedCmdDm().EndVydaneFakt();
    } catch (const dataset::EAbort&) {
        // The rules refused and said why.
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
    // Runs after success and after a refusal alike, but only when both tables are just browsing: a
    // record still being edited or inserted is not disturbed by the reading.
    if (h.State() == dataset::TDataSetState::dsBrowse && p.State() == dataset::TDataSetState::dsBrowse) {
        h.Refresh();
        IssuedCmdLocate(h, invoice);
        p.Refresh();
    }
    UpdateCommands();
}

// Opens the cash book and starts a new record there, filled from the invoice. The record is not
// posted, so the user completes and stores it or throws it away. Only the header is stored
// beforehand, as only header values are used.
void TfmSVydaneDokl::CreateCashReceipt()
{
    if (!IssuedCmdFirmaOpen() || !documents::dmC)
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(h))
        return;
    // The invoice's values are read before the cash book takes the focus.
    const std::vector<std::pair<QString, QVariant>> values = CashReceiptValues(
        [&h](const QString& field) {
            // A missing field and a null one both give an invalid value, which is later turned
            // into an empty field in the cash book.
            const TField* f = h.FindField(field);
            return f && !f->IsNull() ? f->Value() : QVariant();
        },
        ledger::dmL->IsDoubleEntry());
    // The second way of opening is tried only if the first fails, and the command ends without a
    // new record if neither succeeds.
    if (!documents::forms::ShowCPokladnaForm() && !documents::forms::OpenCFormByClassName(u"TfmCPokladna"_s, false))
        return;
    TFTable& cash = documents::dmC->taPokladna;
    dataset::GuardedCall([&] {
        if (!cash.Active())
            cash.Open();
        cash.Append();
        for (const auto& [name, value] : values) {
            // Fields the cash book doesn't have, or doesn't let be written, are skipped, so one
            // list of values serves both kinds of bookkeeping.
            TField* f = cash.FindField(name);
            if (!f || f->ReadOnly())
                continue;
            // An empty value is written too, by clearing the field; otherwise a default set when
            // the record was appended could stay and pass for the invoice's value.
            if (value.isValid())
                f->SetValue(value);
            else
                f->Clear();
        }
    });
}

// The user chooses first a series of received invoices and then an invoice in it, and its lines
// are copied to the current issued invoice. The target key is taken before the choices are
// offered.
void TfmSVydaneDokl::LoadReceivedInvoiceItems()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(IssuedCmdDm().taVydaneFaktP) ||
        !data::PostWithErrorMessage(h))
        return;
    const TIssuedKey invoice{IssuedCmdHeaderText(h, u"DoklSRada"_s), IssuedCmdHeaderText(h, u"DoklSCislo"_s)};
    try {
        QString rada;
        // The series goes out through the last argument. It starts empty and is tested afterwards,
        // so an unfinished choice is recognised by the empty text.
        IssuedCmdDm().SelectDoklRadaOfAgenda(u"Vyberte řadu dokladů"_s, u"PF"_s, rada);
        if (rada.isEmpty()) {
            MsgBoxInfo(kIssuedCmdCaption, u"Nebyla vybrána řada přijatých faktur.\r\nOperace byla přerušena"_s);
            return;
        }
        QString chosen;
        if (!IssuedCmdDm().SelectPrijataFaktura(u"Vyberte přijatou fakturu pro přenos položek"_s, rada, chosen) ||
            chosen.isEmpty()) {
            MsgBoxInfo(kIssuedCmdCaption, u"Nebyla vybrána přijatá faktura.\r\nOperace byla přerušena"_s);
            return;
        }
        TIssuedKey received;
        // The choice comes back as one document number, while the copying needs the series and the
        // number apart. If it can't be split, nothing is copied.
        if (!ledger::dmL->SplitDocumentNumber(chosen, received.Rada, received.Cislo))
            return;
        QString error;
        bool copied = false;
        {
            // The inner block ends the wait cursor before either result box is opened.
            TWaitCursorScope wait;
            copied = CopyReceivedInvoiceItems(IssuedCmdDm(), received, invoice, error);
        }
        if (!copied) {
            MsgBoxError(kIssuedCmdCaption, u"Položky nebyly přeneseny.\n%1"_s.arg(error));
            return;
        }
        MsgBoxInfo(kIssuedCmdCaption, u"Přenos položek byl proveden"_s);
    } catch (const dataset::EAbort&) {
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
    UpdateHeaderEditors();
    UpdateCommands();
}

// Offers the open orders of the firm in the invoice's header and loads the chosen one. An ended
// invoice is refused, and pending edits are stored before the choice.
void TfmSVydaneDokl::LoadOpenOrderItems()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    TFTable& p = IssuedCmdDm().taVydaneFaktP;
    if (!h.Active() || h.IsEmpty() || h.FieldByName(u"Ukonceno"_s)->AsBoolean() || !data::PostWithErrorMessage(p) ||
        !data::PostWithErrorMessage(h))
        return;
    try {
        QString chosen;
        if (!IssuedCmdDm().SelectOpenObjednavka(u"Vyberte nevyřízenou objednávku"_s, IssuedCmdHeaderText(h, u"Firma"_s),
                                                chosen) ||
            chosen.isEmpty())
            return;
        TWaitCursorScope wait;
        // No invoice key is passed along, so the current row must not move between the choice and
        // this call.
        LoadOrderItems(IssuedCmdDm(), chosen);
    } catch (const dataset::EAbort&) {
        // The rules refused and said why.
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
    // The lines are read again even after an error, in case some were already added, but not while
    // a line is still being edited.
    if (p.State() == dataset::TDataSetState::dsBrowse)
        p.Refresh();
    UpdateHeaderEditors();
    UpdateCommands();
}

// Copies the current line into a plain record and lets the rules create the item. Nothing is
// posted here, so values typed into the line but not yet stored are used as well.
void TfmSVydaneDokl::CreatePriceListItem()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    TFTable& p = IssuedCmdDm().taVydaneFaktP;
    if (!h.Active() || h.IsEmpty() || !p.Active() || p.IsEmpty())
        return;
    const auto line = [&p](const QString& field) { return p.FieldByName(field)->AsString(); };
    TPriceListLine item;
    item.Agenda = IssuedCmdHeaderText(h, u"Agenda"_s);
    item.Sklad = line(u"Sklad"_s);
    item.PolozkaSkladu = line(u"PolozkaSkladu"_s);
    item.CarovyKod = line(u"CarovyKod"_s);
    item.Text = line(u"Text"_s);
    item.TypPolozky = line(u"TypPolozky"_s);
    item.Jednotka = line(u"Jednotka"_s);
    item.JednCena = p.FieldByName(u"JednCena"_s)->AsFloat();
    item.SazbaDPH = p.FieldByName(u"SazbaDPH"_s)->AsFloat();
    item.Firma = IssuedCmdHeaderText(h, u"Firma"_s);
    item.FirmaNazev = IssuedCmdHeaderText(h, u"FirmaNazev"_s);
    QString message;
    bool created = false;
    try {
        created = CreatePriceListItemFromLine(IssuedCmdDm(), item, message);
    } catch (const dataset::EAbort&) {
        // The abort is silent, and leaving here keeps an empty message from being shown as an
        // error.
        return;
    } catch (const std::exception& e) {
        // The exception becomes the message and created stays false, so the box below reports it
        // as an error.
        message = u"Nepodařilo se zapsat do ceníku. Vytvořte skladovou položku ručně.\n%1"_s.arg(ErrorText(e));
    }
    if (created || message == kPriceListItemExists)
        MsgBoxInfo(kIssuedCmdCaption, message);
    else
        MsgBoxError(kIssuedCmdCaption, message);
}

// Stores the line, loads the serial numbers it already has, lets the user edit them and writes the
// list back. Cancelling or an unconfirmed result leaves the stored numbers as they were.
void TfmSVydaneDokl::EnterSerialNumbers()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    TFTable& p = IssuedCmdDm().taVydaneFaktP;
    if (!h.Active() || h.IsEmpty() || !p.Active() || p.IsEmpty())
        return;
    // The numbers point to the stored line.
    if (!data::PostWithErrorMessage(p))
        return;
    // Tested after the posting, on the values as stored. A line without a stock item or with a
    // quantity of zero or less, such as a returned piece with -1, gets no dialog.
    if (p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty() || p.FieldByName(u"Mnozstvi"_s)->AsFloat() <= 0)
        return;
    const TIssuedKey invoice{IssuedCmdHeaderText(h, u"DoklSRada"_s), IssuedCmdHeaderText(h, u"DoklSCislo"_s)};
    TdmS::TSSerialItem item;
    // Marks the movement as an issue from stock; the false in the line passed to the dialog says
    // the same and has to agree with it.
    item.Receipt = false;
    item.DokladS = IssuedCmdHeaderText(h, u"DokladS"_s);
    item.Agenda = IssuedCmdHeaderText(h, u"Agenda"_s);
    item.Datum = h.FieldByName(u"KdyVyhotUD"_s)->AsDate();
    item.Sklad = p.FieldByName(u"Sklad"_s)->AsString();
    item.PolozkaSkladu = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
    item.KlicPol = p.FieldByName(u"Klic"_s)->AsInteger();
    // Second factor for the number of pieces. When the field is missing or null, 1.0 is used, so
    // the quantity 3 enters the calculation as 3 times 1.0.
    const TField* zakl = p.FindField(u"ZaklJednVJedn"_s);
    const int count =
        SerialNumberCount(p.FieldByName(u"Mnozstvi"_s)->AsFloat(), zakl && !zakl->IsNull() ? zakl->AsFloat() : 1.0);
    try {
        std::vector<TSerialNumber> numbers;
        // Each number keeps the key of its stored record, so the edited list can still be related
        // to what is in the database.
        for (const TdmS::TSSerialEntry& entry : IssuedCmdDm().SklOperItemSerialNumbers(item))
            numbers.push_back({entry.VyrCislo, entry.Klic});
        const int result =
            EnterSerialNumbersDialog(u"Zadejte výrobní čísla"_s, count, numbers,
                                     {false, item.DokladS, item.Sklad, item.PolozkaSkladu, item.KlicPol});
        if (!SerialNumbersConfirmed(result, numbers))
            return;
        QString error;
        bool stored = false;
        {
            TWaitCursorScope wait;
            stored = StoreLineSerialNumbers(IssuedCmdDm(), invoice, item.KlicPol, numbers, error);
        }
        // A refusal without an exception brings its reason in error and is reported under the
        // list's own title.
        if (!stored)
            MsgBoxError(u"Seznam výrobních čísel"_s, u"Výrobní čísla nebyla uložena.\n%1"_s.arg(error));
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
}

// Describes the invoice as a source document and lets the shared command create the records, with
// a callback for the values it must ask for. Pending edits are stored first, so the records rest
// on the current lines.
void TfmSVydaneDokl::CreateIntrastatRecords()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(IssuedCmdDm().taVydaneFaktP) ||
        !data::PostWithErrorMessage(h))
        return;
    TIntrastatDocument document;
    document.Source = u"VF"_s;
    document.Arrival = false;
    document.Doklad = IssuedCmdHeaderText(h, u"DokladS"_s);
    document.Rada = IssuedCmdHeaderText(h, u"DoklSRada"_s);
    document.Cislo = IssuedCmdHeaderText(h, u"DoklSCislo"_s);
    document.Datum = h.FieldByName(u"KdyUskutUP"_s)->AsDate();
    // An issued invoice is always a dispatch: the dialog without the state
    // of consignment.
    const auto ask = [](bool, TIntrastatTransfer& transfer) {
        TIntrastatDefaults values;
        // Only the result 1 is a confirmation; with anything else the callback returns false and
        // the transfer stays untouched.
        if (SetupIntrastatDispatch(values) != 1)
            return false;
        // The dialog has no value for this one, so it is emptied and nothing left from before is
        // carried into the records.
        transfer.ZemeOdPrij.clear();
        transfer.ZemePuvodu = values.StatPuvodu;
        transfer.KrajOdPrij = values.Kraj;
        transfer.DodPodminky = values.DodaciPodm;
        transfer.DruhDopravy = values.DruhDopr;
        transfer.ZvlPohyb = values.ZvlPohyb;
        transfer.Transakce = values.Transakce;
        return true;
    };
    try {
        RunCreateIntrastatCommand(IssuedCmdDm().SharedDatabase(), document, ask);
    } catch (const dataset::EAbort&) {
    } catch (const std::exception& e) {
        MsgBoxError(u"Generování záznamů"_s, ErrorText(e));
    }
    // The records are created through the database and not through this table, so an open one has
    // to be read again. It is left alone while a record in it is being edited.
    if (IssuedCmdDm().taIntra.Active() && IssuedCmdDm().taIntra.State() == dataset::TDataSetState::dsBrowse)
        IssuedCmdDm().taIntra.Refresh();
}

// Searches for the records of the current invoice, opens their window and marks them there. When
// none are found, the window isn't opened.
void TfmSVydaneDokl::FindIntrastatRecords()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    const TSFormEntry* entry = FindModuleSForm(u"TfmIntrastat"_s);
    if (!entry || !h.Active() || h.IsEmpty())
        return;
    TIntrastatDocument document;
    document.Source = u"VF"_s;
    document.Doklad = IssuedCmdHeaderText(h, u"DokladS"_s);
    document.Datum = h.FieldByName(u"KdyUskutUP"_s)->AsDate();
    const std::vector<int> keys = RunFindIntrastatCommand(IssuedCmdDm().SharedDatabase(), document);
    if (keys.empty())
        return;
    entry->Show();
    // Selecting the first top-level node comes before the marking, so that the choice in the tree
    // is settled when the records are looked up. It is skipped if the window can't report its form
    // or the form is of another kind.
    if (auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(entry->Current ? entry->Current() : nullptr))
        if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
            form->twNavig()->setCurrentItem(root);
    TFTable& intra = IssuedCmdDm().taIntra;
    // The table is tested only after the window has been shown, since showing the window may be
    // what opens it.
    if (!intra.Active())
        return;
    intra.DisableControls();
    const auto enable = qScopeGuard([&intra] { intra.EnableControls(); });
    TMarkedRows& marks = intra.MarkedRows();
    // The found records replace earlier marks. The cursor isn't put back afterwards, so it rests
    // on the last record found, and keys the table doesn't show are skipped.
    marks.UnmarkAll();
    for (const int klic : keys)
        if (intra.Locate(u"Klic"_s, klic))
            marks.SetMarked(true);
}

// Imports into the table behind the form's active data source. The two data sets passed in are
// only compared with it to choose the options, so the caller's current page decides what is
// imported.
void RunDocumentCsvImport(shell::TfmAbsDb& form, dataset::TDataSet* headers, dataset::TDataSet* items)
{
    if (!form.pmEditor()->MayImport())
        return;
    dataset::TDataSource* source = form.GetActiveDataSource();
    // The import writes records and therefore accepts only a TFTable; the export below reads and
    // takes any data set.
    auto* table = source ? dynamic_cast<TFTable*>(source->DataSet()) : nullptr;
    if (!table || !table->Active())
        return;
    exchange::forms::TImportCsvOptions options;
    if (table == items) {
        // Offered for items only, where the import can be held to the current document or spread
        // over all of them. Headers have no master to choose.
        options.MasterVisible = true;
        options.MasterCaption = u"Všechny položky"_s;
        options.MasterHint =
            u"Zaškrtnutím umožníte importovat záznamy pouze k aktuálnímu dokladu, jinak proběhne "
            u"import do všech dokladů"_s;
    } else if (table == headers) {
        // Headers must bring their agenda in the file. If the table has no such field, the import
        // has no required fields.
        if (TField* agenda = table->FindField(u"Agenda"_s))
            options.RequiredFields.push_back(agenda);
    }
    // The shared command keeps the chosen file's folder as the main window's
    // import folder for the next import or export.
    exchange::forms::RunCsvImportCommand(&form, *table, options);
}

// Unlike the import, it needs just an open data set, and it works without a grid: then no test for
// shown columns is set in the options.
void RunDocumentCsvExport(shell::TfmAbsDb& form, dataset::TDataSet* items)
{
    if (!form.pmEditor()->MayExport())
        return;
    dataset::TDataSource* source = form.GetActiveDataSource();
    dataset::TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    exchange::forms::TExportCsvOptions options;
    // Lets the wizard tell the columns the user sees from the other fields. The grid is captured
    // as a plain pointer, so it has to exist as long as the options are in use.
    if (TFDBGrid* grid = form.FindGridOfDataSource(source))
        options.ShownInGrid = [grid](TField* field) { return GridHasColumnForField(field, grid); };
    options.ImportExportDir = exchange::forms::CsvImportExportDir();
    if (dataSet == items) {
        options.MasterVisible = true;
        options.MasterCaption = u"Všechny položky"_s;
    }
    exchange::forms::RunExportCSVWizard(*dataSet, options, &form);
}

// Renames the menu's general import and export commands by their object names. A menu without one
// of them is left as it is.
void SetCsvCommandCaptions(shell::TfmAbsDb& form)
{
    if (QAction* a = form.pmEditor()->findChild<QAction*>(u"miDataImport"_s))
        a->setText(u"&Import (CSV)"_s);
    if (QAction* a = form.pmEditor()->findChild<QAction*>(u"miDataExport"_s))
        a->setText(u"&Export (CSV)"_s);
}

// The tables are passed by address for comparison and may be closed. The editors and commands are
// updated even if the import was cancelled, which costs only a repeated reading of the state.
void TfmSVydaneDokl::DataImport()
{
    if (!dmS)
        return;
    RunDocumentCsvImport(*this, &IssuedCmdDm().taVydaneFaktH, &IssuedCmdDm().taVydaneFaktP);
    UpdateHeaderEditors();
    UpdateCommands();
}

void TfmSVydaneDokl::DataExport()
{
    if (dmS)
        RunDocumentCsvExport(*this, &IssuedCmdDm().taVydaneFaktP);
}

}  // namespace pelorn::invoicing::forms
