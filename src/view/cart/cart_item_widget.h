#pragma once

#include "model/load_cart_details_model.h"
#include "view/cart/cart_deps.h"

#include <QPointer>
#include <QWidget>

#include <QColor>
#include <QIcon>

class QLabel;
class QLineEdit;
class QPushButton;

namespace view {

// The bin of a delete button, drawn in the colour given.
QIcon binIcon(const QColor& colour);

// The delete and "Update" taps of a cart line, shared by the restaurant and retail lines; both
// name the line by its row id.
void pressLineDelete(const CartDeps& deps, const model::OnlineCartItem& line, int index);
// fromTableBill: the line of an occupied table's bill on the table orders page.
void pressLineUpdate(const CartDeps& deps, const model::OnlineCartItem& line, int index,
                     const QString& typed, bool fromTableBill = false);

// The pencil beside a line's price: opens "Price Override" with the line total. Empty on a
// variable-priced line.
class EditPriceWidget : public QWidget {
    Q_OBJECT
public:
    EditPriceWidget(QWidget* homeContext, double lineTotal, model::OnlineCartItem line,
                    CartDeps deps, QWidget* parent = nullptr);
    QPushButton* button() const { return m_button; }
    // The line and total the price dialog opens with, after the line's quantity changed.
    void setLine(model::OnlineCartItem line, double lineTotal);

private:
    QPointer<QWidget> m_home;
    double m_lineTotal;
    model::OnlineCartItem m_line;
    CartDeps m_deps;
    QPushButton* m_button = nullptr;
};

// One line of the restaurant cart: photo, name and size, the line total (struck full total beside
// a discounted one), the price pencil for cashiers, the quantity or a variable quantity entry, the
// cooking reference, notes and add-ons, and the delete button.
class CartItemWidget : public QWidget {
    Q_OBJECT
public:
    CartItemWidget(model::OnlineCartItem line, QWidget* homeContext, int index, double lineTotal,
                   double fullLineTotal, CartDeps deps, bool phone, QWidget* parent = nullptr);

    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* updateButton() const { return m_update; }
    QLineEdit* quantityEntry() const { return m_quantity; }
    EditPriceWidget* editPrice() const { return m_editPrice; }
    QLabel* priceLabel() const { return m_price; }
    QLabel* struckLabel() const { return m_struck; }

    // Shows a new quantity of the same line, with the totals it comes to, in the labels already
    // there: rebuilding a line costs far more than setting three texts. Only the quantity and
    // the totals may differ from the line shown; anything else needs a new widget.
    void showQuantity(const model::OnlineCartItem& line, double lineTotal, double fullLineTotal);
    // Whether the two lines draw alike but for the quantity and the totals it comes to: fields
    // the line only passes on (a discount code, the category) may differ.
    static bool drawnAlikeButQuantity(const model::OnlineCartItem& a,
                                      const model::OnlineCartItem& b);

    void pressDelete();
    void pressUpdate();

protected:
    // The line of an occupied table's bill: the table cart's busy state and removal, no price
    // edit, add-ons written as the retail line writes them.
    struct TableBill {};
    CartItemWidget(TableBill, model::OnlineCartItem line, QWidget* homeContext, int index,
                   double lineTotal, double fullLineTotal, CartDeps deps, bool phone,
                   QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    void build(double lineTotal, double fullLineTotal, bool phone);
    QWidget* buildPhoto();

    bool m_tableBill = false;
    model::OnlineCartItem m_line;
    QPointer<QWidget> m_home;
    int m_index;
    CartDeps m_deps;
    quint32 m_stripe;
    QPushButton* m_delete = nullptr;
    QPushButton* m_update = nullptr;
    QLineEdit* m_quantity = nullptr;
    EditPriceWidget* m_editPrice = nullptr;
    QLabel* m_price = nullptr;
    QLabel* m_struck = nullptr;
    QLabel* m_count = nullptr; // the quantity shown after "Quantity: ", when one is
};

} // namespace view
