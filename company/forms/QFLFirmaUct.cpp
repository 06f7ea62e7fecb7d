#include "company/forms/QFLFirmaUct.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::company {

namespace {

// Passes while the user may change the company settings; otherwise the
// refusal is shown and the change aborted silently.
void RequireSettingsRight()
{
    if (const QString refusal = FirmaSettingsRefusal(); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        dataset::Abort();
    }
}

dataset::TDataSetNotifyEvent Guarded(const dataset::TDataSetNotifyEvent& previous)
{
    return [previous](dataset::TDataSet& ds) {
        RequireSettingsRight();
        if (previous)
            previous(ds);
    };
}

}  // namespace

TfmLFirmaUct::TfmLFirmaUct(QWidget* parent) : TfmFirmaAbsPage(parent)
{
    setObjectName(QStringLiteral("fmLFirmaUct"));
    FDBGridUcty = new TFDBGrid(PageArea());
    FDBGridUcty->setObjectName(QStringLiteral("FDBGridUcty"));
    btNovy = new QPushButton(QStringLiteral("&Nový účet"), PageArea());
    btNovy->setObjectName(QStringLiteral("btNovy"));
    btUlozit = new QPushButton(QStringLiteral("Uložit ú&čet"), PageArea());
    btUlozit->setObjectName(QStringLiteral("btUlozit"));
    btSmazat = new QPushButton(QStringLiteral("&Smazat účet"), PageArea());
    btSmazat->setObjectName(QStringLiteral("btSmazat"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btNovy);
    buttons->addWidget(btUlozit);
    buttons->addWidget(btSmazat);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(PageArea());
    layout->addWidget(FDBGridUcty, 1);
    layout->addLayout(buttons);
    connect(btNovy, &QPushButton::clicked, this, [this] { NewAccount(); });
    connect(btUlozit, &QPushButton::clicked, this, [this] { PostAccount(); });
    connect(btSmazat, &QPushButton::clicked, this, [this] { DeleteAccount(); });
    if (ledger::dmL)
        FDBGridUcty->SetDataSource(&ledger::dmL->dsFirmaUct);
    Hook();
}

TfmLFirmaUct::~TfmLFirmaUct() { Unhook(); }

void TfmLFirmaUct::Hook()
{
    if (!ledger::dmL || m_hooked)
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    m_beforeInsert = table.BeforeInsert;
    m_beforeEdit = table.BeforeEdit;
    m_beforePost = table.BeforePost;
    m_beforeDelete = table.BeforeDelete;
    table.BeforeInsert = Guarded(m_beforeInsert);
    table.BeforeEdit = Guarded(m_beforeEdit);
    table.BeforePost = Guarded(m_beforePost);
    table.BeforeDelete = Guarded(m_beforeDelete);
    m_hooked = true;
}

void TfmLFirmaUct::Unhook()
{
    if (!ledger::dmL || !m_hooked)
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    if (table.State() == dataset::TDataSetState::dsEdit || table.State() == dataset::TDataSetState::dsInsert)
        table.Cancel();
    table.BeforeInsert = m_beforeInsert;
    table.BeforeEdit = m_beforeEdit;
    table.BeforePost = m_beforePost;
    table.BeforeDelete = m_beforeDelete;
    m_hooked = false;
}

dataset::TDataSource* TfmLFirmaUct::PageDataSource() { return ledger::dmL ? &ledger::dmL->dsFirmaUct : nullptr; }

void TfmLFirmaUct::LoadPage()
{
    if (ledger::dmL && ledger::dmL->taFirmaUct.Active()) {
        dataset::TDataSet& table = ledger::dmL->taFirmaUct;
        if (table.State() == dataset::TDataSetState::dsEdit || table.State() == dataset::TDataSetState::dsInsert)
            table.Cancel();
        table.Refresh();
    }
}

bool TfmLFirmaUct::SavePage(QString& reason)
{
    reason.clear();
    return true;
}

void TfmLFirmaUct::SetEditable(bool editable)
{
    btNovy->setEnabled(editable);
    btUlozit->setEnabled(editable);
    btSmazat->setEnabled(editable);
}

void TfmLFirmaUct::NewAccount()
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active())
        return;
    try {
        ledger::dmL->taFirmaUct.Append();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
}

void TfmLFirmaUct::PostAccount()
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active())
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    if (table.State() != dataset::TDataSetState::dsEdit && table.State() != dataset::TDataSetState::dsInsert)
        return;
    try {
        table.Post();
    } catch (const dataset::EAbort&) {
        // The refusal was shown; the row stays in edit.
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
    }
}

void TfmLFirmaUct::DeleteAccount()
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active() || ledger::dmL->taFirmaUct.IsEmpty())
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    if (const QString refusal = FirmaSettingsRefusal(); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    const QString name = table.FieldByName(QStringLiteral("NazevUctu"))->Value().toString();
    if (MsgBoxQuestion(QString(), QStringLiteral("Smazat bankovní účet %1?").arg(name), MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return;
    try {
        table.Delete();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
    }
}

}  // namespace pelorn::company
