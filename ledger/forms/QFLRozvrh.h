#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The chart of accounts ("Účtový rozvrh", LROZVRH) of a company keeping double-entry
// books: accounts with their type, opening balances and turnovers. A company
// keeping other books closes the window.
class TfmLRozvrh : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLRozvrh(QWidget* parent = nullptr);
    ~TfmLRozvrh() override;
    // The reports of the chart ("Účtový rozvrh"); those run on the current
    // account read it from the window's table.
    QString GetReportGroup() override { return QStringLiteral("UctovyRozvrh"); }

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLRozvrh> fmLRozvrh;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLRozvrhForm();

}  // namespace pelorn::ledger
