/*
 * Empties the reviews table, calls written and returns the count that deleteAll gives.
 */
#include "database/daos/reviews_dao.h"

#include "database/tables/reviews_table.h"

namespace db {

int ReviewsDao::deleteAllReviews() {
    const int n = m_db.reviews().deleteAll();
    written(QStringLiteral("reviews"));
    return n;
}

} // namespace db
