// Whole-file writes by what lies at the path: a file is replaced, a link's file is replaced
// through it, anything else is refused and left as it was; temporaries never outlive a write,
// and those a killed writer left are cleared once nobody can still be writing them.
#include "fixtures/file_bytes.hpp"
#include "fixtures/home_folder.hpp"
#include "fixtures/test_home.hpp"
#include "platform/system/atomic_file.hpp"
#include "platform/system/termination_signals.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesklar::testing {

namespace {

QString allEntries(const QString& dir) {
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names.join(' ');
}

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

mode_t typeOf(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A socket bound at `path`; the descriptor stays open for the test.
int bindSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string p = native(path);
    EXPECT_LT(p.size(), sizeof address.sun_path);
    std::copy(p.begin(), p.end(), address.sun_path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Sets a file's modification time `seconds` back.
void age(const QString& path, int seconds) {
    const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, native(path).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

TEST(AtomicFile, ReplacesFilesAndRefusesWhatIsNoFile) {
    fixtures::HomeFolder home;
    const QString dir = QString::fromStdString(home.path());
    writeFile(dir + "/file", "old");
    ASSERT_EQ(::mkfifo(native(dir + "/fifo").c_str(), 0600), 0);
    QDir().mkpath(dir + "/folder");

    ASSERT_TRUE(platform::writeFileAtomically(dir + "/file", "new"));
    EXPECT_EQ(readFile(dir + "/file"), "new");

    for (const char* odd : {"/fifo", "/folder"}) {
        const Result<> written = platform::writeFileAtomically(dir + odd, "new");
        ASSERT_FALSE(written) << odd;
        EXPECT_EQ(written.error().message, "not a regular file: " + native(dir + odd));
    }
    EXPECT_EQ(typeOf(dir + "/fifo"), S_IFIFO);
    EXPECT_EQ(typeOf(dir + "/folder"), S_IFDIR);

    const Result<> noFolder = platform::writeFileAtomically(dir + "/missing/file", "new");
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().message, "No such file or directory") << "the system's text";

    EXPECT_EQ(allEntries(dir).toStdString(), "fifo file folder") << "no temporaries left";
}

// One rule for every write through a link: it is followed, and only a regular file (or
// nothing yet) at its end is replaced; the link keeps pointing where it did.
TEST(AtomicFile, ALinkIsFollowedToARegularFileOrRefused) {
    fixtures::HomeFolder home;
    const QString dir = QString::fromStdString(home.path());
    QDir().mkpath(dir + "/in");
    writeFile(dir + "/in/file", "old");
    ASSERT_TRUE(QFile::link("file", dir + "/in/link to a file"));
    ASSERT_EQ(::mkfifo(native(dir + "/fifo").c_str(), 0600), 0);
    QDir().mkpath(dir + "/folder");
    const int socket = bindSocket(dir + "/socket");

    struct Case {
        const char* link;
        QString to;
        const char* written; // what the file at the end holds after; null: refused
        QString end;
    };
    const Case cases[] = {
        {"to a file", dir + "/in/file", "new", dir + "/in/file"},
        {"relative, to a link to a file", "in/link to a file", "newer", dir + "/in/file"},
        {"to nothing yet", "in/made", "made", dir + "/in/made"},
        {"to a device", "/dev/null", nullptr, {}},
        {"to a pipe", dir + "/fifo", nullptr, {}},
        {"to a folder", dir + "/folder", nullptr, {}},
        {"to a socket", dir + "/socket", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const QString link = dir + "/" + c.link;
        ASSERT_EQ(::symlink(native(c.to).c_str(), native(link).c_str()), 0);
        const Result<> written = platform::writeFileAtomically(link, c.written ? c.written : "x");
        EXPECT_EQ(typeOf(link), S_IFLNK) << "the link stays a link";
        EXPECT_EQ(QFile::symLinkTarget(link),
                  QDir::cleanPath(c.to.startsWith('/') ? c.to : dir + "/" + c.to))
            << "pointing where it did";
        if (c.written) {
            ASSERT_TRUE(written) << written.error().message;
            EXPECT_EQ(readFile(c.end), c.written);
        } else {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().message, "not a regular file: " + native(link));
        }
    }
    EXPECT_EQ(typeOf("/dev/null"), S_IFCHR);
    EXPECT_EQ(typeOf(dir + "/fifo"), S_IFIFO);
    EXPECT_EQ(typeOf(dir + "/socket"), S_IFSOCK);
    EXPECT_EQ(allEntries(dir + "/in").toStdString(), "file link to a file made");
    EXPECT_EQ(allEntries(dir + "/folder").toStdString(), "");
    ::close(socket);
}

// A write into a folder removes what killed writes left there, for any file, and only that:
// a temporary is stale once nobody holds it and nothing touched it for a while.
TEST(AtomicFile, AWriteClearsOnlyStaleTemporariesOfItsPattern) {
    fixtures::HomeFolder home;
    const QString dir = QString::fromStdString(home.path()) + "/";
    const int hour = 3600;
    writeFile(dir + "elsewhere", "keep");
    struct Entry {
        const char* name;
        int agedSeconds;
        bool kept;
        const char* why;
    };
    const Entry entries[] = {
        {".report.json.Ab3dEf.part", hour, false, "a leftover of the same file"},
        {".Vesklar story all time.mp4.q9Z2xY.part", hour, false, "a leftover of another file"},
        {".report.json.Fresh1.part", 0, true, "just made, its writer about to lock it"},
        {".report.json.Held01.part", hour, true, "locked: its writer is at work"},
        {".report.json.Link01.part", hour, true, "a link (its file is not ours)"},
        {".report.json.Pipe01.part", hour, true, "a pipe"},
        {".report.json.Fold01.part", hour, true, "a folder"},
        {"report.json.Ab3dEf.part", hour, true, "not hidden: a person's name"},
        {".report.json.part", hour, true, "not our pattern"},
        {".report.json.Ab-dEf.part", hour, true, "not our pattern"},
    };
    for (const Entry& e : entries) {
        const QString path = dir + e.name;
        const QString name = e.name;
        if (name.contains("Link"))
            ASSERT_TRUE(QFile::link(dir + "elsewhere", path));
        else if (name.contains("Pipe"))
            ASSERT_EQ(::mkfifo(native(path).c_str(), 0600), 0);
        else if (name.contains("Fold"))
            ASSERT_TRUE(QDir().mkpath(path));
        else
            writeFile(path, "cut short");
        if (e.agedSeconds)
            age(path, e.agedSeconds);
    }
    const int held = ::open(native(dir + ".report.json.Held01.part").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(platform::writeFileAtomically(dir + "report.json", "new"));
    ::close(held);
    for (const Entry& e : entries)
        EXPECT_EQ(QFileInfo(dir + e.name).exists() || QFileInfo(dir + e.name).isSymLink(), e.kept)
            << e.name << ": " << e.why;
    EXPECT_EQ(readFile(dir + "elsewhere"), "keep");
}

// A replacement that does not complete removes its temporary at once and leaves the file.
TEST(AtomicFile, AReplacementThatDoesNotCompleteLeavesNothingBehind) {
    fixtures::HomeFolder home;
    const QString dir = QString::fromStdString(home.path());
    writeFile(dir + "/file", "old");
    {
        Result<platform::FileReplacement> dropped = platform::FileReplacement::begin(dir + "/file");
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(dropped->write("half"));
        EXPECT_TRUE(QFile::exists(dropped->temporaryPath()));
    }
    EXPECT_EQ(allEntries(dir).toStdString(), "file");

    // The rename fails: a folder with something in it has taken the file's place meanwhile.
    Result<platform::FileReplacement> failing = platform::FileReplacement::begin(dir + "/file");
    ASSERT_TRUE(failing);
    ASSERT_TRUE(failing->write("new"));
    ASSERT_TRUE(QFile::rename(dir + "/file", dir + "/moved"));
    QDir().mkpath(dir + "/file/inside");
    const Result<> committed = failing->commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().message, "Is a directory");
    EXPECT_EQ(allEntries(dir).toStdString(), "file moved");
    EXPECT_EQ(readFile(dir + "/moved"), "old");
}

// Saves from several processes at once: each replaces the whole file, none is lost to
// another's clean-up or to the file appearing meanwhile, and the last to finish stays. The
// writers go through the same new files in step, so that many saves meet at a file's first.
TEST(AtomicFile, OverlappingSavesAllLand) {
    fixtures::HomeFolder home;
    const QString dir = QString::fromStdString(home.path());
    constexpr int writers = 8, files = 125;
    const auto pathOf = [&](int file) { return dir + "/report" + QString::number(file) + ".json"; };
    const auto content = [](int writer) { return QByteArray(4096, static_cast<char>('a' + writer)); };
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            (void)!::read(start[0], &go, 1); // all start together, once the pipe closes
            int failed = 0;
            for (int f = 0; f < files; ++f)
                if (Result<> saved = platform::writeFileAtomically(pathOf(f), content(w)); !saved) {
                    std::fprintf(stderr, "writer %d, file %d: %s\n", w, f,
                                 saved.error().message.c_str());
                    ++failed;
                }
            std::_Exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save was lost";
    }
    for (int f = 0; f < files; ++f) {
        const QByteArray last = readFile(pathOf(f));
        bool whole = false;
        for (int w = 0; w < writers; ++w)
            whole = whole || last == content(w);
        EXPECT_TRUE(whole) << "one writer's save, complete";
    }
    EXPECT_EQ(QDir(dir).entryList({".*.part"}, QDir::Hidden | QDir::Files).size(), 0);
}

// In a sticky folder that everyone may write to, a link of another user's is not followed,
// wherever it points; the user's own links, and the folder owner's, still are.
TEST(AtomicFile, ALinkPlantedByAnotherUserInASharedFolderIsRefused) {
    if (::geteuid() != 0) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "CI runs as root: the links are made for another user by lchown";
        GTEST_SKIP() << "needs root to give a link to another user";
    }
    constexpr uid_t nobody = 65534;
    fixtures::HomeFolder home;
    const QString dir = QString::fromStdString(home.path());
    QDir().mkpath(dir + "/private");
    writeFile(dir + "/private/target", "root's own");
    struct Case {
        const char* why;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        const char* to; // under dir; "private/none" names nothing yet
        bool followed;
    };
    const Case cases[] = {
        {"another's link in a shared folder", 01777, 0, nobody, "private/target", false},
        {"another's dangling link there", 01777, 0, nobody, "private/none", false},
        {"the user's own link there", 01777, 0, 0, "private/target", true},
        {"the folder owner's link", 01777, nobody, nobody, "private/target", true},
        {"another's link, folder not sticky", 0777, 0, nobody, "private/target", true},
        {"another's link, sticky but not shared", 01755, 0, nobody, "private/target", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString shared = dir + "/shared" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(native(shared).c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(native(shared).c_str(), c.folderOwner, 0), 0);
        const QString link = shared + "/x.json";
        const QString to = dir + "/" + c.to;
        ASSERT_EQ(::symlink(native(to).c_str(), native(link).c_str()), 0);
        ASSERT_EQ(::lchown(native(link).c_str(), c.linkOwner, c.linkOwner), 0);
        writeFile(dir + "/private/target", "root's own");

        const Result<> written = platform::writeFileAtomically(link, "written");
        const Result<> appended = platform::appendToFile(link, " appended");
        EXPECT_EQ(typeOf(link), S_IFLNK);
        if (c.followed) {
            ASSERT_TRUE(written) << written.error().message;
            EXPECT_TRUE(appended);
            EXPECT_EQ(readFile(to), "written appended");
        } else {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().message, native(link) + ": link owned by another user");
            ASSERT_FALSE(appended);
            EXPECT_EQ(appended.error().message, written.error().message);
            EXPECT_EQ(readFile(dir + "/private/target"), "root's own");
            EXPECT_FALSE(QFileInfo::exists(dir + "/private/none"));
        }
        EXPECT_EQ(allEntries(shared).toStdString(), "x.json") << "no temporary left";
        QFile::remove(dir + "/private/none");
    }
}

// A new name is claimed when the file is complete, never over what took the name meanwhile
// (a file, or a link to nothing): the next free name is taken instead.
TEST(AtomicFile, ANewFileTakesTheNextFreeNameAndReplacesNothing) {
    fixtures::HomeFolder home;
    const QString dir = QString::fromStdString(home.path());
    const auto next = [](const QString& taken) { return taken + "+"; };

    Result<platform::FileReplacement> free = platform::FileReplacement::beginNew(dir + "/a");
    ASSERT_TRUE(free);
    ASSERT_TRUE(free->write("first"));
    const Result<QString> claimed = free->commitAsNew(next);
    ASSERT_TRUE(claimed) << claimed.error().message;
    EXPECT_EQ(*claimed, dir + "/a");

    Result<platform::FileReplacement> late = platform::FileReplacement::beginNew(dir + "/b");
    ASSERT_TRUE(late);
    ASSERT_TRUE(late->write("second"));
    writeFile(dir + "/b", "a person's file");
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/b+"));
    const Result<QString> moved = late->commitAsNew(next);
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_EQ(*moved, dir + "/b++");

    EXPECT_EQ(readFile(dir + "/a"), "first");
    EXPECT_EQ(readFile(dir + "/b"), "a person's file");
    EXPECT_EQ(typeOf(dir + "/b+"), S_IFLNK);
    EXPECT_EQ(readFile(dir + "/b++"), "second");
    EXPECT_EQ(allEntries(dir).toStdString(), "a b b+ b++") << "no temporary left";
}

namespace {

// The folder a death test's child writes in: its parent's, handed over in the environment
// (the child runs the test again from the start, in a process of its own).
constexpr const char* signalDirVariable = "VESKLAR_TEST_SIGNAL_DIR";

// A write half done when `signal` arrives. With `onEventLoop` the signal reaches the
// event loop too, which finds the temporary gone and its commit cancelled before it ends
// the process; else the handler ends it at once. Exit code 3: something was still there.
[[noreturn]] void writeUntilSignalled(int signal, bool onEventLoop) {
    const QString dir = qEnvironmentVariable(signalDirVariable);
    std::signal(signal, SIG_DFL); // whatever the test runner was started with
    platform::handleTerminationSignals();
    Result<platform::FileReplacement> r = platform::FileReplacement::begin(dir + "/file");
    if (!r || !r->write(QByteArray(1 << 20, 'x')))
        std::_Exit(2);
    const QString temp = r->temporaryPath();
    if (onEventLoop)
        platform::cancelOnEventLoop([&](int caught) {
            const Result<> late = r->commit();
            if (caught != signal || QFileInfo::exists(temp) || late ||
                late.error().message != "cancelled")
                std::_Exit(3);
            platform::endBySignal(caught);
        });
    ::kill(::getpid(), signal);
    for (;;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

// Ctrl+C, SIGTERM and SIGHUP end the process as they would, and the write they cut short
// leaves the file as it was and no temporary: at once from the handler, as during a dump,
// or through the event loop, which cancels the rest first.
TEST(AtomicFile, ATerminationSignalRemovesWhatWasBeingWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::optional<fixtures::HomeFolder> home;
    if (!qEnvironmentVariableIsSet(signalDirVariable)) {
        home.emplace();
        qputenv(signalDirVariable, QByteArray::fromStdString(home->path()));
    }
    const QString dir = qEnvironmentVariable(signalDirVariable);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        for (const bool onEventLoop : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (onEventLoop ? ", event loop" : ""));
            writeFile(dir + "/file", "old");
            EXPECT_EXIT(writeUntilSignalled(signal, onEventLoop), ::testing::KilledBySignal(signal),
                        "");
            EXPECT_EQ(allEntries(dir).toStdString(), "file");
            EXPECT_EQ(readFile(dir + "/file"), "old");
        }
    qunsetenv(signalDirVariable);
}

} // namespace vesklar::testing
