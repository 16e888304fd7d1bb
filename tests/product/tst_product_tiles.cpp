/*
 * Checks product tiles from the price-text rule up to the drawn pixels. Most slots are
 * table-driven: a _data slot fills named rows, and the slot sharing its name runs once per row and
 * fetches the columns. The widget tests build a CartFixture and an AppSettingsProvider, put them
 * in the state a row asks for, and hand their addresses to the tile in ProductTileDeps. Those
 * objects are declared before the widgets, so they are destroyed after them. Prices and items come
 * from two small helpers, so a row states just the values that matter to it.
 */
#include "fake_backend.h"
#include "product_fixture.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/product_tile_rules.h"
#include "test_registry.h"
#include "ui/common_image.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "view/product/product_card.h"

#include <QBuffer>
#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

using cart::PriceLine;
using carttest::CartFixture;
using producttest::entry;

// Test table columns carry their values through Qt's meta-type system, so these list types are
// declared to it. The macro must stand at global scope, ahead of the first use of the type in a
// column.
Q_DECLARE_METATYPE(QList<model::Price>)
Q_DECLARE_METATYPE(QList<cart::PriceLine>)

namespace {

// Builds one price entry from the texts a tile shows. A discount that is absent and one of 0.0 are
// different inputs here, and the tables use both. The variable price defaults to "0", which
// selects the "size price" form.
model::Price formatted(const QString& formattedPrice, const QString& size,
                       std::optional<double> discount = std::nullopt,
                       const QString& formattedDiscount = QString(),
                       const QString& variable = QStringLiteral("0")) {
    model::Price p;
    // The raw price is "1" whatever the text says, so a line built from it instead of
    // formattedPrice would read "Large 1" and fail the comparison.
    p.price = QStringLiteral("1");
    p.formattedPrice = formattedPrice;
    p.size = size;
    p.discountPrice = discount;
    // Without a discount text the field keeps the model's own default; the row "discount without
    // its text" depends on that.
    if (!formattedDiscount.isEmpty())
        p.formattedDiscountPrice = formattedDiscount;
    p.variablePrice = variable;
    return p;
}

// Builds the item behind a tile. The category stays empty unless given, which is how the order
// tests tell an item with its own category from one that relies on the selected one. The cooking
// reference is fixed because the double-tap test expects it back in the request.
model::ItemModel tileItem(qint64 singleItem, const QList<model::Price>& prices,
                          const QString& catId = QString()) {
    model::ItemModel item;
    item.itemId = QStringLiteral("21");
    item.catId = catId;
    item.itemName = QStringLiteral("Garlic bread");
    item.singleItem = singleItem;
    item.prices = prices;
    item.cookingRef = QStringLiteral("Well done");
    return item;
}

} // namespace

// The class has no fields, so slots share no members and each builds the objects it needs. The
// exception is the SSL configuration of ui::CommonImage, which is static and has to be put back by
// the slot that changes it.
class ProductTilesTest : public QObject {
    Q_OBJECT
private slots:
    void priceLines_data() {
        QTest::addColumn<QList<model::Price>>("prices");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QList<PriceLine>>("lines");
        const PriceLine::Style regular = PriceLine::Style::regular;
        // Five sizes go in and four lines are expected, XS to L, so the fifth, XL, is dropped. A
        // discount of 0.0 means no offer, which keeps it at one line per size.
        QList<model::Price> five;
        QList<PriceLine> four;
        for (const char* size : {"XS", "S", "M", "L", "XL"})
            five.append(formatted("$5.00", size, 0.0));
        for (const char* size : {"XS", "S", "M", "L"})
            four.append({QString::fromLatin1(size) + " $5.00", regular});
        QTest::newRow("5 sizes: 4 lines") << five << false << four;
        QTest::newRow("variableprice 0: size form")
            << QList<model::Price>{formatted("$5.00", "Large", 0.0)} << false
            << QList<PriceLine>{{"Large $5.00", regular}};
        // A non-zero variable price turns the size into a unit: "$4.50" with "100" and "g" reads
        // "$4.50 per 100 g".
        QTest::newRow("per form") << QList<model::Price>{formatted("$4.50", "g", 0.0, {}, "100")}
                                  << false << QList<PriceLine>{{"$4.50 per 100 g", regular}};
        // Zero has to be recognised by value. Comparing the text with "0" would miss "0.0" and
        // choose the per form.
        QTest::newRow("variableprice 0.0: size form")
            << QList<model::Price>{formatted("$5.00", "Large", 0.0, {}, "0.0")} << false
            << QList<PriceLine>{{"Large $5.00", regular}};
        QTest::newRow("&#36; decoded") << QList<model::Price>{formatted("&#36;5.00", "Large", 0.0)}
                                       << false << QList<PriceLine>{{"Large $5.00", regular}};
        QTest::newRow("absent discount: one grey line")
            << QList<model::Price>{formatted("$5.00", "Large")} << false
            << QList<PriceLine>{{"Large $5.00", regular}};
        // One entry on offer yields two lines, the struck full price first and the offer price
        // after it, both led by the size.
        QTest::newRow("discount: struck over red")
            << QList<model::Price>{formatted("$5.00", "Large", 4.0, "$4.00")} << false
            << QList<PriceLine>{{"Large $5.00", PriceLine::Style::struck},
                                {"Large $4.00", PriceLine::Style::offer}};
        // The number 4.0 alone makes this an offer. With no text to go with it the second line
        // reads "Large 0.0"; the number itself is not formatted in its place.
        QTest::newRow("discount without its text")
            << QList<model::Price>{formatted("$5.00", "Large", 4.0)} << false
            << QList<PriceLine>{{"Large $5.00", PriceLine::Style::struck},
                                {"Large 0.0", PriceLine::Style::offer}};
        // With an empty size the blank that joins size and price is left at the front. The phone
        // form removes it, the desktop form in the next row keeps it, so " $5.00" with its leading
        // blank is the expected text.
        QTest::newRow("no size, phone trims") << QList<model::Price>{formatted("$5.00", "", 0.0)}
                                              << true << QList<PriceLine>{{"$5.00", regular}};
        QTest::newRow("no size, desktop keeps the blank")
            << QList<model::Price>{formatted("$5.00", "", 0.0)} << false
            << QList<PriceLine>{{" $5.00", regular}};
    }
    void priceLines() {
        QFETCH(QList<model::Price>, prices);
        QFETCH(bool, phone);
        QTEST(cart::priceLines(prices, phone), "lines");
    }

    // Shown only when every condition holds, through the real settings and cart state.
    void directOrderShown_data() {
        // The first row meets every condition. Each row expecting a hidden button breaks one of
        // them, so a failure points at its cause; the last row is the exception, with two flags
        // off.
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("singleItem");
        QTest::addColumn<QString>("prices"); // "sized", "variable" or "none"
        QTest::addColumn<bool>("shown");
        // The category travels as an int, which needs no meta-type declaration, and is cast back
        // to the enum in the test.
        const int dinein = int(OrderCategory::dinein);
        QTest::newRow("all hold") << true << true << "cashier" << dinein << 2 << "sized" << true;
        // Besides the second accepted category, this row spells the user "Cashier" where the first
        // has "cashier": the user type must match regardless of case.
        QTest::newRow("takeaway") << true << true << "Cashier" << int(OrderCategory::takeaway) << 2
                                  << "sized" << true;
        QTest::newRow("phone order")
            << true << true << "cashier" << int(OrderCategory::phone) << 2 << "sized" << false;
        QTest::newRow("waiter") << true << true << "Waiter" << dinein << 2 << "sized" << false;
        QTest::newRow("single_item 1")
            << true << true << "cashier" << dinein << 1 << "sized" << false;
        QTest::newRow("no prices") << true << true << "cashier" << dinein << 2 << "none" << false;
        QTest::newRow("variable-priced")
            << true << true << "cashier" << dinein << 2 << "variable" << false;
        QTest::newRow("not allowed")
            << true << false << "cashier" << dinein << 2 << "sized" << false;
        // Any setting given marks the settings loaded: the pure rule is checked for that case.
        QTest::newRow("settings not loaded")
            << false << false << "cashier" << dinein << 2 << "sized" << false;
    }
    // Brings fixture and settings into the row's state first and creates the button last, so this
    // covers the state it starts in. Following later changes is left to
    // directOrderFollowsCategory.
    void directOrderShown() {
        QFETCH(QString, user);
        CartFixture f(user);
        AppSettingsProvider settings;
        QFETCH(bool, loaded);
        if (loaded)
            carttest::await(settings.load());
        QFETCH(bool, allowed);
        // The setter is called only to allow, never to forbid. A call with false would also mark
        // the settings loaded and spoil the row that needs them untouched.
        if (allowed)
            settings.setIsFastOrderAllowed(true);
        QFETCH(int, category);
        f.order().changeOrderCategory(static_cast<OrderCategory>(category));
        QFETCH(QString, prices);
        // "none" matches neither branch and leaves the list empty, which is the case of an item
        // without prices.
        QList<model::Price> list;
        if (prices == "sized")
            list = {entry("5.00", "Regular", 1)};
        else if (prices == "variable")
            list = {entry("4.50", "g", 2, "100")};
        QFETCH(int, singleItem);
        const view::ProductTileDeps deps{&f.order(), &f.catalogue(), &settings, {}};
        QWidget parent;
        view::DirectOrderButton button(&parent, tileItem(singleItem, list), deps, &parent);
        // isHidden reports the button's own state. The parent is never shown, so isVisible would
        // be false in every row and prove nothing.
        QTEST(!button.isHidden(), "shown");
    }

    // Hides and shows again as the order category changes, with no other action.
    void directOrderFollowsCategory() {
        // The fixture's default user has to be one the rule accepts, since the button is expected
        // to appear further down.
        CartFixture f;
        AppSettingsProvider settings;
        carttest::await(settings.load());
        settings.setIsFastOrderAllowed(true);
        // Starting in a refused category means the button is built hidden, so its later appearance
        // can only come from reacting to the change.
        f.order().changeOrderCategory(OrderCategory::phone);
        const view::ProductTileDeps deps{&f.order(), &f.catalogue(), &settings, {}};
        QWidget parent;
        view::DirectOrderButton button(&parent, tileItem(2, {entry("5.00", "Regular", 1)}), deps,
                                       &parent);
        QVERIFY(button.isHidden());
        f.order().changeOrderCategory(OrderCategory::dinein);
        QVERIFY(!button.isHidden());
        // The button follows the settings as well as the category: withdrawing the permission
        // hides it at once, without the event loop running in between.
        settings.setIsFastOrderAllowed(false);
        QVERIFY(button.isHidden());
        // Settings not loaded yet: nothing is offered whatever they will say.
        cart::DirectOrderConditions conditions{.settingsLoaded = false,
                                               .fastOrderAllowed = true,
                                               .userType = QStringLiteral("cashier"),
                                               .category = OrderCategory::dinein};
        const model::ItemModel item = tileItem(2, {entry("5.00", "Regular", 1)});
        QVERIFY(!cart::isDirectOrderShown(conditions, item));
        // Only this flag differs from the call before, so it alone accounts for the changed
        // answer.
        conditions.settingsLoaded = true;
        QVERIFY(cart::isDirectOrderShown(conditions, item));
    }

    // A double tap places one order; the item's own category goes with it.
    void oneOrderPerDoubleTap_data() {
        // An item with its own category sends that one, "c-search", even though another is
        // selected. An item with an empty category falls back to the catalogue's selection,
        // "c-selected".
        QTest::addColumn<QString>("itemCategory");
        QTest::addColumn<QString>("sent");
        QTest::newRow("search result") << "c-search"
                                       << "c-search";
        QTest::newRow("category item") << ""
                                       << "c-selected";
    }
    void oneOrderPerDoubleTap() {
        CartFixture f;
        AppSettingsProvider settings;
        carttest::await(settings.load());
        settings.setIsFastOrderAllowed(true);
        f.catalogue().selectCategory(0, QStringLiteral("c-selected"));
        // Filled through a reference held by the placement, so it must outlive the button and is
        // declared before it.
        QList<view::DirectOrderRequest> placed;
        // Takes the place of the real order call. The lambda is not a coroutine itself, so the
        // request is recorded at the moment of the call; the 200 ms sleep it returns then keeps
        // the button in its placing state long enough for the second click to fall into it.
        const view::DirectOrderPlacement placement = [&placed](view::DirectOrderRequest request) {
            placed.append(request);
            return testsupport::sleep(std::chrono::milliseconds(200));
        };
        const view::ProductTileDeps deps{&f.order(), &f.catalogue(), &settings, placement};
        QFETCH(QString, itemCategory);
        QWidget parent;
        model::Price first = entry("5.00", "Regular", 1);
        // The display text carries an HTML entity, yet the cart price checked below must still
        // come out as the number 5.0.
        first.formattedPrice = QStringLiteral("&#36;5.00");
        view::DirectOrderButton button(&parent, tileItem(2, {first}, itemCategory), deps, &parent);
        // No events are processed between the two clicks, so the second arrives while the first
        // order is still being placed.
        button.click();
        button.click();
        QCOMPARE(placed.size(), 1);
        QTRY_VERIFY(!button.isPlacing());
        // Counted again once placing has ended: the second click was dropped, not queued for
        // later.
        QCOMPARE(placed.size(), 1);
        QTEST(placed.first().catId, "sent");
        QCOMPARE(placed.first().size, QStringLiteral("Regular"));
        QCOMPARE(placed.first().cookingRef, QStringLiteral("Well done"));
        // Besides sending the request, a click leaves the chosen size and price in the order
        // state.
        QCOMPARE(f.order().selectedItemDealSize(), QStringLiteral("Regular"));
        QCOMPARE(f.order().cartItemPrice(), 5.0);
        // The block lasts only as long as one order is being placed, so a new click afterwards
        // counts. The wait that follows lets this second placement finish before the objects it
        // works with go out of scope.
        button.click();
        QCOMPARE(placed.size(), 2);
        QTRY_VERIFY(!button.isPlacing());
    }

    // An empty or unusable address shows the broken-image box at once, never a spinner; an
    // address that cannot be reached spins first.
    void photoBox_data() {
        // The first three rows must fail without a request being tried, the third because its
        // scheme is not a web one. The last points at a loopback port where normally nothing
        // listens, so it fails without needing an outside network.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("spinsFirst");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("not a web address") << "file:///etc/passwd" << false;
        QTest::newRow("unreachable") << "https://127.0.0.1:1/photo.png" << true;
    }
    void photoBox() {
        QFETCH(QString, url);
        QFETCH(bool, spinsFirst);
        std::unique_ptr<ui::CommonImage> image(ui::commonImage(url, 200, 150, 10));
        // Read straight after creation, before the event loop can deliver any network result, so
        // this is the state the user sees first.
        QCOMPARE(image->state() == ui::CommonImage::State::loading, spinsFirst);
        QCOMPARE(image->findChild<ui::SmallSpinner*>() != nullptr, spinsFirst);
        // All rows end in the broken box. The refused addresses are there already, while the
        // unreachable one needs the event loop to run until the connection fails.
        QTRY_COMPARE(image->state(), ui::CommonImage::State::broken);
    }

    // Photos and logos come over HTTPS from the back end's host, trusted the way the back end is:
    // with its authority handed in at start-up they load, without it they do not.
    void photoOverHttps_data() {
        // Server, picture and request are alike in both rows; only the SSL configuration differs,
        // so it decides between loaded and broken.
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<ui::CommonImage::State>("state");
        QTest::newRow("back end's authority") << true << ui::CommonImage::State::loaded;
        QTest::newRow("system authorities only") << false << ui::CommonImage::State::broken;
    }
    void photoOverHttps() {
        QFETCH(bool, trusted);
        QFETCH(ui::CommonImage::State, state);
        testsupport::FakeBackend backend;
        // A real PNG is encoded in memory, because the loaded state is expected only for data that
        // decodes as a picture.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // The row's tag is part of the path, so the two rows ask for different addresses and a
        // picture kept from the first could not satisfy the second.
        const QString path = QStringLiteral("/photos/%1.png").arg(QTest::currentDataTag());
        backend.setReplyForPath("GET", path, testsupport::FakeReply::raw(png, "image/png"));
        // This setting is static and so shared by all images. It is set before the image is
        // created, so that the image's request is made under it.
        ui::CommonImage::setSslConfiguration(trusted ? backend.clientSslConfiguration()
                                                     : QSslConfiguration::defaultConfiguration());
        const QString url = QStringLiteral("https://") + backend.baseAddress() + path;
        std::unique_ptr<ui::CommonImage> image(ui::commonImage(url, 40, 40, 4));
        QTRY_VERIFY(image->state() != ui::CommonImage::State::loading);
        // Put back before the comparison, because a failing QCOMPARE returns from the function at
        // once and the back end's authority would stay in force for later tests.
        ui::CommonImage::setSslConfiguration(QSslConfiguration::defaultConfiguration());
        QCOMPARE(image->state(), state);
    }

    // The name in heading black, a price on offer in red over its struck grey full price, a
    // plain price in grey, as the tile draws them.
    void tileTextColours_data() {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QList<model::Price>>("prices");
        QTest::addColumn<QStringList>("labels"); // object name and colour of each price line
        // The colours are compared as "#rrggbb" text, so a row's expectation is one string such as
        // the object name, a blank and the colour, and a mismatch prints readably.
        const QString grey = ui::color(constants::ConstantColors::paragraphGrey).name();
        const QString red = ui::color(constants::ConstantColors::refusalRed).name();
        const QList<model::Price> offer{formatted("$5.00", "Large", 4.0, "$4.00")};
        const QStringList offerLabels{"struckPrice " + grey, "offerPrice " + red};
        QTest::newRow("desktop, on offer") << false << offer << offerLabels;
        QTest::newRow("phone, on offer") << true << offer << offerLabels;
        QTest::newRow("plain price")
            << false << QList<model::Price>{formatted("$5.00", "Large", 0.0)}
            << QStringList{"regularPrice " + grey};
    }
    void tileTextColours() {
        QFETCH(bool, phone);
        QFETCH(QList<model::Price>, prices);
        QFETCH(QStringList, labels);
        CartFixture f;
        AppSettingsProvider settings;
        const view::ProductTileDeps deps{&f.order(), &f.catalogue(), &settings, {}};
        const model::ItemModel item = tileItem(1, prices);
        // No parent is given, so the unique_ptr owns the card. The two constructors take the
        // action and the item in opposite order: the phone card has the action first, the desktop
        // card the item.
        std::unique_ptr<view::ProductCard> card(
            phone ? new view::ProductCardMobile({}, QStringLiteral("Garlic bread"), prices, [] {},
                                                item, nullptr, deps)
                  : new view::ProductCard({}, QStringLiteral("Garlic bread"), prices, item, [] {},
                                          nullptr, deps));
        card->resize(300, 310);
        card->show();
        // Fonts and palettes are read only after the card is on screen, since Qt may apply styles
        // as late as the first show.
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        const auto colour = [](const QWidget* label) {
            return label->palette().color(QPalette::WindowText).name();
        };
        const QLabel* title = nullptr;
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("Garlic bread"))
                title = label;
        }
        QVERIFY(title);
        QCOMPARE(colour(title), ui::color(constants::ConstantColors::headingBlack).name());
        QStringList shown;
        // Collects the labels in the order the card returns them, so the comparison below also
        // fixes struck before offer. Inside the loop, a strike-through is required on struckPrice
        // and refused on the others.
        for (const QLabel* label : card->priceLabels()) {
            shown << label->objectName() + QLatin1Char(' ') + colour(label);
            QCOMPARE(label->font().strikeOut(), label->objectName() == QStringLiteral("struckPrice"));
        }
        QCOMPARE(shown, labels);
    }

    // The fast-order button: an orange square with rounded corners and the white cart symbol in
    // its middle, pressed or not.
    void fastOrderButtonLook_data() {
        QTest::addColumn<bool>("pressed");
        QTest::newRow("at rest") << false;
        QTest::newRow("pressed") << true;
    }
    // Compares single pixels of a grabbed button with the theme's colours, which covers the
    // painted result and not just the properties set on the widget.
    void fastOrderButtonLook() {
        QFETCH(bool, pressed);
        CartFixture f;
        AppSettingsProvider settings;
        carttest::await(settings.load());
        settings.setIsFastOrderAllowed(true);
        const view::ProductTileDeps deps{&f.order(), &f.catalogue(), &settings, {}};
        const QList<model::Price> prices{formatted("$5.00", "Large", 0.0)};
        view::ProductCard card({}, QStringLiteral("Soup"), prices, tileItem(2, prices), [] {},
                               nullptr, deps);
        card.resize(300, 310);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        view::DirectOrderButton* button = card.directOrderButton();
        QVERIFY(button->isVisible());
        // setDown gives the pressed look without a click, so no order is started; the placement in
        // the dependencies is empty here.
        button->setDown(pressed);
        const QImage shot = button->grab().toImage();
        // Holds at a device pixel ratio of 1. At a ratio of 2 the grab would be 120 by 120 and the
        // sample points below would land elsewhere.
        QCOMPARE(shot.size(), QSize(60, 60));
        const QColor orange = ui::color(constants::ConstantColors::primaryOrange);
        // The points lie near the top edge, the left edge and the bottom right corner, and beside
        // the symbol. The one at (56, 56) also bounds the rounding: with a radius above roughly 12
        // pixels it would fall outside the shape.
        for (const QPoint inside : {QPoint(30, 3), QPoint(3, 30), QPoint(56, 56), QPoint(20, 40)})
            QCOMPARE(shot.pixelColor(inside).name(), orange.name());
        QVERIFY(shot.pixelColor(0, 0) != orange); // a rounded corner
        // Counts pure white in the 16 by 16 square around the centre, 256 pixels in all. Blended
        // edge pixels are not counted, so the threshold is low: more than 10 is enough to show
        // that the symbol is there.
        int white = 0;
        for (int y = 22; y < 38; ++y) {
            for (int x = 22; x < 38; ++x)
                white += shot.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        }
        QVERIFY2(white > 10, qPrintable(QString::number(white)));
    }

    // A tile drawn at several widths before settling on one shows there what a tile made at that
    // width shows, also when its name's text or font changed after it was laid out.
    void tileTextsAtEachWidth_data() {
        // The full name needs two lines at width 180 and one at 400. After either change one line
        // is enough at 180, so a tile still using its earlier measurement for that width would
        // keep two and fail.
        QTest::addColumn<QList<int>>("before");  // widths passed through before any change
        QTest::addColumn<QString>("change");     // what changes on the name afterwards
        QTest::addColumn<QList<int>>("after");   // widths passed through after it, last kept
        QTest::addColumn<int>("lines");          // the name's lines at the last width
        QTest::newRow("narrow, then wide") << QList<int>{180} << QString() << QList<int>{400} << 1;
        QTest::newRow("wide, then narrow") << QList<int>{400} << QString() << QList<int>{180} << 2;
        // Width 180 comes back after five others, so whatever was worked out for it first must
        // still hold or be worked out anew.
        QTest::newRow("back to the first of many widths")
            << QList<int>{180, 400, 250, 300, 220, 330} << QString() << QList<int>{180} << 2;
        // After the change the tile passes through 250, a width it has not had, before it returns
        // to 180, which it has.
        QTest::newRow("name retyped, at a width seen before")
            << QList<int>{180, 400} << QStringLiteral("text") << QList<int>{250, 180} << 1;
        QTest::newRow("name's font changed, at a width seen before")
            << QList<int>{180, 400} << QStringLiteral("font") << QList<int>{250, 180} << 1;
    }
    void tileTextsAtEachWidth() {
        QFETCH(QList<int>, before);
        QFETCH(QString, change);
        QFETCH(QList<int>, after);
        QFETCH(int, lines);
        CartFixture f;
        AppSettingsProvider settings;
        const view::ProductTileDeps deps{&f.order(), &f.catalogue(), &settings, {}};
        const QList<model::Price> prices{formatted("$5.00", "Large", 4.0, "$4.00")};
        const QString name = QStringLiteral("Garlic bread with cheese");
        const model::ItemModel item = tileItem(1, prices);
        // Finds the label by its original text, so it has to be called before changeTitle; once
        // the text is "Soup" it would return null.
        const auto titleOf = [&name](QWidget* card) {
            for (QLabel* label : card->findChildren<QLabel*>())
                if (label->text() == name)
                    return label;
            return static_cast<QLabel*>(nullptr);
        };
        // An empty change matches neither branch and leaves the name alone. The same function
        // serves both tiles, so they end up with equal text and font.
        const auto changeTitle = [&change](QLabel* title) {
            if (change == QLatin1String("text"))
                title->setText(QStringLiteral("Soup"));
            else if (change == QLatin1String("font"))
                title->setFont(ui::pixelFont(12, QFont::Normal));
        };
        // Processing events lets the pending layout work of the resize run, and the grab then
        // forces a full drawing at that width.
        const auto settle = [](QWidget& card, int width) {
            card.resize(width, 310);
            QCoreApplication::processEvents();
            return card.grab().toImage();
        };
        view::ProductCard travelled({}, name, prices, item, [] {}, nullptr, deps);
        travelled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&travelled));
        QLabel* title = titleOf(&travelled);
        QVERIFY(title);
        // The pictures are thrown away here; what counts is that the tile has been laid out and
        // drawn at these widths.
        for (int width : before)
            settle(travelled, width);
        changeTitle(title);
        QImage shown;
        for (int width : after)
            shown = settle(travelled, width);

        // The reference tile gets its change and its final width before it is first shown, so it
        // carries nothing over from other widths.
        view::ProductCard fresh({}, name, prices, item, [] {}, nullptr, deps);
        QLabel* freshTitle = titleOf(&fresh);
        QVERIFY(freshTitle);
        changeTitle(freshTitle);
        fresh.resize(after.constLast(), 310);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        const QImage expected = settle(fresh, after.constLast());
        // Dividing the label's height into line spacings shows how many lines it has room for.
        // This check is absolute; the ones after it only compare the two tiles and would pass if
        // both were wrong alike.
        QCOMPARE(title->height(), title->fontMetrics().lineSpacing() * lines);
        QCOMPARE(title->height(), freshTitle->height());
        QCOMPARE(title->text(), freshTitle->text());
        QVERIFY(shown == expected);
    }

    void tilePictures_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("phone") << 420;
    }
    // Lays four tiles out as a product page would, checks texts and buttons, saves a picture of
    // the grid, and then tests taps on a separate tile.
    void tilePictures() {
        QFETCH(int, width);
        const bool phone = width < 650;
        CartFixture f;
        AppSettingsProvider settings;
        carttest::await(settings.load());
        settings.setIsFastOrderAllowed(true);
        const view::ProductTileDeps deps{&f.order(), &f.catalogue(), &settings, {}};
        QWidget grid;
        // The style rule selects by this name, so the background applies to the grid alone and is
        // not inherited by the tiles as a rule of their own.
        grid.setObjectName(QStringLiteral("grid"));
        grid.setStyleSheet(QStringLiteral("QWidget#grid { background: #F4F4F5; }"));
        auto* layout = new QGridLayout(&grid);
        layout->setSpacing(15);
        // The first item has a single_item of 2 and one plain price, so its fast-order button
        // shows; the second has 1, which hides it. The others add the per form and an absent
        // discount.
        const QList<model::ItemModel> items = {
            tileItem(2, {formatted("&#36;6.50", "Regular", 0.0)}),
            tileItem(1, {formatted("$9.00", "Small", 0.0), formatted("$12.50", "Medium", 0.0),
                         formatted("$15.00", "Large", 14.0, "$14.00"),
                         formatted("$18.00", "Family", 0.0), formatted("$21.00", "Party", 0.0)}),
            tileItem(1, {formatted("$4.50", "g", 0.0, {}, "100")}),
            tileItem(2, {formatted("$3.00", "Can")})};
        const QStringList names = {"Garlic &amp; herb bread",
                                   "Margherita Pizza with buffalo mozzarella", "Smoked salmon",
                                   "Sparkling water"};
        const int columns = phone ? 2 : 4;
        QList<view::ProductCard*> cards;
        // Cards fill the grid row by row: with two columns on the phone, index 3 lands in row 1,
        // column 1. The grid is their parent and deletes them, so the list only borrows the
        // pointers.
        for (int i = 0; i < items.size(); ++i) {
            view::ProductCard* card =
                phone ? new view::ProductCardMobile(
                            {}, names[i], items[i].prices, [] {}, items[i], &grid, deps)
                      : new view::ProductCard(
                            {}, names[i], items[i].prices, items[i], [] {}, &grid, deps);
            card->setMinimumHeight(phone ? 300 : 290);
            layout->addWidget(card, i / columns, i % columns);
            cards.append(card);
        }
        grid.resize(width, phone ? 640 : 340);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The name as a person reads it, not as the back end spells it.
        const auto shownTexts = [](const QWidget* card) {
            QStringList texts;
            for (const QLabel* label : card->findChildren<QLabel*>())
                texts << label->text();
            return texts;
        };
        QVERIFY2(shownTexts(cards[0]).contains(QStringLiteral("Garlic & herb bread")),
                 qPrintable(shownTexts(cards[0]).join(QLatin1Char('|'))));
        QVERIFY(!cards[0]->directOrderButton()->isHidden());
        QVERIFY(cards[1]->directOrderButton()->isHidden());
        // The limit of four counts entries, not lines. Small, Medium and Family give one label
        // each and Large gives two, making five, while Party gets none.
        QCOMPARE(cards[1]->priceLabels().size(), 5); // four entries, one of them on offer
        QVERIFY(producttest::saveShot(grid, QStringLiteral("product-tiles-%1").arg(width)));
        // A tap on the card runs its action; one on the button does not reach it.
        int taps = 0;
        // A child of the grid but not in its layout, so it needs its own size and show. It lives
        // on the stack and is declared after the grid, so it is destroyed first and the grid does
        // not delete it again.
        view::ProductCard tapped(
            {}, "Tea", {formatted("$2.00", "Cup", 0.0)}, items[0], [&taps] { ++taps; }, &grid,
            deps);
        tapped.resize(240, 290);
        tapped.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tapped));
        QTest::mouseClick(&tapped, Qt::LeftButton, {}, QPoint(120, 250));
        QCOMPARE(taps, 1);
        // Qt passes a mouse event that a child does not accept on to its parent. The count staying
        // at 1 shows that the button keeps the click to itself.
        QTest::mouseClick(tapped.directOrderButton(), Qt::LeftButton);
        QCOMPARE(taps, 1);
    }
};

// The class is defined in a .cpp file, so its moc output has to be included here, after the full
// definition.
POS_TEST_CLASS(ProductTilesTest)
#include "tst_product_tiles.moc"
