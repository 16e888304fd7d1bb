#pragma once

#include "model/item_model.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <tuple>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace view {

class KioskAppRoot;
class KioskStaffExitButton;

// One item of the menu's grid: its picture, its name and its price; the whole card opens the
// item.
class KioskMenuItemCard : public QWidget {
    Q_OBJECT
public:
    KioskMenuItemCard(const model::ItemModel& item, quint32 brand, std::function<void()> onTap,
                      QWidget* parent = nullptr);

    const model::ItemModel& item() const { return m_item; }
    QLabel* nameLabel() const { return m_name; }
    // The price in the brand colour, or struck through above the discount; none without prices.
    QLabel* priceLabel() const { return m_price; }
    QLabel* discountLabel() const { return m_discount; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    model::ItemModel m_item;
    std::function<void()> m_onTap;
    QLabel* m_name = nullptr;
    QLabel* m_price = nullptr;
    QLabel* m_discount = nullptr;
};

// The kiosk's menu: the categories of the order category held down the left, the chosen
// category's items in two columns, and a bar to the cart once it has a line.
class KioskMenuScreen : public QWidget {
    Q_OBJECT
public:
    explicit KioskMenuScreen(KioskAppRoot* shell, QWidget* parent = nullptr);

    KioskStaffExitButton* staffExit() const { return m_exit; }
    QList<QPushButton*> railEntries() const { return m_railEntries; }
    bool railShowsProgress() const { return m_railSpinner != nullptr; }
    QList<KioskMenuItemCard*> itemCards() const { return m_cards; }
    // "No items in this category", shown instead of cards.
    QLabel* emptyNotice() const { return m_emptyNotice; }
    bool gridShowsProgress() const { return m_gridSpinner != nullptr; }
    QPushButton* cartBar() const { return m_cartBar; }
    QLabel* cartBarCount() const { return m_cartCount; }
    QLabel* cartBarTotal() const { return m_cartTotal; }

    // Opens the product page for one item of the category shown.
    void openItem(const model::ItemModel& item, const QString& categoryId);

private:
    friend QCoro::Task<void> loadKioskMenuCategories(QPointer<KioskMenuScreen> screen);
    void refreshRail();
    void refreshGrid();
    void refreshCartBar();
    void refreshColours();
    void rebuildGrid(bool waiting);
    quint32 brand() const;

    QPointer<KioskAppRoot> m_shell;
    KioskStaffExitButton* m_exit = nullptr;
    QLabel* m_menuIcon = nullptr;
    QVBoxLayout* m_rail = nullptr;
    QList<QPushButton*> m_railEntries;
    QWidget* m_railSpinner = nullptr;
    // length, selected index, loading: the rail is rebuilt only when one of them changes.
    std::optional<std::tuple<int, int, bool>> m_railKey;
    QScrollArea* m_gridArea = nullptr;
    QList<model::ItemModel> m_shownItems;
    std::optional<QList<model::ItemModel>> m_gridDrawn;
    QList<KioskMenuItemCard*> m_cards;
    QLabel* m_emptyNotice = nullptr;
    QWidget* m_gridSpinner = nullptr;
    QPushButton* m_cartBar = nullptr;
    QWidget* m_cartPill = nullptr;
    QLabel* m_cartIcon = nullptr;
    QLabel* m_cartCount = nullptr;
    QLabel* m_cartTotal = nullptr;
};

QCoro::Task<void> loadKioskMenuCategories(QPointer<KioskMenuScreen> screen);

} // namespace view
