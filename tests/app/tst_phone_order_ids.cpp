// A phone cart's order id as the root's till uses it: made and stored only when an upload is
// about to leave on a live connection, kept through every answer that does not settle the order,
// and a cart whose id went out unsettled is never changed before Sync settles it.
#include "phone_till.h"
#include "test_registry.h"

#include "ui/loading_layer.h"
#include "view/cart/cart.h"
#include "view/cart/cart_item_widget.h"
#include "view/checkout/add_customer_dialog.h"
#include "view/home/bottom_nav_bar_mobile.h"

#include <SQLiteCpp/Database.h>

#include <QLineEdit>

#include <QTest>
#include <QTimer>

using phonetest::Answer;
using phonetest::PhoneTill;
using Lines = QList<std::pair<QString, int>>;

Q_DECLARE_METATYPE(phonetest::Answer)
Q_DECLARE_METATYPE(PhoneOrderListType)

namespace {

QList<testsupport::RecordedRequest> uploads(const PhoneTill& t) {
    return t.backend.requestsTo(QStringLiteral("/sync_offline_request_phoneorder"));
}

QString sentId(const testsupport::RecordedRequest& request) {
    const auto order = request.jsonBody()["orders"][0];
    return order.contains("local_order_id")
               ? QString::fromStdString(order["local_order_id"].get<std::string>())
               : QString();
}

// A tap where a person's finger lands on the window: whatever lies on top there takes it.
void tapOnWindow(QWidget* window, QWidget* target) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      target->mapTo(window, target->rect().center()));
}

// Whether a loading layer still lies over the window: the screen is not the cashier's.
bool screenStillHeld(QWidget* window) {
    for (const ui::LoadingLayer* layer : window->findChildren<ui::LoadingLayer*>())
        if (layer->isVisible())
            return true;
    return false;
}

// A visible button with this text on the window, or none.
QPushButton* shownButton(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

const QList<Answer> kUnsettled{Answer::Dropped,         Answer::TimedOut,   Answer::HttpError,
                               Answer::HttpClientError, Answer::Unreadable, Answer::Refused,
                               Answer::RefusedNoMsg};

// Rows of each answer given, once as it is and once with the till restarted after it.
void addAnswerAndRestartRows(const char* answerColumn, const QList<Answer>& answers) {
    QTest::addColumn<Answer>(answerColumn);
    QTest::addColumn<bool>("restart");
    for (Answer a : answers)
        for (bool restart : {false, true})
            QTest::addRow("%s%s", phonetest::answerName(a), restart ? ", restart" : "")
                << a << restart;
}

} // namespace

class TestPhoneOrderIds : public QObject {
    Q_OBJECT
private slots:
    // A phone cart whose send got no settling answer still prints its ticket; opened again from
    // either list, online or offline, it is not changed, nothing is sent or printed over it, the
    // cashier is never told a change was saved, and Sync then sends what went out under the id that
    // went out.
    void sentUnansweredCartIsNotChanged_data() {
        QTest::addColumn<Answer>("first");
        QTest::addColumn<bool>("fromSavedCarts");
        QTest::addColumn<bool>("offlineMode");
        for (Answer a : kUnsettled)
            for (bool saved : {false, true})
                for (bool offline : {false, true})
                    QTest::addRow("%s, %s, %s", phonetest::answerName(a),
                                  saved ? "saved carts" : "offline list",
                                  offline ? "offline mode" : "online")
                        << a << saved << offline;
    }
    void sentUnansweredCartIsNotChanged() {
        QFETCH(Answer, first);
        QFETCH(bool, fromSavedCarts);
        QFETCH(bool, offlineMode);
        PhoneTill t;
        t.newPhoneCart(QStringLiteral("pc-1"), {{QStringLiteral("42"), 2}},
                       QStringLiteral("0400 000 001"));
        t.answerUploads(first);
        t.proceed();
        QTRY_COMPARE(uploads(t).size(), 1);
        const QString id = sentId(uploads(t).first());
        QVERIFY(!id.isEmpty());
        QCOMPARE(t.storedOrderId(QStringLiteral("pc-1")).value_or(QString()), id);
        QVERIFY(t.order().onlineCartItems().isEmpty());
        // The kitchen gets its ticket whatever became of the upload.
        QTRY_VERIFY(!t.printer.allBytes().isEmpty());
        QTest::qWait(50);
        t.closeDialogs();
        const QByteArray printed = t.printer.allBytes();
        t.told.texts.clear();

        t.setOfflineMode(offlineMode);
        if (fromSavedCarts)
            t.resumeSaved(QStringLiteral("pc-1"));
        else
            QVERIFY(t.openFromList(PhoneOrderListType::offline, QStringLiteral("pc-1")));
        // Whatever reached the cart: the cashier doubles the dish and sends it.
        if (!t.order().onlineCartItems().isEmpty()) {
            t.order().updateCartItemQuantityLocally(t.order().onlineCartItems().first().rowId, 4);
            t.proceed();
            t.closeDialogs();
        }
        QTest::qWait(50);
        QVERIFY2(t.told.saw(cart::kPhoneOrderAwaitsSync), qPrintable(t.told.texts.join('|')));
        const Lines kept{{QStringLiteral("42"), 2}};
        QCOMPARE(PhoneTill::storedLines(QStringLiteral("pc-1")), kept);
        QCOMPARE(t.storedOrderId(QStringLiteral("pc-1")).value_or(QString()), id);
        QCOMPARE(uploads(t).size(), 1);
        QVERIFY2(!t.told.saw(OrderProvider::kPhoneOrderSaved), qPrintable(t.told.texts.join('|')));
        QVERIFY(!t.told.saw(PhoneOrderProvider::kSentToPhoneOrders));
        QCOMPARE(t.printer.allBytes(), printed);
        QVERIFY(t.order().onlineCartItems().isEmpty());

        // Sync settles it with what went out.
        t.setOfflineMode(false);
        t.answerUploads(Answer::Accepted);
        t.syncFromPage(PhoneOrderListType::offline);
        QCOMPARE(uploads(t).size(), 2);
        QCOMPARE(sentId(uploads(t).last()), id);
        QCOMPARE(PhoneTill::sentLines(uploads(t).last().jsonBody()["orders"][0]), kept);
        QVERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("pc-1")));
    }

    // No request left, so no id is kept: the connection lost during the customer save, or Sync
    // pressed without a connection. Once connected, Proceed sends the order under a new id.
    void noIdWithoutARequest_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("connection lost during the customer save") << "lost during save";
        QTest::newRow("Sync pressed without a connection") << "sync offline";
        QTest::newRow("saved in offline mode") << "offline mode";
    }
    void noIdWithoutARequest() {
        QFETCH(QString, how);
        PhoneTill t;
        t.newPhoneCart(QStringLiteral("pc-1"), {{QStringLiteral("42"), 2}});
        if (how == QLatin1String("lost during save")) {
            t.proceed();
            QVERIFY(t.root->window()->findChild<QWidget*>(QStringLiteral("customerForm")));
            t.backend.setReply(
                "POST", "/PhoneCustomerRegisters_posoffline",
                testsupport::FakeReply::envelope(1, QStringLiteral("Customer saved"),
                                                 testsupport::FakeJson{{"phone", "0400 000 001"}})
                    .delayed(std::chrono::milliseconds(250)));
            PhoneCustomerSave values{
                {}, QStringLiteral("0400 000 001"), {}, QStringLiteral("Ada"), QStringLiteral("L"),
                {}};
            QTimer::singleShot(80, &t.links, [&t] { t.links.report({}); });
            apptest::await(t.phone().onSaveCustomerInfoDialogSaveTap(values));
            PhoneTill::settle();
            QVERIFY(t.told.saw(OrderProvider::kPhoneOrderSaved));
            // Nothing went out, so nothing goes to the kitchen either.
            QTest::qWait(100);
            QVERIFY(t.printer.allBytes().isEmpty());
            QVERIFY(!screenStillHeld(t.root->window()));
        } else {
            t.setOfflineMode(true);
            t.proceed();
            t.saveCustomer(QStringLiteral("0400 000 001"));
            t.closeDialogs();
            QVERIFY(t.told.saw(OrderProvider::kPhoneOrderSaved));
            if (how == QLatin1String("sync offline")) {
                t.setOfflineMode(false);
                t.setOnline(false);
                t.answerUploads(Answer::Accepted);
                t.syncFromPage(PhoneOrderListType::offline);
            }
        }
        QVERIFY(uploads(t).isEmpty());
        QCOMPARE(t.storedOrderId(QStringLiteral("pc-1")).value_or(QString()), QString());
        QCOMPARE(LocalDatabase::getPendingPhoneOrderCarts().size(), 1);

        t.setOfflineMode(false);
        t.setOnline(true);
        t.told.texts.clear();
        QVERIFY(t.openFromList(PhoneOrderListType::offline, QStringLiteral("pc-1")));
        QTRY_COMPARE(t.order().onlineCartItems().size(), 1);
        t.answerUploads(Answer::Accepted);
        t.proceed();
        QCOMPARE(uploads(t).size(), 1);
        QVERIFY(!sentId(uploads(t).first()).isEmpty());
        QVERIFY(t.told.saw(PhoneOrderProvider::kSentToPhoneOrders));
        QVERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("pc-1")));
    }

    // A Sync that does not settle keeps each cart's id: the next Sync, after a restart too, sends
    // the same id and the back end keeps one order.
    void failedSyncKeepsItsId_data() { addAnswerAndRestartRows("answer", kUnsettled); }
    void failedSyncKeepsItsId() {
        QFETCH(Answer, answer);
        QFETCH(bool, restart);
        PhoneTill t;
        t.keptOffline(QStringLiteral("pc-1"), QStringLiteral("0400 000 001"));
        t.answerUploads(answer);
        t.syncFromPage(PhoneOrderListType::offline);
        QTRY_COMPARE(uploads(t).size(), 1);
        const QString id = sentId(uploads(t).first());
        QVERIFY(!id.isEmpty());
        QCOMPARE(t.storedOrderId(QStringLiteral("pc-1")).value_or(QString()), id);
        if (restart) {
            t.kill();
            t.start();
        }
        t.answerUploads(Answer::Accepted);
        t.syncFromPage(PhoneOrderListType::offline);
        QCOMPARE(uploads(t).size(), 2);
        QCOMPARE(sentId(uploads(t).last()), id);
        QVERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("pc-1")));
    }

    // Delivery chosen on the customer form, then the send fails: the stored pending cart is what
    // went out, so the Sync that settles it (after a restart too) sends the same order under
    // the same id.
    void syncResendsWhatWentOut_data() {
        addAnswerAndRestartRows("first",
                                {Answer::Dropped, Answer::HttpError, Answer::HttpClientError});
    }
    void syncResendsWhatWentOut() {
        QFETCH(Answer, first);
        QFETCH(bool, restart);
        PhoneTill t;
        t.newPhoneCart(QStringLiteral("pc-1"), {{QStringLiteral("42"), 2}});
        QVERIFY(t.customerFormOnProceed(true));
        QCOMPARE(t.order().orderType(), OrderType::delivery);
        t.answerUploads(first);
        t.backend.setReply(
            "POST", "/PhoneCustomerRegisters_posoffline",
            testsupport::FakeReply::envelope(1, QStringLiteral("Customer saved"),
                                             testsupport::FakeJson{{"phone", "0400 000 001"}}));
        PhoneCustomerSave values;
        values.firstName = QStringLiteral("Ada");
        values.contact = QStringLiteral("0400 000 001");
        values.address = QStringLiteral("1 Quay Street");
        apptest::await(t.phone().onSaveCustomerInfoDialogSaveTap(values));
        QTRY_COMPARE(uploads(t).size(), 1);
        QTest::qWait(50);
        t.closeDialogs();
        const testsupport::FakeJson sent = uploads(t).first().jsonBody()["orders"][0];
        if (restart) {
            t.kill();
            t.start();
        }
        t.answerUploads(Answer::Accepted);
        t.syncFromPage(PhoneOrderListType::offline);
        QCOMPARE(uploads(t).size(), 2);
        const testsupport::FakeJson again = uploads(t).last().jsonBody()["orders"][0];
        QCOMPARE(sentId(uploads(t).last()), sentId(uploads(t).first()));
        QCOMPARE(PhoneTill::sentLines(again), PhoneTill::sentLines(sent));
        for (const char* key : {"transaction_type", "phone_no", "address"})
            QVERIFY2(again[key] == sent[key],
                     qPrintable(QString::fromLatin1(key) + ": " +
                                QString::fromStdString(again[key].dump()) + " / " +
                                QString::fromStdString(sent[key].dump())));
    }

    // While a phone cart's upload is out, sent by Proceed or by the customer form's Save, the
    // cart on screen cannot be changed: a line's quantity typed and updated, a line deleted or
    // the cart cleared changes neither the cart nor the stored pending cart, so the back end and
    // the till hold the same lines whatever the answer. With two printers the chooser that
    // follows the answer is the cashier's to tap.
    void cartHeldWhileTheSendIsOut_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("throughSave");
        QTest::addColumn<int>("printers");
        const auto at = [](int width) { return width < 650 ? "phone" : "desktop"; };
        for (int width : {1280, 400})
            for (const char* edit : {"quantity", "delete", "clear"})
                for (Answer a : {Answer::HttpError, Answer::HttpClientError, Answer::Accepted})
                    QTest::addRow("%s, %s, %s", at(width), edit, phonetest::answerName(a))
                        << width << QString::fromLatin1(edit) << a << false << 1;
        QTest::addRow("desktop, quantity, HTTP 500, customer form's Save")
            << 1280 << QStringLiteral("quantity") << Answer::HttpError << true << 1;
        QTest::addRow("phone, delete, accepted, customer form's Save")
            << 400 << QStringLiteral("delete") << Answer::Accepted << true << 1;
        QTest::addRow("desktop, quantity, accepted, two printers")
            << 1280 << QStringLiteral("quantity") << Answer::Accepted << false << 2;
        QTest::addRow("phone, delete, HTTP 500, two printers")
            << 400 << QStringLiteral("delete") << Answer::HttpError << false << 2;
    }
    void cartHeldWhileTheSendIsOut() {
        QFETCH(int, width);
        QFETCH(QString, edit);
        QFETCH(Answer, answer);
        QFETCH(bool, throughSave);
        QFETCH(int, printers);
        PhoneTill t(PhoneTill::SignedIn{width});
        if (printers > 1) {
            model::PrinterDataModel bar;
            bar.deviceName = QStringLiteral("Bar");
            bar.address = testsupport::FakePrinter::host();
            bar.typePrinter = model::MyPrinterType::network;
            LocalDatabase::savePrinterForASpecificUser(QStringLiteral("31"), bar);
        }
        QWidget* window = t.root->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const Lines before{{QStringLiteral("42"), 2}, {QStringLiteral("43"), 1}};
        // The weighed dish as the menu holds it: 4.50 a unit.
        model::ItemDetailsModel weighed;
        weighed.itemId = QStringLiteral("43");
        weighed.catId = QStringLiteral("7");
        weighed.itemName = QStringLiteral("Dish 43");
        model::Price unit = model::Price::empty();
        unit.price = QStringLiteral("4.5");
        unit.size = QStringLiteral("Regular");
        unit.sizeId = 1;
        unit.variablePrice = QStringLiteral("1");
        weighed.prices = QList<model::Price>{unit};
        LocalDatabase::saveItemDetails(weighed, QStringLiteral("phone"));
        // The home's first table loads put away whatever cart is shown: the cart comes after.
        QTRY_VERIFY(!t.backend.requestsTo(QStringLiteral("/ActiveTables")).isEmpty());
        PhoneTill::settle();
        t.newPhoneCart(QStringLiteral("pc-1"), before,
                       throughSave ? QString() : QStringLiteral("0400 000 001"),
                       QStringLiteral("43"));
        const auto shownLines = [&t] {
            QStringList out;
            for (const model::OnlineCartItem& l : t.order().onlineCartItems())
                out << l.itemId + QLatin1Char('x') + QString::number(l.qty) + QLatin1Char('/') +
                           l.variablePrice.value_or(QString());
            out.sort();
            return out;
        };
        if (width < 650) {
            view::BottomNavBarMobile* bar = nullptr;
            QTRY_VERIFY((bar = window->findChild<view::BottomNavBarMobile*>()) != nullptr);
            tapOnWindow(window, bar->cartTab());
        }
        view::CartPanelBase* cart = nullptr;
        QTRY_VERIFY((cart = window->findChild<view::CartPanelBase*>()) != nullptr &&
                    cart->isVisible());
        QTRY_COMPARE(cart->lineWidgets().size(), 2);
        const QStringList shownBefore = shownLines();
        auto* proceed = cart->findChild<QPushButton*>(QStringLiteral("payNowButton"));
        QVERIFY(proceed && proceed->isVisible());
        // Out long enough for the cashier's edit; every answer here is one that comes, so the
        // till waits for it however long a slow build or a busy machine holds it back.
        t.order().setPlacementTimeout(testsupport::paced(std::chrono::seconds(20)));
        t.backend.setReply("POST", "/sync_offline_request_phoneorder",
                           phonetest::replyFor(answer).delayed(
                               testsupport::paced(std::chrono::milliseconds(600))));
        tapOnWindow(window, proceed);
        if (throughSave) {
            // No customer yet: Proceed opens the form, and its Save sends the cart.
            QPointer<view::CustomerForm> form;
            QTRY_VERIFY((form = window->findChild<view::CustomerForm*>()) != nullptr &&
                        form->isVisible());
            t.backend.setReply(
                "POST", "/PhoneCustomerRegisters_posoffline",
                testsupport::FakeReply::envelope(1, QStringLiteral("Customer saved"),
                                                 testsupport::FakeJson{{"phone", "0400 000 001"}}));
            form->firstName()->setText(QStringLiteral("Ada"));
            form->contact()->setText(QStringLiteral("0400 000 001"));
            form->saveButton()->click();
            QTRY_VERIFY(!form || !form->isVisible());
        }
        QTRY_COMPARE(uploads(t).size(), 1);

        // The cashier changes the cart while the answer is awaited: the weighed line's quantity,
        // the other line deleted, or the whole cart cleared.
        view::CartItemWidget* line = nullptr;
        for (view::CartItemWidget* shown : cart->lineWidgets())
            if ((shown->findChild<QLineEdit*>(QStringLiteral("quantityEntry")) != nullptr) ==
                (edit == QLatin1String("quantity")))
                line = shown;
        QVERIFY(line);
        if (edit == QLatin1String("clear")) {
            auto* clear = cart->findChild<QPushButton*>(QStringLiteral("clearCartButton"));
            QVERIFY(clear && clear->isVisible());
            tapOnWindow(window, clear);
            QTest::qWait(50);
            // The cart that went out is not offered for clearing; had it been, the cashier says
            // yes.
            QPushButton* yes = shownButton(window, QStringLiteral("Yes"));
            if (yes)
                tapOnWindow(window, yes);
            QVERIFY2(!yes, "asked to clear the cart that is out");
        } else if (edit == QLatin1String("quantity")) {
            auto* entry = line->findChild<QLineEdit*>(QStringLiteral("quantityEntry"));
            auto* update = line->findChild<QPushButton*>(QStringLiteral("updateQuantityButton"));
            QVERIFY(entry && update);
            tapOnWindow(window, entry);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
            tapOnWindow(window, update);
        } else {
            auto* remove = line->findChild<QPushButton*>(QStringLiteral("deleteLineButton"));
            QVERIFY(remove);
            tapOnWindow(window, remove);
        }
        QTest::qWait(50);
        PhoneTill::settle();
        // Only the answer empties the cart; until then it is what went out.
        if (!t.order().onlineCartItems().isEmpty())
            QCOMPARE(shownLines(), shownBefore);

        if (printers > 1) {
            // The chooser comes up once the answer is in, with nothing over it, and the printer
            // tapped gets the ticket.
            QPointer<QWidget> chooser;
            QTRY_VERIFY((chooser = window->findChild<QWidget*>(
                             QStringLiteral("sendToPrinterDialog"))) != nullptr &&
                        chooser->isVisible());
            QVERIFY(!screenStillHeld(window));
            QVERIFY(t.printer.allBytes().isEmpty());
            auto* first = chooser->findChild<QPushButton*>(QStringLiteral("printerButton0"));
            QVERIFY(first);
            QTRY_VERIFY(first->isEnabled());
            tapOnWindow(window, first);
            QTRY_VERIFY(!t.printer.allBytes().isEmpty());
            if (chooser) {
                auto* close = chooser->findChild<QPushButton*>(QStringLiteral("closeButton"));
                if (close && close->isVisible())
                    tapOnWindow(window, close);
            }
        }
        QTRY_VERIFY(!t.phone().isBusy());
        QTest::qWait(50);
        t.closeDialogs();
        // Once the answer is in, the screen is the cashier's again.
        QVERIFY(!screenStillHeld(window));
        QCOMPARE(uploads(t).size(), 1);
        QCOMPARE(PhoneTill::sentLines(uploads(t).first().jsonBody()["orders"][0]), before);
        if (answer == Answer::Accepted)
            QVERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("pc-1")));
        else
            QCOMPARE(PhoneTill::storedLines(QStringLiteral("pc-1")), before);
        QVERIFY(t.order().onlineCartItems().isEmpty());
    }

    // When the cart cannot be kept as a pending phone order, nothing leaves, nothing prints, the
    // cart stays in the cart and the cashier is told.
    void nothingLeavesUnlessKept_data() {
        QTest::addColumn<bool>("throughSave");
        QTest::newRow("Proceed") << false;
        QTest::newRow("customer form's Save") << true;
    }
    void nothingLeavesUnlessKept() {
        QFETCH(bool, throughSave);
        PhoneTill t;
        t.newPhoneCart(QStringLiteral("pc-1"), {{QStringLiteral("42"), 2}},
                       throughSave ? QString() : QStringLiteral("0400 000 001"));
        LocalDatabase::database().executor().sqlite().exec(
            "CREATE TRIGGER refuse BEFORE UPDATE ON cart_headers "
            "WHEN NEW.status = 'phone_order_pending' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
        t.answerUploads(Answer::Accepted);
        t.proceed();
        if (throughSave)
            t.saveCustomer(QStringLiteral("0400 000 001"));
        QTest::qWait(100);
        QVERIFY(uploads(t).isEmpty());
        QVERIFY(t.printer.allBytes().isEmpty());
        QVERIFY(t.told.saw(OrderProvider::kLocalSaveFailed));
        QVERIFY(!t.told.saw(PhoneOrderProvider::kSentToPhoneOrders));
        // The cashier can try again: the screen is not left held.
        QVERIFY(!screenStillHeld(t.root->window()));
        QCOMPARE(t.order().onlineCartItems().size(), 1);
        QCOMPARE(t.storedOrderId(QStringLiteral("pc-1")).value_or(QString()), QString());
    }

    // A server phone order opened from the Online list: without a phone number Proceed opens the
    // customer form and sends nothing; the form's Save (or Proceed with a number) prints its ticket
    // and only then lets the order go, with no upload.
    void serverOrderReleasedAfterItsTicket_data() {
        QTest::addColumn<bool>("withPhone");
        QTest::newRow("with a phone number: Proceed") << true;
        QTest::newRow("without one: the form's Save") << false;
    }
    void serverOrderReleasedAfterItsTicket() {
        QFETCH(bool, withPhone);
        PhoneTill t;
        t.backend.setReply(
            "POST", "/ActivePhoneOrders",
            testsupport::FakeReply::envelope(
                1, QStringLiteral("ok"),
                testsupport::FakeJson{
                    {"PhoneOrders", {{{"cart_id", "srv-1"}, {"CustomerName", "Ada"}}}}}));
        t.backend.setReply("POST", "/checkIfPhoneOrderLocked",
                           testsupport::FakeReply::envelope(1, QStringLiteral("ok")));
        t.backend.setReply(
            "POST", "/loadCart",
            phonetest::serverCartReply(QStringLiteral("srv-1"), {{QStringLiteral("42"), 2}},
                                       withPhone ? QStringLiteral("0400 000 001") : QString()));
        t.backend.setReply("POST", "/unlock_cart_phoneorder",
                           testsupport::FakeReply::envelope(1, QStringLiteral("ok")));
        qsizetype printedAtRelease = -1;
        QObject::connect(&t.backend, &testsupport::FakeBackend::requestReceived, &t.backend,
                         [&t, &printedAtRelease] {
                             if (t.backend.requests().last().apiPath ==
                                 QLatin1String("/unlock_cart_phoneorder"))
                                 printedAtRelease = t.printer.allBytes().size();
                         });
        QVERIFY(t.openFromList(PhoneOrderListType::online, QStringLiteral("srv-1")));
        QTRY_COMPARE(t.order().onlineCartItems().size(), 1);
        const qsizetype before = t.backend.requests().size();
        t.proceed();
        QWidget* form = t.root->window()->findChild<QWidget*>(QStringLiteral("customerForm"));
        QCOMPARE(form != nullptr, !withPhone);
        if (!withPhone) {
            QCOMPARE(t.backend.requests().size(), before);
            t.saveCustomer(QStringLiteral("0400 000 001"));
        }
        QTRY_VERIFY(printedAtRelease >= 0);
        QVERIFY(printedAtRelease > 0);
        QVERIFY(uploads(t).isEmpty());
        QVERIFY(t.told.saw(PhoneOrderProvider::kSentToPhoneOrders));
    }

    // Sync with lines in the cart is refused whichever list the page shows.
    void syncRefusedWithLinesInTheCart_data() {
        QTest::addColumn<PhoneOrderListType>("list");
        QTest::addColumn<int>("width");
        for (int width : {1280, 400}) {
            const char* at = width < 650 ? "phone" : "desktop";
            QTest::addRow("Offline list, %s", at) << PhoneOrderListType::offline << width;
            QTest::addRow("Online list, %s", at) << PhoneOrderListType::online << width;
        }
    }
    void syncRefusedWithLinesInTheCart() {
        QFETCH(PhoneOrderListType, list);
        QFETCH(int, width);
        PhoneTill t;
        t.root->window()->resize(width, 800);
        PhoneTill::settle();
        t.keptOffline(QStringLiteral("pc-1"), QStringLiteral("0400 000 001"));
        t.newPhoneCart(QStringLiteral("pc-2"), {{QStringLiteral("43"), 1}});
        t.backend.setReply(
            "POST", "/ActivePhoneOrders",
            testsupport::FakeReply::envelope(
                1, QStringLiteral("ok"),
                testsupport::FakeJson{{"PhoneOrders", testsupport::FakeJson::array()}}));
        t.answerUploads(Answer::Accepted);
        t.told.texts.clear();
        view::PhoneOrdersPage* page = t.phonePage(list);
        QCOMPARE(qobject_cast<view::PhoneOrderPageMobile*>(page) != nullptr, width < 650);
        apptest::await(page->handleSync());
        PhoneTill::settle();
        t.closePages();
        QVERIFY(t.told.saw(view::PhoneOrdersPage::kClearCartFirst));
        QVERIFY(uploads(t).isEmpty());
        QCOMPARE(LocalDatabase::getPendingPhoneOrderCarts().size(), 1);
    }
};

POS_TEST_CLASS(TestPhoneOrderIds)
#include "tst_phone_order_ids.moc"
