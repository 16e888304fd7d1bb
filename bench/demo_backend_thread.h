#pragma once

#include "demo_backend.h"
#include "tls_material.h"

#include <QObject>
#include <QThread>

// The demo back end for the sample merchant, serving a generated menu from a thread of its own
// so that the requests it answers and the code under measurement do not wait for each other.
class DemoBackendThread {
public:
    explicit DemoBackendThread(int itemCount)
        : m_merchant(demobackend::DemoMerchant::sample()) {
        demobackend::TlsOptions tlsOptions;
        tlsOptions.subjectAltNames = {QStringLiteral("IP:127.0.0.1")};
        tlsOptions.validDays = 1;
        m_tls = demobackend::makeTlsMaterial(tlsOptions);
        if (!m_tls.valid)
            return;
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, itemCount] {
                m_backend = new demobackend::DemoBackend(m_merchant, m_tls);
                m_backend->setCatalogue(demobackend::DemoCatalogue::generated(itemCount));
                m_backend->listen();
            },
            Qt::BlockingQueuedConnection);
    }
    ~DemoBackendThread() {
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(
            &m_anchor, [this] { delete m_backend; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    DemoBackendThread(const DemoBackendThread&) = delete;
    DemoBackendThread& operator=(const DemoBackendThread&) = delete;

    // False when no certificate could be made (openssl missing).
    bool valid() const { return m_tls.valid && m_backend; }
    const demobackend::TlsMaterial& tls() const { return m_tls; }
    const demobackend::DemoMerchant& merchant() const { return m_merchant; }
    // Read-only use from this thread: the address and the menu's shape.
    const demobackend::DemoBackend& backend() const { return *m_backend; }

private:
    demobackend::DemoMerchant m_merchant;
    demobackend::TlsMaterial m_tls;
    QThread m_thread;
    QObject m_anchor;
    demobackend::DemoBackend* m_backend = nullptr;
};
