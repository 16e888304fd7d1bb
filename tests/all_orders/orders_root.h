#pragma once

// The main window's root over FakeBackend, signed in as a cashier, for the online-order screens
// as the application builds them: the bell of the home's top bar, the drawer's day list and the
// details pages, with the root's own state objects, dialogs and navigator.
#include "all_orders_fixture.h"
#include "app_fixture.h"
#include "await_task.h"
#include "demo_printing.h"
#include "fake_backend.h"
#include "fake_printer.h"

#include "app/my_app.h"
#include "app/navigator.h"
#include "data/local_database.h"
#include "data/printer_settings_store.h"
#include "data/shared_pref_helper.h"
#include "printing/network_print_transport.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/online_orders/non_pos_order_notification_provider.h"
#include "ui/loading_layer.h"
#include "ui/message_bar.h"
#include "ui/qt_user_feedback.h"
#include "view/all_orders/order_action_dialogs.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/online_orders/non_pos_order_notification_bell.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace ordersroot {

using testsupport::FakeJson;
using testsupport::FakeReply;

inline const QString kOrdersPoll = QStringLiteral("/getallordersexceptposToday/");
using allorderstest::kAccept;
using allorderstest::kOnlineDetails;
using allorderstest::kOptions;

// The POS settings the back end sends, with the three option lists told apart by their values.
inline FakeJson settingsDetails(bool withLists) {
    FakeJson details = {{"is_fast_order", false},
                        {"google_api_key", ""},
                        {"country_set", "NZ"},
                        {"currency_code", "$"}};
    if (withLists) {
        details["time_list_ready"] = FakeJson::array({{{"value", "25"}, {"label", "25 min"}}});
        details["reason_decline"] = FakeJson::array({{{"value", "busy"}, {"label", "Too busy"}}});
        details["order_status_list"] =
            FakeJson::array({{{"value", "on_the_way"}, {"label", "On the way"}}});
    }
    return details;
}

// An online order's details with this id, number "W-<id>", status and cancellation request.
inline FakeJson onlineOrder(const QString& id, const char* status = "pending",
                            const char* requestFrom = "web", const char* requestCancel = "0") {
    FakeJson order = demobackend::sampleOnlineOrder();
    order["order_data"]["order_id"] = id.toStdString();
    order["order_data"]["order_number"] = ("W-" + id).toStdString();
    order["order_data"]["status_raw"] = status;
    order["order_data"]["request_cancel"] = requestCancel;
    order["data"]["order_id"] = id.toStdString();
    order["data"]["request_from"] = requestFrom;
    return order;
}
inline FakeReply detailsAnswer(const FakeJson& order) {
    return FakeReply::json({{"code", 1}, {"msg", "ok"}, {"details", {{"data", order}}}});
}
inline FakeReply onlineDetails(const QString& id, const char* status = "pending",
                               const char* requestFrom = "web", const char* requestCancel = "0") {
    return detailsAnswer(onlineOrder(id, status, requestFrom, requestCancel));
}

// One tick of a page's periodic timer, as its interval running out gives it. The tests stop the
// real timer first and fire it themselves, so that what a tick sends is counted tick by tick,
// whatever the machine's load.
inline bool fireTimer(QTimer* timer) {
    return QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

// The poll's answer: these orders unviewed, counted as new.
inline FakeReply unviewedOrders(const QStringList& ids, bool viewed = false) {
    FakeJson data = FakeJson::array();
    for (const QString& id : ids)
        data.push_back({{"order_id", id.toStdString()},
                        {"order_number", ("W-" + id).toStdString()},
                        {"viewed", viewed ? "1" : "0"},
                        {"total", "&#36;12.50"},
                        {"transaction_type", "delivery"}});
    return FakeReply::json(
        {{"code", 1},
         {"msg", "ok"},
         {"details", {{"data", data}, {"total_new_orders", viewed ? 0 : ids.size()}}}});
}

class OrdersRoot {
public:
    explicit OrdersRoot(int width = 1280, bool settingsLists = false) {
        testsupport::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        testsupport::await(
            LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        SharedPrefHelper::setIsSignedIn(true);
        SharedPrefHelper::setInitialDataSynced(true);
        testsupport::await(settings.load());
        for (const QString& path :
             {QStringLiteral("/AvailableTables"), QStringLiteral("/ActiveTables")})
            backend.setReply("POST", path, FakeReply::envelope(2, QStringLiteral("No tables")));
        backend.setReply(
            "GET", QStringLiteral("/getSettings"),
            FakeReply::envelope(1, QStringLiteral("ok"), settingsDetails(settingsLists)));
        backend.setReply("POST", kOrdersPoll, FakeReply::envelope(6, QStringLiteral("none")));
        app::RootValues values;
        values.appSettings = &settings;
        values.isSignedIn = true;
        values.merchantKey = QStringLiteral("MK-1");
        values.hasInitialConnection = true;
        values.connectivitySource = &links;
        values.baseAddress = backend.baseAddress();
        values.ssl = backend.clientSslConfiguration();
        values.printTransportFactory =
            [port = printer.port()](
                const printing::PrintTarget& target) -> std::unique_ptr<printing::PrintTransport> {
            return std::make_unique<printing::NetworkPrintTransport>(
                target.address, port, std::chrono::milliseconds(1500));
        };
        root = std::make_unique<app::MyApp>(std::move(values));
        root->window()->resize(width, 800);
        root->show();
        QCoreApplication::processEvents();
    }
    ~OrdersRoot() { root.reset(); }
    OrdersRoot(const OrdersRoot&) = delete;
    OrdersRoot& operator=(const OrdersRoot&) = delete;

    // The signed-in user's one saved printer, on the printer peer; `afterAccept`: it prints
    // accepted online orders by itself.
    void savePrinter(bool afterAccept = false) {
        const QString posUserId = settings.userDetails().posUserId;
        model::PrinterDataModel counter;
        counter.deviceName = QStringLiteral("Counter");
        counter.displayName = counter.deviceName;
        counter.address = testsupport::FakePrinter::host();
        counter.typePrinter = model::MyPrinterType::network;
        LocalDatabase::savePrinterForASpecificUser(posUserId, counter);
        model::PrinterSoftSettings soft;
        soft.autoPrintAfterAccepted = afterAccept;
        PrinterSettingsStore::instance().save(posUserId, counter.deviceName, soft);
    }

    // The bell of the home's top bar, once its first poll has landed.
    view::NonPosOrderNotificationBell* bell() const {
        for (auto* bell : root->window()->findChildren<view::NonPosOrderNotificationBell*>())
            if (bell->isVisible())
                return bell;
        return nullptr;
    }
    QWidget* currentPage() const { return root->navigator().currentPage(); }

    // Opens the bell's panel once the poll shows its one order `id`; that order's row.
    view::NotificationPanelRow* openPanelAt(const QString& id) {
        auto& poller = root->get<NonPosOrderNotificationProvider>();
        if (!QTest::qWaitFor([&] { return bell() && poller.orders().size() == 1; }, 10000))
            return nullptr;
        if (!bell()->panel())
            QTest::mouseClick(bell(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] {
                return bell()->panel() && bell()->panel()->row(id) && !poller.isFetching();
            }))
            return nullptr;
        return bell()->panel()->row(id);
    }

    // The status dialog on screen, if any.
    view::OrderActionDialog* shownDialog() const {
        for (auto* dialog : root->window()->findChildren<view::OrderActionDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // The message dialog on screen, if any.
    view::ConfirmDialogFrame* shownFrame() const {
        for (auto* frame : root->window()->findChildren<view::ConfirmDialogFrame*>())
            if (frame->isVisible() && !frame->isFinished())
                return frame;
        return nullptr;
    }
    // The texts of a widget's labels.
    static QStringList labelTexts(const QWidget* widget) {
        QStringList texts;
        for (const QLabel* label : widget->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }
    // The text of the message bar on screen; empty when none.
    QString barText() const {
        ui::MessageBar* bar = root->qtFeedback().currentMessageBar();
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    apptest::AppFixture fixture;
    testsupport::FakeBackend backend;
    apptest::ScriptedLinks links;
    AppSettingsProvider settings;
    testsupport::FakePrinter printer;
    std::unique_ptr<app::MyApp> root;
};

} // namespace ordersroot
