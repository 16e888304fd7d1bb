#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace ui {

// A text wrapped to the label's width over at most `maxLines` lines: between words where it
// can, inside a word too long for a line where it must, the last line cut with an ellipsis when
// the text needs more. A long text therefore neither widens its column nor runs past its edge.
// text() is what it shows; the tool tip holds the whole text.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    ClampedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);
    QString fullText() const { return m_full; }
    int maxLines() const { return m_maxLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The lines shown when the text's room is `width` pixels wide.
    QStringList linesAt(int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString m_full;
    int m_maxLines;
};

} // namespace ui

namespace ui {

// All of a text on as many lines as its width needs: broken between words where it can, inside
// a word too long for a line (a long number, a name without blanks) where it must, so nothing
// runs past its edge. text() is the whole text, as shown.
class WholeTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit WholeTextLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The lines shown when the text's room is `width` pixels wide.
    QStringList linesAt(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
