#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

class CatItemProvider;
class OrderProvider;
namespace feedback {
class UserFeedback;
}

namespace view {

// One size chip of the product details: an entry of the item's price list. It keeps no state:
// the choice lives in OrderProvider, and the chip is chosen when the chosen entry is its own.
class ItemDealWidget : public QLabel {
    Q_OBJECT
public:
    ItemDealWidget(int dealIndex, OrderProvider& orderProvider, CatItemProvider& catItemProvider,
                   feedback::UserFeedback& feedback, bool isMobile, int windowWidth,
                   QWidget* parent = nullptr);
    int dealIndex() const { return m_dealIndex; }
    bool isChosen() const;
    // The tap: the button sound, then the choice. choose(false) is the default choice.
    void choose(bool withSound = true);
    // The label as OrderProvider stores it (the sign as the catalogue holds it).
    QString dealLabel() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    int m_dealIndex;
    QPointer<OrderProvider> m_order;
    QPointer<CatItemProvider> m_catalogue;
    feedback::UserFeedback& m_feedback;
};

// The size chips of an item, in a wrapping row: centred when there are several, start-aligned
// otherwise.
class WrappedItemDealsWidget : public QWidget {
    Q_OBJECT
public:
    WrappedItemDealsWidget(CatItemProvider& catItemProvider, OrderProvider& orderProvider,
                           feedback::UserFeedback& feedback, bool isMobile, int windowWidth,
                           QWidget* parent = nullptr);
    const QList<ItemDealWidget*>& chips() const { return m_chips; }
    // The first chip's default choice, unless a size of this item is already chosen.
    void chooseDefault();

private:
    QList<ItemDealWidget*> m_chips;
    QPointer<OrderProvider> m_order;
    QPointer<CatItemProvider> m_catalogue;
};

} // namespace view
