#pragma once

#include "documents/forms/QFCDocWindow.h"

#include "warehouse/data/DataModSSklad.h"

#include <QDate>
#include <QPointer>

#include <functional>

#include <vector>

class QGroupBox;

namespace pelorn {
class TFDBCheckBox;
}

namespace pelorn::warehouse::forms {

using documents::forms::TDocPage;

// The values the stock documents' window remembers for the whole run,
// offered as defaults and kept in the user's settings per company.
struct TSklOperLast {
    QDate Datum;
    QString Text, Stredisko, Vykon, Zakazka;
    QString Sklad = QStringLiteral("00000");
    QString SkladP;  // read and written back as it is
};
TSklOperLast& SklOperLast();

// How a row of the stock documents (or of their items) is drawn: struck out
// when cancelled, red while the document is work in progress (not while a
// new one is being inserted).
struct TSklOperRowStyle {
    bool StrikeOut = false, Red = false;
};
TSklOperRowStyle SklOperRowStyle(bool stornovano, bool rozpracovano, bool inserting);

// The prices of a price-list item for one document unit of Units base
// units: eight rows of a label and "%6.2f", the stock price first.
QStringList SklOperPriceList(const TSCenikCeny& ceny, double units, std::vector<double>& values);

// The entry of the serial numbers of an item: Count rows preloaded with the
// numbers recorded already; true when confirmed (or, with a new number, when
// the user keeps a count that does not match).
using TSerialNumbersDialog =
    std::function<bool(const QString& caption, int count, std::vector<TdmSSklad::TSSerialEntry>& entries)>;
// Replaces the dialog (the tests answer it); empty restores the window's own.
void SetSerialNumbersDialog(TSerialNumbersDialog dialog);

// The stock documents ("Skladové operace"): receipts, issues, transfers
// between warehouses and inventories by series, with their items, an item's
// detail and the items of all documents of the series. The rules are the
// warehouse module's; the window shows its datasets, keeps the remembered
// values, adapts its panels to the kind of document and offers the
// document's commands, pickers and templates.
class TfmSklOper : public documents::forms::TfmCDocWindow, private TSklOperWindowRequests {
    Q_OBJECT
public:
    explicit TfmSklOper(QWidget* parent = nullptr);
    ~TfmSklOper() override;

    QString AgendaCaption() override { return QStringLiteral("Skladové operace"); }
    QString GetIniSection() override;
    // The window's own colour (the button face on a screen of 256 colours).
    shell::TColor GetDefaultColorForm() const override;

    QWidget* paFirma() const { return m_paFirma; }
    QWidget* paSklad() const { return m_paSklad; }
    QWidget* paUctovanoA() const { return m_paUctovanoA; }
    QWidget* gbInventura() const { return m_gbInventura; }
    QWidget* gbPrevod() const { return m_gbPrevod; }
    TFDBEdit* HeaderEdit(const QString& field) const;
    TFDBEdit* ItemEdit(const QString& field) const;

    // The panels and editors by the current document: the firm or the
    // warehouse of a transfer, the inventory and transfer groups, the links.
    void UpdateDocumentPanels();
    // The posting state of method A: the header's Uctovano editable only
    // in a document without items; the rest read-only.
    void LockPostingFields();

    // --- commands -----------------------------------------------------------------------
    void UpdateCommands() override;
    // F7: from the items to the list, from any other page to the items.
    void SwitchListItems();
    // "Otevřít fakturu", "Otevřít objednávku": the linked document in its window.
    void OpenInvoice();
    void OpenOrder();
    // "Přenést firmu do adresáře": a new unsaved partner of the address book.
    void CopyFirmToAddressBook();
    // "Zadání výrobních čísel".
    void EnterSerialNumbers();
    // "Aktualizace pohybů podle faktur": the invoice windows closed, every
    // stock document linked to an invoice filled anew from it with the
    // progress in the status bar, the failures listed, then the notice.
    void UpdateMovementsByInvoices();
    // "Vytvoření záznamů Intrastatu" of the current receipt or issue, and
    // "Nalezení záznamů Intrastatu": its records marked in their window.
    void CreateIntrastatRecords();
    void FindIntrastatRecords();

    // --- pickers -----------------------------------------------------------------------------
    QString PickItemUnit();
    double PickItemPrice();
    void ShowItemStockState();
    bool OpenFieldLookup() override;
    // The header's invoice: from the issued invoices in a series of issues,
    // else from the received invoices, by their designation.
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;
    // The fields a lookup returns: the municipality's code and name into the
    // firm's postcode and town, the price list's warehouse and item number
    // into the item's (an invoice's designation comes with the register's
    // key field).
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;
    // A firm picked into the header's firm edit that the address book
    // knows sends the focus on to "Stornováno" (or, when that cannot take
    // it, to the cost centre) past the firm's address, which came with it.
    void AfterLookupAccepted(QWidget*& control, dataset::TField*& field) override;

    // --- CSV ---------------------------------------------------------------------------------
    // The import wizard into the active table (the items may go to the
    // current document only; a header's agenda must come from the file) and
    // the export wizard of the active table with the grid that shows it.
    void DataImport() override;
    void DataExport() override;

    // --- templates ---------------------------------------------------------------------------
    QString GetRecordAsTemplate() override;
    void ApplyTemplateText(const QString& text) override;
    bool SaveTemplate(const QString& name, const QString& text) override;
    QString GetTemplateDefaultName() override;

    // --- framework -----------------------------------------------------------------------------
    int GetTabImageIndex(int index) override;
    void FirmaChanged() override;
    void AdaptToFirma() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    void OnLoadPohledMetaData() override { LockPostingFields(); }
    bool EditFieldByCalculator(dataset::TField* field) override;
    shell::TfmAbsMdiData* OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                             bool create) override;
    void FormKeyDown(QKeyEvent* event) override;
    // A double click in the list shows the document's items (after the
    // framework's return of a looked-up value); one in the items, the list.
    void GridDoubleClicked() override;

    // The rules' requests while the window is open: the focus back on the
    // header's designation (a changed designation kept or refused) or its
    // date (the change of the date of a document with items withdrawn).
    void FocusDesignation() override;
    void FocusDate() override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    QVariant DefaultValue(dataset::TField* field) override;
    void AdaptLayout() override;

private:
    bool HeaderLookupIn(const QString& field) const;
    void OpenLinked(const QString& className, const QString& designation);

    QGroupBox* m_paFirma = nullptr;
    QGroupBox* m_paSklad = nullptr;
    QGroupBox* m_paUctovanoA = nullptr;
    QGroupBox* m_gbInventura = nullptr;
    QGroupBox* m_gbPrevod = nullptr;
    QList<QWidget*> m_transferItemWidgets;
    QLabel* m_laCleneni = nullptr;
    TSklOperWindowRequests* m_previousRequests = nullptr;  // not owned
    bool m_requestsInstalled = false;
};

extern QPointer<TfmSklOper> fmSklOper;

// The window's opener (true when it existed) and its registration in the
// module's windows and the main menu.
bool ShowSklOperForm();
void RegisterWarehouseFormsServices();
void UnregisterWarehouseFormsServices();

}  // namespace pelorn::warehouse::forms
