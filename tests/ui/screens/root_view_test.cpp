// The root view: one screen per phase over the backdrop, the story laid over everything once a
// result exists, and the three sheets presented from the state's flags and closed into them.
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "platform/view/view_host_probe.hpp"
#include "screens_support.hpp"
#include "ui/story/story_canvas.hpp"
#include "ui/story/story_video_export.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

namespace vesklar::testing {

namespace {

// Which phase screen a laid-out root view shows, by the tags each screen carries.
std::string screenOf(const std::map<QString, QRectF>& rects) {
    if (rects.count("permission.content"))
        return "permission";
    if (rects.count("analyzing.block"))
        return "analyzing";
    if (rects.count("failed.message"))
        return "failed";
    return "other";
}

std::string screenOf(AppState& s) {
    return screenOf(platform::tagRects(RootView{s}, {1040, 760}));
}

// An export that ends when the test says so.
class HeldExport : public StoryExportService {
public:
    std::string outputPath(std::optional<int64_t>) override { return "/desk/story.mp4"; }
    void run(AnalysisResult, NameStyle, std::string, int, std::function<void(double)>,
             std::function<void(Result<>)> finish) override {
        done = std::move(finish);
    }
    std::function<void(Result<>)> done;
};

// What can lie over the screen: a view only it shows, how it is asked for, whether it is.
struct Front {
    const char* name;
    const char* tag;
    std::function<void(AppState&)> open;
    std::function<bool(const AppState&)> isOpen;
};

const Front fronts[] = {
    {"settings", "settings.sheet", [](AppState& s) { s.setShowSettings(true); },
     [](const AppState& s) { return s.showSettings(); }},
    {"privacy", "privacy.sheet", [](AppState& s) { s.setShowPrivacy(true); },
     [](const AppState& s) { return s.showPrivacy(); }},
    {"share", "preview", [](AppState& s) { s.setShareCard(ShareCard::streak); },
     [](const AppState& s) { return s.shareCard().has_value(); }},
    {"story", "playPause", [](AppState& s) { s.setShowStory(true); },
     [](const AppState& s) { return s.showStory(); }},
};

} // namespace

class RootViewTest : public AppStateTest {};

TEST_F(RootViewTest, ShowsTheScreenOfEachPhase) {
    AppState& s = makeState();
    EXPECT_EQ(screenOf(s), "permission");

    readable = true;
    s.start(); // no cache: a full analysis, held by the loader
    ASSERT_EQ(s.phase().kind(), AppState::Phase::Kind::analyzing);
    EXPECT_EQ(screenOf(s), "analyzing");

    ASSERT_TRUE(loader.waitForCalls(1));
    loader.release(0, LoadOutcome::fail);
    ASSERT_TRUE(drain());
    ASSERT_EQ(s.phase().kind(), AppState::Phase::Kind::failed);
    EXPECT_EQ(screenOf(s), "failed");

    ASSERT_TRUE(saveCache(richResult()));
    readable = false;
    AppState& cached = makeState();
    cached.start();
    ASSERT_EQ(cached.phase().kind(), AppState::Phase::Kind::report);
    EXPECT_EQ(screenOf(cached), "other");
    Shown report(cached);
    EXPECT_TRUE(report.host().hasScrollView()) << "the report scrolls";
}

TEST_F(RootViewTest, ReportWithoutAResultShowsTheAnalyzingScreen) {
    ASSERT_TRUE(saveCache(richResult()));
    AppState& s = makeState();
    s.start();
    readable = true;
    // "Delete and rerun" clears the result while the phase is still the report's.
    std::vector<std::string> seen;
    QObject::connect(&s, &AppState::changed, [&] {
        if (s.phase().kind() == AppState::Phase::Kind::report && !s.result())
            seen.push_back(screenOf(s));
    });
    s.deleteCacheAndRerun();
    ASSERT_FALSE(seen.empty());
    for (const std::string& screen : seen)
        EXPECT_EQ(screen, "analyzing");
}

TEST_F(RootViewTest, StoryWaitsForAResultThenFadesInAndOut) {
    AppState& s = makeState();
    Shown shown(s);
    s.setShowStory(true);
    EXPECT_FALSE(shown.has("playPause")) << "no result: nothing over the permission screen";
    EXPECT_TRUE(shown.has("permission.content"));

    ASSERT_TRUE(saveCache(richResult()));
    s.start();
    ASSERT_TRUE(s.result());
    // The first frame after the change is the start of the fade: the backdrop still shows.
    const QColor first = shown.grab().pixelColor(8, 8);
    EXPECT_TRUE(shown.has("playPause"));
    EXPECT_GT(first.lightness(), 200) << "the player fades in, it does not pop up";
    EXPECT_TRUE(shown.waitFor([&] { return shown.grab().pixelColor(8, 8).lightness() < 40; }))
        << "black at 0.92 once faded in";

    s.setShowStory(false);
    EXPECT_TRUE(shown.has("playPause")) << "still fading out";
    EXPECT_TRUE(shown.waitFor([&] { return !shown.has("playPause"); }));
}

TEST_F(RootViewTest, SheetsOpenFromTheFlagsAndClosingClearsThem) {
    ASSERT_TRUE(saveCache(richResult()));
    AppState& s = makeState();
    s.start();
    Shown shown(s);
    EXPECT_FALSE(shown.sheetShown());

    s.setShowSettings(true);
    EXPECT_TRUE(shown.has("settings.sheet"));
    QTest::keyClick(&shown.host(), Qt::Key_Escape);
    EXPECT_FALSE(s.showSettings()) << "closing the sheet clears its flag";

    s.setShowPrivacy(true);
    EXPECT_TRUE(shown.has("privacy.sheet"));
    shown.click("privacy.done");
    EXPECT_FALSE(s.showPrivacy());
    EXPECT_FALSE(shown.has("privacy.sheet"));

    s.setShareCard(ShareCard::streak);
    EXPECT_TRUE(shown.sheetShown());
    EXPECT_TRUE(shown.has("preview"));
    shown.click("done");
    EXPECT_FALSE(s.shareCard());
    EXPECT_FALSE(shown.sheetShown());
}

TEST_F(RootViewTest, OneThingInFrontTheNewest) {
    ASSERT_TRUE(saveCache(richResult()));
    for (const Front& first : fronts) {
        for (const Front& second : fronts) {
            if (&first == &second)
                continue;
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            const bool story =
                std::string(first.name) == "story" || std::string(second.name) == "story";
            AppState& s = makeState();
            s.start();
            Shown shown(s);
            first.open(s);
            ASSERT_TRUE(shown.waitFor([&] { return shown.has(first.tag); }));
            const QRectF firstRect = shown.rect(first.tag);
            second.open(s);
            ASSERT_TRUE(shown.waitFor([&] { return shown.has(second.tag); }));
            // One sheet at a time; the story lies over or under the other one.
            EXPECT_EQ(shown.has(first.tag), story);
            if (std::string(second.name) == "story") {
                // Over the sheet: the story's dark veil on the panel, beside the slide.
                const QRectF stage = shown.rect("stage");
                QPoint panel;
                for (QPointF p : {firstRect.topLeft() + QPointF(10, 10),
                                  firstRect.topRight() + QPointF(-10, 10)})
                    if (!stage.contains(p))
                        panel = p.toPoint();
                ASSERT_FALSE(panel.isNull());
                EXPECT_TRUE(shown.waitFor(
                    [&] { return shown.grab().pixelColor(panel).lightness() < 40; }, 1500));
            }
            shown.grab().save(
                screensOutput(QStringLiteral("front-%1-then-%2.png").arg(first.name, second.name)));
            // The one in front takes the keys: Escape closes it and only it.
            QTest::keyClick(&shown.host(), Qt::Key_Escape);
            EXPECT_FALSE(second.isOpen(s));
            EXPECT_TRUE(first.isOpen(s));
            EXPECT_TRUE(shown.waitFor([&] { return shown.has(first.tag); }))
                << "what was behind shows again";
            dropStates();
        }
    }
}

// The report scrolls from the keyboard only while nothing lies over it: the story keeps its
// own keys (Space pauses it) and takes the others from the report too, as a sheet does.
TEST_F(RootViewTest, TheKeysScrollTheReportOnlyWhenNothingIsInFront) {
    ASSERT_TRUE(saveCache(richResult()));
    AppState& s = makeState();
    s.start();
    Shown shown(s);
    auto offset = [&] {
        return shown.rect("report.scroll").top() - shown.rect("report.column").top();
    };
    QTest::keyClick(&shown.host(), Qt::Key_PageDown);
    const qreal page = offset();
    EXPECT_NEAR(page, shown.rect("report.scroll").height() - 40, 0.01);
    QTest::keyClick(&shown.host(), Qt::Key_Home);
    EXPECT_NEAR(offset(), 0, 0.01);

    for (const Front& front : fronts) {
        SCOPED_TRACE(front.name);
        front.open(s);
        ASSERT_TRUE(shown.waitFor([&] { return shown.has(front.tag); }));
        shown.advance(std::chrono::milliseconds(300)); // faded in
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Down, Qt::Key_End})
            QTest::keyClick(&shown.host(), key);
        EXPECT_NEAR(offset(), 0, 0.01) << "the report stays";
        QTest::keyClick(&shown.host(), Qt::Key_Escape);
        EXPECT_FALSE(front.isOpen(s));
        ASSERT_TRUE(shown.waitFor([&] { return !shown.has(front.tag); }));
    }
    QTest::keyClick(&shown.host(), Qt::Key_Space);
    EXPECT_NEAR(offset(), page, 0.01) << "once closed, the keys are the report's again";
}

TEST_F(RootViewTest, APlayingStoryRedrawsItsStageAloneAtItsVideosRate) {
    ASSERT_TRUE(saveCache(richResult()));
    AppState& s = makeState();
    s.start();
    s.setShowStory(true);
    Shown shown(s);
    shown.advance(std::chrono::milliseconds(600)); // faded in
    const QRectF stage = shown.rect("stage");
    const IdleWork idle = idleWorkOver(shown, std::chrono::milliseconds(1000));
    EXPECT_EQ(idle.rebuilds, 0) << "the report beneath is not built again";
    EXPECT_EQ(idle.frames, 30) << "30 frames a second, as its video";
    const QRect painted = idle.lastPainted;
    EXPECT_TRUE(stage.toAlignedRect().adjusted(-4, -4, 4, 4).contains(painted))
        << "the stage, not the window: " << painted.width() << "x" << painted.height();
}

TEST_F(RootViewTest, StoryControlsKeepStillForTheExportMessage) {
    ASSERT_TRUE(saveCache(richResult()));
    const std::string longHome = "/home/" + std::string(150, 'x');
    const std::string failure =
        "cannot create " + longHome + "/Desktop/Vesklar story 2024.mp4: No such file or directory";
    for (QSize window : {QSize(1040, 760), QSize(860, 620)}) {
        SCOPED_TRACE(window.width());
        AppState& s = makeState();
        s.start();
        auto service = std::make_shared<HeldExport>();
        s.setStoryExportService(service);
        s.setShowStory(true);
        Shown shown(s, window);
        ASSERT_TRUE(shown.waitFor([&] { return shown.has("playPause"); }));
        auto controls = [&] {
            std::map<QString, QRectF> out;
            const auto r = shown.rects();
            for (const char* tag : {"playPause", "previous", "next", "counter", "close"})
                out[tag] = r.at(tag);
            return out;
        };
        const auto before = controls();
        for (const Result<>& outcome : {Result<>(), Result<>(vesklar::failure(failure))}) {
            s.exportStory();
            ASSERT_TRUE(waitFor([&] { return service->done != nullptr; }));
            std::exchange(service->done, nullptr)(outcome);
            ASSERT_TRUE(s.storyExportMessage());
            EXPECT_EQ(controls(), before) << "the buttons stay where they were";
            const QRectF message = shown.rect("exportMessage");
            EXPECT_GE(message.left(), 0);
            EXPECT_LE(message.right(), window.width());
            EXPECT_LE(message.bottom(), window.height()) << "on screen, under the bar";
            EXPECT_GE(message.top(), before.at("close").bottom());
        }
        // The failure keeps its reason in sight; the long path gives way in the middle.
        const QString drawn = DrawnTexts::joined(RootView{s}, QSizeF(window));
        EXPECT_TRUE(drawn.contains("Export failed: cannot create /home/xxx"))
            << drawn.toStdString();
        EXPECT_TRUE(drawn.contains("No such file or directory"));
        saveScreen(RootView{s}, QSizeF(window),
                   QStringLiteral("story-export-failed-%1.png").arg(window.width()));
        dropStates();
    }
}

TEST_F(RootViewTest, AHomeWithoutADesktopSavesTheCardAndTheVideo) {
    ASSERT_TRUE(saveCache(emptyResult()));
    const QString desktop = home.qpath() + "/Desktop";
    ASSERT_FALSE(QFileInfo::exists(desktop));
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(s.result());
    // The real exporter and writer, drawing plain frames so that the test is quick.
    StoryExporter::Options plain;
    plain.renderer = [](const StoryCanvas&) {
        QImage frame(1080, 1920, QImage::Format_RGB32);
        frame.fill(Qt::black);
        return frame;
    };
    s.setStoryExportService(std::make_shared<StoryVideoExport>(plain));
    Shown shown(s);

    // The card, through the share sheet's own button: saved, and said so in green.
    s.setShareCard(ShareCard::topPeople);
    shown.click("save");
    ASSERT_TRUE(shown.has("toast"));
    EXPECT_EQ(s.result()->year, std::nullopt);
    EXPECT_TRUE(QFileInfo(desktop + "/Vesklar Top people all-time.png").isFile());
    auto toastColour = [&] {
        // The toast's most saturated pixel: its ink.
        const QRect r = shown.rect("toast").toAlignedRect();
        const QImage img = shown.grab();
        QColor ink = Qt::white;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixelColor(x, y).hsvSaturation() > ink.hsvSaturation())
                    ink = img.pixelColor(x, y);
        return ink;
    };
    EXPECT_TRUE(colourNear(toastColour(), Palette::green, 40)) << "success in green";

    // Where the Desktop cannot be made, the failure is never drawn in the colour of success.
    QDir(desktop).removeRecursively();
    writeFile(desktop, "a file, not a folder");
    shown.click("save");
    ASSERT_TRUE(shown.has("toast"));
    const QColor failure = toastColour();
    EXPECT_FALSE(colourNear(failure, Palette::green, 60));
    shown.grab().save(screensOutput("share-couldnt-save.png"));
    shown.click("done");
    QFile::remove(desktop);

    // The video, through the story's own button.
    s.setShowStory(true);
    ASSERT_TRUE(shown.waitFor([&] { return shown.has("export"); }));
    shown.advance(std::chrono::milliseconds(300)); // faded in: a clear button takes no clicks
    shown.click("export");
    // A hang guard only: sanitizer builds draw and encode slowly.
    ASSERT_TRUE(waitFor([&] { return s.storyExportMessage().has_value(); }, 600'000));
    EXPECT_EQ(*s.storyExportMessage(), "Saved Vesklar story all time.mp4 to your Desktop");
    EXPECT_EQ(readFile(desktop + "/Vesklar story all time.mp4").mid(4, 4), "ftyp");
}

} // namespace vesklar::testing
