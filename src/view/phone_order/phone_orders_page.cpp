#include "view/phone_order/phone_orders_page.h"

#include "data/local_database.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "providers/phone_order/phone_order_search_provider.h"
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

QLabel* cell(const QString& text, bool header, bool large, const QString& background) {
    auto* label = new ui::ElidingLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(header ? 48 : 52);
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
            const QPointer<PhoneOrdersPage> self(this);
            m_debouncer->run([self, text] {
                if (!self || !self->m_deps.search)
                    return;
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
        centred->addStretch(1);
        centred->addWidget(m_tableBox, 10);
        centred->addStretch(1);
        holderColumn->addLayout(centred);
    }
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    outer->addWidget(body, 1);

    if (m_deps.phoneOrders)
        connect(m_deps.phoneOrders, &PhoneOrderProvider::changed, this, [this] {
            refreshChips();
            refreshSyncButton();
            scheduleRebuild();
        });
    if (m_deps.search)
        connect(m_deps.search, &PhoneOrderSearchProvider::changed, this,
                [this] { scheduleRebuild(); });
    if (m_deps.offlineSync)
        connect(m_deps.offlineSync, &OfflineSyncProvider::changed, this,
                [this] { refreshSyncButton(); });
    if (m_deps.offlineOrders)
        connect(m_deps.offlineOrders, &OfflineOrdersProvider::changed, this,
                [this] { refreshSyncButton(); });

    m_refreshTimer = new QTimer(this);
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

QCoro::Task<void> PhoneOrdersPage::refresh() {
    qCInfo(lcPhonePage) << "phone orders refresh";
    if (m_deps.phoneOrders)
        co_await m_deps.phoneOrders->getPhoneOrders(m_deps.phoneOrders->listType());
}

void PhoneOrdersPage::refreshChips() {
    const PhoneOrderListType type =
        m_deps.phoneOrders ? m_deps.phoneOrders->listType() : PhoneOrderListType::online;
    m_offlineChip->setStyleSheet(chipStyle(type == PhoneOrderListType::offline));
    m_onlineChip->setStyleSheet(chipStyle(type == PhoneOrderListType::online));
}

void PhoneOrdersPage::refreshSyncButton() {
    const bool running = m_syncing || (m_deps.offlineSync && m_deps.offlineSync->isSyncing());
    const bool pending = (m_deps.phoneOrders && m_deps.phoneOrders->hasPendingPhoneOrders()) ||
                         (m_deps.offlineOrders && !m_deps.offlineOrders->pendingOrders().isEmpty());
    m_sync->setText(running ? QStringLiteral("…  Sync") : QStringLiteral("Sync"));
    m_sync->setIcon(running ? QIcon()
                            : ui::iconOf(ui::Icon::Refresh, Qt::white, m_sync->iconSize().width()));
    m_sync->setEnabled(pending && !running);
}

QList<PhoneOrderModel> PhoneOrdersPage::shownRows() const {
    if (m_deps.search && m_deps.search->isSearching())
        return m_deps.search->results();
    return m_deps.phoneOrders ? m_deps.phoneOrders->phoneOrders() : QList<PhoneOrderModel>{};
}

void PhoneOrdersPage::scheduleRebuild() {
    // A row whose tap is being delivered is replaced only once that tap is over.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuildTable();
    });
}

void PhoneOrdersPage::rebuildTable() {
    while (QLayoutItem* item = m_tableColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_deleteButtons.clear();
    if (m_deps.phoneOrders && m_deps.phoneOrders->isLoadingPhoneOrders()) {
        m_tableColumn->addWidget(ui::loading(m_tableBox, 60.0, 60.0), 0, Qt::AlignHCenter);
        return;
    }
    const QStringList headers =
        m_phone ? QStringList{QStringLiteral("Cart ID"), QStringLiteral("Customer"),
                              QStringLiteral("Phone"), QStringLiteral("Actions")}
                : QStringList{QStringLiteral("Cart ID"), QStringLiteral("Customer Name"),
                              QStringLiteral("Phone Number"), QStringLiteral("Actions")};
    auto* headerRow = new QWidget;
    auto* headerLine = new QHBoxLayout(headerRow);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(0);
    for (const QString& h : headers)
        headerLine->addWidget(cell(h, true, !m_phone, QString()), 1);
    m_tableColumn->addWidget(headerRow);
    const QList<PhoneOrderModel> rows = shownRows();
    for (int i = 0; i < rows.size(); ++i) {
        const PhoneOrderModel& row = rows[i];
        const QString bg = i % 2 == 0 ? QStringLiteral("white") : QStringLiteral("#F5F5F5");
        auto* line = new QPushButton;
        line->setObjectName(QStringLiteral("phoneOrderRow"));
        line->setFlat(true);
        line->setCursor(Qt::PointingHandCursor);
        line->setMinimumHeight(52);
        line->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: %1; }").arg(bg));
        auto* cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
        for (const QString& text : {row.cartId, row.customerName, row.phone.value_or(QString())}) {
            QLabel* c = cell(text, false, false, bg);
            c->setAttribute(Qt::WA_TransparentForMouseEvents);
            cells->addWidget(c, 1);
        }
        auto* action = new QWidget;
        action->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        auto* actionLine = new QHBoxLayout(action);
        actionLine->setContentsMargins(0, 6, 0, 6);
        auto* remove = new QPushButton;
        remove->setIcon(binIcon(Qt::white));
        remove->setIconSize(QSize(26, 26));
        remove->setObjectName(QStringLiteral("deletePhoneOrder"));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFixedSize(44, 38);
        remove->setStyleSheet(QStringLiteral("QPushButton { background: #E53935; color: white;"
                                             " border: none; border-radius: 6px;"
                                             " font-size: 18px; }"));
        connect(remove, &QPushButton::clicked, this, [this, i] { askDelete(i); });
        actionLine->addWidget(remove, 0, Qt::AlignCenter);
        cells->addWidget(action, 1);
        m_deleteButtons.append(remove);
        connect(line, &QPushButton::clicked, this, [this, i] { tapRow(i); });
        m_tableColumn->addWidget(line);
    }
    m_tableBox->setMaximumWidth(m_phone ? QWIDGETSIZE_MAX : int(width() / 1.3));
}

void PhoneOrdersPage::tapRow(int index) {
    const QList<PhoneOrderModel> rows = shownRows();
    if (index < 0 || index >= rows.size())
        return;
    QCoro::connect(openRow(rows[index]), this, [] {});
}

QCoro::Task<void> PhoneOrdersPage::openRow(PhoneOrderModel row) {
    if (m_deps.phoneOrders)
        co_await m_deps.phoneOrders->onPhoneOrderTap(std::move(row));
}

QWidget* PhoneOrdersPage::askDelete(int index) {
    const QList<PhoneOrderModel> rows = shownRows();
    if (index < 0 || index >= rows.size() || !m_deps.feedback)
        return nullptr;
    const PhoneOrderModel row = rows[index];
    // A search row always comes from the back end, whatever list is shown under it.
    const bool searching = m_deps.search && m_deps.search->isSearching();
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
        if (handle)
            handle->finish();
        QCoro::connect(deleteRow(row, isLocal), this, [] {});
    });
    frame->open();
    return frame;
}

QCoro::Task<void> PhoneOrdersPage::deleteRow(PhoneOrderModel row, bool isLocal) {
    if (m_deps.phoneOrders)
        co_await m_deps.phoneOrders->deletePhoneCart(row.cartId, isLocal);
}

QCoro::Task<void> PhoneOrdersPage::handleSync() {
    // One Sync from the tap on: a second tap while one runs does nothing.
    if (m_syncing)
        co_return;
    m_syncing = true;
    refreshSyncButton();
    const QPointer<PhoneOrdersPage> self(this);
    co_await sync();
    if (!self)
        co_return;
    m_syncing = false;
    refreshSyncButton();
}

QCoro::Task<void> PhoneOrdersPage::sync() {
    const QPointer<PhoneOrdersPage> self(this);
    feedback::UserFeedback* ui = m_deps.feedback;
    if (ui)
        ui->playSound(feedback::Sound::Button);
    if (m_deps.order && !m_deps.order->onlineCartItems().isEmpty()) {
        if (ui) {
            ui->showMsg(kClearCartFirst, std::nullopt, std::chrono::seconds(3));
            ui->playSound(feedback::Sound::Failure);
        }
        co_return;
    }
    bool phonePending = false;
    try {
        phonePending = LocalDatabase::hasPendingPhoneOrders();
    } catch (const std::exception& error) {
        qCWarning(lcPhonePage) << "pending phone orders not read:" << error.what();
    }
    const bool ordersPending =
        m_deps.offlineOrders && !m_deps.offlineOrders->pendingOrders().isEmpty();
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
        co_await phone->getPhoneOrders(phone->listType());
        if (!self)
            co_return;
        co_await phone->updatePendingPhoneOrdersStatus();
        if (!self)
            co_return;
    }
    if (!ui)
        co_return;
    const std::optional<QString>& error = syncer->lastError();
    if (!error || error->isEmpty()) {
        QString message;
        if (const auto& answer = syncer->lastResponse())
            message = answer->msg;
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
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

} // namespace view

#include "moc_phone_orders_page.cpp"
