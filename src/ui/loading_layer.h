#pragma once

#include "ui/timer_service.h"

#include <QPointer>
#include <QWidget>

namespace ui {

class LoadingAnimation;

// A layer over its whole window: black at 54 % with the loading animation in the centre. It takes
// every click, tap and key, so nothing below it can be used while it shows. The blocking overlay
// also reacts to a long press; the loading popup does not.
class LoadingLayer : public QWidget {
    Q_OBJECT
public:
    LoadingLayer(QWidget* window, TimerService* timers, bool longPressDismisses);
    ~LoadingLayer() override;

    bool longPressDismisses() const { return m_longPressDismisses; }
    LoadingAnimation* animation() const { return m_animation; }

signals:
    void longPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void cancelLongPress();

    TimerService* m_timers;
    bool m_longPressDismisses;
    TimerService::Id m_pressTimer = 0;
    QPoint m_pressPos;
    LoadingAnimation* m_animation = nullptr;
    QPointer<QWidget> m_previousFocus;
};

} // namespace ui
