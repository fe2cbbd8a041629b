// Keyboard focus in a view host, offscreen: Tab order over the layer in front, what Space, Return
// and the arrows do to each kind of control, the ring the host draws, and the focus following a
// control's place until the control goes.
#include "fixtures/fake_scheduler.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"

#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace vesklar::platform;

namespace {

struct Shown {
    explicit Shown(std::function<View()> root, QSize size = {400, 300})
        : host(std::move(root), nullptr, clock) {
        host.resize(size);
        host.show();
        host.rebuildNow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&host, key, modifiers);
        host.rebuildNow();
    }
    // The tag of the focused control: the tagged view laid out where it is.
    std::string focused() {
        const std::optional<QRectF> at = ViewHostProbe(host).focusedRect();
        if (!at)
            return {};
        for (const auto& [tag, r] : host.tagRects())
            if (std::abs(r.x() - at->x()) < 0.5 && std::abs(r.y() - at->y()) < 0.5 &&
                std::abs(r.width() - at->width()) < 0.5 &&
                std::abs(r.height() - at->height()) < 0.5)
                return tag.toStdString();
        return "?";
    }
    vesklar::testing::FakeScheduler clock;
    ViewHost host;
};

View label(const char* text) {
    return Text(text).padding(6).background(Capsule().fill(QColor(230, 220, 200)));
}

} // namespace

// Every kind of control, in reading order, with what Tab leaves out: a disabled button, a
// fully transparent one, and a tap area that is no control.
TEST(Focus, TabWalksTheControlsInReadingOrderAndSpaceReturnAndArrowsActOnThem) {
    int a = 0, b = 0, skipped = 0;
    bool on = false;
    int choice = 1, chosen = -1;
    Shown s(
        [&] {
            return VStack(
                HAlign::leading, 6,
                {HStack({Button([&] { ++a; }, label("A")).tag("a"),
                         Button([&] { ++skipped; }, label("off")).disabled(),
                         Button([&] { ++skipped; }, label("hidden")).opacity(0),
                         Color(Qt::gray).frame(20, 20).onTapGesture([&] { ++skipped; })}),
                 Toggle(
                     Text("Switch"), on, [&](bool v) { on = v; }, Qt::red)
                     .tag("toggle"),
                 RadioGroupPicker("", {"One", "Two", "Three"}, choice, [&](int i) { choice = i; })
                     .tag("radio"),
                 MenuButton(label("Menu"), {MenuItem::button("First", [&] { chosen = 0; }),
                                            MenuItem::button("Second", [&] { chosen = 1; })})
                     .tag("menu"),
                 Button([&] { ++b; }, label("B")).tag("b")});
        },
        {300, 300});
    EXPECT_EQ(s.focused(), "") << "nothing has the focus until Tab";

    const char* order[] = {"a", "toggle", "radio", "menu", "b", "a"};
    for (const char* tag : order) {
        s.key(Qt::Key_Tab);
        EXPECT_EQ(s.focused(), tag);
    }
    s.key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(s.focused(), "b") << "Shift+Tab goes back, round the start";
    s.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.focused(), "menu");
    s.key(Qt::Key_Tab);
    s.key(Qt::Key_Tab);
    ASSERT_EQ(s.focused(), "a");

    struct Case {
        const char* focus;
        Qt::Key key;
        int a, b;
        bool on;
        int choice;
    };
    // From the state of the row before: each key's effect on the focused control alone.
    const Case cases[] = {
        {"a", Qt::Key_Space, 1, 0, false, 1},      {"a", Qt::Key_Return, 2, 0, false, 1},
        {"a", Qt::Key_Enter, 3, 0, false, 1},      {"toggle", Qt::Key_Space, 3, 0, true, 1},
        {"toggle", Qt::Key_Return, 3, 0, true, 1}, {"toggle", Qt::Key_Space, 3, 0, false, 1},
        {"radio", Qt::Key_Down, 3, 0, false, 2},   {"radio", Qt::Key_Down, 3, 0, false, 2},
        {"radio", Qt::Key_Up, 3, 0, false, 1},     {"radio", Qt::Key_Left, 3, 0, false, 0},
        {"radio", Qt::Key_Up, 3, 0, false, 0},     {"radio", Qt::Key_Right, 3, 0, false, 1},
        {"b", Qt::Key_Return, 3, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + QKeySequence(c.key).toString().toStdString());
        while (s.focused() != c.focus)
            s.key(Qt::Key_Tab);
        s.key(c.key);
        EXPECT_EQ(s.focused(), c.focus) << "the focus stays with the control as it is rebuilt";
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(choice, c.choice);
    }
    EXPECT_EQ(skipped, 0);

    // Space opens the menu with its first item highlighted; the arrows and Return are the menu's.
    while (s.focused() != "menu")
        s.key(Qt::Key_Tab);
    s.key(Qt::Key_Space);
    QMenu* menu = ViewHostProbe(s.host).activeMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->activeAction(), menu->actions().value(0));
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction(), menu->actions().value(1));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(chosen, 1);

    // Shortcuts are not the control's.
    s.key(Qt::Key_Tab);
    ASSERT_EQ(s.focused(), "b");
    s.key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(b, 1);
}

// The screen's focus and the sheet's are apart: with a sheet open Tab walks only the sheet,
// Escape still closes it, and the focus does not come back to the screen beneath.
TEST(Focus, TheSheetInFrontHasTheFocusAndEscapeStillClosesIt) {
    bool sheet = false;
    int under = 0, inSheet = 0;
    Shown s([&] {
        return Button([&] { ++under; }, label("Under"))
            .tag("under")
            .sheet(
                sheet,
                [&](std::function<void()>) {
                    return VStack({Button([&] { ++inSheet; }, label("One")).tag("one"),
                                   Button([&] { ++inSheet; }, label("Two")).tag("two")})
                        .padding(20);
                },
                [&] { sheet = false; });
    });
    s.key(Qt::Key_Tab);
    ASSERT_EQ(s.focused(), "under");
    sheet = true;
    s.host.rebuildNow();
    EXPECT_EQ(s.focused(), "") << "a sheet in front drops the screen's focus";
    s.key(Qt::Key_Space);
    EXPECT_EQ(under, 0);
    for (const char* tag : {"one", "two", "one"}) {
        s.key(Qt::Key_Tab);
        EXPECT_EQ(s.focused(), tag);
    }
    s.key(Qt::Key_Return);
    EXPECT_EQ(inSheet, 1);
    s.key(Qt::Key_Escape);
    EXPECT_FALSE(sheet);
    EXPECT_EQ(s.focused(), "");
    s.key(Qt::Key_Space);
    EXPECT_EQ(under, 0);
}

// With nothing focused the scroll keys scroll; a focused button takes Space and leaves the other
// scroll keys; Escape or a click gives Space back; Tab brings a control below the fold into
// view; a control that leaves takes the focus with it; a key catcher keeps its keys.
TEST(Focus, FocusTakesSpaceFromScrollingOnlyWhileAControlHasIt) {
    int top = 0, deep = 0, caught = 0;
    bool deepShown = true, catching = false;
    Shown s(
        [&] {
            Views rows{Button([&] { ++top; }, label("Top")).tag("top")};
            for (int i = 0; i < 20; ++i)
                rows.push_back(Color(i % 2 ? Qt::gray : Qt::darkGray).frame(std::nullopt, 50));
            rows.push_back(deepShown ? Button([&] { ++deep; }, label("Deep")).tag("deep") : View());
            View screen =
                ScrollView("list", VStack(HAlign::leading, 0, std::move(rows))).tag("scroll");
            if (catching)
                screen = screen.onKeyDown([&](const QKeyEvent& e) {
                    caught += e.key() == Qt::Key_Space;
                    return e.key() == Qt::Key_Space;
                });
            return screen;
        },
        {300, 300});
    auto offset = [&] { return -s.host.tagRects()["top"].y(); };
    s.key(Qt::Key_Space);
    EXPECT_NEAR(offset(), 260, 0.01) << "a page: nothing has the focus";
    s.key(Qt::Key_Home);

    s.key(Qt::Key_Tab);
    ASSERT_EQ(s.focused(), "top");
    s.key(Qt::Key_Space);
    EXPECT_EQ(top, 1);
    EXPECT_NEAR(offset(), 0, 0.01) << "Space went to the button";
    s.key(Qt::Key_Down);
    EXPECT_NEAR(offset(), 40, 0.01) << "the arrows still scroll";
    s.key(Qt::Key_Escape);
    EXPECT_EQ(s.focused(), "");
    s.key(Qt::Key_Space);
    EXPECT_NEAR(offset(), 300, 0.01);

    s.key(Qt::Key_Home);
    s.key(Qt::Key_Tab);
    s.key(Qt::Key_Tab);
    ASSERT_EQ(s.focused(), "deep");
    const QRectF deepAt = s.host.tagRects()["deep"];
    EXPECT_GE(deepAt.top(), 0);
    EXPECT_LE(deepAt.bottom(), 300) << "scrolled into view";
    QTest::mouseClick(&s.host, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(s.focused(), "") << "a click takes the ring away";

    s.key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(s.focused(), "deep");
    deepShown = false;
    s.host.rebuildNow();
    EXPECT_FALSE(s.host.input().focus().isSet()) << "dropped with its control";
    s.key(Qt::Key_Tab);
    ASSERT_EQ(s.focused(), "top") << "from the start again";

    catching = true;
    s.host.rebuildNow();
    s.key(Qt::Key_Space);
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(top, 1) << "a key catcher's keys stay its own";
}

// The ring hugs the control's shape: a band just outside the capsule of a button, outside the
// track of a switch (not its whole row), round the dot of the selected radio button.
TEST(Focus, TheRingGoesRoundTheControlsShape) {
    const QColor paper(250, 246, 240);
    Shown s(
        [&] {
            return VStack(HAlign::leading, 24,
                          {Button([] {}, label("Capsule button")).tag("button"),
                           Toggle(
                               Text("A switch"), true, [](bool) {}, Qt::darkGreen)
                               .frame(220, std::nullopt)
                               .tag("toggle"),
                           RadioGroupPicker("", {"One", "Two"}, 1, [](int) {}).tag("radio")})
                .padding(30)
                .frame(300, 260, Alignment::topLeading())
                .background(Color(paper));
        },
        {300, 260});
    auto ringAt = [&](QPointF p) {
        const QColor c = s.host.grab().toImage().pixelColor(p.toPoint());
        return c.blue() > c.red() + 60 && c.blue() > c.green() + 30;
    };
    std::vector<QImage> shots;
    for (const char* tag : {"button", "toggle", "radio"}) {
        SCOPED_TRACE(tag);
        s.key(Qt::Key_Tab);
        const QRectF r = s.host.tagRects()[tag];
        const QImage shot = s.host.grab().toImage();
        shots.push_back(shot);
        if (std::string(tag) == "button") {
            EXPECT_TRUE(ringAt({r.center().x(), r.top() - 1.5})) << "just above the capsule";
            EXPECT_TRUE(ringAt({r.center().x(), r.bottom() + 1.5}));
            EXPECT_FALSE(ringAt({r.center().x(), r.top() - 5})) << "3 points wide";
            EXPECT_FALSE(ringAt(r.center()));
        } else if (std::string(tag) == "toggle") {
            // The track: 32 x 18 at the row's trailing end.
            EXPECT_TRUE(ringAt({r.right() - 16, r.center().y() - 9 - 1.5}));
            EXPECT_FALSE(ringAt({r.left() + 10, r.top() - 1.5})) << "not round the label";
        } else {
            // The second option's dot, 14 points at the leading edge of its row.
            const qreal rowHeight = (r.height() - 6) / 2;
            const QPointF dot(r.left() + 7, r.top() + rowHeight + 6 + rowHeight / 2);
            EXPECT_TRUE(ringAt({dot.x() - 7 - 1.5, dot.y()}));
            EXPECT_FALSE(ringAt({dot.x() - 7 - 1.5, r.top() + rowHeight / 2}));
        }
    }
    // The three side by side, for a person to look at.
    QImage sheet(900, 260, QImage::Format_RGB32);
    QPainter p(&sheet);
    for (int i = 0; i < 3; ++i)
        p.drawImage(QPoint(i * 300, 0), shots[size_t(i)]);
    p.end();
    EXPECT_TRUE(sheet.save(vesklar::testing::testPicturePath("view", "focus-ring")));
}

// A menu whose button sits at the window's trailing edge opens leftwards, within the window and
// the screen, whether the mouse or the keyboard opened it.
TEST(Focus, AMenuAtTheTrailingEdgeOpensWithinTheWindowAndTheScreen) {
    Shown s([] {
        return HStack({Spacer(),
                       MenuButton(label("..."), {MenuItem::button("A rather long menu item", {}),
                                                 MenuItem::button("Another", {})})
                           .tag("menu")})
            .frame(FlexFrame{.maxWidth = infinity,
                             .maxHeight = infinity,
                             .alignment = Alignment::topTrailing()});
    });
    const QRect free = s.host.screen()->availableGeometry();
    s.host.move(free.right() + 1 - s.host.frameGeometry().width(), free.top() + 40);
    for (bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "keyboard" : "mouse");
        if (keyboard) {
            s.key(Qt::Key_Tab);
            s.key(Qt::Key_Space);
        } else {
            QTest::mouseClick(&s.host, Qt::LeftButton, {},
                              s.host.tagRects()["menu"].center().toPoint());
        }
        QMenu* menu = ViewHostProbe(s.host).activeMenu();
        ASSERT_NE(menu, nullptr);
        const QRect at = menu->geometry();
        const QRect window(s.host.mapToGlobal(QPoint(0, 0)), s.host.size());
        EXPECT_TRUE(free.contains(at)) << at.x() << "," << at.y() << " " << at.width();
        EXPECT_LE(at.right(), window.right()) << "it ends at the button's trailing edge";
        EXPECT_GE(at.top(), window.top() + int(s.host.tagRects()["menu"].bottom()));
        menu->close();
    }
}
