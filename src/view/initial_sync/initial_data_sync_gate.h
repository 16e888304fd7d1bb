#pragma once

#include "providers/integrity_check/integrity_check_provider.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace view {

class ProgressRing;

// ---- What the gate shows, decided from the check's state

enum class GateView { Progress, Locked, Home };
GateView gateViewFor(IntegrityCheckStatus status);
// "Attempt n of 5", or "Preparing…" before the first attempt.
QString attemptText(int attempt);
// "Attempts used: n / 5".
QString attemptsUsedText(int attempt);
// The last failure's text, or "Unable to sync required data." when there is none.
QString lockedMessage(const std::optional<QString>& errorMessage);
// The overall bar's value: the progress clamped to 0..1 when above 0, else none (the bar then
// runs its endless animation).
std::optional<double> overallBarValue(double progress);
// The grey line under the menu stage: "<n>% complete" while it runs with progress above 0.
std::optional<QString> stageDetailText(const IntegrityStageTimelineEntry& entry);
// A running stage's spinner value: its progress when above 0 and at most 1, else none (spins).
std::optional<double> stageSpinnerValue(const IntegrityStageTimelineEntry& entry);

// Holds the signed-in home screen back until the device holds the data selling needs. It starts
// the check once, after its first frame; while the check has not succeeded it fills the screen
// with its progress or locked view; once it has, it calls the builder (once) and shows the home
// screen from then on.
class InitialDataSyncGate : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* context)>;

    InitialDataSyncGate(IntegrityCheckProvider& provider, Builder builder,
                        QWidget* parent = nullptr);

    GateView shownView() const { return m_view; }
    // The home screen; null until the check has succeeded while the gate was on screen.
    QWidget* child() const { return m_child; }
    int builderCalls() const { return m_builderCalls; }

    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* attemptLabel() const { return m_attemptLabel; }
    QProgressBar* progressBar() const { return m_bar; }
    QLabel* lockedMessageLabel() const { return m_lockedMessage; }
    QLabel* attemptsUsedLabel() const { return m_attemptsUsed; }
    QPushButton* retryButton() const { return m_retry; }
    // The timeline's rows: title and detail line of each stage, in stage order.
    QList<QLabel*> stageTitles() const { return m_stageTitles; }
    QList<QLabel*> stageDetails() const { return m_stageDetails; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void updateProgressView();
    void updateLockedView();
    QWidget* buildProgressView();
    QWidget* buildLockedView();

    IntegrityCheckProvider& m_provider;
    Builder m_builder;
    bool m_checkRequested = false;
    GateView m_view = GateView::Progress;
    int m_builderCalls = 0;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_progressView = nullptr;
    QWidget* m_lockedView = nullptr;
    QPointer<QWidget> m_child;

    QLabel* m_statusLabel = nullptr;
    QLabel* m_attemptLabel = nullptr;
    QProgressBar* m_bar = nullptr;
    QList<QWidget*> m_stageIcons;
    QList<QLabel*> m_stageTitles;
    QList<QLabel*> m_stageDetails;
    QLabel* m_lockedMessage = nullptr;
    QLabel* m_attemptsUsed = nullptr;
    QPushButton* m_retry = nullptr;
};

} // namespace view
