#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>

namespace ui {

// Calls `then` once, on the turn of the event loop after `widget`'s window first reached the
// screen with the widget shown in it, so that work which the first frame does not need stays off
// the way to it. A widget shown in a window already on screen calls it on the next turn. Nothing
// is called once the widget is gone.
void afterFirstFrame(QWidget* widget, std::function<void()> then);

namespace detail {

class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* widget, std::function<void()> then)
        : QObject(widget)
        , m_widget(widget)
        , m_then(std::move(then)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Show) {
            m_widget->removeEventFilter(this);
            // A shown top-level widget has its window: its first frame is painted as the window
            // system first exposes it.
            QWindow* window = m_widget->window()->windowHandle();
            if (window && !window->isExposed()) {
                m_window = window;
                window->installEventFilter(this);
            } else {
                finish();
            }
        } else if (watched == m_window && event->type() == QEvent::Expose &&
                   m_window->isExposed()) {
            m_window->removeEventFilter(this);
            finish();
        }
        return false;
    }

private:
    void finish() {
        // Queued, so that it comes after the frame that the event being delivered paints.
        QTimer::singleShot(0, m_widget, std::move(m_then));
        deleteLater();
    }

    QWidget* m_widget;
    QPointer<QWindow> m_window;
    std::function<void()> m_then;
};

} // namespace detail

inline void afterFirstFrame(QWidget* widget, std::function<void()> then) {
    new detail::FirstFrameWatch(widget, std::move(then));
}

} // namespace ui
