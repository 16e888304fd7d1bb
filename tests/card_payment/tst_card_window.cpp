/*
 * Drives the real web payment window against a fake HTTPS back end, then checks the certificate
 * test behind it on its own. A window test sets the factory, prepares the replies and launches;
 * the page, its redirects and the result then arrive through the event loop, so outcomes are
 * mostly polled for with the QTRY macros. Evidence is read from the requests the back end recorded
 * and from the fixture's messages, errors, windows and order. The chain test takes a live server's
 * certificates from a plain TLS socket and varies the chain, authority and host given to the
 * check.
 */
#include "card_fixture.h"
#include "test_registry.h"

#include "view/payment/certificate_chain.h"
#include "view/payment/payment_web_window.h"

#include "tls_material.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTest>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineProfile>

using namespace cardtest;

namespace {

// The web engine shares its GL contexts with the application; that must be said before the
// application object exists.
const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The value just gives the constant an initialiser; the work is the side effect, done along
    // with the static initialisers.
    return true;
}();

// The body goes in unescaped, which is what lets pageGoingTo pass a script through it.
QByteArray html(const QString& body) {
    return (QStringLiteral("<!doctype html><html><head><title>pay</title></head><body>") + body +
            QStringLiteral("</body></html>"))
        .toUtf8();
}

// The card page of the fake back end: it goes on to `next` by itself, as the gateway's page does
// once the card terminal has answered.
FakeReply pageGoingTo(const QString& next) {
    // arg() puts the target inside a single-quoted script string, so it must not contain a quote
    // itself. The page starts the navigation, 200 ms after its script runs, and not the test.
    return FakeReply::raw(html(QStringLiteral("<p>Paying</p><script>setTimeout(function(){"
                                              "location.href='%1';},200);</script>")
                                   .arg(next)),
                          "text/html");
}

FakeReply redirectTo(const QString& location) {
    // The location is sent as given: a bare path stays on the same server, while a full https
    // address leads to another one, as the foreign redirect test needs.
    FakeReply reply = FakeReply::raw(QByteArray(), "text/html", 302);
    reply.headers.append({"Location", location.toUtf8()});
    return reply;
}

// The window's web profile, found among the children of its top-level window.
QWebEngineProfile* profileOf(const view::PaymentWebWindow& window) {
    // Null when the window has no widget or the widget holds no profile, so callers verify the
    // pointer before using it.
    return window.widget() ? window.widget()->findChild<QWebEngineProfile*>() : nullptr;
}

// Compares the path without its query: a request for /pos/api/windverify?token=TOKEN-55 counts
// towards /pos/api/windverify. The request method is not looked at.
int requestsTo(const testsupport::FakeBackend& backend, const QString& path) {
    int n = 0;
    for (const testsupport::RecordedRequest& r : backend.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

} // namespace

class CardWebWindowTest : public QObject {
    Q_OBJECT

    // The real window, trusting the fake back end's authority unless told otherwise.
    static void useWebWindows(CardFixture& f, bool trustBackEnd = true) {
        // With trustBackEnd false the list stays empty, and the window is given no authority that
        // vouches for the fake back end.
        QList<QSslCertificate> authorities;
        if (trustBackEnd)
            authorities << testsupport::FakeBackend::caCertificate();
        const card::PaymentWindowFactory make = view::paymentWebWindowFactory(authorities);
        // Wraps the real factory to record each window in webWindows, which is how the tests reach
        // it after launch(). The factory is captured by value because the local goes away when
        // this helper returns.
        f.screens.createWindow = [&f, make](const card::PaymentWindowSettings& s) {
            card::PaymentWindow* w = make(s);
            f.webWindows << w;
            return w;
        };
        // Both limits lie well above the waits they must not cut short: 10000 ms against a
        // verification delayed by 1500 ms, and 60000 ms against the kiosk test's waits of 20000
        // ms.
        f.screens.closeFallback = std::chrono::milliseconds(10000);
        f.screens.kioskTimeout = std::chrono::milliseconds(60000);
        f.apply();
    }

private slots:
    void pageRequestCarriesTheQueryAndTheUserAgent() {
        CardFixture f;
        useWebWindows(f);
        f.backend.setReplyForPath("GET", "/paywind.php",
                                  FakeReply::raw(html("<p>card</p>"), "text/html"));
        f.launch();
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(f.backend, "/paywind.php"), 1, 20000);
        const testsupport::RecordedRequest page = f.backend.requests().last();
        // Lists compare in order, so a moved parameter fails here just as a missing or an extra
        // one does.
        QCOMPARE(page.queryKeys(),
                 (QStringList{"pos_keys", "merchant_id", "pos_user_id", "phone_order", "device_id",
                              "device_uiid", "device_platform", "code_version", "lang", "amount",
                              "order_id", "type", "is_kiosk", "window"}));
        QCOMPARE(page.queryValue("pos_keys"), QStringLiteral("PK-cart"));
        QCOMPARE(page.queryValue("amount"), QStringLiteral("25.5"));
        const QByteArray agent = page.header("User-Agent");
        // The suffix together with the Mozilla check below shows that the program's name is added
        // to the engine's own agent and does not replace it.
        QVERIFY2(agent.endsWith(" Mirtavo POS/1.0.0"), agent.constData());
        QVERIFY(agent.contains("Mozilla"));
        QTRY_COMPARE(f.feedback.lastMessage(), card::kPageMessage);
        auto* window = qobject_cast<view::PaymentWebWindow*>(f.webWindows.last());
        QVERIFY(window);
        QCOMPARE(window->widget()->windowTitle(), QStringLiteral("WindCave payments"));
        QCOMPARE(window->widget()->size(), QSize(640, 650));
        QWebEngineProfile* profile = profileOf(*window);
        QVERIFY(profile);
        QCOMPARE(profile->persistentStoragePath(), OrderProvider::getWebViewPath());
        QVERIFY(!profile->isOffTheRecord());
    }

    // The verification is answered late; the window stays open until it has arrived, the result
    // is handled once, and the token never reaches a log.
    void redirectToTheResultIsHandledOnceAfterItsAnswer() {
        // Declared before the fixture, so it captures the fixture's construction too and is
        // destroyed after it.
        LogCapture logs;
        CardFixture f;
        useWebWindows(f);
        f.loadTwoLineCart();
        // The path taken is /paywind.php, by script to /gateway/done, by 302 to
        // /pos/api/windverify, whose answer is held back for 1500 ms.
        f.backend.setReplyForPath("GET", "/paywind.php", pageGoingTo("/gateway/done"));
        f.backend.setReplyForPath("GET", "/gateway/done",
                                  redirectTo("/pos/api/windverify?token=TOKEN-55"));
        f.backend.setReplyForPath("GET", "/pos/api/windverify",
                                  FakeReply::raw(html("<p>verified</p>"), "text/html")
                                      .delayed(std::chrono::milliseconds(1500)));
        QElapsedTimer sinceVerify;
        // The clock starts when the verification request arrives, not when it is answered, so the
        // time measured at closing includes the delay.
        connect(&f.backend, &testsupport::FakeBackend::requestReceived, this, [&] {
            if (f.backend.requests().last().path == QLatin1String("/pos/api/windverify"))
                sinceVerify.start();
        });
        bool closed = false;
        qint64 closedAfter = -1;
        f.launch();
        QVERIFY(!f.webWindows.isEmpty());
        // The window exists only after launch(), so the signal is connected here. If it closes
        // before any verification request, closedAfter stays -1 and the check below fails.
        connect(f.webWindows.last(), &card::PaymentWindow::closed, this, [&] {
            closed = true;
            closedAfter = sinceVerify.isValid() ? sinceVerify.elapsed() : -1;
        });
        QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
        // The 100 ms below the delay is slack for timers. A window closing at the redirect would
        // measure close to 0 and fail; one that waits for the answer measures about 1500.
        QVERIFY2(closedAfter >= 1400, qPrintable(QString::number(closedAfter)));
        QCOMPARE(requestsTo(f.backend, "/pos/api/windverify"), 1);
        QCOMPARE(f.backend.requests().last().queryValue("token"), QStringLiteral("TOKEN-55"));
        QCOMPARE(f.successDialogs.size(), 1);
        int paidMessages = 0;
        for (const auto& m : f.feedback.messages)
            paidMessages += m.text == card::kPaid ? 1 : 0;
        QCOMPARE(paidMessages, 1);
        QVERIFY(f.order().onlineCartItems().isEmpty());
        for (const QString& line : LogCapture::lines())
            QVERIFY2(!line.contains("TOKEN-55") && !line.contains("PK-cart"), qPrintable(line));
    }

    void foreignRedirectIsNeverRequested() {
        CardFixture f;
        useWebWindows(f);
        // caCertificate() is static, so this second back end comes under the authority the window
        // already trusts. A refusal therefore has to rest on the address, not on the certificate.
        testsupport::FakeBackend elsewhere;
        elsewhere.setReplyForPath("GET", "/pos/api/windverify",
                                  FakeReply::raw(html("<p>fake</p>"), "text/html"));
        f.backend.setReplyForPath("GET", "/paywind.php", pageGoingTo("/gateway/away"));
        f.backend.setReplyForPath("GET", "/gateway/away",
                                  redirectTo(QStringLiteral("https://") + elsewhere.baseAddress() +
                                             "/pos/api/windverify?token=T"));
        f.launch();
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(f.backend, "/gateway/away"), 1, 20000);
        // An absence cannot be polled for: once the redirect has been served, a fixed wait gives a
        // wrong request time to show up.
        QTest::qWait(1500);
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY(f.successDialogs.isEmpty());
        QVERIFY(f.errors.isEmpty());
        f.webWindows.last()->close();
        QTRY_VERIFY(f.errors.size() == 1); // closed without a result: cancelled
    }

    void untrustedCertificateLoadsNothing() {
        CardFixture f;
        useWebWindows(f, false);
        f.backend.setReplyForPath("GET", "/paywind.php",
                                  FakeReply::raw(html("<p>card</p>"), "text/html"));
        bool finished = false;
        // Starts as true so that a false value can come only from the signal.
        bool okLoad = true;
        f.launch();
        connect(f.webWindows.last(), &card::PaymentWindow::loadFinished, this,
                [&](const QUrl&, bool ok) {
                    finished = true;
                    okLoad = ok;
                });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
        QVERIFY(!okLoad);
        // The connection fails during the TLS handshake, before any HTTP request, so the query
        // with its keys is not sent.
        QCOMPARE(requestsTo(f.backend, "/paywind.php"), 0);
    }

    // Without the module holding the web view no window opens: the cashier is told so, the
    // reason is logged, and the cart stays for another try.
    void moduleThatCannotBeLoaded_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("logged");
        QTest::newRow("missing") << "missing" << "no such file";
        QTest::newRow("not a library") << "text" << "card_web_view.so";
        // A genuine Qt plugin, so the file loads as a library and the refusal has to come from
        // what it contains.
        QTest::newRow("another plugin") << "offscreen" << "not a card web view module";
    }
    void moduleThatCannotBeLoaded() {
        QFETCH(QString, module);
        QFETCH(QString, logged);
        QTemporaryDir folder;
        QString path = folder.filePath(QStringLiteral("card_web_view.so"));
        if (module == QLatin1String("text")) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            // The file object leaves scope at the end of this branch, which flushes and closes it
            // before the factory is given the path.
            text.write("not a library\n");
        } else if (module == QLatin1String("offscreen")) {
            path = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                   QStringLiteral("/platforms/libqoffscreen.so");
            // Without this check a Qt installation lacking the plugin would turn this row into a
            // second "missing" case.
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
        LogCapture logs;
        CardFixture f;
        f.loadTwoLineCart();
        f.screens.createWindow = view::paymentWebWindowFactory(
            {testsupport::FakeBackend::caCertificate()}, path);
        f.apply();
        f.launch();
        // Compared without waiting: the failure has been reported by the time launch() returns.
        QCOMPARE(f.feedback.lastMessage(), card::kCouldNotOpen);
        QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        QCOMPARE(f.order().onlineCartItems().size(), 2);
        QCOMPARE(requestsTo(f.backend, "/paywind.php"), 0);
        const QStringList lines = logs.lines().filter(QStringLiteral("window not opened"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(logged), qPrintable(lines.first()));
    }

    void kioskFolderIsRemovedAfterItsWindow() {
        KioskMode kiosk(true);
        CardFixture f;
        useWebWindows(f);
        f.backend.setReplyForPath("GET", "/paywind.php",
                                  pageGoingTo("/pos/api/windcaveRespCancelled"));
        f.backend.setReplyForPath("GET", "/pos/api/windcaveRespCancelled",
                                  FakeReply::raw(html("<p>cancelled</p>"), "text/html"));
        f.launch();
        auto* window = qobject_cast<view::PaymentWebWindow*>(f.webWindows.last());
        QVERIFY(window);
        QVERIFY(profileOf(*window));
        // Copied now, because the profile goes away with its window and the folder is still
        // checked after that.
        const QString folder = profileOf(*window)->persistentStoragePath();
        QVERIFY2(QFileInfo(folder).fileName().startsWith("payment_webview_kiosk_501_"),
                 qPrintable(folder));
        QCOMPARE(window->widget()->size(), QSize(50, 50));
        QCOMPARE(window->widget()->pos(), QPoint(-5000, -5000));
        // The folder has to be seen first; otherwise the last check would also pass for a folder
        // that was never created.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).exists(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f.order().kioskPaymentError(),
                                  std::optional<QString>(card::kCancelled), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).exists(), 20000);
    }
};

// The certificate check on its own, with the fake back end's own chain and a stranger's.
class CertificateChainTest : public QObject {
    Q_OBJECT
private slots:
    // Each later row changes one input of the first, trusted row, so a wrong result points to the
    // one rule that failed.
    void chains_data() {
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QString>("authority");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("the back end's chain, its authority") << "fake"
                                                             << "fake"
                                                             << "127.0.0.1" << true;
        QTest::newRow("another host name") << "fake"
                                           << "fake"
                                           << "127.0.0.2" << false;
        QTest::newRow("a name for an address") << "fake"
                                               << "fake"
                                               << "localhost" << false;
        QTest::newRow("no authority") << "fake"
                                      << "none"
                                      << "127.0.0.1" << false;
        QTest::newRow("another authority") << "fake"
                                           << "other"
                                           << "127.0.0.1" << false;
        QTest::newRow("the authority passed off as the chain") << "ca"
                                                               << "fake"
                                                               << "127.0.0.1" << false;
        QTest::newRow("empty chain") << "none"
                                     << "fake"
                                     << "127.0.0.1" << false;
    }
    void chains() {
        QFETCH(QString, chain);
        QFETCH(QString, authority);
        QFETCH(QString, host);
        QFETCH(bool, trusted);
        // Static, so the stranger's material is made once and shared by all the rows.
        static const demobackend::TlsMaterial other = demobackend::makeTlsMaterial();
        QVERIFY(other.valid);
        testsupport::FakeBackend backend;
        const QSslCertificate ca = testsupport::FakeBackend::caCertificate();
        // The back end's own certificate, as a client sees it.
        QSslSocket socket;
        socket.setSslConfiguration(backend.clientSslConfiguration());
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), backend.port());
        // The peer's chain is available only after the handshake; read earlier, it would be empty
        // and the "fake" rows would test nothing.
        QTRY_VERIFY(socket.isEncrypted());
        // "none" matches no branch here or below, so that list stays empty.
        QList<QSslCertificate> given;
        if (chain == QLatin1String("fake"))
            given = socket.peerCertificateChain();
        else if (chain == QLatin1String("ca"))
            given = {ca};
        QList<QSslCertificate> authorities;
        if (authority == QLatin1String("fake"))
            authorities = {ca};
        else if (authority == QLatin1String("other"))
            authorities = {other.ca};
        QCOMPARE(view::chainIssuedBy(given, authorities, host), trusted);
    }
};

// Q_OBJECT classes defined in a source file get their meta-object code from the .moc include,
// which has to follow their definitions.
POS_TEST_CLASS(CardWebWindowTest)
POS_TEST_CLASS(CertificateChainTest)

#include "tst_card_window.moc"
