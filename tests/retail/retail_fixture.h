/*
 * Sets up a retail cart for tests: a shelf of items saved in the local catalogue, a search
 * provider, and a deps struct that points at the providers a retail view needs. price and item
 * turn short argument lists into JSON, which the item model parses before stockShelf saves the
 * result. cacheAnswerAfter and slowSearch read the same catalogue back, at once or after a delay,
 * so a test decides when a search answers. RetailFixture stocks the shelf while it is constructed,
 * and show then places the widget under test in its window.
 */
#pragma once

#include "cart_fixture.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/search/retail_search_provider.h"
#include "view/retail/retail_deps.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <QCoroTimer>

namespace retailtest {

using carttest::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

inline const QString kDinein = QStringLiteral("dinein");

// A zero discount repeats the plain price as the formatted discount price. price("5.00", "Jar", 1,
// 4.0) gives a discount_price of 4 and the formatted text "&#36;4.00", where the entity stands for
// the dollar sign.
inline FakeJson price(const char* amount, const char* size, qint64 sizeId, double discount = 0,
                      const char* variable = "0") {
    const QString shown = QStringLiteral("&#36;") + QLatin1String(amount);
    return {{"price", amount},
            {"formatted_price", shown.toStdString()},
            {"discount", ""},
            {"discount_price", discount},
            {"formatted_discount_price",
             discount == 0 ? shown.toStdString()
                           : ("&#36;" + QString::number(discount, 'f', 2)).toStdString()},
            {"size", size},
            {"size_id", sizeId},
            {"variableprice", variable}};
}

// The category is fixed at 7, the same key under which stockShelf saves the items.
inline model::ItemModel item(const char* id, const char* name, const char* barcode,
                             FakeJson prices) {
    FakeJson json = {{"item_id", id},      {"cat_id", "7"},    {"item_name", name},
                     {"barcode", barcode}, {"prices", prices}, {"single_item", 1}};
    return model::ItemModel::fromJson(json);
}

// The shop's shelf in the local catalogue of the dine-in order type.
inline void stockShelf() {
    // The rows are chosen as cases: 15 and 16 share a barcode, 12 has three sizes, 14 has letters
    // in its code, 17 has no price and 18 is discounted. Tests expect these names and sizes
    // literally.
    QList<model::ItemModel> items;
    items << item("11", "Milk 1L", "9300001", FakeJson::array({price("2.50", "1 L", 1)}))
          << item("12", "Tee", "9300002",
                  FakeJson::array({price("15.00", "Small", 1), price("17.00", "Medium", 2),
                                   price("19.00", "Large", 3)}))
          << item("13", "Olives", "9300003", FakeJson::array({price("4.00", "100 g", 1, 0, "100")}))
          << item("14", "Capital Tea", "ABC123X", FakeJson::array({price("6.00", "Box", 1)}))
          << item("15", "Apple A", "9300005", FakeJson::array({price("1.00", "Each", 1)}))
          << item("16", "Apple B", "9300005", FakeJson::array({price("1.20", "Each", 1)}))
          << item("17", "Gift Card", "9300006", FakeJson::array())
          << item("18", "Honey", "9300007", FakeJson::array({price("5.00", "Jar", 1, 4.0)}));
    LocalDatabase::saveItems(QStringLiteral("7"), items, kDinein);
}

// The cache's own answer to an item search, after `delay` when there is one.
inline QCoro::Task<QList<model::ItemModel>>
cacheAnswerAfter(std::optional<std::chrono::milliseconds> delay, QString query, bool barcode,
                 QString type) {
    if (delay) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(*delay);
        // The catalogue is read after this wait, so the answer reflects what is stored when the
        // delay ends. The arguments are taken by value because they must survive the suspension.
        co_await timer;
    }
    co_return LocalDatabase::getFilteredRetailItemsFromHive(query, barcode, type);
}

// An item search that answers after `delay`: the per-keystroke searches of a scanner's code
// are still on their way when its Enter arrives.
inline ItemSearchSource slowSearch(std::chrono::milliseconds delay) {
    // This lambda is not a coroutine itself. It passes its captured delay on as an argument, so a
    // pending search does not depend on the lambda staying alive.
    return [delay](QString query, bool barcode, QString type) {
        return cacheAnswerAfter(delay, std::move(query), barcode, std::move(type));
    };
}

inline QString shotPath(const QString& name) {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/retail");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// A cashier's cart over a stocked shelf, the retail search state and the retail home's deps.
struct RetailFixture {
    explicit RetailFixture(const QString& userType = QStringLiteral("cashier"),
                           ItemSearchSource keystrokeSearch = {})
        : cart(userType)
        , search(std::move(keystrokeSearch)) {
        await(settings.load());
        stockShelf();
        // Every add asks the stock check first; the fake has no answer, which lets it through.
        cart.backend.setReply("POST", "/inventorychk",
                              FakeReply::envelope(1, QStringLiteral("ok"), FakeJson::object()));
        search.setModeSwitchDelay(std::chrono::milliseconds(100));
        deps.cart.appSettings = &settings;
        deps.cart.order = &cart.order();
        deps.cart.tables = &cart.tables();
        deps.cart.customers = &cart.customers();
        deps.cart.connectivity = &cart.connectivity;
        deps.cart.feedback = &cart.feedback;
        deps.search = &search;
        deps.catalogue = &cart.catalogue();
        window.resize(1280, 800);
        // Constructing the layout with the window as parent installs it, which is why
        // window.layout() is valid on the next line.
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    ~RetailFixture() { QApplication::closeAllWindows(); }

    // Adding the widget to the layout makes the window its parent and owner, so callers pass a new
    // widget and never delete it. The short wait runs the event loop so that layout and painting
    // can happen first.
    template <class W> W* show(W* widget, int width = 1280, int height = 800) {
        window.resize(width, height);
        window.layout()->addWidget(widget);
        window.show();
        QTest::qWait(30);
        return widget;
    }

    QStringList lineNames() {
        QStringList out;
        for (const model::OnlineCartItem& line : cart.order().onlineCartItems())
            out << line.itemName + (line.sizeWords.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" / ") + line.sizeWords);
        return out;
    }

    // Members are destroyed in reverse order: the window deletes its child widgets before the
    // search, settings and cart they refer to. Keep the window last.
    carttest::CartFixture cart;
    AppSettingsProvider settings;
    RetailSearchProvider search;
    view::RetailDeps deps;
    QWidget window;
};

} // namespace retailtest
