#pragma once

#include "utils/user_feedback.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// The asset name of each sound ("audio/button-16.wav", ...), as the other parts of the program
// name them; the Qt resources serve each one under ":/" and that name.
QString soundAssetName(feedback::Sound sound);
QUrl soundAssetUrl(feedback::Sound sound);
// The sound's name in the sound table ("button", "success", "failure", "success2", "silence").
QString soundName(feedback::Sound sound);

// One channel's playback: one sound at a time. It reports every change of its playing state
// through playingChanged, so a waiting caller sees the end of a sound.
class AudioEffect : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void stop() = 0;
    // Starts the asset. Throws std::runtime_error when it cannot be played.
    virtual void play(const QUrl& source) = 0;
    virtual bool isPlaying() const = 0;

signals:
    void playingChanged();
};

namespace detail {
// Fires done() once: at the end of the sound (its channel stops playing), when the channel goes
// away, or when AudioFeedback::kCompletionCap has passed.
class SoundCompletion : public QObject {
    Q_OBJECT
public:
    explicit SoundCompletion(AudioEffect* effect);
    bool isDone() const { return m_done; }

signals:
    void done();

private:
    void finish();

    QTimer m_cap;
    bool m_done = false;
};
} // namespace detail

using AudioEffectFactory = std::function<std::unique_ptr<AudioEffect>()>;

// A channel of Qt's sound effects, from the sound module at modulePath (the build's own when
// empty), which it loads with its first sound. A module that cannot be loaded makes that play
// throw, naming why.
std::unique_ptr<AudioEffect> makeModuleAudioEffect(QString modulePath = {});

// The application's five sound effects on two channels: "failure" on a priority channel that
// first stops the normal one, every other sound on the normal channel. A new sound stops what its
// own channel plays; a normal sound never stops "failure". Only the online-order alarm waits for
// a sound's end, and then at most kCompletionCap. Nothing here ever throws to a caller: a failed
// play is logged and its channel gets a fresh effect.
class AudioFeedback {
public:
    AudioFeedback() = delete;

    static constexpr std::chrono::milliseconds kCompletionCap{5000};

    static QCoro::Task<void> playButtonSound();
    static QCoro::Task<void> playSuccessSound();
    static QCoro::Task<void> playFailureSound();
    static QCoro::Task<void> playSuccess2Sound();
    static QCoro::Task<void> playSilenceSound();
    static QCoro::Task<void> play(feedback::Sound sound, bool waitForCompletion = false);
    // Any name of the table; an unknown name plays and logs nothing.
    static QCoro::Task<void> play(QString name, bool waitForCompletion = false);

    // What makes each channel's effect (makeModuleAudioEffect() when unset). Drops both channels,
    // so the next sound of each uses a new effect.
    static void setEffectFactory(AudioEffectFactory factory);
};

} // namespace platform
