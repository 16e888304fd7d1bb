#pragma once

// A cashier's till as the root builds it, over the fake back end, a real database file and a
// FakePrinter: phone carts, the phone orders page, the saved carts page, and what the cashier was
// told (every message bar and every label that came on screen).

#include "app/drawer_pages_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app/phone_order_wiring.h"
#include "app_fixture.h"
#include "build_pace.h"
#include "data/shared_pref_helper.h"
#include "fake_backend.h"
#include "fake_printer.h"
#include "printing/network_print_transport.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/order/order_provider_internal.h"
#include "providers/phone_order/phone_order_provider.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar.h"
#include "view/checkout/order_success_dialog.h"
#include "view/drawer_pages/pending_carts_page.h"
#include "view/phone_order/phone_orders_page.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace phonetest {

using testsupport::FakeJson;
using testsupport::FakeReply;

// Every text that came on screen while it lives.
class ToldTexts : public QObject {
public:
    ToldTexts() { qApp->installEventFilter(this); }
    ~ToldTexts() override { qApp->removeEventFilter(this); }
    QStringList texts;
    bool saw(const QString& text) const { return texts.contains(text); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* bar = qobject_cast<ui::MessageBar*>(watched))
                texts << bar->text();
            else if (auto* label = qobject_cast<QLabel*>(watched);
                     label && !label->text().isEmpty())
                texts << label->text();
        }
        return false;
    }
};

// The till's kinds of failed answer, and an answer that settles the order.
enum class Answer {
    Accepted,
    Dropped,
    TimedOut,
    HttpError,
    // HTTP 4xx whose body reads as an accepted envelope (code 1): the status decides.
    HttpClientError,
    Unreadable,
    Refused,
    RefusedNoMsg
};

inline const char* answerName(Answer a) {
    switch (a) {
    case Answer::Accepted:
        return "accepted";
    case Answer::Dropped:
        return "dropped";
    case Answer::TimedOut:
        return "time-out";
    case Answer::HttpError:
        return "HTTP 500";
    case Answer::HttpClientError:
        return "HTTP 400 with code 1";
    case Answer::Unreadable:
        return "unreadable";
    case Answer::Refused:
        return "refused";
    case Answer::RefusedNoMsg:
        return "refused, no msg";
    }
    return "";
}

// How long the till waits for an upload in these tests; a time-out answer comes later. Long
// enough that on a busy machine, and on a slow build, a request that is answered at once still
// reaches the back end before the till gives up on it.
inline constexpr std::chrono::milliseconds kTillTimeout =
    testsupport::paced(std::chrono::milliseconds(1000));

inline FakeReply replyFor(Answer a) {
    switch (a) {
    case Answer::Accepted:
        return FakeReply::envelope(1, QStringLiteral("ok"));
    case Answer::Dropped:
        return FakeReply::dropped();
    case Answer::TimedOut:
        return FakeReply::envelope(1, QStringLiteral("ok")).delayed(kTillTimeout * 3);
    case Answer::HttpError: {
        FakeReply r = FakeReply::envelope(1, QStringLiteral("ok"));
        r.status = 500;
        return r;
    }
    case Answer::HttpClientError: {
        FakeReply r = FakeReply::envelope(1, QStringLiteral("ok"));
        r.status = 400;
        return r;
    }
    case Answer::Unreadable:
        return FakeReply::raw("<html>busy</html>", "text/html");
    case Answer::Refused:
        return FakeReply::envelope(0, QStringLiteral("Order not accepted"));
    case Answer::RefusedNoMsg:
        return FakeReply::envelope(2, QString());
    }
    return {};
}

// Whether the back end took the order in although its answer did not settle it (the worst
// case of each kind for a second order).
inline bool backEndTookIt(Answer a) {
    return a == Answer::Accepted || a == Answer::Dropped || a == Answer::TimedOut ||
           a == Answer::Unreadable;
}

// A server phone order as "/loadCart" answers it: lines of (item, qty) at 4.50.
inline FakeReply serverCartReply(const QString& cartId, const QList<std::pair<QString, int>>& lines,
                                 const QString& phones) {
    FakeJson items = FakeJson::array();
    for (const auto& [item, qty] : lines)
        items.push_back({{"item_id", item.toStdString()},
                         {"row_id", ("r" + item).toStdString()},
                         {"item_name", "Dish"},
                         {"qty", qty},
                         {"normal_price", 4.5},
                         {"sub_item", FakeJson::array()}});
    FakeJson details = FakeJson::object();
    details["cart_id"] = cartId.toStdString();
    details["data"] = FakeJson::object();
    details["data"]["item"] = items;
    details["data"]["total"] = FakeJson::parse(
        R"({"subtotal":9,"taxable_total":0,"delivery_charges":0,"total":9,"tax":"0",)"
        R"("tax_label":"GST","tax_amt":"0","curr":"&#36;","mid":"9","discounted_amount":0,)"
        R"("merchant_discount_amount":0,"merchant_packaging_charge":0,"less_voucher":0,)"
        R"("voucher_type":"","tips":"0","tips_percent":"0","cart_tip_percentage":"0",)"
        R"("pts_redeem_amt":0,"voucher_value":"","voucher_types":"","calculation_method":1,)"
        R"("pts_redeem_amt_orig":0,"less_voucher_orig":0,"service_fee":0})");
    FakeJson cartDetails = cart::emptyCartDetails().toJson();
    cartDetails["phones"] = phones.toStdString();
    cartDetails["contact_phone"] = phones.toStdString();
    details["cart_details"] = cartDetails;
    return FakeReply::envelope(1, QStringLiteral("ok"), details);
}

struct PhoneTill {
    apptest::AppFixture f;
    testsupport::FakeBackend backend;
    apptest::ScriptedLinks links;
    testsupport::FakePrinter printer;
    std::unique_ptr<AppSettingsProvider> settings;
    std::unique_ptr<app::MyApp> root;
    ToldTexts told;

    // Signed in: the home with its cart panel, in a window of this width.
    struct SignedIn {
        int width = 1280;
    };
    std::optional<SignedIn> home;

    explicit PhoneTill(std::optional<SignedIn> signedIn = std::nullopt)
        : home(signedIn) {
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        if (home) {
            apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
            SharedPrefHelper::setIsSignedIn(true);
            SharedPrefHelper::setInitialDataSynced(true);
            for (const char* path : {"/AvailableTables", "/ActiveTables"})
                backend.setReply("POST", path, FakeReply::envelope(2, QStringLiteral("No tables")));
            backend.setReply(
                "GET", "/getSettings",
                FakeReply::envelope(1, QStringLiteral("ok"), FakeJson{{"currency_code", "$"}}));
            backend.setReply("POST", "/getallordersexceptposToday/",
                             FakeReply::envelope(6, QStringLiteral("none")));
        }
        model::PrinterDataModel kitchen;
        kitchen.deviceName = QStringLiteral("Kitchen");
        kitchen.address = testsupport::FakePrinter::host();
        kitchen.typePrinter = model::MyPrinterType::network;
        LocalDatabase::savePrinterForASpecificUser(QStringLiteral("31"), kitchen);
        start();
    }

    // The program starts over the same database file, offline mode as stored.
    void start() {
        settings = std::make_unique<AppSettingsProvider>();
        apptest::await(settings->load());
        app::RootValues values = apptest::rootValuesOn(backend, *settings, home.has_value(), links);
        const quint16 port = printer.port();
        values.printTransportFactory = [port](const printing::PrintTarget& target) {
            return std::make_unique<printing::NetworkPrintTransport>(
                target.address, port, std::chrono::milliseconds(1500));
        };
        root = std::make_unique<app::MyApp>(std::move(values));
        root->window()->resize(home ? home->width : 1280, 800);
        root->show();
        order().setPlacementTimeout(kTillTimeout);
        root->get<OfflineSyncProvider>().setRequestTimeout(kTillTimeout);
    }
    // The till stops where it stands: whatever runs is dropped with the window.
    void kill() {
        root.reset();
        settings.reset();
        settle();
    }

    OrderProvider& order() { return root->get<OrderProvider>(); }
    PhoneOrderProvider& phone() { return root->get<PhoneOrderProvider>(); }
    CustomerInfoProvider& customers() { return root->get<CustomerInfoProvider>(); }

    void setOnline(bool connected) {
        links.report(connected ? QList<platform::LinkKind>{platform::LinkKind::wifi}
                               : QList<platform::LinkKind>{});
        settle();
    }
    void setOfflineMode(bool on) { settings->setIsOfflineMode(on); }

    // A new phone cart of this till: lines stored as the cart engine keeps them, then loaded.
    // `weighed`: that item's line is sold by weight, 1 at 4.50 a unit; `savedPayload`: what the
    // cart was saved with beside its lines (its totals' service fee, say).
    void newPhoneCart(const QString& id, const QList<std::pair<QString, int>>& lines,
                      const QString& customerPhone = QString(),
                      const QString& weighed = QString(),
                      const model::Json& savedPayload = model::Json()) {
        model::CartHeaderSnapshot header;
        header.localCartId = id;
        header.isPhoneOrder = true;
        header.orderCategory = QStringLiteral("phone");
        header.orderType = QStringLiteral("pickup");
        header.status = QStringLiteral("active");
        if (!customerPhone.isEmpty()) {
            header.customerName = QStringLiteral("Guest ") + customerPhone;
            header.customerPhone = customerPhone;
        }
        if (!savedPayload.is_null())
            header.payloadJson = savedPayload;
        QList<model::CartItem> stored;
        for (const auto& [item, qty] : lines) {
            model::CartItem line;
            line.categoryId = QStringLiteral("7");
            line.itemId = item;
            line.itemName = QStringLiteral("Dish ") + item;
            line.price = QStringLiteral("4.5|Regular|1");
            line.qty = QString::number(qty);
            line.totalPrice = QString::number(4.5 * qty, 'f', 2);
            line.localCartId = id;
            line.localLineId = id + QLatin1Char('-') + item;
            if (item == weighed)
                line.variablePrice = QStringLiteral("1");
            stored << line;
        }
        LocalDatabase::saveCartSnapshot(header, stored);
        QVERIFY(order().loadCartLocally(id));
    }

    void answerUploads(Answer a) {
        backend.setReply("POST", "/sync_offline_request_phoneorder", replyFor(a));
    }

    // The customer form's Save as the form hands it on, for the customer with this phone.
    void saveCustomer(const QString& number) {
        backend.setReply(
            "POST", "/PhoneCustomerRegisters_posoffline",
            FakeReply::envelope(1, QStringLiteral("Customer saved"),
                                FakeJson{{"phone", number.toStdString()}, {"name", "Guest"}}));
        PhoneCustomerSave values;
        values.firstName = QStringLiteral("Guest");
        values.lastName = number;
        values.contact = number;
        apptest::await(phone().onSaveCustomerInfoDialogSaveTap(values));
        settle();
    }

    // A phone cart kept on this device in offline mode, its customer saved on the form; the
    // till is back online afterwards.
    void keptOffline(const QString& id, const QString& number) {
        newPhoneCart(id, {{QStringLiteral("42"), 2}});
        setOfflineMode(true);
        proceed();
        saveCustomer(number);
        closeDialogs();
        setOfflineMode(false);
    }

    void proceed() {
        const auto run = apptest::start(phone().phoneOrderHandlerOnCartProcessOnTap());
        // The popup of a server phone order without a connection is closed with its "CLOSE".
        (void)QTest::qWaitFor(
            [&run] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    for (QPushButton* button : window->findChildren<QPushButton*>())
                        if (button->isVisible() && button->text() == QLatin1String("CLOSE"))
                            button->click();
                return run->done;
            },
            5000);
        settle();
    }

    // Proceed on a cart without a customer opens the customer form; `delivery` chooses Delivery
    // on it. None when no form opened (the failure is recorded).
    QWidget* customerFormOnProceed(bool delivery) {
        proceed();
        auto* form = root->window()->findChild<QWidget*>(QStringLiteral("customerForm"));
        if (!form) {
            QTest::qFail("Proceed opened no customer form", __FILE__, __LINE__);
            return nullptr;
        }
        if (delivery) {
            auto* segment = form->findChild<QPushButton*>(QStringLiteral("deliverySegment"));
            if (!segment) {
                QTest::qFail("the customer form has no Delivery", __FILE__, __LINE__);
                return nullptr;
            }
            segment->click();
        }
        return form;
    }

    // The phone orders page as the drawer opens it, with this list shown.
    view::PhoneOrdersPage* phonePage(PhoneOrderListType list) {
        auto* page = qobject_cast<view::PhoneOrdersPage*>(app::makePhoneOrdersPage(*root));
        root->navigator().push(page);
        (void)QTest::qWaitFor([this] { return !phone().isLoadingPhoneOrders(); }, 3000);
        apptest::await(phone().setListType(list));
        (void)QTest::qWaitFor([this] { return !phone().isLoadingPhoneOrders(); }, 3000);
        settle();
        return page;
    }
    // Taps the row of that cart on the list shown; false when the list has none.
    bool openFromList(PhoneOrderListType list, const QString& cartId) {
        view::PhoneOrdersPage* page = phonePage(list);
        const QList<PhoneOrderModel> rows = page->shownRows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).cartId == cartId) {
                page->tapRow(i);
                // Asked to discard the cart shown, the cashier says yes.
                (void)QTest::qWaitFor(
                    [this] {
                        for (QWidget* window : QApplication::topLevelWidgets())
                            if (auto* ask = qobject_cast<ui::ConfirmDialog*>(window);
                                ask && ask->isVisible())
                                ask->accept();
                        return !phone().isBusy();
                    },
                    3000);
                QTest::qWait(20);
                settle();
                closePages();
                return true;
            }
        }
        closePages();
        return false;
    }
    // Resume on the saved carts page.
    void resumeSaved(const QString& cartId) {
        auto* page = new view::PendingCartsPage(app::drawerPagesDeps(*root));
        root->navigator().push(page);
        settle();
        apptest::await(page->handleResume(cartId));
        settle();
        closePages();
    }
    void syncFromPage(PhoneOrderListType list) {
        view::PhoneOrdersPage* page = phonePage(list);
        apptest::await(page->handleSync());
        settle();
        closePages();
    }
    void closePages() {
        while (root && root->navigator().depth() > 1)
            root->navigator().pop();
        settle();
    }
    // The success dialogs that came up are closed as the cashier closes them.
    void closeDialogs() {
        if (!root)
            return;
        for (auto* dialog : root->window()->findChildren<view::OrderSuccessDialog*>())
            if (dialog->isVisible() && dialog->closeButton())
                dialog->closeButton()->click();
        settle();
    }

    // The lines of a stored cart as (item, qty).
    static QList<std::pair<QString, int>> storedLines(const QString& id) {
        QList<std::pair<QString, int>> out;
        const auto bundle = LocalDatabase::getCartSnapshotBundle(id);
        if (!bundle)
            return out;
        for (const model::CartItem& line : bundle->items)
            out << std::pair{line.itemId, line.qty.toInt()};
        std::sort(out.begin(), out.end());
        return out;
    }
    // The lines of one uploaded order as (item, qty).
    static QList<std::pair<QString, int>> sentLines(const FakeJson& order) {
        QList<std::pair<QString, int>> out;
        for (const auto& item : order["items"])
            out << std::pair{QString::fromStdString(item["item_id"].get<std::string>()),
                             QString::fromStdString(item["qty"].get<std::string>()).toInt()};
        std::sort(out.begin(), out.end());
        return out;
    }
    std::optional<QString> storedOrderId(const QString& id) const {
        const auto header = LocalDatabase::getCartHeaderById(id);
        if (!header)
            return std::nullopt;
        return header->linkedLocalOrderId;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

} // namespace phonetest
