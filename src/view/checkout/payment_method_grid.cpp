/*
 * Builds the parts that checkout dialogs share: a heading with a scrolling two-column grid of
 * payment methods, and the Close and Confirm row. addWithHeading() returns an empty grid, so the
 * caller has to call refresh() to fill it and again whenever the order changes. refresh() compares
 * a text key of what it would draw and rebuilds the tiles only when that differs. A tap goes
 * through tap() to the select callback; the grid itself changes no order state and sees the new
 * choice at the next refresh().
 */
#include "view/checkout/payment_method_grid.h"

#include "providers/checkout/payment_rules.h"
#include "providers/order/order_provider.h"
#include "ui/common_helper.h"
#include "ui/common_image.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "view/checkout/checkout_dialogs.h"
#include "view/checkout/checkout_overlay.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace view {

using constants::ConstantColors;

namespace {
constexpr quint32 kTileGreyText = 0xFF667085;
constexpr quint32 kTileBorder = 0xFFEAECF0;

// The tiles at their whole height while the dialog has room for them; only a window too low for
// every method shrinks this, down to one row, and the rest scroll.
class MethodsScroller : public QScrollArea {
public:
    explicit MethodsScroller(QWidget* parent)
        : QScrollArea(parent) {
        setObjectName(QStringLiteral("paymentMethodsScroller"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }
    // Asks for the grid's whole height, where QScrollArea's own hint is capped at a limited size.
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        const auto* grid = widget() ? qobject_cast<const PaymentMethodGrid*>(widget()) : nullptr;
        const QList<QPushButton*> tiles = grid ? grid->tiles() : QList<QPushButton*>();
        // Tiles have a fixed height, so minimumHeight() is one row: 50 on a phone, otherwise 60.
        // Without tiles, as while loading, it is 0.
        const int row = tiles.isEmpty() ? 0 : tiles.first()->minimumHeight();
        // Zero width leaves the card's width alone, and the minimum never exceeds the height asked
        // for.
        return {0, std::min(row, sizeHint().height())};
    }

protected:
    // New tiles change the height the dialog needs for them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea already filters its widget's events, so no extra install is needed.
        // updateGeometry() passes the request up to the card's layout, and the overlay then places
        // the card anew.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};
} // namespace

PaymentMethodGrid* PaymentMethodGrid::addWithHeading(CheckoutOverlay& dialog,
                                                     std::shared_ptr<const CheckoutContext> context,
                                                     const QString& title, const QString& titleName,
                                                     bool isOfflineMode, bool phone) {
    auto* heading = new QLabel(title, dialog.card());
    heading->setObjectName(titleName);
    heading->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                               .arg(phone ? 20 : 26)
                               .arg(ui::color(ConstantColors::headingBlack).name()));
    dialog.content()->addWidget(heading);
    // The callbacks hold the context by shared_ptr, so it lives as long as they do; the order is
    // held by reference and has to outlive the grid's last refresh or tap.
    auto* grid = new PaymentMethodGrid(
        *context->order, isOfflineMode, phone,
        [context](int position, const model::PaymentOptionModel& option) {
            context->services.selectPaymentOption(position, option);
        },
        [context] { context->feedback->playSound(feedback::Sound::Button); });
    auto* scroller = new MethodsScroller(dialog.card());
    scroller->setWidget(grid);
    // Has to follow setWidget(), which takes the grid over and turns its background filling on.
    grid->setAutoFillBackground(false);
    dialog.content()->addWidget(scroller);
    return grid;
}

PaymentMethodGrid::Buttons
PaymentMethodGrid::addCloseAndConfirm(CheckoutOverlay& dialog,
                                      std::shared_ptr<const CheckoutContext> context,
                                      std::function<void()> confirm) {
    // Weak, so a click after the dialog is gone plays the sound and closes nothing.
    QPointer<CheckoutOverlay> shown(&dialog);
    Buttons out;
    out.close = ui::CommonHelper::buttonPrimary(
        QStringLiteral("Close"),
        [context, shown] {
            context->feedback->playSound(feedback::Sound::Button);
            if (shown)
                shown->dismiss();
        },
        {.bgColor = 0x33808080, .fontColor = 0x80000000, .fontsize = 18});
    out.close->setObjectName(QStringLiteral("closeButton"));
    out.confirm =
        ui::CommonHelper::buttonPrimary(QStringLiteral("Confirm"), std::move(confirm),
                                        {.bgColor = ConstantColors::successGreen, .fontsize = 18});
    out.confirm->setObjectName(QStringLiteral("confirmButton"));
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(out.close);
    row->addWidget(out.confirm);
    dialog.content()->addLayout(row);
    return out;
}

PaymentMethodGrid::PaymentMethodGrid(const OrderProvider& order, bool isOfflineMode, bool phone,
                                     Select select, std::function<void()> onTapSound,
                                     QWidget* parent)
    : QWidget(parent)
    , m_order(order)
    , m_isOfflineMode(isOfflineMode)
    , m_phone(phone)
    , m_select(std::move(select))
    , m_onTapSound(std::move(onTapSound)) {
    setObjectName(QStringLiteral("paymentMethods"));
}

void PaymentMethodGrid::refresh() {
    const QList<model::PaymentOptionModel> offered =
        checkout::offeredPaymentOptions(m_order.paymentOptionsList(), m_isOfflineMode);
    const QString selected = m_order.selectedPaymentOption().paymentCode.value_or(QString());
    // The key joins what the tiles show. With b chosen out of a and b it reads like
    // "b|a/Alpha/;b/Beta/;" when neither has a logo, and it starts with "loading|" while the
    // methods load.
    QString key = m_order.isPaymentOptionsLoading() ? QStringLiteral("loading|") : QString();
    key += selected + u'|';
    for (const model::PaymentOptionModel& option : offered)
        key += option.paymentCode.value_or(QString()) + u'/' +
               option.paymentName.value_or(QString()) + u'/' +
               option.paymentLogo.value_or(QString()) + u';';
    // layout() is null before the first build, so the first call always builds; later an unchanged
    // key keeps the tiles in place.
    if (key == m_key && layout())
        return;
    m_key = key;

    // A widget can have one layout, so the old one goes before a new one is set. Deleting it
    // leaves its widgets alive, hence the loop.
    delete layout();
    // Later: refresh may run from a tile's own click.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Detached at once, so the old tiles are no longer children of the grid although their
        // deletion comes later.
        child->setParent(nullptr);
        child->deleteLater();
    }
    // Cleared before the loading branch, so tiles() is empty and holds no dying pointers while the
    // spinner shows.
    m_tiles.clear();

    // Two columns in both forms: a phone's row of tiles would run past the dialog's edge.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(m_phone ? 8 : 15);
    grid->setVerticalSpacing(m_phone ? 8 : 10);
    if (m_order.isPaymentOptionsLoading()) {
        auto* spinner = new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 24, this);
        spinner->setObjectName(QStringLiteral("methodsSpinner"));
        grid->addWidget(spinner, 0, 0);
        return;
    }
    for (int i = 0; i < offered.size(); ++i) {
        const model::PaymentOptionModel option = offered.at(i);
        // Without the test for an empty selection, an option that has no code would look chosen
        // while nothing is.
        const bool chosen =
            !selected.isEmpty() && option.paymentCode.value_or(QString()) == selected;
        auto* tile = new QPushButton(this);
        tile->setObjectName(QStringLiteral("methodTile"));
        tile->setProperty("paymentCode", option.paymentCode.value_or(QString()));
        tile->setProperty("selected", chosen);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setFixedHeight(m_phone ? 50 : 60);
        tile->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: %2; border-radius: 8px; }")
                .arg(chosen ? ui::color(ConstantColors::primaryOrange).name() : "white",
                     chosen ? QStringLiteral("none")
                            : "1px solid " + ui::color(kTileBorder).name()));
        auto* inside = new QHBoxLayout(tile);
        inside->setContentsMargins(12, 4, 12, 4);
        inside->setSpacing(10);
        const int logo = m_phone ? 25 : 28;
        inside->addWidget(ui::commonImage(option.paymentLogo.value_or(QString()), logo, logo, 4));
        auto* name = new QLabel(option.paymentName.value_or(QString()), tile);
        name->setObjectName(QStringLiteral("methodName"));
        name->setWordWrap(m_phone);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setStyleSheet(
            QStringLiteral("color: %1; font-size: 15px; font-weight: 500; border: none;"
                           " background: transparent;")
                .arg(chosen ? QStringLiteral("white") : ui::color(kTileGreyText).name()));
        inside->addWidget(name, 1);
        // Each tile captures its own copy of the option, as the list it came from ends with this
        // call.
        connect(tile, &QPushButton::clicked, this, [this, option] { tap(option); });
        // Fills row by row: index 3 goes to row 1, column 1.
        grid->addWidget(tile, i / 2, i % 2);
        m_tiles.append(tile);
    }
}

void PaymentMethodGrid::tap(const model::PaymentOptionModel& option) {
    if (m_onTapSound)
        m_onTapSound();
    // Positions count in the full list, also when the offline list is shown.
    const std::optional<int> position = checkout::positionOfCode(
        m_order.paymentOptionsList(), option.paymentCode.value_or(QString()));
    // The option may have left the list since the tile was drawn; the tap then ends after its
    // sound.
    if (!position || !m_select)
        return;
    // This can lead back into refresh() and replace the tiles; option belongs to the clicked
    // tile's connection and stays valid because the tile is deleted later, not at once.
    m_select(*position, option);
}

} // namespace view

#include "moc_payment_method_grid.cpp"
