#include "view/payment/card_web_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>
#include <QStringList>

#include <stdexcept>

namespace view {

namespace {

// The web engine shares its GL contexts with the application, and only an application made after
// this is said creates the context they share. The engine itself says it as it is loaded, which
// is now long after the application exists, so every program that can open a card window says
// it before main.
const bool kSharedGlContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Next to the program first (where it is installed), then where the build put it.
QStringList modulePaths(const QString& asked) {
    if (!asked.isEmpty())
        return {asked};
    const QString built = QStringLiteral(POS_CARD_WEB_VIEW_MODULE);
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QFileInfo(built).fileName());
    return besideProgram == built ? QStringList{built} : QStringList{besideProgram, built};
}

} // namespace

CardWebViewMaker& cardWebViewMaker(const QString& modulePath) {
    // A loaded module stays for the rest of the process: the web engine cannot be unloaded.
    static QHash<QString, CardWebViewMaker*> loaded;
    if (CardWebViewMaker* maker = loaded.value(modulePath))
        return *maker;
    QStringList failures;
    for (const QString& path : modulePaths(modulePath)) {
        if (!QFileInfo::exists(path)) {
            failures << path + QStringLiteral(": no such file");
            continue;
        }
        QPluginLoader loader(path);
        QObject* root = loader.instance();
        if (auto* maker = qobject_cast<CardWebViewMaker*>(root)) {
            loaded.insert(modulePath, maker);
            return *maker;
        }
        failures << (root ? path + QStringLiteral(": not a card web view module")
                          : loader.errorString());
    }
    throw std::runtime_error(
        ("the card web view module could not be loaded (" + failures.join(QStringLiteral("; ")) +
         QLatin1Char(')'))
            .toStdString());
}

} // namespace view
