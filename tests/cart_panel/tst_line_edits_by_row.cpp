#include "panel_fixture.h"

#include "test_registry.h"

#include <QTest>

#include <limits>

using carttest::await;
using carttest::CartFixture;
using testsupport::FakeJson;

namespace {

// A waiter's table cart on the back end, so that every edit would be sent.
void waiterCart(CartFixture& f) {
    paneltest::serverTableCart(f, paneltest::oneLine());
    QCOMPARE(f.order().onlineCartItems().size(), 1);
}

} // namespace

// The cart engine names a line by its row id only: a list position names another line once the
// cart has changed under the tap.
class TestLineEditsByRow : public QObject {
    Q_OBJECT
private slots:
    void removalWithoutRowId() {
        CartFixture f(QStringLiteral("waiter"));
        waiterCart(f);
        await(f.order().removeCartItemOnline(0, QStringLiteral(" "), QStringLiteral("4")));
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kItemNotFound);
        QVERIFY(f.backend.requests().isEmpty());
        QVERIFY(!f.order().isDeletionLoading());
        QCOMPARE(f.order().onlineCartItems().size(), 1);
    }

    void quantityRefusals_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("rowId");
        QTest::addColumn<QString>("message");
        QTest::newRow("negative") << -2.0 << "x" << OrderProvider::kInvalidQuantity;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "x"
                                  << OrderProvider::kInvalidQuantity;
        QTest::newRow("not a number")
            << std::numeric_limits<double>::quiet_NaN() << "x" << OrderProvider::kInvalidQuantity;
        QTest::newRow("no row id") << 2.5 << "" << OrderProvider::kItemNotFound;
        QTest::newRow("zero") << 0.0 << "x" << OrderProvider::kCannotMakeZero;
    }
    void quantityRefusals() {
        QFETCH(double, quantity);
        QFETCH(QString, rowId);
        CartFixture f(QStringLiteral("waiter"));
        waiterCart(f);
        const model::OnlineCartItem line = f.order().onlineCartItems().first();
        f.order().updatingOrderCartQuantityForVariablePriceItem(
            line.categoryId, 0, line.itemId, line, quantity, rowId, QStringLiteral("4"));
        QTest::qWait(50);
        QTEST(f.feedback.lastMessage(), "message");
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        QVERIFY(f.backend.requests().isEmpty());
        QVERIFY(!f.order().isCartUpdateCountLoading());
    }

    // A second removal while one runs is dropped.
    void oneRemovalAtATime() {
        CartFixture f(QStringLiteral("waiter"));
        waiterCart(f);
        f.backend.setReply(
            "POST", "/removeCartItem",
            testsupport::FakeReply::envelope(1, "ok").delayed(std::chrono::milliseconds(200)));
        auto first = f.order().removeCartItemOnline(0, QStringLiteral("x"), QStringLiteral("4"));
        await(f.order().removeCartItemOnline(0, QStringLiteral("x"), QStringLiteral("4")));
        await(std::move(first));
        QCOMPARE(f.backend.requestsTo("/removeCartItem").size(), 1);
        QVERIFY(!f.order().isDeletionLoading());
    }
};

POS_TEST_CLASS(TestLineEditsByRow)
#include "tst_line_edits_by_row.moc"
