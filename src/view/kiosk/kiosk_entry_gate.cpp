#include "view/kiosk/kiosk_entry_gate.h"

#include "data/kiosk_mode_store.h"
#include "view/kiosk/kiosk_app_root.h"

#include <QDebug>
#include <QStackedLayout>

#include <exception>

namespace view {

KioskEntryGate::KioskEntryGate(KioskDeps deps, Builder buildChild, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_buildChild(std::move(buildChild)) {
    setObjectName(QStringLiteral("kioskEntryGate"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The stored flag is read before anything is built, so a kiosk never shows the staff screens
    // for a moment at start.
    try {
        KioskModeStore::isKioskMode();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Kiosk] mode not read: ") +
                                    QString::fromUtf8(e.what());
    }
    m_showKiosk = KioskModeStore::isKioskModeNotifier().value();
    connect(&KioskModeStore::isKioskModeNotifier(), &KioskModeNotifier::changed, this,
            &KioskEntryGate::onChange);
}

void KioskEntryGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_child && !m_shell)
        rebuild();
}

void KioskEntryGate::onChange(bool kiosk) {
    if (kiosk == m_showKiosk)
        return;
    m_showKiosk = kiosk;
    // Before its first showing the gate only notes the mode.
    if (m_child || m_shell)
        rebuild();
}

void KioskEntryGate::exitKiosk() {
    if (!m_showKiosk)
        return;
    m_showKiosk = false;
    rebuild();
}

void KioskEntryGate::restartShell() {
    if (!m_showKiosk || !m_shell)
        return;
    KioskAppRoot* old = m_shell;
    m_shell = nullptr;
    rebuild();
    m_stack->removeWidget(old);
    old->hide();
    old->deleteLater();
}

void KioskEntryGate::rebuild() {
    if (m_showKiosk) {
        if (m_shell)
            return;
        QPointer<KioskEntryGate> self(this);
        m_shell = new KioskAppRoot(m_deps, [self] {
            if (self)
                self->exitKiosk();
        });
        ++m_shellsBuilt;
        m_stack->addWidget(m_shell);
        m_stack->setCurrentWidget(m_shell);
        m_shell->setFocus();
        return;
    }
    if (!m_child && m_buildChild) {
        m_child = m_buildChild();
        if (m_child)
            m_stack->addWidget(m_child);
    }
    if (m_child)
        m_stack->setCurrentWidget(m_child);
    if (m_shell) {
        // The shell may be the caller (its exit button): it goes once the call has returned.
        KioskAppRoot* old = m_shell;
        m_shell = nullptr;
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

} // namespace view

#include "moc_kiosk_entry_gate.cpp"
