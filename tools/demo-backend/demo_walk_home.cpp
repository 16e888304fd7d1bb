/*
 * Works through the home page like a cashier, by category, search, product details, order type and
 * cart, and saves pictures on the way. A timer polls a fixed list of steps, each a condition on
 * the screen and an action. The action of one step brings about what the next one waits for, so
 * the order of the list matters. Views and providers are looked up from the home widget at each
 * use, not stored. A step that times out ends the walk, while a picture that cannot be saved only
 * marks it as failed; the callback gets 0 or 1.
 */
#include "demo_walk_home.h"

#include "demo_walk_common.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "view/home/categories.h"
#include "view/home/home_products.h"
#include "view/home/homepage.h"
#include "view/home/my_search_bar.h"
#include "view/home/new_home_max_widget.h"
#include "view/home/order_category_widget.h"
#include "view/home/tile_grid.h"
#include "view/product/product_details.h"
#include "view/product/product_helper.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace demowalk {

namespace {

// `ready` is called again and again, so it must only read; `act` runs once, after `ready` has held
// for the settle time.
struct Step {
    // Held as a bare pointer, so it needs a string literal. It also names the picture of a step
    // that got stuck.
    const char* name;
    std::function<bool()> ready; // the screen shows what the step waits for
    std::function<void()> act;   // done once it does
};

// Has no parent and deletes itself in finish(), so whoever creates it must not delete it as well.
class HomeWalk : public QObject {
public:
    HomeWalk(QWidget* home, QString dir, std::function<void(int)> done)
        : m_home(home)
        , m_dir(std::move(dir))
        , m_done(std::move(done)) {
        buildSteps();
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(kLookEveryMs);
        m_clock.start();
    }

private:
    // Counted per step, and looked at only while the condition fails: a step that becomes ready
    // after 39.9 s still gets its settle time.
    static constexpr qint64 kStepTimeoutMs = 40000;
    static constexpr int kLookEveryMs = 40;
    // What the step waits for holds this long, its pictures all arrived, before a picture.
    static constexpr qint64 kSettleMs = 250;

    // Null when the home is gone or holds no products view at the moment; the steps after a change
    // of width test for that.
    view::HomeProducts* products() const {
        return m_home ? m_home->findChild<view::HomeProducts*>() : nullptr;
    }
    // Points into the products view, so it must not be kept beyond the current call.
    const view::HomeDeps* deps() const {
        view::HomeProducts* p = products();
        return p ? &p->deps() : nullptr;
    }
    QWidget* window() const { return m_home ? m_home->window() : nullptr; }

    void save(const QString& name, QWidget* over = nullptr) {
        QWidget* top = window();
        if (!top)
            return;
        QPixmap picture = top->grab();
        // Only a window of its own is painted in; a widget inside the main window is already part
        // of the grab.
        if (over && over->isVisible() && over->window() != top) {
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 138));
            // Place relative to the main window: a dialog at (340, 180) over a window at (100, 80)
            // is drawn at (240, 100).
            const QPoint at = over->window()->geometry().topLeft() - top->geometry().topLeft();
            painter.drawPixmap(at, over->window()->grab());
        }
        // A failed save is remembered and the walk goes on; finish() reports it at the end.
        if (!demobackend::saveImage(picture.toImage(), m_dir, name, top, {over}))
            m_failed = true;
    }

    // An empty list counts as not idle, so a step waiting on a category without items would run
    // into its timeout.
    bool catalogueIdle() const {
        const view::HomeDeps* d = deps();
        return d && !d->catalogue->isRefreshing() && !d->catalogue->isDownloading() &&
               !d->catalogue->isLoadingItems() && !d->catalogue->itemsList().isEmpty();
    }
    // Shows that a chosen category has arrived. catalogueIdle() alone could still hold for the
    // category before it.
    bool itemsHave(const QString& itemId) const {
        const view::HomeDeps* d = deps();
        if (!d)
            return false;
        for (const model::ItemModel& item : d->catalogue->itemsList())
            if (item.itemId == itemId)
                return true;
        return false;
    }
    // Gives -1 for an item that is not listed. open() passes the result on untested, so the item
    // has to be in the list by then.
    int indexOf(const QString& itemId) const {
        const QList<model::ItemModel>& items = deps()->catalogue->itemsList();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].itemId == itemId)
                return i;
        return -1;
    }
    // Both parts are needed: a details view is open, and the loaded details belong to this item
    // and not to one opened earlier.
    bool detailsOf(const QString& itemId) const {
        const view::HomeDeps* d = deps();
        return d && view::ProductHelper::openedDetails() &&
               d->catalogue->itemDetails().itemId.value_or(QString()) == itemId;
    }
    // Counts from zero, so 2 is the third chip. An index past the last chip clicks nothing, which
    // is left to the next step's wait to notice.
    void chooseCategory(int index) {
        auto* strip = products()->categories()->widget();
        if (index < strip->chips().size())
            strip->chips()[index]->click();
    }
    void open(const QString& itemId) {
        products()->grid()->revealTile(indexOf(itemId));
        products()->tapCell(indexOf(itemId));
    }
    void closeDetails() { view::ProductHelper::closeOpenedDetails(deps()->popPage); }
    void resizeTo(int width) {
        if (QWidget* top = window())
            demobackend::walkAskSize(top, QSize(width, 800));
    }

    void buildSteps() {
        // Ids the demo menu must contain: the first is expected after chip 2 is chosen, the second
        // after chip 3.
        const QString pizza = QStringLiteral("1302");
        const QString salmon = QStringLiteral("1401");
        m_steps = {
            {"home-desktop", [this] { return products() && catalogueIdle(); },
             [this] {
                 save(QStringLiteral("home-desktop.png"));
                 chooseCategory(2);
             }},
            {"home-category", [this, pizza] { return catalogueIdle() && itemsHave(pizza); },
             [this] {
                 save(QStringLiteral("home-category.png"));
                 products()->searchBar()->field()->setText(QStringLiteral("sa"));
             }},
            {"home-search",
             [this] {
                 return deps()->search->isSearching() && !deps()->search->searchedItems().isEmpty();
             },
             [this, pizza] {
                 save(QStringLiteral("home-search.png"));
                 // The search is cleared first because open() takes the item's place in the
                 // catalogue's list, not in the search results.
                 products()->searchBar()->clearButton()->click();
                 open(pizza);
             }},
            {"details-sized-desktop", [this, pizza] { return detailsOf(pizza); },
             [this] {
                 save(QStringLiteral("details-sized-desktop.png"),
                      view::ProductHelper::openedDetails());
                 closeDetails();
                 chooseCategory(3);
             }},
            {"details-variable-open",
             [this, salmon] { return catalogueIdle() && itemsHave(salmon); },
             [this, salmon] { open(salmon); }},
            {"details-variable", [this, salmon] { return detailsOf(salmon); },
             [this] {
                 save(QStringLiteral("details-variable.png"), view::ProductHelper::openedDetails());
                 closeDetails();
                 auto* selector = m_home->findChild<view::OrderCategoryWidget*>();
                 // The third of exactly three options is used. With any other number nothing is
                 // sent, and the next step, which tests the order category, shows whether the
                 // change took place.
                 if (selector && selector->options().size() == 3) {
                     view::RadioOption* takeaway = selector->options()[2];
                     const QPointF at = takeaway->label()->geometry().center();
                     // Only a release is sent, at the middle of the label, with no press before
                     // it.
                     QMouseEvent release(QEvent::MouseButtonRelease, at, takeaway->mapToGlobal(at),
                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                     QApplication::sendEvent(takeaway, &release);
                 }
             }},
            {"home-takeaway",
             [this] {
                 return deps()->order->orderCategory() == OrderCategory::takeaway &&
                        catalogueIdle();
             },
             [this] {
                 save(QStringLiteral("home-takeaway.png"));
                 // Chip 3 was the last one chosen, so the pizza's category has to be picked again
                 // before it can be opened.
                 chooseCategory(2);
             }},
            {"add-open", [this, pizza] { return catalogueIdle() && itemsHave(pizza); },
             [this, pizza] { open(pizza); }},
            {"add", [this, pizza] { return detailsOf(pizza); },
             [this] {
                 // The opened widget may contain the details view or be that view itself.
                 // findChild() searches descendants only, so the second case needs its own cast.
                 if (auto* details =
                         view::ProductHelper::openedDetails()->findChild<view::ProductDetails*>())
                     details->addButton()->click();
                 else if (auto* direct = qobject_cast<view::ProductDetails*>(
                              view::ProductHelper::openedDetails()))
                     direct->addButton()->click();
             }},
            {"home-added",
             [this] {
                 // A line in the cart is not enough; the picture also waits until adding is no
                 // longer blocked.
                 return !deps()->order->onlineCartItems().isEmpty() &&
                        !deps()->order->isAddToCartBlocked();
             },
             [this] {
                 save(QStringLiteral("home-added.png"));
                 // The next step waits for the phone form itself, not for this width.
                 resizeTo(420);
             }},
            {"home-phone",
             [this] { return products() && products()->isPhone() && catalogueIdle(); },
             [this, pizza] {
                 save(QStringLiteral("home-phone.png"));
                 open(pizza);
             }},
            {"details-sized-phone", [this, pizza] { return detailsOf(pizza); },
             [this] {
                 // No second widget is passed here, so the picture holds just what the main window
                 // shows.
                 save(QStringLiteral("details-sized-phone.png"));
                 closeDetails();
                 resizeTo(1280);
             }},
            {"compact-on",
             [this] { return products() && !products()->isPhone() && catalogueIdle(); },
             [this] {
                 deps()->appSettings->setIsOnMaxHomePage(true);
                 deps()->appSettings->setIsMaxHomeMode(true);
             }},
            {"home-compact",
             [this] {
                 // The compact view may exist before its contents, so category rows and listed
                 // products are required too.
                 return products()->compact() &&
                        !products()->compact()->categories()->rows().isEmpty() &&
                        products()->compact()->products()->list()->count() > 0 && catalogueIdle();
             },
             [this] { save(QStringLiteral("home-compact.png")); }},
        };
    }

    // One look every 40 ms. The first look that finds the step ready only notes the time; the
    // action runs at a later look, once kSettleMs has passed. Ready at 1000 ms, for example, means
    // acting at the first look from 1250 ms on. A failed look in between starts the settle time
    // over.
    void tick() {
        if (!m_home) {
            finish(1);
            return;
        }
        if (m_next >= m_steps.size()) {
            finish(m_failed ? 1 : 0);
            return;
        }
        Step& step = m_steps[m_next];
        bool ready = false;
        // A condition that throws counts as not ready yet, so it is tried again until the timeout.
        try {
            ready = step.ready() && demobackend::walkPicturesArrived();
        } catch (...) {
            ready = false;
        }
        if (!ready) {
            m_readySince = -1;
            if (m_clock.elapsed() > kStepTimeoutMs) {
                std::fprintf(stderr, "demo: the home walk got stuck at %s\n", step.name);
                save(QStringLiteral("walk-stuck-%1.png").arg(QLatin1String(step.name)));
                m_failed = true;
                finish(1);
            }
            return;
        }
        if (m_readySince < 0) {
            m_readySince = m_clock.elapsed();
            return;
        }
        if (m_clock.elapsed() - m_readySince < kSettleMs)
            return;
        std::printf("demo: %s\n", step.name);
        step.act();
        ++m_next;
        m_readySince = -1;
        // Restarted after the action, so the time the action took is not charged to the next step.
        m_clock.restart();
    }

    // The timer stops before the callback, so no further look follows. Deletion is deferred
    // because this runs inside the timer's own signal.
    void finish(int code) {
        m_timer.stop();
        if (m_done)
            m_done(code);
        deleteLater();
    }

    // Guarded: when the home is destroyed during the walk, the next look ends it with code 1.
    QPointer<QWidget> m_home;
    QString m_dir;
    std::function<void(int)> m_done;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
    // Time since the current step began; both the timeout and the settle time are read from it.
    QElapsedTimer m_clock;
    // Clock reading when the current step was first seen ready, or -1 while it is not.
    qint64 m_readySince = -1;
    bool m_failed = false;
};

} // namespace

void startHomeWalk(QWidget* home, const QString& dir, std::function<void(int)> done) {
    // The pointer is dropped on purpose: the running timer keeps the walk going until finish() has
    // called `done` and deletes the object.
    new HomeWalk(home, dir, std::move(done));
}

} // namespace demowalk
