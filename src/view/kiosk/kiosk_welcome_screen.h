#pragma once

#include "view/kiosk/kiosk_deps.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class KioskBrandColorProvider;
class QLabel;
class QVariantAnimation;

namespace view {

class KioskStaffExitButton;

// The title of the welcome screen: the merchant's name, or "Welcome" while it has none.
QString kioskWelcomeTitle(const QString& merchantName);

// The kiosk's first page: the merchant's name over the brand colour and a pulsing "Tap to
// Start". A tap anywhere but on the staff exit starts an order.
class KioskWelcomeScreen : public QWidget {
    Q_OBJECT
public:
    KioskWelcomeScreen(KioskDeps deps, std::function<void()> onExit,
                       KioskBrandColorProvider* brand, std::function<void()> startOrder,
                       QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    KioskStaffExitButton* staffExit() const { return m_exit; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The merchant's name, fetched again for every new welcome page (the stored copy when the
    // device works without the back end); the title follows once it has come.
    static QCoro::Task<void> loadMerchantInfo(QPointer<KioskWelcomeScreen> screen);
    void refreshTitle();
    void refreshColours();

    KioskDeps m_deps;
    KioskBrandColorProvider* m_brand;
    std::function<void()> m_startOrder;
    QLabel* m_title = nullptr;
    QLabel* m_pill = nullptr;
    QLabel* m_pillText = nullptr;
    QLabel* m_pillArrow = nullptr;
    QLabel* m_icon = nullptr;
    KioskStaffExitButton* m_exit = nullptr;
    QVariantAnimation* m_pulse = nullptr;
    QSize m_pillSize;
};

} // namespace view
