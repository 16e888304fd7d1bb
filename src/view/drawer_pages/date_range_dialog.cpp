/*
 * Builds a modal dialog around two calendars held to the same bounds and turns a press on Save
 * into one ordered pair of days. The constructor lays everything out, and the calendars are read
 * only when Save is pressed. The handler emits the days first and accepts second.
 */
#include "view/drawer_pages/date_range_dialog.h"

#include "constants/constant_colors.h"
#include "ui/styles.h"
#include "view/drawer_pages/drawer_pages_style.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace view {

DateRangeDialog::DateRangeDialog(QDate firstAllowed, QDate lastAllowed, QDate first, QDate last,
                                 QWidget* parent)
    : QDialog(parent) {
    // The dialog must live on the heap, and a caller must not use its pointer after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("Select date range"));
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Select date range"));
    title->setFont(ui::pixelFont(18, ui::kSemiBold));
    column->addWidget(title);
    auto* calendars = new QHBoxLayout;
    // Appends one captioned calendar to the row, so the order of the calls below decides which
    // stands left.
    const auto calendar = [&](const QString& caption, QDate selected) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(caption);
        label->setFont(ui::pixelFont(14, ui::kSemiBold));
        box->addWidget(label);
        auto* widget = new QCalendarWidget;
        widget->setDateRange(firstAllowed, lastAllowed);
        widget->setSelectedDate(selected);
        widget->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        widget->setGridVisible(false);
        box->addWidget(widget);
        calendars->addLayout(box);
        return widget;
    };
    m_from = calendar(QStringLiteral("From"), first);
    m_to = calendar(QStringLiteral("To"), last);
    column->addLayout(calendars);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setDefault(true);
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                       "6px; padding: 8px 18px; font-weight: 600; }")
            .arg(pagestyle::css(constants::ConstantColors::primaryOrange)));
    connect(m_save, &QPushButton::clicked, this, [this] {
        QDate a = m_from->selectedDate();
        QDate b = m_to->selectedDate();
        // The calendars are independent, so From may lie after To: 20 May and 3 May go out as 3
        // May, 20 May. Equal days give a one-day range.
        if (b < a)
            std::swap(a, b);
        // Emitted before accept() starts the closing, while the dialog is still whole for directly
        // connected slots.
        emit chosen(a, b);
        accept();
    });
    buttons->addWidget(m_save);
    column->addLayout(buttons);
}

} // namespace view

#include "moc_date_range_dialog.cpp"
