#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class AppSettingsProvider;
class QLabel;

namespace feedback {
class UserFeedback;
}
namespace ui {
class AppBar;
}

namespace view {

// The signed-in user's name, type and e-mail address; changes nothing.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    // statusChip: the connection chip of the top bar (may be null). onClose: takes the page off
    // the navigator.
    ProfilePage(AppSettingsProvider* appSettings, feedback::UserFeedback* feedback,
                QWidget* statusChip, std::function<void()> onClose, QWidget* parent = nullptr);

    bool showsLoading() const;
    ui::AppBar* appBar() const { return m_appBar; }
    QWidget* panel() const { return m_panel; }
    QString badgeText() const;
    // The values of the "Username", "Type" and "Email" rows, in order.
    QStringList rowValues() const;

    // The badge's letter: the first character of the name in capitals; "" for an empty name.
    static QString badgeLetter(const QString& name);

    struct PanelGeometry {
        int width;
        int height;
        int topMargin;
    };
    // The panel's size for a window of that size (Responsive's breakpoints).
    static PanelGeometry panelGeometry(double windowWidth, double windowHeight);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void buildPanel();
    void fitPanel();

    QPointer<AppSettingsProvider> m_appSettings;
    feedback::UserFeedback* m_feedback;
    std::function<void()> m_onClose;
    ui::AppBar* m_appBar = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_badge = nullptr;
    QStringList m_values;
    bool m_builtMobile = false;
};

} // namespace view
