// Screenshot mode: the state's set-ups, the window steps with their delays and exit codes (in
// process, on virtual time), and the built program writing PNGs and its log.
#include "app/child_run.hpp"
#include "app/main_window.hpp"
#include "app/screenshot_window.hpp"
#include "fixtures/app_state_harness.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "platform/view/view.hpp"
#include "state/app_delegate.hpp"
#include "state/cache_file.hpp"
#include "state/screenshot_mode.hpp"

#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <sys/stat.h>

namespace vesklar::testing {

namespace {

using namespace std::chrono_literals;

QStringList logLines(const QString& png) {
    // The log lives beside the PNG as "<png>.log". Empty pieces are skipped, so a trailing newline
    // adds no line.
    return QString::fromUtf8(readFile(png + ".log")).split('\n', Qt::SkipEmptyParts);
}

// The messages of the log, without their dates.
QStringList logMessages(const QString& png) {
    // section(' ', 3) keeps everything from the fourth space-separated field onward: date, time
    // and zone fall away, and a message containing spaces stays whole.
    QStringList out;
    for (const QString& line : logLines(png))
        out << line.section(' ', 3);
    return out;
}

} // namespace

// The settings are reset and aimed at shot.png in the test home before each test. TearDown
// destroys the test's window first, then resets the settings before the base fixture tears down.
class ScreenshotTest : public AppStateTest {
protected:
    void SetUp() override {
        png = home.qpath() + "/shot.png";
        screenshotSettings() = {};
        screenshotSettings().path = png.toStdString();
    }
    void TearDown() override {
        window.reset();
        screenshotSettings() = {};
        AppStateTest::TearDown();
    }
    std::unique_ptr<ScreenshotWindowSteps> steps(AppState* state = nullptr) {
        // The steps run on the fixture's scheduler, so their delays pass only through advance().
        // Each exit code is pushed onto `exits` instead of ending the process.
        return std::make_unique<ScreenshotWindowSteps>(
            QPointer<AppState>(state), [this](int code) { exits.push_back(code); },
            ScreenshotTiming{.scheduler = &scheduler});
    }

    QString png;
    std::vector<int> exits;
    std::unique_ptr<QWidget> window;
};

// Without a cache, "report" falls back to the permission screen with no result, and an unknown
// phase name is treated as the report. Each case clears `started` so that runScreenshot acts
// again, and loader.calls() stays 0 because no analysis ever runs.
TEST_F(ScreenshotTest, SetsUpTheNamedScreenOnce) {
    struct Case {
        const char* phase;
        bool cache;
        AppState::Phase::Kind shows;
        bool result;
    };
    const Case cases[] = {
        {"permission", true, AppState::Phase::Kind::permission, false},
        {"analyzing", false, AppState::Phase::Kind::analyzing, false},
        {"report", true, AppState::Phase::Kind::report, true},
        {"report", false, AppState::Phase::Kind::permission, false},
        {"anything else", true, AppState::Phase::Kind::report, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phase) + (c.cache ? " with cache" : " without cache"));
        if (c.cache)
            ASSERT_TRUE(saveCache(richResult()));
        else
            deleteCache();
        screenshotSettings().started = false;
        AppState& s = makeState();
        s.runScreenshot(c.phase, {});
        EXPECT_EQ(s.phase().kind(), c.shows);
        EXPECT_EQ(s.result().has_value(), c.result);
        EXPECT_FALSE(s.isPolling());
        EXPECT_EQ(loader.calls(), 0) << "no analysis";
        if (c.shows == AppState::Phase::Kind::analyzing) {
            // The analyzing screen shows fixed progress: the messages stage at 0.42 with its own
            // label.
            EXPECT_EQ(s.progress(), (AnalysisProgress{AnalysisProgress::Stage::messages, 0.42,
                                                      "84,000 of 197,000"}));
        }
    }

    // Once per process: a second run changes nothing and never lays out.
    AppState& s = makeState();
    bool laidOut = false;
    s.runScreenshot("analyzing", [&] { laidOut = true; });
    // `started` is still set from the last case, so this run leaves the new state at the
    // permission screen and never calls the layout callback.
    EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::permission);
    screenshotSettings().started = false;
    AppState& fresh = makeState();
    fresh.runScreenshot("permission", [&] { laidOut = true; });
    // The layout callback is due 1200 ms after the run: nothing at 1199 ms, called at 1200 ms.
    advance(1199ms);
    EXPECT_FALSE(laidOut) << "the layout comes 1.2 s later";
    advance(1ms);
    EXPECT_TRUE(laidOut);
    // The log file grows over the whole test, so this count includes the case table's runs as well
    // as the fresh one.
    EXPECT_EQ(logMessages(png).count("start phase=permission"), 2);
}

TEST_F(ScreenshotTest, NoVisibleWindowGivesUpAfterFortyPolls) {
    // Widgets already queued for deleteLater are deleted first, so none of them is counted as a
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto s = steps();
    s->start();
    advance(19500ms);
    // After 19.5 s there is still no exit code. The 40th poll at 20 s gives up with exit code 2,
    // and "no window after 20s" becomes the 41st log message.
    EXPECT_TRUE(exits.empty()) << "39 polls, half a second apart";
    advance(500ms);
    EXPECT_EQ(exits, std::vector<int>{2});
    const QStringList log = logMessages(png);
    ASSERT_GE(log.size(), 41);
    EXPECT_TRUE(log[0].startsWith("poll 1 windows="));
    EXPECT_TRUE(log[39].startsWith("poll 40 windows=")) << log[39].toStdString();
    EXPECT_EQ(log[40], "no window after 20s");
}

TEST_F(ScreenshotTest, NoWindowAtLayoutEndsWith2AndNoContentViewWith3) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(applicationWindows().isEmpty());
    auto s = steps();
    s->layoutScreenshotWindow();
    // With no window at all, layout ends with 2 at once, without any timer.
    EXPECT_EQ(exits, std::vector<int>{2});

    exits.clear();
    window = std::make_unique<QWidget>();
    window->show();
    s->layoutScreenshotWindow();
    // A plain QWidget is a window but holds no content view: after 1 s the steps end with 3, log
    // "no view" and write no PNG.
    advance(1s);
    EXPECT_EQ(exits, std::vector<int>{3});
    EXPECT_EQ(logMessages(png).last(), "no view");
    EXPECT_FALSE(QFile::exists(png));
}

// 60 rows of 40 points give a list taller than 700, so it can scroll. Each case resets the scroll
// to 0 and deletes the PNG before running the steps again.
TEST_F(ScreenshotTest, ResizesScrollsOnlyForwardAndCapturesTheContentAtItsScale) {
    using namespace platform;
    Views rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back(
            Text(QString::number(i)).frame(std::nullopt, 40).tag(QString("row%1").arg(i)));
    auto* main = new QMainWindow;
    window.reset(main);
    auto* host = new ViewHost([rows] { return ScrollView("list", VStack(rows)); }, main);
    main->setCentralWidget(host);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    ASSERT_EQ(ScreenshotWindowSteps::findScrollView(main), host);

    for (double offset : {0.0, -5.0, 300.0}) {
        SCOPED_TRACE(offset);
        exits.clear();
        QFile::remove(png);
        screenshotSettings().height = 700;
        screenshotSettings().scroll = offset;
        host->scrollFirstScrollView(0);
        auto s = steps();
        s->layoutScreenshotWindow();
        // The resize to 1100×700 happens during layoutScreenshotWindow itself, before any timer
        // fires.
        EXPECT_EQ(host->size(), QSize(1100, 700));
        advance(399ms);
        EXPECT_NEAR(host->tagRects()["row0"].top(), 0, 0.01) << "the scroll comes 0.4 s later";
        advance(600ms);
        EXPECT_TRUE(exits.empty()) << "the capture comes 1.0 s after the resize";
        advance(1ms);
        EXPECT_EQ(exits, std::vector<int>{0});
        const qreal top = host->tagRects()["row0"].top();
        // Only a positive offset scrolls: -5 leaves row0 at 0, while 300 moves it up to -300.
        EXPECT_NEAR(top, offset > 0 ? -offset : 0, 0.01);
        const QImage shot(png);
        // The PNG is in device pixels: the points multiplied by the host's devicePixelRatio.
        EXPECT_EQ(shot.size(), QSize(1100, 700) * host->devicePixelRatio());
        EXPECT_EQ(logMessages(png).last(),
                  QString("captured %1x%2").arg(shot.width()).arg(shot.height()));
    }
}

TEST_F(ScreenshotTest, FindsTheReportsOwnScrollViewInTheWindow) {
    ASSERT_TRUE(saveCache(richResult()));
    AppState& s = makeState();
    auto* w = new MainWindow(s);
    window.reset(w);
    s.runScreenshot("report", {});
    w->show();
    // rebuildNow lays out the report at once, so both lookups find the window's own host.
    w->host().rebuildNow();
    EXPECT_EQ(ScreenshotWindowSteps::contentView(w), &w->host());
    EXPECT_EQ(ScreenshotWindowSteps::findScrollView(w), &w->host());
}

// The built program runs twice on the same path. The unreadable "-shotHeight tall" leaves the
// height at 760, and each log line must start with a UTC timestamp.
TEST(ScreenshotRun, WritesThePngAndALogThatGrowsAcrossRuns) {
    TestHome home;
    const QString png = home.qpath() + "/analyzing.png";
    for (int run = 1; run <= 2; ++run) {
        const ChildRun r = runVesklar(
            home, {"-screenshotTo", png, "-shotPhase", "analyzing", "-shotHeight", "tall"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(QImage(png).size(), QSize(1100, 760)) << "an unreadable height keeps 760";
        const QStringList lines = logLines(png);
        const QRegularExpression dated("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000 (.+)$");
        QStringList messages;
        for (const QString& line : lines) {
            const auto m = dated.match(line);
            EXPECT_TRUE(m.hasMatch()) << line.toStdString();
            messages << m.captured(1);
        }
        // The count of "armed" equals the run number, which shows the log is appended to rather
        // than replaced.
        EXPECT_EQ(messages.count("armed"), run) << "the log grows across runs";
        // The slice from the last "armed" holds only the current run's messages, which are then
        // checked in order.
        const QStringList last = messages.mid(messages.lastIndexOf("armed"));
        ASSERT_GE(last.size(), 8) << last.join('\n').toStdString();
        EXPECT_EQ(last[1], "onAppear");
        EXPECT_EQ(last[2], "didFinishLaunching windows=1");
        EXPECT_EQ(last[3], "poll 1 windows=1 visible=1");
        EXPECT_EQ(last[4], "start phase=analyzing");
        EXPECT_EQ(last[5], "windows=1 visible=1");
        EXPECT_TRUE(last[6].startsWith("frame={{"));
        EXPECT_EQ(last[7], "captured 1100x760");
    }
}

TEST(ScreenshotRun, PixelsArePointsTimesTheDisplayScale) {
    TestHome home;
    QProcessEnvironment env = home.processEnvironment();
    // QT_SCALE_FACTOR=2 doubles the device pixels: 1100×500 points become a 2200×1000 PNG.
    env.insert("QT_SCALE_FACTOR", "2");
    const QString png = home.qpath() + "/permission.png";
    // 500 points is less than a person could make the window: the shot is as tall as asked.
    const ChildRun r = runVesklar(
        home, {"-screenshotTo", png, "-shotPhase", "permission", "-shotHeight", "500"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(2200, 1000));
}

TEST(ScreenshotRun, ReportFromTheCacheScrolledWithAnIgnoredDumpFlag) {
    TestHome home;
    ASSERT_TRUE(saveCache(richResult()));
    const QString png = home.qpath() + "/report.png";
    // "-dumpTo" as the last argument is no dump: the window opens.
    const ChildRun r = runVesklar(home, {"-screenshotTo", png, "-shotScroll", "400", "-dumpTo"});
    // Without -shotPhase, the cached result leads to the report screen, which the log confirms
    // with "start phase=report".
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(1100, 760));
    EXPECT_TRUE(QString::fromUtf8(readFile(png + ".log")).contains("start phase=report"));
}

// The PNG goes through the one writer: a pipe at the path is refused without waiting for a
// reader, a missing folder fails; either is logged, told on standard error and ends with 1.
TEST(ScreenshotRun, AShotThatCannotBeWrittenEndsWithOne) {
    TestHome home;
    const QString fifo = home.qpath() + "/pipe.png";
    // A real FIFO at the PNG path. The run must refuse it rather than block waiting for a reader.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    struct Case {
        QString png;
        QByteArray why;
        bool logged; // a missing folder has no room for the log either
    };
    const Case cases[] = {
        {fifo, "not a regular file: " + fifo.toUtf8(), true},
        {home.qpath() + "/missing/shot.png", "No such file or directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png.toStdString());
        const ChildRun r = runVesklar(home, {"-screenshotTo", c.png, "-shotPhase", "permission"});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        // Both cases print "error: cannot write <path>: <reason>" as a full line on standard
        // error. The FIFO case also writes it as the last log message.
        const QByteArray error = "error: cannot write " + c.png.toUtf8() + ": " + c.why;
        EXPECT_TRUE(r.err.contains(error + "\n")) << r.err.toStdString();
        if (c.logged) {
            EXPECT_EQ(logMessages(c.png).last().toUtf8(), error);
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    // The check is still S_ISFIFO, so the failed write neither replaced nor removed the pipe.
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left as it was";
}

} // namespace vesklar::testing
