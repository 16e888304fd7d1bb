/*
 * Tests the card payment flow from three sides: how an address is classified, what a launched
 * window and its result do to the sale, and when paying again places a new order. The classifier
 * tests are tables over functions that need no window. The other two classes build a CardFixture,
 * launch a payment and then play the page by calling navigate, finishLoad or closeByHand on the
 * fake window. Outcomes arrive partly through queued calls and timers, so the tests settle the
 * event loop before they read errors, sounds or the order. Kiosk mode is shared by the whole
 * process, so KioskMode is declared before the fixture and outlives it.
 */
#include "card_fixture.h"
#include "test_registry.h"

#include "providers/order/payment_url_classifier.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

using namespace cardtest;
using card::PaymentUrlKind;
using testsupport::FakeJson;

// Lets the enum travel through QVariant, which addColumn and QFETCH use for their values. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(card::PaymentUrlKind)

namespace {

// The cast gives QCOMPARE an int to set against int literals, since std::count returns the
// iterator's difference type.
int count(const QList<feedback::Sound>& sounds, feedback::Sound sound) {
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound));
}

} // namespace

// Qt Test calls each slot once for every row that the slot of the same name with the _data ending
// has filled in.
class PaymentUrlClassifierTest : public QObject {
    Q_OBJECT
private slots:
    void classify_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::addColumn<PaymentUrlKind>("kind");
        // The base address is host and port without a scheme, as the backend's settings hold it; h
        // is the same address as a page would request it, with https in front.
        const QString b = QStringLiteral("127.0.0.1:8443");
        const QString h = QStringLiteral("https://127.0.0.1:8443");
        QTest::newRow("login success") << b << h + "/login_success" << PaymentUrlKind::LoginSuccess;
        QTest::newRow("paid") << b << h + "/pos/api/windverify" << PaymentUrlKind::Paid;
        QTest::newRow("time-out") << b << h + "/pos/api/winderror" << PaymentUrlKind::TimedOut;
        QTest::newRow("declined") << b << h + "/pos/api/windcaveRespCardDeclined"
                                  << PaymentUrlKind::Declined;
        QTest::newRow("cancelled")
            << b << h + "/pos/api/windcaveRespCancelled" << PaymentUrlKind::Cancelled;
        // The query plays no part in the kind: only the path decides, so a token or order id added
        // to a result address still counts as paid.
        QTest::newRow("paid with a token")
            << b << h + "/pos/api/windverify?token=T-1&order_id=5" << PaymentUrlKind::Paid;
        // Result paths must match exactly. One added slash makes this Other, while the payment
        // page further down is still Page with the same addition.
        QTest::newRow("result with a trailing slash")
            << b << h + "/pos/api/windverify/" << PaymentUrlKind::Other;
        // Guards against matching by prefix: this path begins with the whole paid path and still
        // must not mark anything as paid.
        QTest::newRow("a longer path")
            << b << h + "/pos/api/windverify_cart" << PaymentUrlKind::Other;
        QTest::newRow("root") << b << h + "/" << PaymentUrlKind::Other;
        QTest::newRow("page") << b << h + "/paywind.php?amount=5" << PaymentUrlKind::Page;
        QTest::newRow("page with a trailing slash")
            << b << h + "/paywind.php/" << PaymentUrlKind::Page;
        // From here on the path is the paid one, but one part of the origin is off. Host, port and
        // scheme must each agree with the base address, or the address is Foreign whatever its
        // path says.
        QTest::newRow("another host")
            << b << "https://127.0.0.2:8443/pos/api/windverify" << PaymentUrlKind::Foreign;
        QTest::newRow("another port")
            << b << "https://127.0.0.1:8444/pos/api/windverify" << PaymentUrlKind::Foreign;
        // An https address without a port means 443, which is not the 8443 of the base address.
        QTest::newRow("default port against a given one")
            << b << "https://127.0.0.1/pos/api/windverify" << PaymentUrlKind::Foreign;
        QTest::newRow("plain http")
            << b << "http://127.0.0.1:8443/pos/api/windverify" << PaymentUrlKind::Foreign;
        // Host and port are right here; the user name in front of them is enough to make the
        // address Foreign.
        QTest::newRow("user info")
            << b << "https://x@127.0.0.1:8443/pos/api/windverify" << PaymentUrlKind::Foreign;
        QTest::newRow("a data address") << b << "data:text/html,hi" << PaymentUrlKind::Foreign;
        // A base address without a port stands for 443, so writing that port out changes nothing.
        // The host is compared without regard to case.
        QTest::newRow("host without port, 443 written")
            << "pos.example"
            << "https://POS.example:443/pos/api/windverify" << PaymentUrlKind::Paid;
        // With no base address nothing can belong to the back end, so even a result path comes out
        // as Foreign.
        QTest::newRow("no base address")
            << ""
            << "https://127.0.0.1:8443/pos/api/windverify" << PaymentUrlKind::Foreign;
        // A base address that carries a path is not a plain host and port, and then even an
        // address with the right host and port is refused.
        QTest::newRow("base address with a path")
            << "127.0.0.1:8443/x" << h + "/pos/api/windverify" << PaymentUrlKind::Foreign;
    }
    void classify() {
        QFETCH(QString, base);
        QFETCH(QString, url);
        QFETCH(PaymentUrlKind, kind);
        QCOMPARE(card::PaymentUrlClassifier(base).classify(QUrl(url)), kind);
    }

    // The normalized column is what path alone must become; matches says whether path and other
    // count as the same path.
    void normalize_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("matches");
        QTest::newRow("root stays") << "/"
                                    << "/"
                                    << "/" << true;
        // An empty path is not turned into the root, and the two do not match.
        QTest::newRow("empty stays") << ""
                                     << ""
                                     << "/" << false;
        QTest::newRow("one slash goes") << "/paywind.php/"
                                        << "/paywind.php"
                                        << "/paywind.php" << true;
        // Just one slash is taken off: "/a//" becomes "/a/", which is still not "/a".
        QTest::newRow("only one slash goes") << "/a//"
                                             << "/a/"
                                             << "/a" << false;
        // Here the extra slash is on the other side, which shows that both arguments are
        // normalized before they are compared.
        QTest::newRow("no slash") << "/a"
                                  << "/a"
                                  << "/a/" << true;
        QTest::newRow("case counts") << "/A"
                                     << "/A"
                                     << "/a" << false;
    }
    void normalize() {
        QFETCH(QString, path);
        QFETCH(QString, normalized);
        QFETCH(QString, other);
        QFETCH(bool, matches);
        QCOMPARE(card::normalizeWindcavePath(path), normalized);
        QCOMPARE(card::matchesWindcavePath(path, other), matches);
    }
};

// Launches straight through the provider, without placing an order first, so each test sees just
// the window, its result and what the result does to the cart, the messages and the sounds.
class CardLaunchTest : public QObject {
    Q_OBJECT
private slots:
    void pageAddressAndDeskWindow() {
        CardFixture f;
        f.launch(QStringLiteral("25.5"), QStringLiteral("501"));
        FakePaymentWindow* w = f.lastWindow();
        QVERIFY(w);
        QCOMPARE(w->loads.size(), 1);
        const QUrl page = w->loads.first();
        QCOMPARE(page.scheme(), QStringLiteral("https"));
        QCOMPARE(page.host() + ':' + QString::number(page.port()), f.backend.baseAddress());
        QCOMPARE(page.path(), QStringLiteral("/paywind.php"));
        const QUrlQuery query(page);
        // Comparing the keys as a list fixes their order as well as their names, and fails on a
        // key that is added or dropped.
        QStringList keys;
        for (const auto& [key, value] : query.queryItems())
            keys << key;
        QCOMPARE(keys, (QStringList{"pos_keys", "merchant_id", "pos_user_id", "phone_order",
                                    "device_id", "device_uiid", "device_platform", "code_version",
                                    "lang", "amount", "order_id", "type", "is_kiosk", "window"}));
        QCOMPARE(query.queryItemValue("pos_keys"), QStringLiteral("PK-cart"));
        QCOMPARE(query.queryItemValue("device_platform"), QStringLiteral("android"));
        // The amount goes into the address as the text that was given, "25.5", not padded to two
        // decimals.
        QCOMPARE(query.queryItemValue("amount"), QStringLiteral("25.5"));
        QCOMPARE(query.queryItemValue("order_id"), QStringLiteral("501"));
        QCOMPARE(query.queryItemValue("is_kiosk"), QStringLiteral("0"));
        QCOMPARE(query.queryItemValue("window"), QStringLiteral("1"));
        QVERIFY(query.queryItemValue("device_id").endsWith(QStringLiteral("_u-3")));

        QCOMPARE(w->settings.size, QSize(640, 650));
        QCOMPARE(w->settings.position, QPoint(0, 0));
        QCOMPARE(w->settings.title, QStringLiteral("WindCave payments"));
        QCOMPARE(w->settings.userAgentApplicationName, QStringLiteral("Mirtavo POS/1.0.0"));
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(w->settings.dataFolder, QDir(documents).filePath("payment_webview"));
        // Called without an argument or with an empty one, the path is the shared desk folder.
        // Kiosk windows get a folder with the order id in its name instead.
        QCOMPARE(OrderProvider::getWebViewPath(), w->settings.dataFolder);
        QCOMPARE(OrderProvider::getWebViewPath(QString()), w->settings.dataFolder);
        // A desk window is open at this point, and it must not count as a kiosk one.
        QVERIFY(!f.order().isKioskPaymentWindowOpen());

        // The page itself, also with one added "/", shows the 20 s bar.
        QVERIFY(w->navigate(page));
        QCOMPARE(f.feedback.lastMessage(), card::kPageMessage);
        QCOMPARE(f.feedback.messages.last().color, feedback::kSuccessGreen);
        QCOMPARE(f.feedback.messages.last().time, std::chrono::milliseconds(20000));
        // Emptied so that the next check can only be met by a fresh message, and so that the count
        // at the end starts from zero.
        f.feedback.messages.clear();
        QVERIFY(w->navigate(f.base() + "/paywind.php/"));
        QCOMPARE(f.feedback.lastMessage(), card::kPageMessage);
        QVERIFY(w->navigate(f.base() + "/"));
        QVERIFY(w->navigate(f.base() + "/pos/api/windverify/"));
        f.settle(50);
        // The root and the result path with an added slash are both Other: the window may load
        // them, but they neither end the payment nor close the window.
        QCOMPARE(w->closeRequests, 0);
        QVERIFY(f.errors.isEmpty());
        // The one message is from the page address with its added slash; the two Other addresses
        // put up none.
        QCOMPARE(f.feedback.messages.size(), 1);
    }

    void kioskWindowsGetFoldersOfTheirOwn() {
        KioskMode kiosk(true);
        CardFixture f;
        f.launch();
        // One window per order: while it is open, launching the order again opens no other.
        f.launch();
        // The list keeps its entry when a window is destroyed, because a QPointer turns null and
        // stays in place. Its size therefore counts windows ever made, not windows open now.
        QCOMPARE(f.windows.size(), 1);
        FakePaymentWindow* first = f.windows[0];
        QVERIFY(!first->isClosed);
        // A kiosk window is tiny and placed far off the screen, so the customer does not see it.
        // The position takes effect only together with usePositionAndSize, hence the check on that
        // flag.
        QCOMPARE(first->settings.size, QSize(50, 50));
        QCOMPARE(first->settings.position, QPoint(-5000, -5000));
        QVERIFY(first->settings.usePositionAndSize);
        QCOMPARE(QUrlQuery(first->loads.first()).queryItemValue("is_kiosk"), QStringLiteral("1"));
        QVERIFY(f.order().isKioskPaymentWindowOpen());
        // Copied out of the window now, because the window may be gone by the time the folder is
        // checked again.
        const QString firstFolder = first->settings.dataFolder;
        const QString name = QFileInfo(firstFolder).fileName();
        QVERIFY2(name.startsWith("payment_webview_kiosk_501_"), qPrintable(name));
        // The prefix "payment_webview_kiosk_501_" is 26 characters long, so mid(26) is what
        // follows it. toLongLong gives 0 for text that is not a number, so this also checks that
        // the rest is numeric.
        QVERIFY(name.mid(26).toLongLong() > 0);
        QVERIFY(QDir(firstFolder).exists());

        // The payment tried again once the first window gave up: a folder of its own, while
        // the first one goes with its window.
        QVERIFY(first->navigate(f.base() + "/pos/api/winderror"));
        // No load is finished here, so the window closes on a timer and the test has to poll. The
        // null check comes first, since a window that is already destroyed can't be asked whether
        // it closed.
        QTRY_VERIFY(!f.windows[0] || f.windows[0]->isClosed);
        f.launch();
        QCOMPARE(f.windows.size(), 2);
        FakePaymentWindow* second = f.windows[1];
        // Both launches are for order 501, so it is the number at the end of the name that keeps
        // the folders apart.
        QVERIFY(firstFolder != second->settings.dataFolder);
        // The folder is removed some time after its window closed, so this polls rather than
        // checking once.
        QTRY_VERIFY(!QDir(firstFolder).exists());
        QVERIFY(QDir(second->settings.dataFolder).exists());
    }

    // The desk folder is shared by one launch after another, so unlike a kiosk folder it must
    // outlive the window that used it.
    void deskFolderStays() {
        CardFixture f;
        f.launch();
        const QString folder = f.lastWindow()->settings.dataFolder;
        f.lastWindow()->closeByHand();
        f.settle(100);
        QVERIFY(QDir(folder).exists());
    }

    // Four results in two modes make eight rows. An empty failure marks the paid rows, and
    // retryRelaunches is true only for the time-out.
    void outcomes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("retryRelaunches");
        for (bool kiosk : {false, true}) {
            const char* where = kiosk ? " in kiosk mode" : " on the desk";
            // Returns a pointer because a plain auto return type would drop the reference from
            // newRow and try to copy the row, which QTestData does not allow.
            auto row = [&](const char* name) {
                return &QTest::newRow((QByteArray(name) + where).constData());
            };
            *row("paid") << "/pos/api/windverify" << kiosk << QString() << false;
            *row("time-out") << "/pos/api/winderror" << kiosk << card::kTimedOut << true;
            *row("declined") << "/pos/api/windcaveRespCardDeclined" << kiosk << card::kDeclined
                             << false;
            *row("cancelled") << "/pos/api/windcaveRespCancelled" << kiosk << card::kCancelled
                              << false;
        }
    }
    void outcomes() {
        QFETCH(QString, path);
        QFETCH(bool, kiosk);
        QFETCH(QString, failure);
        QFETCH(bool, retryRelaunches);
        KioskMode mode(kiosk);
        CardFixture f;
        f.loadTwoLineCart();
        // A customer is selected beforehand so that clearing the selection after a paid sale can
        // be seen.
        model::CustomerDetailsModel customer;
        customer.clientId = QStringLiteral("c-1");
        f.customers().setSelectedCustomer(customer);
        f.launch(QStringLiteral("25.5"), QStringLiteral("501"));
        FakePaymentWindow* w = f.lastWindow();
        QVERIFY(w);
        QVERIFY(w->navigate(f.base() + path + "?token=T-9"));
        f.settle();
        // The result page loads in full before the window goes.
        QCOMPARE(w->closeRequests, 0);
        // The finished address lacks the token that the navigation carried, and it still counts as
        // the result page having loaded. The close request follows at once, without waiting for
        // the fallback timer.
        w->finishLoad(QUrl(f.base() + path));
        QCOMPARE(w->closeRequests, 1);

        if (failure.isEmpty()) {
            // The order the window charged is the one marked paid.
            QVERIFY(f.order().placedOrderData().data.has_value());
            QCOMPARE(f.order().placedOrderData().data->orderId, QStringLiteral("501"));
            QCOMPARE(f.order().placedOrderData().data->status, QStringLiteral("paid"));
            // The paid status has to be in both places, the order detail and the order data beside
            // it.
            QCOMPARE(f.order().placedOrderData().orderData->status, QStringLiteral("paid"));
            QVERIFY(f.order().onlineCartItems().isEmpty());
            QVERIFY(!f.header()); // the stored cart went with the sale
            QVERIFY(f.customers().selectedCustomer().clientId.isEmpty());
            // In kiosk mode a paid order brings up no success dialog, though the message and the
            // sound are the same as on the desk.
            QCOMPARE(f.successDialogs.size(), kiosk ? 0 : 1);
            QCOMPARE(f.feedback.lastMessage(), card::kPaid);
            QCOMPARE(f.feedback.messages.last().color, feedback::kSuccessGreen);
            QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Success);
            QVERIFY(f.errors.isEmpty());
            QVERIFY(!f.order().kioskPaymentError().has_value());
            return;
        }
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        // A failed payment leaves the sale as it was: no order is recorded as placed, and both
        // lines and the stored cart remain for another try.
        QVERIFY(!f.order().placedOrderData().data.has_value());
        QCOMPARE(f.order().onlineCartItems().size(), 2);
        QVERIFY(f.header());
        QVERIFY(f.successDialogs.isEmpty());
        // A kiosk has nobody to answer an error dialog, so the failure is published through
        // kioskPaymentError and the dialog list stays empty. On the desk it is the other way
        // round.
        if (kiosk) {
            QVERIFY(f.errors.isEmpty());
            QCOMPARE(f.order().kioskPaymentError(), std::optional<QString>(failure));
            return;
        }
        QVERIFY(!f.order().kioskPaymentError().has_value());
        QCOMPARE(f.errors.size(), 1);
        QCOMPARE(f.errors.first().message, failure);
        // What retry does depends on the failure: after a time-out it opens the card page again,
        // while after a declined or cancelled card it returns to the payment dialog, where another
        // way to pay can be chosen.
        f.errors.first().retry();
        f.settle(50);
        if (retryRelaunches) {
            // A new window for the same order and amount; no payment dialog.
            QCOMPARE(f.windows.size(), 2);
            const QUrlQuery again(f.lastWindow()->loads.first());
            QCOMPARE(again.queryItemValue("order_id"), QStringLiteral("501"));
            QCOMPARE(again.queryItemValue("amount"), QStringLiteral("25.5"));
            QCOMPARE(f.paymentDialogsOpened, 0);
        } else {
            QCOMPARE(f.windows.size(), 1);
            QCOMPARE(f.paymentDialogsOpened, 1);
            // The fallback of -1 makes a missing total fail the comparison rather than agree with
            // an amount due of zero.
            QCOMPARE(f.order().amountDue(), f.order().orderTotalModel().total.value_or(-1));
        }
    }

    // Dismissing the error dialog always goes back to the payment dialog, with the whole total
    // due and no change.
    void dismissGoesBackToThePaymentDialog_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("time-out") << "/pos/api/winderror";
        QTest::newRow("declined") << "/pos/api/windcaveRespCardDeclined";
        QTest::newRow("cancelled") << "/pos/api/windcaveRespCancelled";
    }
    void dismissGoesBackToThePaymentDialog() {
        QFETCH(QString, path);
        CardFixture f;
        f.loadTwoLineCart();
        // Entering 100 as paid first gives the amount due and the change something to be reset
        // from; without it the last checks could pass with no reset at all.
        f.order().updatePaidAndChange(QStringLiteral("100"));
        f.launch();
        QVERIFY(f.lastWindow()->navigate(f.base() + path));
        f.settle();
        QCOMPARE(f.errors.size(), 1);
        f.errors.first().dismiss();
        QCOMPARE(f.paymentDialogsOpened, 1);
        QCOMPARE(f.windows.size(), 1);
        // QVERIFY returns from the test when it fails, so the next line does not dereference a
        // total that is missing.
        QVERIFY(f.order().orderTotalModel().total.has_value());
        QCOMPARE(f.order().amountDue(), *f.order().orderTotalModel().total);
        QCOMPARE(f.order().changeAmount(), 0.0);
    }

    // In each row a second result arrives while the window is still open. Only the first may have
    // an effect, whether the second repeats it or contradicts it.
    void firstResultDecides_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("paid twice") << "/pos/api/windverify"
                                    << "/pos/api/windverify";
        QTest::newRow("paid, then declined") << "/pos/api/windverify"
                                             << "/pos/api/windcaveRespCardDeclined";
        QTest::newRow("declined twice") << "/pos/api/windcaveRespCardDeclined"
                                        << "/pos/api/windcaveRespCardDeclined";
        QTest::newRow("login success, then paid") << "/login_success"
                                                  << "/pos/api/windverify";
    }
    void firstResultDecides() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        CardFixture f;
        f.loadTwoLineCart();
        f.launch();
        // Held in a QPointer because the window can be destroyed while the event loop runs.
        QPointer<FakePaymentWindow> w = f.lastWindow();
        // The tokens differ, so two results with the same path are still two different addresses
        // and can't be told apart from a repeat by comparing the whole address.
        QVERIFY(w->navigate(f.base() + first + "?token=A"));
        QVERIFY(w->navigate(f.base() + second + "?token=B"));
        f.settle(50);
        const bool paid = first == QLatin1String("/pos/api/windverify");
        const bool login = first == QLatin1String("/login_success");
        // The expected counts follow from the first address alone. Login success is a result too,
        // but a silent one: it brings neither dialog nor sound, and it still stops the paid result
        // after it from counting.
        QCOMPARE(f.successDialogs.size(), paid ? 1 : 0);
        QCOMPARE(count(f.feedback.sounds, feedback::Sound::Success), paid ? 1 : 0);
        QCOMPARE(f.errors.size(), paid || login ? 0 : 1);
        QCOMPARE(count(f.feedback.sounds, feedback::Sound::Failure), paid || login ? 0 : 1);
        // Nothing more when the window then closes.
        w->finishLoad(QUrl(f.base() + second));
        f.settle(50);
        QVERIFY(w.isNull() || w->isClosed);
        // The same count as before the window closed: its closing is not reported as a
        // cancellation on top of the result.
        QCOMPARE(f.errors.size(), paid || login ? 0 : 1);
    }

    // finishLoad is not called here. The fixture sets the close fallback to 300 ms, so the window
    // is still open after 100 ms and then has to go by itself.
    void resultPageThatNeverLoadsStillClosesTheWindow() {
        CardFixture f;
        f.launch();
        QPointer<FakePaymentWindow> w = f.lastWindow();
        QVERIFY(w->navigate(f.base() + "/pos/api/windverify"));
        f.settle(100);
        QCOMPARE(w->closeRequests, 0);
        QTRY_VERIFY(w.isNull() || w->isClosed);
    }

    void closedByHand_data() {
        QTest::addColumn<bool>("kiosk");
        QTest::newRow("desk") << false;
        QTest::newRow("kiosk") << true;
    }
    void closedByHand() {
        QFETCH(bool, kiosk);
        KioskMode mode(kiosk);
        CardFixture f;
        // A minute instead of the fixture's 300 ms, so that the failure can only come from closing
        // the window and not from the kiosk clock. The changed screens are handed to the provider
        // by apply.
        f.screens.kioskTimeout = std::chrono::milliseconds(60000);
        f.apply();
        f.loadTwoLineCart();
        f.launch();
        f.lastWindow()->closeByHand();
        f.settle();
        QVERIFY(!f.feedback.sounds.isEmpty());
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        if (kiosk) {
            // A window closed by hand with no result yet counts as cancelled, with the same text
            // as the cancelled result page.
            QCOMPARE(f.order().kioskPaymentError(), std::optional<QString>(card::kCancelled));
            QVERIFY(f.errors.isEmpty());
        } else {
            QCOMPARE(f.errors.size(), 1);
            QCOMPARE(f.errors.first().message, card::kCancelled);
            // As after any cancelled payment on the desk, retry leads to the payment dialog and
            // not to a new window.
            f.errors.first().retry();
            QCOMPARE(f.paymentDialogsOpened, 1);
        }
        QCOMPARE(f.order().onlineCartItems().size(), 2);
    }

    // After login success the payment is already decided, so closing the window by hand is not a
    // cancellation: there is no dialog and no sound.
    void windowClosedAfterItsResultReportsNothingMore() {
        CardFixture f;
        f.launch();
        FakePaymentWindow* w = f.lastWindow();
        QVERIFY(w->navigate(f.base() + "/login_success"));
        w->closeByHand();
        f.settle(50);
        QVERIFY(f.errors.isEmpty());
        QVERIFY(f.feedback.sounds.isEmpty());
    }

    // Three failures in both modes and seven more amounts on the desk make thirteen rows. The
    // message column also tells the test whether the amount or the window is at fault.
    void launchFailures_data() {
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<bool>("noFactory");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        for (bool kiosk : {false, true}) {
            const QByteArray where = kiosk ? " (kiosk)" : " (desk)";
            QTest::newRow("window not made" + where)
                << kiosk << false << "25.5" << card::kCouldNotOpen;
            QTest::newRow("no window on this device" + where)
                << kiosk << true << "25.5" << card::kCouldNotOpen;
            QTest::newRow("amount 0.0" + where) << kiosk << false << "0.0" << card::kAmountRefused;
        }
        QTest::newRow("amount 0") << false << false << "0" << card::kAmountRefused;
        // Above zero but less than the smallest coin: an amount that is merely positive is not
        // enough, since 0.004 rounds to 0.00.
        QTest::newRow("amount below a cent") << false << false << "0.004" << card::kAmountRefused;
        QTest::newRow("negative amount") << false << false << "-3" << card::kAmountRefused;
        QTest::newRow("empty amount") << false << false << "" << card::kAmountRefused;
        QTest::newRow("text amount") << false << false << "abc" << card::kAmountRefused;
        // As numbers, NaN compares false with everything and Infinity is larger than any limit, so
        // a check for amounts that are too small would refuse neither by itself.
        QTest::newRow("NaN") << false << false << "NaN" << card::kAmountRefused;
        QTest::newRow("Infinity") << false << false << "Infinity" << card::kAmountRefused;
    }
    void launchFailures() {
        QFETCH(bool, kiosk);
        QFETCH(bool, noFactory);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        KioskMode mode(kiosk);
        CardFixture f;
        // Makes the factory throw, except in the rows that have no factory at all.
        f.windowFails = !noFactory;
        if (noFactory) {
            f.screens.createWindow = nullptr;
            f.apply();
        }
        // For a refused amount the window could be made. An empty window list then shows that the
        // amount stopped the launch, not a failing factory.
        if (message == card::kAmountRefused)
            f.windowFails = false;
        f.launch(amount);
        QVERIFY(f.windows.isEmpty());
        // One failure sound and no more. The launch also returns normally: an exception from the
        // factory does not reach the caller.
        QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        // A launch that fails in kiosk mode sets kioskPaymentError and shows no message. On the
        // desk it goes to the message bar, whereas a payment that fails later goes to the error
        // dialog.
        if (kiosk) {
            QCOMPARE(f.order().kioskPaymentError(), std::optional<QString>(message));
            QVERIFY(f.feedback.messages.isEmpty());
        } else {
            QCOMPARE(f.feedback.lastMessage(), message);
            QVERIFY(!f.order().kioskPaymentError().has_value());
        }
    }

    // The lower edge of the accepted range, the counterpart of the refused 0.004.
    void smallestAmountIsLaunched() {
        CardFixture f;
        f.launch(QStringLiteral("0.01"));
        QCOMPARE(f.windows.size(), 1);
    }

    void kioskPaymentTimesOut() {
        KioskMode mode(true);
        CardFixture f;
        f.launch();
        QPointer<FakePaymentWindow> w = f.lastWindow();
        // The fixture's kiosk timeout is 300 ms, so after 100 ms there must be no error yet; the
        // check after it polls until the time-out is reported.
        f.settle(100);
        QVERIFY(!f.order().kioskPaymentError().has_value());
        QTRY_COMPARE(f.order().kioskPaymentError(), std::optional<QString>(card::kTimedOut));
        QTRY_VERIFY(w.isNull() || w->isClosed);
        QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        // A result after the time-out changes nothing.
        f.settle(400);
        // The extra 400 ms is longer than a whole kiosk timeout. Neither a clock that fires again
        // nor the closing of the window may add a second failure.
        QCOMPARE(f.feedback.sounds.size(), 1);
    }

    void kioskResultStopsTheClock() {
        KioskMode mode(true);
        CardFixture f;
        f.launch();
        QVERIFY(f.lastWindow()->navigate(f.base() + "/pos/api/windverify"));
        // Twice the 300 ms timeout: a clock still running after the paid result would have set the
        // error by now.
        f.settle(600);
        QVERIFY(!f.order().kioskPaymentError().has_value());
        QCOMPARE(f.feedback.lastMessage(), card::kPaid);
    }

    void foreignAddressesAreRefused() {
        CardFixture f;
        f.launch();
        FakePaymentWindow* w = f.lastWindow();
        // Same port and path as the real paid address, with only the host changed. The next
        // address has the right host and port but plain http.
        const QString other = QStringLiteral("https://127.0.0.2:") +
                              QString::number(f.backend.port()) + "/pos/api/windverify";
        QVERIFY(!w->navigate(other));
        QVERIFY(!w->navigate(QStringLiteral("http://") + f.backend.baseAddress() +
                             "/pos/api/windverify"));
        f.settle(50);
        // Refusing the address is not enough: it must not be taken as a result either, or the real
        // one below would come too late to count.
        QVERIFY(f.feedback.sounds.isEmpty());
        QVERIFY(f.successDialogs.isEmpty());
        // The real result still counts afterwards.
        QVERIFY(w->navigate(f.base() + "/pos/api/windverify"));
        f.settle();
        QCOMPARE(f.feedback.lastMessage(), card::kPaid);
    }

    void logsCarryNoKeyAndNoToken() {
        // Declared outside the block that holds the fixture, so lines written while the fixture is
        // torn down are captured as well.
        LogCapture logs;
        {
            CardFixture f;
            f.launch();
            FakePaymentWindow* w = f.lastWindow();
            // The page address carries the key in its query, which makes this load the one that
            // could leak it.
            QVERIFY(w->navigate(w->loads.first()));
            QVERIFY(w->navigate(f.base() + "/pos/api/winderror?token=TOKEN-77"));
            // A refused address may be logged too, and its token must stay out just the same.
            QVERIFY(!w->navigate("https://127.0.0.9/pos/api/windverify?token=TOKEN-78"));
            f.settle();
            // Retry after a time-out launches the page again, so the lines of a second launch are
            // covered as well.
            f.errors.first().retry();
            f.settle(50);
        }
        // Without this, an empty log would pass the loop below without checking anything.
        QVERIFY(!LogCapture::lines().isEmpty());
        for (const QString& line : LogCapture::lines()) {
            // The shortened "TOKEN-7" matches both tokens used above, 77 and 78.
            QVERIFY2(!line.contains("PK-cart") && !line.contains("TOKEN-7"), qPrintable(line));
        }
        // The log still has to name the result's path, so dropping the whole address from the log
        // would fail here.
        QVERIFY(LogCapture::lines().join('\n').contains("/pos/api/winderror"));
    }
};

// Paying the same cart by card again after a failed card payment charges the order already
// placed: the back end never gets a second order for it.
class CardPayAgainTest : public QObject {
    Q_OBJECT
private slots:
    void sameCartSameOrder_data() {
        // An empty path in a row means that the window is closed by hand instead of reaching a
        // result page.
        QTest::addColumn<bool>("serverCart");
        QTest::addColumn<QString>("path");
        QTest::newRow("local cart, declined") << false << "/pos/api/windcaveRespCardDeclined";
        QTest::newRow("local cart, closed by hand") << false << "";
        QTest::newRow("server cart, declined") << true << "/pos/api/windcaveRespCardDeclined";
        QTest::newRow("server cart, cancelled") << true << "/pos/api/windcaveRespCancelled";
    }
    void sameCartSameOrder() {
        QFETCH(bool, serverCart);
        QFETCH(QString, path);
        CardFixture f;
        f.loadTwoLineCart();
        // A cart on the server and a local one are placed through different endpoints, so the
        // requests are counted on the one that belongs to the row.
        const QString endpoint =
            serverCart ? QStringLiteral("/payNow") : QStringLiteral("/payNow_pos");
        // Sets the provider up as if it had opened server cart srv-9 at a table, without going
        // through the calls that would load one.
        if (serverCart) {
            OrderProviderTestAccess::setCurrentCartId(f.order(), QStringLiteral("srv-9"));
            OrderProviderTestAccess::setTableMode(f.order(), true);
        }
        f.backend.setReply("POST", endpoint, placementtest::placed());
        // Both payments take exactly these steps, so whatever differs the second time comes from
        // the state the first one left behind.
        auto pay = [&] {
            f.order().selectPaymentOption(
                2, placementtest::option(QStringLiteral("windcave"), QStringLiteral("Card")));
            OrderProvider::PlaceOrderOptions o;
            o.closePaymentDialog = [&f] { ++f.paymentDialogsClosed; };
            return serverCart ? await(f.order().placeOrder(QStringLiteral("T4"), o))
                              : f.placeLocal(o);
        };
        QVERIFY(pay());
        QCOMPARE(f.sent(endpoint), 1);
        QCOMPARE(f.windows.size(), 1);
        if (path.isEmpty())
            f.lastWindow()->closeByHand();
        else
            QVERIFY(f.lastWindow()->navigate(f.base() + path));
        f.settle();
        QCOMPARE(f.errors.size(), 1);
        f.errors.first().dismiss();
        // Read now: the first window goes once it closed, and paying again waits on the back end.
        const QUrlQuery first(f.windows[0]->loads.first());

        QVERIFY(pay());
        // Still one request: the second payment used the order already placed. It closed the
        // payment dialog and opened a window all the same, as a fresh placement would.
        QCOMPARE(f.sent(endpoint), 1);
        QCOMPARE(f.windows.size(), 2);
        QCOMPARE(f.paymentDialogsClosed, 2);
        const QUrlQuery second(f.windows[1]->loads.first());
        QCOMPARE(second.queryItemValue("order_id"), QStringLiteral("501"));
        // Equal to the first window's values and not just to 501, so the second window charges the
        // same order for the same amount.
        QCOMPARE(second.queryItemValue("order_id"), first.queryItemValue("order_id"));
        QCOMPARE(second.queryItemValue("amount"), first.queryItemValue("amount"));
        QVERIFY(f.windows[1]->navigate(f.base() + "/pos/api/windverify"));
        f.settle();
        // (The placement's table refresh may put its own bar up meanwhile.)
        QVERIFY(std::any_of(f.feedback.messages.begin(), f.feedback.messages.end(),
                            [](const auto& m) { return m.text == card::kPaid; }));
        QVERIFY(f.order().onlineCartItems().isEmpty());
    }

    // A cart that changed after a failed card payment, and another cart after a paid one, is a
    // new sale of its own.
    // The same lines sold for another order category, or as a phone order, are another sale.
    void newSaleIsPlacedAgain_data() {
        QTest::addColumn<QString>("result");
        // Read only when change is empty, where it goes into the reloaded cart. The takeaway and
        // phone rows keep the cart that is already loaded.
        QTest::addColumn<QString>("secondTotal");
        QTest::addColumn<QString>("change"); // "", "takeaway", "phone"
        QTest::newRow("declined, then the cart changed") << "/pos/api/windcaveRespCardDeclined"
                                                         << "7.50"
                                                         << "";
        QTest::newRow("paid, then another cart") << "/pos/api/windverify"
                                                 << "6.50"
                                                 << "";
        QTest::newRow("declined, then takeaway: same lines and total")
            << "/pos/api/windcaveRespCardDeclined"
            << "5.50"
            << "takeaway";
        QTest::newRow("declined, then a phone order: same lines and total")
            << "/pos/api/windcaveRespCardDeclined"
            << "5.50"
            << "phone";
    }
    void newSaleIsPlacedAgain() {
        QFETCH(QString, result);
        QFETCH(QString, secondTotal);
        QFETCH(QString, change);
        CardFixture f;
        f.loadTwoLineCart();
        // The same reply answers both placements, so the order id can't tell them apart; the
        // number of requests does.
        f.backend.setReply("POST", "/payNow_pos", placementtest::placed());
        auto pay = [&] {
            f.order().selectPaymentOption(
                2, placementtest::option(QStringLiteral("windcave"), QStringLiteral("Card")));
            return f.placeLocal();
        };
        QVERIFY(pay());
        QVERIFY(f.lastWindow()->navigate(f.base() + result));
        f.settle();
        if (change == QLatin1String("takeaway"))
            f.order().changeOrderCategory(OrderCategory::takeaway);
        else if (change == QLatin1String("phone"))
            f.order().togglePhoneOrder(true, true);
        else
            f.loadTwoLineCart(secondTotal);
        // Taken before the second payment so that the check counts only what that payment opened.
        const int windows = f.windows.size();
        QVERIFY(pay());
        QCOMPARE(f.sent("/payNow_pos"), 2);
        // The new order's own window.
        QCOMPARE(f.windows.size(), windows + 1);
    }

    // The window's result clears the sale it charged; a cart started while it was open keeps
    // its lines on screen and its stored copy.
    void resultClearsOnlyItsOwnSale() {
        // Order 501 is still waiting in its window when a second cart is stored and loaded. The
        // paid result must then be matched to the sale it was launched for and not to the cart on
        // screen.
        CardFixture f;
        f.loadTwoLineCart();
        f.backend.setReply("POST", "/payNow_pos", placementtest::placed());
        f.order().selectPaymentOption(
            2, placementtest::option(QStringLiteral("windcave"), QStringLiteral("Card")));
        QVERIFY(f.placeLocal());
        QCOMPARE(f.windows.size(), 1);

        const QString next = QStringLiteral("cart-2");
        f.storeCart(next, {carttest::line(QStringLiteral("31"), QStringLiteral("1"),
                                          QStringLiteral("4.00"), QStringLiteral("4.00|Small|2"))});
        QVERIFY(f.order().loadCartLocally(next));
        QVERIFY(f.lastWindow()->navigate(f.base() + "/pos/api/windverify"));
        f.settle();

        QVERIFY(std::any_of(f.feedback.messages.begin(), f.feedback.messages.end(),
                            [](const auto& m) { return m.text == card::kPaid; }));
        QCOMPARE(f.order().placedOrderData().data->status, QStringLiteral("paid"));
        // The second cart is still the current one, with its single item 31. The stored copy is
        // read from the database separately, since the lines on screen could survive while the
        // copy was deleted.
        QCOMPARE(f.order().currentLocalCartId().value_or(QString()), next);
        QCOMPARE(f.order().onlineCartItems().size(), 1);
        QCOMPARE(f.order().onlineCartItems().first().itemId, QStringLiteral("31"));
        const std::optional<model::CartSnapshotBundle> stored =
            LocalDatabase::getCartSnapshotBundle(next);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->items.size(), 1);
    }

    // A voucher after a declined card lowers the total: that is another sale, placed under a new
    // local order id for the new total, never the declined order charged again.
    void voucherAfterADeclinedCardIsANewSale() {
        CardFixture f;
        f.loadTwoLineCart();
        f.backend.setReply("POST", "/payNow_pos", placementtest::placed());
        auto payByCard = [&f] {
            f.order().selectPaymentOption(
                2, placementtest::option(QStringLiteral("windcave"), QStringLiteral("Card")));
            return f.placeLocal();
        };
        // The first sale is placed for the full 25.5 and declined, which leaves order 501 behind
        // as one that could be charged again.
        QVERIFY(payByCard());
        QVERIFY(f.lastWindow()->navigate(f.base() + "/pos/api/windcaveRespCardDeclined"));
        f.settle();
        QCOMPARE(f.errors.size(), 1);
        f.errors.first().dismiss();

        FakeJson voucher = {{"voucher_id", 41},
                            {"merchant_id", 7},
                            {"voucher_name", "SAVE5"},
                            {"voucher_type", "fixed amount"},
                            {"amount", 5},
                            {"min_order", 0}};
        f.backend.setReply(
            "POST", "/applyVoucher_offline",
            FakeReply::envelope(
                1, QStringLiteral("Voucher is valid"),
                FakeJson{{"can_use", 1}, {"discount_amount", 5}, {"voucher", voucher}}));
        f.order().setVoucherController(QStringLiteral("SAVE5"));
        QVERIFY(await(f.order().applyVoucherOfflineCashierOnly(0)).has_value());
        // 25.5 less the voucher's 5 is 20.5. The order already placed no longer matches what the
        // cart costs.
        QCOMPARE(f.order().orderTotalModel().total.value_or(-1), 20.5);
        // The second placement gets a reply with an id of its own, 502, so the window's address
        // shows which of the two orders is charged.
        FakeJson second = FakeJson::object();
        second["order_number"] = "1002";
        second["order_id"] = "502";
        second["order_detail"] =
            placementtest::orderDetail(QStringLiteral("502"), QStringLiteral("20.5"));
        f.backend.setReply("POST", "/payNow_pos",
                           FakeReply::envelope(1, QStringLiteral("Order placed"), second));

        QVERIFY(payByCard());

        const QList<testsupport::RecordedRequest> sent = f.backend.requestsTo("/payNow_pos");
        QCOMPARE(sent.size(), 2);
        // Two requests alone would not show a new sale: they must also carry different local order
        // ids, or the second would be the first one sent again.
        QVERIFY(sent[1].queryValue("local_order_id") != sent[0].queryValue("local_order_id"));
        QCOMPARE(sent[0].queryValue("total_w_tax"), QStringLiteral("25.5"));
        QCOMPARE(sent[1].queryValue("total_w_tax"), QStringLiteral("20.5"));
        QCOMPARE(f.windows.size(), 2);
        const QUrlQuery page(f.lastWindow()->loads.first());
        // Order and amount both belong to the second placement. Either 501 or 25.5 here would mean
        // the declined order was charged again.
        QCOMPARE(page.queryItemValue("order_id"), QStringLiteral("502"));
        QCOMPARE(page.queryItemValue("amount"), QStringLiteral("20.5"));
    }
};

// Hands the three classes to the macro from test_registry.h. The .moc include after them is needed
// because classes with Q_OBJECT are defined in this source file, and their generated code must be
// compiled where the definitions are visible.
POS_TEST_CLASS(PaymentUrlClassifierTest)
POS_TEST_CLASS(CardLaunchTest)
POS_TEST_CLASS(CardPayAgainTest)

#include "tst_card_launch.moc"
