#pragma once

#include "database/daos/dao_base.h"

namespace db {

// The reviews table is never written by the application, only emptied.
class ReviewsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    int deleteAllReviews();
};

} // namespace db
