/*
 * Watches the connection for a wrapped page and drops the cart's voucher when the connection goes
 * away. The constructor records the connection state at that moment, and each change signal
 * compares the new state with the recorded one before replacing it. A loss queues the clearing for
 * a later turn of the event loop, where the two hooks decide whether there is a voucher and remove
 * it. The message bar is a child laid over the page outside the layout, so it has to be placed by
 * hand on showing and on resizing.
 */
#include "view/connectivity/voucher_offline_guard.h"

#include "providers/connectivity/connectivity_provider.h"
#include "ui/styles.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace view {

// An unset previous state counts as not connected: (unset, false) gives false, (true, false) gives
// true.
bool voucherGuardClears(std::optional<bool> wasConnected, bool isConnected) {
    return wasConnected.value_or(false) && !isConnected;
}

VoucherOfflineGuard::VoucherOfflineGuard(QWidget* child, ConnectivityProvider* connectivity,
                                         VoucherGuardHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_connectivity(connectivity)
    , m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("voucherOfflineGuard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    if (m_connectivity) {
        connect(m_connectivity, &ConnectivityProvider::changed, this,
                &VoucherOfflineGuard::connectivityChanged);
        // Without this starting value, the first loss after construction would find no earlier
        // state and clear nothing.
        m_wasConnected = m_connectivity->isConnected();
    }
}

void VoucherOfflineGuard::connectivityChanged() {
    const bool connected = m_connectivity && m_connectivity->isConnected();
    // The zero timer runs after the current signal handling has returned; with this as its
    // context, it is dropped if the guard is destroyed first.
    if (voucherGuardClears(m_wasConnected, connected))
        QTimer::singleShot(0, this, &VoucherOfflineGuard::clearAfterFrame);
    m_wasConnected = connected;
}

void VoucherOfflineGuard::clearAfterFrame() {
    // Both hooks must be set before either is called, since calling an empty std::function throws.
    if (!m_hooks.clearVoucher || !m_hooks.hasVoucherToClear || !m_hooks.hasVoucherToClear())
        return;
    m_hooks.clearVoucher();
    showSnackBar(kVoucherRemoved);
}

void VoucherOfflineGuard::showSnackBar(const QString& text) {
    if (!m_snack) {
        m_snack = new QLabel(this);
        m_snack->setObjectName(QStringLiteral("voucherSnackBar"));
        m_snack->setWordWrap(true);
        m_snack->setFont(ui::pixelFont(14));
        m_snack->setStyleSheet(QStringLiteral("#voucherSnackBar { background: #FF9800; color: "
                                              "white; padding: 14px 16px; }"));
        m_snackTimer = new QTimer(this);
        m_snackTimer->setSingleShot(true);
        connect(m_snackTimer, &QTimer::timeout, m_snack, &QWidget::hide);
    }
    m_snack->setText(text);
    placeSnackBar();
    m_snack->show();
    m_snack->raise();
    // Starting a running timer restarts it, so a second message gets its full 4 seconds.
    m_snackTimer->start(4000);
}

void VoucherOfflineGuard::placeSnackBar() {
    if (!m_snack)
        return;
    // heightForWidth gives the wrapped text's height at the full width; when it is not positive,
    // the size hint is used.
    const int height = m_snack->heightForWidth(width());
    const int h = height > 0 ? height : m_snack->sizeHint().height();
    m_snack->setGeometry(0, this->height() - h, width(), h);
}

void VoucherOfflineGuard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSnackBar();
}

} // namespace view

#include "moc_voucher_offline_guard.cpp"
