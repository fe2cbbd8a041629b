// The permission screen: its texts and sizes, bold runs without visible asterisks, the waiting
// row, the hint that fades in after 30 seconds, the disclosure, and polling on appearance.
#include "fixtures/event_loop.hpp"
#include "platform/view/view_host_probe.hpp"
#include "screens_support.hpp"
#include "state/screenshot_mode.hpp"
#include "ui/screens/permission_view.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace vesklar::testing {

class PermissionViewTest : public AppStateTest {};

TEST_F(PermissionViewTest, DrawsEveryTextWithBoldRunsAndNoAsterisks) {
    AppState& s = makeState();
    // Views under a shadow draw through a layer, out of the recorder's sight: the steps are
    // read on their own.
    QStringList texts = DrawnTexts::of(RootView{s}, {1040, 760});
    for (const PermissionView::Step& step : PermissionView::steps())
        texts += DrawnTexts::of(step, {460, 100});
    const QString all = texts.join('|');
    EXPECT_FALSE(all.contains('*')) << all.toStdString();
    for (const char* expected : {"Your messages stay on this Mac.", "Full Disk Access", "1", "2",
                                 "3", "Open System Settings below.", "+", "Vesklar",
                                 "Come back. We'll notice.", "Why does it need this?"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
            << expected << " in " << all.toStdString();
    EXPECT_TRUE(all.contains("Press |+|, pick |Vesklar|, switch it on."))
        << "bold runs of their own";
    EXPECT_TRUE(all.contains(QString::fromUtf8("Waiting for access\u2026")));
    EXPECT_FALSE(all.contains("Already flipped")) << "no hint before 30 seconds";
    EXPECT_FALSE(all.contains("There is no narrower")) << "the explanation starts closed";
}

TEST_F(PermissionViewTest, SizesAndPlaces) {
    AppState& s = makeState();
    for (QSizeF window : {QSizeF(1040, 760), QSizeF(860, 620), QSizeF(2000, 1200)}) {
        SCOPED_TRACE(window.width());
        const auto r = platform::tagRects(RootView{s}, window);
        const QRectF icon = r.at("permission.icon");
        EXPECT_NEAR(icon.width(), 96, 0.01);
        EXPECT_NEAR(icon.height(), 96, 0.01);
        EXPECT_LE(r.at("permission.explanation").width(), 520);
        EXPECT_NEAR(r.at("permission.steps").width(), 460, 0.01);
        const QRectF content = r.at("permission.content");
        EXPECT_NEAR(content.center().x(), window.width() / 2, 0.5);
        if (content.height() <= window.height()) {
            EXPECT_NEAR(content.center().y(), window.height() / 2, 0.5) << "in the middle";
        }
        // 18 points between the waiting row and the disclosure's 4 points of padding.
        EXPECT_NEAR(r.at("permission.whyLabel").top() - r.at("permission.waiting").bottom(), 22, 3);
    }
}

TEST_F(PermissionViewTest, TheExplanationOpensOnAClickAndGrowsDownward) {
    AppState& s = makeState();
    Shown shown(s);
    EXPECT_FALSE(shown.has("permission.why"));
    shown.click("permission.whyLabel");
    ASSERT_TRUE(shown.has("permission.why"));
    const QRectF wide = shown.rect("permission.why");
    EXPECT_LE(wide.width(), 460);
    EXPECT_GT(wide.height(), 3 * 16) << "wrapped over several lines";
    // However narrow, the text keeps every line: it only gets taller.
    shown.host().resize(420, 760);
    const QRectF narrow = shown.rect("permission.why");
    EXPECT_LT(narrow.width(), wide.width());
    EXPECT_GT(narrow.height(), wide.height() + 10);
    shown.host().resize(1040, 760);
    shown.click("permission.whyLabel");
    EXPECT_FALSE(shown.has("permission.why"));
}

TEST_F(PermissionViewTest, HintFadesInAfterThirtySecondsAndOutAfterOpeningSettings) {
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(s.isPolling());
    Shown shown(s);
    advance(std::chrono::seconds(29));
    ASSERT_TRUE(waitForTicks(3));
    EXPECT_FALSE(s.waitedTooLong());
    EXPECT_FALSE(shown.has("permission.hint"));
    advance(std::chrono::seconds(2));
    ASSERT_TRUE(s.waitedTooLong());

    // The button of the hint, as the backdrop or as the button's white.
    auto buttonShows = [&] {
        const QRectF hint = shown.rect("permission.hint");
        const QImage img = shown.grab();
        return img.pixelColor(QPointF(hint.center().x() - 88, hint.bottom() - 16.5).toPoint())
                   .blue() >= 245;
    };
    EXPECT_TRUE(shown.has("permission.hint"));
    EXPECT_FALSE(buttonShows()) << "the first frame starts the fade";
    EXPECT_TRUE(shown.waitFor(buttonShows));
    EXPECT_TRUE(shown.has("permission.waiting")) << "the waiting row stays";
    saveScreen(RootView{s}, {1040, 760}, "permission-hint.png");

    shown.click("permission.open");
    EXPECT_FALSE(s.waitedTooLong());
    EXPECT_TRUE(shown.has("permission.hint")) << "fading out";
    EXPECT_TRUE(shown.waitFor([&] { return !shown.has("permission.hint"); }));
    saveScreen(RootView{s}, {1040, 760}, "permission.png");
}

TEST_F(PermissionViewTest, TheColumnMakesRoomForTheHintSmoothly) {
    AppState& s = makeState();
    s.start();
    Shown shown(s);
    const qreal before = shown.rect("permission.open").top();
    advance(std::chrono::seconds(31));
    ASSERT_TRUE(s.waitedTooLong());
    // The column re-centres: the button rises by half the hint over 0.25 s, ease in and out.
    std::vector<std::pair<qint64, qreal>> path;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 450) {
        path.emplace_back(clock.elapsed(), shown.rect("permission.open").top());
        QTest::qWait(15);
    }
    const qreal after = path.back().second;
    ASSERT_LT(after, before - 15) << "the hint takes room";
    // Between two looks a few frames apart the button moves only part of the way (the whole
    // way in one frame is the jump), always upward, and some looks catch it on the way.
    int between = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        EXPECT_LE(path[i].second, path[i - 1].second + 0.01) << "one way only";
        const qreal step = (path[i - 1].second - path[i].second) / (before - after);
        if (path[i].first - path[i - 1].first < 60) {
            EXPECT_LT(step, 0.7) << "at " << path[i].first << " ms";
        }
        const qreal done = (before - path[i].second) / (before - after);
        between += done > 0.1 && done < 0.9 ? 1 : 0;
    }
    EXPECT_GE(between, 1) << "seen on the way";
}

TEST_F(PermissionViewTest, OpeningSettingsShowsWhereTheDatabaseBelongsMadeWhenMissing) {
    // Where there is no Full Disk Access switch, the two buttons open the Messages folder.
    const QString folder = home.qpath() + "/Library/Messages";
    for (const char* button : {"permission.open", "settings.fullDiskAccess"}) {
        SCOPED_TRACE(button);
        QDir(home.qpath() + "/Library").removeRecursively();
        AppState& s = makeState();
        s.setShowSettings(std::string(button) == "settings.fullDiskAccess");
        Shown shown(s);
        shown.click(button);
        ASSERT_FALSE(workspace.opened.empty());
        EXPECT_EQ(workspace.opened.back(), QUrl::fromLocalFile(folder));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(QDir(folder).isEmpty()) << "an empty folder, never a database";
        dropStates();
    }
}

TEST_F(PermissionViewTest, WhileWaitingOnlyTheSpinnerIsDrawnAndOnlyAsOftenAsItTurns) {
    AppState& s = makeState();
    s.start();
    Shown shown(s);
    const QRectF row = shown.rect("permission.waiting");
    QTest::qWait(300); // the first whole frames are painted
    const IdleWork idle = idleWorkOver(shown, 1000);
    EXPECT_EQ(idle.rebuilds, 0) << "nothing else is built again";
    EXPECT_GE(idle.frames, 8);
    EXPECT_LE(idle.frames, 13) << "its twelve pictures a second, not sixty";
    const QRect painted = idle.lastPainted;
    EXPECT_TRUE(row.toAlignedRect().adjusted(-4, -4, 4, 4).contains(painted))
        << painted.x() << "," << painted.y() << " " << painted.width() << "x" << painted.height();
    EXPECT_LE(painted.width() * painted.height(), 30 * 30) << "the spinner alone";
}

TEST_F(PermissionViewTest, ShowingItPollsExceptInScreenshotMode) {
    AppState& s = makeState();
    {
        Shown shown(s);
        EXPECT_TRUE(s.isPolling());
    }
    screenshotSettings().path = home.qpath().toStdString() + "/shot.png";
    AppState& quiet = makeState();
    Shown shown(quiet);
    EXPECT_TRUE(shown.has("permission.content"));
    EXPECT_FALSE(quiet.isPolling());
    screenshotSettings() = {};
}

} // namespace vesklar::testing
