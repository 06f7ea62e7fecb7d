#pragma once

// The payment orders ("Příkazy k úhradě", CPREPR) and their items (CPREPRP)
// as an agenda of the documents module: their rules and the state of their
// saves. TdmC owns it and keeps the services its callers know as forwarders.

#include "documents/data/QCAgendaRules.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace pelorn {
class TFTable;
}
namespace pelorn::data {
struct TCheckList;
}
namespace pelorn::dataset {
class TDataSet;
class TDataSource;
class TField;
}  // namespace pelorn::dataset

namespace pelorn::documents {

class TCPayOrders final : public TCAgendaRules {
public:
    explicit TCPayOrders(TdmC& module);

    // The order's numbering, bank data and checks; the items' paid
    // documents with the ordered amounts and dates of the receivables and
    // payables; the order's totals from its items. Every store and delete
    // is one unit of work.
    void AttachRules() override;

    // The services TdmC forwards (their contracts are in DataModC.h).
    bool CheckPrevPrikErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckPrevPrikWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field,
                               bool full);
    bool CheckPrevPrikPErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckPrevPrikPWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field,
                                bool full);
    bool CheckPrevPrikErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPrevPrikWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    bool CheckPrevPrikPErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPrevPrikPWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    void SumPrevPrikItemsIntoHeader();
    bool LinkPrevPrikItems();
    bool UnlinkPrevPrikItems();
    QVariant GetPrevPrikDefaultValue(dataset::TField* field);
    void PrevPrikNazevUctuChanged(dataset::TDataSet& ds);
    QString PaymentOrderOfDocument(const QString& dokladS);

private:
    void AttachHeaderRules();
    void AttachItemRules();
    void PrevPrikPDokladSChanged(dataset::TDataSet& ds);
    // UhrazenoPrevPrik and DatumPrevPrik of a receivable or payable from
    // every order item paying it.
    void RefreshPZOrderedAmount(const QString& doklSRada, const QString& doklSCislo);
    // The paid documents ("series\tnumber") whose ordered amounts the save
    // under way moves, recounted (and forgotten) in its unit.
    void RefreshOrderedAmounts();
    // The paid documents the order's items name (by its designation).
    void RememberPaidOfOrder(const QString& rada, const QString& cislo);

    TFTable& taPrevPrik;
    TFTable& taPrevPrikP;
    dataset::TDataSource& dsPrevPrik;
    // The item as its edit began.
    QVariantList m_oldItemValues;
    // The order's designation as its edit began (its items stay under it
    // until the order's store moves them).
    QString m_editStartRada, m_editStartCislo;
    // Set while an item's save stores the order.
    bool m_headerLockedByItem = false;
    QStringList m_orderedDocsToRefresh;
};

}  // namespace pelorn::documents
