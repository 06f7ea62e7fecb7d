#pragma once

#include "documents/forms/QFCDocWindow.h"

#include <QPointer>

class QPushButton;

namespace pelorn::documents::forms {

// The payment orders ("Příkazy k úhradě"): orders and their items by series
// of agenda "PP", the items of all orders of a series, the partner's bank
// accounts for an item and the own account proposed for a new order.
class TfmCPrevPrik : public TfmCDocWindow {
    Q_OBJECT
public:
    explicit TfmCPrevPrik(QWidget* parent = nullptr);
    QString AgendaCaption() override { return QStringLiteral("Příkazy k úhradě"); }
    void CloseIfNoAccess() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    bool OpenFieldLookup() override;
    // The tab "&Seznam".
    void ShowOrderList() { ShowPage(TDocPage::List); }
    // The own account's name a new order proposes.
    QString ProposedAccountName() const { return m_nazevUctu; }
    // The partner's account chosen for the current item (Row: BaUcet,
    // KodBanky, SpecSym); refused with its message on read-only items.
    bool TakePartnerAccount(const QVariantList& row);
    QPushButton* btExportHB() const { return m_btExportHB; }
    // "&Homebanking": the current order, saved first, into the payment-order
    // file of the company's bank; true when a file was written.
    bool ExportHB();
    QString GetRecordAsTemplate() override;
    void ApplyTemplateText(const QString& text) override;
    QString GetTemplateDefaultName() override;
    // The record commands act on whichever of the grids the page shows.
    dataset::TDataSource* GetActiveDataSource() override;
    bool SaveTemplate(const QString& name, const QString& text) override;
    void UpdateCommands() override;
    int GetTabImageIndex(int index) override;
    // The CSV wizards: the items with the choice of all orders' items, the
    // orders with the fields an order needs.
    void DataExport() override;
    void DataImport() override;
    // The source of the grid the page shows: the orders on the list, the
    // items on the others.
    dataset::TDataSource* ShownDataSource();

protected:
    void AdaptLayout() override;
    QVariant DefaultValue(dataset::TField* field) override;
    void NavigatorChangeDone() override;

private:
    QString m_nazevUctu;
    QPushButton* m_btExportHB = nullptr;
    QString m_exportDir;
};

extern QPointer<TfmCPrevPrik> fmCPrevPrik;

}  // namespace pelorn::documents::forms
