/*
 * Turns what the cashier types for one person into cents and reports it through a callback, and
 * writes the split's own figures back into the field. Typing goes through onEdited(), which holds
 * the amount within the current limit; update() then brings the person, limit and Pay button, and
 * rewrites the text when it no longer fits them. m_wide and m_pay shape the layout, so a change of
 * either ends in arrange().
 */
#include "view/split_bill/split_person_amount_input.h"

#include "model/whole_cents.h"

#include <QBoxLayout>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace view {

namespace {
constexpr int kWideFrom = 400;
} // namespace

SplitPersonAmountInput::SplitPersonAmountInput(const split::SplitBillPerson& person,
                                               split::Cents maxAmount,
                                               std::function<void(split::Cents)> onChanged,
                                               QWidget* parent)
    : QWidget(parent)
    , m_personId(person.id)
    , m_paid(person.paid)
    , m_max(maxAmount)
    , m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("splitAmountInput_%1").arg(person.id));
    // Without this attribute a QWidget subclass does not paint the background and border of its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("view--SplitPersonAmountInput { background: white; border: 1px "
                                 "solid #EAECF0; border-radius: 8px; }"));
    m_name = new QLabel(person.name, this);
    m_name->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; border: none;"));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("amountField"));
    m_field->setFixedWidth(140);
    auto* validator = new QDoubleValidator(0, 1e9, 2, m_field);
    validator->setNotation(QDoubleValidator::StandardNotation);
    // The C locale keeps the decimal point a dot, whatever the system's locale is.
    validator->setLocale(QLocale::c());
    m_field->setValidator(validator);
    // Only the cashier's typing is reported; the screen's own corrections are not.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& t) { onEdited(t); });
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(12, 10, 12, 10);
    arrange();
    setTextFrom(person);
    m_field->setEnabled(!person.paid);
    m_field->setPlaceholderText(person.paid ? QString() : QStringLiteral("0.00"));
}

void SplitPersonAmountInput::arrange() {
    // Deleting a layout item leaves its widget alive, so the same label, field and button can be
    // added again with other stretch and alignment.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    m_layout->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->addWidget(m_name, m_wide ? 1 : 0);
    m_layout->addWidget(m_field, 0, m_wide ? Qt::Alignment() : Qt::AlignLeft);
    if (m_pay)
        m_layout->addWidget(m_pay, 0, m_wide ? Qt::Alignment() : Qt::AlignRight);
}

void SplitPersonAmountInput::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideFrom;
    // Lays out again only when the width crosses the threshold: 400 is a row, 399 is stacked.
    if (wide != m_wide) {
        m_wide = wide;
        arrange();
    }
}

void SplitPersonAmountInput::setText(const QString& text) {
    m_field->setText(text);
    m_field->setCursorPosition(int(text.size()));
}

void SplitPersonAmountInput::setTextFrom(const split::SplitBillPerson& person) {
    // An unpaid person without an amount gets an empty field, so the placeholder shows; a paid one
    // always gets a figure.
    setText(!person.paid && person.amount <= 0 ? QString() : split::centsText(person.amount));
}

void SplitPersonAmountInput::onEdited(const QString& text) {
    const split::Cents typed = model::wholeCents(text.trimmed()).value_or(0);
    // Text that gives no amount counts as 0. With a limit of 3000 cents, 4500 is reported as 3000.
    // The inner max keeps a negative limit from putting clamp's upper bound below its lower one,
    // which is undefined.
    if (m_onChanged)
        m_onChanged(std::clamp<split::Cents>(typed, 0, std::max<split::Cents>(m_max, 0)));
}

void SplitPersonAmountInput::update(const split::SplitBillPerson& person, split::Cents maxAmount,
                                    QPushButton* pay) {
    // Amounts are compared, not strings, so text that already parses to the person's amount stays
    // as typed, cursor included.
    if (person.paid != m_paid) {
        m_paid = person.paid;
        setTextFrom(person);
    } else if (!person.paid &&
               model::wholeCents(m_field->text().trimmed()).value_or(0) != person.amount) {
        // Filled in or cut by the split: the field shows what the person owes.
        setTextFrom(person);
    }
    // Needs the previous limit, so it must run before m_max is overwritten.
    if (!person.paid && maxAmount != m_max && person.amount > maxAmount)
        setText(split::centsText(maxAmount));
    m_max = maxAmount;
    m_field->setEnabled(!person.paid);
    m_field->setPlaceholderText(person.paid ? QString() : QStringLiteral("0.00"));
    m_field->setStyleSheet(person.paid ? QStringLiteral("background: #EEEEEE;") : QString());
    if (m_pay != pay) {
        if (m_pay) {
            // Hidden at once because deleteLater() removes the old button only back in the event
            // loop.
            m_pay->hide();
            m_pay->deleteLater();
        }
        // This widget takes ownership of the new button; null leaves the row without one.
        m_pay = pay;
        if (m_pay)
            m_pay->setParent(this);
        arrange();
    }
}

} // namespace view

#include "moc_split_person_amount_input.cpp"
