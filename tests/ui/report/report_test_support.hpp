// Helpers for the report's tests: texts recognised by their measured size, PNGs under
// test-output/report, and an application state showing a given summary.
#pragma once

#include "fixtures/app_state_harness.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "state/cache_file.hpp"
#include "ui/kit/empty_note.hpp"
#include "ui/kit/kit_test_support.hpp"

namespace vesklar::testing {

// Text nodes are private to the view layer: a tagged text is recognised by its size, against
// the same text laid out alone.
inline QSizeF sizeOf(const platform::View& alone) {
    // Tags the view "alone" and lays it out in 4000 by 1000 so the text has room on its own; the
    // tag's rect is the size the text takes alone.
    return rectOf(platform::tagRects(alone.tag("alone"), {4000, 1000}), "alone").size();
}

inline void expectSameSize(const Rects& rects, const QString& tagName, const platform::View& alone,
                           const char* what) {
    // The width and height must match within 0.01. A matching size is accepted as the same text,
    // since the text itself cannot be read from the layout.
    const QSizeF want = sizeOf(alone);
    const QRectF got = rectOf(rects, tagName);
    EXPECT_NEAR(got.width(), want.width(), 0.01) << tagName.toStdString() << ": " << what;
    EXPECT_NEAR(got.height(), want.height(), 0.01) << tagName.toStdString() << ": " << what;
}

// The section's empty note reads `text`.
inline void expectNote(const platform::View& content, const char* text) {
    const Rects r = platform::tagRects(content, {880, 4000});
    // Exactly one empty note is required. Because this is an ASSERT, the helper stops here instead
    // of looking up a missing tag in the next step.
    ASSERT_EQ(r.count("emptyNote"), 1u) << text;
    // Builds the expected note from the text and compares its laid-out size with the section's
    // note.
    expectSameSize(r, "emptyNote", EmptyNote{QString::fromUtf8(text)}, text);
}

// A heavy user's all-time report as real data gives it: six-digit counts, ten years of months,
// names and group names with emoji sequences, a run-on "word".
inline AnalysisResult heavyResult() {
    // Starts from the rich result so every list and key exists, then scales it up. totalMessages
    // is recomputed as sent plus received (949,691) so the two stay consistent.
    AnalysisResult r = richResult();
    r.sent = 437796;
    r.received = 511895;
    r.totalMessages = r.sent + r.received;
    r.nightMessages = 151924;
    r.firstDate = "2016-01-01";
    r.lastDate = "2025-12-31";
    r.availableYears = {2025, 2024, 2023, 2022, 2021, 2020, 2019, 2018, 2017, 2016};
    r.oneOnOneThreads = 2402;
    r.groupThreads = 120;
    const char* names[] = {"Alex \U0001F3F3\uFE0F\u200D\U0001F308 Rivera",
                           "Sam \u2764\uFE0F\u200D\U0001F525",
                           "Jo \U0001F441\uFE0F\u200D\U0001F5E8\uFE0F Park",
                           "Kim 1\uFE0F\u20E3",
                           "Pat \U0001F3F3\uFE0F\u200D\u26A7\uFE0F Moreau",
                           "Lee \U0001F469\u200D\u2764\uFE0F\u200D\U0001F468",
                           "Mum \U0001F468\u200D\U0001F469\u200D\U0001F467",
                           "Nia \U0001F1EC\U0001F1E7"};
    // Only the first eight top people get the names above; the rest keep theirs. Each count is
    // scaled by a rising affine map, which keeps the people's order by sent and received. total is
    // recomputed so it still equals sent plus received.
    for (size_t i = 0; i < r.topPeople.size(); ++i) {
        PersonStat& p = r.topPeople[i];
        if (i < std::size(names))
            p.name = names[i];
        p.sent = p.sent * 17 + 987;
        p.received = p.received * 19 + 654;
        p.total = p.sent + p.received;
        p.doubleTexts = p.doubleTexts * 321;
        p.longestStreakDays = p.longestStreakDays * 3;
    }
    // The lists are copied after scaling, so they carry the new names and numbers. The ranges
    // assume at least nine top people, and slowestRepliers takes the last eight in reverse order.
    r.longestStreaks = {r.topPeople.begin(), r.topPeople.begin() + 6};
    r.fastestRepliers = {r.topPeople.begin(), r.topPeople.begin() + 8};
    r.slowestRepliers = {r.topPeople.rbegin(), r.topPeople.rbegin() + 8};
    r.mostDoubleTexted = {r.topPeople.begin(), r.topPeople.begin() + 8};
    r.leftOnReadByYou = {r.topPeople.begin() + 2, r.topPeople.begin() + 9};
    r.leftYouOnRead = {r.topPeople.begin(), r.topPeople.begin() + 6};
    for (size_t i = 0; i < r.topGroups.size(); ++i)
        r.topGroups[i].total = r.topGroups[i].total * 23 + 4321;
    r.topGroups[0].name = "Family \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    r.topGroups[1].name = "Pride \U0001F3F3\uFE0F\u200D\U0001F308 crew";
    // 120 months from January 2016 cover the same ten years as availableYears.
    r.byMonth = months(2016, 1, 120);
    for (CountItem& m : r.byMonth)
        m.count *= 9;
    for (int64_t& h : r.byHour)
        h *= 19;
    for (int64_t& d : r.byWeekday)
        d *= 97;
    r.busiestDays = {{"2024-07-14", 2612},
                     {"2024-03-02", 2540},
                     {"2023-12-31", 2498},
                     {"2022-06-18", 2455},
                     {"2023-08-05", 2431}};
    r.newPeopleByYear = {{"2016", 310}, {"2017", 244}, {"2018", 227}, {"2019", 219}, {"2020", 180},
                         {"2021", 201}, {"2022", 199}, {"2023", 187}, {"2024", 190}, {"2025", 172}};
    r.emojiTop = {{"\U0001F602", 98765},
                  {"\U0001F3F3\uFE0F\u200D\U0001F308", 87654},
                  {"\u2764\uFE0F\u200D\U0001F525", 76543},
                  {"1\uFE0F\u20E3", 65432},
                  {"\U0001F441\uFE0F\u200D\U0001F5E8\uFE0F", 54321},
                  {"\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468", 43210},
                  {"\U0001F3F3\uFE0F\u200D\u26A7\uFE0F", 32109},
                  {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 21098},
                  {"\u270C\U0001F3FE", 10987},
                  {"\U0001F937\U0001F3FB\u200D\u2642\uFE0F", 9876},
                  {"\U0001F9D1\U0001F3FD\u200D\U0001F4BB", 8765},
                  {"\U0001F1EC\U0001F1E7", 7654}};
    r.laugh = {{"haha", 123456}, {"lol", 98765}, {"\U0001F602", 98765}, {"lmao", 12345}};
    // A 1000-character word is inserted at position 3, which assumes wordsTop already has at least
    // three entries.
    r.wordsTop.insert(r.wordsTop.begin() + 3, {std::string(1000, 'a'), 300});
    r.tapbacksSent = {{"love", 13223},     {"like", 98765},    {"laugh", 123456},
                      {"emphasize", 4101}, {"question", 1200}, {"dislike", 303}};
    r.tapbacksReceived = {{"love", 11417},     {"like", 87654},   {"laugh", 654321},
                          {"emphasize", 7707}, {"question", 900}, {"dislike", 101}};
    r.attachmentsSent = 33110;
    r.attachmentsReceived = 38503;
    return r;
}

inline QString reportOutput(const QString& file) {
    // Places the file under "report/" inside the suite's test output folder.
    return testOutputPath(QStringLiteral("report/") + file);
}

// A state that shows `result` as a launch does with a cached report and no access.
class ReportStateTest : public AppStateTest {
protected:
    AppState& showing(const AnalysisResult& result, const std::string& nameStyle = "first") {
        // The cache is saved before the state is made and started, and the name style is set
        // before start(). The caller can then rely on the state already being in the report phase
        // with a result.
        saveCache(result);
        AppState& s = makeState();
        s.setNameStyleRaw(nameStyle);
        s.start();
        EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::report);
        EXPECT_TRUE(s.result().has_value());
        return s;
    }
};

} // namespace vesklar::testing
