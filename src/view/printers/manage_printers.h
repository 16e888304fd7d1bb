#pragma once

#include "model/pdf_models/printer_data_model.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class AppSettingsProvider;
class PrinterProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace feedback {
class UserFeedback;
}
namespace ui {
class AppBar;
}

namespace view {

class PrinterSettingsDialog;

// The name of a saved printer on screen: "Tag (device name)", the device name as stored when
// there is no tag, the tag alone when the device name is blank.
QString printerTitle(const model::PrinterDataModel& printer);

// "Printer tag": the friendly name that the send-to-printer choice shows. Save (or Enter in the
// field) runs onSave with the trimmed tag, none when blank; the dialog closes once it completes
// and stays open with the typed tag when it fails.
class PrinterTagDialog : public QDialog {
    Q_OBJECT
public:
    using SaveFunction = std::function<QCoro::Task<void>(std::optional<QString>)>;

    PrinterTagDialog(const model::PrinterDataModel& printer, SaveFunction onSave,
                     feedback::UserFeedback* feedback, QWidget* parent = nullptr);

    QLineEdit* tagField() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString introText() const;

    void save();

private:
    QCoro::Task<void> runSave();

    SaveFunction m_onSave;
    feedback::UserFeedback* m_feedback;
    QLabel* m_intro = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_saving = false;
};

// "Saved Printers": the signed-in POS user's printers, each with its settings, its tag and a
// delete button.
class ManagePrinters : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoPrinters = QStringLiteral("No saved printers found");
    static inline const QString kDeleteFailedMessage =
        QStringLiteral("Could not delete the printer. Please try again.");

    ManagePrinters(PrinterProvider* printers, AppSettingsProvider* appSettings,
                   feedback::UserFeedback* feedback, QWidget* statusChip,
                   std::function<void()> onClose, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return m_appBar; }
    bool showsEmptyText() const;
    int rowCount() const { return int(m_rows.size()); }
    QString rowTitle(int index) const;
    QToolButton* settingsButton(int index) const;
    QPushButton* editButton(int index) const;
    QPushButton* deleteButton(int index) const;

    // The dialogs this page opened and that are still shown.
    PrinterTagDialog* tagDialog() const { return m_tagDialog; }
    PrinterSettingsDialog* settingsDialog() const { return m_settingsDialog; }

    void showEditTagDialog(const model::PrinterDataModel& printer);
    void showPrinterSettingsDialog(const model::PrinterDataModel& printer);
    void deletePrinter(const model::PrinterDataModel& printer);

private:
    struct Row {
        QPointer<QWidget> widget;
        QPointer<QLabel> title;
        QPointer<QToolButton> settings;
        QPointer<QPushButton> edit;
        QPointer<QPushButton> remove;
    };

    void rebuild();
    QCoro::Task<void> openPage();
    QString posUserId() const;

    QPointer<PrinterProvider> m_printers;
    QPointer<AppSettingsProvider> m_appSettings;
    feedback::UserFeedback* m_feedback;
    ui::AppBar* m_appBar = nullptr;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<Row> m_rows;
    QPointer<PrinterTagDialog> m_tagDialog;
    QPointer<PrinterSettingsDialog> m_settingsDialog;
};

} // namespace view
