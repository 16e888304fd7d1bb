#pragma once

#include <QEvent>
#include <QFile>
#include <QSet>
#include <QWidget>

#include <chrono>

namespace ui {

// Start-up timing for the benchmarks (bench/bench_startup). When the environment variable
// POS_PAINT_MARK_FILE names a file, the first paint of `widget` appends the line
// "<name> <nanoseconds>\n" to that file, the time read from the machine's monotonic clock
// (std::chrono::steady_clock) as the paint begins; only the first widget marked under a name
// counts in a process. Without the variable this does nothing at all.
//
// Kept in this header alone so that the benchmark's bare Qt Widgets process marks its paint the
// same way without linking anything of ours.
void markFirstPaint(QWidget* widget, const char* name);

namespace detail {

inline const QString& paintMarkFile() {
    static const QString file = qEnvironmentVariable("POS_PAINT_MARK_FILE");
    return file;
}

inline QSet<QByteArray>& paintMarkedNames() {
    static QSet<QByteArray> names;
    return names;
}

class FirstPaintMark : public QObject {
public:
    FirstPaintMark(QWidget* widget, QByteArray name)
        : QObject(widget)
        , m_name(std::move(name)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || paintMarkedNames().contains(m_name))
            return false;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        paintMarkedNames().insert(m_name);
        QFile file(paintMarkFile());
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

} // namespace detail

inline void markFirstPaint(QWidget* widget, const char* name) {
    if (detail::paintMarkFile().isEmpty() || !widget ||
        detail::paintMarkedNames().contains(QByteArray(name)))
        return;
    widget->installEventFilter(new detail::FirstPaintMark(widget, QByteArray(name)));
}

} // namespace ui
