/*
 * Turns a stored cart into the JSON body sent for a kept phone order, and settles which device,
 * merchant and user the request speaks for. An identity is resolved first, from a cart payload
 * with fallbacks from the signed-in user; the payload builder then takes it, along with the cart
 * header and lines. Building starts from a copy of the stored JSON, and header or line columns
 * mostly fill what that JSON lacks, though some keys are written whatever was stored. The
 * functions keep no state between calls and leave their inputs unchanged.
 */
#include "providers/offline_sync/phone_order_payload.h"

#include "database/tables/cart_items_table.h"
#include "model/number_text.h"

#include <array>

namespace offline_sync {

namespace {

using model::Json;

using IdentityMember = QString PhoneOrderIdentity::*;
// Ties a JSON or query key to the identity field that holds its value, so reading and writing
// share one table.
struct IdentityKey {
    const char* key;
    IdentityMember member;
};
// Resolving, the query and the payload all loop over this table, so a key added here reaches all
// three; the count in the array type must grow with it.
constexpr std::array<IdentityKey, 8> kIdentityKeys{{
    {"device_id", &PhoneOrderIdentity::deviceId},
    {"device_uiid", &PhoneOrderIdentity::deviceUiid},
    {"device_platform", &PhoneOrderIdentity::devicePlatform},
    {"code_version", &PhoneOrderIdentity::codeVersion},
    {"lang", &PhoneOrderIdentity::lang},
    {"pos_keys", &PhoneOrderIdentity::posKeys},
    {"merchant_id", &PhoneOrderIdentity::merchantId},
    {"pos_user_id", &PhoneOrderIdentity::posUserId},
}};

// The value under `key` when it is there and not null.
const Json* stored(const Json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    // The pointer leads into the object itself, so it must not be used after a change that moves
    // or removes that member.
    const auto found = object.find(key);
    return found != object.end() && !found->is_null() ? &*found : nullptr;
}

QString storedText(const Json& object, const char* key) {
    const Json* value = stored(object, key);
    return value ? model::textForm(*value) : QString();
}

// Null counts as missing and is replaced, but a stored empty string counts as present and stays.
void setUnlessStored(Json& object, const char* key, Json fallback) {
    if (!stored(object, key))
        object[key] = std::move(fallback);
}

// The first non-empty text among the customer object's `key`, the payload's `key` and the
// payload's `altKey`.
QString customerField(const Json& payload, const char* key, const char* altKey) {
    // A customer object with an empty or missing field does not end the search; the payload's own
    // keys are tried next.
    if (const Json* customer = stored(payload, "customer"); customer && customer->is_object()) {
        const QString text = storedText(*customer, key);
        if (!text.isEmpty())
            return text;
    }
    for (const char* candidate : {key, altKey}) {
        const QString text = storedText(payload, candidate);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString firstNonEmpty(std::initializer_list<QString> texts) {
    for (const QString& text : texts)
        if (!text.isEmpty())
            return text;
    return {};
}

// Builds one entry of the items array from the line's stored JSON, filling gaps from its columns.
Json linePayload(const db::CartItemData& line, const QString& merchantId) {
    Json out = line.payloadJson.is_object() ? line.payloadJson : Json::object();
    setUnlessStored(out, "item_id", model::jsonText(line.itemId));
    setUnlessStored(out, "category_id", model::jsonText(line.categoryId));
    // With no cooking reference the key is still sent, as null.
    setUnlessStored(out, "cooking_ref",
                    line.cookingRef.isEmpty() ? Json(nullptr) : model::jsonText(line.cookingRef));
    setUnlessStored(out, "qty", model::jsonText(model::wholeText(line.qty)));
    setUnlessStored(out, "price", model::jsonText(line.priceDescriptor));
    setUnlessStored(out, "two_flavors", "0");
    setUnlessStored(out, "notes", model::jsonText(line.notes.value_or(QString())));
    setUnlessStored(out, "merchant_id", model::jsonText(merchantId));
    setUnlessStored(out, "discount",
                    model::jsonText(line.discount ? model::numberText(*line.discount) : QString()));
    // Only the exact text "1" marks the line non-taxable; anything else, empty included, gives
    // "0".
    setUnlessStored(out, "non_taxable",
                    line.nonTaxable == QLatin1String("1") ? Json("1") : Json("0"));
    // Unlike the fields above, a non-empty column here replaces what the stored JSON holds; an
    // empty or absent one leaves the stored value alone. The same goes for the add-on quantities.
    if (line.subItemJson && line.subItemJson->is_object() && !line.subItemJson->empty())
        out["sub_item"] = *line.subItemJson;
    if (line.addonQtyJson && line.addonQtyJson->is_object() && !line.addonQtyJson->empty())
        out["addon_qty"] = *line.addonQtyJson;
    // Erasing invalidates the current iterator, so the loop goes on from the one erase returns and
    // advances by itself only when the entry is kept.
    for (auto it = out.begin(); it != out.end();) {
        // The rfind from position 0 is a prefix test: it matches only keys that begin with this
        // text.
        const bool emptyRequirement = it.key().rfind("require_addon_", 0) == 0 &&
                                      (it->is_null() || model::textForm(*it).isEmpty());
        it = emptyRequirement ? out.erase(it) : std::next(it);
    }
    return out;
}

} // namespace

// Each field falls back on its own: a payload with device_id "A1" and an empty lang keeps "A1" and
// takes "en". A payload that is no object gives the fallbacks throughout.
PhoneOrderIdentity PhoneOrderIdentity::resolve(const model::Json& newestCartPayload,
                                               const model::UserDetailsModel& user,
                                               const QString& computerName) {
    // Computer "TILL" and user id "7" give "TILL_7", used for both device fields.
    const QString deviceFallback = computerName + QLatin1Char('_') + user.posUserId;
    // The values are matched to fields by position, so their order must follow the struct's
    // declaration, not the key table.
    const PhoneOrderIdentity fallback{
        deviceFallback,       deviceFallback, QStringLiteral("windows"), QStringLiteral("2.3"),
        QStringLiteral("en"), user.posKey,    user.merchantId,           user.posUserId};
    PhoneOrderIdentity identity;
    for (const IdentityKey& named : kIdentityKeys) {
        const QString text = storedText(newestCartPayload, named.key);
        identity.*named.member = text.isEmpty() ? fallback.*named.member : text;
    }
    return identity;
}

api::Params PhoneOrderIdentity::query() const {
    api::Params params;
    for (const IdentityKey& named : kIdentityKeys)
        params.append({QString::fromLatin1(named.key), this->*named.member});
    return params;
}

// Overwrites identity values already in the payload, so a body agrees with the query made from the
// same identity.
void PhoneOrderIdentity::writeInto(model::Json& payload) const {
    for (const IdentityKey& named : kIdentityKeys)
        payload[named.key] = model::jsonText(this->*named.member);
}

model::Json phoneOrderPayload(const model::CartHeaderSnapshot& header,
                              const std::vector<db::CartItemData>& lines,
                              const PhoneOrderIdentity& identity) {
    Json out = header.payloadJson.is_object() ? header.payloadJson : Json::object();
    // Runs before the gaps are filled, so the identity wins over whatever the stored cart carried.
    identity.writeInto(out);
    setUnlessStored(out, "transaction_type", model::jsonText(header.orderType));
    out["phone_order"] = "1";
    setUnlessStored(out, "sub_total", model::jsonText(model::numberText(header.itemSubtotal)));
    // Each charge under its own name and the Total the cart showed: the fee total also holds the
    // packaging and the service fee, which are not the delivery. A cart stored without its
    // charges apart sends its fee total as the delivery charge.
    const Json& charges = header.adjustmentsJson;
    // One of the three keys is enough: with only a packaging fee stored, the delivery charge falls
    // to 0 instead of taking the fee total.
    const bool chargesApart =
        charges.is_object() && (charges.contains("delivery_fee") ||
                                charges.contains("packaging_fee") || charges.contains("service_fee"));
    // A charge that is missing or not a JSON number counts as 0.
    const auto adjustment = [&charges](const char* key) {
        return charges.is_object() && charges.contains(key) && charges.at(key).is_number()
                   ? charges.at(key).get<double>()
                   : 0.0;
    };
    // With delivery 3, packaging 2, service 1 and a fee total of 6, this sends 3; without separate
    // charges it sends 6.
    setUnlessStored(out, "delivery_charge",
                    model::jsonText(model::numberText(
                        chargesApart ? adjustment("delivery_fee") : header.feeTotal)));
    if (const double packaging = adjustment("packaging_fee"); packaging > 0)
        setUnlessStored(out, "packaging_charge", model::jsonText(model::numberText(packaging)));
    if (const double fee = adjustment("service_fee"); fee > 0)
        setUnlessStored(out, "service_fee", model::jsonText(model::numberText(fee)));
    setUnlessStored(out, "total_w_tax", model::jsonText(model::numberText(header.grandTotal)));
    setUnlessStored(out, "grand_total", model::jsonText(model::numberText(header.grandTotal)));
    setUnlessStored(out, "delivery_instruction", model::jsonText(header.notes.value_or(QString())));
    setUnlessStored(out, "address", "");
    if (const Json* found = stored(out, "order_total"); found && found->is_object()) {
        // A copy: adding keys to `out` may move its members.
        const Json totals = *found;
        const auto totalText = [](const Json& value) {
            return value.is_null() ? Json("0") : model::jsonText(model::textForm(value));
        };
        // The test is for the key alone, so a tax already present, even as null, is left as it is.
        if (!out.contains("tax") && totals.contains("tax"))
            out["tax"] = totalText(totals.at("tax"));
        if (!out.contains("taxable_total") && totals.contains("taxableTotal"))
            out["taxable_total"] = totalText(totals.at("taxableTotal"));
    }
    // Contact fields are always rewritten: stored JSON first, then the header column, and empty
    // text when neither has a value.
    out["customer_name"] = model::jsonText(firstNonEmpty(
        {customerField(out, "name", "customer_name"), header.customerName.value_or(QString())}));
    out["customer_email"] = model::jsonText(firstNonEmpty(
        {customerField(out, "email", "customer_email"), header.customerEmail.value_or(QString())}));
    // The payload's phone_no is reached in the first lookup, so it comes before the customer
    // object's phone_no, which only the second lookup reads.
    out["phone_no"] = model::jsonText(firstNonEmpty({customerField(out, "phone", "phone_no"),
                                                     customerField(out, "phone_no", "phone_no"),
                                                     header.customerPhone.value_or(QString())}));
    out["address"] = model::jsonText(firstNonEmpty(
        {customerField(out, "address", "address"), header.customerAddress.value_or(QString())}));
    // An empty provider is left out of the body altogether rather than sent blank.
    if (const auto provider = out.find("payment_provider");
        provider != out.end() &&
        (provider->is_null() || (provider->is_string() && provider->get<std::string>().empty())))
        out.erase(provider);
    // Stricter than the provider check: anything but a non-empty string is dropped, a numeric id
    // included.
    if (const auto client = out.find("client_id");
        client != out.end() && !(client->is_string() && !client->get<std::string>().empty()))
        out.erase(client);
    // Replaces any stored items, keeping the order of the given lines; no lines gives an empty
    // array.
    Json items = Json::array();
    for (const db::CartItemData& line : lines)
        items.push_back(linePayload(line, identity.merchantId));
    out["items"] = std::move(items);
    // The cart's own order id, the same on every attempt: a repeated upload is answered with the
    // order the back end already holds.
    if (header.linkedLocalOrderId && !header.linkedLocalOrderId->isEmpty())
        out["local_order_id"] = model::jsonText(*header.linkedLocalOrderId);
    return out;
}

} // namespace offline_sync
