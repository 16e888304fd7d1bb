#pragma once

#include "printing_fixture.h"
#include "sync_fixture.h"

#include "providers/connectivity/connectivity_provider.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_orders/pending_carts_provider.h"
#include "providers/order/order_provider.h"
#include "ui/snack_bar.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/drawer_pages/drawer_pages_style.h"

#include <SQLiteCpp/Database.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace pagetest {

// A signed-in cashier's home with its own database file, the upload state over FakeBackend, the
// printing state with FakePrinters, the cart engine and the two list states, and a window of the
// given width that shows one page at a time.
struct PagesFixture {
    synctest::SyncFixture s;
    printtest::PrintingFixture printing;
    ConnectivityProvider connectivity{nullptr, true};
    std::unique_ptr<OrderProvider> order;
    OfflineOrdersProvider offlineOrders;
    PendingCartsProvider pendingCarts;
    QWidget window;
    QList<QWidget*> pushed;
    int pops = 0;

    explicit PagesFixture(int width = 1280) {
        order = std::make_unique<OrderProvider>(printing.feedback, printing.api, connectivity,
                                                [] { return false; });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 800);
        window.show();
    }
    ~PagesFixture() {
        while (QLayoutItem* item = window.layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        qDeleteAll(pushed);
        order.reset();
    }

    testsupport::RecordingFeedback& feedback() { return printing.feedback; }

    view::DrawerPagesDeps deps() {
        view::DrawerPagesDeps d;
        d.offlineOrders = &offlineOrders;
        d.offlineSync = &s.sync;
        d.pendingCarts = &pendingCarts;
        d.order = order.get();
        d.printer = &printing.provider;
        d.feedback = &printing.feedback;
        d.pushPage = [this](QWidget* page) { pushed.append(page); };
        d.popPage = [this] { ++pops; };
        d.savedPrinters = [](const QString&) {
            return LocalDatabase::getPrintersListForASpecificUser(QStringLiteral("31"));
        };
        return d;
    }

    // Shows the page in the window and lets its first frame run.
    template <class Page> Page* show(Page* page) {
        window.layout()->addWidget(page);
        page->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return page;
    }

    ui::SnackBar* snack() { return ui::SnackBar::current(&window); }
};

// Every label's text under the widget, in creation order.
inline QStringList labelTexts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

inline void savePicture(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("POS_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    window.grab().save(dir + QLatin1Char('/') + name);
}

} // namespace pagetest
