#include "platform/sound_player.h"

#include "platform/plugin_module.h"

#include <QtConcurrent>

namespace platform {

namespace {

QStringList soundPlayerModulePaths(const QString& modulePath) {
    return modulePaths(modulePath, QStringLiteral(POS_SOUND_PLAYER_MODULE));
}

} // namespace

SoundPlayerMaker& soundPlayerMaker(const QString& modulePath) {
    return loadModule<SoundPlayerMaker>(soundPlayerModulePaths(modulePath),
                                        QStringLiteral("sound"));
}

QFuture<void> loadSoundPlayerModuleInBackground(const QString& modulePath) {
    // Only mapped there: the module's entry point is a QObject, made on the thread that plays.
    return QtConcurrent::run([paths = soundPlayerModulePaths(modulePath)] {
        for (const QString& path : paths) {
            QPluginLoader loader(path);
            if (QFileInfo::exists(path) && loader.load())
                return;
        }
    });
}

} // namespace platform
