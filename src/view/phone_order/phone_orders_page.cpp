/*
 * Shows phone orders as a table, or as cards on a phone, with a choice between two lists, a
 * search, a delete button per row and a Sync button. The providers own the data: taps go to them
 * as coroutines, and their change signals bring the page up to date. A row knows its index and not
 * its order, so a tap looks the order up in shownRows(). After the first drawing, the table is
 * redrawn through scheduleRebuild(), a turn of the event loop later. A provider may be null; what
 * needs it then does nothing or shows nothing.
 */
#include "view/phone_order/phone_orders_page.h"

#include "data/local_database.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "providers/phone_order/phone_order_search_provider.h"
#include "ui/clamped_label.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/scroll_bars.h"
#include "ui/styles.h"
#include "utils/debouncer.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/home/my_search_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroCore>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcPhonePage, "pos.phone_orders.page")

constexpr auto kAccent = "#FF5722";
constexpr auto kOrange = "#FF9800";

// A cell of the table; a wrapping one shows all of its text on as many lines as it takes.
QLabel* cell(const QString& text, bool header, bool large, const QString& background,
             bool wrap = false) {
    QLabel* label = wrap ? static_cast<QLabel*>(new ui::WholeTextLabel(text))
                         : static_cast<QLabel*>(new ui::ElidingLabel(text));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(header ? 48 : 52);
    // A header cell takes the accent colour and ignores background, which is why the desktop
    // header can pass an empty string.
    label->setStyleSheet(
        header ? QStringLiteral("QLabel { color: white; font-weight: 600; font-size: %1px;"
                                " background: %2; padding: 0 6px; }")
                     .arg(large ? 20 : 16)
                     .arg(QLatin1String(kAccent))
               : QStringLiteral("QLabel { color: #616161; font-size: 19px; background: %1;"
                                " padding: 0 6px; }")
                     .arg(background));
    return label;
}

QLabel* phoneLine(const QString& text, int size, const char* color, int weight, bool wrap) {
    QLabel* label = wrap ? static_cast<QLabel*>(new ui::WholeTextLabel(text))
                         : static_cast<QLabel*>(new ui::ElidingLabel(text));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3;"
                                        " background: transparent; }")
                             .arg(QLatin1String(color))
                             .arg(size)
                             .arg(weight));
    // The row frame beneath must get the press and the release; a label that kept them would leave
    // dead spots in the card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The width of the actions column on a phone: the delete button and its header, no more.
constexpr int kPhoneActionsWidth = 72;

// One order of the table. A tap anywhere but on its delete button opens the order; its height
// follows its texts, which wrap rather than lose letters.
class PhoneOrderRowFrame : public QWidget {
public:
    PhoneOrderRowFrame(const QString& background, std::function<void()> onTap)
        : m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("phoneOrderRow"));
        // A plain QWidget subclass paints no style sheet background without this attribute. The
        // rule below names the object, so the colour does not spread to the row's children.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#phoneOrderRow { background: %1; }").arg(background));
        setCursor(Qt::PointingHandCursor);
        // Lets the Tab key reach a row, so that keyPressEvent() can open the order without a
        // pointer.
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(52);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A tap in the table takes the focus from the text field that has it.
        if (QWidget* focused = window()->focusWidget())
            focused->clearFocus();
        // Accepting the press keeps it from going on to the widgets behind and makes the row the
        // receiver of the release.
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap counts on release and only inside the row, so sliding off cancels it: in a row
        // 52 pixels high, a release at y 60 opens nothing. The callback runs while this handler is
        // still on the stack, so it must not delete the row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap();
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Space, Return and Enter do what a tap does; other keys go to the base class, which
        // passes them on to the parent.
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && m_onTap)
            return m_onTap();
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QString chipStyle(bool selected) {
    return selected
               ? QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                " border-radius: 16px; padding: 6px 18px; font-size: 15px;"
                                " font-weight: 600; }")
                     .arg(QLatin1String(kAccent))
               : QStringLiteral("QPushButton { background: #EEEEEE; color: black; border: none;"
                                " border-radius: 16px; padding: 6px 18px; font-size: 15px; }");
}

} // namespace

// The widgets come first, because the refresh calls at the end write to the chips, the Sync button
// and the table column. The provider signals are connected next, and start() is left to a later
// turn, so its provider calls begin after the constructor has returned.
PhoneOrdersPage::PhoneOrdersPage(PhoneOrdersPageDeps deps, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_phone(phone) {
    setObjectName(phone ? QStringLiteral("phoneOrderPageMobile")
                        : QStringLiteral("phoneOrdersPage"));
    m_debouncer = new Debouncer(std::chrono::milliseconds(300), this);

    m_refresh = new QPushButton;
    ui::setIcon(m_refresh, ui::Icon::Refresh, Qt::black, 24);
    m_refresh->setObjectName(QStringLiteral("refreshPhoneOrders"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setFlat(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setStyleSheet(QStringLiteral("QPushButton { font-size: 24px; border: none;"
                                            " padding: 0 8px; }"));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_deps.feedback)
            m_deps.feedback->playSound(feedback::Sound::Button);
        // The returned task is dropped on purpose of no result being needed: a QCoro task starts
        // at once and runs on without its handle.
        refresh();
    });
    m_sync = new QPushButton(QStringLiteral("Sync"));
    ui::setIcon(m_sync, ui::Icon::Refresh, Qt::white, phone ? 14 : 18);
    m_sync->setObjectName(QStringLiteral("syncPhoneOrders"));
    m_sync->setCursor(Qt::PointingHandCursor);
    m_sync->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 8px; padding: 6px 14px; font-size: %2px;"
                       " font-weight: 600; } QPushButton:disabled { background: #FFCC80; }")
            .arg(QLatin1String(kOrange))
            .arg(phone ? 12 : 15));
    connect(m_sync, &QPushButton::clicked, this, [this] { handleSync(); });

    DrawerPagesDeps frame;
    frame.feedback = m_deps.feedback;
    frame.popPage = m_deps.popPage;
    frame.makeStatusPill = m_deps.makeStatusPill;
    ui::AppBarOptions options;
    options.extraActions = {m_refresh, m_sync};
    QVBoxLayout* outer = startDrawerPage(
        this, frame, phone ? QStringLiteral("Phone Orders") : QStringLiteral("Phone orders"),
        nullptr, options);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(phone ? 10 : 24, 12, phone ? 10 : 24, 12);
    column->setSpacing(10);
    auto* chips = new QHBoxLayout;
    m_offlineChip = new QPushButton(QStringLiteral("Offline"));
    m_offlineChip->setObjectName(QStringLiteral("offlineChip"));
    m_onlineChip = new QPushButton(QStringLiteral("Online"));
    m_onlineChip->setObjectName(QStringLiteral("onlineChip"));
    for (auto [button, type] : {std::pair{m_offlineChip, PhoneOrderListType::offline},
                                std::pair{m_onlineChip, PhoneOrderListType::online}}) {
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, type = type] {
            // A tap on the chip already chosen does nothing. Otherwise the provider switches the
            // list, and the chips change their look when it signals, not here.
            if (m_deps.phoneOrders && m_deps.phoneOrders->listType() != type)
                QCoro::connect(m_deps.phoneOrders->setListType(type), this, [] {});
        });
        chips->addWidget(button);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    m_searchBar = new MySearchBar(
        [this](const QString& text) {
            qCInfo(lcPhonePage) << "phone order search text changed";
            // The debounced call runs later, when the page may be gone, so it holds a guarded
            // pointer and its own copy of the text.
            const QPointer<PhoneOrdersPage> self(this);
            m_debouncer->run([self, text] {
                if (!self || !self->m_deps.search)
                    return;
                // An emptied field ends the search rather than searching for nothing, so that
                // shownRows() can go back to the chosen list.
                if (text.isEmpty())
                    self->m_deps.search->stopSearching();
                else
                    QCoro::connect(self->m_deps.search->searchItems(text), self.data(), [] {});
            });
        },
        [this] {
            if (m_deps.feedback)
                m_deps.feedback->playSound(feedback::Sound::Button);
            if (m_deps.search)
                m_deps.search->stopSearching();
            m_searchBar->field()->clear();
            m_searchBar->field()->clearFocus();
        },
        body);
    column->addWidget(m_searchBar);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar only while the rows run past the page, and then a thin one.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui::useThinScrollBars(scroll);
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, phone ? 15 : 40, 0, 0);
    m_tableBox = new QWidget;
    m_tableBox->setObjectName(QStringLiteral("phoneOrdersTable"));
    m_tableBox->setAttribute(Qt::WA_StyledBackground);
    m_tableBox->setStyleSheet(QStringLiteral("#phoneOrdersTable { background: white; }"));
    m_tableColumn = new QVBoxLayout(m_tableBox);
    m_tableColumn->setContentsMargins(0, 0, 0, 0);
    m_tableColumn->setSpacing(0);
    if (phone) {
        holderColumn->addWidget(m_tableBox);
    } else {
        auto* centred = new QHBoxLayout;
        // Side stretches of 1 around a table of 10 centre it; the maximum width set in
        // rebuildTable() can narrow it further.
        centred->addStretch(1);
        centred->addWidget(m_tableBox, 10);
        centred->addStretch(1);
        holderColumn->addLayout(centred);
    }
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    outer->addWidget(body, 1);

    // The page is the context of these connections, so they end with it. This provider feeds the
    // chips, the Sync button and the rows, hence three updates.
    if (m_deps.phoneOrders)
        connect(m_deps.phoneOrders, &PhoneOrderProvider::changed, this, [this] {
            refreshChips();
            refreshSyncButton();
            scheduleRebuild();
        });
    if (m_deps.search)
        connect(m_deps.search, &PhoneOrderSearchProvider::changed, this,
                [this] { scheduleRebuild(); });
    // The sync state and the queued orders show in no row, so these two signals touch the Sync
    // button and spare the table a redraw.
    if (m_deps.offlineSync)
        connect(m_deps.offlineSync, &OfflineSyncProvider::changed, this,
                [this] { refreshSyncButton(); });
    if (m_deps.offlineOrders)
        connect(m_deps.offlineOrders, &OfflineOrdersProvider::changed, this,
                [this] { refreshSyncButton(); });

    m_refreshTimer = new QTimer(this);
    // Reloads the chosen list every 20 seconds while the page exists. The Refresh button does not
    // restart this count.
    m_refreshTimer->setInterval(std::chrono::seconds(20));
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_refreshTimer->start();
    refreshChips();
    refreshSyncButton();
    rebuildTable();
    QTimer::singleShot(0, this, [this] { start(); });
}

PhoneOrdersPage::~PhoneOrdersPage() = default;

QPushButton* PhoneOrdersPage::chip(PhoneOrderListType type) const {
    return type == PhoneOrderListType::offline ? m_offlineChip : m_onlineChip;
}

// Settles which list to show before loading it, because getPhoneOrders() is given listType(). The
// page can be deleted during a wait, so self is checked after each one that is followed by more
// work.
QCoro::Task<void> PhoneOrdersPage::start() {
    const QPointer<PhoneOrdersPage> self(this);
    PhoneOrderProvider* phone = m_deps.phoneOrders;
    if (!phone)
        co_return;
    co_await phone->initializeDefaultListType();
    if (!self)
        co_return;
    co_await phone->updatePendingPhoneOrdersStatus();
    if (!self)
        co_return;
    qCInfo(lcPhonePage) << "phone orders list type:" << int(phone->listType());
    co_await phone->getPhoneOrders(phone->listType());
}

// Loads the list chosen at the time of the call. Nothing touches the page after the wait, so no
// guarded pointer is needed here.
QCoro::Task<void> PhoneOrdersPage::refresh() {
    qCInfo(lcPhonePage) << "phone orders refresh";
    if (m_deps.phoneOrders)
        co_await m_deps.phoneOrders->getPhoneOrders(m_deps.phoneOrders->listType());
}

void PhoneOrdersPage::refreshChips() {
    // Without a provider the online chip is shown as chosen.
    const PhoneOrderListType type =
        m_deps.phoneOrders ? m_deps.phoneOrders->listType() : PhoneOrderListType::online;
    m_offlineChip->setStyleSheet(chipStyle(type == PhoneOrderListType::offline));
    m_onlineChip->setStyleSheet(chipStyle(type == PhoneOrderListType::online));
}

void PhoneOrdersPage::refreshSyncButton() {
    // m_syncing spans the whole of handleSync(), including the checks before and the reload after;
    // isSyncing() adds a sync that was started elsewhere.
    const bool running = m_syncing || (m_deps.offlineSync && m_deps.offlineSync->isSyncing());
    const bool pending = (m_deps.phoneOrders && m_deps.phoneOrders->hasPendingPhoneOrders()) ||
                         (m_deps.offlineOrders && !m_deps.offlineOrders->pendingOrders().isEmpty());
    m_sync->setText(running ? QStringLiteral("…  Sync") : QStringLiteral("Sync"));
    // While a sync runs, the ellipsis in the text takes the icon's place. Afterwards the icon is
    // drawn again at the size the button holds, which differs between phone and desktop.
    m_sync->setIcon(running ? QIcon()
                            : ui::iconOf(ui::Icon::Refresh, Qt::white, m_sync->iconSize().width()));
    // Can be tapped only with something waiting and nothing running: with one queued order it is
    // enabled, and it goes grey as soon as the sync starts.
    m_sync->setEnabled(pending && !running);
}

// The one source of rows for drawing, tapping and deleting, so that an index means the same in
// each. While a search is on, its results stand in for the chosen list.
QList<PhoneOrderModel> PhoneOrdersPage::shownRows() const {
    if (m_deps.search && m_deps.search->isSearching())
        return m_deps.search->results();
    return m_deps.phoneOrders ? m_deps.phoneOrders->phoneOrders() : QList<PhoneOrderModel>{};
}

void PhoneOrdersPage::scheduleRebuild() {
    // A row whose tap is being delivered is replaced only once that tap is over.
    if (m_rebuildPending)
        return;
    // Several changes in one turn cost one redraw: the first plans it and the rest find the flag
    // set. The flag is cleared before the redraw, so a change signalled during it plans another.
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuildTable();
    });
}

void PhoneOrdersPage::rebuildTable() {
    // Empties the column from the front until takeAt() returns null. The layout item and its
    // widget are separate objects: the item is deleted here, the widget is hidden at once, since
    // it would otherwise stay visible, and deleted later.
    while (QLayoutItem* item = m_tableColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The buttons go with their rows, so the pointers to them must not outlive this point.
    m_deleteButtons.clear();
    // While a list loads, the indicator stands in for the header and the rows alike, and there is
    // no delete button to tap.
    if (m_deps.phoneOrders && m_deps.phoneOrders->isLoadingPhoneOrders()) {
        m_tableColumn->addWidget(ui::loading(m_tableBox, 60.0, 60.0), 0, Qt::AlignHCenter);
        return;
    }
    const QList<PhoneOrderModel> rows = shownRows();
    if (m_phone)
        addPhoneRows(rows);
    else
        addDesktopRows(rows);
    // Caps the desktop table at the page width over 1.3. A page 1300 wide has 1252 inside its
    // margins, of which 10 parts in 12 are about 1043; the cap makes it 1000. On a phone the cap
    // is lifted.
    m_tableBox->setMaximumWidth(m_phone ? QWIDGETSIZE_MAX : int(width() / 1.3));
}

// Makes the button of the row at index and records it. The rows are built from the top, so the
// position in m_deleteButtons equals the row's index. The button takes its own clicks, so a tap on
// it does not open the order as well.
QPushButton* PhoneOrdersPage::deleteButton(int index) {
    auto* remove = new QPushButton;
    remove->setIcon(binIcon(Qt::white));
    remove->setIconSize(m_phone ? QSize(22, 22) : QSize(26, 26));
    remove->setObjectName(QStringLiteral("deletePhoneOrder"));
    remove->setCursor(Qt::PointingHandCursor);
    if (m_phone)
        remove->setFixedSize(40, 36);
    else
        remove->setFixedSize(44, 38);
    remove->setStyleSheet(QStringLiteral("QPushButton { background: #E53935; color: white;"
                                         " border: none; border-radius: 6px;"
                                         " font-size: 18px; }"));
    connect(remove, &QPushButton::clicked, this, [this, index] { askDelete(index); });
    m_deleteButtons.append(remove);
    return remove;
}

void PhoneOrdersPage::addDesktopRows(const QList<PhoneOrderModel>& rows) {
    auto* headerRow = new QWidget;
    auto* headerLine = new QHBoxLayout(headerRow);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(0);
    // Four columns of stretch 1 here and four in each row below keep the headings over their
    // cells.
    for (const QString& h : {QStringLiteral("Cart ID"), QStringLiteral("Customer Name"),
                             QStringLiteral("Phone Number"), QStringLiteral("Actions")})
        headerLine->addWidget(cell(h, true, true, QString()), 1);
    m_tableColumn->addWidget(headerRow);
    for (int i = 0; i < rows.size(); ++i) {
        const PhoneOrderModel& row = rows[i];
        // Rows alternate, 0 white, 1 grey, 2 white. The cells paint a background of their own, so
        // they are given the same colour as the frame.
        const QString bg = i % 2 == 0 ? QStringLiteral("white") : QStringLiteral("#F5F5F5");
        auto* line = new PhoneOrderRowFrame(bg, [this, i] { tapRow(i); });
        auto* cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
        // The name and the number wrap: they are what the cashier reads out and calls.
        QLabel* id = cell(row.cartId, false, false, bg);
        QLabel* name = cell(row.customerName, false, false, bg, true);
        name->setObjectName(QStringLiteral("phoneOrderName"));
        QLabel* phone = cell(row.phone.value_or(QString()), false, false, bg, true);
        phone->setObjectName(QStringLiteral("phoneOrderPhone"));
        // Presses pass through the texts to the row frame, which handles the tap.
        for (QLabel* c : {id, name, phone}) {
            c->setAttribute(Qt::WA_TransparentForMouseEvents);
            cells->addWidget(c, 1);
        }
        // A plain widget lets presses through to its parent, so a tap beside the delete button
        // still opens the order.
        auto* action = new QWidget;
        auto* actionLine = new QHBoxLayout(action);
        actionLine->setContentsMargins(0, 6, 0, 6);
        actionLine->addWidget(deleteButton(i), 0, Qt::AlignCenter);
        cells->addWidget(action, 1);
        m_tableColumn->addWidget(line);
    }
}

void PhoneOrdersPage::addPhoneRows(const QList<PhoneOrderModel>& rows) {
    // A card per order: the name over the phone number, each whole on as many lines as it takes,
    // the cart id small under them, and the delete button in a narrow column of its own.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("phoneOrdersHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(
        QStringLiteral("#phoneOrdersHeader { background: %1; }").arg(QLatin1String(kAccent)));
    auto* headerLine = new QHBoxLayout(header);
    // The same left margin, spacing and zero right margin as in the cards below; with the shared
    // width of the actions column, they keep the headings in line.
    headerLine->setContentsMargins(12, 6, 0, 6);
    headerLine->setSpacing(8);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(0);
    headings->addWidget(phoneLine(QStringLiteral("Customer"), 16, "white", 600, false));
    headings->addWidget(
        phoneLine(QStringLiteral("Phone  ·  Cart ID"), 13, "rgba(255,255,255,0.85)", 600, false));
    headerLine->addLayout(headings, 1);
    auto* actions = new QLabel(QStringLiteral("Actions"));
    actions->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 16px;"
                                          " font-weight: 600; background: transparent; }"));
    actions->setAlignment(Qt::AlignCenter);
    actions->setFixedWidth(kPhoneActionsWidth);
    headerLine->addWidget(actions);
    m_tableColumn->addWidget(header);
    for (int i = 0; i < rows.size(); ++i) {
        const PhoneOrderModel& row = rows[i];
        const QString bg = i % 2 == 0 ? QStringLiteral("white") : QStringLiteral("#F5F5F5");
        auto* card = new PhoneOrderRowFrame(bg, [this, i] { tapRow(i); });
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(12, 8, 0, 8);
        line->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = phoneLine(row.customerName, 18, "#212121", 600, true);
        name->setObjectName(QStringLiteral("phoneOrderName"));
        // An order without a phone number gets an empty line here instead of being left out.
        QLabel* phone = phoneLine(row.phone.value_or(QString()), 17, "#616161", 400, true);
        phone->setObjectName(QStringLiteral("phoneOrderPhone"));
        QLabel* id = phoneLine(row.cartId, 13, "#9E9E9E", 400, false);
        id->setObjectName(QStringLiteral("phoneOrderCartId"));
        texts->addWidget(name);
        texts->addWidget(phone);
        texts->addWidget(id);
        line->addLayout(texts, 1);
        auto* action = new QWidget;
        // The fixed width leaves the rest of the card to the texts, which are the part that
        // stretches.
        action->setFixedWidth(kPhoneActionsWidth);
        auto* actionLine = new QHBoxLayout(action);
        actionLine->setContentsMargins(0, 0, 0, 0);
        actionLine->addWidget(deleteButton(i), 0, Qt::AlignCenter);
        line->addWidget(action);
        m_tableColumn->addWidget(card);
    }
}

void PhoneOrdersPage::tapRow(int index) {
    const QList<PhoneOrderModel> rows = shownRows();
    // The list can have become shorter since the row was drawn: with three orders left, a tap on
    // index 4 does nothing.
    if (index < 0 || index >= rows.size())
        return;
    QCoro::connect(openRow(rows[index]), this, [] {});
}

// Takes the order by value: the coroutine keeps its own copy, whatever happens to the list or the
// table during the wait.
QCoro::Task<void> PhoneOrdersPage::openRow(PhoneOrderModel row) {
    if (m_deps.phoneOrders)
        co_await m_deps.phoneOrders->onPhoneOrderTap(std::move(row));
}

// Asks before deleting and returns the open dialog, or null when the index is out of range or
// there is no feedback, which the dialog takes by reference. The order and its isLocal mark are
// fixed now, so a reload or a change of list while the question stands does not alter what Yes
// deletes.
QWidget* PhoneOrdersPage::askDelete(int index) {
    const QList<PhoneOrderModel> rows = shownRows();
    if (index < 0 || index >= rows.size() || !m_deps.feedback)
        return nullptr;
    const PhoneOrderModel row = rows[index];
    // A search row always comes from the back end, whatever list is shown under it.
    const bool searching = m_deps.search && m_deps.search->isSearching();
    // With the offline list chosen, a row is local; with a search on over that same list, it is
    // not.
    const bool isLocal = !searching && m_deps.phoneOrders &&
                         m_deps.phoneOrders->listType() == PhoneOrderListType::offline;
    auto* frame = new ConfirmDialogFrame(this, *m_deps.feedback, {0.5, 0.5});
    frame->setObjectName(QStringLiteral("phoneOrderDeleteDialog"));
    const bool small = frame->isPhone();
    frame->addIcon(false, small ? 60 : 75);
    QLabel* text = frame->addText(
        QStringLiteral("Are you sure you want to delete this phone cart?\n\nCart ID: ") +
            row.cartId + QStringLiteral("\nCustomer: ") + row.customerName +
            QStringLiteral("\n\nThis action cannot be undone."),
        small ? 18 : 27, false);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    frame->addDecline(QStringLiteral("No"));
    const QPointer<ConfirmDialogFrame> handle(frame);
    frame->addAccept(QStringLiteral("Yes"), [this, handle, row, isLocal] {
        if (m_deps.feedback)
            m_deps.feedback->playSound(feedback::Sound::Button);
        // The dialog closes before the deletion starts, so it does not stay open while the
        // provider works. The guarded pointer covers a dialog that is already gone.
        if (handle)
            handle->finish();
        QCoro::connect(deleteRow(row, isLocal), this, [] {});
    });
    frame->open();
    return frame;
}

// Removes no row itself; the table follows when the provider signals its change.
QCoro::Task<void> PhoneOrdersPage::deleteRow(PhoneOrderModel row, bool isLocal) {
    if (m_deps.phoneOrders)
        co_await m_deps.phoneOrders->deletePhoneCart(row.cartId, isLocal);
}

QCoro::Task<void> PhoneOrdersPage::handleSync() {
    // One Sync from the tap on: a second tap while one runs does nothing.
    if (m_syncing)
        co_return;
    // Set before the first wait, so a second tap already finds it. It is cleared below after
    // whichever way sync() returned, so the early returns there need not do it.
    m_syncing = true;
    refreshSyncButton();
    const QPointer<PhoneOrdersPage> self(this);
    co_await sync();
    // The page may have been closed during the sync; its members must not be touched then.
    if (!self)
        co_return;
    m_syncing = false;
    refreshSyncButton();
}

// Sends what waits on this till, queued orders first and phone orders after them, then reloads the
// list and reports the outcome. The checks come before any sending, and each wait is followed by a
// check that the page still exists.
QCoro::Task<void> PhoneOrdersPage::sync() {
    const QPointer<PhoneOrdersPage> self(this);
    feedback::UserFeedback* ui = m_deps.feedback;
    if (ui)
        ui->playSound(feedback::Sound::Button);
    // Online items in the cart stop the sync before anything is sent; the cashier is told and can
    // tap again later.
    if (m_deps.order && !m_deps.order->onlineCartItems().isEmpty()) {
        if (ui) {
            ui->showMsg(kClearCartFirst, std::nullopt, std::chrono::seconds(3));
            ui->playSound(feedback::Sound::Failure);
        }
        co_return;
    }
    // Stays false when the database cannot be read: the failure is logged, and queued orders can
    // still be sent.
    bool phonePending = false;
    try {
        phonePending = LocalDatabase::hasPendingPhoneOrders();
    } catch (const std::exception& error) {
        qCWarning(lcPhonePage) << "pending phone orders not read:" << error.what();
    }
    const bool ordersPending =
        m_deps.offlineOrders && !m_deps.offlineOrders->pendingOrders().isEmpty();
    // Asks again although the button is disabled with nothing pending, since this reads the
    // database itself while the button shows what the providers last held.
    if (!phonePending && !ordersPending) {
        if (ui) {
            ui->showMsg(kNothingToSync);
            ui->playSound(feedback::Sound::Failure);
        }
        co_return;
    }
    OfflineSyncProvider* syncer = m_deps.offlineSync;
    if (!syncer)
        co_return;
    if (ordersPending) {
        const auto payload = m_deps.offlineOrders->buildPendingSyncPayload();
        // An empty payload is skipped without a message, and the phone orders still get their
        // turn.
        if (!payload.isEmpty())
            co_await syncer->syncOfflineOrders(payload);
        if (!self)
            co_return;
    }
    if (phonePending) {
        co_await syncer->syncPhoneOrders();
        if (!self)
            co_return;
    }
    if (PhoneOrderProvider* phone = m_deps.phoneOrders) {
        // Reloads whether or not the sync reported an error, as errors are looked at only further
        // down.
        co_await phone->getPhoneOrders(phone->listType());
        if (!self)
            co_return;
        co_await phone->updatePendingPhoneOrdersStatus();
        if (!self)
            co_return;
    }
    if (!ui)
        co_return;
    // Read after both sendings, so it is what the syncer holds at the end. A missing error and an
    // empty one both count as none.
    const std::optional<QString>& error = syncer->lastError();
    // The others went; a refused queued order is named with its reason and what settles it.
    if (const QString refused = OfflineSyncProvider::refusedOrdersNotice();
        (!error || error->isEmpty()) && !refused.isEmpty()) {
        // Reached without an error but with refused orders, so it has to come before the success
        // branch, which would otherwise report a full sync.
        ui->showMsg(refused, feedback::kCautionOrange, std::chrono::seconds(4));
        ui->playSound(feedback::Sound::Failure);
        co_return;
    }
    if (!error || error->isEmpty()) {
        QString message;
        if (const auto& answer = syncer->lastResponse())
            message = answer->msg;
        // The message from the last answer is preferred; without an answer, or with an empty
        // message, the page's own text is shown.
        ui->showMsg(message.isEmpty() ? kSynced : message, feedback::kSuccessGreen,
                    std::chrono::seconds(3));
        ui->playSound(feedback::Sound::Success);
    } else {
        ui->showMsg(*error, std::nullopt, std::chrono::seconds(3));
        ui->playSound(feedback::Sound::Failure);
    }
}

void PhoneOrdersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The cells cut their texts to the new width.
    scheduleRebuild();
}

void PhoneOrdersPage::mousePressEvent(QMouseEvent* event) {
    // A press on the empty page takes the focus from the search field. Rows accept their presses,
    // which therefore never arrive here, and so they do the same for themselves.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

} // namespace view

#include "moc_phone_orders_page.cpp"
