#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>

class QLabel;
class QTimer;

namespace ui {

// The toolkit's snack bar: a dark (or coloured) strip along the bottom of the window, 4 s by
// default. One per window: a new one replaces the one shown. It follows the window's size.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTime{4000};
    // The toolkit's dark grey of a snack bar without a colour of its own.
    static constexpr quint32 kDefaultBackground = 0xFF323232;

    // Shows the text over the window of `context`; null when there is no window.
    static SnackBar* show(QWidget* context, const QString& text,
                          quint32 background = kDefaultBackground,
                          std::chrono::milliseconds time = kDefaultTime);
    // The bar shown over that window, if any.
    static SnackBar* current(QWidget* context);

    QString text() const;
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, const QColor& background);
    void place();

    QColor m_background;
    QLabel* m_text = nullptr;
};

} // namespace ui
