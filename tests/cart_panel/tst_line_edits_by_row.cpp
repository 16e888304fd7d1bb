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
        QTest::addColumn<QString>("message"); // null: nothing is refused, the edit is sent
        QTest::addColumn<QString>("held"); // the weighed amount the line holds; null: none
        QTest::addColumn<double>("discounted"); // the line's offer price; 0: none
        const QString none;
        QTest::newRow("negative") << -2.0 << "x" << OrderProvider::kInvalidQuantity << none << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "x"
                                  << OrderProvider::kInvalidQuantity << none << 0.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "x"
                                      << OrderProvider::kInvalidQuantity << none << 0.0;
        QTest::newRow("no row id") << 2.5 << "" << OrderProvider::kItemNotFound << none << 0.0;
        QTest::newRow("zero") << 0.0 << "x" << OrderProvider::kCannotMakeZero << none << 0.0;
        QTest::newRow("weighed line holding 0.00")
            << 2.5 << "x" << OrderProvider::kLineHoldsNoAmount << QStringLiteral("0.00") << 0.0;
        QTest::newRow("weighed and discounted line holding an amount")
            << 2.5 << "x" << QString() << QStringLiteral("2.00") << 3.0;
    }
    void quantityRefusals() {
        QFETCH(double, quantity);
        QFETCH(QString, rowId);
        QFETCH(QString, held);
        QFETCH(double, discounted);
        CartFixture f(QStringLiteral("waiter"));
        waiterCart(f);
        f.backend.setReply("POST", "/addToCart", testsupport::FakeReply::envelope(1, "done"));
        model::OnlineCartItem line = f.order().onlineCartItems().first();
        if (!held.isNull())
            line.variablePrice = held;
        line.discountedPrice = discounted;
        f.order().updatingOrderCartQuantityForVariablePriceItem(
            line.categoryId, 0, line.itemId, line, quantity, rowId, QStringLiteral("4"));
        QFETCH(QString, message);
        if (message.isNull()) {
            QTRY_COMPARE(f.backend.requestsTo("/addToCart").size(), 1);
            QTRY_VERIFY(!f.order().isCartUpdateCountLoading());
            QTest::qWait(50);
            QCOMPARE(f.feedback.messages.size(), 1);
            QCOMPARE(f.feedback.lastMessage(), OrderProvider::kCartUpdated);
            return;
        }
        // The refusal of a line that holds no amount comes once the user has been read.
        QTRY_COMPARE(f.feedback.lastMessage(), message);
        QTest::qWait(50);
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
