/*
 * Maps each sound to its asset name and resource URL, and plays sounds through effects created on
 * first use.
 */
#include "platform/sound_player.h"

#include <QSoundEffect>

namespace platform {

QString soundAssetName(feedback::Sound sound) {
    switch (sound) {
    case feedback::Sound::Button:
        return QStringLiteral("audio/button-16.wav");
    case feedback::Sound::Success:
        return QStringLiteral("audio/success.wav");
    case feedback::Sound::Failure:
        return QStringLiteral("audio/failure.wav");
    case feedback::Sound::Success2:
        return QStringLiteral("audio/success2.mp3");
    case feedback::Sound::Silence:
        return QStringLiteral("audio/silence_250ms.mp3");
    }
    // Only a value outside the enumerators gets here; its name is empty.
    return QString();
}

QUrl soundAssetUrl(feedback::Sound sound) {
    // Button becomes "qrc:/audio/button-16.wav", the URL form of the resource path
    // ":/audio/button-16.wav"; a QUrl needs the "qrc" scheme to reach Qt resources.
    return QUrl(QStringLiteral("qrc:/") + soundAssetName(sound));
}

void SoundPlayer::play(feedback::Sound sound) {
    QSoundEffect*& effect = m_effects[static_cast<int>(sound)];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(soundAssetUrl(sound));
    }
    effect->stop();
    effect->play();
}

} // namespace platform
