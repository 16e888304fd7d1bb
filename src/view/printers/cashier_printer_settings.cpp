/*
 * Shows one Off/On switch per cashier receipt section and writes each change straight to the
 * settings provider. A fixed row list supplies labels and keys, and two lookup tables generated
 * from one macro list turn a key into a provider read or write. A spinner stands in until the
 * provider reports itself loaded; then the rows are built as a grid or a list, and built again
 * when the window crosses the mobile limit. A click only starts a store: the segments are restyled
 * by the refresh that the provider's change signal triggers, so they show what the provider holds.
 */
#include "view/printers/cashier_printer_settings.h"

#include "constants/constant_colors.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "ui/common_helper.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/printers/printer_icons.h"
#include "view/printers/printer_page_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcReceiptSettingsPage, "pos.printing.receipt_settings_page")

namespace view {

using constants::ConstantColors;

namespace {

constexpr int kSegmentMinWidth = 50;
constexpr int kSegmentMinHeight = 30;

// Must give exactly the key spelled out in rows(): for the section OrderId the result is
// "isOrderIdToBePrintedForCashier".
QString settingsKeyOf(const char* section) {
    return QStringLiteral("is") + QLatin1String(section) + QStringLiteral("ToBePrintedForCashier");
}

} // namespace

// The section name is used twice in each entry, as text for the key and pasted into the provider's
// method name, so key and reader cannot drift apart. The table is built on the first call and
// kept, so the returned reference stays valid.
const QHash<QString, CashierGetter>& cashierGetters() {
    static const QHash<QString, CashierGetter> getters{
#define POS_CASHIER_GETTER(Section, CashierSetterName)                                             \
    {settingsKeyOf(#Section),                                                                      \
     [](const PrinterSettingsProvider& p) { return p.cashier##Section(); }},
        POS_RECEIPT_SECTIONS(POS_CASHIER_GETTER)
#undef POS_CASHIER_GETTER
    };
    return getters;
}

// Built from the same section list as the readers, so both tables hold the same keys. Each entry
// hands back the provider's task, which the caller has to await to learn of a failure.
const QHash<QString, CashierSetter>& cashierSetters() {
    static const QHash<QString, CashierSetter> setters{
#define POS_CASHIER_SETTER(Section, CashierSetterName)                                             \
    {settingsKeyOf(#Section),                                                                      \
     [](PrinterSettingsProvider& p, bool value) { return p.setCashier##Section(value); }},
        POS_RECEIPT_SECTIONS(POS_CASHIER_SETTER)
#undef POS_CASHIER_SETTER
    };
    return setters;
}

// The order here is the order on screen. The keys are typed by hand and have to match those from
// settingsKeyOf(); a misspelled one raises no error, its row just appears without a control.
const QList<CashierPrinterSettings::RowSpec>& CashierPrinterSettings::rows() {
    static const QList<RowSpec> list{
        {QStringLiteral("Order Details Heading"),
         QStringLiteral("isOrderDetailsHeadingToBePrintedForCashier")},
        {QStringLiteral("Paid/Not Paid"), QStringLiteral("isPaidNotPaidToBePrintedForCashier")},
        {QStringLiteral("Transaction Date"),
         QStringLiteral("isTransactionDateToBePrintedForCashier")},
        {QStringLiteral("Order Id"), QStringLiteral("isOrderIdToBePrintedForCashier")},
        {QStringLiteral("Customer Details section"),
         QStringLiteral("isCustomerDetailsToBePrintedForCashier")},
        {QStringLiteral("Order Type section"), QStringLiteral("isOrderTypeToBePrintedForCashier")},
        {QStringLiteral("Payment Type section"),
         QStringLiteral("isPaymentTypeToBePrintedForCashier")},
        {QStringLiteral("Less Voucher"), QStringLiteral("isLessVoucherToBePrintedForCashier")},
        {QStringLiteral("Points Discount"), QStringLiteral("isPointsToBePrintedForCashier")},
        {QStringLiteral("Sub Total"), QStringLiteral("isSubTotalToBePrintedForCashier")},
        {QStringLiteral("Delivery Fee"), QStringLiteral("isDeliveryFeeToBePrintedForCashier")},
        {QStringLiteral("Packaging Fee"), QStringLiteral("isPackagingFeeToBePrintedForCashier")},
        {QStringLiteral("Tax"), QStringLiteral("isTaxToBePrintedForCashier")},
        {QStringLiteral("Total"), QStringLiteral("isTotalToBePrintedForCashier")},
        {QStringLiteral("Merchant Details section"),
         QStringLiteral("isMerchantDetailsToBePrintedForCashier")},
        {QStringLiteral("Thank You section"), QStringLiteral("isThankYouToBePrintedForCashier")},
    };
    return list;
}

CashierPrinterSettings::CashierPrinterSettings(PrinterSettingsProvider* settings,
                                               feedback::UserFeedback* feedback,
                                               QWidget* statusChip, std::function<void()> onClose,
                                               QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_feedback(feedback) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = ui::CommonHelper::appbarCommon(
        QStringLiteral("Receipt Print Settings"),
        [feedback, onClose = std::move(onClose)] {
            printer_pages::buttonSound(feedback);
            qCDebug(lcReceiptSettingsPage) << "back button pressed";
            // Called last because the callback may close this page; nothing of the page is used
            // after it.
            if (onClose)
                onClose();
        },
        statusChip);
    column->addWidget(m_appBar);
    m_spinner = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(m_spinner);
    spinnerLayout->addWidget(new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 36), 0,
                             Qt::AlignCenter);
    // Spinner and body both get stretch 1, but refresh() shows just one of them at a time, so that
    // one fills the space below the bar.
    column->addWidget(m_spinner, 1);
    m_body = new QScrollArea;
    // m_body is declared as a plain QWidget yet is created here as a scroll area, which the casts
    // rely on. Resizable makes the rows follow the width of the viewport.
    static_cast<QScrollArea*>(m_body)->setWidgetResizable(true);
    static_cast<QScrollArea*>(m_body)->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_body, 1);

    if (m_settings)
        connect(m_settings, &PrinterSettingsProvider::changed, this,
                &CashierPrinterSettings::refresh);
    // Sets the starting state: with a provider that is loaded already the rows appear at once,
    // otherwise the spinner does.
    refresh();
    // The load runs after the current task; one that runs or ran already is not repeated.
    QPointer<PrinterSettingsProvider> provider = m_settings;
    QTimer::singleShot(0, this, [provider] {
        if (!provider)
            return;
        // The pointer is passed as a parameter, not captured, because a coroutine keeps its
        // parameters in its own frame while the captures would die with the temporary lambda.
        [](QPointer<PrinterSettingsProvider> p) -> QCoro::Task<void> {
            try {
                co_await p->load();
            } catch (...) {
                // Logged by the provider; the page keeps its progress indicator.
            }
        }(provider);
    });
}

// Asks for the explicit hidden flag instead of isVisible(), so the answer is also right before the
// page itself is shown.
bool CashierPrinterSettings::showsSpinner() const {
    return !m_spinner->isHidden();
}

void CashierPrinterSettings::refresh() {
    const bool loaded = m_settings && m_settings->isLoaded();
    m_spinner->setVisible(!loaded);
    m_body->setVisible(loaded);
    if (!loaded)
        return;
    // A grid belongs to non-mobile windows, so equal flags mean the wrong layout: built as a grid
    // (true) while the window is now mobile (true) forces a rebuild.
    if (!m_built || m_builtGrid == ui::Responsive::isMobile(this))
        buildRows();
    updateSegments();
}

// Replaces all rows with a new set in the layout that suits the current window. The segments come
// out without a selected state, so updateSegments() has to follow, as it does in refresh().
void CashierPrinterSettings::buildRows() {
    const bool grid = !ui::Responsive::isMobile(this);
    m_built = true;
    m_builtGrid = grid;
    m_tiles.clear();
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    m_content->setPalette(palette());
    QGridLayout* gridLayout = nullptr;
    QVBoxLayout* listLayout = nullptr;
    if (grid) {
        gridLayout = new QGridLayout(m_content);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setSpacing(0);
    } else {
        listLayout = new QVBoxLayout(m_content);
        listLayout->setContentsMargins(0, 0, 0, 0);
        listLayout->setSpacing(0);
    }
    const QHash<QString, CashierGetter>& getters = cashierGetters();
    const QHash<QString, CashierSetter>& setters = cashierSetters();
    int index = 0;
    for (const RowSpec& rowSpec : rows()) {
        Tile tile;
        tile.key = rowSpec.key;
        auto* widget = new QWidget;
        widget->setObjectName(QStringLiteral("receiptSwitchTile"));
        widget->setAttribute(Qt::WA_StyledBackground, true);
        // The selector names the tile itself, which keeps the border off the labels and buttons
        // inside it.
        widget->setStyleSheet(grid ? QStringLiteral("#receiptSwitchTile { border: 1px solid %1; }")
                                         .arg(ui::color(ConstantColors::borderGrey).name())
                                   : QStringLiteral("#receiptSwitchTile { border-bottom: 1px "
                                                    "solid %1; }")
                                         .arg(ui::color(ConstantColors::dividerGrey).name()));
        auto* row = new QHBoxLayout(widget);
        row->setContentsMargins(12, grid ? 2 : 10, 12, grid ? 2 : 10);
        auto* nameArea = new QWidget;
        auto* nameRow = new QHBoxLayout(nameArea);
        nameRow->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel;
        icon->setPixmap(printer_icons::pointer(ui::color(ConstantColors::primaryOrange), 18));
        nameRow->addWidget(icon);
        tile.label = new ui::LinesLabel(rowSpec.label, 2);
        tile.label->setFont(ui::pixelFont(14));
        tile.label->setStyleSheet(QStringLiteral("color: black;"));
        tile.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        nameRow->addWidget(tile.label, 1);
        row->addWidget(nameArea, grid ? 1 : 0);
        // fitTiles() finds the area by this name to set its width; grid tiles don't need it, as
        // their name area stretches.
        if (!grid)
            nameArea->setObjectName(QStringLiteral("listNameArea"));
        row->addStretch(grid ? 0 : 1);
        // A key without both a reader and a writer shows no control.
        if (getters.contains(rowSpec.key) && setters.contains(rowSpec.key)) {
            auto* control = new QWidget;
            auto* segments = new QHBoxLayout(control);
            segments->setContentsMargins(0, 0, 0, 0);
            segments->setSpacing(0);
            tile.off = new QPushButton(QStringLiteral("Off"));
            tile.on = new QPushButton(QStringLiteral("On"));
            for (QPushButton* segment : {tile.off.data(), tile.on.data()}) {
                segment->setCursor(Qt::PointingHandCursor);
                if (!grid)
                    segment->setMinimumSize(kSegmentMinWidth, kSegmentMinHeight);
                segments->addWidget(segment);
            }
            const QString key = rowSpec.key;
            connect(tile.off, &QPushButton::clicked, this, [this, key] { press(key, false); });
            connect(tile.on, &QPushButton::clicked, this, [this, key] { press(key, true); });
            row->addWidget(control);
        }
        tile.widget = widget;
        // Two tiles to a row, filled left to right: index 5 goes to row 2, column 1.
        if (grid)
            gridLayout->addWidget(widget, index / 2, index % 2);
        else
            listLayout->addWidget(widget);
        m_tiles.append(tile);
        ++index;
    }
    // Spare height goes below the last row. In the grid, sixteen tiles fill rows 0 to 7, so the
    // stretch lands on the empty row 8.
    if (listLayout)
        listLayout->addStretch(1);
    else
        gridLayout->setRowStretch(gridLayout->rowCount(), 1);
    static_cast<QScrollArea*>(m_body)->setWidget(m_content); // deletes the previous layout
    fitTiles();
}

void CashierPrinterSettings::fitTiles() {
    if (!m_built)
        return;
    // For a width of 1000 each of the two columns gets 500, which gives a tile height of 50. The
    // lower bound of 1 keeps very narrow windows from producing a height of zero.
    const int available = m_body->width() > 0 ? m_body->width() : width();
    for (const Tile& tile : m_tiles) {
        if (!tile.widget)
            continue;
        if (m_builtGrid) {
            // Tiles ten times as wide as they are high.
            tile.widget->setFixedHeight(std::max(1, available / 2 / 10));
        } else if (auto* area = tile.widget->findChild<QWidget*>(QStringLiteral("listNameArea"))) {
            // The fixed share lines the names up from row to row: a screen width of 400 gives 220
            // for each.
            area->setFixedWidth(int(ui::screenWidth(this) * 0.55));
        }
    }
}

void CashierPrinterSettings::updateSegments() {
    if (!m_settings)
        return;
    const QHash<QString, CashierGetter>& getters = cashierGetters();
    for (const Tile& tile : m_tiles) {
        if (!tile.off || !tile.on)
            continue;
        // Calling the looked-up reader unchecked is sound because buildRows() creates the buttons
        // only for keys found in both tables; an empty function would throw here.
        const bool value = getters.value(tile.key)(*m_settings);
        tile.off->setProperty("selected", !value);
        tile.on->setProperty("selected", value);
        tile.off->setStyleSheet(ui::segmentStyle(!value, true));
        tile.on->setStyleSheet(ui::segmentStyle(value, false));
    }
}

// Handles a click on either segment. The comparison comes before the sound, so tapping On while
// the stored value is already true stays silent and writes nothing.
void CashierPrinterSettings::press(const QString& key, bool value) {
    if (!m_settings || !cashierGetters().contains(key))
        return;
    // The segment already selected does nothing.
    if (cashierGetters().value(key)(*m_settings) == value)
        return;
    printer_pages::buttonSound(m_feedback);
    store(key, value);
}

// The key is taken by value because the coroutine can outlive the click that passed it. No member
// is touched after the await, so the page may be gone by the time the write ends.
QCoro::Task<void> CashierPrinterSettings::store(QString key, bool value) {
    QPointer<PrinterSettingsProvider> settings = m_settings;
    if (!settings)
        co_return;
    try {
        co_await cashierSetters().value(key)(*settings, value);
    } catch (const std::exception& e) {
        // The switch keeps its stored value and the control shows it.
        qCWarning(lcReceiptSettingsPage).noquote()
            << "receipt switch not stored: " + QString::fromUtf8(e.what());
    }
}

QString CashierPrinterSettings::rowLabel(int index) const {
    return index >= 0 && index < m_tiles.size() && m_tiles[index].label
               ? m_tiles[index].label->text()
               : QString();
}

// Gives null for an index outside the rows, which includes every index before the first build.
QWidget* CashierPrinterSettings::rowWidget(int index) const {
    return index >= 0 && index < m_tiles.size() ? m_tiles[index].widget.data() : nullptr;
}

// Null also comes back for a row that was built without a control, since its button pointers were
// never set.
QPushButton* CashierPrinterSettings::segment(const QString& key, bool on) const {
    for (const Tile& tile : m_tiles) {
        if (tile.key == key)
            return on ? tile.on.data() : tile.off.data();
    }
    return nullptr;
}

void CashierPrinterSettings::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Crossing the mobile limit needs new rows, and buildRows() fits them itself; any other resize
    // only adjusts the sizes of the existing tiles.
    if (m_built && m_builtGrid == ui::Responsive::isMobile(this))
        refresh();
    else
        fitTiles();
}

void CashierPrinterSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Rows may have been built in the constructor, before the page had its final size, so both
    // layout and tile sizes are checked again on show.
    refresh();
    fitTiles();
}

} // namespace view

#include "moc_cashier_printer_settings.cpp"
