// The root view: one screen per phase over the backdrop, the story laid over everything once a
// result exists, and the three sheets presented from the state's flags and closed into them.
#include "screens_support.hpp"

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

    saveCache(richResult());
    readable = false;
    AppState& cached = makeState();
    cached.start();
    ASSERT_EQ(cached.phase().kind(), AppState::Phase::Kind::report);
    EXPECT_EQ(screenOf(cached), "other");
    Shown report(cached);
    EXPECT_TRUE(report.host().hasScrollView()) << "the report scrolls";
}

TEST_F(RootViewTest, ReportWithoutAResultShowsTheAnalyzingScreen) {
    saveCache(richResult());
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

    saveCache(richResult());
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
    saveCache(richResult());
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

} // namespace vesklar::testing
