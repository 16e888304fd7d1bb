#include "test_registry.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

#include <array>
#include <csignal>
#include <memory>
#include <vector>

namespace testsupport {

namespace {
struct Entry {
    const char* name;
    TestFactory factory;
};
std::vector<Entry>& registry() {
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

int registerTestClass(const char* name, TestFactory factory) {
    registry().push_back({name, std::move(factory)});
    return static_cast<int>(registry().size());
}

} // namespace testsupport

namespace {
// Qt Test's crash handler chains to the handler it found when its run began and is left
// installed once that run ends. The next class's run then finds it and chains to itself: a crash
// re-enters it for ever, and a test that crashes hangs until it is killed, with no word of where.
// Each class's run starts from the handlers the process had before any of them.
constexpr std::array kFatalSignals = {SIGILL, SIGABRT, SIGBUS,  SIGFPE,  SIGSEGV,
                                      SIGHUP, SIGINT,  SIGQUIT, SIGTERM, SIGPIPE};
using Handlers = std::array<struct sigaction, kFatalSignals.size()>;

Handlers currentHandlers() {
    Handlers out{};
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        sigaction(kFatalSignals[i], nullptr, &out[i]);
    return out;
}

void restoreHandlers(const Handlers& handlers) {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        sigaction(kFatalSignals[i], &handlers[i], nullptr);
}
} // namespace

// Usage: <exe> [-class Name] [-skip-class Name ...] [Qt Test options ...]
int main(int argc, char** argv) {
    const Handlers processHandlers = currentHandlers();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    QStringList args = app.arguments();
    QString onlyClass;
    const int classArg = args.indexOf(QStringLiteral("-class"));
    if (classArg >= 0 && classArg + 1 < args.size()) {
        onlyClass = args.at(classArg + 1);
        args.remove(classArg, 2);
    }
    QStringList skipped;
    for (int at = args.indexOf(QStringLiteral("-skip-class")); at >= 0 && at + 1 < args.size();
         at = args.indexOf(QStringLiteral("-skip-class"))) {
        skipped.append(args.at(at + 1));
        args.remove(at, 2);
    }

    int failures = 0;
    QStringList named = skipped;
    if (!onlyClass.isEmpty())
        named.append(onlyClass);
    for (const auto& entry : testsupport::registry()) {
        named.removeAll(QLatin1String(entry.name));
        if (!onlyClass.isEmpty() && onlyClass != QLatin1String(entry.name))
            continue;
        if (skipped.contains(QLatin1String(entry.name)))
            continue;
        std::unique_ptr<QObject> test(entry.factory());
        restoreHandlers(processHandlers);
        failures += QTest::qExec(test.get(), args) != 0 ? 1 : 0;
    }
    // A class named but not here (renamed, or a typo in the build's list) would otherwise pass
    // by running nothing.
    for (const QString& missing : named) {
        qCritical("no test class %s in this executable", qPrintable(missing));
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
