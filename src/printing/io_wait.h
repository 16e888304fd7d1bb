#pragma once

#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <chrono>

namespace printing::detail {

// Waits for the first of: something went right, something went wrong, time ran out. Sockets
// report through several signals; connect each to done() or failed(). A failure sticks; done
// can be re-armed with rearm() for the next step.
class IoWait : public QObject {
    Q_OBJECT
public:
    enum class Result { Pending, Done, Failed, TimedOut };

    IoWait();

    // Returns at once when the outcome is already known.
    QCoro::Task<Result> wait(std::chrono::milliseconds timeout);
    void rearm();

    void done();
    void failed();

signals:
    void settled();

private:
    void settle(Result result);

    Result m_result = Result::Pending;
    QTimer m_timer;
};

// Waits until the device has handed every queued byte to the system. Fails when no byte moves
// for `stallTimeout` (a printer that stopped reading) or when `wait` reports a failure (its
// caller wires the device's error signal to it).
QCoro::Task<IoWait::Result> drainWrites(QIODevice& device, IoWait& wait,
                                        std::chrono::milliseconds stallTimeout);

} // namespace printing::detail
