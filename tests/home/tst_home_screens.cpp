/*
 * Drives the home screen's widgets against fake server replies and checks what they show, request
 * and sound. Most tests build a HomeFixture, which gives the views pointers to one shared set of
 * cart, catalogue, settings and search objects. The usual path is to store categories or queue
 * replies, change settings, show a view, act on it by click or text, then read the result from the
 * widget, the catalogue or the recorded requests. Replies must be in place before the step that
 * triggers the fetch, and delays on them open the window in which loading states and races can be
 * seen. GridFixture tests the tile grid alone, without data or server.
 */
#include "all_pairs.h"
#include "cart_fixture.h"
#include "constants/constant_colors.h"
#include "database/schema/executor.h"
#include "product_fixture.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/home/home_rules.h"
#include "providers/search/search_provider.h"
#include "test_registry.h"
#include "view/home/categories.h"
#include "view/home/home_products.h"
#include "view/home/homepage.h"
#include "view/home/my_search_bar.h"
#include "view/home/new_home_max_widget.h"
#include "view/home/order_category_widget.h"
#include "view/home/tile_grid.h"
#include "view/product/item_deal_widget.h"
#include "view/product/product_details.h"
#include "view/product/product_helper.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <SQLiteCpp/Database.h>

#include <memory>
#include <vector>

using carttest::CartFixture;
using testsupport::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

// "&#36;" is the HTML entity for the dollar sign, so the formatted texts reach the code under test
// in escaped form, "9.50" becoming "&#36;9.50". A size id of 1 is fixed here, so two prices built
// by this helper differ only in amount, size text and discount.
FakeJson priceJson(const char* price, const char* size, double discount = 0) {
    return {{"price", price},
            {"formatted_price", std::string("&#36;") + price},
            {"discount", ""},
            {"discount_price", discount},
            {"formatted_discount_price", std::string("&#36;") + price},
            {"size", size},
            {"size_id", 1},
            {"variableprice", "0"}};
}

// The barcode is derived from the id, so id "5" gives "945". One price is enough for the tiles.
// singleItem stays at 2 except in the click-to-add test, which passes 1 to get an item that goes
// into the cart without a choice.
FakeJson itemJson(const QString& id, const QString& name, int singleItem = 2) {
    return {{"item_id", id.toStdString()},
            {"cat_id", ""},
            {"item_name", name.toStdString()},
            {"barcode", ("94" + id).toStdString()},
            {"prices", FakeJson::array({priceJson("9.50", "Regular")})},
            {"single_item", singleItem}};
}

// Ids and names are numbered from 0 and differ by a space: with the default prefix the second item
// has id "Item1" and name "Item 1". Tests rely on both forms, and pass another prefix to tell
// which of several replies ended up on screen. A count of 0 gives a successful reply with an empty
// array.
FakeReply itemsReply(int count, const QString& prefix = QStringLiteral("Item")) {
    FakeJson data = FakeJson::array();
    for (int i = 0; i < count; ++i)
        data.push_back(
            itemJson(prefix + QString::number(i), prefix + QStringLiteral(" %1").arg(i)));
    return FakeReply::envelope(1, QStringLiteral("ok"), FakeJson{{"data", data}});
}

// The server's form of the three categories that categories() builds as models. Ids, order and
// names must stay equal in both, because tests expect "1" as the first selection whether the list
// came from the server or from the local database.
FakeReply categoriesReply() {
    FakeJson data = FakeJson::array();
    for (const char* id : {"1", "2", "3"})
        data.push_back({{"cat_id", id},
                        {"category_name", std::string("Category ") + id},
                        {"category_description", ""},
                        {"photo", ""},
                        {"dish", ""},
                        {"category_name_trans", ""},
                        {"category_description_trans", ""},
                        {"photo_url", ""},
                        {"dish_list", ""}});
    return FakeReply::envelope(1, QStringLiteral("ok"), FakeJson{{"data", data}});
}

// Used with LocalDatabase::saveCategories to fill the local store, so that a strip finds its chips
// without a /loadCategory reply. The order type passed when saving must match the order category
// in force in the test.
QList<model::CategoryModel> categories() {
    QList<model::CategoryModel> list;
    for (const char* id : {"1", "2", "3"}) {
        model::CategoryModel c;
        c.catId = QString::fromLatin1(id);
        c.categoryName = QStringLiteral("Category ") + c.catId;
        list.append(c);
    }
    return list;
}

// Returns the first value under the key. A parameter that was not sent comes back as "<absent>"
// and not as an empty string, so a failed comparison tells a missing parameter from one sent
// empty.
QString queryValue(const testsupport::RecordedRequest& request, const char* key) {
    for (const auto& [name, value] : request.query)
        if (name == QLatin1String(key))
            return value;
    return QStringLiteral("<absent>");
}

// Builds the file path for a screenshot, under POS_TEST_OUTPUT when that is set and under the
// system's temporary directory otherwise. The directory is created here, since saving an image
// does not create missing folders and the callers verify that the save succeeded. A name used
// twice overwrites the earlier picture.
QString shotPath(const QString& name) {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/home");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The cart's state objects with loaded settings and a search that answers from a list.
struct HomeFixture {
    // The settings are loaded to the end before the views can see them. deps then takes the
    // addresses of this fixture's own members, so views built from it must not outlive the
    // fixture. The hooks for pushing pages, loading customers and pending orders stay unset; a
    // test that needs one assigns it before it builds the view.
    explicit HomeFixture(const QString& userType = QStringLiteral("cashier"))
        : cart(userType) {
        await(settings.load());
        deps.appSettings = &settings;
        deps.order = &cart.order();
        deps.catalogue = &cart.catalogue();
        deps.search = &search;
        deps.connectivity = &cart.connectivity;
        deps.tables = &cart.tables();
        deps.feedback = &cart.feedback;
        window.resize(1280, 800);
        new QVBoxLayout(&window);
    }
    // Runs before the members are destroyed, so top-level windows that a test left open, such as a
    // details dialog, are closed while the providers still exist.
    ~HomeFixture() { QApplication::closeAllWindows(); }

    // Adding the widget to the layout makes the window its parent, so the window deletes it and a
    // test need not. The 30 ms of event loop let the layout, the first paint and the first steps
    // of loading take place, so a state that must be seen while loading needs a reply delayed well
    // beyond that. Phone tests pass a width of 420.
    template <class W> W* show(W* widget, int width = 1280) {
        window.resize(width, 800);
        window.layout()->addWidget(widget);
        window.show();
        QTest::qWait(30);
        return widget;
    }

    // The search source: notes the order category it was asked for, answers searchAnswer.
    static QCoro::Task<QList<model::ItemModel>> answer(HomeFixture* f, QString orderType) {
        f->searchedTypes.append(orderType);
        co_return f->searchAnswer;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // window goes first and takes the shown views with it, and the cart's providers, to which the
    // views and deps hold pointers, go last.
    CartFixture cart;
    AppSettingsProvider settings;
    QList<model::ItemModel> searchAnswer;
    QStringList searchedTypes;
    // The lambda only forwards to answer, which takes the fixture and the order type as
    // parameters. Parameters are kept in the coroutine's frame, while a lambda that was itself a
    // coroutine would reach its capture through the closure object, which may be gone when the
    // coroutine resumes.
    SearchProvider search{
        [this](QString, bool, QString orderType) { return answer(this, std::move(orderType)); }};
    view::HomeDeps deps;
    QWidget window;
};

// Counts the style changes each category chip is sent while it exists.
class ChipStyleChanges : public QObject {
public:
    // Keyed by the object's address. An object that received no style change has no entry, and
    // value() then gives 0.
    QHash<QObject*, int> counts;

    // Installed on the application object, this sees the events of all widgets in the main thread,
    // hence the check of the object name. Returning false passes each event on, so counting does
    // not change how the chips are styled.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange &&
            watched->objectName() == QLatin1String("categoryChip"))
            ++counts[watched];
        return false;
    }
};

// A grid of 60 cells in three columns, 100 pixels high with 10 between rows, filling a window
// 300 pixels high; each tile holds a button that takes the keyboard, named by its cell.
struct GridFixture {
    // With zero margins the grid gets the whole 400 by 300 pixels. A row takes 110 pixels with its
    // gap, so three rows are at least partly in view: they start at 0, 110 and 220, and the third
    // is cut off at 300. The expected tile counts below rest on these numbers.
    GridFixture() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        grid = new view::TileGrid(3, 100, 10, 10);
        column->addWidget(grid);
        window.resize(400, 300);
    }
    ~GridFixture() { QApplication::closeAllWindows(); }
    // The factory handed to the grid. The button carries the cell's index as its object name,
    // which is how tabOrder can report cells as text.
    static QWidget* tile(int index) {
        auto* tile = new QWidget;
        auto* button = new QToolButton(tile);
        button->setObjectName(QString::number(index));
        return tile;
    }
    // keepScroll is false for a first fill and true for a refill that must stay at the scrolled
    // position, as when a list is redrawn under the user.
    void fill(bool keepScroll = false) { grid->reset(60, &GridFixture::tile, keepScroll); }
    // The buttons of the tiles and the window's other buttons, as Tab visits them.
    QStringList tabOrder() const {
        QStringList names;
        // The focus chain is a ring through all widgets of the window, so the walk ends on coming
        // back to the window. It also passes containers and scroll bars, which the cast to a
        // button filters out.
        for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
            if (qobject_cast<QAbstractButton*>(w))
                names.append(w->objectName());
        return names;
    }
    QWidget window;
    view::TileGrid* grid = nullptr;
};

} // namespace

// Qt Test runs each private slot as a test and feeds a slot X with the rows of X_data where that
// exists. Each test or row builds its own fixture. The QTRY macros poll while running the event
// loop and suit results that arrive later; a plain QCOMPARE or QVERIFY claims that the state holds
// at that very moment.
class HomeScreensTest : public QObject {
    Q_OBJECT
private slots:
    void stripShowsPlaceholdersThenChipsAndSelectsTheFirst() {
        HomeFixture f;
        // The 300 ms delay outlasts the 30 ms spent in show(), so the placeholders are still there
        // when they are counted. With an immediate reply the chips could already have replaced
        // them.
        f.cart.backend.setReply("GET", "/loadCategory",
                                categoriesReply().delayed(std::chrono::milliseconds(300)));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(4));
        auto* strip = f.show(new view::Categories(f.deps));
        view::CategoriesWidget* w = strip->widget();
        QCOMPARE(w->content(), home::CategoriesContent::Placeholders);
        QCOMPARE(w->placeholderCount(), 5);
        QTRY_COMPARE(w->chips().size(), 3);
        QTRY_COMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("1"));
        // The catalogue's selection and the chip's "selected" property are checked apart, because
        // the chip picks up the selection in its own step after the catalogue has changed.
        QTRY_COMPARE(w->chips().first()->property("selected").toBool(), true);
        QVERIFY(!w->chips()[1]->property("selected").toBool());
        QVERIFY(f.window.grab().save(shotPath(QStringLiteral("strip"))));
    }

    void stripWithoutCacheOfflineShowsEmptyData() {
        HomeFixture f;
        // Going offline before the strip is built rules out the server, and this test stores no
        // categories, so neither source has a list to show.
        f.cart.connectivity.changeConnectivityStatus(false);
        auto* strip = f.show(new view::Categories(f.deps));
        QTRY_COMPARE(strip->widget()->content(), home::CategoriesContent::EmptyText);
        QVERIFY(strip->widget()->emptyLabel()->isVisible());
        QCOMPARE(strip->widget()->emptyLabel()->text(), QStringLiteral("Empty data"));
        // Gives a late selection time to happen. Checked at once, the empty id would prove nothing
        // about a step that was still to come.
        QTest::qWait(50);
        QCOMPARE(f.cart.catalogue().selectedCategoryId(), QString());
    }

    // The catalogue's sign-out forgets the selection; the home of the next sign-in selects the
    // first category again and fetches its items.
    void nextSignInSelectsTheFirstCategory() {
        // The first strip is moved to category "2" before the sign-out. If it had stayed on "1", a
        // selection that survived the sign-out could not be told from a new one.
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(3));
        auto* strip = f.show(new view::Categories(f.deps));
        QTRY_COMPARE(f.cart.catalogue().itemsList().size(), 3);
        strip->widget()->chips()[1]->click();
        QTRY_COMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("2"));
        QTRY_VERIFY(!f.cart.catalogue().isLoadingItems());
        // The old strip goes before the sign-out, so that only the second strip can be what
        // selects a category afterwards.
        delete strip;
        f.cart.catalogue().logout();
        QVERIFY(f.cart.catalogue().itemsList().isEmpty());

        // Taken after the sign-out, so whatever the sign-out itself does to the counter is not
        // mistaken for a fetch. The version is needed as well as the size, since both sign-ins get
        // the same three items from the server.
        const int fetchesBefore = f.cart.catalogue().itemsListVersion();
        auto* next = f.show(new view::Categories(f.deps));
        QTRY_COMPARE(next->widget()->chips().size(), 3);
        QTRY_COMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("1"));
        QCOMPARE(f.cart.catalogue().selectedCategoryIndex(), 0);
        QTRY_COMPARE(f.cart.catalogue().itemsList().size(), 3);
        QVERIFY(f.cart.catalogue().itemsListVersion() > fetchesBefore);
        QTRY_VERIFY(next->widget()->chips().first()->property("selected").toBool());
        QVERIFY(!next->widget()->chips()[1]->property("selected").toBool());
    }

    // The strip is built in its place: a chip takes the strip's style sheet once, not again when
    // the strip moves under the scroll area, so hundreds of chips are styled once each at start.
    void stripStylesEachChipOnceWhenBuilt() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        ChipStyleChanges changes;
        // The filter is in place only while the constructor runs. Showing the strip and selecting
        // a chip send further style changes, which are legitimate and must not count. It is also
        // removed before changes goes out of scope.
        qApp->installEventFilter(&changes);
        auto* strip = new view::Categories(f.deps);
        qApp->removeEventFilter(&changes);
        const QList<QPushButton*> chips = strip->widget()->chips();
        QCOMPARE(chips.size(), 3);
        // At most one is allowed and not exactly one, so a chip that is styled only later, when
        // shown, passes too. Two would mean that the chip was styled and then moved under a parent
        // that styled it again.
        for (QPushButton* chip : chips)
            QVERIFY2(changes.counts.value(chip) <= 1, qPrintable(chip->text()));
        // After the count, the strip is shown to check that the chips still take on the look of
        // the selection later.
        f.show(strip);
        QTRY_VERIFY(chips.first()->property("selected").toBool());
    }

    // Only the chips whose state changed are styled again; the style each shows still follows
    // the selection through a change of category and announcements that change nothing.
    void chipStylesFollowTheSelection() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        auto* strip = f.show(new view::Categories(f.deps));
        view::CategoriesWidget* w = strip->widget();
        QTRY_COMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("1"));
        QTRY_VERIFY(!f.cart.catalogue().isLoadingItems());
        // The look a chip is painted with: the text and fill of its state.
        const auto styledOn = [w](int index) {
            // Polishing first applies the style sheet, so that the palette holds its text colour.
            // The fill is read at mid-width, 3 pixels below the top, to hit the background and not
            // the letters. Both must match: white text on another fill, or an orange chip with
            // dark text, counts as not selected.
            QPushButton* chip = w->chips()[index];
            chip->ensurePolished();
            const QImage look = chip->grab().toImage();
            const QColor fill = look.pixelColor(look.width() / 2, 3);
            return chip->palette().color(QPalette::ButtonText) == QColor(Qt::white) &&
                   fill == QColor(constants::ConstantColors::primaryOrange);
        };
        QTRY_VERIFY(styledOn(0));
        QVERIFY(!styledOn(1));
        QVERIFY(!styledOn(2));
        // The third chip is never selected in this test, so its picture before the click serves as
        // the reference for the one after it.
        const QImage untouched = w->chips()[2]->grab().toImage();
        // Two null images compare as equal, so without this check a failed grab would let the
        // later comparison pass with nothing compared.
        QVERIFY(!untouched.isNull());

        w->chips()[1]->click();
        QTRY_COMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("2"));
        QTRY_VERIFY(!f.cart.catalogue().isLoadingItems());
        QVERIFY(!styledOn(0));
        QVERIFY(styledOn(1));
        QVERIFY(!styledOn(2));
        // A comparison of all pixels, which also catches changes that styledOn would miss, such as
        // a different border or font.
        QCOMPARE(w->chips()[2]->grab().toImage(), untouched);
        QVERIFY(w->chips()[1]->property("selected").toBool());
        QVERIFY(!w->chips()[0]->property("selected").toBool());
    }

    // With takeaway chosen, both search fields search the takeaway menu.
    void searchesAskForTheOrderCategoryInForce_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("home grid") << false;
        QTest::newRow("compact layout") << true;
    }
    void searchesAskForTheOrderCategoryInForce() {
        QFETCH(bool, compact);
        HomeFixture f;
        // The categories are stored under "takeaway" because the order category is changed to
        // takeaway before the view is built. Stored under "dinein", they would belong to another
        // menu.
        LocalDatabase::saveCategories(categories(), QStringLiteral("takeaway"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        f.cart.order().changeOrderCategory(OrderCategory::takeaway);
        f.settings.setIsOnMaxHomePage(compact);
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        // The setting alone decides the layout: with it on, the compact widget exists, and with it
        // off, compact() is null. That is why the search bar must be taken from a different object
        // in each row.
        QCOMPARE(products->compact() != nullptr, compact);
        view::MySearchBar* bar = compact ? products->compact()->searchBar() : products->searchBar();
        bar->field()->setText(QStringLiteral("pi"));
        QTRY_VERIFY(f.search.isSearching());
        // The whole list is compared, so one text set in one go must lead to exactly one search,
        // and that one must ask for takeaway.
        QTRY_COMPARE(f.searchedTypes, QStringList({QStringLiteral("takeaway")}));
    }

    void tapOnTheSelectedChipFetchesAgain() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        // Status 2 stands in for a category that came back without items. Tapping the selected
        // chip is then the way to ask again, so the tap must not be ignored just because the
        // selection stays the same.
        f.cart.backend.setReply("GET", "/loadItemByCategory",
                                FakeReply::envelope(2, "none", FakeJson{{"title", "No items"}}));
        auto* strip = f.show(new view::Categories(f.deps));
        QTRY_COMPARE(f.cart.backend.requestsTo("/loadItemByCategory").size(), 1);
        // The first fetch must be over before the tap, so that the second request can be put down
        // to the tap and not to the strip's start.
        QTRY_VERIFY(!f.cart.catalogue().isLoadingItems());
        // The search is started directly on the provider, without a search bar, since only its end
        // matters: a tap on a chip must leave the search even when the category does not change.
        f.search.startSearching(QStringLiteral("x"));
        strip->widget()->chips().first()->click();
        QTRY_COMPARE(f.cart.backend.requestsTo("/loadItemByCategory").size(), 2);
        QVERIFY(!f.search.isSearching());
        QVERIFY(f.cart.feedback.sounds.contains(feedback::Sound::Button));
    }

    void twoQuickCategoryTapsEndWithTheLast() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        // Queued replies are used up in order, one for each request. "First" goes to the strip's
        // own first selection; "Slow" and "Fast" are queued only after it has arrived, so they
        // meet the two taps.
        f.cart.backend.enqueueReply("GET", "/loadItemByCategory", itemsReply(2, "First"));
        auto* strip = f.show(new view::Categories(f.deps));
        QTRY_COMPARE(f.cart.catalogue().itemsList().size(), 2);
        f.cart.backend.enqueueReply("GET", "/loadItemByCategory",
                                    itemsReply(5, "Slow").delayed(std::chrono::milliseconds(400)));
        f.cart.backend.enqueueReply("GET", "/loadItemByCategory", itemsReply(3, "Fast"));
        strip->widget()->chips()[1]->click();
        strip->widget()->chips()[2]->click();
        // Longer than the 400 ms of the slow reply, so the late answer for category "2" has come
        // in by the time of the checks. The three replies hold 2, 5 and 3 items, so the size alone
        // shows which of them is on display.
        QTest::qWait(700);
        QCOMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("3"));
        QCOMPARE(f.cart.catalogue().itemsList().size(), 3);
        QCOMPARE(f.cart.catalogue().itemsList().first().itemName, QStringLiteral("Fast 0"));
    }

    // On screen the grid makes the rows down to the view's bottom before its paint and the rows
    // below after it; off screen, where nothing is known to be in view, it makes them all at once.
    void rowsAroundTheViewComeAfterThePaint_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("scrolledRows");
        QTest::addColumn<int>("firstInView"); // the first cell of the view
        QTest::addColumn<int>("atOnce");      // tiles made before any paint
        QTest::addColumn<int>("afterPaint");  // tiles there once the grid has painted
        // At the top, three rows of three give 9 tiles at once, and six more rows after the paint
        // bring it to 27.
        QTest::newRow("on screen, at the top") << true << 0 << 0 << 9 << 27;
        // Scrolled by 330 pixels, the view starts at cell 9. The row above adds cells 6 to 8 at
        // once, which makes 12; six rows below then bring it to 30, cells 6 to 35.
        QTest::newRow("on screen, scrolled down: the row above at once")
            << true << 3 << 9 << 12 << 30;
        QTest::newRow("off screen") << false << 0 << 0 << 27 << 27;
    }
    void rowsAroundTheViewComeAfterThePaint() {
        QFETCH(bool, shown);
        QFETCH(int, scrolledRows);
        QFETCH(int, firstInView);
        QFETCH(int, atOnce);
        QFETCH(int, afterPaint);
        GridFixture f;
        if (shown) {
            f.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        }
        f.fill();
        QCoreApplication::processEvents();
        // The scroll bar limits a value to its range, so the grid must have been filled and laid
        // out before this. On an empty grid the value would stay at 0. Each row is 110 pixels, 100
        // for the tile and 10 for the gap.
        f.grid->verticalScrollBar()->setValue(scrolledRows * 110);
        QCoreApplication::processEvents();
        // Between this refill and the count below the event loop does not run, so no paint can
        // have happened and the count holds only what was made at once.
        f.fill(true);
        QCOMPARE(f.grid->builtTileCount(), atOnce);
        for (int index = firstInView; index < firstInView + 9; ++index)
            QVERIFY2(f.grid->tile(index), qPrintable(QString::number(index)));
        if (shown) {
            // The first cell below the view, 9 at the top or 18 when scrolled, is missing before
            // the paint and there after it. Off screen this is skipped, since those rows already
            // exist.
            QCOMPARE(f.grid->tile(firstInView + 9), nullptr);
            QTRY_COMPARE(f.grid->builtTileCount(), afterPaint);
            QVERIFY(f.grid->tile(firstInView + 9));
        }
        // Later turns make nothing more.
        QTest::qWait(20);
        QCOMPARE(f.grid->builtTileCount(), afterPaint);
    }

    // Tab visits the tiles in their cells' order, those made after the paint included, and
    // reaches a button made meanwhile after all of them, as when all tiles were made at once.
    void tabGoesThroughTheTilesInOrder_data() {
        QTest::addColumn<int>("scrolledRows");
        QTest::addColumn<int>("first");    // the first cell made
        QTest::addColumn<int>("last");     // the last cell made
        QTest::addColumn<bool>("resized"); // the grid is resized before its paint
        QTest::newRow("at the top") << 0 << 0 << 26 << false;
        QTest::newRow("scrolled down") << 3 << 6 << 35 << false;
        QTest::newRow("resized before the paint") << 0 << 0 << 26 << true;
    }
    void tabGoesThroughTheTilesInOrder() {
        QFETCH(int, scrolledRows);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, resized);
        GridFixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.grid->verticalScrollBar()->setValue(0);
        f.fill();
        QCoreApplication::processEvents();
        f.grid->verticalScrollBar()->setValue(scrolledRows * 110);
        f.fill(true);
        // A resize between the fill and the paint makes the grid lay itself out again while rows
        // are still waiting to be made. They must still come, and in the same order.
        if (resized)
            f.grid->resize(f.grid->width() - 10, f.grid->height());
        // Made while the rows below are still missing. Qt puts a new widget at the end of the
        // focus chain, so tiles made later would land behind this button unless the grid places
        // them in the chain itself.
        auto* later = new QPushButton(QStringLiteral("Later"), &f.window);
        later->setObjectName(QStringLiteral("later"));
        // Cells first to last inclusive: 27 at the top, and 35 - 6 + 1 = 30 when scrolled. The
        // wait lets the paint and the rows that follow it happen. The old tiles must then really
        // be deleted, because their buttons bear the same names and would show up twice in the tab
        // order.
        QTRY_COMPARE(f.grid->builtTileCount(), last - first + 1);
        // The tiles of the first fill are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList expected;
        for (int index = first; index <= last; ++index)
            expected.append(QString::number(index));
        expected.append(QStringLiteral("later"));
        QCOMPARE(f.tabOrder(), expected);
    }

    void gridCounts_data() {
        QTest::addColumn<int>("items");
        QTest::newRow("empty category: empty grid, no text") << 0;
        QTest::newRow("results") << 8;
    }
    void gridCounts() {
        QFETCH(int, items);
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory",
                                itemsReply(items).delayed(std::chrono::milliseconds(300)));
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QTRY_COMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("1"));
        // The items are held back for 300 ms, so at this point the category is selected but still
        // loading, and the grid is filled with placeholders.
        QCOMPARE(products->grid()->count(), home::kGridPlaceholders);
        // A search before the items arrive keeps the placeholders.
        f.searchAnswer = {model::ItemModel{}};
        products->searchBar()->field()->setText(QStringLiteral("a"));
        QTRY_VERIFY(f.search.isSearching());
        QCOMPARE(products->grid()->count(), home::kGridPlaceholders);
        // Clearing the field ends the search and empties the text in one step. The compact
        // layout's category tap differs: it ends the search but leaves the text.
        products->searchBar()->clearButton()->click();
        QVERIFY(!f.search.isSearching());
        QCOMPARE(products->searchBar()->field()->text(), QString());
        QTRY_VERIFY(!f.cart.catalogue().isLoadingItems());
        QTRY_COMPARE(products->grid()->count(), items);
        // Only direct children are searched, because the tiles have labels of their own further
        // down. A label straight on the content widget would be a message such as the one the
        // category strip shows, which the grid must not have.
        QCOMPARE(products->grid()
                     ->widget()
                     ->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)
                     .size(),
                 0);
        if (items == 0)
            QVERIFY(f.cart.catalogue().isItemListEmpty());
        QVERIFY(f.window.grab().save(shotPath(QStringLiteral("grid-%1").arg(items))));
    }

    // A change of the settings leaves a grid in view with its tiles (they follow the settings
    // themselves); the grid coming back into view from the compact layout is drawn again.
    void settingsChangeKeepsTheTilesInView() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(3));
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QTRY_COMPARE(products->grid()->count(), 3);
        QTRY_VERIFY(products->grid()->tile(0) != nullptr);
        // A QPointer turns null when its widget is deleted, so this tells a kept tile from a new
        // one that happens to get the same address.
        const QPointer<QWidget> before = products->grid()->tile(0);
        const bool fast = f.settings.isFastOrderAllowed();
        // Switched and switched back, so the settings announce changes but end as they began. The
        // events are then processed to let a delayed redraw show itself before the tile is
        // compared.
        f.settings.setIsFastOrderAllowed(!fast);
        f.settings.setIsFastOrderAllowed(fast);
        QCoreApplication::processEvents();
        QVERIFY(before);
        QCOMPARE(products->grid()->tile(0), before.data());

        f.settings.setIsOnMaxHomePage(true);
        f.settings.setIsOnMaxHomePage(false);
        QTRY_VERIFY(products->grid()->tile(0) != nullptr);
        // If the old tile was deleted, before holds null and the new tile differs from it; if it
        // still awaits deletion, the two addresses differ. Either way a changed pointer proves
        // that the grid was drawn again.
        QVERIFY(products->grid()->tile(0) != before.data());
        QCOMPARE(products->grid()->count(), 3);
    }

    void bigSearchBuildsOnlyTheTilesInView() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(3));
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QTRY_COMPARE(products->grid()->count(), 3);
        for (int i = 0; i < 3000; ++i) {
            model::ItemModel item;
            item.itemId = QString::number(i);
            item.itemName = QStringLiteral("Hit %1").arg(i);
            f.searchAnswer.append(item);
        }
        products->searchBar()->field()->setText(QStringLiteral("hit"));
        QTRY_COMPARE(products->grid()->count(), 3000);
        // The limit is generous: it needs to separate a screenful with some spare rows from 3000
        // tiles, not to fix the exact number, which depends on the window's size.
        QVERIFY2(products->grid()->builtTileCount() < 60,
                 qPrintable(QString::number(products->grid()->builtTileCount())));
        // Revealing the last cell scrolls there and makes its tile. The first tile must be gone
        // then, so tiles far from the view are dropped and their number stays small while
        // scrolling.
        QVERIFY(products->grid()->revealTile(2999) != nullptr);
        QVERIFY(products->grid()->tile(0) == nullptr);
    }

    void twoSearchesOfEqualSizeShowTheSecond() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(3));
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QTRY_COMPARE(products->grid()->count(), 3);
        auto named = [](const QString& name) {
            model::ItemModel item;
            item.itemId = name;
            item.itemName = name;
            return item;
        };
        f.searchAnswer = {named(QStringLiteral("Focaccia"))};
        products->searchBar()->field()->setText(QStringLiteral("f"));
        QTRY_COMPARE(products->grid()->count(), 1);
        // Both answers hold one item, so the grid's count is 1 before and after the second search
        // and cannot show that it was redrawn. The texts in the tile have to be read instead.
        f.searchAnswer = {named(QStringLiteral("Gnocchi"))};
        products->searchBar()->field()->setText(QStringLiteral("g"));
        QTRY_COMPARE(f.search.searchedItems().first().itemName, QStringLiteral("Gnocchi"));
        QTRY_VERIFY(products->grid()->tile(0) != nullptr);
        QStringList texts;
        for (QLabel* label : products->grid()->tile(0)->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY2(texts.contains(QStringLiteral("Gnocchi")), qPrintable(texts.join(u'|')));
    }

    void searchResultOpensItsDetailsUnderItsOwnCategory() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        f.cart.backend.setReply("GET", "/loadItemDetails",
                                FakeReply::envelope(2, "none", FakeJson{{"title", "Gone"}}));
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QTRY_COMPARE(products->grid()->count(), 2);
        // The item's category "99" is not among the stored "1" to "3", and "1" is the one
        // selected. A request built from the selection would therefore send "1" and be caught.
        model::ItemModel other;
        other.itemId = QStringLiteral("77");
        other.catId = QStringLiteral("99");
        other.itemName = QStringLiteral("From elsewhere");
        f.searchAnswer = {other};
        products->searchBar()->field()->setText(QStringLiteral("else"));
        QTRY_COMPARE(products->grid()->count(), 1);
        products->tapCell(0);
        // The request is recorded even though the reply says the item is gone, so the test needs
        // no item details at all.
        QTRY_COMPARE(f.cart.backend.requestsTo("/loadItemDetails").size(), 1);
        const auto request = f.cart.backend.requestsTo("/loadItemDetails").first();
        QCOMPARE(queryValue(request, "cat_id"), QStringLiteral("99"));
        QCOMPARE(queryValue(request, "item_id"), QStringLiteral("77"));
        QVERIFY(view::ProductHelper::openedDetails() != nullptr);
        view::ProductHelper::closeOpenedDetails({});
    }

    void itemAThenBShowsOnlyB() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        auto details = [](const char* id, const char* name) {
            return FakeReply::envelope(
                1, "ok",
                FakeJson{{"data",
                          {{"item_id", id},
                           {"item_name", name},
                           {"prices", FakeJson::array({priceJson("9.50", "Regular")})},
                           {"addon_item", false}}}});
        };
        // The first tap gets the reply that takes 400 ms, the second the immediate one. Closing
        // the details in between does not count as an answer: the late "Slow A" still arrives
        // within the 700 ms and must not overwrite "Fast B".
        f.cart.backend.enqueueReply(
            "GET", "/loadItemDetails",
            details("Item0", "Slow A").delayed(std::chrono::milliseconds(400)));
        f.cart.backend.enqueueReply("GET", "/loadItemDetails", details("Item1", "Fast B"));
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QTRY_COMPARE(products->grid()->count(), 2);
        products->tapCell(0);
        view::ProductHelper::closeOpenedDetails({});
        products->tapCell(1);
        QTest::qWait(700);
        QCOMPARE(f.cart.catalogue().itemDetails().itemId.value_or(QString()),
                 QStringLiteral("Item1"));
        QCOMPARE(f.cart.catalogue().itemDetails().itemName.value_or(QString()),
                 QStringLiteral("Fast B"));
        view::ProductHelper::closeOpenedDetails({});
    }

    // A tile tapped, its choices changed and the dialog closed: the next tile opens with its
    // own first choices, and so does a search result (the first item found, not the category's
    // first), through the grid and through the compact list alike, and at phone width, where the
    // details open as a page.
    // Whatever the first item was left holding, the next one opened (another item, or the same
    // one again) starts with its own first choices.
    void nextTileOpensWithItsOwnFirstChoices_data() {
        // Four factors with two values each give 16 combinations, of which the condition rules out
        // the four with the compact list at phone width. The six rows written out at the end are
        // passed as particular combinations to run.
        testsupport::pairRows({{"list", {"grid", "compact list"}},
                               {"found", {"browsing", "search result"}},
                               {"which", {"another item", "the same item again"}},
                               {"width", {"desktop", "phone"}}},
                              // The phone's home has no compact list.
                              [](const testsupport::PairCase& c) {
                                  return !(c.is("list", "compact list") && c.is("width", "phone"));
                              },
                              {{"grid", "browsing", "another item", "desktop"},
                               {"compact list", "browsing", "another item", "desktop"},
                               {"grid", "search result", "another item", "desktop"},
                               {"compact list", "search result", "another item", "desktop"},
                               {"grid", "browsing", "another item", "phone"},
                               {"grid", "search result", "another item", "phone"}});
    }
    void nextTileOpensWithItsOwnFirstChoices() {
        QFETCH(testsupport::PairCase, row);
        const bool compact = row.is("list", "compact list");
        const bool searched = row.is("found", "search result");
        const bool phone = row.is("width", "phone");
        const bool same = row.is("which", "the same item again");
        HomeFixture f;
        // The pages the phone's home pushes, shown as its navigator shows them.
        std::vector<std::unique_ptr<QWidget>> pushed;
        // The hook takes over the page, which has no parent here, and shows it at phone size so
        // that its cells can be clicked. pushed is declared after the fixture, so pages still held
        // at the end are deleted before the providers they use.
        f.deps.pushPage = [&pushed](QWidget* page) {
            pushed.emplace_back(page);
            page->resize(420, 800);
            page->show();
        };
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        model::ItemDetailsModel pizza = producttest::pizza();
        pizza.itemId = QStringLiteral("Item0");
        // The fixture's coffee serves only as a base. Its id, name, prices and cooking choices are
        // replaced, so that the steak shares none of these with the pizza and a leftover choice is
        // visible.
        model::ItemDetailsModel steak = producttest::coffee();
        steak.itemId = QStringLiteral("Item1");
        steak.itemName = QStringLiteral("Sirloin");
        steak.prices = QList<model::Price>{producttest::entry("20.00", "200g", 1),
                                           producttest::entry("28.00", "300g", 2)};
        steak.cookingRef = model::Json{{"0", "Rare"}, {"1", "Well done"}};
        // One reply for each opening, in order: the pizza first, then the steak or, in the rows
        // for the same item, the pizza again. The details come from the server both times, so a
        // second opening needs its own reply.
        for (const model::ItemDetailsModel& item : {pizza, same ? pizza : steak}) {
            FakeJson details = FakeJson::object();
            details["data"] = item.toJson();
            f.cart.backend.enqueueReply("GET", "/loadItemDetails",
                                        FakeReply::envelope(1, "ok", details));
        }
        f.settings.setIsOnMaxHomePage(compact);
        auto* products = phone ? f.show(new view::HomeProductsMobile(&f.window, f.deps), 420)
                               : f.show(new view::HomeProducts(&f.window, f.deps));
        QCOMPARE(products->isPhone(), phone);
        // The grid is tapped through its own method, while the compact list gets a real mouse
        // click on the card inside the tile, so there the tile must exist and not just be counted.
        const auto tap = [&](int index) {
            if (!compact) {
                products->tapCell(index);
                return;
            }
            QWidget* tile = products->compact()->products()->list()->tile(index);
            QVERIFY(tile);
            auto* card = tile->findChild<view::MaxProductCard*>();
            QVERIFY(card);
            QTest::mouseClick(card, Qt::LeftButton);
        };
        // The details are shown in a dialog on the desktop and in a page at phone width; both lead
        // to a host that holds the actual widget. It is returned only when it shows the wanted
        // item, so waiting on this function waits for the loaded details and not merely for an
        // open window.
        const auto opened = [](const char* itemId) -> view::ProductDetails* {
            QWidget* shown = view::ProductHelper::openedDetails();
            auto* dialog = qobject_cast<view::ProductDetailsDialog*>(shown);
            auto* page = qobject_cast<view::ProductDetailsMobile*>(shown);
            view::ProductDetailsHost* host =
                dialog ? dialog->host() : (page ? page->host() : nullptr);
            view::ProductDetails* details = host ? host->details() : nullptr;
            return details && details->details().itemId == QString::fromLatin1(itemId) ? details
                                                                                       : nullptr;
        };
        if (compact)
            QTRY_COMPARE(products->compact()->products()->list()->count(), 2);
        else
            QTRY_COMPARE(products->grid()->count(), 2);
        QTest::qWait(50);

        tap(0);
        QTRY_VERIFY(opened("Item0"));
        view::ProductDetails* details = opened("Item0");
        QTRY_VERIFY(details->deals()->chips().at(0)->isChosen());
        // The pizza's own first choice and price, noted before anything is changed. They are what
        // the second opening must show in the rows for the same item.
        const QString firstCookingRef = f.cart.order().selectedItemCookingRef();
        const double firstPrice = f.cart.order().cartItemPrice();
        // Moves away from each default: the second price, the second cooking choice, one add-on
        // and a quantity of 2. Group -1 in choiceCell holds the cooking choices, and group 0 is
        // the first group of add-ons.
        QTest::mouseClick(details->deals()->chips().at(1), Qt::LeftButton);
        QTest::mouseClick(details->choiceCell(-1, 1), Qt::LeftButton);
        QTest::mouseClick(details->choiceCell(0, 0), Qt::LeftButton);
        details->plusButton()->click();
        QCOMPARE(f.cart.order().selectedItemCookingRef(), QStringLiteral("Thick crust"));
        QCOMPARE(f.cart.order().itemDetailsQuantity(), 2);
        view::ProductHelper::closeOpenedDetails({});
        // The next opening is recognised through openedDetails(), so the first one must be gone
        // from there; otherwise the same item opened again could be matched by the old widget.
        QTRY_VERIFY(!view::ProductHelper::openedDetails());
        pushed.clear(); // the phone's page popped

        if (searched) {
            model::ItemModel found;
            found.itemId = same ? QStringLiteral("Item0") : QStringLiteral("Item1");
            found.catId = QStringLiteral("1");
            found.itemName = QStringLiteral("Sirloin");
            // A second hit makes the result list two items long, with the wanted item first.
            // Picking the first cell by habit of the category's order would then open the wrong
            // item in the rows for another item.
            model::ItemModel other = found;
            other.itemId = QStringLiteral("Item7");
            other.itemName = QStringLiteral("Sirloin sauce");
            f.searchAnswer = {found, other};
            view::MySearchBar* bar =
                compact ? products->compact()->searchBar() : products->searchBar();
            bar->field()->setText(QStringLiteral("sirloin"));
            QTRY_VERIFY(f.search.isSearching());
            if (compact)
                QTRY_COMPARE(products->compact()->products()->list()->count(), 2);
            else
                QTRY_COMPARE(products->grid()->count(), 2);
            // The list held two items before the search as well, so the count alone does not show
            // that the results have been drawn. This wait gives the redraw its time before the
            // tap.
            QTest::qWait(50);
        }
        // The search lists Sirloin first, where the category's list has Item0.
        const char* nextId = same ? "Item0" : "Item1";
        // While browsing, cell 1 holds Item1. In a search Item1 is the first hit, so cell 0 opens
        // it, and for the same item cell 0 is right in both lists.
        tap(searched || same ? 0 : 1);
        QTRY_VERIFY(opened(nextId));
        QCOMPARE(queryValue(f.cart.backend.requestsTo("/loadItemDetails").last(), "item_id"),
                 QString::fromLatin1(nextId));
        details = opened(nextId);
        QTRY_VERIFY(details->deals()->chips().at(0)->isChosen());
        QVERIFY(!details->deals()->chips().at(1)->isChosen());
        QCOMPARE(f.cart.order().selectedItemCookingRef(),
                 same ? firstCookingRef : QStringLiteral("Rare"));
        QVERIFY(details->isCellMarked(-1, 0));
        QVERIFY(!details->isCellMarked(-1, 1));
        QCOMPARE(f.cart.order().itemDetailsQuantity(), 1);
        QVERIFY(f.cart.order().selectedAddonItemsIndexes().isEmpty());
        // The steak's first price is 20.00 for 200g; with a quantity of 1 and no add-ons the total
        // is 20.0. A leftover second price would give 28.0, and a leftover quantity would double
        // the amount.
        QCOMPARE(f.cart.order().cartItemPrice(), same ? firstPrice : 20.0);
        view::ProductHelper::closeOpenedDetails({});
    }

    void clickToAddDropsASecondTap() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        FakeJson data = FakeJson::array({itemJson("5", "Pizza", 1)});
        f.cart.backend.setReply("GET", "/loadItemByCategory",
                                FakeReply::envelope(1, "ok", FakeJson{{"data", data}}));
        // The delay keeps the add running long enough for a second tap. The reply then reports a
        // failure, so the test also shows that the block is lifted when nothing could be added.
        f.cart.backend.setReply("GET", "/loadItemDetails",
                                FakeReply::envelope(2, "none", FakeJson{{"title", "Gone"}})
                                    .delayed(std::chrono::milliseconds(300)));
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QTRY_COMPARE(products->grid()->count(), 1);
        f.settings.setIsMaxHomeMode(true);
        products->tapCell(0);
        QTRY_VERIFY(f.cart.order().isAddToCartBlocked());
        // Counted after the first tap, whose own sound is thus included. A dropped tap must be
        // silent as well as send no request, so an unchanged count means that it ended before any
        // feedback.
        const int sounds = f.cart.feedback.sounds.size();
        products->tapCell(0);
        QCOMPARE(f.cart.feedback.sounds.size(), sounds);
        QTRY_VERIFY(!f.cart.order().isAddToCartBlocked());
        QCOMPARE(f.cart.backend.requestsTo("/loadItemDetails").size(), 1);
        view::ProductHelper::closeOpenedDetails({});
    }

    void selectorWithLinesInTheCart_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("refusal");
        // The option is stored as an int because it is also the position of the pill in options(),
        // so the order of the pills must match the values of OrderCategory.
        QTest::newRow("another option: message") << int(OrderCategory::takeaway) << true;
        QTest::newRow("the current option: sound only") << int(OrderCategory::dinein) << false;
    }
    void selectorWithLinesInTheCart() {
        QFETCH(int, option);
        QFETCH(bool, refusal);
        HomeFixture f;
        // The line is put straight into the provider's list, past its normal way of adding, so the
        // summaries have to be refreshed by hand for the cart to count as filled.
        OrderProviderTestAccess::lines(f.cart.order()).append(carttest::line("5", "1", "10.00"));
        f.cart.order().refreshLocalCartSummaries();
        auto* selector = f.show(new view::OrderCategoryWidget(false, f.deps));
        QCOMPARE(selector->options().size(), 3);
        view::RadioOption* pill = selector->options()[option];
        // The click aims at the centre of the label and not of the pill, so the text itself must
        // react to the mouse.
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->label()->geometry().center());
        // The whole list is compared: one button sound in both rows, also when the change is
        // refused.
        QCOMPARE(f.cart.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Button});
        QCOMPARE(f.cart.feedback.lastMessage(), refusal ? home::kCategoryLocked : QString());
        QCOMPARE(f.cart.order().orderCategory(), OrderCategory::dinein);
    }

    void selectorChangeAndTable_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("table");
        QTest::newRow("takeaway resets the table")
            << int(OrderCategory::takeaway) << QStringLiteral("Select a table");
        QTest::newRow("phone resets the table")
            << int(OrderCategory::phone) << QStringLiteral("Select a table");
        QTest::newRow("dine-in keeps it") << int(OrderCategory::dinein) << QStringLiteral("T4");
    }
    void selectorChangeAndTable() {
        QFETCH(int, option);
        QFETCH(QString, table);
        HomeFixture f;
        model::TableDetailsModel t4;
        t4.id = QStringLiteral("4");
        t4.name = QStringLiteral("T4");
        // A table is chosen first, so that the reset is visible: its name must go back to "Select
        // a table" for takeaway and phone, and stay "T4" when dine-in is tapped again. The cart is
        // empty here, so the change is not refused.
        f.cart.tables().selectInactiveTable(t4);
        auto* selector = f.show(new view::OrderCategoryWidget(false, f.deps));
        view::RadioOption* pill = selector->options()[option];
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->label()->geometry().center());
        QCOMPARE(f.cart.order().orderCategory(), OrderCategory(option));
        QCOMPARE(f.cart.tables().selectedInactiveTableName(), table);
        QTRY_COMPARE(selector->options().size(), 3);
        QTRY_VERIFY(selector->options()[option]->isCurrent());
        QVERIFY(f.window.grab().save(shotPath(QStringLiteral("selector-%1").arg(option))));
    }

    void waitersSeeNoSelector() {
        // The user type alone removes the selector. The pills and the dropdown must then be
        // missing altogether, not merely hidden.
        HomeFixture f(QStringLiteral("waiter"));
        auto* selector = f.show(new view::OrderCategoryWidget(false, f.deps));
        QVERIFY(!selector->isSelectorShown());
        QCOMPARE(selector->options().size(), 0);
        QVERIFY(selector->dropdown() == nullptr);
    }

    void phoneDropdownRefusesWhileLocked() {
        HomeFixture f;
        // Here the lock comes from this switch and not from lines in the cart, which stays empty.
        f.cart.order().toggleEditPhoneOrderSwitch(false);
        auto* selector = f.show(new view::OrderCategoryWidget(true, f.deps), 420);
        QTRY_VERIFY(selector->dropdown() != nullptr);
        view::OrderCategoryDropdown* dropdown = selector->dropdown();
        QVERIFY(!dropdown->isListEditable());
        // The style sheet drops the arrow image while the list is locked, so the box does not look
        // as if it could be opened.
        QVERIFY(dropdown->styleSheet().contains(QStringLiteral("image: none")));
        QTest::mouseClick(dropdown, Qt::LeftButton);
        QVERIFY(!dropdown->wasOpened());
        QCOMPARE(f.cart.feedback.lastMessage(), home::kCategoryLocked);
        // Unlike the pills, which play the button sound even when they refuse, the locked dropdown
        // shows only the message.
        QVERIFY(f.cart.feedback.sounds.isEmpty());
        QVERIFY(f.window.grab().save(shotPath(QStringLiteral("selector-phone"))));
    }

    void twoCategoryChangesEndWithTheLast() {
        HomeFixture f;
        // The takeaway change gets the categories that take 400 ms, the phone change the immediate
        // ones, so the older answer arrives last.
        f.cart.backend.enqueueReply("GET", "/loadCategory",
                                    categoriesReply().delayed(std::chrono::milliseconds(400)));
        f.cart.backend.enqueueReply("GET", "/loadCategory", categoriesReply());
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        f.cart.order().handleOnCategoryChange(OrderCategory::takeaway);
        f.cart.order().handleOnCategoryChange(OrderCategory::phone);
        QTest::qWait(800);
        QCOMPARE(f.cart.order().orderCategory(), OrderCategory::phone);
        const auto requests = f.cart.backend.requestsTo("/loadItemByCategory");
        QVERIFY(!requests.isEmpty());
        // The last item request must be for the phone menu. If the late takeaway categories were
        // still acted on, they would select a category and fetch its items after the phone ones.
        QCOMPARE(queryValue(requests.last(), "order_type"), QStringLiteral("phone"));
        QCOMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("1"));
    }

    void homepageStartupLoads_data() {
        QTest::addColumn<bool>("fromLogin");
        QTest::addColumn<bool>("loadInitialData");
        QTest::addColumn<bool>("refresh");
        // Switching between layouts builds the page again while the data is already there, so a
        // rebuilt page must not load it a second time.
        QTest::newRow("after the login: refresh") << true << true << true;
        QTest::newRow("start-up chooser: no refresh") << false << true << false;
        QTest::newRow("compact switch: nothing") << false << false << false;
    }
    void homepageStartupLoads() {
        QFETCH(bool, fromLogin);
        QFETCH(bool, loadInitialData);
        QFETCH(bool, refresh);
        HomeFixture f;
        f.cart.backend.setReply("GET", "/loadCategory", categoriesReply());
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        int customerLoads = 0;
        int merchantLoads = 0;
        f.deps.loadCustomers = [&customerLoads] { ++customerLoads; };
        f.deps.loadMerchantInfo = [&merchantLoads] { ++merchantLoads; };
        auto* page = f.show(new view::Homepage(fromLogin, loadInitialData, f.deps));
        QCOMPARE(page->startedLoads().refresh, refresh);
        QCOMPARE(page->startedLoads().tables, loadInitialData);
        // Compares what the page reports with what it did: the counters show that each hook ran
        // once if reported as started, and not at all otherwise.
        QCOMPARE(customerLoads, page->startedLoads().customers ? 1 : 0);
        QCOMPARE(merchantLoads, page->startedLoads().merchantInfo ? 1 : 0);
        QCOMPARE(customerLoads, loadInitialData ? 1 : 0);
        QCOMPARE(f.cart.catalogue().isRefreshing(), refresh);
    }

    void refreshAfterTheLoginKeepsTheStoredTables() {
        HomeFixture f;
        model::TableDetailsModel t;
        t.id = QStringLiteral("4");
        t.name = QStringLiteral("T4");
        // The table is written to the local database before the page starts, and no reply for
        // tables is set up, so a row found after the refresh can only be one that the refresh left
        // alone.
        LocalDatabase::saveAllInactiveTables({t});
        f.cart.backend.setReply("GET", "/loadCategory", categoriesReply());
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        QSignalSpy finished(&f.cart.catalogue(), &CatItemProvider::refreshFinished);
        f.show(new view::Homepage(true, true, f.deps));
        QVERIFY(finished.wait(10000));
        // Counts the rows straight in the database and not through the tables provider, which
        // could still hold the table in memory after it was deleted from the store.
        const qint64 rows = LocalDatabase::database()
                                .executor()
                                .sqlite()
                                .execAndGet("SELECT COUNT(*) FROM tables")
                                .getInt64();
        QVERIFY(rows >= 1);
    }
    void bannerFollowsTheConnection() {
        HomeFixture f;
        bool pending = false;
        bool pendingPhone = false;
        f.deps.hasPendingOrders = [&pending] { return pending; };
        f.deps.hasPendingPhoneOrders = [&pendingPhone] { return pendingPhone; };
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QTest::qWait(20);
        f.cart.connectivity.changeConnectivityStatus(false);
        QVERIFY(!products->showsRestorationBanner());
        f.cart.connectivity.changeConnectivityStatus(true);
        QVERIFY2(!products->showsRestorationBanner(), "nothing queued");
        f.cart.connectivity.changeConnectivityStatus(false);
        // Only the phone orders are pending while pending stays false, so either kind of queue is
        // enough for the banner. The value changes while offline, because the banner is decided
        // when the connection comes back.
        pendingPhone = true;
        f.cart.connectivity.changeConnectivityStatus(true);
        QVERIFY(products->showsRestorationBanner());
        QVERIFY(products->banner()->isVisible());
        // Losing the connection again takes the banner away at once, although orders are still
        // pending.
        f.cart.connectivity.changeConnectivityStatus(false);
        QVERIFY(!products->showsRestorationBanner());
    }

    void phoneTapPushesTheDetailsPage() {
        HomeFixture f;
        QList<QWidget*> pushed;
        // The hook only notes the page and does not show it. That is enough here, since the page's
        // type is what is checked.
        f.deps.pushPage = [&pushed](QWidget* page) { pushed.append(page); };
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(2));
        f.cart.backend.setReply("GET", "/loadItemDetails",
                                FakeReply::envelope(2, "none", FakeJson{{"title", "Gone"}}));
        auto* products = f.show(new view::HomeProductsMobile(&f.window, f.deps), 420);
        QTRY_COMPARE(products->grid()->count(), 2);
        QVERIFY(f.window.grab().save(shotPath(QStringLiteral("home-phone"))));
        products->tapCell(0);
        QCOMPARE(pushed.size(), 1);
        QVERIFY(qobject_cast<view::ProductDetailsMobile*>(pushed.first()) != nullptr);
        // A pushed page belongs to whoever receives it, here the test, so it is deleted by hand
        // while the fixture is still alive.
        delete pushed.first();
    }

    void compactShowsNoItemsBeforeTheFirstFetch() {
        HomeFixture f;
        // Offline and with no stored categories, nothing gets selected and no fetch starts. The
        // compact list must then say "No items" from the beginning instead of waiting with
        // placeholders.
        f.cart.connectivity.changeConnectivityStatus(false);
        f.settings.setIsOnMaxHomePage(true);
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        QVERIFY(products->compact() != nullptr);
        view::MaxHomeProductsList* list = products->compact()->products();
        QVERIFY(list->noItemsLabel()->isVisible());
        QCOMPARE(list->noItemsLabel()->text(), QStringLiteral("No items"));
        QTRY_VERIFY(products->compact()->categories()->emptyLabel()->isVisible());
        // The layout changes within the call itself: the compact widget is gone and the grid
        // exists on the next line, without a turn of the event loop.
        f.settings.setIsOnMaxHomePage(false);
        QVERIFY(products->compact() == nullptr);
        QVERIFY(products->grid() != nullptr);
    }

    void compactCategoryTapEndsTheSearchAndKeepsTheText() {
        HomeFixture f;
        LocalDatabase::saveCategories(categories(), QStringLiteral("dinein"));
        f.cart.backend.setReply("GET", "/loadItemByCategory", itemsReply(3));
        f.settings.setIsOnMaxHomePage(true);
        auto* products = f.show(new view::HomeProducts(&f.window, f.deps));
        view::NewHomeMaxWidget* compact = products->compact();
        QTRY_COMPARE(compact->categories()->rows().size(), 3);
        QTRY_COMPARE(compact->products()->list()->count(), 3);
        // One empty item is enough to make the search active. Its single row also makes the later
        // return to three rows visible.
        f.searchAnswer = {model::ItemModel{}};
        compact->searchBar()->field()->setText(QStringLiteral("pi"));
        QTRY_VERIFY(f.search.isSearching());
        compact->categories()->rows()[1]->click();
        QVERIFY(!f.search.isSearching());
        QCOMPARE(compact->searchBar()->field()->text(), QStringLiteral("pi"));
        QTRY_COMPARE(f.cart.catalogue().selectedCategoryId(), QStringLiteral("2"));
        QTRY_VERIFY(compact->categories()->rows()[1]->property("selected").toBool());
        // The row of the item whose add runs shows orange.
        QTRY_COMPARE(compact->products()->list()->count(), 3);
        // The id is matched against the items in the list, and "Item1" is the second of "Item0" to
        // "Item2", so row 1 must light up and row 0 must not.
        f.cart.catalogue().changeSelectedItemIdForColor(QStringLiteral("Item1"));
        QTRY_VERIFY(compact->products()->list()->tile(1) &&
                    compact->products()->list()->tile(1)->property("highlighted").toBool());
        QVERIFY(!compact->products()->list()->tile(0)->property("highlighted").toBool());
        QVERIFY(f.window.grab().save(shotPath(QStringLiteral("compact"))));
    }
};

// Registers the class with the test runner. The moc file included after it is needed because a
// class with Q_OBJECT is defined in a .cpp file, and it must come after the class since the
// generated code refers to its members.
POS_TEST_CLASS(HomeScreensTest)
#include "tst_home_screens.moc"
