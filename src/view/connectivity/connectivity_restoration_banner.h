#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace view {

// The notice on the home's product area when the connection returns while orders wait for
// upload: "Sync Now" opens the page where they are synced (the banner stays), the cross hides it
// until the product area takes it away and brings it back.
class ConnectivityRestorationBanner : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Internet connection restored");
    static inline const QString kText = QStringLiteral(
        "You have pending orders that need to be synced. Tap 'Sync Now' to sync them.");

    // openSync: opens the sync page; while unset "Sync Now" is greyed.
    explicit ConnectivityRestorationBanner(std::function<void()> openSync,
                                           QWidget* parent = nullptr);

    // The product area adds (true) or removes (false) the banner. Added again after a removal it
    // shows again even when it had been dismissed.
    void setPresent(bool present);
    bool isPresent() const { return m_present; }
    bool isDismissed() const { return m_dismissed; }

    QPushButton* syncNowButton() const { return m_syncNow; }
    QToolButton* closeButton() const { return m_close; }

private:
    void apply();

    std::function<void()> m_openSync;
    bool m_present = false;
    bool m_dismissed = false;
    QPushButton* m_syncNow = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace view
