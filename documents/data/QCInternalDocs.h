#pragma once

// The internal documents ("Interní doklady", CINTDOKL) and their items
// (CINTDOKLSD) as an agenda of the documents module: their rules and the
// state of their saves. TdmC owns it and keeps the services its callers know
// as forwarders.

#include "documents/data/QCAgendaRules.h"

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

class TCInternalDocs final : public TCAgendaRules {
public:
    explicit TCInternalDocs(TdmC& module);

    // Entries without money, single or composite: the header numbers itself
    // in its series, follows its currency, pays a receivable or payable and
    // posts under key 0; the items pay and post under their keys and sum
    // into the header within their own save. Every store and delete is one
    // unit of work.
    void AttachRules() override;

    // The services TdmC forwards (their contracts are in DataModC.h).
    bool CheckIntDoklErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckIntDoklWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    bool CheckIntDoklErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckIntDoklWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckIntDoklSDErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckIntDoklSDWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    bool PostIntDoklToJournal(bool batchMode);
    bool PostIntDoklSDToJournal(bool batchMode);
    void SumIntDoklItemsIntoHeader();
    QVariant GetIntDoklDefaultValue(dataset::TField* field);
    bool LinkIntDoklItems();
    bool UnlinkIntDoklItems();

private:
    void AttachCalcFields();
    void AttachHeaderFieldRules();
    void AttachHeaderRules();
    void AttachItemRules();
    // The journal holding a record being edited or unsaved registers: a box
    // and an abort before an insert or edit, a refusal inside a unit (InUnit).
    void RefuseWhileBusy(bool inUnit);
    // Inside the delete's unit: the checks of the document and its items
    // (VAT period, hand posting, locks), the paid documents and the journal
    // lines of the document and its items taken back, the items removed.
    void DeleteWithItems(dataset::TDataSet& ds);
    // The payment dates and state of the documents the save under way paid
    // or stopped paying, refreshed in its unit (and forgotten).
    void RefreshPaidDocuments();

    TFTable& taIntDokl;
    TFTable& taIntDoklSD;
    dataset::TDataSource& dsIntDokl;
    // The document and the item as their edit began.
    QVariantList m_oldHeaderValues, m_oldItemValues;
    // The document's designation as its edit began (its items stay under it
    // until the document's store moves them).
    QString m_editStartRada, m_editStartCislo;
    // Set while an item's save stores the document.
    bool m_headerLockedByItem = false;
};

}  // namespace pelorn::documents
