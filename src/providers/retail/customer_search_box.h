#pragma once

#include "model/customer_details_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace retail {

// The search box of a customer picker: the entries are searched once when the menu opens and
// again once typing has rested for the delay (700 ms). Only the newest search's answer fills
// the entries, whatever order the answers come in.
class CustomerSearchBox : public QObject {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<model::CustomerDetailsModel>>(QString text)>;
    explicit CustomerSearchBox(Search search, QObject* parent = nullptr);

    void setDelay(std::chrono::milliseconds delay) { m_rest.setInterval(delay); }
    // The menu opened: a search of the box's text now.
    void open();
    // The box's text changed: a search once typing rests.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    const QList<model::CustomerDetailsModel>& entries() const { return m_entries; }
    bool isWaiting() const { return m_waiting; }
    int searchesStarted() const { return m_started; }

signals:
    void entriesChanged();

private:
    QCoro::Task<void> run(QString text);

    Search m_search;
    QTimer m_rest;
    QString m_text;
    QList<model::CustomerDetailsModel> m_entries;
    quint64 m_latest = 0;
    bool m_waiting = false;
    int m_started = 0;
};

} // namespace retail
