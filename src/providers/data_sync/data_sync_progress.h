#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The stages of a full refresh of the locally kept data, in the order they run.
enum class RefreshStage { tables, customers, merchantProfile, paymentOptions, settings, menu };

// "RefreshStage." followed by the member's name.
QString refreshStageText(RefreshStage stage);

// Progress of the background catalogue download (`progress`) and of the staged full refresh
// (`overallProgress`), for the connectivity pill and the initial data sync gate. Every operation
// announces a change.
class DataSyncProgress : public QObject {
    Q_OBJECT
public:
    explicit DataSyncProgress(QObject* parent = nullptr);

    double progress() const { return m_progress; }
    double overallProgress() const { return m_overallProgress; }
    std::optional<RefreshStage> currentStage() const { return m_currentStage; }
    const QList<RefreshStage>& stages() const { return m_stages; }
    int completedStages() const { return m_completedStages; }
    int stageCount() const { return m_stageCount; }
    bool isMenuStage() const { return m_isMenuStage; }
    // A refresh runs while its progress is a number not below 0 and it has stages.
    bool isRefreshing() const { return m_overallProgress >= 0 && m_stageCount > 0; }

    // The download's progress, 0 to 1, or -1 for none shown. During the menu stage of a refresh
    // a value not below 0 also moves the refresh's progress.
    void updateProgress(double x);
    // Starts a refresh with these stages; an empty list ends any refresh instead.
    void beginRefresh(const QList<RefreshStage>& stages);
    void startRefreshStage(RefreshStage stage);
    void updateRefreshStageProgress(double x);
    void completeRefreshStage(RefreshStage stage);
    // Ends the refresh; the download's progress keeps its value.
    void endRefresh();

signals:
    void changed();

private:
    double m_progress = -1;
    double m_overallProgress = -1;
    std::optional<RefreshStage> m_currentStage;
    QList<RefreshStage> m_stages;
    int m_completedStages = 0;
    int m_stageCount = 0;
    bool m_isMenuStage = false;
};
