// The platform services the state builds on: queued and delayed main-thread calls that skip a
// gone receiver, the repeating timer, standard folders, and preferences written off the main
// thread.
#include "fixtures/test_home.hpp"
#include "platform/system/main_thread.hpp"
#include "platform/system/places.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/repeating_timer.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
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
    platform::runAfter<QObject>(std::chrono::milliseconds(5), weak, [&](QObject&) { ran = true; });
    receiver.reset();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitOutTimersOf(std::chrono::milliseconds(5)));
    EXPECT_FALSE(ran);
}

TEST(MainThread, DelayedCallRunsOnce) {
    QObject receiver;
    int runs = 0;
    platform::runAfter<QObject>(std::chrono::milliseconds(10), QPointer<QObject>(&receiver),
                                [&](QObject&) { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(waitFor([&] { return runs == 1; }));
    ASSERT_TRUE(waitOutTimersOf(std::chrono::milliseconds(10)));
    EXPECT_EQ(runs, 1) << "no second run one delay later";
}

TEST(RepeatingTimer, TicksUntilStoppedOrDropped) {
    int ticks = 0;
    auto timer =
        std::make_unique<platform::RepeatingTimer>(std::chrono::milliseconds(5), [&] { ++ticks; });
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(waitFor([&] { return ticks >= 3; }));
    timer->stop();
    EXPECT_FALSE(timer->isActive());
    const int atStop = ticks;
    ASSERT_TRUE(waitOutTimersOf(std::chrono::milliseconds(5)));
    ASSERT_TRUE(waitOutTimersOf(std::chrono::milliseconds(5)));
    EXPECT_EQ(ticks, atStop);
    timer.reset();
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

} // namespace vesklar::testing
