// The summary cache file: where it lies, compact atomic saving, reading with every failure as
// a missing cache, and removal of the whole folder.
#include "engine/log.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_home.hpp"
#include "model/report_json.hpp"
#include "state/cache_file.hpp"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vesklar::testing {

namespace {
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { setLogSink({}); }
};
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

    saveCache(sampleResult());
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
    saveCache(sampleResult());
    const QByteArray good = readFile(home.cacheFile());
    nlohmann::json withoutKey = nlohmann::json::parse(good.toStdString());
    withoutKey.erase("sent");
    nlohmann::json wrongType = nlohmann::json::parse(good.toStdString());
    wrongType["sent"] = "twelve";
    nlohmann::json badDate = nlohmann::json::parse(good.toStdString());
    badDate["generated"] = "yesterday";

    const std::pair<const char*, QByteArray> cases[] = {
        {"empty file", ""},
        {"empty object", "{}"},
        {"not JSON", "report"},
        {"truncated", good.left(good.size() / 2)},
        {"array", "[1,2,3]"},
        {"missing key", QByteArray::fromStdString(withoutKey.dump())},
        {"wrong type", QByteArray::fromStdString(wrongType.dump())},
        {"bad date", QByteArray::fromStdString(badDate.dump())},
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

TEST(CacheFile, SaveFailureLogsOnceAndKeepsTheOldFile) {
    TestHome home;
    LogCapture log;
    // A file where the folder should be.
    writeFile(home.dataHome() + "/Vesklar", "not a folder");
    saveCache(sampleResult());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("[Vesklar/cache] save failed: ", 0), 0u) << log.lines[0];
    EXPECT_EQ(readFile(home.dataHome() + "/Vesklar"), "not a folder");

    // A folder where the file should be: the write cannot replace it.
    QFile::remove(home.dataHome() + "/Vesklar");
    QDir().mkpath(home.cacheFile());
    saveCache(sampleResult());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].rfind("[Vesklar/cache] save failed: ", 0), 0u) << log.lines[1];
    EXPECT_TRUE(QFileInfo(home.cacheFile()).isDir());
}

TEST(CacheFile, DeleteRemovesTheWholeFolderAndIgnoresAMissingOne) {
    TestHome home;
    saveCache(sampleResult());
    writeFile(home.dataHome() + "/Vesklar/other.txt", "x");
    deleteCache();
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Vesklar"));
    EXPECT_TRUE(QDir(home.dataHome()).exists());
    deleteCache(); // nothing there: no error
    EXPECT_FALSE(readCache());
}

} // namespace vesklar::testing
