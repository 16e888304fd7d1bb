/*
 * Turns one stored order row into the values shown on screen. fromOrder copies the columns, digs
 * the amount and the currency out of the request payload with fallbacks to the row's total text,
 * and then works out what the order is still waiting for. That last step may read the stored cart
 * from the local database, so building a view is not a pure conversion. statusLabel and
 * formattedTotal work only on the finished view.
 */
#include "providers/offline_orders/offline_order_view_model.h"

#include "data/local_database.h"

#include "database/tables/orders_table.h"
#include "model/html_entities.h"
#include "model/number_text.h"

#include <QRegularExpression>

#include <array>

namespace model {

namespace {

// A missing key, a JSON null and a parent that is no object all give nullptr, so callers need only
// one test.
const Json* presentValue(const Json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const Json* value = findKey(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// Reads the total from the payload, then from the row's total text, and gives 0 when neither holds
// a number. With "grand_total" as "abc", "total" as 20 and a row total of "18.00" the result is
// 18: the unreadable first key ends the search through the payload.
double extractAmount(const Json& payload, const QString& totalWithTax) {
    constexpr std::array<std::string_view, 4> kKeys{"grand_total", "total", "total_amount",
                                                    "total_w_tax"};
    for (const std::string_view key : kKeys) {
        if (const Json* value = presentValue(payload, key)) {
            // Only the first present key is tried: a later one may hold a different total.
            if (const auto amount = OfflineOrderViewModel::castToDouble(*value))
                return *amount;
            break;
        }
    }
    if (const auto amount = OfflineOrderViewModel::castToDouble(jsonText(totalWithTax)))
        return *amount;
    return 0.0;
}

// The back end's money texts lead with the currency: "&#36;;12.50" or "NZD 12.50".
QString currencyOfMoneyText(const QString& text) {
    // The cut keeps the first semicolon, so "&#36;;12.50" gives "&#36;" whole. "NZD 12.50" has
    // none and is cut before the blank, giving "NZD"; a bare "12.50" gives an empty text.
    if (const qsizetype semicolon = text.indexOf(QLatin1Char(';')); semicolon >= 0)
        return text.left(semicolon + 1);
    if (const qsizetype blank = text.indexOf(QLatin1Char(' ')); blank >= 0)
        return text.left(blank);
    return {};
}

// Tries four sources in turn: the payload's own currency keys, the money text of the subtotal in
// the back end's answer, that answer's currency code, and last the row's total text. As with the
// amount, only the first present key of the payload is read; if it is blank, the search moves on
// to the answer.
QString extractCurrency(const Json& payload, const QString& totalWithTax) {
    constexpr std::array<std::string_view, 5> kKeys{"currency_sign", "currency_code", "currency",
                                                    "currency_symbol", "currencyCode"};
    for (const std::string_view key : kKeys) {
        if (const Json* value = presentValue(payload, key)) {
            const QString text = textForm(*value).trimmed();
            if (!text.isEmpty())
                return text;
            break;
        }
    }
    const Json* answer = presentValue(payload, "server_response");
    // Walks down server_response, details, order_detail, total_details and subtotal. A level that
    // is missing or no object leaves the pointer null, which skips this source instead of failing.
    const Json* subtotal = answer;
    for (const std::string_view key : {"details", "order_detail", "total_details", "subtotal"}) {
        if (!subtotal || !subtotal->is_object()) {
            subtotal = nullptr;
            break;
        }
        subtotal = presentValue(*subtotal, key);
    }
    if (subtotal) {
        const QString sign = currencyOfMoneyText(textForm(*subtotal));
        if (!sign.isEmpty())
            return sign;
    }
    if (answer && answer->is_object()) {
        if (const Json* code = presentValue(*answer, "currency_code")) {
            const QString text = textForm(*code).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return OfflineOrderViewModel::detectCurrencyFromString(totalWithTax);
}

} // namespace

std::optional<double> OfflineOrderViewModel::castToDouble(const Json& value) {
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    // Decoding has to come first, or the digits of a character reference would join the number.
    // "&#36;1,250.50" becomes "$1,250.50", keeps "1250.50" and reads as 1250.5.
    const QString decoded = decodeHtmlEntities(toQString(value.get<std::string>()));
    QString kept;
    for (const QChar c : decoded)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'))
            kept += c;
    if (kept.isEmpty())
        return std::nullopt;
    return readRealNumber(kept);
}

QString OfflineOrderViewModel::detectCurrencyFromString(const QString& text) {
    if (text.isEmpty())
        return {};
    // Digits, blanks and stops end the run, so "NZD 12.50" gives "NZD" and "$12.50" gives "$"; a
    // text of digits alone gives nothing.
    static const QRegularExpression run(QStringLiteral("[A-Za-z$€£¥₹₱]+"));
    const QRegularExpressionMatch match = run.match(text);
    if (!match.hasMatch())
        return {};
    return match.captured(0).remove(QLatin1Char(';')).trimmed();
}

namespace {

// Whether the order's sale is still kept here unfinished: its cart holds lines and names this
// order as its attempt, neither queued nor kept to be sent as a phone order.
bool saleKeptFor(const OfflineOrderViewModel& view) {
    if (view.localCartId.isEmpty())
        return false;
    try {
        // The link is compared because a cart may since have been tied to another attempt; the
        // older order then no longer counts as its sale.
        const std::optional<CartHeaderSnapshot> header =
            LocalDatabase::getCartHeaderById(view.localCartId);
        return header && !header->hasQueuedOrder &&
               header->status != QLatin1String("phone_order_pending") &&
               header->linkedLocalOrderId == view.localOrderId && header->itemCount > 0;
    } catch (const std::exception&) {
        // A cart that cannot be read counts as not kept, so one failed lookup does not stop the
        // order from being listed.
        return false;
    }
}

} // namespace

// Either key marks the order by its mere presence, whatever its value.
bool OfflineOrderViewModel::takenLocally(const db::Order& row) {
    if (row.status.toLower() == QLatin1String("queued"))
        return true;
    const Json& sent = row.orderDataJson;
    return sent.is_object() &&
           (sent.contains("queued_order") || sent.contains(LocalDatabase::kCompletedLocallyKey));
}

// The order of the steps matters: status and synced are set before isRefused and isSetAside are
// asked, and localCartId is set before saleKeptFor looks the cart up.
OfflineOrderViewModel OfflineOrderViewModel::fromOrder(const db::Order& row) {
    OfflineOrderViewModel view;
    view.localOrderId = row.localOrderId.value_or(QString());
    view.orderId = row.orderId;
    view.orderNumber = row.orderNumber;
    view.customer = row.customer;
    // A payload that is no object is replaced by an empty one, so the view always carries an
    // object; the category then falls back to "dinein" and the amount to the row's total.
    view.payload = row.orderDataJson.is_object() ? row.orderDataJson : Json::object();
    view.orderCategory = row.orderCategory;
    if (view.orderCategory.isEmpty()) {
        const Json* category = presentValue(view.payload, "order_category");
        view.orderCategory = category ? textForm(*category) : QString();
        if (view.orderCategory.isEmpty())
            view.orderCategory = QStringLiteral("dinein");
    }
    view.status = row.status;
    view.amount = extractAmount(view.payload, row.totalWTax);
    view.currency = extractCurrency(view.payload, row.totalWTax);
    view.createdAt = row.createdAt;
    view.synced = row.synced;
    view.syncAttemptedAt = row.syncAttemptedAt;
    view.syncedAt = row.syncedAt;
    const Json& sent = row.orderDataJson;
    if (view.isRefused() || view.isSetAside()) {
        // The back end answered it: nothing is awaited, and its sale is not on any screen.
        if (const Json* reason = presentValue(view.payload, "refused_reason"))
            view.refusedReason = textForm(*reason);
        if (sent.is_object() && sent.contains("local_cart_id"))
            view.localCartId = textForm(sent["local_cart_id"]);
        return view;
    }
    if (sent.is_object()) {
        // A recorded error alone does not settle the order, so it counts as awaiting an answer,
        // unless the sale was finished on this till.
        view.awaitingAnswer = !row.synced && sent.contains("last_error") && !takenLocally(row);
        if (sent.contains("local_cart_id"))
            view.localCartId = textForm(sent["local_cart_id"]);
    }
    // An attempt recorded for a sale and never answered (the till stopped while it waited) is
    // in doubt as one answered with an error is: the back end may hold it.
    if (!row.synced && !view.awaitingAnswer && sent.is_object() && !takenLocally(row))
        view.awaitingAnswer = saleKeptFor(view);
    // Only a card order waits for its page: a cash order the back end made is paid.
    const bool card = sent.is_object() && sent.contains("payment_provider") &&
                      textForm(sent["payment_provider"]) == QLatin1String("windcave");
    // Needs a synced row, while awaitingAnswer needs an unsynced one, so a view never has both
    // flags set.
    if (row.synced && card)
        view.awaitingPayment = saleKeptFor(view);
    return view;
}

// The status is compared exactly, unlike "queued", which is matched in any case. Once the row is
// synced, the old status no longer makes it refused.
bool OfflineOrderViewModel::isRefused() const {
    return !synced && status == QLatin1String(LocalDatabase::kRefusedStatus);
}

bool OfflineOrderViewModel::isSetAside() const {
    return !synced && status == QLatin1String(LocalDatabase::kSetAsideStatus);
}

QString OfflineOrderViewModel::formattedTotal() const {
    const QString amountText = QString::number(amount, 'f', 2);
    return currency.isEmpty() ? amountText : currency + QLatin1Char(' ') + amountText;
}

// The first match wins. A synced row whose status still says "queued" reads "Synced", and a queued
// one reads "Queued" before awaitingAnswer is looked at.
QString OfflineOrderViewModel::statusLabel() const {
    if (isRefused())
        return QStringLiteral("Refused");
    if (isSetAside())
        return QStringLiteral("Set aside");
    if (synced && awaitingPayment)
        return QStringLiteral("Awaiting payment");
    if (synced)
        return QStringLiteral("Synced");
    if (status.toLower() == QLatin1String("queued"))
        return QStringLiteral("Queued");
    if (awaitingAnswer)
        return QStringLiteral("Awaiting an answer");
    return QStringLiteral("Pending");
}

} // namespace model
