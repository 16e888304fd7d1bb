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
    const QString device = cart::deviceIdForUser(user);
    return {{QStringLiteral("pos_keys"), user.posKey},
            {QStringLiteral("merchant_id"), user.merchantId},
            {QStringLiteral("device_id"), device},
            {QStringLiteral("device_uiid"), device},
            {QStringLiteral("lang"), QStringLiteral("en")},
            {QStringLiteral("device_platform"), QStringLiteral("windows")},
            {QStringLiteral("code_version"), QStringLiteral("2.3")}};
}

} // namespace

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

bool TableProvider::worksWithoutBackEnd() const {
    return (m_isOfflineMode && m_isOfflineMode()) || !m_connectivity.isConnected();
}

bool TableProvider::cartOnScreenIsEmpty() const {
    return !m_order || m_order->onlineCartItems().isEmpty();
}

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
    rebuildJointTables();
    emit changed();
}

void TableProvider::rebuildJointTables() {
    m_jointTables.clear();
    m_tablesById.clear();
    QList<TableDetailsModel> all = m_activeCartTables;
    all += m_inactiveCartTables;
    for (const TableDetailsModel& table : m_inactiveCartTables)
        m_tablesById.insert(table.id, {false, table});
    QSet<QString> activeIds;
    for (const TableDetailsModel& table : m_activeCartTables) {
        m_tablesById.insert(table.id, {true, table});
        if (!table.id.isEmpty())
            activeIds.insert(table.id);
    }
    m_tablesById.remove(QString());
    QSet<QString> seen;
    for (const TableDetailsModel& table : all) {
        if (table.id.isEmpty() || seen.contains(table.id))
            continue;
        seen.insert(table.id);
        m_jointTables.append(table);
    }
    QStringList both;
    for (const TableDetailsModel& table : m_inactiveCartTables) {
        if (!table.id.isEmpty() && activeIds.contains(table.id) && !both.contains(table.id))
            both.append(table.id);
    }
    if (!both.isEmpty())
        qCWarning(lcTables).noquote()
            << "WARNING: table id(s) returned by BOTH active and inactive endpoints: {" +
                   both.join(QStringLiteral(", ")) +
                   "} - deduped to avoid duplicate Active Orders tiles";
}

QCoro::Task<std::optional<TableProvider::ListReply>>
TableProvider::requestTableList(QString path, bool TableProvider::*loading,
                                bool showErrorMessages) {
    const QPointer<TableProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return std::nullopt;
    if (worksWithoutBackEnd()) {
        this->*loading = false;
        if (showErrorMessages) {
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kTablesNeedOnline);
        }
        emit changed();
        co_return std::nullopt;
    }
    if (m_order)
        m_order->clearActiveCartLocally();
    this->*loading = true;
    const api::Params query = listQuery(user);
    const api::ApiResponse reply = co_await m_api.postQuery(path, query);
    if (!self)
        co_return std::nullopt;
    ListReply sent{user, reply};
    co_return sent;
}

QCoro::Task<void> TableProvider::getInactiveTables(bool isPrinting, bool showErrorMessages) {
    api::ApiResponse reply;
    const QPointer<TableProvider> self(this);
    try {
        const QString path = QStringLiteral("/AvailableTables");
        const std::optional<ListReply> sent = co_await requestTableList(
            path, &TableProvider::m_isLoadingInactiveTables, showErrorMessages);
        if (!sent || !self)
            co_return;
        const model::UserDetailsModel& user = sent->user;
        reply = sent->reply;
        if (reply.hasAnswer() && reply.status == 200 && reply.code) {
            if (*reply.code == 1) {
                const QList<TableDetailsModel> tables = readTables(reply);
                const bool mayReplace = cartOnScreenIsEmpty() || user.isCashier() || isPrinting;
                if (mayReplace) {
                    m_inactiveCartTables = {TableDetailsModel::selectATable()};
                    m_inactiveCartTables += tables;
                    m_selectedInactiveTable = TableDetailsModel{};
                    m_selectedInactiveTableName = kSelectATable;
                }
                LocalDatabase::deleteAllInactiveTables();
                LocalDatabase::saveAllInactiveTables(tables);
            } else if (*reply.code == 2) {
                if (cartOnScreenIsEmpty() || isPrinting) {
                    m_inactiveCartTables.clear();
                    m_selectedInactiveTable = TableDetailsModel{};
                    m_selectedInactiveTableName = kSelectATable;
                }
            } else {
                qCInfo(lcTables) << "free tables answered code" << *reply.code;
            }
            m_isLoadingInactiveTables = false;
            emit changed();
            co_return;
        }
    } catch (const std::exception& error) {
        qCWarning(lcTables) << "free tables could not be read:" << error.what();
        if (!self)
            co_return;
        reply.error = api::TransportError::None;
        reply.status = 200; // an answer that did not read: not a network error
    }
    m_isLoadingInactiveTables = false;
    reportLoadFailure(reply, showErrorMessages, kInactiveFailed,
                      "Network error fetching inactive tables - device might be offline");
    emit changed();
}

QCoro::Task<void> TableProvider::getActiveTables(bool showErrorMessages) {
    api::ApiResponse reply;
    const QPointer<TableProvider> self(this);
    try {
        const QString path = QStringLiteral("/ActiveTables");
        const std::optional<ListReply> sent = co_await requestTableList(
            path, &TableProvider::m_isLoadingActiveTables, showErrorMessages);
        if (!sent || !self)
            co_return;
        reply = sent->reply;
        if (reply.hasAnswer() && reply.status == 200 && reply.code) {
            if (*reply.code == 1) {
                const QList<TableDetailsModel> tables = readTables(reply);
                m_activeCartTables = {TableDetailsModel::selectATable()};
                m_activeCartTables += tables;
                m_selectedActiveTable = TableDetailsModel{};
                m_selectedActiveTableName = kSelectATable;
                LocalDatabase::deleteAllActiveTables();
                LocalDatabase::saveAllActiveTables(tables);
            } else if (*reply.code == 2) {
                m_activeCartTables.clear();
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

void TableProvider::setTable(const QString& name) {
    m_selectedInactiveTableName = name;
    m_selectedInactiveTable = firstNamed(m_inactiveCartTables, name);
    emit changed();
}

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
}
