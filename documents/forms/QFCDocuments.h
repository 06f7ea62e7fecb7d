#pragma once

#include "documents/forms/QFCDocWindow.h"
#include "documents/forms/QFCHomebanking.h"
#include "platform/dataset/TDataSource.h"

#include <QPointer>

#include <memory>

class QGroupBox;
class QPushButton;
class QTabBar;

namespace pelorn::documents::forms {

// The cash book ("Pokladna", for a household "Hotovost"): cash documents and
// the items of summary documents, by cash series, with the cash balance in
// the status bar and the paired transfer into another cash series.
class TfmCPokladna : public TfmCDocWindow {
    Q_OBJECT
public:
    explicit TfmCPokladna(QWidget* parent = nullptr);
    QString AgendaCaption() override;
    // The question of a paired record in another cash series after a
    // cash document of a kind with a counter-kind was stored.
    void OfferPairedTransfer();
    // A new cash document in the series chosen from the list, filled from
    // the source document and left for the user to complete.
    void CreatePairedTransfer(const QString& varSym, const QString& parZnak, double castkaVlastni, double kurzMn,
                              double kurz, double castka, const QString& druh, const QString& text,
                              const QDate& kdyUcPripad, const QDate& kdyVystaveno);
    void BalanceToDate() override;
    void Renumber() override;
    // The household's panel ("ScrollBoxDU") and its currency part.
    QGroupBox* HouseholdPanel() const { return m_householdPanel; }
    QGroupBox* paMenaH() const { return m_paMenaH; }
    const QList<QWidget*>& CompanyPanels() const { return m_companyPanels; }
    // The document's and the item's VAT and currency pages.
    const TVatCurrencyPages& HeaderPages() const { return m_headerPages; }
    const TVatCurrencyPages& ItemPages() const { return m_itemPages; }
    // Where the focus goes after a register returned a value into the
    // editor Looked: a partner found skips to the VAT date (else the rate;
    // the household's partner to its amount), an empty VAT date to the
    // amount, a chosen kind to its name, a postcode to the country; nullptr
    // for the usual next control.
    QWidget* FocusAfterLookup(QWidget* looked);
    void FocusControlField(QWidget* control, dataset::TField* field) override;
    // The counter-kind of the current document's kind (empty: none, and
    // "&Převod do jiné pokladny" is disabled).
    QString CounterKind();
    void UpdateCommands() override;
    // A household's cash book has no items.
    bool ItemsOffered() const override;
    // The items' tab shows whether the document has items, the detail's a
    // fixed picture, the item's posting its posted state; the items of all
    // documents none.
    int GetTab2ImageIndex(int index) override;
    // A postcode or place looked up in the municipalities takes both.
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;

protected:
    void AdaptLayout() override;
    QVariant DefaultValue(dataset::TField* field) override;

private:
    static QWidget* FirstFocusable(std::initializer_list<QWidget*> controls);

    QList<QWidget*> m_companyPanels;
    TVatCurrencyPages m_headerPages, m_itemPages;
    TFDBEdit* m_fedFirma = nullptr;
    TFDBEdit* m_fedDruh = nullptr;
    TFDBEdit* m_fedNazevDruhu = nullptr;
    std::unique_ptr<dataset::TDataLink> m_kindNameLink;
    TFDBEdit* m_fedFirmaNazev = nullptr;
    TFDBEdit* m_fedFirmaJmeno = nullptr;
    TFDBEdit* m_fedFirmaUlice = nullptr;
    TFDBEdit* m_fedFirmaStat = nullptr;
    TFDBEdit* m_fedDatumDPH = nullptr;
    TFDBEdit* m_fedKurz = nullptr;
    TFDBEdit* m_fedCastkaVlastni = nullptr;
    TFDBEdit* m_fedFirmaDU = nullptr;
    TFDBEdit* m_fedCastkaVlastniDU = nullptr;
    QGroupBox* m_householdPanel = nullptr;
    QGroupBox* m_paMenaH = nullptr;
};

// The bank statements ("Bankovní výpisy"): statements and their items by
// series of the own bank accounts, with the account's balance.
class TfmCBanka : public TfmCDocWindow {
    Q_OBJECT
public:
    explicit TfmCBanka(QWidget* parent = nullptr);
    QString AgendaCaption() override { return QStringLiteral("Bankovní výpisy"); }
    void BalanceToDate() override;
    // The message panel's progress of a long run over the statement.
    QString BeginStatusProgress(int maxSteps, const QString& text);
    void EndStatusProgress(const QString& text);
    QVariant DefaultValue(dataset::TField* field) override;
    // The statement's page of its items.
    void ShowItemsTab() { ShowPage(TDocPage::Items); }

    // "&Homebanking": the statement files of the selected series.
    void ImportHB();
    // "I&mport poštovních poukázek": realised postal orders into the
    // current statement (on its items' page).
    void ImportPostalOrders();
    // "Přepočítat kurz a částky": the statement's items in a foreign
    // currency converted again at its rate; a refusal in a box.
    void RecalcRateAndAmounts();
    // "Zaktualizovat BÚ v adresáři": after a question naming the partner
    // and the account, the item's account into the partner's address-book
    // record; a refusal in a box.
    void UpdateAdresyAccount();
    // The folder of the last import of statements or postal orders.
    QString ImportDir() const { return m_importDir; }
    QPushButton* btImportHB() const { return m_btImportHB; }
    // The item detail's currency panel (true) or VAT panel (false).
    void ShowCurrencyPanel(bool showCurrency);
    QWidget* paDPH() const { return m_itemPages.Vat; }
    QWidget* paCiziMeny() const { return m_itemPages.Currency; }
    QWidget* paCiziMeny2() const { return m_paCiziMeny2; }
    QTabBar* TabSetDPHCizi() const { return m_itemPages.Tabs; }
    void UpdateCommands() override;
    void CloseIfNoAccess() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // On the item's variable symbol (its editor or grid column) the paid
    // document is searched for again; refused on read-only items; else the
    // framework's lookup.
    bool OpenFieldLookup() override;
    // Whether the current item is shown in aqua: an amount to be posted
    // ("P") without a kind, in double-entry books also without an account.
    bool ItemWantsPosting();
    // The statements, the items, the item's variable symbol or the
    // posting page: the first that can take the focus.
    QWidget* GetNavigatorTarget() override;
    // The record commands of the window (the main navigator's too) act on
    // the data of that same control: on the item's detail page the item.
    dataset::TDataSource* GetActiveDataSource() override;
    QGroupBox* bevCelkem() const { return m_bevCelkem; }

protected:
    void AdaptLayout() override;

private:
    // "&Homebanking" with right 200, the postal orders with right 270 and
    // not in a household's books.
    void UpdateImportCommands();
    // The imports' questions and messages, with the status-bar progress.
    TWindowHBImportUi ImportUi(const QString& dialogFilter = {});

    QPushButton* m_btImportHB = nullptr;
    QGroupBox* m_paCiziMeny2 = nullptr;
    QGroupBox* m_bevCelkem = nullptr;
    TFDBEdit* m_fedVarSym = nullptr;
    TVatCurrencyPages m_itemPages;
    QList<TFDBEdit*> m_itemSplit;
    QString m_importDir;
};

// The internal documents ("Interní doklady"); a household closes the window.
class TfmCIntDokl : public TfmCDocWindow {
    Q_OBJECT
public:
    explicit TfmCIntDokl(QWidget* parent = nullptr);
    QString AgendaCaption() override { return QStringLiteral("Interní doklady"); }
    void ShowItemsPage() { ShowPage(TDocPage::Items); }
    void ShowListPage() { ShowPage(TDocPage::List); }
    void Renumber() override;
    void FirmaChanged() override;
    QVariant DefaultValue(dataset::TField* field) override;
    // The document's and the line's VAT and currency pages.
    const TVatCurrencyPages& HeaderPages() const { return m_headerPages; }
    const TVatCurrencyPages& ItemPages() const { return m_itemPages; }
    // Where the focus goes after a register returned a value into the
    // editor Looked: a partner of the address book to the VAT date, a
    // chosen kind to its name; nullptr for the usual next control.
    QWidget* FocusAfterLookup(QWidget* looked);
    void AfterLookupAccepted(QWidget*& control, dataset::TField*& field) override;

protected:
    void AdaptLayout() override;

private:
    TVatCurrencyPages m_headerPages, m_itemPages;
    TFDBEdit* m_fedFirma = nullptr;
    TFDBEdit* m_fedDruh = nullptr;
    TFDBEdit* m_fedNazevDruhu = nullptr;
    TFDBEdit* m_fedDruhPolozka = nullptr;
    TFDBEdit* m_fedNazevDruhuPolozka = nullptr;
    TFDBEdit* m_fedDatumDPH = nullptr;
};

extern QPointer<TfmCPokladna> fmCPokladna;
extern QPointer<TfmCBanka> fmCBanka;
extern QPointer<TfmCIntDokl> fmCIntDokl;

}  // namespace pelorn::documents::forms
