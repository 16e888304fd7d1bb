/*
 * Sends jobs built by EscPosGenerator through a NetworkPrintTransport to a DemoPrinterPeer in the
 * same process, then checks the stored bytes, the jobReceived signal and the text file written for
 * the second job. A second test occupies a port first, to see the peer settle on another one.
 */
#include "await_task.h"
#include "demo_printer_peer.h"
#include "test_registry.h"

#include "printing/escpos_generator.h"
#include "printing/network_print_transport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using demobackend::DemoPrinterPeer;

// The demo's network printer: it takes jobs from the till's own network transport, keeps each
// one and writes it as readable text; it moves to a free port when its usual one is taken.
class TestDemoPrinterPeer : public QObject {
    Q_OBJECT
private:
    static QByteArray sampleJob(const QString& line) {
        printing::EscPosGenerator job(printing::PaperSize::mm80, QStringLiteral("default"));
        job.codeTable(QStringLiteral("CP1252"));
        job.text(line, {.bold = true});
        job.drawerPulse();
        return job.bytes();
    }

private slots:
    void keepsAndWritesEachJob() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        DemoPrinterPeer peer;
        // Port 0 lets the system pick a free port, which does not count as having moved to
        // another.
        QVERIFY(peer.listen(0) != 0);
        QVERIFY(!peer.onOtherPort());
        const QString folder = home.path() + QStringLiteral("/jobs");
        peer.setOutputFolder(folder);
        QSignalSpy received(&peer, &DemoPrinterPeer::jobReceived);

        for (const QString& line : {QStringLiteral("First"), QStringLiteral("Caf\u00e9")}) {
            printing::NetworkPrintTransport transport(DemoPrinterPeer::host(), peer.port(),
                                                      std::chrono::milliseconds(2000));
            const auto result = testsupport::await(transport.send(sampleJob(line)));
            QVERIFY2(result.ok(), qPrintable(result.detail));
        }
        // The signals are waited for with events running, because the last one need not have come
        // by the time send() is done.
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(peer.jobs().size(), 2);
        // The same line gives the same bytes each time, so a newly built job can serve as the
        // expected value.
        QCOMPARE(peer.jobs().at(1), sampleJob(QStringLiteral("Caf\u00e9")));

        QFile written(folder + QStringLiteral("/printer-job-2.txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(written.readAll()).split(u'\n');
        QVERIFY(lines.at(0).startsWith(QStringLiteral("==== printer job 2 on 127.0.0.1:")));
        QCOMPARE(lines.at(1), QStringLiteral("Caf\u00e9"));
        // In job order: the CP1252 table, the four style commands a fresh job states before its
        // text (left, bold on, underline off, normal size), then the drawer pulse.
        QCOMPARE(
            lines.at(2),
            QStringLiteral(
                "==== commands: ESC t 16, ESC a 0, ESC E 1, ESC - 0, GS ! 0, ESC p 48 51 48 ===="));
    }

    void takesAFreePortWhenItsOwnIsTaken() {
        QTcpServer squatter;
        // The server holds its port until the test ends, so the port asked for below is taken.
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        DemoPrinterPeer peer;
        const quint16 port = peer.listen(squatter.serverPort());
        QVERIFY(port != 0);
        QVERIFY(port != squatter.serverPort());
        QVERIFY(peer.onOtherPort());
        QCOMPARE(peer.port(), port);
    }
};

POS_TEST_CLASS(TestDemoPrinterPeer)
#include "tst_demo_printer_peer.moc"
