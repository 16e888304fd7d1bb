/*
 * Loads the merchant's free and occupied tables from the back end, keeps both lists with the
 * choices made in them, and sends the requests that move, add and delete tables. A load runs from
 * getTables() through one getter per list into the shared requestTableList(), and the two lists
 * are then merged into the joint list and its index by id. Most work happens in coroutines, so a
 * QPointer to the object is tested after each wait before members are touched again. Each list has
 * a load counter, which lets a late answer be recognised and dropped. Views learn of new state
 * through changed(), while sounds and messages go through the feedback object.
 */
#include "providers/table/table_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "providers/order/request_identity.h"

#include <QLoggingCategory>
#include <QSet>

#include <exception>

Q_LOGGING_CATEGORY(lcTables, "pos.tables")

namespace {

using model::TableDetailsModel;

// The first row with that name, else the empty record.
TableDetailsModel firstNamed(const QList<TableDetailsModel>& tables, const QString& name) {
    // Names can repeat, so the order of the list decides which row is found. A name that no row
    // carries gives a record without an id, which callers can test for.
    for (const TableDetailsModel& table : tables) {
        if (table.name == name)
            return table;
    }
    return TableDetailsModel{};
}

// "details"."tables" of a load; throws model::TypeError when it is not a list of tables.
QList<TableDetailsModel> readTables(const api::ApiResponse& reply) {
    model::requireObject(reply.details, "details");
    return model::readRecordListAt<TableDetailsModel>(reply.details, "tables",
                                                      &TableDetailsModel::fromJson);
}

api::Params listQuery(const model::UserDetailsModel& user) {
    // The one device id goes out under both device keys.
    const QString device = cart::deviceIdForUser(user);
    return {{QStringLiteral("pos_keys"), user.posKey},
            {QStringLiteral("merchant_id"), user.merchantId},
            {QStringLiteral("device_id"), device},
            {QStringLiteral("device_uiid"), device},
            {QStringLiteral("lang"), QStringLiteral("en")},
            {QStringLiteral("device_platform"), QStringLiteral("windows")},
            {QStringLiteral("code_version"), QStringLiteral("2.3")}};
}

// The query of "/saveTable", "/deleteTable" and "/UpdateTable" (the move names no platform).
api::Params changeQuery(const model::UserDetailsModel& user, api::Params middle,
                        bool withPlatform = true) {
    const QString device = cart::deviceIdForUser(user);
    api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                      {QStringLiteral("merchant_id"), user.merchantId},
                      {QStringLiteral("pos_user_id"), user.posUserId}};
    // The operation's own parameters sit between those of the user and those of the device. A move
    // sends pos_keys, merchant_id, pos_user_id, table_number, old_table_number, device_id,
    // device_uiid and code_version, in that order.
    query += middle;
    query +=
        api::Params{{QStringLiteral("device_id"), device}, {QStringLiteral("device_uiid"), device}};
    if (withPlatform)
        query.append({QStringLiteral("device_platform"), QStringLiteral("windows")});
    query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
    return query;
}

// An empty id would match the first row that has none, such as a placeholder, so callers test for
// an empty id before they ask. The result's id is empty when nothing was found.
TableDetailsModel firstWithId(const QList<TableDetailsModel>& tables, const QString& id) {
    for (const TableDetailsModel& table : tables) {
        if (table.id == id)
            return table;
    }
    return TableDetailsModel{};
}

} // namespace

namespace tables {

// With occupied rows 7 and 9 and free rows 7 and 3, the joint list becomes 7, 9, 3. The index maps
// 7 and 9 to true and 3 to false, and inBoth holds 7.
JointTables rebuildJointTables(const QList<TableDetailsModel>& active,
                               const QList<TableDetailsModel>& inactive) {
    JointTables out;
    QSet<QString> activeIds;
    for (const TableDetailsModel& table : active)
        activeIds.insert(table.id);
    // Occupied rows first: an occupied row wins over a free row of the same id. The index holds
    // the row the grid shows.
    for (const QList<TableDetailsModel>* list : {&active, &inactive}) {
        for (const TableDetailsModel& table : *list) {
            // Rows without an id are left out because the index needs a key. The second test also
            // drops a repeat within one list, so the joint list and the index hold the same ids.
            if (table.id.isEmpty() || out.byId.contains(table.id))
                continue;
            out.byId.insert(table.id, {activeIds.contains(table.id), table});
            out.joint.append(table);
        }
    }
    // A repeated free row adds its id to inBoth just once, which keeps the warning in the member
    // function short.
    for (const TableDetailsModel& table : inactive) {
        if (!table.id.isEmpty() && activeIds.contains(table.id) && !out.inBoth.contains(table.id))
            out.inBoth.append(table.id);
    }
    return out;
}

} // namespace tables

TableProvider::TableProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                             ConnectivityProvider& connectivity,
                             std::function<bool()> isOfflineMode, OrderProvider* order,
                             QObject* parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_api(api)
    , m_connectivity(connectivity)
    , m_isOfflineMode(std::move(isOfflineMode))
    , m_order(order) {}

// Either the offline switch or a lost connection is enough. A switch function that was not
// supplied counts as switched off. The answer can change during a wait, so callers ask after they
// have read the user.
bool TableProvider::worksWithoutBackEnd() const {
    return (m_isOfflineMode && m_isOfflineMode()) || !m_connectivity.isConnected();
}

// Without an order provider there is no cart to protect, so the cart counts as empty and a load
// may replace the free tables.
bool TableProvider::cartOnScreenIsEmpty() const {
    return !m_order || m_order->onlineCartItems().isEmpty();
}

// Three outcomes are told apart. An answer with a status such as 500 is shown even when
// showErrorMessages is false, a connection failure is just logged even when it is true, and what
// remains, such as an answer that could not be read, is shown if the flag asks for it.
void TableProvider::reportLoadFailure(const api::ApiResponse& reply, bool showErrorMessages,
                                      const QString& message, const char* networkLog) {
    if (reply.hasAnswer() && reply.status != 200) {
        // A refusing server is worth a word even on a silent reload.
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(message);
        return;
    }
    if (reply.isConnectionFailure()) {
        qCInfo(lcTables) << networkLog;
        return;
    }
    qCWarning(lcTables) << "table load failed:" << reply.errorText;
    if (showErrorMessages) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(message);
    }
}

// The lists are loaded one after the other, and the joint list is built when both getters are
// done. With onlyGetActive true and stillLoadInactive false the first step is skipped, and the
// merge uses the free tables already held.
QCoro::Task<void> TableProvider::getTables(bool isPrinting, bool onlyGetActive,
                                           bool showErrorMessages, bool stillLoadInactive) {
    // The window may close (and take this object) while a list is awaited.
    const QPointer<TableProvider> self(this);
    if (!onlyGetActive || stillLoadInactive) {
        co_await getInactiveTables(isPrinting, showErrorMessages);
        if (!self)
            co_return;
    }
    co_await getActiveTables(showErrorMessages);
    if (!self)
        co_return;
    // Runs whether or not the loads succeeded, since a failed load leaves the previous rows in its
    // list. Calling one of the getters directly does not refresh the joint list.
    rebuildJointTables();
    emit changed();
}

// Both results are computed first and then moved into the members together, so the list and its
// index describe the same rows. An id can also be in both lists because
// prepareActiveTableForSplitCheckout() added an occupied table to the free ones.
void TableProvider::rebuildJointTables() {
    tables::JointTables rebuilt =
        tables::rebuildJointTables(m_activeCartTables, m_inactiveCartTables);
    m_jointTables = std::move(rebuilt.joint);
    m_tablesById = std::move(rebuilt.byId);
    if (!rebuilt.inBoth.isEmpty())
        qCWarning(lcTables).noquote()
            << "WARNING: table id(s) returned by BOTH active and inactive endpoints: {" +
                   rebuilt.inBoth.join(QStringLiteral(", ")) +
                   "} - deduped to avoid duplicate Active Orders tiles";
}

QCoro::Task<std::optional<TableProvider::ListReply>>
TableProvider::requestTableList(QString path, bool TableProvider::*loading,
                                quint64 TableProvider::*latest, bool showErrorMessages) {
    // The pointers to members let one body serve both lists: each caller names its own loading
    // flag and load counter. They are applied through this, hence the check of self after each
    // wait.
    const QPointer<TableProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return std::nullopt;
    // Tested before the counter moves, so a load refused here does not make the answer to an
    // earlier one stale.
    if (worksWithoutBackEnd()) {
        this->*loading = false;
        if (showErrorMessages) {
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kTablesNeedOnline);
        }
        emit changed();
        co_return std::nullopt;
    }
    // This comes before the request, so a getter that looks at the cart once the answer is in sees
    // it after this clearing.
    if (m_order)
        m_order->clearActiveCartLocally();
    this->*loading = true;
    // The load remembers its own number. If load 4 is waiting when load 5 starts, the answer to 4
    // finds the counter at 5 and is dropped, whichever answer comes first. logout() raises the
    // counters for the same effect.
    const quint64 load = ++(this->*latest);
    const api::Params query = listQuery(user);
    const api::ApiResponse reply = co_await m_api.postQuery(path, query);
    if (!self)
        co_return std::nullopt;
    // The loading flag is left alone here, because it now belongs to the later load, which
    // switches it off when it ends.
    if (load != this->*latest) {
        qCInfo(lcTables) << path << "answered after a later load of the same list; dropped";
        co_return std::nullopt;
    }
    // The user travels with the answer so that the getter judges the role by the same record that
    // the query was built from.
    ListReply sent{user, reply};
    co_return sent;
}

QCoro::Task<void> TableProvider::getInactiveTables(bool isPrinting, bool showErrorMessages) {
    // Declared outside the try block because the failure report below needs it, also after an
    // exception.
    api::ApiResponse reply;
    const QPointer<TableProvider> self(this);
    try {
        const QString path = QStringLiteral("/AvailableTables");
        const std::optional<ListReply> sent =
            co_await requestTableList(path, &TableProvider::m_isLoadingInactiveTables,
                                      &TableProvider::m_inactiveLoad, showErrorMessages);
        // Nothing more to do here: requestTableList() has already dealt with the refusal and the
        // flag, or a later load will.
        if (!sent || !self)
            co_return;
        const model::UserDetailsModel& user = sent->user;
        reply = sent->reply;
        if (reply.hasAnswer() && reply.status == 200 && reply.code) {
            if (*reply.code == 1) {
                const QList<TableDetailsModel> tables = readTables(reply);
                // A waiter with lines in the cart keeps the list and the chosen table while the
                // cart is being built, unless the load is for printing. A cashier's list is
                // replaced even then, which also resets the choice.
                const bool mayReplace = cartOnScreenIsEmpty() || user.isCashier() || isPrinting;
                if (mayReplace) {
                    // The placeholder goes in front so that a picker can offer the empty choice.
                    // It is not part of what is stored below.
                    m_inactiveCartTables = {TableDetailsModel::selectATable()};
                    m_inactiveCartTables += tables;
                    m_selectedInactiveTable = TableDetailsModel{};
                    m_selectedInactiveTableName = kSelectATable;
                }
                // The stored copy is renewed even when the list in memory was kept. The old rows
                // go first so that tables the back end no longer lists do not stay behind.
                LocalDatabase::deleteAllInactiveTables();
                LocalDatabase::saveAllInactiveTables(tables);
            } else if (*reply.code == 2) {
                // On code 2 the list is emptied, placeholder included. Here the role does not
                // count: a cashier with lines in the cart keeps the list too.
                if (cartOnScreenIsEmpty() || isPrinting) {
                    m_inactiveCartTables.clear();
                    m_selectedInactiveTable = TableDetailsModel{};
                    m_selectedInactiveTableName = kSelectATable;
                }
            } else {
                // Any other code leaves the list and the choice as they were, and the load still
                // ends normally.
                qCInfo(lcTables) << "free tables answered code" << *reply.code;
            }
            m_isLoadingInactiveTables = false;
            emit changed();
            co_return;
        }
    } catch (const std::exception& error) {
        // readTables() throws before a member is changed, so an unreadable answer leaves the old
        // list in place. The fields set below steer reportLoadFailure() past its status and
        // connection cases to the general one.
        qCWarning(lcTables) << "free tables could not be read:" << error.what();
        if (!self)
            co_return;
        reply.error = api::TransportError::None;
        reply.status = 200; // an answer that did not read: not a network error
    }
    // Reached after an exception, or when the answer is missing, has another status than 200 or
    // carries no code. The flag goes off before the report, so the list does not stay in its
    // loading state.
    m_isLoadingInactiveTables = false;
    reportLoadFailure(reply, showErrorMessages, kInactiveFailed,
                      "Network error fetching inactive tables - device might be offline");
    emit changed();
}

// Follows the same path as getInactiveTables(), but the answer replaces the list whatever the cart
// holds, since the cart's own choice is made among the free tables.
QCoro::Task<void> TableProvider::getActiveTables(bool showErrorMessages) {
    api::ApiResponse reply;
    const QPointer<TableProvider> self(this);
    try {
        const QString path = QStringLiteral("/ActiveTables");
        const std::optional<ListReply> sent =
            co_await requestTableList(path, &TableProvider::m_isLoadingActiveTables,
                                      &TableProvider::m_activeLoad, showErrorMessages);
        if (!sent || !self)
            co_return;
        reply = sent->reply;
        if (reply.hasAnswer() && reply.status == 200 && reply.code) {
            if (*reply.code == 1) {
                const QList<TableDetailsModel> tables = readTables(reply);
                // Parsing is finished at this point, so a malformed answer cannot leave the list
                // half replaced.
                m_activeCartTables = {TableDetailsModel::selectATable()};
                m_activeCartTables += tables;
                m_selectedActiveTable = TableDetailsModel{};
                m_selectedActiveTableName = kSelectATable;
                LocalDatabase::deleteAllActiveTables();
                LocalDatabase::saveAllActiveTables(tables);
            } else if (*reply.code == 2) {
                m_activeCartTables.clear();
                // This resets the choice among the free tables as well as the occupied one, and it
                // emits changed() while the loading flag is still on. A second signal follows once
                // the flag is off.
                clearTableSelection();
            } else {
                qCInfo(lcTables) << "occupied tables answered code" << *reply.code;
            }
            m_isLoadingActiveTables = false;
            emit changed();
            co_return;
        }
    } catch (const std::exception& error) {
        qCWarning(lcTables) << "occupied tables could not be read:" << error.what();
        if (!self)
            co_return;
        reply.error = api::TransportError::None;
        reply.status = 200;
    }
    m_isLoadingActiveTables = false;
    reportLoadFailure(reply, showErrorMessages, kActiveFailed,
                      "Network error fetching active tables - device might be offline");
    emit changed();
}

// The name is kept even when no free table carries it. The record is then empty, so code that
// needs a real table has to look at the record's id.
void TableProvider::setTable(const QString& name) {
    m_selectedInactiveTableName = name;
    m_selectedInactiveTable = firstNamed(m_inactiveCartTables, name);
    emit changed();
}

// Takes the record as given without looking it up, so it also works for a row that is not in the
// list.
void TableProvider::selectInactiveTable(const TableDetailsModel& table) {
    m_selectedInactiveTable = table;
    m_selectedInactiveTableName = table.name;
    emit changed();
}

void TableProvider::selectActiveTable(const TableDetailsModel& table) {
    m_selectedActiveTable = table;
    m_selectedActiveTableName = table.name;
    emit changed();
}

// Name and record are set together for both choices, so that the name shown and the table behind
// it agree.
void TableProvider::clearTableSelection() {
    m_selectedInactiveTableName = kSelectATable;
    m_selectedActiveTableName = kSelectATable;
    m_selectedInactiveTable = TableDetailsModel::selectATable();
    m_selectedActiveTable = TableDetailsModel::selectATable();
    emit changed();
}

void TableProvider::changeActiveTableLoadingStatus(bool loading) {
    m_isLoadingActiveTables = loading;
    emit changed();
}

void TableProvider::changeInactiveTableLoadingStatus(bool loading) {
    m_isLoadingInactiveTables = loading;
    emit changed();
}

void TableProvider::changeHasSelectedTableLoadingStatus(bool selected) {
    m_hasSelectedTable = selected;
    emit changed();
}

void TableProvider::logout() {
    m_tableController.clear();
    m_inactiveCartTables.clear();
    m_activeCartTables.clear();
    m_jointTables.clear();
    m_tablesById.clear();
    m_isLoadingActiveTables = false;
    m_isLoadingInactiveTables = false;
    m_selectedInactiveTableName = kSelectATable;
    m_selectedActiveTableName = kSelectATable;
    m_selectedInactiveTable = TableDetailsModel{};
    m_selectedActiveTable = TableDetailsModel{};
    // An answer still on its way belongs to the user who left.
    ++m_inactiveLoad;
    ++m_activeLoad;
}

// The joint list has occupied tables first, so if a free and an occupied table share a name, the
// occupied one is opened. An unknown name gives an empty record but still sets the selected flag.
void TableProvider::setTableForActiveOrdersPage(const QString& name) {
    m_selectedActiveTableName = name;
    m_hasSelectedTable = true;
    m_selectedActiveTable = firstNamed(m_jointTables, name);
    emit changed();
}

void TableProvider::setTableForActiveOrdersPageById(const QString& id) {
    // Names need not be unique; the tile tapped is the table opened.
    m_selectedActiveTable = id.isEmpty() ? TableDetailsModel{} : firstWithId(m_jointTables, id);
    // The name comes from the record found, so an unknown id leaves both the name and the id
    // empty, while the selected flag is set all the same.
    m_selectedActiveTableName = m_selectedActiveTable.name;
    m_hasSelectedTable = true;
    emit changed();
}

void TableProvider::setTableForChangingTheTable(const QString& name) {
    m_tableToChangeTo = firstNamed(m_inactiveCartTables, name);
}

void TableProvider::setTableForChangingTheTableById(const QString& id) {
    // The guard matters in this list, which can begin with the placeholder: looking up an empty id
    // could pick that row as the target of a move.
    m_tableToChangeTo = id.isEmpty() ? TableDetailsModel{} : firstWithId(m_inactiveCartTables, id);
}

void TableProvider::prepareActiveTableForSplitCheckout(const TableDetailsModel& table) {
    // A table already listed under this id is not added again. The addition reaches the joint list
    // at the next rebuild, where an occupied row of the same id takes precedence.
    if (table.id.isEmpty() || firstWithId(m_inactiveCartTables, table.id).id.isEmpty())
        m_inactiveCartTables.append(table); // so that the cart's picker can show it
    // The record is read back from the list, so a row that was there before is chosen rather than
    // the argument. The name is taken from the argument.
    m_selectedInactiveTable =
        table.id.isEmpty() ? TableDetailsModel{} : firstWithId(m_inactiveCartTables, table.id);
    m_selectedInactiveTableName = table.name;
    if (m_order) {
        // The category change is skipped when the order is already dine-in. It comes before the
        // cart mode and the adoption, so both act on a dine-in order.
        if (m_order->orderCategory() != OrderCategory::dinein)
            m_order->handleOnCategoryChange(OrderCategory::dinein, true);
        m_order->enableActiveTableCartMode(true);
        m_order->adoptActiveTableCart();
    }
    emit changed();
}

bool TableProvider::setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(
    const TableDetailsModel& table) {
    if (table.id.isEmpty()) {
        // A cart load without a table number would open some other cart as this table's.
        qCWarning(lcTables) << "a table without an id cannot be taken over";
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kTableUnknown);
        return false;
    }
    prepareActiveTableForSplitCheckout(table);
    // What a bar said of the cart before ("Voucher removed.") does not hold for this bill.
    m_feedback.hideMsg();
    // The table has to be prepared first, because the id to load is read from the choice made
    // there. The outcome of the load is not looked at: true means that it was asked for.
    if (m_order) {
        OrderProvider::LoadCartOptions options;
        options.tableNo = m_selectedInactiveTable.id;
        m_order->loadCart(options);
    }
    emit changed();
    return true;
}

// The table is taken by value, so the record stays valid across the waits whatever happens to the
// caller's copy. The steps are ordered so that a refusal at any question leaves the table choice
// untouched.
QCoro::Task<bool> TableProvider::takeOverActiveTable(TableDetailsModel table) {
    const QPointer<TableProvider> self(this);
    QPointer<OrderProvider> order = m_order;
    if (table.id.isEmpty()) {
        setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(table); // reports the refusal
        co_return false;
    }
    // The sale on screen says first whether it may go: one the back end may hold is put away or
    // let go as its own question asks, never discarded as a cart.
    if (order) {
        const bool mayGo = co_await order->letSaleLeave(cart::SaleIdentity::Leave::Replaced);
        if (!self || !order || !mayGo)
            co_return false;
    }
    // The cart is looked at after the sale's own question, because that step may already have
    // emptied it. If it did, the person is not asked a second time.
    if (order && !order->onlineCartItems().isEmpty()) {
        const bool agreed = co_await m_feedback.confirm(
            kDiscardCartTitle, kDiscardCartQuestion, QStringLiteral("Yes"), QStringLiteral("No"));
        if (!self || !agreed)
            co_return false;
        // The order provider can disappear while the question is open, so it is tested again
        // before the cart is cleared.
        if (order) {
            order->clearCartLocallyForWaiter();
            order->clearCartLocally();
        }
    }
    co_return setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(table);
}

// The role is tested before the connection: a waiter who is offline is told about the role, as
// going online would not help.
bool TableProvider::refuseTableManagement(const model::UserDetailsModel& user) {
    const QString* refusal = nullptr;
    if (!user.isCashier())
        refusal = &kWaiterCannotManage;
    else if (worksWithoutBackEnd())
        refusal = &kManagementNeedsOnline;
    if (!refusal)
        return false;
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(*refusal);
    return true;
}

void TableProvider::reportChangeFailure(const api::ApiResponse& reply, const QString& failed,
                                        bool connectionText) {
    m_feedback.playSound(feedback::Sound::Failure);
    // A 200 answer with a code and a text explains itself, so its message is shown. With status
    // 500, or a message that is not text, the operation's own text is used instead.
    if (reply.hasAnswer() && reply.status == 200 && reply.code && reply.msgIsText()) {
        m_feedback.showMsg(reply.msg);
        return;
    }
    if (!reply.hasAnswer())
        qCWarning(lcTables) << "table change failed:" << reply.errorText;
    else
        qCWarning(lcTables) << "table change answered status" << reply.status;
    // Adding and deleting ask for the connection text. A move does not, so it shows its general
    // failure text when the connection fails too.
    m_feedback.showMsg(connectionText && reply.isConnectionFailure() ? kUnableToConnect : failed);
}

QCoro::Task<bool> TableProvider::updateTable() {
    const QPointer<TableProvider> self(this);
    // Both ends of the move are copied before the first wait, so a tap on another tile meanwhile
    // cannot change which tables are sent.
    const TableDetailsModel to = m_tableToChangeTo;
    const TableDetailsModel from = m_selectedActiveTable;
    if (to.id.isEmpty() || from.id.isEmpty()) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kTableUnknown);
        co_return false;
    }
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    if (worksWithoutBackEnd()) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kManagementNeedsOnline);
        co_return false;
    }
    const api::Params query = changeQuery(
        user,
        {{QStringLiteral("table_number"), to.id}, {QStringLiteral("old_table_number"), from.id}},
        false);
    const api::ApiResponse reply = co_await m_api.postQuery(QStringLiteral("/UpdateTable"), query);
    if (!self)
        co_return false;
    const bool moved = reply.isOk() && reply.msgIsText();
    if (moved) {
        m_feedback.showMsg(reply.msg, feedback::kSuccessGreen);
        // The order now belongs to the target table, so the page follows it there. The row comes
        // from the joint list as last built, since nothing is reloaded here.
        setTableForActiveOrdersPageById(to.id);
    } else {
        reportChangeFailure(reply, kUpdateFailed, false);
    }
    emit changed();
    co_return moved;
}

QCoro::Task<bool> TableProvider::addTable() {
    const QPointer<TableProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    // Read after the wait, so that text typed in the meantime counts. Spaces at the ends are
    // dropped, and a name made of spaces is refused as empty.
    const QString name = m_tableController.trimmed();
    const auto refuse = [this](const QString& why) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(why);
        emit changed();
    };
    if (refuseTableManagement(user)) {
        // A caller may have switched this flag on beforehand through
        // changeInactiveTableLoadingStatus(), so a refusal has to switch it off.
        m_isLoadingInactiveTables = false;
        emit changed();
        co_return false;
    }
    if (name.isEmpty()) {
        refuse(kEnterTableName);
        co_return false;
    }
    // Both lists are searched because the free list can hold rows that have not been merged yet.
    // Typing " patio " is refused when "Patio" exists, since spaces at the ends and case are
    // ignored. Rows without an id are not real tables and do not block a name.
    for (const QList<TableDetailsModel>* list : {&m_jointTables, &m_inactiveCartTables}) {
        for (const TableDetailsModel& table : *list) {
            if (!table.id.isEmpty() &&
                table.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                refuse(kNameTaken);
                co_return false;
            }
        }
    }
    m_isLoadingInactiveTables = true;
    emit changed();
    const api::Params query = changeQuery(user, {{QStringLiteral("name"), name}});
    const api::ApiResponse reply = co_await m_api.postQuery(QStringLiteral("/saveTable"), query);
    if (!self)
        co_return false;
    if (reply.isOk()) {
        // Only now is the typed name done with; a refused one stays to be corrected.
        if (m_tableController.trimmed() == name)
            m_tableController.clear();
        // The reload brings in the new table with the id the back end gave it, and its getter for
        // the free tables takes over the loading flag set above.
        co_await getTables();
        // The table exists on the back end by now, so the result is true even though there is
        // nobody left to tell.
        if (!self)
            co_return true;
        m_feedback.playSound(feedback::Sound::Success);
        m_feedback.showMsg(reply.msg, feedback::kSuccessGreen);
        emit changed();
        co_return true;
    }
    m_isLoadingInactiveTables = false;
    reportChangeFailure(reply, kAddFailed, true);
    emit changed();
    co_return false;
}

QCoro::Task<bool> TableProvider::deleteTable(QString id) {
    const QPointer<TableProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    if (refuseTableManagement(user)) {
        m_isLoadingActiveTables = false;
        m_isLoadingInactiveTables = false;
        emit changed();
        co_return false;
    }
    // The search covers the free tables alone, so an id held just by the occupied list is refused
    // as unknown. The record found also supplies the name for the question.
    const TableDetailsModel table =
        id.isEmpty() ? TableDetailsModel{} : firstWithId(m_inactiveCartTables, id);
    if (table.id.isEmpty()) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kTableUnknown);
        co_return false;
    }
    const bool agreed = co_await m_feedback.confirm(
        QStringLiteral("Delete table"),
        QStringLiteral("Delete the table \"%1\"? This cannot be undone.").arg(table.name),
        QStringLiteral("Delete"), QStringLiteral("Cancel"));
    if (!self || !agreed)
        co_return false;
    // The flags go on after the person agreed, so cancelling the question leaves nothing to undo.
    m_isLoadingActiveTables = true;
    m_isLoadingInactiveTables = true;
    emit changed();
    const api::Params query = changeQuery(user, {{QStringLiteral("id"), id}});
    const api::ApiResponse reply = co_await m_api.postQuery(QStringLiteral("/deleteTable"), query);
    if (!self)
        co_return false;
    m_isLoadingActiveTables = false;
    m_isLoadingInactiveTables = false;
    if (!reply.isOk()) {
        reportChangeFailure(reply, kDeleteFailed, true);
        emit changed();
        co_return false;
    }
    // The row is taken out of the free list, the joint list and the index by hand, which keeps the
    // three in step without another load.
    const auto sameId = [&id](const TableDetailsModel& row) { return row.id == id; };
    m_inactiveCartTables.removeIf(sameId);
    m_jointTables.removeIf(sameId);
    m_tablesById.remove(id);
    // The back end has already deleted the table, so a failure in the stored copy is logged and
    // the result stays true.
    try {
        LocalDatabase::deleteSpecificInactiveTable(id);
    } catch (const std::exception& error) {
        qCWarning(lcTables) << "stored table could not be deleted:" << error.what();
    }
    m_feedback.playSound(feedback::Sound::Success);
    m_feedback.showMsg(reply.msg, feedback::kSuccessGreen);
    emit changed();
    co_return true;
}

#include "moc_table_provider.cpp"
