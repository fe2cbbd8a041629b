// The story player in a real host widget (offscreen): navigation by buttons, taps and keys
// with a hand-driven clock, progress segments, the counter, the export button and closing.
#include "fixtures/sample_results.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"
#include "state/app_state.hpp"
#include "ui/story/story_player.hpp"

#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace vesklar;
using namespace vesklar::platform;

namespace {

// Keeps the preferences and the cache file inside a temporary home.
class IsolatedHome {
public:
    IsolatedHome() {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved_.emplace_back(name, qgetenv(name));
        qputenv("HOME", dir_.path().toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
        QDir().mkpath(dir_.path() + "/config");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path() + "/config");
    }
    ~IsolatedHome() {
        for (const auto& [name, value] : saved_)
            qputenv(name.c_str(), value);
    }

private:
    QTemporaryDir dir_;
    std::vector<std::pair<std::string, QByteArray>> saved_;
};

class NoDesktop : public Workspace {
public:
    bool openUrl(const QUrl&) override { return true; }
    bool revealFile(const QString& path) override {
        revealed.push_back(path);
        return true;
    }
    bool startNewInstance() override { return false; }
    void quit() override {}
    std::vector<QString> revealed;
};

// An export that runs only as far as the test lets it.
class ManualExport : public StoryExportService {
public:
    std::string outputPath(std::optional<int64_t>) override {
        return "/tmp/Vesklar story 2024.mp4";
    }
    void run(AnalysisResult, NameStyle names, std::string, int,
             std::function<void(double)> progress, std::function<void(Result<>)> done) override {
        ++runs;
        lastNames = names;
        this->progress = std::move(progress);
        this->done = std::move(done);
    }
    int runs = 0;
    NameStyle lastNames = NameStyle::full;
    std::function<void(double)> progress;
    std::function<void(Result<>)> done;
};

class StoryPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::Environment env;
        // A year's result, shown as if cached (no cache file holds one).
        env.readCache = []() -> Result<AnalysisResult> { return vesklar::testing::yearResult(); };
        env.canReadMessages = [] { return false; };
        env.workspace = &desktop;
        state = std::make_unique<AppState>(env);
        state->start(); // the cached result, no analysis
        ASSERT_TRUE(state->result());
        exporter = std::make_shared<ManualExport>();
        state->setStoryExportService(exporter);
        state->setShowStory(true);
        host = std::make_unique<ViewHost>([this]() -> View {
            if (!state->showStory())
                return Text("report");
            return StoryPlayer(*state, *state->result(), [this] { return now; });
        });
        host->watch(state.get());
        host->resize(1040, 760);
        host->show();
        settle();
    }
    void TearDown() override {
        host.reset();
        state.reset();
    }

    void settle() {
        QCoreApplication::processEvents();
        host->rebuildNow();
    }
    std::map<QString, QRectF> rects() const { return host->tagRects(); }
    QPoint centreOf(const QString& tag) const { return rects().at(tag).center().toPoint(); }
    void click(const QString& tag) {
        QTest::mouseClick(host.get(), Qt::LeftButton, {}, centreOf(tag));
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}, QWidget* target = nullptr) {
        QTest::keyClick(target ? target : host.get(), k, mods);
        settle();
    }
    void advance(double seconds) {
        now += seconds;
        settle();
    }

    int slideCount() const { return int(StoryTimeline(*state->result()).slides.size()); }
    double fill(int segment) const {
        const auto r = rects();
        return r.at("fill" + QString::number(segment)).width() /
               r.at("segment" + QString::number(segment)).width();
    }
    // Slides before the current one are full, the current one is filling.
    int index() const {
        int full = 0;
        while (full < slideCount() && fill(full) > 0.999)
            ++full;
        return full;
    }

    IsolatedHome home;
    NoDesktop desktop;
    double now = 0; // exact sums: 0 + 1.2 is 1.2, the window's edge
    std::unique_ptr<AppState> state;
    std::shared_ptr<ManualExport> exporter;
    std::unique_ptr<ViewHost> host;
};

} // namespace

TEST_F(StoryPlayerTest, StageFitsTheWindow) {
    EXPECT_NEAR(StoryPlayer::stageScale({1040, 760}), 0.698, 0.001);
    EXPECT_NEAR(StoryPlayer::stageScale({860, 620}), 0.552, 0.001);
    const QRectF stage = rects().at("stage");
    const double s = StoryPlayer::stageScale({1040, 760});
    EXPECT_NEAR(stage.width(), 540 * s, 0.01);
    EXPECT_NEAR(stage.height(), 960 * s, 0.01);
    EXPECT_NEAR(stage.center().x(), 520, 0.5);
    // The controls sit under the stage.
    EXPECT_GT(rects().at("playPause").top(), stage.bottom());
    // The tap zones split the stage in two halves.
    EXPECT_NEAR(rects().at("tapLeft").width(), stage.width() / 2, 0.01);
    EXPECT_NEAR(rects().at("tapRight").left(), stage.center().x(), 0.01);

    advance(3);
    const QString dir = QStringLiteral(VESKLAR_TEST_OUTPUT_DIR) + "/story";
    QDir().mkpath(dir);
    host->grab().save(dir + "/player_1040x760.png");

    host->resize(860, 620);
    settle();
    EXPECT_NEAR(rects().at("stage").width(), 540 * 0.552, 0.2);
}

TEST_F(StoryPlayerTest, SegmentsFollowTheSlideClock) {
    const int n = slideCount();
    ASSERT_EQ(n, 13);
    EXPECT_EQ(index(), 0);
    advance(2.25); // half of the 4.5 s intro
    EXPECT_NEAR(fill(0), 0.5, 1e-6);
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(fill(i), 0);
    advance(2.25); // the intro ends: the totals slide starts by itself
    EXPECT_EQ(index(), 1);
    EXPECT_NEAR(fill(1), 0, 1e-6);
    // Segments share the row: 508 points less the gaps.
    EXPECT_NEAR(rects().at("segment0").width() / StoryPlayer::stageScale({1040, 760}),
                (508.0 - 4 * 12) / 13, 0.01);
}

TEST_F(StoryPlayerTest, PreviousWithinAndAfterTheWindow) {
    click("next");
    click("next");
    EXPECT_EQ(index(), 2);
    advance(1.2);
    click("previous"); // exactly 1.2 s in: back a slide
    EXPECT_EQ(index(), 1);
    advance(1.3);
    click("previous"); // later: the same slide from its start
    EXPECT_EQ(index(), 1);
    EXPECT_NEAR(fill(1), 0, 1e-9);
    click("previous");
    click("previous"); // the first slide only restarts
    EXPECT_EQ(index(), 0);
}

TEST_F(StoryPlayerTest, PauseAndResume) {
    click("next");
    advance(2.5);
    click("playPause");
    EXPECT_FALSE(ViewHostProbe(*host).clockRunning());
    advance(10);
    EXPECT_NEAR(fill(1), 2.5 / 6, 1e-9); // frozen
    key(Qt::Key_Space);
    EXPECT_TRUE(ViewHostProbe(*host).clockRunning());
    advance(1);
    EXPECT_NEAR(fill(1), 3.5 / 6, 1e-9);

    // Paused 0.5 s into a slide, previous goes back a slide and plays.
    click("next");
    advance(0.5);
    key(Qt::Key_Space);
    advance(30);
    key(Qt::Key_Left);
    EXPECT_EQ(index(), 1);
    EXPECT_TRUE(ViewHostProbe(*host).clockRunning());
}

TEST_F(StoryPlayerTest, NextStopsAtTheLastSlideButTapsAndTheEndWrap) {
    const int last = slideCount() - 1;
    // Holding the key: repeats arrive as further presses and stop at the last slide.
    key(Qt::Key_Right);
    for (int i = 0; i < last + 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(host.get(), &repeat);
    }
    settle();
    EXPECT_EQ(index(), last);
    advance(1);
    click("next");
    key(Qt::Key_Return);
    EXPECT_EQ(index(), last);
    EXPECT_NEAR(fill(last), 1.0 / 7, 1e-9); // its time kept running, untouched

    click("tapRight");
    EXPECT_EQ(index(), 0);

    key(Qt::Key_Right);
    click("tapLeft"); // within 1.2 s: back to the first slide
    EXPECT_EQ(index(), 0);

    // The end of the last slide starts the first one.
    for (int i = 0; i < last; ++i)
        key(Qt::Key_Right);
    advance(7);
    EXPECT_EQ(index(), 0);
}

TEST_F(StoryPlayerTest, KeysAreApplicationWideAndOthersPassThrough) {
    // Another widget with the focus: the story keys still reach the player.
    QLineEdit other;
    other.show();
    other.setFocus();
    key(Qt::Key_Right, Qt::ShiftModifier, &other);
    EXPECT_EQ(index(), 1);
    key(Qt::Key_Return, Qt::ControlModifier, &other);
    EXPECT_EQ(index(), 2);
    EXPECT_TRUE(other.text().isEmpty());
    // Keys the story does not use reach the widget as usual.
    key(Qt::Key_P, {}, &other);
    key(Qt::Key_P, Qt::ControlModifier, &other);
    EXPECT_EQ(other.text(), "p");

    key(Qt::Key_Escape, {}, &other);
    EXPECT_FALSE(state->showStory());
    EXPECT_FALSE(ViewHostProbe(*host).keyFilterInstalled());
    // With the story gone, the keys go where they always went.
    key(Qt::Key_Space, {}, &other);
    EXPECT_EQ(other.text(), "p ");
}

TEST_F(StoryPlayerTest, CloseButton) {
    click("close");
    EXPECT_FALSE(state->showStory());
    EXPECT_EQ(rects().count("stage"), 0u);
    // Opening again starts at the first slide.
    key(Qt::Key_Right);
    state->setShowStory(true);
    settle();
    EXPECT_EQ(index(), 0);
}

TEST_F(StoryPlayerTest, ExportButtonStartsOneExportAndShowsItsProgress) {
    QSettings().setValue(AppState::nameStyleKey, "unknown style");
    const double labelWidth = rects().at("export").width();
    click("export");
    EXPECT_EQ(exporter->runs, 1);
    EXPECT_EQ(exporter->lastNames, NameStyle::first);
    EXPECT_EQ(rects().count("exportProgress"), 1u);
    EXPECT_NE(rects().at("export").width(), labelWidth);
    click("export"); // disabled while it runs
    EXPECT_EQ(exporter->runs, 1);

    exporter->progress(0.5);
    settle();
    host->grab().save(QStringLiteral(VESKLAR_TEST_OUTPUT_DIR) + "/story/player_exporting.png");
    EXPECT_NEAR(rects().at("exportProgress").width(), 70, 0.01);
    exporter->done({});
    settle();
    EXPECT_EQ(rects().count("exportProgress"), 0u);
    EXPECT_EQ(rects().count("exportMessage"), 1u);
    EXPECT_EQ(state->storyExportMessage().value_or(""),
              "Saved Vesklar story 2024.mp4 to your Desktop");
}

TEST_F(StoryPlayerTest, ANewShorterResultKeepsThePlayerOnItsLastSlide) {
    for (int i = 0; i < 11; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(index(), 11);
    // The root rebuilds the player with a five-slide story; the kept index is past its end.
    host = std::make_unique<ViewHost>(
        [this]() -> View { return StoryPlayer(*state, AnalysisResult{}, [this] { return now; }); });
    host->resize(1040, 760);
    host->show();
    settle();
    EXPECT_EQ(rects().count("segment4"), 1u);
    EXPECT_EQ(rects().count("segment5"), 0u);
}

// On a light slide the white segments keep their colours and gain a faint shadow: the line
// under an empty segment is darker than the slide a little further down.
TEST_F(StoryPlayerTest, SegmentsCastAFaintShadowOnLightSlides) {
    advance(2.25); // the light intro, its segment half full
    const QImage img = host->grab().toImage();
    const double dpr = img.devicePixelRatio();
    auto at = [&](QPointF p) { return img.pixelColor((p * dpr).toPoint()); };
    const QRectF empty = rects().at("segment5");
    const QRectF filled = rects().at("fill0");
    const QColor under = at({empty.center().x(), empty.bottom() + 0.8});
    const QColor slide = at({empty.center().x(), empty.bottom() + 8});
    EXPECT_LT(under.lightness(), slide.lightness() - 4) << "a shadow under the segment";
    EXPECT_GT(at(filled.center()).lightness(), 245) << "the filled part stays white";
    img.copy(QRect(QPoint(0, 0), QSize(img.width(), int(empty.bottom() * dpr) + 30)))
        .save(QStringLiteral(VESKLAR_TEST_OUTPUT_DIR) + "/story/player_segments.png");
}
