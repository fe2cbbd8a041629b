// The dump against what can go wrong around it: another program writing the database, an
// unfinished write, a damaged page, too little memory, output that cannot be written (a full
// device, a file-size limit), and the timing line in a locale with a decimal comma.
#include "app/child_run.hpp"
#include "app/report_dump.hpp"
#include "engine/sqlite_handle.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/test_home.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace vesklar::testing {

namespace {

constexpr int extraMessages = 5000;
constexpr int committedMessages = 22 + extraMessages;

// The home's database and a writer on it, as another program: enough rows that a half-done
// change reaches the file, and a transaction that deletes every other message and stays open.
class LockingWriter {
public:
    explicit LockingWriter(TestHome& home) {
        home.writeMessages();
        const std::string path = home.path() + "/Library/Messages/chat.db";
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        exec("INSERT INTO message (guid, date, text, is_from_me) "
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(extraMessages) +
             ") SELECT 'extra' || i, 740000000000000000 + i, 'more words here', i % 2 FROM n;");
    }
    ~LockingWriter() { sqlite3_close_v2(db_); }

    void beginHalfDelete() {
        exec("PRAGMA cache_size = 2; BEGIN EXCLUSIVE; DELETE FROM message WHERE ROWID % 2 = 0;");
    }
    void rollback() { exec("ROLLBACK"); }

private:
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }
    sqlite3* db_ = nullptr;
};

struct Started {
    std::unique_ptr<QProcess> process;
    ChildRun finish() {
        EXPECT_TRUE(process->waitForFinished(60000));
        ChildRun r;
        r.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        r.out = process->readAllStandardOutput();
        r.err = process->readAllStandardError();
        return r;
    }
};

Started startVesklar(const TestHome& home, const QStringList& arguments,
                     const std::function<void(QProcess&)>& setUp = {}) {
    Started s{std::make_unique<QProcess>()};
    s.process->setProcessEnvironment(home.processEnvironment());
    s.process->setWorkingDirectory(home.qpath());
    if (setUp)
        setUp(*s.process);
    s.process->start(QStringLiteral(VESKLAR_BINARY_DIR "/vesklar"), arguments);
    EXPECT_TRUE(s.process->waitForStarted(10000));
    return s;
}

// Files the child makes may grow to `bytes`: a disk that is nearly full.
void limitFileSize(QProcess& p, rlim_t bytes) {
    p.setChildProcessModifier([bytes] {
        const rlimit limit{bytes, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

int64_t totalMessages(const QByteArray& json) {
    const auto j = nlohmann::json::parse(json.toStdString(), nullptr, false);
    return j.is_object() ? j.value("totalMessages", int64_t{-1}) : -1;
}

QString lastLine(const QByteArray& err) {
    const QStringList lines = QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.back();
}

// A generated home of `messages` messages, written by the sample-home tool.
void writeSampleHome(const TestHome& home, int messages) {
    QProcess generate;
    generate.start(QStringLiteral(VESKLAR_BINARY_DIR "/sample-home"),
                   {"--out", home.qpath(), "--messages", QString::number(messages), "--seed", "3"});
    ASSERT_TRUE(generate.waitForFinished(120000));
    ASSERT_EQ(generate.exitCode(), 0) << generate.readAllStandardError().toStdString();
}

// The child may map no more than `bytes` of address space.
void limitAddressSpace(QProcess& p, rlim_t bytes) {
    p.setChildProcessModifier([bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
    });
}

QStringList folderEntries(const QString& dir) {
    QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// Never exit 0 with other numbers than the committed ones.
TEST(DumpUnderAWriter, WaitsForTheCommittedStateOrFailsClearly) {
    struct Case {
        const char* name;
        int holdMs; // how long the writer keeps its transaction; -1: until the dump ends
        bool copyMidWrite;
        const char* error; // the start of the error line, or null for a dump of the totals
    };
    const Case cases[] = {
        {"a write shorter than the wait", 1000, false, nullptr},
        {"a write longer than the wait", -1, false, "error: database is locked"},
        {"a copy taken half-way through a write", 0, true,
         "error: the database holds an "
         "unfinished write (a hot journal)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        LockingWriter writer(home);
        writer.beginHalfDelete();
        ChildRun r;
        if (c.copyMidWrite) {
            TestHome copy;
            const std::string from = home.path() + "/Library/Messages/chat.db";
            const std::string to = copy.path() + "/Library/Messages";
            std::filesystem::create_directories(to);
            for (const char* suffix : {"", "-journal"})
                std::filesystem::copy_file(from + suffix, to + "/chat.db" + suffix);
            writer.rollback();
            r = runVesklar(copy, {"-dump"});
        } else {
            Started dump = startVesklar(home, {"-dump"});
            if (c.holdMs >= 0) {
                QThread::msleep(static_cast<unsigned long>(c.holdMs));
                writer.rollback();
                r = dump.finish();
            } else {
                r = dump.finish();
                writer.rollback();
            }
        }
        if (!c.error) {
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(totalMessages(r.out), committedMessages);
        } else {
            EXPECT_EQ(r.exitCode, 1) << "read " << totalMessages(r.out) << " messages";
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_TRUE(lastLine(r.err).startsWith(c.error)) << r.err.toStdString();
        }
    }
}

// A pipe where the program expects a file would block it for good (SQLite opens a journal it
// finds to read it; the cache is read at start): each is a clear failure instead.
TEST(StartUp, PipesWhereFilesBelongEndClearly) {
    struct Case {
        const char* name;
        const char* pipe; // under the home
        QStringList arguments;
        const char* sideFile; // checked beside the output path, or null
        const char* line;     // the last line on standard error, or null
    };
    const Case cases[] = {
        {"the journal beside chat.db",
         "/Library/Messages/chat.db-journal",
         {"-dump"},
         nullptr,
         "error: unable to open database file: chat.db-journal beside it is not a regular file"},
        {"the cache file",
         "/.local/share/Vesklar/report.json",
         {"-exportStory", "story.mp4"},
         ".error",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        home.writeMessages();
        QDir().mkpath(home.dataHome() + "/Vesklar");
        ASSERT_EQ(::mkfifo(QFile::encodeName(home.qpath() + c.pipe).constData(), 0600), 0);
        const ChildRun r = startVesklar(home, c.arguments).finish();
        EXPECT_EQ(r.exitCode, 1);
        if (c.line) {
            EXPECT_EQ(lastLine(r.err).toStdString(), c.line);
        }
        if (c.sideFile) {
            EXPECT_EQ(readFile(home.qpath() + "/story.mp4" + c.sideFile), "no cached report");
        }
    }
}

// One page of the message table turned to noise: a failure with SQLite's reason, not a
// summary of the rows before it.
TEST(DumpOfADamagedDatabase, FailsWithTheReasonAndWritesNoReport) {
    TestHome home;
    writeSampleHome(home, 20000);
    const std::string path = home.path() + "/Library/Messages/chat.db";
    int64_t page = 0;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const SQLiteConnection db(raw);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw,
                                     "SELECT pageno FROM dbstat WHERE name = 'message' AND "
                                     "pagetype = 'leaf' LIMIT 1 OFFSET 20",
                                     -1, &stmt, nullptr),
                  SQLITE_OK);
        const SQLiteStatement owned(stmt);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        page = sqlite3_column_int64(stmt, 0);
    }
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * 4096));
        ASSERT_EQ(file.write(QByteArray(4096, '\xFF')), 4096);
    }
    const ChildRun r = runVesklar(home, {"-dump"});
    EXPECT_EQ(r.exitCode, 1) << "read " << totalMessages(r.out) << " messages";
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(lastLine(r.err).toStdString(), "error: database disk image is malformed");
}

// Too little memory, wherever the analysis meets it (a worker thread that cannot start, a
// table that cannot grow, SQLite's own allocations): exit 1 with a clear line and no report,
// never an abort. The limits lie just above what the program needs to start at all, found
// first on a home without messages (below it the system cannot load the program).
TEST(DumpUnderAMemoryLimit, FailsClearlyOrDumpsTheWholeReport) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space for its shadow";
#endif
    TestHome home;
    writeSampleHome(home, 50000);
    const ChildRun unlimited = runVesklar(home, {"-dump"});
    ASSERT_EQ(unlimited.exitCode, 0);
    const int64_t total = totalMessages(unlimited.out);

    TestHome empty;
    const auto starts = [&](rlim_t bytes) {
        Started s =
            startVesklar(empty, {"-dump"}, [bytes](QProcess& p) { limitAddressSpace(p, bytes); });
        return s.finish().exitCode == 1; // no database; 127 when the program cannot load
    };
    rlim_t low = 16u << 20, high = 1024u << 20;
    ASSERT_TRUE(starts(high));
    while (high - low > (1u << 20)) {
        const rlim_t mid = low + (high - low) / 2;
        (starts(mid) ? high : low) = mid;
    }

    int outOfMemory = 0;
    for (const rlim_t extra : {1u << 20, 4u << 20, 16u << 20, 32u << 20, 64u << 20}) {
        SCOPED_TRACE(extra >> 20);
        Started dump = startVesklar(
            home, {"-dump"}, [limit = high + extra](QProcess& p) { limitAddressSpace(p, limit); });
        const ChildRun r = dump.finish();
        if (r.exitCode == 0) {
            EXPECT_EQ(totalMessages(r.out), total);
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << "ended by a signal: " << r.err.right(300).toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(lastLine(r.err).toStdString(), "error: out of memory");
        ++outOfMemory;
    }
    EXPECT_GT(outOfMemory, 0) << "no limit was tight enough";
}

TEST(DumpOutput, AFullDeviceIsAFailure) {
    TestHome home;
    home.writeMessages();
    Started dump = startVesklar(
        home, {"-dump"}, [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); });
    const ChildRun r = dump.finish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(lastLine(r.err).toStdString(),
              "error: cannot write the report to standard output: No space left on device");
}

// A file-size limit: the write fails with the system's reason instead of ending the process,
// and an older file at the path stays whole.
TEST(DumpOutput, AFileSizeLimitKeepsTheOldFileAndSaysWhy) {
    TestHome home;
    home.writeMessages();
    const QString path = home.qpath() + "/out/report.json";
    QDir().mkpath(home.qpath() + "/out");
    ASSERT_EQ(runVesklar(home, {"-dumpTo", path, "2024"}).exitCode, 0);
    const QByteArray older = readFile(path);
    ASSERT_LT(older.size(), 4096) << "a year is smaller than all time";

    Started toFile = startVesklar(home, {"-dumpTo", path},
                                  [&](QProcess& p) { limitFileSize(p, older.size() + 16); });
    const ChildRun file = toFile.finish();
    EXPECT_EQ(file.exitCode, 1) << "not ended by the signal";
    const QString reason = "error: cannot write " + path + ": File too large";
    EXPECT_EQ(lastLine(file.err).toStdString(), reason.toStdString());
    EXPECT_EQ(readFile(path), older);
    EXPECT_EQ(readFile(path + ".error"), (reason + "\n").toUtf8());
    EXPECT_EQ(folderEntries(home.qpath() + "/out").join(' ').toStdString(),
              "report.json report.json.error report.json.time");

    const QString captured = home.qpath() + "/captured.json";
    Started toOutput = startVesklar(home, {"-dump"}, [&](QProcess& p) {
        p.setStandardOutputFile(captured);
        limitFileSize(p, 1024);
    });
    const ChildRun out = toOutput.finish();
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(lastLine(out.err),
              "error: cannot write the report to standard output: File too large");
}

// The timing line of the dump and of the story export reads the same under a locale whose
// decimal separator is a comma (as the window's application object switches to the user's).
TEST(SideFiles, TheTimingLineReadsTheSameInEveryLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        // scripts/install-deps installs it: a CI machine without it is set up wrong.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "the de_DE.UTF-8 locale is not installed";
        GTEST_SKIP() << "no de_DE.UTF-8 locale here (scripts/install-deps installs it)";
    }
    char comma[16];
    std::snprintf(comma, sizeof comma, "%.1f", 0.5);
    const std::string line = elapsedLine(49.06);
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_STREQ(comma, "0,5") << "the locale is in force";
    EXPECT_EQ(line, "elapsed 49.1s\n");
}

} // namespace vesklar::testing
