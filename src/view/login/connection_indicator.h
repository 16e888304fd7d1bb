#pragma once

#include <QPointer>
#include <QWidget>

class ConnectivityProvider;
class QLabel;

namespace view {

// A small dot and "Online" (green) or "Offline" (red), following the connectivity state.
class ConnectionIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionIndicator(ConnectivityProvider* connectivity, QWidget* parent = nullptr);

    bool showsOnline() const { return m_online; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<ConnectivityProvider> m_connectivity;
    QLabel* m_label = nullptr;
    bool m_online = false;
};

} // namespace view
