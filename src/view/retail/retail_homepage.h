#pragma once

#include "providers/retail/retail_home_rules.h"
#include "view/retail/retail_deps.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace view {

class RetailHomeProducts;

// The cashier's home in retail mode: the top bar ("Retail Mode"), the selling area and the
// black bottom bar with the cart totals on the left and the voucher, points and checkout
// actions on the right. When built it starts the start-up loads, none of them awaited.
class RetailHomepage : public QWidget {
    Q_OBJECT
public:
    RetailHomepage(RetailDeps deps, bool fromLogin, bool loadInitialData,
                   QWidget* parent = nullptr);

    bool fromLogin() const { return m_fromLogin; }
    bool loadInitialData() const { return m_loadInitialData; }
    const QList<retail::StartupLoad>& startedLoads() const { return m_started; }
    RetailHomeProducts* products() const { return m_products; }
    QToolButton* menuButton() const { return m_menu; }

    // The bottom bar as last drawn.
    const QList<cartpanel::TotalsRow>& totalsRows() const { return m_rows; }
    const retail::ActionView& actions() const { return m_actions; }
    QPushButton* proceedButton() const { return m_proceed; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* clearCartButton() const { return m_clear; }
    QPushButton* splitButton() const { return m_split; }
    // "Open" of the split banner, shown while shares of the bill are stored.
    QPushButton* splitOpenButton() const { return m_splitOpen; }
    QPushButton* redeemButton() const { return m_redeem; }
    QPushButton* voucherButton() const { return m_voucher; }
    QPushButton* removePointsButton() const { return m_removePoints; }
    QPushButton* removeVoucherButton() const { return m_removeVoucher; }
    QLineEdit* pointsInput() const { return m_pointsInput; }
    QLineEdit* voucherInput() const { return m_voucherInput; }
    QLabel* pointsLabel() const { return m_pointsLabel; }
    // Draws the bottom bar from the state now.
    void rebuildBottomBar();

    // Completes once the tap has been handled (the stored user is read first).
    QCoro::Task<void> pressProceed();
    void pressRedeem();
    void pressVoucher();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isQueued() const;
    void scheduleBottomBar();
    void buildTotals(QVBoxLayout* column, QWidget* content);
    void buildActions(QVBoxLayout* column, QWidget* content);
    QWidget* splitBanner(QWidget* content);

    RetailDeps m_deps;
    bool m_fromLogin;
    bool m_loadInitialData;
    QList<retail::StartupLoad> m_started;
    QWidget* m_topBar = nullptr;
    QToolButton* m_menu = nullptr;
    RetailHomeProducts* m_products = nullptr;
    QWidget* m_bottomBar = nullptr;
    QWidget* m_totalsHost = nullptr;
    QWidget* m_actionsHost = nullptr;
    QPointer<QWidget> m_totalsContent;
    QPointer<QWidget> m_actionsContent;
    bool m_pending = false;
    QList<cartpanel::TotalsRow> m_rows;
    retail::ActionView m_actions;
    QPushButton* m_proceed = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_split = nullptr;
    QPushButton* m_splitOpen = nullptr;
    QPushButton* m_redeem = nullptr;
    QPushButton* m_voucher = nullptr;
    QPushButton* m_removePoints = nullptr;
    QPushButton* m_removeVoucher = nullptr;
    QLineEdit* m_pointsInput = nullptr;
    QLineEdit* m_voucherInput = nullptr;
    QLabel* m_pointsLabel = nullptr;
};

} // namespace view
