// The JSON form of a report, as written to the summary cache file and the dump.
#include "model/report_json.hpp"

#include "model/civil_date.hpp"

#include <charconv>
#include <cstdio>
#include <limits>

namespace vesklar {
namespace {

using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

ojson encodePerson(const PersonStat& p) {
    ojson o = ojson::object();
    o["key"] = p.key;
    o["name"] = p.name;
    o["isNamed"] = p.isNamed;
    o["total"] = p.total;
    o["sent"] = p.sent;
    o["received"] = p.received;
    o["first"] = p.first;
    o["last"] = p.last;
    o["activeDays"] = p.activeDays;
    o["longestStreakDays"] = p.longestStreakDays;
    if (p.myMedianReplyMin)
        o["myMedianReplyMin"] = *p.myMedianReplyMin;
    if (p.theirMedianReplyMin)
        o["theirMedianReplyMin"] = *p.theirMedianReplyMin;
    o["doubleTexts"] = p.doubleTexts;
    o["lastFromMe"] = p.lastFromMe;
    o["daysSinceLast"] = p.daysSinceLast;
    return o;
}

ojson encodeGroup(const GroupStat& g) {
    ojson o = ojson::object();
    o["key"] = g.key;
    o["name"] = g.name;
    o["members"] = g.members;
    o["total"] = g.total;
    o["sent"] = g.sent;
    o["received"] = g.received;
    o["first"] = g.first;
    o["last"] = g.last;
    o["activeDays"] = g.activeDays;
    return o;
}

ojson encodeItem(const CountItem& c) {
    ojson o = ojson::object();
    o["label"] = c.label;
    o["count"] = c.count;
    return o;
}

template <typename T, typename F> ojson encodeList(const std::vector<T>& list, F encode) {
    ojson a = ojson::array();
    for (const auto& v : list)
        a.push_back(encode(v));
    return a;
}

ojson encodeCounts(const std::map<std::string, int64_t>& m) {
    ojson o = ojson::object();
    for (const auto& [k, v] : m)
        o[k] = v;
    return o;
}

// Reads the fields of one JSON object, remembering the first problem.
class Reader {
public:
    Reader(const json& obj, std::string path, std::string& error)
        : obj_(obj), path_(std::move(path)), error_(error) {}

    bool ok() const { return error_.empty(); }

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

    void read(const char* key, std::string& out) {
        if (const json* v = required(key))
            readString(*v, key, out);
    }
    void read(const char* key, bool& out) {
        if (const json* v = required(key)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                fail(key, "is not a boolean");
        }
    }
    void read(const char* key, int64_t& out) {
        if (const json* v = required(key))
            readInt(*v, key, out);
    }
    void read(const char* key, double& out) {
        if (const json* v = required(key))
            readDouble(*v, key, out);
    }
    void read(const char* key, std::optional<int64_t>& out) {
        out.reset();
        if (const json* v = optional(key)) {
            int64_t n = 0;
            if (readInt(*v, key, n))
                out = n;
        }
    }
    void read(const char* key, std::optional<double>& out) {
        out.reset();
        if (const json* v = optional(key)) {
            double d = 0;
            if (readDouble(*v, key, d))
                out = d;
        }
    }
    void read(const char* key, std::optional<std::string>& out) {
        out.reset();
        if (const json* v = optional(key)) {
            std::string s;
            if (readString(*v, key, s))
                out = std::move(s);
        }
    }
    void read(const char* key, std::vector<int64_t>& out) {
        out.clear();
        const json* v = required(key);
        if (!v)
            return;
        if (!v->is_array())
            return fail(key, "is not an array");
        out.reserve(v->size());
        for (const auto& e : *v) {
            int64_t n = 0;
            if (!readInt(e, key, n))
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
            if (!readInt(e, key, n))
                return;
            out[k] = n;
        }
    }
    template <typename T, typename F>
    void readList(const char* key, std::vector<T>& out, F decode) {
        out.clear();
        const json* v = required(key);
        if (!v)
            return;
        if (!v->is_array())
            return fail(key, "is not an array");
        out.reserve(v->size());
        for (size_t i = 0; i < v->size(); ++i) {
            const json& e = (*v)[i];
            std::string where = path_ + key + "[" + std::to_string(i) + "].";
            if (!e.is_object())
                return fail(key, "holds a value that is not an object");
            T item;
            Reader r(e, where, error_);
            decode(r, item);
            if (!ok())
                return;
            out.push_back(std::move(item));
        }
    }

    void fail(const char* key, const char* what) {
        if (ok())
            error_ = path_ + key + " " + what;
    }

private:
    bool readInt(const json& v, const char* key, int64_t& out) {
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
    bool readDouble(const json& v, const char* key, double& out) {
        if (!v.is_number()) {
            fail(key, "is not a number");
            return false;
        }
        out = v.get<double>();
        return true;
    }
    bool readString(const json& v, const char* key, std::string& out) {
        if (!v.is_string()) {
            fail(key, "is not a string");
            return false;
        }
        out = v.get<std::string>();
        return true;
    }

    const json& obj_;
    std::string path_;
    std::string& error_;
};

void decodePerson(Reader& r, PersonStat& p) {
    r.read("key", p.key);
    r.read("name", p.name);
    r.read("isNamed", p.isNamed);
    r.read("total", p.total);
    r.read("sent", p.sent);
    r.read("received", p.received);
    r.read("first", p.first);
    r.read("last", p.last);
    r.read("activeDays", p.activeDays);
    r.read("longestStreakDays", p.longestStreakDays);
    r.read("myMedianReplyMin", p.myMedianReplyMin);
    r.read("theirMedianReplyMin", p.theirMedianReplyMin);
    r.read("doubleTexts", p.doubleTexts);
    r.read("lastFromMe", p.lastFromMe);
    r.read("daysSinceLast", p.daysSinceLast);
}

void decodeGroup(Reader& r, GroupStat& g) {
    r.read("key", g.key);
    r.read("name", g.name);
    r.read("members", g.members);
    r.read("total", g.total);
    r.read("sent", g.sent);
    r.read("received", g.received);
    r.read("first", g.first);
    r.read("last", g.last);
    r.read("activeDays", g.activeDays);
}

void decodeItem(Reader& r, CountItem& c) {
    r.read("label", c.label);
    r.read("count", c.count);
}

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
    if (s.size() < 20)
        return std::nullopt;
    if (!readNumber(s, 0, 4, y) || s[4] != '-' || !readNumber(s, 5, 2, mo) || s[7] != '-' ||
        !readNumber(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !readNumber(s, 11, 2, h) ||
        s[13] != ':' || !readNumber(s, 14, 2, mi) || s[16] != ':' || !readNumber(s, 17, 2, se))
        return std::nullopt;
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
        offset = (zone[0] == '+' ? 1 : -1) * static_cast<int64_t>(oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    const int64_t secs = daysFromCivil(y, static_cast<int>(mo), static_cast<int>(d)) * 86400 +
                         h * 3600 + mi * 60 + se - offset;
    return Instant{std::chrono::seconds{secs}};
}

nlohmann::ordered_json encodeReport(const AnalysisResult& r) {
    ojson o = ojson::object();
    o["generated"] = formatRfc3339(r.generated);
    if (r.year)
        o["year"] = *r.year;
    o["availableYears"] = r.availableYears;
    o["contactsNamed"] = r.contactsNamed;
    o["sent"] = r.sent;
    o["received"] = r.received;
    if (r.firstDate)
        o["firstDate"] = *r.firstDate;
    if (r.lastDate)
        o["lastDate"] = *r.lastDate;
    o["oneOnOneThreads"] = r.oneOnOneThreads;
    o["groupThreads"] = r.groupThreads;
    o["uniqueHandles"] = r.uniqueHandles;
    o["topPeople"] = encodeList(r.topPeople, encodePerson);
    o["topGroups"] = encodeList(r.topGroups, encodeGroup);
    o["leftOnReadByYou"] = encodeList(r.leftOnReadByYou, encodePerson);
    o["leftYouOnRead"] = encodeList(r.leftYouOnRead, encodePerson);
    o["fastestRepliers"] = encodeList(r.fastestRepliers, encodePerson);
    o["slowestRepliers"] = encodeList(r.slowestRepliers, encodePerson);
    o["longestStreaks"] = encodeList(r.longestStreaks, encodePerson);
    o["mostDoubleTexted"] = encodeList(r.mostDoubleTexted, encodePerson);
    o["newPeopleByYear"] = encodeList(r.newPeopleByYear, encodeItem);
    if (r.overallMyMedianReplyMin)
        o["overallMyMedianReplyMin"] = *r.overallMyMedianReplyMin;
    if (r.overallTheirMedianReplyMin)
        o["overallTheirMedianReplyMin"] = *r.overallTheirMedianReplyMin;
    o["byHour"] = r.byHour;
    o["byWeekday"] = r.byWeekday;
    o["byMonth"] = encodeList(r.byMonth, encodeItem);
    o["busiestDays"] = encodeList(r.busiestDays, encodeItem);
    o["nightMessages"] = r.nightMessages;
    o["totalMessages"] = r.totalMessages;
    o["emojiTop"] = encodeList(r.emojiTop, encodeItem);
    o["wordsTop"] = encodeList(r.wordsTop, encodeItem);
    o["laugh"] = encodeList(r.laugh, encodeItem);
    o["avgSentLen"] = r.avgSentLen;
    o["medianSentLen"] = r.medianSentLen;
    o["longestSentChars"] = r.longestSentChars;
    o["tapbacksSent"] = encodeCounts(r.tapbacksSent);
    o["tapbacksReceived"] = encodeCounts(r.tapbacksReceived);
    o["attachmentsSent"] = r.attachmentsSent;
    o["attachmentsReceived"] = r.attachmentsReceived;
    return o;
}

std::variant<AnalysisResult, DecodeError> decodeReport(const nlohmann::json& j) {
    if (!j.is_object())
        return DecodeError{"the report is not a JSON object"};
    std::string error;
    Reader rd(j, "", error);
    AnalysisResult r;

    std::string generated;
    rd.read("generated", generated);
    if (rd.ok()) {
        auto t = parseRfc3339(generated);
        if (!t)
            return DecodeError{"generated is not an RFC 3339 date: " + generated};
        r.generated = *t;
    }
    rd.read("year", r.year);
    rd.read("availableYears", r.availableYears);
    rd.read("contactsNamed", r.contactsNamed);
    rd.read("sent", r.sent);
    rd.read("received", r.received);
    rd.read("firstDate", r.firstDate);
    rd.read("lastDate", r.lastDate);
    rd.read("oneOnOneThreads", r.oneOnOneThreads);
    rd.read("groupThreads", r.groupThreads);
    rd.read("uniqueHandles", r.uniqueHandles);
    rd.readList("topPeople", r.topPeople, decodePerson);
    rd.readList("topGroups", r.topGroups, decodeGroup);
    rd.readList("leftOnReadByYou", r.leftOnReadByYou, decodePerson);
    rd.readList("leftYouOnRead", r.leftYouOnRead, decodePerson);
    rd.readList("fastestRepliers", r.fastestRepliers, decodePerson);
    rd.readList("slowestRepliers", r.slowestRepliers, decodePerson);
    rd.readList("longestStreaks", r.longestStreaks, decodePerson);
    rd.readList("mostDoubleTexted", r.mostDoubleTexted, decodePerson);
    rd.readList("newPeopleByYear", r.newPeopleByYear, decodeItem);
    rd.read("overallMyMedianReplyMin", r.overallMyMedianReplyMin);
    rd.read("overallTheirMedianReplyMin", r.overallTheirMedianReplyMin);
    rd.read("byHour", r.byHour);
    rd.read("byWeekday", r.byWeekday);
    rd.readList("byMonth", r.byMonth, decodeItem);
    rd.readList("busiestDays", r.busiestDays, decodeItem);
    rd.read("nightMessages", r.nightMessages);
    rd.read("totalMessages", r.totalMessages);
    rd.readList("emojiTop", r.emojiTop, decodeItem);
    rd.readList("wordsTop", r.wordsTop, decodeItem);
    rd.readList("laugh", r.laugh, decodeItem);
    rd.read("avgSentLen", r.avgSentLen);
    rd.read("medianSentLen", r.medianSentLen);
    rd.read("longestSentChars", r.longestSentChars);
    rd.read("tapbacksSent", r.tapbacksSent);
    rd.read("tapbacksReceived", r.tapbacksReceived);
    rd.read("attachmentsSent", r.attachmentsSent);
    rd.read("attachmentsReceived", r.attachmentsReceived);
    if (!rd.ok())
        return DecodeError{error};
    return r;
}

std::variant<AnalysisResult, DecodeError> decodeReport(std::string_view text) {
    json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded())
        return DecodeError{"the report is not valid JSON"};
    return decodeReport(j);
}

} // namespace vesklar
