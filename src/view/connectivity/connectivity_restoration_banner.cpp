/*
 * Shows a green notice row whose visibility follows two flags: whether the product area has it
 * present and whether the user dismissed it. setPresent and the cross each change a flag and then
 * go through apply, which shows the banner only when it is present and not dismissed. "Sync Now"
 * calls the callback handed to the constructor and leaves both flags alone.
 */
#include "view/connectivity/connectivity_restoration_banner.h"

#include "ui/styles.h"
#include "view/connectivity/glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {
constexpr quint32 kBannerGreen = 0xFF2E7D32;
} // namespace

ConnectivityRestorationBanner::ConnectivityRestorationBanner(std::function<void()> openSync,
                                                             QWidget* parent)
    : QWidget(parent)
    , m_openSync(std::move(openSync)) {
    setObjectName(QStringLiteral("restorationBanner"));
    // A QWidget subclass paints its style sheet's background only with this attribute; the box
    // would otherwise be missing.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#restorationBanner { background: #E8F5E9; border: 1px solid "
                                 "#66BB6A; border-radius: 10px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);
    row->addWidget(new GlyphIcon(Glyph::CloudCheck, ui::color(kBannerGreen), 28), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(kTitle, this);
    title->setFont(ui::pixelFont(15, ui::kSemiBold));
    texts->addWidget(title);
    auto* text = new QLabel(kText, this);
    text->setWordWrap(true);
    text->setFont(ui::pixelFont(13));
    texts->addWidget(text);
    row->addLayout(texts, 1);
    m_syncNow = new QPushButton(QStringLiteral("Sync Now"), this);
    m_syncNow->setFlat(true);
    m_syncNow->setCursor(Qt::PointingHandCursor);
    m_syncNow->setStyleSheet(QStringLiteral("QPushButton { color: #2E7D32; font-weight: 600; "
                                            "border: none; padding: 6px 10px; } "
                                            "QPushButton:disabled { color: #9E9E9E; }"));
    m_syncNow->setEnabled(bool(m_openSync));
    connect(m_syncNow, &QPushButton::clicked, this, [this] {
        if (m_openSync)
            m_openSync();
    });
    row->addWidget(m_syncNow, 0, Qt::AlignVCenter);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setFixedSize(28, 28);
    auto* cross = new GlyphIcon(Glyph::Close, ui::color(kBannerGreen), 20, m_close);
    // Centres the cross: (28 - 20) / 2 = 4 pixels on each side.
    cross->move(4, 4);
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_dismissed = true;
        apply();
    });
    row->addWidget(m_close, 0, Qt::AlignTop);
    // Matches m_present starting as false; hiding explicitly also keeps the parent's show from
    // revealing the banner before setPresent(true).
    QWidget::setVisible(false);
}

void ConnectivityRestorationBanner::setPresent(bool present) {
    // Only the step from absent to present clears the dismissal, so a repeated setPresent(true)
    // does not reopen a closed banner.
    if (present && !m_present)
        m_dismissed = false;
    m_present = present;
    apply();
}

void ConnectivityRestorationBanner::apply() {
    setVisible(m_present && !m_dismissed);
}

} // namespace view

#include "moc_connectivity_restoration_banner.cpp"
