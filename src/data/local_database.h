#pragma once

#include "database/app_database.h"
#include "database/connection/watched_query.h"
#include "database/tables/item_details_table.h"
#include "database/tables/items_table.h"
#include "model/cart_item_model.h"
#include "model/category_model.h"
#include "model/customer_details_model.h"
#include "model/item_model.h"
#include "model/merchant_info/merchant_info.h"
#include "model/payment_option_model.h"
#include "model/pdf_models/printer_data_model.h"
#include "model/pending_cart/cart_header_snapshot.h"
#include "model/pos_settings_model.h"
#include "model/table_details_model.h"
#include "model/user_details_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {
struct Order;
}

namespace platform {
class CredentialStore;
}

// The receipt sections that a cashier's receipt and a waiter's ticket switch on and off. The 32
// settings keys, getters and setters are generated from this one list:
// "is" + section + "ToBePrintedFor" + "Cashier" / "Waiter". X(section, cashier setter stem): the
// cashier's voucher switch has a setter of its own name, writing the same key.
#define POS_RECEIPT_SECTIONS(X)                                                                    \
    X(ThankYou, ThankYou)                                                                          \
    X(MerchantDetails, MerchantDetails)                                                            \
    X(Total, Total)                                                                                \
    X(Tax, Tax)                                                                                    \
    X(PackagingFee, PackagingFee)                                                                  \
    X(DeliveryFee, DeliveryFee)                                                                    \
    X(SubTotal, SubTotal)                                                                          \
    X(Points, Points)                                                                              \
    X(LessVoucher, LessVoucherTotal)                                                               \
    X(PaymentType, PaymentType)                                                                    \
    X(OrderType, OrderType)                                                                        \
    X(CustomerDetails, CustomerDetails)                                                            \
    X(OrderId, OrderId)                                                                            \
    X(TransactionDate, TransactionDate)                                                            \
    X(PaidNotPaid, PaidNotPaid)                                                                    \
    X(OrderDetailsHeading, OrderDetailsHeading)

// The storage facade: every other part of the application reads and writes local data through
// these functions. They run on the UI thread over the one database connection and return when the
// work is done. Nothing here catches a storage error: a failing statement reaches the caller,
// which decides what the user sees. A missing row is no failure (none, false, an empty list or the
// documented empty record).
//
// The merchant key and the POS user's key are credentials: they live in the operating system's
// credential store, not in the database file, and their getters and setters are coroutines.
class CachedItemHits;

class LocalDatabase {
public:
    // ---- The database object

    // The process-wide database, created on first use over the documents folder's file.
    static db::AppDatabase& database();
    // Replaces the process-wide database (start-up, tests); nullptr closes it. Forgets the
    // credentials kept in memory.
    static void setDatabase(std::unique_ptr<db::AppDatabase> database);
    // The credential store used for the merchant key and the POS key; nullptr: the process-wide
    // one ("Mirtavo POS").
    static void setCredentialStore(platform::CredentialStore* store);

    // ---- Cart store

    // The named values of updateCartItemByLocalLineId: each one that is set is written.
    struct CartLineUpdate {
        std::optional<qint64> qty{};
        std::optional<double> price{};
        std::optional<double> discount{};
        std::optional<QString> variablePrice{};
        std::optional<QString> priceDescriptor{};
    };
    // The named values of updateCartHeaderMeta: each one that is set is written; an empty
    // customer text counts as not set, so this never empties a column.
    struct CartHeaderMeta {
        std::optional<QString> status{};
        std::optional<QString> queueReason{};
        std::optional<bool> hasQueuedOrder{};
        std::optional<bool> isPhoneOrder{};
        std::optional<bool> synced{};
        std::optional<QString> linkedLocalOrderId{};
        std::optional<QString> lastError{};
        std::optional<QDateTime> syncAttemptedAt{};
        std::optional<QDateTime> syncedAt{};
        std::optional<QString> customerName{};
        std::optional<QString> customerPhone{};
        std::optional<QString> customerEmail{};
        std::optional<QString> customerAddress{};
    };

    static constexpr const char* kActiveCartId = "active_cart";
    // The statuses of a queued order the back end refused, and of one the cashier set aside.
    static constexpr const char* kRefusedStatus = "refused";
    static constexpr const char* kSetAsideStatus = "set_aside";
    // Marks the stored request of a sale completed on this till without the back end.
    static constexpr const char* kCompletedLocallyKey = "completed_locally";

    // Inserts the line as a new row of the cart. A line without a local line id gets a new UUID;
    // the caller's line then carries the cart id and the line id that were stored.
    static void saveCartItem(model::CartItem& line, const QString& localCartId);
    // Deletes the line of that cart. Copies of a cart share line ids, so a line is always
    // addressed within its cart.
    static void deleteCartItemByLocalLineId(const QString& localCartId, const QString& localLineId);
    // Writes the total and every value set in `update` to the line of that cart, in its columns and
    // its stored payload alike, and stamps updated_at; nothing happens when there is no such line.
    static void updateCartItemByLocalLineId(const QString& localCartId, const QString& localLineId,
                                            double totalPrice, const CartLineUpdate& update);
    static void updateCartItemByLocalLineId(const QString& localCartId, const QString& localLineId,
                                            double totalPrice) {
        updateCartItemByLocalLineId(localCartId, localLineId, totalPrice, CartLineUpdate{});
    }

    // Stores the whole cart in one transaction: the header, then its lines replacing the stored
    // ones. An empty line list deletes the cart instead. Lines without a local line id get one,
    // written back into `lines`. Throws std::invalid_argument "localCartId is required to persist
    // a cart snapshot." when the header has no local cart id; nothing is stored then.
    static void saveCartSnapshot(const model::CartHeaderSnapshot& header,
                                 QList<model::CartItem>& lines);
    static std::optional<model::CartHeaderSnapshot> getCartHeaderById(const QString& localCartId);
    // The header and lines of the cart, or none when it has no header. A line whose stored payload
    // no longer reads is rebuilt from its row's columns (and logged).
    static std::optional<model::CartSnapshotBundle>
    getCartSnapshotBundle(const QString& localCartId);
    // Deletes the cart's lines and header in one transaction; an empty id does nothing.
    static void deleteCartSnapshot(const QString& localCartId);
    // deleteCartSnapshot("active_cart").
    static void deleteWholeCart();

    static void updateCartHeaderMeta(const QString& localCartId, const CartHeaderMeta& meta);

    // The headers whose synced flag is false, newest updated_at first.
    static QList<model::CartHeaderSnapshot> getCartHeaders();
    using CartHeadersWatch = db::WatchedQuery<QList<model::CartHeaderSnapshot>>;
    // getCartHeaders() now and again after every change of the cart headers.
    static std::unique_ptr<CartHeadersWatch> watchCartHeaders(QObject* parent = nullptr);
    // Phone-order carts saved locally and not uploaded yet, newest updated_at first.
    static QList<model::CartHeaderSnapshot> getPendingPhoneOrderCarts();
    static bool hasPendingPhoneOrders();

    // ---- Order queue store

    struct OrderSnapshot {
        QString currencySign{};
        QString customer{};
        QString localCartId{};
        QString localOrderId{};
        QString orderCategory{};
        std::optional<QString> orderNumber{}; // none: the payload's, else "offline-<local id>"
        QString orderType{};
        model::Json payload = model::Json::object();
        QString status{}; // "queued" or "pending"
        QString totalWithTax{};
    };
    // A time range with both ends included, compared in whole seconds.
    struct DateRange {
        QDateTime start{};
        QDateTime end{};
    };

    // Records the order under its local order id (order id "local_<id>"). Recording it again
    // rewrites it and makes it wait for upload again, unless it was uploaded already: a synced
    // order keeps its synced flag, status, back-end order id and order number, so it is never
    // uploaded twice.
    static void saveOrUpdateOrderSnapshot(const OrderSnapshot& order);
    static void recordOrderSyncAttempt(const QString& localOrderId, const model::Json& payload);
    static void markOrderSynced(const QString& localOrderId,
                                const std::optional<QString>& orderNumber,
                                const model::Json& payload, const QString& serverOrderId);
    // A queued order the back end refused: it stays unsynced with the refusal in its payload and
    // waits for the cashier (sent again, or set aside), not for the next upload.
    static void markQueuedOrderRefused(const QString& localOrderId, const model::Json& payload);
    // The cashier keeps a refused order's record without sending it: it waits for nothing, stays
    // listed and outlives the sign-out. False when the order is not a refused one.
    static bool setRefusedOrderAside(const QString& localOrderId);
    static QList<db::Order>
    getLocalOrders(std::optional<bool> synced,
                   const std::optional<DateRange>& dateRange = std::nullopt);
    // Orders the back end made whose sale is still kept here unfinished (a card page that was
    // to pay it closed with the till): a sign-out would lose them.
    static QList<db::Order> getMadeUnpaidOrders();
    using LocalOrdersWatch = db::WatchedQuery<QList<db::Order>>;
    static std::unique_ptr<LocalOrdersWatch>
    watchLocalOrders(const std::optional<DateRange>& dateRange, std::optional<bool> synced,
                     QObject* parent = nullptr);
    static int getPendingOrderCount();
    static bool hasPendingOrders();
    static void deleteAllOrders();
    // A placement the back end refused made no order: its unsynced row goes, and the cart it was
    // placed from is an active cart linked to no order again, in one transaction.
    static void dropRefusedOrder(const QString& localOrderId, const QString& localCartId);

    // ---- Catalogue cache ("FromHive" readers read the local database like the others)

    // Stores the categories of one order category in one transaction; each keeps its position in
    // the given list, so they read back in the back end's order.
    static void saveCategories(const QList<model::CategoryModel>& categories,
                               const QString& orderCatType);
    // Stores the items under `catId` and `orderCatType` (whatever category the models carry), in
    // one transaction.
    static void saveItems(const QString& catId, const QList<model::ItemModel>& items,
                          const QString& orderCatType);
    // Stores an item's details; details without a merchant id are filed under the signed-in
    // merchant's id.
    static void saveItemDetails(const model::ItemDetailsModel& details,
                                const QString& orderCatType);
    // The signed-in merchant's id as details without their own are filed under, or why it could
    // not be read.
    struct MerchantIdRead {
        QString merchantId;
        QString error;
    };
    static MerchantIdRead readSignedInMerchantId();
    // One category's items and their details, made ready to be written exactly as saveItems and
    // saveItemDetails would write them: the same rows, only made away from the connection's
    // thread. A details record that cannot be stored carries the reason instead of a row.
    struct PreparedItems {
        struct Details {
            QString itemId;
            std::optional<db::PreparedRow> row;
            QString error;
        };
        std::vector<db::PreparedRow> itemRows;
        std::vector<Details> details;
    };
    // Touches no database, so it may run on a worker thread. Throws when an item row cannot be
    // stored (saveItems would refuse the whole list).
    static PreparedItems prepareItems(const QString& catId, const QList<model::ItemModel>& items,
                                      const QString& orderCatType,
                                      const MerchantIdRead& signedInMerchant);
    // Stores what prepareItems made on the database's background connection, in one transaction:
    // the items as saveItems would, then each details row as saveItemDetails would (one that
    // cannot be stored is logged and the next one tried). Ends on this thread once the rows are
    // committed and announced; throws when nothing was stored. `fetchedAt` is catalogueWipes()
    // when the rows were asked for: after a wipe of the catalogue since then (a sign-out, a menu
    // replaced) they belong to what was wiped and are not stored.
    // With CatalogueCopy::Staged, the rows go to the staged catalogue instead (below), where no
    // reader sees them and nothing is announced.
    enum class CatalogueCopy { Stored, Staged };
    static QCoro::Task<void>
    savePreparedItemsInBackground(PreparedItems prepared, quint64 fetchedAt,
                                  CatalogueCopy copy = CatalogueCopy::Stored);
    static quint64 catalogueWipes();
    // A new catalogue built beside the stored one, which stays whole and in use until the new one
    // is complete: begun with its categories (stored for every order category as saveCategories
    // stores them, anything staged before dropped), filled with each category's items
    // (savePreparedItemsInBackground with CatalogueCopy::Staged), then put in place of the stored
    // categories, items and item details in one transaction and announced, or dropped. All of it
    // runs on the database's background connection; a wipe since `fetchedAt` makes beginning or
    // replacing fail with db::BackgroundWriteDropped.
    static QCoro::Task<void> beginStagedCatalogue(const QList<model::CategoryModel>& categories,
                                                  quint64 fetchedAt);
    static QCoro::Task<void> replaceCatalogueWithStaged(quint64 fetchedAt);
    static QCoro::Task<void> discardStagedCatalogue();
    // Copies each count to the stored category with the same id, on the database's background
    // connection so that its commit never holds up the screen; ends on this thread once the counts
    // are committed and announced.
    static QCoro::Task<void>
    updateCategoriesItemCountInBackground(QList<model::CategoryWithItemCount> counts,
                                          QString orderCatType);
    static void deleteAllCategories();
    static void deleteItems();
    static void deleteAllItemDetails();

    static QList<model::CategoryModel> getCategoriesFromHive(const QString& orderCatType);
    static QList<model::ItemModel> getItemsFromHive(const QString& catId,
                                                    const QString& orderCatType);
    // The first stored item with that id, or ItemModel::empty()-like defaults (item id "").
    static model::ItemModel getSpecificItemsByIdFromHive(const QString& itemId,
                                                         const QString& orderCatType);
    // The stored details, or the empty details of that order category (item id "").
    static model::ItemDetailsModel getItemDetailsFromHive(const QString& itemId,
                                                          const QString& orderCatType);
    static int getAllItemsLengthForTypedCategoriesFromHive(const QString& orderCatType);
    // The ids of the categories that have items of the order category in the cache.
    static QSet<QString> getCachedCategoryIdsFromHive(const QString& orderCatType);
    // Barcode search: the barcode equals the query exactly. Text search: the query, case-folded,
    // is contained in the folded name, translated name, description, translated description or
    // barcode; every character, "%" and "_" included, matches only itself.
    static QList<model::ItemModel>
    getFilteredItemsFromHive(const QString& query, bool barcodeSearch, const QString& orderCatType);
    // The same items as getFilteredItemsFromHive (no barcode search), in the same order, found
    // off the UI thread and decoded only when asked for.
    static QCoro::Task<CachedItemHits> searchCachedItems(QString query, QString orderCatType);
    // The same search, one entry per item and price.
    static QList<model::ItemModel> getFilteredRetailItemsFromHive(const QString& query,
                                                                  bool barcodeSearch,
                                                                  const QString& orderCatType);

    // ---- Reference data, printers, refresh and sign-out

    // Stores the customers in chunks of 100, each chunk one transaction, keyed by client id.
    static void saveCustomersBatch(const QList<model::CustomerDetailsModel>& customers);
    static void saveCustomer(const model::CustomerDetailsModel& customer);
    static QList<model::CustomerDetailsModel> getAllCustomersFromLocalDB();
    static QList<model::CustomerDetailsModel> getAllCustomersWithFilter(const QString& query);
    static void deleteAllCustomers();

    static void saveAllActiveTables(const QList<model::TableDetailsModel>& tables);
    static void saveActiveTable(const model::TableDetailsModel& table);
    static void saveAllInactiveTables(const QList<model::TableDetailsModel>& tables);
    static void saveInactiveTable(const model::TableDetailsModel& table);
    static void deleteAllActiveTables();
    static void deleteAllInactiveTables();
    static void deleteAllTables();
    static void deleteSpecificInactiveTable(const QString& tableId);

    // Replaces the stored payment options with the back end's list, in one transaction, so a
    // method the merchant removed is no longer offered offline.
    static void savePaymentOptions(const QList<model::PaymentOptionModel>& options);
    static QList<model::PaymentOptionModel> getPaymentOptions();
    static void deletePaymentOptions();

    static void savePosSettings(const model::PosSettingsModel& settings);
    static std::optional<model::PosSettingsModel> getPosSettings();

    static QList<model::PrinterDataModel> getPrintersListForASpecificUser(const QString& posUserId);
    static void savePrinterForASpecificUser(const QString& posUserId,
                                            const model::PrinterDataModel& printer);
    // Whether the user saved this printer: the same device name; or, for an address that is not
    // empty, the same address and kind; or, for a USB printer, the same vendor and product ids.
    static bool checkIfADeviceIsSaved(const QString& posUserId,
                                      const model::PrinterDataModel& printer);
    static void updatePrinterDisplayName(const QString& posUserId, const QString& deviceName,
                                         const std::optional<QString>& displayName);
    static void deleteASpecificPrinterForASpecificUser(const QString& posUserId,
                                                       const QString& deviceName);

    // Empties the catalogue, tables, customers and payment options in one transaction.
    static void refreshLocalData();
    // The logout wipe, in one transaction: the device id, the user and the merchant id settings;
    // the catalogue, tables, customers and payment options; every order; the "active_cart" cart;
    // the reviews. Then the POS key leaves the credential store. Kept: every other setting (the
    // merchant key and base address among them), the POS settings, the saved printers and every
    // other cart.
    static QCoro::Task<void> signOut();
    static void deleteReviewList();

    // ---- Split-bill sessions

    static constexpr const char* kSplitSessionPrefix = "split-server:";

    // Split sessions not yet placed ("split_in_progress", "split_complete", or "pending": the
    // order recorded, its placement unanswered), newest first.
    static QList<model::CartHeaderSnapshot> getSplitInProgressCarts();
    static bool isSplitSessionLocalCartId(const QString& localCartId);
    static QString splitSessionIdForServerCart(const QString& serverCartId);
    // The back-end cart id of a split-session id, trimmed; none when there is none.
    static std::optional<QString> serverCartIdFromSplitSessionId(const QString& localCartId);
    // The session header of that back-end cart, created when missing.
    static model::CartHeaderSnapshot ensureSplitSessionHeader(const QString& serverCartId,
                                                              const QString& currencySign,
                                                              const QString& tableNumber,
                                                              double grandTotal);
    // Records one paid share; "split_complete" once the shares reach the grand total within
    // 0.01. Gives the stored header, or none when the cart has no header and none can be made.
    static std::optional<model::CartHeaderSnapshot>
    saveSplitPaymentToCart(const QString& localCartId, const model::Json& share,
                           const QString& currencySign, const QString& splitMode, int peopleCount,
                           const QString& tableNumber, double grandTotal);
    // A card charge about to start for one share ("split_pending_card" {"person_name", "amount"}):
    // a till that dies before the share is written still tells the next start about it. The
    // share's own write for that person clears it; clearSplitPendingCard (the charge not paid)
    // clears it too, and drops the session header when it was made for that charge alone.
    static void saveSplitPendingCard(const QString& localCartId, const QString& personName,
                                     double amount, const QString& currencySign,
                                     const QString& tableNumber, double grandTotal);
    static void clearSplitPendingCard(const QString& localCartId);
    // The card charges whose result no run of the till learned ("split_card_notes", each as
    // "split_pending_card" was): the note of a charge still pending when a split screen opens
    // is moved there, where it stays with its person, whoever pays next, until the cashier
    // settles it. A share written for that person settles it too.
    static void keepSplitPendingCardAsNote(const QString& localCartId);
    // "Not charged": the person's note goes; a header that was no split before any charge is
    // given back as an unpaid charge gives it back, once nothing else is noted or paid.
    static void dropSplitCardNote(const QString& localCartId, const QString& personName);
    // Marks a share written the moment its card page reached its paid address ("at_paid_address"):
    // the share written for the same person after it replaces it rather than adding to it.
    static constexpr const char* kAtPaidAddress = "at_paid_address";
    static void saveSplitItemAssignments(const QString& localCartId, const model::Json& assignments,
                                         const QString& fingerprint);
    static void updateSplitPeopleCount(const QString& localCartId, int peopleCount);
    static void updateSplitSessionGrandTotal(const QString& localCartId, double grandTotal);
    static bool hasActiveSplitSessionForServerCart(const QString& serverCartId);
    static void deleteSplitSession(const QString& localCartId);
    static void deleteSplitSessionForServerCart(const QString& serverCartId);

    // ---- Typed settings

    static QString getBaseUrl();
    static void saveBaseUrl(const QString& value);

    // The merchant key, from the credential store; "" when none is stored. Throws
    // platform::CredentialStoreError when the store cannot be reached.
    static QCoro::Task<QString> getMerchantKey();
    // Throws platform::CredentialStoreError when the store cannot keep it; nothing is written
    // anywhere else.
    static QCoro::Task<void> saveMerchantKey(QString value);

    static void saveDeviceId(const QString& value);
    static void deleteDeviceId();

    // The signed-in user; every text "" when none. The POS key comes from the credential store.
    static QCoro::Task<model::UserDetailsModel> getUserDetails();
    // Stores the POS key in the credential store first (a failure there throws and stores
    // nothing), then the rest of the record in the settings table.
    static QCoro::Task<void> saveUserDetails(model::UserDetailsModel user);
    static QCoro::Task<void> deleteUserDetails();

    static model::MerchantInfo getMerchantInfo();
    static void saveMerchantInfo(const model::MerchantInfo& info);

    static model::PaymentOptionModel getDefaultPaymentMethod();
    static void saveDefaultPaymentMethod(const model::PaymentOptionModel& option);

    static int getPaperSize();
    static void savePaperSize(int millimetres);

    static void deleteMerchantId();

    static bool getIsOfflineMode();
    static void saveIsOfflineMode(bool value);
    static bool getIsOnMaxHomePage();
    static void saveIsOnMaxHomePage(bool value);
    static bool getIsMaxHomeMode();
    static void saveIsMaxHomeMode(bool value);
    static bool getIsRetailMode();
    static void saveIsRetailMode(bool value);

#define POS_DECLARE_RECEIPT_SWITCH(Section, CashierSetter)                                         \
    static bool getIs##Section##ToBePrintedForCashier();                                           \
    static void saveIs##CashierSetter##ToBePrintedForCashier(bool value);                          \
    static bool getIs##Section##ToBePrintedForWaiter();                                            \
    static void saveIs##Section##ToBePrintedForWaiter(bool value);
    POS_RECEIPT_SECTIONS(POS_DECLARE_RECEIPT_SWITCH)
#undef POS_DECLARE_RECEIPT_SWITCH

    // The settings keys.
    static constexpr const char* kBaseUrl = "baseUrl";
    static constexpr const char* kMerchantKey = "merchantKey";
    static constexpr const char* kDeviceId = "deviceId";
    static constexpr const char* kUserDetails = "userDetails";
    static constexpr const char* kMerchantInfo = "merchantInfo";
    static constexpr const char* kDefaultPaymentOption = "defaultPaymentOption";
    static constexpr const char* kPaperSize = "paperSize";
    static constexpr const char* kMerchantId = "merchantId";
    static constexpr const char* kIsOfflineMode = "isOfflineMode";
    static constexpr const char* kIsOnMaxHomePage = "isOnMaxHomePage";
    static constexpr const char* kIsMaxHomeMode = "issMaxHomeMode";
    static constexpr const char* kIsRetailMode = "isRetailMode";
    // The credential-store key of the POS user's key.
    static constexpr const char* kPosKeyCredential = "pos_key";

private:
    static platform::CredentialStore& credentials();
    static bool readReceiptSwitch(const char* key);
};
