#pragma once

#include "payroll/forms/EMRegister.h"

#include <QPointer>

#include <functional>

class QLabel;

namespace pelorn::payroll {

// The register "Pojišťovny" of the health insurers (MPOJIST.DB), guarded by
// access entity 5110: the grid and the detail of every field of the
// insurer. The bank account is picked from the address book (the field
// lookup of the grid's column BaUcet), the labels "E-mail" and "WWW" open
// the insurer's addresses, the municipalities register fills the postcode
// and the town, and a single-entry company does not see the analytic
// account AU. The fields propose the payroll defaults of an insurer.
class TfmMPojist : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMPojist(QWidget* parent = nullptr);

    // The framework's grid and detail.
    int GetDefaultViewMode() override { return shell::TfmAbsDb::GetDefaultViewMode(); }
    void FirmaChanged() override;
    // In the grid's column BaUcet the accounts of the insurer's firm in the
    // address book; elsewhere the framework's lookup. A table that may not
    // be written says so and opens nothing.
    bool OpenFieldLookup() override;
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;

    // The clicks on "E-mail" and "WWW": false when nothing was opened.
    bool OpenEmail();
    bool OpenWeb();
    // The bank account of the insurer's firm chosen into the row, which
    // stays in edit; false when none was chosen.
    bool PickBankAccount();

    // Opens an address (mailto:, http:, https:); the program's opener
    // unless a test replaces it.
    static std::function<bool(const QString& address)> OpenAddressHook;

    QLabel* laEmail = nullptr;
    QLabel* laWWW = nullptr;
    QLabel* laAU = nullptr;
    TFDBEdit* edAU = nullptr;

protected:
    void FormCreate() override;

private:
    bool OpenLink(const QString& field, const QString& emptyQuestion, bool mail);
};

// The one window of the class while it is open.
extern QPointer<TfmMPojist> fmMPojist;

}  // namespace pelorn::payroll
