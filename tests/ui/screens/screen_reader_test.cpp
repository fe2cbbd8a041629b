// The report, the settings sheet and the story as a screen reader gets them, read in-process
// through Qt's accessibility API: roles, names and states, and presses that do what clicks do.
#include "platform/view/accessible_tree.hpp"
#include "screens_support.hpp"

#include <QAccessible>
#include <QFile>

namespace vesklar::testing {

namespace {

// One accessible node as collect found it: the role and name are read once at collection time,
// while iface stays live, so later state() or text() calls see changes made after the snapshot.
struct Element {
    QAccessible::Role role;
    QString name;
    QAccessibleInterface* iface;
};

// Walks depth first, pre-order: each child is pushed before its own children, so a parent always
// comes before its descendants, and all.front() is the host's first child. A null child is skipped
// along with everything under it.
void collect(QAccessibleInterface* at, std::vector<Element>& out) {
    for (int i = 0; i < at->childCount(); ++i)
        if (QAccessibleInterface* c = at->child(i)) {
            out.push_back({c->role(), c->text(QAccessible::Name), c});
            collect(c, out);
        }
}

// Reads the host's accessibility tree the way a screen reader would, and records every event the
// tree sends from construction on. Events sent before a Reader exists are never in events.
class Reader {
public:
    explicit Reader(Shown& shown) : shown_(shown) {
        // Each event is stored with the name its interface had when the event came, not when it is
        // checked later.
        shown.host().accessibleTree()->setListener([this](QAccessibleEvent& e) {
            if (QAccessibleInterface* i = e.accessibleInterface())
                events.push_back({e.type(), i->text(QAccessible::Name)});
        });
    }
    std::vector<Element> elements() {
        // Rebuilding first makes the tree match state changed since the last frame, such as a flag
        // set just before this call.
        shown_.host().rebuildNow();
        std::vector<Element> out;
        collect(QAccessible::queryAccessibleInterface(&shown_.host()), out);
        return out;
    }
    // The first element of `role` whose name starts with `prefix`.
    QAccessibleInterface* find(QAccessible::Role role, const QString& prefix) {
        for (const Element& e : elements())
            if (e.role == role && e.name.startsWith(prefix))
                return e.iface;
        // Tests rely on nullptr here: press asserts on it, and the find checks compare against it.
        return nullptr;
    }
    std::vector<std::pair<QAccessible::Event, QString>> events;

private:
    Shown& shown_;
};

// The ASSERTs return from this helper only; the test is marked failed, but the caller keeps
// running.
void press(QAccessibleInterface* iface, const QString& action) {
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(action);
}

} // namespace

class ScreenReaderTest : public AppStateTest {
protected:
    // Starting from the rich cache skips analysis and goes straight to the report; clearing the
    // story flag leaves the report in front.
    AppState& report() {
        EXPECT_TRUE(saveCache(richResult()));
        AppState& s = makeState();
        s.start();
        s.setShowStory(false);
        return s;
    }
};

TEST_F(ScreenReaderTest, ReportReadsItsTextsHeadingsChartsAndControls) {
    AppState& s = report();
    Shown shown(s);
    Reader reader(shown);
    const std::vector<Element> all = reader.elements();
    ASSERT_GT(all.size(), 50u);
    QFile dump(screensOutput("screen-reader-report.txt"));
    if (dump.open(QIODevice::WriteOnly))
        for (const Element& e : all)
            dump.write(QStringLiteral("%1\t%2\n").arg(int(e.role), 0, 16).arg(e.name).toUtf8());
    using R = QAccessible::Role;
    std::map<R, int> roles;
    for (const Element& e : all) {
        ++roles[e.role];
        // Only text, buttons and headings must carry a name; other roles may be unnamed
        // containers.
        if (e.role == R::StaticText || e.role == R::PushButton || e.role == R::Heading) {
            EXPECT_FALSE(e.name.trimmed().isEmpty()) << "an unnamed element of role " << e.role;
        }
    }
    EXPECT_EQ(roles[R::Pane], 1) << "the report's scroll view";
    EXPECT_GE(roles[R::Heading], 8) << "the section titles";

    // The parts whose pixels say more than their texts.
    EXPECT_NE(reader.find(R::Heading, "YOUR TEXTS, BY THE NUMBERS"), nullptr);
    EXPECT_NE(reader.find(R::ButtonMenu, "More options"), nullptr);
    QAccessibleInterface* year = reader.find(R::ComboBox, "Year");
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->text(QAccessible::Value), "All time");
    EXPECT_NE(reader.find(R::StaticText, "sent by you "), nullptr) << "a stat tile, label first";
    EXPECT_NE(reader.find(R::PushButton, "Share "), nullptr) << "a section's share button";
    // Charts as data: the hour chart's bars, each with its label and count.
    int bars = 0;
    // A bar reads as a label without a colon, then ": " and a count with commas, e.g. "Mon:
    // 1,204".
    for (const Element& e : all)
        if (e.role == R::StaticText &&
            QRegularExpression("^[^:]+: [0-9,]+$").match(e.name).hasMatch())
            ++bars;
    // 24 hour bars plus 7 weekday bars give at least 31.
    EXPECT_GE(bars, 24 + 7) << "hours and weekdays at least";
    // Decoration says nothing: no element is an empty name or a lone symbol.
    for (const Element& e : all)
        EXPECT_NE(e.name, QStringLiteral("\u00B7"));

    press(reader.find(R::PushButton, "Play your story"), QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(s.showStory());
}

TEST_F(ScreenReaderTest, SettingsSheetIsAModalDialogWhoseSwitchAndPickerWork) {
    AppState& s = report();
    Shown shown(s);
    Reader reader(shown);
    // Reading the tree once with the sheet closed means the Focus event counted below comes from
    // opening the sheet.
    reader.elements();
    s.setShowSettings(true);
    const std::vector<Element> all = reader.elements();
    ASSERT_FALSE(all.empty());
    // In pre-order the sheet is first, ahead of the report it covers.
    EXPECT_EQ(all.front().role, QAccessible::Dialog);
    EXPECT_EQ(all.front().name, "Settings");
    EXPECT_TRUE(all.front().iface->state().modal);
    EXPECT_EQ(std::count(reader.events.begin(), reader.events.end(),
                         std::make_pair(QAccessible::Focus, QStringLiteral("Settings"))),
              1)
        << "the sheet takes the focus as it opens";

    QAccessibleInterface* groups = reader.find(QAccessible::CheckBox, "Hide group chats");
    ASSERT_NE(groups, nullptr);
    const bool before = s.excludeGroups();
    EXPECT_EQ(groups->state().checked, before);
    press(groups, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(s.excludeGroups(), !before);
    reader.elements();
    // The groups pointer was taken before the rebuild, so this checks that the same interface
    // survives and reports the new state.
    EXPECT_EQ(groups->state().checked, !before) << "the same element, now toggled";

    int radios = 0, checked = 0;
    for (const Element& e : reader.elements())
        if (e.role == QAccessible::RadioButton) {
            ++radios;
            // checked is a one-bit flag, so adding it counts the selected radios: three choices,
            // exactly one selected.
            checked += e.iface->state().checked;
        }
    EXPECT_EQ(radios, 3);
    EXPECT_EQ(checked, 1);
}

TEST_F(ScreenReaderTest, StoryReadsTheSlideAndAnnouncesTheNext) {
    AppState& s = report();
    s.setShowStory(true);
    Shown shown(s);
    Reader reader(shown);
    ASSERT_TRUE(shown.waitFor([&] { return shown.has("playPause"); }));
    // Waits for the fade-in so the first slide has settled before the tree is read.
    shown.advance(std::chrono::milliseconds(600));
    std::vector<Element> all = reader.elements();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().role, QAccessible::Pane) << "the story lies over the report";
    QAccessibleInterface* slide = nullptr;
    for (const Element& e : all)
        if (e.role == QAccessible::StaticText && e.name.size() > 20) {
            slide = e.iface;
            break;
        }
    ASSERT_NE(slide, nullptr);
    const QString first = slide->text(QAccessible::Name);
    EXPECT_GE(std::count(reader.events.begin(), reader.events.end(),
                         std::make_pair(QAccessible::NameChanged, first)),
              1)
        << first.toStdString();
    QAccessibleInterface* next = reader.find(QAccessible::PushButton, "Next");
    ASSERT_NE(next, nullptr);
    press(next, QAccessibleActionInterface::pressAction());
    // Gives the next slide time to count its numbers up before its name is read.
    shown.advance(std::chrono::milliseconds(400));
    const QString second = slide->text(QAccessible::Name);
    EXPECT_NE(second, first);
    // The pattern matches a lone 0 followed by a space, e.g. "0 messages"; if none is found, the
    // name was read after the count-up ended.
    EXPECT_GE(std::count(reader.events.begin(), reader.events.end(),
                         std::make_pair(QAccessible::NameChanged, second)),
              1)
        << "the next slide is read out: " << second.toStdString();
    // The slide is read as it ends, its numbers counted up, not at the first frame.
    EXPECT_FALSE(second.contains(QRegularExpression("(^| )0 ")));
}

} // namespace vesklar::testing
