#pragma once

#include "model/load_cart_details_model.h"
#include "view/cart/cart_deps.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace view {

// One line of the retail cart in one row: photo, the name exactly as stored, the price, minus
// and plus (or the typed quantity of a variable-priced line with "Update"), and delete. It reads
// no application settings, so it draws at once.
class RetailCartItem : public QWidget {
    Q_OBJECT
public:
    RetailCartItem(model::OnlineCartItem line, QWidget* homeContext, int index, double lineTotal,
                   double fullLineTotal, CartDeps deps, QWidget* parent = nullptr);

    QPushButton* plusButton() const { return m_plus; }
    QPushButton* minusButton() const { return m_minus; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* updateButton() const { return m_update; }
    QLineEdit* quantityEntry() const { return m_quantity; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* priceLabel() const { return m_price; }
    QLabel* struckLabel() const { return m_struck; }
    QList<QLabel*> addonTexts() const { return m_addons; }

    void pressPlusMinus(bool plus);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    model::OnlineCartItem m_line;
    QPointer<QWidget> m_home;
    int m_index;
    CartDeps m_deps;
    QPushButton* m_plus = nullptr;
    QPushButton* m_minus = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_update = nullptr;
    QLineEdit* m_quantity = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_price = nullptr;
    QLabel* m_struck = nullptr;
    QList<QLabel*> m_addons;
};

// The retail home's line list: the queued banner or the table name, then the lines bottom-up,
// redrawn on every change. It has no totals and no buttons: the home's bottom bar has them.
class RetailCart : public QWidget {
    Q_OBJECT
public:
    RetailCart(CartDeps deps, QWidget* homeContext, QWidget* parent = nullptr);
    void rebuild();
    QList<RetailCartItem*> lineWidgets() const;
    bool showsQueuedBanner() const { return m_banner; }
    bool showsSpinnerOnly() const { return m_spinnerOnly; }

private:
    void scheduleRebuild();

    CartDeps m_deps;
    QPointer<QWidget> m_home;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_content;
    bool m_pending = false;
    bool m_banner = false;
    bool m_spinnerOnly = false;
};

} // namespace view
