#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The register of cost centres (LSTRED): code and name. Its caption follows the kind of
// bookkeeping of the open company (a household keeps other names).
class TfmLStred : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLStred(QWidget* parent = nullptr);
    ~TfmLStred() override;
    QString RegisterCaption() override;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLStred> fmLStred;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLStredForm();

}  // namespace pelorn::ledger
