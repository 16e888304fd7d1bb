#pragma once

#include "providers/customer_display/customer_display_cart_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Opens the customer display (a second process of this program, started once per run) and writes
// the cart hand-off file that the display reads.
//
// Writes never block the caller: one writer thread at a time replaces the file atomically, and
// while it writes only the newest pending data is kept, so the display never sees a cut or mixed
// file and an older cart never lands after a newer one.
class CustomerDisplayManager {
public:
    struct StartOutcome {
        bool started = false;
        qint64 pid = 0;
        QString error;
    };
    // Starts a detached process; the default one is startDetachedProcess.
    using Starter = std::function<StartOutcome(const QString& program, const QStringList& args)>;

    struct Options {
        QString filePath; // the hand-off file; dataFile() at each write when empty
        QString program;  // this executable when empty
        Starter starter;  // startDetachedProcess when empty
    };

    explicit CustomerDisplayManager(Options options = {});
    // Waits for the write in progress and the one pending, so the last cart reaches the file.
    ~CustomerDisplayManager();
    CustomerDisplayManager(const CustomerDisplayManager&) = delete;
    CustomerDisplayManager& operator=(const CustomerDisplayManager&) = delete;

    // The process-wide manager over the default file and program, made on first use.
    static CustomerDisplayManager& instance();

    // Starts the display process unless this manager started one; a start that failed is logged
    // and the next call tries again. The display is never closed from here.
    void openOrShow();
    bool isOpen() const { return m_windowPid.has_value(); }
    // The display process's id once started.
    std::optional<qint64> windowPid() const { return m_windowPid; }

    // "customer_display_auto_open", false when absent; kept at sign-out. Storing throws when the
    // preference file cannot be written.
    static bool getAutoOpen();
    static void setAutoOpen(bool value);

    // "customer_display_cart_data.json" in the user's documents folder; it need not exist.
    static QString dataFile();
    QString filePath() const { return m_filePath.isEmpty() ? dataFile() : m_filePath; }

    // The arguments that make a process of this program the customer display.
    static QStringList windowArguments();
    static StartOutcome startDetachedProcess(const QString& program, const QStringList& args);

    // Replaces the hand-off file with the data in the background and returns at once.
    void sendCartUpdate(const CustomerDisplayCartData& data);
    // Blocks until every write handed over so far has finished (tests, shutdown).
    void waitForWrites();

    // Replaces the file with the bytes at once: a QSaveFile commit, flushed before the rename.
    // Returns the error text, none on success.
    static std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes);

private:
    void drain();

    QString m_filePath;
    QString m_program;
    Starter m_starter;
    std::optional<qint64> m_windowPid;

    std::mutex m_mutex;
    struct Write {
        QString path;
        QByteArray bytes;
    };
    std::optional<Write> m_pending; // guarded by m_mutex
    bool m_writing = false;         // guarded by m_mutex
    QThreadPool m_writer;
};
