// The local zone through ICU, with the spans between transitions of the last lookups remembered.
#include "engine/time_zone.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <unicode/basictz.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

namespace vesklar {

struct LocalZone::Impl {
    explicit Impl(icu::TimeZone* zone) : tz(zone), basic(dynamic_cast<icu::BasicTimeZone*>(zone)) {}

    std::unique_ptr<icu::TimeZone> tz;
    icu::BasicTimeZone* basic;
    // The offset holds for every second in [from, to). Enough are kept for the spans of a
    // texting history: the statistics look up each thread's first and last day in turn, which
    // lie in different spans and years apart, and asking ICU cost far more than the thread.
    struct Span {
        int64_t from = std::numeric_limits<int64_t>::max();
        int64_t to = std::numeric_limits<int64_t>::min();
        int64_t offset = 0;
        bool holds(int64_t t) const { return t >= from && t < to; }
    };
    std::array<Span, 48> spans;
    size_t last = 0; // the span of the last lookup

    int64_t lookup(int64_t t) {
        const UDate date = static_cast<double>(t) * 1000.0;
        int32_t raw = 0, dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        tz->getOffset(date, false, raw, dst, status);
        if (U_FAILURE(status))
            return 0;
        const int64_t ms = static_cast<int64_t>(raw) + dst;
        const int64_t off = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        if (basic) {
            last = (last + 1) % spans.size();
            auto& [from, to, offset] = spans[last];
            icu::TimeZoneTransition prev, next;
            const bool hasPrev = basic->getPreviousTransition(date, true, prev);
            const bool hasNext = basic->getNextTransition(date, false, next);
            // Seconds at or after a transition instant take the new offset.
            from = hasPrev ? static_cast<int64_t>(std::ceil(prev.getTime() / 1000.0))
                           : std::numeric_limits<int64_t>::min();
            to = hasNext ? static_cast<int64_t>(std::ceil(next.getTime() / 1000.0))
                         : std::numeric_limits<int64_t>::max();
            if (!(from <= t && t < to))
                from = to = t; // never trust a span that misses t
            offset = off;
        }
        return off;
    }
};

LocalZone::LocalZone(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LocalZone::LocalZone(LocalZone&&) noexcept = default;
LocalZone& LocalZone::operator=(LocalZone&&) noexcept = default;
LocalZone::~LocalZone() = default;

LocalZone LocalZone::current() {
    return LocalZone(std::make_unique<Impl>(icu::TimeZone::createDefault()));
}

std::optional<LocalZone> LocalZone::named(std::string_view id) {
    icu::TimeZone* tz = icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size()))));
    if (!tz || *tz == icu::TimeZone::getUnknown()) {
        delete tz;
        return std::nullopt;
    }
    return LocalZone(std::make_unique<Impl>(tz));
}

LocalZone LocalZone::fixed(int32_t offsetSeconds) {
    return LocalZone(std::make_unique<Impl>(
        new icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString("Fixed"))));
}

LocalZone LocalZone::copy() const {
    return LocalZone(std::make_unique<Impl>(impl_->tz->clone()));
}

int64_t LocalZone::offsetSeconds(int64_t unixSeconds) const {
    Impl& z = *impl_;
    if (z.spans[z.last].holds(unixSeconds))
        return z.spans[z.last].offset;
    for (size_t i = 0; i < z.spans.size(); ++i) {
        if (z.spans[i].holds(unixSeconds)) {
            z.last = i;
            return z.spans[i].offset;
        }
    }
    return z.lookup(unixSeconds);
}

std::string LocalZone::id() const {
    icu::UnicodeString id;
    impl_->tz->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

bool setCurrentTimeZone(std::string_view id) {
    icu::TimeZone* tz = icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size()))));
    if (!tz || *tz == icu::TimeZone::getUnknown()) {
        delete tz;
        return false;
    }
    icu::TimeZone::adoptDefault(tz);
    return true;
}

} // namespace vesklar
