#include "test_registry.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <vector>

namespace testsupport {

namespace {
struct Entry {
    const char* name;
    TestFactory factory;
};
std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

int registerTestClass(const char* name, TestFactory factory)
{
    registry().push_back({name, std::move(factory)});
    return static_cast<int>(registry().size());
}

} // namespace testsupport

// Usage: <exe> [-class Name] [-skip-class Name ...] [Qt Test options ...]
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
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
