// The sound players' module (platform/sound_player.h): Qt Multimedia's sound effects.
#include "platform/sound_player.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSoundEffect>

namespace {

// Keeps a QSoundEffect for each URL played and remembers the latest one started as m_current,
// which alone decides isPlaying() and the callback.
class QtSoundPlayer : public platform::SoundPlayer {
public:
    explicit QtSoundPlayer(std::function<void()> playingChanged)
        : m_playingChanged(std::move(playingChanged)) {}

    ~QtSoundPlayer() override {
        // The effects say they stopped as they go; nobody is listening any more.
        for (QSoundEffect* effect : std::as_const(m_effects))
            QObject::disconnect(effect, nullptr, &m_context, nullptr);
        qDeleteAll(m_effects);
    }

    void stop() override {
        for (QSoundEffect* effect : std::as_const(m_effects))
            effect->stop();
    }

    bool play(const QUrl& source) override {
        // A reference to the map's slot, so the effect created below is stored by the assignment;
        // a new URL starts with a null slot.
        QSoundEffect*& effect = m_effects[source];
        if (!effect) {
            effect = new QSoundEffect;
            QObject::connect(effect, &QSoundEffect::playingChanged, &m_context, [this, e = effect] {
                // Changes of an effect that is no longer current are not passed on.
                if (e == m_current && m_playingChanged)
                    m_playingChanged();
            });
            effect->setSource(source);
        }
        // Checked before m_current moves, so a failed asset leaves the previous one current. An
        // effect still loading passes, so true does not prove the asset loaded.
        if (effect->status() == QSoundEffect::Error)
            return false;
        // Set before play(), so that a change signalled during that call already passes the test
        // in the handler.
        m_current = effect;
        effect->play();
        return true;
    }

    bool isPlaying() const override { return m_current && m_current->isPlaying(); }

private:
    std::function<void()> m_playingChanged;
    // Stands in as the receiver of the connections, since this class is no QObject.
    QObject m_context;
    QHash<QUrl, QSoundEffect*> m_effects;
    QPointer<QSoundEffect> m_current;
};

} // namespace

// The plugin's root object; Q_INTERFACES is what lets loadModule() cast it to SoundPlayerMaker.
class QtSoundPlayerMaker : public QObject, public platform::SoundPlayerMaker {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID POS_SOUND_PLAYER_MAKER_IID)
    Q_INTERFACES(platform::SoundPlayerMaker)
public:
    std::unique_ptr<platform::SoundPlayer> make(std::function<void()> playingChanged) override {
        return std::make_unique<QtSoundPlayer>(std::move(playingChanged));
    }
};

#include "sound_player_module.moc"
