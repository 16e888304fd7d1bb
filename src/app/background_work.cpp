#include "app/background_work.h"

#include <QFontDatabase>

namespace app {

BackgroundWork::~BackgroundWork() {
    wait();
}

void BackgroundWork::wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundWork::start(std::function<void()> work) {
    if (m_thread.joinable() || !work)
        return;
    m_thread = std::thread([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // A cache left empty is filled where it is first needed.
        }
    });
}

void loadFontDatabase() {
    QFontDatabase::families();
}

} // namespace app
