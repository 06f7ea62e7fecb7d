#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The account classes ("Třídy účtů", LTRIDY) of a company keeping double-entry books;
// a company keeping other books closes the window.
class TfmLTridy : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLTridy(QWidget* parent = nullptr);
    ~TfmLTridy() override;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLTridy> fmLTridy;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLTridyForm();

}  // namespace pelorn::ledger
