/*
 * Turns a refresh made of several stages into one overall fraction from 0 to 1, with -1 when no
 * refresh runs. beginRefresh() fixes the stages and their order, the stage methods move the
 * fraction on, and endRefresh() clears everything. Finished stages count in full and the running
 * one by its own fraction.
 */
#include "providers/data_sync/data_sync_progress.h"

#include <algorithm>

namespace {

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

QString refreshStageText(RefreshStage stage) {
    switch (stage) {
    case RefreshStage::tables:
        return QStringLiteral("RefreshStage.tables");
    case RefreshStage::customers:
        return QStringLiteral("RefreshStage.customers");
    case RefreshStage::merchantProfile:
        return QStringLiteral("RefreshStage.merchantProfile");
    case RefreshStage::paymentOptions:
        return QStringLiteral("RefreshStage.paymentOptions");
    case RefreshStage::settings:
        return QStringLiteral("RefreshStage.settings");
    case RefreshStage::menu:
        return QStringLiteral("RefreshStage.menu");
    }
    // Reached only by a value outside the listed stages; leaving out a default lets compilers warn
    // when a new stage is not handled.
    return QString();
}

DataSyncProgress::DataSyncProgress(QObject* parent)
    : QObject(parent) {}

void DataSyncProgress::updateProgress(double x) {
    m_progress = x;
    // During the menu stage this value also moves the overall fraction: with 2 of 4 stages done,
    // 0.5 gives 2.5 / 4 = 0.625. A negative value is stored but leaves the overall fraction alone.
    if (m_isMenuStage && isRefreshing() && x >= 0)
        m_overallProgress = clamp01((m_completedStages + clamp01(x)) / m_stageCount);
    emit changed();
}

void DataSyncProgress::beginRefresh(const QList<RefreshStage>& stages) {
    // An empty list ends the refresh, which keeps a stage count of zero out of the divisions.
    if (stages.isEmpty()) {
        endRefresh();
        return;
    }
    m_stages = stages;
    m_stageCount = int(stages.size());
    m_completedStages = 0;
    m_currentStage = stages.first();
    m_overallProgress = 0;
    m_isMenuStage = stages.first() == RefreshStage::menu;
    emit changed();
}

void DataSyncProgress::startRefreshStage(RefreshStage stage) {
    if (!isRefreshing())
        return;
    m_currentStage = stage;
    m_isMenuStage = stage == RefreshStage::menu;
    m_overallProgress = clamp01(double(m_completedStages) / m_stageCount);
    emit changed();
}

void DataSyncProgress::updateRefreshStageProgress(double x) {
    if (!isRefreshing())
        return;
    m_overallProgress = clamp01((m_completedStages + clamp01(x)) / m_stageCount);
    emit changed();
}

// The argument is ignored: the next stage comes from the list position. With 3 stages the fraction
// goes to 1/3, 2/3 and 1.
void DataSyncProgress::completeRefreshStage(RefreshStage) {
    if (!isRefreshing())
        return;
    // Capped, so a surplus call stays at 1.
    m_completedStages = std::min(m_completedStages + 1, m_stageCount);
    if (m_completedStages < m_stageCount) {
        m_currentStage = m_stages.at(m_completedStages);
        m_isMenuStage = m_currentStage == RefreshStage::menu;
        m_overallProgress = clamp01(double(m_completedStages) / m_stageCount);
    } else {
        m_currentStage.reset();
        m_overallProgress = 1;
        m_isMenuStage = false;
    }
    emit changed();
}

void DataSyncProgress::endRefresh() {
    m_overallProgress = -1;
    m_stages.clear();
    m_currentStage.reset();
    m_completedStages = 0;
    m_stageCount = 0;
    m_isMenuStage = false;
    emit changed();
}

#include "moc_data_sync_progress.cpp"
