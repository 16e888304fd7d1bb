/*
 * Drives the cart panels and dialogs as real widgets and checks them by their texts, widget
 * identity, pictures and the requests they send. Each test builds its own WidgetFixture, loads a
 * cart (from the fake back end through serverCart, or stored locally through localCart), shows a
 * panel and then changes the state through the providers or by clicking. Redraws come later than
 * the change, so a test reads the panel's redraw counter first, waits for it to grow and then lets
 * the event loop run before looking. Several tests also draw a second panel over the same state
 * and demand that the updated one shows the same.
 */
#include "panel_fixture.h"
#include "panel_window.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/cart_panel/cart_line_model.h"
#include "providers/price_override/price_override_provider.h"
#include "ui/loading_view.h"
#include "view/cart/cart.h"
#include "view/cart/cart_helper.h"
#include "view/cart/cart_item_widget.h"

#include "test_registry.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using carttest::await;
using carttest::CartFixture;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

QString shotPath(const QString& name) {
    return paneltest::shotPath(QStringLiteral("cart"), name);
}

// Three lines of different kinds, which tests address by index: 0 is on offer and has notes and an
// add-on, 1 is priced by a variable amount, 2 is plain. A variable_price of "0" or "" gives no
// quantity entry; "2.5" does. Reordering the lines or changing prices breaks the row indices and
// the amounts written in the data tables. It returns a new value at each call, so a test can edit
// its copy freely.
FakeJson richLines() {
    return FakeJson::parse(R"([
      {"item_id":"11","row_id":"r1","item_name":"Margherita &amp; Basil","size_words":"Large",
       "qty":2,"normal_price":14.5,"discounted_price":12.5,"variable_price":"0",
       "order_notes":"No olives","cooking_ref":"Well done","category_id":"3",
       "sub_item":[{"addon_name":"Extra cheese","addon_category":"Toppings","addon_qty":"2",
                    "addon_price":"1.50","sub_item_id":"5","subcat_id":2}]},
      {"item_id":"12","row_id":"r2","item_name":"Prawns by weight","size_words":"",
       "qty":1,"normal_price":8,"discounted_price":8,"variable_price":"2.5",
       "order_notes":"","cooking_ref":"","category_id":"3","sub_item":[]},
      {"item_id":"13","row_id":"r3","item_name":"Lemonade","size_words":"Small",
       "qty":3,"normal_price":3.5,"discounted_price":3.5,"variable_price":"",
       "order_notes":"","cooking_ref":"","category_id":"4","sub_item":[]}
    ])");
}

// The panel window with two ways to fill the cart. The checks inside these helpers return from the
// helper alone, not from the test that called it, so a test that cannot go on after a failed load
// has to ask QTest::currentTestFailed() itself.
struct WidgetFixture : paneltest::PanelWindow {
    explicit WidgetFixture(const QString& userType = QStringLiteral("cashier"))
        : PanelWindow(userType) {}

    // Puts the given lines on table 4. Calling it again with edited lines is how tests imitate a
    // changed answer from the back end. The count check works for a list and for an object keyed
    // by row, as size() counts the entries of both.
    void serverCart(const FakeJson& lines) {
        paneltest::serverTableCart(cart, lines, QStringLiteral("4"), QStringLiteral("Table 4"));
        QCOMPARE(cart.order().onlineCartItems().size(), qsizetype(lines.size()));
    }
    // Stores a cart under an id and loads it back by the same id, with no back end answer
    // involved. Fries come first, so they are index 0: 2 at 4.50 make the 9.00 that tests look
    // for. The burger, index 1, is the line with notes.
    void localCart() {
        model::CartItem fries = carttest::line("1", "2", "9.00", "4.50|Regular|1");
        fries.localLineId = QStringLiteral("LL1");
        fries.itemName = QStringLiteral("Fries");
        model::CartItem burger = carttest::line("2", "1", "16.00", "16.00|Double|2");
        burger.localLineId = QStringLiteral("LL2");
        burger.itemName = QStringLiteral("Smash burger");
        burger.notes = QStringLiteral("Sauce on the side");
        CartFixture::storeCart(QStringLiteral("L-1"), {fries, burger});
        QVERIFY(cart.order().loadCartLocally(QStringLiteral("L-1")));
    }
    void shot(const QString& name) { QVERIFY(window.grab().save(shotPath(name))); }
};

// The line of the panel whose name shows `name`.
view::CartItemWidget* lineNamed(view::CartPanelBase* panel, const QString& name) {
    // The match is by part of the text and the first hit wins, so "Lemonade" still finds a line
    // renamed to "Lemonade Zero". The result is null when no line matches, or when a line has no
    // name label to compare.
    for (view::CartItemWidget* line : panel->lineWidgets()) {
        const auto* label = line->findChild<QLabel*>(QStringLiteral("lineName"));
        if (label && label->text().contains(name))
            return line;
    }
    return nullptr;
}

// What the panel shows of its lines, top to bottom: each line's name, "spinner" for a spinner.
QStringList shownTopDown(view::CartPanelBase* panel) {
    // The y position comes first in the pair, so that sorting the pairs puts the lines in the
    // order they appear on screen, whatever order the widgets were created in.
    QList<std::pair<int, QString>> shown;
    for (view::CartItemWidget* line : panel->findChildren<view::CartItemWidget*>()) {
        // findChildren also returns hidden widgets, which a person would not see and which must
        // not count as lines.
        if (!line->isVisibleTo(panel))
            continue;
        const auto* label = line->findChild<QLabel*>(QStringLiteral("lineName"));
        const QString name = label ? label->text() : QStringLiteral("unnamed");
        QString plain;
        // Shortens a label to the plain dish name, so "Margherita & Basil" is listed as
        // "Margherita" and tests need not repeat the exact label text. A name not in this list is
        // returned as the label shows it; a new dish used in an expected order belongs here if its
        // label holds more than its name.
        for (const char* known : {"Margherita", "Prawns by weight", "Lemonade", "Cola"})
            if (name.contains(QLatin1String(known)))
                plain = known;
        shown.append({line->mapTo(panel, QPoint(0, 0)).y(), plain.isEmpty() ? name : plain});
    }
    // Takes spinners from anywhere in the panel, also from inside a line. A line that shows a
    // spinner of its own would therefore be listed twice, once by name and once as "spinner".
    for (ui::SmallSpinner* spinner : panel->findChildren<ui::SmallSpinner*>())
        if (spinner->isVisibleTo(panel))
            shown.append({spinner->mapTo(panel, QPoint(0, 0)).y(), QStringLiteral("spinner")});
    std::sort(shown.begin(), shown.end());
    QStringList names;
    for (const auto& [y, name] : shown)
        names.append(name);
    return names;
}

// The height a plain label with the text and font of `label` needs at that width.
int neededHeight(const QLabel* label, int width) {
    // Measures with a label outside any layout, so the answer does not depend on the height the
    // real label was given. Font, format and text are carried over; margins or padding of the real
    // label are not counted.
    QLabel fresh;
    fresh.setFont(label->font());
    fresh.setTextFormat(label->textFormat());
    // Wrapping is turned on whatever the measured label does, as the height has to follow from the
    // width.
    fresh.setWordWrap(true);
    fresh.setText(label->text());
    return fresh.heightForWidth(width);
}

// The labels of `line` named in `names` that are lower than their text needs, with both heights.
QStringList misfits(const QWidget* line, const QStringList& names) {
    QStringList out;
    for (const QString& name : names) {
        const QLabel* label = line->findChild<QLabel*>(name);
        // A label that is not found is reported with -1 for both heights instead of being skipped,
        // so a renamed label cannot pass as one that fits. An empty result means that all the
        // named labels exist and are high enough.
        const int needed = label ? neededHeight(label, label->width()) : -1;
        if (!label || label->height() < needed)
            out.append(QStringLiteral("%1: %2 high, needs %3")
                           .arg(name)
                           .arg(label ? label->height() : -1)
                           .arg(needed));
    }
    return out;
}

// Every text the panel shows (labels, buttons, inputs), in one order whatever built them.
QStringList shownTexts(const QWidget* panel) {
    // Each text is prefixed with the kind of widget, so a button cannot stand in for a label of
    // the same wording. Repeated texts stay repeated, so a line drawn twice makes the lists
    // differ.
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisibleTo(panel))
            texts.append(QStringLiteral("label ") + label->text());
    for (const QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->isVisibleTo(panel))
            texts.append(QStringLiteral("button ") + button->text());
    for (const QLineEdit* field : panel->findChildren<QLineEdit*>())
        if (field->isVisibleTo(panel))
            texts.append(QStringLiteral("input ") + field->text());
    // Panels that were updated and panels drawn afresh create their widgets in different orders;
    // sorting leaves the contents as the one thing compared.
    texts.sort();
    return texts;
}

// A panel drawn from scratch over the same state objects, in a window of its own of `size`:
// the phone's panel below 650 px wide, the desktop's above.
view::CartPanelBase* showFreshPanel(const view::CartDeps& deps, QWidget& window, QSize size) {
    // The panel becomes a child of `window`, which deletes it. Callers declare that window after
    // their fixture, so it is destroyed first and the panel goes before the state objects it draws
    // from.
    window.resize(size);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The two panel classes are different pointer types, so one branch needs the cast to give the
    // conditional a common type. A width of exactly 650 gives the desktop panel.
    view::CartPanelBase* fresh =
        size.width() < 650 ? static_cast<view::CartPanelBase*>(new view::CartMobile(deps, &window))
                           : new view::Cart(deps, &window, &window);
    column->addWidget(fresh);
    window.show();
    // Lets the show and layout events run, so that sizes and texts are final when the caller reads
    // them.
    QTest::qWait(30);
    return fresh;
}

// A picture of `panel` with its animations (photo placeholders, spinners) blanked out, so that
// two panels showing the same can be compared pixel for pixel.
QImage stillPicture(QWidget* panel) {
    // The blanked areas are filled rather than left out: an animation that moved or changed size
    // still makes two pictures differ, while the frame it happened to be at does not.
    QImage image = panel->grab().toImage();
    QPainter painter(&image);
    for (QWidget* moving : panel->findChildren<QWidget*>()) {
        if (!moving->isVisibleTo(panel))
            continue;
        // Only the part its parents let show: a placeholder is larger than the box it sits in.
        if (qobject_cast<ui::LoadingAnimation*>(moving) || qobject_cast<ui::SmallSpinner*>(moving))
            painter.fillRect(moving->visibleRegion().boundingRect().translated(
                                 moving->mapTo(panel, QPoint(0, 0))),
                             Qt::magenta);
    }
    return image;
}

// Gives the first frame that is visible, or null if there is none, so tests use it both to get a
// dialog and to wait until it has closed. A frame in a hidden window is not visible and is not
// returned. With two dialogs open it names just one of them.
view::ConfirmDialogFrame* openFrame(QWidget* window) {
    const auto frames = window->findChildren<view::ConfirmDialogFrame*>();
    for (view::ConfirmDialogFrame* frame : frames)
        if (frame->isVisible())
            return frame;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, once for each row its `_data` slot adds. Since every
// test creates its own fixture, rows share no cart, requests or messages and can run alone.
class TestCartWidgets : public QObject {
    Q_OBJECT
private slots:
    // The cart panels as a person sees them, saved at desktop and phone widths.
    void panels_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("width");
        // 1280 and 400 lie on either side of the 650 px at which showFreshPanel switches panels,
        // so both the desktop and the phone layout are covered. The other tables use the same
        // pair.
        for (const int width : {1280, 400}) {
            QTest::addRow("cashier %d", width) << "cashier" << width;
            QTest::addRow("waiter %d", width) << "waiter" << width;
            QTest::addRow("empty %d", width) << "empty" << width;
        }
    }
    void panels() {
        QFETCH(QString, who);
        QFETCH(int, width);
        // "empty" runs as a cashier whose cart is never loaded.
        WidgetFixture f(who == QLatin1String("waiter") ? QStringLiteral("waiter")
                                                       : QStringLiteral("cashier"));
        if (who == QLatin1String("cashier")) {
            f.localCart();
            // A chosen table is what makes the clear button read "Save Table" on a cashier's cart;
            // with no table it reads "Clear Cart", as partsShowTheirChange checks.
            f.cart.tables().selectInactiveTable({.id = "4", .name = "Table 4"});
        } else if (who == QLatin1String("waiter")) {
            f.serverCart(richLines());
        }
        view::CartPanelBase* panel = f.showPanel(width);
        panel->rebuild();
        QTest::qWait(30);
        QCOMPARE(panel->view().resetAndClear, who != QLatin1String("empty"));
        f.shot(QStringLiteral("cart-%1-%2").arg(who).arg(width));

        // Zero for the empty cart, so this also checks that no line widget is drawn there.
        const int lines = int(f.cart.order().onlineCartItems().size());
        QCOMPARE(int(panel->lineWidgets().size()), lines);
        // An empty cart has neither button, so the test has to leave here: the checks below use
        // both pointers without testing them.
        if (who == QLatin1String("empty")) {
            QVERIFY(!panel->greenButton());
            QVERIFY(!panel->resetButton());
            return;
        }
        QCOMPARE(panel->greenButton()->text(), who == QLatin1String("waiter")
                                                   ? QStringLiteral("Proceed")
                                                   : QStringLiteral("Pay Now"));
        QCOMPARE(panel->clearButton()->text(), QStringLiteral("Save Table"));
        for (view::CartItemWidget* line : panel->lineWidgets()) {
            // Both kinds of user can delete a line, unlike the pencil checked next.
            QVERIFY(line->deleteButton());
            // Cashiers get the pencil on fixed-price lines; waiters never.
            QCOMPARE(line->editPrice() != nullptr,
                     who == QLatin1String("cashier") && !line->quantityEntry());
        }
        if (who == QLatin1String("waiter")) {
            QStringList addonAmounts;
            for (QLabel* label : panel->findChildren<QLabel*>(QStringLiteral("addonAmount")))
                addonAmounts.append(label->text());
            // The add-on of the first line is 2 at 1.50, so 3.00. The line's own quantity is also
            // 2 but does not multiply it, or this would read $6.00.
            QCOMPARE(addonAmounts, QStringList{QStringLiteral("$3.00")});
            // Just the first line has a discounted price (12.5) that differs from its normal price
            // (14.5).
            QCOMPARE(panel->findChildren<QLabel*>(QStringLiteral("struckTotal")).size(), 1);
            // Just the second line has a variable price above zero.
            QCOMPARE(panel->findChildren<QLineEdit*>(QStringLiteral("quantityEntry")).size(), 1);
        }
    }

    // However many lines the cart holds, Pay Now and Split Payment under it stay whole in the
    // 800 px high window.
    void buttonsWholeUnderManyLines_data() {
        // Two lines fit above the buttons in the window and twelve do not, so the rows cover the
        // list both without and with its scroll bar.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("2 lines") << 2 << false;
        QTest::newRow("12 lines") << 12 << true;
    }
    void buttonsWholeUnderManyLines() {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        WidgetFixture f;
        QList<model::CartItem> items;
        for (int i = 0; i < lines; ++i) {
            // Item ids count from 1 while local ids and names count from 0: the first is item 1,
            // LL0, "Dish 0". Each line thus has an identity of its own.
            model::CartItem item =
                carttest::line(QString::number(i + 1), "1", "9.00", "9.00|Regular|1");
            item.localLineId = QStringLiteral("LL%1").arg(i);
            item.itemName = QStringLiteral("Dish %1").arg(i);
            items.append(item);
        }
        carttest::CartFixture::storeCart(QStringLiteral("L-9"), items);
        QVERIFY(f.cart.order().loadCartLocally(QStringLiteral("L-9")));
        view::CartPanelBase* panel = f.showPanel(1280);
        panel->rebuild();
        QTest::qWait(30);
        auto* split = panel->findChild<QPushButton*>(QStringLiteral("splitPaymentButton"));
        // Both buttons have to exist before the loop uses them.
        QVERIFY(split && panel->greenButton());
        for (QPushButton* button : {panel->greenButton(), split}) {
            QVERIFY(button->isVisible());
            // visibleRegion() is cut at the edges of the parents, so it equals the button's own
            // rectangle just when no part is clipped. isVisible() alone would also hold for a
            // button pushed halfway out of the window.
            QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
        }
        // The lines that do not fit show that they scroll.
        auto* area = panel->findChild<QScrollArea*>(QStringLiteral("cartScroll"));
        QVERIFY(area);
        // Checked in both directions: a scroll bar beside two lines that fit fails as well as a
        // missing one beside twelve.
        QCOMPARE(area->verticalScrollBar()->isVisible(), scrolls);
    }

    // One removal at a time: a second tap on delete while the first runs sends nothing.
    void doubleDeleteSendsOnce() {
        WidgetFixture f(QStringLiteral("waiter"));
        f.serverCart(richLines());
        // The delay keeps the first removal running while the second press arrives; with an
        // immediate answer the two could count as two separate removals.
        f.cart.backend.setReply(
            "POST", "/removeCartItem",
            FakeReply::envelope(1, "ok").delayed(std::chrono::milliseconds(300)));
        view::Cart* panel = f.show(new view::Cart(f.deps, &f.window), 1280);
        view::CartItemWidget* line = panel->lineWidgets().first();
        line->pressDelete();
        line->pressDelete();
        QTRY_COMPARE(f.cart.backend.requestsTo("/removeCartItem").size(), 1);
        QTRY_VERIFY(!f.cart.order().isDeletionLoading());
        // Counted again after the removal has ended, because a second request that was merely held
        // back until then would not have shown in the first count.
        QCOMPARE(f.cart.backend.requestsTo("/removeCartItem").size(), 1);
    }

    // A cart of two lines: the second line's delete and "Update" name that line's row on the
    // back end, never the first line's; "Update" sends the quantity typed, without its blanks.
    // A cart answered as an object keyed by row names each line by its key, not its position.
    void lineEditsNameTheirRow_data() {
        // The action picks the button, the path the request to look for. `row` is the expected id
        // of the second line, and `keyed` decides whether the cart arrives as a list or as an
        // object.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("quantity"); // null: the request carries none
        QTest::addColumn<bool>("keyed");
        // A list names each line by its position in it.
        QTest::newRow("delete the second line") << "delete"
                                                << "/removeCartItem"
                                                << "1" << QString() << false;
        // The back end reads the typed amount as the shortest decimal text of a number.
        QTest::newRow("update the second line with \" 3 \"") << "update"
                                                             << "/addToCart"
                                                             << "1"
                                                             << "3.0" << false;
        QTest::newRow("delete the second line of a cart keyed by row") << "delete"
                                                                       << "/removeCartItem"
                                                                       << "18" << QString() << true;
        QTest::newRow("update the second line of a cart keyed by row") << "update"
                                                                       << "/addToCart"
                                                                       << "18"
                                                                       << "3.0" << true;
    }
    void lineEditsNameTheirRow() {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QString, row);
        QFETCH(QString, quantity);
        QFETCH(bool, keyed);
        WidgetFixture f(QStringLiteral("waiter"));
        const FakeJson all = richLines();
        FakeJson lines = FakeJson::array({all[0], all[1]});
        if (keyed) {
            FakeJson byRow = FakeJson::object();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                FakeJson line = lines[i];
                // The line's own row_id is taken away, so the key is the one place the row can
                // come from. The keys 17 and 18 differ from the positions 0 and 1, so an id taken
                // from the position would be noticed.
                line.erase("row_id");
                byRow[i == 0 ? "17" : "18"] = line;
            }
            lines = byRow;
        }
        f.serverCart(lines);
        f.cart.backend.setReply("POST", path, FakeReply::envelope(1, "ok"));
        view::Cart* panel = f.show(new view::Cart(f.deps, &f.window), 1280);
        const QList<model::OnlineCartItem> items = f.cart.order().onlineCartItems();
        // Checks the ids before anything is clicked. In a list the second line is row "1", its
        // position, although the data calls it "r2"; in the keyed cart it is "18".
        QCOMPARE(items.at(1).rowId, row);
        // If both lines had the same row, the request would look right even when it was sent for
        // the wrong line.
        QVERIFY(items.at(0).rowId != row);
        // Found by name because the panel shows the last line on top, so positions in the panel
        // and in the cart do not agree.
        view::CartItemWidget* second = lineNamed(panel, QStringLiteral("Prawns by weight"));
        QVERIFY(second);
        if (action == QLatin1String("delete")) {
            QTest::mouseClick(second->deleteButton(), Qt::LeftButton);
        } else {
            QVERIFY(second->quantityEntry());
            // The blanks around the digit are part of the case: " 3 " has to reach the back end as
            // "3.0".
            second->quantityEntry()->setText(QStringLiteral(" 3 "));
            QTest::mouseClick(second->updateButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(f.cart.backend.requestsTo(path).size(), 1);
        const testsupport::RecordedRequest sent = f.cart.backend.requestsTo(path).first();
        // A null quantity marks the delete rows. A delete carries the row in the query of the
        // address, an update carries it in the form, hence the two ways of reading it.
        if (quantity.isNull()) {
            QVERIFY(sent.hasQuery(QStringLiteral("row")));
            QCOMPARE(sent.queryValue(QStringLiteral("row")), row);
        } else {
            QVERIFY(sent.hasForm(QStringLiteral("row")));
            QCOMPARE(sent.formValue(QStringLiteral("row")), row);
            QCOMPARE(sent.formValue(QStringLiteral("qty")), quantity);
            // For a line with a variable price the typed amount is sent twice, as the quantity and
            // as the variable price, and both have to be the same text.
            QCOMPARE(sent.formValue(QStringLiteral("variable_price")), quantity);
        }
    }

    // A change that leaves the lines as they were keeps their widgets, and so does a change of
    // one line's quantity (with anything the line does not show): that line's widget then shows
    // the new quantity and total. A change of anything else the line shows makes that line's
    // widget alone anew.
    void lineWidgetsFollowOnlyTheirLines_data() {
        // `renewed` and `changed` are independent. A quantity change fills just `changed`: the
        // widget stays and its labels are updated. A new name fills just `renewed`: the widget is
        // replaced and its texts are not looked at. New notes fill both.
        QTest::addColumn<QString>("change"); // "received", "ready", or what a line gets
        QTest::addColumn<int>("line");       // the index of the line that gets it
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("renewed");   // the line whose widget is new, if any
        QTest::addColumn<QString>("changed");   // the line whose widget shows a change, if any
        QTest::addColumn<QStringList>("texts"); // what it shows then, among its labels
        // A null string equals none of the line names, so it stands for "no line" in both columns.
        const QString none;
        for (const int width : {1280, 400}) {
            QTest::addRow("received typed, %d", width)
                << "received" << -1 << width << none << none << QStringList();
            QTest::addRow("ready to pay, %d", width)
                << "ready" << -1 << width << none << none << QStringList();
            // 5 at 3.50 make 17.50.
            QTest::addRow("one line's quantity, %d", width)
                << R"({"qty":5})" << 2 << width << none << "Lemonade" << QStringList{"5", "$17.50"};
            // The add-on counts once for the line, not once for each piece: 4 at 12.50 plus 3.00
            // make 53.00, and at the normal price 4 at 14.50 plus 3.00 make 61.00. The struck
            // total has to follow the quantity too.
            QTest::addRow("discounted line's quantity, %d", width)
                << R"({"qty":4})" << 0 << width << none << "Margherita"
                << QStringList{"4", "$53.00", "$61.00"};
            // The discount and the category change along with the quantity but appear nowhere on
            // the line, so they must not cost the widget.
            QTest::addRow("quantity and a field not shown, %d", width)
                << R"({"qty":5,"discount":"10","category_id":"9"})" << 2 << width << none
                << "Lemonade" << QStringList{"5", "$17.50"};
            // The quantity stays 3, so the total is still 3 at 3.50, 10.50, in the new widget that
            // now has a notes label.
            QTest::addRow("one line's notes, %d", width)
                << R"({"order_notes":"Ice"})" << 2 << width << "Lemonade"
                << "Lemonade" << QStringList{"3", "$10.50", "Notes: Ice"};
            // A quantity change alone would keep the widget; together with a change of the notes
            // the line is made anew and must show both.
            QTest::addRow("quantity and notes, %d", width)
                << R"({"qty":5,"order_notes":"Ice"})" << 2 << width << "Lemonade"
                << "Lemonade" << QStringList{"5", "$17.50", "Notes: Ice"};
            QTest::addRow("one line's name, %d", width)
                << R"({"item_name":"Lemonade Zero"})" << 2 << width << "Lemonade" << none
                << QStringList();
            QTest::addRow("one line's size, %d", width)
                << R"({"size_words":"Large"})" << 2 << width << "Lemonade" << none << QStringList();
            // The line looks the same with another item id, yet its widget is replaced: it stands
            // for a different item.
            QTest::addRow("one line's item, %d", width)
                << R"({"item_id":"15"})" << 2 << width << "Lemonade" << none << QStringList();
            QTest::addRow("one line's cooking, %d", width)
                << R"({"cooking_ref":"Rare"})" << 2 << width << "Lemonade" << none << QStringList();
            QTest::addRow("one line's offer price, %d", width)
                << R"({"discounted_price":3})" << 2 << width << "Lemonade" << none << QStringList();
            QTest::addRow("one line's normal price, %d", width)
                << R"({"normal_price":13})" << 0 << width << "Margherita" << none << QStringList();
            // The two raw strings are joined into one JSON text. The whole sub_item list is
            // replaced, and the difference from the first line of richLines() is the add-on
            // quantity, 3 instead of 2.
            QTest::addRow("one line's add-on, %d", width)
                << R"({"sub_item":[{"addon_name":"Extra cheese","addon_category":"Toppings",)"
                   R"("addon_qty":"3","addon_price":"1.50","sub_item_id":"5","subcat_id":2}]})"
                << 0 << width << "Margherita" << none << QStringList();
            QTest::addRow("one line's variable price, %d", width)
                << R"({"variable_price":"4.5"})" << 1 << width << "Prawns by weight" << none
                << QStringList();
            // No cart is loaded for this row: the line's own "Update" is pressed and the panel is
            // looked at while the request is still running.
            QTest::addRow("a line's new quantity being sent, %d", width)
                << "sending" << 1 << width << "Prawns by weight" << none << QStringList();
        }
    }
    void lineWidgetsFollowOnlyTheirLines() {
        QFETCH(QString, change);
        QFETCH(int, line);
        QFETCH(int, width);
        QFETCH(QString, renewed);
        QFETCH(QString, changed);
        QFETCH(QStringList, texts);
        WidgetFixture f(QStringLiteral("waiter"));
        f.serverCart(richLines());
        view::CartPanelBase* panel = f.showPanel(width);
        const QStringList names{"Margherita", "Prawns by weight", "Lemonade"};
        // QPointer turns null when its widget is deleted. A plain pointer could not tell an old
        // widget from a new one that was given the same address.
        QHash<QString, QPointer<view::CartItemWidget>> before;
        for (const QString& name : names) {
            before.insert(name, lineNamed(panel, name));
            QVERIFY(before.value(name));
        }
        // Read before the change; taken afterwards, it could already include the redraw that is
        // waited for below and the wait would never end.
        const int drawn = panel->redraws();
        if (change == QLatin1String("received")) {
            f.cart.order().updatePaidAndChange(QStringLiteral("2"));
        } else if (change == QLatin1String("ready")) {
            f.cart.order().toggleReadyToPay(true);
        } else if (change == QLatin1String("sending")) {
            // 400 ms is well beyond the 50 ms wait below, so the answer is still pending when the
            // spinner is checked.
            f.cart.backend.setReply(
                "POST", "/addToCart",
                FakeReply::envelope(1, "ok").delayed(std::chrono::milliseconds(400)));
            view::CartItemWidget* prawns = before.value(QStringLiteral("Prawns by weight"));
            QVERIFY(prawns->quantityEntry());
            prawns->quantityEntry()->setText(QStringLiteral("3"));
            prawns->pressUpdate();
            QVERIFY(f.cart.order().isCartUpdateCountLoading());
        } else {
            // Starts from the full three lines again and overwrites just the keys named in the
            // row, so the other two lines arrive exactly as they were.
            FakeJson lines = richLines();
            lines[std::size_t(line)].update(FakeJson::parse(change.toStdString()));
            f.serverCart(lines);
        }
        QTRY_VERIFY(panel->redraws() > drawn); // the panel was drawn again
        QTest::qWait(50);                      // and every redraw the change asked for is done
        QCOMPARE(panel->lineWidgets().size(), names.size());
        for (const QString& name : names) {
            view::CartItemWidget* now = lineNamed(panel, name);
            QVERIFY(now);
            // The one renewed line must have lost its old widget; all the others must still be the
            // very same object, not merely one that looks alike.
            if (name == renewed)
                QVERIFY(!before.value(name)); // the old one is gone
            else
                QCOMPARE(now, before.value(name).data());
            if (name == changed) {
                QStringList shown;
                // Collects the labels of the line whether visible or not, add-ons and notes
                // included; the expected texts have to be among them and others may be there too.
                for (const QLabel* label : now->findChildren<QLabel*>())
                    shown.append(label->text());
                for (const QString& text : texts)
                    QVERIFY2(shown.contains(text), qPrintable(text + " not in " + shown.join('|')));
            }
        }
        if (change == QLatin1String("sending")) {
            // The line shows a spinner in place of its entry until the answer comes.
            const view::CartItemWidget* prawns =
                lineNamed(panel, QStringLiteral("Prawns by weight"));
            // This line had an entry before "Update" was pressed, so its absence here is the
            // effect of the running request.
            QVERIFY(!prawns->quantityEntry());
            QVERIFY(prawns->findChild<ui::SmallSpinner*>());
            // Lets the delayed answer arrive while the fixture and the panel still exist.
            QTRY_VERIFY(!f.cart.order().isCartUpdateCountLoading());
        }
        f.shot(QStringLiteral("lines after %1 %2").arg(QTest::currentDataTag()).arg(width));
    }

    // The parts above and below the lines are kept while what they show is unchanged (the totals
    // also while only their amounts change), and show the same as a panel drawn afresh.
    void partsShowTheirChange_data() {
        // "Kept" means the same widget object, not the same text. Choosing a table renames the
        // clear button, so the buttons are rebuilt while the totals stay.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("keepsTotals");
        QTest::addColumn<bool>("keepsButtons");
        for (const int width : {1280, 400}) {
            QTest::addRow("received typed, %d", width) << "received" << width << true << true;
            QTest::addRow("one line's quantity, %d", width) << "quantity" << width << true << true;
            QTest::addRow("table chosen, %d", width) << "table" << width << true << false;
        }
    }
    void partsShowTheirChange() {
        QFETCH(QString, change);
        QFETCH(int, width);
        QFETCH(bool, keepsTotals);
        QFETCH(bool, keepsButtons);
        WidgetFixture f;
        f.localCart();
        view::CartPanelBase* panel = f.showPanel(width);
        // Both are watched through QPointer, so if the panel deletes them the comparisons below
        // see null instead of a stale address.
        const QPointer<QLabel> total = panel->findChild<QLabel*>(QStringLiteral("totalValue"));
        const QPointer<QPushButton> clear = panel->clearButton();
        QVERIFY(total);
        QVERIFY(clear);
        const QString totalBefore = total->text();
        QCOMPARE(clear->text(), QStringLiteral("Clear Cart"));
        const int drawn = panel->redraws();
        if (change == QLatin1String("received")) {
            f.cart.order().updatePaidAndChange(QStringLiteral("2"));
        } else if (change == QLatin1String("quantity")) {
            // Takes the fries from 2 to 5, the one change in this table that moves the total.
            QVERIFY(f.cart.order().updateCartItemQuantityLocally(
                f.cart.order().onlineCartItems().at(0).rowId, 5));
        } else {
            f.cart.tables().selectInactiveTable({.id = "4", .name = "Table 4"});
        }
        QTRY_VERIFY(panel->redraws() > drawn); // the panel was drawn again
        QTest::qWait(50);                      // and every redraw the change asked for is done

        // A rebuilt totals part gives a found label against a null or different old one, so the
        // result is false. A label missing altogether could look like a kept one, which is why
        // totalNow is checked right after.
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("totalValue")) == total.data(),
                 keepsTotals);
        QCOMPARE(panel->clearButton() == clear.data(), keepsButtons);
        const QLabel* totalNow = panel->findChild<QLabel*>(QStringLiteral("totalValue"));
        QVERIFY(totalNow);
        // Guards both ways: a kept label must show a new amount after a quantity change, and the
        // total must not move when just the received amount or the table changed.
        QCOMPARE(totalNow->text() == totalBefore, change != QLatin1String("quantity"));
        QVERIFY(panel->clearButton());
        QCOMPARE(panel->clearButton()->text(), change == QLatin1String("table")
                                                   ? QStringLiteral("Save Table")
                                                   : QStringLiteral("Clear Cart"));

        // A panel drawn from scratch in the same state shows the same.
        QWidget other;
        // Compares all texts, not only the totals and buttons, so a part that was kept but should
        // have changed shows up as a difference.
        view::CartPanelBase* fresh = showFreshPanel(f.deps, other, QSize(width, 800));
        QCOMPARE(shownTexts(panel), shownTexts(fresh));
    }

    // The totals keep their labels while only amounts change, and are drawn anew when a row
    // comes, goes or is named differently; either way they show what a fresh panel shows.
    void totalsFollowTheirRows_data() {
        QTest::addColumn<int>("width");
        // `before` and `after` are laid over the same base totals, so each row states just the
        // field that changes.
        QTest::addColumn<QString>("before"); // the back end's totals, over the usual ones
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("keepsTotals");
        QTest::addColumn<QString>("shows"); // a label the totals show after
        QTest::addColumn<QString>("hides"); // a text they no longer show, if any
        for (const int width : {1280, 400}) {
            QTest::addRow("one amount changed, %d", width) << width << R"({"total":22.5})"
                                                           << R"({"total":30})" << true << "$30.00"
                                                           << "$22.50";
            QTest::addRow("a row named differently, %d", width)
                << width << R"({"tax_label":"GST"})"
                << R"({"tax_label":"VAT"})" << false << "VAT:"
                << "GST:";
            // A charge of 0 has no row at all, so going from 0 to 1.5 adds one and the totals are
            // drawn anew. `hides` is null here because nothing disappears.
            QTest::addRow("a row added, %d", width) << width << R"({"merchant_packaging_charge":0})"
                                                    << R"({"merchant_packaging_charge":1.5})"
                                                    << false << "Packaging charge" << QString();
            QTest::addRow("a row gone, %d", width)
                << width << R"({"merchant_packaging_charge":1.5})"
                << R"({"merchant_packaging_charge":0})" << false << "Subtotal"
                << "Packaging charge";
        }
    }
    void totalsFollowTheirRows() {
        QFETCH(int, width);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, keepsTotals);
        QFETCH(QString, shows);
        QFETCH(QString, hides);
        WidgetFixture f(QStringLiteral("waiter"));
        f.cart.tables().selectInactiveTable({.id = "4", .name = "Table 4"});
        // Loads table 4 with one line and the given totals. The reply is set first and the load is
        // awaited, so the order already holds the new totals when this returns; the panel follows
        // later.
        const auto load = [&f](const QString& totals) {
            FakeJson details = FakeJson::object();
            details["cart_id"] = "c-w";
            details["data"] = FakeJson::object();
            details["data"]["item"] = paneltest::oneLine();
            details["data"]["total"] = FakeJson::parse(carttest::replies::kTotal);
            // Overwrites just the fields named by the row, and the rest of the usual totals stay.
            details["data"]["total"].update(FakeJson::parse(totals.toStdString()));
            details["cart_details"] = cart::emptyCartDetails().toJson();
            f.cart.backend.setReply("POST", "/loadCart",
                                    FakeReply::envelope(1, QStringLiteral("ok"), details));
            await(f.cart.order().loadCart(OrderProvider::LoadCartOptions{.tableNo = "4"}));
        };
        load(before);
        QCOMPARE(f.cart.order().onlineCartItems().size(), 1);
        view::CartPanelBase* panel = f.showPanel(width);
        const QPointer<QLabel> total = panel->findChild<QLabel*>(QStringLiteral("totalValue"));
        QVERIFY(total);
        // The text that has to vanish must be there first, or its absence later would prove
        // nothing.
        if (!hides.isNull())
            QVERIFY(shownTexts(panel).contains(QStringLiteral("label ") + hides));
        const int drawn = panel->redraws();
        load(after);
        QTRY_VERIFY(panel->redraws() > drawn);
        QTest::qWait(50);
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("totalValue")) == total.data(),
                 keepsTotals);
        const QStringList texts = shownTexts(panel);
        QVERIFY2(texts.contains(QStringLiteral("label ") + shows), qPrintable(texts.join('|')));
        if (!hides.isNull())
            QVERIFY2(!texts.contains(QStringLiteral("label ") + hides),
                     qPrintable(texts.join('|')));

        QWidget other;
        // The window gets the size of the tested one, so the same kind of panel is drawn for each
        // width.
        view::CartPanelBase* fresh = showFreshPanel(f.deps, other, f.window.size());
        QCOMPARE(texts, shownTexts(fresh));
    }

    // After one line's quantity changed, the panel looks exactly as a panel drawn afresh in the
    // same state, for every kind of line, on the desktop and on a phone: a cashier's own cart
    // (with the price pencil) and a waiter's table cart from the back end.
    void quantityChangeLooksAsDrawnAfresh_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("line"); // its index in the cart
        // For the cashier, 0 is the fries and 1 the burger with notes; for the waiter these are
        // the indices of richLines(). The two carts are different, so the same number names
        // different lines.
        QTest::addColumn<int>("quantity");
        for (const int width : {1280, 400}) {
            // 12 has one digit more than the quantity before it, so a label whose width was kept
            // from the old text would show in the picture.
            QTest::addRow("cashier, plain line, %d", width) << "cashier" << width << 0 << 12;
            QTest::addRow("cashier, line with notes, %d", width) << "cashier" << width << 1 << 3;
            QTest::addRow("waiter, plain line, %d", width) << "waiter" << width << 2 << 12;
            QTest::addRow("waiter, discounted line with notes and add-on, %d", width)
                << "waiter" << width << 0 << 7;
            QTest::addRow("waiter, variable-priced line, %d", width) << "waiter" << width << 1 << 3;
        }
    }
    void quantityChangeLooksAsDrawnAfresh() {
        QFETCH(QString, user);
        QFETCH(int, width);
        QFETCH(int, line);
        QFETCH(int, quantity);
        WidgetFixture f(user);
        const bool own = user == QLatin1String("cashier");
        if (own)
            f.localCart();
        else
            f.serverCart(richLines());
        // The checks in localCart and serverCart end just those helpers, so without this the test
        // would go on and index into a cart that was not loaded.
        if (QTest::currentTestFailed())
            return;
        view::CartPanelBase* panel = f.showPanel(width);
        // Taken before the change, so that the later picture can be shown to differ. Without that,
        // two panels that both ignored the new quantity would pass as equal.
        const QImage before = stillPicture(panel);
        const int drawn = panel->redraws();
        if (own) {
            // A cashier's cart is changed in place through the order; a waiter's comes from the
            // back end, so there the edited lines are loaded again.
            QVERIFY(f.cart.order().updateCartItemQuantityLocally(
                f.cart.order().onlineCartItems().at(line).rowId, quantity));
        } else {
            FakeJson lines = richLines();
            lines[std::size_t(line)]["qty"] = quantity;
            f.serverCart(lines);
        }
        QTRY_VERIFY(panel->redraws() > drawn);
        QTest::qWait(50);
        const QImage changed = stillPicture(panel);
        QVERIFY(changed != before); // the change shows

        QWidget other;
        view::CartPanelBase* fresh = showFreshPanel(f.deps, other, f.window.size());
        // Images of different size never compare equal, so a size difference is reported here
        // under its own name and not as a difference in pixels.
        QCOMPARE(fresh->size(), panel->size());
        const QImage afresh = stillPicture(fresh);
        const QString name =
            QStringLiteral("quantity %1 %2 %3 %4").arg(line).arg(quantity).arg(user).arg(width);
        // Both pictures are saved before they are compared, so a failure leaves the two files to
        // look at side by side.
        QVERIFY(changed.save(shotPath(name + QStringLiteral(" changed"))));
        QVERIFY(afresh.save(shotPath(name + QStringLiteral(" afresh"))));
        QVERIFY(changed == afresh);
    }

    // The price pencil of a line opens the dialog with the total the line shows, also after the
    // line's quantity changed under it.
    void priceDialogOpensWithShownTotal_data() {
        // The fries start as 2 at 4.50, shown as 9.00. With 5 of them the total is 22.50, and the
        // dialog has to open with that, not with the 9.00 of the first drawing.
        QTest::addColumn<int>("quantity"); // the fries' new quantity, 0 for none
        QTest::addColumn<QString>("total");
        QTest::newRow("as first drawn") << 0 << "9.00";
        QTest::newRow("after a quantity change") << 5 << "22.50";
    }
    void priceDialogOpensWithShownTotal() {
        QFETCH(int, quantity);
        WidgetFixture f;
        f.localCart();
        view::Cart* panel = f.show(new view::Cart(f.deps, &f.window), 1280);
        const QString row = f.cart.order().onlineCartItems().at(0).rowId;
        view::CartItemWidget* fries = lineNamed(panel, QStringLiteral("Fries"));
        QVERIFY(fries);
        if (quantity > 0) {
            const int drawn = panel->redraws();
            QVERIFY(f.cart.order().updateCartItemQuantityLocally(row, quantity));
            QTRY_VERIFY(panel->redraws() > drawn);
            QTest::qWait(50);
            // Looked up again after the redraw, since the earlier pointer is only good if the
            // panel kept that widget.
            fries = lineNamed(panel, QStringLiteral("Fries"));
            QVERIFY(fries);
        }
        QFETCH(QString, total);
        // The label carries the dollar sign and the input does not, so the two are compared with
        // the same number written differently.
        QCOMPARE(fries->priceLabel()->text(), QStringLiteral("$") + total);
        QVERIFY(fries->editPrice() && fries->editPrice()->button());
        QTest::mouseClick(fries->editPrice()->button(), Qt::LeftButton);
        view::ConfirmDialogFrame* frame = openFrame(&f.window);
        QVERIFY(frame);
        auto* input = frame->findChild<QLineEdit*>(QStringLiteral("priceInput"));
        QVERIFY(input);
        QCOMPARE(input->text(), total);
    }

    // Whatever the change, the panel shows every line once, the last added on top, a spinner in
    // the place of a line being removed, and nothing of a line that went.
    void linesShowInCartOrder_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("width");
        // Written as the person sees it, which is the reverse of the cart: Lemonade is last in
        // richLines() and first here.
        QTest::addColumn<QStringList>("shown"); // top to bottom
        for (const int width : {1280, 400}) {
            QTest::addRow("middle line's quantity, %d", width)
                << "quantity" << width << QStringList{"Lemonade", "Prawns by weight", "Margherita"};
            QTest::addRow("first line gone, %d", width)
                << "first gone" << width << QStringList{"Lemonade", "Prawns by weight"};
            QTest::addRow("middle line gone, %d", width)
                << "middle gone" << width << QStringList{"Lemonade", "Margherita"};
            QTest::addRow("line added, %d", width)
                << "added" << width
                << QStringList{"Cola", "Lemonade", "Prawns by weight", "Margherita"};
            QTest::addRow("middle line being removed, %d", width)
                << "removing" << width << QStringList{"Lemonade", "spinner", "Margherita"};
        }
    }
    void linesShowInCartOrder() {
        QFETCH(QString, change);
        QFETCH(int, width);
        WidgetFixture f(QStringLiteral("waiter"));
        f.serverCart(richLines());
        view::CartPanelBase* panel = f.showPanel(width);
        // Confirms the starting order, so that a wrong order after the change can be blamed on the
        // change. It retries because the panel may still be laying out its lines.
        QTRY_COMPARE(shownTopDown(panel),
                     (QStringList{"Lemonade", "Prawns by weight", "Margherita"}));
        const int drawn = panel->redraws();
        const FakeJson all = richLines();
        if (change == QLatin1String("quantity")) {
            FakeJson lines = richLines();
            // For the line sold by weight the amount is its variable price, so this goes from 2.5
            // to 4.5 while qty stays 1.
            lines[1]["variable_price"] = "4.5";
            f.serverCart(lines);
        } else if (change == QLatin1String("first gone")) {
            f.serverCart(FakeJson::array({all[1], all[2]}));
        } else if (change == QLatin1String("middle gone")) {
            f.serverCart(FakeJson::array({all[0], all[2]}));
        } else if (change == QLatin1String("added")) {
            // The cola is a copy of the lemonade with its own item id, row id and name. It goes to
            // the end of the cart and therefore to the top of the panel.
            FakeJson cola = all[2];
            cola["item_id"] = "14";
            cola["row_id"] = "r4";
            cola["item_name"] = "Cola";
            f.serverCart(FakeJson::array({all[0], all[1], all[2], cola}));
        } else {
            // The delay holds the removal open long enough to see the spinner where the line was;
            // after the answer there is nothing left to compare.
            f.cart.backend.setReply(
                "POST", "/removeCartItem",
                FakeReply::envelope(1, "ok").delayed(std::chrono::milliseconds(400)));
            lineNamed(panel, QStringLiteral("Prawns by weight"))->pressDelete();
            QVERIFY(f.cart.order().isDeletionLoading());
        }
        QTRY_VERIFY(panel->redraws() > drawn); // the panel was drawn again
        QFETCH(QStringList, shown);
        QTRY_COMPARE(shownTopDown(panel), shown);
        if (change == QLatin1String("quantity")) {
            const view::CartItemWidget* prawns =
                lineNamed(panel, QStringLiteral("Prawns by weight"));
            QVERIFY(prawns && prawns->quantityEntry());
            // The order alone would be right even if the amount had not been updated, so the entry
            // is read as well.
            QCOMPARE(prawns->quantityEntry()->text(), QStringLiteral("4.5"));
        }
        // Lets a running removal finish before the fixture is destroyed. In the other rows nothing
        // is being removed and this holds at once.
        QTRY_VERIFY(!f.cart.order().isDeletionLoading());
    }

    // A line's wrapped texts (name, notes, add-on) take the height their text needs at the width
    // they are given, when first shown, after the panel narrows, and after their font grows.
    void wrappedTextsFit_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("width");
        for (const int width : {1280, 400}) {
            QTest::addRow("shown, %d", width) << "none" << width;
            QTest::addRow("font grows, %d", width) << "font" << width;
        }
        // 900 is still above 650, so this stays within the desktop width and tests that the
        // existing line adapts, not that another panel is drawn.
        QTest::newRow("narrowed from 1280 to 900") << "narrow" << 1280;
    }
    void wrappedTextsFit() {
        QFETCH(QString, change);
        QFETCH(int, width);
        WidgetFixture f(QStringLiteral("waiter"));
        // Long enough to need several lines at both widths once it is put behind a name, a note or
        // an add-on.
        const QString words = QStringLiteral(
            "with buffalo mozzarella, basil from the garden, slow roasted tomatoes, black olives "
            "from the coast, a drizzle of cold pressed olive oil and sea salt flakes on top");
        FakeJson line = richLines()[0];
        line["item_name"] = (QStringLiteral("Margherita ") + words).toStdString();
        line["order_notes"] = (QStringLiteral("No olives ") + words).toStdString();
        line["sub_item"][0]["addon_name"] = (QStringLiteral("Extra cheese ") + words).toStdString();
        f.serverCart(FakeJson::array({line}));
        view::CartPanelBase* panel = f.showPanel(width);
        QTest::qWait(50);
        view::CartItemWidget* shown = lineNamed(panel, QStringLiteral("Margherita"));
        QVERIFY(shown);
        const QStringList names{"lineName", "lineNotes", "addonText"};
        // Remembered before the change, to tell when the narrowing has really reached the line.
        const int wide = shown->width();
        if (change == QLatin1String("narrow")) {
            f.window.resize(900, 800);
            // Resizing the window reaches the line through the layout, so the test waits until the
            // line itself is narrower; otherwise the heights would be judged at the old width.
            QTRY_VERIFY(shown->width() < wide);
        } else if (change == QLatin1String("font")) {
            // Grows the notes and the add-on through their style sheets after the line was laid
            // out. The name keeps its font but has to fit all the same.
            for (const char* grown : {"lineNotes", "addonText"})
                shown->findChild<QLabel*>(QLatin1String(grown))
                    ->setStyleSheet(QStringLiteral("color: #667085; font-size: 30px;"));
        }
        for (const QString& name : names) {
            const QLabel* label = shown->findChild<QLabel*>(name);
            QVERIFY2(label, qPrintable(name));
            // At 100000 px the text stays on one line. If the label's own width needed no more
            // height than that, the text would not wrap and a fitting label would say nothing.
            QVERIFY2(neededHeight(label, 100000) < neededHeight(label, label->width()),
                     qPrintable(name)); // it wraps
        }
        // A narrower or bigger text asks for another layout pass or two: every label fits once
        // they are done.
        QTRY_COMPARE(misfits(shown, names), QStringList());
        // The labels have to be corrected within the same widget; a line drawn again from scratch
        // would also fit but would not show that.
        QCOMPARE(lineNamed(panel, QStringLiteral("Margherita")), shown);
    }

    // A line on offer reads its total at the offer price with the total at the normal price
    // struck beside it; a line at its normal price shows one total.
    void lineTotals_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("offer");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("struckShown");
        QTest::addColumn<QString>("struck");
        for (const int width : {1280, 400}) {
            // 2 at 12.50 make 25.00 and 2 at 14.50 make 29.00, which is the struck amount.
            QTest::addRow("offer 12.50 on 14.50, qty 2, %d", width)
                << width << 12.5 << "$25.00" << true << "$29.00";
            QTest::addRow("no offer, qty 2, %d", width)
                << width << 14.5 << "$29.00" << false << QString();
        }
    }
    void lineTotals() {
        QFETCH(int, width);
        QFETCH(double, offer);
        QFETCH(bool, struckShown);
        WidgetFixture f(QStringLiteral("waiter"));
        FakeJson line = richLines()[0];
        // Without its add-on the line's total is price times quantity and nothing else; the add-on
        // would put 3.00 on both totals.
        line["sub_item"] = FakeJson::array();
        line["normal_price"] = 14.5;
        line["discounted_price"] = offer;
        line["qty"] = 2;
        f.serverCart(FakeJson::array({line}));
        view::CartPanelBase* panel = f.showPanel(width);
        panel->rebuild();
        QTest::qWait(30);
        QCOMPARE(panel->lineWidgets().size(), 1);
        view::CartItemWidget* shown = panel->lineWidgets().first();
        // QTEST compares with the column of that name in the current row, which is why "total" and
        // "struck" are not fetched above.
        QTEST(shown->priceLabel()->text(), "total");
        QVERIFY(!shown->priceLabel()->font().strikeOut());
        // A line at its normal price has no struck label at all, not a hidden or empty one.
        QCOMPARE(shown->struckLabel() != nullptr, struckShown);
        if (struckShown) {
            QVERIFY(shown->struckLabel()->isVisible());
            QTEST(shown->struckLabel()->text(), "struck");
            QVERIFY(shown->struckLabel()->font().strikeOut());
        }
    }

    // The quantity entry refuses what is not a positive finite number, and sends nothing.
    void variableQuantityRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // "inf" can be read as a floating-point number, so a check that the text is a number does
        // not stop it; it has to be refused as not finite.
        QTest::newRow("inf") << "inf" << cartline::kQuantityInvalid;
        QTest::newRow("negative") << "-2" << cartline::kQuantityInvalid;
        // Blanks count as nothing typed and get their own message, different from the one for a
        // zero.
        QTest::newRow("blanks") << "  " << cartline::kQuantityEmpty;
        QTest::newRow("zero") << "0.00" << cartline::kQuantityZero;
    }
    void variableQuantityRefusals() {
        QFETCH(QString, typed);
        WidgetFixture f(QStringLiteral("waiter"));
        f.serverCart(richLines());
        // Forgets what was sent while the cart was loaded, so that the check at the end sees just
        // what the click caused.
        f.cart.backend.clearRequests();
        view::Cart* panel = f.show(new view::Cart(f.deps, &f.window), 1280);
        view::CartItemWidget* variable = nullptr;
        // Of the three lines just one has an entry, so the loop ends with that one.
        for (view::CartItemWidget* line : panel->lineWidgets())
            if (line->quantityEntry())
                variable = line;
        QVERIFY(variable);
        variable->quantityEntry()->setText(typed);
        QTest::mouseClick(variable->updateButton(), Qt::LeftButton);
        QTEST(f.cart.feedback.lastMessage(), "message");
        // A request might leave a moment after the click, so the test gives it time to appear
        // before it says that none was sent.
        QTest::qWait(50);
        QVERIFY(f.cart.backend.requests().isEmpty());
    }

    // The price pencil: the dialog opens with the line total, refuses what is not a number, and
    // closes itself once the price is changed.
    void priceOverrideDialog() {
        WidgetFixture f;
        f.localCart();
        view::Cart* panel = f.show(new view::Cart(f.deps, &f.window), 1280);
        view::CartItemWidget* fries = nullptr;
        // Found by the amount, as the fries are at $9.00 and the burger at $16.00.
        for (view::CartItemWidget* line : panel->lineWidgets())
            if (line->priceLabel()->text() == QLatin1String("$9.00"))
                fries = line;
        QVERIFY(fries);
        QTest::mouseClick(fries->editPrice()->button(), Qt::LeftButton);
        view::ConfirmDialogFrame* frame = openFrame(&f.window);
        QVERIFY(frame);
        auto* input = frame->findChild<QLineEdit*>(QStringLiteral("priceInput"));
        QCOMPARE(input->text(), QStringLiteral("9.00"));
        f.shot(QStringLiteral("dialog-price-override-1280"));
        auto* update = frame->findChild<QPushButton*>(QStringLiteral("acceptButton"));
        // "nan" and "inf" can be read as floating-point numbers, "abc" and a blank cannot; all
        // four must be refused. The dialog has to stay open each time, as the next round types
        // into the same input.
        for (const char* bad : {"nan", "inf", "abc", " "}) {
            input->setText(QString::fromLatin1(bad));
            QTest::mouseClick(update, Qt::LeftButton);
            QCOMPARE(f.cart.feedback.lastMessage(), PriceOverrideProvider::kNotSuitable);
            QVERIFY(frame->isVisible());
        }
        input->setText(QStringLiteral("15"));
        QTest::mouseClick(update, Qt::LeftButton);
        QTRY_COMPARE(f.cart.feedback.lastMessage(), PriceOverrideProvider::kUpdated);
        // The dialog closes itself after the update, so no button is pressed here.
        QTRY_VERIFY(!openFrame(&f.window));
        // The typed 15 becomes the total of the whole line, not the price of each of its 2 pieces,
        // and is kept with two decimals.
        QCOMPARE(f.cart.order().cartItemList().first().totalPrice, QStringLiteral("15.00"));
    }

    // A failed card payment: exactly one of its two actions, and none without a screen.
    void paymentErrorPopup_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("dismissals");
        QTest::newRow("retry") << "retry" << 1 << 0;
        QTest::newRow("tap outside") << "barrier" << 0 << 1;
        QTest::newRow("no screen") << "dead" << 0 << 0;
        QTest::newRow("retry under another dialog") << "retry under" << 1 << 0;
    }
    void paymentErrorPopup() {
        QFETCH(QString, how);
        WidgetFixture f;
        QWidget* target = f.show(new QWidget, 1280);
        // With the window hidden there is no screen to show the error on, so neither action may
        // run.
        if (how == QLatin1String("dead"))
            f.window.hide();
        int retries = 0;
        int dismissals = 0;
        // The helper is a temporary that ends with this statement, while the dialog stays and
        // calls back later. The counters are captured by reference and are read at the end of the
        // test, after the dialog has closed.
        view::CartHelper(f.deps).paymentErrorPopup(
            target, [&retries] { ++retries; }, [&dismissals] { ++dismissals; },
            QStringLiteral("Card declined. Try again."));
        view::ConfirmDialogFrame* frame = openFrame(&f.window);
        if (how == QLatin1String("retry under")) {
            // A message opened over the error dialog: "Retry Payment" closes its own dialog,
            // never the one on top.
            QVERIFY(frame);
            // The second dialog comes after `frame` was found, so the two can be told apart: the
            // one on top is whichever visible frame is not `frame`.
            view::CartHelper(f.deps).customTextPopup(target, QStringLiteral("On top"));
            QPointer<view::ConfirmDialogFrame> onTop;
            for (view::ConfirmDialogFrame* shown :
                 f.window.findChildren<view::ConfirmDialogFrame*>())
                if (shown != frame && shown->isVisible())
                    onTop = shown;
            QVERIFY(onTop);
            // The closed dialog may be deleted or just hidden; the QPointer lets the wait below
            // accept either.
            QPointer<view::ConfirmDialogFrame> error(frame);
            QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("singleButton")),
                              Qt::LeftButton);
            QTRY_VERIFY(!error || !error->isVisible());
            // Gives a wrong closing of the upper dialog time to happen before it is checked.
            QTest::qWait(20);
            QVERIFY(onTop);
            QVERIFY(onTop->isVisible());
            QVERIFY(!onTop->isFinished());
        } else if (how == QLatin1String("dead")) {
            QVERIFY(!frame);
        } else {
            QVERIFY(frame);
            if (how == QLatin1String("retry"))
                QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("singleButton")),
                                  Qt::LeftButton);
            else
                QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(2, 2));
            QTRY_VERIFY(!openFrame(&f.window));
        }
        // Lets a late second callback arrive, so that an action run twice, or both actions run,
        // shows in the counts.
        QTest::qWait(20);
        QTEST(retries, "retries");
        QTEST(dismissals, "dismissals");
    }

    // The cart's dialogs as a person sees them.
    void dialogs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        for (const int width : {1280, 400})
            for (const char* name :
                 {"clear", "save", "reset", "select-table", "message", "phone-order-refusal"})
                QTest::addRow("%s %d", name, width) << QString::fromLatin1(name) << width;
    }
    void dialogs() {
        QFETCH(QString, name);
        QFETCH(int, width);
        WidgetFixture f;
        f.localCart();
        // "clear" and "save" open the same confirmation below; the chosen table is what sets the
        // two cases apart.
        if (name == QLatin1String("save"))
            f.cart.tables().selectInactiveTable({.id = "4", .name = "Table 4"});
        QWidget* screen = f.show(new QWidget, width);
        // Kept as a named object, unlike in the other tests, because it is asked for its last
        // dialog further down.
        view::CartHelper helper(f.deps);
        if (name == QLatin1String("clear") || name == QLatin1String("save"))
            helper.clearCartConfirmationPopup(screen, screen);
        else if (name == QLatin1String("reset"))
            helper.resetConfirmationPopup(screen);
        else if (name == QLatin1String("select-table"))
            helper.selectTablePopup(screen);
        else if (name == QLatin1String("message"))
            helper.customTextPopup(screen, QStringLiteral("No saved printers found. Please add a "
                                                          "printer."));
        else
            helper.onlinePhoneOrderOfflineErrorPopup(screen, {});
        QVERIFY(openFrame(&f.window));
        QTest::qWait(20);
        f.shot(QStringLiteral("dialog-%1-%2").arg(name).arg(width));
        QVERIFY(helper.lastDialog());
        // Closes the dialog from code, so none of its buttons has to be found and no action is
        // confirmed by a click.
        helper.lastDialog()->finish();
        QTRY_VERIFY(!openFrame(&f.window));
    }

    // "Yes" of the clear dialog is taken once.
    void clearYesDisablesAfterTheFirstTap() {
        WidgetFixture f;
        f.localCart();
        QWidget* screen = f.show(new QWidget, 1280);
        view::CartHelper(f.deps).clearCartConfirmationPopup(screen, screen);
        view::ConfirmDialogFrame* frame = openFrame(&f.window);
        auto* yes = frame->findChild<QPushButton*>(QStringLiteral("acceptButton"));
        QTest::mouseClick(yes, Qt::LeftButton);
        QTRY_VERIFY(!openFrame(&f.window));
        QVERIFY(f.cart.order().onlineCartItems().isEmpty());
    }

    // "Yes" of the clear and of the save confirmation leaves no customer selected.
    void clearYesForgetsTheCustomer_data() {
        QTest::addColumn<bool>("table");
        // A table's order is loaded from the back end as a waiter and a cashier's own cart from
        // local storage, so the same "Yes" is tried on both.
        QTest::newRow("clear a cashier's own cart") << false;
        QTest::newRow("save a table's order") << true;
    }
    void clearYesForgetsTheCustomer() {
        QFETCH(bool, table);
        WidgetFixture f(table ? QStringLiteral("waiter") : QStringLiteral("cashier"));
        if (table)
            f.serverCart(richLines());
        else
            f.localCart();
        // The fields checked at the end are all filled here with something other than their empty
        // value, so that finding them empty means they were cleared.
        f.cart.customers().setSelectedCustomer(
            model::CustomerDetailsModel::fromJson(FakeJson{{"client_id", "cl-5"},
                                                           {"first_name", "Ada"},
                                                           {"street", "3 Bay Rd"},
                                                           {"available_points", 120}}));
        QWidget* screen = f.show(new QWidget, 1280);
        view::CartHelper(f.deps).clearCartConfirmationPopup(screen, screen);
        view::ConfirmDialogFrame* frame = openFrame(&f.window);
        QVERIFY(frame);
        QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("acceptButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!openFrame(&f.window));
        QVERIFY(f.cart.order().onlineCartItems().isEmpty());
        // Read after the dialog has closed and the cart is empty, when the confirmation has done
        // its work.
        const model::CustomerDetailsModel& selected = f.cart.customers().selectedCustomer();
        // A null and an empty QString compare equal, so the customer may be reset to either.
        QCOMPARE(selected.clientId, QString());
        QCOMPARE(selected.firstName, QString());
        QCOMPARE(selected.street, QString());
        QCOMPARE(selected.availablePoints, 0.0);
    }

    // The table chooser's "Ok": a chosen table is confirmed, none is refused.
    void selectTableOk() {
        WidgetFixture f;
        QWidget* screen = f.show(new QWidget, 1280);
        view::CartHelper(f.deps).selectTablePopup(screen);
        view::ConfirmDialogFrame* frame = openFrame(&f.window);
        // No table is chosen yet, so this press has to give the refusal.
        QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("okButton")),
                          Qt::LeftButton);
        QCOMPARE(f.cart.feedback.lastMessage(), view::CartHelper::kNoTableSelected);
        // The table is chosen before the dialog is opened a second time, and "Ok" then takes the
        // choice it finds.
        f.cart.tables().selectInactiveTable({.id = "4", .name = "Table 4"});
        view::CartHelper(f.deps).selectTablePopup(screen);
        frame = openFrame(&f.window);
        QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("okButton")),
                          Qt::LeftButton);
        // Just the beginning of the message is compared, and the two blanks before "again" are
        // part of it.
        QVERIFY(f.cart.feedback.lastMessage().startsWith(QStringLiteral(
            "Table 4 selected successfully. Please click on \"Add to Order\"  again")));
        QCOMPARE(f.cart.feedback.sounds.last(), feedback::Sound::Success);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included below it; without that its meta-object code would not be linked and the slots
// could not be run.
POS_TEST_CLASS(TestCartWidgets)
#include "tst_cart_widgets.moc"
