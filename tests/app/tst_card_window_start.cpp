#include "view/payment/payment_web_window.h"
#include "test_registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QTest>

// The card window's web engine is loaded with the first card window, long after the application
// object was made: whatever the engine needs said before that object must already have been
// said by the program that links the card window, and the engine must not be loaded before.
class CardWindowStartTest : public QObject {
    Q_OBJECT
private slots:
    void sharedGlContextsAskedBeforeTheApplication() {
        // The program links the card window: a window can be asked for.
        QVERIFY(view::paymentWebWindowFactory({}));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        // Only an application made after the attribute was set creates the context they share.
        QVERIFY(QOpenGLContext::globalShareContext());
    }

    void webEngineNotLoadedBeforeACardWindow() {
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY(loaded.contains("libQt6Widgets"));
        QVERIFY(!loaded.contains("libQt6WebEngine"));
    }
};

POS_TEST_CLASS(CardWindowStartTest)
#include "tst_card_window_start.moc"
