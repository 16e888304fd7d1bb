/*
 * Loads the local or server list of phone orders, opens or deletes a row, and sends, saves or pays
 * for the phone order in the cart. Public taps go through alone(), which holds m_busy while the
 * private step runs. Opening a server order first takes its lock, whose id is stored in the
 * settings so that a later start can still give it back. Steps that wait hold a QPointer to the
 * provider and test it before touching members again. Messages go through say(), and changes to
 * the list state are announced by changed().
 */
#include "providers/phone_order/phone_order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "database/daos/settings_dao.h"
#include "platform/device_info.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider_internal.h"
#include "providers/table/table_provider.h"

#include <QLoggingCategory>

#include <QCoroCore>

namespace {
Q_LOGGING_CATEGORY(lcPhone, "pos.phone_orders")

using model::Json;
using namespace std::chrono_literals;

// Joins computer name and user id, so two users on one computer count as two devices: "TILL1" with
// user "42" gives "TILL1_42". The lock, release and delete requests must all carry the same form
// of it.
QString devicePart(const model::UserDetailsModel& user) {
    return platform::getDeviceInfo().computerName + QLatin1Char('_') + user.posUserId;
}

// The keys every request starts with, then the device values.
api::Params listQuery(const model::UserDetailsModel& user) {
    const QString device = devicePart(user);
    return {{"pos_keys", user.posKey},       {"merchant_id", user.merchantId},
            {"pos_user_id", user.posUserId}, {"device_id", device},
            {"device_uiid", device},         {"device_platform", "windows"},
            {"code_version", "2.3"},         {"phone_order", "1"}};
}

// The cart id must not be empty; checkIfPhoneOrderLocked refuses an empty one before it builds
// this query.
api::Params lockQuery(const model::UserDetailsModel& user, const QString& cartId) {
    const QString device = devicePart(user);
    return {{"pos_keys", user.posKey},
            {"merchant_id", user.merchantId},
            {"pos_user_id", user.posUserId},
            {"cart_id", cartId},
            {"device_id", device},
            {"device_uiid", device},
            {"device_platform", "windows"},
            {"code_version", "2.3"},
            {"lang", "en"}};
}

// Serves both the release and the delete of a server cart. The parameters are the same, so only
// the path they are posted to decides which of the two happens.
api::Params releaseQuery(const model::UserDetailsModel& user, const QString& cartId) {
    const QString device = devicePart(user);
    return {{"pos_keys", user.posKey},
            {"merchant_id", user.merchantId},
            {"pos_user_id", user.posUserId},
            {"device_id", device},
            {"device_uiid", device},
            {"device_platform", "windows"},
            {"code_version", "2.3"},
            {"lang", "en"},
            {"cart_id", cartId}};
}

// A run flag that clears itself however the run ends.
struct Busy {
    // The caller tests the flag first. Guards on one flag must not nest: the inner one would clear
    // it while the outer run still goes on.
    explicit Busy(QPointer<PhoneOrderProvider> owner, bool& flag)
        : self(owner)
        , f(&flag) {
        flag = true;
    }
    // The flag is a member of the provider, which can be destroyed while a step is suspended. The
    // pointer is then dangling, so it is written only while the QPointer still holds.
    ~Busy() {
        if (self)
            *f = false;
    }
    QPointer<PhoneOrderProvider> self;
    bool* f;
};

// The loading popup of one run, closed exactly once and by its own handle: where the run closes
// it, or when the run ends on any other path.
class LoadingPopup {
public:
    // Without a feedback object no handle is stored and close() has nothing to do. The feedback
    // object is held by plain pointer and must outlive the popup.
    explicit LoadingPopup(feedback::UserFeedback* ui)
        : m_ui(ui) {
        if (ui)
            m_handle = ui->showLoadingPopup();
    }
    ~LoadingPopup() { close(); }
    // Two copies would hold the same handle and close the popup twice.
    LoadingPopup(const LoadingPopup&) = delete;
    LoadingPopup& operator=(const LoadingPopup&) = delete;
    // Dropping the handle makes every later call do nothing, so a run may close early and still
    // let the destructor call this again.
    void close() {
        if (m_ui && m_handle)
            m_ui->closeLoadingPopup(*m_handle);
        m_handle.reset();
    }

private:
    feedback::UserFeedback* m_ui;
    std::optional<feedback::PopupHandle> m_handle;
};

} // namespace

// The order of the tests is the rule. A server cart in queued mode gives OfflinePopup even when it
// is ready to pay and has a customer. Not queued, ready to pay but with the switch hidden, and
// with a customer, it falls through to SendToServer.
PhoneProceedStep decideProceed(bool queued, bool isServerCart, bool readyToPay, bool switchShown,
                               bool hasCustomer) {
    if (isServerCart && queued)
        return PhoneProceedStep::OfflinePopup;
    // Tested before the customer, so an order that is ready to pay reaches the payment dialog
    // without one.
    if (readyToPay && switchShown)
        return PhoneProceedStep::PaymentDialog;
    if (!hasCustomer)
        return PhoneProceedStep::CustomerForm;
    return queued ? PhoneProceedStep::SaveLocally : PhoneProceedStep::SendToServer;
}

PhoneOrderProvider::PhoneOrderProvider(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {
    // A lock this till took and could not give back (it stopped, or the cart was cleared with
    // no connection) is given back once the back end can be reached again.
    if (m_services.connectivity)
        connect(m_services.connectivity, &ConnectivityProvider::changed, this,
                [this] { releaseLocksNotShown(); });
    // Runs from the event loop once construction is over. It covers a connection that is already
    // up, for which no change signal need come. With this as context, the call is dropped if the
    // provider is destroyed first.
    QMetaObject::invokeMethod(this, [this] { releaseLocksNotShown(); }, Qt::QueuedConnection);
}

namespace {

// The settings entry is an object whose "carts" array holds the cart ids as texts. It outlives the
// process, which is what lets a restarted till find its locks.
const QString kHeldPhoneLocksKey = QStringLiteral("heldPhoneOrderLocks");

// Entries that are not texts are skipped. A failed read is only logged, and the ids gathered up to
// then are returned, so callers need no error path.
QStringList heldPhoneLocks() {
    QStringList held;
    try {
        const model::Json stored =
            LocalDatabase::database().settingsDao().getJson(kHeldPhoneLocksKey);
        for (const model::Json& id : stored.value("carts", model::Json::array()))
            if (id.is_string())
                held << QString::fromStdString(id.get<std::string>());
    } catch (const std::exception& error) {
        qCWarning(lcPhone) << "held phone-order locks not read:" << error.what();
    }
    return held;
}

// Replaces the whole stored list. Callers must read, change and write it without a co_await in
// between, or two releases running at once could overwrite each other's change.
void keepHeldPhoneLocks(const QStringList& held) {
    try {
        model::Json carts = model::Json::array();
        for (const QString& id : held)
            carts.push_back(id.toStdString());
        LocalDatabase::database().settingsDao().saveJson(kHeldPhoneLocksKey,
                                                         model::Json{{"carts", carts}});
    } catch (const std::exception& error) {
        qCWarning(lcPhone) << "held phone-order locks not kept:" << error.what();
    }
}

} // namespace

// Runs at start and on each connectivity change. The releases are started without waiting for one
// another. An id whose release fails stays in the stored list and is tried again on the next call.
void PhoneOrderProvider::releaseLocksNotShown() {
    if (!m_services.connectivity || !m_services.connectivity->isConnected())
        return;
    const OrderProvider* order = m_services.order;
    // The loop walks its own copy of the ids, so a release that rewrites the stored list does not
    // disturb it. The cart on screen is skipped under its server id and its local id. With no
    // order provider, every stored id is released.
    for (const QString& id : heldPhoneLocks())
        if (!order || (order->currentCartId() != id && order->currentLocalCartId() != id))
            QCoro::connect(unlockPhoneCart(id), this, [](bool) {});
}

// Without a feedback object both sound and message are dropped, so callers need not test for one.
// An unset colour or time is handed on unset.
void PhoneOrderProvider::say(const QString& text, feedback::Sound sound,
                             std::optional<quint32> color,
                             std::optional<std::chrono::milliseconds> time) const {
    if (!m_services.feedback)
        return;
    m_services.feedback->playSound(sound);
    m_services.feedback->showMsg(text, color, time);
}

void PhoneOrderProvider::click() const {
    if (m_services.feedback)
        m_services.feedback->playSound(feedback::Sound::Button);
}

// The parameter types are deduced from the member pointer alone; type_identity_t keeps the
// arguments out of deduction, so they simply convert. They are taken by value and live in the
// coroutine frame, so the caller's objects may go while the step waits.
template <typename R, typename... Params>
QCoro::Task<R> PhoneOrderProvider::alone(QCoro::Task<R> (PhoneOrderProvider::*step)(Params...),
                                         std::type_identity_t<Params>... args) {
    // An ignored tap gives R{}, which for deletePhoneCart is false, the same as a refused delete.
    // For the same reason a guarded step must call the private steps and not the public wrappers,
    // which would be ignored.
    if (m_busy) {
        if constexpr (std::is_void_v<R>)
            co_return;
        else
            co_return R{};
    }
    // The guard lives in this coroutine's frame, so the flag stays set across every suspension of
    // the step and clears when it returns or throws.
    const Busy busy(this, m_busy);
    co_return co_await (this->*step)(std::move(args)...);
}

// Offline mode counts as queued even with a connection, and a missing connectivity provider counts
// as no connection. Loading the online list and taking or releasing locks look at the connection
// alone, so they still work in offline mode.
bool PhoneOrderProvider::isQueued() const {
    const bool offline = m_services.isOfflineMode && m_services.isOfflineMode();
    const bool connected = m_services.connectivity && m_services.connectivity->isConnected();
    return offline || !connected;
}

bool PhoneOrderProvider::isServerPhoneCart() const {
    const OrderProvider* order = m_services.order;
    if (!order || !order->isPhoneOrder())
        return false;
    const std::optional<QString>& id = order->currentCartId();
    // A cart kept on this device carries its local id as the current id too. Current "77" with no
    // local id is a server cart; "77" with local id "77" is not. An empty or absent current id is
    // not one either.
    return id && !id->isEmpty() && order->currentLocalCartId() != id;
}

// When the database cannot be read the last known value stays and is returned.
bool PhoneOrderProvider::readPendingFlag() {
    try {
        m_hasPendingPhoneOrders = LocalDatabase::hasPendingPhoneOrders();
    } catch (const std::exception& error) {
        qCWarning(lcPhone) << "pending phone orders not read:" << error.what();
    }
    return m_hasPendingPhoneOrders;
}

void PhoneOrderProvider::changeIsLoadingPhoneOrdersStatus(bool loading) {
    m_isLoadingPhoneOrders = loading;
    emit changed();
}

// Only picks the list: the rows are neither loaded nor cleared here.
QCoro::Task<void> PhoneOrderProvider::initializeDefaultListType() {
    m_listType = readPendingFlag() ? PhoneOrderListType::offline : PhoneOrderListType::online;
    emit changed();
    co_return;
}

QCoro::Task<void> PhoneOrderProvider::updatePendingPhoneOrdersStatus() {
    readPendingFlag();
    emit changed();
    co_return;
}

QCoro::Task<void> PhoneOrderProvider::setListType(PhoneOrderListType type) {
    // Choosing the list already selected does not reload it; a refresh goes through
    // getPhoneOrders.
    if (type == m_listType)
        co_return;
    m_listType = type;
    emit changed();
    // The type is passed explicitly, which bypasses the switch from offline to online in
    // getPhoneOrders. A cashier who picks the offline list therefore sees it even when it is
    // empty.
    co_await getPhoneOrders(type);
}

// The returned rows are those of this call, while m_phoneOrders changes only if no newer load has
// started. Failures are told to the cashier here and do not reach the caller as exceptions from
// the reply.
QCoro::Task<QList<PhoneOrderModel>>
PhoneOrderProvider::getPhoneOrders(std::optional<PhoneOrderListType> given) {
    const QPointer<PhoneOrderProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return {};
    PhoneOrderListType type = given.value_or(m_listType);
    // Only a load without an explicit type may change the selected list: offline with nothing
    // pending becomes online.
    if (!given && m_listType == PhoneOrderListType::offline) {
        type = readPendingFlag() ? PhoneOrderListType::offline : PhoneOrderListType::online;
        m_listType = type;
    }
    // Only the newest load writes the rows and ends the loading view: a slower, older answer
    // never replaces what a newer one brought.
    const quint64 generation = ++m_loadGeneration;
    changeIsLoadingPhoneOrdersStatus(true);
    // If load A takes number 1 and load B number 2 while A waits, A finds 1 against 2 and leaves
    // the rows and the loading view to B. The provider is tested first because it may be gone.
    const auto latest = [&self, generation] {
        return self && generation == self->m_loadGeneration;
    };
    // No value means the load failed; an empty list means there is known to be nothing to show,
    // and it replaces the old rows.
    const auto finish = [&](std::optional<QList<PhoneOrderModel>> rows) {
        if (!latest())
            return;
        // A failed load keeps the rows shown only when they are of the list asked for: rows of
        // the other list under its chip would be opened and deleted as the wrong kind.
        if (rows)
            m_phoneOrders = *rows;
        else if (m_rowsType != type)
            m_phoneOrders.clear();
        // Set after a failure as well: by now the rows are either of this type or cleared, so the
        // type again describes what m_phoneOrders holds.
        m_rowsType = type;
        m_isLoadingPhoneOrders = false;
        emit changed();
    };

    QList<PhoneOrderModel> rows;
    if (type == PhoneOrderListType::offline) {
        try {
            for (const model::CartHeaderSnapshot& header :
                 LocalDatabase::getPendingPhoneOrderCarts())
                rows.append(PhoneOrderModel::fromCartHeaderSnapshot(header, user.merchantId));
            // Set before finish() so that its changed() signal shows the rows and the pending flag
            // in agreement.
            m_hasPendingPhoneOrders = !rows.isEmpty();
            finish(rows);
        } catch (const std::exception& error) {
            qCWarning(lcPhone) << "local phone orders not read:" << error.what();
            say(kLocalLoadFailed, feedback::Sound::Failure);
            finish(std::nullopt);
        }
        co_return rows;
    }
    if (!m_services.connectivity || !m_services.connectivity->isConnected()) {
        // An empty list and not a failure: server rows loaded earlier are removed, since without a
        // connection they could be neither opened nor deleted.
        finish(QList<PhoneOrderModel>{});
        say(kOnlineListOffline, feedback::Sound::Failure);
        co_return rows;
    }
    try {
        const api::ApiResponse reply = co_await m_services.api->postQuery(
            QStringLiteral("/ActivePhoneOrders"), listQuery(user));
        if (!self)
            co_return {};
        // This and the next two throws lead to the catch below, so a missing answer, a bad status
        // and an unreadable reply share one path: logged, rows treated as not loaded, one message.
        if (!reply.hasAnswer())
            throw std::runtime_error(reply.errorText.toStdString());
        if (reply.status != 200)
            throw std::runtime_error("status " + std::to_string(reply.status));
        if (!reply.msgIsText() || !reply.code)
            throw std::runtime_error("the reply did not read");
        if (*reply.code == 1 && reply.details.is_object() &&
            reply.details.contains("PhoneOrders")) {
            // Every row is read before any is shown: a row that does not read keeps the list.
            rows = readPhoneOrderRows(reply.details);
            finish(rows);
        } else {
            // Both code 1 without a "PhoneOrders" entry and any other code empty the list with the
            // same message; only the sound tells them apart. A load that has been overtaken stays
            // silent.
            finish(QList<PhoneOrderModel>{});
            if (latest())
                say(kNoOrdersToday,
                    *reply.code == 1 ? feedback::Sound::Success : feedback::Sound::Failure);
        }
    } catch (const std::exception& error) {
        qCWarning(lcPhone) << "phone orders not loaded:" << error.what();
        if (!self)
            co_return {};
        rows.clear();
        finish(std::nullopt);
        if (latest())
            say(kLoadFailed, feedback::Sound::Failure);
    }
    co_return rows;
}

// True means that the order may be opened and that its lock is now recorded as held by this till,
// to be given back through unlockPhoneCart. Any other answer gives false, so the caller must not
// open the cart.
QCoro::Task<bool> PhoneOrderProvider::checkIfPhoneOrderLocked(QString cartId) {
    if (cartId.isEmpty()) {
        say(kCartIdRequired, feedback::Sound::Failure);
        co_return false;
    }
    const QPointer<PhoneOrderProvider> self(this);
    LoadingPopup popup(m_services.feedback);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return false;
        const api::ApiResponse reply = co_await m_services.api->postQuery(
            QStringLiteral("/checkIfPhoneOrderLocked"), lockQuery(user, cartId));
        if (!self)
            co_return false;
        popup.close();
        if (!reply.hasAnswer())
            throw std::runtime_error(reply.errorText.toStdString());
        if (reply.status != 200) {
            say(kLockCheckFailed, feedback::Sound::Failure);
            co_return false;
        }
        if (!reply.json.is_object())
            throw std::runtime_error("the answer is not JSON");
        // A reply without a code reads as 0 and is treated as a refusal.
        const qint64 code = reply.code.value_or(0);
        if (code == 1) {
            // Stored before the cart is opened, so a till that stops right afterwards still finds
            // the id at its next start. Opening the same order again adds no second entry: with
            // "12" stored, a lock on "12" writes nothing.
            QStringList held = heldPhoneLocks();
            if (!held.contains(cartId))
                keepHeldPhoneLocks(held << cartId);
            co_return true;
        }
        // The server's own text is preferred; the built-in one stands in when it is empty.
        say(reply.msg.isEmpty() ? kLocked : reply.msg, feedback::Sound::Failure, std::nullopt, 4s);
        co_return false;
    } catch (const std::exception& error) {
        if (!self)
            co_return false;
        popup.close();
        say(kLockError + QString::fromUtf8(error.what()), feedback::Sound::Failure);
        co_return false;
    }
}

// Works silently, since it often runs in the background; the result and the log are the only
// report. When it gives false, the recorded id stays for a later try.
QCoro::Task<bool> PhoneOrderProvider::unlockPhoneCart(QString cartId) {
    if (cartId.isEmpty())
        co_return false;
    try {
        // A cart stored on this device is not released: the call reports true without a request
        // and leaves any recorded lock in the list. If that read fails, the release goes ahead.
        if (LocalDatabase::getCartSnapshotBundle(cartId))
            co_return true;
    } catch (const std::exception& error) {
        qCWarning(lcPhone) << "stored cart not read before the release:" << error.what();
    }
    if (!m_services.connectivity || !m_services.connectivity->isConnected())
        co_return false;
    const QPointer<PhoneOrderProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    // After this answer no member is used, only the cart id in the frame and the stored list, so
    // the provider is not tested again.
    const api::ApiResponse reply = co_await m_services.api->postQuery(
        QStringLiteral("/unlock_cart_phoneorder"), releaseQuery(user, cartId));
    const bool released = reply.hasAnswer() && reply.status == 200 && reply.code.value_or(0) == 1;
    if (released) {
        // Read anew after the wait, because other releases may have changed the list meanwhile.
        // With "12" and "15" stored, releasing "12" writes back "15"; an id that was not recorded
        // causes no write.
        QStringList held = heldPhoneLocks();
        if (held.removeAll(cartId) > 0)
            keepHeldPhoneLocks(held);
    }
    qCInfo(lcPhone).noquote() << "phone cart release: " +
                                     (released ? QStringLiteral("done") : reply.msg);
    co_return released;
}

QCoro::Task<bool> PhoneOrderProvider::deletePhoneCart(QString cartId, bool isLocal) {
    return alone(&PhoneOrderProvider::remove, std::move(cartId), isLocal);
}

// The caller's isLocal decides where the cart is deleted; nothing is looked up to confirm it. Each
// refusal closes the popup before its message, and only a finished delete reaches the shared
// ending that reports success.
QCoro::Task<bool> PhoneOrderProvider::remove(QString cartId, bool isLocal) {
    if (cartId.isEmpty()) {
        say(kInvalidCartId, feedback::Sound::Failure);
        co_return false;
    }
    // The loaded cart may be known by its server id or its local id, so both are compared before
    // anything is deleted.
    if (const OrderProvider* order = m_services.order;
        order && (order->currentCartId() == cartId || order->currentLocalCartId() == cartId)) {
        say(kDeleteLoaded, feedback::Sound::Failure, std::nullopt, 3s);
        co_return false;
    }
    const QPointer<PhoneOrderProvider> self(this);
    LoadingPopup popup(m_services.feedback);
    try {
        if (isLocal) {
            // A row whose cart is gone (uploaded or deleted meanwhile) is not reported deleted.
            if (!LocalDatabase::getCartHeaderById(cartId)) {
                popup.close();
                say(kLocalDeleteMissing, feedback::Sound::Failure);
                // Reloading drops the stale row from the list the cashier is looking at.
                co_await getPhoneOrders(m_listType);
                co_return false;
            }
            LocalDatabase::deleteCartSnapshot(cartId);
            // The pending flag is refreshed right after the local delete, as this may have been
            // the last pending order.
            co_await updatePendingPhoneOrdersStatus();
            if (!self)
                co_return false;
        } else {
            if (!m_services.connectivity || !m_services.connectivity->isConnected()) {
                popup.close();
                say(kDeleteOffline, feedback::Sound::Failure);
                co_return false;
            }
            const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
            if (!self)
                co_return false;
            const api::ApiResponse reply = co_await m_services.api->postQuery(
                QStringLiteral("/removeCart_phoneorder"), releaseQuery(user, cartId));
            if (!self)
                co_return false;
            if (!reply.hasAnswer())
                throw std::runtime_error(reply.errorText.toStdString());
            if (reply.status != 200) {
                popup.close();
                say(kDeleteFailedStatus, feedback::Sound::Failure);
                co_return false;
            }
            if (reply.code.value_or(0) != 1) {
                popup.close();
                say(reply.msg.isEmpty() ? kDeleteRefused : reply.msg, feedback::Sound::Failure);
                co_return false;
            }
        }
        popup.close();
        say(kDeleted, feedback::Sound::Success, feedback::kSuccessGreen);
        // Passing the type keeps the cashier on the same list even when its last row was just
        // deleted. The step stays busy until this reload ends.
        co_await getPhoneOrders(m_listType);
        co_return true;
    } catch (const std::exception& error) {
        qCWarning(lcPhone) << "phone cart not deleted:" << error.what();
        if (!self)
            co_return false;
        popup.close();
        say(kDeleteError, feedback::Sound::Failure);
        co_return false;
    }
}

// The row is taken by value because a reload can replace m_phoneOrders while the step waits.
QCoro::Task<void> PhoneOrderProvider::onPhoneOrderTap(PhoneOrderModel row) {
    return alone(&PhoneOrderProvider::open, std::move(row));
}

// Everything that can refuse comes before the shown cart is cleared: sync state, connection, the
// sale's own question, the discard question and the lock. Giving up at any of these does not reach
// the clearing below.
QCoro::Task<void> PhoneOrderProvider::open(PhoneOrderModel row) {
    OrderProvider* order = m_services.order;
    if (!order)
        co_return;
    const QPointer<PhoneOrderProvider> self(this);
    click();
    bool local = false;
    try {
        // Whether the order is local depends on a stored cart being found, not on which list is
        // shown. If the read fails, the order is treated as a server order and then needs a
        // connection and a lock.
        local = !row.cartId.isEmpty() && LocalDatabase::getCartSnapshotBundle(row.cartId);
    } catch (const std::exception& error) {
        qCWarning(lcPhone) << "stored cart not read:" << error.what();
    }
    const bool server = !local;
    if (local && cart::phoneOrderAwaitsSync(row.cartId)) {
        say(cart::kPhoneOrderAwaitsSync, feedback::Sound::Failure, std::nullopt, 4s);
        co_return;
    }
    if (server && (!m_services.connectivity || !m_services.connectivity->isConnected())) {
        say(kOpenOffline, feedback::Sound::Failure, std::nullopt, 3s);
        co_return;
    }
    // The sale on screen says first whether it may go: one the back end may hold is put away or
    // let go as its own question asks, never discarded as a cart.
    const QPointer<OrderProvider> shownOrder(order);
    const bool mayGo = co_await order->letSaleLeave(cart::SaleIdentity::Leave::Replaced);
    if (!self || !shownOrder || !mayGo)
        co_return;
    // Looked at only after the sale has had its say. Without a feedback object the question is
    // skipped and opening goes on.
    if (!order->onlineCartItems().isEmpty() && m_services.feedback) {
        // The shown cart goes only when the cashier says so.
        const bool discard = co_await m_services.feedback->confirm(
            kDiscardTitle, kDiscardQuestion, QStringLiteral("Yes"), QStringLiteral("No"));
        if (!self || !discard)
            co_return;
    }
    // The server phone order open now was taken by this till: it is let go once the new one
    // may be opened, as clearing the cart lets it go.
    std::optional<QString> opened;
    // The id is copied now, because the lock request below waits and the cart may have changed by
    // the time it returns.
    if (isServerPhoneCart() && !isQueued())
        opened = order->currentCartId();
    // Local orders need no lock. When the lock is refused, the shown cart and its own lock stay as
    // they are.
    if (server && !co_await checkIfPhoneOrderLocked(row.cartId))
        co_return;
    if (!self)
        co_return;
    // With "12" open and "15" tapped, "12" is released once "15" is locked. Tapping "12" again
    // keeps its lock, and nothing is released if the shown cart changed during the wait.
    if (opened && *opened != row.cartId && order->currentCartId() == opened)
        QCoro::connect(unlockPhoneCart(*opened), this, [](bool) {});
    if (!order->onlineCartItems().isEmpty()) {
        // A phone order still waiting for its upload is only put away, never deleted.
        bool pendingPhone = false;
        if (const std::optional<QString>& shown = order->currentLocalCartId(); shown) {
            try {
                const auto header = LocalDatabase::getCartHeaderById(*shown);
                pendingPhone = header && header->status == QLatin1String("phone_order_pending");
            } catch (const std::exception& error) {
                qCWarning(lcPhone) << "shown cart not read:" << error.what();
                // When in doubt the cart counts as pending: it is put away, which keeps a possibly
                // unsent order from being deleted.
                pendingPhone = true;
            }
        }
        // The put-away must come before the two clears, the same order as in refuseSentUnanswered.
        if (pendingPhone)
            order->releaseLocalCartId(cart::SaleIdentity::Release::PutAway);
        order->clearCartLocallyForWaiter();
        order->clearCartLocally();
        if (m_services.tables)
            m_services.tables->clearTableSelection();
    }
    // These two switches are the reverse of what sendAndReport leaves behind. Showing the
    // ready-to-pay switch is also what lets decideProceed pick the payment dialog for the opened
    // order.
    order->setShowReadyToPaySwitch(true);
    order->toggleEditPhoneOrderSwitch(false);
    co_await order->handleOnCategoryChange(OrderCategory::phone, true);
    if (!self)
        co_return;
    // Not awaited, so the cart screen comes up while the cart loads. The busy flag therefore
    // clears when this step ends, which can be before the load does.
    QCoro::connect(loadOpenedCart(self, row.cartId, server), this, [] {});
    if (m_services.goToCart)
        m_services.goToCart();
    if (m_services.feedback)
        m_services.feedback->playSound(feedback::Sound::Success);
}

// Static, with the provider passed as a QPointer, because the load can outlast the provider. The
// pointers are tested again after the wait.
QCoro::Task<void> PhoneOrderProvider::loadOpenedCart(QPointer<PhoneOrderProvider> self,
                                                     QString cartId, bool server) {
    if (!self || !self->m_services.order)
        co_return;
    QPointer<OrderProvider> order = self->m_services.order;
    OrderProvider::LoadCartOptions options;
    options.cartId = cartId;
    options.isPhoneOrderLocal = true;
    co_await order->loadCart(options);
    if (!self || !order || !server)
        co_return;
    // A cart that did not arrive is not kept locked for this till.
    if (order->onlineCartItems().isEmpty() && order->currentCartId() == cartId) {
        qCWarning(lcPhone) << "opened phone order did not load; released";
        order->clearCartLocally();
        co_await self->unlockPhoneCart(cartId);
    }
}

QCoro::Task<void> PhoneOrderProvider::phoneOrderHandlerOnCartProcessOnTap() {
    return alone(&PhoneOrderProvider::proceed);
}

// The order provider must be set; proceed() and save() both test it before calling. True means
// that the cart is already put away and cleared, so the caller must stop.
bool PhoneOrderProvider::refuseSentUnanswered() {
    OrderProvider* order = m_services.order;
    const std::optional<QString>& local = order->currentLocalCartId();
    if (!local || !cart::phoneOrderAwaitsSync(*local))
        return false;
    // The stored cart is what went out: it is only put away here, Sync settles it.
    order->releaseLocalCartId(cart::SaleIdentity::Release::PutAway);
    order->clearCartLocallyForWaiter();
    order->clearCartLocally();
    if (m_services.customers)
        m_services.customers->clearSelectedCustomer();
    order->toggleEditPhoneOrderSwitch(true);
    order->setShowReadyToPaySwitch(false);
    say(kSentBeforeUnanswered, feedback::Sound::Failure, std::nullopt, 4s);
    return true;
}

QCoro::Task<void> PhoneOrderProvider::proceed() {
    OrderProvider* order = m_services.order;
    if (!order || refuseSentUnanswered())
        co_return;
    const QPointer<PhoneOrderProvider> self(this);
    // Both values are read once, before any wait, so the decision and the steps that follow it use
    // the same view even if the connection changes meanwhile.
    const bool queued = isQueued();
    const bool serverCart = isServerPhoneCart();
    const CustomerInfoProvider* customers = m_services.customers;
    bool hasCustomer = false;
    // In queued mode the customer is the one the form stored on this device, and a missing or
    // empty phone counts as nobody. Otherwise the phones in the loaded cart's details decide.
    if (queued) {
        hasCustomer = customers && customers->phoneCustomerOfflineData() &&
                      !customers->phoneCustomerOfflineData()->phone.value_or(QString()).isEmpty();
    } else {
        const auto& details = order->loadCartDetailsModel().cartDetails;
        hasCustomer = details && !details->phones.isEmpty();
    }
    switch (decideProceed(queued, serverCart, order->readyToPay(), order->showReadyToPaySwitch(),
                          hasCustomer)) {
    case PhoneProceedStep::OfflinePopup: {
        if (m_services.feedback)
            m_services.feedback->playSound(feedback::Sound::Failure);
        // Without a popup hook the cart is cleared at once; with one, a false answer leaves the
        // cart as it is.
        bool closed = true;
        if (m_services.offlineErrorPopup)
            closed = co_await m_services.offlineErrorPopup();
        if (!self || !closed)
            co_return;
        // The lock cannot be given back without a connection. Its id stays recorded, and
        // releaseLocksNotShown sends the release when the back end is reachable.
        order->clearCartLocally();
        if (m_services.customers)
            m_services.customers->clearSelectedCustomer();
        co_return;
    }
    case PhoneProceedStep::PaymentDialog:
        if (m_services.openPaymentDialog)
            m_services.openPaymentDialog(queued);
        co_return;
    case PhoneProceedStep::CustomerForm:
        if (m_services.openCustomerForm)
            m_services.openCustomerForm();
        co_return;
    case PhoneProceedStep::SaveLocally:
        co_await order->completeOrderLocally(OrderProvider::LocalCompletionOptions());
        co_return;
    case PhoneProceedStep::SendToServer:
        // Only a cart that came from the server can hold a lock, so only that one is released
        // after sending.
        co_await sendAndReport(serverCart);
        co_return;
    }
}

// Ends in one of three ways: an ignored run changes nothing here, a cart that was not kept stays
// for another try, and any other outcome clears cart and customer and confirms to the cashier.
QCoro::Task<void> PhoneOrderProvider::sendAndReport(bool releaseAfter) {
    OrderProvider* order = m_services.order;
    const QPointer<PhoneOrderProvider> self(this);
    // Copied before sending, since the release needs the id after the cart's own state may have
    // changed.
    const QString cartId = order->currentCartId().value_or(QString());
    const OrderProvider::PhoneTicketOutcome outcome =
        co_await order->handleWaiterOrderOrPhoneOrderPrint(m_services.ticket);
    if (!self || outcome == OrderProvider::PhoneTicketOutcome::Ignored)
        co_return;
    if (outcome == OrderProvider::PhoneTicketOutcome::NotKept) {
        // Nothing left and the cart is as it was: the cashier can try again.
        say(OrderProvider::kLocalSaveFailed, feedback::Sound::Failure);
        co_return;
    }
    // Released only once its ticket step is over: another till cannot take it half-sent.
    if (releaseAfter && !cartId.isEmpty())
        QCoro::connect(unlockPhoneCart(cartId), this, [](bool) {});
    order->clearCartLocally();
    if (m_services.customers)
        m_services.customers->clearSelectedCustomer();
    order->toggleEditPhoneOrderSwitch(true);
    order->setShowReadyToPaySwitch(false);
    if (outcome == OrderProvider::PhoneTicketOutcome::KeptPending) {
        // The order now waits on this device, so the pending flag is read again and announced.
        readPendingFlag();
        emit changed();
        say(OrderProvider::kPhoneOrderSaved, feedback::Sound::Silence, feedback::kSuccessGreen);
    } else {
        say(kSentToPhoneOrders, feedback::Sound::Silence, feedback::kSuccessGreen);
    }
}

QCoro::Task<void> PhoneOrderProvider::onSaveCustomerInfoDialogSaveTap(PhoneCustomerSave values) {
    return alone(&PhoneOrderProvider::save, std::move(values));
}

// Checks the form, then takes one of two ways. Queued, the customer is kept on this device and the
// order is paid for or saved locally; otherwise the customer is saved first and the cart is sent
// only if that succeeded.
QCoro::Task<void> PhoneOrderProvider::save(PhoneCustomerSave v) {
    OrderProvider* order = m_services.order;
    CustomerInfoProvider* customers = m_services.customers;
    if (!order || !customers)
        co_return;
    const QPointer<PhoneOrderProvider> self(this);
    click();
    if (refuseSentUnanswered())
        co_return;
    const bool queued = isQueued();
    const bool delivery = order->orderType() == OrderType::delivery;
    // Last name and email may be empty. Name "Ann" with contact "555" and no address passes for
    // pickup but is refused for delivery. Only emptiness is tested, which relies on the texts
    // arriving trimmed.
    if (v.firstName.isEmpty() || v.contact.isEmpty() || (delivery && v.address.isEmpty())) {
        say(delivery ? kNeedNameContactAddress : kNeedNameContact, feedback::Sound::Failure);
        co_return;
    }
    if (queued) {
        double fee = 0;
        if (delivery) {
            std::optional<model::PosSettingsModel> settings;
            try {
                settings = LocalDatabase::getPosSettings();
            } catch (const std::exception& error) {
                qCWarning(lcPhone) << "POS settings not read:" << error.what();
            }
            // Settings that are absent or unreadable do not stop the order: the fee stays 0 and
            // the log says so. A stored charge of 3.5 gives a fee of 3.5 for a delivery; other
            // order types keep 0.
            if (settings)
                fee = settings->merchantDeliveryCharges;
            else
                qCWarning(lcPhone) << "no stored POS settings; the delivery fee is 0";
        }
        model::PhoneCustomerOfflineModel customer;
        customer.deliveryFee = fee;
        // Trimming removes the joining space when there is no last name: "Ann" and "" give "Ann".
        customer.name = (v.firstName + QLatin1Char(' ') + v.lastName).trimmed();
        customer.clientId = QString();
        customer.email = v.email;
        customer.address = v.address;
        customer.phone = v.contact;
        // Chosen before the payment dialog or the local save starts, so the customer is already in
        // place for either.
        customers->choosePhoneCustomer(customer);
        if (v.closeForm)
            v.closeForm();
        if (m_services.feedback)
            m_services.feedback->playSound(feedback::Sound::Success);
        // The same test as in decideProceed, but made after the customer is stored, so a paid
        // order carries its customer.
        if (order->readyToPay() && order->showReadyToPaySwitch()) {
            if (m_services.openPaymentDialog)
                m_services.openPaymentDialog(true);
            co_return;
        }
        co_await order->completeOrderLocally(OrderProvider::LocalCompletionOptions());
        co_return;
    }
    // The popup handle and the form's closer are handed to the customer save together; this method
    // closes neither itself.
    CustomerInfoProvider::Closing closing;
    if (m_services.feedback)
        closing.loading = m_services.feedback->showLoadingPopup();
    closing.closeForm = v.closeForm;
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return;
    if (user.isCashier()) {
        const auto saved = co_await customers->savePhoneCustomerOfflineCashierOnly(
            closing, v.firstName, v.lastName, v.email, v.contact, v.address);
        if (!self || !saved)
            co_return;
    } else {
        const bool saved = co_await customers->savePhoneCustomer(closing, v.firstName, v.lastName,
                                                                 v.email, v.contact, v.address);
        if (!self || !saved)
            co_return;
    }
    click();
    // Asked again after the waits, so the release fits the cart that is actually being sent.
    co_await sendAndReport(isServerPhoneCart());
}

#include "moc_phone_order_provider.cpp"
