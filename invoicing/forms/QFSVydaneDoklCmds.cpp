// The issued-invoices window's commands that work on the data: documents
// generated from other documents, the search for unsettled advances, the
// deduction of paid advances and the sending of invoices as XML by mail.
// The rules are the module's (QSIssuedCommands.h); here the window asks
// the user, shows the progress and keeps the marks.
#include "invoicing/forms/QFSVydaneDokl.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/DataModUtils.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "documents/data/DataModC.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/forms/QSkladPickers.h"
#include "invoicing/xml/QXmlWriterBase.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"
#include "shell/framework/QFAbsDbStatus.h"
#include "shell/framework/QFMsgList.h"
#include "shell/framework/QFRecordList.h"
#include "shell/framework/QMailClient.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kIssuedCmdCaption = u"Vydané faktury"_s;

QString IssuedCmdHeaderText(TFTable& h, const QString& field)
{
    return h.Active() && !h.IsEmpty() ? h.FieldByName(field)->AsString() : QString();
}

TdmS& IssuedCmdDm() { return *dmS; }

bool IssuedCmdFirmaOpen() { return dmS && ledger::dmL && ledger::dmL->IsFirmaOpen(); }

bool IssuedCmdLocate(TFTable& h, const TIssuedKey& key)
{
    return h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{key.Rada, key.Cislo}));
}

}  // namespace

void TfmSVydaneDokl::AddDataCommands()
{
    AddSeparator();
    connect(AddCommand(u"miVytvoritFakturuDleZal"_s, u"Vytvořit &fakturu podle zálohové faktury"_s, {}),
            &QAction::triggered, this, &TfmSVydaneDokl::GenerateDocuments);
    connect(AddCommand(u"miVytvoritDobropisDleFak"_s, u"Vytvořit &dobropis podle faktury"_s, {}),
            &QAction::triggered, this, &TfmSVydaneDokl::GenerateDocuments);
    connect(AddCommand(u"miOznacZFbezKF"_s, u"Ozn&ačit nevyúčtované zálohové faktury"_s, {}), &QAction::triggered,
            this, &TfmSVydaneDokl::MarkUnsettledAdvances);
    connect(AddCommand(u"miVybratZalohy"_s, u"Vybrat uhrazené zálohy"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::SelectPaidAdvances);
    connect(AddCommand(u"miOdeslatFakturuEmailem"_s, u"O&deslat fakturu (XML)"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::SendInvoicesByMail);
}

void TfmSVydaneDokl::UpdateDataCommands()
{
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    const QString typ = IssuedCmdHeaderText(h, u"TypDokladu"_s);
    const bool items = h.Active() && !h.IsEmpty() && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0;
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
}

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
    const TIssuedKey current = key();
    h.DisableControls();
    const auto enable = qScopeGuard([&h] { h.EnableControls(); });
    for (bool on = marks->First(); on; on = marks->Next())
        keys.push_back(key());
    IssuedCmdLocate(h, current);
    return keys;
}

void TfmSVydaneDokl::GenerateDocuments()
{
    if (!IssuedCmdFirmaOpen())
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(h) || !data::PostWithErrorMessage(IssuedCmdDm().taVydaneFaktP))
        return;
    TSIssuedDocs docs(IssuedCmdDm());
    const QString targetType = TSIssuedDocs::TargetType(IssuedCmdHeaderText(h, u"TypDokladu"_s));
    if (targetType.isEmpty())
        return;
    QStringList codes;
    const QStringList lines = docs.TargetSeriesLines(targetType, codes);
    int index = 0;
    QString target;
    if (shell::ShowMsgListOkCancel(u"Vyberte dokladovou řadu pro vytvářené doklady"_s, lines, index) ==
            shell::TfmMsgList::kResultOk &&
        index >= 0 && index < codes.size())
        target = codes.at(index);
    const std::vector<TIssuedKey> sources = MarkedOrCurrent();
    TIssuedProgress progress;
    const QString previous = StatusBar1()->LastPanelText();
    ProgressBar1()->setRange(0, static_cast<int>(sources.size()));
    ProgressBar1()->setValue(0);
    ProgressBar1()->show();
    const auto restore = qScopeGuard([this, previous] {
        ProgressBar1()->hide();
        StatusBar1()->SetLastPanelText(previous);
    });
    progress.Step = [this](int position, int count, const QString& text) {
        ProgressBar1()->setRange(0, count);
        ProgressBar1()->setValue(position);
        StatusBar1()->SetLastPanelText(text);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TIssuedGenerateResult result;
    try {
        // An empty target series is refused by the rules with their box.
        result = docs.Generate(sources, target, progress);
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Chyba při generování faktur: %1"_s.arg(ErrorText(e)));
        return;
    }
    if (result.Created.empty())
        return;
    // The series of the new documents is shown, they are marked and the
    // first of them is current.
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it)
        if (ledger::NodeRada(*it) == result.Created.front().Rada) {
            twNavig()->setCurrentItem(*it);
            break;
        }
    h.Refresh();
    TMarkedRows& marks = h.MarkedRows();
    marks.UnmarkAll();
    for (const TIssuedKey& key : result.Created)
        if (IssuedCmdLocate(h, key))
            marks.SetMarked(true);
    IssuedCmdLocate(h, result.Created.front());
    UpdateCommands();
}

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
    const TIssuedKey current{IssuedCmdHeaderText(h, u"DoklSRada"_s), IssuedCmdHeaderText(h, u"DoklSCislo"_s)};
    h.DisableControls();
    const auto enable = qScopeGuard([&h] { h.EnableControls(); });
    marks->UnmarkAll();
    for (const TIssuedKey& key : found)
        if (IssuedCmdLocate(h, key))
            marks->SetMarked(true);
    if (!current.Rada.isEmpty() || !current.Cislo.isEmpty())
        IssuedCmdLocate(h, current);
}

void TfmSVydaneDokl::SelectPaidAdvances()
{
    if (!IssuedCmdFirmaOpen() || !documents::dmC)
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(h) || !data::PostWithErrorMessage(IssuedCmdDm().taVydaneFaktP))
        return;
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    const QString account = ledger::dmL->FirmaString(u"UcetZalohyPrijate"_s);
    if (!TSIssuedAdvances::CheckAdvanceAccount(doubleEntry, account))
        return;
    const TIssuedKey invoice{IssuedCmdHeaderText(h, u"DoklSRada"_s), IssuedCmdHeaderText(h, u"DoklSCislo"_s)};
    const QString firma = IssuedCmdHeaderText(h, u"Firma"_s);
    TSIssuedAdvances advances(IssuedCmdDm());
    QVariantList values;
    std::vector<TAdvancePayment> payments;
    try {
        payments = advances.Payments(firma, doubleEntry, account);
        if (!shell::SelectFromRecordList(u"Úhrady"_s,
                                         RecordListQuery(IssuedCmdDm().SharedDatabase(),
                                                         advances.PaymentsQuery(firma, doubleEntry, account)),
                                         {}, false, values))
            return;
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
        return;
    }
    if (values.size() < 2)
        return;
    // The chosen row by its designation, agenda and key (its last columns).
    const QString doklad = values.front().toString();
    const QString agenda = values.at(values.size() - 2).toString();
    const int klic = values.back().toInt();
    const auto chosen = std::find_if(payments.begin(), payments.end(), [&](const TAdvancePayment& p) {
        return p.Doklad == doklad && p.Agenda == agenda && p.Klic == klic;
    });
    if (chosen == payments.end())
        return;
    // The lines go to the invoice's items: they are shown linked to it.
    if (!ShowPage(TDocPage::Items))
        return;
    QString error;
    const auto pair = [](const QString& a, const QString& d, int k, const QString& parZnak) {
        return documents::dmC->SetPairingMarkOfPayment(a, d, k, parZnak);
    };
    bool added = false;
    try {
        added = advances.AddDeduction(invoice, *chosen, pair, error);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    if (!added && !error.isEmpty())
        MsgBoxError(kIssuedCmdCaption, error);
    h.Refresh();
    IssuedCmdLocate(h, invoice);
    IssuedCmdDm().taVydaneFaktP.Refresh();
    UpdateHeaderEditors();
    UpdateCommands();
}

void TfmSVydaneDokl::SendInvoicesByMail()
{
    if (!IssuedCmdFirmaOpen() || !data::dmLsys)
        return;
    TFTable& h = IssuedCmdDm().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::PostWithErrorMessage(h) || !data::PostWithErrorMessage(IssuedCmdDm().taVydaneFaktP))
        return;
    const std::vector<TIssuedKey> invoices = MarkedOrCurrent();
    const QString work = data::CurrentWorkDir().isEmpty() ? QDir::tempPath() : data::CurrentWorkDir();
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
        result = mail.Send(invoices,
                           xml::XmlWriterSourcesOf(h, IssuedCmdDm().taVydaneFaktP, *ledger::dmL,
                                                   dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()), *data::dmLsys, IssuedCmdDm().SharedDatabase(), nullptr),
                           work, data::XmlSchemaFileName(), handOver);
    } catch (const std::exception& e) {
        MsgBoxError(kIssuedCmdCaption, u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
        return;
    }
    if (!result.Errors.isEmpty())
        MsgBoxError(kIssuedCmdCaption, result.Errors.join(u'\n'));
    if (!result.Notices.isEmpty())
        MsgBoxInfo(kIssuedCmdCaption, result.Notices.join(u'\n'));
}

}  // namespace pelorn::invoicing::forms
