/*
 * Draws one line of a cart, either the main cart or a table's bill, and sends its presses on to
 * the order provider. Both constructors go through build(), which creates only the parts that this
 * line needs; the rest stay null, and later code tests for that. When just the quantity changes,
 * drawnAlikeButQuantity() tells that showQuantity() can refresh the existing labels in place. The
 * delete and update presses check the line first, then call the provider with the line's index,
 * row id and table. Heights are remembered per width, because layout passes ask for them
 * repeatedly.
 */
#include "view/cart/cart_item_widget.h"

#include "data/local_database.h"
#include "model/html_entities.h"
#include "model/line_naming.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cart_panel/cart_line_model.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "ui/answers_by_width.h"
#include "ui/common_image.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/cart/cart_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcCartLine, "pos.cart.line")

QLabel* text(const QString& content, const QString& style, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setStyleSheet(style);
    return label;
}

using ui::AnswersByWidth;

// A word-wrapped label that remembers its height at the last few widths. A layout pass over the
// panel asks every line for its height at two or three widths (its preferred width, the column's,
// the scroll area's minimum), each line's nested boxes keep one width only, and the label lays its
// text out anew on every question. Its text is set once: a changed line gets a new widget.
class WrappedLabel : public QLabel {
public:
    WrappedLabel(const QString& content, const QString& style, QWidget* parent)
        : QLabel(content, parent) {
        setStyleSheet(style);
        setWordWrap(true);
    }

    int heightForWidth(int width) const override {
        // Only a width not yet known makes QLabel lay the text out; the answer is stored and
        // returned in one step.
        if (const int* known = m_heights.find(width))
            return *known;
        return m_heights.add(width, QLabel::heightForWidth(width));
    }

protected:
    bool event(QEvent* event) override {
        // These events change how the text wraps or the room it has, so remembered heights no
        // longer hold. A new text is not among them: calling setText() on this label would leave
        // the old heights in use.
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            m_heights.clear();
            break;
        default:
            break;
        }
        return QLabel::event(event);
    }

private:
    // Mutable because heightForWidth() is const and still has to store its answers.
    mutable AnswersByWidth<int> m_heights;
};

// The row a line is laid out in, answering its height for the last few widths it was asked
// about. A pass over the panel asks every line at two or three widths, and a box layout keeps
// one, so each question went down through all the line's nested boxes again. The answers are
// forgotten whenever the box itself would forget its own: on invalidate().
class LineRow : public QHBoxLayout {
public:
    explicit LineRow(QWidget* parent)
        : QHBoxLayout(parent) {}

    // This and the minimum below come from the same entry, so whichever is asked first at a width
    // measures both.
    int heightForWidth(int width) const override { return measured(width).height; }
    int minimumHeightForWidth(int width) const override { return measured(width).minimum; }
    void invalidate() override {
        m_known.clear();
        QHBoxLayout::invalidate();
    }

private:
    // The -1 stands for "not measured yet"; measured() replaces both values before its caller
    // reads them.
    struct Measured {
        int height = -1;
        int minimum = -1;
    };
    Measured measured(int width) const {
        if (const Measured* known = m_known.find(width))
            return *known;
        // The box's own call first: it sets the minimum that its minimumHeightForWidth() reads,
        // and that one asks heightForWidth() again, answered from the entry already made.
        Measured& fresh = m_known.add(width, {QHBoxLayout::heightForWidth(width), -1});
        // Must come after the entry is stored. The box's call leads back through heightForWidth()
        // into measured(), which has to find this width known or it would call itself without end.
        fresh.minimum = QHBoxLayout::minimumHeightForWidth(width);
        return fresh;
    }
    mutable AnswersByWidth<Measured> m_known;
};

// 32 pixels at ratio 2 make a 16 by 16 drawing area, so the points below run from 3 to 13 and the
// icon fits the button's 16 by 16 icon size while staying sharp on dense screens.
QIcon pencilIcon() {
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(QPolygonF{{3, 13}, {3.5, 10.5}, {11, 3}, {13, 5}, {5.5, 12.5}});
    return QIcon(pixmap);
}

} // namespace

// 58 pixels at ratio 2 give 29 by 29, the icon size build() sets on the delete button. The
// coordinates are in those 29 units, so a change of size means redrawing the lines.
QIcon binIcon(const QColor& colour) {
    QPixmap pixmap(58, 58);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(7, 8), QPointF(22, 8));
    p.drawLine(QPointF(12, 8), QPointF(12, 5.5));
    p.drawLine(QPointF(12, 5.5), QPointF(17, 5.5));
    p.drawLine(QPointF(17, 5.5), QPointF(17, 8));
    p.drawPolyline(QPolygonF{{9, 10}, {10.5, 24}, {18.5, 24}, {20, 10}});
    return QIcon(pixmap);
}

EditPriceWidget::EditPriceWidget(QWidget* homeContext, double lineTotal, model::OnlineCartItem line,
                                 CartDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_home(homeContext)
    , m_lineTotal(lineTotal)
    , m_line(std::move(line))
    , m_deps(std::move(deps)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 0, 0);
    // A variable line gets the empty row only: no button is made and m_button is not set here.
    if (cartline::isVariable(m_line))
        return;
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("editPriceButton"));
    m_button->setFixedSize(25, 25);
    m_button->setIcon(pencilIcon());
    m_button->setIconSize(QSize(16, 16));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: #FF5722; border: none; "
                                           "border-radius: 12px; }"));
    // The line and total are read at the press, not when the button is made, so values brought by
    // setLine() are the ones the dialog gets.
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The home widget may be gone by the time of the press; the window this button sits in
        // then takes its place.
        QWidget* parent = m_home ? m_home.data() : window();
        CartHelper(m_deps).createItemPriceUpdatePopup(parent, false, QString::number(m_line.qty),
                                                      m_line.rowId, m_lineTotal);
    });
    row->addWidget(m_button);
}

// Nothing is redrawn, as the pencil shows none of these values; they are only kept for the next
// press.
void EditPriceWidget::setLine(model::OnlineCartItem line, double lineTotal) {
    m_line = std::move(line);
    m_lineTotal = lineTotal;
}

// The stripe and the index are fixed here, and showQuantity() changes neither, so a line that
// moves to another position needs a new widget.
CartItemWidget::CartItemWidget(model::OnlineCartItem line, QWidget* homeContext, int index,
                               double lineTotal, double fullLineTotal, CartDeps deps, bool phone,
                               QWidget* parent)
    : QWidget(parent)
    , m_line(std::move(line))
    , m_home(homeContext)
    , m_index(index)
    , m_deps(std::move(deps))
    , m_stripe(cartline::stripe(index)) {
    setObjectName(QStringLiteral("cartItemWidget"));
    build(lineTotal, fullLineTotal, phone);
}

// The TableBill argument carries no value; it only selects this constructor. m_tableBill then
// decides the margins, the price layout, the loading state and which table a delete names.
CartItemWidget::CartItemWidget(TableBill, model::OnlineCartItem line, QWidget* homeContext,
                               int index, double lineTotal, double fullLineTotal, CartDeps deps,
                               bool phone, QWidget* parent)
    : QWidget(parent)
    , m_tableBill(true)
    , m_line(std::move(line))
    , m_home(homeContext)
    , m_index(index)
    , m_deps(std::move(deps))
    , m_stripe(cartline::stripe(index)) {
    setObjectName(QStringLiteral("activeOrdersCartItemWidget"));
    build(lineTotal, fullLineTotal, phone);
}

// Runs once, from the constructor. The pointers it leaves null (price, struck total, count,
// pencil, quantity entry) tell the later methods which form the line took.
void CartItemWidget::build(double lineTotal, double fullLineTotal, bool phone) {
    QWidget* homeContext = m_home;
    // A main cart line stays empty until the settings are loaded, since the pencil depends on the
    // user's type. m_price then stays null, which showQuantity() tests. A table's line has no
    // pencil and does not wait.
    if (!m_tableBill && !m_deps.appSettings->isLoaded())
        return;
    const OrderProvider& order = *m_deps.order;
    const QString sign = order.currencySymbol();
    const QString userType =
        m_deps.appSettings ? m_deps.appSettings->userDetails().type : QString();
    auto* outer = new LineRow(this);
    const int side = m_tableBill ? 10 : (phone ? 10 : 20);
    // The desktop cart keeps room for several lines beside its foot: its lines sit closer.
    const int above = m_tableBill || phone ? 20 : 8;
    outer->setContentsMargins(side, above, side, above);
    outer->setSpacing(13);
    outer->addWidget(buildPhoto(), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column, 1);

    auto* first = new QHBoxLayout;
    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(6);
    // Decoded first, then escaped, because the label shows rich text: a stored "Fish &amp; Chips"
    // becomes "Fish & Chips" and is escaped once more for the markup. Without the escaping a "<"
    // in a name would be read as a tag.
    QString name = QStringLiteral("<span style='font-size:20px'>%1</span>")
                       .arg(model::decodeHtmlEntities(m_line.itemName).toHtmlEscaped());
    // A weighed line names its weight with the unit (its size), a counted line its size.
    const model::LineNaming naming = model::lineNaming(
        QString(), QString(), m_line.variablePrice.value_or(QString()), m_line.sizeWords);
    // Either one can be empty, and then no brackets are added after the name.
    const QString beside = naming.weighed ? naming.amount : m_line.sizeWords;
    if (!beside.isEmpty())
        name += QStringLiteral("<span style='font-size:14px'> (%1)</span>")
                    .arg(beside.toHtmlEscaped());
    QLabel* nameLabel = new WrappedLabel(name, QStringLiteral("color: #101828;"), this);
    nameLabel->setObjectName(QStringLiteral("lineName"));
    nameBlock->addWidget(nameLabel);

    const QString total = cartpanel::money(sign, lineTotal);
    const QString full = cartpanel::money(sign, fullLineTotal);
    // The price can be overridden from the main cart only; a table's line gets no pencil whatever
    // the user's type.
    const bool cashierPencil = !m_tableBill && cartline::showsEditPrice(userType, m_line);
    auto* priceBox = new QWidget(this);
    // A discounted line of a table's bill keeps both prices in one row even on a phone; the other
    // lines follow priceLayout(), which takes the phone form into account.
    const cartline::PriceLayout layout = m_tableBill && cartline::isDiscounted(m_line)
                                             ? cartline::PriceLayout::DiscountOneRow
                                             : cartline::priceLayout(m_line, phone);
    if (layout == cartline::PriceLayout::Plain) {
        auto* row = new QHBoxLayout(priceBox);
        row->setContentsMargins(0, 0, 0, 0);
        m_price = text(total, QStringLiteral("color: #FF5722; font-size: 18px;"), priceBox);
        row->addWidget(m_price);
        if (cashierPencil)
            row->addWidget(m_editPrice = new EditPriceWidget(homeContext, lineTotal, m_line, m_deps,
                                                             priceBox));
        row->addStretch(1);
    } else {
        // Only the direction differs between the two discount forms: the struck total stands above
        // the price or to its left.
        auto* box = new QBoxLayout(layout == cartline::PriceLayout::DiscountTwoLines
                                       ? QBoxLayout::TopToBottom
                                       : QBoxLayout::LeftToRight,
                                   priceBox);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(5);
        // Not every line in this branch has a struck total, so m_struck can stay null here as
        // well.
        if (cartline::showsStruckTotal(m_line)) {
            m_struck = text(full,
                            QStringLiteral("color: #475467; font-size: 17px; text-decoration: "
                                           "line-through;"),
                            priceBox);
            m_struck->setObjectName(QStringLiteral("struckTotal"));
            box->addWidget(m_struck);
        }
        auto* row = new QHBoxLayout;
        m_price = text(total, QStringLiteral("color: #CF0A0A; font-size: 17px;"), priceBox);
        row->addWidget(m_price);
        if (cashierPencil)
            row->addWidget(m_editPrice = new EditPriceWidget(homeContext, lineTotal, m_line, m_deps,
                                                             priceBox));
        row->addStretch(1);
        box->addLayout(row);
        // Takes up the spare width so that the two prices stay together at the left. In the
        // stacked form it would add empty height instead.
        if (layout == cartline::PriceLayout::DiscountOneRow)
            box->addStretch(1);
    }
    m_price->setObjectName(QStringLiteral("lineTotal"));
    nameBlock->addWidget(priceBox);
    first->addLayout(nameBlock, 1);
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("deleteLineButton"));
    m_delete->setIcon(binIcon(QColor(0xF0, 0x44, 0x38)));
    m_delete->setIconSize(QSize(29, 29));
    m_delete->setFixedSize(40, 40);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,87,34,38); "
                                           "border: none; border-radius: 8px; }"));
    connect(m_delete, &QPushButton::clicked, this, &CartItemWidget::pressDelete);
    first->addWidget(m_delete, 0, Qt::AlignTop);
    column->addLayout(first);
    column->addSpacing(5);

    const bool updating =
        m_tableBill ? order.isActiveCartUpdateCountLoading() &&
                          order.updatingActiveCartItemIndex() == m_index
                    : order.isCartUpdateCountLoading() && order.updatingCartItemIndex() == m_index;
    auto* quantityRow = new QHBoxLayout;
    // The row takes one of three forms: a counted line shows its label with the number or a
    // loader, a variable line shows an entry with "Update", and a variable line being updated
    // shows the loader alone. m_count, m_quantity and m_update are set only in the form that has
    // them.
    if (!cartline::isVariable(m_line)) {
        quantityRow->addWidget(text(QStringLiteral("Quantity: "),
                                    QStringLiteral("font-size: 18px; font-weight: 700;"), this));
        if (updating)
            quantityRow->addWidget(ui::OthersHelper::showLoading(QColor(0xFF, 0x57, 0x22), 10));
        else
            quantityRow->addWidget(m_count = text(QString::number(m_line.qty),
                                                  QStringLiteral("font-size: 18px; "
                                                                 "font-weight: 700;"),
                                                  this));
    } else if (updating) {
        quantityRow->addWidget(ui::OthersHelper::showLoading(QColor(0xFF, 0x57, 0x22), 10));
    } else {
        // Starts with the line's present amount, so pressing "Update" without typing sends that
        // same amount to the check.
        m_quantity = new QLineEdit(m_line.variablePrice.value_or(QString()), this);
        m_quantity->setObjectName(QStringLiteral("quantityEntry"));
        m_quantity->setPlaceholderText(QStringLiteral("Enter new quantity"));
        m_quantity->setFixedHeight(40);
        m_quantity->setFixedWidth(phone ? 80 : 90);
        m_quantity->setStyleSheet(QStringLiteral("QLineEdit { background: #F0F1F4; border: none; "
                                                 "border-radius: 8px; padding: 4px 8px; "
                                                 "font-size: 14px; }"));
        quantityRow->addWidget(m_quantity);
        m_update = new QPushButton(QStringLiteral("Update"), this);
        m_update->setObjectName(QStringLiteral("updateQuantityButton"));
        m_update->setFixedHeight(30);
        m_update->setStyleSheet(QStringLiteral("QPushButton { background: #FF5722; color: white; "
                                               "font-size: 14px; border: none; border-radius: 6px;"
                                               " padding: 0 12px; }"));
        connect(m_update, &QPushButton::clicked, this, &CartItemWidget::pressUpdate);
        quantityRow->addWidget(m_update);
    }
    quantityRow->addStretch(1);
    column->addLayout(quantityRow);
    const QString paragraph = QStringLiteral("color: #667085; font-size: 17px;");
    if (!m_line.cookingRef.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(
            text(QStringLiteral("Cooking Ref: ") + m_line.cookingRef, paragraph, this));
    }
    if (!m_line.orderNotes.isEmpty()) {
        // Notes can be long, so they wrap and use the label that remembers its heights.
        QLabel* notes =
            new WrappedLabel(QStringLiteral("Notes: ") + m_line.orderNotes, paragraph, this);
        notes->setObjectName(QStringLiteral("lineNotes"));
        column->addWidget(notes);
        column->addSpacing(5);
    }
    for (const cartline::AddonRow& addon : cartline::addonRows(m_line, sign, !m_tableBill)) {
        auto* row = new QHBoxLayout;
        row->addWidget(ui::iconLabel(ui::Icon::Dot, QColor(0x98, 0xA2, 0xB3), 8, this), 0,
                       Qt::AlignVCenter);
        row->addSpacing(9);
        // A long add-on wraps rather than widening a phone-size page past its window.
        QLabel* addonText = new WrappedLabel(addon.text, paragraph, this);
        addonText->setObjectName(QStringLiteral("addonText"));
        // The stretch goes to the add-on's text, which keeps the amount at the right edge at its
        // own width.
        row->addWidget(addonText, 1);
        QLabel* amount = text(addon.amount, paragraph, this);
        amount->setObjectName(QStringLiteral("addonAmount"));
        row->addWidget(amount);
        column->addSpacing(4);
        column->addLayout(row);
    }
}

// Changes the texts in place and keeps the widgets. The quantity entry and the names are not
// touched, so it suits only a line for which drawnAlikeButQuantity() holds.
void CartItemWidget::showQuantity(const model::OnlineCartItem& line, double lineTotal,
                                  double fullLineTotal) {
    // Stored before the early return, so that a press uses the new line.
    m_line = line;
    if (!m_price) // an empty line while the settings load
        return;
    const QString sign = m_deps.order->currencySymbol();
    m_price->setText(cartpanel::money(sign, lineTotal));
    // Each of these parts exists only in some forms of the line, hence the separate tests.
    if (m_struck)
        m_struck->setText(cartpanel::money(sign, fullLineTotal));
    if (m_count)
        m_count->setText(QString::number(m_line.qty));
    // The pencil keeps its own copy of the line and total; without this its dialog would open with
    // the old quantity and price.
    if (m_editPrice)
        m_editPrice->setLine(m_line, lineTotal);
}

// A quantity going from 2 to 3 gives true, a changed note gives false. A field that build() starts
// to read must be compared here too, or showQuantity() would leave its old value on screen.
bool CartItemWidget::drawnAlikeButQuantity(const model::OnlineCartItem& a,
                                           const model::OnlineCartItem& b) {
    // Every field build() and buildPhoto() read, directly or through cartline, bar "qty".
    return a.rowId == b.rowId && a.itemId == b.itemId && a.itemName == b.itemName &&
           a.sizeWords == b.sizeWords && a.variablePrice == b.variablePrice &&
           a.normalPrice == b.normalPrice && a.discountedPrice == b.discountedPrice &&
           a.orderNotes == b.orderNotes && a.cookingRef == b.cookingRef && a.subItem == b.subItem;
}

QWidget* CartItemWidget::buildPhoto() {
    QString url;
    // A failed lookup must not cost the cashier the line: it is logged, the url stays empty and
    // the line is drawn with the placeholder below.
    try {
        const model::ItemModel item = LocalDatabase::getSpecificItemsByIdFromHive(
            m_line.itemId, lowerCaseName(m_deps.order->orderCategory()));
        url = item.photoUrl.value_or(QString());
    } catch (const std::exception& error) {
        qCWarning(lcCartLine) << "photo not looked up:" << error.what();
    }
    // Covers an item without a photo as well as a failed lookup.
    if (url.isEmpty())
        return ui::loading(this, 30, 59);
    return ui::commonImage(url, 59, 59, 6);
}

// Takes all it needs as arguments, so it works without a CartItemWidget. The button sound comes
// first, whatever the outcome.
void pressLineDelete(const CartDeps& deps, const model::OnlineCartItem& line, int index) {
    feedback::UserFeedback& shown = *deps.feedback;
    shown.playSound(feedback::Sound::Button);
    OrderProvider& order = *deps.order;
    // Decided from the cart as it is at the press, not as it was when the line was drawn, so an
    // emptied cart or points applied since then are taken into account.
    switch (cartline::deleteAction(order.onlineCartItems().isEmpty(),
                                   order.onlineCartDetails().pointsApply, line)) {
    case cartline::DeleteAction::Nothing:
        return;
    case cartline::DeleteAction::PointsRefused:
        shown.showMsg(cartline::kPointsRedeemed);
        return;
    case cartline::DeleteAction::NotFound:
        // This refusal sounds a failure, while the one for redeemed points shows its message only.
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(cartline::kItemNotFound);
        return;
    case cartline::DeleteAction::Remove:
        // Without a table provider the table id is passed empty. The main cart goes by the
        // selected inactive table; a table's bill is removed from in pressDelete(), by the active
        // one.
        order.removeCartItemOnline(
            index, line.rowId, deps.tables ? deps.tables->selectedInactiveTable().id : QString());
        return;
    }
}

// The typed quantity is checked before the line's reference, so a bad entry on a line without one
// gives the message about the entry.
void pressLineUpdate(const CartDeps& deps, const model::OnlineCartItem& line, int index,
                     const QString& typed, bool fromTableBill) {
    feedback::UserFeedback& shown = *deps.feedback;
    shown.playSound(feedback::Sound::Button);
    const cartline::QuantityCheck check = cartline::checkQuantity(typed);
    // No quantity means the text was refused; the check itself brings the message and says whether
    // a failure sounds. Returning here is what makes reading the value further down valid.
    if (!check.quantity) {
        if (check.failureSound)
            shown.playSound(feedback::Sound::Failure);
        shown.showMsg(check.message);
        return;
    }
    // A line without a row reference cannot be named to the provider, so nothing is sent.
    if (!cartline::rowReference(line)) {
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(cartline::kItemNotFound);
        return;
    }
    deps.order->updatingOrderCartQuantityForVariablePriceItem(
        line.categoryId, index, line.itemId, line, *check.quantity, line.rowId,
        deps.tables ? deps.tables->selectedInactiveTable().id : QString(), fromTableBill);
}

void CartItemWidget::pressDelete() {
    // Main cart lines take the shared path with its points rule; only lines of a table's bill go
    // on below.
    if (!m_tableBill) {
        pressLineDelete(m_deps, m_line, m_index);
        return;
    }
    // A table's line: no points rule and none of the main cart's lines.
    feedback::UserFeedback& shown = *m_deps.feedback;
    shown.playSound(feedback::Sound::Button);
    if (!cartline::rowReference(m_line)) {
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(cartline::kItemNotFound);
        return;
    }
    // Names the selected active table, and the last argument marks the removal as one from a
    // table's bill rather than the main cart.
    m_deps.order->removeCartItemOnline(
        m_index, m_line.rowId, m_deps.tables ? m_deps.tables->selectedActiveTable().id : QString(),
        true);
}

void CartItemWidget::pressUpdate() {
    // The entry is missing while the line shows a loader or is counted; the empty text then goes
    // through the same check as a typed one.
    pressLineUpdate(m_deps, m_line, m_index, m_quantity ? m_quantity->text() : QString(),
                    m_tableBill);
}

// Paints the whole widget in the stripe colour chosen from the index at construction; the child
// widgets are drawn over it.
void CartItemWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::color(m_stripe));
}

} // namespace view

#include "moc_cart_item_widget.cpp"

#include "moc_active_orders_cart_item_widget.cpp"
