#pragma once

#include "model/item_model.h"
#include "providers/order/product_tile_rules.h"

#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class AppSettingsProvider;
class CatItemProvider;
class OrderProvider;
class QLabel;

namespace view {

// What a fast order needs to be placed: the category (the item's own, else the one selected),
// the cooking reference, the item and its first size.
struct DirectOrderRequest {
    QString catId;
    QWidget* homeContext = nullptr;
    QString cookingRef;
    QString itemId;
    model::ItemModel item;
    QString size;
};
// Places the one-line order; completes when the order has been placed or refused (it reports
// every outcome itself).
using DirectOrderPlacement = std::function<QCoro::Task<void>(DirectOrderRequest)>;

// The state objects a tile reads.
struct ProductTileDeps {
    OrderProvider* order = nullptr;
    CatItemProvider* catalogue = nullptr;
    AppSettingsProvider* appSettings = nullptr;
    DirectOrderPlacement placement;
};

// The fast-order button of a tile: shown only while a fast order of this item is allowed (see
// cart::isDirectOrderShown); a tap chooses the item's first size and places the order. A second
// tap while the first order runs is ignored.
class DirectOrderButton : public QToolButton {
    Q_OBJECT
public:
    DirectOrderButton(QWidget* homeContext, const model::ItemModel& item,
                      const ProductTileDeps& deps, QWidget* parent = nullptr);
    bool isPlacing() const { return m_placing; }
    bool shouldShow() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> placeOrder();
    void refresh();

    QPointer<QWidget> m_homeContext;
    model::ItemModel m_item;
    ProductTileDeps m_deps;
    bool m_placing = false;
};

// A tile of the product grid: the photo, the name and up to four price lines, with the fast-order
// button over the photo's top-right corner. A tap elsewhere on it runs onTap.
class ProductCard : public QWidget {
    Q_OBJECT
public:
    ProductCard(const QString& photo, const QString& name, const QList<model::Price>& prices,
                const model::ItemModel& item, std::function<void()> onTap, QWidget* homeContext,
                const ProductTileDeps& deps, QWidget* parent = nullptr);
    DirectOrderButton* directOrderButton() const { return m_button; }
    const QList<QLabel*>& priceLabels() const { return m_priceLabels; }

protected:
    ProductCard(bool phone, const QString& photo, const QString& name,
                const QList<model::Price>& prices, const model::ItemModel& item,
                std::function<void()> onTap, QWidget* homeContext, const ProductTileDeps& deps,
                QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> m_onTap;
    bool m_phone;
    QWidget* m_photo = nullptr;
    DirectOrderButton* m_button = nullptr;
    QList<QLabel*> m_priceLabels;
};

// The phone tile: a taller square-cornered photo, a smaller name, the text left-aligned and the
// price lines trimmed.
class ProductCardMobile : public ProductCard {
    Q_OBJECT
public:
    ProductCardMobile(const QString& photo, const QString& name, const QList<model::Price>& prices,
                      std::function<void()> onTap, const model::ItemModel& item,
                      QWidget* homeContext, const ProductTileDeps& deps, QWidget* parent = nullptr);
};

} // namespace view
