// The program's one failure vocabulary: an Error carries a message for a person to read, and a
// Result<T> is a T or the Error that stopped it. Result<> is the form for writes and other
// steps that give nothing back but success.
#pragma once

#include <string>
#include <tl/expected.hpp>
#include <type_traits>
#include <utility>

namespace vesklar {

struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
};

// tl::expected with one difference: a Result that is dropped unread does not compile (the
// build turns the warning into an error), so a failure is either handled, passed on or dropped
// on purpose with `(void)`.
template <class T = void> class [[nodiscard]] Result : public tl::expected<T, Error> {
    using Base = tl::expected<T, Error>;

public:
    using Base::Base;
    Result() = default;
    Result(Base value) : Base(std::move(value)) {}
};

// The failed form of any Result: `return failure("cannot open " + path);`
inline tl::unexpected<Error> failure(std::string message) {
    return tl::unexpected<Error>(Error{std::move(message)});
}

// Wraps an Error that is already at hand as the failed form of any Result.
inline tl::unexpected<Error> failure(Error error) { return tl::unexpected<Error>(std::move(error)); }

namespace detail {
// The value a succeeded result holds, taken out of it; nothing for the void form.
template <class R> auto takeValue(R&& result) {
    using Value = typename std::remove_cvref_t<R>::value_type;
    if constexpr (!std::is_void_v<Value>)
        return Value(std::move(*result));
}
} // namespace detail

} // namespace vesklar

// Passes a failure on, or gives the value: `auto db = TRY(SQLiteDB::open(path));`, and for a
// step without a value `TRY(file.commit());`. The enclosing function returns any Result.
// A statement expression (gcc and clang) keeps it one expression; __extension__ keeps
// -Wpedantic quiet about it.
#define TRY(...)                                                                                  \
    __extension__({                                                                               \
        auto&& tryResult_ = (__VA_ARGS__);                                                        \
        if (!tryResult_)                                                                          \
            return ::vesklar::failure(std::move(tryResult_).error());                             \
        ::vesklar::detail::takeValue(std::move(tryResult_));                                      \
    })
