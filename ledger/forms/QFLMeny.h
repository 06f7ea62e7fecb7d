#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The currencies register ("Měny", LMENY): code, name, units, the stored rate
// and the country, and below them the dated rates of the current currency
// (LMENYKURZY), from which the rate for a date is taken.
class TfmLMeny : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLMeny(QWidget* parent = nullptr);
    ~TfmLMeny() override;

    // The grid of the dated rates of the current currency.
    TFDBGrid* FDBGridKurzy() const { return m_kurzy; }

protected:
    void FormCreate() override;

private:
    TFDBGrid* m_kurzy;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLMeny> fmLMeny;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLMenyForm();

}  // namespace pelorn::ledger
