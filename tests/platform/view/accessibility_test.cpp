// What a screen reader gets of a host, read in-process through Qt's accessibility API: roles,
// names, states and rectangles of texts and controls, presses that do what clicks do, a sheet
// that takes the focus, live texts read out, and nothing built until someone asks.
#include "fixtures/fake_scheduler.hpp"
#include "platform/view/accessible_tree.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace vesklar::platform;

namespace {

// One element of the flattened tree. The interface pointer is kept for later state and action
// checks and is never deleted here.
struct Item {
    QAccessible::Role role;
    QString name;
    QAccessibleInterface* iface = nullptr;
};

// Depth-first, pre-order: a parent comes before its children, which is the order of the expected
// lists in the tests. Every child must name this node as its parent and report its own index; a
// null child is recorded as a failure and skipped.
void flatten(QAccessibleInterface* at, std::vector<Item>& out) {
    for (int i = 0; i < at->childCount(); ++i) {
        QAccessibleInterface* c = at->child(i);
        EXPECT_NE(c, nullptr);
        if (!c)
            continue;
        EXPECT_EQ(c->parent(), at) << c->text(QAccessible::Name).toStdString();
        EXPECT_EQ(at->indexOfChild(c), i);
        out.push_back({c->role(), c->text(QAccessible::Name), c});
        flatten(c, out);
    }
}

// Role and name are read when the event arrives; an event without an interface gets NoRole and an
// empty name.
struct Event {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
};

// The clock member is declared before host, so it is constructed first and can be passed in here.
// The listener is installed before show and the first rebuild so that events from the first build
// are recorded too.
struct Shown {
    explicit Shown(std::function<View()> root, QSize size = {400, 600})
        : host(std::move(root), nullptr, clock) {
        host.accessibleTree()->setListener([this](QAccessibleEvent& e) {
            QAccessibleInterface* i = e.accessibleInterface();
            events.push_back({e.type(), i ? i->role() : QAccessible::NoRole,
                              i ? i->text(QAccessible::Name) : QString()});
        });
        host.resize(size);
        host.show();
        host.rebuildNow();
    }
    QAccessibleInterface* root() { return QAccessible::queryAccessibleInterface(&host); }
    // Flattens again on every call, so the result always reflects the tree after the latest
    // rebuild.
    std::vector<Item> items() {
        std::vector<Item> out;
        flatten(root(), out);
        return out;
    }
    // Returns the first match in depth-first order; with no match it records a failure and returns
    // null, which press() then stops on.
    QAccessibleInterface* find(QAccessible::Role role, const QString& name) {
        for (const Item& i : items())
            if (i.role == role && i.name == name)
                return i.iface;
        ADD_FAILURE() << "no element " << int(role) << " " << name.toStdString();
        return nullptr;
    }
    int count(QAccessible::Event type, const QString& name) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const Event& e) { return e.type == type && e.name == name; }));
    }
    vesklar::testing::FakeScheduler clock;
    ViewHost host;
    std::vector<Event> events;
};

// The assertions return only from this helper, so the calling test goes on but has already failed.
void press(QAccessibleInterface* iface, const QString& action) {
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr) << iface->text(QAccessible::Name).toStdString();
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(action));
    iface->actionInterface()->doAction(action);
}

} // namespace

TEST(Accessibility, TextsAndControlsAreReadWithTheirRolesNamesAndStates) {
    Shown s([] {
        return VStack(
            HAlign::leading, 4,
            {
                Text("Highlights").accessibilityHeading(),
                Text::markdown("You sent **12** texts\nto Ann"),
                Text("  "),              // nothing to read
                Text("gone").opacity(0), // not drawn
                Text("decoration").accessibilityHidden(),
                Circle().fill(Qt::red).frame(10, 10), // shapes and symbols are decoration
                SymbolImage("xmark"),
                SymbolImage("xmark").accessibilityLabel("Favourite"),
                HStack({Text("Sent"), Text("12,345")}).accessibilityCombined(),
                Button([] {}, Text("Save")).tag("save"),
                Button([] {}, SymbolImage("xmark")).help("Close"),
                Button([] {}, SymbolImage("ellipsis")).accessibilityLabel("More options"),
                Button([] {}, Text("Later")).disabled(),
                Toggle(
                    Text("Hide groups"), true, [](bool) {}, Qt::blue),
                RadioGroupPicker("Names", {"Full", "First"}, 1, [](int) {}),
                MenuPicker({"All time", "2024"}, 1, [](int) {}).accessibilityLabel("Year"),
                DisclosureGroup(
                    Text("Details"), false, [](bool) {}, Text("inside")),
                ProgressBar(0.25, Qt::green),
                ProgressSpinner(ControlSize::mini),
                // A menu of choices with one checked is a picker too.
                MenuButton(Text("2024"), {MenuItem::button("All time", [] {}),
                                          [] {
                                              MenuItem m = MenuItem::button("2024", [] {});
                                              m.checked = true;
                                              return m;
                                          }()})
                    .accessibilityLabel("Year picker"),
            });
    });
    using R = QAccessible::Role;
    // Blank text, the zero-opacity and hidden texts, the circle and the unlabelled symbol are
    // absent. The labelled symbol reads as text with its label, the combined stack as one text
    // "Sent 12,345", and the markdown loses its ** but keeps its newline. The radio group gives
    // its label, then one radio per option. Both the bar and the spinner are nameless progress
    // bars, and the menu button with a checked item is a combo box.
    const std::vector<std::pair<R, QString>> expected{
        {R::Heading, "Highlights"},
        {R::StaticText, "You sent 12 texts\nto Ann"},
        {R::StaticText, "Favourite"},
        {R::StaticText, "Sent 12,345"},
        {R::PushButton, "Save"},
        {R::PushButton, "Close"},
        {R::PushButton, "More options"},
        {R::PushButton, "Later"},
        {R::CheckBox, "Hide groups"},
        {R::StaticText, "Names"},
        {R::RadioButton, "Full"},
        {R::RadioButton, "First"},
        {R::ComboBox, "Year"},
        {R::PushButton, "Details"},
        {R::ProgressBar, ""},
        {R::ProgressBar, ""},
        {R::ComboBox, "Year picker"},
    };
    // The sizes must agree before the indexed checks below, which rely on the positions in the
    // expected list.
    const std::vector<Item> items = s.items();
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].role, expected[i].first) << i << " " << items[i].name.toStdString();
        EXPECT_EQ(items[i].name, expected[i].second) << i;
    }

    // Indices follow the expected list: 8 is the toggle, 10 and 11 the radios with option 1
    // chosen, 12 the menu picker showing its chosen option, and 13 the collapsed disclosure.
    EXPECT_TRUE(items[8].iface->state().checkable);
    EXPECT_TRUE(items[8].iface->state().checked);
    EXPECT_FALSE(items[10].iface->state().checked);
    EXPECT_TRUE(items[11].iface->state().checked);
    EXPECT_EQ(items[12].iface->text(QAccessible::Value), "2024");
    EXPECT_TRUE(items[13].iface->state().expandable);
    EXPECT_TRUE(items[13].iface->state().collapsed);
    EXPECT_FALSE(items[13].iface->state().expanded);
    ASSERT_NE(items[14].iface->valueInterface(), nullptr);
    // A fraction of 0.25 is reported as the value 25 and the text "25%".
    EXPECT_DOUBLE_EQ(items[14].iface->valueInterface()->currentValue().toDouble(), 25);
    EXPECT_EQ(items[14].iface->text(QAccessible::Value), "25%");
    EXPECT_TRUE(items[15].iface->state().busy);
    EXPECT_EQ(items[16].iface->text(QAccessible::Value), "2024");
    // A disabled button offers no actions, which is why the next test calls doAction on it
    // directly instead of going through press().
    EXPECT_TRUE(items[7].iface->state().disabled);
    EXPECT_TRUE(items[7].iface->actionInterface()->actionNames().isEmpty());
    // A button named by its help text does not repeat that text as its description.
    EXPECT_EQ(items[5].iface->text(QAccessible::Description), QString())
        << "the tooltip already is the name";
    EXPECT_FALSE(items[0].iface->actionInterface()) << "texts do nothing";

    // Where it is drawn, on the screen.
    const QRectF save = s.host.tagRects()["save"];
    // The element's rectangle is its tag rectangle mapped to screen coordinates, and childAt,
    // which takes screen coordinates, finds the same element at its centre.
    EXPECT_EQ(items[4].iface->rect(),
              QRect(s.host.mapToGlobal(save.topLeft().toPoint()), save.size().toSize()));
    EXPECT_EQ(
        s.root()->childAt(items[4].iface->rect().center().x(), items[4].iface->rect().center().y()),
        items[4].iface);
}

TEST(Accessibility, PressToggleAndSelectDoWhatAClickDoes) {
    int saved = 0, later = 0, chosen = -1;
    bool on = false, open = false;
    Shown s([&] {
        return VStack({
            Button([&] { ++saved; }, Text("Save")),
            Button([&] { ++later; }, Text("Later")).disabled(),
            Toggle(
                Text("Hide groups"), on, [&](bool v) { on = v; }, Qt::blue),
            RadioGroupPicker("", {"Full", "First"}, 0, [&](int i) { chosen = i; }),
            DisclosureGroup(
                Text("Details"), open, [&](bool v) { open = v; }, Text("inside")),
            MenuButton(SymbolImage("ellipsis").frame(30, 30), {MenuItem::button("Rerun", [] {})})
                .accessibilityLabel("More options"),
        });
    });
    press(s.find(QAccessible::PushButton, "Save"), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(saved, 1);
    // press() would fail its assertion because the action list is empty, so the action is run
    // directly to show that it has no effect.
    s.find(QAccessible::PushButton, "Later")
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(later, 0) << "a disabled button does nothing";
    press(s.find(QAccessible::CheckBox, "Hide groups"), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(on);
    press(s.find(QAccessible::RadioButton, "First"), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, 1);
    press(s.find(QAccessible::PushButton, "Details"), QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(open);

    // The state changed: the rebuilt tree says so, through the same interface.
    QAccessibleInterface* toggle = s.find(QAccessible::CheckBox, "Hide groups");
    s.host.rebuildNow();
    EXPECT_TRUE(toggle->isValid());
    EXPECT_TRUE(toggle->state().checked);
    EXPECT_TRUE(s.find(QAccessible::PushButton, "Details")->state().expanded);
    EXPECT_EQ(s.find(QAccessible::StaticText, "inside")->role(), QAccessible::StaticText);

    // Without a checked item, a menu button reads as ButtonMenu and offers showMenu. The menu that
    // opens is closed again so that it does not outlive the test.
    press(s.find(QAccessible::ButtonMenu, "More options"),
          QAccessibleActionInterface::showMenuAction());
    QMenu* menu = ViewHostProbe(s.host).activeMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), "Rerun");
    menu->close();
}

// Forty rows of 50 points make 2000 points of content in a 600-point host. The list is the pane
// plus 40 rows, 41 items in all. Row 30 starts at y = 1500, off screen; after scrolling by 1200 it
// sits at 300 and is visible.
TEST(Accessibility, ScrollViewIsAPaneWhoseRowsFollowTheOffset) {
    Shown s([] {
        Views rows;
        for (int i = 0; i < 40; ++i)
            rows.push_back(Text(QString("row %1").arg(i)).frame(std::nullopt, 50));
        return ScrollView("list", VStack(HAlign::leading, 0, std::move(rows)));
    });
    const std::vector<Item> items = s.items();
    ASSERT_EQ(items.size(), 41u);
    EXPECT_EQ(items[0].role, QAccessible::Pane) << "Qt's role for a scroll area";
    QAccessibleInterface* row30 = s.find(QAccessible::StaticText, "row 30");
    EXPECT_TRUE(row30->state().offscreen);
    EXPECT_FALSE(s.find(QAccessible::StaticText, "row 1")->state().offscreen);
    const QRect before = row30->rect();
    ASSERT_TRUE(s.host.scrollFirstScrollView(1200));
    // The rectangle is computed from the current offset, so it moves by exactly the scroll
    // distance without a rebuild.
    EXPECT_EQ(row30->rect(), before.translated(0, -1200)) << "no rebuild needed";
    EXPECT_FALSE(row30->state().offscreen);
}

TEST(Accessibility, SheetIsAModalDialogThatTakesTheFocusAndHidesWhatLiesBeneath) {
    bool presented = false;
    Shown s([&] {
        return Button([] {}, Text("Open"))
            .sheet(
                presented,
                [](std::function<void()>) {
                    return VStack({Text("Settings").accessibilityHeading(),
                                   Text("Choose how names are shown")})
                        .padding(20);
                },
                [&] { presented = false; });
    });
    QAccessibleInterface* open = s.find(QAccessible::PushButton, "Open");
    // The id is taken while the button exists, so it can still be looked up after the interface
    // has been deleted.
    const QAccessible::Id openId = QAccessible::uniqueId(open);
    presented = true;
    s.host.rebuildNow();
    const std::vector<Item> items = s.items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].role, QAccessible::Dialog);
    EXPECT_EQ(items[0].name, "Settings");
    EXPECT_TRUE(items[0].iface->state().modal);
    // With the sheet up, the dialog is the root's only child, and the screen beneath is absent
    // from the tree.
    EXPECT_EQ(s.root()->childCount(), 1) << "the screen beneath takes no input";
    EXPECT_EQ(s.root()->focusChild(), items[0].iface);
    EXPECT_EQ(s.count(QAccessible::Focus, "Settings"), 1);
    // The button beneath is gone: its interface says so, and is deleted once the call is over.
    EXPECT_FALSE(open->isValid());
    // Deletion of the invalidated interface happens on the event loop, so the id resolves to null
    // only after events have been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(QAccessible::accessibleInterface(openId), nullptr);

    s.host.rebuildNow();
    // A rebuild with the sheet still open sends no second focus event.
    EXPECT_EQ(s.count(QAccessible::Focus, "Settings"), 1) << "once per opening";
}

TEST(Accessibility, LiveTextIsReadOutWhenItAppearsAndChanges) {
    std::optional<QString> notice;
    Shown s([&] {
        return VStack(
            {Text("Share"), notice ? View(Text(*notice).accessibilityAnnounced()) : View()});
    });
    // The ordinary text "Share" is never announced, whether or not the first build sent any
    // events.
    EXPECT_TRUE(s.events.empty() || s.count(QAccessible::NameChanged, "Share") == 0);
    notice = "Copied to clipboard";
    s.host.rebuildNow();
    EXPECT_EQ(s.count(QAccessible::NameChanged, "Copied to clipboard"), 1);
    // A rebuild with the same announced text sends nothing; only a new text is announced again.
    s.host.rebuildNow();
    EXPECT_EQ(s.count(QAccessible::NameChanged, "Copied to clipboard"), 1) << "said once";
    notice = "Saved card.png to the Desktop";
    s.host.rebuildNow();
    EXPECT_EQ(s.count(QAccessible::NameChanged, "Saved card.png to the Desktop"), 1);
    EXPECT_EQ(s.find(QAccessible::StaticText, "Saved card.png to the Desktop")->role(),
              QAccessible::StaticText);
}

TEST(Accessibility, NothingIsBuiltUntilSomeoneAsks) {
    // With an assistive technology active, the tree may be queried during the rebuilds, and the
    // counter would no longer show laziness.
    if (QAccessible::isActive())
        GTEST_SKIP() << "an assistive technology is listening";
    int made = 0;
    vesklar::testing::FakeScheduler clock;
    ViewHost host(
        [&] {
            // The closure counts how often the spoken content is built; rebuilding the view alone
            // must not call it.
            return Color(Qt::black).frame(100, 100).accessibilityReadAs([&] {
                ++made;
                return Text("Slide one");
            });
        },
        nullptr, clock);
    host.resize(200, 200);
    host.show();
    for (int i = 0; i < 3; ++i)
        host.rebuildNow();
    EXPECT_EQ(made, 0);
    // The first query builds the element, so the closure runs exactly once and supplies the name.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&host);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(QAccessible::Name), "Slide one");
    EXPECT_EQ(made, 1);
}
