#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>

namespace card {

// How a card payment window is made: on the desk a window the cashier follows, in kiosk mode a
// tiny one off-screen while the page drives the card terminal.
struct PaymentWindowSettings {
    QSize size;
    QPoint position;
    bool usePositionAndSize = false;
    QString title;
    // Where the window keeps its cookies and cache.
    QString dataFolder;
    // Added to the browser's own user agent.
    QString userAgentApplicationName;
};

// A window that shows one card page. It asks before every navigation, redirects included, and
// loads only what it is allowed to.
class PaymentWindow : public QObject {
    Q_OBJECT
public:
    using NavigationFilter = std::function<bool(const QUrl& url)>;

    void setNavigationFilter(NavigationFilter filter) { m_filter = std::move(filter); }
    // Whether the window may go to url; windows ask this before each navigation.
    bool allowNavigation(const QUrl& url) const { return !m_filter || m_filter(url); }

    virtual void load(const QUrl& url) = 0;
    // Shows the window above the till's own, restored when it was minimised: the payment it
    // holds is the one the cashier must finish.
    virtual void bringForward() = 0;
    // Closes the window; closed() follows once it and its storage are released.
    virtual void close() = 0;

signals:
    void loadFinished(const QUrl& url, bool ok);
    // The window is gone, closed by its code or by hand.
    void closed();

private:
    NavigationFilter m_filter;
};

// Makes a window, or throws when none can be made. The caller owns it.
using PaymentWindowFactory = std::function<PaymentWindow*(const PaymentWindowSettings&)>;

} // namespace card
