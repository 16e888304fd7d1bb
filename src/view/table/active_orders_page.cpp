/*
 * Shows the tables as a grid and, once one is chosen, that table's bill, from which the order can
 * move to another table, go to the main cart or resume its split. The page holds only widgets: a
 * tap changes the table or order provider, the provider signals a change, and one deferred rebuild
 * draws what the providers then say. Longer work runs in coroutines that outlive a tap and may
 * outlive the widget that began them, so they hold guarded pointers and look at them again after
 * each wait where they touch the widget.
 */
#include "view/table/active_orders_page.h"

#include "view/cart/cart_helper.h"

#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/cart/active_orders_cart_item_widget.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/table/table_grid_view.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcTableOrders, "pos.tableorders")

QString buttonStyle(const char* color, bool faded) {
    // The colour arrives as bare "r,g,b" digits so that it fits both forms. With "67,160,71" the
    // plain button gets rgb(67,160,71) and the faded one rgba(67,160,71,128), where 128 of 255 is
    // about half opaque.
    return QStringLiteral("QPushButton { background: %1; color: white; font-size: 17px; "
                          "font-weight: 600; border: none; border-radius: 8px; padding: 12px; }")
        .arg(faded ? QStringLiteral("rgba(%1,128)").arg(QLatin1String(color))
                   : QStringLiteral("rgb(%1)").arg(QLatin1String(color)));
}

constexpr const char* kGreen = "67,160,71";
constexpr const char* kDeepOrange = "244,81,30";
constexpr const char* kRed = "229,57,53";

QWidget* legendDot(const QString& color, const QString& text) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(ui::iconLabel(ui::Icon::Dot, QColor(color), 14));
    auto* words = new QLabel(text);
    words->setStyleSheet(QStringLiteral("font-size: 15px; color: #344054;"));
    row->addWidget(words);
    return box;
}

// Empties a layout, the widgets of its nested rows too (they belong to the page, not the row).
void clearLayout(QLayout* layout) {
    // Taking item 0 until none is left also removes spacings and stretches, which hold neither
    // widget nor layout. Widgets go through deleteLater(), so one that is still handling an event
    // stays valid until control is back in the event loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // A nested row must be emptied before its item is deleted: for a row, item and layout are
        // the same object, and deleting it would leave its labels and buttons on the page with
        // nothing to place them.
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// The bill (or the free table) is now the main cart's: back to the home screen without a table
// reload, which would drop the table just chosen; on a phone the cart tab is what shows.
void leaveForTheCart(const TableDeps& deps, bool phone) {
    // The page may be gone once popPage has run, so callers pass a copy of the deps and the phone
    // flag by value; the second step must not read them from the page.
    if (deps.popPage)
        deps.popPage();
    if (phone && deps.showMobileCart)
        deps.showMobileCart();
}

// The move of the open order to the free table of that id; the dialog closes when it ends.
QCoro::Task<void> moveOrder(TableDeps deps, QPointer<QDialog> dialog, QString toId) {
    TableProvider* tables = deps.cart.tables;
    OrderProvider* order = deps.cart.order;
    feedback::UserFeedback* shown = deps.cart.feedback;
    // The "moving" property lives on the dialog because this is a free function without state of
    // its own. It is not lowered again, since the dialog ends with the move, so a second tap on a
    // free table finds it set and returns.
    if (!tables || !order || !shown || !dialog || dialog->property("moving").toBool())
        co_return;
    dialog->setProperty("moving", true);
    // The providers may go away while the coroutine waits, so each later use asks these guards and
    // not the raw pointers.
    const QPointer<TableProvider> guardTables(tables);
    const QPointer<OrderProvider> guardOrder(order);
    const feedback::PopupHandle popup = shown->showLoadingPopup();
    // Read before anything is changed, because this is the table to return to when the move is
    // refused.
    const QString fromId = tables->selectedActiveTable().id;
    tables->setTableForChangingTheTableById(toId);
    // The order of the steps from here counts: move, load the tables again, choose the table, and
    // last load its bill. In a move from table 5 to table 8, a success ends with 8 chosen and a
    // refusal with 5, and in both cases the bill is loaded again.
    const bool moved = co_await tables->updateTable();
    if (guardTables)
        co_await guardTables->getTables();
    // A refused move stays on the table it came from.
    if (guardTables)
        guardTables->setTableForActiveOrdersPageById(moved ? toId : fromId);
    // A named local: GCC 12 destroys a temporary made inside a co_await expression twice.
    const OrderProvider::LoadCartOptions reload;
    if (guardOrder && guardTables)
        co_await guardOrder->loadActiveTableCart(reload);
    shown->closeLoadingPopup(popup);
    // Whoever opened the dialog may have closed it during the move, and it deletes itself on
    // closing, so it is finished here only if it still exists.
    if (dialog)
        dialog->done(moved ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace

ActiveOrdersCheckoutButton::ActiveOrdersCheckoutButton(TableDeps deps, QWidget* homeContext,
                                                       std::function<void()> onProceed,
                                                       QWidget* parent)
    : QPushButton(parent)
    , m_deps(std::move(deps))
    , m_home(homeContext)
    , m_onProceed(std::move(onProceed)) {
    setObjectName(QStringLiteral("checkoutButton"));
    setCursor(Qt::PointingHandCursor);
    // The state drawn last decides what a click does, so the button never runs an action other
    // than the one it shows. Both actions are coroutines that start at once and carry on by
    // themselves after the returned task is dropped.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_state.look == tables::CheckoutButtonState::Proceed && !m_state.busy)
            proceed();
        else if (m_state.look == tables::CheckoutButtonState::ContinueSplit && !m_state.busy)
            continueSplit();
    });
    if (m_deps.cart.order)
        connect(m_deps.cart.order, &OrderProvider::changed, this,
                &ActiveOrdersCheckoutButton::refresh);
    refresh();
}

// Draws the button twice: first with what is already known about this bill's split, then again
// when the local database has been read. Runs on every change of the order provider and when a
// "Continue Split" ends.
void ActiveOrdersCheckoutButton::refresh() {
    const OrderProvider* order = m_deps.cart.order;
    if (!order)
        return;
    const QString cartId = order->activeTableCartId().value_or(QString()).trimmed();
    // The key ties question and answer to one bill. If the cart changes from A to B before the
    // timer fires, the answer still carries the key of A, while the check is by then asking about
    // B.
    const QString key = tables::SplitCheck::keyFor(cartId);
    m_check.ask(key);
    show(tables::checkoutButtonState(order->isActiveCartLoading(), m_isContinuingSplit,
                                     m_check.current()));
    // The question is answered after this drawing; an answer for another bill is dropped.
    QTimer::singleShot(0, this, [this, key, cartId] {
        bool inProgress = false;
        // A bill without a cart id is not looked up and counts as having no split. A failed read
        // is logged and gives the same answer, so an exception does not escape into the event
        // loop.
        try {
            inProgress =
                !cartId.isEmpty() && LocalDatabase::hasActiveSplitSessionForServerCart(cartId);
        } catch (const std::exception& error) {
            qCWarning(lcTableOrders) << "split session not read:" << error.what();
        }
        m_check.answer(key, inProgress);
        // The order is read afresh, because its loading state may have changed since the timer was
        // set.
        const OrderProvider* now = m_deps.cart.order;
        if (now)
            show(tables::checkoutButtonState(now->isActiveCartLoading(), m_isContinuingSplit,
                                             m_check.current()));
    });
}

void ActiveOrdersCheckoutButton::show(const tables::CheckoutButtonState& state) {
    m_state = state;
    const bool split = state.look == tables::CheckoutButtonState::ContinueSplit;
    setText(state.busy ? state.text + QStringLiteral(" \u2026") : state.text);
    const bool faded = state.busy;
    // Two things disable the button: a busy state, and a running proceed(). The second is checked
    // here because refresh() can draw a state that is not busy while proceed() still waits, and
    // that would otherwise enable the button again.
    setEnabled(!faded && !m_proceeding);
    setStyleSheet(buttonStyle(split ? kDeepOrange : kGreen, faded));
}

QCoro::Task<void> ActiveOrdersCheckoutButton::continueSplit() {
    if (m_proceeding || m_isContinuingSplit || !m_home || !m_deps.cart.tables)
        co_return;
    const QPointer<ActiveOrdersCheckoutButton> self(this);
    m_isContinuingSplit = true;
    show(tables::checkoutButtonState(false, true, m_check.current()));
    // Its destructor runs however the coroutine ends, by return or by exception, so the flag
    // cannot stay raised. The flag is lowered before refresh(), which reads it for the drawing,
    // and the refresh also asks the database again, as the split may have ended meanwhile.
    struct Busy {
        QPointer<ActiveOrdersCheckoutButton> owner;
        ~Busy() {
            if (owner) {
                owner->m_isContinuingSplit = false;
                owner->refresh();
            }
        }
    } busy{self};
    // Lives in the coroutine's frame, so it stays valid for the whole awaited call.
    CartHelper helper(m_deps.cart);
    co_await helper.continueTableSplitFromActiveOrders(
        m_home.data(), m_deps.cart.tables->selectedActiveTable());
}

QCoro::Task<void> ActiveOrdersCheckoutButton::proceed() {
    // The flag is raised before the first wait, so a second call made during the takeover returns
    // here without doing anything.
    if (m_proceeding || !m_home)
        co_return;
    TableProvider* tables = m_deps.cart.tables;
    if (!tables)
        co_return;
    m_proceeding = true;
    setEnabled(false);
    // rebuild() on the page deletes this button and makes a new one when the providers change,
    // which can happen during the takeover. Hence the guard, both here and in Busy.
    const QPointer<ActiveOrdersCheckoutButton> self(this);
    struct Busy {
        QPointer<ActiveOrdersCheckoutButton> owner;
        ~Busy() {
            if (owner) {
                owner->m_proceeding = false;
                // Draws the last state again with the flag lowered, which enables the button
                // unless that state is busy.
                owner->show(owner->m_state);
            }
        }
    } busy{self};
    if (m_deps.cart.feedback)
        m_deps.cart.feedback->playSound(feedback::Sound::Button);
    const bool taken = co_await tables->takeOverActiveTable(tables->selectedActiveTable());
    // Without this check the next line would read members of a deleted button. A takeover that
    // fails leaves the user on the bill, since only a successful one calls m_onProceed.
    if (!self)
        co_return;
    if (taken && m_onProceed)
        m_onProceed();
}

// Opens without blocking: the dialog is returned while it is on screen, and it deletes itself when
// closed, so a caller that keeps the pointer must guard it.
QDialog* tableChangePopup(QWidget* context, TableDeps deps, const QString& currentName) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("tableChangePopup"));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    const double height = ui::screenHeight(context) / 2;
    // Nine tenths of the screen's width but at most 700, and half its height: a 1280 by 800 screen
    // gives 700 by 400, a 600 wide one gives 540.
    dialog->resize(qMin(700, int(ui::screenWidth(context) * 0.9)), int(height));
    auto* column = new QVBoxLayout(dialog);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(currentName);
    title->setObjectName(QStringLiteral("moveTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    top->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closeMove"));
    ui::setIcon(close, ui::Icon::Close, QColor(0x10, 0x18, 0x28), 20);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    top->addWidget(close);
    column->addLayout(top);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* grid = new TableGridView(deps, true);
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);
    feedback::UserFeedback* shown = deps.cart.feedback;
    QObject::connect(grid, &TableGridView::activeOnTap, dialog, [shown] {
        if (shown)
            shown->showMsg(tables::kAlreadyActiveTable);
    });
    QPointer<QDialog> handle(dialog);
    // The deps are captured by value and the dialog as a guarded pointer, because moveOrder() goes
    // on waiting even when the dialog has been closed.
    QObject::connect(grid, &TableGridView::inactiveOnTap, dialog,
                     [deps, handle](const QString& id) { moveOrder(deps, handle, id); });
    dialog->open();
    return dialog;
}

ActiveOrdersPage::ActiveOrdersPage(TableDeps deps, QWidget* homeContext, bool phone,
                                   QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_home(homeContext)
    , m_phone(phone) {
    setObjectName(QStringLiteral("activeOrdersPage"));
    DrawerPagesDeps frame;
    frame.feedback = m_deps.cart.feedback;
    // The frame's back control calls back() and not popPage itself, so that it can first lead from
    // a bill to the grid.
    frame.popPage = [this] { back(); };
    frame.makeStatusPill = m_deps.makeStatusPill;
    QVBoxLayout* outer = startDrawerPage(this, frame, QStringLiteral("Table orders"), nullptr);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack, 1);

    // The grid of tables.
    auto* gridPane = new QWidget;
    auto* gridColumn = new QVBoxLayout(gridPane);
    gridColumn->setContentsMargins(phone ? 12 : 24, 16, phone ? 12 : 24, 16);
    auto* header = new QHBoxLayout;
    if (!phone) {
        header->addWidget(legendDot(QStringLiteral("#E53935"), QStringLiteral("Occupied")));
        header->addSpacing(16);
        header->addWidget(legendDot(QStringLiteral("#43A047"), QStringLiteral("Available")));
    }
    header->addStretch(1);
    m_refresh = new QPushButton(QStringLiteral("Refresh Tables"));
    m_refresh->setObjectName(QStringLiteral("refreshTables"));
    m_refresh->setStyleSheet(buttonStyle(kGreen, false));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_deps.cart.feedback)
            m_deps.cart.feedback->playSound(feedback::Sound::Button);
        if (TableProvider* tables = m_deps.cart.tables) {
            tables->changeActiveTableLoadingStatus(true);
            tables->getTables();
        }
    });
    header->addWidget(m_refresh);
    gridColumn->addLayout(header);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* gridHolder = new QWidget;
    auto* holderColumn = new QVBoxLayout(gridHolder);
    holderColumn->setContentsMargins(0, 8, 0, 0);
    m_grid = new TableGridView(m_deps, false);
    holderColumn->addWidget(m_grid);
    // Takes up the spare height, so a few tables stay at the top and are not spread over the pane.
    holderColumn->addStretch(1);
    scroll->setWidget(gridHolder);
    gridColumn->addWidget(scroll, 1);
    connect(m_grid, &TableGridView::activeOnTap, this, &ActiveOrdersPage::openTable);
    connect(m_grid, &TableGridView::inactiveOnTap, this, [this] {
        if (m_deps.cart.feedback)
            m_deps.cart.feedback->showMsg(tables::kNotActiveTable);
    });
    // The grid must be added first and the bill second, because rebuild() switches between them by
    // index 0 and 1.
    m_stack->addWidget(gridPane);

    // One table's bill.
    auto* billScroll = new QScrollArea;
    billScroll->setWidgetResizable(true);
    billScroll->setFrameShape(QFrame::NoFrame);
    m_bill = new QWidget;
    m_bill->setObjectName(QStringLiteral("tableBill"));
    m_billColumn = new QVBoxLayout(m_bill);
    m_billColumn->setContentsMargins(phone ? 10 : 24, 16, phone ? 10 : 24, 16);
    billScroll->setWidget(m_bill);
    m_stack->addWidget(billScroll);

    if (m_deps.cart.tables)
        connect(m_deps.cart.tables, &TableProvider::changed, this,
                &ActiveOrdersPage::scheduleRebuild);
    if (m_deps.cart.order) {
        connect(m_deps.cart.order, &OrderProvider::changed, this,
                &ActiveOrdersPage::scheduleRebuild);
        // A copy for the handler, which closes this page and then still needs the deps for the
        // cart tab.
        const TableDeps deps = m_deps;
        connect(m_deps.cart.order, &OrderProvider::activeTableTakenOver, this,
                [deps, phone] { leaveForTheCart(deps, phone); });
    }
    // Called directly, so the page has its content before it is first shown and does not wait for
    // a provider to change.
    rebuild();
}

void ActiveOrdersPage::openTable(const QString& id) {
    TableProvider* tables = m_deps.cart.tables;
    if (!tables || !m_deps.cart.order)
        return;
    // The table is chosen first and its bill loaded after, the same order that moveOrder() keeps.
    // The page itself is redrawn through the providers' change signals.
    tables->setTableForActiveOrdersPageById(id);
    m_deps.cart.order->loadActiveTableCart({});
}

void ActiveOrdersPage::back() {
    TableProvider* tables = m_deps.cart.tables;
    // With a bill open, back only drops the selection, and the resulting change brings the grid;
    // the screen closes on the next back.
    if (tables && tables->hasSelectedTable()) {
        tables->changeHasSelectedTableLoadingStatus(false);
        return;
    }
    // The timer belongs to the provider and not to the page: popPage may delete the page, and a
    // timer tied to it would then never fire.
    const QPointer<TableProvider> later(tables);
    if (m_deps.popPage)
        m_deps.popPage();
    // After the screen has gone: the tables again, and back to the grid next time.
    QTimer::singleShot(0, tables, [later] {
        if (!later)
            return;
        later->changeHasSelectedTableLoadingStatus(false);
        later->getTables();
    });
}

void ActiveOrdersPage::mousePressEvent(QMouseEvent* event) {
    if (m_phone)
        ui::hideKeyboard(this);
    QWidget::mousePressEvent(event);
}

void ActiveOrdersPage::scheduleRebuild() {
    // Both providers signal often, so a burst is merged: three changes within one event give one
    // rebuild. Waiting for the event loop also means that widgets are not replaced in the middle
    // of the signal they are listening to.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // Lowered before the rebuild, so a change signalled during it still schedules another one.
        m_rebuildPending = false;
        rebuild();
    });
}

void ActiveOrdersPage::rebuild() {
    TableProvider* tables = m_deps.cart.tables;
    OrderProvider* order = m_deps.cart.order;
    if (!tables || !order)
        return;
    const bool showBill = tables->hasSelectedTable();
    m_stack->setCurrentIndex(showBill ? 1 : 0);
    m_refresh->setEnabled(!tables->isLoadingActiveTables());
    if (!showBill)
        return;
    // Reached only when a bill is shown; behind the grid the last bill stays as it was until the
    // next one replaces it. The two button pointers are cleared along with it, because their
    // widgets are now due for deletion and the buttons may not be made again below.
    clearLayout(m_billColumn);
    m_changeTable = nullptr;
    m_checkout = nullptr;
    auto* name = new QLabel(tables->selectedActiveTableName());
    name->setObjectName(QStringLiteral("billTableName"));
    name->setWordWrap(true);
    name->setMaximumHeight(64);
    name->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #101828;"));
    m_billColumn->addWidget(name);
    m_billColumn->addSpacing(8);
    const QList<model::OnlineCartItem>& lines = order->activeTableCartItems();
    if (order->isActiveCartLoading()) {
        m_billColumn->addWidget(ui::loading(this, 60.0, 60.0), 0, Qt::AlignHCenter);
    } else {
        for (int i = 0; i < lines.size(); ++i) {
            // While a line is being deleted, a spinner takes its place. The match is by position,
            // and the other lines keep their own index i, which is also what their widgets
            // receive.
            if (order->isActiveCartDeletionLoading() && order->deletingActiveCartItemIndex() == i) {
                m_billColumn->addWidget(ui::loading(this, 40.0, 40.0), 0, Qt::AlignHCenter);
                continue;
            }
            m_billColumn->addWidget(new ActiveOrdersCartItemWidget(
                lines[i], m_home, i, cartpanel::lineTotal(lines[i]),
                cartpanel::fullLineTotal(lines[i]), m_deps.cart, m_phone));
        }
    }
    // The rows and the choice to show buttons come from the view model; this page only gathers its
    // input and lays out the result.
    tables::BillInput in;
    in.sign = order->currencySymbol();
    in.hasLines = !lines.isEmpty();
    in.totals = order->activeTableOrderTotalModel();
    in.pointsApply = order->activeTableCartDetails().pointsApply;
    in.pointsAmount = order->activeTableCartDetails().pointsAmount;
    in.merchantDiscountLabel = order->merchantDiscountLabel();
    const tables::ActiveTableBillViewModel bill = tables::ActiveTableBillViewModel::build(in);
    m_billColumn->addSpacing(12);
    for (const cartpanel::TotalsRow& row : bill.rows) {
        auto* line = new QHBoxLayout;
        const bool total = row.kind == cartpanel::TotalsRow::Total;
        const QString style = total ? QStringLiteral("font-size: 24px; font-weight: bold;")
                                    : QStringLiteral("font-size: 17px; color: #344054;");
        auto* label = new QLabel(row.label);
        label->setObjectName(QStringLiteral("billRowLabel"));
        label->setStyleSheet(style);
        auto* value = new QLabel(row.value);
        value->setObjectName(QStringLiteral("billRowValue"));
        value->setStyleSheet(style);
        line->addWidget(label, 1);
        line->addWidget(value);
        m_billColumn->addLayout(line);
    }
    if (bill.showButtons) {
        m_billColumn->addSpacing(16);
        auto* buttons = new QHBoxLayout;
        m_changeTable = new QPushButton(QStringLiteral("Change Table"));
        m_changeTable->setObjectName(QStringLiteral("changeTable"));
        m_changeTable->setStyleSheet(buttonStyle(kRed, false));
        connect(m_changeTable, &QPushButton::clicked, this, [this] {
            if (m_deps.cart.feedback)
                m_deps.cart.feedback->playSound(feedback::Sound::Button);
            tableChangePopup(this, m_deps, m_deps.cart.tables->selectedActiveTableName());
        });
        buttons->addWidget(m_changeTable, 1);
        const bool phone = m_phone;
        const TableDeps deps = m_deps;
        // Made anew with each rebuild, so its constructor looks up the split of the bill now
        // shown.
        m_checkout = new ActiveOrdersCheckoutButton(
            m_deps, m_home, [deps, phone] { leaveForTheCart(deps, phone); });
        buttons->addWidget(m_checkout, 1);
        m_billColumn->addLayout(buttons);
    }
    m_billColumn->addStretch(1);
}

} // namespace view

#include "moc_active_orders_page.cpp"
