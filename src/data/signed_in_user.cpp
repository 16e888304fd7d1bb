/*
 * Awaits the user from the given reader or the local database, and turns both a thrown
 * std::exception and a blank record into nullopt with a logged warning, so callers test one
 * result.
 */
#include "data/signed_in_user.h"

#include "data/local_database.h"

#include <QLoggingCategory>

namespace signedin {

namespace {
Q_LOGGING_CATEGORY(lcSignedIn, "pos.data.signed_in_user")
} // namespace

QCoro::Task<std::optional<model::UserDetailsModel>> readSignedInUser(ReadUser read) {
    model::UserDetailsModel user;
    try {
        // Two awaits in one conditional expression are miscompiled by GCC 12: keep them apart.
        if (read)
            user = co_await read();
        else
            user = co_await LocalDatabase::getUserDetails();
    } catch (const std::exception& error) {
        qCWarning(lcSignedIn) << "signed-in user not read:" << error.what();
        co_return std::nullopt;
    }
    // A user equal to a default-constructed one counts as nobody.
    if (user == model::UserDetailsModel{}) {
        qCWarning(lcSignedIn) << "no signed-in user stored, or the stored one does not read";
        co_return std::nullopt;
    }
    co_return user;
}

} // namespace signedin
