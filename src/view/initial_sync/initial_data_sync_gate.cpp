/*
 * Covers the screen with a progress or locked card until the provider's integrity check succeeds,
 * then puts the builder's widget in their place. The provider holds the state: its changed signal,
 * and each show of the gate, lead to rebuild, which reads the status, refreshes the matching card
 * from the provider and switches the stack to it. The free functions turn raw status, attempt and
 * progress values into views, texts and bar values, and hold no state. The stage rows are made
 * once, from the initial timeline, and later updates find them by position, so the order of stages
 * must stay the same.
 */
#include "view/initial_sync/initial_data_sync_gate.h"

#include "constants/constant_colors.h"
#include "ui/styles.h"
#include "view/connectivity/glyphs.h"
#include "view/connectivity/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace view {

namespace {

using constants::ConstantColors;

constexpr int kCardMaxWidth = 420;
constexpr quint32 kCompletedGreen = 0xFF43A047;
constexpr quint32 kRunningBlueGrey = 0xFF37474F;
constexpr quint32 kPendingGrey = 0xFF9E9E9E;
constexpr quint32 kLockRed = 0xFFD32F2F;
constexpr quint32 kTrackGrey = 0xFFE0E0E0;

// One stage's icon: a green check circle when done, a grey empty circle while pending, and a
// small progress ring while it runs.
class StageIcon : public QWidget {
public:
    StageIcon() {
        setFixedSize(24, 24);
        m_ring = new ProgressRing(24, 3, ui::color(ConstantColors::primaryOrange),
                                  ui::color(kTrackGrey), this);
        // Matches the initial pending status, in which the grey circle is painted instead.
        m_ring->hide();
    }
    void setEntry(const IntegrityStageTimelineEntry& entry) {
        m_status = entry.status;
        // The ring is a child lying over the whole icon, so it must be hidden for the circles
        // drawn by paintEvent to be seen. It gets its value in every state, but that shows only
        // while running.
        m_ring->setVisible(entry.status == StageProgressState::running);
        m_ring->setValue(stageSpinnerValue(entry));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The ring child does the drawing in this state, and a circle painted here would show
        // behind it.
        if (m_status == StageProgressState::running)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the outline: the 24 pixel square becomes 1.5 to 22.5, and a 2
        // pixel pen reaches 1 pixel further out, to 0.5 and 23.5, still inside the widget.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (m_status == StageProgressState::pending) {
            painter.setPen(QPen(ui::color(kPendingGrey), 2));
            painter.drawEllipse(box);
            return;
        }
        // What remains is the completed state: a filled disc without outline, then a white tick
        // whose points are fixed for the 24 pixel size set in the constructor.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::color(kCompletedGreen));
        painter.drawEllipse(box);
        painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 8.5)}));
    }

private:
    StageProgressState m_status = StageProgressState::pending;
    ProgressRing* m_ring = nullptr;
};

// The label has no parent yet; the layout it is added to gives it one. Its colour goes in the
// palette rather than a style sheet, so that setTextColor can change it later in the same way.
QLabel* gateLabel(const QString& text, int size, QFont::Weight weight, quint32 argb,
                  Qt::Alignment align = Qt::AlignHCenter) {
    auto* l = new QLabel(text);
    l->setFont(ui::pixelFont(size, weight));
    l->setAlignment(align);
    l->setWordWrap(true);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, ui::color(argb));
    l->setPalette(palette);
    return l;
}

void setTextColor(QLabel* l, quint32 argb) {
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, ui::color(argb));
    l->setPalette(palette);
}

// A page filling the screen with one card of at most 420 pixels in its centre.
QWidget* centredCard(QWidget*& card, const QString& style) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, ui::color(ConstantColors::cardGrey));
    page->setPalette(palette);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Handed back through the reference parameter, so the caller can fill the card while the
    // function returns the page around it.
    card = new QWidget;
    card->setObjectName(QStringLiteral("gateCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(style);
    card->setMaximumWidth(kCardMaxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch of 100 against 1 on each side gives the card nearly all the width of a narrow
    // window. Once it reaches its maximum, the two side stretches share what is left and keep it
    // centred.
    row->addWidget(card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return page;
}

quint32 stageTitleColor(StageProgressState status) {
    switch (status) {
    case StageProgressState::completed:
        return kCompletedGreen;
    case StageProgressState::running:
        return kRunningBlueGrey;
    case StageProgressState::pending:
        return kPendingGrey;
    }
    // Reached only by a value that is none of the enumerators above.
    return kPendingGrey;
}

} // namespace

// A check that has not reported yet counts as progress, so the gate has a page to show from its
// construction on.
GateView gateViewFor(IntegrityCheckStatus status) {
    switch (status) {
    case IntegrityCheckStatus::unknown:
    case IntegrityCheckStatus::running:
        return GateView::Progress;
    case IntegrityCheckStatus::locked:
        return GateView::Locked;
    case IntegrityCheckStatus::success:
        return GateView::Home;
    }
    return GateView::Progress;
}

QString attemptText(int attempt) {
    if (attempt < 1)
        return QStringLiteral("Preparing…");
    return QStringLiteral("Attempt %1 of %2")
        .arg(attempt)
        .arg(IntegrityCheckProvider::kMaxAttempts);
}

// Unlike attemptText, this has no special case below 1: an attempt of 0 reads as 0 used.
QString attemptsUsedText(int attempt) {
    return QStringLiteral("Attempts used: %1 / %2")
        .arg(attempt)
        .arg(IntegrityCheckProvider::kMaxAttempts);
}

// A message that is present but empty is treated like a missing one, so the locked card is not
// left without an explanation.
QString lockedMessage(const std::optional<QString>& errorMessage) {
    if (errorMessage && !errorMessage->isEmpty())
        return *errorMessage;
    return QStringLiteral("Unable to sync required data.");
}

// A progress of 0 gives no value rather than an empty bar, and 1.3 gives 1.0.
std::optional<double> overallBarValue(double progress) {
    if (progress > 0)
        return std::clamp(progress, 0.0, 1.0);
    return std::nullopt;
}

std::optional<QString> stageDetailText(const IntegrityStageTimelineEntry& entry) {
    // Written as a negated comparison, the test also turns away a progress that is not a number,
    // which would otherwise reach the rounding below.
    if (entry.stage != IntegrityStage::menu || entry.status != StageProgressState::running ||
        !(entry.progress > 0))
        return std::nullopt;
    // Clamped before rounding: 0.456 gives 46, 1.2 gives 100, and a tiny 0.004 gives 0 although
    // the line is shown.
    const long percent = std::lround(std::clamp(entry.progress * 100, 0.0, 100.0));
    return QStringLiteral("%1% complete").arg(percent);
}

// A progress above 1 is not clamped as in overallBarValue: 1.2 fills the overall bar but makes a
// stage's ring spin.
std::optional<double> stageSpinnerValue(const IntegrityStageTimelineEntry& entry) {
    if (entry.progress > 0 && entry.progress <= 1)
        return entry.progress;
    return std::nullopt;
}

// The provider is kept by reference and must outlive the gate.
InitialDataSyncGate::InitialDataSyncGate(IntegrityCheckProvider& provider, Builder builder,
                                         QWidget* parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_builder(std::move(builder)) {
    setObjectName(QStringLiteral("initialDataSyncGate"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_progressView = buildProgressView();
    m_lockedView = buildLockedView();
    m_stack->addWidget(m_progressView);
    m_stack->addWidget(m_lockedView);
    connect(&m_provider, &IntegrityCheckProvider::changed, this, &InitialDataSyncGate::rebuild);
    // The gate is not visible yet, so a check that has already succeeded still gives the progress
    // page here; showEvent runs this again and builds the home screen then.
    rebuild();
}

void InitialDataSyncGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rebuild();
    // Hiding and showing the gate again refreshes the view but does not start a second check.
    if (m_checkRequested)
        return;
    m_checkRequested = true;
    // After the first frame, and only while the gate still exists.
    QTimer::singleShot(0, this, [this] { m_provider.ensureIntegrity(false); });
}

// Picks the page from the provider's current status alone, so it can be called at any time. If the
// status leaves success later, the progress or locked page comes back while the child stays in the
// stack, ready to be shown again without another builder call.
void InitialDataSyncGate::rebuild() {
    const GateView wanted = gateViewFor(m_provider.status());
    if (wanted == GateView::Home) {
        // Built once, and only for a gate on screen: a gate being replaced builds nothing.
        if (!m_child && isVisible() && m_builder) {
            // Counts calls, not screens: when the builder returns null, m_child stays null and the
            // next rebuild on screen calls it again.
            ++m_builderCalls;
            m_child = m_builder(this);
            if (m_child)
                m_stack->addWidget(m_child);
        }
        if (m_child) {
            m_stack->setCurrentWidget(m_child);
            m_view = GateView::Home;
            return;
        }
        // Success without a home screen, because the gate is hidden or the builder gave nothing:
        // the progress page stays, and shownView reports Progress rather than Home.
        updateProgressView();
        m_stack->setCurrentWidget(m_progressView);
        m_view = GateView::Progress;
        return;
    }
    if (wanted == GateView::Locked) {
        updateLockedView();
        m_stack->setCurrentWidget(m_lockedView);
    } else {
        updateProgressView();
        m_stack->setCurrentWidget(m_progressView);
    }
    m_view = wanted;
}

QWidget* InitialDataSyncGate::buildProgressView() {
    QWidget* card = nullptr;
    QWidget* page = centredCard(card, QStringLiteral("#gateCard { background: white; border: "
                                                     "1px solid #EAECF0; border-radius: 16px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(
        new GlyphIcon(Glyph::CloudDownload, ui::color(ConstantColors::primaryOrange), 48), 0,
        Qt::AlignHCenter);
    column->addWidget(gateLabel(QStringLiteral("Syncing Required Data"), 20, ui::kSemiBold,
                                ConstantColors::headingBlack));
    m_statusLabel = gateLabel(QString(), 14, QFont::Normal, ConstantColors::paragraphGrey);
    column->addWidget(m_statusLabel);
    m_bar = new QProgressBar;
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: #EEEEEE; border: none; border-radius: 3px; } "
                       "QProgressBar::chunk { background: #FF5722; border-radius: 3px; }"));
    column->addWidget(m_bar);
    m_attemptLabel = gateLabel(QString(), 13, QFont::Normal, kPendingGrey);
    column->addWidget(m_attemptLabel);
    column->addSpacing(4);
    // Each stage adds one entry to each of the three lists, so one index finds the icon, title and
    // detail of a row in updateProgressView.
    for (const IntegrityStageTimelineEntry& entry : IntegrityCheckProvider::initialTimeline()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* icon = new StageIcon;
        m_stageIcons.append(icon);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = gateLabel(entry.title, 14, ui::kSemiBold, kPendingGrey, Qt::AlignLeft);
        auto* detail = gateLabel(QString(), 12, QFont::Normal, kPendingGrey, Qt::AlignLeft);
        // A hidden label takes no room in the layout, so a stage without a detail line has no gap
        // under its title.
        detail->hide();
        m_stageTitles.append(title);
        m_stageDetails.append(detail);
        texts->addWidget(title);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    return page;
}

QWidget* InitialDataSyncGate::buildLockedView() {
    QWidget* card = nullptr;
    QWidget* page = centredCard(card, QStringLiteral("#gateCard { background: #FFEBEE; border: "
                                                     "1px solid #FFCDD2; border-radius: 16px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(new GlyphIcon(Glyph::Lock, ui::color(kLockRed), 48), 0, Qt::AlignHCenter);
    column->addWidget(gateLabel(QStringLiteral("Sync Required"), 20, ui::kSemiBold,
                                ConstantColors::headingBlack));
    m_lockedMessage = gateLabel(QString(), 14, QFont::Normal, ConstantColors::labelDarkGrey);
    column->addWidget(m_lockedMessage);
    m_attemptsUsed = gateLabel(QString(), 13, QFont::Normal, kPendingGrey);
    column->addWidget(m_attemptsUsed);
    m_retry = new QPushButton(QStringLiteral("Retry Sync"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setMinimumHeight(40);
    m_retry->setFont(ui::pixelFont(15, ui::kSemiBold));
    QPixmap arrow(18, 18);
    arrow.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon; a pixmap
        // should not be copied while it is still being painted on.
        QPainter painter(&arrow);
        paintGlyph(painter, Glyph::Refresh, QRectF(0, 0, 18, 18), Qt::white);
    }
    m_retry->setIcon(QIcon(arrow));
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { background: #FF5722; color: white; "
                       "border: none; border-radius: 8px; padding: 8px 18px; }"));
    // The click only asks the provider to try again; the page changes when the provider's signal
    // leads to rebuild.
    connect(m_retry, &QPushButton::clicked, this, [this] { m_provider.retry(); });
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    return page;
}

void InitialDataSyncGate::updateProgressView() {
    m_statusLabel->setText(m_provider.statusMessage());
    const std::optional<double> value = overallBarValue(m_provider.progress());
    if (value) {
        // Set again on each update, because a former update without a value may have left the
        // range at 0 to 0. Steps of a thousandth keep the movement fine: 0.4567 becomes 457.
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(std::lround(*value * 1000)));
    } else {
        // No range: the bar runs its endless animation.
        m_bar->setRange(0, 0);
    }
    m_attemptLabel->setText(attemptText(m_provider.attempt()));
    const QList<IntegrityStageTimelineEntry>& timeline = m_provider.stageTimeline();
    // Bounded by both lists: stages beyond the rows built are ignored, and rows beyond the
    // timeline keep their last look.
    for (qsizetype i = 0; i < timeline.size() && i < m_stageTitles.size(); ++i) {
        const IntegrityStageTimelineEntry& entry = timeline.at(i);
        // The cast holds because buildProgressView puts nothing but StageIcon objects in this
        // list; the header knows them only as QWidget, since the class is local to this source.
        static_cast<StageIcon*>(m_stageIcons.at(i))->setEntry(entry);
        setTextColor(m_stageTitles.at(i), stageTitleColor(entry.status));
        const std::optional<QString> detail = stageDetailText(entry);
        m_stageDetails.at(i)->setText(detail.value_or(QString()));
        m_stageDetails.at(i)->setVisible(detail.has_value());
    }
}

// Runs before the locked page is raised, so the message and attempt count of an earlier failure
// are not seen.
void InitialDataSyncGate::updateLockedView() {
    m_lockedMessage->setText(lockedMessage(m_provider.errorMessage()));
    m_attemptsUsed->setText(attemptsUsedText(m_provider.attempt()));
}

} // namespace view

#include "moc_initial_data_sync_gate.cpp"
