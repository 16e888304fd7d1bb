#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ConnectivityProvider;
class QLabel;
class QTimer;

namespace view {

// Whether a connectivity change seen by the guard must clear the cart's voucher: only a change
// from connected to not connected. A start without a connection (nothing seen before) and a
// change back to connected clear nothing.
bool voucherGuardClears(std::optional<bool> wasConnected, bool isConnected);

struct VoucherGuardHooks {
    // Whether the cart holds a voucher to clear (outside active-table cart mode, a voucher
    // applied or a voucher deduction above zero). Unset: never.
    std::function<bool()> hasVoucherToClear;
    // Clears it without waiting. Unset: nothing is cleared and nothing is said.
    std::function<void()> clearVoucher;
};

// An invisible wrapper around the application's first page: when the connection is lost while
// a voucher is applied it removes the voucher and says so in an orange bar at the bottom of the
// window for 4 s.
class VoucherOfflineGuard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kVoucherRemoved =
        QStringLiteral("Voucher removed - internet connection required to keep it applied.");

    VoucherOfflineGuard(QWidget* child, ConnectivityProvider* connectivity, VoucherGuardHooks hooks,
                        QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // The bottom bar; null until it has been shown once.
    QLabel* snackBar() const { return m_snack; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectivityChanged();
    void clearAfterFrame();
    void showSnackBar(const QString& text);
    void placeSnackBar();

    QWidget* m_child;
    QPointer<ConnectivityProvider> m_connectivity;
    VoucherGuardHooks m_hooks;
    std::optional<bool> m_wasConnected;
    QLabel* m_snack = nullptr;
    QTimer* m_snackTimer = nullptr;
};

} // namespace view
