// The platform services the state builds on: queued main-thread calls and the scheduler's
// timers, which skip a gone receiver, standard folders, and preferences written off the main
// thread.
#include "fixtures/event_loop.hpp"
#include "fixtures/fake_scheduler.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/test_home.hpp"
#include "platform/system/main_thread.hpp"
#include "platform/system/places.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/scheduler.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace vesklar::testing {

// Waits until a single-shot timer of `delay`, started now, has fired: by then a timer of the
// same delay started earlier has fired too, had it been left running.
bool waitOutTimersOf(std::chrono::milliseconds delay) {
    bool fired = false;
    QTimer::singleShot(delay, [&fired] { fired = true; });
    return waitFor([&fired] { return fired; });
}

TEST(MainThread, QueuedCallsRunInOrderOnTheMainThreadAndSkipAGoneReceiver) {
    auto receiver = std::make_unique<QObject>();
    QPointer<QObject> weak(receiver.get());
    std::vector<int> order;
    bool onMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            platform::postToMain<QObject>(weak, [&, i](QObject&) {
                order.push_back(i);
                onMain = onMain && QThread::currentThread() == qApp->thread();
            });
        }
    });
    worker.join();
    ASSERT_TRUE(waitFor([&] { return order.size() == 50; }));
    EXPECT_TRUE(onMain);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);

    bool ran = false;
    platform::postToMain<QObject>(weak, [&](QObject&) { ran = true; });
    platform::systemScheduler().after<QObject>(std::chrono::milliseconds(5), weak,
                                               [&](QObject&) { ran = true; });
    receiver.reset();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitOutTimersOf(std::chrono::milliseconds(5)));
    EXPECT_FALSE(ran);
}

TEST(Scheduler, TimersRunOnceOrUntilStoppedOrDropped) {
    platform::Scheduler& scheduler = platform::systemScheduler();
    QObject receiver;
    int afterRuns = 0, onceRuns = 0, ticks = 0;
    scheduler.after<QObject>(std::chrono::milliseconds(10), QPointer<QObject>(&receiver),
                             [&](QObject&) { ++afterRuns; });
    platform::Timer once = scheduler.once(std::chrono::milliseconds(10), [&] { ++onceRuns; });
    platform::Timer dropped = scheduler.once(std::chrono::milliseconds(10), [&] { ++onceRuns; });
    dropped.stop();
    platform::Timer every = scheduler.every(std::chrono::milliseconds(5), [&] { ++ticks; });
    EXPECT_TRUE(once.isActive());
    EXPECT_FALSE(dropped.isActive());
    EXPECT_TRUE(every.isActive());
    EXPECT_EQ(afterRuns + onceRuns, 0);

    ASSERT_TRUE(waitFor([&] { return afterRuns == 1 && onceRuns == 1 && ticks >= 3; }));
    EXPECT_FALSE(once.isActive()) << "a one-shot timer that ran waits no more";
    every.stop();
    EXPECT_FALSE(every.isActive());
    const int atStop = ticks;
    ASSERT_TRUE(waitOutTimersOf(std::chrono::milliseconds(10)));
    ASSERT_TRUE(waitOutTimersOf(std::chrono::milliseconds(10)));
    EXPECT_EQ(afterRuns, 1) << "no second run one delay later";
    EXPECT_EQ(onceRuns, 1) << "the stopped timer never ran";
    EXPECT_EQ(ticks, atStop);
}

TEST(Scheduler, NowIsMonotonic) {
    platform::Scheduler& scheduler = platform::systemScheduler();
    const auto before = scheduler.now();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(scheduler.now() - before, std::chrono::milliseconds(2));
}

// The fake the time-driven tests run on: timers run at their due time, in order, only when the
// clock is advanced past it.
TEST(Scheduler, TheFakeRunsWhatFallsDueInOrderOfDueTime) {
    FakeScheduler scheduler;
    std::vector<std::string> ran;
    const auto start = scheduler.now();
    auto at = [&](const std::string& name) {
        return [&ran, &scheduler, start, name] {
            ran.push_back(name + "@" +
                          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             scheduler.now() - start)
                                             .count()));
        };
    };
    scheduler.after(std::chrono::milliseconds(30), at("after"));
    platform::Timer every = scheduler.every(std::chrono::milliseconds(20), at("every"));
    platform::Timer once = scheduler.once(std::chrono::milliseconds(10), at("once"));
    platform::Timer stopped = scheduler.once(std::chrono::milliseconds(5), at("stopped"));
    stopped.stop();
    scheduler.advance(std::chrono::milliseconds(9));
    EXPECT_TRUE(ran.empty());
    scheduler.advance(std::chrono::milliseconds(41));
    EXPECT_EQ(ran, (std::vector<std::string>{"once@10", "every@20", "after@30", "every@40"}));
    EXPECT_EQ(scheduler.now() - start, std::chrono::milliseconds(50));
    every.stop();
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(scheduler.pending(), 0u);

    // A one-shot timer restarted runs again from then: after it ran, while it waits (put off)
    // and after it was stopped.
    once.restart(std::chrono::milliseconds(10));
    platform::Timer waiting = scheduler.once(std::chrono::milliseconds(5), at("waiting"));
    waiting.restart(std::chrono::milliseconds(20));
    stopped.restart(std::chrono::milliseconds(15));
    scheduler.advance(std::chrono::milliseconds(30));
    EXPECT_EQ(std::vector<std::string>(ran.begin() + 4, ran.end()),
              (std::vector<std::string>{"once@1060", "stopped@1065", "waiting@1070"}));
    EXPECT_FALSE(platform::Timer().restart(std::chrono::milliseconds(1)));
}

TEST(Scheduler, ARestartedTimerRunsAgain) {
    platform::Scheduler& scheduler = platform::systemScheduler();
    int runs = 0;
    platform::Timer once = scheduler.once(std::chrono::milliseconds(1), [&] { ++runs; });
    ASSERT_TRUE(waitFor([&] { return runs == 1; }));
    ASSERT_TRUE(once.restart(std::chrono::milliseconds(1)));
    EXPECT_TRUE(once.isActive());
    ASSERT_TRUE(waitFor([&] { return runs == 2; }));
    once.stop();
    ASSERT_TRUE(once.restart(std::chrono::milliseconds(1)));
    ASSERT_TRUE(waitFor([&] { return runs == 3; }));
}

TEST(Places, FollowTheEnvironment) {
    TestHome home;
    EXPECT_EQ(platform::applicationSupportDirectory(), home.dataHome());
    ASSERT_TRUE(platform::desktopDirectory());
    EXPECT_TRUE(platform::desktopDirectory()->startsWith(home.qpath()));
}

TEST(Places, TheDesktopIsTheXdgDesktopFolderMadeWhenMissing) {
    struct Case {
        const char* userDirs; // the user-dirs.dirs file, or none
        const char* desktop;  // under the home
    };
    const Case cases[] = {
        {nullptr, "/Desktop"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "/Desktop"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
         "/Schreibtisch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        TestHome home;
        if (c.userDirs)
            writeFile(home.configHome() + "/user-dirs.dirs", c.userDirs);
        const QString expected = home.qpath() + c.desktop;
        ASSERT_FALSE(QFileInfo::exists(expected));
        EXPECT_EQ(platform::desktopDirectory(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir()) << "made when missing";
        EXPECT_TRUE(QDir(expected).isEmpty());
    }
    // Something else in its place is left alone: saving there fails and says so.
    TestHome home;
    writeFile(home.qpath() + "/Desktop", "a file");
    EXPECT_EQ(platform::desktopDirectory(), home.qpath() + "/Desktop");
    EXPECT_EQ(readFile(home.qpath() + "/Desktop"), "a file");
}

TEST(Preferences, AWriteIsSeenAtOnceAndInTheFileOnceWaitedFor) {
    TestHome home;
    const QString file = QSettings("Vesklar", "Vesklar").fileName();
    ASSERT_TRUE(file.startsWith(home.configHome()));
    platform::Preferences prefs("Vesklar", "Vesklar");
    for (const char* style : {"initials", "full", "first"}) {
        prefs.setString("vesklar.nameStyle", style);
        prefs.setBool("vesklar.excludeGroups", true);
        // This process sees the values before the file holds them.
        EXPECT_EQ(prefs.string("vesklar.nameStyle"), style);
        EXPECT_EQ(QSettings("Vesklar", "Vesklar").value("vesklar.nameStyle").toString(), style);
        EXPECT_EQ(prefs.boolean("vesklar.excludeGroups"), true);
    }
    prefs.remove("vesklar.excludeGroups");
    EXPECT_EQ(prefs.boolean("vesklar.excludeGroups"), std::nullopt);
    // Another process reads the file: once waited for, it holds the last of every write.
    platform::Preferences::waitForWrites();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("vesklar.nameStyle=first")) << text.toStdString();
    EXPECT_FALSE(text.contains("excludeGroups")) << text.toStdString();
}

// The views read the preferences at every frame: the main thread keeps what it read and goes
// back to the store only once a file of it changed, however it changed.
TEST(Preferences, TheMainThreadReadsTheStoreAgainOnlyWhenItChanges) {
    TestHome home;
    const QString key = QStringLiteral("vesklar.nameStyle");
    platform::Preferences prefs("Vesklar", "Vesklar");
    EXPECT_EQ(prefs.string(key), std::nullopt) << "no folder, no file yet";
    const auto another = [&](const QString& value) {
        QSettings other("Vesklar", "Vesklar");
        other.setValue(key, value);
        other.sync();
        ASSERT_EQ(other.status(), QSettings::NoError);
    };
    const auto seen = [&](const QString& value) {
        return waitFor([&] { return prefs.string(key) == value; }, 5000);
    };
    another("initials"); // makes the folder and the file
    EXPECT_EQ(prefs.string(key), std::nullopt) << "read from memory until the change is told";
    ASSERT_TRUE(seen("initials"));

    another("full"); // the file replaced
    EXPECT_EQ(prefs.string(key), "initials");
    ASSERT_TRUE(seen("full"));

    const QString file = QSettings("Vesklar", "Vesklar").fileName();
    QFile inPlace(file);
    ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
    inPlace.write("[General]\nvesklar.nameStyle=first\n");
    inPlace.close();
    ASSERT_TRUE(seen("first")) << "the same file written over";

    // A write of this process is read back at once, and still once it is saved.
    prefs.setString(key, "initials");
    EXPECT_EQ(prefs.string(key), "initials");
    platform::Preferences::waitForWrites();
    EXPECT_EQ(prefs.string(key), "initials");
    QCoreApplication::processEvents();
    EXPECT_EQ(prefs.string(key), "initials");

    // Another thread reads the store itself.
    another("full");
    auto elsewhere = std::async(std::launch::async, [&] { return prefs.string(key); });
    EXPECT_EQ(elsewhere.get(), "full");
    ASSERT_TRUE(seen("full"));
}

// QSettings reads its file as soon as it is made: a pipe there would block the window's
// start, which reads the preferences on its main thread.
TEST(Preferences, AStoreThatIsNoFileIsLeftAloneWithoutBlocking) {
    TestHome home;
    const QString file = home.configHome() + "/Vesklar/Vesklar.conf";
    ASSERT_TRUE(QDir().mkpath(home.configHome() + "/Vesklar"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    auto used = std::async(std::launch::async, [] {
        platform::Preferences prefs("Vesklar", "Vesklar");
        const bool empty = !prefs.string("vesklar.nameStyle") && !prefs.boolean("vesklar.excludeGroups");
        prefs.setString("vesklar.nameStyle", "full");
        return empty && prefs.string("vesklar.nameStyle") == QStringLiteral("full");
    });
    if (used.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on the pipe";
        std::_Exit(1); // QSettings holds both ends of the pipe: nothing can let it go
    }
    EXPECT_TRUE(used.get()) << "read as empty; a write is seen by this process";
    platform::Preferences::waitForWrites();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still there";
}

} // namespace vesklar::testing
