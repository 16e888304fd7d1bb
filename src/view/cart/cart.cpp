/*
 * Draws the cart panel, as a phone page or as the desktop panel, and keeps it up to date. Provider
 * signals reach scheduleRebuild(), which queues one rebuild(); that takes a snapshot with input(),
 * lets cartpanel::decide() turn it into m_view, and redraws only the parts whose stored look
 * differs from the new one. The parts are the top, the lines, the totals and the bottom, plus the
 * points and voucher controls, which on desktop have a box of their own. On a phone all parts
 * scroll together; on desktop totals and buttons stand in a fixed foot, and placeControls() moves
 * the controls between foot and scroll area. The add and look functions read m_view, so it must be
 * set before they run.
 */
#include "view/cart/cart.h"

#include "model/html_entities.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cart_panel/cart_line_model.h"
#include "providers/cart_panel/pay_now_flow.h"
#include "providers/cart_panel/voucher_points_routing.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/split_bill/stored_split.h"
#include "providers/table/table_provider.h"
#include "ui/clamped_label.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/scroll_bars.h"
#include "ui/stay_in_view.h"
#include "utils/user_feedback.h"
#include "view/cart/cart_customer_widgets.h"
#include "view/cart/cart_helper.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/table_dropdown.h"
#include "view/dialogs/send_to_printer_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace view {

namespace {

const QColor kOrange(0xFF, 0x57, 0x22);

// The desktop panel's foot holds every price row with "Total" and the buttons whole at a till's
// 1024 x 768 beside the lines, which keep room for two whole lines there and three at 1280 x 800
// whatever is taken off the cart: money never scrolls apart from the total it adds up to. The
// parts are drawn tighter than on a phone, a deduction's remove control sits on its own row, the
// buttons share rows, and only the points and voucher inputs scroll below the lines when the
// foot has no room for them.
constexpr int kDesktopTotalsGap = 1;
constexpr int kDesktopRemoveHeight = 24;
// The panel's height on a 1280 x 800 window and up, where three lines keep their room.
constexpr int kThreeLinesHeight = 660;
constexpr int kDesktopGap = 8;
constexpr int kDesktopControlHeight = 40;
constexpr int kDesktopButtonHeight = 42;
constexpr int kDesktopButtonText = 16;

// A coroutine only because the pay flow expects a task from its notice hook: it shows the message
// and finishes without waiting. The message is taken by value, so the coroutine holds its own
// copy.
QCoro::Task<void> redNotice(feedback::UserFeedback* shown, QString message) {
    shown->showMsg(message);
    co_return;
}

// placeControls() counts this one pixel for each line, so a thicker divider needs its sum changed
// too.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #EAECF0;"));
    return line;
}

QPushButton* primary(const QString& text, const QString& background, int height, QWidget* parent,
                     int textSize = 18) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(height);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                         "none; border-radius: 8px; font-size: %2px; padding: 0 "
                                         "8px; }")
                              .arg(background)
                              .arg(textSize));
    return button;
}

QLineEdit* textInput(const QString& text, const QString& hint, int height, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setPlaceholderText(hint);
    field->setFixedHeight(height);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: #F0F1F4; border: 1px solid "
                                        "transparent; border-radius: 8px; padding: 0 10px; "
                                        "font-size: 15px; } QLineEdit:focus { border-color: "
                                        "#FF5722; }"));
    return field;
}

// The desktop panel's lines: as tall as they are while they fit, else the room the panel has
// left once the parts that must stay whole have theirs; they scroll inside it.
class CartLinesScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Asks for the full height of the lines at the present width, so the column gives this area no
    // more than its content needs. Before the first layout the viewport may have no width, and the
    // lines' own preferred width stands in. The frame is added twice, for top and bottom.
    QSize sizeHint() const override {
        const QWidget* lines = widget();
        if (!lines)
            return QScrollArea::sizeHint();
        const int width = viewport()->width() > 0 ? viewport()->width() : lines->sizeHint().width();
        const int height =
            lines->hasHeightForWidth() ? lines->heightForWidth(width) : lines->sizeHint().height();
        return QSize(QScrollArea::sizeHint().width(), height + 2 * frameWidth());
    }
    // With a minimum height of 0 the column may shrink this area below its content. The lines give
    // way and scroll, and the foot keeps its height.
    QSize minimumSizeHint() const override {
        return QSize(QScrollArea::minimumSizeHint().width(), 0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // The lines' height follows the width they are laid out at.
        if (event->oldSize().width() != event->size().width())
            updateGeometry();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Something in the lines changed their size: the panel gives them their new share.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        // QScrollArea watches its widget through this same filter, so the event has to go on to
        // the base class or the content would no longer be resized with the area.
        return QScrollArea::eventFilter(watched, event);
    }
};

// The "Total" row does not get its role here: addTotals() recognises it by its kind and marks it
// itself. The switch has no default, so a compiler can warn when a new kind of money is added
// without a role.
ui::MoneyRole moneyRoleOf(cartpanel::TotalsRow::Money money) {
    switch (money) {
    case cartpanel::TotalsRow::FoodTotal:
        return ui::MoneyRole::Base;
    case cartpanel::TotalsRow::Voucher:
    case cartpanel::TotalsRow::Discount:
    case cartpanel::TotalsRow::Points:
        return ui::MoneyRole::Deduction;
    case cartpanel::TotalsRow::Subtotal:
        return ui::MoneyRole::Subtotal;
    case cartpanel::TotalsRow::Charge:
        return ui::MoneyRole::Charge;
    case cartpanel::TotalsRow::Tax:
        return ui::MoneyRole::Tax;
    case cartpanel::TotalsRow::NoMoney:
        break;
    }
    return ui::MoneyRole::None;
}

// A box that stacks its widgets with no margin or gap of its own.
QWidget* stackBox(QWidget* parent) {
    // The layout is always a QVBoxLayout. The static casts on box layouts in this file rely on
    // that, so another layout type here would break them.
    auto* box = new QWidget(parent);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    return box;
}

} // namespace

// The order, app settings and feedback providers are used without a check and must be there;
// connectivity, tables and customers may be null. The phone flag is fixed for the panel's life and
// decides which scroll area is made and whether there is a foot. The first rebuild() is called
// directly at the end, so the panel has content as soon as it is constructed.
CartPanelBase::CartPanelBase(CartDeps deps, QWidget* homeContext, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_home(homeContext)
    , m_phone(phone) {
    setObjectName(phone ? QStringLiteral("cartMobile") : QStringLiteral("cart"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    cartpanel::PayNowServices services;
    // The hooks capture a copy of the dependencies and a guarded pointer instead of this. A hook
    // that runs after the panel was destroyed then finds self null, and can still use the copy.
    const CartDeps d = m_deps;
    const QPointer<CartPanelBase> self(this);
    services.openPaymentDialog = [d, self](bool isOfflineMode) {
        if (self && d.openPaymentDialog)
            d.openPaymentDialog(self->context(), isOfflineMode, self->m_phone);
    };
    services.handlePhoneOrder = [d, self] {
        // The caller gets a task to await in either case, so with nothing to do it gets one that
        // finishes at once. The lambda captures nothing, so its coroutine needs nothing from the
        // temporary it was started from.
        if (!self || !d.phoneOrderHandler)
            return []() -> QCoro::Task<void> { co_return; }();
        return d.phoneOrderHandler(self->context(), self->m_phone ? nullptr : self->m_home.data());
    };
    services.messageDialog = [d, self](QString message) {
        return CartHelper(d).customTextPopup(self ? self->context() : nullptr, message);
    };
    // A phone gets a popup to confirm, desktop a passing notice. If the panel is gone, self is
    // null and the message takes the desktop way, which needs no widget.
    services.noPrinterNotice = [d, self](QString message) {
        if (self && self->m_phone)
            return CartHelper(d).customTextPopup(self.data(), message);
        return redNotice(d.feedback, message);
    };
    services.choosePrinter = [d, self](QList<model::PrinterDataModel> printers,
                                       cartpanel::PayNowServices::PrintOne print) {
        return SendToPrinterDialog::show(self ? self->context() : nullptr, *d.feedback, print,
                                         printers);
    };
    services.refreshTables = [d] {
        if (!d.tables)
            return []() -> QCoro::Task<void> { co_return; }();
        return d.tables->getTables(true);
    };
    // Without a customer provider this hook stays unset. The call is not awaited, and its callback
    // is bound to the provider, so the panel may close while the request runs.
    if (CustomerInfoProvider* customers = d.customers)
        services.fetchMerchantInfo = [customers] {
            QCoro::connect(customers->getMerchantInfo(), customers, [] {});
        };
    // Created only now because services is a local that has to be filled completely before it is
    // handed over.
    m_flow = new cartpanel::PayNowFlow(*m_deps.order, m_deps.printer, m_deps.customers,
                                       *m_deps.feedback, services, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(phone ? 10 : 0, 0, phone ? 10 : 0, 0);
    column->setSpacing(0);
    m_scroll = phone ? new QScrollArea(this) : new CartLinesScroll(this);
    m_scroll->setObjectName(QStringLiteral("cartScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    if (phone) {
        column->addWidget(m_scroll, 1);
    } else {
        // The lines can outgrow the room left to them: a thin bar says there is more.
        ui::useThinScrollBars(m_scroll);
        // Together with the foot's MinimumExpanding policy this shares out the height: the lines
        // get what their size hint asks for, and the foot takes the rest.
        m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        column->addWidget(m_scroll);
        // "Total", the split banner and the buttons stay whole in view however many lines the
        // cart holds; the room the lines do not need opens between "Total" and the buttons.
        ui::markMoneyBlock(this);
        m_footer = new QWidget(this);
        m_footer->setObjectName(QStringLiteral("cartFooter"));
        m_footer->setAttribute(Qt::WA_StyledBackground);
        m_footer->setStyleSheet(QStringLiteral("#cartFooter { background: white; }"));
        m_footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
        auto* footer = new QVBoxLayout(m_footer);
        footer->setContentsMargins(20, 0, 20, 8);
        footer->setSpacing(0);
        // This stretch is the foot's first item, and makeContent() puts the totals before it and
        // the buttons after it. It therefore counts as a position in the layout, which
        // bottomPlace() has to allow for.
        footer->addStretch(1);
        column->addWidget(m_footer);
    }

    connect(m_deps.appSettings, &AppSettingsProvider::changed, this,
            &CartPanelBase::scheduleRebuild);
    connect(m_deps.order, &OrderProvider::changed, this, &CartPanelBase::scheduleRebuild);
    if (m_deps.connectivity)
        connect(m_deps.connectivity, &ConnectivityProvider::changed, this,
                &CartPanelBase::scheduleRebuild);
    if (m_deps.tables)
        connect(m_deps.tables, &TableProvider::changed, this, &CartPanelBase::scheduleRebuild);
    // The customer's points label is shown here: another customer, or new wording, shows at once.
    if (m_deps.customers)
        connect(m_deps.customers, &CustomerInfoProvider::changed, this,
                &CartPanelBase::scheduleRebuild);
    // Called directly, not queued: no widget exists yet whose handler could still be running.
    rebuild();
}

CartPanelBase::~CartPanelBase() = default;

void CartPanelBase::scheduleRebuild() {
    // The widget that was tapped may be the one that announced the change: the old content goes
    // once its handler has returned.
    if (m_pending)
        return;
    // Several changes announced before the queued call runs make one redraw. rebuild() clears the
    // flag as its first step, so a change announced while it draws queues another one.
    m_pending = true;
    QMetaObject::invokeMethod(this, &CartPanelBase::rebuild, Qt::QueuedConnection);
}

// Gathers in one struct what cartpanel::decide() needs, so the decision itself touches no
// provider. The queued state is worked out from the fields filled before it, and the voucher and
// points permission from that state, so those two steps must stay last.
cartpanel::PanelInput CartPanelBase::input() const {
    const OrderProvider& order = *m_deps.order;
    cartpanel::PanelInput in;
    in.isLoaded = m_deps.appSettings->isLoaded();
    in.userType = m_deps.appSettings->userDetails().type;
    in.offlineMode = m_deps.appSettings->isOfflineMode();
    // Without a connectivity provider the panel counts as connected.
    in.connected = !m_deps.connectivity || m_deps.connectivity->isConnected();
    in.hasLines = !order.onlineCartItems().isEmpty();
    in.isPhoneOrder = order.isPhoneOrder();
    in.phoneCategory = order.orderCategory() == OrderCategory::phone;
    in.readyToPay = order.readyToPay();
    in.showReadyToPaySwitch = order.showReadyToPaySwitch();
    in.splitInProgress = split::wholeBillRefused(order);
    in.selectedTableName = m_deps.tables ? m_deps.tables->selectedInactiveTableName() : QString();
    in.pointsApply = order.onlineCartDetails().pointsApply;
    in.voucherType = order.orderTotalModel().voucherType.value_or(QString());
    if (m_deps.customers) {
        in.customerClientId = m_deps.customers->selectedCustomer().clientId;
        in.customerAvailablePoints = m_deps.customers->selectedCustomer().availablePoints;
    }
    in.cartAvailablePoints = order.loadCartDetailsModel().availablePoints;
    // The same rule as in rebuild(): any user on a phone, cashiers only on desktop. If the two
    // differed, the voucher and points permission would rest on another queued state than the rest
    // of the view.
    const bool queued = cartpanel::isQueued(in, m_phone ? cartpanel::QueuedRule::AnyUser
                                                        : cartpanel::QueuedRule::CashierOnly);
    in.voucherPointsAllowed = cartpanel::shouldShowVoucherPointsFields(
        in.userType, queued, in.isPhoneOrder, order.currentCartId(), order.currentLocalCartId());
    return in;
}

// Drops all parts and builds empty boxes for them, or a lone spinner. It fills in nothing itself:
// rebuild() does that afterwards, once it finds the looks forgotten.
void CartPanelBase::makeContent() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cartContent"));
    content->setStyleSheet(QStringLiteral("#cartContent { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(m_phone ? 0 : 20, m_phone ? 10 : 16, m_phone ? 0 : 20,
                               m_phone ? 20 : 0);
    column->setSpacing(0);
    m_lineSlots.clear(); // their widgets go with the old content
    if (m_footer) {
        // Outside the scrolling content: they go by themselves.
        delete m_totals;
        delete m_bottom;
        // Controls that stand among the lines are not deleted here, because they belong to the old
        // content and go with it in setWidget() below.
        if (m_controlsInFoot)
            delete m_controls;
    }
    m_top = m_lines = m_totals = m_bottom = m_controls = nullptr;
    m_controlsInFoot = false;
    m_linesColumn = nullptr;
    // An empty optional equals no look, so the rebuild() that called this draws every part, even
    // one that would show the same as before. m_removalLook needs no reset, since the missing
    // totals look already forces the totals to be drawn.
    m_topLook.reset();
    m_totalsLook.reset();
    m_totalValues.clear();
    m_bottomLook.reset();
    m_green = m_reset = m_clear = m_redeem = m_voucher = nullptr;
    m_pointsInput = m_voucherInput = nullptr;
    if (m_footer)
        m_footer->setVisible(!m_view.spinnerOnly); // the spinner alone fills the panel
    if (m_view.spinnerOnly) {
        column->addStretch(1);
        column->addWidget(ui::OthersHelper::showLoading(kOrange, 24), 0, Qt::AlignCenter);
        column->addStretch(1);
    } else {
        m_top = stackBox(content);
        m_lines = stackBox(content);
        m_linesColumn = static_cast<QVBoxLayout*>(m_lines->layout());
        column->addWidget(m_top);
        column->addWidget(m_lines);
        if (m_footer) {
            // The controls begin below the lines. placeControls() moves them to the foot when it
            // finds room for them there.
            m_controls = stackBox(content);
            column->addWidget(m_controls);
            m_totals = stackBox(m_footer);
            m_bottom = stackBox(m_footer);
            auto* footer = static_cast<QVBoxLayout*>(m_footer->layout());
            // The foot then holds, from the top, the totals, the stretch and the buttons. Totals
            // go in at 0 to stand before the stretch, which is already there.
            footer->insertWidget(0, m_totals);
            footer->addWidget(m_bottom);
        } else {
            m_totals = stackBox(content);
            m_bottom = stackBox(content);
            column->addWidget(m_totals);
            column->addWidget(m_bottom);
        }
        column->addStretch(1);
    }
    m_scroll->setWidget(content);          // deletes the previous content
    content->installEventFilter(m_scroll); // the desktop's lines follow their content's size
    m_content = content;
}

CartPanelBase::PartPlace CartPanelBase::totalsPlace() const {
    // On desktop at the top of the foot, every row with its "Total".
    if (m_footer)
        return {static_cast<QVBoxLayout*>(m_footer->layout()), 0};
    return {static_cast<QVBoxLayout*>(m_content->layout()), 2};
}

// In the foot the totals are at 0 and the stretch at 1, which puts the buttons at 2. With the
// controls between totals and stretch, the stretch moves to 2 and the buttons to 3.
CartPanelBase::PartPlace CartPanelBase::bottomPlace() const {
    // On desktop after "Total", the controls when they stand there, and the room between them
    // and the buttons.
    if (m_footer)
        return {static_cast<QVBoxLayout*>(m_footer->layout()), m_controlsInFoot ? 3 : 2};
    return {static_cast<QVBoxLayout*>(m_content->layout()), 3};
}

CartPanelBase::PartPlace CartPanelBase::controlsPlace() const {
    if (m_controlsInFoot)
        return {static_cast<QVBoxLayout*>(m_footer->layout()), 1};
    // In the desktop's content column the controls come after the top and the lines, at the place
    // the totals have on a phone.
    return {static_cast<QVBoxLayout*>(m_content->layout()), 2};
}

void CartPanelBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControlsOnceLaidOut();
}

void CartPanelBase::placeControlsOnceLaidOut() {
    // A guess now, from the sizes the parts have; again once the lines are laid out at the
    // width they have, so that a panel changed and a panel drawn afresh place them alike.
    placeControls();
    // Resizing fires often, so only one later pass is queued at a time. A phone has no foot and
    // never needs one.
    if (m_placePending || !m_footer)
        return;
    m_placePending = true;
    // Bound to the panel, so the call is dropped if the panel is destroyed before the event loop
    // gets to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_placePending = false;
            // Calls placeControls() itself and not placeControlsOnceLaidOut(), which would queue a
            // further pass on every turn of the event loop.
            placeControls();
        },
        Qt::QueuedConnection);
}

// Decides whether the controls fit in the foot while the wanted number of whole lines stays
// visible, and moves their box if the answer changed. It does nothing on a phone or while only the
// spinner is shown, since some of the parts are null then.
void CartPanelBase::placeControls() {
    if (!m_footer || !m_controls || !m_content || !m_top || !m_totals || !m_bottom)
        return;
    // The lines a till of this height keeps whole beside the foot: three on a 1280 x 800 window,
    // two on a 1024 x 768 one.
    const int kept = height() >= kThreeLinesHeight ? 3 : 2;
    // Adds up the rows from the top of the list. syncLines() stores the slots in the order shown,
    // so these are the last lines of the cart. A cart with fewer lines just adds fewer rows.
    int lines = 0;
    int shown = 0;
    for (const LineSlot& slot : m_lineSlots) {
        if (shown == kept || !slot.widget)
            break;
        // Rows can wrap, so their height is asked for at the width they are laid out at; before
        // the first layout their preferred width has to do.
        const int width = m_lines->width() > 0 ? m_lines->width() : slot.widget->sizeHint().width();
        lines += (slot.widget->hasHeightForWidth() ? slot.widget->heightForWidth(width)
                                                   : slot.widget->sizeHint().height()) +
                 1;
        ++shown;
    }
    const QMargins content = m_content->layout()->contentsMargins();
    const QMargins footer = m_footer->layout()->contentsMargins();
    // Example for a panel 560 high, which keeps two lines: content margin 16, top 40, two lines of
    // 81 with divider 162, foot margins 8, totals 150, controls 100 and buttons 60 make 536, so
    // the controls go to the foot. One more deduction row of 30 makes 566, and they move below the
    // lines.
    const int needed = content.top() + m_top->sizeHint().height() + lines + footer.top() +
                       footer.bottom() + m_totals->sizeHint().height() +
                       m_controls->sizeHint().height() + m_bottom->sizeHint().height();
    const bool inFoot = needed <= height();
    // When the place stays the same the box is not touched, so an input keeps its focus while the
    // panel is resized or redrawn.
    if (inFoot == m_controlsInFoot)
        return;
    auto* from = static_cast<QVBoxLayout*>(m_controls->parentWidget()->layout());
    from->removeWidget(m_controls);
    // Set before controlsPlace() is asked, because that function reads the flag to find the new
    // place.
    m_controlsInFoot = inFoot;
    const PartPlace to = controlsPlace();
    m_controls->setParent(to.host->parentWidget());
    to.host->insertWidget(to.at, m_controls);
    // setParent() hides a widget even when the new parent is visible, so it has to be shown again.
    m_controls->show();
}

// Brings the panel in line with the providers: a fresh snapshot, a new m_view, then part by part a
// comparison with what is drawn. Each stored look is replaced when its part is redrawn, so it
// describes what is on screen.
void CartPanelBase::rebuild() {
    m_pending = false;
    ++m_redraws;
    const cartpanel::PanelInput in = input();
    const cartpanel::QueuedRule rule =
        m_phone ? cartpanel::QueuedRule::AnyUser : cartpanel::QueuedRule::CashierOnly;
    // Read before m_view is overwritten: leaving the spinner needs new boxes, just as entering it
    // does.
    const bool wasSpinner = m_view.spinnerOnly;
    m_view = cartpanel::decide(in, rule);
    // New boxes are needed on the first run and whenever the spinner comes or goes. While the
    // spinner stays, each rebuild makes it anew and returns before any part is touched.
    if (!m_content || m_view.spinnerOnly || wasSpinner || !m_lines) {
        makeContent();
        if (m_view.spinnerOnly)
            return;
    }

    // A part is drawn anew only when what it shows changed: a change that touches neither keeps
    // its widgets, and with them their layout.
    const auto replace = [](QWidget*& part, PartPlace place) {
        QWidget* box = stackBox(place.host->parentWidget());
        // The new box takes the old one's position and pushes it one further; deleting the old box
        // also removes it from the layout. The other parts thus keep their positions, provided
        // place.at is where the old part stood.
        place.host->insertWidget(place.at, box);
        delete part;
        part = box;
        return static_cast<QVBoxLayout*>(box->layout());
    };
    const TopLook top = topLook();
    const bool newTop = m_topLook != top;
    if (newTop) {
        QVBoxLayout* column = replace(m_top, {static_cast<QVBoxLayout*>(m_content->layout()), 0});
        addTop(column, m_top);
        m_topLook = top;
    }

    // Always called, as it compares line by line itself and leaves matching widgets alone.
    syncLines();

    const QList<cartpanel::TotalsRow> rows =
        cartpanel::totalsRows(cartpanel::totalsInputOf(*m_deps.order), m_phone);
    // On desktop a deduction's row carries its remove control.
    const RemovalLook removals{!m_phone &&
                                   m_view.voucherRow == cartpanel::VoucherRow::RemoveVoucher,
                               !m_phone && m_view.pointsRow == cartpanel::PointsRow::RemovePoints};
    bool newTotals = false;
    if (m_totalsLook != rows || m_removalLook != removals) {
        // Worked out before the stored looks are overwritten, since it compares the new rows with
        // the ones on screen. A remove button that comes or goes changes the widgets of a row, so
        // it rules out merely setting new texts.
        const bool sameRows = sameTotalsRows(m_totalsLook, rows) && m_removalLook == removals;
        m_totalsLook = rows;
        m_removalLook = removals;
        if (sameRows) {
            // Only amounts changed, as after a quantity change: the labels there show the new ones.
            for (qsizetype at = 0; at < rows.size(); ++at)
                if (QLabel* value = m_totalValues.value(at))
                    value->setText(rows.at(at).value);
        } else {
            newTotals = true;
            QVBoxLayout* column = replace(m_totals, totalsPlace());
            addTotals(column, m_totals);
        }
    }

    const BottomLook bottom = bottomLook();
    const bool newBottom = m_bottomLook != bottom;
    if (newBottom) {
        // These point into the boxes about to be deleted. A button or input the new view leaves
        // out must stay null afterwards, not keep its old address.
        m_green = m_reset = m_clear = m_redeem = m_voucher = nullptr;
        m_pointsInput = m_voucherInput = nullptr;
        QVBoxLayout* column = replace(m_bottom, bottomPlace());
        if (m_footer) {
            // BottomLook covers the controls as well as the buttons, so on desktop both boxes are
            // redrawn together even when only one of them changed.
            QVBoxLayout* controls = replace(m_controls, controlsPlace());
            addVoucherPoints(controls, m_controls);
            column->addSpacing(kDesktopGap);
        } else {
            addVoucherPoints(column, m_bottom);
        }
        addButtons(column, m_bottom);
        if (m_phone)
            column->addSpacing(20);
        m_bottomLook = bottom;
    }
    // A layout shows a widget added to a shown parent only on a later turn of the event loop;
    // the new parts are complete now, so they are shown now, with everything in them.
    if (newTop)
        m_top->show();
    if (newTotals)
        m_totals->show();
    if (newBottom) {
        m_bottom->show();
        if (m_controls)
            m_controls->show();
    }
    // Comes last because it measures the size hints of the parts just drawn, which may leave more
    // or less room than before.
    placeControlsOnceLaidOut();
}

// Records what addTop() is going to draw. The two must be changed together: something addTop()
// shows but the look leaves out would not cause a redraw when it changes.
CartPanelBase::TopLook CartPanelBase::topLook() const {
    const OrderProvider& order = *m_deps.order;
    TopLook look;
    look.readyToPaySwitch = m_phone && order.showReadyToPaySwitch();
    look.queuedBanner = m_view.queuedBanner;
    look.customerPicker = m_view.customerPicker && m_deps.customerPicker;
    look.customerSummary = m_view.customerSummary;
    // Read only while the summary is shown, so changes to hidden data do not redraw the top. The
    // table name below is treated the same way.
    if (look.customerSummary)
        look.summary = cartpanel::customerSummaryRows(order.loadCartDetailsModel().cartDetails);
    look.tableHeader = m_view.tableHeader;
    if (look.tableHeader == cartpanel::TableHeader::NameWithClear)
        look.tableName = m_deps.tables->selectedInactiveTableName();
    look.gapAboveLines = m_view.gapAboveLines;
    return look;
}

// Does for addVoucherPoints() and addButtons() what topLook() does for addTop(), and has to be
// kept in step with both.
CartPanelBase::BottomLook CartPanelBase::bottomLook() const {
    const OrderProvider& order = *m_deps.order;
    BottomLook look;
    look.earn = order.loadCartDetailsModel().ptsLabelEarn.value_or(QString());
    look.pointsLabel = m_view.pointsLabel;
    // The same condition and text as for the label in addVoucherPoints(). With an empty cart the
    // text stays empty, so another customer's wording alone redraws nothing.
    if (look.pointsLabel && !order.onlineCartItems().isEmpty() && m_deps.customers)
        look.pointsLabelText =
            m_deps.customers->selectedCustomer().availablePointsLabel + QLatin1Char(' ');
    look.pointsRow = m_view.pointsRow;
    // The input's text belongs to the look, so a text changed in the order provider, and not by
    // typing, reaches the field at the next rebuild.
    if (look.pointsRow == cartpanel::PointsRow::RedeemInput)
        look.pointsText = order.pointsController();
    look.voucherRow = m_view.voucherRow;
    if (look.voucherRow == cartpanel::VoucherRow::VoucherInput)
        look.voucherText = order.voucherController();
    look.splitBanner = m_view.splitBanner;
    look.resetAndClear = m_view.resetAndClear;
    look.clearLabel = m_view.clearLabel;
    look.greenButton = m_view.greenButton;
    look.splitButton = m_view.splitButton;
    return look;
}

void CartPanelBase::addTop(QVBoxLayout* column, QWidget* content) {
    OrderProvider& order = *m_deps.order;
    if (m_phone && order.showReadyToPaySwitch())
        column->addWidget(new ReadyToPaySwitch(order, true, content), 0, Qt::AlignLeft);
    if (m_phone)
        column->addSpacing(2);
    if (!m_phone && m_view.queuedBanner)
        column->addWidget(new QueuedModeBanner(content));
    // The hook may return null, and is not told which box the picker goes into. Adding the picker
    // to the column gives it to that box, so it is deleted when the top is next redrawn.
    if (m_view.customerPicker && m_deps.customerPicker)
        if (QWidget* picker = m_deps.customerPicker(context(), m_phone))
            column->addWidget(picker);
    if (m_phone) {
        column->addSpacing(2);
        if (m_view.queuedBanner)
            column->addWidget(new QueuedModeBanner(content));
    }
    if (m_view.customerSummary) {
        column->addWidget(new CartCustomerStaticInfoWidget(order, content));
        column->addSpacing(20);
    }
    addTableHeader(column, content);
    // Desktop caps the gap at 8: a wanted gap of 20 is 20 on a phone and 8 there, while a gap of 5
    // stays 5 on both.
    column->addSpacing(m_phone ? m_view.gapAboveLines
                               : std::min(m_view.gapAboveLines, kDesktopGap));
}

// Copies the wanted look and puts the shown line and both totals into it, so the comparison covers
// every other field. A field added to LineLook is thereby compared too, and a difference in it
// leads to a new widget. The line itself is judged by the widget class, which knows what it draws
// from it.
bool CartPanelBase::onlyQuantityDiffers(const LineLook& shown, const LineLook& wanted) {
    LineLook same = wanted;
    same.line = shown.line;
    same.total = shown.total;
    same.fullTotal = shown.fullTotal;
    return same == shown && CartItemWidget::drawnAlikeButQuantity(shown.line, wanted.line);
}

// Updates the column of lines with as few new widgets as possible. It first lists what the column
// should hold, taking over old widgets where their look allows, then removes what is no longer
// wanted, puts the rest in order, and deletes the leftovers at the end.
void CartPanelBase::syncLines() {
    const OrderProvider& order = *m_deps.order;
    std::vector<LineSlot> old = std::move(m_lineSlots);
    m_lineSlots.clear();
    // The line at the same place with the same row keeps its widget if it would look the same.
    QHash<std::pair<QString, int>, std::size_t> byRow;
    for (std::size_t i = 0; i < old.size(); ++i)
        byRow.insert({old[i].look.line.rowId, old[i].look.index}, i);

    const QString sign = order.currencySymbol();
    const QString userType = m_deps.appSettings->userDetails().type;
    const bool loaded = m_deps.appSettings->isLoaded();
    QWidget* home = m_phone ? this : m_home.data();
    // What the column holds, top to bottom, as addCartLines lays it out. Spinners are centred.
    std::vector<std::pair<QWidget*, bool>> wanted;
    const auto spinner = [&wanted] {
        wanted.emplace_back(ui::OthersHelper::showLoading(kOrange, 16), true);
    };
    if (order.isAdditionLoading())
        spinner();
    const QList<model::OnlineCartItem>& lines = order.onlineCartItems();
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        const model::OnlineCartItem& line = lines.at(i);
        // The line being deleted gets no slot, only a spinner in its place. Its old widget is not
        // taken over and is deleted below.
        if (order.isDeletionLoading() && order.deletingCartItemIndex() == i) {
            spinner();
            continue;
        }
        // A line without an item id is not drawn but still counts, so the index of the others
        // remains their position in the cart.
        if (line.itemId.isEmpty())
            continue;
        LineSlot slot;
        // Holds everything a line's widget is drawn from. A new input to CartItemWidget belongs
        // here as well, or a kept widget would go on showing the old value.
        slot.look = LineLook{line,
                             i,
                             cartpanel::lineTotal(line),
                             cartpanel::fullLineTotal(line),
                             sign,
                             userType,
                             loaded,
                             order.isCartUpdateCountLoading() && order.updatingCartItemIndex() == i,
                             order.orderCategory(),
                             home};
        const auto found = byRow.constFind({line.rowId, i});
        // An old slot counts only while it still has its widget, so one widget cannot be taken
        // over by two lines.
        LineSlot* was = found != byRow.cend() && old[*found].widget ? &old[*found] : nullptr;
        if (was && was->look == slot.look) {
            // exchange() leaves null in the old slot, which marks the widget as taken; the last
            // loop deletes only what is still there.
            slot.widget = std::exchange(was->widget, nullptr);
            slot.divider = std::exchange(was->divider, nullptr);
        } else if (was && onlyQuantityDiffers(was->look, slot.look)) {
            slot.widget = std::exchange(was->widget, nullptr);
            slot.divider = std::exchange(was->divider, nullptr);
            // Quantity and totals are set on the existing widget. Tapping plus or minus therefore
            // does not replace the row under the finger.
            slot.widget->showQuantity(line, slot.look.total, slot.look.fullTotal);
        } else {
            slot.widget = new CartItemWidget(line, home, i, slot.look.total, slot.look.fullTotal,
                                             m_deps, m_phone, m_lines);
            ui::markListRow(slot.widget);
            slot.divider = divider(m_lines);
        }
        wanted.emplace_back(slot.widget, false);
        wanted.emplace_back(slot.divider, false);
        m_lineSlots.push_back(std::move(slot));
    }

    // Kept widgets keep their layout items, and with them the sizes and heights for a width the
    // items hold: a change that leaves the lines alone lays none of them out again, and a change
    // of one line lays out that line only.
    QSet<QWidget*> keep;
    keep.reserve(qsizetype(wanted.size()));
    for (const auto& [widget, centred] : wanted)
        keep.insert(widget);
    // A set, because the widget of a removed line turns up twice, once in the column and once
    // among the old slots, and must be deleted only once.
    QSet<QWidget*> dropped;
    // Goes backwards so that taking an item out does not shift the ones still to be looked at.
    // Deleting the layout item does not delete its widget.
    for (int at = m_linesColumn->count() - 1; at >= 0; --at) {
        QWidget* widget = m_linesColumn->itemAt(at)->widget();
        if (keep.contains(widget))
            continue;
        delete m_linesColumn->takeAt(at);
        dropped.insert(widget); // a spinner, or the widget of a line that changed or went
    }
    // With B and A in the column and C added to the cart, C and its divider are inserted at 0 and
    // 1. From position 2 on everything is already in place, so B and A keep their layout items. A
    // widget found elsewhere in the column is taken out first, so that it never has two items.
    for (int at = 0; at < int(wanted.size()); ++at) {
        const auto [widget, centred] = wanted[std::size_t(at)];
        const QLayoutItem* here = m_linesColumn->itemAt(at);
        if (here && here->widget() == widget)
            continue;
        const int was = m_linesColumn->indexOf(widget);
        if (was >= 0)
            delete m_linesColumn->takeAt(was);
        m_linesColumn->insertWidget(at, widget, 0, centred ? Qt::AlignHCenter : Qt::Alignment());
    }
    for (const LineSlot& gone : old) {
        if (gone.widget)
            dropped.insert(gone.widget);
        if (gone.divider)
            dropped.insert(gone.divider);
    }
    // Deleted only after the column is in order, when no item in it refers to these widgets any
    // more.
    qDeleteAll(dropped);
}

void CartPanelBase::addTableHeader(QVBoxLayout* column, QWidget* content) {
    switch (m_view.tableHeader) {
    case cartpanel::TableHeader::None:
        return;
    case cartpanel::TableHeader::Picker:
        column->addWidget(new TableDropdown(false, m_deps, content));
        return;
    case cartpanel::TableHeader::NameWithClear: {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(m_deps.tables->selectedInactiveTableName(), content);
        name->setObjectName(QStringLiteral("tableName"));
        name->setStyleSheet(QStringLiteral("font-size: 18px; color: #344054;"));
        row->addWidget(name);
        row->addSpacing(12);
        auto* link = new QPushButton(QStringLiteral("Clear table"), content);
        ui::setIcon(link, ui::Icon::Close, QColor(0xF0, 0x44, 0x38), 12);
        link->setObjectName(QStringLiteral("clearTableLink"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton { color: #F04438; font-size: 12px; "
                                           "font-weight: 600; border: none; }"));
        const CartDeps d = m_deps;
        connect(link, &QPushButton::clicked, this,
                [this, d] { QCoro::connect(CartHelper::clearTable(d), this, [] {}); });
        row->addWidget(link);
        row->addStretch(1);
        column->addLayout(row);
        return;
    }
    }
}

// Fills an empty column in one go, with the caller supplying the row widgets, and compares nothing
// with earlier content. Order, spinners and skipped lines follow the same rules as in syncLines(),
// so a change to one belongs in the other.
void addCartLines(
    QVBoxLayout* column, QWidget* content, const OrderProvider& order,
    const std::function<QWidget*(const model::OnlineCartItem& line, int index)>& make) {
    // The first line sits lowest, right above the totals; the extra slot on top holds the
    // spinner of an add or a load.
    if (order.isAdditionLoading())
        column->addWidget(ui::OthersHelper::showLoading(kOrange, 16), 0, Qt::AlignHCenter);
    const QList<model::OnlineCartItem>& lines = order.onlineCartItems();
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        const model::OnlineCartItem& line = lines.at(i);
        if (order.isDeletionLoading() && order.deletingCartItemIndex() == i) {
            column->addWidget(ui::OthersHelper::showLoading(kOrange, 16), 0, Qt::AlignHCenter);
            continue;
        }
        if (line.itemId.isEmpty())
            continue;
        QWidget* row = make(line, i);
        ui::markListRow(row);
        column->addWidget(row);
        column->addWidget(divider(content));
    }
}

// True when the rows differ at most in their amounts, so that rebuild() can set new texts on the
// labels it has. The label list must have the same length too, because an amount finds its label
// by position alone.
bool CartPanelBase::sameTotalsRows(const std::optional<QList<cartpanel::TotalsRow>>& shown,
                                   const QList<cartpanel::TotalsRow>& wanted) const {
    if (!shown || shown->size() != wanted.size() || m_totalValues.size() != wanted.size())
        return false;
    for (qsizetype at = 0; at < wanted.size(); ++at) {
        const cartpanel::TotalsRow& was = shown->at(at);
        const cartpanel::TotalsRow& now = wanted.at(at);
        if (was.kind != now.kind || was.label != now.label)
            return false;
    }
    return true;
}

// Draws the rows held in m_totalsLook, which rebuild() has to set first, along with m_removalLook.
void CartPanelBase::addTotals(QVBoxLayout* column, QWidget* content) {
    m_totalValues.clear();
    const int gap = m_phone ? 10 : kDesktopTotalsGap;
    column->addSpacing(m_phone ? 10 : kDesktopTotalsGap);
    const CartDeps d = m_deps;
    const QPointer<CartPanelBase> self(this);
    bool afterDivider = false;
    for (const cartpanel::TotalsRow& row : *m_totalsLook) {
        if (row.kind == cartpanel::TotalsRow::Divider) {
            // Each row gets an entry, and a divider's is null even if it is not drawn. Positions
            // then match those of the rows: food total, divider and total give label, null, label.
            // Appending after the continue below would shift every later amount.
            m_totalValues.append(nullptr);
            // On desktop dividers in a row are drawn as one: the foot keeps its room for money.
            if (!m_phone && afterDivider)
                continue;
            afterDivider = true;
            column->addSpacing(gap);
            column->addWidget(divider(content));
            column->addSpacing(gap);
            continue;
        }
        afterDivider = false;
        const bool total = row.kind == cartpanel::TotalsRow::Total;
        const int size = total ? 18 : (m_phone ? 18 : 14);
        auto* holder = new QWidget(content);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        if (total) {
            // The amount due: on desktop it is never scrolled or pushed out of sight.
            holder->setObjectName(QStringLiteral("totalRow"));
            if (!m_phone)
                ui::markMustStayInView(holder);
        }
        // On desktop every price row stands whole beside the total it adds up to.
        if (!m_phone)
            ui::markMoney(holder, total ? ui::MoneyRole::Total : moneyRoleOf(row.money));
        auto* label = new QLabel(row.label, holder);
        label->setStyleSheet(QStringLiteral("font-size: %1px; color: %2; font-weight: %3;")
                                 .arg(size)
                                 .arg(total ? QStringLiteral("#101828") : QStringLiteral("#667085"))
                                 .arg(total ? 600 : 400));
        auto* value = new QLabel(row.value, holder);
        value->setObjectName(total ? QStringLiteral("totalValue") : QString());
        value->setStyleSheet(
            QStringLiteral("font-size: %1px; color: %2; font-weight: 600;")
                .arg(size)
                .arg(total ? QStringLiteral("#101828") : QStringLiteral("#475467")));
        line->addWidget(label, 3);
        line->addWidget(value, 2, Qt::AlignRight);
        // A deduction taken off the cart is undone from its own row.
        const bool removeVoucher =
            row.money == cartpanel::TotalsRow::Voucher && m_removalLook.voucher;
        // m_removalLook is false for both on a phone, so these buttons appear on desktop only; a
        // phone gets its own in addVoucherPoints().
        const bool removePoints = row.money == cartpanel::TotalsRow::Points && m_removalLook.points;
        if (removeVoucher || removePoints) {
            auto* remove = new QPushButton(removeVoucher ? QStringLiteral("Remove Voucher")
                                                         : QStringLiteral("Remove points"),
                                           holder);
            remove->setObjectName(removeVoucher ? QStringLiteral("removeVoucherButton")
                                                : QStringLiteral("removePointsButton"));
            remove->setFixedHeight(kDesktopRemoveHeight);
            remove->setCursor(Qt::PointingHandCursor);
            remove->setStyleSheet(QStringLiteral(
                "QPushButton { background: #FF5722; color: white; border: none; border-radius: "
                "6px; font-size: 13px; padding: 0 10px; }"));
            connect(remove, &QPushButton::clicked, this, [d, self, removeVoucher] {
                d.feedback->playSound(feedback::Sound::Button);
                if (!self)
                    return;
                if (removeVoucher && d.removeVoucher)
                    d.removeVoucher(self->context());
                else if (!removeVoucher && d.removeRedeemPoints)
                    d.removeRedeemPoints(self->context());
            });
            line->addSpacing(8);
            line->addWidget(remove);
        }
        m_totalValues.append(value);
        column->addWidget(holder);
        column->addSpacing(gap);
    }
}

// Draws into the bottom box on a phone and into the separate controls box on desktop; the caller
// passes the right one.
void CartPanelBase::addVoucherPoints(QVBoxLayout* column, QWidget* content) {
    const OrderProvider& order = *m_deps.order;
    const int controlHeight = m_phone ? 45 : kDesktopControlHeight;
    const int gap = m_phone ? 10 : kDesktopGap;
    const QString earn = order.loadCartDetailsModel().ptsLabelEarn.value_or(QString());
    if (!earn.isEmpty()) {
        auto* box = new QLabel(earn, content);
        box->setAlignment(Qt::AlignCenter);
        box->setStyleSheet(QStringLiteral("background: #F4F4F5; border-radius: 8px; padding: 8px;"
                                          " font-size: 15px;"));
        column->addWidget(box);
        column->addWidget(divider(content));
    }
    if (m_view.pointsLabel) {
        // Worded by the back end: a long one wraps, then shortens, within the cart's width.
        auto* label = new ui::ClampedLabel(
            order.onlineCartItems().isEmpty() || !m_deps.customers
                ? QString()
                : m_deps.customers->selectedCustomer().availablePointsLabel + QLatin1Char(' '),
            2, content);
        label->setObjectName(QStringLiteral("pointsLabel"));
        label->setStyleSheet(QStringLiteral("font-size: 16px;"));
        column->addWidget(label);
    } else {
        column->addSpacing(m_phone ? 10 : kDesktopGap);
    }
    const auto orangeButton = [content, controlHeight](const QString& text) {
        auto* button = new QPushButton(text, content);
        button->setFixedHeight(controlHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: #FF5722; color: white; "
                                             "border: none; border-radius: 8px; font-size: 14px; "
                                             "padding: 0 14px; }"));
        return button;
    };
    const CartDeps d = m_deps;
    const QPointer<CartPanelBase> self(this);
    // On desktop a redeemed cart draws nothing here, because its remove button is in the totals
    // row.
    if (m_view.pointsRow == cartpanel::PointsRow::RemovePoints && m_phone) {
        QPushButton* remove = orangeButton(QStringLiteral("Remove points"));
        connect(remove, &QPushButton::clicked, this, [d, self] {
            d.feedback->playSound(feedback::Sound::Button);
            if (self && d.removeRedeemPoints)
                d.removeRedeemPoints(self->context());
        });
        column->addWidget(remove);
        column->addSpacing(gap);
    } else if (m_view.pointsRow == cartpanel::PointsRow::RedeemInput) {
        auto* row = new QHBoxLayout;
        // The field starts with the text kept in the order provider, so a redraw does not lose
        // what was typed. It is connected only after that, so filling it does not write back.
        m_pointsInput = textInput(order.pointsController(), QStringLiteral("Enter Points Here"),
                                  controlHeight, content);
        m_pointsInput->setObjectName(QStringLiteral("pointsInput"));
        OrderProvider* o = m_deps.order;
        connect(m_pointsInput, &QLineEdit::textChanged, this,
                [o](const QString& text) { o->setPointsController(text); });
        row->addWidget(m_pointsInput, 1);
        m_redeem = orangeButton(QStringLiteral("Redeem"));
        m_redeem->setObjectName(QStringLiteral("redeemButton"));
        connect(m_redeem, &QPushButton::clicked, this, [this] { pressRedeem(); });
        row->addWidget(m_redeem);
        column->addLayout(row);
        column->addSpacing(gap);
    }
    // Follows the same pattern as the points: a remove button here on a phone only, an input with
    // its button on both.
    if (m_view.voucherRow == cartpanel::VoucherRow::RemoveVoucher && m_phone) {
        QPushButton* remove = orangeButton(QStringLiteral("Remove Voucher"));
        connect(remove, &QPushButton::clicked, this, [d, self] {
            d.feedback->playSound(feedback::Sound::Button);
            if (self && d.removeVoucher)
                d.removeVoucher(self->context());
        });
        column->addWidget(remove);
        column->addSpacing(gap);
    } else if (m_view.voucherRow == cartpanel::VoucherRow::VoucherInput) {
        auto* row = new QHBoxLayout;
        m_voucherInput = textInput(order.voucherController(), QStringLiteral("Enter Voucher Here"),
                                   controlHeight, content);
        m_voucherInput->setObjectName(QStringLiteral("voucherInput"));
        OrderProvider* o = m_deps.order;
        connect(m_voucherInput, &QLineEdit::textChanged, this,
                [o](const QString& text) { o->setVoucherController(text); });
        row->addWidget(m_voucherInput, 1);
        m_voucher = orangeButton(QStringLiteral("Use Voucher"));
        m_voucher->setObjectName(QStringLiteral("voucherButton"));
        connect(m_voucher, &QPushButton::clicked, this, [this] { pressVoucher(); });
        row->addWidget(m_voucher);
        column->addLayout(row);
        column->addSpacing(gap);
    }
}

// Reads the text from the order provider, where the input stores each edit, and not from the
// field. A refusal is shown with the failure sound and nothing is sent. Otherwise the hook gets
// the trimmed text and the order's subtotal, with 0 if there is none.
void CartPanelBase::pressRedeem() {
    m_deps.feedback->playSound(feedback::Sound::Button);
    const QString text = m_deps.order->pointsController();
    if (const std::optional<QString> refusal = cartpanel::redeemRefusal(text)) {
        m_deps.feedback->playSound(feedback::Sound::Failure);
        m_deps.feedback->showMsg(*refusal);
        return;
    }
    // Decided at the moment of the press, so it follows the order and user as they are now and not
    // as they were when the button was drawn.
    const bool local =
        cartpanel::voucherPointsGoLocal(*m_deps.order, m_deps.appSettings->userDetails());
    if (m_deps.redeemPoints)
        m_deps.redeemPoints(context(), local, text.trimmed(),
                            m_deps.order->orderTotalModel().subtotal.value_or(0));
}

// Runs the same steps as pressRedeem() with the voucher's own check and hook, so a change to one
// usually concerns both.
void CartPanelBase::pressVoucher() {
    m_deps.feedback->playSound(feedback::Sound::Button);
    const QString text = m_deps.order->voucherController();
    if (const std::optional<QString> refusal = cartpanel::voucherRefusal(text)) {
        m_deps.feedback->playSound(feedback::Sound::Failure);
        m_deps.feedback->showMsg(*refusal);
        return;
    }
    const bool local =
        cartpanel::voucherPointsGoLocal(*m_deps.order, m_deps.appSettings->userDetails());
    if (m_deps.applyVoucher)
        m_deps.applyVoucher(context(), local, text.trimmed(),
                            m_deps.order->orderTotalModel().subtotal.value_or(0));
}

void CartPanelBase::addButtons(QVBoxLayout* column, QWidget* content) {
    const int gap = m_phone ? 10 : kDesktopGap;
    const CartDeps d = m_deps;
    const QPointer<CartPanelBase> self(this);
    if (m_view.splitBanner) {
        auto* banner = new QWidget(content);
        banner->setObjectName(QStringLiteral("splitBanner"));
        banner->setAttribute(Qt::WA_StyledBackground);
        banner->setStyleSheet(QStringLiteral("#splitBanner { background: #FFF3E0; border: 1px "
                                             "solid #E64A19; border-radius: 8px; }"));
        auto* row = new QHBoxLayout(banner);
        auto* text = new QLabel(m_phone ? QStringLiteral("Split in progress \u2014 tap Open to "
                                                         "continue payments.")
                                        : split::kSplitInProgressNotice,
                                banner);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: #E64A19; font-size: 13px;"));
        if (!m_phone)
            row->addWidget(ui::iconLabel(ui::Icon::Lock, QColor(0xE6, 0x4A, 0x19), 16, banner), 0,
                           Qt::AlignTop);
        row->addWidget(text, 1);
        auto* open = new QPushButton(QStringLiteral("Open"), banner);
        open->setFlat(true);
        connect(open, &QPushButton::clicked, this, [d, self] {
            if (self && d.openSplitPaymentCheckout)
                d.openSplitPaymentCheckout(self->context());
        });
        row->addWidget(open);
        column->addWidget(banner);
        column->addSpacing(gap);
    }
    const int height = m_phone ? 50 : kDesktopButtonHeight;
    // On desktop the buttons share one row, the green one widest at its end, so that the foot
    // keeps its room for money; on a phone "Reset" and "Clear Cart" share a row above the green
    // button and "Split Payment".
    const int textSize = m_phone ? 18 : kDesktopButtonText;
    // The stretch factors share the width. With all four buttons on desktop and 424 pixels, three
    // gaps of 8 leave 400 for 1 + 1 + 1 + 2 shares: 80 each and 160 for the green one, as long as
    // the texts fit.
    auto* row = new QHBoxLayout;
    row->setSpacing(m_phone ? 10 : kDesktopGap);
    if (m_view.resetAndClear) {
        m_reset =
            primary(QStringLiteral("Reset"), QStringLiteral("#F04438"), height, content, textSize);
        m_reset->setObjectName(QStringLiteral("resetButton"));
        connect(m_reset, &QPushButton::clicked, this, [d, self] {
            d.feedback->playSound(feedback::Sound::Button);
            if (self)
                CartHelper(d).resetConfirmationPopup(self->context());
        });
        m_clear = primary(m_view.clearLabel, QStringLiteral("#FF5722"), height, content, textSize);
        m_clear->setObjectName(QStringLiteral("clearCartButton"));
        connect(m_clear, &QPushButton::clicked, this, [d, self] {
            d.feedback->playSound(feedback::Sound::Button);
            if (self)
                CartHelper(d).clearCartConfirmationPopup(self->context(), self->context());
        });
        row->addWidget(m_reset, 1);
        row->addWidget(m_clear, 1);
    }
    QPushButton* split = nullptr;
    if (m_view.splitButton) {
        split = primary(QStringLiteral("Split Payment"), QStringLiteral("#E64A19"), height, content,
                        textSize);
        split->setObjectName(QStringLiteral("splitPaymentButton"));
        connect(split, &QPushButton::clicked, this, [d, self] {
            if (self && d.openSplitPaymentCheckout)
                d.openSplitPaymentCheckout(self->context());
        });
        // On a phone the button is only created here; it is added at the very end, so that it
        // stands below the green one.
        if (!m_phone)
            row->addWidget(split, 1);
    }
    // An empty label means the view has no such button, and m_green stays null.
    if (!m_view.greenButton.isEmpty()) {
        m_green = primary(m_view.greenButton, QStringLiteral("#67C23A"), height, content, textSize);
        m_green->setObjectName(QStringLiteral("payNowButton"));
        if (!m_phone)
            ui::markMustStayInView(m_green);
        connect(m_green, &QPushButton::clicked, this, &CartPanelBase::pressPayNow);
        if (!m_phone)
            row->addWidget(m_green, 2);
    }
    // A layout that was never added to another has no owner, so an unused row must be deleted by
    // hand. This happens on a phone without "Reset" and "Clear Cart", and it also saves the gap
    // below.
    if (row->isEmpty()) {
        delete row;
    } else {
        column->addLayout(row);
        column->addSpacing(gap);
    }
    if (m_phone && m_green) {
        column->addWidget(m_green);
        column->addSpacing(gap);
    }
    if (m_phone && split)
        column->addWidget(split);
}

// The flow was made in the constructor, and what it shows on the way comes through the hooks set
// there.
void CartPanelBase::pressPayNow() {
    m_flow->run();
}

// In the order shown, so the last line of the cart comes first. A line being deleted or without an
// item id is missing, so a position in this list is not a cart index.
QList<CartItemWidget*> CartPanelBase::lineWidgets() const {
    QList<CartItemWidget*> out;
    for (const LineSlot& slot : m_lineSlots)
        out.append(slot.widget);
    return out;
}

} // namespace view

#include "moc_cart.cpp"
