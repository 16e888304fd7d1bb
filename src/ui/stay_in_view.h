#pragma once

#include <QVariant>
#include <QWidget>

namespace ui {

// A widget a person must always see whole where its screen puts it (the amount due, the button
// that takes the payment): the screen marks it where it builds it, and the layout check of the
// demo's pictures fails it when any part of it lies outside what its scroll area or window shows.
inline constexpr char kMustStayInView[] = "mustStayInView";

inline void markMustStayInView(QWidget* widget) {
    widget->setProperty(kMustStayInView, true);
}

inline bool mustStayInView(const QWidget* widget) {
    return widget->property(kMustStayInView).toBool();
}

// One row of a list a screen builds of widgets inside a scroll area (a cart's line): the layout
// check fails a list whose rows are in sight but none of them whole, as an item view's rows or a
// text view's lines are. Item and text views need no mark.
inline constexpr char kListRow[] = "listRow";

inline void markListRow(QWidget* widget) {
    widget->setProperty(kListRow, true);
}

inline bool isListRow(const QWidget* widget) {
    return widget->property(kListRow).toBool();
}

// A row of money that adds up to a total (a cart's food total, a deduction, a fee, its tax, its
// subtotal and the total itself): the screen marks each row where it builds it with what the row
// does to the sum. The layout check holds every marked row whole in view beside its total, as
// the amount due is held, and adds them up: the food total less the deductions is the subtotal
// (with the tax, when prices include it), and the subtotal with the fees and tax is the total.
// The rows of one total are those inside the same block (ui::markMoneyBlock), else the window.
enum class MoneyRole { None, Base, Deduction, Subtotal, Charge, Tax, Total };
inline constexpr char kMoneyRole[] = "moneyRole";
inline constexpr char kMoneyBlock[] = "moneyBlock";

inline void markMoney(QWidget* widget, MoneyRole role) {
    widget->setProperty(kMoneyRole, static_cast<int>(role));
}

inline MoneyRole moneyRole(const QWidget* widget) {
    return static_cast<MoneyRole>(widget->property(kMoneyRole).toInt());
}

inline void markMoneyBlock(QWidget* widget) {
    widget->setProperty(kMoneyBlock, true);
}

inline bool isMoneyBlock(const QWidget* widget) {
    return widget->property(kMoneyBlock).toBool();
}

} // namespace ui
