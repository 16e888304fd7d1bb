/*
 * Checks that the demo back end's sample menu parses into the till's item models, and that a menu
 * served over HTTPS arrives whole in the local cache. The first test works in memory, with one
 * pass over the parsed items to collect which sizes, prices and add-on kinds occur. The second
 * starts a server, stores a cashier, runs the catalogue's download and compares the cached rows
 * with the server's own counts. Cashier, trust settings and address must be in place before that
 * download starts.
 */
#include "catalogue_fixture.h"
#include "demo_backend.h"
#include "demo_catalogue.h"
#include "demo_sign_in.h"
#include "test_registry.h"
#include "tls_material.h"

#include "model/html_entities.h"

#include <QTest>

using namespace cataloguetest;

namespace {

// Collects the items of one order type, category by category, with ids taken from the same menu
// that is then asked for them. A record that does not parse is logged and left out, so the caller
// sees it as a count that is too low.
QList<model::ItemModel> sampleItems(const QString& orderType) {
    const demobackend::DemoCatalogue menu = demobackend::DemoCatalogue::sample();
    QList<model::ItemModel> all;
    for (const auto& category : menu.categories()) {
        const QString catId = QString::fromStdString(category["cat_id"].get<std::string>());
        const ParsedItems parsed = parseItems(*menu.itemsOf(catId, orderType), catId);
        if (!parsed.skipped.isEmpty())
            qWarning() << parsed.skipped;
        all += parsed.items;
    }
    return all;
}

} // namespace

// The demo back end's menu reads with the till's own records and downloads through its catalogue.
class DemoMenuTest : public QObject {
    Q_OBJECT
private slots:
    void sampleMenuReads() {
        const QList<model::ItemModel> items = sampleItems(QStringLiteral("takeaway"));
        QCOMPARE(items.size(), demobackend::DemoCatalogue::sample().itemCount());
        QSet<qsizetype> sizeCounts;
        QSet<qint64> singleItems;
        QSet<QString> addonKinds;
        // Each flag needs one match anywhere in the menu, so items may change as long as one
        // example of every case remains.
        bool variable = false, discounted = false, cooking = false, mandatory = false,
             optional = false, eightToFive = false;
        for (const model::ItemModel& item : items) {
            QVERIFY(item.itemDetails.has_value());
            QCOMPARE(item.itemDetails->catId, item.catId);
            QCOMPARE(item.itemDetails->orderCatType.value_or(QString()),
                     QStringLiteral("takeaway"));
            QVERIFY(item.photoUrl && item.photoUrl->contains(QLatin1String("/demo-photos/")));
            sizeCounts << item.prices.size();
            singleItems << item.singleItem;
            variable = variable || (item.prices.first().variablePrice == QLatin1String("100") &&
                                    item.prices.first().size == QLatin1String("g"));
            for (const model::Price& price : item.prices)
                discounted = discounted || price.discountPrice.value_or(0) != 0;
            // Wants exactly two prices: 8.00 with a discountPrice of 5.0, then 10.00. The size
            // test comes first, so index 1 is not read on an item with one price.
            eightToFive = eightToFive || (item.prices.size() == 2 &&
                                          item.prices[0].price == QLatin1String("8.00") &&
                                          item.prices[0].discountPrice == 5.0 &&
                                          item.prices[1].price == QLatin1String("10.00"));
            cooking =
                cooking || (item.itemDetails->cookingRef && !item.itemDetails->cookingRef->empty());
            for (const model::AddonItem& group :
                 item.itemDetails->addonItem.value_or(QList<model::AddonItem>())) {
                addonKinds << group.multiOption.value_or(QString());
                mandatory = mandatory || group.requireAddons == QLatin1String("2");
                optional = optional || group.requireAddons != QLatin1String("2");
            }
        }
        // The sets must match exactly: an item with six prices fails here just as a missing size
        // count does. An add-on group without multiOption puts an empty string into addonKinds and
        // fails the third comparison.
        QCOMPARE(sizeCounts, (QSet<qsizetype>{1, 2, 3, 4, 5}));
        QCOMPARE(singleItems, (QSet<qint64>{1, 2}));
        QCOMPARE(addonKinds, (QSet<QString>{"one", "multiple", "custom"}));
        QVERIFY(variable && discounted && cooking && mandatory && optional && eightToFive);
        // The record keeps its HTML entities, so the name is matched in its escaped form.
        // Character 36 is the dollar sign, which itemCurrencySignOf has to return decoded.
        const auto fish = std::find_if(items.begin(), items.end(), [](const auto& i) {
            return i.itemName == QLatin1String("Fish &amp; Chips");
        });
        QVERIFY(fish != items.end());
        QCOMPARE(fish->prices.first().formattedPrice.value_or(QString()),
                 QStringLiteral("&#36;12.50"));
        QCOMPARE(itemCurrencySignOf(*fish), QStringLiteral("$"));
        QVERIFY(!fish->barcode.value_or(QString()).isEmpty());
    }

    // The whole menu over HTTPS into the cache, then its pictures.
    void downloadsFromTheDemo_data() {
        QTest::addColumn<int>("generated"); // 0: the sample menu
        QTest::newRow("sample menu") << 0;
        QTest::newRow("generated menu") << 1200;
    }
    void downloadsFromTheDemo() {
        QFETCH(int, generated);
        const auto tls = demobackend::makeTlsMaterial();
        QVERIFY(tls.valid);
        demobackend::DemoBackend demo(demobackend::DemoMerchant::sample(), tls);
        QVERIFY(demo.listen() != 0);
        if (generated > 0)
            demo.setCatalogue(demobackend::DemoCatalogue::generated(generated));
        CatalogueFixture f;
        model::UserDetailsModel user = demotest::demoCashier(demo.merchant());
        await(LocalDatabase::saveUserDetails(user));
        f.api.setSslConfiguration(demobackend::clientSslConfiguration(tls.ca));
        f.api.setBaseAddress(demo.baseAddress());
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));

        await(f.catalogue->getCategories(true, true, QStringLiteral("dinein"), true, true));
        // Read from the server's current catalogue, so both data rows share the checks below.
        // Items are cached once per order type: a count of 1200 means 1200 for each type and 3600
        // rows of details.
        const int count = demo.catalogue().itemCount();
        for (const char* type : {"phone", "dinein", "takeaway"})
            QCOMPARE(LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive(type), count);
        QCOMPARE(CatalogueFixture::rows("item_details"), qint64(3 * count));
        QCOMPARE(f.feedback.lastMessage(), CatItemProvider::kSyncCompleted);
        const auto categories = LocalDatabase::getCategoriesFromHive(QStringLiteral("dinein"));
        QCOMPARE(categories.size(), demo.catalogue().categoryCount());
        QVERIFY(!categories.first().itemCount.isEmpty());

        // A stranger's key gets no menu.
        user.posKey = QStringLiteral("PK-unknown");
        // The new key takes effect through the saved user: nothing on f.api is changed, yet the
        // next request is refused.
        await(LocalDatabase::saveUserDetails(user));
        await(f.catalogue->getItemDetails(QStringLiteral("12"), QStringLiteral("999"),
                                          QStringLiteral("dinein")));
        QCOMPARE(f.feedback.messages.last().title, QStringLiteral("Not signed in"));
    }
};

POS_TEST_CLASS(DemoMenuTest)
#include "tst_demo_menu.moc"
