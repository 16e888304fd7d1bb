#pragma once

#include "cart_fixture.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/price_override/price_override_provider.h"
#include "view/cart/cart.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace paneltest {

// Where a test saves the picture `name` of its area's screens: under POS_TEST_OUTPUT, else the
// temporary folder's "pos-test-output".
inline QString shotPath(const QString& area, const QString& name) {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QLatin1Char('/') + area;
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The cart panels' state objects for a user of the given type, and a window to show a panel in.
struct PanelWindow {
    explicit PanelWindow(const QString& userType = QStringLiteral("cashier"))
        : cart(userType) {
        carttest::await(settings.load());
        deps.appSettings = &settings;
        deps.order = &cart.order();
        deps.tables = &cart.tables();
        deps.customers = &cart.customers();
        deps.connectivity = &cart.connectivity;
        deps.priceOverride = &prices;
        deps.feedback = &cart.feedback;
        window.resize(1280, 800);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    ~PanelWindow() { QApplication::closeAllWindows(); }

    template <class W> W* show(W* widget, int width) {
        window.resize(width, 800);
        window.layout()->addWidget(widget);
        window.show();
        QTest::qWait(30);
        return widget;
    }
    // The panel a window of that width shows: the phone cart page below 650 px, else the panel.
    view::CartPanelBase* showPanel(int width) {
        if (width < 650)
            return show(new view::CartMobile(deps), width);
        return show(new view::Cart(deps, &window), width);
    }

    carttest::CartFixture cart;
    AppSettingsProvider settings;
    PriceOverrideProvider prices{cart.feedback, cart.api, cart.order()};
    view::CartDeps deps;
    QWidget window;
};

} // namespace paneltest
