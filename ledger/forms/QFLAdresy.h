#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

class QTabWidget;

namespace pelorn::ledger {

// The address book ("Adresář", LADRESY): the partners with their names,
// addresses, identification, bank connection and terms, and on the pages
// of the detail the partner's bank accounts (LADRUCT), further addresses
// (LADRADR) and contact persons (LADROS), which follow the current partner.
class TfmLAdresy : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLAdresy(QWidget* parent = nullptr);
    ~TfmLAdresy() override;

    QTabWidget* pcDetail() const { return m_pages; }
    TFDBGrid* FDBGridUcty() const { return m_ucty; }
    TFDBGrid* FDBGridAdresy() const { return m_adresy; }
    TFDBGrid* FDBGridOsoby() const { return m_osoby; }

    // The import and export of the partners and of the current partner's
    // accounts, addresses and persons, the details with the master option.
    void DataImport() override;
    void DataExport() override;
    // A postcode or a place of the partner (also its invoicing address and
    // its further addresses) picked from the municipalities brings both:
    // the register's PSC and Obec into the record's postcode and place.
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;

protected:
    void FormCreate() override;

private:
    QTabWidget* m_pages;
    TFDBGrid* m_ucty;
    TFDBGrid* m_adresy;
    TFDBGrid* m_osoby;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLAdresy> fmLAdresy;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLAdresyForm();

}  // namespace pelorn::ledger
