// The JSON form of a report, as written to the summary cache file and the dump.
#include "model/report_json.hpp"

#include "model/civil_date.hpp"

#include <charconv>
#include <concepts>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace vesklar {
namespace {

using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

// Iterating a std::map gives the keys in sorted order; an empty map writes {} rather than leaving
// the key out.
ojson encodeCounts(const std::map<std::string, int64_t>& m) {
    ojson o = ojson::object();
    for (const auto& [k, v] : m)
        o[k] = v;
    return o;
}

// Declared ahead because the vector overload of put below calls it before its definition.
template <WithFields Record> ojson encodeRecord(const Record& r);

// One field's value under its key; an absent optional writes no key.
template <class T> void put(ojson& o, const char* key, const T& v) {
    o[key] = v;
}
// Writing nothing for an empty optional is what lets Reader::optional turn a missing key back into
// an empty value.
template <class T> void put(ojson& o, const char* key, const std::optional<T>& v) {
    if (v)
        put(o, key, *v);
}
void put(ojson& o, const char* key, Instant t) {
    o[key] = formatRfc3339(t);
}
void put(ojson& o, const char* key, const std::map<std::string, int64_t>& m) {
    o[key] = encodeCounts(m);
}
// An empty list still writes [], because decoding requires the key to be present.
template <WithFields Record> void put(ojson& o, const char* key, const std::vector<Record>& list) {
    ojson a = ojson::array();
    for (const auto& v : list)
        a.push_back(encodeRecord(v));
    o[key] = std::move(a);
}

// ordered_json keeps insertion order, so the keys come out in the order fields() lists them.
template <WithFields Record> ojson encodeRecord(const Record& r) {
    ojson o = ojson::object();
    forEachField<Record>([&](const auto& f) { put(o, f.name, r.*f.member); });
    return o;
}

// The most entries the statistics ever put in a list. A longer list was not written by them,
// and the views would build one row or bar per entry: such a file is no report.
std::optional<size_t> longestList(std::string_view key) {
    // Keys not listed here, such as availableYears or byMonth, have no ceiling.
    static constexpr std::pair<std::string_view, size_t> limits[] = {
        {"byHour", 24},          {"byWeekday", 7},
        {"topPeople", 25},       {"topGroups", 15},
        {"leftOnReadByYou", 15}, {"leftYouOnRead", 15},
        {"fastestRepliers", 8},  {"slowestRepliers", 8},
        {"longestStreaks", 10},  {"mostDoubleTexted", 10},
        {"busiestDays", 5},      {"emojiTop", 15},
        {"wordsTop", 25},        {"laugh", 5},
    };
    for (const auto& [name, most] : limits) {
        if (name == key)
            return most;
    }
    // No ceiling for this key.
    return std::nullopt;
}

// Limits the generic read to scalars, so that vectors, maps, Instant and records reach their own
// overloads.
template <class T>
concept PlainValue = std::same_as<T, std::string> || std::same_as<T, bool> ||
    std::same_as<T, int64_t> || std::same_as<T, double>;

// Reads the fields of one JSON object, remembering the first problem.
class Reader {
public:
    // Nested readers share one error string by reference. path_ is a prefix such as
    // "topPeople[2].", so a message names the exact element.
    Reader(const json& obj, std::string path, std::string& error)
        : obj_(obj), path_(std::move(path)), error_(error) {}

    // Once an error is set, required and optional return null. Every later read then does nothing,
    // and the first problem stays the one reported.
    bool ok() const { return error_.empty(); }

    // A null counts as missing. For example, a null name in the third person gives
    // "topPeople[2].name is missing".
    const json* required(const char* key) {
        if (!ok())
            return nullptr;
        auto it = obj_.find(key);
        if (it == obj_.end() || it->is_null()) {
            fail(key, "is missing");
            return nullptr;
        }
        return &*it;
    }
    const json* optional(const char* key) {
        if (!ok())
            return nullptr;
        auto it = obj_.find(key);
        if (it == obj_.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    // A plain value: a string, a boolean, an integer or a number.
    template <PlainValue T> void read(const char* key, T& out) {
        if (const json* v = required(key))
            readValue(*v, key, out);
    }
    // A value of the wrong type is not skipped: readValue records the error and the whole decode
    // fails.
    template <class T> void read(const char* key, std::optional<T>& out) {
        out.reset();
        if (const json* v = optional(key)) {
            T value{};
            if (readValue(*v, key, value))
                out = std::move(value);
        }
    }
    // The array under `key`; null (having failed) when it is missing, is something else, or
    // holds more entries than the statistics write.
    const json* array(const char* key) {
        const json* v = required(key);
        if (v && !v->is_array()) {
            fail(key, "is not an array");
            return nullptr;
        }
        // Ceilings apply only to the top-level report (empty path), never to lists inside
        // elements. Example: a byHour with 25 entries gives "byHour holds more than 24 entries".
        if (v && path_.empty()) {
            if (const auto most = longestList(key); most && v->size() > *most) {
                fail(key, "holds more than " + std::to_string(*most) + " entries");
                return nullptr;
            }
        }
        return v;
    }

    void read(const char* key, std::vector<int64_t>& out) {
        out.clear();
        const json* v = array(key);
        if (!v)
            return;
        out.reserve(v->size());
        for (const auto& e : *v) {
            int64_t n = 0;
            // Stops at the first non-integer and leaves the entries read so far in out.
            if (!readValue(e, key, n))
                return;
            out.push_back(n);
        }
    }
    void read(const char* key, std::map<std::string, int64_t>& out) {
        out.clear();
        const json* v = required(key);
        if (!v)
            return;
        if (!v->is_object())
            return fail(key, "is not an object");
        for (const auto& [k, e] : v->items()) {
            int64_t n = 0;
            if (!readValue(e, key, n))
                return;
            out[k] = n;
        }
    }
    // The string is read through the plain overload first, so a missing or non-string value has
    // already failed before parsing is tried.
    void read(const char* key, Instant& out) {
        std::string text;
        read(key, text);
        if (!ok())
            return;
        if (auto t = parseRfc3339(text))
            out = *t;
        else
            fail(key, "is not an RFC 3339 date: " + text);
    }
    template <WithFields Record> void read(const char* key, std::vector<Record>& out) {
        readList(key, out, [](Reader& r, Record& item) { r.readRecord(item); });
    }
    // Visits fields in listed order, so that order decides which problem is found first.
    template <WithFields Record> void readRecord(Record& r) {
        forEachField<Record>([&](const auto& f) { read(f.name, r.*f.member); });
    }

    template <typename T, typename F>
    void readList(const char* key, std::vector<T>& out, F decode) {
        out.clear();
        const json* v = array(key);
        if (!v)
            return;
        out.reserve(v->size());
        for (size_t i = 0; i < v->size(); ++i) {
            const json& e = (*v)[i];
            // The element's path, for instance "topPeople[2].", prefixes every error raised inside
            // the element.
            std::string where = path_ + key + "[" + std::to_string(i) + "].";
            // This message uses the outer path and names the list, not the element index.
            if (!e.is_object())
                return fail(key, "holds a value that is not an object");
            T item;
            Reader r(e, where, error_);
            decode(r, item);
            // The nested reader wrote into the shared error_. Stopping here keeps only the
            // elements before the failing one.
            if (!ok())
                return;
            out.push_back(std::move(item));
        }
    }

    // Only the first failure is kept; later calls cannot overwrite it.
    void fail(const char* key, const std::string& what) {
        if (ok())
            error_ = path_ + key + " " + what;
    }

    bool readValue(const json& v, const char* key, bool& out) {
        if (!v.is_boolean()) {
            fail(key, "is not a boolean");
            return false;
        }
        out = v.get<bool>();
        return true;
    }
    bool readValue(const json& v, const char* key, int64_t& out) {
        // nlohmann stores non-negative integers as unsigned, so values above INT64_MAX must be
        // rejected here. A float such as 3.0 fails below as not an integer.
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                fail(key, "is out of range");
                return false;
            }
            out = static_cast<int64_t>(u);
            return true;
        }
        if (v.is_number_integer()) {
            out = v.get<int64_t>();
            return true;
        }
        fail(key, "is not an integer");
        return false;
    }
    // Integers pass is_number and are converted to double.
    bool readValue(const json& v, const char* key, double& out) {
        if (!v.is_number()) {
            fail(key, "is not a number");
            return false;
        }
        out = v.get<double>();
        return true;
    }
    bool readValue(const json& v, const char* key, std::string& out) {
        if (!v.is_string()) {
            fail(key, "is not a string");
            return false;
        }
        out = v.get<std::string>();
        return true;
    }

private:
    const json& obj_;
    std::string path_;
    std::string& error_;
};

// Reads exactly len ASCII digits with no sign. At most four digits are read, so the unsigned value
// cannot overflow.
bool readNumber(std::string_view s, size_t pos, size_t len, unsigned& out) {
    if (pos + len > s.size())
        return false;
    unsigned v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    out = v;
    return true;
}

} // namespace

std::string formatRfc3339(Instant t) {
    const int64_t secs = t.time_since_epoch().count();
    // dayNumber floors, so rem stays within 0 to 86399 even before 1970. Example: secs = -1 gives
    // day -1 and rem 86399, which is 1969-12-31T23:59:59Z.
    const int64_t days = dayNumber(secs);
    const int64_t rem = secs - days * 86400;
    const CivilDate date = civilDate(days);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(date.year), date.month, date.day,
                  static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60),
                  static_cast<int>(rem % 60));
    return buf;
}

std::optional<Instant> parseRfc3339(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS followed by Z or +HH:MM / -HH:MM; nothing else.
    unsigned y, mo, d, h, mi, se;
    // 19 characters of date and time plus at least "Z".
    if (s.size() < 20)
        return std::nullopt;
    if (!readNumber(s, 0, 4, y) || s[4] != '-' || !readNumber(s, 5, 2, mo) || s[7] != '-' ||
        !readNumber(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !readNumber(s, 11, 2, h) ||
        s[13] != ':' || !readNumber(s, 14, 2, mi) || s[16] != ':' || !readNumber(s, 17, 2, se))
        return std::nullopt;
    // The day is checked against the month's real length: 2023-02-29 is rejected, 2024-02-29
    // accepted. A leap second such as 60 is rejected.
    if (mo < 1 || mo > 12 || d < 1 ||
        d > static_cast<unsigned>(daysInMonth(y, static_cast<int>(mo))) || h > 23 || mi > 59 ||
        se > 59)
        return std::nullopt;
    int64_t offset = 0;
    std::string_view zone = s.substr(19);
    if (zone == "Z" || zone == "z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        unsigned oh, om;
        if (!readNumber(zone, 1, 2, oh) || !readNumber(zone, 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // A positive offset means local time is ahead of UTC, so it is subtracted. Example:
        // 2024-05-01T20:30:00+02:00 becomes 18:30:00Z.
        offset = (zone[0] == '+' ? 1 : -1) * static_cast<int64_t>(oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    const int64_t secs = daysFromCivil(y, static_cast<int>(mo), static_cast<int>(d)) * 86400 +
                         h * 3600 + mi * 60 + se - offset;
    return Instant{std::chrono::seconds{secs}};
}

nlohmann::ordered_json encodeReport(const AnalysisResult& r) {
    return encodeRecord(r);
}

Result<AnalysisResult> decodeReport(const nlohmann::json& j) {
    if (!j.is_object())
        return failure("the report is not a JSON object");
    std::string error;
    // An empty path marks the root, which is the only level where longestList ceilings apply.
    Reader rd(j, "", error);
    AnalysisResult r;
    rd.readRecord(r);
    if (!rd.ok())
        return failure(std::move(error));
    return r;
}

Result<AnalysisResult> decodeReport(std::string_view text) {
    // With exceptions off, a syntax error gives a discarded value instead of throwing.
    json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded())
        return failure("the report is not valid JSON");
    return decodeReport(j);
}

} // namespace vesklar
