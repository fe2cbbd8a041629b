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

template <class T = void> using Result = tl::expected<T, Error>;

// The failed form of any Result: `return failure("cannot open " + path);`
inline tl::unexpected<Error> failure(std::string message) {
    return tl::unexpected<Error>(Error{std::move(message)});
}

} // namespace vesklar
