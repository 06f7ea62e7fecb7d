#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The register of the VAT record groups ("záznamní povinnost"): order,
// group, parent group, return lines, print mark, name, template and the
// condition that selects the group's VAT records. It shows the definitions
// the ledger's taSkZazPv points at (SetSkZazPvTable).
class TfmLSkupZazPv : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLSkupZazPv(QWidget* parent = nullptr);
    ~TfmLSkupZazPv() override;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLSkupZazPv> fmLSkupZazPv;
// Brings the window to front (true) or creates it (false) under the wait
// cursor. A new window shows the groups of the returns from May 2004
// (LSKZPV11); the VAT return wizard points the table at the older groups
// itself when it processes an older period.
bool ShowLSkupZazPvForm();

}  // namespace pelorn::ledger
