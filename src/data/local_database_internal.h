#pragma once

// Helpers that several parts of the storage facade share; not for use outside src/data.

#include "model/pending_cart/cart_header_snapshot.h"

namespace db {
struct CartHeaderData;
}

namespace storage_internal {

// A cart headers row as a snapshot, field by field.
model::CartHeaderSnapshot cartHeaderFromDb(const db::CartHeaderData& row);
// Insert, or update of the stored header with the same local cart id, from a whole snapshot.
void storeCartHeader(const model::CartHeaderSnapshot& header);
// Drops what the cart store remembers of its last write (the database object changes).
void forgetStoredCart();

} // namespace storage_internal
