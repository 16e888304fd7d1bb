#pragma once

#include "model/cart_item_model.h"
#include "model/line_naming.h"
#include "model/pending_cart/pending_cart_summary.h"
#include "view/drawer_pages/drawer_pages_deps.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace ui {
class AppBar;
}

namespace view {

// The colour of a cart's status chip (shade 600): orange for "queued" and "submitted", green
// for "synced", blue-grey for anything else.
quint32 pendingCartStatusColor(const QString& status);
// A line's quantity and total as the card shows them: 0 for what does not read.
int pendingLineQuantity(const model::CartItem& line);
// The line's name with its size, or, sold by weight, its name and its weight with the unit.
model::LineNaming pendingLineNaming(const model::CartItem& line);
double pendingLineTotal(const model::CartItem& line);

// One saved cart: its title, chips and totals; expanded, its lines (read once, at the first
// expansion) and "Resume" and "Delete".
class PendingCartCard : public QWidget {
    Q_OBJECT
public:
    PendingCartCard(model::PendingCartSummary summary, QWidget* parent = nullptr);

    const model::PendingCartSummary& summary() const { return m_summary; }
    // A new summary for this card; another cart id resets the card.
    void setSummary(model::PendingCartSummary summary);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    bool isLoadingLines() const { return m_loadingLines; }
    // The lines shown; none until they were read.
    const std::optional<QList<model::CartItem>>& lines() const { return m_lines; }

    QToolButton* expandButton() const { return m_expand; }
    QPushButton* resumeButton() const { return m_resume; }
    QPushButton* deleteButton() const { return m_delete; }
    QLabel* titleLabel() const { return m_title; }

signals:
    void resumeRequested(const QString& localCartId);
    void deleteRequested(const model::PendingCartSummary& summary);
    // Asks the page for the lines of that cart.
    void linesWanted(const QString& localCartId);

public:
    // The page hands the lines it read for a cart id.
    void receiveLines(const QString& localCartId, QList<model::CartItem> lines);
    void linesFailed();

private:
    void rebuildHeader();
    void rebuildBody();

    model::PendingCartSummary m_summary;
    bool m_expanded = false;
    bool m_loadingLines = false;
    std::optional<QList<model::CartItem>> m_lines;
    std::optional<QString> m_linesFor;
    QToolButton* m_expand = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_delete = nullptr;
};

// The cashier's saved carts: every cart on the device that is still being worked on, which can
// be brought back into the checkout or deleted.
class PendingCartsPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kInfoText = QStringLiteral(
        "Saved carts capture the latest snapshot (items, totals, order type) for every "
        "in-progress cart. Resume brings the cart back into checkout, while deleting clears the "
        "stored snapshot.");
    static inline const QString kNoCarts = QStringLiteral(
        "No pending carts found.\nCreate a cart while offline to see it listed here.");

    explicit PendingCartsPage(DrawerPagesDeps deps, QWidget* parent = nullptr);
    ~PendingCartsPage() override;

    // "Resume" and "Delete" of a card. A tap while either of them runs is ignored.
    QCoro::Task<void> handleResume(QString localCartId);
    QCoro::Task<void> confirmDelete(model::PendingCartSummary summary);
    bool isActionRunning() const { return m_actionRunning; }

    ui::AppBar* appBar() const { return m_appBar; }
    QList<PendingCartCard*> cards() const;
    PendingCartCard* card(const QString& localCartId) const;
    bool showsSpinner() const;
    bool showsNoCarts() const;
    QLabel* noCartsLabel() const { return m_noCarts; }

private:
    void syncFromProvider();
    QCoro::Task<void> loadLines(QPointer<PendingCartCard> card, QString localCartId);

    DrawerPagesDeps m_deps;
    bool m_actionRunning = false;
    ui::AppBar* m_appBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_noCarts = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QHash<QString, QPointer<PendingCartCard>> m_cards;
};

} // namespace view
