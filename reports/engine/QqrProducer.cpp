/*
 * Lays out a report in slices from the event loop: Start queues the first slice, and each slice
 * queues the next until Step returns false and Finished is emitted.
 */
#include "reports/engine/QqrProducer.h"

#include <QTimer>

namespace pelorn::reports::qr {

TQrPageProducer::TQrPageProducer(std::unique_ptr<TQrLayout> layout, QObject* parent)
    : QObject(parent), m_layout(std::move(layout))
{
    m_layout->OnPageReady = [this](int page) { emit PageReady(page); };
}

TQrPageProducer::~TQrPageProducer() = default;

void TQrPageProducer::Start()
{
    if (m_running)
        return;
    m_running = true;
    // With this object as the timer's context, a queued slice is dropped when the producer is
    // destroyed.
    QTimer::singleShot(0, this, &TQrPageProducer::Slice);
}

void TQrPageProducer::Cancel() { m_layout->Cancel(); }

void TQrPageProducer::Slice()
{
    if (m_layout->Step()) {
        QTimer::singleShot(0, this, &TQrPageProducer::Slice);
        return;
    }
    // Cleared before the signal, so a slot of Finished already sees Running() false.
    m_running = false;
    emit Finished(m_layout->Cancelled());
}

}  // namespace pelorn::reports::qr
