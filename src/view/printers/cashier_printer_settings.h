#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class PrinterSettingsProvider;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace feedback {
class UserFeedback;
}
namespace ui {
class AppBar;
}

namespace view {

// How the page reads and writes one receipt section switch, found by its settings-table key.
using CashierGetter = std::function<bool(const PrinterSettingsProvider&)>;
using CashierSetter = std::function<QCoro::Task<void>(PrinterSettingsProvider&, bool)>;
const QHash<QString, CashierGetter>& cashierGetters();
const QHash<QString, CashierSetter>& cashierSetters();

// "Receipt Print Settings": the sixteen receipt sections of the cashier role, each with an
// "Off"/"On" control that stores a change at once. A list in a phone-sized window, a two-column
// grid otherwise.
class CashierPrinterSettings : public QWidget {
    Q_OBJECT
public:
    struct RowSpec {
        QString label;
        QString key;
    };
    // The rows, from the receipt's head to its foot.
    static const QList<RowSpec>& rows();

    CashierPrinterSettings(PrinterSettingsProvider* settings, feedback::UserFeedback* feedback,
                           QWidget* statusChip, std::function<void()> onClose,
                           QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return m_appBar; }
    bool showsSpinner() const;
    bool isGrid() const { return m_builtGrid; }
    int rowCount() const { return int(m_tiles.size()); }
    QString rowLabel(int index) const;
    QWidget* rowWidget(int index) const;
    // The "Off" (false) or "On" (true) segment of a key's control; none before the rows exist.
    QPushButton* segment(const QString& key, bool on) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Tile {
        QPointer<QWidget> widget;
        QPointer<QLabel> label;
        QPointer<QPushButton> off;
        QPointer<QPushButton> on;
        QString key;
    };

    void refresh();
    void buildRows();
    void updateSegments();
    void fitTiles();
    void press(const QString& key, bool value);
    QCoro::Task<void> store(QString key, bool value);

    QPointer<PrinterSettingsProvider> m_settings;
    feedback::UserFeedback* m_feedback;
    ui::AppBar* m_appBar = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_content = nullptr;
    QList<Tile> m_tiles;
    bool m_built = false;
    bool m_builtGrid = false;
};

} // namespace view
