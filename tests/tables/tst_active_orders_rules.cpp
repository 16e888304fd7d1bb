// The table orders page's decisions: where a tile's tap goes, the bill's rows, the checkout
// button, and the waiter's connectivity guard.
#include "cart_fixture.h"
#include "kiosk_root.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/table/active_orders_rules.h"
#include "test_registry.h"
#include "view/connectivity/waiter_connectivity_handler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using cartpanel::TotalsRow;
using carttest::await;
using tables::CheckoutButtonState;
using tables::TableTap;
using view::WaiterConnectivityHandler;

// Qt Test keeps each table cell in a QVariant, so these types must be declared as metatypes before
// addColumn and QFETCH can use them. The macro has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(tables::TableTap)
Q_DECLARE_METATYPE(tables::BillInput)
Q_DECLARE_METATYPE(CheckoutButtonState)
Q_DECLARE_METATYPE(WaiterConnectivityHandler::Decision)

namespace {

// Flattens the rows to plain strings so that a failed comparison prints readable text. Only a
// Total row gets a mark, as in "TOTAL Total = $22.50"; the kinds of the other rows are not told
// apart here.
QStringList rowTexts(const QList<TotalsRow>& rows) {
    QStringList out;
    for (const TotalsRow& row : rows)
        out << (row.kind == TotalsRow::Total ? QStringLiteral("TOTAL ") : QString()) + row.label +
                   QStringLiteral(" = ") + row.value;
    return out;
}

// The base bill the rows start from: 20 plus 2.5 tax gives the total of 22.5. The discount label
// is set although no discount amount is, so the plain bill also proves that a label alone makes no
// row.
tables::BillInput bill(bool hasLines) {
    tables::BillInput in;
    in.sign = QStringLiteral("$");
    in.hasLines = hasLines;
    in.totals.subtotal = 20;
    in.totals.total = 22.5;
    in.totals.taxableTotal = 2.5;
    in.totals.taxLabel = QStringLiteral("GST");
    in.merchantDiscountLabel = QStringLiteral("Discount (10%)");
    return in;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. The table tests check pure decisions; the later ones drive real windows
// and need the event loop.
class ActiveOrdersRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The table holds all eight combinations of the three flags. An occupied table takes the
    // active route whoever taps it; a free one does so only for a cashier outside the move dialog.
    void routeTableTap_data() {
        QTest::addColumn<bool>("occupied");
        QTest::addColumn<bool>("isCashier");
        QTest::addColumn<bool>("inMoveDialog");
        QTest::addColumn<TableTap>("route");
        QTest::newRow("grid: occupied, waiter") << true << false << false << TableTap::ActiveOnTap;
        QTest::newRow("grid: occupied, cashier") << true << true << false << TableTap::ActiveOnTap;
        QTest::newRow("grid: free, cashier opens it")
            << false << true << false << TableTap::ActiveOnTap;
        // The same free table that a cashier opens takes the inactive route for a waiter, so
        // outside the dialog the role decides.
        QTest::newRow("grid: free, waiter") << false << false << false << TableTap::InactiveOnTap;
        QTest::newRow("move: occupied, waiter") << true << false << true << TableTap::ActiveOnTap;
        QTest::newRow("move: occupied, cashier") << true << true << true << TableTap::ActiveOnTap;
        QTest::newRow("move: free, waiter moves")
            << false << false << true << TableTap::InactiveOnTap;
        // Inside the move dialog the role no longer matters: a free table is a destination, so the
        // cashier's exception for opening one must not apply.
        QTest::newRow("move: free, cashier moves too")
            << false << true << true << TableTap::InactiveOnTap;
    }
    void routeTableTap() {
        QFETCH(bool, occupied);
        QFETCH(bool, isCashier);
        QFETCH(bool, inMoveDialog);
        QTEST(tables::routeTableTap(occupied, isCashier, inMoveDialog), "route");
    }

    void billRows_data() {
        QTest::addColumn<tables::BillInput>("input");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("buttons");
        QTest::newRow("plain bill")
            << bill(true)
            << QStringList{"Subtotal = $20.00", "GST: = $2.50", "TOTAL Total = $22.50"} << true;
        // Offers and charges are added but the subtotal and total stay at 20 and 22.5. The
        // expected rows repeat those figures, so the view model must show the totals it is given
        // and not work them out again.
        tables::BillInput offers = bill(true);
        offers.totals.discountedAmount = 2;
        offers.totals.voucherType = QStringLiteral("SAVE5");
        offers.totals.lessVoucher = 5;
        // The points text arrives with an HTML entity and must be shown as "&". The points amount
        // is text too, and appears as written, "1.5", where numeric amounts get two decimals.
        offers.pointsApply = QStringLiteral("100 &amp; more");
        offers.pointsAmount = QStringLiteral("1.5");
        offers.totals.deliveryCharges = 3;
        offers.totals.merchantPackagingCharge = 0.75;
        // The deductions read as on the own cart: voucher, discount, points, each bracketed with
        // its sign.
        QTest::newRow("offers: the own cart's order, points decoded")
            << offers
            << QStringList{"Less Voucher (SAVE5) = ($5.00)",
                           "Discount (10%) = ($2.00)",
                           "Points (100 & more) = ($1.5)",
                           "Subtotal = $20.00",
                           "Delivery charge = $3.00",
                           "Packaging charge = $0.75",
                           "GST: = $2.50",
                           "TOTAL Total = $22.50"}
            << true;
        // Copied from the bill with offers, so the deductions must still show. The subtotal and
        // total keep their non-zero values, which makes hasLines the only reason for their rows to
        // vanish; the charges are made absent and the tax zero to drop theirs.
        tables::BillInput empty = offers;
        empty.hasLines = false;
        empty.totals.deliveryCharges.reset();
        empty.totals.merchantPackagingCharge.reset();
        empty.totals.taxableTotal = 0;
        QTest::newRow("no lines: no subtotal, total or buttons")
            << empty
            << QStringList{"Less Voucher (SAVE5) = ($5.00)", "Discount (10%) = ($2.00)",
                           "Points (100 & more) = ($1.5)"}
            << false;
        // The back end writes a percentage voucher's kind as "10%", the till as "10.00%": the
        // same voucher reads the same on both.
        for (const char* kind : {"10%", "10.00%", "12.5 %"}) {
            tables::BillInput percent = bill(true);
            percent.totals.voucherType = QString::fromLatin1(kind);
            percent.totals.lessVoucher = 2;
            // The expected rate has two decimals whatever the input's form: "10%" and "10.00%"
            // both give "10.00%", and "12.5 %", with its space, gives "12.50%". A code such as
            // SAVE5 is left as it is.
            const QString rate = QString::fromLatin1(kind).startsWith(QLatin1String("12"))
                                     ? QStringLiteral("12.50%")
                                     : QStringLiteral("10.00%");
            // The kind is passed as an argument, not put in the format string, because its own
            // percent sign would be read as a conversion.
            QTest::addRow("percentage voucher written %s", kind)
                << percent
                << QStringList{"Less Voucher (" + rate + ") = ($2.00)", "Subtotal = $20.00",
                               "GST: = $2.50", "TOTAL Total = $22.50"}
                << true;
        }
        // "0" is text that is not empty, so testing for empty text alone would wrongly give a
        // points row. The null voucher type and the zero discount must likewise leave the plain
        // bill's rows unchanged.
        tables::BillInput zeroPoints = bill(true);
        zeroPoints.pointsApply = QStringLiteral("0");
        zeroPoints.totals.discountedAmount = 0;
        zeroPoints.totals.voucherType = QString();
        QTest::newRow("points 0, no discount, empty voucher type: no rows")
            << zeroPoints
            << QStringList{"Subtotal = $20.00", "GST: = $2.50", "TOTAL Total = $22.50"} << true;
    }
    void billRows() {
        QFETCH(tables::BillInput, input);
        const tables::ActiveTableBillViewModel model =
            tables::ActiveTableBillViewModel::build(input);
        // QTEST compares with the named column of the current row and leaves the function on a
        // mismatch, so the buttons are checked only once the rows agree.
        QTEST(rowTexts(model.rows), "rows");
        QTEST(model.showButtons, "buttons");
    }

    // The checkout button through its split question, asked per cart id.
    void checkoutButton_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("continuing");
        QTest::addColumn<QStringList>("script"); // "ask:<id>" or "answer:<id>:<0|1>", in order
        QTest::addColumn<CheckoutButtonState>("state");
        // The expected states give the action, whether the button is busy, and its label. Proceed
        // while busy stands both for a loading bill and for a split question that has no answer
        // yet.
        const CheckoutButtonState proceedBusy{CheckoutButtonState::Proceed, true, "Proceed"};
        const CheckoutButtonState proceed{CheckoutButtonState::Proceed, false, "Proceed"};
        const CheckoutButtonState split{CheckoutButtonState::ContinueSplit, false,
                                        "Continue Split"};
        const CheckoutButtonState splitBusy{CheckoutButtonState::ContinueSplit, true,
                                            "Continue Split"};
        // Both flags are set and the answer is yes, so this row fixes the precedence: loading
        // hides even a split that is already being continued.
        QTest::newRow("loading wins")
            << true << true << QStringList{"ask:c1", "answer:c1:1"} << proceedBusy;
        // The answer is no, yet the button stays on the split: a continuation under way outranks
        // the answer.
        QTest::newRow("continuing")
            << false << true << QStringList{"ask:c1", "answer:c1:0"} << splitBusy;
        QTest::newRow("pending") << false << false << QStringList{"ask:c1"} << proceedBusy;
        QTest::newRow("true") << false << false << QStringList{"ask:c1", "answer:c1:1"} << split;
        QTest::newRow("false") << false << false << QStringList{"ask:c1", "answer:c1:0"} << proceed;
        // Asking again for the same cart must not fall back to pending, or the button would turn
        // busy each time the question is repeated.
        QTest::newRow("asked again: the last answer stays")
            << false << false << QStringList{"ask:c1", "answer:c1:1", "ask:c1"} << split;
        // The answer for c1 comes after c2 became the current question. It must be dropped, or one
        // table's split would decide another table's button.
        QTest::newRow("another table while pending")
            << false << false << QStringList{"ask:c1", "ask:c2", "answer:c1:1"} << proceedBusy;
        QTest::newRow("another table after an answer")
            << false << false << QStringList{"ask:c1", "answer:c1:1", "ask:c2"} << proceedBusy;
        QTest::newRow("another table, its own answer")
            << false << false << QStringList{"ask:c1", "answer:c1:1", "ask:c2", "answer:c2:0"}
            << proceed;
    }
    void checkoutButton() {
        QFETCH(bool, loading);
        QFETCH(bool, continuing);
        QFETCH(QStringList, script);
        // A new check for each row, so no answer carries over from the row before. The script is
        // then replayed in order, since the result depends on which cart was asked last.
        tables::SplitCheck check;
        for (const QString& step : script) {
            // "answer:c1:1" splits into the verb, the cart id and the flag, so an id in a script
            // must not contain a colon. An "ask" step has two parts, which is why the third is
            // read only for an answer.
            const QStringList parts = step.split(':');
            const QString key = tables::SplitCheck::keyFor(parts.at(1));
            if (parts.first() == "ask")
                check.ask(key);
            else
                check.answer(key, parts.at(2) == "1");
        }
        QTEST(tables::checkoutButtonState(loading, continuing, check.current()), "state");
    }

    // The id is trimmed before the prefix is added, so " c-9 " and "c-9" share one answer. A
    // missing id gives the bare prefix instead of failing.
    void splitCheckKey() {
        QCOMPARE(tables::SplitCheck::keyFor(QStringLiteral(" c-9 ")),
                 QStringLiteral("split-check-c-9"));
        QCOMPARE(tables::SplitCheck::keyFor(std::nullopt), QStringLiteral("split-check-"));
    }

    // The three flags of a decision are, in order: switch offline mode off, show the dialog, close
    // the dialog. D{} means nothing to do. The role is spelled in different cases on purpose, as
    // its case must not matter.
    void decide_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("offlineMode");
        QTest::addColumn<bool>("showing");
        QTest::addColumn<WaiterConnectivityHandler::Decision>("decision");
        using D = WaiterConnectivityHandler::Decision;
        QTest::newRow("waiter loses the connection")
            << "waiter" << false << false << false << D{false, true, false};
        QTest::newRow("waiter, dialog already showing")
            << "Waiter" << false << false << true << D{false, false, false};
        QTest::newRow("waiter reconnects")
            << "waiter" << true << false << true << D{false, false, true};
        QTest::newRow("waiter connected, nothing showing")
            << "waiter" << true << false << false << D{};
        QTest::newRow("waiter in offline mode: switched off")
            << "waiter" << true << true << false << D{true, false, false};
        // Two actions can be due at once: offline mode goes off and the dialog opens in the same
        // decision.
        QTest::newRow("waiter offline mode, no connection")
            << "WAITER" << false << true << false << D{true, true, false};
        QTest::newRow("cashier without a connection") << "cashier" << false << true << false << D{};
        // The connection is still down here, so it is the change of role alone that closes the
        // dialog.
        QTest::newRow("no longer a waiter: the dialog closes")
            << "cashier" << false << false << true << D{false, false, true};
    }
    void decide() {
        QFETCH(QString, role);
        QFETCH(bool, connected);
        QFETCH(bool, offlineMode);
        QFETCH(bool, showing);
        QTEST(WaiterConnectivityHandler::decide(role, connected, offlineMode, showing), "decision");
    }

    // The guard over a real window: the dialog follows the connection, closes only itself, and
    // a stored offline mode is switched off for a waiter.
    void guardOverWindow() {
        // The settings are loaded and the connection reported up before the guard is made, so it
        // starts with nothing to show. The guard is declared after the objects it is given and is
        // therefore destroyed before them.
        carttest::CartFixture f(QStringLiteral("waiter"));
        AppSettingsProvider settings;
        await(settings.load());
        QWidget window;
        window.resize(800, 600);
        window.show();
        f.connectivity.changeConnectivityStatus(true);
        WaiterConnectivityHandler guard(&settings, &f.connectivity, &window);
        // A waiter who switches offline mode on finds it off again at once, and stored off.
        settings.setIsOfflineMode(true);
        QTRY_VERIFY(!settings.isOfflineMode());
        // A second provider loads the stored value afresh; asking the first one again would only
        // show what it holds in memory.
        AppSettingsProvider reread;
        await(reread.load());
        QVERIFY(!reread.isOfflineMode());
        QVERIFY(!guard.isDialogShowing());

        f.connectivity.changeConnectivityStatus(false);
        QTRY_VERIFY(guard.isDialogShowing());
        // A QPointer turns null when its object is deleted, which lets the checks below tell a
        // destroyed dialog from a hidden one.
        QPointer<view::WaiterConnectivityDialog> ours = guard.dialog();
        QVERIFY(ours->isVisible());
        // Escape does not close it.
        QTest::keyClick(ours, Qt::Key_Escape);
        // A close or deletion may be queued rather than immediate. Running the event loop for a
        // moment gives it the chance to happen before the test claims that it did not.
        QTest::qWait(20);
        QVERIFY(ours && ours->isVisible());
        QVERIFY(guard.isDialogShowing());
        // "Check Again" while still offline keeps the dialog and says so.
        ours->findChild<QPushButton*>("checkAgain")->click();
        QVERIFY(ours->isVisible());
        QCOMPARE(ours->snack()->text(), view::WaiterConnectivityDialog::kStillOffline);
        f.connectivity.changeConnectivityStatus(false); // no second dialog
        QTest::qWait(20);
        // Counts the dialogs under the window, hidden ones included, so a second one would be
        // found even if it were not visible.
        QCOMPARE(window.findChildren<view::WaiterConnectivityDialog*>().size(), 1);

        // A payment dialog opened above it stays when the connection returns.
        QDialog payment(&window);
        payment.setObjectName("payment");
        // open() shows the dialog and returns, whereas exec() would block the test in its own
        // event loop.
        payment.open();
        QTRY_VERIFY(payment.isVisible());
        f.connectivity.changeConnectivityStatus(true);
        QTRY_VERIFY(!guard.isDialogShowing());
        // The guard first reports the dialog gone, then the object itself must be deleted, perhaps
        // a little later, hence the second wait.
        QTRY_VERIFY(!ours);
        QVERIFY(payment.isVisible());

        // Dropped and back again: one dialog at a time, each closed by the reconnection.
        f.connectivity.changeConnectivityStatus(false);
        QTRY_VERIFY(guard.isDialogShowing());
        f.connectivity.changeConnectivityStatus(true);
        QTRY_VERIFY(!guard.isDialogShowing());
        QVERIFY(payment.isVisible());
    }

    // In the application as it starts for a waiter: the blocking dialog over the home screen,
    // at desktop and phone widths, is neither closed by Escape nor by the window's own close
    // request (the title bar's close button); it closes when the connection returns.
    void waiterDialogStaysUntilTheConnectionReturns_data() {
        // Two widths by two ways of closing give four rows. The 650 only picks the word used in a
        // row's name; the layout follows from the width passed to the root.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("attempt");
        for (const int width : {1280, 400}) {
            const char* size = width < 650 ? "phone" : "desktop";
            QTest::addRow("%s, Escape", size) << width << "escape";
            QTest::addRow("%s, the window's close request", size) << width << "close";
        }
    }
    void waiterDialogStaysUntilTheConnectionReturns() {
        QFETCH(int, width);
        QFETCH(QString, attempt);
        kiosktest::KioskRoot r(true, false, width, QString(), QStringLiteral("waiter"));
        QTRY_VERIFY(r.root->home()->currentPage());
        // The test makes no guard itself: it waits for the one the application creates at start,
        // which shows that the start-up wiring is in place.
        QTRY_VERIFY(WaiterConnectivityHandler::instance());
        WaiterConnectivityHandler* guard = WaiterConnectivityHandler::instance();
        QVERIFY(!guard->isDialogShowing());
        // The loss is reported as a change of network link, so the path from the link to the guard
        // is tested too, unlike in guardOverWindow, which sets the connectivity status directly.
        r.links.report({platform::LinkKind::none});
        QTRY_VERIFY(guard->isDialogShowing());
        QPointer<view::WaiterConnectivityDialog> ours = guard->dialog();
        QTRY_VERIFY(ours->isVisible());
        // A widget's window() is itself only when it is a top-level window. The dialog must be
        // one, as the close request below goes to its own window handle.
        QCOMPARE(ours->window(), static_cast<QWidget*>(ours));
        if (attempt == QLatin1String("escape")) {
            QTest::keyClick(ours, Qt::Key_Escape);
        } else {
            // What the platform sends when the dialog's own close button is pressed.
            QVERIFY(ours->windowHandle());
            // A close event starts out accepted, so finding it not accepted proves that the dialog
            // refused it. sendEvent delivers at once, which allows the result to be read on the
            // next line.
            QCloseEvent request;
            QApplication::sendEvent(ours->windowHandle(), &request);
            QVERIFY(!request.isAccepted());
        }
        QTest::qWait(50);
        QVERIFY(ours);
        QVERIFY(ours->isVisible());
        QVERIFY(guard->isDialogShowing());
        r.links.report({platform::LinkKind::wifi});
        QTRY_VERIFY(!guard->isDialogShowing());
        QTRY_VERIFY(!ours);
    }

    // initialize makes the one guard of the process; a second call adds nothing.
    void initializeOnce() {
        // The window is declared last and so destroyed first, taking the guard, its child, with it
        // while the settings and the connectivity that the guard was given still exist.
        carttest::CartFixture f(QStringLiteral("cashier"));
        AppSettingsProvider settings;
        QWidget window;
        WaiterConnectivityHandler* first =
            WaiterConnectivityHandler::initialize(&settings, &f.connectivity, &window);
        QCOMPARE(WaiterConnectivityHandler::initialize(&settings, &f.connectivity, &window), first);
        // The same pointer twice does not rule out a spare object, so the window's children are
        // counted as well.
        QCOMPARE(window.findChildren<WaiterConnectivityHandler*>().size(), 1);
    }
};

POS_TEST_CLASS(ActiveOrdersRulesTest)
#include "tst_active_orders_rules.moc"
