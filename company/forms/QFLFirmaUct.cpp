#include "company/forms/QFLFirmaUct.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace pelorn::company {

namespace {

// Runs a change of the accounts; a refusal or failure is shown and the row
// stays as the ledger left it (a refused post stays in edit).
void Reported(const std::function<void()>& change)
{
    try {
        change();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    } catch (const dataset::EDatabaseError& e) {
        MsgBoxError(QString(), e.message());
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
    }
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
}

TfmLFirmaUct::~TfmLFirmaUct()
{
    if (!ledger::dmL)
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    if (table.State() == dataset::TDataSetState::dsEdit || table.State() == dataset::TDataSetState::dsInsert)
        table.Cancel();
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
    Reported([] { ledger::dmL->taFirmaUct.Append(); });
}

void TfmLFirmaUct::PostAccount()
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active())
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    if (table.State() != dataset::TDataSetState::dsEdit && table.State() != dataset::TDataSetState::dsInsert)
        return;
    Reported([&table] { table.Post(); });
}

void TfmLFirmaUct::DeleteAccount()
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active() || ledger::dmL->taFirmaUct.IsEmpty())
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    // Asked only of a user who may delete it.
    if (const QString refusal = FirmaSettingsRefusal(); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    const QString name = table.FieldByName(QStringLiteral("NazevUctu"))->Value().toString();
    if (MsgBoxQuestion(QString(), QStringLiteral("Smazat bankovní účet %1?").arg(name), MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return;
    Reported([&table] { table.Delete(); });
}

}  // namespace pelorn::company
