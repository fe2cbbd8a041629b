// The local zone through ICU (or the C library, for a TZ rule ICU cannot hold), with the spans
// between transitions of the last lookups remembered.
#include "engine/time_zone.hpp"

#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unicode/basictz.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <utility>

namespace vesklar {

namespace {

using ZonePtr = std::unique_ptr<icu::TimeZone>;

// A zone ICU knows by this identifier; null when unknown.
ZonePtr createKnown(std::string_view id) {
    ZonePtr tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
    if (!tz || *tz == icu::TimeZone::getUnknown())
        return nullptr;
    return tz;
}

// The C library reads TZ as a zone file first (a path, or a name under the zone folder), and
// as a rule such as "CET-1CEST,M3.5.0,M10.5.0/3" only when no such file exists.
bool namesZoneFile(std::string_view tz) {
    if (!tz.empty() && tz.front() == ':')
        tz.remove_prefix(1);
    if (tz.empty())
        return true;
    std::string path(tz);
    if (path.front() != '/') {
        const char* dir = std::getenv("TZDIR");
        path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + '/' + path;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the parts of a rule as the C library does; every reader consumes what it accepts.
class RuleReader {
public:
    explicit RuleReader(std::string_view text) : s_(text) {}
    bool atEnd() const { return s_.empty(); }
    bool take(char c) {
        if (s_.empty() || s_.front() != c)
            return false;
        s_.remove_prefix(1);
        return true;
    }
    bool next(char c) const { return !s_.empty() && s_.front() == c; }

    // "EST" or "<+1030>": three characters at least.
    bool name() {
        size_t n = 0;
        if (take('<')) {
            while (n < s_.size() && (std::isalnum(uchar(s_[n])) || s_[n] == '+' || s_[n] == '-'))
                ++n;
            if (n < 3 || n >= s_.size() || s_[n] != '>')
                return false;
            s_.remove_prefix(n + 1);
            return true;
        }
        while (n < s_.size() && std::isalpha(uchar(s_[n])))
            ++n;
        s_.remove_prefix(n);
        return n >= 3;
    }

    // [+-]hh[:mm[:ss]] in seconds; hours up to `maxHours`.
    std::optional<int32_t> duration(int maxHours) {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const std::optional<int> h = number(maxHours);
        if (!h)
            return std::nullopt;
        int32_t seconds = *h * 3600;
        for (int32_t unit : {60, 1}) {
            if (!take(':'))
                break;
            const std::optional<int> part = number(59);
            if (!part)
                return std::nullopt;
            seconds += *part * unit;
        }
        return sign * seconds;
    }

    std::optional<int> number(int max) {
        size_t n = 0;
        int value = 0;
        while (n < s_.size() && std::isdigit(uchar(s_[n])) && n < 4)
            value = value * 10 + (s_[n++] - '0');
        if (n == 0 || value > max)
            return std::nullopt;
        s_.remove_prefix(n);
        return value;
    }

private:
    using uchar = unsigned char;
    std::string_view s_;
};

// One end of daylight saving in ICU's terms: month, day-of-week-in-month (or day of month with
// no weekday), weekday, and the local time of day in milliseconds.
struct Switch {
    int8_t month = 0;
    int8_t dayInMonth = 0;
    int8_t weekday = 0;
    int32_t millis = 0;
};

// "Mm.w.d", "Jn" or "n", then "/time". Nothing when malformed or when ICU's rules cannot say
// it: a zero-based day past February moves with leap years, and ICU takes times of day only
// within the day itself.
std::optional<Switch> readSwitch(RuleReader& r, bool& expressible) {
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    Switch out;
    if (r.take('M')) {
        const auto m = r.number(12);
        if (!m || *m < 1 || !r.take('.'))
            return std::nullopt;
        const auto w = r.number(5);
        if (!w || *w < 1 || !r.take('.'))
            return std::nullopt;
        const auto d = r.number(6);
        if (!d)
            return std::nullopt;
        out.month = int8_t(*m - 1);
        out.dayInMonth = int8_t(*w == 5 ? -1 : *w);
        out.weekday = int8_t(*d + 1);
    } else {
        const bool julian = r.take('J');
        auto n = r.number(365);
        if (!n || (julian && *n < 1))
            return std::nullopt;
        int day = julian ? *n : *n + 1; // one-based, February 29 not counted
        if (!julian && *n >= 59)
            expressible = false;
        if (day > 365)
            day = 365;
        int month = 0;
        while (day > monthDays[month])
            day -= monthDays[month++];
        out.month = int8_t(month);
        out.dayInMonth = int8_t(day);
    }
    int32_t seconds = 2 * 3600;
    if (r.take('/')) {
        const auto t = r.duration(167);
        if (!t)
            return std::nullopt;
        seconds = *t;
    }
    if (seconds < 0 || seconds > 24 * 3600)
        expressible = false;
    out.millis = seconds * 1000;
    return out;
}

enum class RuleZone { zone, libc };

// The zone of a TZ rule such as "NZST-12NZDT,M9.5.0,M4.1.0/3" (offsets count hours west of
// GMT). A rule that ICU cannot hold, or that the C library completes from a file of its own
// (daylight saving named without its dates), or reads in its own way (malformed), leaves the
// offsets to the C library: `libc`.
std::pair<RuleZone, ZonePtr> zoneFromRule(std::string_view tz) {
    const auto libc = [] { return std::pair<RuleZone, ZonePtr>(RuleZone::libc, nullptr); };
    if (!tz.empty() && tz.front() == ':')
        tz.remove_prefix(1);
    RuleReader r(tz);
    if (!r.name())
        return libc();
    const std::optional<int32_t> west = r.duration(24);
    if (!west)
        return libc();
    const icu::UnicodeString id =
        icu::UnicodeString::fromUTF8(icu::StringPiece(tz.data(), static_cast<int32_t>(tz.size())));
    if (r.atEnd())
        return {RuleZone::zone, std::make_unique<icu::SimpleTimeZone>(-*west * 1000, id)};
    if (!r.name())
        return libc();
    int32_t dstWest = *west - 3600;
    if (!r.atEnd() && !r.next(',')) {
        const auto d = r.duration(24);
        if (!d)
            return libc();
        dstWest = *d;
    }
    if (!r.take(','))
        return libc();
    bool expressible = true;
    const std::optional<Switch> start = readSwitch(r, expressible);
    if (!start || !r.take(','))
        return libc();
    const std::optional<Switch> end = readSwitch(r, expressible);
    const int32_t savings = (*west - dstWest) * 1000;
    if (!end || !r.atEnd() || !expressible || savings <= 0)
        return libc();
    UErrorCode status = U_ZERO_ERROR;
    auto zone = std::make_unique<icu::SimpleTimeZone>(
        -*west * 1000, id, start->month, start->dayInMonth, start->weekday, start->millis,
        icu::SimpleTimeZone::WALL_TIME, end->month, end->dayInMonth, end->weekday, end->millis,
        icu::SimpleTimeZone::WALL_TIME, savings, status);
    if (U_FAILURE(status))
        return libc();
    return {RuleZone::zone, std::move(zone)};
}

// The process's zone, settled once: TZ's rule becomes ICU's default, so that every date ICU
// formats agrees with the figures; a rule ICU cannot hold is read through the C library.
std::atomic<bool>& usesLibc() {
    static std::atomic<bool> libc = [] {
        const char* tz = std::getenv("TZ");
        if (tz == nullptr || *tz == '\0' || namesZoneFile(tz))
            return false;
        auto [kind, zone] = zoneFromRule(tz);
        if (kind == RuleZone::libc)
            return true;
        icu::TimeZone::adoptDefault(zone.release());
        return false;
    }();
    return libc;
}

int64_t libcOffset(int64_t t) {
    const time_t at = static_cast<time_t>(t);
    struct tm local {};
    if (localtime_r(&at, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

} // namespace

struct LocalZone::Impl {
    // A null zone reads the C library's offsets.
    explicit Impl(ZonePtr zone)
        : tz(std::move(zone)), basic(dynamic_cast<icu::BasicTimeZone*>(tz.get())) {}

    ZonePtr tz;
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
        if (!tz)
            return libcOffset(t);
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
    if (usesLibc().load())
        return LocalZone(std::make_unique<Impl>(nullptr));
    return LocalZone(std::make_unique<Impl>(ZonePtr(icu::TimeZone::createDefault())));
}

LocalZone LocalZone::forTz(std::string_view tz) {
    if (tz.empty() || namesZoneFile(tz))
        return LocalZone(std::make_unique<Impl>(ZonePtr(icu::TimeZone::createDefault())));
    return LocalZone(std::make_unique<Impl>(zoneFromRule(tz).second));
}

std::optional<LocalZone> LocalZone::named(std::string_view id) {
    ZonePtr tz = createKnown(id);
    if (!tz)
        return std::nullopt;
    return LocalZone(std::make_unique<Impl>(std::move(tz)));
}

LocalZone LocalZone::fixed(int32_t offsetSeconds) {
    return LocalZone(std::make_unique<Impl>(
        std::make_unique<icu::SimpleTimeZone>(offsetSeconds * 1000, icu::UnicodeString("Fixed"))));
}

LocalZone LocalZone::copy() const {
    return LocalZone(std::make_unique<Impl>(impl_->tz ? ZonePtr(impl_->tz->clone()) : nullptr));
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
    if (!impl_->tz) {
        const char* tz = std::getenv("TZ");
        return tz ? tz : "";
    }
    icu::UnicodeString id;
    impl_->tz->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

void settleCurrentTimeZone() {
    (void)usesLibc();
}

bool setCurrentTimeZone(std::string_view id) {
    ZonePtr tz = createKnown(id);
    if (!tz)
        return false;
    std::atomic<bool>& libc = usesLibc(); // settled first, so that it does not undo this later
    icu::TimeZone::adoptDefault(tz.release());
    libc = false;
    return true;
}

} // namespace vesklar
