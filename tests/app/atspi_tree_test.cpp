// The window as a screen reader gets it: the built program on its own X server, with a session
// bus and the accessibility bus of its own, read through AT-SPI by a pyatspi script. The
// report's texts and controls arrive with their roles and names.
#include "app/x11_session.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "state/cache_file.hpp"

#include <QFile>
#include <QThread>
#include <map>

namespace vesklar::testing {

namespace {

// A session bus and the accessibility bus launcher on it, for one test.
class AccessibilityBus {
public:
    ~AccessibilityBus() {
        // Each process still running is asked to terminate and is killed if it has not ended
        // within 5 s; the launcher is stopped before the session bus.
        for (QProcess* p : {&launcher_, &session_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }

    bool start(const X11Session& x11) {
        // With --print-address=1 the daemon writes its bus address to standard output.
        session_.start(QStringLiteral("dbus-daemon"),
                       {"--session", "--nofork", "--print-address=1"});
        if (!session_.waitForStarted(10000))
            return false;
        QByteArray out;
        // Output is gathered until a full line arrives or the daemon stops. The wait's result is
        // not checked; an empty address below ends the start instead.
        waitFor(
            [&] {
                out += session_.readAllStandardOutput();
                return out.contains('\n') || session_.state() != QProcess::Running;
            },
            10000);
        address_ = QString::fromUtf8(out.trimmed());
        if (address_.isEmpty())
            return false;
        // The launcher runs with the display settings and this test's session bus address.
        launcher_.setProcessEnvironment(environment(x11));
        launcher_.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                        {"--launch-immediately"});
        if (!launcher_.waitForStarted(10000))
            return false;
        // Ready once it answers where the accessibility bus is.
        return waitFor(
            [&] {
                QProcess ask;
                ask.setProcessEnvironment(environment(x11));
                ask.start(QStringLiteral("dbus-send"),
                          {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                           "org.a11y.Bus.GetAddress"});
                return ask.waitForFinished(3000) && ask.exitCode() == 0;
            },
            10000);
    }

    QProcessEnvironment
    environment(const X11Session& x11,
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const {
        // The caller's environment (the system's by default) gets the X session's display
        // settings, this daemon's bus address, and loses XDG_RUNTIME_DIR.
        env = x11.environment(env);
        env.insert("DBUS_SESSION_BUS_ADDRESS", address_);
        env.remove("XDG_RUNTIME_DIR");
        return env;
    }

private:
    QProcess session_, launcher_;
    QString address_;
};

// Prints the program's accessible tree, one element a line: depth, role, name, states.
const char* const dumpScript = R"py(
import sys
import pyatspi
desktop = pyatspi.Registry.getDesktop(0)
apps = [a for a in desktop if a is not None and a.name.lower().startswith("vesklar")]
if not apps:
    sys.exit(2)
def walk(o, depth):
    try:
        role, name, state = o.getRoleName(), o.name, o.getState()
    except Exception:
        return
    marks = [n for n, s in (("checked", pyatspi.STATE_CHECKED), ("modal", pyatspi.STATE_MODAL))
             if state.contains(s)]
    print("%d\t%s\t%s\t%s" % (depth, role, name.replace("\n", " "), ",".join(marks)))
    for i in range(o.childCount):
        c = o.getChildAtIndex(i)
        if c is not None:
            walk(c, depth + 1)
walk(apps[0], 0)
)py";

// Debian's pyatspi belongs to the system's interpreter, whatever else is first on the path.
QString python() {
    // The system interpreter is used when it exists; otherwise python3 is looked up on the path.
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                             : QStringLiteral("python3");
}

struct Line {
    QString role, name;
};

std::vector<Line> parse(const QString& dump) {
    std::vector<Line> lines;
    // Each line is depth, role, name and states separated by tabs, and fields 1 and 2 are kept.
    // "2\tpush button\tPlay your story\t" gives role "push button" and name "Play your story"; a
    // line with fewer than three fields is dropped.
    for (const QString& l : dump.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = l.split('\t');
        if (f.size() >= 3)
            lines.push_back({f[1], f[2]});
    }
    return lines;
}

} // namespace

TEST(AtSpiTree, TheReportReachesAScreenReaderThroughTheAccessibilityBus) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "dbus-daemon", "dbus-send");
    // A missing tool skips the test locally but fails it when CI is set, so a CI machine without
    // it cannot pass by skipping.
    if (!QFile::exists("/usr/libexec/at-spi-bus-launcher")) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "at-spi2-core is missing (scripts/install-deps installs it)";
        GTEST_SKIP() << "no at-spi-bus-launcher";
    }
    {
        QProcess probe;
        // The probe imports pyatspi with the same interpreter the dump script will use.
        probe.start(python(), {"-c", "import pyatspi"});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "python3-pyatspi is missing (scripts/install-deps installs it)";
            GTEST_SKIP() << "no pyatspi";
        }
    }
    X11Session x11;
    ASSERT_TRUE(x11.start());
    AccessibilityBus bus;
    ASSERT_TRUE(bus.start(x11));
    TestHome home;
    // The cache is written into the test home before launch, so the program opens with a report.
    ASSERT_TRUE(saveCache(richResult())); // the report opens from it
    QProcess app;
    // The program gets the test home's environment plus the display and bus settings; the two Qt
    // variables turn on its accessibility bridge.
    QProcessEnvironment env = bus.environment(x11, home.processEnvironment());
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("QT_ACCESSIBILITY", "1");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(home.qpath());
    app.start(QStringLiteral(VESKLAR_BINARY_DIR "/vesklar"));
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_NE(x11.waitForWindow(), xcb_window_t(XCB_WINDOW_NONE));

    QString dump;
    // False on a 30 s timeout or a nonzero exit, so waitFor tries again. The script exits with 2
    // while no application whose name starts with "vesklar" is on the desktop.
    auto read = [&] {
        QProcess py;
        py.setProcessEnvironment(bus.environment(x11));
        py.start(python(), {"-c", dumpScript});
        if (!py.waitForFinished(30000))
            return false;
        dump = QString::fromUtf8(py.readAllStandardOutput());
        return py.exitCode() == 0;
    };
    // The story may open over the report: Escape closes it.
    bool closedStory = false;
    EXPECT_TRUE(waitFor(
        [&] {
            if (!read())
                return false;
            // Escape is sent at most once, when the story's close button appears. Reading then
            // goes on until "More options" is seen.
            if (dump.contains("Close (esc)") && !closedStory) {
                closedStory = x11.xdotool({"key", "Escape"});
                return false;
            }
            // The tabs on both sides match a whole name field, not a longer name that contains
            // these words.
            return dump.contains("\tMore options\t");
        },
        30000))
        << dump.toStdString();
    // The dump is saved even when the wait failed, so a failing run leaves the tree behind.
    QFile out(testOutputPath("app/atspi-report.txt"));
    if (out.open(QIODevice::WriteOnly))
        out.write(dump.toUtf8());

    const std::vector<Line> lines = parse(dump);
    std::map<QString, int> roles;
    std::map<QString, QString> roleOf;
    for (const Line& l : lines) {
        ++roles[l.role];
        // roles counts every element, while roleOf keeps the first role seen for each name,
        // because emplace does not overwrite.
        roleOf.emplace(l.name, l.role);
    }
    // A name missing from the dump makes operator[] insert an empty role, so the check fails
    // against "" instead of crashing.
    EXPECT_EQ(roleOf["More options"], "push button") << "a menu button";
    EXPECT_EQ(roleOf["Play your story"], "push button");
    EXPECT_EQ(roleOf["Year"], "combo box");
    EXPECT_EQ(roleOf["YOUR TEXTS, BY THE NUMBERS"], "heading");
    // These are lower bounds, so added elements do not break the test.
    EXPECT_GE(roles["heading"], 8);
    EXPECT_GE(roles["label"], 60) << "texts, tiles and the charts' bars";
    EXPECT_GE(roles["push button"], 10);

    // Only the program is stopped here; the bus and the X session end in their destructors, after
    // the test home.
    app.kill();
    app.waitForFinished(5000);
}

} // namespace vesklar::testing
