#pragma once

#include "view/connectivity/progress_ring.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <optional>

class CatItemProvider;
class ConnectivityProvider;
class DataSyncProgress;
class QHBoxLayout;
class QLabel;
namespace feedback {
class UserFeedback;
}

namespace view {

// What the pill reads of the data downloads: whether a staged refresh runs, and the progress to
// show (none when nothing is downloading).
struct DownloadState {
    bool isActive = false;
    std::optional<double> progress;
    friend bool operator==(const DownloadState&, const DownloadState&) = default;
};
// refreshProgress and stageCount: the staged refresh's; downloadProgress: the background
// catalogue download's (-1 when none is shown).
DownloadState downloadStateOf(double refreshProgress, int stageCount, double downloadProgress);

enum class RefreshSlotKind { None, Spinner, Button };
struct RefreshSlot {
    RefreshSlotKind kind = RefreshSlotKind::None;
    // The spinner's value; none spins endlessly.
    std::optional<double> value;
    friend bool operator==(const RefreshSlot&, const RefreshSlot&) = default;
};
// What stands before the dot: nothing on page bars; while nothing downloads, a spinner without a
// value while the categories load, else the refresh button; otherwise a spinner with the progress.
RefreshSlot refreshSlotOf(bool showRefresh, const DownloadState& state, bool isCatItemLoading);

inline const QString kRefreshNeedsConnection =
    QStringLiteral("You need to be connected to internet to refresh app's local data.");

struct StatusPillDeps {
    ConnectivityProvider* connectivity = nullptr;
    DataSyncProgress* dataSync = nullptr;
    CatItemProvider* catalogue = nullptr;
    feedback::UserFeedback* feedback = nullptr;
};

// The connectivity pill of top bars: the refresh slot (home bars only), a dot (green online, red
// offline) and "Online" or "Offline" in grey. It redraws only when the connection, the download
// state or the categories-loading flag changes.
class OnlineOfflineStatus : public QWidget {
    Q_OBJECT
public:
    OnlineOfflineStatus(StatusPillDeps deps, bool showRefresh, QWidget* parent = nullptr);

    bool showsOnline() const { return m_online; }
    QLabel* wordLabel() const { return m_word; }
    RefreshSlot refreshSlot() const { return m_slot; }
    // Null unless the slot shows it.
    QToolButton* refreshButton() const { return m_refreshButton; }
    ProgressRing* spinner() const { return m_spinner; }
    // How many times the pill redrew its contents.
    int redraws() const { return m_redraws; }

protected:
    OnlineOfflineStatus(StatusPillDeps deps, bool showRefresh, bool mobile, QWidget* parent);

private:
    void refresh();
    void tapRefresh();

    StatusPillDeps m_deps;
    bool m_showRefresh;
    bool m_mobile;
    bool m_online = false;
    bool m_hasKey = false;
    DownloadState m_state;
    bool m_catLoading = false;
    RefreshSlot m_slot;
    int m_redraws = 0;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_slotBox = nullptr;
    QWidget* m_dot = nullptr;
    QLabel* m_word = nullptr;
    QPointer<QToolButton> m_refreshButton;
    QPointer<ProgressRing> m_spinner;
};

// The same pill for the phone-size top row: a smaller dot and word, a larger refresh icon, and
// the refresh slot always there.
class OnlineOfflineStatusMobile : public OnlineOfflineStatus {
    Q_OBJECT
public:
    explicit OnlineOfflineStatusMobile(StatusPillDeps deps, QWidget* parent = nullptr);
};

} // namespace view
