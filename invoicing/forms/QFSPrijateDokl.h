#pragma once

#include "documents/forms/QFCDocWindow.h"

#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSIntrastat.h"
#include "invoicing/data/QSInvoiceWindowHooks.h"

#include <QDate>
#include <QPointer>

#include <vector>

class QAction;
class QTabBar;

namespace pelorn {
class TFDBCheckBox;
}

namespace pelorn::invoicing::forms {

using documents::forms::TDocPage;

// The values the received-invoices window remembers for the whole run (all
// its instances share them), offered as defaults and kept in the user's
// settings per company.
struct TPrijateDoklLast {
    QDate Datum;
    QString Druh, Uhrada, Text, Stredisko, Vykon, Zakazka;
    bool Dovoz = false, CenySDPH = false;
    QString Sklad = QStringLiteral("00000");
};
TPrijateDoklLast& PrijateDoklLast();

// How a row of the received invoices' list is drawn: struck out when
// cancelled, red when a stock-linked invoice is not finished (except while
// a new invoice is being inserted).
struct TPrijateDoklRowStyle {
    bool StrikeOut = false, Red = false;
};
TPrijateDoklRowStyle PrijateDoklRowStyle(bool stornovano, bool ukonceno, const QString& typDokladu, bool inserting);

// The unit list of a price-list item: the rows (unit, "%6.3f" quantity)
// and the unit each row gives: the base unit with 1, then each alternative
// unit that has a name and a quantity above 0. Empty when the item has no
// alternative unit name at all.
struct TUnitChoice {
    QStringList Pairs, Units;
};
TUnitChoice PriceListUnits(const QString& base, const QString& unit1, double count1, const QString& unit2,
                           double count2);
// The price list of an item, each price for one document unit of Units
// base units: rows of a label and "%6.2f". A received item is offered all
// eight prices; an issued one the selling, the four dealer, the retail and
// the stock price.
QStringList PriceListPrices(const warehouse::TSCenikCeny& ceny, double units, std::vector<double>& values,
                            bool issued = false);
// The stock state of an item: six rows of a label and "%6.3f", first what
// can be issued (the state less the blocked quantity and the minimum).
QStringList StockStatePairs(double mnozstvi, double minMnozstvi, double objednano, double rezervace, double blokace);

// The hooks an invoice window installed over: the other invoice window's
// (or another installer's). A window's hooks are forgotten once it is gone,
// so that no question reaches a closed window, whichever closes first.
class TPreviousInvoiceHooks {
public:
    TPreviousInvoiceHooks& operator=(TInvoiceWindowHooks* hooks)
    {
        m_hooks = hooks;
        m_object = dynamic_cast<QObject*>(hooks);
        m_isObject = m_object != nullptr;
        return *this;
    }
    TInvoiceWindowHooks* Get() const { return m_isObject && !m_object ? nullptr : m_hooks; }
    TInvoiceWindowHooks* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    TInvoiceWindowHooks* m_hooks = nullptr;
    QPointer<QObject> m_object;
    bool m_isObject = false;
};

// The pick lists of a price-list item line of an invoice's items (its
// Sklad, PolozkaSkladu and ZaklJednVJedn) in the selection dialog: the
// chosen unit (empty when none), the chosen price (0 when none), the stock
// state shown.
QString ChoosePriceListUnitOf(TFTable& items);
double ChoosePriceListPriceOf(TFTable& items, bool issued = false);
void ShowItemStockStateOf(TFTable& items);
// A record of the query picked from the record-list dialog into the fields
// Targets of the header (put into edit state); the header's labels name the
// columns with UseHeaderLabels. False when nothing was picked.
bool SelectRecordIntoHeader(TFTable& header, const QString& caption, const db::SqlBuilder& query,
                            const QStringList& targets, bool useHeaderLabels);

// The received invoices ("Přijaté faktury"): the invoice headers by series
// with their items, an item's detail, the items of all invoices of the
// series and the invoice's posting. The data rules are the invoicing
// module's; the window shows its datasets, keeps the remembered values,
// locks the header while an item is edited, adapts to the company and
// offers the invoice's commands. While it is open it answers the invoice
// rules' questions about the received-invoices window (its series, its
// editors, the duplicate variable symbol, the posting page).
class TfmSPrijateDokl : public documents::forms::TfmCDocWindow, public TInvoiceWindowHooks {
    Q_OBJECT
public:
    explicit TfmSPrijateDokl(QWidget* parent = nullptr);
    ~TfmSPrijateDokl() override;

    QString AgendaCaption() override { return QStringLiteral("Přijaté faktury"); }
    QString GetIniSection() override;

    // --- state ----------------------------------------------------------------------------
    bool EditorsLocked() const { return m_editorsLocked; }
    QWidget* paDPH() const { return m_paDPH; }
    QWidget* paMena() const { return m_paMena; }
    QTabBar* TabSetDPHMena() const { return m_tabSet2; }
    QLabel* laUkonceno() const { return m_laUkonceno; }
    QLabel* laKorekce() const { return m_laKorekce; }
    // The header editor of a field (null when the window has none).
    TFDBEdit* HeaderEdit(const QString& field) const;
    TFDBEdit* ItemEdit(const QString& field) const;

    // The totals editable without items, read-only with them; the item's
    // price editors by the invoice's currency.
    void UpdateHeaderEditors();
    void UpdateItemDetailEditors();
    // 0: the VAT page, 1: the currency page.
    void ShowVatOrCurrencyPage(int page);
    void RefreshPostingPage() { RefreshPostingState(); }

    // The item's pick lists in the selection dialog: the chosen unit (empty
    // when none), the chosen price (0 when none), the stock state shown.
    QString ChoosePriceListUnit();
    double ChoosePriceListPrice();
    void ShowItemStockState();

    // --- commands -----------------------------------------------------------------------------
    void UpdateCommands() override;
    // "Korekce tabulky DPH": the stated VAT of each rate through the dialog.
    void CorrectVatTable();
    // "Otevřít závazky a pohledávky": the invoice's payable.
    void OpenPZ();
    // "Otevřít skladovou příjemku", "Otevřít objednávku": the linked document
    // in its window (offered once that window is part of the program).
    void OpenLinked(const QString& className, const QString& field);
    // "Přenést firmu do adresáře": a new address-book row from the supplier,
    // left in insert in the address book; "Přenést do ceníku": the item as
    // a new price-list item, refused when it is incomplete or exists.
    void TransferSupplier();
    void TransferItemToCenik();
    // "Ukončit doklad": the invoice's stock receipt through the ending of
    // invoices (the invoice's own changes stored first).
    void EndInvoice();
    // "Nalezení záznamů Intrastatu": the invoice's records marked in the
    // records window at its root; "Vytvoření záznamů Intrastatu": the
    // invoice's records replaced by those of its stock items.
    void FindIntrastat();
    void GenerateIntrastat();
    // The company keeps Intrastat: the two commands are shown.
    bool KeepsIntrastat() const;
    // "Vybrat uhrazené zálohy": a payment to the supplier chosen from the
    // list of payments and deducted on the invoice (paired with it).
    void SelectPaidAdvances();
    // "Zadání výrobních čísel": the serial numbers of the current stock
    // item, received on this invoice.
    void EnterSerialNumbers();
    // "Import faktury (XML)": the file chosen, then ImportXmlInvoicesFromFile.
    void ImportXmlInvoices();
    // The documents of the file offered, the chosen ones imported into the
    // selected series, each on its own; the failures listed.
    void ImportXmlInvoicesFromFile(const QString& fileName);

    // --- templates ------------------------------------------------------------------------------
    // The invoice with its items, or the item when the focus is on the items.
    QString GetRecordAsTemplate() override;
    // An invoice template needs a selected series; an item template adds
    // the item to the current invoice.
    void ApplyTemplateText(const QString& text) override;

    // --- the invoice rules' window hooks ---------------------------------------------------------
    // The received invoices answer here; the questions about the issued
    // window go on to the hooks installed before these (that window, when
    // it was opened first).
    bool WindowExists(bool received) override
    {
        return received || (m_previousHooks && m_previousHooks->WindowExists(false));
    }
    // The series cursor while the list is linked to a series of the
    // content; null at the root.
    dataset::TDataSet* SeriesTable(bool received) override;
    void FocusEditor(bool received, const QString& editorName) override;
    QString MemoEditorText(bool above) override
    {
        return m_previousHooks ? m_previousHooks->MemoEditorText(above) : QString();
    }
    void SetMemoEditorText(bool above, const QString& text) override
    {
        if (m_previousHooks)
            m_previousHooks->SetMemoEditorText(above, text);
    }
    bool ConfirmDuplicateVarSym(bool received) override;
    void RefreshAfterPost(bool received) override;
    // The text the duplicate check shows: a header line, a rule, one line
    // per invoice (designation; date; total; partner).
    struct TVarSymRow {
        QString DokladS;
        QDate Datum;
        double Celkem = 0;
        QString Firma;
    };
    static QString DuplicateVarSymText(const std::vector<TVarSymRow>& rows);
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
    // The registers whose row fills several fields: the own bank account,
    // a municipality, a price-list item.
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;
    void FormKeyDown(QKeyEvent* event) override;
    // A register value taken into the supplier's code that the address book
    // knows sends the focus past the address it brought to the cost centre;
    // one taken into an empty VAT date to the total in the invoice's
    // currency (each when it can take the focus).
    void AfterLookupAccepted(QWidget*& control, dataset::TField*& field) override;
    // The CSV wizards: the items with "Všechny položky", the headers'
    // import with their agenda.
    void DataImport() override;
    void DataExport() override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormActivate() override;
    bool HeaderLockedOn(TDocPage page) const override;
    QVariant DefaultValue(dataset::TField* field) override;
    void AdaptLayout() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetEditorsLocked(bool locked);
    void ApplyItemLock();
    bool LookupIn(const QString& field) const;
    // A record of the query picked into the header's fields Targets, the
    // columns labelled as the fields of Labels (when given).
    bool SelectRecordInto(const QString& caption, const db::SqlBuilder& query, const QStringList& targets,
                          const dataset::TDataSet* labels);

    QWidget* m_paDPH = nullptr;
    QWidget* m_paMena = nullptr;
    QTabBar* m_tabSet2 = nullptr;
    QLabel* m_laUkonceno = nullptr;
    QLabel* m_laKorekce = nullptr;
    TFDBCheckBox* m_fdbchkCenySD = nullptr;
    TFDBCheckBox* m_fdbSouhrny = nullptr;
    TFDBCheckBox* m_zpracovatDPH = nullptr;
    QList<QWidget*> m_itemCurrencyWidgets;
    bool m_editorsLocked = false;
    QAction* m_intrastatSeparator = nullptr;
    QAction* m_advancesSeparator = nullptr;
    TIntrastatDocument IntrastatDocument();
    // The invoice and its item stored before a command works on them;
    // false when one cannot be stored or there is no invoice.
    bool StoreBeforeCommand();
    // The same, also with no invoice in the list.
    bool StoreBeforeCommandOrEmpty();
    // The hooks installed before this window's, restored when it closes.
    TPreviousInvoiceHooks m_previousHooks;
    bool m_hooksInstalled = false;
    void RemoveHooks();
};

extern QPointer<TfmSPrijateDokl> fmSPrijateDokl;

}  // namespace pelorn::invoicing::forms
