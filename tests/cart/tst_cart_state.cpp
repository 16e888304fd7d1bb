/*
 * Checks how an order provider answers questions about its cart and how it changes state: local
 * handling, queueing, phone orders, currency, customer name, shown lines, payment and category
 * switches. Where state is needed, a test builds its own CartFixture and sets state through the
 * test access class or by storing a cart and then loading it by id. It then calls the provider and
 * reads the outcome from its getters or from the fixture's recorded messages. A slot ending in
 * _data supplies the rows for the slot of the same name, and QFETCH finds values by column name,
 * so the two must keep matching names.
 */
#include "cart_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using carttest::CartFixture;
using carttest::line;
using Access = OrderProviderTestAccess;

Q_DECLARE_METATYPE(OrderCategory)

class OrderStateTest : public QObject {
    Q_OBJECT
private slots:
    // A cart is expected to be local for a cashier, in any letter case, who is not in table mode.
    // A phone order adds a test on the ids: cart "S9" against local id "L1" is not local, while
    // "L1" against "L1" is, and so is a phone order that has no cart id yet.
    void localCartRule_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("tableMode");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("cartId");
        QTest::addColumn<QString>("localId");
        QTest::addColumn<bool>("local");
        QTest::newRow("cashier") << "cashier" << false << false << ""
                                 << "" << true;
        QTest::newRow("cashier in any case") << "CaShIeR" << false << false << ""
                                             << "" << true;
        QTest::newRow("waiter never") << "waiter" << false << false << ""
                                      << "" << false;
        QTest::newRow("table cart") << "cashier" << true << false << ""
                                    << "" << false;
        QTest::newRow("local phone order") << "cashier" << false << true << "L1"
                                           << "L1" << true;
        QTest::newRow("server phone order") << "cashier" << false << true << "S9"
                                            << "L1" << false;
        QTest::newRow("phone order without a cart id") << "cashier" << false << true << ""
                                                       << "L1" << true;
    }
    void localCartRule() {
        QFETCH(QString, userType);
        QFETCH(bool, tableMode);
        QFETCH(bool, phone);
        QFETCH(QString, cartId);
        QFETCH(QString, localId);
        QFETCH(bool, local);
        CartFixture f;
        Access::setTableMode(f.order(), tableMode);
        Access::setPhoneOrder(f.order(), phone);
        // An empty cell stands for no cart id at all, so those rows test std::nullopt and not an
        // id with empty text.
        Access::setCurrentCartId(f.order(),
                                 cartId.isEmpty() ? std::nullopt : std::optional<QString>(cartId));
        Access::setLocalCartId(f.order(), localId);
        model::UserDetailsModel user;
        user.type = userType;
        QCOMPARE(f.order().shouldHandleCartLocally(user), local);
    }

    // Offline mode queues orders even while the connection is up, and gives its own reason. When
    // nothing calls for queueing the reason is still a text, "unknown", not an empty string.
    void queueMode_data() {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("queues");
        QTest::addColumn<QString>("reason");
        QTest::newRow("offline mode while connected") << true << true << true << "offline_mode";
        QTest::newRow("online") << false << true << false << "unknown";
        QTest::newRow("connection lost") << false << false << true << "connectivity_lost";
    }
    void queueMode() {
        QFETCH(bool, offline);
        QFETCH(bool, connected);
        QFETCH(bool, queues);
        QFETCH(QString, reason);
        CartFixture f;
        f.offlineMode = offline;
        f.connectivity.changeConnectivityStatus(connected);
        QCOMPARE(f.order().shouldQueueOrders(), queues);
        QCOMPARE(f.order().queueReason(), reason);
    }

    // Whether the switch is refused depends on the cart having lines. The same request that passes
    // on an empty cart is refused with one line in it, and force carries it through without
    // leaving a message.
    void phoneSwitch_data() {
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("phoneAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty cart") << false << true << false << true << "";
        QTest::newRow("on refused with lines")
            << true << true << false << false << OrderProvider::kPhoneOnRefused;
        QTest::newRow("forced with lines") << true << true << true << true << "";
    }
    void phoneSwitch() {
        QFETCH(bool, withLines);
        QFETCH(bool, on);
        QFETCH(bool, force);
        QFETCH(bool, phoneAfter);
        QFETCH(QString, message);
        CartFixture f;
        if (withLines) {
            CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")});
            // The line has to be in the provider before the toggle. If the load failed unnoticed,
            // the cart would be empty and the refusal row would test the wrong case.
            QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        }
        f.order().togglePhoneOrder(on, force);
        QCOMPARE(f.order().isPhoneOrder(), phoneAfter);
        QCOMPARE(f.feedback.lastMessage(), message);
        // Calling last() on an empty list is not allowed in Qt, so the three second display time
        // is read just for rows that expect a message.
        if (!message.isEmpty())
            QCOMPARE(f.feedback.messages.last().time, std::chrono::milliseconds(3000));
    }

    // The way back is guarded as well: once a phone order has lines, switching it off without
    // force leaves the flag on and tells the user. The first toggle passes because the cart is
    // still empty at that point.
    void phoneSwitchOffRefused() {
        CartFixture f;
        f.order().togglePhoneOrder(true);
        // The header comes from a lambda that is called on the spot. It marks the stored cart as a
        // phone order too, so loading it does not contradict the toggle made before.
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")}, [] {
            model::CartHeaderSnapshot h;
            h.isPhoneOrder = true;
            return h;
        }());
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        f.order().togglePhoneOrder(false);
        QVERIFY(f.order().isPhoneOrder());
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kPhoneOffRefused);
    }

    // The order of preference is the settings code, then the cart's own currency, then "$". Codes
    // may arrive as HTML entities and are expected back as plain characters.
    void currency_data() {
        QTest::addColumn<QString>("settingsCode");
        QTest::addColumn<QString>("cartCurr");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing known") << ""
                                       << ""
                                       << "$";
        // Both sources are filled here, and the settings' dollar entity must win over the cart's
        // euro entity.
        QTest::newRow("settings code decoded") << "&#36;"
                                               << "&#8364;"
                                               << "$";
        // The blanks around the entity must go as well: " &#8364; " comes back as a bare euro
        // sign.
        QTest::newRow("the cart's when settings have none") << ""
                                                            << " &#8364; "
                                                            << "€";
    }
    void currency() {
        QFETCH(QString, settingsCode);
        QFETCH(QString, cartCurr);
        QFETCH(QString, expected);
        CartFixture f;
        // An empty cell saves no settings record, so the provider meets missing settings, not a
        // record with a blank code.
        if (!settingsCode.isEmpty()) {
            model::PosSettingsModel s;
            s.currencyCode = settingsCode;
            LocalDatabase::savePosSettings(s);
        }
        if (!cartCurr.isEmpty()) {
            model::CartHeaderSnapshot h;
            h.currency = cartCurr;
            CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "1.00")}, h);
            // A stored cart without "order_total" carries its currency in the header.
            QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        }
        // The spy is created after the cart is loaded, so signals sent while loading are not
        // counted. The update must then announce itself exactly once, even in the row where it
        // finds no currency and falls back to "$".
        QSignalSpy spy(&f.order(), &OrderProvider::changed);
        f.order().updateCurrencyFromSettings();
        QCOMPARE(f.order().currencySymbol(), expected);
        QCOMPARE(spy.count(), 1);
    }

    void firstNonEmpty_data() {
        QTest::addColumn<std::optional<QString>>("a");
        QTest::addColumn<std::optional<QString>>("b");
        QTest::addColumn<QString>("expected");
        // Text made of blanks counts as empty, so the search moves on to the second value and
        // returns it trimmed: " a " becomes "a".
        QTest::newRow("blanks skipped, trimmed")
            << std::optional<QString>(QStringLiteral("  "))
            << std::optional<QString>(QStringLiteral(" a ")) << "a";
        // With nothing to choose from the result is an empty string, not a missing value.
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>() << "";
    }
    void firstNonEmpty() {
        QFETCH(std::optional<QString>, a);
        QFETCH(std::optional<QString>, b);
        QFETCH(QString, expected);
        QCOMPARE(OrderProvider::firstNonEmpty(a, b), expected);
    }

    // A single name part must come back without a stray blank in front of it. With the customer
    // cleared the answer is std::nullopt, which callers can tell apart from an empty name.
    void nameOfACustomerWithOnlyALastName() {
        CartFixture f;
        model::CustomerDetailsModel c;
        c.lastName = QStringLiteral("Okafor");
        f.customers().setSelectedCustomer(c);
        QCOMPARE(f.order().resolveCustomerName(), std::optional<QString>(QStringLiteral("Okafor")));
        f.customers().clearSelectedCustomer();
        QCOMPARE(f.order().resolveCustomerName(), std::nullopt);
    }

    void shownLinesAndCounts() {
        CartFixture f;
        // The price text holds unit price, size name and size id, split by bars. The shown normal
        // price is that 12.5, but the discounted price is the line total over the quantity, 24.00
        // / 2 = 12.0, and not 12.5 less the discount of 1.
        model::CartItem sized = line("1", "2", "24.00", QStringLiteral("12.5|Large|7"));
        sized.discount = QStringLiteral("1");
        // This add-on is bare text instead of an object. The text then serves as both name and id,
        // price "0" and quantity "1" are filled in, and the key "4" becomes the numeric
        // subcategory id.
        sized.subItem = model::Json{{"4", {"plain"}}};
        model::CartItem variable = line("2", "1", "3.20");
        variable.variablePrice = QStringLiteral("100");
        model::CartItem triple = line("3", "3", "30.00");
        CartFixture::storeCart(QStringLiteral("c1"), {sized, variable, triple});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));

        const model::OnlineCartItem shown = f.order().onlineCartItems().first();
        QCOMPARE(shown.normalPrice, 12.5);
        QCOMPARE(shown.discountedPrice, 12.0);
        QCOMPARE(shown.sizeWords, QStringLiteral("Large"));
        QCOMPARE(shown.sizeId, 7);
        QCOMPARE(shown.subItem.size(), 1);
        QCOMPARE(shown.subItem.first().addonName, QStringLiteral("plain"));
        QCOMPARE(shown.subItem.first().subItemId, QStringLiteral("plain"));
        QCOMPARE(shown.subItem.first().addonPrice, QStringLiteral("0"));
        QCOMPARE(shown.subItem.first().addonQty, QStringLiteral("1"));
        QCOMPARE(shown.subItem.first().subcatId, 4);
        // The count adds up quantities, not lines: three lines give 6. The variable price of the
        // second line does not change its share of 1.
        QCOMPARE(f.order().retailItemsCount(), 2 + 1 + 3);
    }

    // With quantity 0 there is no unit price to be had by dividing the total, so the price text
    // supplies it. The result is the full 4.00; the discount of 1 is not taken off.
    void lineWithoutQuantityShowsItsUnitPrice() {
        CartFixture f;
        model::CartItem broken = line("1", "0", "0.00", QStringLiteral("4.00|Small|2"));
        broken.discount = QStringLiteral("1");
        QCOMPARE(f.order().mapCartItemToOnlineItem(broken).discountedPrice, 4.0);
    }

    // A stored text that names no category gives none: the cart keeps the till's category.
    void orderCategoryText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("category");
        QTest::newRow("exact") << "takeaway"
                               << "takeaway";
        // Matching is case sensitive, so "dineIn" is not read as a category.
        QTest::newRow("other case") << "dineIn"
                                    << "";
        QTest::newRow("unknown") << "retail"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("phone") << "phone"
                               << "phone";
    }
    void orderCategoryText() {
        QFETCH(QString, text);
        QFETCH(QString, category);
        const std::optional<OrderCategory> read = OrderProvider::parseOrderCategory(text);
        // An empty expected category means that parsing must give no value. When there is one, it
        // is turned back into text, so the row checks the round trip.
        QCOMPARE(read.has_value(), !category.isEmpty());
        if (read)
            QCOMPARE(lowerCaseName(*read), category);
    }

    // The cart total is 12.35 throughout. Paying 20 gives 20 - 12.35 = 7.65 change and nothing
    // due; paying 10 gives no change and 2.35 due, so at most one of the two is above zero.
    void paidAndChange_data() {
        QTest::addColumn<QString>("received");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("due");
        QTest::newRow("change is exact cents") << "20" << 7.65 << 0.0;
        QTest::newRow("short") << "10" << 0.0 << 2.35;
        // This input and the two below it count as nothing received: the whole 12.35 stays due and
        // no change is shown.
        QTest::newRow("not a number") << "abc" << 0.0 << 12.35;
        QTest::newRow("negative") << "-5" << 0.0 << 12.35;
        QTest::newRow("infinite") << "Infinity" << 0.0 << 12.35;
    }
    void paidAndChange() {
        QFETCH(QString, received);
        QFETCH(double, change);
        QFETCH(double, due);
        CartFixture f;
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "12.35")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        // Change and amount due are both measured against this total, so it is confirmed before
        // the payment is entered.
        QCOMPARE(f.order().orderTotalModel().total, std::optional<double>(12.35));
        f.order().updatePaidAndChange(received);
        QCOMPARE(f.order().changeAmount(), change);
        QCOMPARE(f.order().amountDue(), due);
    }

    // Switching category resets more than the category: the customer is dropped, the table name
    // returns to its prompt, and the catalogue selects the stored category and loads its item.
    void categoryChangeReloadsTheCatalogue() {
        CartFixture f;
        model::CategoryModel drinks;
        drinks.catId = QStringLiteral("c-20");
        drinks.categoryName = QStringLiteral("Drinks");
        // Categories and items are stored per order type, and items also under their category id.
        // Both must be in place before the switch, because no request goes to the backend to fetch
        // them.
        LocalDatabase::saveCategories({drinks}, QStringLiteral("takeaway"));
        model::ItemModel tea;
        tea.itemId = QStringLiteral("i-1");
        tea.itemName = QStringLiteral("Tea");
        model::Price p;
        p.price = QStringLiteral("3.00");
        // The sign is stored as an entity here, while the catalogue is expected to report it
        // decoded, as "$".
        p.formattedDiscountPrice = QStringLiteral("&#36;3.00");
        tea.prices = {p};
        LocalDatabase::saveItems(QStringLiteral("c-20"), {tea}, QStringLiteral("takeaway"));
        model::CustomerDetailsModel c;
        c.firstName = QStringLiteral("Ada");
        f.customers().setSelectedCustomer(c);

        // The change runs asynchronously, so the checks below hold only after it has been awaited.
        carttest::await(f.order().handleOnCategoryChange(OrderCategory::takeaway));

        QCOMPARE(f.order().orderCategory(), OrderCategory::takeaway);
        QVERIFY(!f.order().isPhoneOrder());
        QCOMPARE(f.customers().selectedCustomer().firstName, QString());
        QCOMPARE(f.tables().selectedInactiveTableName(), TableProvider::kSelectATable);
        QCOMPARE(f.catalogue().selectedCategoryId(), QStringLiteral("c-20"));
        QCOMPARE(f.catalogue().itemsList().size(), 1);
        QCOMPARE(f.catalogue().itemCurrencySign(), QStringLiteral("$"));
        QVERIFY(f.backend.requests().isEmpty()); // a cashier reads the cache only
    }

    // The category and the phone flag can part ways. With a line in the cart the unforced phone
    // switch is refused, yet the category already set to phone is not rolled back.
    void refusedPhoneSwitchKeepsTheNewCategory() {
        CartFixture f;
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        carttest::await(f.order().handleOnCategoryChange(OrderCategory::phone));
        QCOMPARE(f.order().orderCategory(), OrderCategory::phone);
        QVERIFY(!f.order().isPhoneOrder());
        // The first message is compared, so later ones raised during the same change do not
        // disturb the check.
        QCOMPARE(f.feedback.messages.first().text, OrderProvider::kPhoneOnRefused);
    }
};

POS_TEST_CLASS(OrderStateTest)
#include "tst_cart_state.moc"
