#pragma once

#include "model/pdf_models/printer_soft_settings.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace feedback {
class UserFeedback;
}
namespace ui {
class SmallSpinner;
}

namespace view {

// "Settings for <printer>": one POS user's print settings of one saved printer. Nothing is
// stored until Save; while the save runs the dialog is locked and cannot be dismissed. A failed
// save unlocks it with the values as edited and a red message.
class PrinterSettingsDialog : public QDialog {
    Q_OBJECT
public:
    using SaveFunction = std::function<QCoro::Task<void>(model::PrinterSoftSettings)>;

    static inline const QString kSaveFailedMessage =
        QStringLiteral("Could not save printer settings.");

    PrinterSettingsDialog(const QString& printerTitle, const model::PrinterSoftSettings& initial,
                          SaveFunction save, feedback::UserFeedback* feedback,
                          QWidget* parent = nullptr);

    // The values as edited now.
    model::PrinterSoftSettings editedSettings() const;
    bool isSaving() const { return m_saving; }

    QComboBox* formatChoice() const { return m_format; }
    QComboBox* paperWidthChoice() const { return m_paperWidth; }
    QComboBox* foodFontSizeChoice() const { return m_foodFontSize; }
    QCheckBox* autoPrintSwitch() const { return m_autoPrint; }
    QCheckBox* autoPrintAfterAcceptedSwitch() const { return m_autoPrintAfterAccepted; }
    QCheckBox* printTableOrderAfterSaveSwitch() const { return m_printTableOrderAfterSave; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    ui::SmallSpinner* saveSpinner() const { return m_spinner; }

    // The values the dialog starts from: a format or width it does not offer shows the default.
    static QString shownFormat(const QString& stored);
    static QString shownPaperWidth(const QString& stored);

    void save();

public slots:
    void reject() override;

private:
    QCoro::Task<void> runSave();
    void setLocked(bool locked);

    SaveFunction m_saveFunction;
    feedback::UserFeedback* m_feedback;
    QComboBox* m_format = nullptr;
    QComboBox* m_paperWidth = nullptr;
    QComboBox* m_foodFontSize = nullptr;
    QCheckBox* m_autoPrint = nullptr;
    QCheckBox* m_autoPrintAfterAccepted = nullptr;
    QCheckBox* m_printTableOrderAfterSave = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    ui::SmallSpinner* m_spinner = nullptr;
    bool m_saving = false;
};

} // namespace view
