#pragma once

#include "model/payment_option_model.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class OrderProvider;
class QPushButton;

namespace view {

class CheckoutOverlay;
struct CheckoutContext;

// The payment methods as two columns of tiles, the chosen one filled orange; a spinner while the
// list loads. Shared by the payment dialog and the split share dialog. A tap hands the option and
// its position in the full list to `select`.
class PaymentMethodGrid : public QWidget {
    Q_OBJECT
public:
    using Select = std::function<void(int position, const model::PaymentOptionModel& option)>;
    PaymentMethodGrid(const OrderProvider& order, bool isOfflineMode, bool phone, Select select,
                      std::function<void()> onTapSound, QWidget* parent = nullptr);

    // A payment dialog's heading (`title`, its object named `titleName`) and under it the grid,
    // both added to the dialog's content; a tap sounds and chooses through the checkout's
    // services.
    static PaymentMethodGrid* addWithHeading(CheckoutOverlay& dialog,
                                             std::shared_ptr<const CheckoutContext> context,
                                             const QString& title, const QString& titleName,
                                             bool isOfflineMode, bool phone);

    // A payment dialog's "Close" (a sound, then the dialog goes) and "Confirm" side by side,
    // added to the dialog's content.
    struct Buttons {
        QPushButton* close = nullptr;
        QPushButton* confirm = nullptr;
    };
    static Buttons addCloseAndConfirm(CheckoutOverlay& dialog,
                                      std::shared_ptr<const CheckoutContext> context,
                                      std::function<void()> confirm);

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
