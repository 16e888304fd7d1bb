#include "demo_walk_common.h"

#include <QCoroTimer>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace demobackend {

QCoro::Task<void> walkPause(int ms) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

bool savePicture(QWidget* window, const QString& folder, const QString& name) {
    const QString path = QDir(folder).absoluteFilePath(name);
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "demo: could not save %s\n", qPrintable(path));
        return false;
    }
    std::printf("demo: screenshot saved to %s\n", qPrintable(path));
    std::fflush(stdout);
    return true;
}

} // namespace demobackend
