/*
 * Renders the merchant key, login, default payment and profile pages at 1280 and 400 pixels wide
 * and saves each as a PNG. One fixture per size feeds all four pages; at phone width the first two
 * use their mobile classes. No pixels are compared: the test fails if a page cannot be shown or
 * saved, or if the key page does not hydrate.
 */
#include "login_fixture.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "test_registry.h"
#include "ui/custom_input.h"
#include "view/login/add_merchant_key_page.h"
#include "view/login/connection_indicator.h"
#include "view/login/login_page.h"
#include "view/settings/payment_method_selection_settings.h"
#include "view/settings/profile_page.h"

#include <QLineEdit>
#include <QTest>

using logintest::LoginFixture;

namespace {

// Shows the page in a window of that size, lets it settle and saves what a person would see.
void shoot(QWidget& page, const QSize& size, const QString& name) {
    // A failing QVERIFY in here returns from shoot alone: the test is marked as failed, yet
    // pages() goes on to the next page.
    page.resize(size);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::qWait(150);
    // The width is part of the name, so the two rows do not overwrite each other: login at 400
    // gives login-400.png.
    const QString path = logintest::screenshotDir() + QLatin1Char('/') + name +
                         QStringLiteral("-%1.png").arg(size.width());
    QVERIFY2(page.grab().save(path), qPrintable(path));
    page.hide();
}

} // namespace

// Renders every page at desktop and phone widths for review (build/test-output/login).
class TestLoginScreenshots : public QObject {
    Q_OBJECT
private slots:
    void pages_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void pages() {
        QFETCH(QSize, size);
        const bool phone = size.width() < 650;
        LoginFixture f;
        // The pages get raw pointers to this provider and to the fixture's objects, so these are
        // declared before the pages and destroyed after them.
        ConnectivityProvider connectivity(&f.links, true);
        AuthPagesContext context;
        context.appSettings = f.appSettings.get();
        context.connectivity = &connectivity;
        context.api = &f.api;
        context.login = f.login.get();
        context.feedback = &f.feedback;
        LocalDatabase::saveBaseUrl(QStringLiteral("pos.demo-bistro.test:8443"));

        std::unique_ptr<view::MerchantKeyPageBase> keyPage;
        if (phone)
            keyPage = std::make_unique<view::AddMerchantKeyPageMobile>(context);
        else
            keyPage = std::make_unique<view::AddMerchantKeyPage>(context);
        // The page may not be hydrated when its constructor returns; a shot taken earlier could
        // catch it unfinished.
        QTRY_VERIFY(keyPage->isHydrated());
        shoot(*keyPage, size, QStringLiteral("merchant-key"));

        std::unique_ptr<view::LoginPageBase> login;
        if (phone)
            login = std::make_unique<view::LoginPageMobile>(context, "MK-1");
        else
            login = std::make_unique<view::LoginPage>(context, "MK-1");
        login->usernameField()->lineEdit()->setText(QStringLiteral("casey"));
        login->passwordField()->lineEdit()->setText(QStringLiteral("secret"));
        shoot(*login, size, QStringLiteral("login"));

        OrderProvider methods(f.feedback, f.api, connectivity, [] { return false; });
        model::PaymentOptionModel cash, card, account;
        cash.paymentCode = QStringLiteral("cash");
        cash.paymentName = QStringLiteral("Cash");
        card.paymentCode = QStringLiteral("windcave");
        card.paymentName = QStringLiteral("Card (EFTPOS, Visa, Mastercard)");
        account.paymentCode = QStringLiteral("account");
        account.paymentName = QStringLiteral("House account");
        // The list goes in before the default: index 1 refers to card in it, so the shot shows a
        // chosen row.
        methods.setPaymentOptionsList({cash, card, account});
        methods.selectDefaultPaymentOption(1, card);
        view::PaymentMethodSelectionSettings payment(
            &methods, &f.feedback, new view::ConnectionIndicator(&connectivity), {});
        shoot(payment, size, QStringLiteral("default-payment"));

        // Set before the page is built, since ProfilePage shows a loading state while the details
        // are not there.
        logintest::await(f.appSettings->setUserDetails(logintest::sampleUser()));
        view::ProfilePage profile(f.appSettings.get(), &f.feedback,
                                  new view::ConnectionIndicator(&connectivity), {});
        shoot(profile, size, QStringLiteral("profile"));
    }
};

POS_TEST_CLASS(TestLoginScreenshots)
#include "tst_screenshots.moc"
