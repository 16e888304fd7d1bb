/*
 * Holds the base state of the till's cart: whether a sale lives on this device or on the back end,
 * the order category and phone flag, the currency, and the customer fields. The setters store a
 * value and emit changed(), on which the screens depend for redrawing. A category change has
 * further effects: it settles the phone flag, the customer and the table, then reloads the menu
 * through coroutines that may outlive the objects they started from. The resolve functions store
 * nothing about the customer; they pick the first usable text from several sources at each call.
 */
#include "providers/order/order_provider.h"

#include "data/local_database.h"
#include "model/html_entities.h"
#include "model/uuid.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider_internal.h"
#include "providers/table/table_provider.h"

#include <QTimer>

Q_LOGGING_CATEGORY(lcCart, "pos.cart")

namespace cart {

// The constructor fills three copies from here, so the main cart, its local copy and the table's
// cart start out with identical details.
model::OnlineCartDetails emptyCartDetails() {
    model::OnlineCartDetails details;
    details.createdBy = "";
    details.voucherDetails = "";
    details.isPhoneOrder.clear();
    details.orderType.clear();
    details.tips = 0;
    return details;
}

} // namespace cart

// The feedback, client and connectivity objects are kept as references and must outlive this one.
// The offline-mode function may be empty, which is why it is tested before each call below.
OrderProvider::OrderProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                             ConnectivityProvider& connectivity,
                             std::function<bool()> isOfflineMode, QObject* parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_api(api)
    , m_connectivity(connectivity)
    , m_isOfflineMode(std::move(isOfflineMode))
    , m_onlineCartDetails(cart::emptyCartDetails())
    , m_onlineCartDetailsLocalVar(cart::emptyCartDetails())
    , m_activeTableCartDetails(cart::emptyCartDetails()) {}

OrderProvider::~OrderProvider() = default;

// Kept in a QPointer, so the pointer reads as null once the table provider is destroyed; users
// test it before calling.
void OrderProvider::setTableProvider(TableProvider* tables) {
    m_tables = tables;
}

void OrderProvider::setCatItemProvider(CatItemProvider* catalogue) {
    m_catalogue = catalogue;
}

// ---- Mode rules and ids

bool OrderProvider::shouldHandleCartLocally(const model::UserDetailsModel& user) const {
    // A table's cart belongs to the back end whoever is signed in, so this is decided before the
    // user's type.
    if (m_isActiveTableCartMode)
        return false;
    // With a sale id "A", a phone order whose cart id is also "A" goes on to the cashier check,
    // while a cart id "77" from the back end answers false here. A phone order without a cart id
    // yet is judged by the user alone.
    if (m_isPhoneOrder && m_currentCartId && !m_currentCartId->isEmpty()) {
        // A phone order kept on this device carries its local id as its cart id.
        if (!(m_sale.id() && *m_sale.id() == *m_currentCartId))
            return false;
    }
    return user.type.toLower() == QLatin1String("cashier");
}

// The offline switch is asked first and wins over a working connection.
bool OrderProvider::shouldQueueOrders() const {
    if (m_isOfflineMode && m_isOfflineMode())
        return true;
    return !m_connectivity.isConnected();
}

// Tests in the same order as shouldQueueOrders, so "unknown" comes back exactly when that function
// would not queue at all.
QString OrderProvider::queueReason() const {
    if (m_isOfflineMode && m_isOfflineMode())
        return QStringLiteral("offline_mode");
    if (m_connectivity.isConnected())
        return QStringLiteral("unknown");
    return QStringLiteral("connectivity_lost");
}

void OrderProvider::enableActiveTableCartMode(bool enabled) {
    // A table's cart is priced by the back end: this device's voucher and points stay behind.
    if (enabled && !m_isActiveTableCartMode)
        dropDeductions(true, true);
    // Set after the deductions are dropped: once it is true, shouldHandleCartLocally answers
    // false, and the drop has to see the cart under its old mode. Enabling a mode that is already
    // on drops nothing.
    m_isActiveTableCartMode = enabled;
    emit changed();
}

// Without a table cart id the current cart id stays as it was. Nothing is announced, so a caller
// that needs a redraw must cause it.
void OrderProvider::adoptActiveTableCart() {
    if (m_activeTableCartId && !m_activeTableCartId->isEmpty())
        m_currentCartId = m_activeTableCartId;
}

QString OrderProvider::ensureLocalCartId() {
    return m_sale.ensure();
}

// The released id is the key of the inventory entry, so it is taken from the release itself; when
// no id was held, the map is left alone.
void OrderProvider::releaseLocalCartId(cart::SaleIdentity::Release why) {
    if (const std::optional<QString> was = m_sale.release(why))
        m_inventoryCheckNeeded.remove(*was);
}

// ---- Setters

void OrderProvider::changeAdditionLoadingStatus(bool loading) {
    m_isAdditionLoading = loading;
    emit changed();
}

// The main cart has no loading flag of its own and shares the one for additions. When an add and a
// load overlap, the last call decides what is shown.
void OrderProvider::changeCartLoadingStatus(bool loading) {
    changeAdditionLoadingStatus(loading);
    emit changed();
}

// The index is stored whatever the flag says, so the call that ends the loading also decides which
// index remains.
void OrderProvider::changeCartUpdateCountLoadingStatus(int index, bool loading) {
    m_updatingCartItemIndex = index;
    m_isCartUpdateCountLoading = loading;
    emit changed();
}

void OrderProvider::changeDeletionLoadingStatus(int index, bool loading) {
    m_deletingCartItemIndex = index;
    m_isDeletionLoading = loading;
    emit changed();
}

void OrderProvider::changeActiveCartLoadingStatus(bool loading) {
    m_isActiveCartLoading = loading;
    emit changed();
}

void OrderProvider::changeActiveCartUpdateCountLoadingStatus(int index, bool loading) {
    m_updatingActiveCartItemIndex = index;
    m_isActiveCartUpdateCountLoading = loading;
    emit changed();
}

void OrderProvider::changeActiveCartDeletionLoadingStatus(int index, bool loading) {
    m_deletingActiveCartItemIndex = index;
    m_isActiveCartDeletionLoading = loading;
    emit changed();
}

void OrderProvider::changePaymentOptionsLoadingStatus(bool loading) {
    m_isPaymentOptionsLoading = loading;
    emit changed();
}

void OrderProvider::setShowReadyToPaySwitch(bool show) {
    m_showReadyToPaySwitch = show;
    emit changed();
}

void OrderProvider::toggleReadyToPay(bool ready) {
    // Turned off, the sale would go out again as a phone order beside the payment it sent.
    if (!ready && m_readyToPay && !m_onlineCartItems.isEmpty() && refuseChangeWhilePaying())
        return;
    m_readyToPay = ready;
    emit changed();
}

void OrderProvider::toggleEditPhoneOrderSwitch(bool enabled) {
    m_editPhoneOrderSwitch = enabled;
    emit changed();
}

void OrderProvider::changeOrderType(OrderType type) {
    m_orderType = type;
    emit changed();
}

// Announces even when the category is unchanged; setCartCategory stays silent, so code in the
// middle of a larger change can use it and announce once at the end.
void OrderProvider::changeOrderCategory(OrderCategory category) {
    setCartCategory(category);
    emit changed();
}

void OrderProvider::setCartCategory(OrderCategory category) {
    if (category == m_orderCategory)
        return;
    m_orderCategory = category;
    // Not at once: whoever changed the category may still hold the menu's items (an add priced
    // from a tile), and the cart is mid-restore.
    const quint64 loadsBefore = m_catalogueLoads;
    // If the count was 4 and handleOnCategoryChange starts its own load at once, the count is 5
    // when the timer fires and this load is skipped. Two quick changes likewise give one load, for
    // the category current at that moment. Passing this as context cancels the call if the
    // provider is destroyed first.
    QTimer::singleShot(0, this, [this, loadsBefore] {
        if (m_catalogueLoads == loadsBefore)
            QCoro::connect(showCatalogueOfCategory(m_orderCategory), this, [] {});
    });
}

// ---- Category, phone flag and currency

void OrderProvider::togglePhoneOrder(bool on, bool force) {
    // Only a real change of the flag is held back by a payment; setting the value it already has
    // passes this test.
    if (on != m_isPhoneOrder && refuseChangeWhilePaying())
        return;
    // This applies even when the flag already has the requested value: with lines in the cart, an
    // unforced call shows the message and changes nothing.
    if (!m_onlineCartItems.isEmpty() && !force) {
        m_feedback.showMsg(on ? kPhoneOnRefused : kPhoneOffRefused, std::nullopt,
                           std::chrono::seconds(3));
        return;
    }
    m_isPhoneOrder = on;
    emit changed();
}

QCoro::Task<void> OrderProvider::handleOnCategoryChange(OrderCategory category, bool force) {
    // Asked before the first change, so a held sale keeps its category, customer and table
    // together.
    if (refuseChangeWhilePaying())
        co_return;
    changeOrderCategory(category);
    togglePhoneOrder(category == OrderCategory::phone, force);
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance())
        customers->clearSelectedCustomer();
    // Runs after the customer is cleared, because redeemed points belong to the customer who was
    // chosen before.
    handleCheckoutCustomerChanged();
    // Only dine-in orders keep a table; the other categories fall back to the "select a table"
    // entry.
    if (category != OrderCategory::dinein && m_tables)
        m_tables->setTable(TableProvider::kSelectATable);
    co_await showCatalogueOfCategory(category);
}

QCoro::Task<void> OrderProvider::showCatalogueOfCategory(OrderCategory category) {
    // Counted before the first suspension, so a load queued by setCartCategory sees that a newer
    // one has begun.
    ++m_catalogueLoads;
    QPointer<CatItemProvider> catalogue = m_catalogue;
    if (!catalogue)
        co_return;
    // The provider can be destroyed while the coroutine waits, so this guard must be tested after
    // the await before any member is read.
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self || !catalogue)
            co_return;
        const bool offline = m_isOfflineMode && m_isOfflineMode();
        // A cashier's menu is requested as not online even with a connection; other users need
        // both a connection and the offline switch off.
        const bool online = !user.isCashier() && !offline && m_connectivity.isConnected();
        const QList<model::CategoryModel> categories =
            co_await catalogue->getCategories(false, online, lowerCaseName(category), false, true);
        // Only the catalogue is tested after this wait, since no member of the provider is touched
        // from here on. An empty category list leaves nothing to select.
        if (catalogue && !catalogue->categoryList().isEmpty()) {
            const QString firstId = catalogue->categoryList().first().catId;
            co_await catalogue->selectCategoryAndFetchItems(0, firstId, true);
        }
    } catch (const std::exception& error) {
        // The new category, phone flag and table choice stay; the catalogue reports its own
        // failures, so only an unreadable user lands here.
        qCWarning(lcCart) << "catalogue of the new category could not be loaded:" << error.what();
    }
}

void OrderProvider::updateCurrencyFromSettings() {
    m_currencySymbol = resolveCurrency();
    emit changed();
}

// Each source is tried only while the result is still empty, and the winner becomes the remembered
// symbol for the next call.
QString OrderProvider::resolveCurrency() {
    QString resolved;
    const std::optional<model::PosSettingsModel> settings = LocalDatabase::getPosSettings();
    if (settings && !settings->currencyCode.isEmpty())
        resolved = model::decodeHtmlEntities(settings->currencyCode);
    // Tests the decoded text and not the setting, so a code that decodes to nothing also falls
    // through to the cart's totals.
    if (resolved.isEmpty()) {
        const QString fromCart = firstNonEmpty(m_orderTotalModel.curr, m_onlineCartTotal.curr);
        if (!fromCart.isEmpty())
            resolved = model::decodeHtmlEntities(fromCart);
    }
    if (resolved.isEmpty())
        resolved = m_currencySymbol;
    if (resolved.isEmpty())
        resolved = QStringLiteral("$");
    m_currencySymbol = resolved;
    return resolved;
}

// Unlike resolveCurrency, this has no fallback to the settings or "$": the result is empty when
// neither total names a currency.
QString OrderProvider::resolveCurrencySymbol() const {
    return firstNonEmpty(m_orderTotalModel.curr, m_onlineCartTotal.curr);
}

// ---- Customer fields

bool OrderProvider::isNotEmpty(const std::optional<QString>& text) {
    // Text made only of blanks counts as empty.
    return text && !text->trimmed().isEmpty();
}

// Returns the winner without its surrounding blanks: none, "  " and " Ann " give "Ann". When no
// argument has text the result is an empty string.
QString OrderProvider::firstNonEmpty(const std::optional<QString>& a,
                                     const std::optional<QString>& b,
                                     const std::optional<QString>& c) {
    for (const std::optional<QString>* text : {&a, &b, &c}) {
        if (isNotEmpty(*text))
            return (*text)->trimmed();
    }
    return QString();
}

namespace {

// Turns "found nothing" into an absent value, so callers can tell it from a text.
std::optional<QString> orNone(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The chosen customer's name: the texts a restore or a phone-customer save set, else the
// chosen record's.
QString selectedCustomerName(const CustomerInfoProvider& customers) {
    // First and last name are chosen separately, so a set first name "Ann" over a record "Bo Lee"
    // gives "Ann Lee".
    const QString first = customers.customerFirstName().isEmpty()
                              ? customers.selectedCustomer().firstName
                              : customers.customerFirstName();
    const QString last = customers.customerLastName().isEmpty()
                             ? customers.selectedCustomer().lastName
                             : customers.customerLastName();
    // Trimming removes the joining blank when one part is missing, and leaves an empty text when
    // both are, so the caller moves on to its next source.
    return (first + QLatin1Char(' ') + last).trimmed();
}

} // namespace

std::optional<QString> OrderProvider::resolveCustomerName() const {
    std::optional<QString> phone, selected;
    if (const CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
        if (customers->phoneCustomerOfflineData())
            phone = customers->phoneCustomerOfflineData()->name;
        selected = selectedCustomerName(*customers);
    }
    // The phone customer's data comes first, then the chosen customer, then what the cart itself
    // carries. Without a customer provider only the cart's value is left.
    return orNone(firstNonEmpty(phone, selected, m_onlineCartDetails.clientName));
}

std::optional<QString> OrderProvider::resolveCustomerPhone() const {
    std::optional<QString> phone, selected;
    if (const CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
        if (customers->phoneCustomerOfflineData())
            phone = customers->phoneCustomerOfflineData()->phone;
        selected = customers->selectedCustomer().contactPhone;
    }
    return orNone(firstNonEmpty(phone, selected, m_onlineCartDetails.contactPhone));
}

std::optional<QString> OrderProvider::resolveCustomerEmail() const {
    std::optional<QString> phone, selected;
    if (const CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
        if (customers->phoneCustomerOfflineData())
            phone = customers->phoneCustomerOfflineData()->email;
        selected = customers->customerEmail().isEmpty() ? customers->selectedCustomer().emailAddress
                                                        : customers->customerEmail();
    }
    return orNone(firstNonEmpty(phone, selected, m_onlineCartDetails.email));
}

std::optional<QString> OrderProvider::resolveCustomerAddress() const {
    std::optional<QString> phone, selected;
    if (const CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
        if (customers->phoneCustomerOfflineData())
            phone = customers->phoneCustomerOfflineData()->address;
        selected = customers->selectedCustomer().street;
    }
    // The order differs from the other fields: the address already on the cart goes before the
    // chosen customer's street.
    return orNone(firstNonEmpty(phone, m_onlineCartDetails.address, selected));
}

int OrderProvider::retailItemsCount() const {
    int count = 0;
    for (const model::OnlineCartItem& line : m_onlineCartItems) {
        const QString variable = line.variablePrice.value_or(QString());
        // A variable-priced line counts as one item whatever its amount. A line with quantity 2
        // and no variable price plus one with variable price "4.50" gives 3. A missing, empty or
        // "0" price means an ordinary line.
        if (!variable.isEmpty() && variable != QLatin1String("0"))
            count += 1;
        else
            count += static_cast<int>(line.qty);
    }
    return count;
}

// ---- Product choice

void OrderProvider::clearVariablesForNewItem() {
    m_selectedItemDeal.clear();
    m_selectedItemDealSize.clear();
    m_selection.clear();
    // Read after the selection is cleared, so the shown price matches the empty choice and not the
    // previous item.
    m_cartItemPrice = m_selection.runningPrice();
    m_variablePriceItemTotal = 0;
    m_orderCartItemCount.clear();
    m_pointsController.clear();
    emit changed();
}

#include "moc_order_provider.cpp"
