#pragma once

#include "warehouse/data/DataModSSklad.h"

namespace pelorn::invoicing {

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

    // The query of the invoices that the batch posting of documents without
    // items posts: not proforma or advance, posted automatically, not
    // already posted ("M", "R"), without items; its 29 columns in the
    // posting's order.
    db::SqlBuilder SelectVydaneFaktForBatchPosting();
    db::SqlBuilder SelectPrijateFaktForBatchPosting();

    TFTable taVydaneFaktH, taVydaneFaktP, taPrijateFaktH, taPrijateFaktP;
    dataset::TDataSource dsVydaneFaktH, dsVydaneFaktP, dsPrijateFaktH, dsPrijateFaktP;

private:
    void SetUpInvoiceComponents();
    void InstallInvoiceFieldRules();
    void IssuedDateChanged(dataset::TField& field);
    db::SqlBuilder BatchPostingSelection(TFTable& headers);
};

// The module of the running program (null while there is none).
extern TdmS* dmS;

}  // namespace pelorn::invoicing
