/*
 * Checks that the split payment screen opens once at a time, in a panel window whose page hooks
 * and split services are stubs. A launch is a coroutine that pushes a page, stays pending while
 * that page is open and ends once the screen goes back. The test reads the opening flag and last
 * screen through static functions of CartHelper, so separate helper objects see the same launch.
 */
#include "panel_window.h"
#include "test_registry.h"

#include "view/cart/cart_helper.h"

#include <QTest>

using namespace paneltest;
using Access = OrderProviderTestAccess;

namespace {

struct NoStore : split::SplitSessionStore {
    bool saveShare(const Share&) override { return true; }
    void saveItemAssignments(const QString&, const model::Json&, const QString&) override {}
    void updatePeopleCount(const QString&, int) override {}
    void savePendingCard(const split::ShareAsk&) override {}
    void clearPendingCard(const QString&) override {}
};
// Both tasks finish without waiting; the co_return is what makes them coroutines.
struct NoPlacement : split::SplitOrderPlacement {
    bool isQueuedMode() const override { return false; }
    bool isTableServerCart() const override { return false; }
    QCoro::Task<Refreshed> refreshTableCart(QString, QString) override { co_return Refreshed{}; }
    QCoro::Task<bool> placeSplitOrder(QString, model::Json, QString, bool) override {
        co_return false;
    }
    void setSplitInProgress(bool) override {}
};
struct NoDialog : split::SplitShareDialog {
    QCoro::Task<std::optional<Paid>> payShare(split::ShareAsk) override {
        co_return std::nullopt;
    }
};

} // namespace

class TstSplitCheckoutLaunch : public QObject {
    Q_OBJECT

private slots:
    // One launch at a time: a second tap while the split screen is open opens nothing; once it
    // closed, the next tap opens it again; the loader goes by its own handle every time.
    void oneLaunchAtATime() {
        PanelWindow w;
        w.window.show();
        OrderProvider& order = w.cart.order();
        Access::setOrderTotal(order, 30.0);
        Access::setLocalCartId(order, QStringLiteral("split-local-1"));
        // A QPointer turns null when its widget is destroyed, which lets the test see later that
        // the page is gone.
        QList<QPointer<QWidget>> pushed;
        // Reparenting hides a widget, so show() has to come after setParent().
        w.deps.pushPage = [&pushed, &w](QWidget* page) {
            pushed << page;
            page->setParent(&w.window);
            page->show();
        };
        w.deps.closePage = [](QWidget* page) { page->deleteLater(); };
        w.deps.splitScreenDeps = [] {
            return view::SplitScreenDeps{std::make_shared<NoStore>(),
                                         std::make_shared<NoPlacement>(),
                                         std::make_shared<NoDialog>(), nullptr};
        };
        bool firstDone = false;
        QCoro::connect(view::CartHelper(w.deps).openSplitPaymentCheckout(&w.window), &w.window,
                       [&firstDone] { firstDone = true; });
        QTRY_COMPARE(pushed.size(), 1);
        QVERIFY(view::CartHelper::isOpeningSplitCheckout());
        QVERIFY(w.cart.feedback.openPopups.isEmpty());

        bool secondDone = false;
        // This is a new helper object, so the refusal has to come from state the helpers share.
        QCoro::connect(view::CartHelper(w.deps).openSplitPaymentCheckout(&w.window), &w.window,
                       [&secondDone] { secondDone = true; });
        QTRY_VERIFY(secondDone);
        QCOMPARE(pushed.size(), 1);
        QVERIFY(!firstDone);

        QVERIFY(view::CartHelper::lastSplitScreen());
        view::CartHelper::lastSplitScreen()->backTapped();
        QTRY_VERIFY(firstDone);
        QVERIFY(!view::CartHelper::isOpeningSplitCheckout());
        // deleteLater() destroys the page once the event loop runs, hence the retrying check.
        QTRY_VERIFY(pushed.first().isNull());

        QCoro::connect(view::CartHelper(w.deps).openSplitPaymentCheckout(&w.window), &w.window,
                       [] {});
        // The nulled first entry stays in the list, so the count goes from 1 to 2.
        QTRY_COMPARE(pushed.size(), 2);
        // Ends this launch too, so that the shared opening flag is not left set.
        view::CartHelper::lastSplitScreen()->backTapped();
        QTRY_VERIFY(!view::CartHelper::isOpeningSplitCheckout());
    }
};

POS_TEST_CLASS(TstSplitCheckoutLaunch)
#include "tst_split_checkout_launch.moc"
