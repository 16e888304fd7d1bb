/*
 * Builds a button-like field that drops a popup with a search line over a list of customers, plus
 * the icon and colours of the add-customer button. Opening the menu or typing in it goes to the
 * search box object, which looks customers up through the provider and announces its entries; the
 * list is then refilled from them. A click on a row is turned back into an entry by its position,
 * so list and entries must keep the same order. The choice leaves only as the chosen signal.
 */
#include "view/customer/customer_picker_field.h"

#include "providers/customer_info/customer_info_provider.h"
#include "providers/retail/customer_search_box.h"
#include "providers/retail/retail_home_rules.h"
#include "ui/scroll_bars.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace view {

namespace {

// A free coroutine with by-value parameters holds its own copies while it is suspended, so the
// lambda that calls it may go first. If the provider is already gone, the search gives an empty
// list.
QCoro::Task<QList<model::CustomerDetailsModel>>
findCustomers(QPointer<CustomerInfoProvider> customers, QString text) {
    if (!customers)
        co_return QList<model::CustomerDetailsModel>{};
    co_return co_await customers->getFilteredCustomers(std::move(text));
}

} // namespace

QIcon personPlusIcon(const QColor& color) {
    // 64 device pixels at ratio 2 give a 32 by 32 drawing area, which the coordinates below use:
    // the plus is centred on (25, 13) with arms 5 long.
    QPixmap pixmap(64, 64);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(12, 10), 5, 5);
    p.drawArc(QRectF(3, 17, 18, 16), 0, 180 * 16);
    p.drawLine(QPointF(25, 8), QPointF(25, 18));
    p.drawLine(QPointF(20, 13), QPointF(30, 13));
    return QIcon(pixmap);
}

// The style sheet has no rule for the disabled state, so call this at every switch: setEnabled
// alone would leave the old background.
void showAddCustomerButton(QToolButton* button, bool enabled, int radius) {
    button->setEnabled(enabled);
    button->setIcon(personPlusIcon(enabled ? Qt::white : QColor(0xE0, 0xE0, 0xE0)));
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; "
                                         "border-radius: %2px; }")
                              .arg(enabled ? QStringLiteral("#FF5722") : QStringLiteral("#BDBDBD"))
                              .arg(radius));
}

CustomerPickerField::CustomerPickerField(CustomerInfoProvider* customers,
                                         std::chrono::milliseconds searchDelay, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new QPushButton(this);
    m_field->setObjectName(QStringLiteral("customerField"));
    m_field->setFixedHeight(44);
    // As wide as its row whatever the chosen customer's name and address.
    m_field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_field->setCursor(Qt::PointingHandCursor);
    m_field->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #101828; "
                                          "border: none; border-radius: 6px; font-size: 15px; "
                                          "text-align: left; padding: 0 6px; }"));
    layout->addWidget(m_field);
    connect(m_field, &QPushButton::clicked, this, &CustomerPickerField::openMenu);

    const QPointer<CustomerInfoProvider> source(customers);
    m_box = new retail::CustomerSearchBox(
        [source](QString text) { return findCustomers(source, std::move(text)); }, this);
    m_box->setDelay(searchDelay);
    connect(m_box, &retail::CustomerSearchBox::entriesChanged, this,
            &CustomerPickerField::showEntries);

    m_menu = new QFrame(this, Qt::Popup);
    m_menu->setObjectName(QStringLiteral("customerMenu"));
    m_menu->setStyleSheet(QStringLiteral("#customerMenu { background: white; border: 1px solid "
                                         "#D0D5DD; border-radius: 6px; }"));
    m_menu->setMaximumHeight(350);
    auto* menu = new QVBoxLayout(m_menu);
    menu->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit(m_menu);
    m_search->setObjectName(QStringLiteral("customerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFixedHeight(36);
    // textEdited fires for the user's typing only, not for a setText from code.
    connect(m_search, &QLineEdit::textEdited, m_box, &retail::CustomerSearchBox::setText);
    menu->addWidget(m_search);
    m_list = new QListWidget(m_menu);
    m_list->setObjectName(QStringLiteral("customerEntries"));
    m_list->setStyleSheet(QStringLiteral("QListWidget { border: none; font-size: 14px; } "
                                         "QListWidget::item { padding: 6px; }"));
    // A long name and address wraps in the menu's width rather than scrolling it sideways.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    ui::useThinScrollBars(m_list);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseRow(m_list->row(item)); });
    menu->addWidget(m_list, 1);
}

CustomerPickerField::~CustomerPickerField() = default;

void CustomerPickerField::openMenu() {
    // At least 240 wide: a 180 px field gets a 240 px menu, a 420 px field one of its own width.
    // The popup is a top-level window, so its place is given in global coordinates.
    m_menu->setFixedWidth(std::max(width(), 240));
    m_menu->move(mapToGlobal(QPoint(0, height())));
    m_menu->resize(m_menu->width(), 350);
    m_menu->show();
    m_search->setFocus();
    m_box->open();
}

bool CustomerPickerField::isMenuOpen() const {
    return m_menu && m_menu->isVisible();
}

void CustomerPickerField::showEntries() {
    m_list->clear();
    if (m_box->isWaiting()) {
        m_list->addItem(QStringLiteral("Loading\u2026"));
        m_list->item(0)->setFlags(Qt::NoItemFlags);
        return;
    }
    if (m_box->entries().isEmpty()) {
        m_list->addItem(QStringLiteral("No data found"));
        m_list->item(0)->setFlags(Qt::NoItemFlags);
        return;
    }
    // Row i shows entry i, which chooseRow relies on.
    for (const model::CustomerDetailsModel& customer : m_box->entries())
        m_list->addItem(retail::customerLabel(customer));
}

// Turns away the "Loading" and "No data found" rows too: the first by isWaiting, the second
// because row 0 is not below a size of 0.
void CustomerPickerField::chooseRow(int row) {
    if (m_box->isWaiting() || row < 0 || row >= m_box->entries().size())
        return;
    // A copy taken before the signal, so a slot that starts another search cannot change the
    // record being sent.
    const model::CustomerDetailsModel customer = m_box->entries().at(row);
    m_menu->hide();
    emit chosen(customer);
}

} // namespace view

#include "moc_customer_picker_field.cpp"
