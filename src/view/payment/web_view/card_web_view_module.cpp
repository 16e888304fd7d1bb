// The card window's web view with the web engine behind it, built as a module of its own so that
// only a till that opens a card window loads the engine (see card_web_view.h).
#include "view/payment/card_web_view.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

Q_LOGGING_CATEGORY(lcCardWebView, "pos.card.window")

namespace {

// Tells its owner when the cashier closes it.
class CardWebWindow : public QWidget {
public:
    explicit CardWebWindow(std::function<void()> onClose)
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

// Every navigation, redirects and frames included, is asked of the hooks; a certificate error is
// accepted only for a chain the hooks trust.
class CardWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    CardWebPage(QWebEngineProfile* profile, const view::CardWebViewHooks& hooks, QObject* parent)
        : QWebEnginePage(profile, parent)
        , m_hooks(hooks) {
        connect(this, &QWebEnginePage::certificateError, this, &CardWebPage::onCertificateError);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return m_hooks.allowNavigation && m_hooks.allowNavigation(url);
    }
    // The page's console quotes its addresses, whose queries carry keys and tokens.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    void onCertificateError(const QWebEngineCertificateError& error) {
        QWebEngineCertificateError copy = error;
        if (m_hooks.trustChain && m_hooks.trustChain(copy.certificateChain(), copy.url().host())) {
            copy.acceptCertificate();
            return;
        }
        qCWarning(lcCardWebView) << "card payment page refused: its certificate is not trusted";
        copy.rejectCertificate();
    }

    const view::CardWebViewHooks m_hooks;
};

class WebEngineCardView : public view::CardWebView {
public:
    WebEngineCardView(const card::PaymentWindowSettings& settings, view::CardWebViewHooks hooks)
        : m_hooks(std::move(hooks)) {
        m_window = new CardWebWindow(m_hooks.closedByHand);
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->setWindowTitle(settings.title);
        // A name of its own per folder: two live profiles never share one storage.
        const QString storageName = QFileInfo(settings.dataFolder).fileName();
        m_profile = new QWebEngineProfile(storageName, m_window);
        m_profile->setPersistentStoragePath(settings.dataFolder);
        m_profile->setCachePath(QDir(settings.dataFolder).filePath(QStringLiteral("cache")));
        m_profile->setHttpUserAgent(m_profile->httpUserAgent() + QLatin1Char(' ') +
                                    settings.userAgentApplicationName);
        m_page = new CardWebPage(m_profile, m_hooks, m_profile);
        m_view = new QWebEngineView(m_window);
        m_view->setPage(m_page);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        const QPointer<CardWebPage> page = m_page;
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page,
                         [page, finished = m_hooks.loadFinished](bool ok) {
                             if (page && finished)
                                 finished(page->url(), ok);
                         });
        m_window->resize(settings.size);
        m_window->move(settings.position);
        if (settings.usePositionAndSize)
            m_window->setWindowFlag(Qt::FramelessWindowHint);
        m_window->show();
    }

    ~WebEngineCardView() override {
        if (m_view)
            m_view->setPage(nullptr);
        // The page before its profile, the profile before the window that holds it.
        delete m_page.data();
        delete m_window.data();
    }

    QWidget* window() const override { return m_window; }

    void load(const QUrl& url) override {
        if (m_page)
            m_page->load(url);
    }

    void hide() override {
        if (m_window)
            m_window->hide();
    }

    void release() override {
        if (m_view)
            m_view->setPage(nullptr);
        delete m_page.data();
        delete m_profile.data();
    }

private:
    // Before the page, which refers to them.
    const view::CardWebViewHooks m_hooks;
    QPointer<QWidget> m_window;
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEngineProfile> m_profile;
    QPointer<CardWebPage> m_page;
};

} // namespace

class WebEngineCardViewMaker : public QObject, public view::CardWebViewMaker {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID POS_CARD_WEB_VIEW_MAKER_IID)
    Q_INTERFACES(view::CardWebViewMaker)
public:
    std::unique_ptr<view::CardWebView> make(const card::PaymentWindowSettings& settings,
                                            view::CardWebViewHooks hooks) override {
        return std::make_unique<WebEngineCardView>(settings, std::move(hooks));
    }
};

#include "card_web_view_module.moc"
