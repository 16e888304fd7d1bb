#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace db {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class T> class Value;
template <class T> struct IsValue : std::false_type {};
template <class T> struct IsValue<Value<T>> : std::true_type {};

// One column of a partial row (a companion): absent, present with null, or present with a value.
// Absent leaves the column out of the statement: an insert takes the column's default, an update
// keeps the stored value. A present null writes NULL (and is refused for a NOT NULL column).
//
//     Value<QString> a;                  // absent
//     Value<QString> n = std::nullopt;   // present null
//     Value<QString> v = "text";         // present value
template <class T> class Value {
public:
    Value() = default;
    Value(std::nullopt_t) noexcept
        : m_state(State::Null) {}
    Value(const T& value)
        : m_state(State::Present)
        , m_value(value) {}
    Value(T&& value)
        : m_state(State::Present)
        , m_value(std::move(value)) {}
    // Present: a value, or null when the optional is empty.
    Value(const std::optional<T>& value)
        : m_state(value ? State::Present : State::Null)
        , m_value(value ? *value : T{}) {}
    template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !IsOptional<std::remove_cvref_t<U>>::value && !IsValue<std::remove_cvref_t<U>>::value)
        Value(U&& value)
        : m_state(State::Present)
        , m_value(std::forward<U>(value)) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    bool isAbsent() const { return m_state == State::Absent; }
    bool isPresent() const { return m_state != State::Absent; }
    bool isNull() const { return m_state == State::Null; }
    // Present with a value (not null).
    bool hasValue() const { return m_state == State::Present; }

    // Only meaningful when hasValue().
    const T& value() const { return m_value; }
    // The value, or nullptr when absent or null.
    const T* get() const { return hasValue() ? &m_value : nullptr; }
    std::optional<T> toOptional() const {
        return hasValue() ? std::optional<T>(m_value) : std::nullopt;
    }

    friend bool operator==(const Value& a, const Value& b) {
        return a.m_state == b.m_state && (a.m_state != State::Present || a.m_value == b.m_value);
    }

private:
    enum class State : unsigned char { Absent, Null, Present };
    State m_state = State::Absent;
    T m_value{};
};

// A value that an `insert` constructor must be given; it has no default, so leaving one out of
// the designated initialiser is a compile error.
template <class T> struct Required {
    template <class U>
    requires std::is_constructible_v<T, U&&> Required(U&& v)
        : value(std::forward<U>(v)) {}
    T value;
};

} // namespace db
