/*
 * Turns signals and a timer into one outcome that a coroutine can await. settle() keeps the first
 * outcome and ignores later ones until rearm(). An outcome that comes before wait() stays in
 * m_result and is returned at once.
 */
#include "printing/io_wait.h"

#include <QCoroSignal>

namespace printing::detail {

IoWait::IoWait() {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { settle(Result::TimedOut); });
}

QCoro::Task<IoWait::Result> IoWait::wait(std::chrono::milliseconds timeout) {
    if (m_result == Result::Pending) {
        m_timer.start(timeout);
        co_await qCoro(this, &IoWait::settled);
        m_timer.stop();
    }
    co_return m_result;
}

void IoWait::rearm() {
    if (m_result != Result::Failed)
        m_result = Result::Pending;
}

void IoWait::done() {
    settle(Result::Done);
}

void IoWait::failed() {
    settle(Result::Failed);
}

void IoWait::settle(Result result) {
    if (m_result != Result::Pending)
        return;
    m_result = result;
    emit settled();
}

QCoro::Task<IoWait::Result> drainWrites(QIODevice& device, IoWait& wait,
                                        std::chrono::milliseconds stallTimeout) {
    const auto progress = QObject::connect(&device, &QIODevice::bytesWritten, &wait, &IoWait::done);
    IoWait::Result result = IoWait::Result::Done;
    while (device.bytesToWrite() > 0) {
        // Each write report restarts the time-out, so it bounds a standstill and not the whole
        // transfer. Done left by the connection must be cleared first, while Failed stays and ends
        // the loop.
        wait.rearm();
        result = co_await wait.wait(stallTimeout);
        if (result != IoWait::Result::Done)
            break;
    }
    QObject::disconnect(progress);
    co_return result;
}

} // namespace printing::detail

#include "moc_io_wait.cpp"
