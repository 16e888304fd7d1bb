// A card sale whose card page ended unpaid is open again on this till: it may change, and the next
// Pay Now pays it once, by either method, however the stored attempt got the ids it holds (the
// placement's own answer, or an upload that was under way while the attempt was sent again and
// answered after the page opened). After a restart the till no longer knows the page ended: the
// sale is the order the back end holds until a save after the page's end let that attempt go.
// Tried as a cashier would, through the till the root builds, at a desktop's and a phone's width.
#include "sale_till.h"
#include "test_registry.h"

#include "all_pairs.h"
#include "providers/offline_sync/offline_sync_provider.h"

#include <QApplication>
#include <QTest>
#include <QUrlQuery>

using saletest::kSaleCart;
using saletest::SaleTill;
using testsupport::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;

namespace unpaidpage {

// The back end: one order per local order id, made from the first request that reaches it under
// that id, every later one answered with that order. A cash order it made is paid; a card order
// is paid by its page.
struct Orders {
    struct Made {
        QString localOrderId;
        QString method;
        QString total;
        QString orderId;
        QString number;
        bool paid = false;
    };
    QList<Made> made;
    bool loseFirstAnswer = false;
    bool firstGone = false;
    bool uploadNamesOrders = true;
    std::chrono::milliseconds uploadDelay{0};
    int next = 501;

    Made& make(const QString& localOrderId, const QString& method, const QString& total) {
        for (Made& m : made)
            if (m.localOrderId == localOrderId)
                return m;
        made.append(Made{localOrderId, method, total, QString::number(next),
                         QString::number(next + 1000), method == QLatin1String("cash")});
        ++next;
        return made.last();
    }
    std::optional<FakeReply> answer(const testsupport::RecordedRequest& r) {
        if (r.apiPath == QLatin1String("/payNow_pos")) {
            const Made& m = make(r.queryValue(QStringLiteral("local_order_id")),
                                 r.queryValue(QStringLiteral("payment_provider")),
                                 r.queryValue(QStringLiteral("total_w_tax")));
            if (loseFirstAnswer && !firstGone) {
                firstGone = true;
                return FakeReply::dropped();
            }
            return saletest::orderAnswer(m.orderId, m.number, m.total, m.method);
        }
        if (r.apiPath == QLatin1String("/sync_offline_request")) {
            const FakeJson body = r.jsonBody();
            FakeJson entries = FakeJson::array();
            if (body.is_object() && body.contains("orders"))
                for (const auto& o : body["orders"]) {
                    const Made& m = make(saletest::uploadedText(o, "local_order_id"),
                                         saletest::uploadedText(o, "payment_provider"),
                                         saletest::uploadedText(o, "total_w_tax"));
                    entries.push_back({{"local_order_id", m.localOrderId.toStdString()},
                                       {"order_id", m.orderId.toStdString()},
                                       {"order_number", m.number.toStdString()}});
                }
            const FakeReply reply = uploadNamesOrders
                                        ? FakeReply::envelope(1, QStringLiteral("Synced"),
                                                              FakeJson{{"orders", entries}})
                                        : FakeReply::envelope(1, QStringLiteral("Synced"));
            return reply.delayed(uploadDelay);
        }
        return std::nullopt;
    }
    Made* byOrderId(const QString& orderId) {
        for (Made& m : made)
            if (m.orderId == orderId)
                return &m;
        return nullptr;
    }
    QList<Made> paid() const {
        QList<Made> out;
        for (const Made& m : made)
            if (m.paid)
                out << m;
        return out;
    }
};

QString orderIdOfPage(const splitapp::ShareCardWindow* window) {
    if (!window || window->loads.isEmpty())
        return QString();
    return QUrlQuery(window->loads.first()).queryItemValue(QStringLiteral("order_id"));
}

// The last card page, once it is there.
splitapp::ShareCardWindow* newPage(SaleTill& t, qsizetype before) {
    if (!QTest::qWaitFor([&] { return t.windows.size() > before && t.windows.last(); }, 5000))
        return nullptr;
    return t.windows.last();
}

// The page paid at the back end, as the card terminal pays it.
void payPage(SaleTill& t, Orders& back, splitapp::ShareCardWindow* page) {
    Orders::Made* m = back.byOrderId(orderIdOfPage(page));
    QVERIFY2(m, qPrintable(orderIdOfPage(page)));
    m->paid = true;
    page->reach(QStringLiteral("https://") + t.backend.baseAddress() +
                QStringLiteral("/pos/api/windverify"));
    QTest::qWait(300);
    SaleTill::settle();
    t.closeDialogs();
}

// Closed by hand before any result, and every dialog put away.
void closeUnpaid(SaleTill& t, splitapp::ShareCardWindow* page) {
    t.closeCardPageUnpaid(page);
    t.closeDialogs();
}

double money(const QString& text) {
    return model::roundMoney(cart::parseToDouble(text).value_or(-1.0));
}

} // namespace unpaidpage

class TestUnpaidCardPage : public QObject {
    Q_OBJECT

private slots:
    void cardPageEndedUnpaidThenPaidAgain_data() {
        // Every triple of how the row got its ids, a restart and the method: the ids differ
        // from the page's only after an upload, and only a till that did not restart knows the
        // page ended.
        testsupport::strongerRows({{"row's ids",
                                    {"the placement's answer", "an upload naming the order",
                                     "an upload naming no order"}},
                                   {"between",
                                    {"nothing", "an edit", "the offline switch and back",
                                     "the offline switch and back, dropping a voucher"}},
                                   {"restart", {"no", "yes"}},
                                   {"second try", {"cash", "card"}},
                                   {"width", {"1280", "400"}}},
                                  {3,
                                   {QStringLiteral("row's ids"), QStringLiteral("restart"),
                                    QStringLiteral("second try")}});
    }
    void cardPageEndedUnpaidThenPaidAgain() {
        QFETCH(PairCase, row);
        SaleTill t(row["width"].toInt());
        unpaidpage::Orders back;
        t.backend.setAnswerer(
            [&back](const testsupport::RecordedRequest& r) { return back.answer(r); });
        t.newSaleCart();
        OrderProvider* o = &t.order();
        const QString between = row["between"];
        // Offline a voucher cannot be checked: the switch takes it off the cart, and saves it.
        const bool voucher = between.endsWith(QLatin1String("dropping a voucher"));
        if (voucher) {
            FakeJson offer{{"voucher_id", 4},         {"merchant_id", 9}, {"voucher_name", "THREE"},
                           {"voucher_type", "fixed"}, {"amount", 3},      {"min_order", nullptr}};
            t.backend.setReply(
                "POST", "/applyVoucher_offline",
                FakeReply::envelope(
                    1, QStringLiteral("Voucher is valid"),
                    FakeJson{{"can_use", 1}, {"discount_amount", 3.0}, {"voucher", offer}}));
            o->setVoucherController(QStringLiteral("THREE"));
            QVERIFY(
                apptest::await(o->applyVoucherOfflineCashierOnly(model::roundMoney(o->foodTotal())))
                    .has_value());
            SaleTill::settle();
            QCOMPARE(model::roundMoney(o->orderTotalModel().total.value_or(0.0)), 22.5);
        }

        // The card attempt: answered at once, or its answer lost and the attempt sent again by
        // Pay Now while the Offline orders page's upload of it waits for its answer.
        std::shared_ptr<apptest::Watched> upload;
        if (!row.is("row's ids", "the placement's answer")) {
            back.loseFirstAnswer = true;
            QVERIFY(t.payNow(QStringLiteral("windcave")));
            t.closePaymentDialogs();
            QCOMPARE(SaleTill::unsyncedRows().size(), 1);
            back.uploadNamesOrders = row.is("row's ids", "an upload naming the order");
            back.uploadDelay = std::chrono::milliseconds(2500);
            t.root->get<OfflineSyncProvider>().setRequestTimeout(std::chrono::seconds(30));
            auto* offline = new view::OfflineOrdersPage(app::drawerPagesDeps(*t.root));
            t.root->navigator().push(offline);
            SaleTill::settle();
            upload = apptest::start(offline->handleSync());
            QTRY_COMPARE(t.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), 1);
            t.closePages();
        }
        QVERIFY(t.payNow(QStringLiteral("windcave")));
        splitapp::ShareCardWindow* first = unpaidpage::newPage(t, 0);
        QVERIFY(first);
        const QString placed = unpaidpage::orderIdOfPage(first);
        QVERIFY(!placed.isEmpty());
        const QString attempt = t.backend.requestsTo(QStringLiteral("/payNow_pos"))
                                    .last()
                                    .queryValue(QStringLiteral("local_order_id"));
        unpaidpage::closeUnpaid(t, first);
        if (upload) {
            QTRY_VERIFY_WITH_TIMEOUT(upload->done, 15000);
            SaleTill::settle();
        }
        const QList<db::Order> rows = LocalDatabase::getLocalOrders(std::nullopt);
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().synced);
        qInfo().noquote() << "the card page's order id:" << placed
                          << "the stored attempt's:" << rows.first().orderId;

        // What the cashier does before paying again.
        const bool edited = between == QLatin1String("an edit");
        if (edited) {
            t.told.texts.clear();
            for (const model::CartItem& line : o->cartItemList())
                if (line.itemId == QLatin1String("21"))
                    QVERIFY2(o->updateCartItemQuantityLocally(line.localLineId, 1),
                             qPrintable(t.told.texts.join(QLatin1Char('|'))));
            SaleTill::settle();
            QCOMPARE(model::roundMoney(o->orderTotalModel().total.value_or(0.0)), 15.5);
        } else if (between.startsWith(QLatin1String("the offline switch and back"))) {
            apptest::tapOfflineSwitch(*t.root, true);
            apptest::tapOfflineSwitch(*t.root, false);
            QCOMPARE(model::roundMoney(o->orderTotalModel().total.value_or(0.0)), 25.5);
        }
        const bool changed = edited || voucher;
        const bool restarted = row.is("restart", "yes");
        if (restarted) {
            t.restart();
            QVERIFY(t.order().loadCartLocally(kSaleCart));
            SaleTill::settle();
            o = &t.order();
        }

        // After a restart the till no longer knows the page ended: unless a save after its end
        // let the attempt go, the sale is the order the back end holds, paid as it went out.
        const bool held = restarted && !changed;
        const bool card = row.is("second try", "card");
        const double due = model::roundMoney(o->orderTotalModel().total.value_or(0.0));
        const qsizetype sentBefore = t.backend.requestsTo(QStringLiteral("/payNow_pos")).size();
        const qsizetype pagesBefore = t.windows.size();
        QVERIFY(t.payNow(card ? QStringLiteral("windcave") : QStringLiteral("cash")));
        // A card page charges what the cart shows.
        if (QTest::qWaitFor([&] { return t.windows.size() > pagesBefore && t.windows.last(); },
                            300))
            QCOMPARE(unpaidpage::money(QUrlQuery(t.windows.last()->loads.value(0))
                                           .queryItemValue(QStringLiteral("amount"))),
                     due);
        const auto sent = t.backend.requestsTo(QStringLiteral("/payNow_pos"));
        if (held) {
            splitapp::ShareCardWindow* page = unpaidpage::newPage(t, pagesBefore);
            QVERIFY2(page, "the order the back end holds got no card page");
            QCOMPARE(unpaidpage::orderIdOfPage(page), placed);
            for (qsizetype i = sentBefore; i < sent.size(); ++i)
                QCOMPARE(sent[i].queryValue(QStringLiteral("local_order_id")), attempt);
            unpaidpage::payPage(t, back, page);
        } else if (card && !changed) {
            // The very order placed is paid in a new page; nothing is sent again.
            splitapp::ShareCardWindow* page = unpaidpage::newPage(t, pagesBefore);
            QVERIFY2(page, "the unpaid order got no new card page");
            QCOMPARE(unpaidpage::orderIdOfPage(page), placed);
            QCOMPARE(sent.size(), sentBefore);
            unpaidpage::payPage(t, back, page);
        } else {
            // A new attempt of its own, as the cart now is, by the method chosen.
            QCOMPARE(sent.size(), sentBefore + 1);
            const auto& again = sent.last();
            QVERIFY(again.queryValue(QStringLiteral("local_order_id")) != attempt);
            QCOMPARE(again.queryValue(QStringLiteral("local_cart_id")), kSaleCart);
            QCOMPARE(again.queryValue(QStringLiteral("payment_provider")),
                     card ? QStringLiteral("windcave") : QStringLiteral("cash"));
            QCOMPARE(unpaidpage::money(again.queryValue(QStringLiteral("total_w_tax"))), due);
            if (card) {
                splitapp::ShareCardWindow* page = unpaidpage::newPage(t, pagesBefore);
                QVERIFY2(page, "the new card order got no card page");
                QVERIFY(unpaidpage::orderIdOfPage(page) != placed);
                unpaidpage::payPage(t, back, page);
            } else {
                QCOMPARE(t.windows.size(), pagesBefore);
                QVERIFY(t.successDialogShown() || t.order().onlineCartItems().isEmpty());
            }
        }
        t.closeDialogs();

        // The sale ended: exactly one order paid, for what the cart showed, nothing left waiting.
        QVERIFY(t.order().onlineCartItems().isEmpty());
        const QList<unpaidpage::Orders::Made> paid = back.paid();
        QCOMPARE(paid.size(), 1);
        QCOMPARE(unpaidpage::money(paid.first().total), due);
        QVERIFY(SaleTill::unsyncedRows().isEmpty());
        QCOMPARE(SaleTill::resumableCarts(), QStringList());
    }
};

POS_TEST_CLASS(TestUnpaidCardPage)
#include "tst_unpaid_card_page.moc"
