#include "split_run.h"
#include "test_registry.h"

#include "view/split_bill/split_bill_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace placementtest;

namespace {

// The desktop split screen over the cart's own placements, the session store of this device and
// a dialog that takes each due in cash; the cashier taps its buttons.
struct PlacingScreen {
    std::shared_ptr<split::LocalSplitSessionStore> store =
        std::make_shared<split::LocalSplitSessionStore>();
    std::shared_ptr<split::OrderSplitPlacement> placement;
    std::shared_ptr<splittest::ScriptedDialog> dialog =
        std::make_shared<splittest::ScriptedDialog>();
    std::unique_ptr<view::SplitBillCheckoutScreen> screen;

    PlacingScreen(PlacementFixture& f, split::SplitBillLaunch launch)
        : placement(std::make_shared<split::OrderSplitPlacement>(f.order())) {
        view::SplitScreenDeps deps{store, placement, dialog, &f.feedback};
        screen = std::make_unique<view::SplitBillCheckoutScreen>(std::move(launch), deps);
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen->redrawNow();
        QCoreApplication::processEvents();
    }
    QPushButton* button(const QString& name) {
        for (QPushButton* b : screen->findChildren<QPushButton*>(name))
            if (b->isVisibleTo(screen.get()))
                return b;
        return nullptr;
    }
    std::optional<QString> banner(const QString& name) {
        for (QWidget* w : screen->findChildren<QWidget*>(name))
            if (w->isVisibleTo(screen.get()))
                if (auto* text = w->findChild<QLabel*>(QStringLiteral("bannerText")))
                    return text->text();
        return std::nullopt;
    }
    // Taps an enabled button and waits until nothing is being paid or placed (a placed order
    // closes the screen).
    bool tap(const QString& name) {
        QPushButton* b = button(name);
        if (!b || !b->isEnabled())
            return false;
        b->click();
        const bool idle = QTest::qWaitFor(
            [this] {
                const auto& state = screen->state();
                return !state.isProcessingPayment() &&
                       (!state.isFinalizing() || screen->isFinished());
            },
            8000);
        settle();
        return idle;
    }
};

} // namespace

// A split finished on the screen whose placement did not go through: the reason shows in the
// screen's banner and "Place order" places it by hand, once, and never a bill that moved.
class TstSplitScreenPlacement : public QObject {
    Q_OBJECT

private slots:
    void placedFromTheScreen_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("banner"); // empty: none
        QTest::addColumn<int>("ordersAfterPlaceOrder");
        // A table's bill that moved between the shares is placed as it stands
        // (TstSplitLaunch::tableTotalMovedChargesWhatIsLeft).
        const QString again =
            QStringLiteral("The order was not placed. Press Place order to send it again.");
        QTest::newRow("500, then Place order") << "500" << again << 1;
        QTest::newRow("400 with code 1, then Place order") << "400" << again << 1;
    }
    void placedFromTheScreen() {
        QFETCH(QString, situation);
        QFETCH(QString, banner);
        QFETCH(int, ordersAfterPlaceOrder);
        const bool table = situation != QLatin1String("500") && situation != QLatin1String("400");
        const QString path = table ? QStringLiteral("/payNow") : QStringLiteral("/payNow_pos");
        PlacementFixture f;
        if (table)
            splittest::openTableCart(f, splittest::twoServerLines());
        else
            f.loadTwoLineCart();
        f.chooseCash();
        FakeReply failed = FakeReply::json(testsupport::FakeJson::object(), 500);
        if (situation == QLatin1String("400")) {
            // A body that reads as the order placed: the status decides.
            failed = placed();
            failed.status = 400;
        }
        f.backend.setReply("POST", path, table ? placed() : failed);
        const auto ctx = await(f.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        split::SplitBillLaunch launch = splittest::launchOf(f.order(), *ctx);
        launch.initialPeopleCount = 2;
        PlacingScreen s(f, launch);
        QSignalSpy finished(s.screen.get(), &view::SplitBillCheckoutBase::finished);

        QVERIFY(s.tap(QStringLiteral("payButton_1")));
        if (table) {
            const auto [moved, total] =
                splittest::movedTableCart(situation == QLatin1String("dropped") ? 1 : 3);
            QVERIFY(total > 0);
            f.backend.setReply("POST", "/loadCart_cashier", moved);
            f.backend.setReply("POST", "/loadCart", moved);
        }
        QVERIFY(s.tap(QStringLiteral("payButton_2")));
        QCOMPARE(f.sent(path), table ? 0 : 1);
        QCOMPARE(s.banner(QStringLiteral("errorBanner")).has_value(), !banner.isEmpty());
        if (!banner.isEmpty())
            QCOMPARE(*s.banner(QStringLiteral("errorBanner")), banner);
        QVERIFY(s.button(QStringLiteral("closeButton")));
        QVERIFY(s.button(QStringLiteral("placeOrderButton")));
        QCOMPARE(finished.size(), 0);

        // The cashier places it by hand once the back end answers again.
        f.backend.setReply("POST", path, placed());
        QVERIFY(s.tap(QStringLiteral("placeOrderButton")));
        const auto sent = f.backend.requestsTo(path);
        QCOMPARE(sent.size(), table ? 0 : 2);
        if (table) {
            QCOMPARE(*s.banner(QStringLiteral("errorBanner")), banner);
            QCOMPARE(finished.size(), 0);
            QVERIFY(LocalDatabase::getCartHeaderById(splittest::kSession));
        } else {
            // A server error may have made the order: the retry goes under its id. A client error
            // made nothing and left no row, so the retry is a first attempt of its own.
            if (situation == QLatin1String("500"))
                QCOMPARE(sent[1].queryValue("local_order_id"),
                         sent[0].queryValue("local_order_id"));
            else
                QVERIFY(!sent[1].queryValue("local_order_id").isEmpty());
            QTRY_COMPARE(finished.size(), 1);
            QVERIFY(!LocalDatabase::getCartHeaderById(PlacementFixture::kCartId));
        }
        int synced = 0;
        for (const db::Order& row : f.rows())
            synced += row.synced ? 1 : 0;
        QCOMPARE(synced, ordersAfterPlaceOrder);
        QCOMPARE(f.rows().size(), table ? 0 : 1);
    }
};

POS_TEST_CLASS(TstSplitScreenPlacement)
#include "tst_split_screen_placement.moc"
