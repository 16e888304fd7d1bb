#pragma once

#include "providers/order/payment_window.h"

#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

class QWebEngineCertificateError;

namespace view {

// The gateway's page: every navigation, redirects and frames included, is asked of the window's
// filter; a certificate error is accepted only for a chain from an authority handed in.
class PaymentWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    PaymentWebPage(QWebEngineProfile* profile, card::PaymentWindow& window,
                   QList<QSslCertificate> authorities, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // The page's console quotes its addresses, whose queries carry keys and tokens.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    void onCertificateError(const QWebEngineCertificateError& error);

    card::PaymentWindow& m_window;
    QList<QSslCertificate> m_authorities;
};

// The card payment window: a top-level window with a web view on a profile of its own, whose
// storage lies in the data folder it was given. The web engine starts with the first of them.
class PaymentWebWindow : public card::PaymentWindow {
    Q_OBJECT
public:
    PaymentWebWindow(const card::PaymentWindowSettings& settings,
                     QList<QSslCertificate> authorities);
    ~PaymentWebWindow() override;

    void load(const QUrl& url) override;
    void close() override;

    QWidget* widget() const { return m_widget; }
    QWebEngineView* view() const { return m_view; }
    QWebEngineProfile* profile() const { return m_profile; }

private:
    void tearDown();

    QPointer<QWidget> m_widget;
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEngineProfile> m_profile;
    QPointer<PaymentWebPage> m_page;
    bool m_closed = false;
};

// Makes PaymentWebWindows. authorities: the back end's own authorities as the back-end client is
// given them (tests and the demo); production gives none and trusts the system's alone.
card::PaymentWindowFactory paymentWebWindowFactory(QList<QSslCertificate> authorities);

} // namespace view
