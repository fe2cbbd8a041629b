// A record's fields listed once, each with its JSON name, so that the encoder, the decoder and
// the hash walk the same list: a field added to the list is written, read and hashed.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

namespace vesklar {

template <class Record, class T> struct Field {
    const char* name;
    T Record::*member;
};

template <class Record, class T>
constexpr Field<Record, T> field(const char* name, T Record::*member) {
    return {name, member};
}

// A record whose type lists its fields through a static fields() function.
template <class T>
concept WithFields = requires {
    T::fields();
};

// Calls `visit(field)` for every field of `Record`, in the listed order.
template <WithFields Record, class Visit> constexpr void forEachField(Visit&& visit) {
    std::apply([&](const auto&... f) { (visit(f), ...); }, Record::fields());
}

namespace recordFields {
struct AnyValue {
    template <class T> operator T() const;
};
template <class T, std::size_t... I> constexpr bool initializableFrom(std::index_sequence<I...>) {
    return requires {
        T{(void(I), AnyValue{})...};
    };
}
// The number of members of an aggregate: the most values it can be brace-initialised from.
template <class T, std::size_t N = 0> constexpr std::size_t memberCount() {
    if constexpr (initializableFrom<T>(std::make_index_sequence<N + 1>{}))
        return memberCount<T, N + 1>();
    else
        return N;
}
} // namespace recordFields

// True when the list names as many fields as the record has members; a record asserts it
// beside its definition, so a member left out of the list does not compile.
template <WithFields Record>
constexpr bool listsEveryMember = std::tuple_size_v<decltype(Record::fields())> ==
                                  recordFields::memberCount<Record>();

} // namespace vesklar
