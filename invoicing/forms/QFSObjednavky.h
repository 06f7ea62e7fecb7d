#pragma once

#include "documents/forms/QFCDocWindow.h"

#include "invoicing/data/DataModS.h"

#include <QDate>
#include <QPointer>

class QPlainTextEdit;
class QTabBar;

namespace pelorn::invoicing::forms {

using documents::forms::TDocPage;

// The values the orders window remembers for the whole run (all its
// instances share them), offered as defaults; all but the payment method
// are kept in the user's settings per company.
struct TObjednavkyLast {
    QDate Datum;
    QString Text, Stredisko, Vykon, Zakazka, ZpusobUhrady;
    bool Dovoz = false;
    QString Sklad = QStringLiteral("00000");
};
TObjednavkyLast& ObjednavkyLast();

// The prices of a line's price-list item for one line unit of Units base
// units: eight rows of a label and "%6.2f", the selling price first.
QStringList ObjLinePrices(const warehouse::TSCenikCeny& ceny, double units, std::vector<double>& values);

// The text colour of a row of the order list: red while the order is being
// worked on (not while it is inserted), otherwise none (invalid colour).
QColor ObjRowTextColor(bool rozpracovano, bool inserting);

// The background of an order's or a line's row by its state: fulfilled
// silver, partly fulfilled light grey, otherwise none (invalid colour).
QColor ObjStavBackground(const QString& stav);

// "Vystavené a přijaté objednávky": the order headers by series with their
// lines, the lines of all orders of the series and the texts above and
// below the lines. The data rules are the module's; the window shows its
// datasets, keeps the remembered values and the texts, and offers the
// order commands and the XML exchange. While it is open it answers the
// order rules' questions about the window.
class TfmSObjednavky : public documents::forms::TfmCDocWindow, public warehouse::TObjWindowHooks {
    Q_OBJECT
public:
    explicit TfmSObjednavky(QWidget* parent = nullptr);
    ~TfmSObjednavky() override;

    QString AgendaCaption() override { return QStringLiteral("Objednávky"); }
    QString GetIniSection() override;

    QPlainTextEdit* meTextNad() const { return m_meTextNad; }
    QPlainTextEdit* meTextPod() const { return m_meTextPod; }
    QTabBar* TabSetAdresa() const { return m_tabSetAdresa; }
    QTabBar* TabSetDPHMena() const { return m_tabSet2; }
    TFDBEdit* HeaderEdit(const QString& field) const;
    // The document type of the series selected in the tree; empty at the root.
    QString SelectedSeriesType() const;

    // --- texts above and below the lines ------------------------------------------------
    void LoadOrderTexts();
    void StoreOrderTexts();
    void SetDefaultOrderTexts();

    // --- pickers --------------------------------------------------------------------------
    QString ChooseLineUnit();
    double ChooseLinePrice();
    void ShowLineStockInfo();

    // --- commands -------------------------------------------------------------------------
    void UpdateCommands() override;
    void RecalcOrderStates();
    void ShowMissingStockItems();
    void ShowInvoicesOfOrderLines();
    void OpenIssuedInvoiceOfOrder(const QString& designation);
    void OpenOrderInvoice();
    void TransferFirmToAddressBook();
    void SendOrdersAsXml();
    void ImportOrdersFromXml();
    // The import of a chosen file (the file dialog's part left out).
    void ImportOrdersFromFile(const QString& fileName);

    // --- templates --------------------------------------------------------------------------
    QString GetRecordAsTemplate() override;
    void ApplyTemplateText(const QString& text) override;
    QString GetTemplateDefaultName() override;

    // --- the order rules' window hooks -------------------------------------------------------
    dataset::TDataSet* SeriesTable() override;
    void ResetTexts() override;
    void StoreTexts(dataset::TDataSet& header) override;
    bool ActiveControlIsEdit() override;
    void FocusEditor(const QString& fieldName) override;
    using TfmCDocWindow::FocusEditor;

    // --- framework ------------------------------------------------------------------------------
    int GetTabImageIndex(int index) override;
    void FirmaChanged() override;
    void AdaptToFirma() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataStateChanged(dataset::TDataSource* source) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    shell::TfmAbsMdiData* OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                             bool create) override;
    bool OpenFieldLookup() override;
    // The VAT calculator on the header's VAT fields opens on the order's
    // date (an order has no VAT date of its own).
    bool EditFieldByCalculator(dataset::TField* field) override;
    // A municipality gives the post code and the place, a price-list item
    // its warehouse too.
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;
    // The CSV wizards: the lines with "Všechny položky", the headers' import
    // with their agenda.
    void DataImport() override;
    void DataExport() override;
    void FormKeyDown(QKeyEvent* event) override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormActivate() override;
    QVariant DefaultValue(dataset::TField* field) override;
    void AdaptLayout() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowAddressPage(int page);
    void ShowVatOrCurrencyPage(int page);
    bool LookupIn(const QString& field) const;
    bool RefineAddress(const QString& firma, const QStringList& targets);
    void MemoEdited(QPlainTextEdit* memo);
    void RemoveHooks();

    QPlainTextEdit* m_meTextNad = nullptr;
    QPlainTextEdit* m_meTextPod = nullptr;
    QString m_loadedNad, m_loadedPod;
    QTabBar* m_tabSetAdresa = nullptr;
    QTabBar* m_tabSet2 = nullptr;
    QWidget* m_paFirma = nullptr;
    QWidget* m_paPrijemce = nullptr;
    QWidget* m_paDPH = nullptr;
    QWidget* m_paMena = nullptr;
    bool m_textsLoadAllowed = true;
    bool m_followMemos = false;
    // While an import or a template writes the texts itself.
    bool m_holdStore = false;
    warehouse::TObjWindowHooks* m_previousHooks = nullptr;
    bool m_hooksInstalled = false;
};

extern QPointer<TfmSObjednavky> fmSObjednavky;

bool ShowSObjednavkyForm();
// Registers the window with the module's openers and the main menu.
void RegisterObjednavkyForm();
void UnregisterObjednavkyForm();

}  // namespace pelorn::invoicing::forms
