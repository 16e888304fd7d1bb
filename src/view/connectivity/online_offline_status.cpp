/*
 * Shows the connection as a dot and a word, with a slot before them for a refresh button or a
 * progress spinner. The change signals of the connectivity, download and catalogue objects all
 * lead to refresh, which reads the three afresh, stops when nothing differs, and otherwise lets
 * downloadStateOf and refreshSlotOf decide what the slot holds. A tap on the button starts a
 * catalogue refresh when connected, and its progress returns through those signals. The objects
 * are held as plain pointers, so those given must outlive the pill.
 */
#include "view/connectivity/online_offline_status.h"

#include "constants/constant_colors.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/data_sync/data_sync_progress.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/connectivity/glyphs.h"
#include "view/connectivity/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace view {

namespace {
constexpr quint32 kOnlineGreen = 0xFF4CAF50;
constexpr quint32 kOfflineRed = 0xFFF44336;
constexpr quint32 kSpinnerTrack = 0xFFE0E0E0;

class Dot : public QWidget {
public:
    explicit Dot(int size) { setFixedSize(size, size); }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// The accent-coloured rounded box with a white refresh arrow.
class RefreshButton : public QToolButton {
public:
    explicit RefreshButton(int iconSize) {
        setObjectName(QStringLiteral("refreshLocalDataButton"));
        // Six pixels of colour around the icon on each side: an 18 pixel icon makes a 30 pixel
        // button, a 22 pixel one 34.
        setFixedSize(iconSize + 12, iconSize + 12);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Refresh local data"));
        m_iconSize = iconSize;
    }

protected:
    // The base class's painting is not called, so the box and arrow are all that appears.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::color(constants::ConstantColors::primaryOrange));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        const QRectF icon((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize,
                          m_iconSize);
        paintGlyph(painter, Glyph::Refresh, icon, Qt::white);
    }

private:
    int m_iconSize = 18;
};
} // namespace

// A staged refresh takes precedence over the background download. With (0.4, 5, 0.7) the result is
// active at 0.4; with (-1, 0, 0.7) it is inactive at 0.7; with (-1, 0, -1) it is inactive without
// progress. A refresh progress with a stage count of 0 does not count as active.
DownloadState downloadStateOf(double refreshProgress, int stageCount, double downloadProgress) {
    DownloadState state;
    state.isActive = refreshProgress >= 0 && stageCount > 0;
    if (state.isActive)
        state.progress = std::clamp(refreshProgress, 0.0, 1.0);
    else if (downloadProgress >= 0)
        state.progress = std::clamp(downloadProgress, 0.0, 1.0);
    return state;
}

RefreshSlot refreshSlotOf(bool showRefresh, const DownloadState& state, bool isCatItemLoading) {
    if (!showRefresh)
        return {};
    // Both fields are tested, so an active state without progress would still get a spinner, one
    // without a value; downloadStateOf sets the progress whenever it sets isActive.
    if (!state.isActive && !state.progress)
        return isCatItemLoading ? RefreshSlot{RefreshSlotKind::Spinner, std::nullopt}
                                : RefreshSlot{RefreshSlotKind::Button, std::nullopt};
    return RefreshSlot{RefreshSlotKind::Spinner, state.progress};
}

OnlineOfflineStatus::OnlineOfflineStatus(StatusPillDeps deps, bool showRefresh, QWidget* parent)
    : OnlineOfflineStatus(std::move(deps), showRefresh, false, parent) {}

OnlineOfflineStatus::OnlineOfflineStatus(StatusPillDeps deps, bool showRefresh, bool mobile,
                                         QWidget* parent)
    : QWidget(parent)
    , m_deps(deps)
    , m_showRefresh(showRefresh)
    , m_mobile(mobile) {
    setObjectName(QStringLiteral("onlineOfflineStatus"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(mobile ? 4 : 8, 2, mobile ? 4 : 8, 2);
    m_row->setSpacing(mobile ? 5 : 8);
    m_slotBox = new QWidget(this);
    auto* slotLayout = new QHBoxLayout(m_slotBox);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_slotBox);
    m_dot = new Dot(mobile ? 8 : 10);
    m_row->addWidget(m_dot);
    m_word = new QLabel(this);
    m_word->setFont(ui::pixelFont(mobile ? 12 : 14, ui::kSemiBold));
    QPalette palette = m_word->palette();
    palette.setColor(QPalette::WindowText, ui::color(constants::ConstantColors::paragraphGrey));
    m_word->setPalette(palette);
    m_row->addWidget(m_word);

    // Each source may be null. It is then not listened to, and refresh takes its part as offline,
    // no download or no categories loading.
    if (m_deps.connectivity)
        connect(m_deps.connectivity, &ConnectivityProvider::changed, this,
                &OnlineOfflineStatus::refresh);
    if (m_deps.dataSync)
        connect(m_deps.dataSync, &DataSyncProgress::changed, this, &OnlineOfflineStatus::refresh);
    if (m_deps.catalogue)
        connect(m_deps.catalogue, &CatItemProvider::changed, this, &OnlineOfflineStatus::refresh);
    refresh();
}

void OnlineOfflineStatus::refresh() {
    const bool online = m_deps.connectivity && m_deps.connectivity->isConnected();
    const DownloadState state =
        m_deps.dataSync
            ? downloadStateOf(m_deps.dataSync->overallProgress(), m_deps.dataSync->stageCount(),
                              m_deps.dataSync->progress())
            : DownloadState{};
    const bool catLoading = m_deps.catalogue && m_deps.catalogue->isLoadingCategories();
    // m_hasKey lets the first call through. Without it a pill that starts offline with nothing
    // loading would equal the members' defaults, and its word and slot would never be filled.
    if (m_hasKey && online == m_online && state == m_state && catLoading == m_catLoading)
        return;
    m_hasKey = true;
    m_online = online;
    m_state = state;
    m_catLoading = catLoading;
    ++m_redraws;

    // The cast holds because the constructor puts nothing but a Dot in m_dot, which is declared as
    // QWidget since Dot is local to this source.
    static_cast<Dot*>(m_dot)->setColor(ui::color(online ? kOnlineGreen : kOfflineRed));
    m_word->setText(online ? QStringLiteral("Online") : QStringLiteral("Offline"));

    const RefreshSlot slot = refreshSlotOf(m_showRefresh, state, catLoading);
    // A spinner already shown is kept and only given the new value, so progress steps do not
    // rebuild the widget, and an endless spin is not restarted.
    if (slot.kind == m_slot.kind && slot.kind == RefreshSlotKind::Spinner && m_spinner) {
        m_slot = slot;
        m_spinner->setValue(slot.value);
        return;
    }
    m_slot = slot;
    // Deletion is deferred because this may run inside the button's own clicked signal, if the
    // catalogue or download object reports a change before refreshAllLocalData returns. Deleting
    // the button at once would destroy the sender during its signal.
    if (m_refreshButton)
        m_refreshButton->deleteLater();
    if (m_spinner)
        m_spinner->deleteLater();
    // Cleared by hand, since a QPointer becomes null only when the deferred deletion really
    // happens; until then the accessors would return the outgoing widget.
    m_refreshButton = nullptr;
    m_spinner = nullptr;
    switch (slot.kind) {
    case RefreshSlotKind::None:
        // A hidden box takes no room in the row, so the dot moves to the left edge.
        m_slotBox->hide();
        return;
    case RefreshSlotKind::Button: {
        auto* button = new RefreshButton(m_mobile ? 22 : 18);
        connect(button, &QToolButton::clicked, this, &OnlineOfflineStatus::tapRefresh);
        m_refreshButton = button;
        m_slotBox->layout()->addWidget(button);
        break;
    }
    case RefreshSlotKind::Spinner:
        m_spinner = new ProgressRing(m_mobile ? 30 : 45, m_mobile ? 3 : 4,
                                     ui::color(constants::ConstantColors::primaryOrange),
                                     ui::color(kSpinnerTrack));
        m_spinner->setValue(slot.value);
        m_slotBox->layout()->addWidget(m_spinner);
        break;
    }
    m_slotBox->show();
}

void OnlineOfflineStatus::tapRefresh() {
    // Sounds for every tap, also one that is then refused for lack of a connection.
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    // Asks the provider at the moment of the tap instead of using m_online, the state last drawn.
    // A null provider counts as offline and leads to the message.
    if (m_deps.connectivity && m_deps.connectivity->isConnected()) {
        // Not waited for: the refresh reports its stages, which turn the slot into the spinner.
        if (m_deps.catalogue)
            m_deps.catalogue->refreshAllLocalData();
        return;
    }
    if (m_deps.feedback)
        m_deps.feedback->showMsg(kRefreshNeedsConnection);
}

OnlineOfflineStatusMobile::OnlineOfflineStatusMobile(StatusPillDeps deps, QWidget* parent)
    : OnlineOfflineStatus(std::move(deps), true, true, parent) {
    // Replaces the name the base constructor has just set, so a lookup or style rule for the base
    // name does not match the phone pill.
    setObjectName(QStringLiteral("onlineOfflineStatusMobile"));
}

} // namespace view

#include "moc_online_offline_status.cpp"
