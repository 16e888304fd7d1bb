/*
 * Works out from the command line which window this process shows: one function pulls out the
 * option's text, the other reads that text as JSON.
 */
#include "app/window_role.h"

#include "utils/bounded_json.h"

namespace app {

QString windowArgumentOf(const QStringList& arguments) {
    const QString option = QString::fromLatin1(kWindowArgumentOption);
    const QString withValue = option + QLatin1Char('=');
    // The program's own name comes first and is never an option.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Matching with the "=" included keeps a longer option that merely starts the same from
        // being taken.
        if (argument.startsWith(withValue))
            return argument.mid(withValue.size());
        if (argument == option)
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
    }
    return QString();
}

WindowRole windowRoleOf(const QString& argumentText) {
    const std::optional<boundedjson::Json> read = boundedjson::parse(argumentText);
    if (!read || !read->is_object())
        return WindowRole::Main;
    const boundedjson::Json& parsed = *read;
    const auto role = parsed.find("role");
    // The type is checked before the conversion, so a "role" of 5 gives the main window.
    if (role == parsed.end() || !role->is_string())
        return WindowRole::Main;
    return role->get<std::string>() == "customer_display" ? WindowRole::CustomerDisplay
                                                          : WindowRole::Main;
}

} // namespace app
