#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qx {

// An enum's names as one table, both ways: written once, so a name shown and
// a name read back never drift apart.
template <class E>
struct EnumName {
    E value;
    const char* name;
};

// Whether the table lists every value of an enum counted from 0, in order:
// checked where the table is written, so a value left out fails to compile.
template <class E, std::size_t N>
constexpr bool namesEveryValue(const EnumName<E> (&table)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].value) != i) return false;
    return true;
}

// The value's name; the first entry's for a value out of the table.
template <class E, std::size_t N>
constexpr const char* nameOf(const EnumName<E> (&table)[N], E value) {
    const auto at = static_cast<std::size_t>(value);
    return at < N ? table[at].name : table[0].name;
}

template <class E, std::size_t N>
constexpr std::optional<E> valueNamed(const EnumName<E> (&table)[N], std::string_view name) {
    for (const EnumName<E>& entry : table)
        if (name == entry.name) return entry.value;
    return std::nullopt;
}

}  // namespace qx
