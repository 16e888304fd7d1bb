#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace ui {

// The one message bar: a rounded box at the top right of its window. Only its own area takes
// taps; the screen around it stays usable. It follows the window's size while shown.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    // A one-line-or-more bar with an icon: the check mark for the success green, else the
    // exclamation mark. Always as wide as the width bound allows.
    static MessageBar* message(QWidget* window, const QString& text, const QColor& background);
    // A two-line bar (title over body), as wide as its longer line needs within the bounds.
    static MessageBar* titled(QWidget* window, const QString& title, const QString& body,
                              const QColor& background);

    QString text() const;
    QString title() const;
    QColor background() const { return m_background; }
    bool showsSuccessIcon() const { return m_successIcon; }
    bool isTitled() const { return m_titled; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageBar(QWidget* window, const QColor& background, bool titled);
    void place();

    QColor m_background;
    bool m_titled = false;
    bool m_successIcon = false;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
};

// The white icon of a message bar: a check mark or an exclamation mark in a circle outline.
class MessageBarIcon : public QWidget {
    Q_OBJECT
public:
    MessageBarIcon(bool success, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_success;
};

} // namespace ui
