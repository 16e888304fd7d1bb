/*
 * Tests the default payment page and the profile page as widgets, on top of the fixture's objects.
 * The payment page draws its rows from an OrderProvider and passes a choice back to it, and the
 * choice also ends up in the local database. The profile page follows the app settings and shows a
 * loading state until they are loaded. The badge letter and the panel size are static
 * calculations, tested without a page or a fixture.
 */
#include "constants/constant_colors.h"
#include "login_fixture.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "test_registry.h"
#include "ui/styles.h"
#include "view/settings/payment_method_selection_settings.h"
#include "view/settings/profile_page.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>

using feedback::Sound;
using logintest::LoginFixture;

namespace {

model::PaymentOptionModel option(const char* code, const char* name, const char* logo = "") {
    model::PaymentOptionModel o;
    o.paymentCode = QString::fromLatin1(code);
    o.paymentName = QString::fromLatin1(name);
    o.paymentLogo = QString::fromLatin1(logo);
    return o;
}

// The positions matter to the tests: 0 is cash without a logo, 1 is the card with a logo that
// fails to load, 2 has a name but no code.
QList<model::PaymentOptionModel> threeMethods() {
    model::PaymentOptionModel noCode;
    noCode.paymentName = QStringLiteral("Voucher");
    return {option("cash", "Cash"), option("windcave", "Card", "https://127.0.0.1:1/card.png"),
            noCode};
}

// The order state the page reads, on the fixture's back end and links.
struct OrderState {
    explicit OrderState(LoginFixture& f)
        : connectivity(&f.links, true)
        , order(f.feedback, f.api, connectivity, [] { return false; }) {}
    // Members are initialised in the order of declaration, and order is given connectivity, so
    // connectivity has to stay first.
    ConnectivityProvider connectivity;
    OrderProvider order;
};

} // namespace

class TestDefaultPaymentPage : public QObject {
    Q_OBJECT
private slots:
    void emptyListShowsNoRows() {
        LoginFixture f;
        OrderState state(f);
        view::PaymentMethodSelectionSettings page(&state.order, &f.feedback, nullptr, {});
        QCOMPARE(page.rowCount(), 0);
    }

    void rowsShowTheOrderState() {
        LoginFixture f;
        OrderState state(f);
        OrderProvider& order = state.order;
        order.setPaymentOptionsList(threeMethods());
        // Chosen before the page is built, so this checks the first drawing;
        // choiceSurvivesRestart() covers changes after it.
        order.selectDefaultPaymentOption(1, threeMethods()[1]);
        view::PaymentMethodSelectionSettings page(&order, &f.feedback, nullptr, {});
        QCOMPARE(page.rowCount(), 3);
        QCOMPARE(page.nameAt(0)->text(), QStringLiteral("Cash"));
        QVERIFY(!page.radioAt(0)->isChecked());
        QVERIFY(page.radioAt(1)->isChecked());
        QCOMPARE(page.nameAt(1)->palette().color(QPalette::WindowText),
                 ui::color(view::PaymentMethodSelectionSettings::nameColour(1, 1)));
        // Without this, equal colours for both cases would let the check above pass on an unmarked
        // row.
        QVERIFY(view::PaymentMethodSelectionSettings::nameColour(0, 1) !=
                view::PaymentMethodSelectionSettings::nameColour(1, 1));
        // No logo address, or one that cannot be loaded: the grey payment icon.
        QCOMPARE(page.logoAt(0)->state(), view::PaymentLogo::State::Placeholder);
        // Row 1 has an address, so its load may still be running and has to fail first;
        // QTRY_COMPARE polls for that, while row 0 can be checked at once.
        QTRY_COMPARE(page.logoAt(1)->state(), view::PaymentLogo::State::Placeholder);
    }

    // A choice marks its row, colours its name and is still the default after a restart.
    void choiceSurvivesRestart_data() {
        QTest::addColumn<bool>("fromTitle");
        QTest::addColumn<QList<Sound>>("sounds");
        QTest::newRow("radio button") << false << QList<Sound>{};
        QTest::newRow("title") << true << QList<Sound>{Sound::Button};
    }
    void choiceSurvivesRestart() {
        QFETCH(bool, fromTitle);
        QFETCH(QList<Sound>, sounds);
        LoginFixture f;
        OrderState state(f);
        OrderProvider& order = state.order;
        view::PaymentMethodSelectionSettings page(&order, &f.feedback, nullptr, {});
        // The list arrives after the page opened: the page follows the order state.
        order.setPaymentOptionsList(threeMethods());
        QCOMPARE(page.rowCount(), 3);
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The radio button is clicked 8 pixels from its left edge, where the indicator sits:
        // QRadioButton reacts on its indicator and label, so the centre of a wide button could
        // miss.
        if (fromTitle)
            QTest::mouseClick(page.titleAt(0), Qt::LeftButton);
        else
            QTest::mouseClick(page.radioAt(0), Qt::LeftButton, {},
                              QPoint(8, page.radioAt(0)->height() / 2));
        QCOMPARE(order.defaultSelectedPaymentOptionIndex(), 0);
        QCOMPARE(order.defaultSelectedPaymentOptionCode(), QStringLiteral("cash"));
        QCOMPARE(f.feedback.sounds, sounds);
        // The pointer is tested first, so that a moment without a row 0 counts as "not yet" and
        // the polling goes on instead of crashing.
        QTRY_VERIFY(page.radioAt(0) && page.radioAt(0)->isChecked());
        QCOMPARE(page.nameAt(0)->palette().color(QPalette::WindowText),
                 ui::color(constants::ConstantColors::primaryOrange));

        // A restart: a new database object over the same file.
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        // The option is compared as a whole model, not by its code alone, and it is read through
        // the new database object.
        QCOMPARE(LocalDatabase::getDefaultPaymentMethod(), option("cash", "Cash"));
    }

    // An entry without a code becomes the default with the code "".
    void entryWithoutCode() {
        LoginFixture f;
        OrderState state(f);
        OrderProvider& order = state.order;
        order.setPaymentOptionsList(threeMethods());
        // Starting from cash makes the switch visible: the code goes from "cash" to "" and the
        // index from 0 to 2.
        order.selectDefaultPaymentOption(0, threeMethods()[0]);
        order.selectDefaultPaymentOption(2, threeMethods()[2]);
        QCOMPARE(order.defaultSelectedPaymentOptionCode(), QString(""));
        QCOMPARE(order.defaultSelectedPaymentOptionIndex(), 2);
        QCOMPARE(LocalDatabase::getDefaultPaymentMethod().paymentName, QStringLiteral("Voucher"));
    }
};

class TestProfilePage : public QObject {
    Q_OBJECT
private slots:
    void loadingThenProfile() {
        LoginFixture f;
        // Written straight to the database, so the app settings do not have the user until load()
        // runs and the page can be caught loading.
        logintest::await(LocalDatabase::saveUserDetails(logintest::sampleUser()));
        view::ProfilePage page(f.appSettings.get(), &f.feedback, nullptr, {});
        QVERIFY(page.showsLoading());
        QVERIFY(page.panel() == nullptr);
        logintest::await(f.appSettings->load());
        QVERIFY(!page.showsLoading());
        QCOMPARE(page.badgeText(), QStringLiteral("C"));
        QCOMPARE(page.rowValues(), (QStringList{"casey", "cashier", "casey@shop.test"}));
    }

    void badge_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("lower case") << "mia"
                                    << "M";
        QTest::newRow("empty") << ""
                               << "";
        // Upper-casing has to cover letters outside ASCII: "é" becomes "É".
        QTest::newRow("accented") << "élodie"
                                  << "É";
    }
    void badge() {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(view::ProfilePage::badgeLetter(name), letter);
    }

    void panelSize_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<int>("top");
        // The height is 800 in all three rows, so the differences come from the width. At 400 the
        // panel fills the window's width and the top margin is 10; at 1280 it takes 752 and the
        // margin is 20.
        QTest::newRow("phone") << 400.0 << 800.0 << 400 << 400 << 10;
        QTest::newRow("tablet") << 850.0 << 800.0 << 500 << 340 << 20;
        QTest::newRow("desktop") << 1280.0 << 800.0 << 752 << 384 << 20;
    }
    void panelSize() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, panelWidth);
        QFETCH(int, panelHeight);
        QFETCH(int, top);
        const auto g = view::ProfilePage::panelGeometry(width, height);
        QCOMPARE(g.width, panelWidth);
        QCOMPARE(g.height, panelHeight);
        QCOMPARE(g.topMargin, top);
    }
};

POS_TEST_CLASS(TestDefaultPaymentPage)
POS_TEST_CLASS(TestProfilePage)
#include "tst_settings_pages.moc"
