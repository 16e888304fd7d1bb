/*
 * Takes one picture of a fast order at each of two window widths, driven by a 40 ms timer instead
 * of nested waits. Each step resizes the window, looks for a usable fast-order button, clicks it,
 * waits for the sale to be placed, then saves the picture and closes the checkout overlay. The
 * walker object keeps the step, the phase and the clocks between ticks, so every tick only checks
 * whether it may go on. A failed picture lets the walk continue but turns the final code into 1,
 * while a step that takes too long ends it at once.
 */
#include "demo_walk_orders.h"

#include "demo_walk_common.h"

#include "providers/app_settings/app_settings_provider.h"
#include "view/checkout/checkout_overlay.h"
#include "view/home/categories.h"
#include "view/home/home_products.h"
#include "view/product/product_card.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace demowalk {

namespace {

// Owned by the home widget through QObject parenting and deleted by finish() when the walk ends,
// so nobody else needs to keep a pointer to it.
class OrdersWalk : public QObject {
public:
    OrdersWalk(QWidget* home, QString dir, std::function<void(int)> done)
        : QObject(home)
        , m_home(home)
        , m_dir(std::move(dir))
        , m_done(std::move(done)) {
        // The steps must be filled before startStep() runs below, because it reads
        // m_steps[m_index] straight away.
        m_steps = {{1280, QStringLiteral("fast-order-desktop.png")},
                   {400, QStringLiteral("fast-order-phone.png")}};
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(40);
        startStep();
    }

private:
    struct Step {
        int width;
        QString picture;
    };
    // Resized looks for a button to click, Placing waits for that button to finish, and Settling
    // lets the result appear before the picture.
    enum class Phase { Resized, Placing, Settling };

    QWidget* window() const { return m_home ? m_home->window() : nullptr; }

    // Searched afresh on each call, since changing the category or the width can replace the
    // buttons. The first match in the widget tree wins.
    view::DirectOrderButton* visibleButton() const {
        QWidget* top = window();
        if (!top)
            return nullptr;
        for (view::DirectOrderButton* b : top->findChildren<view::DirectOrderButton*>())
            if (b->isVisible() && b->isEnabled() && b->shouldShow())
                return b;
        return nullptr;
    }

    void startStep() {
        // The home walk ends on the compact home, whose rows have no fast-order buttons.
        if (QWidget* top = window()) {
            if (auto* products = top->findChild<view::HomeProducts*>()) {
                if (AppSettingsProvider* settings = products->deps().appSettings) {
                    settings->setIsOnMaxHomePage(false);
                    settings->setIsMaxHomeMode(false);
                }
            }
        }
        if (QWidget* top = window())
            demobackend::walkAskSize(top, QSize(m_steps[m_index].width, 800));
        // The clock and m_lastChipAt are reset together because the second is a reading of the
        // first. A value of 6000 left from the last step would hold back category changes until
        // the new clock passed 7500 ms.
        m_phase = Phase::Resized;
        m_clock.restart();
        m_lastChipAt = 0;
    }

    void tick() {
        if (!window())
            return finish(1);
        // The clock restarts only in startStep(), so the 30 seconds cover all three phases of a
        // step together.
        if (m_clock.elapsed() > 30000) {
            int shown = 0, allowed = 0, all = 0;
            if (QWidget* top = window())
                for (view::DirectOrderButton* b : top->findChildren<view::DirectOrderButton*>()) {
                    ++all;
                    shown += b->isVisible() ? 1 : 0;
                    allowed += b->shouldShow() ? 1 : 0;
                }
            std::fprintf(stderr,
                         "demo: the fast order walk found no fast-order button (%d buttons, %d "
                         "visible, %d allowed)\n",
                         all, shown, allowed);
            save(QStringLiteral("walk-stuck-fast-order.png"));
            return finish(1);
        }
        switch (m_phase) {
        case Phase::Resized:
            if (m_clock.elapsed() < 300 || !demobackend::walkPicturesArrived())
                return;
            if (view::DirectOrderButton* b = visibleButton()) {
                m_button = b;
                // The phase changes before click(), which runs the button's handlers at once, so a
                // tick arriving during them does not click a second time.
                m_phase = Phase::Placing;
                b->click();
            } else if (m_clock.elapsed() - m_lastChipAt > 1500) {
                // Not every category sells single items: try the next one.
                m_lastChipAt = m_clock.elapsed();
                if (auto* products = window()->findChild<view::HomeProducts*>()) {
                    // The counter carries on from step to step and wraps round: with 5 chips, the
                    // sixth click is on the first again. The empty check also keeps the remainder
                    // from dividing by zero.
                    const auto chips = products->categories()->widget()->chips();
                    if (!chips.isEmpty())
                        chips[m_chip++ % chips.size()]->click();
                }
            }
            return;
        case Phase::Placing:
            // If the button is deleted while placing, the QPointer reads null and the step moves
            // on to Settling.
            if (m_button && m_button->isPlacing())
                return;
            m_phase = Phase::Settling;
            m_settled.restart();
            return;
        case Phase::Settling:
            if (m_settled.elapsed() < 250 || !demobackend::walkPicturesArrived())
                return;
            save(m_steps[m_index].picture);
            // Close the sale's success dialog, as the cashier would before the next step.
            if (QWidget* top = window())
                for (auto* overlay : top->findChildren<view::CheckoutOverlay*>())
                    if (overlay->isVisible())
                        overlay->dismiss();
            // Two steps: going from 0 to 1 starts the phone width, and going from 1 to 2 puts the
            // window back to 1280x800 and finishes.
            if (++m_index == m_steps.size()) {
                if (QWidget* top = window())
                    demobackend::walkAskSize(top, QSize(1280, 800));
                return finish(m_failed ? 1 : 0);
            }
            startStep();
        }
    }

    void save(const QString& name) {
        if (!demobackend::savePicture(window(), m_dir, name))
            m_failed = true;
    }

    // Runs inside the timer's own callback, hence deleteLater() instead of delete. The callback is
    // moved to a local first, so it is called at most once and does not depend on this object's
    // member.
    void finish(int code) {
        m_timer.stop();
        auto done = std::move(m_done);
        deleteLater();
        if (done)
            done(code);
    }

    QPointer<QWidget> m_home;
    QString m_dir;
    std::function<void(int)> m_done;
    QList<Step> m_steps;
    int m_index = 0;
    Phase m_phase = Phase::Resized;
    QPointer<view::DirectOrderButton> m_button;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_settled;
    bool m_failed = false;
    int m_chip = 0;
    qint64 m_lastChipAt = 0;
};

} // namespace

void startOrdersWalk(QWidget* home, const QString& dir, std::function<void(int)> done) {
    new OrdersWalk(home, dir, std::move(done));
}

} // namespace demowalk
