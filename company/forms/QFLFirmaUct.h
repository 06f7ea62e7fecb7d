#pragma once

#include "company/forms/QFFirmaNastaveni.h"

#include "platform/dataset/DataSetTypes.h"

class QPushButton;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::company {

// "Bankovní účty": the company's own bank accounts (LFIRMAUC) as a page of
// the company settings. The grid edits the ledger's table directly; the
// ledger refuses every insert, edit, post and delete without the right to
// change the company settings (7010, 102), and the page shows the refusal.
// The ledger keeps at most one main account.
class TfmLFirmaUct : public TfmFirmaAbsPage {
    Q_OBJECT
public:
    explicit TfmLFirmaUct(QWidget* parent = nullptr);
    ~TfmLFirmaUct() override;

    QString PageCaption() const override { return QStringLiteral("Bankovní účty"); }
    void LoadPage() override;
    bool SavePage(QString& reason) override;
    bool SavesItself() const override { return true; }
    dataset::TDataSource* PageDataSource() override;
    void SetEditable(bool editable) override;

    // A new account row, the current row stored, the current row deleted
    // (after a question); each refused without the right (shown).
    void NewAccount();
    void PostAccount();
    void DeleteAccount();

    TFDBGrid* FDBGridUcty;
    QPushButton* btNovy;
    QPushButton* btUlozit;
    QPushButton* btSmazat;
};

}  // namespace pelorn::company
