#pragma once

#include "platform/audio_feedback.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <stdexcept>

namespace testsupport {

// What the fake effects did, shared by every effect the factory made.
struct AudioRecord {
    QStringList events; // "play success2", "stop button", "end success2"
    QList<qint64> at;   // milliseconds since the record was made, one per event
    // How long a sound plays before it reports its end; none: it never does.
    std::optional<std::chrono::milliseconds> endAfter;
    QSet<QString> failing; // names whose play throws, once each
    int effectsMade = 0;
    QElapsedTimer clock;

    AudioRecord() { clock.start(); }
    void add(const QString& event) {
        events << event;
        at << clock.elapsed();
    }
    QStringList only(const QString& prefix) const {
        QStringList out;
        for (const QString& e : events)
            if (e.startsWith(prefix))
                out << e;
        return out;
    }
};

// A channel that plays nothing and writes down what it was asked to do.
class FakeAudioEffect : public platform::AudioEffect {
public:
    explicit FakeAudioEffect(AudioRecord* record)
        : m_record(record) {
        ++record->effectsMade;
    }
    void stop() override {
        ++m_generation;
        if (!m_playing)
            return;
        m_playing = false;
        m_record->add(QStringLiteral("stop ") + m_current);
        emit playingChanged();
    }
    void play(const QUrl& source) override {
        const QString name = nameOf(source);
        if (m_record->failing.remove(name)) {
            m_record->add(QStringLiteral("error ") + name);
            throw std::runtime_error("the device refused the sound");
        }
        m_current = name;
        m_playing = true;
        m_record->add(QStringLiteral("play ") + name);
        emit playingChanged();
        if (m_record->endAfter) {
            const quint64 generation = ++m_generation;
            QTimer::singleShot(*m_record->endAfter, this, [this, generation] {
                if (generation != m_generation || !m_playing)
                    return;
                m_playing = false;
                m_record->add(QStringLiteral("end ") + m_current);
                emit playingChanged();
            });
        }
    }
    bool isPlaying() const override { return m_playing; }

    static QString nameOf(const QUrl& source) {
        for (feedback::Sound sound :
             {feedback::Sound::Button, feedback::Sound::Success, feedback::Sound::Failure,
              feedback::Sound::Success2, feedback::Sound::Silence})
            if (platform::soundAssetUrl(sound) == source)
                return platform::soundName(sound);
        return QStringLiteral("?") + source.toString();
    }

private:
    AudioRecord* m_record;
    QString m_current;
    bool m_playing = false;
    quint64 m_generation = 0;
};

// Routes every sound of the process to fake effects for the life of the object.
class FakeAudio {
public:
    FakeAudio() {
        AudioRecord* record = &this->record;
        platform::AudioFeedback::setEffectFactory(
            [record] { return std::make_unique<FakeAudioEffect>(record); });
    }
    ~FakeAudio() { platform::AudioFeedback::setEffectFactory({}); }
    FakeAudio(const FakeAudio&) = delete;
    FakeAudio& operator=(const FakeAudio&) = delete;

    AudioRecord record;
};

} // namespace testsupport
