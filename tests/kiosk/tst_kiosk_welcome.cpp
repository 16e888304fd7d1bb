#include "kiosk_root.h"
#include "test_registry.h"

#include "data/local_database.h"
#include "providers/customer_info/customer_info_provider.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_staff_exit_button.h"
#include "view/kiosk/kiosk_welcome_screen.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

class TestKioskWelcome : public QObject {
    Q_OBJECT
private slots:
    void title_data() {
        QTest::addColumn<QString>("merchantName");
        QTest::addColumn<QString>("title");
        QTest::newRow("no name") << QString() << QStringLiteral("Welcome");
        QTest::newRow("a name") << QStringLiteral("Harbour Kitchen") << QStringLiteral("Harbour Kitchen");
    }
    void title() {
        QFETCH(QString, merchantName);
        QFETCH(QString, title);
        QCOMPARE(view::kioskWelcomeTitle(merchantName), title);
    }

    // The shell's first page names the merchant held, and follows a later change of it.
    void shellWelcomesWithTheMerchantsName() {
        kiosktest::KioskRoot r(true, true);
        auto* shell = qobject_cast<view::KioskAppRoot*>(r.root->home()->currentPage());
        QVERIFY(shell);
        auto* welcome = qobject_cast<view::KioskWelcomeScreen*>(shell->navigator()->currentWidget());
        QVERIFY(welcome);
        QCOMPARE(welcome->title()->text(), QStringLiteral("Welcome"));
        QVERIFY(welcome->staffExit());
        auto& customers = r.root->get<CustomerInfoProvider>();
        model::MerchantInfo info = customers.merchantInfo();
        info.merchantName = QStringLiteral("Harbour Kitchen");
        customers.setMerchantInfo(info);
        emit customers.changed();
        QCOMPARE(welcome->title()->text(), QStringLiteral("Harbour Kitchen"));
    }

    // Every new welcome page asks for the merchant's name once it is shown, from the back end
    // when online and from the stored copy otherwise; a device that starts as a kiosk names the
    // merchant too.
    void eachWelcomePageLoadsTheMerchant() {
        kiosktest::KioskRoot r(true, true, 1280, QStringLiteral("Harbour Kitchen"));
        auto* shell = qobject_cast<view::KioskAppRoot*>(r.root->home()->currentPage());
        QVERIFY(shell);
        const auto welcome = [shell] {
            return qobject_cast<view::KioskWelcomeScreen*>(shell->navigator()->currentWidget());
        };
        QVERIFY(welcome());
        QTRY_COMPARE(welcome()->title()->text(), QStringLiteral("Harbour Kitchen"));
        QCOMPARE(r.backend.requestsTo(QStringLiteral("/getMerchantInfo")).size(), 1);

        shell->showWelcomeAlone();
        QTRY_COMPARE(r.backend.requestsTo(QStringLiteral("/getMerchantInfo")).size(), 2);

        // Offline: the stored copy, nothing asked.
        QTest::qWait(50);
        r.settings.setIsOfflineMode(true);
        model::MerchantInfo stored = LocalDatabase::getMerchantInfo();
        stored.merchantName = QStringLiteral("Stored Cafe");
        LocalDatabase::saveMerchantInfo(stored);
        shell->showWelcomeAlone();
        QTRY_COMPARE(welcome()->title()->text(), QStringLiteral("Stored Cafe"));
        QCOMPARE(r.backend.requestsTo(QStringLiteral("/getMerchantInfo")).size(), 2);
    }

    // A tap on the page starts an order once it has been delivered; a tap on the staff exit
    // does not.
    void tapStartsAnOrderButNotOnTheExit() {
        QWidget window;
        window.resize(800, 600);
        int started = 0;
        auto* welcome = new view::KioskWelcomeScreen({}, {}, nullptr, [&started] { ++started; },
                                                     &window);
        welcome->resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(welcome->staffExit(), Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(started, 0);
        QTest::mouseClick(welcome, Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(started, 0);
        QTRY_COMPARE(started, 1);
        QCOMPARE(welcome->staffExit()->tapCount(), 1);
    }
};

POS_TEST_CLASS(TestKioskWelcome)
#include "tst_kiosk_welcome.moc"
