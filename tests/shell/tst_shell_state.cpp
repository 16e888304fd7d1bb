/*
 * Checks two state providers through their changed signal. The connectivity one is driven by a
 * scripted source and must signal only when the connected state flips, while the bottom bar one
 * must signal on an index update even when the value stays the same. The signal tests attach a spy
 * and compare its running total, so each count builds on the steps before it.
 */
#include "platform/connectivity_source.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using platform::LinkKind;
using Links = QList<LinkKind>;
// Lets the test data columns carry the list and QFETCH read it back by type.
Q_DECLARE_METATYPE(Links)

namespace {

// A platform that reports what the test tells it to.
class ScriptedLinks : public platform::ConnectivitySource {
public:
    Links current;
    QList<LinkKind> currentLinks() const override { return current; }
    // Stores the list before emitting, so a slot that calls currentLinks() during the signal reads
    // the same links it was handed.
    void report(const Links& links) {
        current = links;
        emit linksChanged(links);
    }
};

} // namespace

class TestConnectivityProvider : public QObject {
    Q_OBJECT
private slots:
    void hasConnection_data() {
        QTest::addColumn<Links>("links");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty list") << Links{} << false;
        QTest::newRow("none") << Links{LinkKind::none} << false;
        // One entry other than none is enough to count as connected, so repeating none still means
        // offline.
        QTest::newRow("none twice") << Links{LinkKind::none, LinkKind::none} << false;
        QTest::newRow("wifi") << Links{LinkKind::wifi} << true;
        QTest::newRow("none and ethernet") << Links{LinkKind::none, LinkKind::ethernet} << true;
        QTest::newRow("vpn") << Links{LinkKind::vpn} << true;
        QTest::newRow("other") << Links{LinkKind::other} << true;
    }
    void hasConnection() {
        QFETCH(Links, links);
        QFETCH(bool, expected);
        QCOMPARE(ConnectivityProvider::hasConnection(links), expected);
    }

    // The platform repeats itself; screens must hear only real transitions.
    void announcesOnlyChanges() {
        ScriptedLinks links;
        links.current = {LinkKind::wifi};
        ConnectivityProvider provider(&links, false);
        QSignalSpy changes(&provider, &ConnectivityProvider::changed);

        // The provider was built as disconnected while the source already has wifi, so starting to
        // listen is itself a transition and gives count 1.
        provider.startListeningToConnectivity();
        QCOMPARE(changes.count(), 1);
        QVERIFY(provider.isConnected());

        // Adding ethernet and dropping it again stays connected throughout, so the count remains
        // 1.
        links.report({LinkKind::wifi, LinkKind::ethernet});
        links.report({LinkKind::wifi});
        QCOMPARE(changes.count(), 1);

        links.report({LinkKind::none});
        QCOMPARE(changes.count(), 2);
        QVERIFY(!provider.isConnected());

        // An empty list and a lone none both mean offline, the state already announced, so the
        // count remains 2.
        links.report({});
        links.report({LinkKind::none});
        QCOMPARE(changes.count(), 2);

        links.report({LinkKind::mobile});
        QCOMPARE(changes.count(), 3);
        QVERIFY(provider.isConnected());
    }

    void startUpValueStandsUntilItChanges() {
        ScriptedLinks links;
        links.current = {LinkKind::ethernet};
        ConnectivityProvider provider(&links, true);
        QSignalSpy changes(&provider, &ConnectivityProvider::changed);
        QVERIFY(provider.isConnected());
        // The source agrees with the true passed at construction, so there is nothing to announce.
        provider.startListeningToConnectivity();
        QCOMPARE(changes.count(), 0);
        provider.changeConnectivityStatus(true);
        QCOMPARE(changes.count(), 0);
    }

    void listeningAgainKeepsOneSubscription() {
        ScriptedLinks links;
        links.current = {LinkKind::wifi};
        ConnectivityProvider provider(&links, true);
        provider.startListeningToConnectivity();
        provider.startListeningToConnectivity();
        // Attached after both starts, so only the report below is counted.
        QSignalSpy changes(&provider, &ConnectivityProvider::changed);
        links.report({LinkKind::none});
        QCOMPARE(changes.count(), 1);
    }

    // The Qt source answers on any machine: a link kind, or "other" when it cannot tell.
    void qtSourceAlwaysAnswers() {
        platform::QtConnectivitySource source;
        const Links current = source.currentLinks();
        QVERIFY(!current.isEmpty());
        if (!source.hasBackend())
            QCOMPARE(current, Links{LinkKind::other});
    }
};

class TestBottomBarProvider : public QObject {
    Q_OBJECT
private slots:
    void announcesEvenWhenUnchanged() {
        BottomBarProvider provider(0);
        QSignalSpy changes(&provider, &BottomBarProvider::changed);
        provider.updateCurrentIndex(0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(provider.currentIndex(), 0);
        provider.updateCurrentIndex(1);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(provider.currentIndex(), 1);
    }
};

POS_TEST_CLASS(TestConnectivityProvider)
POS_TEST_CLASS(TestBottomBarProvider)
#include "tst_shell_state.moc"
