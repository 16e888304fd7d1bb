/*
 * Lets the user choose a printer kind, pick a found device or enter a network printer, and print a
 * test ticket. Opening the page starts a scan, and rebuildRows() redraws the form, the kind choice
 * and the rows whenever the printer provider or the app settings signal a change. Whether a device
 * is saved can be told only once the app settings are loaded, so the first rebuild that needs them
 * starts a single load and the rows are drawn again when it ends. The busy flags let one save and
 * one test print run at a time, and coroutines check that the page still exists after each wait.
 */
#include "view/printers/printer_attach.h"

#include "constants/constant_colors.h"
#include "data/local_database.h"
#include "printing/printer_host.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "ui/common_helper.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/printers/printer_icons.h"
#include "view/printers/printer_page_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace view {

using constants::ConstantColors;
using model::MyPrinterType;
using model::PrinterDataModel;

namespace {

constexpr int kMaxWidth = 400;
// Tints both the saved and the check icon, so only the shape tells the two marks apart.
constexpr quint32 kSavedGreen = 0xFF4CAF50;

// A row that runs its action when tapped anywhere outside its button.
class TappableRow : public QWidget {
public:
    explicit TappableRow(std::function<void()> onTap)
        : m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground, true);
        setObjectName(QStringLiteral("deviceRow"));
        setStyleSheet(QStringLiteral("#deviceRow { border-bottom: 1px solid %1; }")
                          .arg(ui::color(ConstantColors::dividerGrey).name()));
    }

protected:
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // the position test lets the user cancel by dragging off the row. Clicks on the test button
    // are consumed by the button and do not select the device.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap();
        // Still valid after the action, although that may lead to a rebuild of the rows:
        // rebuildRows() removes old rows with deleteLater(), not at once.
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

PrinterAttach::PrinterAttach(PrinterProvider* printers, PrinterSettingsProvider* printerSettings,
                             AppSettingsProvider* appSettings, feedback::UserFeedback* feedback,
                             QWidget* statusChip, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_printers(printers)
    , m_printerSettings(printerSettings)
    , m_appSettings(appSettings)
    , m_feedback(feedback) {
    const printer_pages::PageFrame frame = printer_pages::buildPageFrame(
        this, QStringLiteral("Add Printer"), feedback, statusChip, std::move(onClose), kMaxWidth);
    m_appBar = frame.appBar;
    QVBoxLayout* column = frame.column;

    auto* kindLabel = new QWidget;
    auto* kindLabelRow = new QHBoxLayout(kindLabel);
    kindLabelRow->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setPixmap(printer_icons::printer(ui::color(ConstantColors::labelDarkGrey), 20));
    kindLabelRow->addWidget(icon);
    auto* kindText = new QLabel(QStringLiteral("Type Printer Device"));
    kindText->setFont(ui::pixelFont(14, ui::kSemiBold));
    kindLabelRow->addWidget(kindText, 1);
    column->addWidget(kindLabel);

    m_kind = new QComboBox;
    // The enum value is stored as item data, so the code finds kinds by value and does not depend
    // on the order of the entries.
    m_kind->addItem(QStringLiteral("USB"), int(MyPrinterType::usb));
    m_kind->addItem(QStringLiteral("Wifi"), int(MyPrinterType::network));
    m_kind->setMinimumHeight(36);
    if (m_printers)
        m_kind->setCurrentIndex(m_kind->findData(int(m_printers->defaultPrinterType())));
    // activated is emitted for a choice by the user only. The setCurrentIndex() calls in
    // rebuildRows() therefore do not come back as a change of kind.
    connect(m_kind, &QComboBox::activated, this, &PrinterAttach::chooseKind);
    column->addWidget(m_kind);

    // A network printer is entered by its address: nothing here connects to an address that
    // nobody typed.
    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 8, 0, 8);
    form->setSpacing(6);
    auto* nameLabel = new QLabel(QStringLiteral("Printer name"));
    nameLabel->setFont(ui::pixelFont(13, ui::kSemiBold));
    form->addWidget(nameLabel);
    m_name = printer_pages::outlinedField(QStringLiteral("e.g. Kitchen printer"));
    form->addWidget(m_name);
    auto* hostLabel = new QLabel(QStringLiteral("Host or IP address"));
    hostLabel->setFont(ui::pixelFont(13, ui::kSemiBold));
    form->addWidget(hostLabel);
    m_host = printer_pages::outlinedField(QStringLiteral("e.g. 192.168.1.50"));
    form->addWidget(m_host);
    m_formError = new QLabel;
    m_formError->setWordWrap(true);
    m_formError->setStyleSheet(
        QStringLiteral("color: %1;").arg(ui::color(ConstantColors::refusalRed).name()));
    m_formError->hide();
    form->addWidget(m_formError);
    m_savePrinter = printer_pages::filledButton(QStringLiteral("Save printer"));
    connect(m_savePrinter, &QPushButton::clicked, this, &PrinterAttach::saveEnteredPrinter);
    connect(m_host, &QLineEdit::returnPressed, this, &PrinterAttach::saveEnteredPrinter);
    form->addWidget(m_savePrinter);
    column->addWidget(m_form);

    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(rows);
    column->addStretch(1);

    // Connected after the widgets are built, because rebuildRows() uses the form, the kind choice
    // and the rows layout, and a change may be signalled as soon as the scan starts.
    if (m_printers)
        connect(m_printers, &PrinterProvider::changed, this, &PrinterAttach::rebuildRows);
    if (m_appSettings)
        connect(m_appSettings, &AppSettingsProvider::changed, this, &PrinterAttach::rebuildRows);
    // The coroutine runs at once up to its first wait, so the scan has been requested before the
    // first rows are drawn.
    openPage();
    rebuildRows();
}

PrinterAttach::~PrinterAttach() {
    // Whatever the running discovery reports after the page closed belongs to no list.
    if (m_printers)
        m_printers->stopScan();
}

QCoro::Task<void> PrinterAttach::openPage() {
    if (!m_printers)
        co_return;
    // The scan does not depend on the printer settings and starts even when there are none.
    m_printers->scan();
    if (!m_printerSettings)
        co_return;
    QPointer<PrinterAttach> self(this);
    QPointer<PrinterSettingsProvider> settings = m_printerSettings;
    try {
        co_await settings->load();
    } catch (...) {
        // The paper size keeps the 80 mm layout it had.
    }
    // self comes first: m_printers is a member and may be read only if the page still exists.
    if (!self || !settings || !m_printers)
        co_return;
    // Only 80 selects the wide layout; any other value, 58 or 0 for example, gives mm58.
    m_printers->setPaperSize(settings->paperSize() == 80 ? printing::PaperSize::mm80
                                                         : printing::PaperSize::mm58);
}

// Passes the choice on and changes nothing on the page itself. The form and the rows follow in
// rebuildRows() when the provider signals the change.
void PrinterAttach::chooseKind(int index) {
    if (!m_printers || index < 0)
        return;
    m_printers->changePrinterType(MyPrinterType(m_kind->itemData(index).toInt()));
}

QString PrinterAttach::formError() const {
    // The hidden flag decides, so this works before the page is shown as well.
    return m_formError->isHidden() ? QString() : m_formError->text();
}

void PrinterAttach::showFormError(const QString& text) {
    m_formError->setText(text);
    // An empty text hides the label, which is how an earlier error is cleared.
    m_formError->setVisible(!text.isEmpty());
}

// Checks the name first and then the host, and shows one error at a time. With both fields wrong,
// the user sees the name error and gets to the host error after correcting it.
void PrinterAttach::saveEnteredPrinter() {
    if (m_saving || !m_printers)
        return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showFormError(kNameRequired);
        return;
    }
    const printing::PrinterHostCheck host = printing::checkPrinterHost(m_host->text());
    // No value means the host was refused, and error then holds the text to show. Otherwise the
    // value returned by the check is stored, not the raw field text.
    if (!host.host) {
        showFormError(host.error);
        return;
    }
    showFormError(QString());
    PrinterDataModel printer;
    printer.deviceName = name;
    printer.typePrinter = MyPrinterType::network;
    printer.address = *host.host;
    runSaveEnteredPrinter(printer);
}

// Takes the printer by value, since the caller's local is gone by the time a suspended save
// resumes.
QCoro::Task<void> PrinterAttach::runSaveEnteredPrinter(PrinterDataModel printer) {
    // The flag is needed beside the disabled button, because Enter in the host field calls
    // saveEnteredPrinter() without going through the button.
    m_saving = true;
    m_savePrinter->setEnabled(false);
    QPointer<PrinterAttach> self(this);
    QPointer<PrinterProvider> printers = m_printers;
    const bool saved = co_await printers->addEnteredPrinter(std::move(printer));
    if (!self)
        co_return;
    m_saving = false;
    m_savePrinter->setEnabled(true);
    // After a failed save the fields keep their text, so the user can try again without retyping.
    if (saved) {
        m_name->clear();
        m_host->clear();
    }
}

// Has three results: true, false, and nullopt for not known yet. rebuildRows() leaves out the test
// button for nullopt and makes sure a settings load is under way. A database error counts as not
// saved, so one failing lookup does not stop the list from being drawn.
std::optional<bool> PrinterAttach::isDeviceSaved(const PrinterDataModel& printer) const {
    if (!m_appSettings)
        return false;
    // Unknown until the settings are loaded; a load that failed counts as not saved.
    if (!m_appSettings->isLoaded())
        return m_appSettingsLoadEnded ? std::optional<bool>(false) : std::nullopt;
    try {
        return LocalDatabase::checkIfADeviceIsSaved(m_appSettings->userDetails().posUserId,
                                                    printer);
    } catch (...) {
        return false;
    }
}

// Called from rebuildRows() once m_appSettings is known to be set. A failed load is ignored here,
// as the rebuild is needed either way.
QCoro::Task<void> PrinterAttach::loadAppSettingsThenRebuild() {
    QPointer<PrinterAttach> self(this);
    QPointer<AppSettingsProvider> settings = m_appSettings;
    try {
        co_await settings->load();
    } catch (...) {
    }
    if (!self)
        co_return;
    // Must be set before the rebuild. After a failed load isLoaded() is still false, and without
    // this flag the rows would stay unknown for good, because the load is started only once.
    m_appSettingsLoadEnded = true;
    rebuildRows();
}

bool PrinterAttach::isSelectedRow(const PrinterDataModel& row,
                                  const std::optional<PrinterDataModel>& selected) {
    if (!selected)
        return false;
    // The presence tests on the vendor id and the address matter: two missing values compare
    // equal, so without them a row lacking both would match a selection lacking both.
    const bool sameDevice = row.typePrinter == MyPrinterType::usb
                                ? row.deviceName == selected->deviceName
                                : row.vendorId && row.vendorId == selected->vendorId;
    return sameDevice || (row.address && row.address == selected->address);
}

// Saved wins over selected: a printer that is both gets the saved mark, and the check appears only
// on a selected printer that is not saved.
PrinterAttach::RowMark PrinterAttach::markFor(bool saved, bool selected) {
    if (saved)
        return RowMark::Saved;
    return selected ? RowMark::Check : RowMark::None;
}

void PrinterAttach::rebuildRows() {
    if (!m_printers)
        return;
    m_form->setVisible(m_printers->defaultPrinterType() == MyPrinterType::network);
    // Brings the choice in line with the provider, which may have changed its kind by another
    // route than this page.
    const int kindIndex = m_kind->findData(int(m_printers->defaultPrinterType()));
    if (kindIndex >= 0)
        m_kind->setCurrentIndex(kindIndex);

    for (const Row& row : m_rows) {
        if (row.widget) {
            row.widget->hide();
            row.widget->deleteLater();
        }
    }
    m_rows.clear();

    bool checkPending = false;
    const auto& selected = m_printers->selectedPrinter();
    for (const PrinterDataModel& device : m_printers->devices()) {
        const std::optional<bool> saved = isDeviceSaved(device);
        // One unknown row is enough to require the settings load after the loop.
        checkPending = checkPending || !saved;
        const bool isSelected = isSelectedRow(device, selected);

        Row row;
        // An unknown state is drawn as not saved for now, so a selected device shows the check
        // until the answer arrives.
        row.mark = markFor(saved.value_or(false), isSelected);
        QPointer<PrinterProvider> printers = m_printers;
        // Captures a guarded provider pointer and a copy of the device, so the tap does not rely
        // on the list this loop reads.
        auto* widget = new TappableRow([printers, device] {
            if (printers)
                printers->selectDevice(device);
        });
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(4, 10, 4, 10);
        auto* mark = new QLabel;
        mark->setFixedSize(22, 22);
        if (row.mark == RowMark::Saved)
            mark->setPixmap(printer_icons::saved(ui::color(kSavedGreen), 22));
        else if (row.mark == RowMark::Check)
            mark->setPixmap(printer_icons::check(ui::color(kSavedGreen), 22));
        layout->addWidget(mark);
        row.title = new QLabel(device.deviceName);
        row.title->setFont(ui::pixelFont(15));
        row.title->setWordWrap(true);
        layout->addWidget(row.title, 1);
        if (saved) {
            row.test = printer_pages::outlinedButton(QStringLiteral("Print test ticket"),
                                                     ConstantColors::primaryOrange);
            const bool sameName = selected && selected->deviceName == device.deviceName;
            // An unsaved device can be tested only if the selected printer has the same name. This
            // is narrower than the mark: a row matched by address under another name shows the
            // check but has its button disabled.
            row.test->setEnabled(sameName || *saved);
            const bool rowSaved = *saved;
            connect(row.test, &QPushButton::clicked, this,
                    [this, device, rowSaved] { printTest(device, rowSaved); });
            layout->addWidget(row.test);
        }
        row.widget = widget;
        m_rowsLayout->addWidget(widget);
        m_rows.append(row);
    }
    // Comes last, and the flag is set before the call, because the coroutine starts at once and
    // may re-enter rebuildRows() before returning. The nested call then finds the rows complete
    // and does not start a second load.
    if (checkPending && m_appSettings && !m_appSettingsLoadStarted) {
        m_appSettingsLoadStarted = true;
        loadAppSettingsThenRebuild();
    }
}

void PrinterAttach::printTest(const PrinterDataModel& printer, bool saved) {
    if (!m_printers || !m_printerSettings || m_testPrinting)
        return;
    // The test goes to the provider's selected printer, as runTestPrint() passes no device. A
    // saved row is therefore selected first; an unsaved one had its button enabled because its
    // name matched the selection.
    if (saved)
        m_printers->setSelectedPrinter(printer);
    runTestPrint();
}

// Relies on printTest() having checked both providers, which are dereferenced here without a
// further test.
QCoro::Task<void> PrinterAttach::runTestPrint() {
    m_testPrinting = true;
    QPointer<PrinterAttach> self(this);
    QPointer<PrinterProvider> printers = m_printers;
    co_await printers->printReceiveTest(*m_printerSettings);
    if (self)
        m_testPrinting = false;
}

QWidget* PrinterAttach::row(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows[index].widget.data() : nullptr;
}

QString PrinterAttach::rowTitle(int index) const {
    return index >= 0 && index < m_rows.size() && m_rows[index].title ? m_rows[index].title->text()
                                                                      : QString();
}

PrinterAttach::RowMark PrinterAttach::rowMark(int index) const {
    // Out of range gives None, the same answer as a row without a mark, so callers should check
    // rowCount() to tell them apart.
    return index >= 0 && index < m_rows.size() ? m_rows[index].mark : RowMark::None;
}

QPushButton* PrinterAttach::testButton(int index) const {
    // Null also for a valid row whose saved state is still unknown, since such a row has no
    // button.
    return index >= 0 && index < m_rows.size() ? m_rows[index].test.data() : nullptr;
}

} // namespace view

#include "moc_printer_attach.cpp"
