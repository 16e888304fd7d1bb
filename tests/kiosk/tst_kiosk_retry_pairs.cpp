// A kiosk guest's second card attempt after the first card page ended unpaid, with cases chosen
// by the all-pairs generator: what changed meanwhile, how the card page ended and the order
// category the guest started in. One kiosk shell for the whole test function, back at its first
// page between rows.
#include "all_pairs.h"
#include "kiosk_order_bench.h"
#include "test_registry.h"

#include <QElapsedTimer>

#include <memory>

using kiosktest::OrderBench;
using placementtest::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;
using namespace std::chrono_literals;

namespace retrypairs {

// The back end's record of a placed kiosk order, its number given; the amount for the card page.
FakeReply placedOrderNumbered(const QString& number, const QString& amount) {
    FakeJson detail = placementtest::orderDetail(QStringLiteral("501"), amount);
    detail["order_data"]["status_raw"] = "pending";
    detail["order_data"]["total"] = ("&#36;" + amount).toStdString();
    detail["order_data"]["order_number"] = number.toStdString();
    detail["order_data"]["order_id"] =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    FakeJson details = FakeJson::object();
    details["order_number"] = number.toStdString();
    details["order_id"] = "501";
    details["order_detail"] = detail;
    return FakeReply::envelope(1, QStringLiteral("Order placed"), details);
}

QStringList sentItemIds(const testsupport::RecordedRequest& request) {
    QStringList ids;
    const auto body = request.jsonBody();
    if (!body.contains("items"))
        qWarning() << "no items in" << QString::fromStdString(body.dump()).left(600);
    else
        for (const auto& item : body["items"])
            ids << model::textForm(item["item_id"]);
    return ids;
}

} // namespace retrypairs

using namespace retrypairs;

class KioskRetryPairsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() {
        m_bench.reset();
        qInfo().noquote() << "kiosk retry rows took" << m_elapsed.elapsed() << "ms";
    }

    // The same sale pays the order placed for it; any change to the sale (its lines, its total,
    // its order category, a voucher, the phone flag) is a new order with what the cart now is,
    // its card page asking the new total. However the first card page ended, the kitchen gets
    // one docket: the paid order's.
    void retryAfterAnUnpaidCardPage_data() {
        m_elapsed.start();
        testsupport::pairRows({{"change",
                                {"nothing", "the total", "a line at the same total", "the category",
                                 "a voucher", "the phone flag"}},
                               {"ended", {"declined", "cancelled", "timed out", "closed"}},
                               {"start", {"dinein", "takeaway"}}},
                              {},
                              // The cases the hand-picked table was written for.
                              {{"nothing", "declined", "dinein"},
                               {"nothing", "declined", "takeaway"},
                               {"the category", "declined", "dinein"},
                               {"the category", "declined", "takeaway"},
                               {"the phone flag", "declined", "dinein"},
                               {"a voucher", "declined", "dinein"},
                               {"nothing", "cancelled", "dinein"},
                               {"nothing", "timed out", "dinein"},
                               {"the category", "cancelled", "dinein"}});
    }
    void retryAfterAnUnpaidCardPage() {
        QFETCH(PairCase, row);
        // A row that failed half-way may leave a sale behind: the next row starts on a fresh one.
        if (!m_bench || !m_lastRowFinished)
            m_bench = std::make_unique<OrderBench>();
        m_lastRowFinished = false;
        OrderBench& b = *m_bench;
        // Back to a guest's start: the first page alone, a fresh script, the row's category.
        b.shell->showWelcomeAlone();
        b.timers->advance(view::KioskAppRoot::kPushTransition);
        b.f.backend.clearRequests();
        b.f.cardLaunches.clear();
        b.f.order().togglePhoneOrder(false, true);
        const OrderCategory start =
            row.is("start", "takeaway") ? OrderCategory::takeaway : OrderCategory::dinein;
        b.f.loadTwoLineCart();
        testsupport::await(b.f.order().handleOnCategoryChange(start, true));
        QCOMPARE(b.f.order().orderCategory(), start);
        const int docketsBefore = b.printers.jobs(QStringLiteral("Counter"));

        b.f.backend.setReply("POST", "/payNow_pos",
                             placedOrderNumbered(QStringLiteral("K-1001"), QStringLiteral("25.5")));
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        OrderBench::tapContinue(checkout);
        b.timers->advance(view::KioskAppRoot::kPushTransition);
        QTRY_COMPARE(b.f.cardLaunches.size(), 1);
        QTRY_VERIFY(b.f.lastWindow());
        QCOMPARE(b.f.cardLaunches.first().amount, QStringLiteral("25.5"));
        QTest::qWait(50);
        cardtest::FakePaymentWindow* window = b.f.lastWindow();
        const QString ended = row["ended"];
        if (ended == u"closed") {
            window->closeByHand();
            b.f.settle();
        } else {
            const QString result = ended == u"declined"    ? "/pos/api/windcaveRespCardDeclined"
                                   : ended == u"cancelled" ? "/pos/api/windcaveRespCancelled"
                                                           : "/pos/api/winderror";
            QVERIFY(window->navigate(b.f.base() + result));
            b.f.settle();
            window->finishLoad(QUrl(b.f.base() + result));
            b.f.settle();
        }
        QTRY_COMPARE(b.top(), static_cast<QWidget*>(checkout));
        QTRY_VERIFY(b.shell->findChildren<view::KioskProcessingScreen*>().isEmpty());
        QTest::qWait(50);
        QCOMPARE(b.printers.jobs(QStringLiteral("Counter")), docketsBefore);

        const QString change = row["change"];
        if (change == u"the total") {
            b.f.loadTwoLineCart(QStringLiteral("11.00"));
        } else if (change == u"a line at the same total") {
            placementtest::PlacementFixture::storeCart(
                placementtest::PlacementFixture::kCartId,
                {carttest::line(QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("20.00")),
                 carttest::line(QStringLiteral("13"), QStringLiteral("1"), QStringLiteral("5.50"),
                                QStringLiteral("5.50|Small|2"))});
            QVERIFY(b.f.order().loadCartLocally(placementtest::PlacementFixture::kCartId));
        } else if (change == u"the category") {
            testsupport::await(b.f.order().handleOnCategoryChange(
                start == OrderCategory::dinein ? OrderCategory::takeaway : OrderCategory::dinein,
                true));
        } else if (change == u"a voucher") {
            b.f.order().setVoucherController(QStringLiteral("SAVE"));
            b.f.backend.setReply("POST", "/applyVoucher_offline",
                                 placementtest::voucherSaveAccepted(5.5));
            QVERIFY(
                testsupport::await(b.f.order().applyVoucherOfflineCashierOnly(25.5)).has_value());
        } else if (change == u"the phone flag") {
            b.f.order().togglePhoneOrder(true, true);
        }
        const bool sameSale = change == u"nothing";
        const double total = b.f.order().orderTotalModel().total.value_or(0.0);
        if (change == u"the total" || change == u"a voucher")
            QVERIFY2(qAbs(total - 25.5) > 0.001, qPrintable(QString::number(total)));
        else
            QCOMPARE(total, 25.5);
        QStringList cartIds;
        for (const model::OnlineCartItem& line : b.f.order().onlineCartItems())
            cartIds << line.itemId;
        const QString amount = QString::number(total);
        b.f.backend.setReply("POST", "/payNow_pos",
                             placedOrderNumbered(QStringLiteral("K-1002"), amount));

        const int windows = b.f.windows.size();
        OrderBench::tapContinue(checkout);
        QTRY_COMPARE(b.f.windows.size(), windows + 1);
        QCOMPARE(b.f.cardLaunches.size(), 2);
        QCOMPARE(b.f.cardLaunches.last().amount, sameSale ? QStringLiteral("25.5") : amount);
        QVERIFY(b.f.lastWindow()->navigate(b.f.base() + "/pos/api/windverify"));
        b.f.settle();
        QTRY_VERIFY(b.topAs<view::KioskProcessingScreen>() == nullptr ||
                    b.topAs<view::KioskProcessingScreen>()->look() ==
                        view::KioskProcessingScreen::Look::Success);
        b.timers->advance(1200ms);
        auto* confirmation = b.topAs<view::KioskConfirmationScreen>();
        QVERIFY(confirmation);

        // New order or the same.
        const QList<testsupport::RecordedRequest> sent = b.f.backend.requestsTo("/payNow_pos");
        QCOMPARE(sent.size(), sameSale ? 1 : 2);
        QCOMPARE(confirmation->orderNumberText(),
                 sameSale ? QStringLiteral("K-1001") : QStringLiteral("K-1002"));
        // The order paid goes as what the cart was when the guest paid.
        QCOMPARE(sentItemIds(sent.last()), cartIds);
        // What the kitchen gets: one docket, for the paid order.
        QTRY_COMPARE(b.printers.jobs(QStringLiteral("Counter")), docketsBefore + 1);
        QTest::qWait(100);
        QCOMPARE(b.printers.jobs(QStringLiteral("Counter")), docketsBefore + 1);
        const QByteArray docket =
            b.printers.fakes.value(QStringLiteral("Counter"))->connections().last();
        QVERIFY2(docket.contains(sameSale ? "K-1001" : "K-1002") ||
                     docket.contains(sameSale ? "1001" : "1002"),
                 docket.left(400).constData());
        m_lastRowFinished = true;
    }

private:
    std::unique_ptr<OrderBench> m_bench;
    QElapsedTimer m_elapsed;
    bool m_lastRowFinished = false;
};

POS_TEST_CLASS(KioskRetryPairsTest)
#include "tst_kiosk_retry_pairs.moc"
