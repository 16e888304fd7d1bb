#include "view/payment/payment_web_window.h"

#include "view/payment/certificate_chain.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcCardWindow, "pos.card.window")

namespace view {

namespace {

// Tells its owner when the cashier closes it.
class PaymentWindowWidget : public QWidget {
public:
    explicit PaymentWindowWidget(std::function<void()> onClose)
        : m_onClose(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (m_onClose)
            QMetaObject::invokeMethod(this, m_onClose, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_onClose;
};

} // namespace

PaymentWebPage::PaymentWebPage(QWebEngineProfile* profile, card::PaymentWindow& window,
                               QList<QSslCertificate> authorities, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_window(window)
    , m_authorities(std::move(authorities)) {
    connect(this, &QWebEnginePage::certificateError, this, &PaymentWebPage::onCertificateError);
}

bool PaymentWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    return m_window.allowNavigation(url);
}

void PaymentWebPage::onCertificateError(const QWebEngineCertificateError& error) {
    QWebEngineCertificateError copy = error;
    if (chainIssuedBy(copy.certificateChain(), m_authorities, copy.url().host())) {
        copy.acceptCertificate();
        return;
    }
    qCWarning(lcCardWindow) << "card payment page refused: its certificate is not trusted";
    copy.rejectCertificate();
}

PaymentWebWindow::PaymentWebWindow(const card::PaymentWindowSettings& settings,
                                   QList<QSslCertificate> authorities) {
    const QPointer<PaymentWebWindow> self(this);
    m_widget = new PaymentWindowWidget([self] {
        if (self)
            self->tearDown();
    });
    m_widget->setAttribute(Qt::WA_DeleteOnClose, false);
    m_widget->setWindowTitle(settings.title);
    // A name of its own per folder: two live profiles never share one storage.
    const QString storageName = QFileInfo(settings.dataFolder).fileName();
    m_profile = new QWebEngineProfile(storageName, m_widget);
    m_profile->setPersistentStoragePath(settings.dataFolder);
    m_profile->setCachePath(QDir(settings.dataFolder).filePath(QStringLiteral("cache")));
    m_profile->setHttpUserAgent(m_profile->httpUserAgent() + QLatin1Char(' ') +
                                settings.userAgentApplicationName);
    m_page = new PaymentWebPage(m_profile, *this, std::move(authorities), m_profile);
    m_view = new QWebEngineView(m_widget);
    m_view->setPage(m_page);
    auto* layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_page, &QWebEnginePage::loadFinished, this, [self](bool ok) {
        if (self && self->m_page)
            emit self->loadFinished(self->m_page->url(), ok);
    });
    m_widget->resize(settings.size);
    m_widget->move(settings.position);
    if (settings.usePositionAndSize)
        m_widget->setWindowFlag(Qt::FramelessWindowHint);
    m_widget->show();
}

PaymentWebWindow::~PaymentWebWindow() {
    m_closed = true;
    if (m_view)
        m_view->setPage(nullptr);
    // The page before its profile, the profile before the window that holds it.
    delete m_page.data();
    delete m_widget.data();
}

void PaymentWebWindow::load(const QUrl& url) {
    if (m_page)
        m_page->load(url);
}

void PaymentWebWindow::close() {
    if (m_widget)
        m_widget->hide();
    QMetaObject::invokeMethod(this, &PaymentWebWindow::tearDown, Qt::QueuedConnection);
}

void PaymentWebWindow::tearDown() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_widget)
        m_widget->hide();
    if (m_view)
        m_view->setPage(nullptr);
    delete m_page.data();
    delete m_profile.data();
    emit closed();
}

card::PaymentWindowFactory paymentWebWindowFactory(QList<QSslCertificate> authorities) {
    return [authorities](const card::PaymentWindowSettings& settings) -> card::PaymentWindow* {
        return new PaymentWebWindow(settings, authorities);
    };
}

} // namespace view
