#pragma once

#include "documents/data/QCSettlements.h"
#include "documents/forms/QFCDocWindow.h"
#include "framework/QFAbsDbNvg.h"

#include <QDate>
#include <QPointer>

#include <map>
#include <memory>

class QAction;
class QGroupBox;
class QKeySequence;
class QScrollArea;

namespace pelorn {
class TFDBEdit;
class TMarkedRows;
}  // namespace pelorn
namespace pelorn::ledger {
class TfmZauctovani;
}

namespace pelorn::documents::forms {

// The settlements' questions answered by the program's dialogs: the series
// list, the value dialogs, the record lists and the protocol viewer.
class TSettlementDialogs : public TSettlementUi {
public:
    explicit TSettlementDialogs(shell::TfmAbs& form) : m_form(form) {}
    bool SelectSeries(const QString& caption, const QString& agenda, QString& rada) override;
    void AskDate(const QString& title, const QString& prompt, QDate& value) override;
    bool AskDatePair(const QString& title, const QString& prompt1, const QString& prompt2, QDate& from,
                     QDate& to) override;
    void AskInt(const QString& title, const QString& prompt, int& value) override;
    bool SelectRecord(const QString& title, const TSettlementQuery& query, QVariantList& row) override;
    void ShowProtocol(const QString& title, const QString& text) override;
    void SetCaption(const QString& caption) override;
    void ShowStatus(const QString& text) override;

private:
    shell::TfmAbs& m_form;
};

// The receivables and payables ("Pohledávky a závazky", for a household
// "Plánované příjmy a výdaje"): the company's own records and those of its
// received and issued invoices by series, their payments and related
// records, the posting page and the settlements.
class TfmCPZ : public shell::TfmAbsDbNvg {
    Q_OBJECT
public:
    explicit TfmCPZ(QWidget* parent = nullptr);
    ~TfmCPZ() override;

    void InitAccessEntity() override;
    void CloseIfNoAccess() override;
    void FirmaChanged() override;
    void AdaptToFirma() override;
    QString GetReportGroup() override { return QStringLiteral("PohledavkyZavazky"); }
    QString GetPostingAgendaTable() override { return QStringLiteral("ZauctPZ.DB"); }
    void RefreshNavigatorFor(TFTable* table) override;
    void NavigatorAction() override;
    QWidget* GetNavigatorTarget() override;
    void TabSet1Change(int newTab, bool& allowChange) override;
    int GetTabImageIndex(int index) override;
    void RefreshPostingState() override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataStateChanged(dataset::TDataSource* source) override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    bool GetDefaultUseRootColors() const override { return false; }
    shell::TColor GetDefaultColorForm() const override { return DocumentWindowColor(); }
    // Under the bottom-right corner of the company detail's last group.
    bool GetFunctionPanelPos(QPoint& pos) override;
    // The VAT calculator on the VAT bases and VAT; refused on locked editors.
    bool EditFieldByCalculator(dataset::TField* field) override;
    // The partner's accounts on BaUcet of a payable (or of a credit-note
    // receivable), the partner's other records on SouvisejiciDoklad, else
    // the framework's lookup.
    bool OpenFieldLookup() override;
    // The registers of the record's coded fields (F12): the designation's
    // series, the kind, VAT type, currency, partner, accounts, centre,
    // activity, job and the company's own bank account.
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;
    // A new record from a template text: every field that can be changed
    // takes the template's value, except the designation, the dates, the
    // symbols, what was paid, the posted state and the cancellation.
    void ApplyTemplateText(const QString& text) override;
    void FocusControlField(QWidget* control, dataset::TField* field) override;
    // From a grid column the detail is entered at the record's designation;
    // without a column at the first control.
    QWidget* FindControlByTag(dataset::TField* field) override;
    // The company's own bank account looked up on BaUcet takes its bank
    // code and specific symbol as well.
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The default the grid and the editors offer for a field: KdyVystaveno
    // the date of issue last given in the window as the company's periods
    // allow it (TdmC::ProposedDocumentDate), any other field the data
    // module's (TdmC::GetPZDefaultValue).
    QVariant DefaultValue(dataset::TField* field);
    // Puts the default into the field (the record into edit when browsed).
    void FillDefault(dataset::TField* field);

    // --- layout --------------------------------------------------------------------------
    // The posting tab only for a double-entry company and right 260.
    void UpdatePostingTab();
    bool PostingTabShown() const;
    QScrollArea* ScrollBox1() const { return m_scrollBox1; }
    QScrollArea* ScrollBoxDU() const { return m_scrollBoxDU; }
    // The household's currency panel.
    QGroupBox* paMena2() const { return m_paMena2; }
    // The VAT and currency pages of the company detail with their tab set.
    const TVatCurrencyPages& VatCurrencyPages() const { return m_vatPages; }
    QAction* Command(const QString& name) const;
    void UpdateCommands();
    // The grid's colours of a row: silver for a settled or cancelled one,
    // light grey for one bound to an invoice; struck out when cancelled.
    void RowColours(bool& silver, bool& lightGrey, bool& strikeOut);

    // --- commands --------------------------------------------------------------------------
    // The lookups of a field; false when the field has none of its own.
    bool LookupField(dataset::TField* field);
    // The partner's bank accounts and the partner's other records.
    TSettlementQuery PartnerAccountsQuery() const;
    TSettlementQuery PartnerRecordsQuery() const;
    // Where the focus goes after a register returned a value into Looked;
    // nullptr for the usual next control.
    QWidget* FocusAfterLookup(QWidget* looked);
    // An editor of the company (Household false) or household detail.
    TFDBEdit* Editor(const QString& field, bool household = false) const;

    // "Op&akování záznamu": copies of the record for the dates asked, with
    // a progress that Esc stops after the current copy.
    void CreateRecurringCopies();
    bool CreatingCopies() const { return m_creatingCopies; }
    // Ctrl+F8: the issued invoices of the marked records get marked.
    void MarkIssuedInvoices();

    void ShowPayments();
    void ShowRelatedRecords();
    void OpenInvoice();
    void SettleAdvanceWithoutVat();
    void SettleAdvanceWithVat();
    void SettlePaymentDifferences();
    void SettleExchangeDifferences();
    void SettleMutualOffset();
    void CreatePaymentOrder();
    void SetPostingMode(const QString& mode);
    void OpenPosting();
    // The queries of the two lists.
    TSettlementQuery PaymentsQuery() const;
    TSettlementQuery RelatedQuery() const;
    // The index of the selected node over the whole tree (root 0).
    int SelectedNodeIndex() const;
    void SelectNodeIndex(int index);
    TMarkedRows& Marks();

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    QAction* AddCommand(const QString& name, const QString& caption, const QString& hint, const QKeySequence& key);
    void NavigatorChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    std::vector<TPZKey> MarkedKeys();
    TPZKey CurrentKey() const;
    void RunSettlement(const std::function<void(TPZSettlements&)>& run);
    // The Enter jumps and the texts register of the detail's editors.
    void SetEditingAids();
    // The painted row's colours: the current record, or the row read from
    // the view without moving the table.
    void RowColoursOfRow(TFDBGrid* grid, int row, bool& silver, bool& lightGrey, bool& strikeOut);

    QScrollArea* m_scrollBox1 = nullptr;
    QScrollArea* m_scrollBoxDU = nullptr;
    QWidget* m_paZauctovani = nullptr;
    QWidget* m_paPU = nullptr;
    QGroupBox* m_paMena2 = nullptr;
    // The detail's height read from the settings, until the window applied it.
    int m_storedBoxHeight = -1;
    TVatCurrencyPages m_vatPages;
    QPointer<ledger::TfmZauctovani> m_postingPage;
    std::map<QString, QAction*> m_commands;
    std::unique_ptr<TSettlementDialogs> m_dialogs;
    QDate m_rememberedIssueDate;
    bool m_creatingCopies = false;
    bool m_copiesInterrupted = false;
};

extern QPointer<TfmCPZ> fmCPZ;

}  // namespace pelorn::documents::forms
