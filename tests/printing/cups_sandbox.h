#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private CUPS scheduler for the tests: its own configuration, spool and socket in a temporary
// folder, one raw queue whose backend writes each job's bytes to a file. Nothing of the system's
// CUPS setup is read or changed; the scheduler runs only while the sandbox lives, and
// CUPS_SERVER points at it meanwhile. Needs root (the scheduler drops to the "lp" user itself).
class CupsSandbox {
public:
    CupsSandbox() = default;
    ~CupsSandbox();
    CupsSandbox(const CupsSandbox&) = delete;
    CupsSandbox& operator=(const CupsSandbox&) = delete;

    // False, with the reason in whyNot(), when a scheduler cannot run here.
    bool start();
    QString whyNot() const { return m_whyNot; }

    static QString queueName() { return QStringLiteral("TestRaw"); }
    // Where the queue's backend leaves the bytes of the last job.
    QString outputPath() const;

private:
    bool fail(const QString& why);
    void stop();

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_whyNot;
    bool m_serverSet = false;
    bool m_serverWasSet = false;
    QByteArray m_oldServer;
    bool m_started = false;
};
