#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace view {

// The few line icons of the connectivity and data-sync screens, drawn rather than loaded so that
// they look the same on every platform and at every size.
enum class Glyph {
    CloudDownload, // a cloud with an arrow down
    CloudCheck,    // a cloud with a tick
    CloudOff,      // a cloud struck through
    Lock,
    Refresh, // a circular arrow
    Close,   // a cross
};

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);

// One glyph in a square box.
class GlyphIcon : public QWidget {
    Q_OBJECT
public:
    GlyphIcon(Glyph glyph, const QColor& color, int size, QWidget* parent = nullptr);
    Glyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph m_glyph;
    QColor m_color;
};

} // namespace view
