// The analysis boundary's one translation: running out of memory, or of threads, inside the
// engine is a failure value there instead of an abort.
#pragma once

#include "base/result.hpp"

#include <new>
#include <stdexcept>
#include <system_error>

namespace vesklar {

// Short enough to need no allocation of its own.
inline constexpr const char* outOfMemoryText = "out of memory";

// Calls f, whose Result comes back as it is; the exceptions of an exhausted process become
// failures. Whatever else f throws is a fault, and goes on.
template <class F> auto failureOnExhaustion(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return failure(outOfMemoryText);
    } catch (const std::length_error&) {
        return failure(outOfMemoryText);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::not_enough_memory ||
            e.code() == std::errc::resource_unavailable_try_again)
            return failure(outOfMemoryText);
        return failure(e.what());
    }
}

} // namespace vesklar
