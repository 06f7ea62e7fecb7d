#pragma once

#include "company/forms/QFFirmaNastaveni.h"

#include "platform/dataset/DataSetTypes.h"

#include <QStringList>

#include <memory>

class QComboBox;
class QPushButton;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::company {

// "Bankovní účty": the company's own bank accounts (LFIRMAUC) as a page of
// the company settings. The grid edits the ledger's table directly and shows
// the account's own columns (not the stamps and reserves of the table); the
// home-banking format is chosen from the formats the program reads
// (cbFormatHB, the ledger's value list of the field). The ledger refuses
// every insert, edit, post and delete without the right to change the
// company settings (7010, 102), and the page shows the refusal. The ledger
// keeps at most one main account.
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
    // The format chosen in cbFormatHB written into the current row (the row
    // put into edit); refused without the right (shown).
    void FormatChosen(int index);

    // The columns the grid shows, in their order.
    static const QStringList& AccountColumns();
    // The format codes cbFormatHB offers after its empty entry.
    QStringList OfferedFormats() const;

    TFDBGrid* FDBGridUcty;
    QComboBox* cbFormatHB;
    QPushButton* btNovy;
    QPushButton* btUlozit;
    QPushButton* btSmazat;

private:
    class TRowLink;
    void LayOutColumns();
    void FillFormats();
    void ShowFormatOfRow();

    std::unique_ptr<TRowLink> m_rowLink;
    bool m_editable = true;
    bool m_showing = false;
};

}  // namespace pelorn::company
