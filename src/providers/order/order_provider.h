#pragma once

#include "model/cart_item_model.h"
#include "model/item_model.h"
#include "model/load_cart_details_model.h"
#include "model/order_data_model.h"
#include "model/order_total_model.h"
#include "model/payment_option_model.h"
#include "model/pdf_models/printer_data_model.h"
#include "model/pending_cart/cart_header_snapshot.h"
#include "model/user_details_model.h"
#include "model/voucher/redeem_points_model.h"
#include "model/voucher/voucher_model.h"
#include "providers/order/local_cart_totals.h"
#include "providers/order/product_selection.h"
#include "providers/order/sale_identity.h"
#include "providers/order/split_launch_context.h"
#include "utils/enums.h"
#include "utils/user_feedback.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace api {
class ApiClient;
struct ApiResponse;
using Params = QList<std::pair<QString, QString>>;
} // namespace api
class CatItemProvider;
class ConnectivityProvider;
class CustomerInfoProvider;
class InventoryProvider;
class TableProvider;
namespace cart {
class AddCompleter;
}
namespace placement {
struct RecordSources;
}
namespace db {
struct Order;
}
namespace card {
struct CardPaymentScreens;
struct CardPayments;
struct PaymentLaunch;
struct SplitCardLaunch;
struct SplitCardAttempt;
enum class PaymentUrlKind;
} // namespace card
class QUrl;

// The cart and the order on screen. A cashier's cart lives in the local database as a saved
// cart (header and lines) mirrored here; a waiter's cart, an open table's cart and a server phone
// order live on the back end, of which this holds the copy last returned. Both are shown through
// the same four values: onlineCartItems, onlineCartDetails, onlineCartTotal and orderTotalModel.
class OrderProvider : public QObject {
    Q_OBJECT
public:
    static constexpr int kNoIndex = 999999;
    static constexpr int kNoDeletingIndex = 99999;

    static inline const QString kPhoneOnRefused = QStringLiteral(
        "You can't switch to phone order while you have items in the cart. Please clear the "
        "cart first.");
    static inline const QString kPhoneOffRefused = QStringLiteral(
        "You can't switch phone order off while you have items in the cart. Please clear the "
        "cart first.");
    static inline const QString kLoadFailed =
        QStringLiteral("Unable to load cart. Please try again.");
    static inline const QString kSaveFailed =
        QStringLiteral("The cart could not be saved on this device. Please try again.");
    static inline const QString kLocalClearFailed =
        QStringLiteral("The cart could not be cleared on this device.");
    static inline const QString kClearFailed = QStringLiteral(
        "Something went wrong while clearing the cart. Please check internet connectivity & try "
        "again");
    static inline const QString kClearFailedWithStop = kClearFailed + QLatin1Char('.');

    // isOfflineMode: the stored offline-mode switch, read at each use without subscribing.
    OrderProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                  ConnectivityProvider& connectivity, std::function<bool()> isOfflineMode,
                  QObject* parent = nullptr);
    ~OrderProvider() override;

    // The state objects built after this one; either may stay unset (tests, start-up).
    void setTableProvider(TableProvider* tables);
    void setCatItemProvider(CatItemProvider* catalogue);
    void setInventoryProvider(InventoryProvider* inventory);
    // A phone customer registered for the local cart brings its delivery fee into the totals
    // at once: the screen, the ticket and the order sent all carry it.
    void followPhoneCustomer(CustomerInfoProvider* customers);
    // What the screens do for the cart engine: close the top page or dialog (the product
    // details), open the table chooser after the frame, stop the retail search, open the product
    // details of the item just selected. Unset hooks do nothing.
    using UiAction = std::function<void()>;
    void setCloseTopPageHandler(UiAction action) { m_closeTopPage = std::move(action); }
    void setSelectTablePopupHandler(UiAction action) { m_selectTablePopup = std::move(action); }
    void setRetailSearchStopper(UiAction action) { m_stopRetailSearch = std::move(action); }
    void setProductDetailsOpener(UiAction action) { m_openProductDetails = std::move(action); }

    // ---- Fields

    const QString& selectedItemDeal() const { return m_selectedItemDeal; }
    const QString& selectedItemDealItemId() const { return m_selection.itemId(); }
    const QString& selectedItemDealSize() const { return m_selectedItemDealSize; }
    const QString& selectedItemDealPrice() const { return m_selection.unitPriceText(); }
    const QString& selectedItemCookingRef() const { return m_selection.cookingRef(); }
    const QString& orderNumber() const { return m_orderNumber; }
    const QString& orderId() const { return m_orderId; }
    double cartItemPrice() const { return m_cartItemPrice; }
    double variablePriceItemTotal() const { return m_variablePriceItemTotal; }
    double changeAmount() const { return m_changeAmount; }
    double amountDue() const { return m_amountDue; }
    // "Pay Now" and the retail "Proceed" start the checkout with the whole total due.
    void setAmountDue(double amount) { m_amountDue = amount; }
    const model::OrderTotalModel& orderTotalModel() const { return m_orderTotalModel; }
    const model::OrderTotalModel& activeTableOrderTotalModel() const {
        return m_activeTableOrderTotalModel;
    }
    bool isActiveCartLoading() const { return m_isActiveCartLoading; }
    bool isCartUpdateCountLoading() const { return m_isCartUpdateCountLoading; }
    bool isActiveCartUpdateCountLoading() const { return m_isActiveCartUpdateCountLoading; }
    int updatingCartItemIndex() const { return m_updatingCartItemIndex; }
    int updatingActiveCartItemIndex() const { return m_updatingActiveCartItemIndex; }
    bool isActiveTableCartMode() const { return m_isActiveTableCartMode; }
    bool isDeletionLoading() const { return m_isDeletionLoading; }
    int deletingCartItemIndex() const { return m_deletingCartItemIndex; }
    bool isAdditionLoading() const { return m_isAdditionLoading; }
    bool isActiveCartDeletionLoading() const { return m_isActiveCartDeletionLoading; }
    int deletingActiveCartItemIndex() const { return m_deletingActiveCartItemIndex; }
    using AddonOptions = cart::AddonOptions;
    using AddonSelection = cart::AddonSelection;
    const AddonSelection& selectedAddonItemsIndexes() const { return m_selection.addons(); }
    const QMap<QString, int>& orderCartItemCount() const { return m_orderCartItemCount; }
    int itemDetailsQuantity() const { return m_selection.quantity(); }
    // The product details' choices; cartItemPrice is its running price after every change.
    const cart::ProductSelection& productSelection() const { return m_selection; }
    const QString& currencySymbol() const { return m_currencySymbol; }
    const QString& voucherController() const { return m_voucherController; }
    void setVoucherController(const QString& text) { m_voucherController = text; }
    const QString& pointsController() const { return m_pointsController; }
    void setPointsController(const QString& text) { m_pointsController = text; }
    const QList<model::CartItem>& cartItemList() const { return m_cartItemList; }
    const QList<model::PaymentOptionModel>& paymentOptionsList() const {
        return m_paymentOptionsList;
    }
    bool isPaymentOptionsLoading() const { return m_isPaymentOptionsLoading; }
    const model::PaymentOptionModel& selectedPaymentOption() const {
        return m_selectedPaymentOption;
    }
    const QString& selectedPaymentOptionCode() const { return m_selectedPaymentOptionCode; }
    // The code the next order is placed with, chosen by the kiosk's staff; not announced.
    void setSelectedPaymentOptionCode(const QString& code) { m_selectedPaymentOptionCode = code; }
    const QString& defaultSelectedPaymentOptionCode() const {
        return m_defaultSelectedPaymentOptionCode;
    }
    int defaultSelectedPaymentOptionIndex() const { return m_defaultSelectedPaymentOptionIndex; }
    // The payment methods offered at checkout, as the checkout's load found them; announced.
    void setPaymentOptionsList(QList<model::PaymentOptionModel> options);
    // The default becomes the entry at index: its code ("" when it has none) and index are set
    // and announced, then the entry is stored as the default ("defaultPaymentOption") so that the
    // payment dialogs preselect it after a restart. A failed store throws (after the
    // announcement).
    void selectDefaultPaymentOption(int index, const model::PaymentOptionModel& option);
    int selectedPaymentOptionIndex() const { return m_selectedPaymentOptionIndex; }
    // No method chosen any more (code "", position none); announced only when one was chosen.
    void dropPaymentChoice();
    const QList<model::OnlineCartItem>& onlineCartItems() const { return m_onlineCartItems; }
    const QList<model::OnlineCartItem>& activeTableCartItems() const {
        return m_activeTableCartItems;
    }
    const QList<model::OnlineCartItem>& onlineCartItemsLocalVar() const {
        return m_onlineCartItemsLocalVar;
    }
    const model::OnlineCartDetails& onlineCartDetails() const { return m_onlineCartDetails; }
    const model::OnlineCartDetails& onlineCartDetailsLocalVar() const {
        return m_onlineCartDetailsLocalVar;
    }
    const model::OnlineCartDetails& activeTableCartDetails() const {
        return m_activeTableCartDetails;
    }
    const model::OnlineCartTotal& onlineCartTotal() const { return m_onlineCartTotal; }
    const model::OnlineCartTotal& onlineCartTotalLocalVar() const {
        return m_onlineCartTotalLocalVar;
    }
    const model::OrderDataModel& placedOrderData() const { return m_placedOrderData; }
    const std::optional<QString>& kioskPaymentError() const { return m_kioskPaymentError; }
    bool isKioskPaymentWindowOpen() const { return m_isKioskPaymentWindowOpen; }
    // A kiosk payment begins with no placed order and no card window, so that an earlier
    // customer's paid order can never count as this one's; not announced.
    void startKioskPayment();
    // The kiosk's card failure, handed over once: the field is left empty; not announced.
    std::optional<QString> takeKioskPaymentError();
    const model::RedeemPointsModel& redeemPointsData() const { return m_redeemPointsData; }
    const model::RedeemPointsModelOfflineCashierOnly& redeemPointsOfflineData() const {
        return m_redeemPointsOfflineData;
    }
    const std::optional<model::VoucherModel>& appliedVoucher() const { return m_appliedVoucher; }
    const model::LoadCartDetailsModel& loadCartDetailsModel() const {
        return m_loadCartDetailsModel;
    }
    const std::optional<QString>& currentCartId() const { return m_currentCartId; }
    // The back end's id of the table bill shown on the table orders page.
    const std::optional<QString>& activeTableCartId() const { return m_activeTableCartId; }
    // The table bill shown on the table orders page becomes the main cart's server cart.
    void adoptActiveTableCart();
    const std::optional<QString>& currentLocalCartId() const { return m_sale.id(); }
    const QMap<QString, bool>& inventoryCheckNeeded() const { return m_inventoryCheckNeeded; }
    bool isProcessingAddToCartQueue() const { return m_isProcessingAddToCartQueue; }
    bool isBlockingAddLoaderShown() const { return m_isBlockingAddLoaderShown; }
    bool isPhoneOrder() const { return m_isPhoneOrder; }
    bool editPhoneOrderSwitch() const { return m_editPhoneOrderSwitch; }
    bool isSplitInProgress() const { return m_isSplitInProgress; }
    bool readyToPay() const { return m_readyToPay; }
    bool showReadyToPaySwitch() const { return m_showReadyToPaySwitch; }
    OrderType orderType() const { return m_orderType; }
    OrderCategory orderCategory() const { return m_orderCategory; }
    const QString& lastPhoneOrderLocalCartId() const { return m_lastPhoneOrderLocalCartId; }

    // ---- Mode rules and ids

    // Whether the cart lives in the local database: a cashier's cart, unless it is a table's
    // cart or a phone order kept on the back end.
    bool shouldHandleCartLocally(const model::UserDetailsModel& user) const;
    // Orders queue locally while offline mode is on or the device has no connection.
    bool shouldQueueOrders() const;
    // Why orders queue: "offline_mode", "unknown" (connected) or "connectivity_lost".
    QString queueReason() const;
    void enableActiveTableCartMode(bool enabled);
    // The sale's local cart id: made once, kept while the cart holds lines (sale_identity.h).
    QString ensureLocalCartId();
    // The screen lets go of the sale for the reason given; its inventory-check entry goes too.
    void releaseLocalCartId(cart::SaleIdentity::Release why);

    // ---- Setters (each announces)

    void changeAdditionLoadingStatus(bool loading);
    void changeCartLoadingStatus(bool loading);
    void changeCartUpdateCountLoadingStatus(int index, bool loading);
    void changeDeletionLoadingStatus(int index, bool loading);
    void changeActiveCartLoadingStatus(bool loading);
    void changeActiveCartUpdateCountLoadingStatus(int index, bool loading);
    void changeActiveCartDeletionLoadingStatus(int index, bool loading);
    void changePaymentOptionsLoadingStatus(bool loading);
    void setShowReadyToPaySwitch(bool show);
    void toggleReadyToPay(bool ready);
    void toggleEditPhoneOrderSwitch(bool enabled);
    void changeOrderType(OrderType type);
    void changeOrderCategory(OrderCategory category);

    // ---- Category, phone flag and currency

    // Refused, with a message, while lines are shown, unless forced.
    void togglePhoneOrder(bool on, bool force = false);
    // The order category selector's change: the category, the phone flag, the customer, the
    // table choice and the catalogue of the new category.
    QCoro::Task<void> handleOnCategoryChange(OrderCategory category, bool force = false);
    // The catalogue's categories and items of that order category, with its prices.
    QCoro::Task<void> showCatalogueOfCategory(OrderCategory category);
    void updateCurrencyFromSettings();
    // The POS settings' currency, else the cart's, else the last one used, else "$"; stored in
    // currencySymbol without announcing.
    QString resolveCurrency();
    QString resolveCurrencyForLocalCart() { return resolveCurrency(); }
    // The cart header's currency: the totals' "curr" as it stands, not decoded.
    QString resolveCurrencySymbol() const;

    // ---- Customer fields

    static bool isNotEmpty(const std::optional<QString>& text);
    static QString firstNonEmpty(const std::optional<QString>& a,
                                 const std::optional<QString>& b = std::nullopt,
                                 const std::optional<QString>& c = std::nullopt);
    std::optional<QString> resolveCustomerName() const;
    std::optional<QString> resolveCustomerPhone() const;
    std::optional<QString> resolveCustomerEmail() const;
    std::optional<QString> resolveCustomerAddress() const;

    int retailItemsCount() const;

    // ---- Totals of the local cart

    // Recomputes the shown totals, lines and details of the local cart; announces nothing.
    void refreshLocalCartSummaries();
    // Runs the totals again for the phone customer now chosen, when a local cart shows lines.
    void refreshForPhoneCustomer();
    // What the totals function is given for the cart as it stands.
    cart::LocalCartTotalsInput localCartTotalsInput() const;
    // The phone customer's fee, else the fee of the restored cart.
    std::optional<double> resolvedDeliveryCharge() const;
    bool hasResolvedDeliveryCharge() const { return resolvedDeliveryCharge().has_value(); }
    QString deliveryChargeLabel() const;
    QString merchantDiscountLabel() const;
    double foodTotal() const;
    void updatePaidAndChange(const QString& received);

    // ---- Saved carts

    // The header of the cart as it stands, with totals from the same function as the screen.
    model::CartHeaderSnapshot buildCartHeaderSnapshot(std::optional<QString> status = {});
    // Saves the cart (or deletes its stored copy when it has no lines or is a table's cart).
    // Throws when the database refuses; callers that wait report it themselves.
    void persistCartSnapshot();
    // The same for callers that go on without waiting: a failure is reported here.
    void scheduleCartPersistence();
    // Loads a saved cart; false (reported) when it could not be read.
    bool loadCartLocally(const QString& localCartId);
    // Restores a saved cart into this object.
    void loadCartFromSnapshot(const model::CartSnapshotBundle& bundle);
    model::OnlineCartItem mapCartItemToOnlineItem(const model::CartItem& line) const;
    static QList<model::OnlineCartSubItem> mapCartSubItems(const model::CartItem& line);
    static model::OrderTotalModel
    restoreOrderTotalsFromSnapshot(const model::CartHeaderSnapshot& header);
    // The order category a stored cart names; none when it names none the till knows.
    static std::optional<OrderCategory> parseOrderCategory(const QString& text);

    // ---- Product choice

    void clearVariablesForNewItem();

    // ---- Choosing an item

    // entryIndex: the chosen entry's position in the item's price list, so that two entries of
    // one size stay apart; -1 when only the size is known (the first entry of that size is sent).
    void selectItemDeal(const QString& label, const QString& size, const QString& unitPriceText,
                        const QString& itemId, int entryIndex = -1);
    void adjustItemDetailsQuantity(bool increment);
    // Quantity back to 1 without announcing.
    void resetItemDetailsQuantity() {
        m_selection.resetQuantity();
        m_cartItemPrice = m_selection.runningPrice();
    }
    void selectItemCookingRef(const QString& cookingRef);
    // The amount of a variable-priced item changed; the first price of `item` (of
    // `itemModelItem` when no details are given) prices it.
    void updateVariablePriceItemQuantity(double amount, const model::ItemDetailsModel* item,
                                         const model::ItemModel* itemModelItem = nullptr);
    static inline const QString kAddonLimitReached =
        QStringLiteral("You cannot add more sub-items from this addon.");
    void selectAddonItemIndexSaving(int index, int checkboxGridIndex, int addonSubItemQty,
                                    const QString& price, bool isOnlyOneSelectable = false,
                                    bool shouldBeRemoved = false, bool shouldUpdateQty = false,
                                    int subItemMaxAllowed = 99999);

    // The quantity field of a variable-priced item changed: the typed part of the running price
    // follows it, and a text that is not a quantity above 0 counts as 0 and says why.
    void applyTypedQuantity(const QString& text, const model::ItemDetailsModel& item);
    // Why "Add to order" may not go on now, if it may not.
    std::optional<cart::AddRefusal> validateAdd(const model::ItemDetailsModel& details,
                                                const QString& typedText) const {
        return cart::validateAdd(details, m_selection, typedText);
    }
    // "Add to order" of the product details: ignored while an add runs or waits; otherwise the
    // checks, then the sized or variable-priced add behind the blocking loader.
    QCoro::Task<void> addFromProductDetails(model::ItemDetailsModel details, QString typedText,
                                            QString notes);
    // The price entry an add of `size` sends: the chosen entry when it is of this item and of
    // that size, else the first entry of that size.
    std::optional<model::Price> chosenPriceEntry(const QList<model::Price>& prices,
                                                 const QString& itemId, const QString& size) const;

    // ---- The add queue: one add at a time behind the blocking overlay

    using AddOperation = std::function<QCoro::Task<void>()>;
    // Runs the add behind the overlay, or drops it (completing at once) while another add runs
    // or waits. Completes when the add ends, or earlier when the overlay is dismissed by force.
    QCoro::Task<void> addToCartWithBlockingLoader(AddOperation operation);
    bool isAddToCartBlocked() const {
        return m_isBlockingAddLoaderShown || !m_addToCartQueue.empty();
    }
    int addToCartQueueLength() const { return static_cast<int>(m_addToCartQueue.size()); }

    // ---- Adding items

    static inline const QString kSelectTableFirst =
        QStringLiteral("You need to select a table no.");
    static inline const QString kInventoryRefused =
        QStringLiteral("This item is currently unavailable due to inventory limits.");
    static inline const QString kAddFailed =
        QStringLiteral("Something went wrong while adding item to cart. Please check internet "
                       "connectivity & try again.");
    static inline const QString kAddException =
        QStringLiteral("Something went wrong. Please check internet connectivity & try again.");
    static inline const QString kVariableAddException = QStringLiteral(
        "Something went wrong wile adding variable priced item to cart. Please check internet "
        "connectivity & try again.");
    static inline const QString kLocalAddFailed =
        QStringLiteral("Unable to add this item while offline. Please try again.");
    // %1: the cart's order category, as the selector names it.
    static inline const QString kNotSoldInCartCategory =
        QStringLiteral("This item is not sold in this size in the cart's order category (%1). "
                       "The cart stays as it was.");
    static inline const QString kTableAlreadyActive =
        QStringLiteral("This Table is already active. You cannot add items");
    static inline const QString kNoPriceForRetail = cart::kNoPrice;

    // The sized add of the product details. One of selectedItem and itemModelSelectedItem is
    // given. Reports every failure itself.
    QCoro::Task<void> addToCart(QString catId, QString cookingRef, QString itemId, QString notes,
                                QString quantity, QString size, QString tableNo,
                                std::optional<model::ItemDetailsModel> selectedItem,
                                std::optional<model::ItemModel> itemModelSelectedItem,
                                bool shouldGoBackTwice = true);
    QCoro::Task<void> addToCartVariablePriceItem(
        QString catId, QString cookingRef, QString itemId, double lineTotal, QString notes,
        QString amount, QString tableNo, std::optional<model::ItemDetailsModel> selectedItem,
        std::optional<model::ItemModel> itemModelSelectedItem, bool shouldGoBackTwice = true);
    // The retail home's adds of a scanned or searched item with its first price. Two scans in a
    // row both land, one after the other.
    QCoro::Task<void> retailAddToCart(QString catId, model::ItemModel item, QString itemId);
    QCoro::Task<void> retailAddToCartVariablePriceItem(QString catId, model::ItemModel item,
                                                       QString itemId);
    // The compact home's one-tap add, through the add queue. searchCategoryId: the category of
    // the search result tapped, when the tile came from a search.
    QCoro::Task<void> maxHomeModeCombinedAddToCart(model::ItemModel item,
                                                   std::optional<QString> searchCategoryId = {},
                                                   bool isMobile = false);

    // True lets the add or change go on; a refusal has been reported.
    QCoro::Task<bool> guardInventoryForBody(QList<std::pair<QString, QString>> body,
                                            QString localCartId);
    bool inventoryChecksAllowed() const;
    bool shouldCallInventoryForCart(const QString& localCartId) const;
    QString resolveTransactionType() const;

    // ---- The local line

    struct AddonSerializationResult {
        model::Json subItemMap = model::Json::object();
        model::Json addonQtyMap = model::Json::object();
        double addonTotal = 0;
    };
    AddonSerializationResult serializeSelectedAddons(const model::ItemDetailsModel& details) const;
    static double resolvePerUnitDiscount(const model::ItemDetailsModel* details,
                                         const model::ItemModel* item);
    static qint64 parseQuantity(const model::Json& value);
    // Builds, stores and reloads one local line; false after a reported failure.
    bool addToCartLocally(const QString& catId, const QString& cookingRef, const QString& itemId,
                          const model::ItemModel* item, const QString& localCartId,
                          const QString& notes, const model::Price& price,
                          const QString& quantityText, const model::ItemDetailsModel* details,
                          const QString& tableNo);

    // ---- Server cart

    static inline const QString kLoadNeedsTable =
        QStringLiteral("Could not load the cart. Please select a table no.");
    static inline const QString kLoadCartFailed = QStringLiteral(
        "Something went wrong while loading the cart. Please check internet connectivity & try "
        "again.");
    static inline const QString kLoadActiveCartFailed =
        QStringLiteral("Something went wrong while loading active table's cart. Please check "
                       "internet connectivity & try again.");
    static inline const QString kOtherUsersCart = QStringLiteral(
        "It seems like this cart was created by different user or from a different device.");

    // Every member has its own initialiser, so that callers name only what they change.
    struct LoadCartOptions {
        QString cartId{};
        bool giveSucessSound = false;
        int index = 99999;
        std::optional<bool> isPhoneOrderLocal{};
        bool overrideTableNo = false;
        bool removedItem = false;
        QString rowId = QStringLiteral("99999");
        bool shouldShowLoading = true;
        QString tableNo{};
        bool updatedCount = false;
    };
    QCoro::Task<void> loadCart(LoadCartOptions options);
    QCoro::Task<void> loadCart() { return loadCart(LoadCartOptions{}); }
    QCoro::Task<void> loadActiveTableCart(LoadCartOptions options);

    // ---- Line edits and removal

    static inline const QString kItemNotFound = QStringLiteral("Item not found in cart.");
    static inline const QString kCartUpdated = QStringLiteral("Successfully updated the cart.");
    static inline const QString kCannotDecrease =
        QStringLiteral("Cannot decrease the quantity as it is already 1. you may delete the item "
                       "if you want.");
    static inline const QString kCannotMakeZero =
        QStringLiteral("Cannot make the quantity 0. you may delete the item if you want.");
    static inline const QString kUpdateCountFailed =
        QStringLiteral("Something went wrong while updating cart item count. Please check "
                       "internet connectivity & try again.");
    static inline const QString kUpdateActiveCountFailed =
        QStringLiteral("Something went wrong while updating active cart item count. Please "
                       "check internet connectivity & try again.");
    static inline const QString kInvalidQuantity =
        QStringLiteral("Please enter a valid number to update quantity.");
    static inline const QString kLineHoldsNoAmount =
        QStringLiteral("This line holds no amount, so a new quantity cannot be priced. Remove it "
                       "and add the item again.");
    static inline const QString kPriceNotFound = QStringLiteral("Price information not found.");
    static inline const QString kQuantityUpdateFailed =
        QStringLiteral("Unable to update item quantity. Please try again.");
    static inline const QString kPriceUpdateFailed =
        QStringLiteral("Unable to update item price. Please try again.");
    static inline const QString kItemDeleted = QStringLiteral("Successfully deleted item.");
    static inline const QString kRemoveFailed =
        QStringLiteral("Something went wrong while removing item from cart. Please check "
                       "internet connectivity & try again.");
    static inline const QString kRemoveLocalFailed =
        QStringLiteral("Unable to remove item from cart. Please try again.");

    // Plus and minus of a line. Completes before a server update ends. A tap on a line whose
    // plus or minus still runs is dropped.
    QCoro::Task<void> updatingOrderCartItemCount(QString catId, int index, bool isIncremented,
                                                 QString itemId, model::OnlineCartItem previousItem,
                                                 QString rowId, QString tableNo);
    // A typed quantity of a variable-priced line; the work goes on after this returns.
    void updatingOrderCartQuantityForVariablePriceItem(QString catId, int index, QString itemId,
                                                       model::OnlineCartItem previousItem,
                                                       double quantity, QString rowId,
                                                       QString tableNo,
                                                       bool isFromActiveOrdersPage = false);
    QCoro::Task<void> updateCartItemCountOnline(QString catId, int index, bool isIncremented,
                                                bool phoneOrder, QString itemId,
                                                model::OnlineCartItem previousItem, QString rowId,
                                                QString tableNo);
    QCoro::Task<void> updateCartItemQuantityOnlineForAVariablePrice(
        QString catId, int index, bool phoneOrder, QString itemId, double quantity,
        model::OnlineCartItem previousItem, QString rowId, QString tableNo);
    QCoro::Task<void> updateActiveCartItemQuantityOnlineForAVariablePrice(
        QString catId, int index, bool phoneOrder, QString itemId, double quantity,
        model::OnlineCartItem previousItem, QString rowId);
    bool updateCartItemQuantityLocally(const QString& rowId, double quantity);
    // The price override of a local line: T is the new line total.
    bool updateCartItemPriceLocally(bool isVariable, const QString& quantityText,
                                    const QString& rowId, double newTotal);
    // The line's add-on amount: each option's price times its quantity.
    static double lineAddonAmount(const model::CartItem& line);

    QCoro::Task<void> removeCartItemOnline(int index, QString rowId, QString tableNo,
                                           bool isFromActiveOrdersPage = false);
    bool removeCartItemLocally(const QString& rowId);
    // Whether a plus or minus of the line with this row id still runs.
    bool isRowCountUpdating(const QString& rowId) const {
        return m_rowsCountUpdating.contains(rowId);
    }

    // ---- Clearing, resetting and logout

    void clearCartLocally();
    // Why the sale on screen may not change now (its card page open, its attempt in doubt or
    // placed and not finished), or nothing. Edits refused by the engine show this text.
    std::optional<QString> saleHeldText();
    // Takes a sale in doubt off the screen, kept: listed under Offline Orders until answered.
    void putAwaySaleInDoubt();
    // A split's order that an upload (or an earlier answer) settled finishes its split: the
    // stored split goes, and so does the sale from the screen when it is that split. True when
    // the sale on screen was one of them.
    bool finishSettledSplits();
    // What the sale on screen allows as the cart is to leave the screen: free to go (the caller
    // then asks its own question), refused (the text names the step that finishes the sale), or
    // allowed once the cashier agrees to the question in `text`.
    struct SaleLeave {
        enum class Kind {
            Free,
            Refused,
            // In doubt: put away, kept and listed awaiting an answer.
            TakeOff,
            // A card order the back end made and nobody paid: the sale is dropped here.
            LetUnpaidGo,
        };
        Kind kind = Kind::Free;
        QString text;
        // The question's title and its button that goes on.
        QString title;
        QString yes;
    };
    SaleLeave saleLeaving(cart::SaleIdentity::Leave why);
    // Carries out a question's answer that went on; false when the sale no longer stands so (its
    // state changed under the question) or its stored copy could not be let go.
    bool saleLeft(SaleLeave::Kind agreed, cart::SaleIdentity::Leave why);
    // The gate as one step: refuses or asks as saleLeaving says; true when the cart may go (the
    // caller's own question comes after, on what is still on screen).
    QCoro::Task<bool> letSaleLeave(cart::SaleIdentity::Leave why);
    cart::SaleIdentity::Payment salePayment();
    void clearCartLocallyForWaiter();
    void clearVariablesAfterOrderPlacement();
    void clearActiveCartLocally();
    void handleOfflineModeActivated();
    // Deletes the cart here, on the back end and its split-bill copy. Stops, leaving everything
    // in place, when the back end could not clear a server cart; true when the cart was reset.
    QCoro::Task<bool> resetCart(QString tableNo);
    // "/clearCart"; true when the back end cleared the cart.
    QCoro::Task<bool> clearOnlineCart(bool phoneOrderFlag, QString tableNo);
    void logout();

    // ---- Order placement and payment methods

    static inline const QString kAddItemsBeforePlacing =
        QStringLiteral("Please add items to the cart before placing the order.");
    static inline const QString kPlaceOrderFailed =
        QStringLiteral("Something went wrong while placing the order. Please check internet "
                       "connectivity & try again.");
    static inline const QString kOrderSavedLocally =
        QStringLiteral("Order saved locally. You can sync it from Offline Orders page.");
    static inline const QString kLocalSaveFailed =
        QStringLiteral("Failed to save order locally. Please try again.");
    static inline const QString kPhoneOrderSaved = QStringLiteral(
        "Phone order saved. It will appear in Phone Orders page until payment is processed.");
    static inline const QString kSelectPaymentMethod =
        QStringLiteral("Please select a payment method");
    static inline const QString kCashOnlyOffline =
        QStringLiteral("Offline mode supports cash payments only. Please choose a cash option or "
                       "switch back online.");
    static inline const QString kFastOrderSavedLocally =
        QStringLiteral("Fast order saved locally. You can sync it from Offline Orders page.");
    static inline const QString kFastOrderSaveFailed =
        QStringLiteral("Failed to save fast order locally. Please try again.");
    static inline const QString kOrderPlaced = QStringLiteral("Order placed successfully!");
    // The sale may not change while the back end may hold its attempt as it went out (%1: the
    // attempt's amount), nor while its card page is open.
    static inline const QString kHeldInDoubt = QStringLiteral(
        "No answer yet for the payment of %1. The sale cannot change until the back end answers: "
        "press Pay Now to send it again as it was.");
    static inline const QString kHeldInDoubtOffline = QStringLiteral(
        "No answer yet for the payment of %1. The sale cannot change until the back end answers: "
        "press Pay Now to keep it as it was, and it is sent again once online.");
    static inline const QString kHeldBeingPaid =
        QStringLiteral("The card payment of %1 is open in its window. Finish or close it there "
                       "before changing the sale.");
    // A split's own order in doubt is sent again from the split screen, not with Pay Now.
    static inline const QString kHeldSplitInDoubt = QStringLiteral(
        "No answer yet for the split order of %1. The sale cannot change until the back end "
        "answers: press Open, then Place order, to send it again as it was.");
    static inline const QString kHeldSplitInDoubtOffline = QStringLiteral(
        "No answer yet for the split order of %1. The sale cannot change until the back end "
        "answers: press Open, then Place order, to keep it as it was, and it is sent again once "
        "online.");
    // The split's order reached the back end through an upload: the sale is finished.
    static inline const QString kSplitSettledByUpload =
        QStringLiteral("The split order of %1 is placed. The sale is finished.");
    // The back end answered the attempt with its order; Pay Now finishes the sale as that order.
    static inline const QString kHeldPlaced =
        QStringLiteral("The back end holds the order for the payment of %1. The sale cannot "
                       "change: press Pay Now to finish it.");
    // The card order the back end holds, paid with no connection: its page needs one.
    static inline const QString kHeldCardNeedsConnection =
        QStringLiteral("The back end holds the card order for the payment of %1. Its card page "
                       "needs a connection: press Pay Now once online.");
    // A card attempt in doubt, paid with no connection.
    static inline const QString kKeepForLaterTitle = QStringLiteral("Keep for later");
    static inline const QString kKeepForLater = QStringLiteral(
        "No answer yet for the payment of %1. There is no connection to ask the back end. Keep it "
        "for later: it stays under Offline Orders, awaiting an answer, and is sent again as it was "
        "once online.");
    // A card order the back end made whose sale is kept here unpaid (%1: the amount).
    static inline const QString kHeldUnpaidCard = QStringLiteral(
        "The back end holds the card order for the payment of %1, not paid yet. The sale cannot "
        "change: press Pay Now to pay it by card, or Clear to let the order go unpaid.");
    // Clear (or any way off the screen) over such an order (%1: "order 1777 " or "the order ",
    // %2: the amount).
    static inline const QString kLetUnpaidGoTitle = QStringLiteral("Let the unpaid order go?");
    static inline const QString kLetUnpaidGo = QStringLiteral(
        "The back end keeps %1for the payment of %2 unpaid. The sale is dropped on this till: it "
        "leaves the screen and Offline Orders, and no card is charged.");
    static inline const QString kLetUnpaidGoYes = QStringLiteral("Let it go");
    static inline const QString kTakeOffTitle = QStringLiteral("Take the sale off the screen?");
    static inline const QString kTakeOffYes = QStringLiteral("Take it off");
    // Clear or Reset over a sale in doubt.
    static inline const QString kTakeOffInDoubt = QStringLiteral(
        "No answer yet for the payment of %1. It is taken off the screen and stays under Offline "
        "Orders, awaiting an answer; it will be sent again as it was.");
    // The card page of an order whose id the back end has not given.
    static inline const QString kNoBackEndOrderId = QStringLiteral(
        "The back end has not given this order's id yet, so the card payment cannot start. "
        "Press Pay Now to ask the back end for it again.");
    // A table's bill whose "/payNow" answer was lost (%1: its amount): kept as it went out until
    // the back end says whether it made the order from that cart.
    static inline const QString kHeldTableBillOffline = QStringLiteral(
        "No answer yet for the payment of %1. The bill cannot change until the back end answers: "
        "press Pay Now once online to send it again as it was.");
    // The back end made the table's card order and its page is not paid (%1: "card order 2777 "
    // or "the card order ", %2: the amount).
    static inline const QString kHeldTableCardUnpaid = QStringLiteral(
        "The back end holds %1for the payment of %2, not paid yet. The bill cannot change: press "
        "Pay Now to pay it by card.");
    // The back end still holds the table's cart as it was: no order was made from it.
    static inline const QString kTableBillNotPlaced = QStringLiteral(
        "The payment of %1 did not go through and the bill is unchanged. Press Pay Now to pay it.");
    // After a restart, the table's bill whose payment is in doubt is on screen again, as it went
    // out.
    void bringBackHeldTableBill();
    // What a card payment window is opened with.
    struct CardPaymentLaunch {
        QString amount;
        model::OrderDataModel order;
        QString orderId;
        QString tableNo;
        // The sale the order was placed for (its cart's local id, or the server cart's id), as
        // it was when the order was placed.
        QString saleLocalCartId;
        QString saleServerCartId;
    };
    // The screens' side of a sale. Unset members do nothing; an unset hasNavigator counts as a
    // window being there.
    struct PlacementHooks {
        std::function<bool()> hasNavigator;
        // The order success dialog (phone-sized or desktop as the window is); "" is its default
        // text.
        std::function<void(const QString& text, bool isLocalOrder)> showOrderSuccess;
        // A dialog with a green check, the text and one "Close" button.
        std::function<void(const QString& text)> showSuccessText;
        // Opens the card payment window; completes once it is open.
        std::function<QCoro::Task<void>(CardPaymentLaunch)> launchPaymentWebView;
        // Called at named points of a placement ("recorded", "answered", "synced"); tests stop a
        // process there.
        std::function<void(const char* point)> checkpoint;
        // Asks whether a card attempt in doubt, paid with no connection, is kept for later (the
        // text names the amount); true when the cashier keeps it.
        std::function<QCoro::Task<bool>(QString text)> askKeepForLater;
    };
    void setPlacementHooks(PlacementHooks hooks) { m_placementHooks = std::move(hooks); }
    // How long a placement waits for the back end (30 s unless set).
    void setPlacementTimeout(std::chrono::milliseconds timeout) { m_placementTimeout = timeout; }
    // The clock that dates order records built on this device.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    struct PlaceOrderOptions {
        QString cartId{};
        bool isFromRetailHome = false;
        std::optional<bool> isPhoneOrderLocal{};
        std::optional<model::Json> paymentDetail{}; // shares {"amount", "payment_type"}
        bool skipWindcaveLaunch = false;
        QString tableNo{};
        // Closes the payment dialog the sale came through, by its own handle.
        std::function<void()> closePaymentDialog{};
    };
    // Each placement completes with true when the sale ended with the order placed or recorded
    // (the card window then takes over on the card path), false when it was refused or failed.
    QCoro::Task<bool> placeOrderOfflineCashierOnly(PlaceOrderOptions options);
    struct LocalCompletionOptions {
        std::optional<model::Json> paymentDetail{};
        std::optional<QString> paymentProviderCode{};
        QString tableNo{};
        std::function<void()> closePaymentDialog{};
    };
    QCoro::Task<bool> completeOrderLocally(LocalCompletionOptions options);
    QCoro::Task<bool> placeOrder(QString tableNo, PlaceOrderOptions options);
    QCoro::Task<bool> placeDirectOrder(QString catId, QString cookingRef, QString itemId,
                                       model::ItemModel item, QString size);

    // ---- Phone-order tickets

    // What printing a phone-order ticket needs of the screens and the printer. Unset members do
    // nothing (no ticket, no chooser, no notice).
    struct PhoneTicketServices {
        using PrintOne = std::function<QCoro::Task<void>(model::PrinterDataModel printer)>;
        // Selects the printer and prints the ticket from the copies given.
        std::function<QCoro::Task<void>(
            model::PrinterDataModel printer, QList<model::OnlineCartItem> lines,
            model::OnlineCartTotal total, model::OnlineCartDetails details, QString currencySign)>
            printTicket;
        // The printer chooser for several printers; completes when it has closed.
        std::function<QCoro::Task<void>(QList<model::PrinterDataModel> printers, PrintOne print)>
            choosePrinter;
        // The one-button dialog shown when the user has no saved printer.
        std::function<QCoro::Task<void>(QString message)> noPrinterNotice;
        // Started, not awaited, when the stored merchant information has no name.
        std::function<void()> fetchMerchantInfo;
    };
    // How a phone order left the cart: sent to the back end (or already there), kept on this
    // device as a pending phone order because its upload failed, or not at all because another
    // run was still going.
    // NotKept: the cart could not be kept as a pending phone order; nothing sent or printed,
    // the cart stays as it was.
    enum class PhoneTicketOutcome { Ignored, Sent, KeptPending, NotKept };
    static inline const QString kPhoneUploadPath =
        QStringLiteral("/sync_offline_request_phoneorder");
    // Uploads a cashier's local phone order when online, prints its ticket and clears the cart.
    // One run at a time: a call while one runs is ignored.
    QCoro::Task<PhoneTicketOutcome>
    handleWaiterOrderOrPhoneOrderPrint(PhoneTicketServices services);
    bool isPhoneTicketRunning() const { return m_phoneTicketRunning; }

    // ---- Split bills

    static inline const QString kSplitNoServerCart =
        QStringLiteral("No server cart found for this table. Please reload the cart.");
    static inline const QString kSplitTableCartEmpty =
        QStringLiteral("The table cart is empty. Any split session was cleared.");
    static inline const QString kSplitZeroTotal =
        QStringLiteral("Your total is zero or negative. Please review the cart before splitting.");
    static inline const QString kSplitReferenceChanged =
        QStringLiteral("Cart reference changed. Please start split payment again.");
    static inline const QString kSplitServerCartEmpty =
        QStringLiteral("The table cart is empty on the server. The split session was cleared.");
    static inline const QString kSplitServerCartEmptyBeforePlacing =
        QStringLiteral("The table cart is empty on the server. Split session cleared.");
    static inline const QString kSplitSessionUnreadable =
        QStringLiteral("The stored split payments could not be read. Nothing was changed.");

    // The context a split screen starts or resumes with; none when the split cannot start (the
    // reason has been shown).
    QCoro::Task<std::optional<SplitPaymentLaunchContext>> prepareSplitPaymentLaunch();
    QString resolveTableNoForSplit() const;
    QCoro::Task<bool> loadCartForSplitContinuation(QString sessionId);
    QCoro::Task<bool> refreshTableCartBeforeSplitFinalize(QString sessionId, QString tableNo);
    // The table's bill reloaded before a share of it is charged; its split session stays
    // whatever the back end says. None when there was no answer; 0 when the table holds no bill.
    QCoro::Task<std::optional<double>> readTableBillForSplit(QString sessionId, QString tableNo);
    std::optional<QString> resolveSplitWindcaveCartId(const QString& fallback) const;
    void setSplitInProgress(bool value);
    void releaseTableCartFromMainUi();

    QCoro::Task<void> getPaymentOptionsList(bool silent);
    void selectPaymentOption(int index, const model::PaymentOptionModel& option);
    static bool isCashPaymentOption(const model::PaymentOptionModel& option);
    // True when the back end accepted the request; 15 s at most.
    QCoro::Task<bool> emailOrderReceipt(QString email, QString orderId);
    void markPlacedOrderPaid();
    model::OrderDataModel buildOrderDataModelFromLocalPayload(
        const model::Json& payload, const QList<model::OnlineCartItem>& lines,
        const QString& localOrderId, const QString& currencySign) const;
    // A stored offline order for printing again; createdAt: the row's creation time.
    model::OrderDataModel
    buildOrderDataModelFromOfflineOrder(const model::Json& payload, const QString& currencySign,
                                        std::optional<QDateTime> createdAt = {}) const;
    // Deletes the stored cart and clears the cart state after a sale; never throws.
    void cleanupCartAfterOrderCompletion(const QString& localCartId);

    // ---- Card payment window (order_provider_card.cpp)

    // Opens the card page of a placed order; completes once the window is open (or the launch
    // failed, which is reported). The outcome comes later, from the addresses the window loads.
    QCoro::Task<void> launchPaymentWebView(QString amount, model::OrderDataModel orderDetail,
                                           QString orderId, QString tableNo,
                                           std::optional<bool> isPhoneOrderLocal = std::nullopt,
                                           QString saleLocalCartId = {},
                                           QString saleServerCartId = {});
    // A card window still open and not paid yet, named as the cashier is told of it ("A card
    // payment of $25.50 for order 1001"); nothing when no card window is open. Signing out and
    // switching modes wait for it.
    std::optional<QString> openCardPayment() const;
    // Closes every card window and forgets its payment: what it reports afterwards is ignored.
    // For the end of a session; the cashier is kept from it while a window is open.
    void closeCardWindows();
    // The card window's data folder in the documents folder: the shared one, or a kiosk
    // payment's own when a suffix is given.
    static QString getWebViewPath(const std::optional<QString>& uniqueSuffix = std::nullopt);
    void setCardPaymentScreens(card::CardPaymentScreens screens);
    // The card page of one split share (order_provider_split_card.cpp); completes with true when
    // the share was paid. One answer per launch: a closed window, a dismissed failure or the
    // application closing answer not paid; "Retry Payment" passes on the retried attempt's.
    // paidAtOnce runs inside the window's callback the moment the page reaches its paid address.
    QCoro::Task<bool>
    launchSplitPaymentWebView(QString amount, QString cartRef,
                              std::optional<bool> isPhoneOrderLocal = std::nullopt,
                              std::function<void()> paidAtOnce = {});
    // ---- Vouchers and loyalty points (order_provider_vouchers.cpp)

    static inline const QString kVoucherApplyFailed =
        QStringLiteral("Something went wrong while applying the voucher. Please check internet "
                       "connectivity & try again.");
    static inline const QString kVoucherRemoveFailed =
        QStringLiteral("Something went wrong while removing the voucher. Please check internet "
                       "connectivity & try again.");
    static inline const QString kRedeemFailed =
        QStringLiteral("Something went wrong while redeeming points. Please check internet "
                       "connectivity & try again.");
    static inline const QString kRedeemOfflineFailed =
        QStringLiteral("Something went wrong while redeeming points offline. Please check "
                       "internet connectivity & try again.");
    static inline const QString kRedeemUndoFailed =
        QStringLiteral("Something went wrong while undoing the redeemed points. Please check "
                       "internet connectivity & try again.");
    static inline const QString kVoucherApplied = QStringLiteral("Voucher applied");
    static inline const QString kVoucherRemoved = QStringLiteral("Voucher removed.");
    static inline const QString kPointsUndone = QStringLiteral("Points redeem undone");
    static inline const QString kVoucherClearedLocally =
        QStringLiteral("Voucher cleared locally. Offline mode prevents updating it on the server "
                       "until you're back online.");
    static inline const QString kPointsClearedLocally =
        QStringLiteral("Points cleared locally. Offline mode prevents updating on the server "
                       "until you're back online.");
    static inline const QString kInvalidPoints =
        QStringLiteral("Please enter a valid number to redeem points.");

    // Whether the voucher and points inputs are offered: never in queued mode, never on a phone
    // order kept on this device, otherwise to a cashier.
    bool shouldShowVoucherPointsFields(const model::UserDetailsModel& user, bool queued) const;
    // False, with the failure sound and a red message naming the feature ("Vouchers", "Loyalty
    // points"), in queued mode.
    bool ensureOnlineFeatureAvailable(const QString& featurePlural);
    // Points a customer may redeem: a whole number above 0, blanks around it ignored.
    static bool isRedeemablePoints(const QString& text);
    // The voucher input on a server cart; the back end keeps it and the cart is reloaded.
    QCoro::Task<void> applyVoucher();
    // The voucher input priced by the back end and kept with the local cart.
    QCoro::Task<std::optional<model::VoucherModel>> applyVoucherOfflineCashierOnly(double subtotal);
    QCoro::Task<void> removeVoucher();
    QCoro::Task<void> redeemPoints(QString points, double subtotal);
    QCoro::Task<std::optional<model::RedeemPointsModelOfflineCashierOnly>>
    redeemPointsOfflineCashierOnly(QString points, double subtotal);
    QCoro::Task<void> removeRedeemPoints();
    // The connection went: a voucher on the local cart can no longer be checked and goes.
    QCoro::Task<void> clearVoucherDueToOfflineIfNeeded();

    // A deduction the cart no longer carries goes whole: its record, its amount in the totals,
    // the shown points, the inputs, and (on a cart kept here, with lines) the totals computed
    // again and the stored cart saved. Returns what went (DroppedDeduction flags); nothing is
    // announced or said.
    enum DroppedDeduction { kNothingDropped = 0, kVoucherDropped = 1, kPointsDropped = 2 };
    int dropDeductions(bool voucher, bool points);
    // The checkout customer was cleared or replaced: the points redeemed for the one before are
    // theirs, and go (with a message when the cart has lines).
    void handleCheckoutCustomerChanged();
    // "The voucher was removed from the cart." and its kin, for DroppedDeduction flags.
    static QString droppedDeductionsText(int dropped);
    static inline const QString kVoucherBelowMinimum =
        QStringLiteral("The voucher was removed: the order is now below its minimum of %1.");
    static inline const QString kPointsAboveOrder =
        QStringLiteral("The redeemed points were removed: they are worth more than the order now.");
    static inline const QString kDeductionsUnavailableOffline =
        QStringLiteral("Vouchers and loyalty points are unavailable while Offline mode is "
                       "active: the cart's were removed.");

signals:
    void changed();
    // A cashier's tap on a free table made it the cart's table: the table orders screen that
    // showed it has done its work and closes.
    void activeTableTakenOver();

private:
    // Tests set up carts that only later operations (server loads, adds) would otherwise build.
    friend struct OrderProviderTestAccess;

    // The cart's order category becomes `category`; when that changes it, the menu loads the
    // catalogue of the cart's category once the current event is handled (a cart sold at one
    // category's prices is never shown beside another's), unless a catalogue load starts first.
    void setCartCategory(OrderCategory category);

    // The live cart as one phone order on the back end; true when it was accepted.
    QCoro::Task<bool> syncPhoneOrderToServer(model::UserDetailsModel user, QString localOrderId);
    model::Json buildPhoneOrderUpload(const model::UserDetailsModel& user,
                                      const QString& computerName, const QString& localOrderId);
    // The customer values of the cart kept for the ticket, before the cart is emptied.
    model::OnlineCartDetails keptTicketDetails() const;
    QCoro::Task<void> printPhoneTicket(PhoneTicketServices services, model::UserDetailsModel user);

    // Add queue.
    QCoro::Task<void> processAddToCartQueue();
    QCoro::Task<void> runQueuedAdd(QPointer<OrderProvider> self, AddOperation operation,
                                   std::shared_ptr<cart::AddCompleter> completer,
                                   std::shared_ptr<bool> forced);
    QCoro::Task<void> runRetailAdd(std::function<QCoro::Task<void>()> add);
    QCoro::Task<void> retailAdd(QString catId, model::ItemModel item, QString itemId,
                                bool variable);
    QCoro::Task<void> performMaxHomeModeCombinedAddToCart(model::ItemModel item,
                                                          std::optional<QString> searchCategoryId,
                                                          bool isMobile);
    api::Params addQueryParams(const model::UserDetailsModel& user) const;
    void appendAddonKeys(api::Params& body, const model::ItemDetailsModel& details) const;
    // Whether this user may add now: a cashier, or a waiter with a free table chosen.
    bool mayAdd(const model::UserDetailsModel& user) const;
    // The add endpoint: the cashier's route while an active table is chosen.
    QString addPath() const;
    // The form body of an add in the back end's key order, the add-on keys of `details` last.
    api::Params addFormBody(const QString& itemId, const QString& catId, const QString& cookingRef,
                            const QString& qty, const QString& priceDescriptor,
                            const std::optional<QString>& variablePrice, const QString& notes,
                            const model::ItemDetailsModel* details) const;
    // Ends an add kept on this device: the selection colour, the loading flag and, when the line
    // was added, the success sound and a fresh item choice.
    void finishLocalAdd(bool added);
    // Sends an add to the back end; when the line was added it is shown (and, with persistLine,
    // saved) and the cart reloaded. True when the line was added and this object still lives; a
    // refusal is reported here. Throws when the reply cannot be read.
    QCoro::Task<bool> sendAddAndReload(QString path, api::Params query, api::Params body,
                                       const model::ItemDetailsModel* details,
                                       const model::ItemModel* item, QString tableNo,
                                       bool persistLine);
    bool handleAddReplyFailure(const api::ApiResponse& reply);
    // Throws when the reply of an add cannot be used: no answer, or a 200 whose "msg" is not a
    // text or whose "code" is not a number.
    static void requireReadableAddReply(const api::ApiResponse& reply);
    static bool isAddedToCart(const api::ApiResponse& reply);
    // After "Added to cart": takes the back end's cart id and appends the line of "post", priced
    // at the running price and named and pictured after the details (else the catalogue item).
    // Throws when the reply carries no line.
    void appendAddedLine(const api::ApiResponse& reply, const model::ItemDetailsModel* details,
                         const model::ItemModel* item);
    void showSelectTablePopupAfterFrame();
    int findLocalLine(const QString& rowId) const;
    // One edit of a local line, found by its row id ("Item not found in cart." when none is).
    // `edit` changes the line at the index it is given and answers nothing, after which the totals
    // are recomputed and the cart saved, or an answer to hand back as it is (a quantity that
    // removes the line instead). A failure is reported with `failed`.
    using LocalLineEdit = std::function<std::optional<bool>(int index)>;
    bool editLocalLine(const QString& rowId, const QString& failed, const char* what,
                       const LocalLineEdit& edit);
    void closeMainFlags(int index);
    void closeTableFlags(int index);
    QCoro::Task<void> updateServerLine(QString catId, int index, bool phoneOrder, QString itemId,
                                       model::OnlineCartItem previousItem, QString rowId,
                                       QString tableNo, int kind, double quantity);
    void resetPaymentChoice();
    // A sale that is kept on this device is paid in cash or with a method enabled offline: a card
    // could never be charged later. True (after the failure sound and the cash-only message) when
    // the method of this code is neither; no code at all is not refused.
    bool refuseMethodUnusableOffline(const QString& code);
    SplitPaymentLaunchContext
    splitLaunchContextFromHeader(const std::optional<model::CartHeaderSnapshot>& header,
                                 const QString& cartId, const QString& tableNo,
                                 const QString& currency, const QList<model::OnlineCartItem>& lines,
                                 double cartTotal) const;
    // Before a session that holds paid shares is thrown away, the cashier is asked; false keeps it.
    QCoro::Task<bool> maySplitSessionGo(QString sessionId, QString reason);
    // Deletes the session once the cashier lets it go, then shows `message` when there is one;
    // true when it went.
    QCoro::Task<bool> dropSplitSession(QString sessionId, QString reason, QString message);
    // True only when the back end answered with the cart or with its being empty: a split acts
    // on nothing else (a failed reload leaves the cart on screen, which may be another cart).
    QCoro::Task<bool> reloadServerCartForSplit(QString serverCartId, QString tableNo);
    void resetCheckoutAdjustments();
    void resetLoadCartDetails();
    void resetCartDetails();
    void resetOnlineCartTotal();
    void resetCustomer();
    void resetActiveCartDisplayState();
    void resetRestoredAdjustments();
    void reportStoreFailure(const char* what, const std::exception& error,
                            const QString& message = kSaveFailed);
    model::Json buildAdjustments(const cart::LocalCartTotals& totals) const;
    model::Json buildOwnPayload() const;
    void restoreCustomerInfoFromSnapshot(const model::CartHeaderSnapshot& header);
    void restorePointsIntoDetails(bool onlyWhenEmpty);
    std::optional<double> pointsDiscount() const;

    feedback::UserFeedback& m_feedback;
    api::ApiClient& m_api;
    ConnectivityProvider& m_connectivity;
    std::function<bool()> m_isOfflineMode;
    QPointer<TableProvider> m_tables;
    QPointer<CatItemProvider> m_catalogue;

    QPointer<InventoryProvider> m_inventory;
    UiAction m_closeTopPage;
    UiAction m_selectTablePopup;
    UiAction m_stopRetailSearch;
    UiAction m_openProductDetails;
    // Latest request wins: each load of a cart takes a number; only the newest applies.
    quint64 m_loadCartGeneration = 0;
    quint64 m_loadActiveCartGeneration = 0;
    // The number of the last cart load whose answer was applied (the cart, or its being empty).
    quint64 m_answeredCartLoad = 0;
    // Retail adds wait for one another; the tail of the chain completes when the last one ends.
    std::deque<std::shared_ptr<cart::AddCompleter>> m_retailQueue;

    QString m_selectedItemDeal;
    QString m_selectedItemDealSize;
    cart::ProductSelection m_selection;
    QString m_orderNumber;
    QString m_orderId;
    double m_cartItemPrice = 0;
    double m_variablePriceItemTotal = 0;
    double m_changeAmount = 0;
    double m_amountDue = 0;
    model::OrderTotalModel m_orderTotalModel;
    model::OrderTotalModel m_activeTableOrderTotalModel;
    bool m_isActiveCartLoading = false;
    bool m_isCartUpdateCountLoading = false;
    bool m_isActiveCartUpdateCountLoading = false;
    int m_updatingCartItemIndex = kNoIndex;
    int m_updatingActiveCartItemIndex = kNoIndex;
    bool m_isActiveTableCartMode = false;
    bool m_isDeletionLoading = false;
    int m_deletingCartItemIndex = kNoDeletingIndex;
    bool m_isAdditionLoading = false;
    bool m_isActiveCartDeletionLoading = false;
    int m_deletingActiveCartItemIndex = kNoDeletingIndex;
    QMap<QString, int> m_orderCartItemCount;
    QString m_currencySymbol;
    QString m_voucherController;
    QString m_pointsController;
    QList<model::CartItem> m_cartItemList;
    QList<model::PaymentOptionModel> m_paymentOptionsList;
    bool m_isPaymentOptionsLoading = false;
    model::PaymentOptionModel m_selectedPaymentOption;
    QString m_selectedPaymentOptionCode;
    QString m_defaultSelectedPaymentOptionCode;
    int m_defaultSelectedPaymentOptionIndex = kNoIndex;
    int m_selectedPaymentOptionIndex = kNoIndex;
    QList<model::OnlineCartItem> m_onlineCartItems;
    QList<model::OnlineCartItem> m_activeTableCartItems;
    QList<model::OnlineCartItem> m_onlineCartItemsLocalVar;
    model::OnlineCartDetails m_onlineCartDetails;
    model::OnlineCartDetails m_onlineCartDetailsLocalVar;
    model::OnlineCartDetails m_activeTableCartDetails;
    model::OnlineCartTotal m_onlineCartTotal;
    model::OnlineCartTotal m_onlineCartTotalLocalVar;
    model::OrderDataModel m_placedOrderData;
    std::optional<QString> m_kioskPaymentError;
    bool m_isKioskPaymentWindowOpen = false;
    model::RedeemPointsModel m_redeemPointsData;
    model::RedeemPointsModelOfflineCashierOnly m_redeemPointsOfflineData;
    std::optional<model::VoucherModel> m_appliedVoucher;
    model::LoadCartDetailsModel m_loadCartDetailsModel;
    std::optional<QString> m_currentCartId;
    std::optional<QString> m_activeTableCartId;
    // The only holder of the sale's local cart id.
    cart::SaleIdentity m_sale;
    QMap<QString, bool> m_inventoryCheckNeeded;
    std::deque<std::function<QCoro::Task<void>()>> m_addToCartQueue;
    bool m_isProcessingAddToCartQueue = false;
    bool m_isBlockingAddLoaderShown = false;
    bool m_isPhoneOrder = false;
    bool m_editPhoneOrderSwitch = true;
    bool m_isSplitInProgress = false;
    bool m_readyToPay = false;
    bool m_showReadyToPaySwitch = false;
    OrderType m_orderType = OrderType::pickup;
    OrderCategory m_orderCategory = OrderCategory::dinein;
    // Catalogue loads started by showCatalogueOfCategory: a menu change queued by
    // setCartCategory gives way to one started after it.
    quint64 m_catalogueLoads = 0;
    QString m_lastPhoneOrderLocalCartId;

    // The delivery fee a restored cart was saved with when no phone customer explains it; it
    // goes with the totals when the cart is cleared. Without it the engine would have to carry
    // its own earlier output, which keeps charging a fee that was removed.
    std::optional<double> m_restoredDeliveryFee;

    // Order placement (order_provider_place*.cpp).
    struct LinkedOrder;
    struct CartOrder;
    QCoro::Task<std::optional<CartOrder>> prepareCartOrder(bool queued, bool isRetail,
                                                           std::optional<model::Json> paymentDetail,
                                                           std::optional<QString> providerCode,
                                                           QString tableNo, bool localCompletion);
    QCoro::Task<bool> finishPlacedCartOrder(CartOrder order, model::Json answer,
                                            PlaceOrderOptions options);
    bool hasNavigator() const;
    // The orders row of the attempt the sale on screen went out with, while the sale waits for
    // it: linked from the cart's header, neither queued here nor a phone order's or split's.
    std::optional<db::Order> saleAttempt() const;
    // Whether the sale on screen is a split: its stored cart holds the split's record.
    bool saleIsSplit() const;
    // Whether the attempt's card page ended unpaid: the sale may be paid again, as a new attempt.
    bool cardAttemptEndedUnpaid(const db::Order& attempt) const;
    // Refuses a change of the sale while it is held (saleHeldText); true when refused.
    bool refuseChangeWhilePaying();
    bool refuseBelowSplitCollected(const QString& rowId, qint64 unitsRemoved);
    // A change to a sale whose card page ended unpaid makes it a new sale: its stored cart no
    // longer names that attempt.
    void letEndedCardAttemptGo();
    // The attempt as it went out, to be sent again under its own local order id.
    QCoro::Task<CartOrder> attemptAsSent(db::Order attempt);
    // The table's bill whose "/payNow" went out without an answer that settled it, as it went
    // out (the request, the bill's lines and totals); only the sale on screen's unless `anySale`.
    std::optional<model::Json> heldTableBill(bool anySale = false) const;
    void keepTableBill(const model::Json& record);
    void forgetTableBill();
    // Whether the back end still holds the table's cart with its lines (no order made from it),
    // no longer holds it (made into an order), or could not be asked.
    QCoro::Task<std::optional<bool>> tableCartStillOpen(QString cartId, QString tableNo);
    // Pay Now over a held sale: nothing when the sale is not held, else the placement's end.
    QCoro::Task<std::optional<bool>> payHeldSale(QString method, bool offline,
                                                 PlaceOrderOptions options);
    // "/payNow_pos" for a cart order, and what its answer means.
    QCoro::Task<bool> sendCartOrder(CartOrder order, PlaceOrderOptions options);
    void checkpoint(const char* point) const;
    placement::RecordSources recordSources() const;
    QString orderTotalsTax() const;
    // Plus and minus by row id (order_provider_row_guard.cpp).
    bool claimRowCountUpdate(const QString& rowId);
    QCoro::Task<void> countUpdateThenRelease(QString catId, int index, bool isIncremented,
                                             QString itemId, model::OnlineCartItem previousItem,
                                             QString rowId, QString tableNo);
    QSet<QString> m_rowsCountUpdating;
    PlacementHooks m_placementHooks;
    std::chrono::milliseconds m_placementTimeout{30000};
    bool m_phoneTicketRunning = false;

    // Card payments (order_provider_card.cpp).
    QCoro::Task<bool> resumeUnpaidCardPayment(const PlaceOrderOptions& options);
    // While the sale on screen is being paid in a card window still open, no other way pays it:
    // the window comes forward and the cashier is told. Nothing when no such window is open,
    // else what the placement answers (true for the card, whose payment goes on in the window).
    std::optional<bool> holdSaleForOpenCardWindow(const QString& method,
                                                  const std::function<void()>& closePaymentDialog);
    std::shared_ptr<card::PaymentLaunch> openCardLaunch(bool ofThisSale) const;
    bool cardLaunchPaysThisSale(const card::PaymentLaunch& launch) const;
    static QString cardPaymentName(const card::PaymentLaunch& launch);
    // The cart on screen: its lines and total.
    QByteArray cardCartSignature() const;
    bool onCardNavigation(const std::shared_ptr<card::PaymentLaunch>& launch, const QUrl& url);
    void onCardResult(const std::shared_ptr<card::PaymentLaunch>& launch,
                      card::PaymentUrlKind kind);
    void onCardWindowClosed(const std::shared_ptr<card::PaymentLaunch>& launch);
    // The page reached its paid address: the sale it pays is finished in storage at once, before
    // the till handles the result, so that a till stopped in between never offers it again.
    void recordCardPaidAtOnce(const card::PaymentLaunch& launch);
    // Before a card page opens again for an order the back end already holds: whether the back
    // end says that order is paid ("/getOrderDetails"). False when it says not, or cannot say.
    QCoro::Task<bool> cardOrderPaidAtBackEnd(QString orderId);
    // The sale whose card order the back end holds as paid is finished as paid, its page not
    // opened again.
    void finishCardSalePaidBefore(const QString& localCartId, const QString& orderId,
                                  model::OrderDataModel record);
    // The same order's page again (a Retry after the page timed out), unless it was paid.
    QCoro::Task<void> openCardPageAgain(std::shared_ptr<card::PaymentLaunch> again);
    void cardPaymentFailed(const std::shared_ptr<card::PaymentLaunch>& launch,
                           card::PaymentUrlKind kind);
    void reportCardLaunchFailure(bool kiosk, const QString& message);
    // One window of a split card launch; false when it could not be opened (reported).
    bool openSplitCardAttempt(const std::shared_ptr<card::SplitCardLaunch>& launch);
    void onSplitCardResult(const std::shared_ptr<card::SplitCardAttempt>& attempt,
                           card::PaymentUrlKind kind);
    void backToPaymentDialog();
    std::shared_ptr<card::CardPayments> m_card;
    std::function<QDateTime()> m_clock;

    // Vouchers and points (order_provider_vouchers.cpp). One request at a time: a second tap
    // while one is answered is ignored.
    bool m_voucherPointsBusy = false;
    QCoro::Task<api::ApiResponse> sendVoucherPointsRequest(QString path, api::Params own,
                                                           bool cartIdFirst = false);
    // A local cart without a voucher: no voucher, no voucher discount or label, totals rerun and
    // the cart saved (a leftover "less_voucher" would otherwise still be taken off).
    void dropLocalVoucher();
    // No voucher on the cart: dropLocalVoucher on a local cart, the voucher alone on a server cart.
    void forgetVoucher(bool local);
    // No redemption here, in the shown details or in the totals.
    void dropRedemption();
    // Whether the cart's totals are this device's own (not a table's or a server phone order's).
    bool cartTotalsKeptHere() const;
    // dropDeductions without computing the totals again or saving.
    int dropDeductionRecords(bool voucher, bool points);
    // Before the totals are computed: a voucher whose minimum the lines no longer reach, and
    // points worth more than what is left to lower, go (with a message when lines are left).
    void dropDeductionsTheCartCannotBear();
    QString selectedClientId() const;
};
