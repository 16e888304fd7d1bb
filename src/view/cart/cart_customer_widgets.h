#pragma once

#include <QWidget>

class OrderProvider;
class QCheckBox;

namespace view {

// The read-only phone-order customer above the cart's lines.
class CartCustomerStaticInfoWidget : public QWidget {
    Q_OBJECT
public:
    explicit CartCustomerStaticInfoWidget(OrderProvider& order, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Ready To Pay": marks an opened phone order as ready for payment.
class ReadyToPaySwitch : public QWidget {
    Q_OBJECT
public:
    ReadyToPaySwitch(OrderProvider& order, bool compact, QWidget* parent = nullptr);
    QCheckBox* toggle() const { return m_toggle; }

private:
    OrderProvider& m_order;
    QCheckBox* m_toggle = nullptr;
};

// The notice that orders queue on this device while offline mode is on or the link is down.
class QueuedModeBanner : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Queued order mode active");
    static inline const QString kText = QStringLiteral(
        "Orders are stored locally and will sync once you're back online. Tables, vouchers, "
        "loyalty points, and non-cash payments stay disabled until connectivity returns.");
    explicit QueuedModeBanner(QWidget* parent = nullptr);
};

} // namespace view
