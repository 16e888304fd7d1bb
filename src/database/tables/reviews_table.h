/*
 * Defines a table for reading and clearing: the column list is expanded into the row, the
 * definition and the getters, with no type for writes. ReviewsDef passes void where the other
 * definitions name their companion.
 */
#pragma once

#include "database/schema/table.h"

// Customer reviews of the merchant. Nothing writes rows (the table is only cleared at sign-out),
// so there is no companion.
#define POS_DB_REVIEWS_COLUMNS(COL)                                                                \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(reviewId, "review_id", Text, Required, none())                                             \
    COL(merchantId, "merchant_id", Text, Nullable, none())                                         \
    COL(clientId, "client_id", Text, Nullable, none())                                             \
    COL(review, "review", Text, Nullable, none())                                                  \
    COL(rating, "rating", Real, Required, none())                                                  \
    COL(asAnonymous, "as_anonymous", Text, Nullable, none())                                       \
    COL(dateCreated, "date_created", DateTime, Nullable, none())                                   \
    COL(customerName, "customer_name", Text, Nullable, none())                                     \
    COL(avatar, "avatar", Text, Nullable, none())                                                  \
    COL(datePosted, "date_posted", Text, Nullable, none())                                         \
    COL(replyJson, "reply_json", JsonList, NotNull, text("[]"))                                    \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class ReviewsTable;

struct Review {
    // rating is Required, while the customer's details and the review text may be null. The two
    // dates differ in kind: dateCreated is a nullable date and time, datePosted a nullable text,
    // so they can't be compared directly.
    POS_DB_REVIEWS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(Review, POS_DB_REVIEWS_COLUMNS)
};

// With void as the companion type, adding writes means first declaring a companion from the same
// column list and naming it here.
struct ReviewsDef {
    POS_DB_TABLE_DEF(ReviewsTable, Review, void, "reviews", POS_DB_REVIEWS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    // A review is identified by reviewId alone; merchantId is nullable and plays no part in the
    // key.
    static std::vector<std::vector<int>> uniqueKeys() { return {{idx_reviewId}}; }
};

class ReviewsTable : public Table<ReviewsDef> {
public:
    using Table::Table;
    POS_DB_REVIEWS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
