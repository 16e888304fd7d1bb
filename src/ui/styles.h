#pragma once

#include "constants/constant_colors.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QWidget;

namespace ui {

QColor color(quint32 argb);
// A font at a size in logical pixels (sizes in this code base are pixels, as the layouts are).
QFont pixelFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// Weight 600, the weight of titles and labels.
inline constexpr QFont::Weight kSemiBold = QFont::DemiBold;
// One segment of a two-segment toggle ("Off" / "On"): filled orange when selected, rounded on
// its outer side.
QString segmentStyle(bool selected, bool left);
// A widget's text colour by palette: a style sheet of its own would be parsed and polished for
// every widget made.
void setTextColor(QWidget* widget, quint32 argb);

// A one-line label whose text is shrunk to fit its width (never enlarged) instead of being cut.
class FitLabel : public QLabel {
    Q_OBJECT
public:
    explicit FitLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // The pixel size the text is drawn at for the current width.
    int fittedPixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One line cut with an ellipsis at the width it has once laid out (its tool tip holds the whole
// text), so that a long text loses its end, never both its sides. text() is what it shows.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_full;
};

// A label cut after a number of lines (0: no limit), without an ellipsis.
class LinesLabel : public QLabel {
    Q_OBJECT
public:
    LinesLabel(const QString& text, int maxLines, qreal lineHeight = 1.0,
               QWidget* parent = nullptr);
    int maxLines() const { return m_maxLines; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines != 1; }
    int heightForWidth(int width) const override;

private:
    int lineStep() const;
    int clamp(int height) const;
    int m_maxLines;
    qreal m_lineHeight;
};

// Builders of the shared style pieces.

// An empty box of that height (a vertical gap).
QWidget* sizedBoxCustom(int height);
// A horizontal divider taking 2 logical pixels, its line 1 thick in the divider grey.
QWidget* dividerCommon();
// Label (3 parts of the width) and value (2 parts, right-aligned, shrunk to fit) at 19 px.
QWidget* detailsRow(const QString& label, const QString& value);
// As detailsRow at 18 px.
QWidget* detailsRowMobile(const QString& label, const QString& value);
// Label (weight 600) and value (normal, right-aligned, shrunk to fit), 2 parts each; 18 or 20 px.
QWidget* detailsRow2(const QString& label, const QString& value, bool isMobile = false);
// Label (weight 600, 3 parts) and value (left-aligned, shrunk to fit, 2 parts) at 18 px.
QWidget* detailsRow2Mobile(const QString& label, const QString& value);
// A grey paragraph, line height 1.5.
QLabel* paragraphCommon(const QString& text, Qt::Alignment alignment, int fontSize = 17);
// A left-aligned grey paragraph of at most 3 lines.
QLabel* paragraphCommonWithMaxLines(const QString& text);

} // namespace ui
