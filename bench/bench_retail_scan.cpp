// One scanned code looked up the way Enter in the retail scan field does it (the exact barcode
// search of the local catalogue, one entry per item and price, entries without prices left out,
// the first entry carrying the code taken), in a catalogue of 20,000 items, against a bare
// QHash from code to item built in memory beforehand. The first lookup after the catalogue was
// stored (which also builds the search index) is shown apart from the median of later ones.
// Usage: bench_retail_scan [items] (default 20000). Prints results; asserts nothing.

#include "data/local_database.h"
#include "database/app_database.h"
#include "model/item_model.h"
#include "providers/search/retail_search_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kOrderType = QStringLiteral("dinein");

QString codeOf(int index) {
    return QStringLiteral("94%1").arg(index, 11, 10, QLatin1Char('0'));
}

model::ItemModel itemOf(int index) {
    model::ItemModel item;
    item.itemId = QString::number(100000 + index);
    item.catId = QString::number(1 + index / 500);
    item.itemName = QStringLiteral("Shelf item %1").arg(index);
    item.barcode = codeOf(index);
    model::Price price;
    price.price = QStringLiteral("4.50");
    price.formattedPrice = QStringLiteral("&#36;4.50");
    price.discountPrice = 0;
    price.size = QStringLiteral("Each");
    price.sizeId = 1;
    item.prices = {price};
    return item;
}

// What Enter does with a code, the add aside.
bool scanLookup(const QString& code) {
    const QList<model::ItemModel> found =
        sellableEntries(LocalDatabase::getFilteredRetailItemsFromHive(code, true, kOrderType));
    for (const model::ItemModel& entry : found)
        if (entry.barcode.value_or(QString()) == code)
            return true;
    return false;
}

double median(std::vector<qint64> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : double(samples[samples.size() / 2]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    QTemporaryDir dir;
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(dir.filePath("scan.db")));

    QHash<QString, model::ItemModel> bare;
    for (int start = 0; start < count; start += 500) {
        QList<model::ItemModel> batch;
        for (int i = start; i < std::min(count, start + 500); ++i) {
            batch.append(itemOf(i));
            bare.insert(codeOf(i), batch.last());
        }
        LocalDatabase::saveItems(batch.first().catId, batch, kOrderType);
    }

    QElapsedTimer clock;
    const QString firstCode = codeOf(count / 2);
    clock.start();
    const bool firstFound = scanLookup(firstCode);
    const qint64 first = clock.nsecsElapsed();

    std::vector<qint64> ours;
    std::vector<qint64> plain;
    int found = 0;
    for (int run = 0; run < 1000; ++run) {
        const QString code = codeOf(int(QRandomGenerator::global()->bounded(count)));
        clock.restart();
        found += scanLookup(code) ? 1 : 0;
        ours.push_back(clock.nsecsElapsed());
        clock.restart();
        found += bare.contains(code) ? 1 : 0;
        plain.push_back(clock.nsecsElapsed());
    }
    const double oursMedian = median(ours);
    const double plainMedian = std::max(1.0, median(plain));
    std::printf("catalogue: %d items\n", count);
    std::printf("first lookup after storing (index built): %.3f ms (%s)\n", first / 1e6,
                firstFound ? "found" : "NOT FOUND");
    std::printf("scan lookup, median of 1000: %.1f us\n", oursMedian / 1e3);
    std::printf("bare QHash lookup, median of 1000: %.3f us\n", plainMedian / 1e3);
    std::printf("ratio scan / QHash: %.0f x (found %d of 2000)\n", oursMedian / plainMedian, found);
    LocalDatabase::setDatabase(nullptr);
    return 0;
}
