// Dump benchmark: the whole dump (load, compute and encode) on seeded sample homes, on worker
// threads and forced sequential, against a floor measured in the same run: SQLite stepping the
// loader's own statement and reading the columns the loader reads. Prints wall times, ratios
// and the peak resident size of each phase; every figure is the best of several runs.
//
// Usage: load_bench [--homes DIR] [--sizes N,N,...] [--runs N] [--workers N]
//   DIR keeps the generated homes for the next run (default: bench-homes in the current
//   folder); sizes default to 100000,1000000,2000000; runs to 3; workers to what the loader
//   picks for the processors at hand.
#include "engine/concurrency.hpp"
#include "engine/database_paths.hpp"
#include "engine/message_ingest.hpp"
#include "engine/message_loader.hpp"
#include "engine/statistics.hpp"
#include "engine/time_zone.hpp"
#include "model/json_text.hpp"
#include "process_memory.hpp"
#include "sample_home.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vesklar;
using namespace vesklar::bench;
using Clock = std::chrono::steady_clock;

constexpr uint64_t sampleSeed = 11;
const Instant reportTime{std::chrono::seconds{1767225600}};

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

long peakKiB() {
    return statusKiB("VmHWM:");
}

// The best wall time, and the peak of the first run (later runs start with what the earlier
// ones left resident).
struct Measure {
    double wall = 1e300;
    long peakKiB = -1;
    void keep(double w, long peak) {
        wall = std::min(wall, w);
        if (peakKiB < 0)
            peakKiB = peak;
    }
};

// The floor: one pass of the loader's statement on the loader's kind of connection.
double floorPass(int64_t& rows) {
    auto opened = SQLiteDB::open(chatDBPath());
    if (!opened.has_value()) {
        std::fprintf(stderr, "open failed: %s\n", opened.error().message.c_str());
        std::exit(1);
    }
    const SQLiteDB& db = **opened;
    const std::string statement =
        messageStatement(db.columns("message").value_or(std::set<std::string>{}));
    const auto t0 = Clock::now();
    int64_t sum = 0;
    rows = 0;
    (void)db.query(statement, [&](const SQLiteDB::Row& r) {
        const MessageRow row = readMessageRow(r);
        sum += row.rowId + row.isFromMe + row.date + row.associatedType +
               static_cast<int64_t>(row.text.size() + row.body.size()) + row.chatId.value_or(0);
        ++rows;
    });
    const double wall = seconds(t0);
    if (sum == 42)
        std::puts(""); // keep the reads
    return wall;
}

// The whole dump: load, compute all time, encode as the dump does.
double dumpPass(const Concurrency& concurrency, std::string& json) {
    const auto t0 = Clock::now();
    int64_t reports = 0;
    auto loaded = loadMessageStore([&](const AnalysisProgress&) { ++reports; }, concurrency, {},
                                   StoreUse::readOnce);
    if (!loaded.has_value()) {
        std::fprintf(stderr, "load failed: %s\n", loaded.error().message.c_str());
        std::exit(1);
    }
    const auto store = *loaded;
    json =
        sortedReportJSON(computeStatistics(*store, std::nullopt, false, reportTime, concurrency));
    return seconds(t0);
}

std::vector<int64_t> parseSizes(const std::string& text) {
    std::vector<int64_t> sizes;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        sizes.push_back(std::atoll(part.c_str()));
    return sizes;
}

std::string homeFor(const std::string& dir, int64_t messages) {
    const std::string home = dir + "/h" + std::to_string(messages);
    if (!std::filesystem::exists(home + "/Library/Messages/chat.db")) {
        std::printf("generating %lld messages into %s ...\n", static_cast<long long>(messages),
                    home.c_str());
        std::fflush(stdout);
        const auto t0 = Clock::now();
        samplehome::generateSampleHome({home, messages, sampleSeed});
        std::printf("  done in %.1f s\n", seconds(t0));
    }
    return home;
}

} // namespace

int main(int argc, char** argv) {
    std::string homes = "bench-homes";
    std::vector<int64_t> sizes{100'000, 1'000'000, 2'000'000};
    int runs = 3;
    Concurrency parallel = Concurrency::automatic();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--homes")
            homes = argv[i + 1];
        else if (flag == "--sizes")
            sizes = parseSizes(argv[i + 1]);
        else if (flag == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--workers")
            parallel.workers = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
    }
    std::filesystem::create_directories(homes);
    setCurrentTimeZone("America/New_York");
    std::printf("processors available %u, workers %u, best of %d runs\n", availableProcessors(),
                parallel.workers, runs);

    for (const int64_t messages : sizes) {
        const std::string home = homeFor(homes, messages);
        ::setenv("HOME", home.c_str(), 1);
        int64_t rows = 0;
        floorPass(rows); // warm the page cache

        Measure floor, dump, sequential;
        std::string parallelJSON, sequentialJSON;
        for (int run = 0; run < runs; ++run) {
            resetPeak();
            const double f = floorPass(rows);
            floor.keep(f, peakKiB());
            resetPeak();
            const double d = dumpPass(parallel, parallelJSON);
            dump.keep(d, peakKiB());
            resetPeak();
            const double s = dumpPass(Concurrency::sequential(), sequentialJSON);
            sequential.keep(s, peakKiB());
        }
        std::printf("\n%lld messages, %lld rows\n", static_cast<long long>(messages),
                    static_cast<long long>(rows));
        std::printf("  floor (SQLite stepping the statement): %7.3f s, peak %7ld KiB\n", floor.wall,
                    floor.peakKiB);
        std::printf("  dump (load, compute, encode):          %7.3f s, peak %7ld KiB\n", dump.wall,
                    dump.peakKiB);
        std::printf("  dump forced sequential:                %7.3f s, peak %7ld KiB\n",
                    sequential.wall, sequential.peakKiB);
        std::printf("  ratios: dump/floor %.2f, sequential/floor %.2f, sequential/dump %.2f\n",
                    dump.wall / floor.wall, sequential.wall / floor.wall,
                    sequential.wall / dump.wall);
        std::printf("  reports identical: %s\n", parallelJSON == sequentialJSON ? "yes" : "NO");
        std::fflush(stdout);
    }
    return 0;
}
