/*
 * Drives the product details view as a person would, through clicks and typed keys, and checks the
 * labels, the order state, the requests sent and the sounds played. Each test owns a CartFixture,
 * with its fake back end and order state, and then a Home window, so the window goes first when
 * the test ends. Most tests open an item through the helper open, which loads it, shows the dialog
 * and waits for its details; tests of the placeholder, the phone page and the one-tap path take
 * those steps themselves. Choices made in the view land in the fixture's order state, which the
 * add button then turns into a request for a waiter or a local cart line for a cashier. Dialogs
 * are held in QPointer, so a test can see that closing has really destroyed them.
 */
#include "cart_replies.h"
#include "product_fixture.h"
#include "test_registry.h"
#include "ui/custom_input.h"
#include "view/product/item_deal_widget.h"
#include "view/product/product_details.h"
#include "view/product/product_helper.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using carttest::CartFixture;
using namespace carttest::replies;
using namespace producttest;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

// A window standing for the home screen, the dialog's context.
struct Home {
    // The result of the wait is dropped: a window that is never exposed does not fail the test
    // here, only later if something depends on it.
    explicit Home(QSize size) {
        window.resize(size);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
};

// Holds plain pointers into the fixture and to the window, so both must outlive whatever view is
// built from the result.
view::ProductDetailsDeps deps(CartFixture& f, QWidget* home) {
    return {&f.order(), &f.catalogue(), &f.feedback, home};
}

// Builds the back end's answer to an add, echoing price and quantity in its post part. The echoed
// item id stays "5" whichever item the test really adds.
FakeReply added(const char* price, const char* qty) {
    FakeJson post = J(R"({"category_id":"7","item_id":"5","price":"","qty":""})");
    post["price"] = price;
    post["qty"] = qty;
    return FakeReply::json(
        {{"code", 1}, {"msg", "Added to cart"}, {"details", {{"cart_id", "c-9"}}}, {"post", post}});
}

// Null both for a missing dialog and for one whose details have not arrived, so callers check the
// result before using it.
view::ProductDetails* openedDetails(view::ProductDetailsDialog* dialog) {
    return dialog ? dialog->host()->details() : nullptr;
}

// Opens the dialog on the item and waits for its details and the first size and crust.
view::ProductDetailsDialog* open(CartFixture& f, Home& home, const model::ItemDetailsModel& d) {
    // The item has to be selected before the popup is built, since this call also clears the
    // previous choice; in the other order it would wipe what the dialog had just set.
    openItem(f, d);
    // Guarded because the waits below run the event loop, in which the dialog may be deleted; the
    // condition therefore tests the pointer again on each poll.
    QPointer<view::ProductDetailsDialog> dialog =
        view::ProductHelper::productDetailsPopup(&home.window, deps(f, &home.window));
    if (!QTest::qWaitForWindowExposed(dialog) ||
        !QTest::qWaitFor([&] { return dialog && dialog->host()->details(); }))
        return nullptr;
    // A fixed pause, not a condition. Tests that depend on the automatic first choice still poll
    // for it before clicking.
    QTest::qWait(30);
    return dialog;
}

} // namespace

class ProductDetailsTest : public QObject {
    Q_OBJECT
private slots:
    // The sized pizza as it opens: the first size and crust chosen, the price on the button.
    void sizedDialogOpens() {
        CartFixture f;
        Home home({1280, 800});
        QPointer<view::ProductDetailsDialog> dialog = open(f, home, pizza());
        QVERIFY(dialog);
        view::ProductDetails* details = openedDetails(dialog);
        QVERIFY(details);
        QTRY_COMPARE(f.order().selectedItemDealItemId(), QStringLiteral("5"));
        QCOMPARE(details->deals()->chips().size(), 3);
        QVERIFY(details->deals()->chips().at(0)->isChosen());
        QCOMPARE(f.order().selectedItemCookingRef(), QStringLiteral("Thin crust"));
        QCOMPARE(details->addButton()->text(), QStringLiteral("Add to order - $9.00"));
        // The offer entry is labelled and priced at its offer.
        QCOMPARE(details->deals()->chips().at(2)->text(), QStringLiteral("Large $14.00"));

        // Medium, two of them, olives twice and a dip: 12.50 x 2 + 1.50 x 2 + 0.50.
        QTest::mouseClick(details->deals()->chips().at(1), Qt::LeftButton);
        // Raises the item quantity only. Add-ons keep their own counts, so the total is 25.00 +
        // 3.00 + 0.50 = 28.50; multiplying the add-ons by the two pizzas as well would give 32.00.
        details->plusButton()->click();
        // The first index is the add-on group and the second the option within it, both from zero;
        // group -1 stands for the crusts. The click takes one portion of olives and the step after
        // it makes two.
        QTest::mouseClick(details->choiceCell(0, 0), Qt::LeftButton);
        details->optionStep(0, 0, true)->click();
        QTest::mouseClick(details->choiceCell(1, 0), Qt::LeftButton);
        QCOMPARE(details->addButton()->text(), QStringLiteral("Add to order - $28.50"));
        QCOMPARE(details->optionQuantity(0, 0)->text(), QStringLiteral("2"));
        QVERIFY(details->isCellMarked(1, 0));
        QVERIFY(!details->deals()->chips().at(0)->isChosen());
        // Add-on names read as a person reads them, not as the back end spells them.
        QStringList optionTexts;
        // The fixture spells this dip with "&amp;", so finding a plain "&" in one of the cell's
        // labels shows that the text was decoded.
        for (const QLabel* label : details->choiceCell(1, 1)->findChildren<QLabel*>())
            optionTexts << label->text();
        QVERIFY2(optionTexts.contains(QStringLiteral("Smoky BBQ & chilli")),
                 qPrintable(optionTexts.join(QLatin1Char('|'))));
        // Scrolled to the add-on groups, as a person choosing them sees the dialog.
        auto* scroll = details->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // Affects only the picture saved next; the clicks above are delivered straight to their
        // cells, wherever the scroll area stands.
        scroll->ensureWidgetVisible(details->choiceCell(1, 0));
        QVERIFY(saveShot(*dialog, QStringLiteral("product-details-sized-1280")));
        // A second crust replaces the first; the quantity kept it.
        QTest::mouseClick(details->choiceCell(-1, 1), Qt::LeftButton);
        // Back to one pizza while the two portions of olives stay, so the price below is 12.50 +
        // 3.00 + 0.50 = 16.00.
        details->minusButton()->click();
        QCOMPARE(f.order().selectedItemCookingRef(), QStringLiteral("Thick crust"));
        QCOMPARE(f.order().cartItemPrice(), 12.50 + 3.00 + 0.50);
        dialog->reject();
    }

    // The waiter's adds through the dialog, with a table chosen: what the back end receives.
    void waiterAdds_data() {
        // A chip of -1 means that the item has no chips to click, and plus is how often the plus
        // button is pressed. The expected price has the form amount|size|size id, so the id is
        // what separates the two entries of "twins".
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("chip");
        QTest::addColumn<int>("plus");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::newRow("sized, two") << "pizza" << 1 << 1 << ""
                                    << "12.50|Medium|2"
                                    << "2";
        // The typed weight has spaces around it that must not reach the back end. The amount is
        // already worked out for the weight: 4.50 x 250 / 100 = 11.25.
        QTest::newRow("variable") << "salmon" << -1 << 0 << " 250 "
                                  << "11.25|g|6"
                                  << "250";
        QTest::newRow("same-size entry") << "coffee" << 1 << 0 << ""
                                         << "6.00|Regular|2"
                                         << "1";
        QTest::newRow("same-size first") << "coffee" << 0 << 0 << ""
                                         << "5.00|Regular|1"
                                         << "1";
        QTest::newRow("same size and price") << "twins" << 1 << 0 << ""
                                             << "5.00|Regular|2"
                                             << "1";
    }
    void waiterAdds() {
        QFETCH(QString, item);
        QFETCH(QString, price);
        QFETCH(QString, qty);
        CartFixture f(QStringLiteral("waiter"));
        // The table must be chosen before the add, because the request is expected to carry its
        // id.
        f.tables().selectInactiveTable(table("t-4", "Table 4"));
        f.backend.setReply("POST", "/addToCart", added(qPrintable(price), qPrintable(qty)));
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 1, 12.5)})));
        Home home({1280, 800});
        // The hooks are what let the cart engine close the dialog after a successful add, which
        // the end of this test waits for. The empty functions stand where a page pusher and popper
        // would go; the dialog needs neither.
        view::ProductHelper::installOrderHooks(deps(f, &home.window), {}, {});
        const model::ItemDetailsModel d = item == "pizza"    ? pizza()
                                          : item == "salmon" ? salmon()
                                          : item == "twins"  ? twins()
                                                             : coffee();
        QPointer<view::ProductDetailsDialog> dialog = open(f, home, d);
        view::ProductDetails* details = openedDetails(dialog);
        QVERIFY(details);
        // Clicking before the automatic first choice is in place could let that choice land on top
        // of the click. Salmon has no sizes to choose from, so it is exempt.
        QTRY_VERIFY(!f.order().selectedItemDeal().isEmpty() || item == "salmon");
        QFETCH(int, chip);
        if (chip >= 0)
            QTest::mouseClick(details->deals()->chips().at(chip), Qt::LeftButton);
        QFETCH(int, plus);
        for (int i = 0; i < plus; ++i)
            details->plusButton()->click();
        QFETCH(QString, typed);
        if (!typed.isEmpty())
            QTest::keyClicks(details->quantityField()->lineEdit(), typed);
        // The pizza's dip group is mandatory, and without a choice in it the add would be refused
        // and no request sent.
        if (item == "pizza")
            QTest::mouseClick(details->choiceCell(1, 1), Qt::LeftButton);
        // Exactly one chip may be marked. For coffee and twins this fails if the view compares
        // entries by size, or by size and price, because both chips would then light up.
        if (chip >= 0) {
            for (int i = 0; i < details->deals()->chips().size(); ++i)
                QCOMPARE(details->deals()->chips().at(i)->isChosen(), i == chip);
        }
        details->addButton()->click();
        // The click only starts the add, so the request is polled for. A count of exactly one also
        // catches an add that is sent twice.
        QTRY_COMPARE(f.backend.requestsTo("/addToCart").size(), 1);
        const auto request = f.backend.requestsTo("/addToCart").first();
        QCOMPARE(request.formValue("price"), price);
        QCOMPARE(request.formValue("qty"), qty);
        // The table travels in the query string, while price and quantity are form fields.
        QCOMPARE(request.queryValue("table_number"), QStringLiteral("t-4"));
        // The cart engine closed the dialog it was given.
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(f.backend.requestsTo("/loadCart").size(), 1);
    }

    void cashierAddWritesLocalLine() {
        CartFixture f;
        Home home({1280, 800});
        view::ProductHelper::installOrderHooks(deps(f, &home.window), {}, {});
        QPointer<view::ProductDetailsDialog> dialog = open(f, home, pizza());
        view::ProductDetails* details = openedDetails(dialog);
        QVERIFY(details);
        // Waits for the automatic first choice, so that it cannot be applied after the click on
        // Large.
        QTRY_VERIFY(details->deals()->chips().at(0)->isChosen());
        // Large is the size on offer. Its chip shows 14.00, yet the cart line below has to carry
        // the list price, 15.00, with the size and its id.
        QTest::mouseClick(details->deals()->chips().at(2), Qt::LeftButton);
        QTest::mouseClick(details->choiceCell(0, 1), Qt::LeftButton);
        // Fills the mandatory dip group, without which the button would refuse the add.
        QTest::mouseClick(details->choiceCell(1, 0), Qt::LeftButton);
        // The spaces at both ends are typed on purpose: the line's notes must come out trimmed.
        QTest::keyClicks(details->findChild<ui::TextareaField*>(), QStringLiteral(" no basil "));
        details->addButton()->click();
        QTRY_COMPARE(f.order().cartItemList().size(), 1);
        const model::CartItem line = f.order().cartItemList().first();
        QCOMPARE(line.price, QStringLiteral("15.00|Large|3"));
        QCOMPARE(line.qty, QStringLiteral("1"));
        QCOMPARE(line.notes, QStringLiteral("no basil"));
        QCOMPARE(line.cookingRef, QStringLiteral("Thin crust"));
        // A cashier's order stays local at this point, so the back end must not have seen an add
        // at all.
        QVERIFY(f.backend.requestsTo("/addToCart").isEmpty());
        QTRY_VERIFY(!dialog);
        // A fresh choice for the next item.
        QCOMPARE(f.order().cartItemPrice(), 0.0);
    }

    void secondAddDuringAnAddDoesNothing() {
        CartFixture f(QStringLiteral("waiter"));
        f.tables().selectInactiveTable(table("t-4", "Table 4"));
        // The delayed answer keeps the first add pending for 300 ms, which leaves time to press
        // the button again while it is blocked. Coffee has no mandatory group, so nothing else can
        // refuse the add.
        f.backend.setReply("POST", "/addToCart",
                           added("5.00|Regular|1", "1").delayed(std::chrono::milliseconds(300)));
        f.backend.setReply("POST", "/loadCart", cartReply(FakeJson::array()));
        Home home({1280, 800});
        QPointer<view::ProductDetailsDialog> dialog = open(f, home, coffee());
        view::ProductDetails* details = openedDetails(dialog);
        QVERIFY(details);
        QTRY_VERIFY(details->deals()->chips().at(0)->isChosen());
        details->addButton()->click();
        // The second click means something only once the block is seen to be set; before that it
        // could count as a first add.
        QTRY_VERIFY(f.order().isAddToCartBlocked());
        const int sounds = static_cast<int>(f.feedback.sounds.size());
        details->addButton()->click();
        // Dropped before anything: no sound either.
        QCOMPARE(static_cast<int>(f.feedback.sounds.size()), sounds);
        // The request count is taken only after the first add has finished, so a second request
        // held back until then would be found too.
        QTRY_VERIFY(!f.order().isAddToCartBlocked());
        QCOMPARE(f.backend.requestsTo("/addToCart").size(), 1);
        // Handles both outcomes, since the finished add may already have closed the dialog.
        if (dialog)
            dialog->reject();
    }

    // The add's refusals through the button, in order.
    void refusals_data() {
        // The last column is the number of failure sounds the click must add. A missing dip or
        // price plays one, while the three quantity refusals show their message without one.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("failureSounds");
        QTest::newRow("mandatory dip") << "pizza"
                                       << "" << cart::kSelectMandatoryAddons << 1;
        QTest::newRow("no quantity") << "salmon"
                                     << "" << cart::kEnterValidQuantity << 0;
        QTest::newRow("zero") << "salmon"
                              << "0" << cart::kEnterValidQuantity << 0;
        // "1,5" must be refused as not a number, with a different message from an empty or zero
        // quantity, and not be read as 1 or as 15.
        QTest::newRow("decimal comma") << "salmon"
                                       << "1,5" << cart::kEnterValidNumberQuantity << 0;
        QTest::newRow("no price") << "none"
                                  << "" << cart::kNoPrice << 1;
    }
    void refusals() {
        QFETCH(QString, item);
        CartFixture f;
        Home home({1280, 800});
        model::ItemDetailsModel d = item == "salmon" ? salmon() : pizza();
        if (item == "none")
            d.prices = QList<model::Price>{};
        // The mandatory dip goes along with the prices, so that the missing price is what the add
        // has to refuse.
        if (item == "none")
            d.addonItem = QList<model::AddonItem>{};
        QPointer<view::ProductDetailsDialog> dialog = open(f, home, d);
        view::ProductDetails* details = openedDetails(dialog);
        QVERIFY(details);
        QTest::qWait(30);
        if (item == "none") {
            // No price area at all.
            QVERIFY(!details->deals());
            QVERIFY(!details->quantityField());
        }
        QFETCH(QString, typed);
        if (!typed.isEmpty())
            QTest::keyClicks(details->quantityField()->lineEdit(), typed);
        // Counted before the click, so sounds played while the dialog opened do not enter the
        // result.
        const int before = static_cast<int>(f.feedback.sounds.count(feedback::Sound::Failure));
        details->addButton()->click();
        // QTEST compares the value with the current row's entry in the named column, so no
        // separate fetch is needed.
        QTEST(f.feedback.lastMessage(), "message");
        QFETCH(int, failureSounds);
        QCOMPARE(static_cast<int>(f.feedback.sounds.count(feedback::Sound::Failure)) - before,
                 failureSounds);
        // A refusal leaves the dialog open for correcting the choice and leaves no trace: no
        // request to either address and no cart line.
        QVERIFY(dialog);
        QVERIFY(f.backend.requestsTo("/addToCart").isEmpty());
        QVERIFY(f.backend.requestsTo("/inventorychk").isEmpty());
        QVERIFY(f.order().cartItemList().isEmpty());
        dialog->reject();
    }

    void variableDialog() {
        CartFixture f;
        Home home({1280, 800});
        QPointer<view::ProductDetailsDialog> dialog = open(f, home, salmon());
        view::ProductDetails* details = openedDetails(dialog);
        QVERIFY(details);
        // An item sold by weight has a typed quantity instead of size chips and stepper, and these
        // accessors return null for the parts that were not built.
        QVERIFY(!details->deals());
        QVERIFY(!details->plusButton());
        // Put together from the decoded currency sign, the price, the entry's variable quantity
        // "100" and its size "g".
        QCOMPARE(details->variablePriceLabel()->text(), QStringLiteral("$4.50 per 100g"));
        QTest::keyClicks(details->quantityField()->lineEdit(), QStringLiteral("250"));
        QCOMPARE(details->addButton()->text(), QStringLiteral("Add to order - $11.25"));
        QVERIFY(saveShot(*dialog, QStringLiteral("product-details-variable-1280")));
        dialog->reject();
    }

    // The variable-priced label carries the sign once, whether the back end's price text has it
    // (plain or as a character reference) or not; the title reads decoded, as on the tile.
    void variableLabelAndTitle_data() {
        // All the rows expect the same label, "$12.00 per 100g". A sign added blindly would give
        // "$$12.00" for the rows whose text already has one.
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<bool>("phone");
        QTest::newRow("plain amount, desktop") << "12.00" << false;
        QTest::newRow("encoded sign, desktop") << "&#36;12.00" << false;
        QTest::newRow("sign, desktop") << "$12.00" << false;
        QTest::newRow("encoded sign, phone") << "&#36;12.00" << true;
    }
    void variableLabelAndTitle() {
        QFETCH(QString, formatted);
        QFETCH(bool, phone);
        CartFixture f;
        Home home(phone ? QSize(420, 860) : QSize(1280, 800));
        model::ItemDetailsModel fish = salmon();
        fish.itemName = QStringLiteral("Fish &amp; Chips");
        // Refers into the list owned by fish, so both edits reach the item opened below. The
        // amount stays a bare number, and only the formatted text varies between rows.
        model::Price& first = fish.prices->first();
        first.price = QStringLiteral("12.00");
        first.formattedPrice = formatted;
        QPointer<QWidget> shown;
        view::ProductDetails* details = nullptr;
        if (phone) {
            openItem(f, fish);
            // Does the work of the application's page stack: without it the page would have no
            // parent, no size matching the window and nothing to make it visible.
            const view::ProductHelper::PagePusher push = [&home](QWidget* page) {
                page->setParent(&home.window);
                page->resize(home.window.size());
                page->show();
            };
            // The cast doubles as a check that the phone page was built. No popper is passed,
            // because this test never goes back.
            auto* page = qobject_cast<view::ProductDetailsMobile*>(
                view::ProductHelper::openProductDetails(deps(f, &home.window), push, {}));
            QVERIFY(page);
            QTRY_VERIFY(page->host()->details());
            details = page->host()->details();
            shown = page;
        } else {
            QPointer<view::ProductDetailsDialog> dialog = open(f, home, fish);
            details = openedDetails(dialog);
            // The inner guard ends with this block, so the outer one takes over the dialog for the
            // screenshot and the clean-up.
            shown = dialog;
        }
        QVERIFY(details);
        QCOMPARE(details->variablePriceLabel()->text(), QStringLiteral("$12.00 per 100g"));
        QCOMPARE(details->nameLabel()->text(), QStringLiteral("Fish & Chips"));
        // The row's name is part of the file name, so the desktop rows do not overwrite each
        // other's picture.
        QVERIFY(saveShot(*shown, QStringLiteral("product-details-variable-%1-%2")
                                     .arg(phone ? 420 : 1280)
                                     .arg(QTest::currentDataTag())));
        // Neither view is closed through its own controls here, so the test destroys it. The guard
        // would be null had the view already gone, and deleting null does nothing.
        delete shown;
    }

    // What was chosen for one item never carries over to the next one opened.
    void nextItemStartsFromItsOwnFirstChoices() {
        CartFixture f;
        Home home({1280, 800});
        view::ProductHelper::installOrderHooks(deps(f, &home.window), {}, {});
        QPointer<view::ProductDetailsDialog> dialog = open(f, home, pizza());
        view::ProductDetails* details = openedDetails(dialog);
        QVERIFY(details);
        QTRY_VERIFY(details->deals()->chips().at(0)->isChosen());
        // Moves every kind of choice away from its default: size, crust, add-on and quantity. The
        // dialog is then dismissed without adding, so no successful add has tidied up.
        QTest::mouseClick(details->deals()->chips().at(1), Qt::LeftButton);
        QTest::mouseClick(details->choiceCell(-1, 1), Qt::LeftButton);
        QTest::mouseClick(details->choiceCell(0, 0), Qt::LeftButton);
        details->plusButton()->click();
        QCOMPARE(f.order().selectedItemCookingRef(), QStringLiteral("Thick crust"));
        dialog->reject();
        // Waits until the first dialog is destroyed, so the second one does not open beside it.
        QTRY_VERIFY(!dialog);

        // A steak: its own doneness and an optional sauce.
        model::ItemDetailsModel steak = coffee();
        steak.itemId = QStringLiteral("11");
        steak.itemName = QStringLiteral("Sirloin");
        steak.prices = QList<model::Price>{entry("20.00", "200g", 1), entry("28.00", "300g", 2)};
        // The keys are the same as the pizza's crusts. A leftover "1" from the thick crust would
        // therefore show up as "Well done" instead of "Rare".
        steak.cookingRef = model::Json{{"0", "Rare"}, {"1", "Well done"}};
        steak.addonItem = QList<model::AddonItem>{
            group("15", "Sauce", "one", "", {option("130", "Peppercorn", "2.00")})};
        dialog = open(f, home, steak);
        details = openedDetails(dialog);
        QVERIFY(details);
        QTRY_VERIFY(details->deals()->chips().at(0)->isChosen());
        QVERIFY(!details->deals()->chips().at(1)->isChosen());
        QCOMPARE(f.order().selectedItemCookingRef(), QStringLiteral("Rare"));
        QVERIFY(details->isCellMarked(-1, 0));
        QVERIFY(!details->isCellMarked(-1, 1));
        // The same position as the olives chosen for the pizza, so a selection remembered by
        // position would mark the sauce here.
        QVERIFY(!details->isCellMarked(0, 0));
        // The pizza was left at two; a quantity carried over would also turn the button's $20.00
        // into $40.00.
        QCOMPARE(f.order().itemDetailsQuantity(), 1);
        QCOMPARE(details->addButton()->text(), QStringLiteral("Add to order - $20.00"));
        details->addButton()->click();
        QTRY_COMPARE(f.order().cartItemList().size(), 1);
        const model::CartItem line = f.order().cartItemList().first();
        QCOMPARE(line.itemId, QStringLiteral("11"));
        QCOMPARE(line.price, QStringLiteral("20.00|200g|1"));
        QCOMPARE(line.qty, QStringLiteral("1"));
        QCOMPARE(line.cookingRef, QStringLiteral("Rare"));
        // Checked first because the next line reads through the optional. With no sauce taken, the
        // line must hold an empty object, not a missing value.
        QVERIFY(line.subItem.has_value());
        QCOMPARE(line.subItem->dump(), std::string("{}"));
        QTRY_VERIFY(!dialog);
    }

    // Until the details arrive the placeholder shows; its cross closes the dialog.
    void placeholderUntilDetailsArrive() {
        CartFixture f;
        Home home({1280, 800});
        // The popup is opened by hand here, since the helper open returns only when the details
        // are there and would miss the placeholder.
        openItem(f, coffee(), std::chrono::milliseconds(400));
        QPointer<view::ProductDetailsDialog> dialog =
            view::ProductHelper::productDetailsPopup(&home.window, deps(f, &home.window));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(!dialog->host()->details());
        QVERIFY(dialog->host()->placeholder()->isVisible());
        QVERIFY(saveShot(*dialog, QStringLiteral("product-details-placeholder-1280")));
        // The answer is due after 400 ms. The host must then swap the placeholder for the details
        // without being reopened.
        QTRY_VERIFY(dialog->host()->details());
        QTRY_VERIFY(dialog->host()->details()->isVisible());
        QVERIFY(!dialog->host()->placeholder()->isVisible());
        QCOMPARE(dialog->host()->details()->details().itemName.value_or(""),
                 QStringLiteral("Flat white"));
        dialog->reject();

        // Three seconds leaves time to press the cross while the placeholder is still showing.
        openItem(f, salmon(), std::chrono::milliseconds(3000));
        QPointer<view::ProductDetailsDialog> second =
            view::ProductHelper::productDetailsPopup(&home.window, deps(f, &home.window));
        QVERIFY(QTest::qWaitForWindowExposed(second));
        auto* cross = second->host()->placeholder()->findChild<QToolButton*>("closeCross");
        QVERIFY(cross);
        // The baseline is taken just before the click, so the comparison below demands exactly one
        // button sound for the cross.
        const int sounds = static_cast<int>(f.feedback.sounds.count(feedback::Sound::Button));
        cross->click();
        QTRY_VERIFY(!second);
        QCOMPARE(static_cast<int>(f.feedback.sounds.count(feedback::Sound::Button)), sounds + 1);
    }

    // Built over empty details (no item chosen, or its details gone), the view says so and
    // offers nothing to add; tapping where the add would be sends nothing.
    void emptyDetailsShowANotice_data() {
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop") << false;
        QTest::newRow("phone") << true;
    }
    void emptyDetailsShowANotice() {
        QFETCH(bool, phone);
        CartFixture f;
        Home home(phone ? QSize(420, 800) : QSize(1280, 800));
        // A precondition: a fresh fixture has no item, and the test never loads one.
        QVERIFY(f.catalogue().itemDetails().itemId.value_or(QString()).isEmpty());
        int closed = 0;
        // Built directly, without dialog or host, as a child of the window, which therefore
        // destroys it. The lambda counts how often the view asks to be closed.
        auto* details = new view::ProductDetails(
            deps(f, &home.window), {}, [&] { ++closed; },
            phone ? view::ProductDetails::Layout::phone : view::ProductDetails::Layout::desktop,
            &home.window);
        details->setGeometry(home.window.rect());
        details->show();
        QVERIFY(QTest::qWaitForWindowExposed(details));
        QTest::qWait(30);
        QVERIFY(details->unavailableNotice());
        QVERIFY(details->unavailableNotice()->isVisible());
        QCOMPARE(details->unavailableNotice()->text(), view::ProductDetails::kDetailsUnavailable);
        QVERIFY(details->addButton());
        QVERIFY(!details->addButton()->isVisible());
        QVERIFY(!details->deals() && !details->quantityField() && !details->plusButton());
        const int requests = static_cast<int>(f.backend.requests().size());
        // click() also works on a button that is hidden, as long as it is enabled, so hiding alone
        // is not enough: pressing it must send nothing and add no line.
        details->addButton()->click();
        // A request would leave through the event loop, so the loop runs for a moment before the
        // counts are compared.
        QTest::qWait(50);
        QCOMPARE(static_cast<int>(f.backend.requests().size()), requests);
        QVERIFY(f.order().cartItemList().isEmpty());
        QVERIFY(saveShot(home.window, phone ? QStringLiteral("product-details-empty-420")
                                            : QStringLiteral("product-details-empty-1280")));
        if (!phone) {
            details->closeButton()->click();
            QCOMPARE(closed, 1);
        }
    }

    void tapOutsideCloses() {
        CartFixture f;
        Home home({1280, 800});
        QPointer<view::ProductDetailsDialog> dialog = open(f, home, coffee());
        QVERIFY(dialog);
        // Sent to the dialog widget itself, close to its top left corner, not to a control inside
        // it. Closing destroys the dialog later, hence the polling on the next line.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!dialog);
    }

    // The one-tap path of "Click to Add" opens the details of an item that asks for them: the
    // dialog, or below 650 pixels the page.
    void clickToAddOpens_data() {
        // The widths lie on either side of the 650 pixel limit, and the second column says whether
        // a page or a dialog must open.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("page");
        QTest::newRow("desktop") << 1280 << false;
        QTest::newRow("phone") << 420 << true;
    }
    void clickToAddOpens() {
        QFETCH(int, width);
        CartFixture f;
        Home home({width, 800});
        QList<QWidget*> pushed;
        // The pusher only records the page, which is enough to tell the two paths apart: one page
        // pushed on the phone, none on the desktop.
        view::ProductHelper::installOrderHooks(
            deps(f, &home.window), [&](QWidget* page) { pushed << page; },
            [](QWidget* page) { page->deleteLater(); });
        f.backend.setReply("GET", "/loadItemDetails",
                           FakeReply::envelope(1, "ok",
                                               {{"data",
                                                 {{"item_id", "5"},
                                                  {"item_name", "Tiramisu"},
                                                  {"addon_item", FakeJson::array()}}}}));
        model::ItemModel item = catalogueItem("5", "12.50");
        // The flag that makes this item ask for its details; the test relies on the add opening
        // the view instead of adding at once.
        item.singleItem = 1;
        // Returns when the whole add has finished, so the opened view is looked up straight
        // afterwards without polling.
        carttest::await(f.order().maxHomeModeCombinedAddToCart(item));
        QPointer<QWidget> opened = view::ProductHelper::openedDetails();
        QVERIFY(opened);
        QFETCH(bool, page);
        // The two casts are checked as opposites, so each row proves both that the right view
        // opened and that the other did not.
        QCOMPARE(qobject_cast<view::ProductDetailsMobile*>(opened) != nullptr, page);
        QCOMPARE(qobject_cast<view::ProductDetailsDialog*>(opened) != nullptr, !page);
        QCOMPARE(pushed.size(), page ? 1 : 0);
        // The details loaded before the view opened.
        view::ProductDetailsHost* host =
            page ? qobject_cast<view::ProductDetailsMobile*>(opened)->host()
                 : qobject_cast<view::ProductDetailsDialog*>(opened)->host();
        // Verified at once, not polled: the add has to load the details before it opens the view,
        // so the placeholder is never needed on this path.
        QVERIFY(host->details());
        QCOMPARE(host->details()->details().itemName.value_or(""), QStringLiteral("Tiramisu"));
        // The add closes what was opened, by its handle.
        view::ProductHelper::closeOpenedDetails([](QWidget* p) { p->deleteLater(); });
        QTRY_VERIFY(!opened);
    }

    // The phone page: stepper above the chips; back, then another variable item, starts empty.
    void phonePage() {
        CartFixture f;
        Home home({420, 860});
        QWidget* shown = nullptr;
        int popped = 0;
        const view::ProductHelper::PagePusher push = [&](QWidget* page) {
            page->setParent(&home.window);
            page->resize(home.window.size());
            page->show();
            shown = page;
        };
        // Counts the calls and deletes later, because the pop comes from a click on the page's own
        // button, which must not be destroyed while it is still handling the click.
        const view::ProductHelper::PagePopper pop = [&](QWidget* page) {
            ++popped;
            page->deleteLater();
        };
        openItem(f, pizza());
        QPointer<QWidget> page =
            view::ProductHelper::openProductDetails(deps(f, &home.window), push, pop);
        // Opening must push during the call itself and return the same widget that it handed to
        // the pusher.
        QVERIFY(page == shown);
        auto* mobile = qobject_cast<view::ProductDetailsMobile*>(page);
        QVERIFY(mobile);
        QTRY_VERIFY(mobile->host()->details());
        view::ProductDetails* details = mobile->host()->details();
        QTRY_VERIFY(details->deals()->chips().at(0)->isChosen());
        // Both positions are mapped to the page, since the y values of widgets with different
        // parents cannot be compared directly.
        QVERIFY(details->plusButton()->mapTo(mobile, QPoint()).y() <
                details->deals()->mapTo(mobile, QPoint()).y());
        QVERIFY(saveShot(*mobile, QStringLiteral("product-details-phone-420")));

        // Back after typing, then another variable-priced item.
        openItem(f, salmon());
        // The page is still open and shows the pizza, so waiting for just any details would
        // succeed too early; the item id tells when the new ones are in.
        QTRY_VERIFY(mobile->host()->details() &&
                    mobile->host()->details()->details().itemId == salmon().itemId);
        // Fetched again because the earlier pointer belongs to the pizza's view, which the host
        // has replaced.
        details = mobile->host()->details();
        QTest::keyClicks(details->quantityField()->lineEdit(), QStringLiteral("2"));
        // Two grams at 4.50 per 100 g: 4.50 x 2 / 100 = 0.09.
        QCOMPARE(f.order().cartItemPrice(), 0.09);
        mobile->backButton()->click();
        QCOMPARE(popped, 1);
        // The same kind of item under another id, so a quantity kept for weight-priced items in
        // general would show up here.
        openItem(f, salmon(QStringLiteral("18")));
        auto* next = qobject_cast<view::ProductDetailsMobile*>(
            view::ProductHelper::openProductDetails(deps(f, &home.window), push, pop));
        QVERIFY(next);
        QTRY_VERIFY(next->host()->details());
        view::ProductDetails* fresh = next->host()->details();
        // Neither the typed "2" nor its 0.09 may survive: the field is empty, the order's price is
        // zero and the button says so.
        QCOMPARE(fresh->quantityField()->text(), QString());
        QCOMPARE(f.order().cartItemPrice(), 0.0);
        QCOMPARE(fresh->addButton()->text(), QStringLiteral("Add to order - $0.00"));
    }
};

POS_TEST_CLASS(ProductDetailsTest)
#include "tst_product_details.moc"
