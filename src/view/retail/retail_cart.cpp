/*
 * Builds the line list of the retail home and the row widget for each cart line. RetailCart
 * listens to settings, order, connectivity and table state; a change queues one rebuild, which
 * makes a new content widget from the current state and hands it to the scroll area. A row gets a
 * copy of its line, its index and its ready totals, and shows new figures only by being replaced
 * in the next rebuild. Presses on a row go to the order provider or to the cart functions shared
 * with other views, not to the list itself.
 */
#include "view/retail/retail_cart.h"

#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cart_panel/cart_line_model.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "providers/retail/retail_home_rules.h"
#include "providers/table/table_provider.h"
#include "ui/common_image.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/cart/cart.h"
#include "view/cart/cart_customer_widgets.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/table_dropdown.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcRetailLine, "pos.retail.line")

const QColor kOrange(0xFF, 0x57, 0x22);

// The style holds bare declarations without a selector, so it applies to the label itself. The
// parent owns the label.
QLabel* retailText(const QString& content, const QString& style, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setStyleSheet(style);
    return label;
}

QIcon signIcon(bool plus) {
    QPixmap pixmap(38, 38);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap starts with undefined content. The transparent fill lets the button's grey disc
    // show around the sign.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x34, 0x40, 0x54), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 9.5), QPointF(15, 9.5));
    if (plus)
        p.drawLine(QPointF(9.5, 4), QPointF(9.5, 15));
    return QIcon(pixmap);
}

// The radius of 17 is half the fixed side of 34, which turns the square button into a disc; change
// the two together.
QPushButton* circle(bool plus, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(plus ? QStringLiteral("plusButton") : QStringLiteral("minusButton"));
    button->setIcon(signIcon(plus));
    button->setIconSize(QSize(19, 19));
    button->setFixedSize(34, 34);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(158,158,158,66); "
                                         "border: none; border-radius: 17px; }"));
    return button;
}

// Looks the photo up in the local database by item id and lower-case category name. An item
// without a photo and a lookup that throws a std::exception both give an empty string, so a failed
// lookup is logged and the row is still built.
QString photoUrl(const model::OnlineCartItem& line, OrderCategory category) {
    try {
        const model::ItemModel item =
            LocalDatabase::getSpecificItemsByIdFromHive(line.itemId, lowerCaseName(category));
        return item.photoUrl.value_or(QString());
    } catch (const std::exception& error) {
        qCWarning(lcRetailLine) << "photo not looked up:" << error.what();
        return QString();
    }
}

} // namespace

// Builds the row once, in the state the order provider has at that moment. Both line and deps are
// moved from in the initialiser list, so the body has to read m_line and m_deps. Which controls
// exist depends on the line: m_minus and m_plus are made for a fixed-price line, m_quantity and
// m_update for a variable one that is not updating, and m_struck for some discounted lines. The
// others stay null, and so do the getters that return them.
RetailCartItem::RetailCartItem(model::OnlineCartItem line, QWidget* homeContext, int index,
                               double lineTotal, double fullLineTotal, CartDeps deps,
                               QWidget* parent)
    : QWidget(parent)
    , m_line(std::move(line))
    , m_home(homeContext)
    , m_index(index)
    , m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("retailCartItem"));
    const OrderProvider& order = *m_deps.order;
    const QString sign = order.currencySymbol();
    const bool variable = cartline::isVariable(m_line);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 5, 20, 5);
    outer->setSpacing(13);
    auto* photoBox = new QVBoxLayout;
    photoBox->setContentsMargins(0, 7, 0, 0);
    photoBox->addWidget(ui::commonImage(photoUrl(m_line, order.orderCategory()), 45, 45, 6));
    // The stretch keeps the photo at the top when notes and add-ons make the text column taller.
    photoBox->addStretch(1);
    outer->addLayout(photoBox);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column, 1);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(4);
    // The name as stored: the retail line does not decode character references.
    QString name = QStringLiteral("<span style='font-size:20px'>%1</span>")
                       .arg(m_line.itemName.toHtmlEscaped());
    // The size is formatted on its own and then appended, so a "%1" inside an item name is left as
    // it is. Both parts are escaped because the label reads rich text: a name such as "A<B" would
    // otherwise be taken for markup.
    if (!m_line.sizeWords.isEmpty())
        name += QStringLiteral("<span style='font-size:14px'> (%1)</span>")
                    .arg(m_line.sizeWords.toHtmlEscaped());
    m_name = retailText(name, QStringLiteral("color: #101828;"), this);
    m_name->setObjectName(QStringLiteral("lineName"));
    m_name->setTextFormat(Qt::RichText);
    m_name->setWordWrap(true);
    // A long name wraps, but gets at most 56 pixels, about two lines of the 20-pixel text.
    m_name->setMaximumHeight(56);
    nameBlock->addWidget(m_name);
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(5);
    const QString total = cartpanel::money(sign, lineTotal);
    // Without a discount the total is orange. With one it is red and a little smaller, and the
    // full total stands struck through before it if showsStruckTotal() agrees, so a discounted
    // line may also show a single price.
    if (!cartline::isDiscounted(m_line)) {
        m_price = retailText(total, QStringLiteral("color: #FF5722; font-size: 18px;"), this);
    } else {
        if (cartline::showsStruckTotal(m_line)) {
            m_struck =
                retailText(cartpanel::money(sign, fullLineTotal),
                           QStringLiteral("color: #475467; font-size: 17px; text-decoration: "
                                          "line-through;"),
                           this);
            m_struck->setObjectName(QStringLiteral("struckTotal"));
            priceRow->addWidget(m_struck);
        }
        m_price = retailText(total, QStringLiteral("color: #CF0A0A; font-size: 17px;"), this);
    }
    m_price->setObjectName(QStringLiteral("lineTotal"));
    priceRow->addWidget(m_price);
    priceRow->addStretch(1);
    nameBlock->addLayout(priceRow);
    // The stretch factors 8 here and 4 for the quantity share the free width two to one.
    first->addLayout(nameBlock, 8);

    auto* quantity = new QHBoxLayout;
    quantity->setSpacing(12);
    // The order provider names one updating line by its index, so the spinner appears just in the
    // row whose m_index matches and the other rows keep their number.
    const bool updating =
        order.isCartUpdateCountLoading() && order.updatingCartItemIndex() == m_index;
    const double width = ui::screenWidth(homeContext ? homeContext : this);
    // A fixed-price line keeps its minus and plus buttons during an update, with the spinner in
    // place of the number between them. A variable-priced line loses its entry and "Update" button
    // until a rebuild after the update, so no second quantity can be sent from the row meanwhile.
    if (!variable) {
        m_minus = circle(false, this);
        connect(m_minus, &QPushButton::clicked, this, [this] { pressPlusMinus(false); });
        quantity->addWidget(m_minus);
        if (updating)
            quantity->addWidget(ui::OthersHelper::showLoading(kOrange, 10));
        else
            quantity->addWidget(retailText(QString::number(m_line.qty),
                                           QStringLiteral("font-size: 18px; font-weight: 700;"),
                                           this));
        m_plus = circle(true, this);
        connect(m_plus, &QPushButton::clicked, this, [this] { pressPlusMinus(true); });
        quantity->addWidget(m_plus);
    } else if (updating) {
        QWidget* spinner = ui::OthersHelper::showLoading(kOrange, 10);
        // A tenth of the screen width, but at least 40: a width of 1280 gives 128, while 300 would
        // give 30 and is raised to 40.
        spinner->setFixedSize(std::max(40, int(width / 10)), 40);
        quantity->addWidget(spinner);
    } else {
        m_quantity = new QLineEdit(retail::quantityPrefill(m_line), this);
        m_quantity->setObjectName(QStringLiteral("quantityEntry"));
        m_quantity->setPlaceholderText(QStringLiteral("Enter quantity"));
        // A sixteenth of the screen width, but at least 60: 1280 gives 80, while 800 would give 50
        // and is raised to 60.
        m_quantity->setFixedSize(std::max(60, int(width / 16)), 40);
        m_quantity->setStyleSheet(QStringLiteral("QLineEdit { background: #F0F1F4; border: none; "
                                                 "border-radius: 8px; padding: 4px 8px; "
                                                 "font-size: 14px; }"));
        quantity->addWidget(m_quantity);
        m_update = new QPushButton(QStringLiteral("Update"), this);
        m_update->setObjectName(QStringLiteral("updateQuantityButton"));
        m_update->setFixedHeight(30);
        m_update->setStyleSheet(QStringLiteral("QPushButton { background: #FF5722; color: white; "
                                               "font-size: 14px; border: none; border-radius: 6px;"
                                               " padding: 0 12px; }"));
        // The text is read at the moment of the press, so the typed value is sent and not the
        // prefill. m_quantity is set here, because the button is made in the same branch as the
        // entry.
        connect(m_update, &QPushButton::clicked, this,
                [this] { pressLineUpdate(m_deps, m_line, m_index, m_quantity->text()); });
        quantity->addWidget(m_update);
    }
    quantity->addStretch(1);
    first->addLayout(quantity, 4);

    m_delete = new QPushButton(this);
    ui::setIcon(m_delete, ui::Icon::Close, QColor(0xF0, 0x44, 0x38), 18);
    m_delete->setObjectName(QStringLiteral("deleteLineButton"));
    m_delete->setFixedSize(40, 40);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,87,34,38); color: "
                                           "#F04438; font-size: 18px; border: none; "
                                           "border-radius: 8px; }"));
    connect(m_delete, &QPushButton::clicked, this,
            [this] { pressLineDelete(m_deps, m_line, m_index); });
    first->addWidget(m_delete, 0, Qt::AlignTop);
    column->addLayout(first);
    column->addSpacing(6);

    const QString paragraph = QStringLiteral("color: #667085; font-size: 16px;");
    // An empty reference or note adds neither a label nor its spacing, so a plain line stays
    // compact.
    if (!m_line.cookingRef.isEmpty()) {
        column->addWidget(
            retailText(QStringLiteral("Cooking Ref: ") + m_line.cookingRef, paragraph, this));
        column->addSpacing(4);
    }
    if (!m_line.orderNotes.isEmpty()) {
        column->addWidget(
            retailText(QStringLiteral("Notes: ") + m_line.orderNotes, paragraph, this));
        column->addSpacing(4);
    }
    for (const cartline::AddonRow& addon : cartline::addonRows(m_line, sign, false)) {
        auto* row = new QHBoxLayout;
        QLabel* addonText = retailText(addon.text, paragraph, this);
        addonText->setObjectName(QStringLiteral("addonText"));
        // Just the text labels are collected for addonTexts(); the amount labels belong to the row
        // widget and are not kept.
        m_addons.append(addonText);
        row->addWidget(addonText, 1);
        row->addWidget(retailText(addon.amount, paragraph, this));
        column->addLayout(row);
    }
}

// Asks the order provider to raise or lower the count by the direction given. The number in the
// row is not touched here; it changes when the list is rebuilt. A line without a row reference
// ends with the failure sound and a message, and no update is requested.
void RetailCartItem::pressPlusMinus(bool plus) {
    m_deps.feedback->playSound(feedback::Sound::Button);
    // The line is named by its row id: a list position names another line once the cart changed.
    if (!cartline::rowReference(m_line)) {
        m_deps.feedback->playSound(feedback::Sound::Failure);
        m_deps.feedback->showMsg(cartline::kItemNotFound);
        return;
    }
    // Without a table provider the table id is passed as an empty string.
    m_deps.order->updatingOrderCartItemCount(
        m_line.categoryId, m_index, plus, m_line.itemId, m_line, m_line.rowId,
        m_deps.tables ? m_deps.tables->selectedInactiveTable().id : QString());
}

// Fills the background with the stripe colour for this index; the child widgets draw on top. The
// index is fixed for the row's life, so after a line is removed the stripes come right through the
// rebuild.
void RetailCartItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::color(cartline::stripe(m_index)));
}

// Sets up the scroll area once; later rebuilds replace just its content. The settings and order
// providers are required, while connectivity and tables may be null and are then not listened to.
// The last call fills the list directly, so it is complete before the constructor returns.
RetailCart::RetailCart(CartDeps deps, QWidget* homeContext, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_home(homeContext) {
    setObjectName(QStringLiteral("retailCart"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    // The content follows the size of the viewport, which gives the stretches added in rebuild()
    // their room.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll);
    connect(m_deps.appSettings, &AppSettingsProvider::changed, this, &RetailCart::scheduleRebuild);
    connect(m_deps.order, &OrderProvider::changed, this, &RetailCart::scheduleRebuild);
    if (m_deps.connectivity)
        connect(m_deps.connectivity, &ConnectivityProvider::changed, this,
                &RetailCart::scheduleRebuild);
    if (m_deps.tables)
        connect(m_deps.tables, &TableProvider::changed, this, &RetailCart::scheduleRebuild);
    rebuild();
}

// Joins several changes into one rebuild: if the order and the table both signal within one event,
// the second call finds m_pending set and returns. The queued call matters too. A change may be
// signalled from inside a row's own click handler, and rebuilding at once would delete the button
// while it is still handling that click.
void RetailCart::scheduleRebuild() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &RetailCart::rebuild, Qt::QueuedConnection);
}

void RetailCart::rebuild() {
    // Cleared first, so that a change arriving while the content is being built queues another
    // rebuild instead of being lost.
    m_pending = false;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("retailCartContent"));
    content->setStyleSheet(QStringLiteral("#retailCartContent { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Until the settings are loaded, a centred spinner is the whole content. The early return also
    // leaves m_banner false and makes no rows.
    m_spinnerOnly = !m_deps.appSettings->isLoaded();
    m_banner = false;
    if (m_spinnerOnly) {
        column->addStretch(1);
        column->addWidget(ui::OthersHelper::showLoading(kOrange, 24), 0, Qt::AlignCenter);
        column->addStretch(1);
        m_scroll->setWidget(content);
        m_content = content;
        return;
    }
    const OrderProvider& order = *m_deps.order;
    // Queued for any user here, the waiter included.
    m_banner = m_deps.appSettings->isOfflineMode() ||
               (m_deps.connectivity && !m_deps.connectivity->isConnected());
    // One header at most is shown, in this order: the queued banner, the table dropdown for a
    // waiter, then the name of a chosen table. A null connectivity provider counts as connected,
    // so the banner then depends on the offline setting alone.
    if (m_banner) {
        column->addWidget(new QueuedModeBanner(content));
    } else if (cartpanel::isWaiter(m_deps.appSettings->userDetails().type)) {
        column->addWidget(new TableDropdown(false, m_deps, content));
    } else if (m_deps.tables &&
               cartpanel::isTableChosen(m_deps.tables->selectedInactiveTableName())) {
        QLabel* name = retailText(
            m_deps.tables->selectedInactiveTableName(),
            QStringLiteral("font-size: 18px; color: #344054; padding-left: 20px;"), content);
        name->setObjectName(QStringLiteral("tableName"));
        column->addWidget(name);
    }
    column->addSpacing(10);
    // The index given to each row becomes its m_index, which is compared with the updating index
    // and sent along with its presses.
    addCartLines(column, content, order,
                 [this, content](const model::OnlineCartItem& line, int i) -> QWidget* {
                     return new RetailCartItem(line, m_home.data(), i, cartpanel::lineTotal(line),
                                               cartpanel::fullLineTotal(line), m_deps, content);
                 });
    // Blank space of a third of the screen height, 300 pixels on a screen of 900, lets the lines
    // at the bottom be scrolled further up.
    column->addSpacing(int(ui::screenHeight(m_home ? m_home.data() : this) / 3));
    column->addStretch(1);
    // The scroll area takes ownership of the new content and deletes the previous one with all its
    // rows, so row pointers are valid only until the next rebuild.
    m_scroll->setWidget(content);
    m_content = content;
}

// Searches the current content, so the list is empty while the spinner is shown.
QList<RetailCartItem*> RetailCart::lineWidgets() const {
    return m_content ? m_content->findChildren<RetailCartItem*>() : QList<RetailCartItem*>();
}

} // namespace view

#include "moc_retail_cart.cpp"
