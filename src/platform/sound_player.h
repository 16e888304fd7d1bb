#pragma once

#include "utils/user_feedback.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QSoundEffect;

namespace platform {

// The asset name of each sound ("audio/button-16.wav", ...), as the other parts of the program
// name them; the Qt resources serve each one under ":/" and that name.
QString soundAssetName(feedback::Sound sound);
QUrl soundAssetUrl(feedback::Sound sound);

// Plays the application's short sounds. Each effect is loaded on its first use and kept, so a
// repeated sound starts without decoding again.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void play(feedback::Sound sound);

private:
    QHash<int, QSoundEffect*> m_effects;
};

} // namespace platform
