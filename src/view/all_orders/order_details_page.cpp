/*
 * Shows one order in full and runs its status actions and its printing. The desktop and mobile
 * pages share one constructor and differ by a flag that redraw() and the column builders read. The
 * page keeps its own copy of the order in m_order, and redraw() throws the whole body away and
 * builds it again from that copy. A redraw follows construction, a provider change that concerns
 * this order, and the reload after a successful action. Code that replaces m_order must call
 * redraw() afterwards, or the page goes on showing the old order.
 */
#include "view/all_orders/order_details_page.h"

#include "constants/constant_colors.h"
#include "data/local_database.h"
#include "model/html_entities.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/printer/printer_provider.h"
#include "ui/common_image.h"
#include "ui/styles.h"
#include "utils/order_status_actions.h"
#include "utils/text_helpers.h"
#include "utils/user_feedback.h"
#include "view/all_orders/all_orders_page.h"
#include "view/all_orders/order_card.h"
#include "view/all_orders/order_texts.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/drawer_pages/drawer_pages_style.h"
#include "view/drawer_pages/print_order_on_request.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace view {

namespace {

using constants::ConstantColors;
using pagestyle::css;

QLabel* wrapped(const QString& value, int size, quint32 colour,
                QFont::Weight weight = QFont::Normal) {
    return orderText(value, size, colour, weight, true);
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(ConstantColors::dividerGrey)));
    return line;
}

// The label takes the spare width and the value keeps to the right edge, so values line up in a
// column from row to row.
QWidget* labelValueRow(const QString& label, const QString& value, int size = 15,
                       QFont::Weight weight = QFont::Normal) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(wrapped(label, size, ConstantColors::paragraphGrey, weight), 1);
    QLabel* v = wrapped(value, size, ConstantColors::headingBlack, weight);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(v);
    return row;
}

// Gives null for an empty status, so that the caller can leave out the row together with the
// divider under it.
QWidget* statusRow(const QString& status, bool mobile) {
    if (status.isEmpty())
        return nullptr;
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(
        wrapped(QStringLiteral("Status"), mobile ? 18 : 20, ConstantColors::headingBlack), 1);
    const quint32 colour = orderStatusColor(status);
    const QColor c = ui::color(colour);
    QLabel* pill = wrapped(toCapitalCase(status), mobile ? 14 : 16, colour, QFont::DemiBold);
    // wrapped() switches word wrap on; a status of two words would otherwise be able to break over
    // two lines inside the pill.
    pill->setWordWrap(false);
    pill->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,31); "
                                       "border-radius: 12px; padding: 4px 12px;")
                            .arg(css(colour))
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
    layout->addWidget(pill);
    return row;
}

// An order without a header gives an empty id, which the change handler below treats as no order
// at all.
QString orderIdOf(const model::OrderDataModel& order) {
    return order.orderData ? order.orderData->orderId : QString();
}

} // namespace

// An order whose requestFrom is "pos", in any letter case, gets an empty widget, so the page can
// add it to its layout without a special case. An order with no data record is not held back by
// that test. With no header, the actions are looked up for an empty status and no cancel request.
WebOrderActionButtons::WebOrderActionButtons(const model::OrderDataModel& order, bool isMobile,
                                             QWidget* parent)
    : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    if (order.data && order.data->requestFrom.toLower() == u"pos")
        return;
    const model::OrderData header = order.orderData.value_or(model::OrderData{});
    const QList<OrderActionEntry> actions =
        orderActionsFor(header.requestCancel == u"1", header.statusRaw);
    const int perRow = isMobile ? 2 : 4;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QPushButton* button = orderActionButton(actions[i].key, actions[i].label);
        button->setFixedWidth(190);
        const QString key = actions[i].key;
        connect(button, &QPushButton::clicked, this, [this, key] { emit actionRequested(key); });
        m_buttons.append(button);
        // Buttons fill the grid row by row: with 4 in a row, index 5 goes to row 1, column 1.
        // Unlike on the order card, an odd last button keeps its width and stays in its own
        // column.
        grid->addWidget(button, int(i / perRow), int(i % perRow), Qt::AlignHCenter);
    }
}

OrderDetailsPage::OrderDetailsPage(DrawerPagesDeps deps, model::OrderDataModel order,
                                   QWidget* parent)
    : OrderDetailsPage(std::move(deps), std::move(order), false, parent) {}

OrderDetailsPageMobile::OrderDetailsPageMobile(DrawerPagesDeps deps, model::OrderDataModel order,
                                               QWidget* parent)
    : OrderDetailsPage(std::move(deps), std::move(order), true, parent) {}

// The frame has to be started before redraw(), which adds the body to m_outer. The provider may be
// null; the page then shows the order it was given and listens for no changes.
OrderDetailsPage::OrderDetailsPage(DrawerPagesDeps deps, model::OrderDataModel order, bool mobile,
                                   QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_order(std::move(order))
    , m_mobile(mobile) {
    m_outer = startDrawerPage(this, m_deps, QStringLiteral("Order details"), nullptr);
    if (m_deps.allOrders)
        connect(m_deps.allOrders, &AllOrdersProvider::changed, this, [this] {
            // Only a reload of this order changes what the page shows.
            const model::OrderDataModel& current = m_deps.allOrders->currentOrderDetails();
            // The provider holds one current order, which may be another than the one on this
            // page: with 1043 loaded there, a page showing 1042 ignores the signal. The comparison
            // with m_order matters as well, since a rebuild for every unrelated change would make
            // new widgets and lose the scroll position.
            if (!orderIdOf(current).isEmpty() && orderIdOf(current) == orderIdOf(m_order) &&
                !(current == m_order)) {
                m_order = current;
                redraw();
            }
        });
    redraw();
}

// Missing parts of the order are replaced by default ones, so the column still builds, with blank
// values, when the header or the record is absent. Mobile and desktop differ in wording and sizes
// for the heading lines and share everything from the customer lines down.
QWidget* OrderDetailsPage::infoColumn() {
    const model::OrderData header = m_order.orderData.value_or(model::OrderData{});
    const model::Data record = m_order.data.value_or(model::Data{});
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (m_mobile) {
        column->addWidget(wrapped(QStringLiteral("Reference : ") + header.orderId, 16,
                                  ConstantColors::headingBlack, QFont::DemiBold));
        column->addWidget(wrapped(QStringLiteral("Order : ") + header.orderNumber, 15,
                                  ConstantColors::headingBlack));
        column->addWidget(wrapped(QStringLiteral("Placed on : ") + header.dateCreated, 14,
                                  ConstantColors::paragraphGrey));
        column->addWidget(wrapped(QStringLiteral("Delivery information: ") +
                                      orderview::orderTypeText(m_order) +
                                      QStringLiteral(" Customer"),
                                  14, ConstantColors::labelDarkGrey));
    } else {
        column->addWidget(wrapped(QStringLiteral("Reference #") + header.orderId, 24,
                                  ConstantColors::headingBlack, QFont::Bold));
        column->addWidget(wrapped(QStringLiteral("Order #") + header.orderNumber, 18,
                                  ConstantColors::headingBlack, QFont::DemiBold));
        column->addWidget(wrapped(QStringLiteral("Placed on ") + header.dateCreated, 14,
                                  ConstantColors::paragraphGrey));
        column->addWidget(wrapped(QStringLiteral("Delivery information :"), 17,
                                  ConstantColors::headingBlack, QFont::DemiBold));
        column->addWidget(wrapped(orderview::orderTypeText(m_order) + QStringLiteral(" Customer"),
                                  15, ConstantColors::labelDarkGrey));
    }
    const orderview::CustomerTexts customer = orderview::customerTexts(m_order);
    // An empty value adds no line, so a missing detail does not leave its label standing alone.
    const auto line = [&](const char* label, const QString& value) {
        if (!value.isEmpty())
            column->addWidget(
                wrapped(QString::fromUtf8(label) + value, 14, ConstantColors::labelDarkGrey));
    };
    // Name and address are recased for display; email, phone and instruction are shown as they
    // came.
    line("Customer name: ", toCapitalCase(customer.name));
    line("Customer email: ", customer.email);
    line("Customer phone: ", customer.phone);
    line("Customer address: ", toCapitalCase(customer.address));
    line("Delivery instruction: ", customer.instruction);
    column->addWidget(divider());
    if (QWidget* status = statusRow(header.statusRaw, m_mobile)) {
        column->addWidget(status);
        column->addWidget(divider());
    }
    // Just the exact text "1" counts as yes. An empty value, as from a missing record, reads "No".
    column->addWidget(labelValueRow(QStringLiteral("Phone Order"), record.isPhoneOrder == u"1"
                                                                       ? QStringLiteral("Yes")
                                                                       : QStringLiteral("No")));
    column->addWidget(divider());
    column->addWidget(labelValueRow(QStringLiteral("Order type"), record.requestFrom.toUpper()));
    column->addWidget(divider());
    column->addWidget(labelValueRow(QStringLiteral("Payment"), record.paymentType.toUpper()));
    column->addWidget(divider());
    column->addStretch(1);
    return box;
}

// The line and totals texts are made with m_sign, so redraw() must have set it for the current
// order before this runs.
QWidget* OrderDetailsPage::itemsColumn() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QList<orderview::DetailsLine> lines = orderview::detailsLines(m_order, m_sign);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const orderview::DetailsLine& line = lines[i];
        auto* block = new QHBoxLayout;
        block->setSpacing(12);
        auto* image = new ui::CommonImage(line.photo, 8);
        // The fixed size keeps the text of all items starting at the same place, whatever the
        // photo's own measures.
        image->setFixedSize(59, 59);
        block->addWidget(image, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(
            wrapped(line.name, 15, ConstantColors::headingBlack, QFont::DemiBold));
        texts->addWidget(wrapped(line.quantity, 13, ConstantColors::paragraphGrey));
        if (!line.cookingRef.isEmpty())
            texts->addWidget(wrapped(QStringLiteral("Cooking Ref: ") + line.cookingRef, 13,
                                     ConstantColors::paragraphGrey));
        if (!line.notes.isEmpty()) {
            QLabel* notes =
                wrapped(QStringLiteral("Notes: ") + line.notes, 13, ConstantColors::paragraphGrey);
            // Caps the notes at about three lines of text plus 4 spare pixels: a line spacing of
            // 16 gives 52. Longer notes are cut off there, so one item cannot push the rest far
            // down.
            notes->setMaximumHeight(notes->fontMetrics().lineSpacing() * 3 + 4);
            texts->addWidget(notes);
        }
        for (const orderview::AddonRow& addon : line.addons) {
            auto* row = new QHBoxLayout;
            row->addWidget(
                wrapped(QStringLiteral("• ") + addon.left, 13, ConstantColors::paragraphGrey), 1);
            row->addWidget(wrapped(addon.right, 13, ConstantColors::paragraphGrey));
            texts->addLayout(row);
        }
        block->addLayout(texts, 1);
        block->addWidget(wrapped(line.amount, 15, ConstantColors::headingBlack, QFont::DemiBold),
                         0, Qt::AlignTop);
        column->addLayout(block);
        // Dividers go between items only. With 3 lines, indexes 0 and 1 get one and index 2 does
        // not, because the divider after the loop closes the list.
        if (i + 1 < lines.size())
            column->addWidget(divider());
    }
    column->addWidget(divider());
    for (const orderview::LabelValue& row : orderview::totalsRows(m_order, m_sign))
        column->addWidget(labelValueRow(row.label, row.value));
    column->addWidget(divider());
    // The total is taken from the order's own text and not added up from the rows above.
    column->addWidget(labelValueRow(QStringLiteral("Total"), orderview::orderTotalText(m_order), 20,
                                    QFont::Bold));
    column->addStretch(1);
    return box;
}

// The sign comes first because the item column reads it. An order without totals hands in a zero
// dollar amount in its place, and without a provider the sign stays empty. The result is decoded
// because the sign can come as an HTML entity, as "&#36;" for "$".
void OrderDetailsPage::redraw() {
    const QString encodedSign = m_deps.allOrders
                                    ? AllOrdersProvider::getCurrencySign(
                                          m_order.totalDetails ? m_order.totalDetails->escapedTotal
                                                               : QStringLiteral("&#36;0.0"))
                                    : QString();
    m_sign = model::decodeHtmlEntities(encodedSign);
    // The first call finds no body. Later ones may be reached while a widget of the old body is
    // still handling its event, so the body leaves the layout now and is deleted once control is
    // back in the event loop.
    if (m_body) {
        m_outer->removeWidget(m_body);
        m_body->deleteLater();
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(m_mobile ? 8 : 24, 16, m_mobile ? 8 : 24, 16);
    column->setSpacing(14);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("detailsPanel"));
    panel->setStyleSheet(
        QStringLiteral("#detailsPanel { background: white; border-radius: 12px; }"));
    if (m_mobile) {
        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(14, 14, 14, 14);
        inner->addWidget(infoColumn());
        inner->addWidget(itemsColumn());
    } else {
        auto* inner = new QHBoxLayout(panel);
        inner->setContentsMargins(24, 20, 24, 20);
        inner->setSpacing(32);
        inner->addWidget(infoColumn(), 1);
        inner->addWidget(itemsColumn(), 1);
    }
    column->addWidget(panel);
    // The action and print buttons are made anew with each body, so a pointer kept from an earlier
    // draw dangles once the old body is deleted. New buttons also follow the new status, which
    // decides the actions on offer.
    m_actions = new WebOrderActionButtons(m_order, m_mobile);
    // The returned task is dropped on purpose here: a QCoro task starts at once and runs on to its
    // end without being awaited. That is why runAction() takes its key by value, since the
    // signal's reference does not outlive the call.
    connect(m_actions, &WebOrderActionButtons::actionRequested, this,
            [this](const QString& key) { runAction(key); });
    column->addWidget(m_actions, 0, Qt::AlignHCenter);
    m_print = new QPushButton(QStringLiteral("Print"));
    m_print->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                          "none; border-radius: 8px; padding: 12px; "
                                          "font-weight: 600; }")
                               .arg(css(ConstantColors::successGreen)));
    if (!m_mobile)
        m_print->setFixedWidth(400);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    // With no alignment the button fills the width on mobile; on desktop its fixed 400 pixels are
    // centred.
    column->addWidget(m_print, 0, m_mobile ? Qt::Alignment() : Qt::AlignHCenter);
    column->addStretch(1);
    // QScrollArea wants the content's layout in place before it is handed over. From here on it
    // owns the content, and the page's layout then places the scroll area under the page, so
    // nothing is left to free by hand.
    scroll->setWidget(content);
    m_body = scroll;
    m_outer->addWidget(scroll, 1);
}

// Runs the dialog of the action, then loads the order again and redraws, so that status and
// buttons match the back end. The page can be closed during either wait, so members may be touched
// after one only once self has been checked.
QCoro::Task<void> OrderDetailsPage::runAction(QString key) {
    // Turns null when the page is deleted, unlike the plain this pointer.
    QPointer<OrderDetailsPage> self(this);
    const model::OrderData header = m_order.orderData.value_or(model::OrderData{});
    OrderActionOptions options;
    options.isFutureOrder = header.preOrder == u"1";
    options.scheduleText = orderview::scheduleText(header.deliveryDate, header.deliveryTime);
    options.isDeliveryTransType = m_order.data && m_order.data->transType.toLower() == u"delivery";
    const QString orderId = header.orderId;
    // The id and the dependencies are copied into the coroutine, which keeps them usable while it
    // is suspended even if the page goes away.
    DrawerPagesDeps deps = m_deps;
    const bool done =
        co_await runOrderStatusAction(key, orderActionDeps(deps, window()), orderId, options);
    // A dialog that was cancelled changes nothing on the back end, so there is nothing to load.
    // With the page gone there is nobody to show it to.
    if (!done || !self || !deps.allOrders)
        co_return;
    const std::optional<model::OrderDataModel> reloaded =
        co_await deps.allOrders->getNonPosOrderDetailsForCashier(deps.feedback, orderId, true,
                                                                 false);
    // The second wait gives the page another chance to close, hence the second check. When the
    // reload brings nothing, the page keeps the order it had, with its earlier status and actions.
    if (self && reloaded) {
        m_order = *reloaded;
        redraw();
    }
}

// Hands the helper's task straight back and is no coroutine itself. The order is passed as a
// function that reads m_order when called, so a reload that lands before then is the one that gets
// used.
QCoro::Task<void> OrderDetailsPage::print() {
    return printOrderOnRequest(
        this, m_deps, m_printing, [this] { return m_order; }, noSavedPrinterPopup(m_deps.feedback));
}

} // namespace view

#include "moc_order_details_page.cpp"
