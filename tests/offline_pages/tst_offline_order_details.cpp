// The details of a stored order: what each form shows, the lines panel's sums, and printing it
// again on saved printers (FakePrinters on 127.0.0.1).
#include "pages_fixture.h"

#include "escpos_decoder.h"
#include "test_registry.h"

#include "ui/common_image.h"
#include "view/dialogs/print_on_request.h"
#include "view/dialogs/send_to_printer_dialog.h"
#include "view/drawer_pages/offline_order_details_page.h"
#include "view/drawer_pages/offline_order_lines.h"

#include <QPushButton>
#include <QTest>

using namespace pagetest;
using namespace synctest;
using escpos::EscPosDecoder;

namespace {

// The view of a stored order as the list hands it to the page.
model::OfflineOrderViewModel storedView(const QString& localId) {
    // The result is a snapshot: after the stored order changes, call this again and build a new
    // page from it. The order must have been queued under the same local id before.
    return model::OfflineOrderViewModel::fromOrder(row(localId));
}

// A payload whose figures agree with each other: 2 x 5.00, plus add-ons of 1 x 0.50 and 2 x 1.00,
// gives the subtotal of 12.50, and 15% of that is 1.875, rounded to 1.88. Entries in sub_item and
// addon_qty belong together by group key and position, so "91" has quantity 1 and "92" has
// quantity 2. The second add-on has no name part, so it counts in the sum without being drawn.
Json detailedPayload(const QString& localId) {
    Json payload = orderPayload(localId);
    payload["customer_name"] = "aroha ngata";
    payload["phone_no"] = "021 555 0101";
    payload["customer_email"] = "aroha@example.test";
    payload["payment_provider"] = "cod";
    payload["sub_total"] = "12.5";
    payload["tax"] = "15";
    payload["taxable_total"] = "1.88";
    payload["currency_sign"] = "$";
    payload["items"] =
        Json::array({Json{{"item_id", "42"},
                          {"qty", "2"},
                          {"price", "5.00|Large|3"},
                          {"item_name", "Flat white"},
                          {"sub_item", {{"9", Json::array({"91|0.50|Oat milk", "92|1.00"})}}},
                          {"addon_qty", {{"9", Json::array({"1", "2"})}}}}});
    return payload;
}

// Adds a fake printer and stores it for user 31, the same id that savedPrinters in
// PagesFixture::deps() looks up. Under another id the page would find no saved printer.
model::PrinterDataModel savePrinter(PagesFixture& f, const QString& name) {
    const model::PrinterDataModel printer = f.printing.addPrinter(name);
    LocalDatabase::savePrinterForASpecificUser(QStringLiteral("31"), printer);
    return printer;
}

} // namespace

// These tests call the functions of view::offline directly on models, with no page, window or
// database.
class OfflineOrderLinesTest : public QObject {
    Q_OBJECT
private slots:
    // Add-on entries: three parts are drawn and counted; two parts are counted only; an entry
    // beyond its quantity list is drawn with quantity 1 and not counted.
    void addons() {
        model::OfflineSyncOrderItemModel item;
        item.itemId = QStringLiteral("42");
        item.price = QStringLiteral("4.00|Regular|1");
        item.qty = QStringLiteral("2");
        // Three entries meet two quantities, matched by position: 91 gets 2, 92 gets 3 and 93 is
        // left without one.
        item.subItem = {{QStringLiteral("9"),
                         {QStringLiteral("91|0.50|Oat &amp; honey"), QStringLiteral("92|1.00"),
                          QStringLiteral("93|2.00|Extra shot")}}};
        item.addonQty = {{QStringLiteral("9"), {QStringLiteral("2"), QStringLiteral("3")}}};
        const view::offline::LineView line = view::offline::lineView(item, std::nullopt);
        QCOMPARE(line.addons.size(), 2);
        // The stored name holds an HTML entity, which must be decoded before it is drawn.
        QCOMPARE(line.addons.at(0), (view::offline::AddonRow{"Oat & honey", 0.5, 2}));
        QCOMPARE(line.addons.at(1), (view::offline::AddonRow{"Extra shot", 2.0, 1}));
        // That is 1.00 + 3.00 = 4.00. The 2.00 of "Extra shot" is left out although its row is
        // drawn.
        QCOMPARE(line.addonTotal, 0.5 * 2 + 1.0 * 3);
        // The add-on total is added once and not multiplied by the item quantity: 8.00 + 4.00 =
        // 12.00, where multiplying would give 16.00.
        QCOMPARE(line.lineTotal, 4.0 * 2 + 4.0);
        QCOMPARE(line.quantityText, QStringLiteral("Qty : 2 (Regular)"));
        // The item has no name and no second source is passed, so its id is shown instead.
        QCOMPARE(line.name, QStringLiteral("42"));
    }

    void quantities_data() {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("total");
        QTest::newRow("whole") << "3"
                               << ""
                               << "Qty : 3 (Large)" << 15.0;
        // Text that is not a number is still shown as typed, while the price counts once. The
        // total of 5.00 also shows that the 3 at the end of the price text is not used as a
        // quantity.
        QTest::newRow("not whole counts once") << "abc"
                                               << ""
                                               << "Qty : abc (Large)" << 5.0;
        // The variable price text replaces the quantity, and the size then loses its brackets.
        QTest::newRow("variable price") << "1"
                                        << "0.4 kg"
                                        << "Qty : 0.4 kg Large" << 5.0;
    }
    void quantities() {
        QFETCH(QString, qty);
        QFETCH(QString, variable);
        QFETCH(QString, text);
        QFETCH(double, total);
        model::OfflineSyncOrderItemModel item;
        item.price = QStringLiteral("5|Large|3");
        item.qty = qty;
        item.variablePrice = variable;
        const view::offline::LineView line = view::offline::lineView(item, std::nullopt);
        QCOMPARE(line.quantityText, text);
        QCOMPARE(line.lineTotal, total);
    }

    // Only http and https pictures are fetched; anything else shows the placeholder.
    void imageAddresses_data() {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("https") << "https://cdn.example.test/a.png"
                               << "https://cdn.example.test/a.png";
        QTest::newRow("http") << "http://cdn.example.test/a.png"
                              << "http://cdn.example.test/a.png";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("bare path") << "/home/till/photo.png"
                                   << "";
        QTest::newRow("other scheme") << "ftp://cdn.example.test/a.png"
                                      << "";
        QTest::newRow("relative name") << "item_7.jpg"
                                       << "";
    }
    void imageAddresses() {
        QFETCH(QString, photo);
        QFETCH(QString, shown);
        model::OfflineSyncOrderItemModel item;
        // An item's own picture is read from the "photo" key of its extras.
        item.extras = Json{{"photo", photo.toStdString()}};
        QCOMPARE(view::offline::lineImageAddress(item, std::nullopt), shown);
        // The catalogue's picture comes first.
        model::ItemModel catalogue;
        catalogue.itemId = QStringLiteral("42");
        catalogue.photoUrl = photo;
        // The item passed here is empty, so the address can only come from the catalogue entry,
        // which has to obey the same scheme rule.
        QCOMPARE(view::offline::lineImageAddress(model::OfflineSyncOrderItemModel{}, catalogue),
                 shown);
    }

    // The totals: a tax of 0 hides its row; voucher and points only when set.
    void totals_data() {
        QTest::addColumn<Json>("payload");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("tax 0 hidden")
            << Json{{"sub_total", "10"}, {"tax", "0"}} << QStringList{"Subtotal"};
        QTest::newRow("tax shown")
            << Json{{"sub_total", "10"}, {"tax", "15"}, {"taxable_total", "1.5"}}
            << QStringList{"Subtotal", "Tax (15%)"};
        // The voucher row comes before the subtotal, and its label takes in the "10%" from
        // voucher_type. Points of amount 0 get no row even though points_apply is set, nor does a
        // fee that is not a number. The subtotal row appears although the payload has no
        // sub_total.
        QTest::newRow("voucher with percent and charges")
            << Json{{"voucher_name", "SPRING"}, {"voucher_type", "10%"},
                    {"voucher_amount", "1"},    {"points_apply", "1"},
                    {"points_amount", "0"},     {"packaging_charge", "0.5"},
                    {"service_fee", "abc"}}
            << QStringList{"Less Voucher (SPRING) - 10%", "Subtotal", "Packaging charge"};
    }
    void totals() {
        QFETCH(Json, payload);
        QFETCH(QStringList, labels);
        const auto order = model::OfflineSyncOrderModel::fromJson(payload);
        QStringList shown;
        for (const view::offline::TotalRow& total : view::offline::totalRows(order, "$"))
            shown.append(total.label);
        QCOMPARE(shown, labels);
        // The grand total is not summed from the rows: the payload with 10 and 1.5 also gives
        // $0.00.
        QCOMPARE(view::offline::grandTotalText(order, "$"), QStringLiteral("$0.00"));
    }
};

// Each test builds its own PagesFixture and hands its pages to the fixture's window, whose content
// the fixture deletes at the end. The pages hold pointers into the fixture through deps(), so a
// page must not outlive it.
class OfflineOrderDetailsTest : public QObject {
    Q_OBJECT
private slots:
    // Local ids of 5, 0 and 12 characters in the heading and the "Local Order ID" row.
    void localIds_data() {
        QTest::addColumn<QString>("localId");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("row");
        QTest::newRow("5 characters") << "ab123"
                                      << "Local Order #ab123" << true;
        QTest::newRow("0 characters") << ""
                                      << "Local Order #" << false;
        // Only the first 8 characters are shown, so "0123456789ab" becomes "01234567". A shorter
        // id is shown in full, and an empty one leaves the heading with a bare "#" and no id row.
        QTest::newRow("12 characters") << "0123456789ab"
                                       << "Local Order #01234567" << true;
    }
    void localIds() {
        QFETCH(QString, localId);
        QFETCH(QString, heading);
        QFETCH(bool, row);
        PagesFixture f;
        // The view is filled in by hand instead of through storedView, so an empty id can be shown
        // without any order being queued.
        model::OfflineOrderViewModel order;
        order.localOrderId = localId;
        order.orderId = QStringLiteral("local_") + localId;
        order.createdAt = QDateTime(QDate(2026, 3, 2), QTime(18, 5));
        order.payload = detailedPayload(localId);
        auto* page = f.show(new view::OfflineOrderDetailsPage(f.deps(), order));
        const QStringList texts = labelTexts(page);
        QVERIFY(texts.contains(heading));
        QCOMPARE(texts.contains(QStringLiteral("Local Order ID")), row);
        // left(8) returns the whole text when it is shorter, so one check serves both the 5 and
        // the 12 character ids.
        if (row)
            QVERIFY(texts.contains(localId.left(8)));
    }

    // The customer block needs a name or a phone number; an e-mail or address alone is not
    // enough.
    void customerBlock_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("shown");
        QTest::newRow("name and phone") << "aroha ngata"
                                        << "021" << true;
        QTest::newRow("phone only") << ""
                                    << "021" << true;
        QTest::newRow("neither") << ""
                                 << "" << false;
    }
    void customerBlock() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(bool, shown);
        PagesFixture f;
        Json payload = detailedPayload(QStringLiteral("c1"));
        payload["customer_name"] = name.toStdString();
        payload["phone_no"] = phone.toStdString();
        // The address is set for every row, and detailedPayload adds an e-mail, so the "neither"
        // row really tests that these two do not bring up the block.
        payload["address"] = "12 queen street";
        queueOrder(QStringLiteral("c1"), payload);
        auto* page = f.show(new view::OfflineOrderDetailsPage(f.deps(), storedView("c1")));
        QCOMPARE(page->customerBlock() != nullptr, shown);
        if (shown) {
            // Only labels inside the block are read, so the same text elsewhere on the page cannot
            // satisfy the checks.
            const QStringList texts = labelTexts(page->customerBlock());
            // The payload has lower-case words; the page capitalises the first letter of each.
            QVERIFY(texts.contains(QStringLiteral("Customer address: 12 Queen Street")));
            // With a phone number alone the block is there, but it has no name line.
            QCOMPARE(texts.contains(QStringLiteral("Customer name: Aroha Ngata")), !name.isEmpty());
        }
    }

    // The rows of a stored order: its status, and the sync times only when it has them.
    void statusRows() {
        PagesFixture f;
        queueOrder(QStringLiteral("s1"), detailedPayload(QStringLiteral("s1")));
        // A recorded attempt adds a time but does not change the status, which must still read
        // "Queued" below.
        LocalDatabase::recordOrderSyncAttempt(QStringLiteral("s1"),
                                              detailedPayload(QStringLiteral("s1")));
        auto* page = f.show(new view::OfflineOrderDetailsPage(f.deps(), storedView("s1")));
        QStringList texts = labelTexts(page);
        QVERIFY(texts.contains(QStringLiteral("Queued")));
        QVERIFY(texts.contains(QStringLiteral("Last sync attempt")));
        QVERIFY(!texts.contains(QStringLiteral("Synced at")));
        QVERIFY(texts.contains(QStringLiteral("Reference #local_s1")));
        QVERIFY(texts.contains(QStringLiteral("Tax (15%)")));
        QVERIFY(texts.contains(QStringLiteral("$12.50"))); // 5 x 2 + 0.50 + 2 x 1.00
        // An add-on shows its own quantity and unit price, here quantity 1 from the first entry of
        // addon_qty.
        QVERIFY(texts.contains(QStringLiteral("\u2022 1 x $0.50 Oat milk")));

        // S-77 becomes the order number in the heading, and 9077 replaces local_s1 as the
        // reference.
        LocalDatabase::markOrderSynced(QStringLiteral("s1"), QStringLiteral("S-77"),
                                       detailedPayload(QStringLiteral("s1")),
                                       QStringLiteral("9077"));
        // The first page keeps its old snapshot and is still in the window, so a second page is
        // made and only its labels are read.
        auto* synced = f.show(new view::OfflineOrderDetailsPage(f.deps(), storedView("s1")));
        texts = labelTexts(synced);
        QVERIFY(texts.contains(QStringLiteral("Synced")));
        QVERIFY(texts.contains(QStringLiteral("Synced at")));
        QVERIFY(texts.contains(QStringLiteral("Reference #9077")));
        QVERIFY(texts.contains(QStringLiteral("Order #S-77")));
    }

    // A split-paid order lists its shares in order, without a sign; one without shares lists none.
    void paymentHistory_data() {
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("mobile");
        QTest::newRow("split, desktop") << true << false;
        QTest::newRow("split, phone") << true << true;
        QTest::newRow("single payment") << false << false;
    }
    void paymentHistory() {
        QFETCH(bool, split);
        QFETCH(bool, mobile);
        PagesFixture f;
        Json payload = detailedPayload(QStringLiteral("h1"));
        // Without a split the key is left out altogether. The amounts are JSON numbers here,
        // whereas the other sums in the payload are text.
        if (split)
            payload["payment_detail"] =
                Json::array({Json{{"amount", 12.5}, {"payment_type", "cash"}},
                             Json{{"amount", 7.5}, {"payment_type", "windcave"}}});
        queueOrder(QStringLiteral("h1"), payload);
        // The two page classes are different pointer types, so one branch is cast to QWidget* to
        // give the conditional a common type.
        QWidget* page = mobile ? static_cast<QWidget*>(new view::OfflineOrderDetailsPageMobile(
                                     f.deps(), storedView("h1")))
                               : new view::OfflineOrderDetailsPage(f.deps(), storedView("h1"));
        f.show(page);
        const QStringList texts = labelTexts(page);
        QCOMPARE(texts.contains(QStringLiteral("Payment History")), split);
        // The payment type is put in upper case and the amount gets two decimals: 12.5 becomes
        // "12.50".
        QCOMPARE(texts.contains(QStringLiteral("CASH \u00b7 12.50")), split);
        QCOMPARE(texts.contains(QStringLiteral("WINDCAVE \u00b7 7.50")), split);
        if (split)
            QVERIFY(texts.indexOf(QStringLiteral("Payment 1")) <
                    texts.indexOf(QStringLiteral("Payment 2")));
    }

    // A payload whose lines are not a list: the fallback view, and Print says it cannot prepare
    // the order; nothing reaches the printer.
    void itemsNotAList() {
        PagesFixture f;
        // A printer is saved so that the message checked below cannot come from having no printer
        // at all.
        savePrinter(f, QStringLiteral("Front"));
        Json payload = detailedPayload(QStringLiteral("x1"));
        // An object in place of the array is still valid JSON, so the order can be queued and read
        // back; only the page finds that it has no list of lines.
        payload["items"] = Json{{"0", "Flat white"}};
        queueOrder(QStringLiteral("x1"), payload);
        auto* page = f.show(new view::OfflineOrderDetailsPage(f.deps(), storedView("x1")));
        QVERIFY(page->showsFallback());
        const QStringList texts = labelTexts(page);
        QVERIFY(texts.contains(view::OfflineOrderDetailsPage::kUnparsable));
        QVERIFY(texts.contains(QStringLiteral("local_x1")));
        testsupport::await(page->print());
        QCOMPARE(f.feedback().lastMessage(), view::OfflineOrderDetailsPage::kPrintPrepareFailed);
        // The bytes would arrive over a socket with some delay, so the test waits a little before
        // it concludes that none were sent.
        QTest::qWait(100);
        QVERIFY(f.printing.fake(QStringLiteral("Front")).allBytes().isEmpty());
    }

    // Print with no, one and two saved printers.
    void print_data() {
        QTest::addColumn<int>("printers");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void print() {
        QFETCH(int, printers);
        PagesFixture f;
        // The names count from 1, so the number of printers is also the number of the last one.
        // The target name further down relies on this.
        for (int i = 0; i < printers; ++i)
            savePrinter(f, QStringLiteral("Printer %1").arg(i + 1));
        queueOrder(QStringLiteral("p1"), detailedPayload(QStringLiteral("p1")));
        auto* page = f.show(new view::OfflineOrderDetailsPage(f.deps(), storedView("p1")));
        // The task starts running at once but is not awaited yet. With two printers it stops until
        // the dialog is answered, so awaiting it here would block the clicks that are meant to
        // answer it.
        QCoro::Task<void> printing = page->print();
        if (printers == 0) {
            testsupport::await(std::move(printing));
            QCOMPARE(f.feedback().lastMessage(), view::kNoSavedPrintersMessage);
            return;
        }
        if (printers == 2) {
            view::SendToPrinterDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = f.window.findChild<view::SendToPrinterDialog*>()));
            // Buttons count from 0, so this picks "Printer 2". The first printer would prove less,
            // since it could also be a default.
            QTest::mouseClick(dialog->printerButton(1), Qt::LeftButton);
            QTRY_VERIFY(!f.printing.fake(QStringLiteral("Printer 2")).allBytes().isEmpty());
            QVERIFY(f.printing.fake(QStringLiteral("Printer 1")).allBytes().isEmpty());
            // The dialog stays open after the job, so the test closes it before it awaits print().
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        }
        // With one printer no dialog is touched, so print() has to choose that printer and finish
        // without help.
        testsupport::await(std::move(printing));
        const QString target = QStringLiteral("Printer %1").arg(printers);
        // The task can be done before the fake printer has read everything from the socket, hence
        // the retry.
        QTRY_VERIFY(!f.printing.fake(target).allBytes().isEmpty());
        // The raw bytes hold printer commands between the texts, so they are decoded into lines
        // before searching for the item name.
        const QStringList lines = EscPosDecoder::lines(f.printing.fake(target).allBytes());
        QVERIFY(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Flat white")));
        // The printer used for the job must also end up as the selected one, whether it was picked
        // in the dialog or was the only one.
        QCOMPARE(f.printing.provider.selectedPrinter()->deviceName, target);
    }

    // A second press while a print runs (here: while the user picks a printer) is ignored: one
    // printer dialog, one job.
    void printOnce() {
        PagesFixture f;
        savePrinter(f, QStringLiteral("Front"));
        // The second printer is what brings up the dialog, and the open dialog is what keeps the
        // first print running during the second press.
        savePrinter(f, QStringLiteral("Bar"));
        queueOrder(QStringLiteral("p1"), detailedPayload(QStringLiteral("p1")));
        auto* page = f.show(new view::OfflineOrderDetailsPage(f.deps(), storedView("p1")));
        QCoro::Task<void> first = page->print();
        view::SendToPrinterDialog* dialog = nullptr;
        // The dialog may appear only after some turns of the event loop, so the search is repeated
        // until it is found.
        QTRY_VERIFY((dialog = f.window.findChild<view::SendToPrinterDialog*>()));
        QVERIFY(page->isPrinting());
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        // Gives a second dialog the chance to open, so that the count below would catch it.
        QCoreApplication::processEvents();
        QCOMPARE(f.window.findChildren<view::SendToPrinterDialog*>().size(), 1);
        QTest::mouseClick(dialog->printerButton(0), Qt::LeftButton);
        // Each job would open a connection of its own, so the count shows how many were sent,
        // which the bytes alone would not tell.
        QTRY_COMPARE(f.printing.fake(QStringLiteral("Front")).connections().size(), 1);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        testsupport::await(std::move(first));
        // The busy state must end together with the print, or the button would go on ignoring
        // presses.
        QVERIFY(!page->isPrinting());
        QCOMPARE(f.printing.fake(QStringLiteral("Bar")).connections().size(), 0);
    }

    // Pictures from anywhere but http(s) are never fetched.
    void filePicturesShowThePlaceholder() {
        PagesFixture f;
        Json payload = detailedPayload(QStringLiteral("i1"));
        // detailedPayload sets no photo, so this is the only picture address on the page.
        payload["items"][0]["photo"] = "file:///etc/hostname";
        queueOrder(QStringLiteral("i1"), payload);
        auto* page = f.show(new view::OfflineOrderDetailsPage(f.deps(), storedView("i1")));
        QCOMPARE(page->itemsPanel()->images().size(), 1);
        // The state is read right after the page is shown, with no wait for a download: the
        // address is turned down before any loading begins.
        QCOMPARE(page->itemsPanel()->images().first()->state(), ui::CommonImage::State::broken);
    }

    // Both forms, saved for a look.
    void pictures_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("mobile");
        QTest::newRow("desktop") << 1280 << false;
        QTest::newRow("phone") << 412 << true;
    }
    void pictures() {
        QFETCH(int, width);
        QFETCH(bool, mobile);
        // The window takes the width of the row, so each form is drawn at a size that suits it.
        PagesFixture f(width);
        queueOrder(QStringLiteral("d1"), detailedPayload(QStringLiteral("d1")));
        QWidget* page = mobile ? static_cast<QWidget*>(new view::OfflineOrderDetailsPageMobile(
                                     f.deps(), storedView("d1")))
                               : new view::OfflineOrderDetailsPage(f.deps(), storedView("d1"));
        f.show(page);
        // The width is part of the file name, so the phone picture does not overwrite the desktop
        // one. Nothing is compared; the files go to the folder in POS_TEST_OUTPUT, or to the
        // temporary folder when it is not set.
        savePicture(f.window, QStringLiteral("offline-order-details-%1.png").arg(width));
    }
};

// The .moc include stays below both classes, because its generated code needs their full
// definitions.
POS_TEST_CLASS(OfflineOrderLinesTest)
POS_TEST_CLASS(OfflineOrderDetailsTest)
#include "tst_offline_order_details.moc"
