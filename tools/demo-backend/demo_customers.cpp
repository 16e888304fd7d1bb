/*
 * Answers the demo back end's requests for the merchant's profile, customers, registrations and
 * address suggestions from fixed data in memory. In answerCustomers the path must be a known one
 * and the POS key must belong to a user before the path's own answer is built in an envelope. The
 * customer list is built once and not changed, so a registration is acknowledged but does not show
 * in later lists or searches. answerPlaces stands apart: it checks the maps key instead and
 * answers without the envelope.
 */
#include "demo_customers.h"

namespace demobackend {

namespace {

using Json = nlohmann::ordered_json;

// Missing values are kept as empty text instead of being left out, so lower() can read the name
// and e-mail keys of each customer.
Json customer(const std::string& id, const std::string& first, const std::string& last,
              const std::string& email, const std::string& phone, int points) {
    return {{"client_id", id},
            {"first_name", first},
            {"last_name", last},
            {"email_address", email},
            {"contact_phone", phone},
            {"available_points", points},
            {"available_points_label", "Available points: " + std::to_string(points)}};
}

// The four customers of the retail walk, two sharing an e-mail address, two without one, and
// generated ones up to 300.
const Json& allCustomers() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and searches see the customers in the same order.
    static const Json list = [] {
        Json all = Json::array(
            {customer("501", "Aroha", "Ngata", "aroha@example.com", "021 555 0101", 340),
             customer("502", "Ben", "", "ben.t@example.com", "", 75),
             customer("503", "Mereana", "Walker", "mereana@example.com", "022 555 0199", 1200),
             customer("504", "Andrew", "Li", "andrew.li@example.com", "", 0),
             customer("505", "Sam", "Reid", "reid.family@example.com", "021 555 0142", 20),
             customer("506", "Jo", "Reid", "reid.family@example.com", "021 555 0143", 0),
             customer("507", "Tane", "Parata", "", "027 555 0170", 0),
             customer("508", "Lucy", "Fang", "", "", 0)});
        const char* firsts[] = {"Ava",   "Noah", "Isla", "Leo",  "Mia",  "Liam", "Ruby",
                                "Arlo",  "Zoe",  "Eli",  "Nina", "Hemi", "Kiri", "Oscar",
                                "Grace", "Finn", "Maya", "Jack", "Ella", "Nikau"};
        const char* lasts[] = {"Smith", "Brown", "Wilson", "Taylor", "Singh",
                               "Patel", "Chen",  "Kaur",   "Young",  "Moore",
                               "King",  "Hall",  "Wood",   "Clark",  "Scott"};
        // Fills the list from the eight fixed customers up to 300, so i runs from 0 to 291 and the
        // ids from 600 to 891. First names change fastest: i = 21 gives Noah Brown with 277 points
        // (777 % 500). The divisors 20 and 15 are the lengths of the two name arrays and must
        // change with them.
        for (int i = 0; all.size() < 300; ++i) {
            const std::string first = firsts[i % 20];
            const std::string last = lasts[(i / 20) % 15];
            std::string mail = first + "." + last + std::to_string(i) + "@example.com";
            for (char& c : mail)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            all.push_back(customer(std::to_string(600 + i), first, last, mail,
                                   "021 600 " + std::to_string(1000 + i), (i * 37) % 500));
        }
        return all;
    }();
    return list;
}

Json merchantInfo() {
    return {{"merchant_name", "Harbour Kitchen"},
            {"contact_phone", "09 555 0100"},
            {"address", "12 Quay Street, Auckland CBD"},
            {"cuisine", "Modern New Zealand"},
            {"free_delivery", "0"},
            {"ratings", {{"ratings", "4.6"}, {"votes", "212"}}},
            {"rating_text", "Very good"},
            {"background_image", ""},
            {"latitude", "-36.8442"},
            {"lontitude", "174.7676"},
            {"merchant_tax_number", "123-456-789"},
            {"opening_hours",
             Json::array({{{"day", "Monday"}, {"hours", "11:00 - 21:00"}, {"open_text", "Open"}},
                          {{"day", "Sunday"}, {"hours", "Closed"}, {"open_text", "Closed"}}})},
            {"payment_list", {{"cod", "Cash"}, {"poli", ""}, {"pyr", ""}}},
            {"information", "Kitchen closes 30 minutes before the doors."}};
}

// An address's position here becomes the number in its place_id, so inserting one in the middle
// renumbers those after it.
const char* kAddresses[] = {
    "12 Quay Street, Auckland CBD",
    "12 Queen Street, Auckland CBD",
    "12 Quarry Road, Drury",
    "4 Ponsonby Road, Ponsonby, Auckland",
    "88 Karangahape Road, Auckland",
    "3 Tamaki Drive, Mission Bay, Auckland",
    "150 Dominion Road, Mount Eden",
    "27 Jervois Road, Herne Bay, Auckland",
    "9 Lambton Quay, Wellington",
    "61 Cuba Street, Te Aro, Wellington",
    "200 Colombo Street, Christchurch",
    "14 Marine Parade, Napier",
};

// Details that are left out become a JSON null, so the key is present in refusals too.
Json envelope(int code, const std::string& msg, Json details = nullptr) {
    return {{"code", code}, {"msg", msg}, {"details", std::move(details)}};
}

// The key must exist and hold text: reading a missing key of a constant JSON object is undefined,
// and a value of another type throws.
QString lower(const Json& c, const char* key) {
    return QString::fromStdString(c[key].get<std::string>()).toLower();
}

} // namespace

std::optional<DemoAnswer> answerCustomers(const DemoMerchant& merchant, const QString& apiPath,
                                          const Pairs& query) {
    static const QStringList paths{"/getMerchantInfo",        "/ListCustomers",
                                   "/ListCustomersbyname",    "/customerRegisters",
                                   "/PhoneCustomerRegisters", "/PhoneCustomerRegisters_posoffline"};
    if (!paths.contains(apiPath))
        return std::nullopt;
    // The refusal is HTTP 200 with code 2 in the body, so the status alone does not show it.
    if (!merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys"))))
        return DemoAnswer{200, envelope(2, "Invalid POS key")};
    if (apiPath == QLatin1String("/getMerchantInfo"))
        return DemoAnswer{200, envelope(1, "ok", {{"data", merchantInfo()}})};
    if (apiPath == QLatin1String("/ListCustomers"))
        return DemoAnswer{200, envelope(1, "ok", {{"customers", allCustomers()}})};
    if (apiPath == QLatin1String("/ListCustomersbyname")) {
        const QString name = pairValue(query, QStringLiteral("name")).trimmed().toLower();
        Json found = Json::array();
        for (const Json& c : allCustomers()) {
            // The fields are joined with spaces so that one search can span them: "jo reid" finds
            // one customer, "reid" finds both Sam and Jo.
            const QString text = lower(c, "first_name") + QLatin1Char(' ') + lower(c, "last_name") +
                                 QLatin1Char(' ') + lower(c, "email_address");
            // An empty name is contained in any text and so returns the first 50 customers.
            // Matches past 50 are dropped without notice.
            if (text.contains(name) && found.size() < 50)
                found.push_back(c);
        }
        if (found.empty())
            return DemoAnswer{200, envelope(2, "No customers found")};
        return DemoAnswer{200, envelope(1, "ok", {{"customers", found}})};
    }
    const QString email = pairValue(query, QStringLiteral("email_address")).trimmed().toLower();
    if (apiPath == QLatin1String("/customerRegisters")) {
        // A blank address skips the comparison; otherwise it would count as a duplicate of the
        // customers who have no e-mail.
        for (const Json& c : allCustomers())
            if (!email.isEmpty() && lower(c, "email_address") == email)
                return DemoAnswer{200, envelope(2, "A customer with this email already exists")};
        return DemoAnswer{200, envelope(1, "Customer registered successfully")};
    }
    // Only the two phone registrations get this far. A delivery whose address is missing or blank
    // is refused with HTTP 400 as well as code 2.
    if (pairValue(query, QStringLiteral("order_type")) == QLatin1String("delivery") &&
        pairValue(query, QStringLiteral("address")).trimmed().isEmpty())
        return DemoAnswer{400, envelope(2, "Address required")};
    if (apiPath == QLatin1String("/PhoneCustomerRegisters"))
        return DemoAnswer{200, envelope(1, "Customer details saved")};
    const std::string first = pairValue(query, QStringLiteral("first_name")).toStdString();
    const std::string last = pairValue(query, QStringLiteral("last_name")).toStdString();
    // The new id is 900 + 300 = 1200, above the list's highest, 891, and the same on each call
    // because the list does not grow. Here "lat" is text while "lng" is a number, so a reader has
    // to accept both.
    return DemoAnswer{
        200, envelope(1, "Customer details saved",
                      {{"delivery_fee", "4.50"},
                       {"lat", "-36.8442"},
                       {"lng", 174.7676},
                       {"name", last.empty() ? first : first + " " + last},
                       {"client_id", std::to_string(900 + allCustomers().size())},
                       {"email", email.toStdString()},
                       {"address", pairValue(query, QStringLiteral("address")).toStdString()},
                       {"phone", pairValue(query, QStringLiteral("phone")).toStdString()}})};
}

DemoAnswer answerPlaces(const Pairs& query) {
    // A wrong key also gets HTTP 200; the refusal is in "status", beside an empty list.
    if (pairValue(query, QStringLiteral("key")) != QLatin1String(kDemoMapsKey))
        return DemoAnswer{200,
                          {{"status", "REQUEST_DENIED"},
                           {"error_message", "The provided API key is invalid."},
                           {"predictions", Json::array()}}};
    const QString input = pairValue(query, QStringLiteral("input")).trimmed().toLower();
    Json predictions = Json::array();
    int n = 0;
    for (const char* address : kAddresses) {
        // Counted before the filter, so an address keeps its number whatever is typed: "quay"
        // yields demo-place-1 and demo-place-9. Empty input matches the whole array.
        ++n;
        if (!QString::fromUtf8(address).toLower().contains(input))
            continue;
        predictions.push_back({{"description", address},
                               {"place_id", "demo-place-" + std::to_string(n)},
                               {"reference", "demo-ref-" + std::to_string(n)}});
    }
    return DemoAnswer{
        200,
        {{"predictions", predictions}, {"status", predictions.empty() ? "ZERO_RESULTS" : "OK"}}};
}

} // namespace demobackend
