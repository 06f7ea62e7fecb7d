#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::data {
struct TAgendaDef;
}

namespace pelorn::assets {

// The depreciation groups and rates of the income tax act, shared by every
// company (GODPSAZ of the general data module): from which date a row is
// valid, the group, its name and period, the straight-line rates and the
// accelerated coefficients. Everyone with an open company may look at them;
// the general data module lets only users with the register's right change
// them. The grid alone is its default view.
class TfmJOdpSazby : public ledger::TfmLRegister {
    Q_OBJECT
public:
    explicit TfmJOdpSazby(QWidget* parent = nullptr);
    ~TfmJOdpSazby() override;
    int GetDefaultViewMode() override { return 2; }

protected:
    void FormCreate() override;
};

// The window's declaration: the command "miJOdpSazby", no access entity of
// the window's own (the rights are checked where the rates are stored).
const data::TAgendaDef& OdpSazbyAgenda();

// The one window of the class; empty while it is closed.
extern QPointer<TfmJOdpSazby> fmJOdpSazby;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowJOdpSazbyForm();

}  // namespace pelorn::assets
