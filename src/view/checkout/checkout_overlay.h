#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class QVBoxLayout;

namespace view {

// The frame of the checkout dialogs: a card over a barrier that covers the whole window (black at
// 60 % unless told otherwise). It closes only through close() or, when allowed, a tap on the
// barrier, deletes itself once closed, and says closed() exactly once, also when its window goes
// first.
class CheckoutOverlay : public QWidget {
    Q_OBJECT
public:
    struct Frame {
        double widthShare = 1.0 / 3; // of the window's width
        bool closeOnBarrier = true;
        int barrierAlpha = 153; // 60 % black
        int radius = 8;
        double maxHeightShare = 0.95;
    };

    CheckoutOverlay(QWidget* window, Frame frame);
    ~CheckoutOverlay() override;

    QWidget* card() const { return m_card; }
    QVBoxLayout* content() const { return m_content; }
    bool isClosing() const { return m_closed; }

    // Shows the overlay over its window and completes once it has closed.
    QCoro::Task<void> exec();
    // Closes this overlay (never another one); nothing when it is already closing.
    void dismiss();

signals:
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Whether Escape may close it now.
    virtual bool mayCloseByKey() const { return m_frame.closeOnBarrier; }
    void place();

private:
    Frame m_frame;
    QWidget* m_card = nullptr;
    QVBoxLayout* m_content = nullptr;
    bool m_closed = false;
};

} // namespace view
