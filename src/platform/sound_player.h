#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace platform {

// One channel's Qt sound effects, one per asset, so that a repeated sound starts without
// decoding again; it plays one of them at a time.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    virtual void stop() = 0;
    // Starts the asset; false when it cannot be loaded.
    virtual bool play(const QUrl& source) = 0;
    virtual bool isPlaying() const = 0;
};

// Makes sound players. Qt's audio output brings the sound server's client and a dozen codec
// libraries with it, none of which a till's first frame needs, so it lives in a module of its own
// that the till loads with its first sound; this is that module's entry point.
class SoundPlayerMaker {
public:
    virtual ~SoundPlayerMaker() = default;

    // playingChanged: called at every change of what the player reports through isPlaying(),
    // never once the player is deleted.
    virtual std::unique_ptr<SoundPlayer> make(std::function<void()> playingChanged) = 0;
};

// The maker of the module at path (the build's own when empty), loaded on first use and kept for
// the rest of the process. Throws, naming why, when the module cannot be loaded.
SoundPlayerMaker& soundPlayerMaker(const QString& modulePath = {});

// Maps the module of soundPlayerMaker(modulePath) and the audio stack behind it on a worker
// thread, so that the first sound finds them loaded instead of loading them on the way. A module
// that cannot be loaded is left for that sound to report.
QFuture<void> loadSoundPlayerModuleInBackground(const QString& modulePath = {});

} // namespace platform

#define POS_SOUND_PLAYER_MAKER_IID "mirtavo.pos.SoundPlayerMaker/1"
Q_DECLARE_INTERFACE(platform::SoundPlayerMaker, POS_SOUND_PLAYER_MAKER_IID)
