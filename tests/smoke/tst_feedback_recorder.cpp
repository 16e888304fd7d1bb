/*
 * Pins two rules of the feedback recorder: force-dismissing an overlay hides it and runs its
 * callback a single time, and a loading popup is closed by the handle its call returned.
 */
#include "recording_feedback.h"
#include "test_registry.h"

#include <QCoroTask>
#include <QTest>

// The recorder is what every state-object test asserts on, so its own contract is pinned here.
class TestFeedbackRecorder : public QObject {
    Q_OBJECT
private slots:
    void forceDismissRunsCallbackOnce()
    {
        testsupport::RecordingFeedback fb;
        int calls = 0;
        fb.showBlockingLoadingOverlay([&] { ++calls; });
        fb.forceDismissOverlay();
        fb.forceDismissOverlay();
        QCOMPARE(calls, 1);
        QVERIFY(!fb.overlayVisible);
    }
    void popupsCloseByHandle()
    {
        testsupport::RecordingFeedback fb;
        const auto a = fb.showLoadingPopup();
        const auto b = fb.showLoadingPopup();
        // Closes the older popup, so removing the latest one instead would fail.
        fb.closeLoadingPopup(a);
        QCOMPARE(fb.openPopups, QList<feedback::PopupHandle>{b});
    }
};
POS_TEST_CLASS(TestFeedbackRecorder)
#include "tst_feedback_recorder.moc"
