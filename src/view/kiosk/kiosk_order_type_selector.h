#pragma once

#include "utils/enums.h"
#include "view/kiosk/kiosk_deps.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace view {

class KioskAppRoot;

// The kiosk's dine-in / takeaway pills. A switch first checks the cart's prices in the other
// order category; when any differs the customer is asked before the cart is cleared. One switch
// at a time: taps while one runs (its check, its question or its menu reload) are ignored.
class KioskOrderTypeSelector : public QWidget {
    Q_OBJECT
public:
    explicit KioskOrderTypeSelector(KioskAppRoot* shell, QWidget* parent = nullptr);

    QPushButton* pill(OrderCategory category) const;
    bool isBusy() const { return m_busy; }

    static QString changeQuestion(OrderCategory from, OrderCategory to);

    // The tap on the pill of `target`; the returned task ends when the switch has.
    QCoro::Task<void> handleTap(OrderCategory target);

private:
    void refresh();
    friend QCoro::Task<void> runKioskTypeSwitch(QPointer<KioskOrderTypeSelector> self,
                                               KioskDeps deps, QPointer<KioskAppRoot> shell,
                                               OrderCategory target);

    QPointer<KioskAppRoot> m_shell;
    KioskDeps m_deps;
    QPushButton* m_dineIn = nullptr;
    QPushButton* m_takeaway = nullptr;
    OrderCategory m_shown = OrderCategory::phone;
    bool m_painted = false;
    bool m_busy = false;
};

// True when every line of the cart costs the same in `target` by the stored catalogue.
bool kioskCartPricesMatch(const OrderProvider& order, OrderCategory target);

} // namespace view
