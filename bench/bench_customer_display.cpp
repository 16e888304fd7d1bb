// One cart update for the customer display as the main window makes it: the display data built
// from a 100-line cart, encoded and written to the hand-off file atomically (flushed to disk, then
// renamed), against a bare QFile write of the same bytes.
//   build/bench/bench_customer_display [runs] (default 200)
#include "providers/customer_display/customer_display_data_builder.h"
#include "providers/customer_display/customer_display_manager.h"

#include "bench_stats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds the same cart on every call, so runs can be compared. Each line carries two add-ons and
// its quantity cycles from 1 to 4. The totals are fixed figures, not sums of the lines, so editing
// the lines leaves them as they are.
CustomerDisplaySource hundredLines() {
    CustomerDisplaySource source;
    source.totals.sign = QStringLiteral("$");
    for (int i = 0; i < 100; ++i) {
        model::OnlineCartItem line;
        line.itemName = QStringLiteral("Item number %1 with a longer name").arg(i);
        line.qty = 1 + i % 4;
        line.normalPrice = 4.5 + i;
        line.discountedPrice = i % 3 == 0 ? 4.0 + i : 0.0;
        for (int a = 0; a < 2; ++a) {
            model::OnlineCartSubItem addon;
            addon.addonName = QStringLiteral("Extra %1").arg(a);
            addon.addonQty = QStringLiteral("2");
            addon.addonPrice = QStringLiteral("0.75");
            line.subItem.append(addon);
        }
        line.orderNotes = i % 5 == 0 ? QStringLiteral("No onions, please") : QString();
        source.items.append(line);
    }
    source.totals.foodTotal = 1234.5;
    source.totals.totals.subtotal = 1200.0;
    source.totals.totals.taxableTotal = 120.0;
    source.totals.totals.total = 1320.0;
    source.totals.deliveryLabel = QStringLiteral("Delivery charge");
    return source;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so a mistyped argument gives a
    // single run, not the default 200.
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("customer_display_cart_data.json"));
    const QString barePath = dir.filePath(QStringLiteral("bare.json"));
    const CustomerDisplaySource source = hundredLines();
    // Encoded once, outside the timing, so the bare write is charged for file work alone.
    const QByteArray bytes = buildCustomerDisplayData(source).encode();

    std::vector<double> updateMs;
    std::vector<double> bareMs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray encoded = buildCustomerDisplayData(source).encode();
        // A returned value is the error text; an empty optional means the file was replaced.
        if (const std::optional<QString> error =
                CustomerDisplayManager::replaceFile(path, encoded)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(*error));
            return 1;
        }
        updateMs.push_back(timer.nsecsElapsed() / 1e6);

        // Starting the running timer again resets it to zero, so the update's time is not counted
        // here.
        timer.start();
        QFile bare(barePath);
        if (!bare.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            bare.write(bytes) != bytes.size())
            return 1;
        // The close stays inside the timing because QFile buffers writes and may hand over the
        // last bytes only now.
        bare.close();
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double u = median(updateMs);
    const double b = median(bareMs);
    std::printf("display update, 100 lines (%lld bytes): median %.3f ms over %d runs\n",
                static_cast<long long>(bytes.size()), u, runs);
    std::printf("bare QFile write of the same bytes:     median %.3f ms\n", b);
    std::printf("ratio (update / bare write):              %.1f\n", b > 0 ? u / b : 0.0);
    return 0;
}
