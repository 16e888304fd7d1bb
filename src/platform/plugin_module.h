#pragma once

// Kept in this header alone: only the few loaders of modules include it, each in a source of its
// own that knows where the build put its module.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace platform {

// Where a module that the build put at `built` is looked for: only `asked` when one is given;
// otherwise beside the program first (where an installed program finds it), then where the build
// put it (the build folder's programs and tests).
inline QStringList modulePaths(const QString& asked, const QString& built) {
    if (!asked.isEmpty())
        return {asked};
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QFileInfo(built).fileName());
    return besideProgram == built ? QStringList{built} : QStringList{besideProgram, built};
}

// The entry point of the first module of `paths` whose root object is an Interface. A loaded
// module stays for the rest of the process, and later calls with the same paths return it without
// looking again. Throws std::runtime_error naming, path by path, why none was: "the <kind> module
// could not be loaded (<path>: no such file; ...)"; a later call tries again. Main thread only.
template <class Interface> Interface& loadModule(const QStringList& paths, const QString& kind) {
    static QHash<QStringList, Interface*> loaded;
    if (Interface* entry = loaded.value(paths))
        return *entry;
    QStringList failures;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) {
            failures << path + QStringLiteral(": no such file");
            continue;
        }
        QPluginLoader loader(path);
        QObject* root = loader.instance();
        if (auto* entry = qobject_cast<Interface*>(root)) {
            loaded.insert(paths, entry);
            return *entry;
        }
        failures << (root ? path + QStringLiteral(": not a ") + kind + QStringLiteral(" module")
                          : loader.errorString());
    }
    throw std::runtime_error((QStringLiteral("the ") + kind +
                              QStringLiteral(" module could not be loaded (") +
                              failures.join(QStringLiteral("; ")) + QLatin1Char(')'))
                                 .toStdString());
}

} // namespace platform
