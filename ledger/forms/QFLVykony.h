#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The register of activities (LVYKONY): code and name. Its caption follows the kind of
// bookkeeping of the open company (a household keeps other names).
class TfmLVykony : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLVykony(QWidget* parent = nullptr);
    ~TfmLVykony() override;
    QString RegisterCaption() override;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLVykony> fmLVykony;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLVykonyForm();

}  // namespace pelorn::ledger
