/*
 * Starts the customer display as a detached process and passes it carts through a file.
 * sendCartUpdate encodes on the caller's thread, leaves the result in a one-place slot and starts
 * drain on the pool if it is not already running. drain empties the slot and replaces the file
 * until nothing is pending. The slot and the running flag are shared by both threads and change
 * only under the mutex.
 */
#include "providers/customer_display/customer_display_manager.h"

#include "app/window_role.h"
#include "platform/preference_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
Q_LOGGING_CATEGORY(lcCustomerDisplay, "pos.customer_display")

constexpr const char* kAutoOpenKey = "customer_display_auto_open";
constexpr const char* kFileName = "customer_display_cart_data.json";
} // namespace

CustomerDisplayManager::CustomerDisplayManager(Options options)
    : m_filePath(std::move(options.filePath))
    , m_program(options.program.isEmpty() ? QCoreApplication::applicationFilePath()
                                          : std::move(options.program))
    , m_starter(options.starter ? std::move(options.starter) : Starter(&startDetachedProcess)) {
    m_writer.setMaxThreadCount(1);
}

CustomerDisplayManager::~CustomerDisplayManager() {
    // drain works on this object's members from the pool thread, so it has to finish before they
    // are destroyed.
    waitForWrites();
}

CustomerDisplayManager& CustomerDisplayManager::instance() {
    static CustomerDisplayManager manager;
    return manager;
}

QStringList CustomerDisplayManager::windowArguments() {
    return {QString::fromLatin1(app::kWindowArgumentOption),
            QStringLiteral("{\"role\":\"customer_display\"}")};
}

CustomerDisplayManager::StartOutcome
CustomerDisplayManager::startDetachedProcess(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    StartOutcome outcome;
    outcome.started = process.startDetached(&outcome.pid);
    if (!outcome.started)
        outcome.error = process.errorString();
    return outcome;
}

void CustomerDisplayManager::openOrShow() {
    if (m_windowPid)
        return;
    StartOutcome outcome;
    // A starter that throws is treated like one that reports failure: started stays false, the
    // text is logged and no pid is stored.
    try {
        outcome = m_starter(m_program, windowArguments());
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    if (!outcome.started) {
        qCWarning(lcCustomerDisplay).noquote()
            << "CustomerDisplayManager: failed to open customer display window: " + outcome.error;
        return;
    }
    m_windowPid = outcome.pid;
}

bool CustomerDisplayManager::getAutoOpen() {
    return platform::PreferenceStore::instance()
        .getBool(QString::fromLatin1(kAutoOpenKey))
        .value_or(false);
}

void CustomerDisplayManager::setAutoOpen(bool value) {
    platform::PreferenceStore::instance().setBool(QString::fromLatin1(kAutoOpenKey), value);
}

QString CustomerDisplayManager::dataFile() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(QString::fromLatin1(kFileName));
}

std::optional<QString> CustomerDisplayManager::replaceFile(const QString& path,
                                                           const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(folder);
    // QSaveFile writes to a temporary file and puts it in place at commit, so each early return
    // below leaves the previous file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void CustomerDisplayManager::sendCartUpdate(const CustomerDisplayCartData& data) {
    // The path and bytes are prepared before the lock is taken, which keeps the locked part short.
    Write next{filePath(), data.encode()};
    std::lock_guard lock(m_mutex);
    // A write not yet started is simply replaced: only the newest cart matters.
    m_pending = std::move(next);
    // The running drain will find the new data on its next pass. If carts B and C arrive while A
    // is being written, C replaces B in the slot and is written after A; B never reaches the file.
    if (m_writing)
        return;
    m_writing = true;
    m_writer.start([this] { drain(); });
}

void CustomerDisplayManager::drain() {
    for (;;) {
        Write next;
        {
            std::lock_guard lock(m_mutex);
            if (!m_pending) {
                // The flag is cleared under the same lock that found the slot empty. Otherwise a
                // cart stored in between would see a writer still running and stay unwritten until
                // the next update.
                m_writing = false;
                return;
            }
            next = std::move(*m_pending);
            // Moving out of an optional's value leaves the optional engaged, so without the reset
            // the loop would never see an empty slot.
            m_pending.reset();
        }
        // Runs outside the lock, so sendCartUpdate need not wait for the disk. A failed write is
        // logged and not retried.
        if (const std::optional<QString> error = replaceFile(next.path, next.bytes))
            qCWarning(lcCustomerDisplay).noquote()
                << "CustomerDisplayManager: failed saving cart update: " + *error;
    }
}

void CustomerDisplayManager::waitForWrites() {
    m_writer.waitForDone();
}
