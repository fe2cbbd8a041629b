// The report's JSON form: keys and their order, optional keys, strict decoding, round trips.
#include "fixtures/sample_results.hpp"
#include "model/analysis_progress.hpp"
#include "model/report_json.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The 38 top-level keys in the order the encoder is expected to write them; five of them are
// optional, so a bare result writes 33.
const std::vector<std::string> allKeys = {"generated",
                                          "year",
                                          "availableYears",
                                          "contactsNamed",
                                          "sent",
                                          "received",
                                          "firstDate",
                                          "lastDate",
                                          "oneOnOneThreads",
                                          "groupThreads",
                                          "uniqueHandles",
                                          "topPeople",
                                          "topGroups",
                                          "leftOnReadByYou",
                                          "leftYouOnRead",
                                          "fastestRepliers",
                                          "slowestRepliers",
                                          "longestStreaks",
                                          "mostDoubleTexted",
                                          "newPeopleByYear",
                                          "overallMyMedianReplyMin",
                                          "overallTheirMedianReplyMin",
                                          "byHour",
                                          "byWeekday",
                                          "byMonth",
                                          "busiestDays",
                                          "nightMessages",
                                          "totalMessages",
                                          "emojiTop",
                                          "wordsTop",
                                          "laugh",
                                          "avgSentLen",
                                          "medianSentLen",
                                          "longestSentChars",
                                          "tapbacksSent",
                                          "tapbacksReceived",
                                          "attachmentsSent",
                                          "attachmentsReceived"};
// Keys left out of the output when their value is unset; the decoder accepts them missing or null.
const std::set<std::string> optionalKeys = {
    "year", "firstDate", "lastDate", "overallMyMedianReplyMin", "overallTheirMedianReplyMin"};

// Every field away from its default, so a field the JSON form drops or mixes up shows.
PersonStat person(std::string key, std::optional<double> mine, std::optional<double> theirs) {
    // Starts from the shared fixture's person and then sets each remaining field away from its
    // default.
    PersonStat p = testing::person(std::move(key), "Ana Lima", 70, 50);
    p.longestStreakDays = 6;
    p.myMedianReplyMin = mine;
    p.theirMedianReplyMin = theirs;
    p.doubleTexts = 3;
    p.lastFromMe = true;
    p.daysSinceLast = 9;
    return p;
}

AnalysisResult fullResult() {
    AnalysisResult r;
    r.generated = Instant{std::chrono::seconds{1714588200}}; // 2024-05-01T18:30:00Z
    r.year = 2023;
    r.availableYears = {2024, 2023};
    r.contactsNamed = true;
    r.sent = 1234567;
    r.received = 7;
    r.firstDate = "2023-01-01";
    r.lastDate = "2023-12-31";
    r.oneOnOneThreads = 4;
    r.groupThreads = 1;
    r.uniqueHandles = 9;
    // One person has only the first median and the other only the second, so each median is seen
    // both present and absent.
    r.topPeople = {person("+15551234567", 2.5, std::nullopt), person("a@b.c", std::nullopt, 4.0)};
    GroupStat g{"chat:7", "Family", 3, 50, 20, 30, "2023-02-02", "2023-05-05", 12};
    r.topGroups = {g};
    r.leftOnReadByYou = {person("+15550000000", 1.0, 1.0)};
    // The same records again in a second list; `leftYouOnRead`, `slowestRepliers`,
    // `longestStreaks` and `mostDoubleTexted` stay empty, so empty lists are covered too.
    r.fastestRepliers = r.topPeople;
    r.newPeopleByYear = {{"2023", 2}};
    r.overallMyMedianReplyMin = 2.5;
    r.overallTheirMedianReplyMin = 4.0;
    // 24 hours and 7 weekdays, the most entries the decoder accepts for these lists.
    r.byHour.assign(24, 1);
    r.byWeekday.assign(7, 2);
    r.byMonth = {{"2023-01", 5}};
    r.busiestDays = {{"2023-01-05", 3}};
    r.emojiTop = {{"\U0001F602", 4}};
    r.wordsTop = {{"pizza", 2}};
    r.laugh = {{"lol", 1}};
    r.avgSentLen = 12.25;
    r.medianSentLen = 10;
    r.longestSentChars = 80;
    r.tapbacksSent = {{"love", 3}};
    r.tapbacksReceived = {{"like", 1}};
    r.attachmentsSent = 5;
    r.attachmentsReceived = 6;
    return r;
}

// Keys in insertion order; `ordered_json` keeps that order, which is what lets the key-order check
// work.
std::vector<std::string> keysOf(const ordered_json& o) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : o.items())
        keys.push_back(k);
    return keys;
}

// Turns a decode error into a test failure with its message and returns a default result so the
// test can go on.
AnalysisResult decodeOk(const json& j) {
    auto decoded = decodeReport(j);
    if (!decoded) {
        ADD_FAILURE() << decoded.error().message;
        return {};
    }
    return *decoded;
}

TEST(ReportJson, KeysInFieldOrderAndOptionalKeysLeftOut) {
    // Held as `ordered_json`, so the keys are compared in the order written.
    const ordered_json full = encodeReport(fullResult());
    EXPECT_EQ(keysOf(full), allKeys);
    // The year must come out as a JSON integer, not a floating-point number.
    EXPECT_TRUE(full["year"].is_number_integer());
    EXPECT_EQ(full["generated"], "2024-05-01T18:30:00Z");

    AnalysisResult bare = fullResult();
    bare.year.reset();
    bare.firstDate.reset();
    bare.lastDate.reset();
    bare.overallMyMedianReplyMin.reset();
    bare.overallTheirMedianReplyMin.reset();
    const ordered_json encoded = encodeReport(bare);
    // 38 keys less the five optional ones.
    EXPECT_EQ(encoded.size(), 33u);
    for (const auto& k : optionalKeys)
        EXPECT_FALSE(encoded.contains(k)) << k;
}

TEST(ReportJson, PersonWithoutMediansHasThirteenKeysAndRoundTrips) {
    AnalysisResult r = fullResult();
    r.topPeople = {person("+15551234567", std::nullopt, std::nullopt)};
    const ordered_json encoded = encodeReport(r);
    const auto& p = encoded["topPeople"][0];
    // A person with neither median set writes 13 keys, neither median among them.
    EXPECT_EQ(p.size(), 13u);
    EXPECT_EQ(keysOf(p),
              (std::vector<std::string>{"key", "name", "isNamed", "total", "sent", "received",
                                        "first", "last", "activeDays", "longestStreakDays",
                                        "doubleTexts", "lastFromMe", "daysSinceLast"}));
    // The decoder takes plain `json`, so the ordered form is converted first.
    const AnalysisResult back = decodeOk(json(encoded));
    ASSERT_EQ(back.topPeople.size(), 1u);
    EXPECT_EQ(back.topPeople[0], r.topPeople[0]);
}

TEST(ReportJson, EncodingADecodedFileReproducesIt) {
    const ordered_json first = encodeReport(fullResult());
    // Going through text makes the decoder see numbers typed as the parser types them, not as the
    // encoder built them.
    const AnalysisResult back = decodeOk(json::parse(first.dump()));
    // Encoding the decoded result gives the same ordered object, key order included.
    EXPECT_EQ(encodeReport(back), first);
    EXPECT_EQ(back.topPeople, fullResult().topPeople);
    EXPECT_EQ(back.topGroups, fullResult().topGroups);
    EXPECT_EQ(back.generated, fullResult().generated);
}

// Every key outside the optional set must make decoding fail when it is missing or null; every
// optional key must decode either way.
TEST(ReportJson, EveryAlwaysWrittenKeyIsRequired) {
    const json full = json(encodeReport(fullResult()));
    for (const auto& key : allKeys) {
        if (optionalKeys.contains(key))
            continue;
        json missing = full;
        missing.erase(key);
        EXPECT_TRUE(!(decodeReport(missing)).has_value()) << key;
        json null = full;
        null[key] = nullptr;
        EXPECT_TRUE(!(decodeReport(null)).has_value()) << key;
    }
    for (const auto& key : optionalKeys) {
        json missing = full;
        missing.erase(key);
        EXPECT_TRUE((decodeReport(missing)).has_value()) << key;
        json null = full;
        null[key] = nullptr;
        EXPECT_TRUE((decodeReport(null)).has_value()) << key;
    }
}

TEST(ReportJson, NestedRecordsAreCheckedToo) {
    const json full = json(encodeReport(fullResult()));
    struct Case {
        const char* what;
        std::function<void(json&)> damage;
    };
    // Each case makes one fault in an otherwise full report. The "beyond 64 bits" value is the
    // largest unsigned 64-bit number, which is above the largest signed 64-bit count.
    const std::vector<Case> cases = {
        {"person without total", [](json& j) { j["topPeople"][0].erase("total"); }},
        {"group without members", [](json& j) { j["topGroups"][0].erase("members"); }},
        {"item without label", [](json& j) { j["byMonth"][0].erase("label"); }},
        {"text count", [](json& j) { j["sent"] = "5"; }},
        {"fractional count", [](json& j) { j["sent"] = 1.5; }},
        {"count beyond 64 bits", [](json& j) { j["sent"] = 18446744073709551615ULL; }},
        {"string in byHour", [](json& j) { j["byHour"][3] = "x"; }},
        {"person median as text", [](json& j) { j["topPeople"][0]["myMedianReplyMin"] = "2"; }},
        {"tapback count as text", [](json& j) { j["tapbacksSent"]["love"] = "3"; }},
        {"list that is an object", [](json& j) { j["wordsTop"] = json::object(); }},
        {"record that is a number", [](json& j) { j["laugh"][0] = 3; }},
        {"bool as integer", [](json& j) { j["contactsNamed"] = 1; }},
        {"fractional seconds", [](json& j) { j["generated"] = "2024-05-01T18:30:00.5Z"; }},
        {"no zone", [](json& j) { j["generated"] = "2024-05-01T18:30:00"; }},
        {"impossible date", [](json& j) { j["generated"] = "2024-02-30T18:30:00Z"; }},
    };
    // A fresh copy for each case, so only one fault is present at a time.
    for (const auto& c : cases) {
        json damaged = full;
        c.damage(damaged);
        EXPECT_TRUE(!(decodeReport(damaged)).has_value()) << c.what;
    }
    // The text overload fails on truncated JSON and on a top-level value that is not an object.
    EXPECT_TRUE(!(decodeReport(std::string_view("{\"sent\":"))).has_value());
    EXPECT_TRUE(!(decodeReport(std::string_view("[]"))).has_value());
}

// Beyond extra keys, this shows what is not checked: `byHour` may be shorter than 24, an integer
// is taken where a fraction is written, and a zone offset is accepted and normalised (20:30 at
// +02:00 is 18:30 UTC).
TEST(ReportJson, UnknownKeysAreIgnoredAndNothingElseIsChecked) {
    json j = json(encodeReport(fullResult()));
    j["future"] = {{"a", 1}};
    j["topPeople"][0]["mood"] = "happy";
    j["topGroups"][0]["colour"] = 3;
    j["byMonth"][0]["extra"] = nullptr;
    j["byHour"] = {1, 2, 3, 4, 5};
    j["avgSentLen"] = 12; // a JSON integer is still a number
    j["generated"] = "2024-05-01T20:30:00+02:00";
    const AnalysisResult r = decodeOk(j);
    EXPECT_EQ(r.byHour, (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.avgSentLen, 12.0);
    EXPECT_EQ(formatRfc3339(r.generated), "2024-05-01T18:30:00Z");
    EXPECT_EQ(r.topPeople[0], fullResult().topPeople[0]);
}

// A list longer than the statistics ever write fails the whole file, so no view is asked to
// build 100,000 bars from a 232 KB cache; the longest list they write still decodes.
TEST(ReportJson, ListsLongerThanTheStatisticsWriteFail) {
    // Sample entries taken from a valid report, used to fill each list.
    const json full = json(encodeReport(fullResult()));
    const json person = full["topPeople"][0];
    const json group = full["topGroups"][0];
    const json item = full["byMonth"][0];
    struct Case {
        const char* key;
        size_t most;
        json entry;
    };
    const std::vector<Case> cases = {
        {"byHour", 24, 1},
        {"byWeekday", 7, 1},
        {"topPeople", 25, person},
        {"topGroups", 15, group},
        {"leftOnReadByYou", 15, person},
        {"leftYouOnRead", 15, person},
        {"fastestRepliers", 8, person},
        {"slowestRepliers", 8, person},
        {"longestStreaks", 10, person},
        {"mostDoubleTexted", 10, person},
        {"busiestDays", 5, item},
        {"emojiTop", 15, item},
        {"wordsTop", 25, item},
        {"laugh", 5, item},
    };
    for (const auto& c : cases) {
        json j = full;
        // Exactly the cap must decode; one entry past it (for example a 26th of `topPeople`) must
        // fail.
        j[c.key] = json(std::vector<json>(c.most, c.entry));
        const auto fitting = decodeReport(j);
        ASSERT_TRUE(fitting.has_value()) << c.key << ": " << fitting.error().message;
        j[c.key].push_back(c.entry);
        EXPECT_FALSE(decodeReport(j).has_value()) << c.key;
    }
    json hours = full;
    hours["byHour"] = json(std::vector<int64_t>(100'000, 7));
    // Decoded from text, the 100,000-entry list fails with a message that names the key and its
    // cap.
    const auto decoded = decodeReport(std::string_view(hours.dump()));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().message, "byHour holds more than 24 entries");
    // Lists the statistics do not cut keep every entry.
    json years = full;
    // These lists have no cap: thousands of entries still decode in full.
    years["availableYears"] = json(std::vector<int64_t>(10'000, 2020));
    years["byMonth"] = json(std::vector<json>(5'000, item));
    years["newPeopleByYear"] = json(std::vector<json>(5'000, item));
    const AnalysisResult r = decodeOk(years);
    EXPECT_EQ(r.availableYears.size(), 10'000u);
    EXPECT_EQ(r.byMonth.size(), 5'000u);
    EXPECT_EQ(r.newPeopleByYear.size(), 5'000u);
}

TEST(ReportJson, Rfc3339) {
    EXPECT_EQ(formatRfc3339(Instant{}), "1970-01-01T00:00:00Z");
    // One second before the epoch is the last second of the previous day.
    EXPECT_EQ(formatRfc3339(Instant{std::chrono::seconds{-1}}), "1969-12-31T23:59:59Z");
    EXPECT_EQ(parseRfc3339("2000-02-29T23:59:59Z"), Instant{std::chrono::seconds{951868799}});
    // At −05:30, local midnight is 05:30 UTC, so 19800 seconds after the epoch.
    EXPECT_EQ(parseRfc3339("1970-01-01T00:00:00-05:30"),
              Instant{std::chrono::seconds{5 * 3600 + 1800}});
    // Rejected: empty, date only, no seconds, month 13, hour 24, offset without a colon,
    // fractional seconds, a space for T, and a non-digit in the year.
    for (const char* bad :
         {"", "2024-05-01", "2024-05-01T18:30Z", "2024-13-01T00:00:00Z", "2024-05-01T24:00:00Z",
          "2024-05-01T18:30:00+0200", "2024-05-01T18:30:00.000Z", "2024-05-01 18:30:00Z",
          "x024-05-01T18:30:00Z"})
        EXPECT_FALSE(parseRfc3339(bad)) << bad;
}

TEST(AnalysisProgressTest, StageLabels) {
    using Stage = AnalysisProgress::Stage;
    EXPECT_STREQ(AnalysisProgress::label(Stage::contacts), "Matching contacts");
    EXPECT_STREQ(AnalysisProgress::label(Stage::messages), "Reading messages");
    EXPECT_STREQ(AnalysisProgress::label(Stage::stats), "Computing stats");
    EXPECT_STREQ(AnalysisProgress::label(Stage::report), "Building your report");
}

// One overload per field type the records hold; each makes a value different from before, with an
// absent median becoming 1.5.
void bump(std::string& s) { s += "x"; }
void bump(int64_t& n) { n += 1; }
void bump(bool& b) { b = !b; }
void bump(std::optional<double>& d) { d = d.value_or(0) + 1.5; }

// For each field `forEachField` lists, changes only that field in a copy and expects both the
// value and its hash to differ, so a field left out of equality or of the hash fails under its
// name.
template <class Record> void expectEveryFieldHashed(const Record& base) {
    forEachField<Record>([&](const auto& f) {
        Record changed = base;
        bump(changed.*f.member);
        EXPECT_NE(changed, base) << f.name;
        EXPECT_NE(std::hash<Record>{}(changed), std::hash<Record>{}(base)) << f.name;
    });
}

TEST(ReportRecords, HashFollowsEquality) {
    // -0.0 compares equal to 0.0, so the hash must not tell them apart.
    PersonStat a = person("k", 0.0, std::nullopt);
    PersonStat b = a;
    b.myMedianReplyMin = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<PersonStat>{}(a), std::hash<PersonStat>{}(b));
    PersonStat absent = a;
    absent.myMedianReplyMin.reset();
    // An absent median differs from a present 0.0, in value and in hash.
    EXPECT_NE(absent, a);
    EXPECT_NE(std::hash<PersonStat>{}(absent), std::hash<PersonStat>{}(a));
    PersonStat swapped = a; // a presence flag keeps the two medians apart
    swapped.myMedianReplyMin.reset();
    swapped.theirMedianReplyMin = 0.0;
    EXPECT_NE(std::hash<PersonStat>{}(swapped), std::hash<PersonStat>{}(a));
    // Changing any one listed field changes the value and its hash: none is left out.
    expectEveryFieldHashed(person("k", 4.5, 2.0));
    expectEveryFieldHashed(GroupStat{"chat:1", "x", 2, 5, 2, 3, "a", "b", 1});
    expectEveryFieldHashed(CountItem{"lol", 2});
}

} // namespace
} // namespace vesklar
