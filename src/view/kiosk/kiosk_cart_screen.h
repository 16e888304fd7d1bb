#pragma once

#include "model/order_total_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace view {

class KioskAppRoot;
class KioskCartItemCard;
class KioskPageBar;

// One row of a kiosk totals panel.
struct KioskTotalRow {
    enum Kind { Row, Rule };
    Kind kind = Row;
    QString label;
    double amount = 0.0;
    bool isDeduction = false;
    bool emphasised = false;
    friend bool operator==(const KioskTotalRow&, const KioskTotalRow&) = default;
};

// The totals of a kiosk order, top to bottom: food total, voucher and discount (when above 0),
// subtotal, packaging (when above 0, so the rows add up to the total), tax and total.
QList<KioskTotalRow> kioskTotalRows(double foodTotal, const QString& merchantDiscountLabel,
                                    const model::OnlineCartTotal& totals);
// "$2.00", or "($2.00)" for a deduction; the currency decoded.
QString kioskTotalValue(const QString& currency, double amount, bool isDeduction);
// The row as a widget: the label left, the value right; emphasised rows larger, bold and in the
// brand colour.
QWidget* kioskTotalRowWidget(const KioskTotalRow& row, const QString& currency, quint32 brand);

// The kiosk's cart: its lines and totals, or "Your cart is empty"; on to the checkout.
class KioskCartScreen : public QWidget {
    Q_OBJECT
public:
    explicit KioskCartScreen(KioskAppRoot* shell, QWidget* parent = nullptr);

    KioskPageBar* bar() const { return m_bar; }
    QList<KioskCartItemCard*> cards() const { return m_cards; }
    bool isEmptyShown() const { return m_emptyShown; }
    QPushButton* checkoutButton() const { return m_checkout; }
    QPushButton* backToMenuButton() const { return m_backToMenu; }
    // Each row of the totals panel: label and value as shown.
    QList<QPair<QString, QString>> totalsShown() const;

private:
    void scheduleRebuild();
    void rebuild();
    void back();

    QPointer<KioskAppRoot> m_shell;
    KioskPageBar* m_bar = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
    QList<KioskCartItemCard*> m_cards;
    QList<QPair<QLabel*, QLabel*>> m_totals;
    QPushButton* m_checkout = nullptr;
    QPushButton* m_backToMenu = nullptr;
    bool m_emptyShown = false;
    bool m_rebuildPending = false;
};

} // namespace view
