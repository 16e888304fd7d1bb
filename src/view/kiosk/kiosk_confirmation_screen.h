#pragma once

#include "providers/kiosk/kiosk_idle_timer_controller.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;

namespace view {

class KioskAppRoot;

// Thanks the customer with the order number and the amount paid, and returns to the first page
// on request or after 30 s.
class KioskConfirmationScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kAutoReturn{30};

    KioskConfirmationScreen(KioskAppRoot* shell, QString orderNumber, QString total,
                            QWidget* parent = nullptr);

    QString orderNumberText() const;
    QString totalText() const;
    QWidget* newOrderButton() const { return m_newOrder; }

    // The first page alone on the navigator; the return timer is cancelled.
    void newOrder();

private:
    QPointer<KioskAppRoot> m_shell;
    std::unique_ptr<KioskOneShotTimer> m_autoReturn;
    QLabel* m_number = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_newOrder = nullptr;
    bool m_done = false;
};

} // namespace view
