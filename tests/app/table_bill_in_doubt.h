#pragma once

// Table 3's bill (90.00, the back end's cart "srv-9") paid by the cashier with "/payNow" from the
// home's cart, and the back end behind it: it makes an order from the cart once, from the first
// request that reaches it under that cart id, answers a later one with the order it holds, and
// once the cart is an order loads it as empty.
#include "in_doubt_till.h"
#include "ways_off_screen.h"

namespace indoubt {

inline const QString kTableBillAmount = QStringLiteral("$90.00");
inline const QString kServerOrderFailed =
    QStringLiteral("Something went wrong. Please check internet connectivity & try again.");

struct TableBackEnd {
    // The first "/payNow" answer; every later one is the order held, made if it was not.
    QString first;
    bool firstGone = false;
    std::optional<BackEnd::Made> made;
    int payNows = 0;
    // What the till had said when the order was made: from there on, nothing says it went wrong.
    const QStringList* told = nullptr;
    qsizetype toldWhenMade = 0;

    BackEnd::Made& make(const testsupport::RecordedRequest& r) {
        if (!made && told)
            toldWhenMade = told->size();
        if (!made)
            made = BackEnd::Made{r.queryValue(QStringLiteral("cart_id")),
                                 r.queryValue(QStringLiteral("payment_provider")),
                                 r.queryValue(QStringLiteral("total_w_tax")),
                                 QStringLiteral("1777"),
                                 QStringLiteral("2777"),
                                 0};
        return *made;
    }
    static FakeReply held(const BackEnd::Made& m) {
        return saletest::orderAnswer(m.orderId, m.number, m.total, m.method);
    }
    std::optional<FakeReply> answer(const testsupport::RecordedRequest& r) {
        if (r.apiPath == QLatin1String("/loadCart_cashier") ||
            r.apiPath == QLatin1String("/loadCart")) {
            if (made && r.queryValue(QStringLiteral("cart_id")) == made->localCartId)
                return FakeReply::envelope(2, QStringLiteral("Cart is empty"));
            return splitapp::table3Bill(3);
        }
        if (r.apiPath != QLatin1String("/payNow"))
            return std::nullopt;
        ++payNows;
        if (firstGone)
            return held(make(r));
        firstGone = true;
        if (first == QLatin1String("HTTP 500")) {
            FakeReply reply = FakeReply::envelope(0, QStringLiteral("Server error"));
            reply.status = 500;
            return reply;
        }
        if (first == QLatin1String("refused with message"))
            return FakeReply::envelope(2, QStringLiteral("The table is being changed"));
        if (first == QLatin1String("refused without message"))
            return FakeReply::envelope(0, QString());
        const BackEnd::Made& m = make(r);
        if (first == QLatin1String("dropped after made"))
            return FakeReply::dropped();
        if (first == QLatin1String("unreadable"))
            return FakeReply::raw("<html>busy</html>", "text/html");
        if (first == QLatin1String("success without details"))
            return FakeReply::envelope(1, QStringLiteral("Order placed"),
                                       FakeJson{{"order_id", m.orderId.toStdString()},
                                                {"order_number", m.number.toStdString()}});
        return held(m);
    }
};

// The till with table 3 served, and the table's back end answering before the plain one.
struct TableTill {
    Till till;
    TableBackEnd table;
    explicit TableTill(int width)
        : till(width) {
        waysoff::serveTable3(till.t, false);
        table.told = &till.t.told.texts;
        BackEnd* plain = &till.be;
        TableBackEnd* bill = &table;
        till.t.backend.setAnswerer(
            [plain, bill](const testsupport::RecordedRequest& r) -> std::optional<FakeReply> {
                if (std::optional<FakeReply> a = bill->answer(r))
                    return a;
                return plain->answer(r);
            });
    }
    SaleTill& t() { return till.t; }

    // Table orders, table 3, Proceed: its bill on the home's cart. False when it did not come.
    bool takeOver() {
        waysoff::tableOrders(t(), false);
        return QTest::qWaitFor([this] { return t().order().onlineCartItems().size() == 3; },
                               5000);
    }
    // The card window last opened, paid; the back end counts it for the order it names.
    bool payOpenCardWindow() {
        for (auto& w : t().windows) {
            if (!w || w->loads.isEmpty() || w->gone)
                continue;
            const QString id =
                QUrlQuery(w->loads.first()).queryItemValue(QStringLiteral("order_id"));
            w->reach(QStringLiteral("https://") + t().backend.baseAddress() +
                     QStringLiteral("/pos/api/windverify"));
            if (table.made && table.made->orderId == id)
                ++table.made->cardPaid;
            QTest::qWait(300);
            SaleTill::settle();
            t().closeDialogs();
            return true;
        }
        return false;
    }
    bool onScreen() { return !t().order().onlineCartItems().isEmpty(); }
    QString billOnScreen() {
        QStringList lines;
        for (const model::OnlineCartItem& l : t().order().onlineCartItems())
            lines << l.itemId + QLatin1Char('x') + QString::number(l.qty);
        return lines.join(',') + QLatin1Char('=') +
               QString::number(t().order().orderTotalModel().total.value_or(0.0), 'f', 2);
    }

    // Online, as the till advises: an open card page paid, the bill on screen paid again.
    // A bill nobody paid is still the table's: it is taken over again from Table orders.
    bool followAdvice(const QString& method) {
        t().setOfflineMode(false);
        t().setOnline(true);
        bool takenAgain = false;
        for (int step = 0; step < 6; ++step) {
            SaleTill::settle();
            if (payOpenCardWindow())
                continue;
            if (onScreen() && t().cartPanel()) {
                t().payNow(methodCode(method));
                t().closePaymentDialogs();
                t().closeDialogs();
                continue;
            }
            if (!table.made && !takenAgain) {
                takenAgain = true;
                if (takeOver())
                    continue;
            }
            return true;
        }
        return false;
    }

    // What is wrong at the end: one order of the bill, for 90.00, by the method chosen, a card
    // order paid once; nothing of it on screen; nothing said to have gone wrong when it went
    // through; the sign-out reachable.
    QString endProblems(const QString& method) {
        QStringList problems;
        if (!table.made) {
            problems << QStringLiteral("no order for the bill");
        } else {
            if (cart::parseToDouble(table.made->total).value_or(-1) != 90.0)
                problems << QStringLiteral("order for ") + table.made->total;
            if (table.made->method != methodCode(method))
                problems << QStringLiteral("order by ") + table.made->method;
            if (method == QLatin1String("card") && table.made->cardPaid != 1)
                problems << QStringLiteral("card order paid %1 times").arg(table.made->cardPaid);
        }
        if (onScreen())
            problems << QStringLiteral("the bill is still on screen");
        if (table.made)
            for (qsizetype i = table.toldWhenMade; i < t().told.texts.size(); ++i)
                if (t().told.texts.at(i) == kServerOrderFailed)
                    problems << QStringLiteral("told it went wrong after the order was made");
        QString refusal;
        // A slow machine may finish the sign-out after the drawer's wait: only a refusal counts.
        if (!till.signOutFromDrawer(&refusal) &&
            (!refusal.isEmpty() ||
             !QTest::qWaitFor([] { return !SharedPrefHelper::getIsSignedIn().value_or(false); },
                              15000)))
            problems << QStringLiteral("sign-out refused: ") + refusal;
        return problems.join(QStringLiteral("; "));
    }
};

} // namespace indoubt
