#include "card_fixture.h"
#include "test_registry.h"

#include <QUrlQuery>

using namespace cardtest;

namespace {

// One launch of a share's card page, its answer kept once it comes.
struct ShareLaunch {
    std::optional<bool> answer;
    int answers = 0;
    ShareLaunch(CardFixture& f, const QString& amount = QStringLiteral("33.33"),
                const QString& cartRef = QStringLiteral("srv-9")) {
        QCoro::connect(f.order().launchSplitPaymentWebView(amount, cartRef), &f.order(),
                       [this](bool paid) {
                           answer = paid;
                           ++answers;
                       });
        QTRY_VERIFY(f.lastWindow());
    }
};

} // namespace

class TstSplitCard : public QObject {
    Q_OBJECT

private slots:
    // The share's page: its own path and query, the desk window, no kiosk flag and no order.
    void pageAddress() {
        CardFixture f;
        ShareLaunch launch(f, QStringLiteral("33.34"), QStringLiteral("srv-9"));
        const QUrl page = f.lastWindow()->loads.first();
        QCOMPARE(page.path(), QStringLiteral("/paywind-custom.php"));
        QStringList keys;
        for (const auto& [key, value] : QUrlQuery(page).queryItems())
            keys << key;
        QCOMPARE(keys, (QStringList{"pos_keys", "merchant_id", "pos_user_id", "phone_order",
                                    "device_id", "device_uiid", "device_platform", "code_version",
                                    "lang", "amount", "cart_id", "type", "window"}));
        QCOMPARE(QUrlQuery(page).queryItemValue("amount"), QStringLiteral("33.34"));
        QCOMPARE(QUrlQuery(page).queryItemValue("cart_id"), QStringLiteral("srv-9"));
        QCOMPARE(f.lastWindow()->settings.size, QSize(640, 650));
        QVERIFY(!launch.answer);
        f.lastWindow()->closeByHand();
        QTRY_VERIFY(launch.answer);
    }

    // What each result path answers; the order's paid path is no result here.
    void outcomes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("error");
        QTest::newRow("paid") << "/pos/api/windverify_cart" << true << true << QString();
        QTest::newRow("paid, trailing /") << "/pos/api/windverify_cart/" << true << true << QString();
        QTest::newRow("order's paid path") << "/pos/api/windverify" << false << false << QString();
        QTest::newRow("timeout") << "/pos/api/winderror" << false << false << card::kTimedOut;
        QTest::newRow("declined, trailing /")
            << "/pos/api/windcaveRespCardDeclined/" << false << false << card::kDeclined;
        QTest::newRow("cancelled") << "/pos/api/windcaveRespCancelled" << false << false
                                   << card::kCancelled;
    }
    void outcomes() {
        QFETCH(QString, path);
        QFETCH(bool, answered);
        QFETCH(bool, paid);
        QFETCH(QString, error);
        CardFixture f;
        ShareLaunch launch(f);
        QPointer<FakePaymentWindow> w = f.lastWindow();
        QVERIFY(w->navigate(f.base() + path + "?token=T"));
        f.settle(20);
        if (answered) {
            QTRY_COMPARE(launch.answer, std::optional<bool>(paid));
            QCOMPARE(f.feedback.lastMessage(), card::kPaid);
            // The window goes once the result page has loaded.
            w->finishLoad(QUrl(f.base() + path));
            QTRY_VERIFY(w.isNull() || w->isClosed);
        } else {
            QVERIFY(!launch.answer);
        }
        if (!error.isEmpty()) {
            QCOMPARE(f.errors.size(), 1);
            QCOMPARE(f.errors.first().message, error);
            // The window closing after a failure does not answer; the dialog does.
            w->closeByHand();
            f.settle(20);
            QVERIFY(!launch.answer);
            f.errors.first().dismiss();
            QTRY_COMPARE(launch.answer, std::optional<bool>(false));
            QCOMPARE(f.windows.size(), 1);
        } else if (!answered) {
            QVERIFY(f.errors.isEmpty());
            w->closeByHand();
            QTRY_COMPARE(launch.answer, std::optional<bool>(false));
        }
        QCOMPARE(launch.answers, 1);
    }

    // The program closing with a share's card window open: one answer, not paid, and the
    // window's own closing after it changes nothing.
    void quittingAnswersUnpaidOnce() {
        CardFixture f;
        ShareLaunch launch(f);
        QPointer<FakePaymentWindow> w = f.lastWindow();
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
        QTRY_COMPARE(launch.answer, std::optional<bool>(false));
        if (w)
            w->closeByHand();
        f.settle(20);
        QCOMPARE(launch.answers, 1);
        QVERIFY(f.errors.isEmpty());
    }

    // The first result decides; a second one from the same window is ignored.
    void secondResultIgnored() {
        CardFixture f;
        ShareLaunch launch(f);
        FakePaymentWindow* w = f.lastWindow();
        QVERIFY(w->navigate(f.base() + "/pos/api/windverify_cart"));
        QVERIFY(w->navigate(f.base() + "/pos/api/windcaveRespCardDeclined"));
        f.settle(30);
        QTRY_COMPARE(launch.answer, std::optional<bool>(true));
        QVERIFY(f.errors.isEmpty());
        QVERIFY(!f.feedback.sounds.contains(feedback::Sound::Failure));
        QCOMPARE(launch.answers, 1);
    }

    // Closed by hand before any result: not paid, without a message or a sound.
    void closedByHandIsUnpaidSilently() {
        CardFixture f;
        ShareLaunch launch(f);
        f.feedback.messages.clear();
        f.lastWindow()->closeByHand();
        QTRY_COMPARE(launch.answer, std::optional<bool>(false));
        QVERIFY(f.feedback.messages.isEmpty());
        QVERIFY(f.feedback.sounds.isEmpty());
        QVERIFY(f.errors.isEmpty());
    }

    // Declined, "Retry Payment", paid in the new window: one answer, paid.
    void declineRetryPaid() {
        CardFixture f;
        ShareLaunch launch(f);
        QVERIFY(f.lastWindow()->navigate(f.base() + "/pos/api/windcaveRespCardDeclined"));
        QTRY_COMPARE(f.errors.size(), 1);
        f.errors.first().retry();
        QCOMPARE(f.windows.size(), 2);
        QVERIFY(!launch.answer);
        QVERIFY(f.lastWindow()->navigate(f.base() + "/pos/api/windverify_cart"));
        QTRY_COMPARE(launch.answer, std::optional<bool>(true));
        f.settle(30);
        QCOMPARE(launch.answers, 1);
    }

    // An address off the back end never loads and decides nothing.
    void foreignHostNeverLoads() {
        CardFixture f;
        ShareLaunch launch(f);
        QVERIFY(!f.lastWindow()->navigate("https://elsewhere.example/pos/api/windverify_cart"));
        QVERIFY(!f.lastWindow()->navigate("http://" + f.backend.baseAddress() +
                                          "/pos/api/windverify_cart"));
        f.settle(20);
        QVERIFY(!launch.answer);
        f.lastWindow()->closeByHand();
        QTRY_COMPARE(launch.answer, std::optional<bool>(false));
    }

    // No window can be made: the message, and the answer not paid.
    void windowFails() {
        CardFixture f;
        f.windowFails = true;
        std::optional<bool> answer;
        QCoro::connect(f.order().launchSplitPaymentWebView(QStringLiteral("10.00"),
                                                           QStringLiteral("srv-9")),
                       &f.order(), [&answer](bool paid) { answer = paid; });
        QTRY_COMPARE(answer, std::optional<bool>(false));
        QCOMPARE(f.feedback.lastMessage(), card::kCouldNotOpen);
    }
};

POS_TEST_CLASS(TstSplitCard)
#include "tst_split_card.moc"
