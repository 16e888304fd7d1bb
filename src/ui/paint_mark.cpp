/*
 * Logs the time of a widget's first paint through a self-removing event filter, with a
 * process-wide set of names that limits each name to one record.
 */
#include "ui/paint_mark.h"

#include <QEvent>
#include <QFile>
#include <QSet>
#include <QWidget>

#include <chrono>

namespace ui {

namespace {

const QString& markFile() {
    // Read once per process, so changing the variable after the first call has no effect.
    static const QString file = qEnvironmentVariable("POS_PAINT_MARK_FILE");
    return file;
}

QSet<QByteArray>& markedNames() {
    static QSet<QByteArray> names;
    return names;
}

class FirstPaintMark : public QObject {
public:
    FirstPaintMark(QWidget* widget, QByteArray name)
        : QObject(widget)
        , m_name(std::move(name)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The name is checked again here because two widgets may be marked under it before either
        // paints. Returning false lets the paint go ahead.
        if (event->type() != QEvent::Paint || markedNames().contains(m_name))
            return false;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // Recorded before the file is opened, so a failed open also uses up the name.
        markedNames().insert(m_name);
        QFile file(markFile());
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(m_name + ' ' +
                       QByteArray::number(static_cast<qint64>(
                           std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())) +
                       '\n');
        watched->removeEventFilter(this);
        return false;
    }

private:
    QByteArray m_name;
};

} // namespace

void markFirstPaint(QWidget* widget, const char* name) {
    if (markFile().isEmpty() || !widget || markedNames().contains(QByteArray(name)))
        return;
    widget->installEventFilter(new FirstPaintMark(widget, QByteArray(name)));
}

} // namespace ui
