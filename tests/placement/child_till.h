#pragma once

// A till in a child process, on the parent's database file (HOME and the XDG folders come from
// the parent) and back end, that can be stopped for good at a named point so that the parent can
// end it there with SIGKILL.
//
// <program> <base address> <CA certificate file> <cart id> <stop point or "none">
#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/credential_store.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "recording_feedback.h"
#include "tls_material.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QThread>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <memory>

namespace childtill {

class ChildTill {
public:
    // `exitCode` is 0 when the till is up with the cart loaded and cash chosen.
    explicit ChildTill(const QStringList& args) {
        if (args.size() != 5) {
            exitCode = 2;
            return;
        }
        stopAt = args[4];
        cartId = args[3];
        QFile caFile(args[2]);
        if (!caFile.open(QIODevice::ReadOnly)) {
            exitCode = 3;
            return;
        }
        const QSslCertificate ca(caFile.readAll());
        credentials = std::make_unique<platform::CredentialStore>(
            QStringLiteral("Mirtavo POS child till ") +
            QUuid::createUuid().toString(QUuid::WithoutBraces));
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(credentials.get());
        api = std::make_unique<api::ApiClient>(demobackend::clientSslConfiguration(ca));
        api->setBaseAddress(args[1]);
        connectivity = std::make_unique<ConnectivityProvider>(nullptr, true);
        customers = std::make_unique<CustomerInfoProvider>();
        order = std::make_unique<OrderProvider>(feedback, *api, *connectivity, [] { return false; });
        checkpoint = [stop = stopAt](const char* point) {
            std::printf("%s\n", point);
            std::fflush(stdout);
            if (stop == QLatin1String(point)) {
                for (;;)
                    QThread::sleep(1); // until the parent kills this process
            }
        };
        OrderProvider::PlacementHooks hooks;
        hooks.checkpoint = checkpoint;
        order->setPlacementHooks(hooks);
        if (!order->loadCartLocally(cartId)) {
            exitCode = 4;
            return;
        }
        model::PaymentOptionModel cash;
        cash.paymentCode = QStringLiteral("cash");
        order->selectPaymentOption(0, cash);
    }
    ~ChildTill() {
        order.reset();
        LocalDatabase::setDatabase(nullptr);
    }

    // Prints how the run ended and ends the event loop.
    void finish(bool placed) {
        std::printf("done %d\n", placed ? 1 : 0);
        std::fflush(stdout);
        exitCode = placed ? 0 : 1;
        QCoreApplication::quit();
    }

    int exitCode = 0;
    QString stopAt;
    QString cartId;
    std::function<void(const char*)> checkpoint;
    testsupport::RecordingFeedback feedback;
    std::unique_ptr<platform::CredentialStore> credentials;
    std::unique_ptr<api::ApiClient> api;
    std::unique_ptr<ConnectivityProvider> connectivity;
    std::unique_ptr<CustomerInfoProvider> customers;
    std::unique_ptr<OrderProvider> order;
};

} // namespace childtill
