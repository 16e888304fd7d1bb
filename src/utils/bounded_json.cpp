#include "utils/bounded_json.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace boundedjson {

namespace {

// Below this many keys a repeated key is looked for by comparing with every earlier one.
constexpr std::size_t kSmallObject = 8;

// Builds the value from the parser's events. An open object or list collects its members in a
// vector of its own and becomes a value only when it closes, so that nothing is ever inserted into
// the ordered object type one key at a time (each insert would search all earlier keys, and each
// growth of its storage copies every member deeply).
class Builder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit Builder(Json& root)
        : m_root(root) {}

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return place(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return place(Json(value)); }
    bool string(string_t& value) { return place(Json(std::move(value))); }
    bool binary(binary_t& value) { return place(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(true); }
    bool key(string_t& key) {
        m_stack.back().members.emplace_back(std::move(key), Json());
        return true;
    }
    bool end_object() {
        Frame& frame = m_stack.back();
        *frame.target = Json(Json::value_t::object);
        fillObject(*frame.target->get_ptr<Json::object_t*>(), frame.members);
        m_stack.pop_back();
        return true;
    }

    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        Frame& frame = m_stack.back();
        *frame.target = Json(Json::value_t::array);
        *frame.target->get_ptr<Json::array_t*>() = std::move(frame.items);
        m_stack.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    bool tooMany() const { return m_tooMany; }

private:
    struct Frame {
        Json* target = nullptr;
        bool isObject = false;
        Json::array_t items;                               // a list's values
        std::vector<std::pair<std::string, Json>> members; // an object's keys, repeats included
    };

    // Where the next value goes: the root, the open list, or the open object's last key. The
    // address stays valid while the value is open, because only the innermost open container grows.
    Json* slot() {
        if (m_stack.empty())
            return &m_root;
        Frame& frame = m_stack.back();
        if (frame.isObject)
            return &frame.members.back().second;
        frame.items.emplace_back();
        return &frame.items.back();
    }

    // Counts a value; false once there are more than the bound allows.
    bool count() {
        if (++m_values <= kMaxValues)
            return true;
        m_tooMany = true;
        return false;
    }

    bool place(Json&& value) {
        if (!count())
            return false;
        *slot() = std::move(value);
        return true;
    }

    bool open(bool isObject) {
        if (!count())
            return false;
        if (m_stack.size() >= static_cast<std::size_t>(kMaxDepth)) {
            m_tooDeep = true;
            return false;
        }
        Json* target = slot();
        m_stack.push_back(Frame{target, isObject, {}, {}});
        return true;
    }

    // Moves the members into the object in order; a repeated key keeps its first place and takes
    // its last value.
    static void fillObject(Json::object_t& object,
                           std::vector<std::pair<std::string, Json>>& members) {
        const std::size_t n = members.size();
        std::vector<bool> dropped(n, false);
        if (n <= kSmallObject) {
            for (std::size_t i = 1; i < n; ++i)
                for (std::size_t j = 0; j < i; ++j)
                    if (!dropped[j] && members[j].first == members[i].first) {
                        members[j].second = std::move(members[i].second);
                        dropped[i] = true;
                        break;
                    }
        } else {
            std::vector<std::size_t> order(n);
            std::iota(order.begin(), order.end(), std::size_t(0));
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return members[a].first < members[b].first;
            });
            for (std::size_t run = 0; run < n;) {
                std::size_t end = run + 1;
                while (end < n && members[order[end]].first == members[order[run]].first)
                    ++end;
                if (end - run > 1) {
                    // The sort is stable: the run lists the occurrences in input order.
                    members[order[run]].second = std::move(members[order[end - 1]].second);
                    for (std::size_t k = run + 1; k < end; ++k)
                        dropped[order[k]] = true;
                }
                run = end;
            }
        }
        auto& storage = static_cast<Json::object_t::Container&>(object);
        storage.reserve(n -
                        static_cast<std::size_t>(std::count(dropped.begin(), dropped.end(), true)));
        for (std::size_t i = 0; i < n; ++i)
            if (!dropped[i])
                storage.emplace_back(std::move(members[i].first), std::move(members[i].second));
        members.clear();
    }

    Json& m_root;
    std::vector<Frame> m_stack;
    std::size_t m_values = 0;
    bool m_tooDeep = false;
    bool m_tooMany = false;
};

} // namespace

Outcome parseDetailed(std::string_view text) {
    Outcome outcome;
    try {
        Json root;
        bool accepted = false;
        bool tooDeep = false;
        bool tooMany = false;
        {
            Builder builder(root);
            accepted = Json::sax_parse(text.begin(), text.end(), &builder,
                                       Json::input_format_t::json, /*strict=*/true);
            tooDeep = builder.tooDeep();
            tooMany = builder.tooMany();
        }
        if (accepted) {
            outcome.value = std::move(root);
        } else if (tooMany) {
            outcome.refusal = Refusal::TooMany;
            outcome.reason = QStringLiteral("more than %1 values").arg(kMaxValues);
        } else if (tooDeep) {
            outcome.refusal = Refusal::TooDeep;
            outcome.reason = QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth);
        } else {
            outcome.refusal = Refusal::NotJson;
            outcome.reason = QStringLiteral("not JSON");
        }
    } catch (const std::exception&) {
        outcome.value.reset();
        outcome.refusal = Refusal::Internal;
        outcome.reason = QStringLiteral("could not be read");
    }
    return outcome;
}

std::optional<Json> parse(std::string_view text) {
    return parseDetailed(text).value;
}

std::optional<Json> parse(const QByteArray& bytes) {
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::optional<Json> parse(const QString& text) {
    return parse(text.toUtf8());
}

} // namespace boundedjson
