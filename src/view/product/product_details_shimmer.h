#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace view {

// The grey placeholders shown while an item's details load. They read no data: three size
// blocks and three add-on groups of four options, whatever item is loading.

// Three size blocks in a row, each a seventh of the screen width.
class ProductSizesShimmer : public QWidget {
    Q_OBJECT
public:
    explicit ProductSizesShimmer(int screenWidth, QWidget* parent = nullptr);
};

// The header block of an add-on group.
class ProductDetailsTitleBarShimmer : public QWidget {
    Q_OBJECT
public:
    // width 0: fill the width the parent leaves.
    explicit ProductDetailsTitleBarShimmer(int width = 0, QWidget* parent = nullptr);
};

// The dialog's placeholder; its cross calls onClose after the button sound.
class ProductDetailsShimmer : public QWidget {
    Q_OBJECT
public:
    ProductDetailsShimmer(int screenWidth, std::function<void()> onClose,
                          QWidget* parent = nullptr);
    QToolButton* closeButton() const { return m_close; }

protected:
    ProductDetailsShimmer(int screenWidth, bool withClose, std::function<void()> onClose,
                          QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_close = nullptr;
};

// The phone page's placeholder: no cross; the bottom row is the add button's block only.
class ProductDetailsShimmerMobile : public ProductDetailsShimmer {
    Q_OBJECT
public:
    explicit ProductDetailsShimmerMobile(int screenWidth, QWidget* parent = nullptr);
};

} // namespace view
