/*
 * Builds the till's settings page as a list of rows and carries out what each row does.
 * settingsRows() decides which rows exist from the load state and the user type, rebuild() draws
 * them again whenever the app settings change, and addRow() makes each one and wires its taps to a
 * handler. The page reaches the rest of the program through the objects and callbacks in
 * SettingsDeps, several of which may be absent. The longest path is the offline switch, a
 * coroutine that uploads pending orders before it lets the till go online. Leaving the page
 * reloads the item catalogue once.
 */
#include "view/settings/settings.h"

#include "constants/constant_colors.h"
#include "data/local_database.h"
#include "printing/escpos_generator.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"
#include "ui/common_helper.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/connectivity/glyphs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace view {

namespace {

Q_LOGGING_CATEGORY(lcSettingsPage, "pos.settings.page")

using constants::ConstantColors;

constexpr int kColumnMaxWidth = 400;
constexpr quint32 kNoteOrange = 0xFFEF6C00;
constexpr quint32 kSwitchOffGrey = 0xFFBDBDBD;

// A switch drawn as a track with a round knob; checked is on.
class SwitchControl : public QCheckBox {
public:
    SwitchControl() {
        setFixedSize(46, 26);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The knob is 22 wide and keeps 1 pixel from either end of the track, which runs from 1 to 45:
    // off it covers 2 to 24, on it covers 22 to 44.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        QColor track = ui::color(on ? ConstantColors::primaryOrange : kSwitchOffGrey);
        if (!isEnabled())
            track.setAlphaF(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(1, 3, 44, 20), 10, 10);
        painter.setBrush(Qt::white);
        painter.setPen(QPen(ui::color(ConstantColors::borderGrey), 1));
        painter.drawEllipse(QRectF(on ? 22 : 2, 2, 22, 22));
    }
    // The standard hit area follows the style's own box and label, which are not drawn here. The
    // whole switch takes the click instead.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

QLabel* text(const QString& value, int size, QFont::Weight weight, quint32 argb) {
    auto* label = new QLabel(value);
    label->setWordWrap(true);
    label->setFont(ui::pixelFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ui::color(argb));
    label->setPalette(palette);
    return label;
}

QWidget* settingsDivider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, ui::color(ConstantColors::dividerGrey));
    line->setPalette(palette);
    return line;
}

// Ignores case, so "Cashier" and "CASHIER" both count. Without settings nobody is a cashier.
bool isCashier(const AppSettingsProvider* settings) {
    return settings && settings->userDetails().type.toLower() == QLatin1String("cashier");
}

} // namespace

// The order of this list is the order on the page. Until the settings are loaded the user type is
// ignored and a spinner row stands in for Click to Add. That gives 8 rows before loading and for
// other users, and 11 for a cashier, who also gets Fast Order, Offline Mode and Default Payment
// Method.
QList<SettingsRow> settingsRows(bool settingsLoaded, const QString& userType) {
    const bool cashier = settingsLoaded && userType.toLower() == QLatin1String("cashier");
    QList<SettingsRow> rows;
    rows.append(settingsLoaded ? SettingsRow::ClickToAdd : SettingsRow::Loading);
    if (cashier)
        rows << SettingsRow::FastOrder << SettingsRow::OfflineMode;
    rows << SettingsRow::PaperSize << SettingsRow::AddPrinter << SettingsRow::CustomerDisplay
         << SettingsRow::ManagePrinters << SettingsRow::ReceiptPrintSettings
         << SettingsRow::ManualDrawerOpen;
    if (cashier)
        rows << SettingsRow::DefaultPaymentMethod;
    rows << SettingsRow::Deactivate;
    return rows;
}

QUrl deactivateUrl(const QString& baseAddress) {
    return QUrl(QStringLiteral("https://") + baseAddress + QStringLiteral("/deactivate"));
}

// The bytes keep the order of the calls: the printed line first, then the pulse that opens the
// drawer.
QByteArray manualDrawerJob() {
    printing::EscPosGenerator job(printing::PaperSize::mm80, QStringLiteral("default"));
    printing::TextStyle style;
    style.bold = true;
    style.align = printing::Align::Center;
    job.text(QStringLiteral("Manual Drawer Opened"), style);
    job.drawerPulse();
    return job.bytes();
}

Settings::Settings(SettingsDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("settingsPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = ui::CommonHelper::appbarCommon(
        QStringLiteral("Settings"),
        [this] {
            buttonSound();
            reloadCatalogue();
            qCDebug(lcSettingsPage) << "back button pressed called";
            if (m_deps.close)
                m_deps.close();
        },
        m_deps.statusChip);
    outer->addWidget(m_appBar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    canvas->setPalette(palette);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(16, 16, 16, 24);
    centring->addStretch(1);
    m_rowsBox = new QWidget;
    m_rowsBox->setMaximumWidth(kColumnMaxWidth);
    m_rowsBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* columnHolder = new QVBoxLayout;
    columnHolder->addWidget(m_rowsBox);
    columnHolder->addStretch(1);
    // The weight of 100 against 1 lets the column take the width first. Once it reaches its
    // maximum of 400, the two side stretches share what is left and keep it centred.
    centring->addLayout(columnHolder, 100);
    centring->addStretch(1);
    scroll->setWidget(canvas);
    outer->addWidget(scroll, 1);

    // Read before the rows are built, because the Customer Display switch starts from m_autoOpen.
    // If reading fails, the member keeps its initial value and the page still opens.
    if (m_deps.customerDisplayAutoOpen) {
        try {
            m_autoOpen = m_deps.customerDisplayAutoOpen();
        } catch (const std::exception& error) {
            qCWarning(lcSettingsPage) << "customer display choice not read:" << error.what();
        }
    }
    if (m_deps.appSettings) {
        // Connected before load() is called, so that a change announced during the load is not
        // missed.
        connect(m_deps.appSettings, &AppSettingsProvider::changed, this, &Settings::rebuild);
        // A load that runs or has ended is joined.
        m_deps.appSettings->load();
    }
    // Draws the page at once with what is known now. If the load is still running, the spinner row
    // shows until changed() brings the next rebuild.
    rebuild();
}

Settings::~Settings() {
    // Covers the ways of closing the page that do not go through the back button.
    reloadCatalogue();
}

void Settings::reloadCatalogue() {
    // The back button and the destructor both come here; the flag makes sure that only the first
    // of them reloads.
    if (m_reloaded || !m_deps.catalogue)
        return;
    m_reloaded = true;
    CatItemProvider* catalogue = m_deps.catalogue;
    // Selects the category that is already selected, purely to have its items fetched again after
    // settings may have changed.
    catalogue->selectCategoryAndFetchItems(catalogue->selectedCategoryIndex(),
                                           catalogue->selectedCategoryId());
}

void Settings::buttonSound() const {
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
}

// Null when the row is not on the page, for instance Offline Mode for a user who is not a cashier.
QWidget* Settings::row(SettingsRow which) const {
    const auto found = m_rowWidgets.find(which);
    return found == m_rowWidgets.end() ? nullptr : found->second.data();
}

QPushButton* Settings::clickToAddSegment(bool on) const {
    return on ? m_clickOn : m_clickOff;
}

QPushButton* Settings::paperSegment(int millimetres) const {
    return millimetres == 58 ? m_paper58 : (millimetres == 80 ? m_paper80 : nullptr);
}

void Settings::rebuild() {
    // A widget takes a new layout only when it has none, so the old one is deleted first. That
    // does not delete the row widgets, which are removed one by one below.
    delete m_rowsBox->layout();
    // Later: the row whose control changed the settings may still be inside its signal.
    for (QWidget* child : m_rowsBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // Emptied with the rows, so row() does not hand out a widget that is waiting to be deleted.
    m_rowWidgets.clear();
    m_column = new QVBoxLayout(m_rowsBox);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    const AppSettingsProvider* settings = m_deps.appSettings;
    const bool loaded = settings && settings->isLoaded();
    m_rows = settingsRows(loaded, settings ? settings->userDetails().type : QString());
    const bool cashier = loaded && isCashier(settings);
    for (SettingsRow which : m_rows) {
        addRow(which);
        // The spinner row has no line under it. Deactivate, the last row, gets one only for a
        // cashier.
        if (which == SettingsRow::Loading)
            continue;
        if (which == SettingsRow::Deactivate && !cashier)
            continue;
        m_column->addWidget(settingsDivider());
    }
}

QWidget* Settings::tapRow(const QString& title, std::function<void()> onTap) {
    auto* button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setMinimumHeight(52);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 4px; "
                                         "border: none; font-size: 16px; font-weight: 600; "
                                         "color: #101828; } QPushButton:hover { background: "
                                         "#F9FAFB; }"));
    button->setText(title + QStringLiteral("  \u203A"));
    connect(button, &QPushButton::clicked, this, std::move(onTap));
    return button;
}

// Makes the widget for one row, notes it in m_rowWidgets and adds it to the column. The members
// for switches and segments are set again on each rebuild, so they refer to the newest controls,
// while the old ones live on until the event loop deletes them.
void Settings::addRow(SettingsRow which) {
    const AppSettingsProvider* settings = m_deps.appSettings;
    QWidget* widget = nullptr;
    // The common shape of a row: title on the left, an optional control on the right and an
    // optional explanation underneath.
    const auto titledRow = [](const QString& title, QWidget* control, QWidget* below = nullptr) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(4, 12, 4, 12);
        column->setSpacing(6);
        auto* line = new QHBoxLayout;
        line->addWidget(text(title, 16, ui::kSemiBold, ConstantColors::headingBlack), 1);
        if (control)
            line->addWidget(control, 0, Qt::AlignVCenter);
        column->addLayout(line);
        if (below)
            column->addWidget(below);
        return box;
    };
    switch (which) {
    case SettingsRow::Loading: {
        widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        layout->addWidget(new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 36), 0,
                          Qt::AlignCenter);
        break;
    }
    case SettingsRow::ClickToAdd: {
        auto* segments = new QWidget;
        auto* layout = new QHBoxLayout(segments);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        const bool on = settings && settings->isMaxHomeMode();
        m_clickOff = new QPushButton(QStringLiteral("Off"));
        m_clickOn = new QPushButton(QStringLiteral("On"));
        m_clickOff->setStyleSheet(ui::segmentStyle(!on, true));
        m_clickOn->setStyleSheet(ui::segmentStyle(on, false));
        for (QPushButton* segment : {m_clickOff.data(), m_clickOn.data()}) {
            segment->setCursor(Qt::PointingHandCursor);
            layout->addWidget(segment);
        }
        connect(m_clickOff, &QPushButton::clicked, this, [this] { tapClickToAdd(false); });
        connect(m_clickOn, &QPushButton::clicked, this, [this] { tapClickToAdd(true); });
        widget = titledRow(QStringLiteral("Click to Add"), segments);
        break;
    }
    case SettingsRow::FastOrder: {
        const bool allowed = settings && settings->isFastOrderAllowed();
        m_fastOrderSwitch = new SwitchControl;
        m_fastOrderSwitch->setChecked(allowed);
        // For display only: the row shows what the settings allow and has no click handler.
        m_fastOrderSwitch->setEnabled(false);
        widget = titledRow(QStringLiteral("Fast Order"), m_fastOrderSwitch,
                           text(allowed ? kFastOrderOn : kFastOrderOff, 13, QFont::Normal,
                                ConstantColors::paragraphGrey));
        break;
    }
    case SettingsRow::OfflineMode: {
        const bool offline = settings && settings->isOfflineMode();
        m_offlineSwitch = new SwitchControl;
        m_offlineSwitch->setChecked(offline);
        // A rebuild can happen while a mode change is still waiting for its upload. The new switch
        // then has to start disabled like the one it replaces.
        m_offlineSwitch->setEnabled(!m_offlineBusy);
        // The box has already flipped itself when clicked arrives, so value is the mode the
        // cashier wants. It is passed on separately because the box is put back first.
        connect(m_offlineSwitch, &QCheckBox::clicked, this, [this](bool value) {
            // The switch shows the stored mode; the handler decides whether it changes.
            if (m_offlineSwitch) {
                const QSignalBlocker block(m_offlineSwitch);
                m_offlineSwitch->setChecked(m_deps.appSettings &&
                                            m_deps.appSettings->isOfflineMode());
            }
            // The task is not awaited. QCoro starts it at once, and it goes on by itself after its
            // first wait.
            handleOfflineModeToggle(value);
        });
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(4, 12, 4, 12);
        column->setSpacing(6);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new GlyphIcon(
            offline ? Glyph::CloudOff : Glyph::CloudCheck,
            ui::color(offline ? ConstantColors::refusalRed : ConstantColors::successGreen), 24));
        line->addWidget(text(offline ? kOfflineTitle : kOnlineTitle, 16, ui::kSemiBold,
                             ConstantColors::headingBlack),
                        1);
        line->addWidget(m_offlineSwitch, 0, Qt::AlignVCenter);
        column->addLayout(line);
        column->addWidget(text(offline ? kOfflineText : kOnlineText, 13, QFont::Normal,
                               ConstantColors::paragraphGrey));
        column->addWidget(text(kPendingNote, 13, ui::kSemiBold, kNoteOrange));
        widget = box;
        break;
    }
    case SettingsRow::PaperSize: {
        // 80 mm is used when the stored size cannot be read.
        int stored = 80;
        try {
            stored = LocalDatabase::getPaperSize();
        } catch (const std::exception& error) {
            qCWarning(lcSettingsPage) << "paper size not read:" << error.what();
        }
        auto* segments = new QWidget;
        auto* layout = new QHBoxLayout(segments);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_paper58 = new QPushButton(QStringLiteral("58mm"));
        m_paper80 = new QPushButton(QStringLiteral("80mm"));
        m_paper58->setStyleSheet(ui::segmentStyle(stored == 58, true));
        // Any stored size other than 58 lights the 80mm segment, so one of the two is marked
        // whatever the database holds.
        m_paper80->setStyleSheet(ui::segmentStyle(stored != 58, false));
        for (QPushButton* segment : {m_paper58.data(), m_paper80.data()}) {
            segment->setCursor(Qt::PointingHandCursor);
            layout->addWidget(segment);
        }
        connect(m_paper58, &QPushButton::clicked, this, [this] { tapPaperSize(58); });
        connect(m_paper80, &QPushButton::clicked, this, [this] { tapPaperSize(80); });
        widget = titledRow(QStringLiteral("Printer paper size"), segments);
        break;
    }
    case SettingsRow::AddPrinter:
        widget = tapRow(QStringLiteral("Add Printer"), [this] {
            buttonSound();
            qCDebug(lcSettingsPage) << "Add Printer clicked";
            push(m_deps.makeAddPrinterPage);
        });
        break;
    case SettingsRow::CustomerDisplay: {
        m_displaySwitch = new SwitchControl;
        m_displaySwitch->setChecked(m_autoOpen);
        // clicked is sent for the user's action only, so the setChecked() above neither stores the
        // choice nor opens the display.
        connect(m_displaySwitch, &QCheckBox::clicked, this,
                [this](bool value) { switchCustomerDisplay(value); });
        widget =
            titledRow(QStringLiteral("Customer Display"), m_displaySwitch,
                      text(kCustomerDisplayText, 13, QFont::Normal, ConstantColors::paragraphGrey));
        break;
    }
    case SettingsRow::ManagePrinters:
        widget = tapRow(QStringLiteral("Manage Saved Printers"), [this] {
            buttonSound();
            push(m_deps.makeSavedPrintersPage);
        });
        break;
    case SettingsRow::ReceiptPrintSettings:
        widget = tapRow(QStringLiteral("Receipt Print Settings"), [this] {
            buttonSound();
            push(m_deps.makeReceiptSettingsPage);
        });
        break;
    case SettingsRow::ManualDrawerOpen:
        widget = tapRow(QStringLiteral("Manual Drawer Open"), [this] { openDrawer(); });
        break;
    case SettingsRow::DefaultPaymentMethod:
        widget = tapRow(QStringLiteral("Default Payment Method"), [this] { openDefaultPayment(); });
        break;
    case SettingsRow::Deactivate:
        widget = tapRow(QStringLiteral("Deactivate"), [this] { deactivate(); });
        break;
    }
    // Shared end of all the cases: each one has to set widget before it breaks out of the switch.
    m_rowWidgets[which] = widget;
    m_column->addWidget(widget);
}

// Both callbacks are checked before make() runs, so no page is created that has nowhere to go. A
// factory may also return null, and then nothing is pushed.
void Settings::push(const std::function<QWidget*()>& make) {
    if (!make || !m_deps.pushPage)
        return;
    if (QWidget* page = make())
        m_deps.pushPage(page);
}

// Does not restyle the segments itself: the change announced by the settings leads to rebuild(),
// which draws them in the new state. When storing fails, the handler ends without a message and
// the rows stay as they are.
void Settings::tapClickToAdd(bool on) {
    buttonSound();
    try {
        // Stores and announces only a change; the same segment again stores nothing.
        m_deps.appSettings->setIsMaxHomeMode(on);
    } catch (const std::exception& error) {
        qCWarning(lcSettingsPage) << "Click to Add mode not stored:" << error.what();
        return;
    }
    if (!m_deps.feedback)
        return;
    if (on)
        m_deps.feedback->showMsg(QStringLiteral("Click to Add mode Turned on."),
                                 feedback::kSuccessGreen);
    else
        m_deps.feedback->showMsg(QStringLiteral("Click to Add mode Turned off."));
}

// Unlike Click to Add, the paper size is kept in the local database and not in the app settings.
// No changed signal redraws this row, so the handler has to restyle the segments itself.
void Settings::tapPaperSize(int millimetres) {
    qCDebug(lcSettingsPage).noquote()
        << QStringLiteral("switched to: %1").arg(millimetres == 58 ? 0 : 1);
    buttonSound();
    if (m_deps.printer)
        m_deps.printer->setPaperSize(millimetres == 58 ? printing::PaperSize::mm58
                                                       : printing::PaperSize::mm80);
    try {
        LocalDatabase::savePaperSize(millimetres);
    } catch (const std::exception& error) {
        qCWarning(lcSettingsPage) << "paper size not stored:" << error.what();
        if (m_deps.feedback)
            m_deps.feedback->showMsg(
                QStringLiteral("The paper size could not be saved. Please try again."));
        // Leaves before the restyling, so after a failure the segments go on showing the earlier
        // choice.
        return;
    }
    if (m_paper58)
        m_paper58->setStyleSheet(ui::segmentStyle(millimetres == 58, true));
    if (m_paper80)
        m_paper80->setStyleSheet(ui::segmentStyle(millimetres != 58, false));
    if (m_deps.feedback)
        m_deps.feedback->showMsg(QStringLiteral("Paper size set to %1mm.").arg(millimetres),
                                 feedback::kSuccessGreen);
}

// The choice is kept in m_autoOpen first, so a later rebuild draws the switch as the cashier left
// it. A failure to store it is only logged, and the display is opened all the same.
void Settings::switchCustomerDisplay(bool on) {
    buttonSound();
    m_autoOpen = on;
    try {
        if (m_deps.setCustomerDisplayAutoOpen)
            m_deps.setCustomerDisplayAutoOpen(on);
    } catch (const std::exception& error) {
        qCWarning(lcSettingsPage) << "customer display choice not stored:" << error.what();
    }
    // Switching off closes nothing.
    if (on && m_deps.openCustomerDisplay)
        m_deps.openCustomerDisplay();
}

void Settings::openDrawer() {
    buttonSound();
    if (!m_deps.printer)
        return;
    const QByteArray bytes = manualDrawerJob();
    // Describes the paper the bytes were made for. The two arguments repeat those in
    // manualDrawerJob() and have to change with them. The job uses 80 mm whatever size is chosen
    // on the page.
    const printing::EscPosGenerator layout(printing::PaperSize::mm80, QStringLiteral("default"));
    // Not waited for: the job reports a missing printer or a failed connection itself.
    m_deps.printer->printEscPos(bytes, layout);
}

// Before the page opens, the stored method is looked up in the order state's options by its code
// and selected there, so that the page can mark it. If nothing is stored, no code matches or
// reading fails, the page opens with the default the order state already has.
void Settings::openDefaultPayment() {
    buttonSound();
    if (m_deps.order) {
        try {
            const model::PaymentOptionModel stored = LocalDatabase::getDefaultPaymentMethod();
            const QString code = stored.paymentCode.value_or(QString());
            const QList<model::PaymentOptionModel>& options = m_deps.order->paymentOptionsList();
            // The code is tested in the loop condition, so an empty one skips the search
            // altogether. Otherwise it would match the first option that has no code.
            for (qsizetype i = 0; !code.isEmpty() && i < options.size(); ++i) {
                if (options.at(i).paymentCode.value_or(QString()) != code)
                    continue;
                // Copied because options refers to the order state's own list, and the call below
                // hands control to that same object.
                const model::PaymentOptionModel entry = options.at(i);
                m_deps.order->selectDefaultPaymentOption(int(i), entry);
                break;
            }
        } catch (const std::exception& error) {
            qCWarning(lcSettingsPage) << "default payment method not read:" << error.what();
        }
    }
    push(m_deps.makeDefaultPaymentPage);
}

void Settings::deactivate() {
    buttonSound();
    const QString base = m_deps.baseAddress ? m_deps.baseAddress() : QString();
    // The steps run from left to right and stop at the first that fails: an address must be known,
    // an opener must exist, and the opener must report success. Any failure leads to the dialog.
    const bool opened = !base.isEmpty() && m_deps.openUrl && m_deps.openUrl(deactivateUrl(base));
    if (!opened && m_deps.showTextDialog)
        m_deps.showTextDialog(kDeactivateFailed);
}

// Tells whether the cart on screen is a phone order that is still to be uploaded: its stored
// status must be pending and it must not be synced yet. No open cart, or a cart without a stored
// header, gives false.
bool Settings::cartHoldsPendingPhoneOrder() const {
    const std::optional<QString> open =
        m_deps.order ? m_deps.order->currentLocalCartId() : std::nullopt;
    if (!open)
        return false;
    try {
        const auto header = LocalDatabase::getCartHeaderById(*open);
        return header && header->status == QLatin1String("phone_order_pending") && !header->synced;
    } catch (const std::exception& error) {
        qCWarning(lcSettingsPage) << "open cart not read:" << error.what();
        // When the cart cannot be read the answer is yes, which makes the caller refuse the switch
        // rather than risk uploading an order that is still open.
        return true;
    }
}

// Changes between offline and online in a fixed order: refuse a second run, refuse while a card
// payment is open, upload what is pending when going online, and only then store the new mode.
// Every refusal leaves the stored mode as it was. The page may be closed during either upload, so
// after each co_await self has to be checked before a member is touched.
QCoro::Task<void> Settings::handleOfflineModeToggle(bool value) {
    // A second click during the upload ends here and does not disturb the flag of the first run.
    if (m_offlineBusy)
        co_return;
    const QPointer<Settings> self(this);
    m_offlineBusy = true;
    if (m_offlineSwitch)
        m_offlineSwitch->setEnabled(false);
    // Its destructor runs on every way out of the coroutine, early returns and exceptions
    // included, so the switch cannot stay locked. It asks for the page's current switch, because a
    // rebuild may have replaced the one that was clicked.
    struct Clear {
        QPointer<Settings> page;
        ~Clear() {
            if (!page)
                return;
            page->m_offlineBusy = false;
            if (page->m_offlineSwitch)
                page->m_offlineSwitch->setEnabled(true);
        }
    } clear{self};

    // Copied out of the page because the popup may have to be closed after the page is gone. The
    // feedback object therefore has to outlive the page.
    feedback::UserFeedback* feedback = m_deps.feedback;
    // Messages and sounds are dropped once the page is closed; closing the popup, further down,
    // does not depend on the page.
    const auto say = [&self, feedback](const QString& message, std::optional<quint32> color) {
        if (self && feedback)
            feedback->showMsg(message, color);
    };
    const auto sound = [&self, feedback] {
        if (self && feedback)
            feedback->playSound(feedback::Sound::Button);
    };

    // The card window was opened in this mode and its sale is paid in it: the mode stays until
    // the window is finished or closed.
    if (const std::optional<QString> open =
            m_deps.order ? m_deps.order->openCardPayment() : std::nullopt) {
        if (feedback) {
            feedback->playSound(feedback::Sound::Failure);
            feedback->showMsg(card::kOpenBeforeModeSwitch.arg(*open));
        }
        co_return;
    }

    // Only going online has to upload first. Going offline skips straight to the switch.
    if (!value) {
        const bool pendingOrders = LocalDatabase::hasPendingOrders();
        const bool pendingPhone = LocalDatabase::hasPendingPhoneOrders();
        // Pending phone orders alone do not block the change; it is refused only when the cart on
        // screen is one of them.
        if (pendingPhone && cartHoldsPendingPhoneOrder()) {
            // Uploading it would delete the cart on screen, whose own send makes a second order.
            if (feedback) {
                feedback->playSound(feedback::Sound::Failure);
                feedback->showMsg(kClearOrProcess, std::nullopt, std::chrono::seconds(3));
            }
            co_return;
        }
        if (pendingOrders || pendingPhone) {
            const feedback::PopupHandle popup = feedback ? feedback->showLoadingPopup() : 0;
            const auto closePopup = [feedback, popup] {
                if (feedback)
                    feedback->closeLoadingPopup(popup);
            };
            OfflineSyncProvider* sync = m_deps.offlineSync;
            // No answer, another code than 1 or an error kept by the upload: it failed.
            const auto failed = [sync](const OfflineSyncProvider::Answer& answer) {
                return !answer || answer->code != 1 ||
                       (sync->lastError() && !sync->lastError()->isEmpty());
            };
            // The popup goes first so that the message is not shown behind it.
            const auto refuse = [&](const QString& text) {
                closePopup();
                sound();
                say(text, std::nullopt);
            };
            try {
                if (pendingOrders) {
                    // The two uploads run one after the other. If the orders fail, the phone
                    // orders are not tried and the till stays offline.
                    const OfflineSyncProvider::Answer answer = co_await sync->syncOfflineOrders();
                    if (!self || failed(answer)) {
                        // If the page was closed during the wait there is nobody to tell, but the
                        // popup still has to go.
                        self ? refuse(kOrdersSyncFailed) : closePopup();
                        co_return;
                    }
                }
                if (pendingPhone) {
                    const OfflineSyncProvider::Answer answer = co_await sync->syncPhoneOrders();
                    if (!self || failed(answer)) {
                        self ? refuse(kPhoneSyncFailed) : closePopup();
                        co_return;
                    }
                }
                // The database is asked again, since a successful answer does not prove that the
                // queue is empty. With a single order left over, the till stays offline and the
                // cashier is told.
                const bool stillPending =
                    LocalDatabase::hasPendingOrders() || LocalDatabase::hasPendingPhoneOrders();
                closePopup();
                if (stillPending) {
                    sound();
                    say(kStillPending, feedback::kCautionOrange);
                    co_return;
                }
            } catch (const std::exception& error) {
                qCWarning(lcSettingsPage) << "pending orders not synced:" << error.what();
                // Covers errors from the uploads and from the second look at the database. The
                // mode has not been changed at this point.
                refuse(kSyncThrew);
                co_return;
            }
        }
    }

    // Reached when going offline, when nothing was pending, or when the uploads left nothing
    // behind. The page still exists here, as self was checked after the last wait.
    sound();
    AppSettingsProvider* settings = m_deps.appSettings;
    // The mode is stored before the tables and the order state are told, so they find the new mode
    // if they look it up.
    settings->setIsOfflineMode(value);
    if (value) {
        // An offline till starts without a selected table, and the selection is cleared before the
        // order state reacts to the change.
        if (m_deps.tables)
            m_deps.tables->clearTableSelection();
        if (m_deps.order)
            m_deps.order->handleOfflineModeActivated();
    }
    // A refused queued order does not keep the till offline; the cashier is told how to settle it.
    const QString refused = value ? QString() : OfflineSyncProvider::refusedOrdersNotice();
    // Orange marks the two results that ask for attention: working offline, and being online with
    // refused orders left to settle. Green is kept for going online with nothing left over.
    if (value)
        say(kOfflineEnabled, feedback::kCautionOrange);
    else if (!refused.isEmpty())
        say(kOnlineEnabled + QLatin1Char(' ') + refused, feedback::kCautionOrange);
    else
        say(kOnlineEnabled, feedback::kSuccessGreen);
}

} // namespace view

#include "moc_settings.cpp"
