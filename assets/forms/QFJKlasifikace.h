#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::assets {

// The company's classification register of the fixed assets (JKLASIF):
// code and name, whose names the asset cards show. The grid alone is its
// default view; the rights are those of its declaration (entity 8110), and
// the module refuses deleting a code that assets use.
class TfmJKlasifikace : public ledger::TfmLRegister {
    Q_OBJECT
public:
    explicit TfmJKlasifikace(QWidget* parent = nullptr);
    ~TfmJKlasifikace() override;
    int GetDefaultViewMode() override { return 2; }

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmJKlasifikace> fmJKlasifikace;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowJKlasifikaceForm();

}  // namespace pelorn::assets
