#pragma once

#include "providers/order/payment_window.h"
#include "view/payment/card_web_view.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <memory>

class QWidget;

namespace view {

// The card payment window: a top-level window with a web view on a profile of its own, whose
// storage lies in the data folder it was given. Every navigation, redirects and frames included,
// is asked of the window's filter; a certificate error is accepted only for a chain from an
// authority handed in. The web engine starts with the first of them.
class PaymentWebWindow : public card::PaymentWindow {
    Q_OBJECT
public:
    PaymentWebWindow(CardWebViewMaker& maker, const card::PaymentWindowSettings& settings,
                     QList<QSslCertificate> authorities);
    ~PaymentWebWindow() override;

    void load(const QUrl& url) override;
    void bringForward() override;
    void close() override;

    // The top-level window; its web view and profile are among its children.
    QWidget* widget() const;

private:
    void tearDown();

    std::unique_ptr<CardWebView> m_view;
    bool m_closed = false;
};

// Makes PaymentWebWindows. authorities: the back end's own authorities as the back-end client is
// given them (tests and the demo); production gives none and trusts the system's alone.
// modulePath: the module holding the web view (the build's own when empty); when it cannot be
// loaded, making a window throws, naming why.
card::PaymentWindowFactory paymentWebWindowFactory(QList<QSslCertificate> authorities,
                                                   QString modulePath = {});

} // namespace view
