// The top bar through a view host and real input: its layout, the refreshing mark, the year
// picker recomputing from the kept store, and the overflow menu with its Names picker.
#include "fixtures/colour_compare.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/sample_results.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"
#include "report_test_support.hpp"
#include "ui/kit/pop_up_button.hpp"
#include "ui/report/name_style_binding.hpp"
#include "ui/report/report_view.hpp"
#include "ui/report/top_bar.hpp"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <sys/resource.h>

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

struct Shown {
    explicit Shown(AppState& state, QSize size = {1040, 760})
        : host([&state] { return View(ReportView{state}); }) {
        host.watch(&state);
        host.resize(size);
        host.show();
        host.rebuildNow();
    }
    QRectF rect(const char* tag) { return host.tagRects()[tag]; }
    bool has(const char* tag) { return host.tagRects().count(tag) != 0; }
    // Clicks a tagged view and gives the native menu it opened.
    QMenu* openMenu(const char* tag) {
        QTest::mouseClick(&host, Qt::LeftButton, {}, rect(tag).center().toPoint());
        QMenu* menu = ViewHostProbe(host).activeMenu();
        EXPECT_NE(menu, nullptr) << tag;
        if (menu) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        }
        return menu;
    }
    ViewHost host;
};

std::vector<QString> titles(const QMenu* menu) {
    std::vector<QString> out;
    for (const QAction* a : menu->actions())
        out.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QString checked(const QMenu* menu) {
    for (const QAction* a : menu->actions())
        if (a->isChecked())
            return a->text();
    return {};
}

void press(QWidget* w, Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i)
        QTest::keyClick(w, key);
}

class TopBarTest : public ReportStateTest {};

// The peak resident size of the test so far.
long peakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A pop-up button's items share its callback: however many options, what the callback holds
// is not copied per item (it was, and the year picker's held every year: 10,000 years cost
// 4 GB).
TEST(PopUpButtonTest, ItemsShareTheCallback) {
    struct Counted {
        std::shared_ptr<int> copies = std::make_shared<int>(0);
        Counted() = default;
        Counted(const Counted& o) : copies(o.copies) { ++*copies; }
        Counted& operator=(const Counted&) = default;
    };
    for (const int n : {3, 10'000}) {
        Counted counted;
        const auto copies = counted.copies;
        int chosen = -1;
        const PopUpButton button{std::vector<QString>(size_t(n), QStringLiteral("2024")), 0,
                                 [counted, &chosen](int i) { chosen = i; }};
        *copies = 0;
        const View body = button.body();
        EXPECT_LE(*copies, 2) << n << " options";
        (void)body;
    }
}

// A cache of 10,000 years (81 KB) opens a report whose picker lists them all, at the cost of
// a normal report, and picking the last one picks that year.
TEST_F(TopBarTest, TenThousandYearsFromTheCacheFile) {
    AnalysisResult crafted = richResult();
    crafted.availableYears.clear();
    for (int64_t y = 12024; y > 2024; --y)
        crafted.availableYears.push_back(y);
    ASSERT_TRUE(saveCache(crafted));
    const long before = peakKilobytes();
    AppState& s = makeState();
    s.start();
    ASSERT_EQ(s.phase().kind(), AppState::Phase::Kind::report);
    ASSERT_EQ(s.result()->availableYears.size(), 10'000u);
    s.setShowStory(false);
    Shown shown(s);
    QMenu* menu = shown.openMenu("topBar.yearPicker");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 10'001);
    EXPECT_EQ(menu->actions().back()->text(), QString("2025"));
    menu->actions().back()->trigger();
    EXPECT_EQ(s.year(), 2025);
#if !defined(__SANITIZE_ADDRESS__) // its redzones and quarantine make every allocation larger
    EXPECT_LT(peakKilobytes() - before, 200 * 1024) << "kilobytes more at the peak";
#else
    (void)before;
#endif
}

TEST_F(TopBarTest, LayoutFromLeadingToTrailing) {
    AppState& s = showing(richResult());
    const Rects r = tagRects(ReportView{s}, {1040, 760});
    // 20 padding, the 62-point spacer and the row's 12: the icon at 94.
    expectRect(r, "topBar.icon", {94, rectOf(r, "topBar.icon").top(), 26, 26});
    EXPECT_NEAR(rectOf(r, "topBar.title").left(), 94 + 26 + 12, 0.01);
    EXPECT_NEAR(rectOf(r, "topBar.menu").right(), 1040 - 20, 0.01);
    EXPECT_NEAR(rectOf(r, "topBar.menu").width(), 30, 0.01);
    EXPECT_NEAR(rectOf(r, "topBar.menu").height(), 30, 0.01);
    EXPECT_NEAR(rectOf(r, "topBar.yearPicker").width(), 120, 0.01);
    EXPECT_NEAR(rectOf(r, "topBar.yearPicker").right(), rectOf(r, "topBar.menu").left() - 12, 0.01);
    // The bar is fixed above the scroll view: 10 above and below its tallest item.
    EXPECT_NEAR(rectOf(r, "report.scroll").top(), 10 + 30 + 10, 0.01);
    EXPECT_NEAR(rectOf(r, "topBar.icon").center().y(), 25, 0.01);
    EXPECT_EQ(r.count("topBar.spinner"), 0u);

    // Without years there is no picker; the rest stays.
    AnalysisResult noYears = emptyResult();
    const Rects e = tagRects(ReportView{showing(noYears)}, {1040, 760});
    EXPECT_EQ(e.count("topBar.yearPicker"), 0u);
    EXPECT_NEAR(rectOf(e, "topBar.menu").right(), 1040 - 20, 0.01);
}

// The year picker is the kit's pop-up button: the chosen year and a chevron on a white
// capsule with the sand outline, as tall as the round menu button beside it.
TEST_F(TopBarTest, YearPickerIsDrawnInTheKitsLook) {
    AppState& s = showing(richResult());
    s.setYear(2023);
    const QSizeF window(1040, 760);
    const Rects r = tagRects(ReportView{s}, window);
    const QRectF picker = rectOf(r, "topBar.yearPicker");
    const QRectF menu = rectOf(r, "topBar.menu");
    EXPECT_NEAR(picker.width(), 120, 0.01);
    EXPECT_NEAR(picker.height(), menu.height(), 0.01);
    EXPECT_NEAR(picker.center().y(), menu.center().y(), 0.01);
    expectSameSize(r, "popUpButton.title", Text("2023").font(Font::rounded(13, Weight::semibold)),
                   "the chosen year");
    const QRectF chevron = rectOf(r, "popUpButton.chevron");
    EXPECT_GT(chevron.left(), rectOf(r, "popUpButton.title").right());
    EXPECT_LT(chevron.right(), picker.right() - 6);

    const QImage img = renderImage(ReportView{s}, window, 2);
    // Rounded ends: the corner shows the bar behind, the inside the white fill and the
    // outline the sand colour.
    const QColor behind = pixelAt(img, {picker.left() - 3, picker.center().y()});
    const QColor corner = pixelAt(img, {picker.left() + 1, picker.top() + 1});
    const QColor inside = pixelAt(img, {picker.left() + 8, picker.center().y()});
    EXPECT_TRUE(colourNear(corner, behind, 6));
    EXPECT_GT(inside.lightness(), behind.lightness());
    EXPECT_GT(inside.lightness(), 245);
    EXPECT_TRUE(img.copy(QRect(QPoint(int(picker.left() - 20) * 2, 0), QSize(400, 100)))
                    .save(reportOutput("top-bar-year-picker.png")));
}

TEST_F(TopBarTest, RefreshingComesAndGoes) {
    ASSERT_TRUE(saveCache(richResult()));
    readable = true; // a cached report with access starts a quiet refresh
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(s.isRefreshing());
    Shown shown(s);
    ASSERT_TRUE(shown.has("topBar.spinner"));
    ASSERT_TRUE(shown.has("topBar.refreshing"));
    const QRectF title = shown.rect("topBar.title");
    const QRectF spinner = shown.rect("topBar.spinner");
    const QRectF text = shown.rect("topBar.refreshing");
    EXPECT_NEAR(spinner.left(), title.right() + 12, 0.01);
    EXPECT_NEAR(spinner.width(), 10, 0.01); // the mini size
    EXPECT_NEAR(text.left(), spinner.right() + 12, 0.01);
    expectSameSize(shown.host.tagRects(), "topBar.refreshing",
                   Text(QString::fromUtf8("Refreshing\u2026")).font(Font::rounded(11)),
                   "Refreshing…");

    ASSERT_TRUE(loader.waitForCalls(1));
    loader.release(0, LoadOutcome::fail); // a failed refresh only ends the mark
    EXPECT_TRUE(waitFor([&] { return !s.isRefreshing(); }));
    EXPECT_TRUE(waitFor([&] { return !shown.has("topBar.refreshing"); }));
    EXPECT_FALSE(shown.has("topBar.spinner"));
    EXPECT_TRUE(s.result().has_value());
}

TEST_F(TopBarTest, YearPickerRecomputesFromTheKeptStore) {
    home.writeMessages(); // messages in 2023 and 2024
    readable = true;
    useRealLoader();
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(waitFor([&] { return s.phase().kind() == AppState::Phase::Kind::report; }));
    ASSERT_TRUE(s.store());
    s.setShowStory(false);
    ASSERT_EQ(s.result()->availableYears, (std::vector<int64_t>{2024, 2023}));
    EXPECT_EQ(yearPickerOptions(*s.result()).size(), 3u);

    Shown shown(s);
    const int64_t allTime = s.result()->totalMessages;
    QMenu* menu = shown.openMenu("topBar.yearPicker");
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu), (std::vector<QString>{"All time", "2024", "2023"}));
    EXPECT_EQ(checked(menu), QString("All time"));
    press(menu, Qt::Key_Down, 2); // All time, then 2024
    press(menu, Qt::Key_Return);
    EXPECT_EQ(s.year(), 2024);
    ASSERT_TRUE(s.result());
    EXPECT_EQ(s.result()->year, 2024);
    EXPECT_LT(s.result()->totalMessages, allTime);
    EXPECT_EQ(loader.calls(), 1); // from the kept store, no second load

    // The picker shows the choice; "All time" clears it again.
    ASSERT_TRUE(waitFor([&] {
        return ViewHostProbe(shown.host).rebuildCount() > 1 &&
               !ViewHostProbe(shown.host).activeMenu();
    }));
    shown.host.rebuildNow();
    menu = shown.openMenu("topBar.yearPicker");
    ASSERT_TRUE(menu);
    EXPECT_EQ(checked(menu), QString("2024"));
    press(menu, Qt::Key_Down);
    press(menu, Qt::Key_Return);
    EXPECT_EQ(s.year(), std::nullopt);
    EXPECT_EQ(s.result()->year, std::nullopt);
    EXPECT_EQ(s.result()->totalMessages, allTime);
}

TEST_F(TopBarTest, PickingInitialsRelabelsTheReportAtOnce) {
    AppState& s = showing(richResult(), "first");
    Shown shown(s);
    const Font name = Font::rounded(13, Weight::semibold);
    expectSameSize(shown.host.tagRects(), "dualBars.name.0", Text("Maya").font(name).lineLimit(1),
                   "first names before");

    QMenu* menu = shown.openMenu("topBar.menu");
    ASSERT_TRUE(menu);
    press(menu, Qt::Key_Down);  // "Names"
    press(menu, Qt::Key_Right); // opens its choices
    QMenu* names = menu->actions().front()->menu();
    ASSERT_TRUE(names);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(names));
    EXPECT_EQ(checked(names), QString("First names"));
    // The submenu opens on its first choice: two down is "Initials only".
    press(names, Qt::Key_Down, 2);
    ASSERT_TRUE(names->activeAction());
    EXPECT_EQ(names->activeAction()->text(), QString("Initials only"));
    press(names, Qt::Key_Return);

    EXPECT_EQ(s.nameStyleRaw(), "initials");
    ASSERT_TRUE(waitFor([&] {
        const Rects r = shown.host.tagRects();
        return r.count("dualBars.name.0") &&
               std::abs(r.at("dualBars.name.0").width() -
                        sizeOf(Text("M.L.").font(name).lineLimit(1)).width()) < 0.01;
    }));
    expectSameSize(shown.host.tagRects(), "peopleList.name.0", Text("M.L.").font(name).lineLimit(1),
                   "the reply lists too");
}

TEST_F(TopBarTest, MenuItemsInOrderAndTheirCommands) {
    // A damaged stored style reads as first names and is not written back.
    AppState& s = showing(richResult(), "Full");
    Shown shown(s);
    QMenu* menu = shown.openMenu("topBar.menu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu),
              (std::vector<QString>{"Names", "-", "Play your story", "Rerun analysis", "-",
                                    "Privacy\u2026", "Settings\u2026", "Check for updates\u2026"}));
    const QMenu* names = menu->actions().front()->menu();
    ASSERT_TRUE(names);
    EXPECT_EQ(titles(names), (std::vector<QString>{"Full names", "First names", "Initials only"}));
    EXPECT_EQ(checked(names), QString("First names"));
    EXPECT_EQ(s.nameStyleRaw(), "Full");
    EXPECT_EQ(NameStyleBinding{s}.get(), NameStyle::first);

    const QList<QAction*> a = menu->actions();
    const int before = changes;
    a[7]->trigger(); // no application delegate: nothing happens
    EXPECT_EQ(changes, before);
    a[2]->trigger();
    EXPECT_TRUE(s.showStory());
    a[5]->trigger();
    EXPECT_TRUE(s.showPrivacy());
    a[6]->trigger();
    EXPECT_TRUE(s.showSettings());
    a[3]->trigger(); // no access: the rerun waits for permission
    EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::permission);
    EXPECT_TRUE(s.isPolling());
    menu->close();
}

TEST_F(TopBarTest, NameStyleBindingStoresAndAnnounces) {
    AppState& s = showing(richResult(), "");
    const NameStyleBinding binding{s};
    EXPECT_EQ(binding.get(), NameStyle::first);
    const struct {
        NameStyle style;
        const char* raw;
    } cases[] = {
        {NameStyle::full, "full"}, {NameStyle::initials, "initials"}, {NameStyle::first, "first"}};
    for (const auto& c : cases) {
        const int before = changes;
        binding.set(c.style);
        EXPECT_EQ(s.nameStyleRaw(), c.raw);
        EXPECT_EQ(binding.get(), c.style);
        EXPECT_EQ(changes, before + 1) << c.raw; // every view that reads the state redraws
    }
}

} // namespace
} // namespace vesklar
