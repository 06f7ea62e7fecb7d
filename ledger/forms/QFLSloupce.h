#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

#include <memory>

namespace pelorn::ledger {

// The columns of the cash journal (LSLOUPCE) of single-entry books, for a
// household its groups of receipts and expenditure: each column with its
// type, turnover, budget and the difference of the two. The caption follows
// the kind of bookkeeping; a company keeping double-entry books closes the
// window. The window follows the columns through the ledger's multiplexer
// of dsSloupce.
class TfmLSloupce : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLSloupce(QWidget* parent = nullptr);
    ~TfmLSloupce() override;

    QString RegisterCaption() override;
    int GetDefaultViewMode() override { return 2; }
    QString GetReportGroup() override { return QStringLiteral("Sloupce"); }

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    class TNotifyAdapter;
    std::unique_ptr<TNotifyAdapter> m_notify;
    bool m_subscribed = false;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLSloupce> fmLSloupce;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLSloupceForm();

}  // namespace pelorn::ledger
