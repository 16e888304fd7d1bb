#pragma once

#include "providers/split_bill/split_bill_engine.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace view {

// The amount field of one person in the "amount" mode: the name, the field and the person's Pay
// button, in one row from 400 px wide, else stacked. It lives as long as its person, across the
// screen's redraws, so a field being typed in keeps its text and focus.
class SplitPersonAmountInput : public QWidget {
    Q_OBJECT
public:
    SplitPersonAmountInput(const split::SplitBillPerson& person, split::Cents maxAmount,
                           std::function<void(split::Cents)> onChanged, QWidget* parent = nullptr);

    // A redraw: the person and the largest amount as they stand now, and the Pay button to show.
    void update(const split::SplitBillPerson& person, split::Cents maxAmount, QPushButton* pay);
    QLineEdit* field() const { return m_field; }
    QPushButton* payButton() const { return m_pay; }
    qint64 personId() const { return m_personId; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTextFrom(const split::SplitBillPerson& person);
    void setText(const QString& text);
    void onEdited(const QString& text);
    void arrange();

    qint64 m_personId;
    bool m_paid;
    split::Cents m_max;
    std::function<void(split::Cents)> m_onChanged;
    QLabel* m_name = nullptr;
    QLineEdit* m_field = nullptr;
    QPointer<QPushButton> m_pay;
    QBoxLayout* m_layout = nullptr;
    bool m_wide = true;
};

} // namespace view
