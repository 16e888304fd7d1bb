/*
 * Puts a web view from the maker behind the payment window interface and ends it in one place. The
 * hooks carry the view's questions and reports back to this object. A close by the program or by
 * the cashier leads to tearDown(), which lets the page go and emits closed() once.
 */
#include "view/payment/payment_web_window.h"

#include "view/payment/certificate_chain.h"

#include <QPointer>
#include <QWidget>

namespace view {

PaymentWebWindow::PaymentWebWindow(CardWebViewMaker& maker,
                                   const card::PaymentWindowSettings& settings,
                                   QList<QSslCertificate> authorities) {
    // A hook may be called once this object is gone, so it holds a guarded pointer; navigation is
    // then refused.
    const QPointer<PaymentWebWindow> self(this);
    CardWebViewHooks hooks;
    hooks.allowNavigation = [self](const QUrl& url) { return self && self->allowNavigation(url); };
    hooks.trustChain = [authorities = std::move(authorities)](const QList<QSslCertificate>& chain,
                                                              const QString& host) {
        return chainIssuedBy(chain, authorities, host);
    };
    hooks.loadFinished = [self](const QUrl& url, bool ok) {
        if (self)
            emit self->loadFinished(url, ok);
    };
    hooks.closedByHand = [self] {
        if (self)
            self->tearDown();
    };
    m_view = maker.make(settings, std::move(hooks));
}

PaymentWebWindow::~PaymentWebWindow() {
    // Set first, so that a tearDown() reached while the view is being deleted does nothing.
    m_closed = true;
    m_view.reset();
}

QWidget* PaymentWebWindow::widget() const {
    return m_view ? m_view->window() : nullptr;
}

void PaymentWebWindow::load(const QUrl& url) {
    if (m_view)
        m_view->load(url);
}

void PaymentWebWindow::bringForward() {
    QWidget* window = widget();
    if (m_closed || !window)
        return;
    // Clears the minimized bit alone, so a maximized window comes back maximized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void PaymentWebWindow::close() {
    if (m_view)
        m_view->hide();
    // Hidden at once but torn down on a later turn, so close() may be called from within one of
    // the page's own callbacks.
    QMetaObject::invokeMethod(this, &PaymentWebWindow::tearDown, Qt::QueuedConnection);
}

void PaymentWebWindow::tearDown() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_view) {
        m_view->hide();
        m_view->release();
    }
    emit closed();
}

card::PaymentWindowFactory paymentWebWindowFactory(QList<QSslCertificate> authorities,
                                                   QString modulePath) {
    return [authorities,
            modulePath](const card::PaymentWindowSettings& settings) -> card::PaymentWindow* {
        return new PaymentWebWindow(cardWebViewMaker(modulePath), settings, authorities);
    };
}

} // namespace view

#include "moc_payment_web_window.cpp"
