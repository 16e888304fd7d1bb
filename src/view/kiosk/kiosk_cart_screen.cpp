/*
 * Shows the cart as a page with a fixed bar on top and a body that is thrown away and built again
 * on each refresh. The order provider and the brand colour both report changes to scheduleRebuild,
 * which gathers them into one deferred call of rebuild. That call shows either the empty-cart
 * notice or a scrolling list of cards above a totals panel. The panel is made in two steps:
 * kioskTotalRows decides which rows exist, and kioskTotalRowWidget turns each into a widget. Going
 * back and checking out are passed to the shell.
 */
#include "view/kiosk/kiosk_cart_screen.h"

#include "constants/constant_colors.h"
#include "model/html_entities.h"
#include "model/money.h"
#include "providers/kiosk/kiosk_order_rules.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_cart_item_card.h"
#include "view/kiosk/kiosk_page_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace view {

namespace {

// Shared by the list and the totals panel, so that on a wide screen the rows are no wider than the
// cards.
constexpr int kCartMaxWidth = 760;

QWidget* rule() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(kioskColour(constants::ConstantColors::dividerGrey)));
    return line;
}

QPushButton* brandButton(const QString& text, quint32 brand, const QString& name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(56);
    button->setFont(ui::pixelFont(18, QFont::Bold));
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                         "none; border-radius: 14px; padding: 0 24px; }")
                              .arg(kioskColour(brand)));
    return button;
}

} // namespace

// Only selects and orders rows; the amounts are taken from the cart as they are and nothing is
// added up here. With a voucher of 2, no merchant discount and a packaging charge of 0.50, the
// result is Food Total, Less Voucher, a rule, Subtotal, Packaging charge, Tax, a rule and Total:
// eight entries, two of them rules.
QList<KioskTotalRow> kioskTotalRows(double foodTotal, const QString& merchantDiscountLabel,
                                    const model::OnlineCartTotal& totals) {
    QList<KioskTotalRow> rows;
    rows.append(KioskTotalRow{KioskTotalRow::Row, QStringLiteral("Food Total"), foodTotal});
    // Deductions arrive as positive amounts, and a zero one gets no row. The minus is expressed
    // later by the brackets of kioskTotalValue.
    if (totals.lessVoucher > 0)
        rows.append(KioskTotalRow{KioskTotalRow::Row, QStringLiteral("Less Voucher"),
                                  totals.lessVoucher, true});
    if (totals.discountedAmount > 0)
        rows.append(KioskTotalRow{KioskTotalRow::Row, merchantDiscountLabel,
                                  totals.discountedAmount, true});
    rows.append(KioskTotalRow{KioskTotalRow::Rule});
    rows.append(KioskTotalRow{KioskTotalRow::Row, QStringLiteral("Subtotal"), totals.subtotal});
    // The cart engine adds packaging to the total: without its row the panel would not add up.
    if (totals.merchantPackagingCharge > 0)
        rows.append(KioskTotalRow{KioskTotalRow::Row, QStringLiteral("Packaging charge"),
                                  totals.merchantPackagingCharge});
    // Shown even when the tax is zero, unlike the voucher, discount and packaging rows. The cart's
    // own label wins over the plain "Tax".
    rows.append(KioskTotalRow{KioskTotalRow::Row,
                              totals.taxLabel.isEmpty() ? QStringLiteral("Tax") : totals.taxLabel,
                              totals.taxableTotal});
    rows.append(KioskTotalRow{KioskTotalRow::Rule});
    rows.append(
        KioskTotalRow{KioskTotalRow::Row, QStringLiteral("Total"), totals.total, false, true});
    return rows;
}

// A deduction is put in brackets instead of getting a minus sign: with the currency "£", an amount
// of 2 reads "(£2.00)" as a deduction and "£2.00" otherwise.
QString kioskTotalValue(const QString& currency, double amount, bool isDeduction) {
    const QString value = model::decodeHtmlEntities(currency) + model::fixedDecimals(amount, 2);
    return isDeduction ? QLatin1Char('(') + value + QLatin1Char(')') : value;
}

// A rule row gives a bare line without labels inside, so callers must look at the kind before they
// search the widget for its label and value.
QWidget* kioskTotalRowWidget(const KioskTotalRow& row, const QString& currency, quint32 brand) {
    if (row.kind == KioskTotalRow::Rule)
        return rule();
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 2, 0, 2);
    auto* label = new QLabel(row.label);
    // This name and the one on the value label are how rebuild finds the two labels again.
    // Renaming either here alone would put null pointers into m_totals, which totalsShown
    // dereferences.
    label->setObjectName(QStringLiteral("kioskTotalLabel"));
    auto* value = new QLabel(kioskTotalValue(currency, row.amount, row.isDeduction));
    value->setObjectName(QStringLiteral("kioskTotalValue"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int size = row.emphasised ? 22 : 16;
    const QFont::Weight weight = row.emphasised ? QFont::Bold : QFont::Normal;
    label->setFont(ui::pixelFont(size, weight));
    value->setFont(ui::pixelFont(size, weight));
    const QString dark = kioskColour(constants::ConstantColors::headingBlack);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(dark));
    value->setStyleSheet(
        QStringLiteral("color: %1;").arg(row.emphasised ? kioskColour(brand) : dark));
    line->addWidget(label, 1);
    line->addWidget(value);
    return box;
}

KioskCartScreen::KioskCartScreen(KioskAppRoot* shell, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell) {
    setObjectName(QStringLiteral("kioskCartPage"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selector names the page, so the grey is not inherited by the widgets inside.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#kioskCartPage { background: %1; }")
                      .arg(kioskColour(constants::ConstantColors::cardGrey)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<KioskCartScreen> self(this);
    // The bar is made once and sits outside m_body, so it survives each rebuild.
    m_bar = new KioskPageBar(
        QStringLiteral("CART"),
        [self] {
            if (self)
                self->back();
        },
        shell->deps(), shell->onExit());
    column->addWidget(m_bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);
    // Both connections have this page as receiver, so Qt drops them when the page is destroyed.
    connect(shell->deps().order, &OrderProvider::changed, this, &KioskCartScreen::scheduleRebuild);
    connect(&shell->brandColor(), &KioskBrandColorProvider::changed, this,
            &KioskCartScreen::scheduleRebuild);
    // The first build can run at once: there is no old content yet whose widgets might be handling
    // a tap.
    rebuild();
}

// The shell closes this page only if it is on top, and deletes it later, so the call may come from
// a button on the page itself.
void KioskCartScreen::back() {
    if (m_shell)
        m_shell->popPage(this);
}

// Merges bursts: three changes signalled before control returns to the event loop lead to one
// rebuild.
void KioskCartScreen::scheduleRebuild() {
    // The change may come from a tap on a card of this page, still being delivered.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    const QPointer<KioskCartScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            // Cleared before the rebuild, so a change reported while it runs schedules another
            // pass and is not lost.
            self->m_rebuildPending = false;
            self->rebuild();
        }
    });
}

// Reads the texts back from the labels on screen. Rules are not included, and an empty cart gives
// an empty list.
QList<QPair<QString, QString>> KioskCartScreen::totalsShown() const {
    QList<QPair<QString, QString>> rows;
    for (const auto& [label, value] : m_totals)
        rows.append(QPair<QString, QString>(label->text(), value->text()));
    return rows;
}

// Replaces the whole content instead of patching it, so cards and totals always come from the same
// state of the order. If the shell is gone, the old content is left as it is.
void KioskCartScreen::rebuild() {
    if (!m_shell)
        return;
    const OrderProvider& order = *m_shell->deps().order;
    const quint32 brand = m_shell->brandColor().brandColor();
    if (m_content) {
        m_body->removeWidget(m_content);
        // Hidden straight away because removeWidget leaves it a visible child of the page; the
        // deletion itself waits for the event loop.
        m_content->hide();
        m_content->deleteLater();
    }
    // These members point into the content just discarded. They are reset before either branch, so
    // that the early return for an empty cart leaves no pointer to a dying widget.
    m_cards.clear();
    m_totals.clear();
    m_checkout = nullptr;
    m_backToMenu = nullptr;
    m_content = new QWidget;
    m_body->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    const QPointer<KioskCartScreen> self(this);
    const auto backToMenu = [self] {
        if (self)
            self->back();
    };

    const QList<model::OnlineCartItem>& lines = order.onlineCartItems();
    m_emptyShown = lines.isEmpty();
    if (m_emptyShown) {
        // One part of the spare height goes above and two parts below, which puts the notice above
        // the middle: of 300 spare pixels, 100 are on top and 200 beneath.
        column->addStretch(1);
        auto* icon = new QLabel;
        icon->setPixmap(kioskIcon(KioskIcon::cart, constants::kPlaceholderIconGrey, 120));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* text = new QLabel(QStringLiteral("Your cart is empty"));
        text->setAlignment(Qt::AlignCenter);
        text->setFont(ui::pixelFont(22, QFont::Bold));
        text->setStyleSheet(
            QStringLiteral("color: %1;").arg(kioskColour(constants::ConstantColors::headingBlack)));
        column->addWidget(text);
        column->addSpacing(20);
        m_backToMenu =
            brandButton(QStringLiteral("Back to Menu"), brand, QStringLiteral("kioskBackToMenu"));
        connect(m_backToMenu, &QPushButton::clicked, this, backToMenu);
        column->addWidget(m_backToMenu, 0, Qt::AlignHCenter);
        column->addStretch(2);
        // Nothing has been added to m_cards or m_totals at this point and m_checkout is still
        // null, so an empty cart offers no way to check out.
        return;
    }

    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    // Lets the list take the width of the viewport. With the horizontal bar switched off, long
    // names have to wrap inside that width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listBox = new QWidget;
    listBox->setObjectName(QStringLiteral("kioskCartList"));
    listBox->setStyleSheet(QStringLiteral("QWidget#kioskCartList { background: transparent; }"));
    auto* listRow = new QHBoxLayout(listBox);
    auto* listInner = new QWidget;
    listInner->setMaximumWidth(kCartMaxWidth);
    auto* list = new QVBoxLayout(listInner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    // The index given to a card is the line's position in the provider's list. The card compares
    // it with the line being updated and sends it back with each change, so skipping or sorting
    // lines here would make taps act on the wrong one.
    for (int index = 0; index < lines.size(); ++index) {
        auto* card =
            new KioskCartItemCard(m_shell, lines[index], index, kiosk::lineTotal(lines[index]));
        list->addWidget(card);
        m_cards.append(card);
    }
    list->addStretch(1);
    // The stretches of 1, 100 and 1 give the list nearly all the width until it reaches its
    // maximum; what is left is then split evenly. Margins aside, a width of 1000 leaves 240, or
    // 120 on each side.
    listRow->addStretch(1);
    listRow->addWidget(listInner, 100);
    listRow->addStretch(1);
    scroll->setWidget(listBox);
    // The list takes the spare height and scrolls within it, so the totals panel below stays in
    // view however long the cart is.
    column->addWidget(scroll, 1);

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("kioskCartPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QWidget#kioskCartPanel { background: white; }"));
    auto* panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 8, 16, 16);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(4);
    auto* menuLink = new QPushButton(QStringLiteral("Back to Menu"));
    ui::setIcon(menuLink, ui::Icon::ArrowBack, ui::color(brand), 18);
    menuLink->setObjectName(QStringLiteral("kioskBackToMenu"));
    menuLink->setCursor(Qt::PointingHandCursor);
    menuLink->setFont(ui::pixelFont(16, QFont::Bold));
    menuLink->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; text-align: "
                                           "left; padding: 6px 0; }")
                                .arg(kioskColour(brand)));
    connect(menuLink, &QPushButton::clicked, this, backToMenu);
    // The same member and object name serve the button of the empty cart, so a caller finds the
    // way back in either state.
    m_backToMenu = menuLink;
    rows->addWidget(menuLink, 0, Qt::AlignLeft);
    const QString currency = order.onlineCartTotal().curr;
    for (const KioskTotalRow& row : kioskTotalRows(order.foodTotal(), order.merchantDiscountLabel(),
                                                   order.onlineCartTotal())) {
        QWidget* widget = kioskTotalRowWidget(row, currency, brand);
        // Rules are drawn but not recorded, because they have no labels to find.
        if (row.kind == KioskTotalRow::Row)
            m_totals.append(QPair<QLabel*, QLabel*>(
                widget->findChild<QLabel*>(QStringLiteral("kioskTotalLabel")),
                widget->findChild<QLabel*>(QStringLiteral("kioskTotalValue"))));
        rows->addWidget(widget);
    }
    rows->addSpacing(10);
    m_checkout = brandButton(QStringLiteral("Checkout"), brand, QStringLiteral("kioskCheckout"));
    // The arrow after the words.
    m_checkout->setLayoutDirection(Qt::RightToLeft);
    ui::setIcon(m_checkout, ui::Icon::ArrowForward, Qt::white, 20);
    const QPointer<KioskAppRoot> shell = m_shell;
    // Captures the shell, not the page. The checkout opens above this page, which stays in the
    // navigator beneath it, and a second tap during the page change is refused by the shell.
    connect(m_checkout, &QPushButton::clicked, this, [shell] {
        if (shell)
            shell->openCheckout();
    });
    rows->addWidget(m_checkout);
    auto* rowsBox = new QWidget;
    rowsBox->setLayout(rows);
    rowsBox->setMaximumWidth(kCartMaxWidth);
    panelRow->addWidget(rowsBox);
    column->addWidget(panel);
}

} // namespace view

#include "moc_kiosk_cart_screen.cpp"
