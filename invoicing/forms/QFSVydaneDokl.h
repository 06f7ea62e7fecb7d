#pragma once

#include "invoicing/data/QSIssuedCommands.h"
#include "invoicing/forms/QFSPrijateDokl.h"

#include <QDate>
#include <QPointer>

#include <functional>
#include <vector>

class QPlainTextEdit;
class QTabBar;

namespace pelorn::invoicing::forms {

// The values the issued-invoices window remembers for the whole run (all
// its instances share them), offered as defaults and kept in the user's
// settings per company.
struct TVydaneDoklLast {
    QDate Datum;
    QString Druh, Uhrada, Text, Stredisko, Vykon, Zakazka, Doprava, Vystavil, Sklad;
    bool Vyvoz = false, CenySDPH = false;
};
TVydaneDoklLast& VydaneDoklLast();

// The text of the buyer's overdue debt: "Vybraná firma má dluh" and the sum
// with thousands separated and two decimals.
QString BuyerDebtText(double debt);
// The window's background on a screen of the depth: the system button face
// with 256 colours or fewer, else the designed colour.
TColor VydaneDoklDefaultColor(int screenDepth);

// The issued invoices ("Vystavené faktury"): invoices, credit notes,
// advance and proforma invoices and customs documents by series with their
// items, an item's detail, the texts above and below the items, the items
// of all documents of the series and the document's posting. The data
// rules are the invoicing module's; the window shows its datasets, keeps
// the remembered values, locks the header while an item is edited, adapts
// to the company and offers the invoice's commands. While it is open it
// answers the invoice rules' questions about the issued-invoices window
// (its series, its editors, its two texts, the duplicate variable symbol,
// the posting page).
class TfmSVydaneDokl : public documents::forms::TfmCDocWindow, public TInvoiceWindowHooks {
    Q_OBJECT
public:
    explicit TfmSVydaneDokl(QWidget* parent = nullptr);
    ~TfmSVydaneDokl() override;

    QString AgendaCaption() override { return QStringLiteral("Vydané faktury"); }
    QString GetIniSection() override;

    // --- state ----------------------------------------------------------------------------
    bool EditorsLocked() const { return m_editorsLocked; }
    QTabBar* TabSetOdberatelPrijemce() const { return m_tabSet2; }
    QWidget* paOdberatel() const { return m_paOdberatel; }
    QWidget* paPrijemce() const { return m_paPrijemce; }
    QTabBar* TabSetDPHMena() const { return m_vatPages.Tabs; }
    QWidget* paDPH() const;
    QWidget* paMena() const;
    QWidget* paPU() const { return m_paPU; }
    QLabel* laKorekce() const { return m_laKorekce; }
    QPlainTextEdit* meTextNad() const { return m_meTextNad; }
    QPlainTextEdit* meTextPod() const { return m_meTextPod; }
    TFDBEdit* HeaderEdit(const QString& field) const;
    TFDBEdit* ItemEdit(const QString& field) const;

    // The totals editable without items, read-only with them; the item's
    // price editors by the invoice's currency, its VAT date by the summary.
    void UpdateHeaderEditors();
    void UpdateItemDetailEditors();
    // 0: the VAT page, 1: the currency page.
    void ShowVatOrCurrencyPage(int page);
    // 0: the buyer, 1: the recipient.
    void ShowBuyerOrRecipient(int page);
    // The texts above and below the items read from the header.
    void LoadTexts();
    // The posting tab by the books and the right 260.
    void UpdatePostingTab() { UpdatePostingTabs(); }

    // --- commands -----------------------------------------------------------------------------
    void UpdateCommands() override;
    // F7: the items from any other page, the list from the items.
    void SwitchListItems();
    // "Korekce tabulky DPH".
    void CorrectVatTable();
    // "Platební kázeň firmy": the buyer's overdue debt in a box.
    void ShowBuyerDebt();
    // "Změnit pořadí položek".
    void ChangeItemsOrder();
    // "Zaokrouhlit částky": the rounding of the total through its dialog.
    void ChangeRounding();
    // "Přenést adresu odběratele (příjemce) do adresáře": a new address of
    // the address book, filled from the invoice's buyer (recipient) and left
    // for the user to complete and save; nothing without a name.
    void TransferAddress(bool buyer);
    void OpenPZ();
    void OpenLinked(const QString& className, const QString& field);
    // "Vytvořit &fakturu podle zálohové faktury" and "Vytvořit &dobropis
    // podle faktury": new documents of a chosen series from the marked
    // documents (the current one without marks), marked when made.
    void GenerateDocuments();
    // "Ozn&ačit nevyúčtované zálohové faktury".
    void MarkUnsettledAdvances();
    // "Vybrat uhrazené zálohy": a payment of the buyer deducted on the invoice.
    void SelectPaidAdvances();
    // "O&deslat fakturu (XML)": the marked invoices (the current one without
    // marks) zipped and handed to the mail program, one message per partner.
    void SendInvoicesByMail();
    // The designations of the marked headers in their order, the current
    // header when none is marked.
    std::vector<TIssuedKey> MarkedOrCurrent();
    // "Ukončit doklad": the stock issue note of the invoice made or
    // repriced and the invoice marked ended.
    void EndInvoice();
    // "Vytvořit příjmový doklad": a new cash receipt in the cash book filled
    // from the invoice, left open for the user to complete and save.
    void CreateCashReceipt();
    // "Načtení položek přijaté faktury": the lines of a chosen received
    // invoice copied after the invoice's items.
    void LoadReceivedInvoiceItems();
    // "Načtení položek z nevyřízených objednávek": the invoice filled from an
    // unfilled order of its buyer.
    void LoadOpenOrderItems();
    // "Vytvořit novou položku v ceníku": the current line as a new price-list item.
    void CreatePriceListItem();
    // "Zadání výrobních čísel": the serial numbers of the goods issued on
    // the current line.
    void EnterSerialNumbers();
    // "Vytvoření záznamů Intrastatu", "Nalezení záznamů Intrastatu".
    void CreateIntrastatRecords();
    void FindIntrastatRecords();

    // --- templates ------------------------------------------------------------------------------
    QString GetRecordAsTemplate() override;
    void ApplyTemplateText(const QString& text) override;
    QString GetTemplateDefaultName() override;

    // --- the invoice rules' window hooks ----------------------------------------------------------
    // The issued invoices answer here; the questions about the received
    // window go on to the hooks installed before these.
    bool WindowExists(bool received) override;
    dataset::TDataSet* SeriesTable(bool received) override;
    void FocusEditor(bool received, const QString& editorName) override;
    QString MemoEditorText(bool above) override;
    void SetMemoEditorText(bool above, const QString& text) override;
    bool ConfirmDuplicateVarSym(bool received) override;
    void RefreshAfterPost(bool received) override;
    using TfmCDocWindow::FocusEditor;

    // --- framework -----------------------------------------------------------------------------
    int GetTabImageIndex(int index) override;
    void FirmaChanged() override;
    void AdaptToFirma() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataStateChanged(dataset::TDataSource* source) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    // The header's state text ("Ukončený doklad" / "Rozpracovaný doklad"),
    // shown for the stock-linked types only.
    void UpdateStateLabel();
    shell::TfmAbsMdiData* OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                             bool create) override;
    bool OpenFieldLookup() override;
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;
    // Taking over an own bank account, a municipality, a price-list item or
    // an order fills all the invoice fields that belong together.
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;
    // The source of the page shown: the headers (also on the texts page),
    // the items, the posting; none on the item's detail.
    dataset::TDataSource* GetActiveDataSource() override;
    // The CSV wizards for the active table: the items with the option
    // "Všechny položky", the headers with their agenda listed for the import.
    void DataImport() override;
    void DataExport() override;
    // After a value taken from a register: from the buyer on to the centre,
    // from an empty VAT date on to the total.
    void GetNextFocusTarget(QWidget*& control, dataset::TField*& field) override;
    void FormKeyDown(QKeyEvent* event) override;
    // A register value taken into the buyer's code that the address book
    // knows sends the focus past the address it brought to the cost centre
    // (when it can take the focus); one taken into an empty VAT date to the
    // total.
    void AfterLookupAccepted(QWidget*& control, dataset::TField*& field) override;
    TColor GetDefaultColorForm() const override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormActivate() override;
    bool HeaderLockedOn(TDocPage page) const override;
    QVariant DefaultValue(dataset::TField* field) override;
    void AdaptLayout() override;
    void PageShown(TDocPage from, TDocPage to) override;

private:
    void SetEditorsLocked(bool locked);
    void ApplyItemLock();
    bool LookupIn(const QString& field) const;
    void MemoChanged(QPlainTextEdit* memo);
    void RemoveHooks();
    void AddDataCommands();
    void UpdateDataCommands();

    QTabBar* m_tabSet2 = nullptr;
    QWidget* m_paOdberatel = nullptr;
    QWidget* m_paPrijemce = nullptr;
    QGroupBox* m_firmFrame = nullptr;
    documents::forms::TVatCurrencyPages m_vatPages;
    QWidget* m_paPU = nullptr;
    QLabel* m_laUkonceno = nullptr;
    QLabel* m_laKorekce = nullptr;
    TFDBCheckBox* m_fdbchkCenySD = nullptr;
    TFDBCheckBox* m_fdbSouhrny = nullptr;
    TFDBCheckBox* m_zpracovatDPH = nullptr;
    QPlainTextEdit* m_meTextNad = nullptr;
    QPlainTextEdit* m_meTextPod = nullptr;
    QString m_loadedNad, m_loadedPod;
    QList<QWidget*> m_itemCurrencyWidgets;
    bool m_editorsLocked = false;
    bool m_textsReady = true;
    bool m_loadingTexts = false;
    TPreviousInvoiceHooks m_previousHooks;
    bool m_hooksInstalled = false;
};

// The entry of the serial numbers of an issued line: Count rows preloaded
// with the numbers the line has already; 1 when confirmed with Count
// numbers, 2 when confirmed with another count, 0 when left.
using TIssuedSerialDialog = std::function<int(const QString& caption, int count, std::vector<TSerialNumber>& numbers)>;
// Replaces the dialog (the tests answer it); empty restores the window's own.
void SetIssuedSerialNumbersDialog(TIssuedSerialDialog dialog);
// The serial numbers of an invoice line entered through the dialog the
// tests installed, else the selection dialog's serial numbers
// (SelectSerialNumbers) of Count rows with the recorded numbers first: 1
// when confirmed, 2 when closed otherwise. Both invoice windows use it.
struct TSerialLine;
int EnterSerialNumbersDialog(const QString& caption, int count, std::vector<TSerialNumber>& numbers,
                             const TSerialLine& line);

// The CSV wizards of a document window of the module for its active table:
// the items with the option "Všechny položky" (for the import with its
// hint), the headers' import with the field Agenda listed for the wizard.
void RunDocumentCsvImport(shell::TfmAbsDb& form, dataset::TDataSet* headers, dataset::TDataSet* items);
void RunDocumentCsvExport(shell::TfmAbsDb& form, dataset::TDataSet* items);
// The framework's CSV commands captioned "&Import (CSV)" and "&Export (CSV)".
void SetCsvCommandCaptions(shell::TfmAbsDb& form);

// Called after each document the generation made (its position from 1),
// with the window's events processed; the tests stop the run from it.
std::function<void(int)>& GenerationStepHook();

extern QPointer<TfmSVydaneDokl> fmSVydaneDokl;
bool ShowSVydaneDoklForm();

}  // namespace pelorn::invoicing::forms
