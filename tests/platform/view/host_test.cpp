// ViewHost with Qt Test input, offscreen: clicks, tooltips, menus, wheel, sheets, state, keys;
// its frames on virtual time.
#include "fixtures/event_loop.hpp"
#include "fixtures/fake_scheduler.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace vesklar::platform;
using namespace std::chrono_literals;
using vesklar::testing::waitFor;

namespace {

// A tiny observable state: QAction happens to announce edits with a changed() signal.
struct Counter : QAction {
    // Each bump raises value and sets the action's text to match. The setText is what a watching
    // host hears.
    int value = 0;
    void bump() {
        ++value;
        setText(QString::number(value)); // emits changed()
    }
};

// 40 rows of 50 points, tagged r0 to r39: content for a scroll view.
Views stripedRows() {
    Views rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(Rectangle()
                           .fill(i % 2 ? Qt::gray : Qt::darkGray)
                           .frame(std::nullopt, 50)
                           .tag(QString("r%1").arg(i)));
    return rows;
}

struct Shown {
    explicit Shown(std::function<View()> root, QSize size = {400, 300})
        : host(std::move(root), nullptr, clock) {
        // The host is resized, shown and rebuilt at once, so tagRects are ready before the fake
        // clock delivers any frame.
        host.resize(size);
        host.show();
        host.rebuildNow();
    }
    // The centre of a tag's rect from the last layout, rounded to a whole point for Qt Test input.
    QPoint center(const char* tag) { return host.tagRects()[tag].center().toPoint(); }
    // Declared before host, so it is constructed before being handed to the host's constructor and
    // destroyed after the host.
    vesklar::testing::FakeScheduler clock; // the host's frames come when the test says
    ViewHost host;
};

// A red capsule padded by 10, so its centre is a plain place to click.
View button(const char* tag, std::function<void()> action) {
    return Button(std::move(action), Text("Press").padding(10).background(Capsule().fill(Qt::red)))
        .tag(tag);
}

} // namespace

TEST(Host, ClickRunsTheButtonActionOnceAndRebuildsOnChange) {
    Counter counter;
    // Counts calls of the root function, which is one per rebuild.
    int builds = 0;
    Shown s([&] {
        ++builds;
        return VStack(
            HAlign::center, 10,
            {Text(QString::number(counter.value)).tag(QString("label%1").arg(counter.value)),
             button("b", [&] { counter.bump(); })});
    });
    // Watching the counter makes its changed signal schedule a rebuild.
    s.host.watch(&counter);
    // Builds made while Shown constructed and showed the host are left out of the count.
    const int before = builds;
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("b"));
    EXPECT_EQ(counter.value, 1);
    counter.bump(); // a second change before the host has rebuilt
    EXPECT_EQ(builds, before) << "not before the next frame";
    // One 16 ms tick of the fake clock delivers the pending frame.
    s.clock.advance(16ms);
    EXPECT_EQ(builds, before + 1);                        // one rebuild for both changes...
    EXPECT_FALSE(ViewHostProbe(s.host).rebuildPending()); // ...and none still to come
    EXPECT_EQ(s.host.tagRects().count("label2"), 1u);     // the rebuild saw both
    // Press on the button, release elsewhere: nothing.
    QTest::mousePress(&s.host, Qt::LeftButton, {}, s.center("b"));
    // A press on the button followed by a release elsewhere is not a click.
    QTest::mouseRelease(&s.host, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(counter.value, 2);
    // A fully transparent button takes no clicks.
    Shown hidden([&] { return button("b", [&] { counter.bump(); }).opacity(0); });
    QTest::mouseClick(&hidden.host, Qt::LeftButton, {}, hidden.center("b"));
    EXPECT_EQ(counter.value, 2);
    // A disabled button does nothing.
    Shown d([&] { return button("b", [&] { counter.bump(); }).disabled(); });
    QTest::mouseClick(&d.host, Qt::LeftButton, {}, d.center("b"));
    EXPECT_EQ(counter.value, 2);
}

TEST(Host, HoverShowsTheTooltip) {
    Shown s([] {
        return HStack({Text("plain").padding(20).tag("plain"),
                       Text("tip").padding(20).help("Share this as a card").tag("tip")});
    });
    const QPoint at = s.center("tip");
    // The tooltip event is sent straight to the host, so the test does not wait for a hover.
    QHelpEvent ev(QEvent::ToolTip, at, s.host.mapToGlobal(at));
    QApplication::sendEvent(&s.host, &ev);
    EXPECT_EQ(QToolTip::text(), QString("Share this as a card"));
    const QPoint off = s.center("plain");
    QHelpEvent ev2(QEvent::ToolTip, off, s.host.mapToGlobal(off));
    QApplication::sendEvent(&s.host, &ev2);
    // The tooltip may not hide at once, so the check waits up to three seconds.
    EXPECT_TRUE(waitFor([] { return QToolTip::text().isEmpty(); }, 3000));
}

TEST(Host, MenuButtonOpensANativeMenu) {
    int chosen = -1;
    bool played = false;
    Shown s([&] {
        // One picker whose submenu lists three names starting at index 1, a divider, and a plain
        // button.
        return MenuButton(SymbolImage("ellipsis").frame(30, 30).tag("menu"),
                          {MenuItem::picker("Names", {"Full names", "First names", "Initials only"},
                                            1, [&](int i) { chosen = i; }),
                           MenuItem::divider(),
                           MenuItem::button("Play your story", [&] { played = true; })});
    });
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("menu"));
    QMenu* menu = ViewHostProbe(s.host).activeMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_NE(actions[0]->menu(), nullptr);
    EXPECT_EQ(actions[0]->text(), QString("Names"));
    QList<QAction*> names = actions[0]->menu()->actions();
    ASSERT_EQ(names.size(), 3);
    // The picker's starting index, 1, is the checked entry.
    EXPECT_TRUE(names[1]->isChecked());
    // Triggering the third name reports index 2 through the picker's callback.
    names[2]->trigger();
    EXPECT_EQ(chosen, 2);
    actions[2]->trigger();
    EXPECT_TRUE(played);
    // Closed so the menu does not outlast the test.
    menu->close();
}

TEST(Host, WheelScrollsTheScrollViewAndRepaintsOnlyIt) {
    Shown s(
        [] {
            return VStack(
                HAlign::center, 0,
                {Rectangle().fill(Qt::blue).frame(std::nullopt, 40).tag("top"),
                 ScrollView("list", VStack(HAlign::leading, 0, stripedRows())).tag("scroll")});
        },
        {300, 400});
    // The scroll view gets the 360 points under the 40-point blue strip, so its content starts at
    // y 40.
    const QRectF viewport = s.host.tagRects()["scroll"];
    EXPECT_NEAR(s.host.tagRects()["r0"].y(), 40, 0.01);
    // The first paint covers the window; only then can a partial repaint be told apart.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.host));
    // Until the first full paint has happened, a later partial repaint could not be told apart
    // from it.
    ASSERT_TRUE(
        waitFor([&] { return ViewHostProbe(s.host).lastPaintedRect() == s.host.rect(); }, 2000));
    const QPoint at = viewport.center().toPoint();
    // One notch downward: an angle delta of 120 eighths of a degree and no pixel delta.
    QWheelEvent wheel(at, s.host.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&s.host, &wheel);
    // One notch scrolls 40 points, which moves r0 from 40 to 0.
    EXPECT_NEAR(s.host.tagRects()["r0"].y(), 0, 0.01); // 40 points up
    // After the wheel, only the viewport's aligned rect is repainted.
    EXPECT_TRUE(waitFor(
        [&] { return ViewHostProbe(s.host).lastPaintedRect() == viewport.toAlignedRect(); }, 2000));
    // The offset survives rebuilds and stops at the end.
    s.host.rebuildNow();
    EXPECT_NEAR(s.host.tagRects()["r0"].y(), 0, 0.01);
    // Scrolling by 1e6 is clamped at the end, where r39's bottom meets the window's 400-point
    // bottom.
    EXPECT_TRUE(s.host.scrollFirstScrollView(1e6));
    EXPECT_NEAR(s.host.tagRects()["r39"].bottom(), 400, 0.01);
}

TEST(Host, SheetBlocksInputBeneathAndCloses) {
    bool presented = true;
    int under = 0, inSheet = 0, dismissed = 0;
    Shown s([&] {
        return button("under", [&] { ++under; })
            .frame(400, 300, Alignment::bottom())
            .sheet(
                presented,
                [&](std::function<void()> dismiss) {
                    return VStack(HAlign::center, 10,
                                  {Text("Settings"), button("done",
                                                            [&, dismiss] {
                                                                // Calling dismiss also runs the on-dismiss action
                                                                // below, which the dismissed count of 2 shows.
                                                                ++inSheet;
                                                                dismiss();
                                                            })})
                        .padding(26)
                        .frame(220, std::nullopt)
                        .background(Color(Qt::white))
                        .tag("panel");
                },
                [&] {
                    ++dismissed;
                    // Clearing presented is what lets the next rebuild drop the sheet.
                    presented = false;
                });
    });
    ASSERT_TRUE(ViewHostProbe(s.host).sheetPresented());
    const QRectF panel = s.host.tagRects()["panel"];
    EXPECT_NEAR(panel.width(), 220, 0.01);
    EXPECT_NEAR(panel.y(), 0, 0.01);
    // The sheet takes the click, so the button beneath does not run.
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("under"));
    EXPECT_EQ(under, 0);
    // Escape dismisses the sheet through the on-dismiss action.
    QTest::keyClick(&s.host, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
    // The sheet is presented again to try the second way out, the done button.
    presented = true;
    s.host.rebuildNow();
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("done"));
    EXPECT_EQ(inSheet, 1);
    EXPECT_EQ(dismissed, 2);
    // With presented now false, the rebuild removes the sheet, and the button beneath takes clicks
    // again.
    s.host.rebuildNow();
    EXPECT_FALSE(ViewHostProbe(s.host).sheetPresented());
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("under"));
    EXPECT_EQ(under, 1);
}

TEST(Host, LocalStateLivesWhileItsViewIsShown) {
    bool shown = true;
    Shown s([&] {
        if (!shown)
            return View();
        // The state keyed taps starts at 0. Calling set stores the new value, and the change shows
        // after the next frame.
        return StateView<int>("taps", 0, [](const int& n, std::function<void(int)> set) {
            return button("b", [n, set] { set(n + 1); })
                .overlay(Text(QString::number(n)).tag(QString("n%1").arg(n)));
        });
    });
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("b"));
    // The set takes effect on the next 16 ms frame.
    s.clock.advance(16ms);
    EXPECT_TRUE(s.host.tagRects().count("n1"));
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("b"));
    s.clock.advance(16ms);
    EXPECT_TRUE(s.host.tagRects().count("n2"));
    shown = false;
    // One rebuild without the view drops its state, so showing it again starts from 0.
    s.host.rebuildNow();
    shown = true;
    s.host.rebuildNow();
    EXPECT_TRUE(s.host.tagRects().count("n0")); // made anew: the old value was dropped
}

// Two instances of one view keep a state each: in one stack, and nested in a sheet.
TEST(Host, LocalStateBelongsToEachInstanceOfAView) {
    auto tapper = [](const char* tag) {
        // All three instances use the same key, taps. They keep separate values because each is a
        // different instance, one of them inside the sheet.
        return StateView<int>("taps", 0, [tag](const int& n, std::function<void(int)> set) {
            return button(tag, [n, set] { set(n + 1); })
                .overlay(Text(QString::number(n)).tag(QString("%1=%2").arg(tag).arg(n)));
        });
    };
    Shown s([&] {
        // The sheet is always presented and has no on-dismiss action.
        return VStack(HAlign::center, 10, {tapper("a"), tapper("b")})
            .sheet(true, [&](auto) { return tapper("c"); }, {});
    });
    // Only c, the instance in the sheet, is tapped.
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("c"));
    s.clock.advance(16ms);
    ASSERT_TRUE(s.host.tagRects().count("c=1"));
    const auto rects = s.host.tagRects();
    EXPECT_TRUE(rects.count("a=0") && rects.count("b=0"))
        << "a tap in the sheet changes no other instance";
}

// An object a view owns: made once per stay, its change redraws, and an action that outlives
// the view finds nothing.
TEST(Host, AViewOwnsItsObjectWhileItIsShown) {
    struct Model {
        int value = 0;
    };
    bool shown = true;
    int made = 0, appeared = 0;
    std::function<void()> keptAction;
    Shown s([&] {
        if (!shown)
            return View();
        return ObjectView<Model>(
                   "model",
                   [&](const Owned<Model>&) {
                       // Counts how often the object is made. The test expects once for each time
                       // the view is shown.
                       ++made;
                       return std::make_unique<Model>();
                   },
                   [&](const Model& m, const Owned<Model>& owned) {
                       // with gives an action that edits the owned model, and changed asks for a
                       // redraw. Both go into one action, so a tap edits and then redraws.
                       auto bump = owned.with([](Model& model) { ++model.value; });
                       std::function<void()> changed = [owned, bump] {
                           bump();
                           owned.changed();
                       };
                       // Kept outside the view so it can be called after the view is gone.
                       keptAction = changed;
                       return button("b", changed)
                           .overlay(
                               Text(QString::number(m.value)).tag(QString("v%1").arg(m.value)));
                   })
            .onAppear([&] { ++appeared; });
    });
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, s.center("b"));
    s.clock.advance(16ms);
    EXPECT_TRUE(s.host.tagRects().count("v1"));
    // A rebuild while the view stays shown keeps the object and does not run onAppear again.
    s.host.rebuildNow();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(appeared, 1);
    shown = false;
    s.host.rebuildNow();
    keptAction(); // the object is gone: nothing happens, nothing is redrawn for it
    shown = true;
    // Shown again, the view makes a new object that starts at 0 and appears a second time.
    s.host.rebuildNow();
    EXPECT_TRUE(s.host.tagRects().count("v0"));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(appeared, 2);
}

TEST(Host, KeysGoToTheCatcherOnlyWhileItIsShown) {
    bool catching = true;
    std::vector<int> keys;
    // Keys are sent to a separate line edit, so the catcher must see keys that were not aimed at
    // the host.
    QLineEdit other;
    other.show();
    Shown s([&] {
        View v = Text("story");
        // Returning true consumes the key. Only Space is consumed, so other keys still reach the
        // widget they were sent to.
        return catching ? v.onKeyDown([&](const QKeyEvent& e) {
            keys.push_back(e.key());
            return e.key() == Qt::Key_Space;
        })
                        : v;
    });
    // A catcher in the view installs the host's key filter.
    EXPECT_TRUE(ViewHostProbe(s.host).keyFilterInstalled());
    QTest::keyClick(&other, Qt::Key_Space);
    QTest::keyClick(&other, Qt::Key_A);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Space, Qt::Key_A}));
    EXPECT_EQ(other.text(), QString("a")); // the space was consumed, the letter went through
    catching = false;
    s.host.rebuildNow();
    // Without a catcher the filter is removed, so Space reaches the line edit and keys stays at
    // two entries.
    EXPECT_FALSE(ViewHostProbe(s.host).keyFilterInstalled());
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(other.text(), QString("a "));
}

TEST(Host, FrameClockRunsOnlyWhileSomethingAnimates) {
    bool paused = false;
    double seen = -1;
    int frames = 0;
    Shown s([&] {
        // Unpaused and given no interval, this timeline gets a frame every 16 ms.
        return TimelineView(paused, [&](double now) {
            seen = now;
            ++frames;
            return Text("t");
        });
    });
    EXPECT_TRUE(ViewHostProbe(s.host).clockRunning());
    const double first = seen;
    const int before = frames;
    const size_t timers = s.clock.timersMade();
    // 100 ms holds six whole 16 ms steps, so six frames and 0.096 seconds of clock time.
    s.clock.advance(100ms);
    EXPECT_EQ(frames - before, 6) << "a frame every 16 ms";
    // One repeating timer serves the frames, rather than one timer per frame.
    EXPECT_EQ(s.clock.timersMade(), timers) << "one timer serves every frame";
    EXPECT_NEAR(seen - first, 0.096, 1e-6) << "the views see the clock's time";
    paused = true;
    // Pausing and rebuilding stops the clock and leaves no frame scheduled.
    s.host.rebuildNow();
    EXPECT_FALSE(ViewHostProbe(s.host).clockRunning());
    EXPECT_FALSE(ViewHostProbe(s.host).rebuildPending()); // no frame is scheduled
    const int stopped = frames;
    // Processing events must not slip in another frame.
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, stopped);
}

TEST(Host, TransitionFadesInAndOut) {
    bool visible = false;
    Shown s([&] {
        return Transition(
            "overlay", visible, [] { return Color(Qt::red).tag("overlay"); }, 0.1);
    });
    EXPECT_FALSE(s.host.tagRects().count("overlay"));
    visible = true;
    // Showing the overlay starts the clock for its 0.1-second fade in.
    s.host.rebuildNow();
    EXPECT_TRUE(ViewHostProbe(s.host).clockRunning());
    // At 90 ms the fade has not finished. By 120 ms it has, and the clock stops.
    s.clock.advance(90ms);
    EXPECT_TRUE(ViewHostProbe(s.host).clockRunning()) << "0.1 s long";
    s.clock.advance(30ms);
    EXPECT_FALSE(ViewHostProbe(s.host).clockRunning());
    visible = false;
    s.host.rebuildNow();
    // While it fades out, the overlay still has a rect.
    EXPECT_TRUE(s.host.tagRects().count("overlay")); // still fading out
    // After 120 ms the fade out has ended and the overlay is gone.
    s.clock.advance(120ms);
    EXPECT_FALSE(ViewHostProbe(s.host).clockRunning());
    EXPECT_FALSE(s.host.tagRects().count("overlay"));
    // easeInOut keeps its ends and its midpoint, and starts slower than linear: at 0.1 it is below
    // 0.1.
    EXPECT_DOUBLE_EQ(easeInOut(0), 0);
    EXPECT_DOUBLE_EQ(easeInOut(1), 1);
    EXPECT_NEAR(easeInOut(0.5), 0.5, 1e-6);
    EXPECT_LT(easeInOut(0.1), 0.1);
}

TEST(Host, ConfirmationDialogRunsTheChosenButton) {
    bool asking = true;
    int deleted = 0, dismissed = 0;
    Shown s([&] {
        return Text("settings")
            .confirmationDialog(
                asking, ConfirmationDialog{
                            "Delete cached results?",
                            "The summary file is removed.",
                            {{"Delete and rerun", ButtonRole::destructive, [&] { ++deleted; }},
                             {"Cancel", ButtonRole::cancel, nullptr}},
                            [&] {
                                // The dismiss action runs as well as the chosen button's action,
                                // and clears asking.
                                ++dismissed;
                                asking = false;
                            }});
    });
    QMessageBox* box = ViewHostProbe(s.host).activeDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString("Delete cached results?"));
    QPushButton* destructive = nullptr;
    // The button is found by its label, not by its place among the box's buttons.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "Delete and rerun")
            destructive = qobject_cast<QPushButton*>(b);
    ASSERT_NE(destructive, nullptr);
    destructive->click();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(dismissed, 1);
    // With asking false, the rebuild leaves no dialog.
    s.host.rebuildNow();
    EXPECT_EQ(ViewHostProbe(s.host).activeDialog(), nullptr);
}

TEST(Host, AnAnimationFrameRepaintsAllThatChangedAndLittleElse) {
    // Five times a second: a square that jumps to and fro; a shadowed square inside the
    // animation that comes and goes; a jumping square whose shadow is cast from outside the
    // animating view. Still text beside them.
    int frames[3] = {0, 0, 0};
    // Each animated view has its own counter in frames, and each call of a timeline's builder
    // flips its content.
    auto animated = [&](int i, std::function<View(bool)> content) {
        return TimelineView(
            false,
            [&frame = frames[i], content](double) {
                // Odd and even come from this count of builds rather than from the clock, so each
                // new frame of a timeline flips its square.
                ++frame;
                return content(frame % 2 != 0).frame(100, 40, Alignment::leading());
            },
            0.2);
    };
    auto square = [](QColor colour) { return Rectangle().fill(colour).frame(20, 20); };
    Shown s(
        [&] {
            return VStack(
                       HAlign::center, 30,
                       {Text("Still").padding(10).shadow(QColor(0, 0, 0, 90), 4, 0, 2),
                        animated(0,
                                 [&](bool odd) { return square(Qt::red).offset(odd ? 60 : 0, 0); }),
                        animated(1,
                                 [&](bool odd) {
                                     return square(odd ? QColor(Qt::blue) : QColor(Qt::transparent))
                                         .shadow(QColor(0, 0, 0, 160), 8, 0, 4);
                                 }),
                        animated(
                            2,
                            [&](bool odd) { return square(Qt::darkGreen).offset(odd ? 60 : 0, 0); })
                            .shadow(QColor(0, 0, 0, 160), 8, 0, 4)})
                .frame(400, 300)
                .background(Color(QColor(240, 230, 220)));
        },
        {400, 300});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.host));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The number of partial frames painted before this round.
        const int frames = ViewHostProbe(s.host).partialFrameCount();
        const QImage before = s.host.grab().toImage();
        // 200 ms is one 0.2-second tick of every timeline, so exactly one partial frame should
        // follow.
        s.clock.advance(200ms);
        ASSERT_EQ(ViewHostProbe(s.host).partialFrameCount(), frames + 1);
        // The region that this partial frame repainted. Every pixel that changed in the grabbed
        // window must lie inside it.
        const QRegion painted = ViewHostProbe(s.host).lastPaintedRegion();
        const QImage after = s.host.grab().toImage();
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    ++changed;
                    ASSERT_TRUE(painted.contains(QPoint(x, y)))
                        << x << "," << y << " not repainted";
                }
        EXPECT_GT(changed, 0);
        // Half of the 400 by 300 window is 60000 square pixels. The repainted squares must stay
        // below that.
        EXPECT_LT(painted.boundingRect().width() * painted.boundingRect().height(), 400 * 300 / 2)
            << "the squares, not the window";
    }
}

// A line for an arrow, a page less a line for Page Up, Page Down and Space, the ends for Home
// and End: on the first scroll view of the layer in front, unless a key catcher or a sheet has
// the keys.
TEST(Host, KeysScrollTheFirstScrollViewOfTheLayerInFront) {
    bool sheet = false;
    bool catching = false;
    Shown s(
        [&] {
            // Under a 40-point strip, the list scroll view and a 20-point second scroll view share
            // the 420-point window. Keys only ever reach the first one.
            View screen =
                VStack(HAlign::center, 0,
                       {Rectangle().fill(Qt::blue).frame(std::nullopt, 40),
                        ScrollView("list", VStack(HAlign::leading, 0, stripedRows())).tag("scroll"),
                        ScrollView("second", Text("never scrolled by keys")).frame(100, 20)});
            // This catcher takes only Space.
            if (catching)
                screen =
                    screen.onKeyDown([](const QKeyEvent& e) { return e.key() == Qt::Key_Space; });
            // The sheet's on-dismiss action clears the flag.
            return screen.sheet(
                sheet, [](auto) { return Text("A sheet").padding(30); }, [&] { sheet = false; });
        },
        {300, 420});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.host));
    // Content 2000 points in a viewport of 360: a page is 320, the end 1640.
    auto offset = [&] { return 40 - s.host.tagRects()["r0"].y(); };
    // offset() is 40 less r0's y, because r0 starts at y 40 under the strip.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        qreal offset;
    };
    // Arrows move one 40-point line, and Page Down and Space move a 320-point page. Shift+Space
    // and Page Up go back. Moves stop at 0 and 1640. Control+Down and Right do nothing, but Down
    // with the keypad modifier still scrolls.
    const Step steps[] = {
        {Qt::Key_Down, {}, 40},   {Qt::Key_Down, {}, 80},
        {Qt::Key_Up, {}, 40},     {Qt::Key_PageDown, {}, 360},
        {Qt::Key_Space, {}, 680}, {Qt::Key_Space, Qt::ShiftModifier, 360},
        {Qt::Key_PageUp, {}, 40}, {Qt::Key_PageUp, {}, 0},
        {Qt::Key_End, {}, 1640},  {Qt::Key_Down, {}, 1640},
        {Qt::Key_Home, {}, 0},    {Qt::Key_Down, Qt::ControlModifier, 0},
        {Qt::Key_Right, {}, 0},   {Qt::Key_Down, Qt::KeypadModifier, 40},
    };
    for (const Step& step : steps) {
        // Each trace names the key and its modifiers as text.
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        QTest::keyClick(&s.host, step.key, step.modifiers);
        EXPECT_NEAR(offset(), step.offset, 0.01);
    }
    // Like the wheel, a key repaints the viewport alone.
    QCoreApplication::processEvents();
    EXPECT_EQ(ViewHostProbe(s.host).lastPaintedRect(), s.host.tagRects()["scroll"].toAlignedRect());

    // A catcher's key is its own; the rest still scroll.
    catching = true;
    s.host.rebuildNow();
    // The catcher consumes Space, so the offset stays at 40. Down still scrolls, to 80.
    QTest::keyClick(&s.host, Qt::Key_Space);
    EXPECT_NEAR(offset(), 40, 0.01);
    QTest::keyClick(&s.host, Qt::Key_Down);
    EXPECT_NEAR(offset(), 80, 0.01);
    // A sheet in front has the keys: the screen beneath stays.
    sheet = true;
    s.host.rebuildNow();
    // With the sheet in front, Page Down goes to the sheet, and the offset is still 80 after a
    // rebuild.
    QTest::keyClick(&s.host, Qt::Key_PageDown);
    s.host.rebuildNow();
    EXPECT_NEAR(offset(), 80, 0.01);
}

// A scroll view that would rather show its content whole: the window's minimum follows the
// content as far as the screen allows, beyond that the content scrolls; shorter content is
// given the viewport to centre itself in.
TEST(Host, AContentSizedScrollViewGrowsTheMinimumUpToTheScreen) {
    qreal columnHeight = 300;
    Shown s([&] {
        // Content sizing, with a column of columnHeight between zero spacers. The stack takes all
        // it is offered, so the spacers can centre the column.
        return ScrollView("column",
                          VStack(HAlign::center, 0,
                                 {Spacer(0),
                                  Rectangle().fill(Qt::red).frame(100, columnHeight).tag("column"),
                                  Spacer(0)})
                              .maxSize(),
                          Axis::vertical, true, ScrollSizing::content)
            .tag("scroll");
    });
    const QSize screen = s.host.screen()->availableGeometry().size();
    // 200 by 100 is the floor given. The content raises the height to 300 and leaves the width at
    // 200.
    s.host.setMinimumFromContent(QSize(200, 100));
    s.clock.advance(16ms);
    QCoreApplication::processEvents(); // the minimum is applied after the rebuild
    EXPECT_EQ(s.host.minimumSize(), QSize(200, 300)) << "the column's height";
    s.host.resize(400, 500);
    s.host.rebuildNow();
    // In a 500-point window, the spacers centre the 300-point column at 250.
    EXPECT_NEAR(s.host.tagRects()["column"].center().y(), 250, 0.01) << "centred in the window";
    // The scroll call still succeeds, but content that fits does not move.
    ASSERT_TRUE(s.host.scrollFirstScrollView(50));
    EXPECT_NEAR(s.host.tagRects()["column"].center().y(), 250, 0.01) << "nothing to scroll";

    // Taller than the screen: the minimum stops at the screen, and the column scrolls.
    columnHeight = screen.height() + 400;
    // The column is now 400 points taller than the available screen.
    s.host.rebuildNow();
    QCoreApplication::processEvents();
    // The difference between frame height and client height is the window frame's share.
    const int frame = s.host.frameGeometry().height() - s.host.height();
    // The minimum stops at the available screen height less the frame.
    EXPECT_EQ(s.host.minimumHeight(), screen.height() - frame);
    s.host.rebuildNow();
    EXPECT_NEAR(s.host.tagRects()["column"].top(), 0, 0.01);
    // End brings the column's bottom to the window's bottom.
    QTest::keyClick(&s.host, Qt::Key_End);
    EXPECT_NEAR(s.host.tagRects()["column"].bottom(), s.host.height(), 0.01);

    // A scroll view that takes what it is offered sets no such minimum.
    Shown offered([] { return ScrollView("column", Rectangle().fill(Qt::red).frame(100, 300)); });
    // Without content sizing, the minimum stays as set.
    offered.host.setMinimumFromContent(QSize(200, 100));
    offered.clock.advance(16ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(offered.host.minimumSize(), QSize(200, 100));
}
