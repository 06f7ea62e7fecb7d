#pragma once

#include "reports/engine/QqrLayout.h"

#include <QObject>

#include <memory>

// Pages produced from the event loop: each slice lays out until one more
// page is finished, then lets the loop run (a preview shows page 1 while
// the rest follows). Never a nested loop; a cancel is honoured between
// pages.
namespace pelorn::reports::qr {

class TQrPageProducer : public QObject {
    Q_OBJECT
public:
    // The layout is owned; the producer starts with Start.
    explicit TQrPageProducer(std::unique_ptr<TQrLayout> layout, QObject* parent = nullptr);
    ~TQrPageProducer() override;

    void Start();
    void Cancel();
    bool Running() const { return m_running; }
    const TQrLayout& Layout() const { return *m_layout; }
    // The pages finished so far, taken out of the layout (to keep them
    // when the production must stop and the producer go).
    std::vector<TQrPage> TakePages() { return m_layout->TakePages(); }

signals:
    void PageReady(int page);
    // The last page is made, or the production was cancelled.
    void Finished(bool cancelled);

private:
    void Slice();

    std::unique_ptr<TQrLayout> m_layout;
    bool m_running = false;
};

}  // namespace pelorn::reports::qr
