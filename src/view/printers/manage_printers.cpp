/*
 * Shows the saved printers as rows and lets the user tag, configure or delete them. The page keeps
 * no printer list of its own: rebuild() redraws the rows from PrinterProvider whenever that
 * provider or the app settings signal a change. Row buttons open one of two dialogs, which receive
 * a save function and await it, or call deletePrinter(), which changes the provider first and the
 * local database second. Work that waits is done in coroutines holding QPointer copies, because
 * the page or a dialog may be closed before they resume.
 */
#include "view/printers/manage_printers.h"

#include "constants/constant_colors.h"
#include "data/local_database.h"
#include "data/printer_settings_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/printer/printer_provider.h"
#include "ui/common_helper.h"
#include "ui/styles.h"
#include "utils/text_helpers.h"
#include "utils/user_feedback.h"
#include "view/printers/printer_icons.h"
#include "view/printers/printer_page_frame.h"
#include "view/printers/printer_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

Q_LOGGING_CATEGORY(lcManagePrinters, "pos.printing.saved_printers")

namespace view {

using constants::ConstantColors;
using model::PrinterDataModel;

namespace {

constexpr int kManageMaxWidth = 400;

// The dialogs' store operations take their values as parameters: a coroutine keeps no
// reference into the dialog that started it.
QCoro::Task<void> storeTag(QPointer<PrinterProvider> printers, QString posUserId,
                           QString deviceName, std::optional<QString> tag) {
    LocalDatabase::updatePrinterDisplayName(posUserId, deviceName, tag);
    if (printers)
        co_await printers->getAllSavedPrinters();
}

QCoro::Task<void> storeSoftSettings(QString posUserId, QString deviceName,
                                    model::PrinterSoftSettings settings) {
    PrinterSettingsStore::instance().save(posUserId, deviceName, settings);
    // Makes this function a coroutine although it never waits, so an exception from save() travels
    // in the task instead of leaving the call directly. No reload follows, since the rows show
    // nothing of these settings.
    co_return;
}

} // namespace

QString printerTitle(const PrinterDataModel& printer) {
    // A tag of spaces counts as no tag. With tag " Bar " and device "POS-80" the result is "Bar
    // (POS-80)"; with tag "  " it is "POS-80".
    const QString tag = printer.displayName.value_or(QString()).trimmed();
    if (tag.isEmpty())
        return printer.deviceName;
    const QString device = printer.deviceName.trimmed();
    return device.isEmpty() ? tag : tag + QStringLiteral(" (") + device + QStringLiteral(")");
}

// ---- Tag dialog

PrinterTagDialog::PrinterTagDialog(const PrinterDataModel& printer, SaveFunction onSave,
                                   feedback::UserFeedback* feedback, QWidget* parent)
    : QDialog(parent)
    , m_onSave(std::move(onSave))
    , m_feedback(feedback) {
    setWindowTitle(QStringLiteral("Printer tag"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Printer tag"));
    title->setFont(ui::pixelFont(18, ui::kSemiBold));
    column->addWidget(title);
    m_intro = new QLabel(QStringLiteral("Friendly name for \"") + printer.deviceName +
                         QStringLiteral("\" (shown in Send to Printer dialog)"));
    m_intro->setFont(ui::pixelFont(13));
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);
    auto* label = new QLabel(QStringLiteral("Tag"));
    label->setFont(ui::pixelFont(12, ui::kSemiBold));
    column->addWidget(label);
    m_field = printer_pages::outlinedField(QStringLiteral("e.g. Kitchen, Bar"));
    m_field->setText(printer.displayName.value_or(QString()));
    // Enter saves, as the Save button does.
    connect(m_field, &QLineEdit::returnPressed, this, &PrinterTagDialog::save);
    column->addWidget(m_field);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel =
        printer_pages::outlinedButton(QStringLiteral("Cancel"), ConstantColors::labelDarkGrey);
    // Push buttons in a QDialog are auto-default, and Enter in the field also reaches the dialog
    // after returnPressed. Without this, that key press could trigger Cancel as well as the save.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        printer_pages::buttonSound(m_feedback);
        reject();
    });
    actions->addWidget(m_cancel);
    m_save = printer_pages::filledButton(QStringLiteral("Save"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &PrinterTagDialog::save);
    actions->addWidget(m_save);
    column->addLayout(actions);
    resize(380, 200);
}

QString PrinterTagDialog::introText() const {
    return m_intro->text();
}

// Both the button and Enter arrive here. The guard drops repeats while a save is running, so the
// sound and the store operation happen once per attempt. The task is not kept: the coroutine
// carries on by itself.
void PrinterTagDialog::save() {
    if (m_saving)
        return;
    printer_pages::buttonSound(m_feedback);
    runSave();
}

QCoro::Task<void> PrinterTagDialog::runSave() {
    // Set before the first wait, so a second Enter during the save already finds it.
    m_saving = true;
    QPointer<PrinterTagDialog> self(this);
    const QString typed = m_field->text().trimmed();
    // A blank field becomes nullopt, which asks for the tag to be removed rather than stored as
    // empty text.
    const std::optional<QString> tag = typed.isEmpty() ? std::nullopt : std::optional(typed);
    bool stored = false;
    try {
        // While this waits, Cancel can close the dialog and delete it, so after this point self
        // must be checked before a member is touched.
        co_await m_onSave(tag);
        stored = true;
    } catch (...) {
        qCWarning(lcManagePrinters).noquote()
            << "printer tag not saved: " + describeException(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared after a failure too, otherwise the dialog left open could not try again.
    m_saving = false;
    if (stored)
        accept();
}

// ---- Page

ManagePrinters::ManagePrinters(PrinterProvider* printers, AppSettingsProvider* appSettings,
                               feedback::UserFeedback* feedback, QWidget* statusChip,
                               std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_printers(printers)
    , m_appSettings(appSettings)
    , m_feedback(feedback) {
    const printer_pages::PageFrame frame =
        printer_pages::buildPageFrame(this, QStringLiteral("Saved Printers"), feedback, statusChip,
                                      std::move(onClose), kManageMaxWidth);
    m_appBar = frame.appBar;
    m_empty = new QLabel(kNoPrinters);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(ui::pixelFont(16));
    m_empty->setStyleSheet(QStringLiteral("color: black;"));
    frame.column->addWidget(m_empty);
    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    frame.column->addWidget(rows);
    frame.column->addStretch(1);

    // Both providers may be null; the page then shows the empty text or works without a user id.
    if (m_printers)
        connect(m_printers, &PrinterProvider::changed, this, &ManagePrinters::rebuild);
    if (m_appSettings)
        connect(m_appSettings, &AppSettingsProvider::changed, this, &ManagePrinters::rebuild);
    // Draws what the provider already holds, so the page has content before the reload is started.
    rebuild();
    // Until the reload answers, the list of the previous visit stays.
    QTimer::singleShot(0, this, [this] { openPage(); });
}

// Loads the app settings first if needed, since the POS user id comes from them, then reloads the
// saved printers. A failed settings load is swallowed and the reload is still requested.
QCoro::Task<void> ManagePrinters::openPage() {
    // The pointers are copied into the coroutine, so the check after the wait reads no member of a
    // page that may have been destroyed.
    QPointer<ManagePrinters> self(this);
    QPointer<AppSettingsProvider> appSettings = m_appSettings;
    QPointer<PrinterProvider> printers = m_printers;
    if (appSettings && !appSettings->isLoaded()) {
        try {
            co_await appSettings->load();
        } catch (...) {
        }
    }
    if (!self || !printers)
        co_return;
    co_await printers->getAllSavedPrinters();
}

// Read anew at each call. The dialogs capture the result when they open, so a save goes to the
// user who was signed in at that moment.
QString ManagePrinters::posUserId() const {
    return m_appSettings ? m_appSettings->userDetails().posUserId : QString();
}

bool ManagePrinters::showsEmptyText() const {
    // Asks for the label's own hidden flag. isVisible() would also be false while the page itself
    // has not been shown yet.
    return !m_empty->isHidden();
}

// Throws the old rows away and builds new ones, in the order of the provider's list, so a row
// index here matches the index there.
void ManagePrinters::rebuild() {
    for (const Row& row : m_rows) {
        if (row.widget) {
            row.widget->hide();
            // Deletion is deferred because a rebuild can be triggered from a click on one of these
            // rows. The clicked button, and the printer copy its handler holds, must survive until
            // the handler returns; hide() takes the row off screen meanwhile.
            row.widget->deleteLater();
        }
    }
    m_rows.clear();
    const QList<PrinterDataModel> printers =
        m_printers ? m_printers->savedPrinters() : QList<PrinterDataModel>{};
    m_empty->setVisible(printers.isEmpty());
    for (const PrinterDataModel& printer : printers) {
        Row row;
        auto* widget = new QWidget;
        widget->setObjectName(QStringLiteral("savedPrinterRow"));
        widget->setAttribute(Qt::WA_StyledBackground, true);
        // The object name in the selector keeps the border on the row itself; a bare rule would be
        // inherited by the labels and buttons inside.
        widget->setStyleSheet(QStringLiteral("#savedPrinterRow { border-bottom: 1px solid %1; }")
                                  .arg(ui::color(ConstantColors::dividerGrey).name()));
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(4, 10, 4, 10);
        auto* icon = new QLabel;
        icon->setPixmap(printer_icons::printer(ui::color(constants::kToolkitGrey), 24));
        layout->addWidget(icon);
        row.title = new QLabel(printerTitle(printer));
        row.title->setWordWrap(true);
        row.title->setFont(ui::pixelFont(15));
        layout->addWidget(row.title, 1);
        row.settings = new QToolButton;
        row.settings->setIcon(
            QIcon(printer_icons::gear(ui::color(ConstantColors::labelDarkGrey), 22)));
        row.settings->setIconSize(QSize(22, 22));
        row.settings->setToolTip(QStringLiteral("Printer settings"));
        row.settings->setAutoRaise(true);
        // The handlers capture the printer by value, so they do not depend on the provider's list
        // staying unchanged after this loop.
        connect(row.settings, &QToolButton::clicked, this,
                [this, printer] { showPrinterSettingsDialog(printer); });
        layout->addWidget(row.settings);
        row.edit =
            printer_pages::outlinedButton(QStringLiteral("Edit"), ConstantColors::labelDarkGrey);
        connect(row.edit, &QPushButton::clicked, this,
                [this, printer] { showEditTagDialog(printer); });
        layout->addWidget(row.edit);
        row.remove =
            printer_pages::outlinedButton(QStringLiteral("Delete"), ConstantColors::refusalRed);
        connect(row.remove, &QPushButton::clicked, this,
                [this, printer] { deletePrinter(printer); });
        layout->addWidget(row.remove);
        row.widget = widget;
        m_rowsLayout->addWidget(widget);
        m_rows.append(row);
    }
}

void ManagePrinters::showEditTagDialog(const PrinterDataModel& printer) {
    // The pointer clears itself once the closed dialog is deleted, so this blocks a second dialog
    // only while one exists.
    if (m_tagDialog)
        return;
    printer_pages::buttonSound(m_feedback);
    auto* dialog = new PrinterTagDialog(
        printer,
        [printers = m_printers, user = posUserId(),
         device = printer.deviceName](std::optional<QString> tag) {
            // The lambda is owned by the dialog and can die with it during the save. It only
            // forwards copies, which then live in the coroutine of storeTag().
            return storeTag(printers, user, device, std::move(tag));
        },
        m_feedback, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_tagDialog = dialog;
    // Returns at once; the result arrives through the save function, not through a return value.
    dialog->open();
}

void ManagePrinters::showPrinterSettingsDialog(const PrinterDataModel& printer) {
    if (m_settingsDialog)
        return;
    printer_pages::buttonSound(m_feedback);
    // One id serves both the read here and the later save, so settings read for one user are not
    // written to another if the sign-in changes while the dialog is open.
    const QString user = posUserId();
    const model::PrinterSoftSettings stored =
        PrinterSettingsStore::instance().get(user, printer.deviceName);
    auto* dialog = new PrinterSettingsDialog(
        printerTitle(printer), stored,
        [user, device = printer.deviceName](model::PrinterSoftSettings settings) {
            return storeSoftSettings(user, device, std::move(settings));
        },
        m_feedback, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_settingsDialog = dialog;
    dialog->open();
}

void ManagePrinters::deletePrinter(const PrinterDataModel& printer) {
    if (!m_printers)
        return;
    // The position is looked up before the removal, while the printer is still in the list.
    // Deleting B from A, B, C gives index 1, and a failed database delete puts B back between A
    // and C. If nothing matches, the index equals the list size.
    int index = 0;
    const QList<PrinterDataModel>& saved = m_printers->savedPrinters();
    while (index < saved.size() && !PrinterProvider::isSamePrinter(saved[index], printer))
        ++index;
    m_printers->deleteAPrinter(printer);
    try {
        LocalDatabase::deleteASpecificPrinterForASpecificUser(posUserId(), printer.deviceName);
    } catch (...) {
        // The printer is still stored: its row comes back where it was.
        qCWarning(lcManagePrinters).noquote()
            << "printer not deleted: " + describeException(std::current_exception());
        m_printers->restoreSavedPrinter(index, printer);
        if (m_feedback)
            m_feedback->showMsg(kDeleteFailedMessage);
    }
}

QString ManagePrinters::rowTitle(int index) const {
    // An index out of range gives an empty string, as does a row whose label has already been
    // destroyed.
    return index >= 0 && index < m_rows.size() && m_rows[index].title ? m_rows[index].title->text()
                                                                      : QString();
}

QToolButton* ManagePrinters::settingsButton(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows[index].settings.data() : nullptr;
}

QPushButton* ManagePrinters::editButton(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows[index].edit.data() : nullptr;
}

QPushButton* ManagePrinters::deleteButton(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows[index].remove.data() : nullptr;
}

} // namespace view

#include "moc_manage_printers.cpp"
