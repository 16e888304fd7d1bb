#pragma once

#include <QString>
#include <QStringList>

namespace app {

// A second top-level window of the program is a second process of the same executable, started
// with "--window-argument" followed by its argument text (a JSON object).
inline constexpr char kWindowArgumentOption[] = "--window-argument";

// The argument text of this window: the value after "--window-argument" (also written
// "--window-argument=<text>"); "" when the option is absent or has no value.
QString windowArgumentOf(const QStringList& arguments);

enum class WindowRole { Main, CustomerDisplay };

// CustomerDisplay exactly when the text is a JSON object whose "role" is "customer_display";
// anything else (empty, not JSON, not an object, no or another "role") is the main window.
WindowRole windowRoleOf(const QString& argumentText);

} // namespace app
