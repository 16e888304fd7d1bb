/*
 * Shows a short message as a child widget at the bottom of a window and removes it after a time.
 * show() finds the window, retires the bar that current() reports, then builds, places and raises
 * the new one. Retired bars stay children of the window until deleteLater() takes effect, so the
 * "leaving" property marks them and current() skips them.
 */
#include "ui/snack_bar.h"

#include "ui/styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace ui {

namespace {
constexpr int kMargin = 12;
constexpr int kMaxWidth = 640;
const char* kObjectName = "snackBar";
} // namespace

SnackBar::SnackBar(QWidget* window, const QString& text, const QColor& background)
    : QWidget(window)
    , m_background(background) {
    setObjectName(QLatin1String(kObjectName));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_text = new QLabel(text);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(pixelFont(14));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(palette);
    row->addWidget(m_text, 1);
    // A child gets no event when its parent is resized, so the bar watches the window and places
    // itself again in eventFilter().
    window->installEventFilter(this);
}

SnackBar* SnackBar::current(QWidget* context) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    for (SnackBar* bar : window->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (!bar->property("leaving").toBool())
            return bar;
    return nullptr;
}

SnackBar* SnackBar::show(QWidget* context, const QString& text, quint32 background,
                         std::chrono::milliseconds time) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    if (SnackBar* previous = current(window)) {
        previous->setProperty("leaving", true);
        previous->hide();
        previous->deleteLater();
    }
    auto* bar = new SnackBar(window, text, QColor::fromRgba(background));
    bar->place();
    // Qualified because the static show() hides QWidget's.
    bar->QWidget::show();
    bar->raise();
    QPointer<SnackBar> guard(bar);
    // The bar is the timer's context object, so a bar destroyed early cancels its own timeout and
    // cannot touch its successor.
    QTimer::singleShot(time, bar, [guard] {
        if (guard) {
            guard->setProperty("leaving", true);
            guard->hide();
            guard->deleteLater();
        }
    });
    return bar;
}

QString SnackBar::text() const {
    return m_text->text();
}

void SnackBar::place() {
    QWidget* window = parentWidget();
    if (!window)
        return;
    // A 1024 px window gives min(640, 1000) = 640 at x = 192; a 400 px window gives 376 at x = 12.
    const int width = std::min(kMaxWidth, window->width() - 2 * kMargin);
    // The wrapped text needs more height as the width shrinks, so the width is settled first;
    // sizeHint() serves when there is no height for that width.
    const int height =
        std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry((window->width() - width) / 2, window->height() - height - kMargin, width, height);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The base class returns false, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(rect(), 4, 4);
}

} // namespace ui

#include "moc_snack_bar.cpp"
