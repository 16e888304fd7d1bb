#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace view {

// A read-only amount tile: the label small and black, the amount large below it.
class AmountBox : public QWidget {
    Q_OBJECT
public:
    AmountBox(const QString& label, const QString& amount, quint32 borderColor, quint32 textColor,
              bool phone, QWidget* parent = nullptr);
    void setAmount(const QString& amount);
    QString amount() const;

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_amount = nullptr;
};

// The "Received" tile: the same frame in its colour around the amount field.
class EditableAmountBox : public QWidget {
    Q_OBJECT
public:
    EditableAmountBox(const QString& label, double payableAmount, quint32 color,
                      std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    double payableAmount() const { return m_payable; }

private:
    QLineEdit* m_field = nullptr;
    double m_payable;
};

} // namespace view
