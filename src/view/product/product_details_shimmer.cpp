/*
 * Builds the loading layout of an item's details from ShimmerBlock widgets: a close cross where
 * wanted, a scrolling body of two columns and the add-on groups, and a bottom row standing in for
 * the stepper and the add button. The tree is put together once, in the constructors, from the
 * screen width alone; the fading belongs to the blocks, which repaint themselves. The public
 * constructors pass through the protected one, whose withClose flag separates the dialog's form
 * from the phone's.
 */
#include "view/product/product_details_shimmer.h"

#include "constants/constant_colors.h"
#include "ui/styles.h"
#include "view/product/product_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {

// An option placeholder: a circle, a bar, and a shorter bar set in under it.
QWidget* optionShimmer(int screenWidth) {
    // Made without a parent; the grid that takes it in gives it one, and with that an owner.
    auto* option = new QWidget();
    auto* column = new QVBoxLayout(option);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(new ShimmerBlock(25, 25, 12));
    row->addWidget(new ShimmerBlock(screenWidth / 7, 20));
    row->addStretch();
    column->addLayout(row);
    auto* second = new QHBoxLayout();
    // The left margin of 37 is the circle's 25 plus the 12 of spacing, so this bar starts exactly
    // under the first one.
    second->setContentsMargins(37, 0, 0, 0);
    second->addWidget(new ShimmerBlock(screenWidth / 10, 15));
    second->addStretch();
    column->addLayout(second);
    column->addStretch();
    // The two rows need 25 + 6 + 15 = 46 pixels; the stretch above takes up the rest of the 70,
    // which keeps the rows at the top.
    option->setFixedHeight(70);
    return option;
}

QWidget* addonGroupShimmer(int screenWidth) {
    auto* group = new QWidget();
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 25);
    column->setSpacing(15);
    column->addWidget(new ProductDetailsTitleBarShimmer());
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(50);
    grid->setVerticalSpacing(15);
    // Two options to a row: index 3 lands in row 1, column 1.
    for (int i = 0; i < 4; ++i)
        grid->addWidget(optionShimmer(screenWidth), i / 2, i % 2);
    column->addLayout(grid);
    return group;
}

} // namespace

ProductSizesShimmer::ProductSizesShimmer(int screenWidth, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 0);
    row->setSpacing(10);
    for (int i = 0; i < 3; ++i)
        row->addWidget(new ShimmerBlock(screenWidth / 7, 50));
    row->addStretch();
    // The top margin of 5 plus the block's 50.
    setFixedHeight(55);
}

ProductDetailsTitleBarShimmer::ProductDetailsTitleBarShimmer(int width, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new ShimmerBlock(width, 55, 7));
    // With width 0 the block itself expands; a stretch beside it would compete for the same room,
    // so it is added only to hold a fixed-width block at the left.
    if (width > 0)
        row->addStretch();
}

ProductDetailsShimmer::ProductDetailsShimmer(int screenWidth, std::function<void()> onClose,
                                             QWidget* parent)
    : ProductDetailsShimmer(screenWidth, true, std::move(onClose), parent) {}

ProductDetailsShimmer::ProductDetailsShimmer(int screenWidth, bool withClose,
                                             std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(15, 15, 15, 15);
    card->setSpacing(10);
    // Without the cross m_close stays null, so callers of closeButton() must allow for that.
    if (withClose) {
        m_close = closeCross(std::move(onClose));
        card->addWidget(m_close, 0, Qt::AlignRight);
    }
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("shimmerBody"));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(15, 15, 15, 15);
    list->setSpacing(0);
    auto* columns = new QHBoxLayout();
    columns->setSpacing(35);
    auto* left = new QVBoxLayout();
    left->setSpacing(0);
    left->addWidget(new ShimmerBlock(0, 225));
    left->addSpacing(20);
    left->addWidget(new ShimmerBlock(0, 20));
    left->addSpacing(10);
    left->addWidget(new ProductSizesShimmer(screenWidth));
    auto* right = new QVBoxLayout();
    right->setSpacing(0);
    right->addWidget(new ShimmerBlock(0, 20));
    right->addSpacing(20);
    right->addWidget(new ShimmerBlock(0, 220));
    right->addStretch();
    // Equal stretch factors give both columns the same share of the width.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    list->addLayout(columns);
    list->addSpacing(20);
    for (int i = 0; i < 3; ++i)
        list->addWidget(addonGroupShimmer(screenWidth));
    list->addStretch();
    // The stretch of 1 hands the spare height to the scroll area, while the bottom row is added to
    // the card outside it and so stays in view.
    card->addWidget(transparentScroll(body), 1);

    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(15, 0, 15, 0);
    if (withClose) {
        auto* stepper = new QHBoxLayout();
        stepper->setContentsMargins(20, 0, 20, 0);
        stepper->setSpacing(17);
        stepper->addWidget(new ShimmerBlock(50, 50, 25));
        stepper->addWidget(new ShimmerBlock(30, 25, 7));
        stepper->addWidget(new ShimmerBlock(50, 50, 25));
        stepper->addStretch();
        // The stepper's side and the add button's block share the row 7 to 4.
        bottom->addLayout(stepper, 7);
        bottom->addWidget(new ShimmerBlock(0, 55), 4);
    } else {
        bottom->addWidget(new ShimmerBlock(0, 55), 1);
    }
    card->addLayout(bottom);
}

// Only the white card is drawn here; the blocks are child widgets and paint themselves over it.
void ProductDetailsShimmer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect(), 16, 16);
}

// The callback is empty because no cross is built in this form to call it.
ProductDetailsShimmerMobile::ProductDetailsShimmerMobile(int screenWidth, QWidget* parent)
    : ProductDetailsShimmer(screenWidth, false, {}, parent) {}

} // namespace view

#include "moc_product_details_shimmer.cpp"
