#pragma once

#include "model/load_cart_details_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace view {

class KioskAppRoot;

// What a delete says while loyalty points are applied to the cart.
inline const QString kKioskRemovePointsFirst = QStringLiteral("Remove the applied points first.");

// One line of the kiosk's cart: picture, name, size, reference, note and add-ons, a stepper (or
// the quantity of a variable-priced line), the line total and a delete.
class KioskCartItemCard : public QWidget {
    Q_OBJECT
public:
    KioskCartItemCard(KioskAppRoot* shell, const model::OnlineCartItem& line, int index,
                      double lineTotal, QWidget* parent = nullptr);

    int index() const { return m_index; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* quantityLabel() const { return m_quantity; }
    QLabel* totalLabel() const { return m_total; }
    // Null for a variable-priced line.
    QToolButton* minusButton() const { return m_minus; }
    QToolButton* plusButton() const { return m_plus; }
    QToolButton* deleteButton() const { return m_delete; }
    // The small lines under the name: reference, note, add-ons.
    QStringList detailLines() const;

    void changeQuantity(bool increment);
    void remove();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString rowId() const;
    QString tableId() const;

    QPointer<KioskAppRoot> m_shell;
    model::OnlineCartItem m_line;
    int m_index;
    QLabel* m_name = nullptr;
    QLabel* m_quantity = nullptr;
    QLabel* m_total = nullptr;
    QToolButton* m_minus = nullptr;
    QToolButton* m_plus = nullptr;
    QToolButton* m_delete = nullptr;
    QList<QLabel*> m_details;
};

} // namespace view
