#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The register of jobs (LZAKAZKY): code and name. Its caption follows the kind of
// bookkeeping of the open company (a household keeps other names).
class TfmLZakazky : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLZakazky(QWidget* parent = nullptr);
    ~TfmLZakazky() override;
    QString RegisterCaption() override;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLZakazky> fmLZakazky;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLZakazkyForm();

}  // namespace pelorn::ledger
