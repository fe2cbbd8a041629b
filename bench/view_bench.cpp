// Benchmark of the view layer: build, lay out and paint a report-sized tree at 1040 x 760
// points, scale 2, against a floor of painting as many plain rectangles into the same image;
// then a scroll step of a host, which repaints only the scroll view from the kept layout.
#include "plain_rectangles.hpp"
#include "platform/view/effect_nodes.hpp"
#include "platform/view/scene.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>
#include <cstdio>
#include <sys/resource.h>

using namespace vesklar::platform;

namespace {

// Palette shared by every builder below. Each color is passed by value into fills, strokes and
// foregrounds, often through withOpacity.
const QColor cream(0xFF, 0xF6, 0xEC), peach(0xFD, 0xE4, 0xD2), coral(0xFF, 0x7A, 0x59),
    accent(0xE8, 0x4A, 0x3C), orange(0xF5, 0x8A, 0x2A), green(0x3C, 0xA5, 0x6F),
    ink(0x2B, 0x1D, 0x16), muted(0x7A, 0x66, 0x5A), faint(0xA8, 0x97, 0x8A), sand(0xEA, 0xD9, 0xC6),
    yellow(0xFF, 0xC8, 0x4B);

// Wraps content in the report's card style. Modifiers chain in order: padding, full width with the
// content at the leading edge, a translucent rounded background, a stroke overlay of the same
// radius, then a soft shadow.
View card(View content, qreal padding = 20) {
    return content.padding(padding)
        .maxWidth(infinity, Alignment::leading())
        .background(RoundedRectangle(22).fill(withOpacity(Qt::white, 0.78)))
        .overlay(RoundedRectangle(22).stroke(withOpacity(sand, 0.9)))
        .shadow(withOpacity(ink, 0.05), 16, 0, 6);
}

// A bold symbol of the given point size in a side by side frame over a circle of its tint at 14%
// opacity. Section headers call it with 30 and 13, stat tiles with 36 and 14.
View badge(const char* symbol, QColor tint, qreal side, qreal size) {
    return SymbolImage(symbol)
        .font(Font::system(size, Weight::bold))
        .foreground(tint)
        .frame(side, side)
        .background(Circle().fill(withOpacity(tint, 0.14)));
}

// A titled block: a header row (badge, title with an optional caption, a spacer, a share button)
// above the body wrapped by card. An empty caption puts an empty View in its place, so the title
// column always holds two children.
View section(const char* title, const char* symbol, QColor tint, const QString& caption,
             View body) {
    View header = HStack(
        VAlign::center, 10,
        {badge(symbol, tint, 30, 13),
         VStack(HAlign::leading, 1,
                {Text(title).font(Font::rounded(20, Weight::bold)).foreground(ink),
                 caption.isEmpty() ? View()
                                   : Text(caption).font(Font::rounded(12)).foreground(faint)}),
         Spacer(),
         SymbolImage("square.and.arrow.up")
             .font(Font::system(12, Weight::bold))
             .foreground(ink)
             .frame(30, 30)
             .background(Circle().fill(withOpacity(Qt::white, 0.85)))
             .overlay(Circle().stroke(sand))
             .help("Share this as a card")});
    // Twelve points separate the header from the card.
    return VStack(HAlign::leading, 12, {header, card(body)});
}

// Builds n bars in one row, each a column of a zero spacer, a gradient bar and a label, widened by
// maxWidth. Each height factor is v = 0.2 + 0.8·|sin(0.7i)|, so bars run from 20% to 100% of
// height. For example, i = 0 gives 0.2, which is 26 points at height 130, above the 3-point
// minimum. Only every labelEvery-th bar gets an "am" label; the rest get a single space, so each
// column still holds a text.
View barChart(int n, qreal height, QColor color, int labelEvery) {
    Views cols;
    for (int i = 0; i < n; ++i) {
        const qreal v = 0.2 + 0.8 * std::abs(std::sin(i * 0.7));
        cols.push_back(VStack(HAlign::center, 5,
                              {Spacer(0),
                               RoundedRectangle(4)
                                   .fill(LinearGradient::of({color, withOpacity(color, 0.8)},
                                                            UnitPoint::top(), UnitPoint::bottom()))
                                   .frame(std::nullopt, std::max<qreal>(3, height * v))
                                   .help(QString("%1: %2").arg(i).arg(int(v * 1000))),
                               Text(i % labelEvery == 0 ? QString("%1 am").arg(i) : " ")
                                   .font(Font::rounded(9, Weight::medium))
                                   .foreground(faint)
                                   .lineLimit(1)
                                   .minimumScaleFactor(0.7)})
                           .maxWidth());
    }
    // Bars sit on a common bottom edge, 4 points apart. The fixed height is height plus 18, which
    // leaves room under the tallest bar for the spacing and the label.
    return HStack(VAlign::bottom, 4, cols).frame(std::nullopt, height + 18);
}

// Builds n ranked rows of rank, name, bar and value. The factor f = 1/(1 + 0.4i) falls down the
// ranking: row 0 gets 1.0 and shows 4000, while row 5 gets 1/3 and shows 1333.
View rankedBars(int n, QColor color) {
    Views rows;
    for (int i = 0; i < n; ++i) {
        const double f = 1.0 / (1 + i * 0.4);
        rows.push_back(HStack(
            VAlign::center, 12,
            {Text(QString::number(i + 1))
                 .font(Font::rounded(11, Weight::bold))
                 .foreground(faint)
                 .frame(18, std::nullopt, Alignment::trailing()),
             Text(QString("Person number %1 with a long name").arg(i))
                 .font(Font::rounded(13, Weight::semibold))
                 .foreground(ink)
                 .lineLimit(1)
                 .frame(150, std::nullopt, Alignment::leading()),
             GeometryReader([f, color](QSizeF s) {
                 // The reader gets the width left beside the fixed 18-, 150- and 84-point columns,
                 // and a height of 14. The colored capsule is f of that width, but never under 6
                 // points, drawn over a full-width peach track.
                 return ZStack(
                     Alignment::leading(),
                     {Capsule().fill(peach),
                      Capsule()
                          .fill(LinearGradient::of({color, withOpacity(color, 0.7)},
                                                   UnitPoint::leading(), UnitPoint::trailing()))
                          .frame(std::max<qreal>(6, s.width() * f), s.height())});
             }).frame(std::nullopt, 14),
             Text(QString("%1").arg(int(4000 * f)))
                 .font(Font::rounded(12, Weight::bold))
                 .foreground(muted)
                 .frame(84, std::nullopt, Alignment::trailing())}));
    }
    return VStack(HAlign::center, 8, rows);
}

// A stat tile: a badge, then the value over its label, pushed to the leading side by a spacer. The
// value keeps to one line and may scale down to 0.6.
View statTile(const char* label, const QString& value, const char* symbol, QColor tint) {
    return HStack(
               VAlign::center, 12,
               {badge(symbol, tint, 36, 14),
                VStack(HAlign::leading, 2,
                       {Text(value)
                            .font(Font::rounded(22, Weight::heavy))
                            .foreground(ink)
                            .lineLimit(1)
                            .minimumScaleFactor(0.6),
                        Text(label).font(Font::rounded(11, Weight::semibold)).foreground(muted)}),
                Spacer()})
        .padding(14)
        .background(RoundedRectangle(18).fill(withOpacity(Qt::white, 0.78)))
        .overlay(RoundedRectangle(18).stroke(withOpacity(sand, 0.9)))
        .shadow(withOpacity(ink, 0.04), 12, 0, 5);
}

// Builds the banner: a gradient rectangle, two translucent circles offset towards the trailing
// side, and a row of texts and a play button. All of it sits in a ZStack of fixed height 236,
// clipped to a rounded rectangle before the shadow is added.
View hero() {
    View texts = VStack(
        HAlign::leading, 8,
        {Text("YOUR TEXTS, BY THE NUMBERS")
             .font(Font::rounded(12, Weight::bold))
             .tracking(1.6)
             .foreground(withOpacity(cream, 0.85)),
         Text("200,000")
             .font(Font::rounded(64, Weight::heavy))
             .foreground(cream)
             .lineLimit(1)
             .minimumScaleFactor(0.5),
         Text("messages · Mar 3, 2016 to Dec 1, 2026")
             .font(Font::rounded(14, Weight::medium))
             .foreground(withOpacity(cream, 0.9)),
         HStack(VAlign::center, 8,
                {Text("🦉").font(Font::system(18)),
                 Text("The Night Owl").font(Font::rounded(13, Weight::bold)).foreground(cream)})
             .padding(EdgeInsets{7, 12, 7, 12})
             .background(Capsule().fill(withOpacity(Qt::white, 0.18)))
             .padding(Edge::top, 6)
             .help("12% of your texts happen between midnight and 5 am.")});
    // The button's action is empty; the benchmark only builds, lays out and paints it.
    View play =
        Button([] {}, HStack(VAlign::center, 10,
                             {SymbolImage("play.fill").font(Font::system(14, Weight::bold)),
                              Text("Play your story").font(Font::rounded(15, Weight::bold))})
                          .foreground(accent)
                          .padding(EdgeInsets{14, 24, 14, 24})
                          .background(Capsule().fill(cream))
                          .shadow(withOpacity(Qt::black, 0.12), 12, 0, 6));
    return ZStack(
               Alignment::leading(),
               {Rectangle().fill(LinearGradient::of({coral, accent}, UnitPoint::topLeading(),
                                                    UnitPoint::bottomTrailing())),
                Circle()
                    .fill(withOpacity(Qt::white, 0.14))
                    .frame(380, std::nullopt)
                    .offset(520, -140),
                Circle().fill(withOpacity(yellow, 0.35)).frame(260, std::nullopt).offset(700, 110),
                HStack(VAlign::center, 20, {texts, Spacer(), play}).padding(28)})
        .frame(std::nullopt, 236)
        .clipShape(RoundedRectangle(26))
        .shadow(withOpacity(accent, 0.28), 24, 0, 10);
}

// Builds the whole report tree afresh on every call. The parts are: the banner, a grid of 12
// tiles, four sections and a footer, padded inside a scroll view, under a top bar and over a
// blurred backdrop. Every timed frame calls this, so its cost is the build phase measured in main.
View report(bool scrolled) {
    Views tiles;
    const char* symbols[] = {"paperplane.fill", "tray.fill",  "person.2.fill", "person.3.fill",
                             "bolt.fill",       "hourglass",  "clock.fill",    "calendar",
                             "textformat.size", "photo.fill", "heart.fill",    "heart.circle.fill"};
    // Tile tints cycle by i % 3: tiles 0, 3, 6 and 9 get accent, 1, 4, 7 and 10 get orange, and
    // the rest get green.
    for (int i = 0; i < 12; ++i)
        tiles.push_back(statTile("sent by you", QString("%1").arg(12000 + i * 777), symbols[i],
                                 i % 3 == 0   ? accent
                                 : i % 3 == 1 ? orange
                                              : green));
    // Thirty-four points separate the blocks. The grid receives all 12 tiles at once.
    View column = VStack(
        HAlign::leading, 34,
        {hero(), LazyVGrid(GridItem::adaptive(200, infinity, 12), HAlign::center, 12, tiles),
         section("Who you talk to most", "person.2.fill", accent, {}, rankedBars(15, accent)),
         section("When you text", "clock.fill", orange,
                 "5.7% of your texts happen between midnight and 5 am.",
                 VStack(HAlign::leading, 16,
                        {barChart(24, 130, accent, 3), barChart(7, 70, orange, 1)})),
         HStack(VAlign::top, 20,
                {section("Busiest days", "flame.fill", accent, {}, rankedBars(5, accent)),
                 section("Longest streaks", "bolt.fill", orange,
                         "Consecutive days with a text either way.", rankedBars(5, orange))}),
         section("Month by month", "chart.bar.fill", green, "The last three years.",
                 barChart(36, 120, green, 3)),
         Text("Generated Dec 15, 2026 at 9:00 PM on this Mac. Nothing left it.")
             .font(Font::rounded(12))
             .foreground(faint)
             .maxWidth()});
    // Padding comes first, then a 960-point cap. A second maxWidth() then lets the capped column
    // take the full width offered.
    View padded = column.padding(EdgeInsets{18, 40, 40, 40}).maxWidth(960).maxWidth();
    // The backdrop is a cream fill under two large circles blurred by 40, gathered with
    // drawingGroup. Blurs like these are among the effect layers whose cache counts are printed at
    // the end.
    View backdrop = ZStack({Color(cream),
                            Circle()
                                .fill(withOpacity(coral, 0.16))
                                .frame(700, std::nullopt)
                                .blur(40)
                                .offset(380, -320),
                            Circle()
                                .fill(withOpacity(yellow, 0.14))
                                .frame(600, std::nullopt)
                                .blur(40)
                                .offset(-420, -140)})
                        .drawingGroup();
    // The top bar holds a fixed 62-point spacer at the leading edge, the title, a flexible spacer,
    // a picker with item 0 selected and a null callback, and a menu button with no items.
    View topBar =
        HStack(VAlign::center, 12,
               {Spacer().frame(62, std::nullopt),
                Text("Vesklar").font(Font::rounded(16, Weight::bold)).foreground(ink), Spacer(),
                MenuPicker({"All time", "2025", "2024"}, 0, nullptr).frame(120, std::nullopt),
                MenuButton(SymbolImage("ellipsis")
                               .font(Font::system(13, Weight::bold))
                               .foreground(ink)
                               .frame(30, 30)
                               .background(Circle().fill(withOpacity(Qt::white, 0.85)))
                               .overlay(Circle().stroke(sand)),
                           {})})
            .padding(EdgeInsets{10, 20, 10, 20});
    (void)scrolled;
    // Top-aligned stack: the backdrop lies behind a column of the top bar and the scroll view
    // named "report".
    return ZStack(Alignment::top(),
                  {backdrop, VStack(HAlign::center, 0, {topBar, ScrollView("report", padded)})});
}

// Counts a placed node and all its descendants recursively; a leaf counts 1. The total sets how
// many plain rectangles the floor paints.
size_t countNodes(const detail::Placed& p) {
    size_t n = 1;
    for (const auto& c : p.children)
        n += countNodes(c);
    return n;
}

// ru_maxrss is the process's peak resident size, which Linux reports in kilobytes; hence the
// division by 1024 when printed.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // 1040 x 760 points at scale 2 give a 2080 x 1520 pixel target. Each average is taken over 60
    // frames.
    const QSizeF size(1040, 760);
    const qreal scale = 2;
    const int frames = 60;

    // The tree is laid out once up front only to count its nodes; the Layouter lives in its own
    // scope.
    size_t nodes = 0;
    {
        detail::Layouter l;
        View v = report(false);
        nodes = countNodes(layoutTree(v, size, l));
    }

    QImage target(QSize(int(size.width() * scale), int(size.height() * scale)),
                  QImage::Format_ARGB32_Premultiplied);
    // One full frame: clear the target, scale the painter to device pixels, then build, lay out
    // and paint a fresh report through renderInto.
    auto frame = [&] {
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.scale(scale, scale);
        renderInto(p, report(false), size, scale);
    };
    for (int i = 0; i < 3; ++i)
        frame(); // warm the text and layer caches as a running screen would be
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i)
        frame();
    // Mean milliseconds per frame: elapsed nanoseconds divided by 1e6, then by the 60 frames.
    const double viewMs = double(t.nsecsElapsed()) / 1e6 / frames;

    // Where the time goes: building the tree, laying it out, painting it.
    double buildMs = 0, layoutMs = 0, paintMs = 0;
    // Runs the same work again, split into its three phases, each timed on its own and summed over
    // the frames. It calls buildScene and paintSceneFrame directly rather than renderInto, so the
    // three averages need not add up to the combined figure.
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer phase;
        phase.start();
        View v = report(false);
        buildMs += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        // Each frame gets its own HostContext for the scene it builds.
        detail::HostContext hc;
        detail::Scene scene = detail::buildScene(v, size, hc);
        layoutMs += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        paintSceneFrame(target, scene, scale);
        paintMs += double(phase.nsecsElapsed()) / 1e6;
    }
    buildMs /= frames;
    layoutMs /= frames;
    paintMs /= frames;

    // Floor: as many plain rounded rectangles, filled, into the same image.
    auto floorFrame = [&] { paintPlainRectangles(target, nodes, scale); };
    // One untimed floor frame runs first, as the report frames were warmed before timing.
    floorFrame();
    t.restart();
    for (int i = 0; i < frames; ++i)
        floorFrame();
    const double floorMs = double(t.nsecsElapsed()) / 1e6 / frames;

    // Scrolling a host: the wheel repaints the scroll view only, from the kept layout.
    ViewHost host([] { return report(false); });
    host.resize(size.toSize());
    host.show();
    host.rebuildNow();
    QCoreApplication::processEvents();
    QImage screen(host.size(), QImage::Format_ARGB32_Premultiplied);
    // The viewport leaves out the top 50 points, where the top bar sits. The wheel is sent at the
    // viewport's centre, below the bar.
    const QRectF viewport = QRectF(0, 50, size.width(), size.height() - 50);
    const QPoint at = viewport.center().toPoint();
    // The rebuild count is read before scrolling, so that only rebuilds during the 30 wheel steps
    // are reported.
    int rebuildsBefore = ViewHostProbe(host).rebuildCount();
    t.restart();
    const int steps = 30;
    QRect painted;
    for (int i = 0; i < steps; ++i) {
        // One wheel notch towards the user: an angle delta of -120 in Qt's eighths of a degree. It
        // has no pixel delta, buttons, modifiers or scroll phase.
        QWheelEvent wheel(at, host.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host, &wheel);
        QCoreApplication::processEvents(); // the pending repaint
        // Only the last step's painted rectangle is kept; it is printed against the host size to
        // show how much of the window one step repaints.
        painted = ViewHostProbe(host).lastPaintedRect();
    }
    // The time per step covers both sending the wheel event and processing the repaint it queues.
    const double scrollMs = double(t.nsecsElapsed()) / 1e6 / steps;
    const int rebuildsDuringScroll = ViewHostProbe(host).rebuildCount() - rebuildsBefore;

    std::printf("view_bench: report tree of %zu placed views at %.0fx%.0f points, scale %.0f\n",
                nodes, size.width(), size.height(), scale);
    std::printf("  build+layout+paint: %.2f ms/frame (target < 8)\n", viewMs);
    std::printf("    build %.2f, layout %.2f, paint %.2f ms\n", buildMs, layoutMs, paintMs);
    std::printf("  floor (%zu plain rects): %.2f ms/frame\n", nodes, floorMs);
    std::printf("  ratio: %.1fx the floor\n", viewMs / floorMs);
    std::printf("  scroll step: %.2f ms, repainted %dx%d of %dx%d, %d rebuilds in %d steps\n",
                scrollMs, painted.width(), painted.height(), host.width(), host.height(),
                rebuildsDuringScroll, steps);
    // The effect cache counts are read once at the end, after all the painting above.
    auto [hits, misses] = detail::effectCacheHitsAndMisses();
    std::printf("  shadow/blur layers: %zu cached, %zu hits, %zu misses\n",
                detail::effectCacheEntries(), hits, misses);
    std::printf("  peak memory: %.1f MB\n", peakRssKb() / 1024.0);
    return 0;
}
