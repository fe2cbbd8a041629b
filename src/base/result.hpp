// The program's one failure vocabulary: an Error carries a message for a person to read, and a
// Result<T> is a T or the Error that stopped it. Result<> is the form for writes and other
// steps that give nothing back but success.
#pragma once

#include <string>
#include <tl/expected.hpp>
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

// Passes a failure on unchanged: `if (!opened) return failure(opened.error());`
inline tl::unexpected<Error> failure(Error error) { return tl::unexpected<Error>(std::move(error)); }

} // namespace vesklar
