// Partial frames without a widget: a scene laid out at one time of the clock, its animating
// views laid out again at a later one; every pixel that changed lies in the region given, and
// the region is the animation's, not the screen. Frames that need a whole rebuild say so.
#include "fixtures/test_output.hpp"
#include "platform/view/frame_updater.hpp"
#include "platform/view/scroll_node.hpp"
#include "platform/view/view.hpp"

#include <QPainter>
#include <gtest/gtest.h>

using namespace vesklar::platform;
using namespace vesklar::platform::detail;

namespace {

// Every scene here is laid out in, drawn at and updated within this 400 by 300 area, so at scale 1
// an image pixel is a point and the area bounds below are fractions of 120000.
const QSizeF screenSize(400, 300);

// A screen, its scene laid out for a host, and the frames drawn of it.
struct Frames {
    // The root is kept as a function and called again on every build, so a case can change what
    // its builder captures between builds and see the change.
    explicit Frames(std::function<View()> root) : root(std::move(root)) {}

    // The pass begins before the clock is set, the store is swept only after buildScene has run,
    // and the updater is reset last, so the next advance starts from this scene.
    void build(double now) {
        host.beginPass();
        host.now = now;
        scene = buildScene(root(), screenSize, host);
        host.store->sweep();
        updater.reset(scene);
    }
    // Sets the clock, then lets the updater bring the scene to that time within the whole screen.
    // The tests read an empty optional as a call for a whole rebuild, and an empty region as
    // nothing to repaint.
    std::optional<QRegion> advance(double now) {
        host.now = now;
        return updater.advance(scene, host, QRectF(QPointF(0, 0), screenSize));
    }
    // Paints onto a white image at scale 1. Because advance changes the scene in place, a draw
    // before and a draw after an advance give the two pictures to compare.
    QImage draw() const {
        QImage img(screenSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        paintScene(p, scene, 1);
        return img;
    }

    std::function<View()> root;
    HostContext host;
    Scene scene;
    FrameUpdater updater;
};

// Five frames a second: `content` gets whether the frame is an odd one.
View animated(std::function<View(bool odd)> content) {
    return TimelineView(
        false,
        [content](double now) {
            // The frame number is floor(now * 5): 0.05 gives 0 (even), 0.25 gives 1 (odd), 0.45
            // gives 2, 0.65 gives 3. The 1e-9 keeps a time on a fifth of a second, whose product
            // can come out just under a whole number, from falling into the frame before.
            const bool odd = int(std::floor(now * 5 + 1e-9)) % 2 != 0;
            // A fixed 100 by 40 frame keeps the animating view's own size and place whatever its
            // content does, so only what it draws changes between frames.
            return content(odd).frame(100, 40, Alignment::leading());
        },
        0.2);
}

View square(QColor colour) {
    return Rectangle().fill(colour).frame(20, 20);
}

// Rows of still text around the animating view, on a tinted ground.
View screenAround(View moving) {
    // Six padded text lines, with the moving view put in at index 3, so still content lies above
    // and below it.
    Views rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(Text(QString("Still line %1").arg(i)).padding(4));
    rows.insert(rows.begin() + 3, std::move(moving));
    return VStack(HAlign::center, 6, std::move(rows))
        .frame(400, 300)
        .background(Color(QColor(240, 230, 220)));
}

} // namespace

TEST(FrameUpdater, RepaintsEveryPixelThatChangedAndLittleElse) {
    struct Case {
        const char* name;
        std::function<View()> root;
    };
    const Case cases[] = {
        {"a square that jumps",
         [] {
             // The square jumps 60 points each frame, so the region must cover both its old place
             // and its new one.
             return screenAround(
                 animated([](bool odd) { return square(Qt::red).offset(odd ? 60 : 0, 0); }));
         }},
        {"a shadowed square that comes and goes",
         [] {
             // On even frames the square is transparent, so its shadow comes and goes, and the
             // region must reach past the square to where the shadow falls.
             return screenAround(animated([](bool odd) {
                 return square(odd ? QColor(Qt::blue) : QColor(Qt::transparent))
                     .shadow(QColor(0, 0, 0, 160), 8, 0, 4);
             }));
         }},
        {"a shadow cast from outside the animation",
         [] {
             // The shadow is applied outside the animating view yet follows the moving square, so
             // the region must include pixels drawn by a node around the animation.
             return screenAround(animated([](bool odd) {
                                     return square(Qt::darkGreen).offset(odd ? 60 : 0, 0);
                                 }).shadow(QColor(0, 0, 0, 160), 8, 0, 4));
         }},
        {"inside a scrolled view, cut at its edge",
         [] {
             // Twelve rows with the animation fifth. Under a 60-point header, the 300 by 120
             // scroll view shows only some of them.
             Views rows;
             for (int i = 0; i < 12; ++i)
                 rows.push_back(Text(QString("Row %1").arg(i)).padding(6));
             rows.insert(rows.begin() + 4, animated([](bool odd) {
                             return square(Qt::magenta).offset(odd ? 70 : 10, 12);
                         }));
             return VStack(HAlign::center, 0,
                           {Text("Header").frame(std::nullopt, 60),
                            ScrollView("list", VStack(HAlign::center, 0, rows)).frame(300, 120),
                            Spacer()})
                 .frame(400, 300);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frames frames(c.root);
        // At 0.05 the frame number is 0, so each case starts on an even frame.
        frames.build(0.05);
        // The scroll view, where there is one, scrolled so that its top edge cuts the square:
        // what the square draws beyond the viewport does not show and is not repainted.
        QRect within(QPoint(0, 0), screenSize.toSize());
        // Only the scrolled case has a scroll view in the front layer's tree.
        if (auto scroll = firstScrollView(frames.scene.layers.front().tree); scroll) {
            ASSERT_TRUE(scroll->state->scrollTo(130));
            // The scene is built again at the same time, so that the layout and the updater's
            // reset both see the new offset.
            frames.build(0.05);
            // Two points of slack on each side allow for the aligned rect's rounding.
            within = scroll->viewport.toAlignedRect().adjusted(-2, -2, 2, 2);
        }
        ASSERT_TRUE(frames.updater.animates());
        // Times 0.25, 0.45 and 0.65 are frames 1, 2 and 3, so the content flips on every pass.
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            const QImage before = frames.draw();
            const std::optional<QRegion> region = frames.advance(0.05 + 0.2 * frame);
            ASSERT_TRUE(region) << "the animation alone changed";
            const QImage after = frames.draw();
            int changed = 0;
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (before.pixel(x, y) != after.pixel(x, y)) {
                        ++changed;
                        ASSERT_TRUE(region->contains(QPoint(x, y)))
                            << x << "," << y << " changed outside the region";
                    }
            // At least one pixel must change, or the containment check above proves nothing.
            EXPECT_GT(changed, 0);
            const QRect bound = region->boundingRect();
            EXPECT_TRUE(within.contains(bound));
            // A quarter of the screen is 30000 square pixels. A region near the screen's size
            // fails here even though it covers every change.
            EXPECT_LT(bound.width() * bound.height(), 400 * 300 / 4)
                << "the square, not the screen";
            // File names drop commas and use hyphens, so the scroll case's third frame saves as
            // inside-a-scrolled-view-cut-at-its-edge-3.
            const QString name = QString(c.name).remove(',').replace(' ', '-');
            after.save(vesklar::testing::testPicturePath("frame-updater",
                                                         QString("%1-%2").arg(name).arg(frame)));
        }
    }
}

TEST(FrameUpdater, AFrameThatDrawsTheSameRepaintsNothing) {
    // The content ignores odd, so every frame draws the same red square.
    Frames frames([] { return screenAround(animated([](bool) { return square(Qt::red); })); });
    frames.build(0.05);
    const std::optional<QRegion> region = frames.advance(0.25);
    ASSERT_TRUE(region);
    // The region is empty but present: no rebuild is asked for and nothing is repainted.
    EXPECT_TRUE(region->isEmpty());
    EXPECT_TRUE(frames.updater.animates()) << "the clock still runs";
}

// What a partial frame cannot show: the host must rebuild the whole screen instead.
TEST(FrameUpdater, AsksForAWholeRebuildWhenTheAnimationReachesBeyondItself) {
    // The cover case's builder captures this by reference. It is reset before every case so the
    // cover starts out shown.
    bool fadingOut = false;
    struct Case {
        const char* name;
        std::function<View()> root;
    };
    const Case cases[] = {
        {"its size changes",
         [] {
             // After 0.1 the square widens from 20 to 60, which changes layout outside the
             // animating view.
             return screenAround(TimelineView(
                 false, [](double now) { return square(Qt::red).frame(now > 0.1 ? 60 : 20, 20); }));
         }},
        {"it asks for keys",
         [] {
             return screenAround(TimelineView(false, [](double now) {
                 // A key handler appears once now passes 0.1.
                 return now > 0.1 ? square(Qt::red).onKeyDown([](const QKeyEvent&) { return true; })
                                  : square(Qt::red);
             }));
         }},
        {"it asks for a sheet",
         [] {
             return screenAround(TimelineView(false, [](double now) {
                 // The sheet is presented once now passes 0.1.
                 return square(Qt::red).sheet(
                     now > 0.1, [](auto) { return Text("sheet"); }, [] {});
             }));
         }},
        {"a cover faded out",
         [&fadingOut] {
             // A cover with a 0.1-second transition, visible until fadingOut is set. No timeline
             // drives it.
             return screenAround(Text("under")).cover([&fadingOut] {
                 return Transition(
                     "cover", !fadingOut, [] { return Color(Qt::black); }, 0.1);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fadingOut = false;
        Frames frames(c.root);
        // At time 0 none of the now > 0.1 conditions hold.
        frames.build(0);
        if (std::string(c.name) == "a cover faded out") {
            // Hiding the cover and building at 0.01 starts its fade out. While it fades, the cover
            // still makes a second layer.
            fadingOut = true;
            frames.build(0.01); // the fade starts
            ASSERT_EQ(frames.scene.layers.size(), 2u);
        }
        ASSERT_TRUE(frames.updater.animates());
        // At 0.5 every timeline has passed 0.1, and the cover's fade, begun at 0.01, has run its
        // 0.1 seconds. In each case the updater must return no region.
        EXPECT_FALSE(frames.advance(0.5));
    }
}
