// A kiosk till that pays the stored cart as the kiosk's processing page does (the kiosk's payment
// code, a fresh payment) and can be stopped at a named point of the placement, so that the kill
// test can end it there with SIGKILL. Kiosk mode comes from the shared preferences.
//
// kiosk_child <base address> <CA certificate file> <cart id> <stop point or "none">
#include "../../placement/child_till.h"

#include <QTimer>

namespace {

QCoro::Task<void> payAndQuit(childtill::ChildTill* till) {
    till->order->setSelectedPaymentOptionCode(QStringLiteral("cash"));
    till->order->startKioskPayment();
    const OrderProvider::PlaceOrderOptions asPlaced;
    till->finish(co_await till->order->placeOrderOfflineCashierOnly(asPlaced));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    childtill::ChildTill till(app.arguments());
    if (till.exitCode != 0)
        return till.exitCode;
    till.exitCode = 1;
    QTimer::singleShot(0, [&till] { payAndQuit(&till); });
    app.exec();
    return till.exitCode;
}
