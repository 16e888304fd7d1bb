/*
 * Draws the two order-type pills and carries out the switch behind them. A tap passes through a
 * guard into a free coroutine, which compares cart prices, may ask the customer, changes the
 * order's category and then brings the menu back to the category that was open. The coroutine can
 * outlive the widget, so it works on its own copy of the dependencies and rechecks weak pointers
 * after waiting. Two flags block overlapping switches: one in this widget and one held by the
 * shell. The pills are repainted from the order's announcements, not from the tap itself.
 */
#include "view/kiosk/kiosk_order_type_selector.h"

#include "data/local_database.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/kiosk/kiosk_order_rules.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_glyphs.h"

#include <QCoroTimer>
#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>

#include <exception>

namespace view {

namespace {

// Time between the two item fetches that follow a switch; it goes to the switchDelay hook when one
// is set, otherwise to a real sleep.
constexpr std::chrono::milliseconds kSwitchRefetchPause{400};

// The strings are taken by value so the coroutine owns them while the question is open.
QCoro::Task<bool> askTypeChange(feedback::UserFeedback* feedback, QString title, QString text) {
    const QString yes = QStringLiteral("Change & clear cart");
    const QString no = QStringLiteral("Cancel");
    co_return co_await feedback->confirm(title, text, yes, no);
}

QCoro::Task<void> pauseBeforeRefetch(std::chrono::milliseconds pause) {
    co_await QCoro::sleepFor(pause);
}

// Gives a refused tap a task that is already finished, so handleTap() can be awaited the same way
// in both cases.
QCoro::Task<void> ignoredTap() {
    co_return;
}

// Returns the index of the first category with this id, or -1. Positions are looked up afresh
// because the list can differ between order types.
int kioskCategoryPosition(const CatItemProvider& catalogue, const QString& id) {
    const QList<model::CategoryModel>& list = catalogue.categoryList();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].catId == id)
            return i;
    return -1;
}

} // namespace

// Prices the cart against the locally stored catalogue of the target category, so no request to
// the back end is made here. A false answer means either a difference or a catalogue that could
// not be read.
bool kioskCartPricesMatch(const OrderProvider& order, OrderCategory target) {
    const QString category = lowerCaseName(target);
    const kiosk::TargetItemLookup lookup = [&category](const QString& itemId) {
        model::ItemModel item = LocalDatabase::getSpecificItemsByIdFromHive(itemId, category);
        // The add-on prices are in the item's details.
        if (!item.itemId.isEmpty() && !item.itemDetails) {
            // Details are attached only when the stored record carries an item id; an empty record
            // leaves the item without details.
            model::ItemDetailsModel details = LocalDatabase::getItemDetailsFromHive(itemId, category);
            if (!details.itemId.value_or(QString()).isEmpty())
                item.itemDetails = std::move(details);
        }
        return item;
    };
    try {
        return kiosk::pricesMatchForTarget(order.onlineCartItems(), lookup);
    } catch (const std::exception& error) {
        // A catalogue that cannot be read proves nothing: the customer is asked.
        qWarning().noquote() << QStringLiteral("[Kiosk] prices of the other order type not read: ") +
                                    QString::fromUtf8(error.what());
        return false;
    }
}

KioskOrderTypeSelector::KioskOrderTypeSelector(KioskAppRoot* shell, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_deps(shell->deps()) {
    setObjectName(QStringLiteral("kioskOrderTypeSelector"));
    // A QWidget subclass needs this attribute for its style sheet background and border to be
    // painted.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#kioskOrderTypeSelector { background: white; border: 1px solid "
                                 "#D0D5DD; border-radius: 24px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    const auto makePill = [this, row](OrderCategory category) {
        auto* pill = new QPushButton(displayName(category));
        pill->setIconSize(QSize(20, 20));
        pill->setObjectName(QStringLiteral("kioskPill_") + lowerCaseName(category));
        pill->setCursor(Qt::PointingHandCursor);
        pill->setMinimumHeight(40);
        connect(pill, &QPushButton::clicked, this, [this, category] {
            // The empty callback is enough: the coroutine reports nothing back and resets its
            // flags itself.
            QCoro::connect(handleTap(category), this, [] {});
        });
        row->addWidget(pill);
        return pill;
    };
    m_dineIn = makePill(OrderCategory::dinein);
    m_takeaway = makePill(OrderCategory::takeaway);
    if (m_deps.order)
        connect(m_deps.order, &OrderProvider::changed, this, &KioskOrderTypeSelector::refresh);
    // A new brand colour leaves the category unchanged, so m_painted is dropped to get past the
    // early return in refresh().
    connect(&shell->brandColor(), &KioskBrandColorProvider::changed, this, [this] {
        m_painted = false;
        refresh();
    });
    refresh();
}

// Phone orders have no pill here, so they give nullptr.
QPushButton* KioskOrderTypeSelector::pill(OrderCategory category) const {
    switch (category) {
    case OrderCategory::dinein:
        return m_dineIn;
    case OrderCategory::takeaway:
        return m_takeaway;
    case OrderCategory::phone:
        break;
    }
    return nullptr;
}

QString KioskOrderTypeSelector::changeQuestion(OrderCategory from, OrderCategory to) {
    return QStringLiteral("You are changing from ") + displayName(from) + QStringLiteral(" to ") +
           displayName(to) +
           QStringLiteral(". Since your cart contains items whose price differs between order "
                          "types, your current cart will be cleared.");
}

void KioskOrderTypeSelector::refresh() {
    // Without an order provider the dine-in pill is shown as chosen.
    const OrderCategory current = m_deps.order ? m_deps.order->orderCategory() : OrderCategory::dinein;
    // Every announcement of the order reaches here; only a new category repaints.
    if (m_painted && current == m_shown)
        return;
    m_painted = true;
    m_shown = current;
    const QString brand =
        ui::color(m_shell ? m_shell->brandColor().brandColor() : 0xFFFF5722).name();
    for (QPushButton* pill : {m_dineIn, m_takeaway}) {
        // With a phone order neither comparison holds, and both pills stay outlined.
        const bool filled = (pill == m_dineIn && current == OrderCategory::dinein) ||
                            (pill == m_takeaway && current == OrderCategory::takeaway);
        pill->setProperty("filled", filled);
        pill->setIcon(kioskGlyph(pill == m_dineIn ? KioskGlyph::DineIn : KioskGlyph::Takeaway,
                                 filled ? QColor(Qt::white) : QColor(brand), 20));
        pill->setStyleSheet(
            filled ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700; "
                                    "border: 2px solid %1; border-radius: 20px; padding: 0 18px; "
                                    "font-size: 15px; }")
                         .arg(brand)
                   : QStringLiteral("QPushButton { background: white; color: %1; border: 2px solid "
                                    "%1; border-radius: 20px; padding: 0 18px; font-size: 15px; }")
                         .arg(brand));
    }
}

// Needs an order provider; the coroutine dereferences it at once. m_busy covers this widget, while
// the shell's switch state also covers a switch started elsewhere under the same shell.
QCoro::Task<void> KioskOrderTypeSelector::handleTap(OrderCategory target) {
    const bool switching = m_shell && m_shell->orderSwitch().isSwitching();
    if (m_busy || switching || !m_deps.order)
        return ignoredTap();
    // Set before the coroutine starts, since a QCoro task runs at once up to its first wait. From
    // here the coroutine is responsible for clearing it.
    m_busy = true;
    return runKioskTypeSwitch(QPointer<KioskOrderTypeSelector>(this), m_deps, m_shell, target);
}

QCoro::Task<void> runKioskTypeSwitch(QPointer<KioskOrderTypeSelector> self, KioskDeps deps,
                                     QPointer<KioskAppRoot> shell, OrderCategory target) {
    // Clears the busy flag on each way out, including an exception or a tap on the pill already
    // chosen.
    const auto idle = qScopeGuard([self] {
        if (self)
            self->m_busy = false;
    });
    const QPointer<OrderProvider> order = deps.order;
    const OrderCategory current = order->orderCategory();
    if (target == current)
        co_return;
    // An empty cart has no prices to lose, so it skips both the comparison and the question.
    if (!order->onlineCartItems().isEmpty()) {
        const bool match = kioskCartPricesMatch(*order, target);
        if (!self)
            co_return;
        if (!match) {
            const QString title = QStringLiteral("Change order type?");
            const QString text = KioskOrderTypeSelector::changeQuestion(current, target);
            // Stays false when there is neither a hook nor a feedback object to ask with, so the
            // switch is dropped and the cart kept.
            bool confirmed = false;
            if (deps.confirmTypeChange)
                confirmed = co_await deps.confirmTypeChange(title, text);
            else if (deps.feedback)
                confirmed = co_await askTypeChange(deps.feedback, title, text);
            // The widget or the order may have been destroyed while the question was open.
            if (!confirmed || !self || !order)
                co_return;
            order->clearCartLocally();
            order->clearActiveCartLocally();
        }
    }

    const QPointer<CatItemProvider> catalogue = deps.catalogue;
    // Read before the order changes, so the customer's category can be found again by id in the
    // reloaded list.
    const QString remembered = catalogue ? catalogue->selectedCategoryId() : QString();
    const QPointer<KioskOrderSwitchState> state = shell ? &shell->orderSwitch() : nullptr;
    if (state)
        state->setSwitching(true);
    // Declared after the busy guard and so run before it: the shared flag falls first, then
    // m_busy.
    const auto done = qScopeGuard([state] {
        if (state)
            state->setSwitching(false);
    });
    co_await order->handleOnCategoryChange(target, true);
    if (!self || !catalogue || remembered.isEmpty())
        co_return;
    // For example, a category at index 3 under dine-in may sit at 1 under takeaway, or be absent.
    // When absent, the selection is left as the category change made it.
    int position = kioskCategoryPosition(*catalogue, remembered);
    if (position < 0)
        co_return;
    co_await catalogue->selectCategoryAndFetchItems(position, remembered, true);
    if (deps.switchDelay)
        co_await deps.switchDelay(kSwitchRefetchPause);
    else
        co_await pauseBeforeRefetch(kSwitchRefetchPause);
    // If the customer picked another category during the pause, the second fetch would pull them
    // back, so it is skipped.
    if (!self || !catalogue || catalogue->selectedCategoryId() != remembered)
        co_return;
    // Looked up again because the list may have changed during the pause.
    position = kioskCategoryPosition(*catalogue, remembered);
    if (position >= 0)
        co_await catalogue->selectCategoryAndFetchItems(position, remembered, true);
}

} // namespace view

#include "moc_kiosk_order_type_selector.cpp"
