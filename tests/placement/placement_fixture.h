#pragma once

#include "../cart/cart_fixture.h"

#include "database/daos/orders_dao.h"
#include "providers/order/order_record.h"

#include <QList>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <optional>

namespace placementtest {

using carttest::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

inline model::PaymentOptionModel option(const QString& code, const QString& name,
                                        std::optional<qint64> offline = std::nullopt) {
    model::PaymentOptionModel o;
    o.paymentCode = code;
    o.paymentName = name;
    o.isEnabledOffline = offline;
    return o;
}

// An order record as the back end sends it under "order_detail".
inline FakeJson orderDetail(const QString& orderId, const QString& total) {
    FakeJson payload = FakeJson::object();
    payload["payment_provider"] = "cash";
    payload["grand_total"] = total.toStdString();
    placement::RecordSources none;
    none.now = QDateTime(QDate(2025, 3, 5), QTime(14, 7));
    FakeJson json =
        placement::buildOrderRecordFromLocalPayload(payload, {}, orderId, QStringLiteral("$"), none)
            .toJson();
    // The back end sends the row's lines as JSON text.
    json["data"]["json_details"] = json["data"]["json_details"].dump();
    return json;
}

inline FakeReply placed(const QString& msg = QStringLiteral("Order placed"), bool withIds = true,
                        bool withDetail = true) {
    FakeJson details = FakeJson::object();
    if (withIds) {
        details["order_number"] = "1001";
        details["order_id"] = "501";
    }
    if (withDetail)
        details["order_detail"] = orderDetail(QStringLiteral("501"), QStringLiteral("25.5"));
    return FakeReply::envelope(1, msg, details);
}

// "/applyVoucher_offline" accepting the fixed-amount voucher SAVE worth `amount`.
inline FakeReply voucherSaveAccepted(double amount) {
    return FakeReply::envelope(1, QStringLiteral("Voucher is valid"),
                               FakeJson{{"can_use", 1},
                                        {"discount_amount", amount},
                                        {"voucher",
                                         {{"voucher_id", 41},
                                          {"voucher_name", "SAVE"},
                                          {"voucher_type", "fixed amount"},
                                          {"amount", amount}}}});
}

// A cashier's fixture with a two-line cart kept on the device and on screen.
class PlacementFixture : public carttest::CartFixture {
public:
    static inline const QString kCartId = QStringLiteral("cart-1");

    PlacementFixture() {
        api.setDefaultTimeout(std::chrono::milliseconds(10000));
        order().setPlacementTimeout(std::chrono::milliseconds(3000));
        hooks.hasNavigator = [this] { return navigator; };
        hooks.showOrderSuccess = [this](const QString& text, bool local) {
            successDialogs << text;
            successLocal << local;
        };
        hooks.showSuccessText = [this](const QString& text) { successTexts << text; };
        hooks.launchPaymentWebView = [this](OrderProvider::CardPaymentLaunch launch) {
            cardLaunches << launch;
            return testsupport::finishedTask();
        };
        order().setPlacementHooks(hooks);
    }

    void loadTwoLineCart(const QString& total2 = QStringLiteral("5.50")) {
        storeCart(kCartId, {carttest::line(QStringLiteral("11"), QStringLiteral("2"),
                                           QStringLiteral("20.00")),
                            carttest::line(QStringLiteral("12"), QStringLiteral("1"), total2,
                                           total2 + QStringLiteral("|Small|2"))});
        if (!order().loadCartLocally(kCartId))
            throw std::runtime_error("cart not loaded");
    }

    void chooseCash() {
        order().selectPaymentOption(0, option(QStringLiteral("cash"), QStringLiteral("Cash")));
    }

    QList<db::Order> rows() const { return LocalDatabase::getLocalOrders(std::nullopt); }
    std::optional<model::CartHeaderSnapshot> header() const {
        return LocalDatabase::getCartHeaderById(kCartId);
    }
    int sent(const QString& path) const { return backend.requestsTo(path).size(); }

    bool placeLocal(OrderProvider::PlaceOrderOptions options = {}) {
        options.closePaymentDialog = [this] { ++paymentDialogsClosed; };
        return await(order().placeOrderOfflineCashierOnly(options));
    }

    OrderProvider::PlacementHooks hooks;
    bool navigator = true;
    QStringList successDialogs;
    QList<bool> successLocal;
    QStringList successTexts;
    QList<OrderProvider::CardPaymentLaunch> cardLaunches;
    int paymentDialogsClosed = 0;
};

// Starts a child till (`program` <base address> <CA file> <cart id> <stop point>) on the
// fixture's back end and database, waits until `reached(what it printed)` holds and ends it with
// SIGKILL. Gives what it printed; none when it never got there or did not die.
template <typename Reached>
std::optional<QByteArray> killChildWhen(PlacementFixture& f, const QString& program,
                                        const QString& stopAt, Reached reached) {
    QTemporaryFile ca;
    if (!ca.open())
        return std::nullopt;
    ca.write(testsupport::FakeBackend::caCertificate().toPem());
    ca.flush();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program,
                {f.backend.baseAddress(), ca.fileName(), PlacementFixture::kCartId, stopAt});
    if (!child.waitForStarted())
        return std::nullopt;
    QByteArray out;
    const bool got = QTest::qWaitFor(
        [&] {
            out += child.readAllStandardOutput();
            return reached(out);
        },
        20000);
    child.kill(); // SIGKILL
    if (!child.waitForFinished(5000) || !got)
        return std::nullopt;
    return out;
}

// Kills the child till at the point it prints; "in flight" is the moment its "/payNow_pos" reached
// the back end.
inline std::optional<QByteArray> killChildAt(PlacementFixture& f, const QString& program,
                                             const QString& point) {
    const bool inFlight = point == QLatin1String("in flight");
    const std::optional<QByteArray> out = killChildWhen(
        f, program, inFlight ? QStringLiteral("none") : point, [&](const QByteArray& printed) {
            return inFlight ? f.sent(QStringLiteral("/payNow_pos")) == 1
                            : printed.split('\n').contains(point.toUtf8());
        });
    // A child that finished its run was not killed where it should have been.
    if (out && out->contains("done"))
        return std::nullopt;
    return out;
}

} // namespace placementtest


