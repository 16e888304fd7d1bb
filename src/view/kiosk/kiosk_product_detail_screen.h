#pragma once

#include <QPointer>
#include <QWidget>

namespace view {

class KioskAppRoot;
class KioskPageBar;
class ProductDetailsHost;

// The item the menu opened, to choose a size, add-ons, a quantity and a note and add it. The add
// closes this page through the cart engine's close hook, which the shell holds.
class KioskProductDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit KioskProductDetailScreen(KioskAppRoot* shell, QWidget* parent = nullptr);

    KioskPageBar* bar() const { return m_bar; }
    ProductDetailsHost* host() const { return m_host; }

private:
    void close();

    QPointer<KioskAppRoot> m_shell;
    KioskPageBar* m_bar = nullptr;
    ProductDetailsHost* m_host = nullptr;
};

} // namespace view
