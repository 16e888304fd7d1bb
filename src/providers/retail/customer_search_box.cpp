/*
 * Feeds a customer picker by two routes into one coroutine: opening searches at once, typing
 * restarts a rest timer, and each run takes a number that decides whether its answer still counts.
 */
#include "providers/retail/customer_search_box.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

namespace retail {

namespace {
Q_LOGGING_CATEGORY(lcCustomerBox, "pos.retail.customers")
}

CustomerSearchBox::CustomerSearchBox(Search search, QObject* parent)
    : QObject(parent)
    , m_search(std::move(search)) {
    m_rest.setSingleShot(true);
    // A coarse timer may fire up to 5% early: the search waits the whole rest, never less.
    m_rest.setTimerType(Qt::PreciseTimer);
    m_rest.setInterval(std::chrono::milliseconds(700));
    connect(&m_rest, &QTimer::timeout, this, [this] { run(m_text); });
}

void CustomerSearchBox::open() {
    // Without this, a rest still running would repeat the search started below.
    m_rest.stop();
    run(m_text);
}

void CustomerSearchBox::setText(const QString& text) {
    m_text = text;
    m_rest.start();
}

QCoro::Task<void> CustomerSearchBox::run(QString text) {
    const QPointer<CustomerSearchBox> self(this);
    const quint64 mine = ++m_latest;
    ++m_started;
    m_waiting = true;
    emit entriesChanged();
    QList<model::CustomerDetailsModel> found;
    try {
        if (m_search) {
            // The copy keeps the callable alive if the box is destroyed during the await.
            const Search search = m_search;
            found = co_await search(text);
        }
    } catch (const std::exception& error) {
        qCWarning(lcCustomerBox) << "customer search failed:" << error.what();
    }
    // With searches 1 and 2 running, answer 1 returns here and m_waiting stays set for 2.
    if (!self || mine != m_latest)
        co_return;
    m_waiting = false;
    m_entries = found;
    emit entriesChanged();
}

} // namespace retail

#include "moc_customer_search_box.cpp"
