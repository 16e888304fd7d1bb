/*
 * Runs a CUPS scheduler out of a temporary folder and points CUPS clients in this process at it.
 * start() checks what the machine offers, lays out the folders, writes the backend and the
 * configuration, launches cupsd and polls its socket; only after a successful connection does it
 * change CUPS_SERVER. Each early exit goes through fail(), which calls stop(). stop() undoes just
 * what m_serverSet and m_started mark as done, so it can be called at any stage and more than
 * once.
 */
#include "cups_sandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// True only if the file opens and write() accepts every byte. An existing file is emptied first.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// Raw queues hand the spool file to the backend unchanged; this one keeps it.
const char* const kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct keepfile "Unknown" "Test file"'; exit 0; fi
out="${DEVICE_URI#keepfile:}"
if [ $# -ge 6 ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
mv "$out.part" "$out"
)";

} // namespace

CupsSandbox::~CupsSandbox() {
    // The members still exist here, so the scheduler is ended before its folder is removed.
    stop();
}

QString CupsSandbox::outputPath() const {
    return m_dir.filePath(QStringLiteral("out.bin"));
}

bool CupsSandbox::fail(const QString& why) {
    m_whyNot = why;
    stop();
    return false;
}

bool CupsSandbox::start() {
#ifndef Q_OS_UNIX
    return fail(QStringLiteral("the CUPS scheduler runs on Unix only"));
#else
    if (::geteuid() != 0)
        return fail(QStringLiteral("a private CUPS scheduler needs root"));
    // Given a list of folders, findExecutable searches those and not PATH, which often lacks the
    // sbin folders.
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    if (cupsd.isEmpty())
        return fail(QStringLiteral("cupsd is not installed"));
    const QDir systemServerBin(QStringLiteral("/usr/lib/cups"));
    if (!systemServerBin.exists())
        return fail(QStringLiteral("no CUPS helper programs in /usr/lib/cups"));
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"));

    // QTemporaryDir creates its folder for the owner alone. Mode 0755 lets processes under another
    // user, such as "lp", reach the socket and the files inside.
    const QDir root(m_dir.path());
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
    // The tmp folder then gets mode 01777: writable for every user, with the sticky bit guarding
    // each one's files.
    for (const char* sub : {"spool", "cache", "state", "log", "ppd", "bin", "bin/backend", "tmp"})
        root.mkpath(QLatin1String(sub));
    ::chmod(QFile::encodeName(root.filePath(QStringLiteral("tmp"))).constData(), 01777);

    // The scheduler's helper programs, with our backend in place of the system's.
    for (const QFileInfo& entry :
         systemServerBin.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        // bin/backend already exists as a real folder, so the system's is skipped. Other entries
        // become symbolic links, for example bin/filter to /usr/lib/cups/filter.
        if (entry.fileName() != u"backend")
            QFile::link(entry.absoluteFilePath(),
                        root.filePath(QStringLiteral("bin/") + entry.fileName()));
    }
    // The script writes to a ".part" file and renames it, so outputPath() never shows half a job.
    const QString backend = root.filePath(QStringLiteral("bin/backend/keepfile"));
    if (!writeFile(backend, kBackend))
        return fail(QStringLiteral("cannot write the test backend"));
    // Mode 0700 makes the scheduler run the backend as root, which may write into our folder.
    ::chmod(QFile::encodeName(backend).constData(), 0700);

    const QString r = root.path();
    const QByteArray files = QStringLiteral("ServerRoot %1\n"
                                            "RequestRoot %1/spool\n"
                                            "TempDir %1/tmp\n"
                                            "CacheDir %1/cache\n"
                                            "StateDir %1/state\n"
                                            "ServerBin %1/bin\n"
                                            "DataDir /usr/share/cups\n"
                                            "AccessLog %1/log/access_log\n"
                                            "ErrorLog %1/log/error_log\n"
                                            "PageLog %1/log/page_log\n"
                                            "Printcap %1/printcap\n"
                                            "SystemGroup root\n")
                                 .arg(r)
                                 .toUtf8();
    const QByteArray conf = QStringLiteral("Listen %1/cups.sock\n"
                                           "Browsing No\n"
                                           "LogLevel warn\n"
                                           "DefaultAuthType None\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n"
                                           "</Location>\n"
                                           "<Policy default>\n  <Limit All>\n"
                                           "    Order deny,allow\n  </Limit>\n</Policy>\n")
                                .arg(r)
                                .toUtf8();
    // The scheme in DeviceURI selects the backend program of the same name, and the script strips
    // "keepfile:" to get the output path.
    const QByteArray printers = QStringLiteral("<Printer %1>\nDeviceURI keepfile:%2\n"
                                               "State Idle\nAccepting Yes\n</Printer>\n")
                                    .arg(queueName(), outputPath())
                                    .toUtf8();
    if (!writeFile(root.filePath(QStringLiteral("cups-files.conf")), files) ||
        !writeFile(root.filePath(QStringLiteral("cupsd.conf")), conf) ||
        !writeFile(root.filePath(QStringLiteral("printers.conf")), printers))
        return fail(QStringLiteral("cannot write the scheduler's configuration"));

    // Error output is merged in so that the failure message below can include it.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // The -f option keeps cupsd in the foreground. Otherwise it would detach, and m_cupsd would no
    // longer follow the real scheduler.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                          root.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                          root.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(5000))
        return fail(QStringLiteral("cupsd did not start: ") + m_cupsd.errorString());
    m_started = true;

    const QString socketPath = root.filePath(QStringLiteral("cups.sock"));
    QDeadlineTimer deadline(10000);
    bool listening = false;
    // A started process may not be listening yet, so this retries for up to ten seconds and gives
    // up early if cupsd exits.
    while (!deadline.hasExpired() && m_cupsd.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(200)) {
            listening = true;
            break;
        }
        QThread::msleep(100);
    }
    if (!listening) {
        const QString output = QString::fromLocal8Bit(m_cupsd.readAll()).trimmed();
        return fail(QStringLiteral("cupsd did not come up: ") + output);
    }

    // Kept separately because qgetenv returns an empty array both for an unset variable and for an
    // empty one.
    m_serverWasSet = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_oldServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socketPath.toUtf8());
    m_serverSet = true;
    return true;
#endif
}

void CupsSandbox::stop() {
    if (m_serverSet) {
        if (m_serverWasSet)
            qputenv("CUPS_SERVER", m_oldServer);
        else
            qunsetenv("CUPS_SERVER");
        m_serverSet = false;
    }
    if (m_started) {
        m_cupsd.terminate();
        // terminate() asks for an orderly shutdown; kill() follows only if that takes more than
        // five seconds.
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
        m_started = false;
    }
}
