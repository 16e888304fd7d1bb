#pragma once

class QWidget;

namespace ui {

// Start-up timing for the benchmarks (bench/bench_startup). When the environment variable
// POS_PAINT_MARK_FILE names a file, the first paint of `widget` appends the line
// "<name> <nanoseconds>\n" to that file, the time read from the machine's monotonic clock
// (std::chrono::steady_clock) as the paint begins; only the first widget marked under a name
// counts in a process. Without the variable this does nothing at all.
void markFirstPaint(QWidget* widget, const char* name);

} // namespace ui
