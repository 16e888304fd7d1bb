/*
 * Builds two bordered checkout tiles, one showing an amount as text and one holding an amount
 * field. Both take their border from the same helper and put a small caption above the value. The
 * read-only tile reports a press through a signal, while the editable one hands its change
 * callback to the input and exposes the line edit to callers.
 */
#include "view/checkout/amount_box.h"

#include "ui/custom_input.h"
#include "ui/styles.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace view {

namespace {

// The type selector is the class name with "::" written as "--", so view::AmountBox is passed as
// view--AmountBox. It keeps the border off the child widgets; a name that doesn't match the class
// draws no frame.
void frame(QWidget* box, const char* type, quint32 border) {
    // A QWidget subclass paints no style sheet border or background without this attribute.
    box->setAttribute(Qt::WA_StyledBackground);
    const QColor c = ui::color(border);
    box->setStyleSheet(
        QStringLiteral("%1 { border: 1px solid rgba(%2,%3,%4,%5); border-radius: 8px;"
                       " background: white; }")
            .arg(QLatin1String(type))
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha()));
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: black; font-size: 13px; border: none;"));
    return label;
}

} // namespace

AmountBox::AmountBox(const QString& label, const QString& amount, quint32 borderColor,
                     quint32 textColor, bool phone, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("amountBox"));
    frame(this, "view--AmountBox", borderColor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(caption(label, this));
    m_amount = new QLabel(amount, this);
    m_amount->setObjectName(QStringLiteral("amount"));
    // name() gives #rrggbb, so an alpha in textColor is dropped.
    m_amount->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: 600; border: none;")
            .arg(ui::color(textColor).name())
            .arg(phone ? 18 : 28));
    column->addWidget(m_amount);
}

void AmountBox::setAmount(const QString& amount) {
    m_amount->setText(amount);
}

QString AmountBox::amount() const {
    return m_amount->text();
}

void AmountBox::mousePressEvent(QMouseEvent* event) {
    // An accepted press doesn't travel on to the parent widget. The signal fires on the press,
    // whatever the button, not on the release.
    event->accept();
    emit tapped();
}

// payableAmount is only kept for its getter; it neither fills nor limits the field here.
EditableAmountBox::EditableAmountBox(const QString& label, double payableAmount, quint32 color,
                                     std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_payable(payableAmount) {
    setObjectName(QStringLiteral("editableAmountBox"));
    frame(this, "view--EditableAmountBox", color);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(caption(label, this));
    ui::CustomInputOptions options;
    options.isNumberField = true;
    options.marginBottom = 0;
    options.onChanged = std::move(onChanged);
    auto* input =
        new ui::CustomInput(QStringLiteral("Amount"), ui::TextInputAction::done, options, this);
    m_field = input->lineEdit();
    m_field->setObjectName(QStringLiteral("receivedField"));
    column->addWidget(input);
}

} // namespace view

#include "moc_amount_box.cpp"
