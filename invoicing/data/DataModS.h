#pragma once

#include "data/QAccessEntities.h"
#include "invoicing/data/QSInvoiceAmounts.h"
#include "invoicing/data/QSInvoicePosting.h"
#include "warehouse/data/DataModSSklad.h"

#include "platform/dataset/TMemTable.h"

#include <QVariantList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pelorn::admin {
class TUdrzbaItem;
}
namespace pelorn::db {
class Statement;
}
namespace pelorn::data {
class TNotifyEvents;
}

namespace pelorn::invoicing {

class TVatTypeKinds;

// The access entities of the invoice agendas: a header and its items.
inline constexpr int kEntityPrijateFaktury = data::EntityPrijateFaktury;
inline constexpr int kEntityVydaneFaktury = data::EntityVystaveneFaktury;

// The invoicing and warehouse data module of the open company: the issued
// and received invoices (SVFH, SVFP, SPFH, SPFP) over the warehouse half
// (price list, warehouses, stock documents, orders and the module's
// services), on the company's shared database.
//
// The invoice datasets carry these rules of the module's fields:
//  - a new issue date of an issued invoice sets the due date (the partner's
//    due period, or the company's when there is no partner or it is not in
//    the address book), the date of the taxable supply, and, after the
//    question "Chcete automaticky nastavit datum DPH podle data
//    uskutečnění?", the VAT date; nothing while the grid duplicates the
//    previous record's value (Tag 100) or no company is open;
//  - a new issue date of a received invoice sets the date of the taxable
//    supply;
//  - a new item type of an invoice item sets its kind from the warehouse
//    parameters (SklParInvoiceItemDruh).
class TdmS : public warehouse::TdmSSklad {
public:
    explicit TdmS(ledger::TdmL& ledger);
    ~TdmS() override;

    QString ClassName() const override { return QStringLiteral("TdmS"); }
    QString DatabaseNameS() const override { return QStringLiteral("PelornSS"); }
    QString DatabaseNameL() const override { return QStringLiteral("PelornSL"); }

    void CloseWarehouseTables() override;
    // Leaves taVydaneFaktH ("VF") or taPrijateFaktH ("PF") on the found header.
    bool LocateFakturaByDoklad(const QString& agenda, const QString& designation, QString& rada,
                               QString& cislo) override;
    // Stock documents and orders, then issued and received invoices: each
    // detail table joined to its header on DoklSRada and DoklSCislo.
    void WriteCheckRules(TExIniFile& iniFile) override;
    // Price list, movements, stock-document items, received-invoice
    // headers and items, issued-invoice headers and items.
    void GetAccountFields(std::vector<dataset::TField*>& fields) override;
    // The value list of a coded field of the module, chosen by the field's
    // name; ItemIndex the line of its current value. False for a field
    // that has no list.
    bool FillFieldCodeList(dataset::TField* field, QStringList& items, int& itemIndex) override;

    // The query of the invoices that the batch posting of documents without
    // items posts: not proforma or advance, posted automatically, not
    // already posted ("M", "R"), without items; its 29 columns in the
    // posting's order.
    db::SqlBuilder SelectVydaneFaktForBatchPosting();
    db::SqlBuilder SelectPrijateFaktForBatchPosting();

    TFTable taVydaneFaktH, taVydaneFaktP, taPrijateFaktH, taPrijateFaktP;
    dataset::TDataSource dsVydaneFaktH, dsVydaneFaktP, dsPrijateFaktH, dsPrijateFaktP;
    // Every item of all received and of all issued invoices, read-only
    // (Tag 1), with the calculated amounts of the item tables; opened by
    // the code that reads them.
    TFTable taPFAllP, taVFAllP;
    dataset::TDataSource dsPFAllP, dsVFAllP;

    // The registers (the warehouse half), then the key generators of the
    // tables keyed by Klic brought up to their stored rows.
    void OpenTables() override;
    // Each existing generator of the module's tables keyed by Klic is set
    // at least to MAX(Klic) + 1 of its table: a company restored or filled
    // from outside would otherwise hand out keys already stored. (A missing
    // generator is made from its table when first used.)
    void SyncKeyGenerators();
    // The lines of every order, read-only, with the order's price flags
    // looked up in taObjH for their amounts.
    TFTable taObAllP;
    dataset::TDataSource dsObAllP;
    // The Intrastat records (QSIntrastat.h) and the Intrastat goods codes.
    TFTable taIntra, taKodyKN;
    dataset::TDataSource dsIntra, dsKodyKN;
    // Forwards the Intrastat records' changes, scrolls, inserts and deletes
    // to the windows subscribed to them (the records window).
    data::TNotifyEvents* IntraNotify() const { return m_intraNotify.get(); }
    // The e-shop's registers: its producers and its departments. A new row
    // takes the next key of its table's generator; a new department is a
    // top-level one (RodicID -1).
    TFTable taEVyrobci, taEOddeleni;
    dataset::TDataSource dsEVyrobci, dsEOddeleni;

    // --- the e-shop's received data (DataModSEShop.cpp) --------------------------------
    // The shop's customers (caOdberatel: the firm, else title, first and
    // last name), the shop's orders (the rows with ItemID 0 by shop, date
    // received and number; caOdberatel and caOdberatelMesto from the
    // customer, LoStav the name of State_ID in tmOrderStates) and the items
    // of the current order (caSklad and caPolozkaSkladu from IDES). Only
    // the order's State_ID is changed through them, and only with the
    // right to change every order; deleting an order removes its items too.
    TFTable taCustomers, qeOrderHeader, qeOrderDetail;
    dataset::TDataSource dsCustomers, dsOrderHeader, dsOrderDetail;
    // The shop's catalogue as the last send wrote it (read-only here),
    // open while the shop's data are.
    TFTable taStore;
    // The six states of a shop order: StateID and Stav.
    dataset::TMemTable tmOrderStates;
    dataset::TDataSource dsOrderStates;
    // Opens (closes) the shop's data with its catalogue; the state list is
    // filled when empty.
    void OpenShopData();
    void CloseShopData();

    // --- header cascades and offered values (DataModSCascades.cpp) -------------------
    // The value offered for one field of the current received (issued)
    // header from its other fields, the registers and the company; false
    // when there is none (no company, no VAT date, a failed conversion,
    // shown in a warning box). Writes nothing.
    bool PrijateFaktHDefaultValue(const QString& fieldName, QVariant& value);
    bool VydaneFaktHDefaultValue(const QString& fieldName, QVariant& value);
    // The text entry of the module's fields: a date completed against
    // today (blank Null), a code in upper case, an amount with a decimal
    // comma rounded to hundredths (blank Null).
    static void DatumSetText(dataset::TField& field, const QString& text);
    static void UpCaseText(dataset::TField& field, const QString& text);
    static void FloatSetText(dataset::TField& field, const QString& text);
    // The next change of the header's order is not acted on (set while a
    // header is filled from an order); cleared after the question is answered.
    bool SkipPrijateObjednavkaChange = false, SkipVydaneObjednavkaChange = false;

    // --- stock reservations and serial numbers of an invoice -------------------------
    // The reservation rows of the issued invoice (agenda "VF") removed with
    // their effect on the price list, all or none, in the caller's unit of
    // work; false with ErrorText when a row or its counter cannot go.
    // Warning stays for a price list that could not follow and is empty
    // while the deletion is all or nothing.
    bool DeleteVydaneFaktReservations(const QString& rada, const QString& cislo, QString& warning, QString& errorText);
    // The reservation rows of the issued invoice moved to a new designation,
    // or given a new date (bound, in the caller's unit).
    bool RenameVydaneFaktReservations(const QString& oldRada, const QString& oldCislo, const QString& newRada,
                                      const QString& newCislo, QString& errorText);
    bool RedateVydaneFaktReservations(const QString& rada, const QString& cislo, const QDate& datum,
                                      QString& errorText);

    // --- item amounts ---------------------------------------------------------------
    // The completion of the current item before it is stored: item type,
    // own-currency price from the foreign one, VAT, base, rate class and
    // flags. A foreign price that cannot be converted refuses the store
    // ("ConversionFailed" with the conversion's message); the price stays.
    void CompletePrijateFaktPItem();
    void CompleteVydaneFaktPItem();
    // Null for a blank text, else the number typed with a decimal comma
    // rounded to 6 places; a text that is no number raises EConvertError.
    static QVariant ParseAmountText(const QString& text);

    // --- totals ----------------------------------------------------------------------
    // The VAT recapitulation and totals of the current header from its
    // items; the header is stored at the end when PostHeader.
    void RecalcPrijateFaktTotals(bool postHeader);
    void RecalcVydaneFaktTotals(bool postHeader);
    // The cash-payment values of the current issued header.
    TCashInvoice VydaneFaktCash();
    // The open company is a VAT payer.
    bool FirmaPlatDPH() const;
    // The VAT type has a VAT-return line of self-assessed tax.
    bool IsTypDPHSelfAssessed(const QString& typDPH);

    // --- receivables and payables ----------------------------------------------------
    // Creates or rewrites the receivable ("VF") or payable of the current
    // header in the save under way: every field the two tables share, the
    // mapped ones, the payment state and the payments row. False with
    // NotFound when the record to rewrite is missing.
    bool UpdatePZForInvoice(const QString& agenda, bool createNew, bool& notFound);
    // Removes the receivable or payable of the current header and its payments row.
    bool DeletePZForInvoice(const QString& agenda, bool& notFound);
    // The receivable of an issued invoice from its stored values (a row the
    // issued-invoice commands read), new or rewritten, in the caller's unit;
    // a database failure throws.
    void WriteVydaneFaktPZRow(const std::function<QVariant(const QString&)>& value, bool createNew);
    // The receivable's fields an invoice header gives it, each with the
    // header field its value comes from: the fields the receivable shares
    // with both header tables (but those the payments keep), then those of
    // another name. What a header's save and WriteVydaneFaktPZRow copy.
    std::vector<std::pair<QString, QString>> PZFieldSources();

    // --- ending of invoices (DataModSEnding.cpp) --------------------------------------
    // Ends the current received (issued) invoice of a stock-moving type in
    // one unit of work: the stock document it names is repriced from its
    // items and its movements written again, or a receipt (issue) is made
    // with one line per written-off stock item; an issued invoice's blocking
    // rows go and its orders' delivered quantities and states follow the
    // first ending; the invoice is marked ended. False only when another
    // table holds unsaved changes; any other failure is shown, changes
    // nothing and leaves the invoice not ended.
    bool EndPrijateFakt();
    bool EndVydaneFakt();
    // Makes and fills the receipt ("PF") or issue ("VF") of the current
    // invoice in the caller's unit; NewDoklad empty when nothing is written off.
    bool CreateSklOperForInvoice(const QString& agenda, QString& newDoklad, QString& errorText);
    // Appends to the stock document one line per stock item the invoice
    // writes off, with its movements, in the caller's unit; any other agenda
    // than "PF" and "VF" does nothing. False with the reason.
    bool FillSklOperFromInvoice(const QString& agenda, const QString& invoiceRada, const QString& invoiceCislo,
                                const QString& sklOperDoklad, QString& errorText);
    // The progress of a refresh of stock documents, given by the window that
    // runs it: Start(count, caption) before the first document, Step(done)
    // after each, Finish() at the end also after a failure; each may be empty.
    struct TSklOperRefreshProgress {
        std::function<void(int count, const QString& caption)> Start;
        std::function<void(int done)> Step;
        std::function<void()> Finish;
    };
    // Fills every stock document linked to an invoice (Faktura) anew from
    // it, each document in a unit of work of its own: its lines leave with
    // their movements (the stock taken back) and serial-number links, and
    // when the invoice exists and writes something off, the lines are made
    // again from it with their movements, and the header's totals follow.
    // A document that fails stays as it was and gets one line in Errors.
    void RefreshSklOpersFromInvoices(QStringList& errors, const TSklOperRefreshProgress& progress = {});
    // An item of the current issued invoice names an order.
    bool HasOrderLinkedItems();
    // The unit price of a received stock item with its share of the costs
    // to spread: |(base + rozpustit * base / odepsat) / mnozstvi|, the share
    // 0 when nothing is written off, the adjusted base for no quantity.
    static double DistributedUnitPrice(double base, double celkemOdepsat, double celkemRozpustit, double mnozstvi);
    // A hook the tests install: runs inside the ending's unit after the
    // stock work and before the orders and the invoice are written.
    static void SetInvoiceEndingHook(std::function<void()> hook);

    // Records on every stock-document header whose KdyUskutUP lies in
    // DateFrom..DateTo by which accounting document its lines were posted:
    // the runs of equal non-empty DokladUctA over the lines in key order
    // give "A" (one run: that document), "P" (several runs) or "N" (none:
    // document and date cleared); DatumUctA is DateTo. One unit of work,
    // the headers' rules left out. Progress (position, count) is told every
    // step (1; count / 10 over 100 headers; count / 100 over 1,000) and
    // false from it stops the marking with nothing changed. False with
    // ErrText on any failure, nothing changed.
    using TMarkProgress = std::function<bool(int position, int count)>;
    bool MarkSklOperPostedState(const TMarkProgress& progress, QString& errText, const QDate& dateFrom,
                                const QDate& dateTo);
    static int MarkSklOperProgressStep(int count);

    // The number of rows of the table with both values (bound); a database failure throws.
    int CountRowsWhereTwoFields(const QString& table, const QString& field1, const QVariant& value1,
                                const QString& field2, const QVariant& value2);

    // Recounts every item of the current received ("PF") or issued ("VF")
    // invoice from its foreign unit price at the header's rate; any other
    // agenda does nothing.
    void ReconvertInvoiceItems(const QString& agenda);
    // SPFH, SPFP, SVFH, SVFP and the stock documents, price list,
    // warehouses, groups, movement types, orders, serial numbers, the
    // Intrastat records and the goods codes.
    void SetTableConfirmations(bool confirmPost, bool confirmDelete) override;
    // The general descriptions of the tables, but the headers of the issued
    // and received invoices, the orders and the stock documents carry their
    // agendas' names.
    void SetDisplayLabels() override;
    // The headers answer a used number on their own (post error).
    void HookTables() override;

    // The switches of the module's record checks, all on after creation.
    struct TInvoiceCheckSwitches {
        bool PFHChecksOn = true, PFHWindowChecksOn = true, VFHChecksOn = true, PFPChecksOn = true, VFPChecksOn = true,
             CenikChecksOn = true, IntraChecksOn = true, SklOperChecksOn = true;
    } InvoiceCheckSwitches;
    // Turns one switch off for its scope and puts back what it was when the
    // scope ends, also by an exception.
    class TCheckSwitchOff {
    public:
        explicit TCheckSwitchOff(bool& checkSwitch);
        ~TCheckSwitchOff();
        TCheckSwitchOff(const TCheckSwitchOff&) = delete;
        TCheckSwitchOff& operator=(const TCheckSwitchOff&) = delete;

    private:
        bool& m_switch;
        bool m_previous;
    };

    // --- orders into invoices (DataModSObjFill.cpp) ---------------------------------
    // The reservation row of the current order item ("O") or issued-invoice
    // item ("VF", blocking its quantity).
    bool ReserveDocumentItem(const QString& agenda, QString& errorText, QString& warningText) override;
    // Whether the price list holds the stock the order still needs; the
    // lines that lack it are shown in "Chybějící položky" and the answer is false.
    bool CheckOrderItemsStock(const QString& rada, const QString& cislo);
    // Fills the current issued invoice (header being edited or inserted)
    // from the order: the header, the lines still open, the totals and the
    // order's Faktura, the lines and Faktura all or none. False when the
    // order is not found (nothing changed) or a line cannot be stored
    // (no line stored, the header as it was; the reason shown); inside the
    // invoice's own store such a line aborts the store (dataset::EAbort).
    bool FillVydaneFaktFromObjednavka(const QString& rada, const QString& cislo);
    // The same from the issued-invoice window's take-over: the header's
    // rules held off, the lines limited by the available stock unless
    // TakeAllItems, the header stored with its totals.
    bool TakeOverOrderToVydaneFakt(const QString& rada, const QString& cislo, bool takeAllItems);
    // The current received invoice from the order: every line at its full quantity.
    bool FillPrijateFaktFromObjednavka(const QString& rada, const QString& cislo);
    // The first store of a new invoice, inside its unit of work: the order
    // named in Objednavka is offered (for an issued invoice after the stock
    // check), then the stock document named in DokladSkladu is loaded
    // unless it belongs to another invoice. A line that cannot be stored
    // refuses the store; nothing of the fill stays. The offer and the
    // stock question are decisions (kDecisionOrderFill,
    // kDecisionOrderShortOfStock): the first attempt refuses with them,
    // the save asks and runs again with the answers.
    void OfferOrderFillAtFirstStore(bool received);
    inline static const QString kDecisionOrderFill = QStringLiteral("OrderFill");
    inline static const QString kDecisionOrderShortOfStock = QStringLiteral("OrderShortOfStock");
    // Before the unit of a store: other invoices with the same variable
    // symbol, listed by the invoice window; the store is abandoned unless
    // the user goes on.
    void AskDuplicateVarSym(bool received);
    // Inside the unit of a new invoice's store: the lines of the stock
    // document named in DokladSkladu, after the decision
    // kDecisionStockDocumentFill.
    void LoadStockDocumentAtFirstStore(bool received);
    inline static const QString kDecisionStockDocumentFill = QStringLiteral("StockDocumentFill");
    // Appends the lines of the stock document Rada/Cislo to the current
    // invoice of the agenda ("VF" or "PF") after the question (Ask; without
    // it the caller asked before), recomputes
    // its totals and names the invoice in the document's Faktura: all or
    // nothing. False when the lines cannot be read (ErrorText says why); a
    // line that cannot be stored raises its error.
    bool LoadSklOperIntoInvoice(const QString& agenda, const QString& rada, const QString& cislo, QString& errorText,
                                bool ask = true);
    // Appends the items of received invoice Rada/Cislo to the current
    // issued invoice (warehouse, item, text, quantity, unit, unit price and
    // VAT rate) and recomputes its totals, all or nothing; the items' own
    // stock and reservation rules stay out of it. A line that cannot be
    // stored raises its error.
    bool LoadPrijateFaktItemsIntoVF(const QString& rada, const QString& cislo);
    // Set while an invoice is filled from an order (the partner rules keep
    // their own defaults meanwhile).
    bool VFObjednavkaBusy = false, PFObjednavkaBusy = false;
    // A hook the tests install: runs before each line an order fill stores
    // (its index from 0).
    static void SetOrderFillLineHook(std::function<void(int)> hook);

    // --- posting into the journal (DataModSPosting.cpp) ------------------------------
    // Posts, re-posts or unposts the current header in the save under way
    // by its posting mode and state: the lines of the one posting
    // definition written with their turnovers, or removed, and Uctovano
    // set. NoQuestion takes Yes for the questions about lines changed by
    // hand. A journal holding an unsaved record aborts the save; lines that
    // cannot be written refuse the save with the journal's caption and the
    // reason (data::RefuseRelatedUpdate), nothing of them written. True
    // unless a question kept the lines.
    bool PostPrijateFaktToJournal(bool noQuestion);
    bool PostVydaneFaktToJournal(bool noQuestion);
    // Every journal line of the current header removed with its turnovers
    // (UnpostInvoiceFromJournal); a failure is shown.
    bool UnpostPrijateFakt();
    bool UnpostVydaneFakt();
    // The line operations of the current issued invoice, each writing one
    // entry of the posting definition through the journal: Batch appends
    // in the maintenance's unit without turnovers, ReplaceAll first removes
    // every line of the invoice, otherwise the entry replaces the line of
    // its Poradi with its turnovers. False when the journal refuses or
    // fails; true without writing when the rounding or the difference is at
    // most 0.009.
    bool PostVydaneFaktLine(bool batch, bool replaceAll, const QString& text, const QString& druh, double amount,
                            bool withVat, const QString& ucetMD, const QString& ucetDal, const QString& typDPH,
                            double dphz, double dphs, int poradi);
    bool PostVydaneFaktRoundingLine(bool batch, bool replaceAll, int poradi);
    bool PostVydaneFaktDifferenceLine(bool batch, bool replaceAll, double amount, int poradi);
    // The same for the current received invoice: one accumulated line (its
    // VAT flag kept only under the Slovak VAT rules or when the invoice's VAT
    // is processed) and the rounding line (ReceivedRoundingEntry).
    bool PostPrijateFaktLine(bool batch, bool replaceAll, const QString& text, const QString& druh, double amount,
                             bool withVat, const QString& ucetMD, const QString& ucetDal, const QString& typDPH,
                             double dphz, double dphs, int poradi);
    bool PostPrijateFaktRounding(bool batch, bool replaceAll, int poradi);
    // False when an item of the current "PF" or "VF" invoice has a kind but
    // lacks its debit or credit account; true for any other agenda.
    bool CheckFaktItemAccounts(const QString& agenda);

    // What the posting of one kind reads once: the rounding kind, text and
    // account, the company currency and VAT rules, the item-type texts.
    struct TPostingSettings {
        bool Received = true;
        QString RoundingKind, RoundingText, RoundingKindAccount, FirmaMena;
        bool RoundingKindFound = false, Slovak = false;
        std::vector<std::pair<QString, QString>> ItemTypeTexts;
    };
    TPostingSettings ReadPostingSettings(bool received);
    using TFieldReader = std::function<QVariant(const QString&)>;
    // The posting header from the header's values (a dataset or a row).
    TPostingHeader PostingHeaderOf(const TPostingSettings& settings, const TFieldReader& value);
    static TInvoiceJournalDocument JournalDocumentOf(bool received, const TFieldReader& value);
    // The header fields the posting reads, in a bound select's order.
    static const QStringList& PostingHeaderFields();
    std::vector<TPostingItem> ReadPostingItems(bool received, const QString& rada, const QString& cislo);

    // --- data maintenance (DataModSMaint.cpp) --------------------------------------
    // The module's step of a company's data phase: the maintenance hook of
    // the invoicing and warehouse module.
    void RunMaintenance() override;
    // Opens the invoice tables for batch work, runs the invoice data steps
    // and restores the tables; after a re-posting the turnovers are
    // recounted from the journal.
    void RunWarehouseMaintenance(admin::TUdrzbaItem* item);
    // The recount of both kinds, then (double-entry books and the re-post
    // option) the preparation and the re-posting of both kinds.
    void RunInvoiceDataSteps(admin::TUdrzbaItem* item);
    // The record checks of issued and received invoices in data
    // maintenance: every invoice and its items checked and stored again.
    void CheckVydaneFaktDocuments(admin::TUdrzbaItem* item);
    void CheckPrijateFaktDocuments(admin::TUdrzbaItem* item);
    void RecountVydaneFaktStep(admin::TUdrzbaItem* item);
    void RecountPrijateFaktStep(admin::TUdrzbaItem* item);
    void PrepareInvoiceRepostingStep(admin::TUdrzbaItem* item);
    void PostVydaneFaktBatchStep(admin::TUdrzbaItem* item);
    void PostPrijateFaktBatchStep(admin::TUdrzbaItem* item);
    // How many invoices one unit of the re-posting commits (each under its
    // own savepoint).
    int RepostChunk = 500;

    // Private state the invoice rules share.
    bool PrijateFaktRecalcActive = false, VydaneFaktRecalcActive = false;
    QString PrijateFaktEditRada, PrijateFaktEditCislo, PrijateFaktItemsRada, PrijateFaktItemsCislo;
    QString PrijateFaktPostRada, PrijateFaktPostCislo;
    QString VydaneFaktEditRada, VydaneFaktEditCislo, VydaneFaktItemsRada, VydaneFaktItemsCislo;
    QString VydaneFaktPostRada, VydaneFaktPostCislo;
    bool PrijateFaktNumberChanged = false, VydaneFaktNumberChanged = false;
    bool VydaneFaktCelkemVlastniActive = false;
    QVariantList PrijateFaktHOldValues, VydaneFaktHOldValues;

    // --- commands of the invoice windows (DataModSWindowCmds.cpp) ---------------------
    // The VAT table of the current received invoice as the correction
    // shows it; Applies for an invoice with items in the company currency.
    struct TVatCorrection {
        double VatZ = 0, VatS = 0, CorrectionZ = 0, CorrectionS = 0;
        bool Applies = false;
    };
    TVatCorrection PrijateFaktVatCorrection() { return InvoiceVatCorrection(true); }
    // The same for the current invoice of the kind (Received: received
    // invoices, else issued ones).
    TVatCorrection InvoiceVatCorrection(bool received);
    // The VAT of each rate replaced by the stated amount, its difference
    // from the computed VAT kept as the rate's correction (UpravDPHz,
    // UpravDPHs) and the invoice recounted and stored in one save. False
    // without a change: no items, a foreign currency or equal amounts.
    bool CorrectPrijateFaktVat(double actualZ, double actualS) { return CorrectInvoiceVat(true, actualZ, actualS); }
    bool CorrectInvoiceVat(bool received, double actualZ, double actualS);
    // What the buyer owes after the due date: the receivables of the
    // partner (Celkem - Uhrazeno - Zalohy) due before Today, rounded to
    // hundredths; 0 without a partner or without such receivables.
    double BuyerOverdueDebt(const QString& firma, const QDate& today);
    // The items of the current issued invoice in the order of OldKeys
    // (their Klic): each gets a fresh key of the items' generator, in that
    // order, in Klic and KlicPol, and the serial numbers issued on it follow
    // it; one unit of work (a failure leaves the old order, and is raised).
    // A key no longer among the items is skipped. False without an invoice.
    bool ReorderVydaneFaktItems(const QList<int>& oldKeys);
    // The record lists of the invoice windows' lookups: the partner's
    // receivables and payables other than the document (newest last), the
    // partner's bank accounts (address book, then further accounts) and
    // the partner's further addresses.
    db::SqlBuilder RelatedPZQuery(const QString& firma, const QString& dokladS);
    // With Foreign the accounts also give SWIFT, IBAN and AdresaBanky.
    db::SqlBuilder PartnerAccountsQuery(const QString& firma, bool foreign = false);
    db::SqlBuilder PartnerAddressesQuery(const QString& firma);
    // The other invoices of the kind with the variable symbol, of any
    // partner (DokladS, KdyVyhotUD, CelkemVlastni, FirmaNazev by DokladS);
    // the invoice DokladS itself is left out.
    db::SqlBuilder DuplicateVarSymQuery(bool received, const QString& varSym, const QString& dokladS);
    // The template text of the current received invoice with its items
    // ("Recs=n", the header's lines, "@k" before each line of item k) or,
    // with Item, of the current item alone ("@#13" before its lines).
    QString PrijateFaktTemplateText(bool item);
    // A new invoice of the series from an invoice template, stored with its
    // items in one unit of work (nothing stays on a failure, which is
    // raised); an item template appends one item to the current invoice
    // under the item rules.
    void ApplyPrijateFaktTemplate(const QString& text, const QString& rada);
    void ApplyPrijateFaktItemTemplate(const QString& text);
    // The same for the issued invoices: the invoice template also carries
    // the texts above and below the items (TextAbove, TextBelow: the
    // "meTextNad" and "meTextPod" lines); a new invoice from it takes the
    // buyer's due period, the variable symbol of its number when the
    // template has none, and item keys whose KlicPol equals Klic.
    QString VydaneFaktTemplateText(bool item, const QString& textAbove, const QString& textBelow);
    void ApplyVydaneFaktTemplate(const QString& text, const QString& rada);
    void ApplyVydaneFaktItemTemplate(const QString& text);
    QString InvoiceTemplateText(bool received, bool item, const QString& textAbove, const QString& textBelow);
    void ApplyInvoiceTemplate(bool received, const QString& text, const QString& rada);
    void ApplyInvoiceItemTemplate(bool received, const QString& text);
    // The database the statements above run on.
    db::Database& SharedDatabase() const { return SharedDb(); }
    // The movement types (TypPohybu, Nazev) of a receipt or issue, a
    // transfer or not, an opening state or not.
    db::SqlBuilder StockMovementTypesQuery(bool prijem, bool prevod, bool pocStav);
    // The partner is in the address book; with IgnoreCase its code compared
    // in the Czech order without regard to case.
    bool PartnerExists(const QString& firma, bool ignoreCase = false);
    // The code of the only warehouse; empty when there are none or several.
    QString OnlySklad();
    // " <partner> <full name>" after the lookups' captions.
    QString PartnerCaption(const QString& firma);
    // The stock check of an issued stock item whose quantity or unit
    // changed: a quantity the stock cannot cover becomes 0.
    void IssuedStockCheck();

    // --- item fill-in (DataModSItemFill.cpp) -----------------------------------------
    // The value the items grid suggests for the field of the current item.
    QVariant PrijateFaktPDefaultValue(dataset::TField* field);
    QVariant VydaneFaktPDefaultValue(dataset::TField* field);
    // The unit price of a price-list item (its selling reader's values) at
    // the partner's price type: a dealer level (the parameters' prefix and
    // 1 to 4), "MC" (the retail price, or the selling price with its VAT
    // rounded as the item says), anything else the selling price.
    double PriceOfLevel(const warehouse::TSRecord& cenik, const QString& typCeny);

    // --- price-list records (DataModSCenikRules.cpp) ---------------------------------
    // The checks of the current price-list record: errors (the item type,
    // the account of a posted warehouse kept by method "A") and warnings
    // (VAT rates other than those valid today), by Field or the whole record.
    bool CheckCenikErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckCenikWarnings(data::TCheckList& list, dataset::TField* field);
    // Errors, and warnings only when there is no error, while the switch is on.
    bool CheckCenik(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field) override;
    bool RunCheckCenik(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                       dataset::TField* field);
    // The warehouse parameters' value of a price-list field a new item
    // takes from them (margins, update flags, rounding); false for others.
    bool CenikParamDefault(const QString& field, QVariant& value);
    // The value the price-list grid suggests for a field of the current item.
    QVariant CenikFieldDefaultValue(dataset::TField* field);

    // --- record checks of headers and items (DataModSChecks.cpp) --------------------
    // Each check appends one line per broken rule to its list, the line's
    // field being the field the message is about. Field null checks the
    // whole record, a field only the rules of that field (and those that
    // always run); AllRules false runs only the VAT rules. True when the
    // check appended a line. The error checks find nothing while no company
    // is open.
    bool CheckPrijateFaktHErrors(data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckPrijateFaktHWarnings(data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckVydaneFaktHErrors(data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckVydaneFaktHWarnings(data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckPrijateFaktPErrors(data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckPrijateFaktPWarnings(data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckVydaneFaktPErrors(data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckVydaneFaktPWarnings(data::TCheckList& list, dataset::TField* field, bool allRules);
    // The errors and, only when there are none, the warnings, while the
    // kind's switches are on; false with nothing run while one is off.
    bool CheckPrijateFaktH(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                           dataset::TField* field);
    bool CheckVydaneFaktH(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                          dataset::TField* field);
    bool CheckPrijateFaktP(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                           dataset::TField* field);
    bool CheckVydaneFaktP(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                          dataset::TField* field);
    // The same under the wait cursor, the three lists cleared first.
    bool RunCheckPrijateFaktH(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                              dataset::TField* field);
    bool RunCheckVydaneFaktH(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                             dataset::TField* field);
    bool RunCheckPrijateFaktP(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                              dataset::TField* field);
    bool RunCheckVydaneFaktP(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                             dataset::TField* field);
    // --- invoice items (DataModSItems.cpp) -------------------------------------------
    // The stored values an item's calculated amounts come from, by field name.
    static TItemValues ItemValuesOf(const TFieldReader& value);
    // One item as the recapitulation reads it, its calculated amounts by name too.
    static TRecapItem RecapItemOf(bool received, const TFieldReader& value);
    // The current header's totals, its price mode and its summary flag
    // follow its items: an invoice with items takes them from the items, so
    // its windows show them read-only; without items they are entered.
    bool HeaderAmountsFollowItems(bool received);

private:
    std::unique_ptr<data::TNotifyEvents> m_intraNotify;
    // Every header of one invoice kind (received, issued), whatever the
    // windows link their header tables to: the all-items tables look up
    // each row's own header flags here. Open while its all-items table is.
    std::unique_ptr<TFTable> m_allItemsHeaders[2];
    // The VAT types' marks the headers' calculated fields show, read once
    // per type while the ledger's VAT types register stands unchanged.
    std::unique_ptr<TVatTypeKinds> m_vatTypeKinds;
    // The two invoice kinds share their rules; a side names one kind's parts.
    struct TSide {
        bool received;
        TFTable& header;
        TFTable& items;
        QString agenda, caption, itemTable;
        bool& recalcActive;
        QString &editRada, &editCislo, &itemsRada, &itemsCislo, &postRada, &postCislo;
        bool& numberChanged;
        QVariantList& oldValues;
    };
    TSide Side(bool received);
    // The ending of either side, and its steps inside the unit.
    bool EndInvoice(bool received);
    bool UpdateLinkedSklOper(bool received, const QString& invoiceRada, const QString& invoiceCislo,
                             const QString& rada, const QString& cislo, QString& errorText);
    void AddOrderDeliveries(const QString& invoiceRada, const QString& invoiceCislo);
    void InstallInvoiceAmountRules();
    void InstallInvoiceHeaderRules();
    void InstallInvoiceCurrencyRules();
    bool ConvertOrWarn(TFTable& header, double amount, double& result);
    void ApplyRateRule(bool received);
    double IssuedRounding();
    void SplitIssuedCashTotal();
    void ReceivedRoundingChanged(dataset::TField& field);
    TVatRounding HeaderVatRounding(TFTable& header) const;
    bool IsForeign(TFTable& header) const;
    void CalcInvoiceItem(dataset::TDataSet& item, bool received);
    // The all-items tables: the header flags of each row's own invoice
    // (LoCenySDPH, LoZaokrDPHUp, LoDPHZaokMist) and the designation CaDoklad.
    void InstallAllItemsFields(bool received);
    void CalcAllItemsRow(dataset::TDataSet& row, bool received);
    void ItemAmountChanged(dataset::TDataSet& item, bool received);
    void ItemRateChanged(dataset::TDataSet& item, bool received);
    void CompleteItem(bool received);
    bool ConvertForHeader(TFTable& header, double amount, double& result, QString& errorText);
    void RecalcTotals(bool received, bool postHeader);
    void VatDateChanged(bool received);
    void VatDateValidate(bool received, dataset::TField& field);
    // "Nelze měnit údaje v uzavřeném období DPH. …" with the company's VAT period.
    QString ClosedVatPeriodMessage();
    // A typed header field judged by the header checks of that field alone:
    // errors are listed and refuse the value, warnings wait for the store.
    void HeaderFieldValidate(bool received, dataset::TField& field);
    // Cancelling or restoring an issued invoice is refused while its VAT
    // date lies outside the company's VAT period.
    void VydaneFaktStornovanoValidate(dataset::TField& field);
    void VatBaseChanged(bool received, const QString& base);
    void CalcInvoiceHeader(dataset::TDataSet& ds, bool received);
    void HeaderNewRecord(bool received);
    void HeaderBeforeEdit(bool received);
    void HeaderBeforePost(bool received);
    void HeaderAfterPostInUnit(bool received);
    void HeaderAfterPost(bool received);
    void HeaderBeforeDelete(bool received);
    // Before the unit of a store: a typed number used already, the fields
    // prepared, the check list, the price list's unsaved record, the stock
    // document's checks. Before a delete: the unsaved registers and the
    // stock document's notice or question.
    void HeaderAskBeforePost(bool received);
    // The number of a designation as a variable symbol: leading zeros and
    // every character that is no digit left out ("000123" 123, "A05/1" 051).
    static QString VarSymOfNumber(const QString& cislo);
    void HeaderAskBeforeDelete(bool received);
    // After the delete's commit: the reservation counters that could not
    // be lowered (m_deleteWarning), and a receivable or payable that was
    // not there to delete (m_deletePZMissing).
    void HeaderAfterDelete(bool received);
    QString m_deleteWarning[2];
    bool m_deletePZMissing[2] = {false, false};
    // The header's flags and own amounts completed for the store.
    void PrepareHeaderFields(bool received);
    // An issued stock invoice, unfinished, whose designation the edit changed.
    bool ReservationsFollowDesignation(bool received);
    // Whether the stock document the header names (DokladSkladu) exists.
    bool HasStockDocument(bool received, QString& dokladSkladu);
    const QStringList& SharedPZFields();
    QStringList m_sharedPZFields;
    void SetUpInvoiceComponents();
    void InstallInvoiceCascadeRules();
    void InstallTextEntry(dataset::TDataSet& ds, bool header);
    void DesignationChanged(bool received, dataset::TField& field);
    void KindChanged(bool received);
    void PartnerChanged(bool received);
    bool HeaderVatOfBase(TFTable& h, bool basic, QVariant& value);
    bool HeaderOwnAmount(TFTable& h, const QString& foreignField, QVariant& value);
    bool HeaderRateOfDate(TFTable& h, QVariant& value);
    bool HeaderVatRate(TFTable& h, bool basic, QVariant& value);
    void HeaderBeforeInsert(bool received);
    void HeaderPostError(bool received, const std::exception& error, dataset::TDataAction& action);
    void HeaderBeforeDeleteStock(bool received);
    void InstallInvoiceFieldRules();
    void IssuedDateChanged(dataset::TField& field);
    db::SqlBuilder BatchPostingSelection(TFTable& headers);
    bool PostFaktToJournal(bool received, bool noQuestion);
    // The decisions of a save whose journal lines were changed by hand.
    inline static const QString kDecisionUnpostManualPosting = QStringLiteral("UnpostManualPosting");
    inline static const QString kDecisionRepostManualPosting = QStringLiteral("RepostManualPosting");
    bool UnpostFakt(bool received);
    bool PostFaktEntry(bool received, bool batch, bool replaceAll,
                       const std::function<std::optional<TPostingEntry>(const TPostingHeader&)>& entry);
    bool KindAccount(const QString& druh, bool debit, QString& account);
    db::SqlBuilder PostingItemsSelect(bool received);
    static TPostingItem PostingItemOf(db::Statement& st);
    void PostFaktBatch(admin::TUdrzbaItem* item, bool received, bool withItems);
    void RecountFaktStep(admin::TUdrzbaItem* item, bool received);
    // The memo keys of the issued headers (TextNahoruKlic, TextDoluKlic)
    // that point to no memo are emptied.
    void ClearMissingMemoKeys(const QString& headerTable);
    // The totals of one header from its items, every item repaired first
    // and stored, the header stored: raises on failure.
    void RecountOneInvoice(bool received, const QString& headerTable, const QString& itemTable,
                           const QStringList& itemFields, const db::SqlBuilder& key, const TFieldReader& v,
                           const QString& firmaMena, bool slovak, bool vatFromItems, bool cenyBezDPH);
    // The conditions of the invoices to re-post over the header alias.
    void AppendRepostConditions(db::SqlBuilder& q, const QString& alias, bool withItems);
    // The item rules: an item's store or delete recomputes the header's
    // recapitulation from the stored items and stores the header in the
    // item's own unit of work.
    void InstallInvoiceItemRules();
    void ItemNewRecord(bool received);
    void ItemBeforeChange(bool received, bool inserting);
    void ItemBeforePost(bool received);
    void ItemBeforeDelete(bool received);
    // Before the unit: the unsaved registers, the item completed and its
    // check list, the stock notices; before a delete the same questions.
    void ItemAskBeforePost(bool received);
    void ItemAskBeforeDelete(bool received);
    // Whether the store changes the stock reservation of an issued item.
    bool ItemReservationChanges(bool received);
    // In the item's unit: its reservation written or taken back.
    void ItemReservation(bool received);
    // After the item's commit: the notice of a reservation counter left
    // as it was (m_itemReservationWarning).
    void ItemAfterCommit(bool received);
    QString m_itemReservationWarning;
    std::vector<TRecapItem> StoredRecapItems(bool received);
    void StoreHeaderOfItems(bool received);
    // One item priced by its header as the header stands now: the stored
    // amounts that follow from the header (the own-currency price of a
    // foreign one, the VAT, the base, the foreign VAT, the rate class) and
    // the item as the recapitulation reads them. A foreign price that cannot
    // be converted keeps the own price and leaves its text in Error.
    struct TRepricedItem {
        QVariant JednCena, JednCenaC, CelkemDPH, ZakladDPH, CelkemDPHC, TypSazby;
        TRecapItem Recap;
        QString Error;
    };
    TRepricedItem RepriceItem(bool received, const TFieldReader& stored);
    // The stored item fields RepriceItem reads.
    static QStringList RepricedItemColumns(bool received);
    // A header field that prices the items or sums them changed in this edit.
    bool HeaderPricingChanged(bool received);
    // Inside the header's save: every item written as the header now prices
    // it, and the header's recapitulation and totals taken from them, so the
    // items, the header, its receivable and its journal lines agree.
    void RepriceItemsAtStore(bool received);
    // The items were written by the header's save; their table shows them
    // again once the save committed (received, issued).
    bool m_itemsRepriced[2] = {false, false};
    // The item fields that follow from the header (the own price of a
    // foreign one, the VAT, the base, the foreign VAT, the rate class).
    static QStringList RepricedItemWrites();
    // The items' priced fields as the stored items stood when the header's
    // edit began, kept before a cascade of the edit first stores the items
    // (their amounts at a new rate). A cancelled edit writes them back, so
    // the items, the header and its receivable stay as they were; a stored
    // header prices the items again in its own save and drops them.
    struct TItemsAtEditStart {
        bool Taken = false;
        QString Rada, Cislo;
        std::vector<std::pair<QVariant, QVariantList>> Rows;  // Klic, RepricedItemWrites()
    };
    TItemsAtEditStart m_itemsAtEditStart[2];  // received, issued
    void KeepItemsAtEditStart(bool received);
    void RestoreItemsAtEditStart(bool received);
    // The recapitulation of the items written into the current header,
    // which is put into edit and, when PostHeader, stored.
    void ApplyRecapitulation(bool received, const std::vector<TRecapItem>& items, bool postHeader);
    // The record checks the two kinds share (DataModSChecks.cpp).
    bool CheckFaktHCommonErrors(bool received, data::TCheckList& list, dataset::TField* field, bool allRules,
                                int before);
    bool CheckFaktHWarnings(bool received, data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckFaktPErrors(bool received, data::TCheckList& list, dataset::TField* field, bool allRules);
    bool CheckFaktPWarnings(bool received, data::TCheckList& list, dataset::TField* field);
    // The item lifecycle's guards and notices (DataModSItems.cpp).
    QVariant ItemOldValue(bool received, const QString& fieldName);
    bool IsInClosedVatPeriod(bool received);
    bool ItemChangesVat(bool received);
    [[noreturn]] void RefuseClosedVatPeriod(bool received);
    bool ItemStockFieldsChanged(bool received);
    void ItemStockNotices(bool received);
    // The header went into edit for the item's work alone (received, issued).
    bool m_headerEditedByItem[2] = {false, false};
    // The header field cascades running now (received, issued).
    int m_headerCascadeDepth[2] = {0, 0};
    // Counts every header field's change rule as a running cascade; installed last.
    void InstallHeaderCascadeDepth();
    QStringList m_deletedItemStock;  // series, number, item and warehouse of the item being deleted
    // The fill-in rules of the item fields (DataModSItemFill.cpp).
    void InstallItemFillRules();
    void StockItemChanged(bool received);
    void BarCodeChanged(bool received, dataset::TField& field);
    void UnitChanged(bool received);
    void ItemKindChanged(bool received);
    void AdvanceChanged(bool received, dataset::TField& field);
    QVariant FaktPDefaultValue(bool received, dataset::TField* field);
    // The receiving side of transfer lines (DataModSTransferLines.cpp).
    void InstallSklOperTransferRules();
    void InstallObAllPFields();
    void SetUpShopComponents();
    void TransferItemPChanged(dataset::TDataSet& line);
    void TransferUnitPChanged(dataset::TDataSet& line);
    // The price-list rules (DataModSCenikRules.cpp).
    void InstallCenikRules();
    void CenikNewRecord(dataset::TDataSet& ds);
    // The Intrastat data of a price-list item in a company that keeps
    // Intrastat: the goods code gives the supplementary unit (from the CN
    // codes, empty for a code not there); the unit gives its name, and the
    // unit's coefficient starts again from 0.
    void CenikIntraKodChanged(dataset::TField& field);
    void CenikIntraDoplMJChanged(dataset::TField& field);
    bool m_cenikCenyBezDPH = false;  // the parameter as the price list's opening read it
    QVariantList m_itemOldValues;    // the item snapshot of the last new record, edit start or delete
    // The one copier of an order into an invoice (header fields, then the
    // lines the mode lets through) behind the three fills.
    enum class TOrderFill { Issued, TakeOver, Received };
    // The change of an invoice header's Objednavka offers the fill.
    void InstallOrderFillRules();
    void InvoiceObjednavkaChange(bool received, dataset::TField& field);
    // A stock document typed into DokladSkladu of an invoice being edited
    // (not ended): its lines are offered for the invoice unless the document
    // belongs to another existing invoice or its tables are being edited.
    void InvoiceDokladSkladuChange(bool received, dataset::TField& field);
    // Offers the lines of the stock document rada/cislo named by `field` for
    // the side's invoice: refused with its box (and the field cleared) when
    // the document belongs to another invoice of the agenda, stopped while
    // the price list or the stock documents hold an unsaved record.
    void LoadNamedStockDocument(const TSide& side, dataset::TField& field, const QString& rada, const QString& cislo,
                                bool stockDocumentsFirst);
    // Its checks alone, with their boxes: false when the field was cleared.
    bool CheckNamedStockDocument(const TSide& side, dataset::TField& field, const QString& rada, const QString& cislo,
                                 bool stockDocumentsFirst);
    // Whether the document names no other invoice of the side's agenda.
    bool StockDocumentFree(const TSide& side, const dataset::TField& field, const QString& rada, const QString& cislo);
    // The stock document a new invoice names (its field, series and
    // number), or null when the store takes none.
    dataset::TField* StockDocumentAtFirstStore(bool received, QString& rada, QString& cislo);
    // Before the unit: the stock document's checks and boxes.
    void CheckStockDocumentAtFirstStore(bool received);
    bool FillInvoiceFromOrder(TOrderFill mode, const QString& rada, const QString& cislo, bool takeAllItems);
};

// The module of the running program (null while there is none).
extern TdmS* dmS;

}  // namespace pelorn::invoicing
