#pragma once

#include "model/json_read.h"

#include <functional>

namespace model {

// Object edits in time linear in the object's size. The ordered object type looks a key up by
// searching every key and erases by shifting every later member, so a loop of `object[key] = v` or
// `erase(it)` over an object from outside (which may carry 200,000 keys) takes minutes.

// Copies every member of `from` into `into`: a key `into` already has takes the new value in its
// place, any other is added at the end, in `from`'s order. `from` that is not an object adds
// nothing.
void mergeMembers(Json& into, const Json& from);

// Drops every member for which `drop(key, value)` holds, keeping the others in order.
void eraseMembersIf(Json& object, const std::function<bool(const std::string&, const Json&)>& drop);

} // namespace model
