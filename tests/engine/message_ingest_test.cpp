// One message row into the store: dates, local time, night, daylight saving, progress.
#include "engine/message_ingest.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

constexpr int64_t appleEpoch = 978307200;

struct Ingest {
    MessageStore store;
    IngestTables tables;
    IngestState state{store, *LocalZone::named("America/New_York"), tables};
    std::vector<AnalysisProgress> reports;
    Ingest() {
        state.progress = [this](const AnalysisProgress& p) { reports.push_back(p); };
    }
    // A received row at Unix time t (stored in seconds since 2001).
    void at(int64_t t, int64_t type = 0) {
        MessageRow row;
        row.date = t - appleEpoch;
        row.associatedType = type;
        ingestRow(row, state);
    }
    const MessageStore::YearAgg& year(int64_t y) const { return store.years.at(y); }
};

TEST(MessageIngest, StoredDatesInSecondsOrNanoseconds) {
    Ingest in;
    MessageRow row;
    row.date = 100'000'000'000; // taken as seconds
    ingestRow(row, in.state);
    EXPECT_EQ(in.state.maxTime, 100'000'000'000 + appleEpoch);
    row.date = 100'000'000'001; // nanoseconds: 100 s after the epoch
    ingestRow(row, in.state);
    EXPECT_EQ(in.state.minTime, 100 + appleEpoch);
}

TEST(MessageIngest, NightEndsAtFiveLocal) {
    Ingest in;
    const int64_t fiveAm = 1686819600; // 2023-06-15 05:00:00 EDT
    in.at(fiveAm - 1);
    in.at(fiveAm);
    const auto& y = in.year(2023);
    EXPECT_EQ(y.night, 1);
    EXPECT_EQ(y.hour[4], 1);
    EXPECT_EQ(y.hour[5], 1);
}

TEST(MessageIngest, EachMessageUsesItsOwnInstantsOffset) {
    Ingest in;
    in.at(1710045000); // 2024-03-09 23:30 EST, the evening before clocks go forward
    in.at(1710054000); // 2024-03-10 03:00 EDT, the moment after
    const auto& y = in.year(2024);
    EXPECT_EQ(y.hour[23], 1);
    EXPECT_EQ(y.hour[3], 1);
    EXPECT_EQ(y.day.at("2024-03-09"), 1);
    EXPECT_EQ(y.day.at("2024-03-10"), 1);
    EXPECT_EQ(y.weekday[5], 1); // Saturday
    EXPECT_EQ(y.weekday[6], 1); // Sunday
}

TEST(MessageIngest, TimesBefore1970) {
    Ingest in;
    in.at(-86400 * 3 + 3600); // 1969-12-29 01:00Z is 20:00 on the 28th in New York, a Sunday
    const auto& y = in.year(1969);
    EXPECT_EQ(y.day.at("1969-12-28"), 1);
    EXPECT_EQ(y.weekday[6], 1);
    EXPECT_EQ(y.hour[20], 1);
}

TEST(MessageIngest, ReactionsOnlyMarkTheirYear) {
    Ingest in;
    in.at(1686830400, 3001);
    in.at(1686830400, 2005);
    const auto& y = in.year(2023);
    EXPECT_EQ(y.total, 0);
    EXPECT_EQ(y.tapRecv, (std::map<std::string, int64_t>{{"question", 1}}));
    EXPECT_TRUE(y.month.empty());
    EXPECT_GT(in.state.minTime, in.state.maxTime); // no first or last date
    in.at(1686830400, 1000);                       // any other type is a normal message
    in.at(1686830400, 2006);
    EXPECT_EQ(in.year(2023).total, 2);
}

TEST(MessageIngest, RowProgressIsNotClamped) {
    Ingest in;
    in.state.totalRows = 3000; // the join can yield more rows than there are messages
    for (int i = 0; i < 8000; ++i)
        in.at(1686830400 + i);
    ASSERT_EQ(in.reports.size(), 2u);
    EXPECT_EQ(in.reports[0].detail, "4,000 of 3,000");
    EXPECT_DOUBLE_EQ(in.reports[0].fraction, 4000 * 0.72 / 3000 + 0.08);
    EXPECT_GT(in.reports[1].fraction, 1.0);
}

TEST(MessageIngest, DamagedDatesFarOutsideTheCalendarAreSkipped) {
    Ingest in;
    MessageRow row;
    row.date =
        std::numeric_limits<int64_t>::min() / 2; // from a text date like '-4611686018427387904'
    ingestRow(row, in.state);
    EXPECT_TRUE(in.store.years.empty());
    EXPECT_EQ(in.state.rowCounter, 1);
}

TEST(MessageIngest, SentTextsFromTheTextOrTheBody) {
    Ingest in;
    MessageStore::Thread thread;
    in.tables.chatThreads[7] = &thread;
    const std::string body = std::string("xxNSString\x01\x94\x84\x01+\x05") + "hello" + "tail";
    MessageRow row;
    row.date = 1686830400 - appleEpoch;
    row.isFromMe = 1;
    row.body = std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    row.chatId = 7;
    ingestRow(row, in.state);
    row.text = "bad \xC3( bytes";
    row.chatId = 8; // a chat without a thread
    ingestRow(row, in.state);
    row.isFromMe = 2; // anything but 1 is received
    row.text = "not mine";
    ingestRow(row, in.state);
    const auto& y = in.year(2023);
    EXPECT_EQ(y.sent, 2);
    EXPECT_EQ(y.received, 1);
    EXPECT_EQ(y.sentLens, (std::vector<int64_t>{5, 12})); // the bad byte became one U+FFFD
    EXPECT_EQ(y.words.at("hello"), 1);
    EXPECT_EQ(y.words.at("bytes"), 1);
    EXPECT_FALSE(y.words.contains("mine"));
    ASSERT_EQ(thread.events.size(), 1u);
    EXPECT_EQ(thread.events[0].year, 2023);
    EXPECT_TRUE(thread.events[0].fromMe);
}

} // namespace
} // namespace vesklar
