// Grids, custom layouts, geometry readers, scroll views, canvases, state outside a host.
#include "platform/view/view.hpp"

#include <QDir>
#include <gtest/gtest.h>

using namespace vesklar::platform;

namespace {

// The bar has a fixed height of 20 and no fixed width. It is tagged "c<i>" so tagRects can find
// it.
View cell(int i) {
    return Rectangle().fill(Qt::gray).frame(std::nullopt, 20).tag(QString("c%1").arg(i));
}

// A flow layout written against the custom-layout protocol the way the word cloud needs it.
class Flow : public Layout {
public:
    explicit Flow(qreal spacing) : spacing_(spacing) {}
    // Measuring and placing share walk. Measuring passes no origin, so nothing is placed, and an
    // unspecified proposed width is taken as 600.
    QSizeF sizeThatFits(const ProposedSize& p, const LayoutSubviews& subs) const override {
        return walk(p.width.value_or(600), subs, std::nullopt);
    }
    // Placement reruns the same wrapping at the bounds' width, offsetting every position by the
    // bounds' top-left corner.
    void placeSubviews(const QRectF& bounds, const ProposedSize&,
                       const LayoutSubviews& subs) const override {
        walk(bounds.width(), subs, bounds.topLeft());
    }

private:
    // Each subview is measured at its ideal size and laid out left to right. An item wraps only
    // when its row already holds something and the item would pass maxWidth, so an over-wide first
    // item keeps row 0. The reported width is always maxWidth. For 40-wide chips with spacing 8
    // and width 100: b sits at 48, and c would end at 136, so it wraps to y = 20 + 8 = 28, giving
    // a height of 48.
    QSizeF walk(qreal maxWidth, const LayoutSubviews& subs, std::optional<QPointF> origin) const {
        qreal x = 0, y = 0, rowH = 0;
        for (const LayoutSubview& s : subs) {
            const QSizeF size = s.sizeThatFits(ProposedSize::unspecified());
            // The test is strict, so an item ending exactly at maxWidth stays: 46, then 54 + 46 =
            // 100, keeps two chips on one row.
            if (x > 0 && x + size.width() > maxWidth) {
                y += rowH + spacing_;
                x = 0;
                rowH = 0;
            }
            if (origin)
                s.place(*origin + QPointF(x, y), UnitPoint::topLeading(), ProposedSize(size));
            // Spacing is added after the last item too, but x is only read by the wrap test, so
            // trailing spacing never changes the size.
            x += size.width() + spacing_;
            rowH = std::max(rowH, size.height());
        }
        return {maxWidth, y + rowH};
    }
    qreal spacing_;
};

View chip(const char* name, qreal w, qreal h) {
    return Rectangle().fill(Qt::gray).frame(w, h).tag(name);
}

} // namespace

// The column count is the most columns of at least min width, with spacing between them, that fit,
// and never fewer than one. At width 400, four columns need 4*88 + 3*10 = 382 and fit, so 4; at
// 370 only 3 fit. With min 200 and spacing 12, four columns need 836, so 820 gives 3 and 880 gives
// 4. Width 10 still gives 1.
TEST(Grid, AdaptiveColumnCounts) {
    struct Case {
        qreal min, spacing, width;
        int columns;
    };
    for (Case c : {Case{88, 10, 400, 4}, Case{88, 10, 370, 3}, Case{200, 12, 820, 3},
                   Case{200, 12, 880, 4}, Case{84, 8, 10, 1}, Case{88, 10, 88, 1}}) {
        EXPECT_EQ(adaptiveColumnCount(GridItem::adaptive(c.min, infinity, c.spacing), c.width),
                  c.columns)
            << c.min << " " << c.width;
    }
}

TEST(Grid, CellsFillRowsAndShareTheWidth) {
    Views cells;
    for (int i = 0; i < 6; ++i)
        cells.push_back(cell(i));
    View grid =
        LazyVGrid(GridItem::adaptive(88, infinity, 10), HAlign::center, 10, cells).tag("grid");
    auto r = tagRects(grid.frame(400, std::nullopt, Alignment::top()), {400, 200});
    // Four columns of (400 - 30) / 4 = 92.5; two rows of 20 with 10 between.
    EXPECT_NEAR(r["c0"].width(), 92.5, 0.01);
    // A column of 92.5 plus the 10 gap puts the second column at 102.5. c5 is the second cell of
    // row two, so it shares that x.
    EXPECT_NEAR(r["c1"].x(), 102.5, 0.01);
    EXPECT_NEAR(r["c4"].y() - r["c0"].y(), 30, 0.01);
    EXPECT_NEAR(r["c5"].x(), 102.5, 0.01);
    EXPECT_NEAR(r["grid"].height(), 50, 0.01);
    EXPECT_NEAR(r["grid"].width(), 400, 0.01);
}

// Each case builds a flow with spacing 8, framed to a fixed width or left at its ideal size,
// inside a 1000x500 top-leading frame. The flow therefore sits at the origin, and chip positions
// read directly as offsets within it.
TEST(CustomLayoutProtocol, FlowLayoutWrapsAsSpecifiedByItsCode) {
    struct Case {
        const char* what;
        Views chips;
        std::optional<qreal> width;
        QSizeF size;
        std::vector<std::pair<const char*, QPointF>> at;
    };
    const std::vector<Case> cases = {
        {"third wraps",
         {chip("a", 40, 20), chip("b", 40, 20), chip("c", 40, 20)},
         100.0,
         {100, 48},
         {{"a", {0, 0}}, {"b", {48, 0}}, {"c", {0, 28}}}},
        {"exact fit stays",
         {chip("a", 46, 20), chip("b", 46, 20)},
         100.0,
         {100, 20},
         {{"a", {0, 0}}, {"b", {54, 0}}}},
        {"wide chip alone", {chip("a", 150, 20)}, 100.0, {100, 20}, {{"a", {0, 0}}}},
        {"unspecified width is 600", {chip("a", 40, 20)}, std::nullopt, {600, 20}, {}},
        {"empty", {}, 100.0, {100, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View flow = CustomLayout(std::make_shared<Flow>(8), c.chips).tag("flow");
        // fixedSize lets the flow measure with an unspecified width, which is where walk's 600
        // default shows.
        View framed = c.width ? flow.frame(*c.width, std::nullopt, Alignment::topLeading())
                              : flow.fixedSize();
        auto r = tagRects(framed.frame(1000, 500, Alignment::topLeading()), {1000, 500});
        EXPECT_NEAR(r["flow"].width(), c.size.width(), 0.01);
        EXPECT_NEAR(r["flow"].height(), c.size.height(), 0.01);
        for (auto& [name, p] : c.at) {
            EXPECT_NEAR(r[name].x(), p.x(), 0.01) << name;
            EXPECT_NEAR(r[name].y(), p.y(), 0.01) << name;
        }
    }
}

// The reader receives the width left after the two fixed rectangles and two 12-point gaps: 500 -
// 18 - 84 - 24 = 374. The bar is therefore 93.5 wide; the floor of 6 only matters below a width of
// 24. The leading alignment puts the bar's x at the area's x.
TEST(GeometryReaderView, BuildsForTheOfferedSize) {
    // The remaining width of a row, as bar areas use it.
    View row = HStack(VAlign::center, 12,
                      {
                          Rectangle().frame(18, 10),
                          GeometryReader([](QSizeF s) {
                              return ZStack(Alignment::leading(),
                                            {Capsule().fill(Qt::gray),
                                             Capsule()
                                                 .fill(Qt::red)
                                                 .frame(std::max<qreal>(6, s.width() * 0.25), 14)
                                                 .tag("bar")});
                          })
                              .frame(std::nullopt, 14)
                              .tag("area"),
                          Rectangle().frame(84, 10),
                      });
    auto r = tagRects(row, {500, 20});
    EXPECT_NEAR(r["area"].width(), 500 - 18 - 84 - 24, 0.01);
    EXPECT_NEAR(r["bar"].width(), (500 - 18 - 84 - 24) * 0.25, 0.01);
    EXPECT_NEAR(r["bar"].x(), r["area"].x(), 0.01);
}

// Under the 40-high bar, the scroll view takes the remaining 360 of 400. Rows of 50 with 10
// spacing step by 60, so row 29 starts at 40 + 29*60 = 1780, far past the viewport, showing the
// content keeps its ideal height rather than being squeezed.
TEST(ScrollViewLayout, ContentTakesItsIdealHeightAndStartsAtTheTop) {
    Views rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(
            Rectangle().fill(Qt::gray).frame(std::nullopt, 50).tag(QString("r%1").arg(i)));
    View v = VStack(HAlign::center, 0,
                    {
                        Rectangle().frame(std::nullopt, 40).tag("bar"),
                        ScrollView("list", VStack(HAlign::leading, 10, rows)).tag("scroll"),
                    });
    auto r = tagRects(v, {300, 400});
    EXPECT_NEAR(r["scroll"].y(), 40, 0.01);
    EXPECT_NEAR(r["scroll"].height(), 360, 0.01);
    EXPECT_NEAR(r["r0"].y(), 40, 0.01);
    EXPECT_NEAR(r["r0"].width(), 300, 0.01);
    EXPECT_NEAR(r["r29"].y(), 40 + 29 * 60, 0.01);
    // Cut off at the viewport: nothing of row 6 (at 400) shows below a viewport ending at 250.
    View shorter = VStack(
        HAlign::center, 0,
        {ScrollView("list", VStack(HAlign::leading, 10, rows)).frame(std::nullopt, 250), Spacer()});
    QImage img = renderImage(shorter, {300, 400}, 1);
    // Rows start at 0 here, so row 4 spans 240 to 290 at scale 1. Pixel 245 lies inside both the
    // row and the 250-high viewport, while 255 lies inside the row but past the viewport, so its
    // transparency shows clipping.
    EXPECT_EQ(QColor::fromRgba(img.pixel(150, 245)).alpha(), 255);
    EXPECT_EQ(QColor::fromRgba(img.pixel(150, 255)).alpha(), 0);
}

// The 20x20 box is centered in 40x40, spanning 10 to 30. The red strip starts at local x 15, which
// is global x 25, covers y 10 to 15, and is cut at x 30. That makes (28, 11) red and (32, 11)
// transparent, while (15, 15) is local (5, 5) and green.
TEST(CanvasView, DrawsInItsBoxAndIsCutAtItsEdge) {
    View c = Canvas([](QPainter& p, QSizeF s) {
                 p.fillRect(QRectF(QPointF(0, 0), s), Qt::green);
                 p.fillRect(QRectF(s.width() - 5, 0, 50, 5), Qt::red); // reaches outside
             }).frame(20, 20);
    QImage img = renderImage(c, {40, 40}, 1);
    EXPECT_EQ(QColor::fromRgba(img.pixel(15, 15)), QColor(Qt::green));
    EXPECT_EQ(QColor::fromRgba(img.pixel(28, 11)), QColor(Qt::red));
    EXPECT_EQ(QColor::fromRgba(img.pixel(32, 11)).alpha(), 0);
}

// Off-screen, the state holds its initial 7 and the timeline's clock reads 0, so the rectangle is
// 7 + 0 wide.
TEST(StateOffScreen, StartsFromTheInitialValueAndTheClockAtZero) {
    View v = StateView<int>("n", 7, [](const int& n, std::function<void(int)>) {
        return TimelineView(false,
                            [n](double now) { return Rectangle().frame(n + now, 1).tag("r"); });
    });
    auto r = tagRects(v, {100, 10});
    EXPECT_NEAR(r["r"].width(), 7, 0.001);
}

// Renders each drawn control at scale 2 on a colored background and writes the image as
// view_controls.png in the test output directory. Only a non-null image is asserted.
TEST(Controls, DrawnControlsRender) {
    View v =
        VStack(
            HAlign::leading, 12,
            {
                Toggle(Text("Hide group chats"), true, nullptr, QColor(0xE8, 0x4A, 0x3C)),
                Toggle(Text("Off"), false, nullptr, QColor(0xE8, 0x4A, 0x3C)),
                RadioGroupPicker("Names", {"Full names", "First names", "Initials only"}, 1,
                                 nullptr),
                MenuPicker({"All time", "2025", "2024"}, 0, nullptr).frame(120, std::nullopt),
                DisclosureGroup(Text("Why does it need this?"), true, nullptr, Text("Because.")),
                ProgressBar(0.42, QColor(0xE8, 0x4A, 0x3C)).frame(200, std::nullopt),
                HStack(VAlign::center, 8, {ProgressSpinner(ControlSize::small), Text("Waiting…")}),
            })
            .padding(16);
    QImage img = renderImage(v, {320, 330}, 2, {.background = QColor(0xFF, 0xF6, 0xEC)});
    QDir().mkpath(VESKLAR_TEST_OUTPUT_DIR);
    img.save(QString(VESKLAR_TEST_OUTPUT_DIR) + "/view_controls.png");
    EXPECT_FALSE(img.isNull());
}
