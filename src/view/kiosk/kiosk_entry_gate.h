#pragma once

#include "view/kiosk/kiosk_deps.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace view {

class KioskAppRoot;

// Shows its child, or the kiosk shell in its place while kiosk mode is on, following the mode's
// notifier. It never navigates: it swaps what it shows. The child is built the first time it is
// to be shown (so a device in kiosk mode never builds it) and kept; every switch to kiosk mode
// builds a fresh shell.
class KioskEntryGate : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;

    KioskEntryGate(KioskDeps deps, Builder buildChild, QWidget* parent = nullptr);

    bool showKiosk() const { return m_showKiosk; }
    QWidget* child() const { return m_child; }
    KioskAppRoot* shell() const { return m_shell; }
    // The shells built so far.
    int shellsBuilt() const { return m_shellsBuilt; }

    // The shell's way out; the mode flag is the staff exit's to change.
    void exitKiosk();
    // While the shell shows: replaces it by a fresh one.
    void restartShell();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onChange(bool kiosk);
    void rebuild();

    KioskDeps m_deps;
    Builder m_buildChild;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_child;
    QPointer<KioskAppRoot> m_shell;
    bool m_showKiosk = false;
    int m_shellsBuilt = 0;
};

} // namespace view
