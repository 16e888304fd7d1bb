#pragma once

#include "ui/icons.h"

#include <QLayout>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;

// Small pieces shared by the product screens.
namespace view {

// A grey placeholder block that fades between two light greys. Width or height 0: the layout
// decides.
class ShimmerBlock : public QWidget {
    Q_OBJECT
public:
    ShimmerBlock(int width, int height, int radius = 10, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
};

// A row of items that wraps onto new lines, each line centred or start-aligned.
class FlowLayout : public QLayout {
public:
    FlowLayout(int hSpacing, int vSpacing, bool centred, QWidget* parent = nullptr);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> m_items;
    int m_h;
    int m_v;
    bool m_centred;
};

// A box that runs onTap when pressed and released inside it.
class TapArea : public QWidget {
    Q_OBJECT
public:
    explicit TapArea(std::function<void()> onTap, QWidget* parent = nullptr);
    void tap();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
};

// The orange close cross of the details and their placeholder.
QToolButton* closeCross(std::function<void()> onTap);
// A scroll area without a frame or background of its own, scrolling vertically only.
QScrollArea* transparentScroll(QWidget* body);
// A round "−" or "+" button of the steppers.
QToolButton* stepButton(ui::Icon sign, int side, std::function<void()> onTap);

} // namespace view
