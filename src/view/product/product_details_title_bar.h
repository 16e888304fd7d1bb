#pragma once

#include <QString>
#include <QWidget>

namespace view {

// The header of a choice section of the product details (cooking reference, an add-on group):
// its title, whether a choice is required ("Mandatory" in red, else "Optional" in grey) and its
// rule as a grey subtitle, in a light grey box.
class ProductDetailsTitleBar : public QWidget {
    Q_OBJECT
public:
    ProductDetailsTitleBar(const QString& title, const QString& subtitle, bool isMandatory,
                           QWidget* parent = nullptr);

protected:
    ProductDetailsTitleBar(QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
};

// The phone page's header: the mark, the title and the subtitle stacked, start-aligned.
class ProductDetailsTitleBarMobile : public ProductDetailsTitleBar {
    Q_OBJECT
public:
    ProductDetailsTitleBarMobile(const QString& title, const QString& subtitle, bool isMandatory,
                                 QWidget* parent = nullptr);
};

} // namespace view
