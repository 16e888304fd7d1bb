#include "test_registry.h"

#include "ui/first_frame.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {

// What happened, in order: "paint" at the first paint of any widget, "called" at each call.
class FrameLog : public QObject {
public:
    FrameLog() { qApp->installEventFilter(this); }
    ~FrameLog() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_painted = true;
            events << QStringLiteral("paint");
        }
        return false;
    }
    std::function<void()> note() {
        return [this] { events << QStringLiteral("called"); };
    }

    QStringList events;

private:
    bool m_painted = false;
};

} // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT
private slots:
    // Called once, after the window's first frame, whatever the watched widget is in it.
    void calledAfterTheFirstFrame_data() {
        QTest::addColumn<bool>("watchAChild");
        QTest::newRow("the window") << false;
        QTest::newRow("a widget in the window") << true;
    }
    void calledAfterTheFirstFrame() {
        QFETCH(bool, watchAChild);
        FrameLog log;
        QWidget window;
        window.resize(300, 200);
        auto* child = new QWidget(&window);
        (new QVBoxLayout(&window))->addWidget(child);
        ui::afterFirstFrame(watchAChild ? child : &window, log.note());
        QTest::qWait(50);
        QCOMPARE(log.events, QStringList());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(log.events, (QStringList{"paint", "called"}));
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QCOMPARE(log.events, (QStringList{"paint", "called"}));
    }

    // A widget that joins a window already on screen has nothing to wait for; one that goes
    // before its frame is never called back.
    void laterOrNever_data() {
        QTest::addColumn<bool>("deleteFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("shown in a window on screen") << false << QStringList{"called"};
        QTest::newRow("deleted before it is shown") << true << QStringList{};
    }
    void laterOrNever() {
        QFETCH(bool, deleteFirst);
        QFETCH(QStringList, expected);
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FrameLog log;
        QPointer<QWidget> late = new QWidget(&window);
        ui::afterFirstFrame(late, log.note());
        if (deleteFirst)
            delete late;
        else
            late->show();
        QTest::qWait(50);
        log.events.removeAll(QStringLiteral("paint"));
        QCOMPARE(log.events, expected);
    }
};

POS_TEST_CLASS(TestFirstFrame)
#include "tst_first_frame.moc"
