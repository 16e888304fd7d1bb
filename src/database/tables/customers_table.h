/*
 * Declares the local customers table from one column list, which is expanded into the Customer
 * row, the companion used for writes, the table definition and the column getters. Rows have two
 * identities: id is the local primary key, and client_id is the unique key that matches a row to
 * the back end's customer. CustomersDef joins the types, the SQL name and the keys, and
 * CustomersTable gives them to the generic Table. The list marks no column Nullable; its optional
 * texts default to an empty string instead.
 */
#pragma once

#include "database/schema/table.h"

// The merchant's customers as the back end lists them, one row per customer (client_id). The
// e-mail address is not a key: customers without one all carry "" there.
#define POS_DB_CUSTOMERS_COLUMNS(COL)                                                              \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(clientId, "client_id", Text, Required, none())                                             \
    COL(merchantId, "merchant_id", Text, Required, none())                                         \
    COL(socialStrategy, "social_strategy", Text, NotNull, text(""))                                \
    COL(firstName, "first_name", Text, Required, none())                                           \
    COL(lastName, "last_name", Text, Required, none())                                             \
    COL(emailAddress, "email_address", Text, Required, none())                                     \
    COL(password, "password", Text, NotNull, text(""))                                             \
    COL(street, "street", Text, NotNull, text(""))                                                 \
    COL(city, "city", Text, NotNull, text(""))                                                     \
    COL(state, "state", Text, NotNull, text(""))                                                   \
    COL(zipcode, "zipcode", Text, NotNull, text(""))                                               \
    COL(countryCode, "country_code", Text, NotNull, text(""))                                      \
    COL(locationName, "location_name", Text, NotNull, text(""))                                    \
    COL(contactPhone, "contact_phone", Text, Required, none())                                     \
    COL(lostPasswordToken, "lost_password_token", Text, NotNull, text(""))                         \
    COL(dateCreated, "date_created", Text, NotNull, text(""))                                      \
    COL(dateModified, "date_modified", Text, NotNull, text(""))                                    \
    COL(lastLogin, "last_login", Text, NotNull, text(""))                                          \
    COL(ipAddress, "ip_address", Text, NotNull, text(""))                                          \
    COL(status, "status", Text, NotNull, text(""))                                                 \
    COL(token, "token", Text, NotNull, text(""))                                                   \
    COL(mobileVerificationCode, "mobile_verification_code", Text, NotNull, text(""))               \
    COL(mobileVerificationDate, "mobile_verification_date", Text, NotNull, text(""))               \
    COL(customField1, "custom_field1", Text, NotNull, text(""))                                    \
    COL(customField2, "custom_field2", Text, NotNull, text(""))                                    \
    COL(avatar, "avatar", Text, NotNull, text(""))                                                 \
    COL(emailVerificationCode, "email_verification_code", Text, NotNull, text(""))                 \
    COL(isGuest, "is_guest", Text, NotNull, text(""))                                              \
    COL(devicePlatform, "device_platform", Text, NotNull, text(""))                                \
    COL(deviceId, "device_id", Text, NotNull, text(""))                                            \
    COL(enabledPush, "enabled_push", Text, NotNull, text(""))                                      \
    COL(registrationType, "registration_type", Text, NotNull, text(""))                            \
    COL(verifyCodeRequested, "verify_code_requested", Text, NotNull, text(""))                     \
    COL(singleAppMerchantId, "single_app_merchant_id", Text, NotNull, text(""))                    \
    COL(socialId, "social_id", Text, NotNull, text(""))                                            \
    COL(paymentCustomerId, "payment_customer_id", Text, NotNull, text(""))                         \
    COL(singleAppDeviceUiid, "single_app_device_uiid", Text, NotNull, text(""))                    \
    COL(paymentCustomerType, "payment_customer_type", Text, NotNull, text(""))                     \
    COL(authorUrl, "author_url", Text, NotNull, text(""))                                          \
    COL(availablePoints, "available_points", Real, NotNull, real(0.0))                             \
    COL(availablePointsLabel, "available_points_label", Text, NotNull, text(""))                   \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

// CustomersDef mentions the table class, and the table class is built on Table<CustomersDef>, so
// one of the two names has to be introduced first.
class CustomersTable;

// Types follow the list, not the column names: is_guest, enabled_push, date_created and last_login
// are Text, so they are read as strings and not as flags or date-times. created_at and updated_at
// are DateTime, default to now() and are separate from date_created and date_modified.
struct Customer {
    POS_DB_CUSTOMERS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(Customer, POS_DB_CUSTOMERS_COLUMNS)
};

// An insert has to give clientId, merchantId, firstName, lastName, emailAddress and contactPhone,
// which have no default; for a customer without an e-mail address that means passing "" rather
// than leaving it out. The other text columns fall back to "" and availablePoints to 0.0.
struct CustomersCompanion {
    // In an update, absent and empty differ: leaving city absent keeps the stored city, while ""
    // erases it. Null is no way to clear it, since city is NotNull and a null is refused there.
    POS_DB_CUSTOMERS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(CustomersCompanion, Customer, POS_DB_CUSTOMERS_COLUMNS, false)
    POS_DB_COMPANION_INSERT(CustomersCompanion, POS_DB_CUSTOMERS_COLUMNS)
};

struct CustomersDef {
    // The keys below refer to columns by idx_ plus the member name, so renaming clientId or id in
    // the list means renaming it in the keys too.
    POS_DB_TABLE_DEF(CustomersTable, Customer, CustomersCompanion, "customers",
                     POS_DB_CUSTOMERS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    // Keyed on the back end's customer id: an e-mail key would fold every customer without an
    // address into one cached row.
    static std::vector<std::vector<int>> uniqueKeys() { return {{idx_clientId}}; }
};

class CustomersTable : public Table<CustomersDef> {
public:
    using Table::Table;
    // Expands the same list once more, so a changed member name in a COL entry reaches the row,
    // the companion and the getters together, and callers of each have to follow.
    POS_DB_CUSTOMERS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
