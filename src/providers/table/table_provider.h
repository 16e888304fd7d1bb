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
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace api {
class ApiClient;
} // namespace api
class ConnectivityProvider;
class OrderProvider;

namespace tables {

// The grids' view of both lists: occupied then free tables, one row per id, no placeholder rows,
// with its index by id (true: occupied) and the ids that both lists hold.
struct JointTables {
    QList<model::TableDetailsModel> joint;
    QMap<QString, QPair<bool, model::TableDetailsModel>> byId;
    QStringList inBoth;
};
JointTables rebuildJointTables(const QList<model::TableDetailsModel>& active,
                               const QList<model::TableDetailsModel>& inactive);

} // namespace tables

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
    static inline const QString kManagementNeedsOnline =
        QStringLiteral("Table management is only available when online. Please check your "
                       "internet connection and ensure you are not in offline mode.");
    static inline const QString kWaiterCannotManage =
        QStringLiteral("A waiter cannot add or delete tables.");
    static inline const QString kEnterTableName =
        QStringLiteral("Please enter a table name to add the table.");
    static inline const QString kNameTaken =
        QStringLiteral("A table with this name already exists.");
    static inline const QString kTableUnknown =
        QStringLiteral("This table could not be found. Please refresh the tables and try again.");
    static inline const QString kUnableToConnect =
        QStringLiteral("Unable to connect to the server. Please check your internet connection "
                       "and try again.");
    static inline const QString kAddFailed =
        QStringLiteral("Something went wrong while adding the table. Please check internet "
                       "connectivity & try again.");
    static inline const QString kDeleteFailed =
        QStringLiteral("Something went wrong while deleting the table. Please check internet "
                       "connectivity & try again.");
    static inline const QString kUpdateFailed =
        QStringLiteral("Something went wrong while updating the table. Please check internet "
                       "connectivity & try again.");
    static inline const QString kDiscardCartTitle = QStringLiteral("Replace the cart?");
    static inline const QString kDiscardCartQuestion =
        QStringLiteral("The cart holds items that are not saved to a table. Taking over this "
                       "table discards them. Continue?");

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
    // The table orders page opens the table of that name (of that id), showing its bill.
    void setTableForActiveOrdersPage(const QString& name);
    void setTableForActiveOrdersPageById(const QString& id);
    // The free table an open order is to be moved to; announces nothing.
    void setTableForChangingTheTable(const QString& name);
    void setTableForChangingTheTableById(const QString& id);
    // Makes an occupied table (found by its id) the cart's table: listed among the free tables
    // for the cart's picker, dine-in, a server cart.
    void prepareActiveTableForSplitCheckout(const model::TableDetailsModel& table);
    // The same, then the table's cart is loaded into the main cart. Refused (false, nothing
    // sent) for a table without an id.
    bool setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(
        const model::TableDetailsModel& table);
    // The take-over of a table's bill by the main cart: a main cart with lines is discarded
    // (with its stored copy) only once the person agreed. False when nothing was taken over.
    QCoro::Task<bool> takeOverActiveTable(model::TableDetailsModel table);
    // Moves the open order of the table opened on the table orders page to `tableToChangeTo`;
    // true when the back end moved it.
    QCoro::Task<bool> updateTable();
    // Adds a table named by the typed text; true when the back end added it.
    QCoro::Task<bool> addTable();
    // Deletes the free table of that id after asking; true when the back end deleted it.
    QCoro::Task<bool> deleteTable(QString id);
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
    // `loading` goes on and the list is asked for. Nothing either when a later load of the same
    // list was started while this one waited: that one's answer is the one to apply.
    QCoro::Task<std::optional<ListReply>> requestTableList(QString path,
                                                           bool TableProvider::*loading,
                                                           quint64 TableProvider::*latest,
                                                           bool showErrorMessages);
    bool worksWithoutBackEnd() const;
    bool cartOnScreenIsEmpty() const;
    void reportLoadFailure(const api::ApiResponse& reply, bool showErrorMessages,
                           const QString& message, const char* networkLog);
    void rebuildJointTables();
    // The refusals that add and delete share; true when refused (reported).
    bool refuseTableManagement(const model::UserDetailsModel& user);
    // A change's failure: a refusing answer's "msg", else the operation's text (a connection
    // failure: the connection text when `connectionText` is set).
    void reportChangeFailure(const api::ApiResponse& reply, const QString& failed,
                             bool connectionText);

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
    // Each list's latest load; an older answer arriving later is dropped.
    quint64 m_inactiveLoad = 0;
    quint64 m_activeLoad = 0;
};
