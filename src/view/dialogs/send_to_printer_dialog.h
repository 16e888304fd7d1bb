#pragma once

#include "model/pdf_models/printer_data_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class QPushButton;
class QTimer;
class QVBoxLayout;

namespace view {

// Prints the caller's document on one printer; completes when the print has been handed on. It
// sets the selected printer itself. An error it throws is the dialog's "Print failed".
using PrintAction = std::function<QCoro::Task<void>(model::PrinterDataModel printer)>;

// Lets a user with several saved printers pick where a document goes: one button per printer,
// each printing on its own printer and showing "Printing…" while its print runs. It stays open
// after a print, so one document can go to several printers; "Close" ends it, and so does a tap
// beside the card (without running onClose). It covers its window while open.
class SendToPrinterDialog : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Send to printer");
    static inline const QString kPrintFailedMessage =
        QStringLiteral("Print failed. Please try again.");

    SendToPrinterDialog(QWidget* window, feedback::UserFeedback& feedback, PrintAction print,
                        QList<model::PrinterDataModel> printers,
                        std::function<void()> onClose = {});
    ~SendToPrinterDialog() override;

    using QWidget::show;
    // Opens the dialog over the window of `context` and completes once it has been closed, by
    // whatever means.
    static QCoro::Task<void> show(QWidget* context, feedback::UserFeedback& feedback,
                                  PrintAction print, QList<model::PrinterDataModel> printers,
                                  std::function<void()> onClose = {});

    // Two printers with the same key share one busy mark.
    static QString printerKey(const model::PrinterDataModel& printer);
    static QString printerDisplayName(const model::PrinterDataModel& printer);

    // For tests and the demo: the button of the printer at `index`, and the Close button.
    QPushButton* printerButton(int index) const;
    QPushButton* closeButton() const { return m_closeButton; }
    QWidget* card() const { return m_card; }
    bool isBusy(const model::PrinterDataModel& printer) const;

    // Closes as a tap beside the card does.
    void dismiss();

signals:
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(int index);
    void refresh();
    void finish();
    static QCoro::Task<void> runPrint(QPointer<SendToPrinterDialog> dialog, PrintAction print,
                                      model::PrinterDataModel printer, QString key);

    feedback::UserFeedback& m_feedback;
    PrintAction m_print;
    QList<model::PrinterDataModel> m_printers;
    std::function<void()> m_onClose;
    QSet<QString> m_busy;
    QWidget* m_card = nullptr;
    QList<QPushButton*> m_buttons;
    QPushButton* m_closeButton = nullptr;
    QTimer* m_spin = nullptr;
    int m_frame = 0;
    bool m_closed = false;
};

} // namespace view
