// The loader and the statistics on worker threads give exactly what the sequential path gives:
// the same store, the same progress reports in the same order, byte-identical reports.
#include "engine/message_loader.hpp"
#include "engine/statistics.hpp"
#include "engine/time_zone.hpp"
#include "fixtures/home_folder.hpp"
#include "model/report_json.hpp"
#include "sample_home.hpp"
#include "test_support.hpp"

#include <atomic>
#include <cctype>
#include <gtest/gtest.h>
#include <new>
#include <ostream>
#include <thread>

namespace vesklar {
namespace {

// One load's outcome: the store, or null on failure, plus every progress report in the order it
// came.
struct Loaded {
    std::shared_ptr<const MessageStore> store;
    std::vector<AnalysisProgress> reports;
};

Loaded load(const Concurrency& concurrency) {
    Loaded out;
    // Every report must arrive on the thread that called the loader, even when rows are read on
    // workers.
    const auto caller = std::this_thread::get_id();
    auto loaded = loadMessageStore(
        [&](const AnalysisProgress& p) {
            EXPECT_EQ(std::this_thread::get_id(), caller) << "reports come on the loading thread";
            out.reports.push_back(p);
        },
        concurrency);
    if (!loaded)
        ADD_FAILURE() << loaded.error().message;
    else
        out.store = *loaded;
    return out;
}

std::string reportText(const MessageStore& store, std::optional<int64_t> year, bool excludeGroups,
                       const Concurrency& concurrency) {
    // A fixed "now", so that reports computed at different moments still compare byte for byte.
    const Instant now{std::chrono::seconds{1767225600}};
    // `dump(1)` gives the report as indented text, so a mismatch shows which lines differ.
    return encodeReport(computeStatistics(store, year, excludeGroups, now, concurrency)).dump(1);
}

// A sample home's message count, its generator seed, and the time zone it is loaded in.
struct Case {
    int64_t messages;
    uint64_t seed;
    const char* zone;
};

// How a case reads in the test's listing (ctest shows it beside the name).
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.messages << " messages, seed " << c.seed << ", " << c.zone;
}

class ParallelLoad : public ::testing::TestWithParam<Case> {
protected:
    // Restores the zone that `main` sets, because each case switches to its own zone.
    void TearDown() override { setCurrentTimeZone("America/New_York"); }
};

// Loads the same generated home sequentially and with five workers. It compares the report
// sequences, the whole store, and the encoded report for all time and for each year, both with and
// without groups.
TEST_P(ParallelLoad, MatchesTheSequentialPath) {
    const Case c = GetParam();
    fixtures::HomeFolder home;
    samplehome::generateSampleHome({home.path(), c.messages, c.seed});
    fixtures::ScopedHome scoped(home.path());
    ASSERT_TRUE(setCurrentTimeZone(c.zone));

    const Loaded sequential = load(Concurrency::sequential());
    // More workers than the machine may have: batches finish out of order.
    const Loaded parallel = load(Concurrency{5});
    ASSERT_TRUE(sequential.store && parallel.store);
    EXPECT_EQ(parallel.reports, sequential.reports);
    // One report per 4000 rows on top of the three stage reports: 9000 messages give at least 5,
    // 24000 give at least 9.
    EXPECT_GE(sequential.reports.size(), 3u + static_cast<size_t>(c.messages / 4000));

    const MessageStore& a = *sequential.store;
    const MessageStore& b = *parallel.store;
    EXPECT_TRUE(a.threads == b.threads) << "threads and their events in row order";
    EXPECT_TRUE(a.years == b.years) << "year counters, sent lengths in row order";
    EXPECT_EQ(a.firstDate, b.firstDate);
    EXPECT_EQ(a.lastDate, b.lastDate);
    EXPECT_EQ(a.uniqueHandles, b.uniqueHandles);
    EXPECT_EQ(a.contactsNamed, b.contactsNamed);

    std::vector<std::optional<int64_t>> periods{std::nullopt};
    for (const auto& [year, agg] : a.years)
        periods.push_back(year);
    for (const auto& year : periods) {
        for (bool excludeGroups : {false, true}) {
            const std::string expected =
                reportText(a, year, excludeGroups, Concurrency::sequential());
            EXPECT_EQ(reportText(b, year, excludeGroups, Concurrency{5}), expected)
                << (year ? std::to_string(*year) : "all time");
        }
    }
}

// Kolkata's half-hour offset and Lord Howe's half-hour daylight shift test local-time bucketing
// beyond whole-hour zones. Sizes run from under one report step to several.
INSTANTIATE_TEST_SUITE_P(SampleHomes, ParallelLoad,
                         ::testing::Values(Case{900, 1, "America/New_York"},
                                           Case{9000, 2, "Asia/Kolkata"},
                                           Case{24000, 3, "Australia/Lord_Howe"},
                                           Case{5000, 4, "UTC"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "Australia/Lord_Howe" with 24000 messages becomes
                             // "Australia_Lord_Howe_24000".
                             std::string zone = info.param.zone;
                             for (char& ch : zone)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return zone + "_" + std::to_string(info.param.messages);
                         });

// With 10 rows, the parallel path must match the sequential one even when no batch is full.
TEST(ParallelLoadSmall, FewerRowsThanOneBatch) {
    fixtures::HomeFolder home;
    samplehome::generateSampleHome({home.path(), 10, 9});
    fixtures::ScopedHome scoped(home.path());
    const Loaded sequential = load(Concurrency::sequential());
    const Loaded parallel = load(Concurrency{2});
    ASSERT_TRUE(sequential.store && parallel.store);
    EXPECT_EQ(parallel.reports, sequential.reports);
    EXPECT_TRUE(sequential.store->years == parallel.store->years);
    EXPECT_TRUE(sequential.store->threads == parallel.store->threads);
}

// A call that throws on a worker ends no thread abruptly: every call still runs and returns,
// and the first failure reaches the caller once all threads are joined.
TEST(RunOnThreads, AFailureOnAWorkerReachesTheCaller) {
    std::atomic<int> ran{0};
    // Counts every call across threads; call 2 throws.
    const auto work = [&](unsigned k) {
        ++ran;
        if (k == 2)
            throw std::bad_alloc();
    };
    EXPECT_THROW(runOnThreads(3, work), std::bad_alloc);
    // A count of 3 runs four calls in all, and every one ran despite the throw.
    EXPECT_EQ(ran, 4);
}

} // namespace
} // namespace vesklar
