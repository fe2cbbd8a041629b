// Grids, custom layouts, geometry readers, scroll views, canvases, state outside a host.
#include "fixtures/test_output.hpp"
#include "platform/view/view.hpp"

#include <gtest/gtest.h>

using namespace vesklar::platform;

namespace {

View cell(int i) {
    return Rectangle().fill(Qt::gray).frame(std::nullopt, 20).tag(QString("c%1").arg(i));
}

// A layout that exists only for these tests: it pins its first three subviews to the
// top-leading corner, the centre and the bottom-trailing corner of its bounds, each proposed
// a quarter of the width and 10 high, and notes what the protocol hands it. Unproposed, it is
// as wide as its subviews' ideal widths together and as high as the highest.
class PinLayout : public Layout {
public:
    struct Log {
        std::vector<ProposedSize> measured;
        std::vector<QRectF> bounds;
        std::vector<double> priorities;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();

    QSizeF sizeThatFits(const ProposedSize& p, const LayoutSubviews& subs) const override {
        log->measured.push_back(p);
        qreal w = 0, h = 0;
        for (const LayoutSubview& s : subs) {
            s.place({-500, -500}, UnitPoint::topLeading(), ProposedSize::unspecified());
            const QSizeF ideal = s.sizeThatFits(ProposedSize::unspecified());
            w += ideal.width();
            h = std::max(h, ideal.height());
        }
        return {p.width.value_or(w), p.height.value_or(h)};
    }
    void placeSubviews(const QRectF& bounds, const ProposedSize&,
                       const LayoutSubviews& subs) const override {
        log->bounds.push_back(bounds);
        const UnitPoint anchors[] = {UnitPoint::topLeading(), UnitPoint::center(),
                                     UnitPoint::bottomTrailing()};
        const QPointF points[] = {bounds.topLeft(), bounds.center(), bounds.bottomRight()};
        for (size_t i = 0; i < subs.size() && i < 3; ++i) {
            log->priorities.push_back(subs[i].priority());
            subs[i].place(points[i], anchors[i], ProposedSize(bounds.width() / 4, 10.0));
        }
    }
};

// Flexible, with an ideal size of 30 x 12.
View flexible(const char* name) {
    return Rectangle()
        .fill(Qt::gray)
        .frame(FlexFrame{.minWidth = 0,
                         .idealWidth = 30,
                         .maxWidth = infinity,
                         .minHeight = 0,
                         .idealHeight = 12,
                         .maxHeight = infinity})
        .tag(name);
}

} // namespace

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
    EXPECT_NEAR(r["c1"].x(), 102.5, 0.01);
    EXPECT_NEAR(r["c4"].y() - r["c0"].y(), 30, 0.01);
    EXPECT_NEAR(r["c5"].x(), 102.5, 0.01);
    EXPECT_NEAR(r["grid"].height(), 50, 0.01);
    EXPECT_NEAR(r["grid"].width(), 400, 0.01);
}

TEST(CustomLayoutProtocol, MeasuresAndPlacesItsSubviewsAsTheLayoutSays) {
    auto layout = std::make_shared<PinLayout>();
    const Views children = {flexible("a"), Rectangle().fill(Qt::gray).frame(20, 20).tag("b"),
                            flexible("c").layoutPriority(2)};
    const View pins = CustomLayout(layout, children).tag("pins");

    // Proposed 200 x 120 inside a padding: the bounds are its frame in the parent's space.
    auto r = tagRects(pins.padding(10), {220, 140});
    EXPECT_EQ(r["pins"], QRectF(10, 10, 200, 120));
    ASSERT_FALSE(layout->log->bounds.empty());
    EXPECT_EQ(layout->log->bounds.back(), QRectF(10, 10, 200, 120));
    EXPECT_EQ(r["a"], QRectF(10, 10, 50, 10));   // sized for the proposal, top-leading
    EXPECT_EQ(r["b"], QRectF(100, 60, 20, 20));  // its own size, centred on the centre
    EXPECT_EQ(r["c"], QRectF(160, 120, 50, 10)); // bottom-trailing on the corner
    EXPECT_EQ(layout->log->priorities, (std::vector<double>{0, 0, 2}));
    // Placing while measuring leaves nothing behind: no subview ever lands at -500.
    for (const auto& [name, rect] : r)
        EXPECT_GE(rect.x(), 0) << qPrintable(name);

    // Unproposed, the layout answers from its subviews' ideal sizes: 30 + 20 + 30 by 20.
    layout->log->measured.clear();
    auto ideal = tagRects(pins.fixedSize(), {300, 300});
    EXPECT_EQ(ideal["pins"].size(), QSizeF(80, 20));
    ASSERT_FALSE(layout->log->measured.empty());
    EXPECT_FALSE(layout->log->measured.front().width);
    EXPECT_FALSE(layout->log->measured.front().height);

    // No subviews: the layout still decides its size.
    auto empty =
        tagRects(CustomLayout(std::make_shared<PinLayout>(), {}).tag("e").fixedSize(), {100, 100});
    EXPECT_EQ(empty["e"].size(), QSizeF(0, 0));
}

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
    EXPECT_EQ(QColor::fromRgba(img.pixel(150, 245)).alpha(), 255);
    EXPECT_EQ(QColor::fromRgba(img.pixel(150, 255)).alpha(), 0);
}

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

TEST(StateOffScreen, StartsFromTheInitialValueAndTheClockAtZero) {
    View v = StateView<int>("n", 7, [](const int& n, std::function<void(int)>) {
        return TimelineView(false,
                            [n](double now) { return Rectangle().frame(n + now, 1).tag("r"); });
    });
    auto r = tagRects(v, {100, 10});
    EXPECT_NEAR(r["r"].width(), 7, 0.001);
}

TEST(Controls, DrawnControlsShowTheirState) {
    const QColor tint(0xE8, 0x4A, 0x3C), radioTint(0x0A, 0x84, 0xFF), cream(0xFF, 0xF6, 0xEC);
    View v =
        VStack(HAlign::leading, 12,
               {
                   Toggle(Text("Hide group chats"), true, nullptr, tint).tag("on"),
                   Toggle(Text("Off"), false, nullptr, tint).tag("off"),
                   RadioGroupPicker("Names", {"Full names", "First names", "Initials only"}, 1,
                                    nullptr)
                       .tag("radio"),
                   MenuPicker({"All time", "2025", "2024"}, 0, nullptr)
                       .frame(120, std::nullopt)
                       .tag("menu"),
                   DisclosureGroup(Text("Why does it need this?"), true, nullptr,
                                   Text("Because.").tag("content"))
                       .tag("disclosure"),
                   ProgressBar(0.42, tint).frame(200, std::nullopt).tag("bar"),
                   HStack(VAlign::center, 8,
                          {ProgressSpinner(ControlSize::small).tag("spinner"), Text("Waiting…")}),
               })
            .padding(16);
    const QSizeF size(320, 330);
    const QImage img = renderImage(v, size, 2, {.background = cream});
    img.save(vesklar::testing::testOutputPath("view_controls.png"));
    auto r = tagRects(v, size);
    auto at = [&](qreal x, qreal y) { return QColor::fromRgb(img.pixel(int(x * 2), int(y * 2))); };

    // Switches sit at the row's trailing end, 32 x 18: on, tinted with the knob trailing;
    // off, a grey track with the knob leading.
    const QRectF on = r["on"], off = r["off"];
    EXPECT_EQ(at(on.right() - 26, on.center().y()), tint);
    EXPECT_EQ(at(on.right() - 9, on.center().y()), QColor(Qt::white));
    EXPECT_EQ(at(off.right() - 23, off.center().y()), QColor(Qt::white));
    const QColor track = at(off.right() - 5, off.center().y());
    EXPECT_LT(track.red(), cream.red());
    EXPECT_NEAR(track.red() - track.blue(), cream.red() - cream.blue(), 8) << "grey, not tinted";

    // Only the second of three radio rows holds the tinted dot.
    const QRectF radio = r["radio"];
    qreal top = radio.bottom(), bottom = radio.top();
    for (qreal y = radio.top(); y < radio.bottom(); y += 0.5)
        for (qreal x = radio.left(); x < radio.right(); x += 0.5)
            if (at(x, y) == radioTint) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_LT(top, bottom) << "no tinted dot";
    EXPECT_GT(top, radio.top() + radio.height() / 3 - 1);
    EXPECT_LT(bottom, radio.top() + 2 * radio.height() / 3 + 1);

    // The pop-up button is white inside its outline, before the title.
    EXPECT_EQ(at(r["menu"].left() + 4, r["menu"].center().y()), QColor(Qt::white));

    // Open, the content shows below the header, indented past the chevron.
    EXPECT_NEAR(r["content"].left() - r["disclosure"].left(), 18, 0.01);
    EXPECT_GT(r["content"].top(), r["disclosure"].top() + 10);

    // 42 % of the bar is filled.
    const QRectF bar = r["bar"];
    EXPECT_EQ(at(bar.left() + bar.width() * 0.38, bar.center().y()), tint);
    EXPECT_NE(at(bar.left() + bar.width() * 0.46, bar.center().y()), tint);

    // The spinner draws its spokes in its box.
    int dark = 0;
    const QRectF spin = r["spinner"];
    for (qreal y = spin.top(); y < spin.bottom(); y += 0.5)
        for (qreal x = spin.left(); x < spin.right(); x += 0.5)
            dark += qGray(at(x, y).rgb()) < 160;
    EXPECT_GT(dark, 10);
}
