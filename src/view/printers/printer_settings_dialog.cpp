/*
 * Shows one printer's settings in a modal dialog and passes the edited values to a save function
 * given by the caller. The constructor fills the controls from the initial settings, and from then
 * on the controls alone hold the edits until editedSettings() reads them back. Save runs as a
 * coroutine: m_saving and setLocked() block editing, closing and a second save while it waits.
 * Success accepts the dialog; failure unlocks it for another try.
 */
#include "view/printers/printer_settings_dialog.h"

#include "constants/constant_colors.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/printers/printer_page_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPrinterSettingsDialog, "pos.printing.settings_dialog")

namespace view {

using model::PrinterSoftSettings;

namespace {

QLabel* fieldLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(ui::pixelFont(13, ui::kSemiBold));
    return label;
}

QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(ui::pixelFont(15, ui::kSemiBold));
    return label;
}

QFrame* dialogDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(
        QStringLiteral("color: %1;").arg(ui::color(constants::ConstantColors::dividerGrey).name()));
    return line;
}

} // namespace

// The result is always one of the choices in the combo box, so findData() in the constructor finds
// a row. Without this an unknown value would give index -1, an empty selection, and
// editedSettings() would read an empty format. Saving then stores the default in place of the
// unknown value.
QString PrinterSettingsDialog::shownFormat(const QString& stored) {
    return stored == PrinterSoftSettings::kReceipt || stored == PrinterSoftSettings::kKitchenDocket
               ? stored
               : PrinterSoftSettings::kReceipt;
}

QString PrinterSettingsDialog::shownPaperWidth(const QString& stored) {
    return stored == PrinterSoftSettings::kPaper58 || stored == PrinterSoftSettings::kPaper72 ||
                   stored == PrinterSoftSettings::kPaper80
               ? stored
               : PrinterSoftSettings::kPaper80;
}

PrinterSettingsDialog::PrinterSettingsDialog(const QString& printerTitle,
                                             const PrinterSoftSettings& initial, SaveFunction save,
                                             feedback::UserFeedback* feedback, QWidget* parent)
    : QDialog(parent)
    , m_saveFunction(std::move(save))
    , m_feedback(feedback) {
    setWindowTitle(QStringLiteral("Settings for ") + printerTitle);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Settings for ") + printerTitle);
    title->setFont(ui::pixelFont(18, ui::kSemiBold));
    title->setWordWrap(true);
    outer->addWidget(title);

    // Only the settings scroll; the title and the buttons stay outside and remain in view when the
    // dialog is short.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);

    column->addWidget(fieldLabel(QStringLiteral("Design format")));
    m_format = new QComboBox;
    // The text is for display only. The stored value travels as item data, which is what
    // findData() and editedSettings() use, so the wording can change freely.
    m_format->addItem(QStringLiteral("Receipt"), PrinterSoftSettings::kReceipt);
    m_format->addItem(QStringLiteral("Kitchen docket"), PrinterSoftSettings::kKitchenDocket);
    m_format->setCurrentIndex(m_format->findData(shownFormat(initial.printFormat)));
    column->addWidget(m_format);

    column->addWidget(fieldLabel(QStringLiteral("Paper width")));
    m_paperWidth = new QComboBox;
    for (const QString& width : {PrinterSoftSettings::kPaper58, PrinterSoftSettings::kPaper72,
                                 PrinterSoftSettings::kPaper80})
        m_paperWidth->addItem(width, width);
    m_paperWidth->setCurrentIndex(m_paperWidth->findData(shownPaperWidth(initial.paperWidth)));
    column->addWidget(m_paperWidth);

    column->addWidget(fieldLabel(QStringLiteral("Food/qty/price text size (1-8)")));
    m_foodFontSize = new QComboBox;
    for (int size = PrinterSoftSettings::kMinFoodFontSize;
         size <= PrinterSoftSettings::kMaxFoodFontSize; ++size)
        m_foodFontSize->addItem(QString::number(size), size);
    // A size outside the range shows the nearest end instead of no selection: with a range of 1 to
    // 8, a stored 12 shows 8.
    m_foodFontSize->setCurrentIndex(m_foodFontSize->findData(
        std::clamp(initial.foodFontSize, PrinterSoftSettings::kMinFoodFontSize,
                   PrinterSoftSettings::kMaxFoodFontSize)));
    column->addWidget(m_foodFontSize);

    column->addWidget(dialogDivider());
    column->addWidget(heading(QStringLiteral("Online order print settings")));
    m_autoPrint = new QCheckBox(QStringLiteral("Auto print new orders"));
    m_autoPrint->setChecked(initial.autoPrint);
    column->addWidget(m_autoPrint);
    m_autoPrintAfterAccepted = new QCheckBox(QStringLiteral("Auto print after accepted"));
    m_autoPrintAfterAccepted->setChecked(initial.autoPrintAfterAccepted);
    column->addWidget(m_autoPrintAfterAccepted);

    column->addWidget(dialogDivider());
    column->addWidget(heading(QStringLiteral("Table Order Print Settings")));
    m_printTableOrderAfterSave = new QCheckBox(QStringLiteral("Print Table orders after Save"));
    m_printTableOrderAfterSave->setChecked(initial.printTableOrderAfterSave);
    column->addWidget(m_printTableOrderAfterSave);
    auto* note =
        new QLabel(QStringLiteral("Prints a kitchen docket automatically when \"Save Table\" is "
                                  "tapped."));
    note->setFont(ui::pixelFont(12));
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = printer_pages::outlinedButton(QStringLiteral("Cancel"),
                                             constants::ConstantColors::labelDarkGrey);
    // Calls the base class directly, past the override below, so it makes the same m_saving test
    // itself. The sound plays only when the dialog really closes.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_saving)
            return;
        printer_pages::buttonSound(m_feedback);
        QDialog::reject();
    });
    actions->addWidget(m_cancel);
    m_save = printer_pages::filledButton(QStringLiteral("Save"));
    // Keeps the button from shrinking when setLocked() empties its text.
    m_save->setMinimumWidth(90);
    // A child of the button but in no layout: it lies over the button's face, and setLocked()
    // places it.
    m_spinner = new ui::SmallSpinner(Qt::white, 18, m_save);
    m_spinner->hide();
    connect(m_save, &QPushButton::clicked, this, &PrinterSettingsDialog::save);
    actions->addWidget(m_save);
    outer->addLayout(actions);
    resize(420, 560);
}

// Starts from a default value, not from the initial settings. A new setting therefore needs a
// control in the constructor and a line here to be saved, and an entry in setLocked().
PrinterSoftSettings PrinterSettingsDialog::editedSettings() const {
    PrinterSoftSettings settings;
    settings.printFormat = m_format->currentData().toString();
    settings.paperWidth = m_paperWidth->currentData().toString();
    settings.foodFontSize = m_foodFontSize->currentData().toInt();
    settings.autoPrint = m_autoPrint->isChecked();
    settings.autoPrintAfterAccepted = m_autoPrintAfterAccepted->isChecked();
    settings.printTableOrderAfterSave = m_printTableOrderAfterSave->isChecked();
    return settings;
}

// Escape and the window's close button both reach QDialog through this method, so the one test
// covers them.
void PrinterSettingsDialog::reject() {
    // Locked while the save runs.
    if (!m_saving)
        QDialog::reject();
}

// The one place that switches between editing and saving looks; it does not touch m_saving, which
// runSave() sets beside it.
void PrinterSettingsDialog::setLocked(bool locked) {
    // The casts give the braced list a single element type.
    for (QWidget* control :
         {static_cast<QWidget*>(m_format), static_cast<QWidget*>(m_paperWidth),
          static_cast<QWidget*>(m_foodFontSize), static_cast<QWidget*>(m_autoPrint),
          static_cast<QWidget*>(m_autoPrintAfterAccepted),
          static_cast<QWidget*>(m_printTableOrderAfterSave), static_cast<QWidget*>(m_cancel),
          static_cast<QWidget*>(m_save)})
        control->setEnabled(!locked);
    m_save->setText(locked ? QString() : QStringLiteral("Save"));
    // Centred again on each call, since the button's size may have changed. A button 90 wide and a
    // spinner 18 wide give x = 36.
    m_spinner->move((m_save->width() - m_spinner->width()) / 2,
                    (m_save->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(locked);
}

// The returned task is dropped on purpose: a QCoro task starts at once and goes on without its
// handle, so m_saving is already set when this returns.
void PrinterSettingsDialog::save() {
    if (m_saving)
        return;
    runSave();
}

// Takes the values once, waits for the save function, then unlocks. An exception is the only sign
// of failure.
QCoro::Task<void> PrinterSettingsDialog::runSave() {
    // Must come before the wait, during which the event loop runs and can deliver more taps.
    m_saving = true;
    setLocked(true);
    // The dialog may be destroyed while the coroutine waits. After that no member may be touched,
    // so the pointer is tested before the first use that follows.
    QPointer<PrinterSettingsDialog> self(this);
    const PrinterSoftSettings settings = editedSettings();
    bool stored = false;
    // Both handlers only log and leave stored false, so any exception leads to the unlock and the
    // message below.
    try {
        co_await m_saveFunction(settings);
        stored = true;
    } catch (const std::exception& e) {
        qCWarning(lcPrinterSettingsDialog).noquote()
            << "printer settings not saved: " + QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcPrinterSettingsDialog) << "printer settings not saved";
    }
    if (!self)
        co_return;
    // Unlocks after success and failure alike. On failure the controls still hold the edits, so
    // Save can be pressed again.
    m_saving = false;
    setLocked(false);
    if (stored) {
        accept();
        co_return;
    }
    if (m_feedback)
        m_feedback->showMsg(kSaveFailedMessage);
}

} // namespace view

#include "moc_printer_settings_dialog.cpp"
