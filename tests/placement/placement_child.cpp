// A till that places the stored cart and can be stopped at a named point of the placement, so
// that the kill test can end it there with SIGKILL.
//
// placement_child <base address> <CA certificate file> <cart id> <stop point or "none">
#include "child_till.h"

#include <QTimer>

namespace {

QCoro::Task<void> placeAndQuit(childtill::ChildTill* till) {
    OrderProvider::PlaceOrderOptions options;
    till->finish(co_await till->order->placeOrderOfflineCashierOnly(std::move(options)));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    childtill::ChildTill till(app.arguments());
    if (till.exitCode != 0)
        return till.exitCode;
    till.exitCode = 1;
    QTimer::singleShot(0, [&till] { placeAndQuit(&till); });
    app.exec();
    return till.exitCode;
}
