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
    // The process's current zone: the one the C library uses for TZ (a zone name, a zone file
    // or a rule such as "CET-1CEST,M3.5.0,M10.5.0/3"), else the system setting.
    static LocalZone current();
    // The zone the C library uses when TZ holds `tz`. A rule ICU cannot hold is read through the
    // C library's offsets, which follow TZ itself: meant for the value TZ holds.
    static LocalZone forTz(std::string_view tz);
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

// Makes the zone of TZ's rule ICU's default, so that dates ICU formats agree with the figures;
// the first LocalZone::current() does it too. Once per process, whoever calls it.
void settleCurrentTimeZone();

// Replaces the process's current zone (tests, and nothing else, set it); false when unknown.
bool setCurrentTimeZone(std::string_view id);

} // namespace vesklar
