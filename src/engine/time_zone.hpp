// The local time zone: its offset from GMT at any instant, daylight saving applied per instant.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vesklar {

// One private copy of a zone. It remembers the spans between two transitions around its last
// few lookups, so rows in date order cost one comparison each; not to be shared between threads.
class LocalZone {
public:
    // The process's current zone (ICU's default: TZ or the system setting).
    static LocalZone current();
    // A zone by its identifier, such as "America/New_York"; nothing when unknown.
    static std::optional<LocalZone> named(std::string_view id);
    // A zone with a fixed offset and no daylight saving.
    static LocalZone fixed(int32_t offsetSeconds);

    LocalZone(LocalZone&&) noexcept;
    LocalZone& operator=(LocalZone&&) noexcept;
    ~LocalZone();

    // The same zone for another thread.
    LocalZone copy() const;

    // Seconds east of GMT at the instant `unixSeconds`.
    int64_t offsetSeconds(int64_t unixSeconds) const;
    std::string id() const;

private:
    struct Impl;
    explicit LocalZone(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Replaces the process's current zone (tests, and nothing else, set it); false when unknown.
bool setCurrentTimeZone(std::string_view id);

} // namespace vesklar
