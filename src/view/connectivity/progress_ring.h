#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace view {

// A circular progress indicator: an arc filled to the value, or an arc that turns for ever
// while there is no value.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int size, double stroke, const QColor& color, const QColor& track,
                 QWidget* parent = nullptr);

    // None turns the endless animation on; a value is clamped to 0..1.
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    double m_stroke;
    QColor m_color;
    QColor m_track;
    std::optional<double> m_value;
    QTimer m_frames;
    QElapsedTimer m_clock;
};

} // namespace view
