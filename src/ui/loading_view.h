#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace ui {

// Our looping loading animation, drawn with QPainter: a white disc with an orange arc that
// sweeps round a faint track, and three dots pulsing in turn. 100 by 100 logical pixels.
class LoadingAnimation : public QWidget {
    Q_OBJECT
public:
    explicit LoadingAnimation(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool isAnimating() const { return m_frameTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_frameTimer;
    QElapsedTimer m_clock;
};

// A small circular progress indicator: a rotating arc of the given colour, stroke 2.5.
class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    SmallSpinner(const QColor& color, int size, QWidget* parent = nullptr);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QTimer m_frameTimer;
    QElapsedTimer m_clock;
};

// The loading view: a transparent box holding the loading animation in its centre. Without a
// height or width it takes the window's (context's window) height or width.
QWidget* loading(QWidget* context, std::optional<double> height = std::nullopt,
                 std::optional<double> width = std::nullopt);

struct OthersHelper {
    // The inline spinner of busy buttons and rows: a square box of side size.
    static QWidget* showLoading(const QColor& color, int size = 16);
};

} // namespace ui
