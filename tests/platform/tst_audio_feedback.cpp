#include "await_task.h"
#include "fake_audio_effect.h"
#include "test_registry.h"

#include "platform/audio_feedback.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

using platform::AudioFeedback;
using testsupport::await;
using testsupport::FakeAudio;

namespace {

QStringList* g_logLines = nullptr;

void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_logLines)
        g_logLines->append(text);
}

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        g_logLines = &lines;
        m_previous = qInstallMessageHandler(keepLogLine);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        g_logLines = nullptr;
    }
    QStringList audioLines() const { return lines.filter(QStringLiteral("[Audio]")); }
    QStringList lines;

private:
    QtMessageHandler m_previous = nullptr;
};

// Whether a file whose name contains `name` is mapped into this process.
bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

QCoro::Task<void> threeAlarms() {
    for (int i = 0; i < 3; ++i)
        co_await AudioFeedback::play(QStringLiteral("success2"), true);
}

} // namespace

class TestAudioFeedback : public QObject {
    Q_OBJECT
private slots:
    // "failure" cuts the normal channel off; an ordinary sound leaves "failure" playing; a sound
    // replaces what its own channel plays.
    void channels_data() {
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("failure stops button")
            << QStringList{"button", "failure"}
            << QStringList{"play button", "stop button", "play failure"};
        QTest::newRow("button leaves failure")
            << QStringList{"failure", "button"} << QStringList{"play failure", "play button"};
        QTest::newRow("a sound replaces its channel's")
            << QStringList{"success", "button"}
            << QStringList{"play success", "stop success", "play button"};
        QTest::newRow("failure replaces failure")
            << QStringList{"failure", "failure"}
            << QStringList{"play failure", "stop failure", "play failure"};
    }
    void channels() {
        QFETCH(QStringList, played);
        QFETCH(QStringList, events);
        FakeAudio audio;
        for (const QString& name : played)
            await(AudioFeedback::play(name));
        QCOMPARE(audio.record.events, events);
    }

    void publicOperationsPlayTheirSound() {
        FakeAudio audio;
        await(AudioFeedback::playButtonSound());
        await(AudioFeedback::playSuccessSound());
        await(AudioFeedback::playSuccess2Sound());
        await(AudioFeedback::playSilenceSound());
        await(AudioFeedback::playFailureSound());
        QCOMPARE(audio.record.only("play"),
                 (QStringList{"play button", "play success", "play success2", "play silence",
                              "play failure"}));
    }

    // The alarm waits for each sound's end before the next; one that never ends is waited for
    // 5 s and no longer.
    void awaitedAlarmsPlayInTurn() {
        FakeAudio audio;
        audio.record.endAfter = std::chrono::milliseconds(150);
        await(threeAlarms());
        QCOMPARE(audio.record.events,
                 (QStringList{"play success2", "end success2", "play success2", "end success2",
                              "play success2", "end success2"}));
        const QList<qint64>& at = audio.record.at;
        QVERIFY(at[2] >= at[1] && at[4] >= at[3]);
        QVERIFY2(at[5] < 2000, "nothing should wait beyond a sound's end");
    }
    void anEndNeverReportedIsWaitedForFiveSeconds() {
        FakeAudio audio;
        QElapsedTimer clock;
        clock.start();
        await(AudioFeedback::play(QStringLiteral("success2"), true));
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= 4900 && waited < 7000, qPrintable(QString::number(waited)));
        // The next alarm is not held back by the one still "playing": it stops it.
        await(AudioFeedback::play(QStringLiteral("button")));
        QCOMPARE(audio.record.events,
                 (QStringList{"play success2", "stop success2", "play button"}));
    }
    void unwaitedPlayReturnsAtOnce() {
        FakeAudio audio;
        QElapsedTimer clock;
        clock.start();
        await(AudioFeedback::play(QStringLiteral("success2")));
        QVERIFY(clock.elapsed() < 1000);
    }

    void unknownNamePlaysAndLogsNothing() {
        FakeAudio audio;
        LogCapture log;
        await(AudioFeedback::play(QStringLiteral("trumpet"), true));
        QVERIFY(audio.record.events.isEmpty());
        QVERIFY2(log.audioLines().isEmpty(), qPrintable(log.audioLines().join('\n')));
        await(AudioFeedback::play(QStringLiteral("button")));
        QCOMPARE(log.audioLines(), (QStringList{QString::fromUtf8("[Audio] 🔘 Attempting to play Button"),
                                                QString::fromUtf8("[Audio] 🔘 Playing Button")}));
    }

    // A play that fails is logged, never thrown, and its channel gets a fresh effect that plays
    // the next sound.
    void afterAFailedPlayTheNextPlays() {
        FakeAudio audio;
        LogCapture log;
        await(AudioFeedback::play(QStringLiteral("button")));
        const int made = audio.record.effectsMade;
        audio.record.failing.insert(QStringLiteral("success"));
        await(AudioFeedback::play(QStringLiteral("success"), true));
        QCOMPARE(audio.record.effectsMade, made + 1);
        QVERIFY(log.audioLines().contains(
            QString::fromUtf8("[Audio] ⚠️ Error playing Success: the device refused the sound")));
        QVERIFY(log.audioLines().contains(QString::fromUtf8("[Audio] ♻️ Recreated normal player")));
        await(AudioFeedback::play(QStringLiteral("success")));
        QCOMPARE(audio.record.events.last(), QStringLiteral("play success"));
    }
};

// Qt's audio stack is a module that the first sound loads, not the start.
class TestSoundModule : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void loadedWithTheFirstSound() {
        AudioFeedback::setEffectFactory({});
        QVERIFY(!mapped("pos_sound_player"));
        QVERIFY(!mapped("libQt6Multimedia"));
        LogCapture log;
        await(AudioFeedback::play(QStringLiteral("button")));
        QVERIFY(mapped("pos_sound_player"));
        QVERIFY(mapped("libQt6Multimedia"));
        QCOMPARE(log.audioLines(),
                 (QStringList{QString::fromUtf8("[Audio] 🔘 Attempting to play Button"),
                              QString::fromUtf8("[Audio] 🔘 Playing Button")}));
    }

    // A module that cannot be loaded fails each sound as a sound that cannot be played does:
    // logged, naming why, and the channel made again; the program goes on.
    void unloadableModule_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("channel");
        const QString missing = m_dir.filePath(QStringLiteral("missing.so"));
        const QString junk = m_dir.filePath(QStringLiteral("junk.so"));
        const QString other = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                              QStringLiteral("/platforms/libqoffscreen.so");
        QTest::newRow("missing") << missing << "button" << missing + ": no such file"
                                 << "normal";
        QTest::newRow("missing, priority channel")
            << missing << "failure" << missing + ": no such file"
            << "priority";
        // In Qt's own words, which name the file.
        QTest::newRow("not a library") << junk << "success"
                                       << "'" + junk + "'"
                                       << "normal";
        QTest::newRow("another kind of module")
            << other << "button" << other + ": not a sound module"
            << "normal";
    }
    void unloadableModule() {
        QFETCH(QString, module);
        QFETCH(QString, sound);
        QFETCH(QString, reason);
        QFETCH(QString, channel);
        QFile junk(m_dir.filePath(QStringLiteral("junk.so")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
        junk.close();
        QVERIFY(QFile::exists(module) == !module.endsWith(QLatin1String("missing.so")));
        AudioFeedback::setEffectFactory(
            [module] { return platform::makeModuleAudioEffect(module); });
        LogCapture log;
        await(AudioFeedback::play(sound));
        await(AudioFeedback::play(sound, true));
        AudioFeedback::setEffectFactory({});

        const QStringList lines = log.audioLines();
        QCOMPARE(lines.size(), 6);
        const QString label = lines[0].section(QStringLiteral("Attempting to play "), 1);
        QVERIFY2(!label.isEmpty(), qPrintable(lines[0]));
        for (int i : {1, 4}) {
            const QString error = lines[i].section(QStringLiteral(" Error playing "), 1);
            QVERIFY2(error.startsWith(label +
                                      QStringLiteral(": the sound module could not be loaded (")),
                     qPrintable(lines[i]));
            QVERIFY2(error.contains(reason) && error.endsWith(QLatin1Char(')')),
                     qPrintable(lines[i]));
        }
        for (int i : {2, 5})
            QCOMPARE(lines[i],
                     QString::fromUtf8("[Audio] ♻️ Recreated ") + channel + " player");
        QCOMPARE(lines.filter(QStringLiteral("Playing")), QStringList());
    }
};

POS_TEST_CLASS(TestAudioFeedback)
POS_TEST_CLASS(TestSoundModule)
#include "tst_audio_feedback.moc"
