#pragma once

#include "api/api_response.h"
#include "model/table_details_model.h"
#include "model/user_details_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace api {
class ApiClient;
} // namespace api
class ConnectivityProvider;
class OrderProvider;

// The merchant's dining tables: the free ones a cart can be taken for and the occupied ones that
// hold an open order on the back end, with the free table chosen for the cart being built and
// the occupied table opened on the table orders page. Tables are chosen, and looked up, by name.
class TableProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString kSelectATable = QStringLiteral("Select a table");
    // Whether a selected-table name names a table (not empty, not the placeholder).
    static bool isTableChosen(const QString& name) {
        return !name.isEmpty() && name != kSelectATable;
    }
    static inline const QString kTablesNeedOnline =
        QStringLiteral("Tables are only available when online. Please check your internet "
                       "connection and ensure you are not in offline mode.");
    static inline const QString kInactiveFailed =
        QStringLiteral("Something went wrong while fetching inactive tables. Please check internet "
                       "connectivity & try again.");
    static inline const QString kActiveFailed = QStringLiteral(
        "Something went wrong while fetching active tables. Please check internet connectivity "
        "& try again.");

    // isOfflineMode: the stored offline-mode switch, read at each use. order: the cart whose
    // table these are; it outlives this object or is cleared with it.
    TableProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                  ConnectivityProvider& connectivity, std::function<bool()> isOfflineMode,
                  OrderProvider* order, QObject* parent = nullptr);

    const QString& tableController() const { return m_tableController; }
    void setTableController(const QString& text) { m_tableController = text; }
    const QList<model::TableDetailsModel>& inactiveCartTables() const {
        return m_inactiveCartTables;
    }
    const QList<model::TableDetailsModel>& activeCartTables() const { return m_activeCartTables; }
    const QList<model::TableDetailsModel>& jointTables() const { return m_jointTables; }
    // Table id -> (occupied, table).
    const QMap<QString, QPair<bool, model::TableDetailsModel>>& tablesById() const {
        return m_tablesById;
    }
    bool isLoadingActiveTables() const { return m_isLoadingActiveTables; }
    bool isLoadingInactiveTables() const { return m_isLoadingInactiveTables; }
    bool hasSelectedTable() const { return m_hasSelectedTable; }
    const QString& selectedInactiveTableName() const { return m_selectedInactiveTableName; }
    const QString& selectedActiveTableName() const { return m_selectedActiveTableName; }
    const model::TableDetailsModel& selectedInactiveTable() const {
        return m_selectedInactiveTable;
    }
    const model::TableDetailsModel& selectedActiveTable() const { return m_selectedActiveTable; }
    const model::TableDetailsModel& tableToChangeTo() const { return m_tableToChangeTo; }

    // Reloads the free tables (unless only the occupied ones are asked for and stillLoadInactive
    // is off) and then the occupied ones, and rebuilds the joint list.
    QCoro::Task<void> getTables(bool isPrinting = false, bool onlyGetActive = false,
                                bool showErrorMessages = true, bool stillLoadInactive = false);
    QCoro::Task<void> getInactiveTables(bool isPrinting, bool showErrorMessages);
    QCoro::Task<void> getActiveTables(bool showErrorMessages);

    // Chooses the free table of that name for the cart ("Select a table": the empty choice).
    void setTable(const QString& name);
    void clearTableSelection();
    // Chooses a table directly: the free table for the cart, or the occupied table opened on the
    // table orders page.
    void selectInactiveTable(const model::TableDetailsModel& table);
    void selectActiveTable(const model::TableDetailsModel& table);
    void changeActiveTableLoadingStatus(bool loading);
    void changeInactiveTableLoadingStatus(bool loading);
    void changeHasSelectedTableLoadingStatus(bool selected);
    // Forgets the tables and both choices; announces nothing.
    void logout();

signals:
    void changed();

private:
    struct ListReply {
        model::UserDetailsModel user;
        api::ApiResponse reply;
    };
    // The start of a table-list load: nothing (the refusal reported, `loading` off) while the
    // device works without the back end; else the occupied table's cart on screen is emptied,
    // `loading` goes on and the list is asked for.
    QCoro::Task<std::optional<ListReply>>
    requestTableList(QString path, bool TableProvider::*loading, bool showErrorMessages);
    bool worksWithoutBackEnd() const;
    bool cartOnScreenIsEmpty() const;
    void reportLoadFailure(const api::ApiResponse& reply, bool showErrorMessages,
                           const QString& message, const char* networkLog);
    void rebuildJointTables();

    feedback::UserFeedback& m_feedback;
    api::ApiClient& m_api;
    ConnectivityProvider& m_connectivity;
    std::function<bool()> m_isOfflineMode;
    QPointer<OrderProvider> m_order;

    QString m_tableController;
    QList<model::TableDetailsModel> m_inactiveCartTables;
    QList<model::TableDetailsModel> m_activeCartTables;
    QList<model::TableDetailsModel> m_jointTables;
    QMap<QString, QPair<bool, model::TableDetailsModel>> m_tablesById;
    bool m_isLoadingActiveTables = false;
    bool m_isLoadingInactiveTables = false;
    bool m_hasSelectedTable = false;
    QString m_selectedInactiveTableName = kSelectATable;
    QString m_selectedActiveTableName = kSelectATable;
    model::TableDetailsModel m_selectedInactiveTable;
    model::TableDetailsModel m_selectedActiveTable;
    model::TableDetailsModel m_tableToChangeTo;
};
