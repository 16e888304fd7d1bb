/*
 * Plays short feedback sounds on two channels, normal and priority, whose effects are created on
 * first use and shared through audioChannels(). A request goes from the sound to its name and then
 * to its table row, which gives the file and the channel. play() stops what must give way, starts
 * the sound and, if asked, suspends on a SoundCompletion until the sound ends, its effect is
 * destroyed or a time cap runs out. A failure is logged and the channel's effect replaced, so the
 * next sound starts on a new one.
 */
#include "platform/audio_feedback.h"

#include "platform/sound_player.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <QCoroSignal>

#include <exception>
#include <stdexcept>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcAudioFeedback, "pos.audio")

struct AudioSoundEntry {
    const char* name;
    feedback::Sound sound;
    const char* path;
    const char* label;
    const char* emoji;
    bool isPriority;
};

// One row for each sound; a new sound needs a row here to be playable. The first row doubles as
// the fallback of audioEntryOf.
constexpr AudioSoundEntry kAudioSoundTable[] = {
    {"button", feedback::Sound::Button, "audio/button-16.wav", "Button", "\U0001F518", false},
    {"success", feedback::Sound::Success, "audio/success.wav", "Success", "\u2705", false},
    {"failure", feedback::Sound::Failure, "audio/failure.wav", "Failure", "\u274C", true},
    {"success2", feedback::Sound::Success2, "audio/success2.mp3", "Success 2", "\U0001F389",
     false},
    {"silence", feedback::Sound::Silence, "audio/silence_250ms.mp3", "Silence", "\U0001F507",
     false},
};

const AudioSoundEntry* audioEntryNamed(const QString& name) {
    for (const AudioSoundEntry& entry : kAudioSoundTable)
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

const AudioSoundEntry& audioEntryOf(feedback::Sound sound) {
    for (const AudioSoundEntry& entry : kAudioSoundTable)
        if (entry.sound == sound)
            return entry;
    // Reached only for a sound without a row, which then plays as the button sound.
    return kAudioSoundTable[0];
}

// Qt's sound effects, from the sound module, which is loaded with the channel's first sound
// rather than at start.
class ModuleAudioEffect : public AudioEffect {
public:
    explicit ModuleAudioEffect(QString modulePath)
        : m_modulePath(std::move(modulePath)) {}

    void stop() override {
        if (m_player)
            m_player->stop();
    }
    void play(const QUrl& source) override {
        // Created by the first play(), so stop() and isPlaying() must cope with no player. The
        // callback passes the player's state changes on as playingChanged, which SoundCompletion
        // waits for.
        if (!m_player)
            m_player = soundPlayerMaker(m_modulePath).make([this] { emit playingChanged(); });
        // Thrown so that a sound that does not load takes the same path in AudioFeedback::play as
        // other errors: a warning and a new effect.
        if (!m_player->play(source))
            throw std::runtime_error("the sound could not be loaded");
    }
    bool isPlaying() const override { return m_player && m_player->isPlaying(); }

private:
    QString m_modulePath;
    std::unique_ptr<SoundPlayer> m_player;
};

// The two audioChannels live under the application object, so they go before it does.
struct AudioChannels {
    AudioEffectFactory factory;
    // Guarded pointers that do not own: they turn null when the application object deletes its
    // children, so a stale effect is not used.
    QPointer<AudioEffect> normal;
    QPointer<AudioEffect> priority;
};

AudioChannels& audioChannels() {
    static AudioChannels c;
    return c;
}

std::unique_ptr<AudioEffect> makeAudioEffect() {
    AudioChannels& c = audioChannels();
    std::unique_ptr<AudioEffect> effect = c.factory ? c.factory() : makeModuleAudioEffect();
    // The application object becomes the owner, which is why callers may release() the result into
    // a slot. Without an application the effect has no parent and lives until it is deleted here.
    if (QCoreApplication* app = QCoreApplication::instance())
        effect->setParent(app);
    return effect;
}

AudioEffect* audioChannel(bool isPriority) {
    QPointer<AudioEffect>& slot = isPriority ? audioChannels().priority : audioChannels().normal;
    // Also true after the effect was deleted elsewhere, so the channel restores itself on the next
    // sound.
    if (!slot)
        slot = makeAudioEffect().release();
    return slot;
}

void recreateAudioChannel(bool isPriority) {
    QPointer<AudioEffect>& slot = isPriority ? audioChannels().priority : audioChannels().normal;
    if (slot) {
        slot->stop();
        // Deleted later, from the event loop, as the old effect may still be in use further up the
        // call stack. Its destruction also ends any wait still listening to it.
        slot->deleteLater();
    }
    slot = makeAudioEffect().release();
    qCInfo(lcAudioFeedback).noquote() << (isPriority ? "[Audio] \u267B\uFE0F Recreated priority player"
                                             : "[Audio] \u267B\uFE0F Recreated normal player");
}

} // namespace

detail::SoundCompletion::SoundCompletion(AudioEffect* effect) {
    // The signal tells of starts as well as ends, so only a change to not playing finishes the
    // wait.
    connect(effect, &AudioEffect::playingChanged, this, [this, effect] {
        if (!effect->isPlaying())
            finish();
    });
    // An effect deleted in mid-sound reports no end; without this the waiter would sit until the
    // cap.
    connect(effect, &QObject::destroyed, this, &SoundCompletion::finish);
    m_cap.setSingleShot(true);
    // A coarse timer may fire 5 % early; the cap is a promise to wait the full time.
    m_cap.setTimerType(Qt::PreciseTimer);
    connect(&m_cap, &QTimer::timeout, this, &SoundCompletion::finish);
    // Runs from construction, so the time spent starting the sound counts towards the cap.
    m_cap.start(AudioFeedback::kCompletionCap);
}

void detail::SoundCompletion::finish() {
    // The end, the destruction and the cap can all arrive here; the flag lets done() go out once.
    // It is set before the signal, so a receiver already sees isDone() as true.
    if (m_done)
        return;
    m_done = true;
    m_cap.stop();
    emit done();
}

QString soundAssetName(feedback::Sound sound) {
    return QString::fromLatin1(audioEntryOf(sound).path);
}

// Success gives "qrc:/audio/success.wav"; play() builds its address the same way, so the two must
// stay in step.
QUrl soundAssetUrl(feedback::Sound sound) {
    return QUrl(QStringLiteral("qrc:/") + soundAssetName(sound));
}

QString soundName(feedback::Sound sound) {
    return QString::fromLatin1(audioEntryOf(sound).name);
}

QCoro::Task<void> AudioFeedback::playButtonSound() {
    return play(feedback::Sound::Button);
}

QCoro::Task<void> AudioFeedback::playSuccessSound() {
    return play(feedback::Sound::Success);
}

QCoro::Task<void> AudioFeedback::playFailureSound() {
    return play(feedback::Sound::Failure);
}

QCoro::Task<void> AudioFeedback::playSuccess2Sound() {
    return play(feedback::Sound::Success2);
}

QCoro::Task<void> AudioFeedback::playSilenceSound() {
    return play(feedback::Sound::Silence);
}

QCoro::Task<void> AudioFeedback::play(feedback::Sound sound, bool waitForCompletion) {
    return play(soundName(sound), waitForCompletion);
}

// The name is taken by value because the coroutine may outlive the caller's text; the table row is
// static and stays valid across the wait.
QCoro::Task<void> AudioFeedback::play(QString name, bool waitForCompletion) {
    const AudioSoundEntry* entry = audioEntryNamed(name);
    // An unknown name ends quietly, without sound, log line or exception.
    if (!entry)
        co_return;
    const QString label = QString::fromLatin1(entry->label);
    const QString emoji = QString::fromUtf8(entry->emoji);
    qCInfo(lcAudioFeedback).noquote() << "[Audio] " + emoji + " Attempting to play " + label;
    try {
        AudioEffect* player = audioChannel(entry->isPriority);
        // One-way: a failure sound silences the normal channel, but a normal sound leaves a
        // running failure sound alone.
        if (entry->isPriority) {
            if (AudioEffect* normal = audioChannels().normal)
                normal->stop();
        }
        // A channel plays one sound at a time. Stopping comes before the listener is made, so the
        // end of the previous sound is not taken for the end of this one.
        player->stop();
        // Listening before the start, so that an end reported at once is not missed.
        std::unique_ptr<detail::SoundCompletion> audioCompletion;
        if (waitForCompletion)
            audioCompletion = std::make_unique<detail::SoundCompletion>(player);
        player->play(QUrl(QStringLiteral("qrc:/") + QString::fromLatin1(entry->path)));
        qCInfo(lcAudioFeedback).noquote() << "[Audio] " + emoji + " Playing " + label;
        // If the sound already ended inside play(), done() has been emitted and awaiting it now
        // would never resume.
        if (audioCompletion && !audioCompletion->isDone())
            co_await qCoro(audioCompletion.get(), &detail::SoundCompletion::done);
    } catch (const std::exception& error) {
        qCWarning(lcAudioFeedback).noquote() << "[Audio] \u26A0\uFE0F Error playing " + label + ": " +
                                            QString::fromUtf8(error.what());
        // The error stops here, so callers do not see that a sound failed.
        recreateAudioChannel(entry->isPriority);
    }
}

std::unique_ptr<AudioEffect> makeModuleAudioEffect(QString modulePath) {
    return std::make_unique<ModuleAudioEffect>(std::move(modulePath));
}

void AudioFeedback::setEffectFactory(AudioEffectFactory factory) {
    AudioChannels& c = audioChannels();
    // Deleting both effects makes the next sound on either channel use the new factory; an empty
    // factory brings back the module's effect. The slots turn null by themselves, and a play()
    // waiting on one of them resumes through destroyed.
    delete c.normal.data();
    delete c.priority.data();
    c.factory = std::move(factory);
}

} // namespace platform


#include "moc_audio_feedback.cpp"
