#include "demo_walk_common.h"

#include "layout_check.h"

#include "ui/common_image.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace demobackend {

namespace {

// How often a wait looks, and how long the events after a change take to be handled.
constexpr int kLookEveryMs = 20;
constexpr int kAfterChangeMs = 50;
// How long a window's size must stay the same to count as the size it keeps.
constexpr int kSizeKeptMs = 500;
// The window's property holding the size the walk last asked it to take.
constexpr char kAskedSizeProperty[] = "demoWalkAskedSize";

const QString kLayoutReport = QStringLiteral("layout-report.txt");
const QString kLayoutChecked = QStringLiteral("layout-checked.txt");

void appendLines(const QString& folder, const QString& file, const QStringList& lines) {
    QFile out(QDir(folder).absoluteFilePath(file));
    if (!out.open(QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "demo: could not write %s\n", qPrintable(out.fileName()));
        return;
    }
    for (const QString& line : lines)
        out.write(line.toUtf8() + '\n');
}

// Checks the layout of what the picture shows and notes what breaks (startLayoutReport).
void checkPictureLayout(const QString& folder, const QString& name, QWidget* window,
                        const QList<QWidget*>& over) {
    const QSize asked = window->property(kAskedSizeProperty).toSize();
    QStringList breaks = demolayout::layoutBreaks(window, asked, over);
    for (QString& entry : breaks) {
        entry.prepend(name + QStringLiteral(": "));
        std::fprintf(stderr, "demo: layout: %s\n", qPrintable(entry));
    }
    appendLines(folder, kLayoutReport, breaks);
    appendLines(folder, kLayoutChecked,
                {QStringLiteral("%1 %2x%3").arg(name).arg(window->width()).arg(window->height())});
}

} // namespace

bool walkPicturesArrived() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (const ui::CommonImage* image : top->findChildren<ui::CommonImage*>())
            if (image->state() == ui::CommonImage::State::loading && image->isVisible())
                return false;
    }
    return true;
}

void walkTypeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

QCoro::Task<void> walkPause(int ms) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

QCoro::Task<bool> walkUntil(std::function<bool()> ready, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > limitMs)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(kLookEveryMs));
    }
    co_return true;
}

void walkAskSize(QWidget* window, QSize size) {
    window->setProperty(kAskedSizeProperty, size);
    window->resize(size);
}

void startLayoutReport(const QString& folder) {
    for (const QString& name : {kLayoutReport, kLayoutChecked}) {
        QFile file(QDir(folder).absoluteFilePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::fprintf(stderr, "demo: could not write %s\n", qPrintable(file.fileName()));
    }
}

QCoro::Task<bool> walkSettled(QWidget* window, QSize size, int limitMs) {
    const QPointer<QWidget> watched(window);
    if (!size.isEmpty())
        window->setProperty(kAskedSizeProperty, size);
    co_await QCoro::sleepFor(std::chrono::milliseconds(kAfterChangeMs));
    // A named local: GCC 12 destroys a temporary made inside a co_await expression twice.
    // A layout may hold a window wider than asked (a phone-size page whose rows need more); a
    // size that has not changed for a while counts as the one the window keeps.
    auto lastSize = std::make_shared<QSize>();
    auto sameSince = std::make_shared<QElapsedTimer>();
    const std::function<bool()> settled = [watched, size, lastSize, sameSince] {
        if (!watched)
            return false;
        if (watched->size() != *lastSize || !sameSince->isValid()) {
            *lastSize = watched->size();
            sameSince->start();
        }
        const bool kept = sameSince->elapsed() >= kSizeKeptMs;
        // A window gets no smaller than its least size. A window system may also keep it within
        // the screen; the offscreen platform does not (its screen is 800 pixels wide).
        const QSize possible =
            size.expandedTo(watched->minimumSize()).boundedTo(watched->maximumSize());
        const QSize screen = watched->screen() ? watched->screen()->availableSize() : possible;
        const bool sized = size.isEmpty() || watched->size() == possible ||
                           watched->size() == possible.boundedTo(screen) || kept;
        return sized && walkPicturesArrived();
    };
    const bool ready = co_await walkUntil(settled, limitMs);
    if (!ready) {
        std::fprintf(stderr, "demo: the screen had not settled after %d ms\n", limitMs);
        co_return false;
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(kAfterChangeMs));
    co_return true;
}

bool savePicture(QWidget* window, const QString& folder, const QString& name,
                 QWidget* dialog) {
    QPixmap picture = window->grab();
    if (dialog && dialog->isVisible() && dialog->window() != window) {
        // The dialog is a window of its own: draw it centred over the dimmed main window.
        QPainter painter(&picture);
        painter.fillRect(QRect(QPoint(), window->size()), QColor(0, 0, 0, 110));
        const QPixmap shown = dialog->window()->grab();
        const QSize logical = shown.deviceIndependentSize().toSize();
        painter.drawPixmap(QRect(QPoint((window->width() - logical.width()) / 2,
                                        (window->height() - logical.height()) / 2),
                                 logical),
                           shown);
    }
    return saveImage(picture.toImage(), folder, name, window, {dialog});
}

QCoro::Task<bool> walkWaitFor(std::function<bool()> ready, int limitMs, const char* what) {
    const bool held = co_await walkUntil(std::move(ready), limitMs);
    if (!held)
        std::fprintf(stderr, "demo: gave up waiting for %s\n", what);
    co_return held;
}

QString walkWidthSuffix(int width) {
    return width < 650 ? QStringLiteral("phone") : QStringLiteral("desktop");
}

bool saveImage(const QImage& image, const QString& folder, const QString& name, QWidget* window,
               const QList<QWidget*>& over) {
    const QString path = QDir(folder).absoluteFilePath(name);
    checkPictureLayout(folder, name, window, over);
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "demo: could not save %s\n", qPrintable(path));
        return false;
    }
    std::printf("demo: screenshot saved to %s\n", qPrintable(path));
    std::fflush(stdout);
    return true;
}

QCoro::Task<bool> saveSettledPicture(QWidget* window, QString folder, QString name) {
    const QPointer<QWidget> watched(window);
    co_await walkSettled(window);
    co_return watched && savePicture(watched, folder, name);
}

namespace {

QCoro::Task<bool> failOnThrow(QCoro::Task<bool> walk, const char* name) {
    try {
        co_return co_await std::move(walk);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo: the %s walk failed: %s\n", name, error.what());
        co_return false;
    }
}

} // namespace

void runGuardedWalk(QCoro::Task<bool> walk, QObject* context, const char* name,
                    std::function<void(bool)> done) {
    QCoro::connect(failOnThrow(std::move(walk), name), context,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
