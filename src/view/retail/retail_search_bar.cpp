/*
 * Builds the retail scan row and keeps it in step with the search state. Typed text, Enter and the
 * clear icon go to the barcode controller, while the checkbox writes to the search provider
 * directly. What the row shows comes back through the provider's changed signal into follow(),
 * which copies the mode and the text into the widgets. The item count is refreshed separately,
 * from the order provider. The row holds plain references to all three objects, so they must
 * outlive it.
 */
#include "view/retail/retail_search_bar.h"

#include "providers/order/order_provider.h"
#include "providers/retail/barcode_entry_controller.h"
#include "providers/search/retail_search_provider.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace view {

namespace {

// The pixmap has 40 by 40 pixels at ratio 2, so the coordinates below run from 0 to 20 and the
// icon stays sharp on dense screens.
QIcon strokeIcon(bool cross) {
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x66, 0x70, 0x85), 2.0, Qt::SolidLine, Qt::RoundCap));
    if (cross) {
        p.drawLine(QPointF(6, 6), QPointF(14, 14));
        p.drawLine(QPointF(14, 6), QPointF(6, 14));
    } else {
        p.drawEllipse(QPointF(8.5, 8.5), 5.5, 5.5);
        // The handle starts on the rim of the lens: at 45 degrees a radius of 5.5 reaches 8.5 +
        // 3.9, about 12.4.
        p.drawLine(QPointF(12.5, 12.5), QPointF(17, 17));
    }
    return QIcon(pixmap);
}

} // namespace

RetailSearchBar::RetailSearchBar(RetailSearchProvider& search,
                                 retail::BarcodeEntryController& controller, OrderProvider& order,
                                 QWidget* parent)
    : QWidget(parent)
    , m_search(search)
    , m_controller(controller)
    , m_order(order) {
    setObjectName(QStringLiteral("retailSearchBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 8);
    column->setSpacing(8);

    auto* row = new QHBoxLayout;
    m_mode = new QCheckBox(QStringLiteral("Type to Search"), this);
    m_mode->setObjectName(QStringLiteral("typeToSearch"));
    m_mode->setStyleSheet(QStringLiteral(
        "QCheckBox { font-size: 16px; color: #344054; } QCheckBox::indicator { width: 18px; "
        "height: 18px; border: 2px solid #667085; border-radius: 3px; background: white; } "
        "QCheckBox::indicator:checked { background: #FF5722; border-color: #FF5722; }"));
    // toggled also fires for changes made in code, which is why follow() blocks the signals before
    // it sets the box.
    connect(m_mode, &QCheckBox::toggled, this,
            [this](bool on) { m_search.changeSearchWithoutBarcode(on); });
    row->addWidget(m_mode);
    row->addStretch(1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("itemCount"));
    m_count->setStyleSheet(QStringLiteral("color: #4CAF50; font-size: 18px; font-weight: 700;"));
    row->addWidget(m_count);
    column->addLayout(row);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("scanField"));
    m_field->setPlaceholderText(QStringLiteral("Search"));
    m_field->setFixedHeight(48);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: #F0F1F4; border: none; "
                       "border-radius: 6px; font-size: 18px; padding: 0 6px; }"));
    m_field->addAction(strokeIcon(false), QLineEdit::LeadingPosition);
    QAction* clear = m_field->addAction(strokeIcon(true), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearScan"));
    connect(clear, &QAction::triggered, this, &RetailSearchBar::pressClear);
    // Typed characters only: the text set here from the search state is not a new search.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_controller.textChanged(text); });
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { m_controller.submitted(m_field->text()); });
    column->addWidget(m_field);

    // Direct: an Enter empties the field before the scanner's next character arrives.
    connect(&m_search, &RetailSearchProvider::changed, this, &RetailSearchBar::follow);
    connect(&m_search, &RetailSearchProvider::focusRequested, m_field,
            [this] { m_field->setFocus(Qt::OtherFocusReason); });
    connect(&m_search, &RetailSearchProvider::focusReleased, m_field,
            [this] { m_field->clearFocus(); });
    connect(&m_order, &OrderProvider::changed, this, &RetailSearchBar::updateCount);
    // The signals report later changes only, so the state that exists already is drawn once here.
    follow();
    updateCount();
}

void RetailSearchBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes the focus on the first show only; after that it moves when the search state asks for
    // it.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

void RetailSearchBar::follow() {
    if (m_mode->isChecked() != m_search.searchWithoutBarcode()) {
        // Without the blocker setChecked() would emit toggled and send the provider's own value
        // back to it.
        const QSignalBlocker quiet(m_mode);
        m_mode->setChecked(m_search.searchWithoutBarcode());
    }
    // setText() moves the cursor to the end and drops the undo history. Skipping equal text lets
    // the cashier go on editing in the middle of a word.
    if (m_field->text() != m_search.searchText())
        m_field->setText(m_search.searchText());
    // A scanner types like a keyboard; only the text search wants word suggestions off too.
    m_field->setInputMethodHints(m_search.searchWithoutBarcode()
                                     ? Qt::ImhNoPredictiveText
                                     : Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                           Qt::ImhPreferLatin);
}

void RetailSearchBar::updateCount() {
    m_count->setText(QStringLiteral("[ Item Count: %1 ]").arg(m_order.retailItemsCount()));
}

// Leaves the field itself alone: a new text reaches it through the search state and follow().
void RetailSearchBar::pressClear() {
    m_controller.clear();
}

} // namespace view

#include "moc_retail_search_bar.cpp"
