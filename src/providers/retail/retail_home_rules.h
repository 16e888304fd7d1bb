#pragma once

#include "model/customer_details_model.h"
#include "model/item_model.h"
#include "model/load_cart_details_model.h"
#include "providers/cart_panel/cart_panel_model.h"

#include <QList>
#include <QString>

// What the retail home shows and what its buttons do, worked out without any widget.
namespace retail {

inline const QString kTitle = QStringLiteral("Retail Mode");
inline const QString kAddItems = QStringLiteral("Please add some items to cart.");
inline const QString kNegativeTotal = QStringLiteral(
    "Your total is negative. Please either buy something more or remove the voucher.");
inline const QString kPointsKeepCustomer =
    QStringLiteral("You cannot clear the customer as the points are already redeemed.");

// ---- Start-up

enum class StartupLoad { Tables, MerchantInfo, PaymentOptions, Categories, Refresh, Bluetooth };
// The loads a new retail home starts, in the order it starts them. The staged refresh runs only
// for a home opened by the login while the first full download has not succeeded.
QList<StartupLoad> startupLoads(bool fromLogin, bool integrityCheckSucceeded);
const char* startupLoadName(StartupLoad load);

// ---- Bottom bar

// The totals column: the cart panel's rows under the retail labels, one divider above the
// subtotal, and the points row only while points are redeemed for an amount.
QList<cartpanel::TotalsRow> totalsRows(const cartpanel::TotalsInput& in);

struct ActionInput {
    bool isLoaded = false;
    QString userType;
    bool queued = false;
    bool hasLines = false;
    // Vouchers and points are offered for this user and queued flag.
    bool voucherPointsAllowed = false;
    QString customerClientId;
    double customerAvailablePoints = 0;
    qint64 cartAvailablePoints = 0;
    QString pointsApply;
    QString voucherType;
    // Shares of the bill are stored: the whole bill is not offered.
    bool splitInProgress = false;
};

struct ActionView {
    bool pointsLabel = false;
    cartpanel::PointsRow pointsRow = cartpanel::PointsRow::None;
    cartpanel::VoucherRow voucherRow = cartpanel::VoucherRow::None;
    bool resetAndClear = false;
    bool proceed = false;
    bool splitPayment = false;
    bool splitBanner = false;
    friend bool operator==(const ActionView&, const ActionView&) = default;
};
ActionView decideActions(const ActionInput& in);

enum class ProceedStep { EmptyCart, NotCashier, Pay, NegativeTotal, SplitInProgress };
struct ProceedDecision {
    ProceedStep step = ProceedStep::EmptyCart;
    double amountDue = 0;       // Pay: the whole total
    bool isOfflineMode = false; // Pay: the payment dialog offers the offline methods only
};
// storedUserType: the type of the user stored on this device, read at the tap. A button drawn
// before a share of the bill was stored is refused at its tap.
ProceedDecision decideProceed(bool hasLines, const QString& storedUserType, double total,
                              bool queued, bool splitInProgress = false);

// ---- Customer panel

// The Add Customer tile registers customers on the back end: it is inert while a local cart
// is queued.
bool addCustomerEnabled(bool cartKeptLocally, bool queued);

// "first last (email)"; "" for the empty customer.
QString customerLabel(const model::CustomerDetailsModel& customer);

struct DetailRow {
    QString label;
    QString value;
    friend bool operator==(const DetailRow&, const DetailRow&) = default;
};
QList<DetailRow> customerDetailRows(const model::CustomerDetailsModel& customer);

enum class CustomerChange { Apply, ApplyAndReload, Refused };
// Another customer on a cart with lines reloads the cart so that totals and points follow. While
// points are redeemed for the chosen customer, neither another customer nor none may take the
// cart: the redeemed points would stay booked to a customer the sale no longer names.
CustomerChange chooseCustomer(bool hasLines, const QString& pointsApply,
                              const QString& currentClientId, const QString& chosenClientId);
CustomerChange clearCustomer(bool hasLines, const QString& pointsApply);

// ---- Result rows and lines

// The price text of a result row: "size F", or "F per N size" for a variable-priced entry, with
// the discounted text built the same way from the discounted price. An entry is on offer only
// when its "discount_price" is there and not 0.
struct ResultPrice {
    QString regular;
    QString discounted;
    bool onOffer = false;
    friend bool operator==(const ResultPrice&, const ResultPrice&) = default;
};
ResultPrice resultPrice(const model::ItemModel& entry);

// The quantity entry of a variable-priced line: the variable amount times the quantity, in its
// shortest form with ".0" after a whole number.
QString quantityPrefill(const model::OnlineCartItem& line);

} // namespace retail
