#pragma once

#include "model/user_details_model.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// The signed-in user as a sale reads it at the till.
namespace signedin {

inline const QString kUserUnreadable =
    QStringLiteral("Could not read the signed-in user. Please sign in again.");

using ReadUser = std::function<QCoro::Task<model::UserDetailsModel>()>;

// The user that `read` gives (the stored user when `read` is unset), or none when the read throws
// or finds nobody: a stored record that does not read comes back as nobody. A checkout stops on
// none, since an unknown user would route a cashier's sale as a waiter's or as a server cart's.
QCoro::Task<std::optional<model::UserDetailsModel>> readSignedInUser(ReadUser read);

} // namespace signedin
