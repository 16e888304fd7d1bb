/*
 * Shows one cart line as a snapshot: the constructor copies the line, builds the labels and
 * buttons from it, and nothing updates them afterwards. Taps run changeQuantity or remove, which
 * start a task on the order provider with the line's index, row id and table id. The card does not
 * wait for the outcome; the cart screen listens to the provider and builds new cards when it
 * reports a change. The index therefore has to be the line's position in the provider's cart at
 * the time the card is built.
 */
#include "view/kiosk/kiosk_cart_item_card.h"

#include "constants/constant_colors.h"
#include "data/local_database.h"
#include "model/html_entities.h"
#include "model/money.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "ui/common_image.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "utils/enums.h"
#include "utils/user_feedback.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_page_bar.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

#include <exception>

namespace view {

namespace {

constexpr quint32 kStepperGrey = 0xFFF2F4F7;

// A 36 pixel circle in light grey; without an action it does nothing.
QToolButton* stepperButton(ui::Icon icon, const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    ui::setIcon(button, icon, ui::color(constants::ConstantColors::headingBlack), 20);
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    // The radius of 18 is half the fixed side of 36, which turns the square button into a circle;
    // change the two together.
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: %2; border: none; "
                       "border-radius: 18px; }")
            .arg(kioskColour(kStepperGrey), kioskColour(constants::ConstantColors::headingBlack)));
    return button;
}

QLabel* smallLine(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(ui::pixelFont(13));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kioskColour(kKioskMutedGrey)));
    return label;
}

// Compares text, not numbers: a missing, empty or "0" value means a fixed price, while "4.50"
// makes the line variable-priced and takes its stepper away.
bool isVariablePriced(const model::OnlineCartItem& line) {
    const QString variable = line.variablePrice.value_or(QString());
    return !variable.isEmpty() && variable != QLatin1String("0");
}

// The photo comes from the local database by item id and lower-case category name. A lookup that
// throws is logged and treated like an item without a photo, so a bad record costs the picture and
// not the whole card.
QWidget* linePicture(const model::OnlineCartItem& line, OrderCategory category) {
    QString photo;
    try {
        photo = LocalDatabase::getSpecificItemsByIdFromHive(line.itemId, lowerCaseName(category))
                    .photoUrl.value_or(QString());
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("[Kiosk] cart picture not read: ") +
                                    QString::fromUtf8(error.what());
    }
    if (!photo.isEmpty())
        return ui::commonImage(photo, 64, 64, 10);
    auto* square = new QLabel;
    // The 36 pixel icon is centred in a 64 pixel square, leaving 14 pixels of grey on each side.
    // Size and corner radius match those passed for a real photo, so lines with and without one
    // align.
    square->setPixmap(kioskIcon(KioskIcon::food, constants::kPlaceholderIconGrey, 36));
    square->setObjectName(QStringLiteral("kioskLineFoodIcon"));
    square->setAlignment(Qt::AlignCenter);
    square->setFixedSize(64, 64);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                              .arg(kioskColour(constants::kPlaceholderGrey)));
    return square;
}

} // namespace

// Both shell and its order provider must exist here, as they are dereferenced without a check.
// Later calls go through the guarded m_shell and stop quietly when the shell is gone.
KioskCartItemCard::KioskCartItemCard(KioskAppRoot* shell, const model::OnlineCartItem& line,
                                     int index, double lineTotal, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_line(line)
    , m_index(index) {
    setObjectName(QStringLiteral("kioskCartItemCard"));
    const KioskDeps& deps = shell->deps();
    const OrderProvider& order = *deps.order;
    const quint32 brand = shell->brandColor().brandColor();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    row->addWidget(linePicture(line, order.orderCategory()), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* top = new QHBoxLayout;
    // The size is added after decoding, just as it stands: the name "Cola" with the size "Large"
    // reads "Cola (Large)".
    QString name = model::decodeHtmlEntities(line.itemName);
    if (!line.sizeWords.isEmpty())
        name += QStringLiteral(" (") + line.sizeWords + QLatin1Char(')');
    m_name = new QLabel(name);
    m_name->setObjectName(QStringLiteral("kioskLineName"));
    m_name->setWordWrap(true);
    m_name->setFont(ui::pixelFont(16, QFont::Bold));
    m_name->setStyleSheet(
        QStringLiteral("color: %1;").arg(kioskColour(constants::ConstantColors::headingBlack)));
    top->addWidget(m_name, 1);
    m_delete = new QToolButton;
    m_delete->setObjectName(QStringLiteral("kioskLineDelete"));
    ui::setIcon(m_delete, ui::Icon::Close, ui::color(constants::ConstantColors::refusalRed), 20);
    m_delete->setFixedSize(36, 36);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; font-size: "
                                           "20px; }")
                                .arg(kioskColour(constants::ConstantColors::refusalRed)));
    top->addWidget(m_delete, 0, Qt::AlignTop);
    texts->addLayout(top);
    if (!line.cookingRef.isEmpty())
        m_details.append(smallLine(QStringLiteral("Ref: ") + line.cookingRef));
    if (!line.orderNotes.isEmpty())
        m_details.append(smallLine(QStringLiteral("Note: ") + line.orderNotes));
    // One line for each add-on, for example "+ 2 x Cheese". The labels are kept in m_details so
    // that detailLines can read them back.
    for (const model::OnlineCartSubItem& addon : line.subItem)
        m_details.append(smallLine(QStringLiteral("+ ") + addon.addonQty + QStringLiteral(" x ") +
                                   model::decodeHtmlEntities(addon.addonName)));
    for (QLabel* detail : m_details)
        texts->addWidget(detail);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    // Both halves are needed: the loading flag speaks for the cart as a whole, and the index says
    // which line is changing. Without the index check every card would show the spinner.
    const bool busy = order.isCartUpdateCountLoading() && order.updatingCartItemIndex() == index;
    if (isVariablePriced(line)) {
        // Here the label carries its caption, "Quantity: 2", while the stepper branch shows the
        // bare "2". Code reading quantityLabel() has to expect either form.
        m_quantity = new QLabel(QStringLiteral("Quantity: ") + QString::number(line.qty));
        m_quantity->setFont(ui::pixelFont(15));
        bottom->addWidget(m_quantity);
    } else {
        m_minus = stepperButton(ui::Icon::Minus, QStringLiteral("kioskLineMinus"));
        m_plus = stepperButton(ui::Icon::Plus, QStringLiteral("kioskLinePlus"));
        bottom->addWidget(m_minus);
        if (busy) {
            // The spinner takes the number's place and m_quantity stays null, so quantityLabel()
            // returns null for a line that is being updated.
            bottom->addWidget(new ui::SmallSpinner(ui::color(brand), 20));
        } else {
            m_quantity = new QLabel(QString::number(line.qty));
            m_quantity->setObjectName(QStringLiteral("kioskLineQuantity"));
            m_quantity->setAlignment(Qt::AlignCenter);
            // A minimum width keeps the plus button from shifting when the count goes from 9 to
            // 10, as long as the digits fit in it.
            m_quantity->setMinimumWidth(28);
            m_quantity->setFont(ui::pixelFont(17, QFont::Bold));
            bottom->addWidget(m_quantity);
        }
        bottom->addWidget(m_plus);
        // While this line's quantity changes, its buttons are inert.
        if (!busy) {
            // The buttons come alive again only through a new card built with busy false; nothing
            // connects them later on this one.
            connect(m_minus, &QToolButton::clicked, this, [this] { changeQuantity(false); });
            connect(m_plus, &QToolButton::clicked, this, [this] { changeQuantity(true); });
        }
    }
    bottom->addStretch(1);
    // The amount is handed in by the caller and only formatted here, so the card holds no pricing
    // rule of its own.
    m_total = new QLabel(model::decodeHtmlEntities(order.currencySymbol()) +
                         model::fixedDecimals(lineTotal, 2));
    m_total->setObjectName(QStringLiteral("kioskLineTotal"));
    m_total->setFont(ui::pixelFont(17, QFont::Bold));
    m_total->setStyleSheet(QStringLiteral("color: %1;").arg(kioskColour(brand)));
    bottom->addWidget(m_total);
    texts->addLayout(bottom);
    row->addLayout(texts, 1);
    // Connected for variable-priced lines as well, where delete is the only control on the card.
    connect(m_delete, &QToolButton::clicked, this, &KioskCartItemCard::remove);
}

QStringList KioskCartItemCard::detailLines() const {
    QStringList lines;
    for (const QLabel* detail : m_details)
        lines.append(detail->text());
    return lines;
}

void KioskCartItemCard::paintEvent(QPaintEvent*) {
    paintKioskCard(this);
}

// A line without a row id is identified by its position: an empty id at index 2 gives "2".
// Quantity change and removal both use this value, so they name the same line.
QString KioskCartItemCard::rowId() const {
    return m_line.rowId.isEmpty() ? QString::number(m_index) : m_line.rowId;
}

// Empty when the shell is gone or there is no table provider; otherwise the id of the table
// selected there.
QString KioskCartItemCard::tableId() const {
    if (!m_shell || !m_shell->deps().tables)
        return QString();
    return m_shell->deps().tables->selectedInactiveTable().id;
}

void KioskCartItemCard::changeQuantity(bool increment) {
    if (!m_shell)
        return;
    const KioskDeps& deps = m_shell->deps();
    if (deps.feedback)
        deps.feedback->playSound(feedback::Sound::Button);
    // The order provider, not the card, is the context of the task, because a rebuild of the cart
    // screen can delete this card before the task ends. The empty callback drops the result: the
    // new quantity is seen when the screen builds its next cards.
    QCoro::connect(deps.order->updatingOrderCartItemCount(m_line.categoryId, m_index, increment,
                                                          m_line.itemId, m_line, rowId(),
                                                          tableId()),
                   deps.order, [] {});
}

void KioskCartItemCard::remove() {
    if (!m_shell)
        return;
    const KioskDeps& deps = m_shell->deps();
    if (deps.feedback)
        deps.feedback->playSound(feedback::Sound::Button);
    OrderProvider& order = *deps.order;
    // The card may still be on screen after the cart has been emptied, since the screen rebuilds a
    // moment later; its index would then point at nothing.
    if (order.onlineCartItems().isEmpty())
        return;
    // Points are text as well: empty or "0" means none are applied and the removal goes ahead,
    // whereas "50" ends here with the failure sound and the message.
    const QString points = order.onlineCartDetails().pointsApply;
    if (!points.isEmpty() && points != QLatin1String("0")) {
        // A silent refusal would look like a broken button.
        if (deps.feedback) {
            deps.feedback->playSound(feedback::Sound::Failure);
            deps.feedback->showMsg(kKioskRemovePointsFirst);
        }
        return;
    }
    QCoro::connect(order.removeCartItemOnline(m_index, rowId(), tableId()), &order, [] {});
}

} // namespace view

#include "moc_kiosk_cart_item_card.cpp"
