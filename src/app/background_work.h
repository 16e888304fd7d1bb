#pragma once

#include <functional>
#include <thread>

namespace app {

// Work that fills one of Qt's process-wide caches, run on a thread of its own so that the main
// thread finds the cache filled instead of filling it on its way to the first frame. Such work
// changes nothing anyone sees; should it fail, the main thread fills the cache itself as it
// always did. The object waits for the work to end when it goes, so the work never outlives
// the application object it may read.
class BackgroundWork {
public:
    BackgroundWork() = default;
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts the work once; a second call is ignored.
    void start(std::function<void()> work);
    // Returns once the work has ended (at once when it never started); what it wrote may then be
    // read on this thread.
    void wait();
    bool started() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
};

// The font database: the list of the system's fonts that the first text measured would read
// (Qt guards it with a lock of its own, and any thread may fill it).
void loadFontDatabase();

} // namespace app
