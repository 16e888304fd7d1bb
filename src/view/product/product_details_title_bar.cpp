/*
 * Lays out the header box of a choice section in two arrangements that share their label helpers
 * and their painted background. The wide form puts the title and the mark side by side with the
 * subtitle below, while the phone form stacks all three. Each constructor builds its labels once
 * from the given texts, and nothing updates them afterwards.
 */
#include "view/product/product_details_title_bar.h"

#include "constants/constant_colors.h"
#include "ui/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace view {

namespace {

// Word wrap lets a long title or rule grow downwards instead of forcing the section wider. The
// label has no parent until a layout takes it in.
QLabel* text(const QString& value, int size, quint32 argb, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(value);
    label->setFont(ui::pixelFont(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ui::color(argb).name()));
    label->setWordWrap(true);
    return label;
}

QLabel* mark(bool isMandatory) {
    return isMandatory ? text(QStringLiteral("Mandatory"), 15, 0xFFE53935, ui::kSemiBold)
                       : text(QStringLiteral("Optional"), 15, constants::kToolkitGrey);
}

} // namespace

// Installs no layout on purpose: a widget holds only one, and the phone form sets its own.
ProductDetailsTitleBar::ProductDetailsTitleBar(QWidget* parent)
    : QWidget(parent) {}

ProductDetailsTitleBar::ProductDetailsTitleBar(const QString& title, const QString& subtitle,
                                               bool isMandatory, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 10, 15, 10);
    column->setSpacing(4);
    auto* row = new QHBoxLayout();
    // The title's stretch of 1 takes the spare width, which pushes the mark to the right edge.
    row->addWidget(text(title, 19, constants::ConstantColors::headingBlack, ui::kSemiBold), 1);
    row->addWidget(mark(isMandatory), 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(row);
    column->addWidget(text(subtitle, 15, constants::ConstantColors::paragraphGrey));
}

// The phone form inherits this, so both arrangements sit on the same box.
void ProductDetailsTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::color(constants::ConstantColors::cardGrey));
    p.drawRoundedRect(rect(), 7, 7);
}

ProductDetailsTitleBarMobile::ProductDetailsTitleBarMobile(const QString& title,
                                                           const QString& subtitle,
                                                           bool isMandatory, QWidget* parent)
    : ProductDetailsTitleBar(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(3);
    column->addWidget(mark(isMandatory));
    column->addWidget(text(title, 17, constants::ConstantColors::headingBlack, ui::kSemiBold));
    column->addWidget(text(subtitle, 14, constants::ConstantColors::paragraphGrey));
}

} // namespace view

#include "moc_product_details_title_bar.cpp"
