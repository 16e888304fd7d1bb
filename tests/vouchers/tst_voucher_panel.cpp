/*
 * Drives the voucher and points controls of the desktop and phone cart panels with simulated keys
 * and clicks, then checks which back-end path was called and what the panel shows. PanelFixture
 * puts a panel in a window over VoucherFixture's state objects, whose fake back end answers with
 * replies set in advance. A test fills the cart and sets the replies first, then calls show(),
 * types and clicks, and lets settle() wait for the answer before it reads rows or buttons. The
 * routing test needs no widgets and asks the routing function directly.
 */
#include "voucher_fixture.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/cart_panel/voucher_points_routing.h"
#include "providers/price_override/price_override_provider.h"
#include "view/cart/cart.h"
#include "view/cart/voucher_points_hooks.h"

#include "test_registry.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace vouchertest;

namespace {

// Gives the full path of a screenshot and creates its folder on the way: with POS_TEST_OUTPUT set
// to /out, the name "points-redeemed-phone" becomes /out/vouchers/points-redeemed-phone.png.
// Without the variable the folder lies under the system's temp directory.
QString shotPath(const QString& name) {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/vouchers");
    // save() does not create folders, so the path has to exist before a caller writes to it.
    // mkpath() also succeeds when the folder is already there.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The cart panels over a cashier's state objects, their voucher and points buttons bound as the
// application binds them.
struct PanelFixture {
    PanelFixture() {
        await(settings.load());
        deps.appSettings = &settings;
        deps.order = &f.order();
        deps.tables = &f.tables();
        deps.customers = &f.customers();
        deps.connectivity = &f.connectivity;
        deps.priceOverride = &prices;
        deps.feedback = &f.feedback;
        view::bindVoucherPoints(deps);
        // Built with the window as its parent, the layout installs itself there, which is what
        // lets show() reach it through window.layout().
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    // A destructor's body runs before the members are destroyed, so the windows close while the
    // state objects behind the panels still exist.
    ~PanelFixture() { QApplication::closeAllWindows(); }

    // Builds the phone panel below 650 pixels and the desktop panel from 650 up. Set up the cart,
    // customer and mode first, because the panel is drawn from them here. Another call on the same
    // fixture would add a second panel beside the first.
    view::CartPanelBase* show(int width) {
        view::CartPanelBase* panel =
            width < 650 ? static_cast<view::CartPanelBase*>(new view::CartMobile(deps))
                        : new view::Cart(deps, &window);
        window.resize(width, 900);
        // Adding the panel to the layout makes the window its parent. CartMobile is created
        // without one, so this is also what gets it deleted with the window.
        window.layout()->addWidget(panel);
        window.show();
        panel->rebuild();
        QTest::qWait(20);
        return panel;
    }
    // Waits until the operation behind a tap has answered and the panel has redrawn.
    void settle(view::CartPanelBase* panel, int messages) {
        // The count covers all messages since the fixture was made, so successive steps of one
        // test pass 1, 2, 3 and so on. On a timeout the macro returns from settle() alone: the
        // test function goes on, with the panel not rebuilt.
        QTRY_COMPARE(f.feedback.messages.size(), messages);
        QTest::qWait(20);
        panel->rebuild();
    }
    // Finds a button by its exact text and skips hidden ones, so a result means the cashier can
    // see it. Returns null when there is none.
    QPushButton* button(const QString& text) {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }
    // Matches the start of the label because the rest varies, as in "Less Voucher (10.00%)". The
    // first matching row comes back as label=value, and a fixed text stands for no match so that a
    // test can compare for a row's absence too.
    static QString rowValue(view::CartPanelBase* panel, const QString& labelStart) {
        for (const cartpanel::TotalsRow& row : panel->totalsRows())
            if (row.label.startsWith(labelStart))
                return row.label + QLatin1Char('=') + row.value;
        return QStringLiteral("<no row>");
    }

    // Members are built in this order and destroyed in reverse. The fixture comes first because
    // the price provider takes references from it, and the window last so that its panels go
    // before the state they point to.
    VoucherFixture f;
    AppSettingsProvider settings;
    PriceOverrideProvider prices{f.feedback, f.api, f.order()};
    view::CartDeps deps;
    QWidget window;
};

// The demo back end's prices of "SAVE10" and of 100 points on a 20.00 cart.
void priceAsTheBackEndDoes(VoucherFixture& f) {
    // The replies are fixed and not computed from the request: 10% of 20.00 is 2.00, so a test
    // with another cart total needs other figures.
    f.backend.setReply("POST", "/applyVoucher_offline",
                       voucherReply(1, "2.00", voucherJson("SAVE10", "percentage", 10)));
    f.backend.setReply("POST", "/applyRedeemPoints_posoffline",
                       pointsReply(true, 5, QStringLiteral("Points redeemed")));
}

} // namespace

// Each test function makes its own fixture, so no cart, customer or message carries over from one
// data row to the next.
class VoucherPanelTest : public QObject {
    Q_OBJECT
private slots:
    // A cashier types a voucher and points, applies both and undoes both, on either panel.
    void applyAndUndo_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("phone") << 420;
    }
    void applyAndUndo() {
        QFETCH(int, width);
        PanelFixture p;
        p.f.localCart(QStringLiteral("20.00"));
        p.f.chooseCustomer();
        priceAsTheBackEndDoes(p.f);
        view::CartPanelBase* panel = p.show(width);
        // The limit has to match the one in show(). The suffix keeps the two rows from overwriting
        // each other's screenshots.
        const QString suffix = width < 650 ? QStringLiteral("phone") : QStringLiteral("desktop");

        QVERIFY(panel->voucherInput());
        QTest::keyClicks(panel->voucherInput(), QStringLiteral("SAVE10"));
        QTest::mouseClick(panel->voucherButton(), Qt::LeftButton);
        p.settle(panel, 1);
        QCOMPARE(p.f.feedback.lastMessage(), OrderProvider::kVoucherApplied);
        QCOMPARE(p.f.backend.requestsTo("/applyVoucher_offline").size(), qsizetype(1));
        // The label shows the voucher's percentage and the value the amount the back end answered,
        // 2.00 off the 20.00 cart.
        QCOMPARE(PanelFixture::rowValue(panel, "Less Voucher"),
                 QStringLiteral("Less Voucher (10.00%)=($2.00)"));
        QVERIFY(p.button(QStringLiteral("Remove Voucher")));
        QVERIFY(p.window.grab().save(shotPath(QStringLiteral("voucher-applied-") + suffix)));

        QVERIFY(panel->pointsInput());
        QTest::keyClicks(panel->pointsInput(), QStringLiteral("100"));
        QTest::mouseClick(panel->redeemButton(), Qt::LeftButton);
        p.settle(panel, 2);
        QCOMPARE(p.f.feedback.lastMessage(), QStringLiteral("Points redeemed"));
        const testsupport::RecordedRequest redeem = p.f.backend.lastRequest();
        QCOMPARE(redeem.apiPath, QStringLiteral("/applyRedeemPoints_posoffline"));
        QCOMPARE(redeem.queryValue("points"), QStringLiteral("100"));
        // Points are redeemed against what is left after the voucher: 20.00 - 2.00 = 18.0.
        QCOMPARE(redeem.queryValue("subtotal"), QStringLiteral("18.0"));
        QCOMPARE(PanelFixture::rowValue(panel, "Points"), QStringLiteral("Points (100)=($5.00)"));
        // Both reductions count: 20.00 - 2.00 - 5.00 = 13.00.
        QCOMPARE(p.f.total(), 13.0);
        QVERIFY(p.window.grab().save(shotPath(QStringLiteral("points-redeemed-") + suffix)));

        // The undo runs in reverse order, points first, and the total must come back to the full
        // 20.00 once the voucher is gone as well.
        QTest::mouseClick(p.button(QStringLiteral("Remove points")), Qt::LeftButton);
        p.settle(panel, 3);
        QCOMPARE(p.f.feedback.lastMessage(), OrderProvider::kPointsUndone);
        QCOMPARE(PanelFixture::rowValue(panel, "Points"), QStringLiteral("<no row>"));
        QTest::mouseClick(p.button(QStringLiteral("Remove Voucher")), Qt::LeftButton);
        p.settle(panel, 4);
        QCOMPARE(p.f.feedback.lastMessage(), OrderProvider::kVoucherRemoved);
        QCOMPARE(PanelFixture::rowValue(panel, "Less Voucher"), QStringLiteral("<no row>"));
        QCOMPARE(p.f.total(), 20.0);
        // The entry field has to be back after the removal, so that another voucher can be typed.
        QVERIFY(panel->voucherInput());
    }

    // A server cart goes to the back end's own cart operations.
    void serverCartUsesTheServerOperations() {
        PanelFixture p;
        p.f.serverCart();
        p.f.chooseCustomer();
        p.f.backend.setReply("POST", "/applyVoucher", FakeReply::envelope(1, "Voucher added"));
        view::CartPanelBase* panel = p.show(1280);
        QVERIFY(panel->voucherInput());
        QTest::keyClicks(panel->voucherInput(), QStringLiteral("SAVE10"));
        QTest::mouseClick(panel->voucherButton(), Qt::LeftButton);
        p.settle(panel, 1);
        QCOMPARE(p.f.feedback.lastMessage(), QStringLiteral("Voucher added"));
        QCOMPARE(p.f.backend.requestsTo("/applyVoucher").size(), qsizetype(1));
        // Both paths are counted because their names differ only by the suffix, and a call to the
        // offline one would mean the cart was routed as a local one.
        QCOMPARE(p.f.backend.requestsTo("/applyVoucher_offline").size(), qsizetype(0));
        // The back end holds this cart, so its new state has to be fetched again after the voucher
        // is accepted.
        QCOMPARE(p.f.reloads(), 1);
    }

    // "Use Voucher" without a name and "Redeem" without a whole number stop at the panel.
    void refusedAtThePanel_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Three spaces count as no name, so a test for an empty string alone would not be enough
        // in the panel.
        QTest::newRow("no voucher name") << "voucher"
                                         << "   " << cartpanel::kVoucherEmpty;
        QTest::newRow("points 1.5") << "points"
                                    << "1.5" << OrderProvider::kInvalidPoints;
        // A negative number is refused with the same message as a fraction, although it is whole.
        QTest::newRow("points -5") << "points"
                                   << "-5" << OrderProvider::kInvalidPoints;
    }
    void refusedAtThePanel() {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        PanelFixture p;
        p.f.localCart(QStringLiteral("20.00"));
        p.f.chooseCustomer();
        view::CartPanelBase* panel = p.show(1280);
        const bool voucher = button == QLatin1String("voucher");
        QTest::keyClicks(voucher ? panel->voucherInput() : panel->pointsInput(), typed);
        QTest::mouseClick(voucher ? panel->voucherButton() : panel->redeemButton(), Qt::LeftButton);
        // No reply is awaited here, so a short turn of the event loop replaces settle().
        QTest::qWait(20);
        QCOMPARE(p.f.feedback.lastMessage(), message);
        QVERIFY(p.f.backend.requests().isEmpty());
    }

    // Where the buttons send a cart: a cart kept here while online is priced by the back end
    // and kept here; anything else goes to the server operations.
    void routing_data() {
        QTest::addColumn<QString>("cart");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("local");
        QTest::newRow("local cart online") << "local" << false << true;
        // The same local cart changes its route with the mode alone: while queued it no longer
        // takes the path that asks the back end for a price.
        QTest::newRow("local cart queued") << "local" << true << false;
        QTest::newRow("table cart") << "server" << false << false;
    }
    void routing() {
        QFETCH(QString, cart);
        QFETCH(bool, queued);
        QFETCH(bool, local);
        VoucherFixture f;
        if (cart == QLatin1String("local"))
            f.localCart();
        else
            f.serverCart();
        f.offlineMode = queued;
        const model::UserDetailsModel user = await(LocalDatabase::getUserDetails());
        QCOMPARE(cartpanel::voucherPointsGoLocal(f.order(), user), local);
    }

    // The fields stay hidden in queued mode and on a phone order kept on this device; the points
    // field needs a chosen customer.
    void fieldsHidden_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("voucherShown");
        QTest::addColumn<bool>("pointsShown");
        QTest::newRow("online with a customer") << "customer" << true << true;
        QTest::newRow("online without a customer") << "nobody" << true << false;
        QTest::newRow("queued") << "queued" << false << false;
        QTest::newRow("phone order kept here") << "phone" << false << false;
    }
    void fieldsHidden() {
        QFETCH(QString, state);
        QFETCH(bool, voucherShown);
        QFETCH(bool, pointsShown);
        // Both panels must follow the same rules. A new fixture for each width keeps the mode and
        // cart set for one from reaching the other.
        for (const int width : {1280, 420}) {
            PanelFixture p;
            p.f.localCart(QStringLiteral("20.00"));
            // The queued and phone rows get a customer too, so a missing customer cannot be the
            // reason their points field is hidden.
            if (state != QLatin1String("nobody"))
                p.f.chooseCustomer();
            if (state == QLatin1String("queued")) {
                // The mode is set both on the fixture and in the settings object handed to the
                // panel, and before show(), which decides on the fields.
                p.f.offlineMode = true;
                p.settings.setIsOfflineMode(true);
            }
            if (state == QLatin1String("phone")) {
                Access::setPhoneOrder(p.f.order(), true);
                Access::setCurrentCartId(p.f.order(), VoucherFixture::kCartId);
            }
            view::CartPanelBase* panel = p.show(width);
            // A hidden field is reported as a null pointer, so callers have to check it before
            // typing into it.
            QCOMPARE(panel->voucherInput() != nullptr, voucherShown);
            QCOMPARE(panel->pointsInput() != nullptr, pointsShown);
        }
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, the moc output has to be included after
// it, at the end of the file.
POS_TEST_CLASS(VoucherPanelTest)
#include "tst_voucher_panel.moc"
