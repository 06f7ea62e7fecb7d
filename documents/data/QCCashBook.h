#pragma once

// The cash book ("Pokladna": cash documents CPOKL and the items of summary
// cash documents CPOKLSD) as an agenda of the documents module: its rules and
// the state of its saves. TdmC owns it and keeps the services its callers
// know as forwarders.

#include "documents/data/QCAgendaRules.h"

#include <QDate>
#include <QString>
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

class TCCashBook final : public TCAgendaRules {
public:
    explicit TCCashBook(TdmC& module);

    // Defaults, refusals, checks, the paid receivables and payables, the
    // series totals, posting, the header's sums from its items and the
    // delete with items. Every store moves its totals and journal lines in
    // the record's own save.
    void AttachRules() override;

    // The services TdmC forwards (their contracts are in DataModC.h).
    bool CheckPokladnaErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPokladnaWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    bool CheckPokladnaErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckPokladnaWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field,
                               bool full);
    bool CheckPokladnaSDErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPokladnaSDWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    bool RunPokladnaSDChecks(dataset::TField* field);
    QVariant GetPokladnaDefaultValue(dataset::TField* field);
    bool PostPokladnaToJournal(bool batchMode);
    bool PostPokladnaSDToJournal(bool batchMode);
    void RecalcPokladnaFromItems();
    bool LinkPokladnaItems();
    void UnlinkPokladnaItems();
    QString PairedTransferText(const QString& protiDruh, const QString& doklRada);
    double CashBalanceToDate(const QString& doklRada, const QDate& date);

private:
    void AttachFieldRules();
    void AttachHeaderRules();
    void AttachItemRules();
    // The paid document and the series' totals of the document or item
    // being stored (Deleting: taken off), in the save under way.
    bool UpdatePokladnaDependentTotals(bool deleting);
    bool UpdatePokladnaSDDependentTotals(bool deleting);
    // Adds (Sign 1) or takes off (-1) a cash document's amount in its series' totals.
    void AddPokladnaToSeriesTotals(const QString& rada, const QString& druh, const QString& smer, double castka,
                                   int sign);
    void DeletePokladnaItems(dataset::TDataSet& header);
    // The currency of the record's series; the home currency when it names none.
    QString CashCurrency(dataset::TDataSet& ds) const;

    TFTable& taPokladna;
    TFTable& taPokladnaSD;
    dataset::TDataSource& dsPokladna;
    // The document and the item as their edit began.
    QVariantList m_oldHeaderValues, m_oldItemValues;
    // Set while an item's save stores the document.
    bool m_headerLockedByItem = false;
};

}  // namespace pelorn::documents
