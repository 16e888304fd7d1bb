/*
 * Both edits cast Json's ordered object to the vector of pairs beneath it, which avoids the key
 * search or member shift that its own insert and erase do for each member.
 */
#include "model/json_members.h"

#include <unordered_map>

namespace model {

void mergeMembers(Json& into, const Json& from) {
    if (!from.is_object() || from.empty())
        return;
    if (!into.is_object())
        into = Json::object();
    auto& members = static_cast<Json::object_t::Container&>(*into.get_ptr<Json::object_t*>());
    std::unordered_map<std::string, std::size_t> known;
    known.reserve(members.size() + from.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        known.emplace(members[i].first, i);
    members.reserve(members.size() + from.size());
    for (const auto& [key, value] : from.items()) {
        // The index offered is the slot a new key is about to fill: merging {b, c} into {a, b}
        // overwrites b at 1 and appends c at 2.
        const auto [found, added] = known.emplace(key, members.size());
        if (added)
            members.emplace_back(key, value);
        else
            members[found->second].second = value;
    }
}

void eraseMembersIf(Json& object,
                    const std::function<bool(const std::string&, const Json&)>& drop) {
    if (!object.is_object())
        return;
    auto& members = static_cast<Json::object_t::Container&>(*object.get_ptr<Json::object_t*>());
    Json::object_t::Container kept;
    kept.reserve(members.size());
    // The predicate sees each member before its value is moved out.
    for (auto& member : members)
        if (!drop(member.first, member.second))
            kept.emplace_back(member.first, std::move(member.second));
    members.swap(kept);
}

} // namespace model
