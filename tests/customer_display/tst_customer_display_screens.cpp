/*
 * Checks, on a desktop with exactly two screens, that the customer display window opens on the
 * non-primary one, covers its whole geometry and has an empty title.
 */
#include "test_registry.h"

#include "app/startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Run with two screens: the display fills the one that is not the primary.
class TestCustomerDisplayPlacement : public QObject {
    Q_OBJECT
private slots:
    void fillsTheOtherScreen() {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // A failed comparison returns from the test, so the index 1 below is never out of range.
        QCOMPARE(screens.size(), 2);
        QScreen* customer =
            screens[0] == QGuiApplication::primaryScreen() ? screens[1] : screens[0];
        QTemporaryDir dir;
        const std::unique_ptr<QWidget> window =
            app::createCustomerDisplayWindow(dir.filePath(QStringLiteral("cart.json")));
        app::showCustomerDisplayWindow(*window);
        // Showing is asynchronous, so screen and geometry are compared only once the window is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowHandle()->screen(), customer);
        QCOMPARE(window->geometry(), customer->geometry());
        QCOMPARE(window->windowTitle(), QString());
    }
};

POS_TEST_CLASS(TestCustomerDisplayPlacement)
#include "tst_customer_display_screens.moc"
