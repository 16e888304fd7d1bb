#pragma once

#include "model/pdf_models/printer_data_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppSettingsProvider;
class PrinterProvider;
class PrinterSettingsProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace feedback {
class UserFeedback;
}
namespace ui {
class AppBar;
}

namespace view {

// "Add Printer": lists the printers of the chosen kind and saves the one tapped for the signed-in
// POS user. USB lists the printers installed on this computer; "Wifi" takes a network printer's
// name and address in a form, since nothing here searches the local network.
class PrinterAttach : public QWidget {
    Q_OBJECT
public:
    enum class RowMark { None, Saved, Check };

    static inline const QString kNameRequired = QStringLiteral("Printer name is required.");

    // statusChip: the connection chip of the top bar (may be null). onClose: takes the page off
    // the navigator.
    PrinterAttach(PrinterProvider* printers, PrinterSettingsProvider* printerSettings,
                  AppSettingsProvider* appSettings, feedback::UserFeedback* feedback,
                  QWidget* statusChip, std::function<void()> onClose, QWidget* parent = nullptr);
    ~PrinterAttach() override;

    ui::AppBar* appBar() const { return m_appBar; }
    QComboBox* kindChoice() const { return m_kind; }
    QWidget* networkForm() const { return m_form; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* hostField() const { return m_host; }
    QPushButton* savePrinterButton() const { return m_savePrinter; }
    QString formError() const;

    int rowCount() const { return int(m_rows.size()); }
    QWidget* row(int index) const;
    QString rowTitle(int index) const;
    RowMark rowMark(int index) const;
    // None while the row's saved check runs.
    QPushButton* testButton(int index) const;

    // A row is the selected printer: same device name for USB, else the same vendor id; or the
    // same address.
    static bool isSelectedRow(const model::PrinterDataModel& row,
                              const std::optional<model::PrinterDataModel>& selected);
    static RowMark markFor(bool saved, bool selected);

    // The form's "Save printer": checks both fields, then saves and selects the printer.
    void saveEnteredPrinter();

private:
    struct Row {
        QPointer<QWidget> widget;
        QPointer<QLabel> title;
        QPointer<QPushButton> test;
        RowMark mark = RowMark::None;
    };

    void rebuildRows();
    void chooseKind(int index);
    QCoro::Task<void> runSaveEnteredPrinter(model::PrinterDataModel printer);
    QCoro::Task<void> loadAppSettingsThenRebuild();
    QCoro::Task<void> openPage();
    void printTest(const model::PrinterDataModel& printer, bool saved);
    QCoro::Task<void> runTestPrint();
    std::optional<bool> isDeviceSaved(const model::PrinterDataModel& printer) const;
    void showFormError(const QString& text);

    QPointer<PrinterProvider> m_printers;
    QPointer<PrinterSettingsProvider> m_printerSettings;
    QPointer<AppSettingsProvider> m_appSettings;
    feedback::UserFeedback* m_feedback;
    ui::AppBar* m_appBar = nullptr;
    QComboBox* m_kind = nullptr;
    QWidget* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_host = nullptr;
    QPushButton* m_savePrinter = nullptr;
    QLabel* m_formError = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<Row> m_rows;
    bool m_saving = false;
    bool m_testPrinting = false;
    bool m_appSettingsLoadStarted = false;
    bool m_appSettingsLoadEnded = false;
};

} // namespace view
