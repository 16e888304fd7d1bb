#pragma once

#include <QObject>

#include <QCoroSignal>
#include <QCoroTask>

namespace cart {

// Releases the one caller waiting for an add; completes once, later calls do nothing.
class AddCompleter : public QObject {
    Q_OBJECT
public:
    bool isCompleted() const { return m_completed; }
    void complete() {
        if (m_completed)
            return;
        m_completed = true;
        emit completed();
    }
    QCoro::Task<void> wait() {
        if (!m_completed)
            co_await qCoro(this, &AddCompleter::completed);
    }

signals:
    void completed();

private:
    bool m_completed = false;
};

} // namespace cart
