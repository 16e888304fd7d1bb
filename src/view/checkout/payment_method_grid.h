#pragma once

#include "model/payment_option_model.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class OrderProvider;
class QPushButton;

namespace view {

// The payment methods as two columns of tiles, the chosen one filled orange; a spinner while the
// list loads. Shared by the payment dialog and the split share dialog. A tap hands the option and
// its position in the full list to `select`.
class PaymentMethodGrid : public QWidget {
    Q_OBJECT
public:
    using Select = std::function<void(int position, const model::PaymentOptionModel& option)>;
    PaymentMethodGrid(const OrderProvider& order, bool isOfflineMode, bool phone, Select select,
                      std::function<void()> onTapSound, QWidget* parent = nullptr);

    // Draws the tiles again when the list, the loading state or the choice changed.
    void refresh();
    QList<QPushButton*> tiles() const { return m_tiles; }

private:
    void tap(const model::PaymentOptionModel& option);

    const OrderProvider& m_order;
    bool m_isOfflineMode;
    bool m_phone;
    Select m_select;
    std::function<void()> m_onTapSound;
    QString m_key;
    QList<QPushButton*> m_tiles;
};

} // namespace view
