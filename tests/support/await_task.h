#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace testsupport {

namespace detail {

template <class T> struct AwaitState {
    // Nothing to keep for a task without a result.
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template <class T> QCoro::Task<void> runToEnd(QCoro::Task<T> task, AwaitState<T>* state) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->result = co_await task;
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

} // namespace detail

// Runs a coroutine to its end in a nested event loop and hands back its result or rethrows its
// exception. (QCoro::waitFor of this QCoro version loses an exception thrown after the first
// suspension and then waits for ever.)
template <class T> T await(QCoro::Task<T> task) {
    detail::AwaitState<T> state;
    auto running = detail::runToEnd(std::move(task), &state);
    if (!state.done)
        state.loop.exec();
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.result);
}

// A task that has already ended, for a stand-in whose work is all done when it is called.
inline QCoro::Task<void> finishedTask() {
    co_return;
}

// A task that has already ended with `value`.
template <class T> QCoro::Task<T> finishedTask(T value) {
    co_return value;
}

// A task that ends after `duration`, for a stand-in that takes its time.
inline QCoro::Task<void> sleep(std::chrono::milliseconds duration) {
    co_await QCoro::sleepFor(duration);
}

// For a task a test lets run while it does something else: *done turns true when the task has
// ended. Keep the returned task until then. (A lambda that captures cannot do this: its captures
// die with the closure, at the task's first suspension.)
template <class T> QCoro::Task<void> flagWhenDone(QCoro::Task<T> task, bool* done) {
    co_await task;
    *done = true;
}

} // namespace testsupport
