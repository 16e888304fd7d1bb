/*
 * Shows one locally stored order and offers the actions its state allows. The constructor parses
 * the stored payload once into m_syncModel, and build() lays out either the full view or a
 * fallback made from the order record alone. The buttons lead to print, continueSale, sendAgain
 * and setAside, which reach the providers through m_deps. sendAgain and setAside share the
 * m_sending flag, so an order cannot be set aside from here while it is being sent. The page is
 * not redrawn after an action: continuing, sending or setting aside pops it on success and leaves
 * it as it was otherwise.
 */
#include "view/drawer_pages/offline_order_details_page.h"

#include "providers/split_bill/split_progress.h"

#include "constants/constant_colors.h"
#include "data/local_database.h"
#include "database/daos/orders_dao.h"
#include "database/tables/orders_table.h"
#include "model/html_entities.h"
#include "model/split_payment/split_payment_record.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "ui/common_helper.h"
#include "ui/common_image.h"
#include "ui/icons.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "utils/text_helpers.h"
#include "utils/user_feedback.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/drawer_pages/drawer_pages_style.h"
#include "view/drawer_pages/offline_order_lines.h"
#include "view/drawer_pages/offline_orders_rules.h"
#include "view/drawer_pages/print_order_on_request.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcOfflineDetails, "pos.offline_order_details")

using constants::ConstantColors;
using namespace pagestyle;

// maxLines selects the wrapping: 0 wraps without a limit, 1 keeps a single line, and a larger
// number wraps but caps the height. With a line spacing of 19 pixels, maxLines 2 gives 19 * 2 + 2
// = 40 pixels, and text beyond that is cut off.
QLabel* textLabel(const QString& text, int size, QFont::Weight weight = QFont::Normal,
                  quint32 colour = ConstantColors::headingBlack, int maxLines = 0) {
    auto* label = new QLabel(text);
    // Names and notes come from stored order data, so plain text keeps Qt from reading markup in
    // them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(maxLines != 1);
    label->setFont(ui::pixelFont(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    if (maxLines > 1)
        label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * maxLines + 2);
    return label;
}

// The style is tied to the object name, so the border and rounded corners stay on the panel and do
// not spread to the labels inside it. The panel takes over the layout along with the widgets
// already placed in it.
QWidget* whitePanel(QLayout* layout) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("detailsPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#detailsPanel { background: white; border-radius: 12px; "
                                        "border: 1px solid %1; }")
                             .arg(css(ConstantColors::dividerGrey)));
    panel->setLayout(layout);
    return panel;
}

// One row of label and value, value right-aligned.
QWidget* infoRow(const QString& label, const QString& value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(textLabel(label, 15, ui::kSemiBold, ConstantColors::labelDarkGrey));
    auto* shown = textLabel(value, 15, QFont::Normal, ConstantColors::valueGrey);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch gives the value all the width the caption leaves, which is what lets its right
    // alignment reach the edge of the row.
    layout->addWidget(shown, 1);
    return row;
}

} // namespace

// ---- Lines and totals

OfflineOrderDetailsItems::OfflineOrderDetailsItems(const model::OfflineSyncOrderModel& order,
                                                   const QString& currency,
                                                   const QString& orderCategory, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("offlineOrderItems"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Each stored item becomes one block, in the order of the payload. Dividers go between blocks
    // only: three items get one after the first and one after the second, and the divider that
    // closes the list is added after the loop.
    for (qsizetype i = 0; i < order.items.size(); ++i) {
        const model::OfflineSyncOrderItemModel& item = order.items.at(i);
        // The catalogue entry only supplements the stored item. It stays empty when the lookup
        // throws or returns an item without an id, and lineView is then given no entry, so one
        // unreadable catalogue item does not keep the rest of the order from showing.
        std::optional<model::ItemModel> catalogue;
        try {
            model::ItemModel found =
                LocalDatabase::getSpecificItemsByIdFromHive(item.itemId, orderCategory);
            if (!found.itemId.isEmpty())
                catalogue = std::move(found);
        } catch (const std::exception& error) {
            qCWarning(lcOfflineDetails) << "catalogue item not read:" << error.what();
        }
        const offline::LineView line = offline::lineView(item, catalogue);

        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("lineBlock"));
        auto* row = new QHBoxLayout(block);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        ui::CommonImage* image = ui::commonImage(line.image, 59, 59, 8);
        // Kept in a member list as well as in the layout, so the images can be reached after
        // construction without searching the widget tree.
        m_images.append(image);
        row->addWidget(image, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* top = new QHBoxLayout;
        top->addWidget(textLabel(line.name, 16, ui::kSemiBold, ConstantColors::headingBlack, 2), 1);
        auto* amount = textLabel(offline::money(currency, line.lineTotal), 16, ui::kSemiBold);
        amount->setAlignment(Qt::AlignRight | Qt::AlignTop);
        top->addWidget(amount, 0, Qt::AlignTop);
        texts->addLayout(top);
        texts->addWidget(
            textLabel(line.quantityText, 14, QFont::Normal, ConstantColors::paragraphGrey));
        if (!line.cookingRef.isEmpty())
            texts->addWidget(textLabel(QStringLiteral("Cooking Ref: ") + line.cookingRef, 14,
                                       QFont::Normal, ConstantColors::paragraphGrey));
        if (!line.notes.isEmpty())
            texts->addWidget(textLabel(QStringLiteral("Notes: ") + line.notes, 14, QFont::Normal,
                                       ConstantColors::paragraphGrey, 3));
        // The left side shows the price of a single add-on and the right side the price times the
        // quantity: 2 at a price of 1.50 show 1.50 on the left and 3.00 on the right. The price
        // and name are filled in by one arg call, so a percent sign followed by a digit in the
        // price text is not taken for a placeholder.
        for (const offline::AddonRow& addon : line.addons) {
            auto* addonRow = new QHBoxLayout;
            addonRow->addWidget(
                textLabel(QStringLiteral("\u2022 %1 x %2 %3")
                              .arg(addon.quantity)
                              .arg(offline::money(currency, addon.price), addon.name),
                          13, QFont::Normal, kGrey),
                1);
            auto* addonTotal = textLabel(offline::money(currency, addon.price * addon.quantity), 13,
                                         QFont::Normal, kGrey);
            addonTotal->setAlignment(Qt::AlignRight);
            addonRow->addWidget(addonTotal);
            texts->addLayout(addonRow);
        }
        row->addLayout(texts, 1);
        column->addWidget(block);
        if (i + 1 < order.items.size())
            column->addWidget(ui::dividerCommon());
    }
    column->addWidget(ui::dividerCommon());
    // Which rows appear, and in what order, is decided by totalRows; this loop only draws them.
    // The grand total is kept apart because it has its own larger type and its own text function.
    for (const offline::TotalRow& total : offline::totalRows(order, currency))
        column->addWidget(ui::detailsRow(total.label, total.value));
    column->addWidget(ui::dividerCommon());
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(
        textLabel(QStringLiteral("Total"), 20, ui::kSemiBold, ConstantColors::headingBlack, 1));
    auto* grand = textLabel(offline::grandTotalText(order, currency), 20, ui::kSemiBold,
                            ConstantColors::headingBlack, 1);
    grand->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(grand, 1);
    column->addLayout(totalRow);
    // Takes up the spare height, so the lines stay at the top when the column beside them is
    // taller.
    column->addStretch(1);
}

// ---- The page

std::optional<model::OfflineSyncOrderModel>
OfflineOrderDetailsPage::parseSyncModel(const model::OfflineOrderViewModel& order) {
    // Both the JSON parse and the conversion to the model can throw on a damaged payload. Either
    // failure is logged and becomes an empty result, which build() answers with the fallback view,
    // so the order can still be opened.
    try {
        return model::OfflineSyncOrderModel::fromJson(model::Json(order.payload));
    } catch (const std::exception& error) {
        qCWarning(lcOfflineDetails) << "stored order payload does not read:" << error.what();
        return std::nullopt;
    }
}

OfflineOrderDetailsPage::OfflineOrderDetailsPage(DrawerPagesDeps deps,
                                                 model::OfflineOrderViewModel order,
                                                 QWidget* parent)
    : OfflineOrderDetailsPage(std::move(deps), std::move(order), false, parent) {}

// Both public forms of the page end up here. m_syncModel is parsed from the member m_order,
// because the argument has been moved from by then; m_order must therefore stay declared before
// m_syncModel in the class.
OfflineOrderDetailsPage::OfflineOrderDetailsPage(DrawerPagesDeps deps,
                                                 model::OfflineOrderViewModel order, bool mobile,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_order(std::move(order))
    , m_syncModel(parseSyncModel(m_order))
    , m_mobile(mobile) {
    setObjectName(QStringLiteral("offlineOrderDetailsPage"));
    build();
}

OfflineOrderDetailsPage::~OfflineOrderDetailsPage() = default;

// The layout flag has to travel through the base constructor, since build() runs inside it and
// reads m_mobile there. Setting the flag in this body would come too late to change anything.
OfflineOrderDetailsPageMobile::OfflineOrderDetailsPageMobile(DrawerPagesDeps deps,
                                                             model::OfflineOrderViewModel order,
                                                             QWidget* parent)
    : OfflineOrderDetailsPage(std::move(deps), std::move(order), true, parent) {}

// Presses that no child widget accepts arrive here, so a tap on an empty part of the page puts the
// on-screen keyboard away.
void OfflineOrderDetailsPage::mousePressEvent(QMouseEvent* event) {
    ui::hideKeyboard(this);
    QWidget::mousePressEvent(event);
}

void OfflineOrderDetailsPage::build() {
    QVBoxLayout* outer = startDrawerPage(this, m_deps, QStringLiteral("Order details"), &m_appBar);
    // Read after startDrawerPage, which sets the grey on the page. The scrolled canvas fills its
    // own background, so it is given the same palette to match.
    const QPalette palette = this->palette();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    canvas->setPalette(palette);
    auto* column = new QVBoxLayout(canvas);
    const int margin = m_mobile ? 12 : 24;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(16);

    // The casts give both branches the common type QBoxLayout. Stacked on a phone and side by side
    // otherwise, the two halves are then added by the same code, and the stretch of 1 on each
    // shares the space evenly.
    auto* panelLayout = m_mobile ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                 : static_cast<QBoxLayout*>(new QHBoxLayout);
    panelLayout->setContentsMargins(20, 20, 20, 20);
    panelLayout->setSpacing(m_mobile ? 16 : 32);
    // buildOrderInformation and the items widget both read the parsed model without checking it,
    // so they may only be reached through the other branch.
    if (!m_syncModel) {
        panelLayout->addWidget(buildFallback());
    } else {
        panelLayout->addWidget(buildOrderInformation(), 1);
        m_items =
            new OfflineOrderDetailsItems(*m_syncModel, m_order.currency, m_order.orderCategory);
        panelLayout->addWidget(m_items, 1);
    }
    column->addWidget(whitePanel(panelLayout));

    // The button callbacks hold this guarded pointer, not a bare this, so a callback that runs
    // after the page has been destroyed does nothing.
    QPointer<OfflineOrderDetailsPage> self(this);
    const auto onPrint = [self] {
        if (self)
            self->print();
    };
    if (m_mobile)
        m_print = ui::CommonHelper::buttonPrimaryMobile(QStringLiteral("Print"), onPrint);
    else
        m_print = ui::CommonHelper::buttonPrimary(QStringLiteral("Print"), onPrint);
    m_print->setObjectName(QStringLiteral("printButton"));
    // A sale whose payment awaits an answer comes back onto the screen as it went out.
    QPushButton* resume = nullptr;
    // Continue needs all of these at once: a sale still waiting, the id of its cart, an order
    // provider to load it into, and the cart's header still present in the local database. If the
    // header is gone there is nothing to bring back, so the button is not created.
    if ((m_order.awaitingAnswer || m_order.awaitingPayment) && !m_order.localCartId.isEmpty() &&
        m_deps.order && LocalDatabase::getCartHeaderById(m_order.localCartId)) {
        const auto onContinue = [self] {
            if (self)
                self->continueSale();
        };
        resume = m_mobile
                     ? ui::CommonHelper::buttonPrimaryMobile(QStringLiteral("Continue"), onContinue)
                     : ui::CommonHelper::buttonPrimary(QStringLiteral("Continue"), onContinue);
        resume->setObjectName(QStringLiteral("continueAwaitingButton"));
        m_continue = resume;
    }
    // A refused queued order is settled here: sent again once mended, or set aside.
    QList<QPushButton*> actions;
    if (resume)
        actions << resume;
    // m_sendAgain and m_setAside are created together or not at all. sendAgain relies on this when
    // it enables and disables both without a null check, and its own test for a refused order
    // matches this condition.
    if (m_order.isRefused() && m_deps.offlineSync) {
        const auto onSend = [self] {
            if (self)
                self->sendAgain();
        };
        const auto onAside = [self] {
            if (self)
                self->setAside();
        };
        m_sendAgain =
            m_mobile ? ui::CommonHelper::buttonPrimaryMobile(QStringLiteral("Send again"), onSend)
                     : ui::CommonHelper::buttonPrimary(QStringLiteral("Send again"), onSend);
        m_sendAgain->setObjectName(QStringLiteral("sendAgainButton"));
        m_setAside =
            m_mobile ? ui::CommonHelper::buttonPrimaryMobile(QStringLiteral("Set aside"), onAside)
                     : ui::CommonHelper::buttonPrimary(QStringLiteral("Set aside"), onAside);
        m_setAside->setObjectName(QStringLiteral("setAsideButton"));
        actions << m_sendAgain << m_setAside;
    }
    // On a phone, Print comes first and the other actions follow below it. On the wide layout the
    // stretch pushes the row to the right, with the actions first and Print last, at the outer
    // edge.
    if (m_mobile) {
        column->addWidget(m_print);
        for (QPushButton* action : actions)
            column->addWidget(action);
    } else {
        auto* printRow = new QHBoxLayout;
        printRow->addStretch(1);
        for (QPushButton* action : actions) {
            action->setMinimumWidth(240);
            printRow->addWidget(action);
        }
        m_print->setMinimumWidth(240);
        printRow->addWidget(m_print);
        column->addLayout(printRow);
    }
    column->addStretch(1);
    // Hands the canvas over to the scroll area, once its layout is in place and filled.
    scroll->setWidget(canvas);
    outer->addWidget(scroll, 1);
}

// Uses m_order alone, because this view stands in when the payload could not be parsed. The ids,
// status, time and total are kept outside the payload and are enough to identify the order.
QWidget* OfflineOrderDetailsPage::buildFallback() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addWidget(ui::iconLabel(ui::Icon::Warning, ui::color(kGrey), 44), 0, Qt::AlignHCenter);
    auto* text = textLabel(kUnparsable, 16, QFont::Medium, ConstantColors::paragraphGrey);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addWidget(infoRow(QStringLiteral("Order ID"), m_order.orderId));
    column->addWidget(infoRow(QStringLiteral("Local Order ID"), m_order.localOrderId));
    column->addWidget(infoRow(QStringLiteral("Status"), m_order.statusLabel()));
    column->addWidget(
        infoRow(QStringLiteral("Created"), offline::formatDateTime(m_order.createdAt)));
    column->addWidget(infoRow(QStringLiteral("Total"), m_order.formattedTotal()));
    return box;
}

// Precondition: m_syncModel holds a value, since it is dereferenced at once. Facts about the sale
// come from that model, while the numbers, status, times and refusal come from the order record
// m_order.
QWidget* OfflineOrderDetailsPage::buildOrderInformation() {
    const model::OfflineSyncOrderModel& order = *m_syncModel;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("orderInformation"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const int heading = m_mobile ? 18 : 20;
    column->addWidget(
        textLabel(QStringLiteral("Reference #") + m_order.orderId, heading, ui::kSemiBold));
    // An order without an order number is headed by its shortened local id, so it can still be
    // told apart from the others.
    column->addWidget(textLabel(m_order.orderNumber.isEmpty()
                                    ? QStringLiteral("Local Order #") +
                                          offline::shortLocalId(m_order.localOrderId)
                                    : QStringLiteral("Order #") + m_order.orderNumber,
                                16, ui::kSemiBold, ConstantColors::labelDarkGrey));
    column->addWidget(
        textLabel(QStringLiteral("Placed on ") + offline::formatDay(m_order.createdAt), 14,
                  QFont::Normal, ConstantColors::paragraphGrey));
    column->addSpacing(8);

    // The payload carries the flag as text, and only exactly "1" counts as a phone order. An empty
    // value or any other text shows as "No" below.
    const bool phone = order.phoneOrder == QLatin1String("1");
    const QString label =
        getOrderCategoryStringTranslatedToFormatedString(order.transactionType, phone);
    if (m_mobile) {
        column->addWidget(textLabel(QStringLiteral("Delivery information: ") + label +
                                        QStringLiteral(" Customer"),
                                    16, ui::kSemiBold));
    } else {
        column->addWidget(textLabel(QStringLiteral("Delivery information :"), 16, ui::kSemiBold));
        column->addWidget(textLabel(label + QStringLiteral(" Customer"), 15, QFont::Normal,
                                    ConstantColors::valueGrey));
    }

    // A name or a phone number brings up the customer block, and inside it each empty value is
    // skipped. A name and phone without an email or address give two lines, with no bare captions.
    if (!order.customerName.isEmpty() || !order.phoneNo.isEmpty()) {
        m_customer = new QWidget;
        m_customer->setObjectName(QStringLiteral("customerBlock"));
        auto* customer = new QVBoxLayout(m_customer);
        customer->setContentsMargins(0, 4, 0, 4);
        customer->setSpacing(2);
        const auto line = [&](const QString& caption, const QString& value) {
            if (!value.isEmpty())
                customer->addWidget(
                    textLabel(caption + value, 14, QFont::Normal, ConstantColors::valueGrey));
        };
        line(QStringLiteral("Customer name: "), toCapitalCase(order.customerName));
        line(QStringLiteral("Customer email: "), order.customerEmail);
        line(QStringLiteral("Customer phone: "), order.phoneNo);
        line(QStringLiteral("Customer address: "), toCapitalCase(order.address));
        column->addWidget(m_customer);
    }
    column->addSpacing(8);

    // Adds the divider along with the row, so a row left out by one of the conditions below leaves
    // no stray line behind.
    const auto row = [&](const QString& caption, const QString& value) {
        column->addWidget(m_mobile ? ui::detailsRow2Mobile(caption, value)
                                   : ui::detailsRow2(caption, value));
        column->addWidget(ui::dividerCommon());
    };
    row(QStringLiteral("Phone Order"), phone ? QStringLiteral("Yes") : QStringLiteral("No"));
    row(QStringLiteral("Order type"), order.transactionType.toUpper());
    row(QStringLiteral("Payment"), order.paymentProvider.toUpper());
    row(QStringLiteral("Status"), m_order.statusLabel());
    // An order that was set aside still shows why it was refused, although the buttons that act on
    // a refusal are offered only while it counts as refused.
    if (m_order.isRefused() || m_order.isSetAside()) {
        auto* reason =
            textLabel(QStringLiteral("Refused by the back end: ") + m_order.refusedReason, 14,
                      ui::kSemiBold, ConstantColors::primaryOrange);
        reason->setObjectName(QStringLiteral("refusalReason"));
        reason->setWordWrap(true);
        column->addWidget(reason);
        m_reason = reason;
    }
    if (!m_order.localOrderId.isEmpty())
        row(QStringLiteral("Local Order ID"), offline::shortLocalId(m_order.localOrderId));
    if (m_order.syncAttemptedAt)
        row(QStringLiteral("Last sync attempt"), offline::formatDateTime(*m_order.syncAttemptedAt));
    if (m_order.syncedAt)
        row(QStringLiteral("Synced at"), offline::formatDateTime(*m_order.syncedAt));

    // The shares of a split bill, as they were paid.
    const QList<split::PaymentHistoryRow> history = split::paymentHistoryRows(m_order.payload);
    // With no payment rows, the heading and both rules are left out too, so an order that was not
    // split shows no empty section.
    if (!history.isEmpty()) {
        auto rule = [column] {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: #EAECF0;"));
            column->addWidget(line);
        };
        rule();
        auto* heading = textLabel(QStringLiteral("Payment History"), 16, QFont::Bold);
        heading->setObjectName(QStringLiteral("paymentHistoryHeading"));
        column->addWidget(heading);
        for (const split::PaymentHistoryRow& entry : history) {
            QWidget* line = infoRow(entry.label, entry.value);
            line->setObjectName(QStringLiteral("paymentHistoryRow"));
            column->addWidget(line);
        }
        rule();
    }
    column->addStretch(1);
    return box;
}

// The checks run from cheap to decisive, and the page closes only after the cart has been loaded.
// refuseOverHeldSale tells the user its reason itself, so this method returns without a message.
void OfflineOrderDetailsPage::continueSale() {
    if (!m_deps.order || m_order.localCartId.isEmpty())
        return;
    if (refuseOverHeldSale(m_deps, m_order.localCartId))
        return;
    if (!m_deps.order->loadCartLocally(m_order.localCartId))
        return;
    // Back to the list, with the sale on screen behind it.
    if (m_deps.popPage)
        m_deps.popPage();
}

// Runs as a coroutine whose task the button callback drops; QCoro starts it at once and it carries
// on by itself. A second press during the wait is turned away by m_sending, and the disabled
// buttons show the same to the user.
QCoro::Task<void> OfflineOrderDetailsPage::sendAgain() {
    OfflineSyncProvider* sync = m_deps.offlineSync;
    if (!sync || m_sending || !m_order.isRefused())
        co_return;
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    // Both the page and the provider may be destroyed during the wait, so each is held by a
    // guarded pointer and tested again afterwards. The id is copied for use across the wait.
    QPointer<OfflineOrderDetailsPage> self(this);
    QPointer<OfflineSyncProvider> upload(sync);
    const QString id = m_order.localOrderId;
    feedback::UserFeedback* ui = m_deps.feedback;
    m_sending = true;
    m_sendAgain->setEnabled(false);
    m_setAside->setEnabled(false);
    // An exception is only logged here. The outcome is judged by the stored order read below, so a
    // throw and a quiet failure take the same path, and the buttons are always enabled again if
    // the page stays.
    try {
        co_await upload->sendRefusedOrderAgain(id);
    } catch (const std::exception& error) {
        qCWarning(lcOfflineDetails) << "refused order not sent again:" << error.what();
    }
    // No member may be touched before this test, because the user can leave the page while the
    // upload runs.
    if (!self)
        co_return;
    m_sending = false;
    // m_order is the copy the page was opened with and does not follow the upload, so the row is
    // read again. If the row can no longer be found, that older copy decides the outcome.
    const std::optional<db::Order> row =
        LocalDatabase::database().ordersDao().getOrderByLocalOrderId(id);
    const model::OfflineOrderViewModel now =
        row ? model::OfflineOrderViewModel::fromOrder(*row) : m_order;
    if (now.synced) {
        if (ui) {
            ui->playSound(feedback::Sound::Success);
            ui->showMsg(QStringLiteral("Order #%1 reached the back end.").arg(now.orderNumber),
                        feedback::kSuccessGreen);
        }
        if (m_deps.popPage)
            m_deps.popPage();
        co_return;
    }
    m_sendAgain->setEnabled(true);
    m_setAside->setEnabled(true);
    if (ui) {
        ui->playSound(feedback::Sound::Failure);
        // A fresh refusal with no provider error shows the back end's reason. Otherwise the
        // provider's error leads, when there is one, followed by the note that the order stays
        // refused. Without an error text that note starts with a space, which trimmed() removes.
        const QString why =
            now.isRefused() && upload && !upload->lastError()
                ? QStringLiteral("The back end refused it again: ") + now.refusedReason +
                      QStringLiteral(" Send it again once that is mended, or set "
                                     "it aside to keep its record.")
                : (upload && upload->lastError() ? *upload->lastError() : QString()) +
                      QStringLiteral(" It stays refused: send it again when "
                                     "online, or set it aside.");
        ui->showMsg(why.trimmed(), std::nullopt, std::chrono::seconds(4));
    }
}

// Ignored while a send is running, as the answer to that send could still change the order. If the
// provider declines, the page stays open with no message; the confirmation and the return to the
// list follow only a successful change.
void OfflineOrderDetailsPage::setAside() {
    if (!m_deps.offlineSync || m_sending || !m_order.isRefused())
        return;
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    if (!m_deps.offlineSync->setRefusedOrderAside(m_order.localOrderId))
        return;
    if (m_deps.feedback)
        m_deps.feedback->showMsg(QStringLiteral("Set aside: its record stays under Offline Orders "
                                                "and it is not sent again."),
                                 feedback::kCautionOrange);
    if (m_deps.popPage)
        m_deps.popPage();
}

// m_printing is handed over with the request so that the shared print helper can keep this page's
// printing state. The builder needs only the stored payload, currency and creation time, not
// m_syncModel, and it throws when there is no order provider, since it has no record to return.
QCoro::Task<void> OfflineOrderDetailsPage::print() {
    // The record is rebuilt from the stored payload at each press, as it is printed.
    return printOrderOnRequest(this, m_deps, m_printing, [this] {
        if (!m_deps.order)
            throw std::runtime_error("no order state");
        return m_deps.order->buildOrderDataModelFromOfflineOrder(m_order.payload, m_order.currency,
                                                                 m_order.createdAt);
    });
}

} // namespace view

#include "moc_offline_order_details_page.cpp"
