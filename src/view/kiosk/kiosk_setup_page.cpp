/*
 * Lets a cashier prepare the device as a kiosk and switch it over. Brand colour, payment method
 * and printers are written to KioskModeStore as soon as they are chosen; there is no common save
 * step. The constructor reads the stored values, builds the widgets from them and then starts
 * loading the payment methods, which fill their column when they arrive. Switching runs through
 * enterKioskMode, which checks the stored payment method, and then through switchIntoKiosk, which
 * deals with the open sale and the password before it stores the mode.
 */
#include "view/kiosk/kiosk_setup_page.h"

#include "constants/constant_colors.h"
#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/order_provider.h"
#include "ui/common_helper.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/kiosk/kiosk_password_gate.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace view {

using constants::ConstantColors;

namespace {
constexpr quint32 kSetupGrey = 0xFF98A2B3;
constexpr quint32 kSetupGreen = 0xFF2E7D32;

QLabel* setupHeading(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600; color: #101828;"));
    return label;
}

QLabel* setupNote(const QString& text, bool italic = false) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 13px; color: #667085;%1")
                             .arg(italic ? QStringLiteral(" font-style: italic;") : QString()));
    return label;
}

// Drops the alpha byte, since the name has the form #rrggbb. A colour entered with transparency is
// therefore drawn opaque wherever this is used.
QString cssColor(quint32 argb) {
    return ui::color(argb).name(QColor::HexRgb);
}

void logKioskSetup(const char* what, const std::exception& e) {
    qWarning().noquote() << QStringLiteral("[Kiosk] %1: %2")
                                .arg(QLatin1String(what), QString::fromUtf8(e.what()));
}
} // namespace

// Masks the alpha away and pads to six digits, so 0xFF00AB12 becomes "#00AB12" with its leading
// zeros kept.
QString kioskToHex(quint32 argb) {
    return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Accepts six or eight hex digits with an optional leading # and surrounding blanks, and returns
// nothing for other input. Six digits are made opaque: "#ff5733" gives 0xFFFF5733. Eight digits
// are read with alpha first, so "80FF5733" keeps 0x80 as its alpha.
std::optional<quint32> kioskParseHex(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // Anchored at both ends, so a wrong length or a stray character is refused here. The static is
    // compiled once.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!hex.match(digits).hasMatch())
        return std::nullopt;
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return value;
}

// Drops just the methods whose isEnabledOffline is 1. An unset value counts as 0, so such a method
// is offered. The order of the input is kept.
QList<model::PaymentOptionModel> kioskPaymentOptions(const QList<model::PaymentOptionModel>& all) {
    QList<model::PaymentOptionModel> offered;
    for (const model::PaymentOptionModel& option : all)
        if (option.isEnabledOffline.value_or(0) != 1)
            offered.append(option);
    return offered;
}

// The order of the calls at the end matters: load supplies the values that buildBody puts into the
// widgets, and the refresh methods need those widgets. For a user who is not a cashier the
// constructor returns before any of this, leaving an empty frame until the page is popped.
KioskSetupPage::KioskSetupPage(KioskDeps kiosk, DrawerPagesDeps page, QWidget* parent)
    : QWidget(parent)
    , m_kiosk(std::move(kiosk))
    , m_page(std::move(page))
    , m_brandColor(KioskModeStore::kDefaultBrandColor) {
    setObjectName(QStringLiteral("kioskSetupPage"));
    QVBoxLayout* outer = startDrawerPage(this, m_page, QStringLiteral("Kiosk Setup"), nullptr);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    auto* body = new QWidget;
    body->setMaximumWidth(480);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(10);
    row->addStretch(1);
    // The body takes nearly all the width, 100 parts against 1 on each side, until it reaches its
    // maximum of 480; further width goes to the sides.
    row->addWidget(body, 100);
    row->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);

    // Only cashiers prepare a kiosk: the page leaves at once for anybody else.
    const QString type = m_kiosk.appSettings ? m_kiosk.appSettings->userDetails().type : QString();
    // Compared in lower case, so the case of the stored type does not matter. Without app settings
    // the type is empty, and that user is turned away too.
    if (type.toLower() != QLatin1String("cashier")) {
        std::function<void()> pop = m_page.popPage;
        // Deferred to the event loop because the page is still under construction and its caller
        // has yet to receive it. The callback is copied, so the lambda does not depend on the
        // page's members.
        QTimer::singleShot(0, this, [pop] {
            if (pop)
                pop();
        });
        return;
    }
    load();
    buildBody(column);
    refreshColours();
    refreshPayments();
    // Started last: the coroutine runs at once up to its first wait, and with methods already in
    // the provider it refreshes the payment column before the constructor returns.
    loadKioskPaymentOptions(QPointer<KioskSetupPage>(this));
}

// The reads share one try block, so a failure skips those after it. What was read before stays,
// the rest keeps its initial value, and the page still opens.
void KioskSetupPage::load() {
    try {
        m_storedKioskMode = KioskModeStore::isKioskMode();
        m_brandColor = KioskModeStore::getBrandColor();
        const QString code = KioskModeStore::getDefaultPaymentCode();
        // An empty code in the store means that nothing was chosen, which the page holds as an
        // empty optional.
        m_selectedPaymentCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    } catch (const std::exception& e) {
        logKioskSetup("settings not read", e);
    }
}

// Creates the widgets and their connections once. Colours that follow the brand are left to
// refreshColours and the payment rows to refreshPayments, because both change while the page is
// open.
void KioskSetupPage::buildBody(QVBoxLayout* column) {
    m_icon = new QLabel;
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon);
    auto* title = setupHeading(QStringLiteral("Self-Ordering Kiosk"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(setupNote(QStringLiteral(
        "Switches this device into a locked-down, self-service ordering screen for customers - the "
        "same item browsing, cart, and checkout logic used everywhere else in the app, just with "
        "staff navigation hidden and only online payment shown.")));

    column->addWidget(setupHeading(QStringLiteral("Brand Color")));
    column->addWidget(
        setupNote(QStringLiteral("Replaces the default orange across every Kiosk screen and button.")));
    auto* swatches = new QHBoxLayout;
    swatches->setSpacing(8);
    // The buttons are appended in the order of kSwatches, and refreshColours relies on that to
    // match button and colour by index.
    for (quint32 argb : kSwatches) {
        auto* swatch = new QToolButton;
        swatch->setFixedSize(36, 36);
        swatch->setObjectName(QStringLiteral("swatch") + kioskToHex(argb));
        connect(swatch, &QToolButton::clicked, this, [this, argb] { pickColor(argb); });
        m_swatches.append(swatch);
        swatches->addWidget(swatch);
    }
    swatches->addStretch(1);
    column->addLayout(swatches);

    auto* hexRow = new QHBoxLayout;
    auto* hexColumn = new QVBoxLayout;
    hexColumn->addWidget(setupNote(QStringLiteral("Or enter a hex color")));
    m_hexInput = new QLineEdit;
    m_hexInput->setObjectName(QStringLiteral("kioskHexInput"));
    m_hexInput->setPlaceholderText(QStringLiteral("e.g. FF5733"));
    m_hexInput->setText(kioskToHex(m_brandColor));
    // textEdited is sent for typing only, not for setText, so writing the upper-case text back
    // does not call this handler again.
    connect(m_hexInput, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end. Without restoring it, a lower-case letter typed
            // in the middle would throw the user out of place.
            const int at = m_hexInput->cursorPosition();
            m_hexInput->setText(upper);
            m_hexInput->setCursorPosition(at);
        }
        // A message about the previous text disappears with the next edit; the new text is judged
        // only when it is applied.
        if (m_hexError)
            setHexError(std::nullopt);
    });
    connect(m_hexInput, &QLineEdit::returnPressed, this, &KioskSetupPage::applyHex);
    hexColumn->addWidget(m_hexInput);
    m_hexErrorLabel = new QLabel;
    m_hexErrorLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(feedback::kDefaultRed)));
    m_hexErrorLabel->hide();
    hexColumn->addWidget(m_hexErrorLabel);
    hexRow->addLayout(hexColumn, 1);
    m_colourDot = new QLabel;
    m_colourDot->setFixedSize(32, 32);
    hexRow->addWidget(m_colourDot, 0, Qt::AlignBottom);
    m_apply = new QPushButton(QStringLiteral("Apply"));
    m_apply->setObjectName(QStringLiteral("kioskHexApply"));
    connect(m_apply, &QPushButton::clicked, this, &KioskSetupPage::applyHex);
    hexRow->addWidget(m_apply, 0, Qt::AlignBottom);
    column->addLayout(hexRow);

    column->addWidget(setupHeading(QStringLiteral("Default Payment Method")));
    column->addWidget(setupNote(QStringLiteral(
        "Only online payment methods are shown, since Kiosk Mode is online-only. Pick the one this "
        "device actually has a payment terminal for - since in practice there's only one terminal "
        "per machine, customers won't be asked to choose at checkout; this is the only one that "
        "gets used.")));
    // Left empty here; refreshPayments puts a loading note, an empty note or the rows into it.
    m_paymentColumn = new QVBoxLayout;
    column->addLayout(m_paymentColumn);

    column->addWidget(setupHeading(QStringLiteral("Receipt Printers")));
    column->addWidget(setupNote(QStringLiteral(
        "Select every printer that should receive a copy of each completed order automatically - "
        "no \"Print\" button is shown to the customer, so nothing prints unless a printer is "
        "selected here. Only printers already added and set up on the Printer Settings page "
        "appear below.")));
    m_printerColumn = new QVBoxLayout;
    column->addLayout(m_printerColumn);
    // Needs m_printerColumn, which it fills directly.
    loadPrinters();

    m_banner = new QLabel;
    m_banner->setObjectName(QStringLiteral("kioskStatusBanner"));
    // Read once for the banner's icon, colours and words and for the button arrangement below, so
    // that they agree with each other.
    const bool on = storedKioskMode();
    const QColor bannerTone = on ? QColor(0x2E, 0x7D, 0x32) : QColor(0x66, 0x70, 0x85);
    // The banner label has no text of its own: it serves as the coloured frame for the icon and
    // the text laid out inside it.
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(ui::iconLabel(on ? ui::Icon::CheckCircle : ui::Icon::Dot, bannerTone, 16));
    auto* bannerText = new QLabel(on ? QStringLiteral("This device is currently in Kiosk Mode")
                                     : QStringLiteral("This device is not in Kiosk Mode"));
    bannerText->setWordWrap(true);
    bannerText->setStyleSheet(QStringLiteral("color: %1;").arg(bannerTone.name()));
    bannerRow->addWidget(bannerText, 1);
    // The selector names the banner, because an unqualified background rule would also reach the
    // labels inside it.
    m_banner->setStyleSheet(QStringLiteral("QLabel#kioskStatusBanner { background: %1; "
                                           "border-radius: 8px; }")
                                .arg(on ? QStringLiteral("#E8F5E9") : QStringLiteral("#F2F4F7")));
    column->addWidget(m_banner);

    m_switchColumn = new QVBoxLayout;
    if (on) {
        m_switchButton = new QPushButton(QStringLiteral("Force Start"));
        m_switchColumn->addWidget(m_switchButton);
        m_switchColumn->addWidget(setupNote(
            QStringLiteral("Use this only if the device shows Kiosk Mode is on but never actually "
                           "switches to it. This opens a fresh kiosk screen directly."),
            true));
        m_switchColumn->addWidget(setupNote(
            QStringLiteral("To exit, use the small lock icon on the kiosk screen - it will ask for "
                           "the password again."),
            true));
    } else {
        m_switchButton = new QPushButton(QStringLiteral("Enter Kiosk Mode"));
        m_switchColumn->addWidget(m_switchButton);
    }
    m_switchButton->setObjectName(QStringLiteral("kioskSwitchButton"));
    m_switchButton->setMinimumHeight(48);
    // Both forms of the button lead to the same slot; enterKioskMode works out itself whether this
    // is a first or a forced start.
    connect(m_switchButton, &QPushButton::clicked, this, &KioskSetupPage::enterKioskMode);
    column->addLayout(m_switchColumn);
    column->addStretch(1);
}

// Fills the printer rows once while the page is being built. A supplied savedPrinters callback
// takes precedence; otherwise the local database is asked for the current user's printers, with an
// empty user id if there are no app settings.
void KioskSetupPage::loadPrinters() {
    try {
        if (m_kiosk.savedPrinters) {
            m_printers = m_kiosk.savedPrinters();
        } else {
            const QString user =
                m_kiosk.appSettings ? m_kiosk.appSettings->userDetails().posUserId : QString();
            m_printers = LocalDatabase::getPrintersListForASpecificUser(user);
        }
        // Every stored name stays, also of a printer no longer saved.
        m_selectedPrinterNames = KioskModeStore::getSelectedKioskPrinters();
    } catch (const std::exception& e) {
        logKioskSetup("printers not read", e);
    }
    // Reached after a failed read as well, so the page goes on with whatever list it has. An empty
    // list gets a note instead of rows.
    m_isLoadingPrinters = false;
    if (m_printers.isEmpty()) {
        m_printerColumn->addWidget(
            setupNote(QStringLiteral("No printers found. Add one on the Printer Settings page first.")));
        return;
    }
    for (const model::PrinterDataModel& printer : m_printers) {
        auto* row = new QCheckBox(printer.shownName());
        row->setObjectName(QStringLiteral("printer:") + printer.deviceName);
        // The device name identifies the printer in the store and in printerRow; the shown name is
        // just the label.
        row->setProperty("deviceName", printer.deviceName);
        row->setMinimumHeight(44);
        // Ticked before toggled is connected, so showing the stored choice does not write it back.
        row->setChecked(m_selectedPrinterNames.contains(printer.deviceName));
        const QString name = printer.deviceName;
        connect(row, &QCheckBox::toggled, this, [this, name](bool on) { togglePrinter(name, on); });
        m_printerRows.append(row);
        m_printerColumn->addWidget(row);
    }
}

// Returns null for a code without a row. The rows are replaced on each refreshPayments, so the
// result should not be kept across a change of colour or choice.
QPushButton* KioskSetupPage::paymentRow(const QString& code) const {
    for (QPushButton* row : m_paymentRows)
        if (row->property("paymentCode").toString() == code)
            return row;
    return nullptr;
}

// Finds a row by device name, not by its label, and returns null if that printer has no row.
QCheckBox* KioskSetupPage::printerRow(const QString& deviceName) const {
    for (QCheckBox* row : m_printerRows)
        if (row->property("deviceName").toString() == deviceName)
            return row;
    return nullptr;
}

// The only place that changes the error, so the stored value, the text and the visibility stay in
// step. An empty optional hides the label.
void KioskSetupPage::setHexError(const std::optional<QString>& error) {
    m_hexError = error;
    m_hexErrorLabel->setText(error.value_or(QString()));
    m_hexErrorLabel->setVisible(error.has_value());
}

// A failed write is logged and shown, but the page keeps the new colour. It is then in use here
// without being stored.
void KioskSetupPage::storeBrandColor() {
    try {
        KioskModeStore::setBrandColor(m_brandColor);
    } catch (const std::exception& e) {
        logKioskSetup("brand colour not stored", e);
        if (m_page.feedback)
            m_page.feedback->showMsg(QStringLiteral("The brand colour could not be saved."),
                                     feedback::kDefaultRed);
    }
}

// Handles both the Apply button and the return key. Invalid text sets the error and leaves the
// current colour, on the page and in the store, as it was.
void KioskSetupPage::applyHex() {
    const std::optional<quint32> colour = kioskParseHex(m_hexInput->text());
    if (!colour) {
        setHexError(QString::fromLatin1(kHexError));
        return;
    }
    m_brandColor = *colour;
    setHexError(std::nullopt);
    refreshColours();
    storeBrandColor();
}

void KioskSetupPage::pickColor(quint32 argb) {
    m_brandColor = argb;
    // Shows the swatch's value in the field. Since setText sends no textEdited, an old error would
    // stay, so it is cleared explicitly below.
    m_hexInput->setText(kioskToHex(argb));
    setHexError(std::nullopt);
    refreshColours();
    storeBrandColor();
}

// The row is marked before the write, so the choice is visible even if storing fails.
// enterKioskMode reads the store, though, and does not count an unsaved choice.
void KioskSetupPage::selectDefaultPayment(const QString& code) {
    m_selectedPaymentCode = code;
    refreshPayments();
    try {
        KioskModeStore::setDefaultPaymentCode(code);
    } catch (const std::exception& e) {
        logKioskSetup("payment method not stored", e);
        if (m_page.feedback)
            m_page.feedback->showMsg(QStringLiteral("The payment method could not be saved."),
                                     feedback::kDefaultRed);
    }
}

// Adds or removes one name and writes the whole list each time. A name is added only once, new
// ones go to the end, and names without a row on this page stay in the list.
void KioskSetupPage::togglePrinter(const QString& deviceName, bool selected) {
    if (selected && !m_selectedPrinterNames.contains(deviceName))
        m_selectedPrinterNames.append(deviceName);
    if (!selected)
        m_selectedPrinterNames.removeAll(deviceName);
    try {
        KioskModeStore::setSelectedKioskPrinters(m_selectedPrinterNames);
    } catch (const std::exception& e) {
        logKioskSetup("printers not stored", e);
        if (m_page.feedback)
            m_page.feedback->showMsg(QStringLiteral("The printer choice could not be saved."),
                                     feedback::kDefaultRed);
    }
}

// Repaints what depends on the brand colour after it was loaded, picked or typed. It needs the
// widgets from buildBody.
void KioskSetupPage::refreshColours() {
    const QString brand = cssColor(m_brandColor);
    ui::setIcon(m_icon, ui::Icon::Kiosk, ui::color(m_brandColor), 44);
    for (int i = 0; i < m_swatches.size(); ++i) {
        // The whole value is compared, alpha included. A typed colour that equals none of the
        // swatches leaves them all without a tick.
        const bool chosen = kSwatches[i] == m_brandColor;
        m_swatches[i]->setIcon(chosen ? ui::iconOf(ui::Icon::Check, Qt::white, 20) : QIcon());
        m_swatches[i]->setIconSize(QSize(20, 20));
        m_swatches[i]->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; color: white; font-weight: 700; "
                           "border-radius: 18px; border: %2; }")
                .arg(cssColor(kSwatches[i]),
                     chosen ? QStringLiteral("3px solid #101828") : QStringLiteral("none")));
    }
    m_colourDot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 16px;").arg(brand));
    m_apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                          "border-radius: 8px; padding: 8px 16px; }")
                               .arg(brand));
    // Outside kiosk mode the button is filled with the brand colour. With the mode already stored
    // it gets a green outline, which does not follow the brand.
    if (!storedKioskMode() && m_switchButton)
        m_switchButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                                     "border-radius: 10px; font-size: 16px; }")
                                          .arg(brand));
    else if (m_switchButton)
        m_switchButton->setStyleSheet(
            QStringLiteral("QPushButton { background: white; color: %1; border: 2px solid %1; "
                           "border-radius: 10px; font-size: 16px; }")
                .arg(cssColor(kSetupGreen)));
    // The chosen payment row is drawn in the brand colour, so the rows are rebuilt as well.
    refreshPayments();
}

// Rebuilds the payment column from the current state: a note while loading, another if there is no
// method, otherwise one row for each method. It does nothing until buildBody has made the column.
void KioskSetupPage::refreshPayments() {
    if (!m_paymentColumn)
        return;
    // Deletion has to wait for the event loop: a click on one of these rows leads here, and
    // selectDefaultPayment still uses the code held by that row's connection after this returns.
    for (QPushButton* row : m_paymentRows)
        row->deleteLater();
    m_paymentRows.clear();
    // takeAt hands over the layout item but not its widget, so the two are released separately.
    // The notes are reached only here; the rows get a second deleteLater, which Qt permits.
    while (QLayoutItem* item = m_paymentColumn->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Tested before the empty list, so a list that has not arrived yet is not reported as having
    // no methods.
    if (m_isLoadingPayments) {
        m_paymentColumn->addWidget(setupNote(QStringLiteral("Loading…")));
        return;
    }
    if (m_paymentOptions.isEmpty()) {
        m_paymentColumn->addWidget(setupNote(
            QStringLiteral("No online payment methods found. Check your payment settings.")));
        return;
    }
    for (const model::PaymentOptionModel& option : m_paymentOptions) {
        const QString code = option.paymentCode.value_or(QString());
        // A missing name and an empty one both become "Card Payment". The optional is dereferenced
        // only in the other case, when it surely holds a value.
        const QString name = option.paymentName.value_or(QString()).isEmpty()
                                 ? QStringLiteral("Card Payment")
                                 : *option.paymentName;
        // With no selection no row is marked, not even one whose missing code was turned into an
        // empty string.
        const bool chosen = m_selectedPaymentCode && *m_selectedPaymentCode == code;
        auto* row = new QPushButton(name);
        ui::setIcon(row, chosen ? ui::Icon::RadioOn : ui::Icon::RadioOff,
                    ui::color(chosen ? m_brandColor : kSetupGrey), 18);
        row->setObjectName(QStringLiteral("payment:") + code);
        row->setProperty("paymentCode", code);
        row->setMinimumHeight(48);
        const QString tone = cssColor(chosen ? m_brandColor : kSetupGrey);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px; "
                                          "background: white; border-radius: 10px; "
                                          "border: %1px solid %2; color: #101828; }")
                               .arg(chosen ? 2 : 1)
                               .arg(tone));
        connect(row, &QPushButton::clicked, this, [this, code] { selectDefaultPayment(code); });
        m_paymentRows.append(row);
        m_paymentColumn->addWidget(row);
    }
}

// Tells whether the stored code belongs to a method in the loaded list. It reads the store again
// instead of using m_selectedPaymentCode, so a choice that could not be saved does not count.
// While the methods are loading the list is empty and the answer is false, as it is for a code
// whose method is no longer offered.
bool KioskSetupPage::chosenPaymentIsOffered() const {
    QString stored;
    try {
        stored = KioskModeStore::getDefaultPaymentCode();
    } catch (const std::exception& e) {
        logKioskSetup("payment method not read", e);
        return false;
    }
    if (stored.isEmpty())
        return false;
    // A method without a code cannot match, even though refreshPayments gives it a row.
    for (const model::PaymentOptionModel& option : m_paymentOptions)
        if (option.paymentCode && *option.paymentCode == stored)
            return true;
    return false;
}

// Sets label and icon for the idle or the busy state. While busy the label gets a leading ellipsis
// and the icon is removed; the bolt appears only for an idle button with kiosk mode stored.
void KioskSetupPage::refreshSwitchButton() {
    if (!m_switchButton)
        return;
    const bool on = storedKioskMode();
    const QString label = on ? QStringLiteral("Force Start") : QStringLiteral("Enter Kiosk Mode");
    m_switchButton->setText(m_isBusy ? QStringLiteral("…  ") + label : label);
    m_switchButton->setIcon(!m_isBusy && on ? ui::iconOf(ui::Icon::Bolt, Qt::white, 18) : QIcon());
    m_switchButton->setIconSize(QSize(18, 18));
}

// The gate before the switch: it refuses a second start while one is running and a start without a
// usable payment method.
void KioskSetupPage::enterKioskMode() {
    if (m_isBusy)
        return;
    // A kiosk without its payment method could take no order.
    if (!chosenPaymentIsOffered()) {
        if (m_page.feedback)
            m_page.feedback->showMsg(QString::fromLatin1(kNoPaymentChosen), feedback::kDefaultRed);
        return;
    }
    // Set before the coroutine starts, so a second click during the sale question or the password
    // prompt is ignored. The coroutine clears it when the switch is refused or fails, not after a
    // success.
    m_isBusy = true;
    refreshSwitchButton();
    // A mode that is already stored makes this a forced start, which changes the wording of the
    // password prompt and may restart the shell.
    switchIntoKiosk(QPointer<KioskSetupPage>(this), storedKioskMode());
}

// The page must exist at the call, as it is used before the first check. Methods the provider
// already holds are used as they are; it is asked only if its list is empty.
QCoro::Task<void> loadKioskPaymentOptions(QPointer<KioskSetupPage> page) {
    OrderProvider* order = page->m_kiosk.order;
    if (order && order->paymentOptionsList().isEmpty()) {
        try {
            // A failure is logged and the flow goes on, so the page ends its loading note and
            // shows whatever the provider has, if need be the note about no methods.
            co_await order->getPaymentOptionsList(true);
        } catch (const std::exception& e) {
            logKioskSetup("payment methods not loaded", e);
        }
    }
    // The user may have left the page during the wait.
    if (!page)
        co_return;
    page->m_paymentOptions =
        order ? kioskPaymentOptions(order->paymentOptionsList()) : QList<model::PaymentOptionModel>();
    // Has to be cleared before the refresh, which would otherwise show the loading note again.
    page->m_isLoadingPayments = false;
    page->refreshPayments();
}

// Goes through sale, password, stored mode and navigation in that order, so a refusal at the first
// two steps leaves the mode unchanged. The page must exist at the call but may vanish at each
// wait, so it is checked again before each later use.
QCoro::Task<void> switchIntoKiosk(QPointer<KioskSetupPage> page, bool force) {
    // A copy, because the callbacks and the feedback object are still needed if the page is
    // destroyed during a wait.
    const KioskDeps deps = page->m_kiosk;
    // The first guest's order must not start over the cashier's sale: one the back end may hold
    // is put away or let go first, as its own question asks.
    if (QPointer<OrderProvider> order(deps.order); order) {
        const bool mayGo = co_await order->letSaleLeave(cart::SaleIdentity::Leave::Kiosk);
        // A page closed during the sale question ends the switch just as a refusal does, as there
        // is nothing left to ask the password on.
        if (!mayGo || !page) {
            if (page) {
                page->m_isBusy = false;
                page->refreshSwitchButton();
            }
            co_return;
        }
    }
    // Force only selects the title and message; the password is asked for either way. If it passes
    // and the page has gone meanwhile, the mode is still stored and only the return to the first
    // page is left out.
    const bool passed = co_await showKioskPasswordGate(
        deps, QPointer<QWidget>(page.data()),
        QString::fromLatin1(force ? kioskgate::kForceMessage : kioskgate::kEnterMessage),
        QString::fromLatin1(force ? kioskgate::kForceTitle : kioskgate::kEnterTitle));
    if (!passed) {
        if (page) {
            page->m_isBusy = false;
            page->refreshSwitchButton();
        }
        co_return;
    }
    // One shell per window: the gate on the first page shows it, and a forced start has that
    // gate build a fresh one rather than stacking a second shell above.
    const bool wasShowing = KioskModeStore::isKioskModeNotifier().value();
    // The earlier value of the notifier was taken before this write, so it tells whether kiosk
    // mode was on before the switch. If the write fails, the button becomes usable again and
    // neither the shell nor the page stack is touched.
    try {
        KioskModeStore::setKioskMode(true);
    } catch (const std::exception& e) {
        logKioskSetup("mode not stored", e);
        if (page) {
            page->m_isBusy = false;
            page->refreshSwitchButton();
        }
        if (deps.feedback)
            deps.feedback->showMsg(QStringLiteral("Kiosk mode could not be turned on."),
                                   feedback::kDefaultRed);
        co_return;
    }
    // Storing the mode again is no change when it was already on, so only that case asks for a
    // restart. A forced start with the notifier still off needs none.
    if (force && wasShowing && deps.restartShell)
        deps.restartShell();
    // Comes last, since it takes the user away from this page to where the kiosk is shown.
    if (page && deps.popToFirstPage)
        deps.popToFirstPage();
}

} // namespace view

#include "moc_kiosk_setup_page.cpp"
