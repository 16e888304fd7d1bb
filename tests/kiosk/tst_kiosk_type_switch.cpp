/*
 * Checks the change between dine-in and takeaway at the kiosk's checkout. Tests fill the local
 * database with one menu for each order category, load a cart, open the checkout on an OrderBench
 * and click the pills of the selector. The switch compares the cart's normal prices with the other
 * menu: if they agree it goes through at once, otherwise it asks, and a yes clears the cart before
 * switching. The question and the pause are replaced by small coroutines that record how they were
 * called, so a test decides the answer and no real waiting is needed.
 */
#include "kiosk_order_bench.h"
#include "test_registry.h"

#include "view/kiosk/kiosk_order_type_selector.h"

#include <QCoroSignal>

using kiosktest::OrderBench;
using placementtest::FakeJson;

namespace {

// The test's answer to the question, given when the test chooses.
class SwitchAnswer : public QObject {
    Q_OBJECT
public:
    // Used in two ways: set beforehand for the instant answer, or written by give() for the held
    // one.
    bool answer = false;
    int asked = 0;
    // Title and text are added in turn, so one question leaves two entries.
    QStringList texts;
    // The value is stored before the signal, because the waiting coroutine reads it as soon as it
    // resumes.
    void give(bool value) {
        answer = value;
        emit given();
    }
signals:
    void given();
};

// A plain function with its strings taken by value: the coroutine keeps its own copies while
// suspended, whereas a lambda's captures would end with the lambda object. The held object is only
// pointed to and must outlive the wait.
QCoro::Task<bool> heldSwitchAnswer(SwitchAnswer* held, QString title, QString text) {
    ++held->asked;
    held->texts << title << text;
    // Waits for the next signal only; a give() made before this point would be missed.
    co_await qCoro(held, &SwitchAnswer::given);
    co_return held->answer;
}

// Records in the same way but finishes without suspending, so the answer has to be set before the
// click.
QCoro::Task<bool> instantSwitchAnswer(SwitchAnswer* held, QString title, QString text) {
    ++held->asked;
    held->texts << title << text;
    co_return held->answer;
}

// Each call adds one entry, which is true only if the switch was marked as running and the pause
// was 400 ms. It returns at once, so the test does not spend that time.
QCoro::Task<void> recordPause(QList<bool>* switching, KioskOrderSwitchState* state,
                              std::chrono::milliseconds pause) {
    *switching << (state->isSwitching() && pause == std::chrono::milliseconds(400));
    co_return;
}

// Every item lies in category 7 and has a single price with its size, so a cart line has just one
// price to be compared with.
model::ItemModel menuItem(const char* id, const char* price, qint64 sizeId) {
    return model::ItemModel::fromJson(FakeJson{
        {"item_id", id},
        {"cat_id", "7"},
        {"item_name", std::string("Item ") + id},
        {"prices", FakeJson::array({FakeJson{{"price", price}, {"size_id", sizeId}}})},
        {"single_item", 1}});
}

model::CategoryModel menuCategory(const char* id, const char* name) {
    model::CategoryModel c;
    c.catId = QString::fromLatin1(id);
    c.categoryName = QString::fromLatin1(name);
    return c;
}

// The two order categories' menus: the cart's items 11 (size 1 at 10.00) and 12 (size 2 at
// 5.50) for dine-in; takeaway lists Drinks first and prices item 12 as given ("" leaves it out).
void stockBothMenus(const char* takeawayPrice12) {
    LocalDatabase::saveCategories({menuCategory("7", "Mains")}, QStringLiteral("dinein"));
    LocalDatabase::saveCategories({menuCategory("8", "Drinks"), menuCategory("7", "Mains")},
                                  QStringLiteral("takeaway"));
    LocalDatabase::saveItems(QStringLiteral("7"), {menuItem("11", "10.00", 1), menuItem("12", "5.50", 2)},
                             QStringLiteral("dinein"));
    QList<model::ItemModel> takeaway{menuItem("11", "10.00", 1)};
    // An empty text begins with its terminating zero, so the test fails and item 12 stays out of
    // the takeaway menu.
    if (*takeawayPrice12)
        takeaway << menuItem("12", takeawayPrice12, 2);
    LocalDatabase::saveItems(QStringLiteral("7"), takeaway, QStringLiteral("takeaway"));
}

} // namespace

class TestKioskTypeSwitch : public QObject {
    Q_OBJECT
private slots:
    void prompt() {
        QCOMPARE(view::KioskOrderTypeSelector::changeQuestion(OrderCategory::dinein,
                                                              OrderCategory::takeaway),
                 QStringLiteral("You are changing from Dine-in to Takeaway. Since your cart "
                                "contains items whose price differs between order types, your "
                                "current cart will be cleared."));
    }

    // Item 12 costs 5.50 for dine-in; its line may carry a discount of 1.00 (4.50 after it): the
    // other order category is compared with the line's normal price, never the discounted one.
    void switchChecksThePrices_data() {
        QTest::addColumn<bool>("withCart");
        QTest::addColumn<bool>("discounted12");
        QTest::addColumn<QString>("price12");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("category"); // afterwards
        QTest::addColumn<int>("lines");
        // A difference of 0.0005 counts as the same price, while 0.01 in the next row is enough to
        // ask.
        QTest::newRow("5.50 vs 5.5005: no question") << true << false << "5.5005" << false << false << "takeaway" << 2;
        QTest::newRow("5.51: Cancel keeps both") << true << false << "5.51" << false << true << "dinein" << 2;
        QTest::newRow("5.51: Change & clear cart") << true << false << "5.51" << true << true << "takeaway" << 0;
        QTest::newRow("item not listed") << true << false << "" << false << true << "dinein" << 2;
        // The prices differ here too, but with no lines in the cart there is nothing to lose and
        // no question.
        QTest::newRow("empty cart: at once") << false << false << "5.51" << false << false << "takeaway" << 0;
        QTest::newRow("discounted line, 5.50 listed: no question")
            << true << true << "5.50" << false << false << "takeaway" << 2;
        // The listed 4.50 equals what the customer pays, yet the question comes, since the
        // comparison is 4.50 against the normal 5.50.
        QTest::newRow("discounted line, its discounted 4.50 listed: asked")
            << true << true << "4.50" << false << true << "dinein" << 2;
    }
    void switchChecksThePrices() {
        QFETCH(bool, withCart);
        QFETCH(bool, discounted12);
        QFETCH(QString, price12);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, category);
        QFETCH(int, lines);
        OrderBench b;
        // Kept in a variable because constData() points into it while the menus are filled.
        const QByteArray price = price12.toLatin1();
        stockBothMenus(price.constData());
        if (withCart && discounted12) {
            // The line sells at 4.50, with the normal 5.50 in its size text and the discount of
            // 1.00 between them.
            model::CartItem discounted = carttest::line(QStringLiteral("12"), QStringLiteral("1"),
                                                        QStringLiteral("4.50"),
                                                        QStringLiteral("5.50|Small|2"));
            discounted.discount = QStringLiteral("1.00");
            carttest::CartFixture::storeCart(
                placementtest::PlacementFixture::kCartId,
                {carttest::line(QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("20.00")),
                 discounted});
            QVERIFY(b.f.order().loadCartLocally(placementtest::PlacementFixture::kCartId));
            const model::OnlineCartItem& shown = b.f.order().onlineCartItems().at(1);
            // Makes sure that the loaded line really carries two different prices; without this
            // the discount rows could pass for the wrong reason.
            QCOMPARE(shown.normalPrice, 5.5);
            QCOMPARE(shown.discountedPrice, 4.5);
        } else if (withCart) {
            b.f.loadTwoLineCart();
        }
        // Category 7 is at index 0 in the dine-in menu and at index 1 in the takeaway menu, so a
        // switch that kept the index would end up on Drinks.
        b.f.catalogue().selectCategory(0, QStringLiteral("7"));
        SwitchAnswer held;
        held.answer = answer;
        b.confirmer = [&held](QString title, QString text) {
            return instantSwitchAnswer(&held, std::move(title), std::move(text));
        };
        QList<bool> pauses;
        KioskOrderSwitchState* state = &b.shell->orderSwitch();
        b.delay = [&pauses, state](std::chrono::milliseconds pause) {
            return recordPause(&pauses, state, pause);
        };
        // What the cart held each time the category was announced as takeaway.
        QList<int> linesAtTakeaway;
        // Notes the cart size at each change announced while the category is takeaway. After a
        // confirmed clear the first entry must be 0; switching before clearing would put a 2
        // there.
        QObject::connect(&b.f.order(), &OrderProvider::changed, &b.window, [&] {
            if (b.f.order().orderCategory() == OrderCategory::takeaway)
                linesAtTakeaway << b.f.order().onlineCartItems().size();
        });
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        view::KioskOrderTypeSelector* selector = checkout->selector();
        QVERIFY(selector->pill(OrderCategory::dinein)->property("filled").toBool());

        QTest::mouseClick(selector->pill(OrderCategory::takeaway), Qt::LeftButton);
        // The switch runs on after the click returns, so the results are read only once the
        // selector is free again.
        QTRY_VERIFY(!selector->isBusy());
        QCOMPARE(held.asked, asked ? 1 : 0);
        if (asked)
            QCOMPARE(held.texts, (QStringList{QStringLiteral("Change order type?"),
                                              view::KioskOrderTypeSelector::changeQuestion(
                                                  OrderCategory::dinein, OrderCategory::takeaway)}));
        QCOMPARE(lowerCaseName(b.f.order().orderCategory()), category);
        QCOMPARE(b.f.order().onlineCartItems().size(), qsizetype(lines));
        // The mark must be taken back on every path, also after Cancel.
        QVERIFY(!b.shell->orderSwitch().isSwitching());
        const bool switched = category == QLatin1String("takeaway");
        QCOMPARE(selector->pill(OrderCategory::takeaway)->property("filled").toBool(), switched);
        if (switched) {
            // Cleared first, then switched.
            QVERIFY(!linesAtTakeaway.isEmpty());
            QCOMPARE(linesAtTakeaway.first(), lines);
            // The category shown before is shown again in the new menu.
            QCOMPARE(b.f.catalogue().selectedCategoryId(), QStringLiteral("7"));
            QCOMPARE(b.f.catalogue().selectedCategoryIndex(), 1);
            // Exactly one pause, of the right length and while the switch was marked as running.
            QCOMPARE(pauses, QList<bool>{true});
        } else {
            QVERIFY(linesAtTakeaway.isEmpty());
        }
    }

    // Taps while a switch waits for its answer are ignored; a tap on the current pill does
    // nothing.
    void tapsDuringASwitchAreIgnored() {
        OrderBench b;
        // 5.51 against the cart's 5.50 makes sure that the question is asked and the switch has
        // something to wait for.
        stockBothMenus("5.51");
        b.f.loadTwoLineCart();
        SwitchAnswer held;
        b.confirmer = [&held](QString title, QString text) {
            return heldSwitchAnswer(&held, std::move(title), std::move(text));
        };
        view::KioskCheckoutScreen* checkout = b.openCheckout();
        QVERIFY(checkout);
        view::KioskOrderTypeSelector* selector = checkout->selector();
        QTest::mouseClick(selector->pill(OrderCategory::dinein), Qt::LeftButton);
        // Leaves time for a question that should not come, as a count of 0 read at once would not
        // show much.
        QTest::qWait(20);
        QCOMPARE(held.asked, 0);
        QTest::mouseClick(selector->pill(OrderCategory::takeaway), Qt::LeftButton);
        QTRY_COMPARE(held.asked, 1);
        // Both taps fall while the first question is open. If they were queued or started a switch
        // of their own, the count would go above 1.
        QTest::mouseClick(selector->pill(OrderCategory::takeaway), Qt::LeftButton);
        QTest::mouseClick(selector->pill(OrderCategory::takeaway), Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(held.asked, 1);
        held.give(false);
        QTRY_VERIFY(!selector->isBusy());
        QCOMPARE(b.f.order().orderCategory(), OrderCategory::dinein);
        // After a refused switch the selector has to accept taps again, which a second question
        // proves.
        QTest::mouseClick(selector->pill(OrderCategory::takeaway), Qt::LeftButton);
        QTRY_COMPARE(held.asked, 2);
        // Answered although the result no longer matters: otherwise a coroutine would still be
        // waiting on the local object when the test ends.
        held.give(false);
        QTRY_VERIFY(!selector->isBusy());
    }
};

POS_TEST_CLASS(TestKioskTypeSwitch)
#include "tst_kiosk_type_switch.moc"
