// The summary cache file: where it lies, compact atomic saving that survives a full disk,
// reading with every failure as a missing cache, and removal of the whole folder.
#include "engine/log.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_home.hpp"
#include "model/report_json.hpp"
#include "platform/system/atomic_file.hpp"
#include "state/cache_file.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesklar::testing {

namespace {
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { setLogSink({}); }
};

// In a child process: files may grow to `bytes`, as on a disk that is nearly full.
[[noreturn]] void saveUnderFileSizeLimit(const AnalysisResult& result, rlim_t bytes) {
    platform::ignoreFileSizeSignal();
    const rlimit limit{bytes, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)saveCache(result);
    std::fflush(nullptr);
    std::_Exit(0);
}
} // namespace

TEST(CacheFile, LiesInApplicationSupportUnderVesklar) {
    TestHome home;
    EXPECT_EQ(cacheDirectory(), home.dataHome() + "/Vesklar");
    EXPECT_EQ(cacheFilePath(), home.cacheFile());
    EXPECT_FALSE(QDir(home.dataHome() + "/Vesklar").exists()) << "only a write creates it";
}

TEST(CacheFile, FirstSaveCreatesTheFolderAndReadsBack) {
    TestHome home;
    QDir(home.dataHome()).removeRecursively(); // a first launch: not even the data folder
    LogCapture log;
    EXPECT_FALSE(readCache());

    ASSERT_TRUE(saveCache(sampleResult()));
    const QByteArray text = readFile(home.cacheFile());
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains('\n')) << "compact";
    EXPECT_TRUE(text.contains("Ann \\/ Climbing")) << "slashes escaped";
    const auto cached = readCache();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->totalMessages, 42);
    ASSERT_EQ(cached->topPeople.size(), 1u);
    EXPECT_EQ(cached->topPeople[0].name, "Ann / Climbing");
    EXPECT_EQ(cached->generated, sampleResult().generated);
    EXPECT_TRUE(log.lines.empty());

    // No stray temporary files beside it.
    EXPECT_EQ(QDir(home.dataHome() + "/Vesklar").entryList(QDir::Files),
              QStringList{"report.json"});
}

TEST(CacheFile, DamagedFilesReadAsMissingWithoutLogging) {
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    const QByteArray good = readFile(home.cacheFile());
    nlohmann::json withoutKey = nlohmann::json::parse(good.toStdString());
    withoutKey.erase("sent");
    nlohmann::json wrongType = nlohmann::json::parse(good.toStdString());
    wrongType["sent"] = "twelve";
    nlohmann::json badDate = nlohmann::json::parse(good.toStdString());
    badDate["generated"] = "yesterday";
    nlohmann::json oneYear = nlohmann::json::parse(good.toStdString());
    oneYear["year"] = 2023; // only the all-time result is ever cached

    const std::pair<const char*, QByteArray> cases[] = {
        {"empty file", ""},
        {"empty object", "{}"},
        {"not JSON", "report"},
        {"truncated", good.left(good.size() / 2)},
        {"array", "[1,2,3]"},
        {"missing key", QByteArray::fromStdString(withoutKey.dump())},
        {"wrong type", QByteArray::fromStdString(wrongType.dump())},
        {"bad date", QByteArray::fromStdString(badDate.dump())},
        {"one year", QByteArray::fromStdString(oneYear.dump())},
        {"binary", QByteArray("\xff\xfe\x00{\"sent\":1}", 13)},
    };
    LogCapture log;
    for (const auto& [what, bytes] : cases) {
        writeFile(home.cacheFile(), bytes);
        EXPECT_FALSE(readCache()) << what;
    }
    EXPECT_TRUE(log.lines.empty());

    QFile::remove(home.cacheFile());
    QDir().mkpath(home.cacheFile()); // a folder where the file should be
    EXPECT_FALSE(readCache());
}

// The window, "-exportStory" and screenshot mode read the cache on the main thread at start:
// a pipe in its place is no cache, not a wait for a writer that never comes.
TEST(CacheFile, APipeInItsPlaceIsNoCacheAndDoesNotBlock) {
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    QFile::remove(home.cacheFile());
    const QByteArray fifo = QFile::encodeName(home.cacheFile());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    auto reading = std::async(std::launch::async, [] { return readCache(); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on the pipe";
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        reading.wait();
        ::close(writer);
    }
    const Result<AnalysisResult> read = reading.get();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "not a regular file");
}

TEST(CacheFile, SaveFailureLogsOnceAndKeepsTheOldFile) {
    TestHome home;
    LogCapture log;
    // A file where the folder should be.
    writeFile(home.dataHome() + "/Vesklar", "not a folder");
    EXPECT_FALSE(saveCache(sampleResult()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("[Vesklar/cache] save failed: ", 0), 0u) << log.lines[0];
    EXPECT_EQ(readFile(home.dataHome() + "/Vesklar"), "not a folder");

    // A folder where the file should be: the write cannot replace it.
    QFile::remove(home.dataHome() + "/Vesklar");
    QDir().mkpath(home.cacheFile());
    EXPECT_FALSE(saveCache(sampleResult()));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].rfind("[Vesklar/cache] save failed: ", 0), 0u) << log.lines[1];
    EXPECT_TRUE(QFileInfo(home.cacheFile()).isDir());
}

// A full disk, made by a file-size limit in a child process: the cut write never replaces the
// file, and the log names the system's reason.
TEST(CacheFile, AWriteTheDiskCutsShortKeepsTheOldFileAndSaysWhy) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child writes into this test's home
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    const QByteArray old = readFile(home.cacheFile());
    AnalysisResult bigger = sampleResult();
    bigger.topPeople.assign(60, bigger.topPeople.front()); // a few kilobytes, under Qt's buffer
    EXPECT_EXIT(saveUnderFileSizeLimit(bigger, 1024), ::testing::ExitedWithCode(0),
                "\\[Vesklar/cache\\] save failed: File too large");
    EXPECT_EQ(readFile(home.cacheFile()), old);
    EXPECT_EQ(QDir(home.dataHome() + "/Vesklar")
                  .entryList(QDir::Files | QDir::Hidden)
                  .join(' ')
                  .toStdString(),
              "report.json");
}

// A write killed before its rename leaves its temporary; the next save removes such leftovers
// once stale, and nothing else: not a temporary another writer still holds, not a link, not a
// file a person named.
TEST(CacheFile, ASaveRemovesOnlyItsOwnStaleTemporaries) {
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    const QString dir = home.dataHome() + "/Vesklar/";
    writeFile(dir + ".report.json.Ab3dEf.part", "{\"cut");
    writeFile(dir + ".report.json.Held01.part", "{\"being written");
    writeFile(dir + "report.json.backup", "mine");
    writeFile(home.qpath() + "/elsewhere.txt", "keep");
    QFile::link(home.qpath() + "/elsewhere.txt", dir + ".report.json.Link01.part");
    // Left an hour ago.
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const char* name : {".report.json.Ab3dEf.part", ".report.json.Held01.part",
                             ".report.json.Link01.part"})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir + name).constData(), anHourAgo,
                              AT_SYMLINK_NOFOLLOW),
                  0);
    const int held = ::open(QFile::encodeName(dir + ".report.json.Held01.part"), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(saveCache(sampleResult()));
    ::close(held);
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    EXPECT_EQ(names.join(' ').toStdString(),
              ".report.json.Held01.part .report.json.Link01.part report.json report.json.backup");
    EXPECT_EQ(readFile(home.qpath() + "/elsewhere.txt"), "keep");
}

TEST(CacheFile, DeleteRemovesTheWholeFolderAndIgnoresAMissingOne) {
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    writeFile(home.dataHome() + "/Vesklar/other.txt", "x");
    deleteCache();
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Vesklar"));
    EXPECT_TRUE(QDir(home.dataHome()).exists());
    deleteCache(); // nothing there: no error
    EXPECT_FALSE(readCache());
}

// A data folder that is a link to a folder of the user's: the link goes, its target stays.
TEST(CacheFile, DeleteRemovesALinkedFolderAsALink) {
    TestHome home;
    const QString target = home.qpath() + "/Documents/VesklarData";
    QDir().mkpath(target);
    writeFile(target + "/notes.txt", "mine");
    ASSERT_TRUE(QFile::link(target, home.dataHome() + "/Vesklar"));
    ASSERT_TRUE(saveCache(sampleResult()));
    ASSERT_TRUE(QFile::exists(target + "/report.json"));
    deleteCache();
    EXPECT_FALSE(QFileInfo(home.dataHome() + "/Vesklar").isSymLink());
    EXPECT_FALSE(readCache());
    EXPECT_EQ(readFile(target + "/notes.txt"), "mine");
}

} // namespace vesklar::testing
