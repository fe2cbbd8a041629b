// Bar chart and people list: bar heights, emphasis, label cadence, tooltips, name styles and
// separators.
#include "fixtures/colour_compare.hpp"
#include "fixtures/sample_results.hpp"
#include "kit_test_support.hpp"
#include "ui/kit/bar_chart.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/dual_bars.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/people_list.hpp"
#include "ui/kit/ranked_bars.hpp"
#include "ui/kit/tapback_grid.hpp"
#include "ui/kit/ui_text.hpp"

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

std::vector<QString> hourLabels() {
    std::vector<QString> out;
    for (int h = 0; h < 24; ++h)
        out.push_back(hourLabel(h));
    return out;
}

QString tag(const char* what, size_t i) {
    return QStringLiteral("barChart.%1.%2").arg(what).arg(i);
}

// Text nodes are private to the layer: a tagged text is recognised by its measured width.
void expectText(const View& view, QSizeF size, const QString& tagName, const QString& text,
                Font font) {
    const qreal want = rectOf(tagRects(Text(text).font(font).tag("t"), {1000, 100}), "t").width();
    EXPECT_NEAR(rectOf(tagRects(view, size), tagName).width(), want, 0.01)
        << tagName.toStdString() << " should read " << text.toStdString();
}

const Font labelFont = Font::rounded(9, Weight::medium);
const Font nameFont = Font::rounded(13, Weight::semibold);
const Font badgeFont = Font::rounded(12, Weight::bold);

TEST(BarChartTest, BarHeightsFollowThePeakWithAThreePointFloor) {
    BarChart chart{{0, 5, 10, -4}, {"a", "b", "c", "d"}, Palette::accent, 100, 1, std::nullopt};
    const Rects r = tagRects(View(chart).tag("chart"), {400, 200});
    EXPECT_NEAR(rectOf(r, "chart").height(), 118, 0.01);
    const qreal bottom = rectOf(r, tag("bar", 2)).bottom();
    const qreal heights[] = {3, 50, 100, 3};
    for (size_t i = 0; i < 4; ++i) {
        const QRectF bar = rectOf(r, tag("bar", i));
        EXPECT_NEAR(bar.height(), heights[i], 0.01) << i;
        EXPECT_NEAR(bar.bottom(), bottom, 0.01) << i; // bars stand on one line
        EXPECT_NEAR(rectOf(r, tag("label", i)).top(), bar.bottom() + 5, 0.01) << i;
    }
    // Columns share the width equally: four columns and three gaps of 4.
    EXPECT_NEAR(rectOf(r, tag("bar", 0)).width(), (400 - 12) / 4.0, 0.01);
    EXPECT_NEAR(rectOf(r, tag("bar", 1)).left(), rectOf(r, tag("bar", 0)).right() + 4, 0.01);

    // All zeros: the peak is 1 and every bar is the 3-point floor.
    BarChart zeros{{0, 0, 0}, {"a", "b", "c"}, Palette::accent, 100, 1, std::nullopt};
    const Rects z = tagRects(zeros, {300, 200});
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(rectOf(z, tag("bar", i)).height(), 3, 0.01);

    // No values: no columns at the full chart height.
    const Rects e =
        tagRects(View(BarChart{{}, {}, Palette::accent, 100, 1, {}}).tag("chart"), {300, 200});
    EXPECT_NEAR(rectOf(e, "chart").height(), 118, 0.01);
    EXPECT_EQ(e.count(tag("bar", 0)), 0u);
}

TEST(BarChartTest, LabelCadenceAndTooltips) {
    std::vector<int64_t> values(24);
    for (int i = 0; i < 24; ++i)
        values[i] = i * 100 + 1234;
    const BarChart every3{values, hourLabels(), Palette::orange, 80, 3, std::nullopt};
    int labelled = 0;
    for (size_t i = 0; i < 24; ++i) {
        const QString want = i % 3 == 0 ? hourLabel(int64_t(i)) : QStringLiteral(" ");
        expectText(every3, {720, 200}, tag("label", i), want, labelFont);
        labelled += i % 3 == 0;
    }
    EXPECT_EQ(labelled, 8);
    // Every column's tooltip names its own label, also where a space is shown.
    const std::vector<QString> tips = tooltips(every3, {720, 200});
    ASSERT_EQ(tips.size(), 24u);
    EXPECT_EQ(tips[1], "1 am: " + countText(1334));
    EXPECT_EQ(tips[23], "11 pm: " + countText(3534));

    const BarChart every1{{1, 2, 3}, {"Mon", "Tue", "Wed"}, Palette::orange, 80, 1, {}};
    for (size_t i = 0; i < 3; ++i)
        expectText(every1, {300, 200}, tag("label", i), weekdayShortNames[i], labelFont);

    // Damaged input: more values than labels, a cadence below 1. Nothing fails.
    const BarChart damaged{{1, 2, 3}, {"a"}, Palette::orange, 80, 0, {}};
    expectText(damaged, {300, 200}, tag("label", 0), "a", labelFont);
    expectText(damaged, {300, 200}, tag("label", 2), " ", labelFont);
    EXPECT_EQ(tooltips(damaged, {300, 200})[2], countText(3));
}

// A 36-month chart labels every third bar. Every bar ends on one line whatever the labels'
// scale, and a label may use the blank slots beside it: at 840 and 740 points each reads
// whole, centred on its bar; at 300 it shrinks, still on its line.
TEST(BarChartTest, MonthLabelsUseTheirBlankNeighboursAndBarsShareOneBaseline) {
    std::vector<int64_t> values;
    std::vector<QString> labels;
    for (const CountItem& m : months(2022, 1, 36)) {
        values.push_back(m.count);
        labels.push_back(monthLabel(uiText(m.label)));
    }
    const BarChart chart{values, labels, Palette::green, 120, 3, std::nullopt};
    for (const qreal width : {840.0, 740.0, 300.0}) {
        SCOPED_TRACE(width);
        const Rects r = tagRects(View(chart).tag("chart"), {width, 200});
        const qreal baseline = rectOf(r, tag("bar", 0)).bottom();
        const qreal labelTop = rectOf(r, tag("label", 1)).top(); // a blank, at full size
        EXPECT_NEAR(baseline, rectOf(r, "chart").bottom() - 5 - rectOf(r, tag("label", 1)).height(),
                    0.01);
        qreal previousRight = -1;
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_NEAR(rectOf(r, tag("bar", i)).bottom(), baseline, 0.01) << i;
            const QRectF label = rectOf(r, tag("label", i));
            EXPECT_GE(label.top(), labelTop - 0.01) << i;
            if (i % 3 != 0)
                continue;
            const qreal whole =
                rectOf(tagRects(Text(labels[i]).font(labelFont).fixedSize().tag("t"), {200, 50}),
                       "t")
                    .width();
            if (width > 700) {
                EXPECT_NEAR(label.width(), whole, 0.01) << labels[i].toStdString() << " whole";
                if (i > 0) {
                    EXPECT_NEAR(label.center().x(), rectOf(r, tag("bar", i)).center().x(), 0.01)
                        << i;
                }
            } else {
                EXPECT_LT(label.width(), whole) << "shrunk";
            }
            EXPECT_GE(label.left(), previousRight) << "no overlap at " << i;
            EXPECT_GE(label.left(), -0.01);
            EXPECT_LE(label.right(), width + 0.01);
            previousRight = label.right();
        }
        renderSample(View(chart).padding(10), {width + 20, 160},
                     QStringLiteral("kit_month_chart_%1.png").arg(int(width)));
    }
}

TEST(BarChartTest, HighlightEmphasisesOneColumn) {
    std::vector<int64_t> values(8, 10);
    std::vector<QString> labels(8, "x");
    auto topAlpha = [&](std::optional<int64_t> highlight, size_t column) {
        BarChart chart{values, labels, Palette::accent, 100, 1, highlight};
        const QImage img = renderImage(chart, {400, 200}, 2); // transparent background
        const QRectF bar = rectOf(tagRects(chart, {400, 200}), tag("bar", column));
        return pixelAt(img, {bar.center().x(), bar.top() + 1}).alphaF();
    };
    EXPECT_NEAR(topAlpha(5, 5), 1.0, 0.03);
    EXPECT_NEAR(topAlpha(5, 4), 0.62, 0.03);
    EXPECT_NEAR(topAlpha(std::nullopt, 4), 1.0, 0.03);
    EXPECT_NEAR(topAlpha(8, 7), 0.62, 0.03); // outside the range: none emphasised
    EXPECT_NEAR(topAlpha(-1, 0), 0.62, 0.03);
}

// A list read from a file may hold 100,000 counts: the chart builds the latest columns that
// can stand side by side, scaled to their own peak, each with its own label, tip and emphasis.
TEST(BarChartTest, BuildsNoMoreColumnsThanCanStandSideBySide) {
    const size_t n = 100'000, kept = BarChart::maxColumns;
    std::vector<int64_t> values(n, 1'000'000);
    std::vector<QString> labels;
    for (size_t i = 0; i < n; ++i) {
        labels.push_back(QString::number(i));
        if (i >= n - kept)
            values[i] = int64_t(i - (n - kept)) + 1; // 1 … 240, after far larger ones
    }
    const BarChart chart{values, labels, Palette::green, 100, 1, int64_t(n - 1)};
    const Rects r = tagRects(chart, {4800, 200});
    EXPECT_EQ(r.count(tag("bar", kept - 1)), 1u);
    EXPECT_EQ(r.count(tag("bar", kept)), 0u);
    EXPECT_NEAR(rectOf(r, tag("bar", kept - 1)).height(), 100, 0.01);
    EXPECT_NEAR(rectOf(r, tag("bar", kept / 2 - 1)).height(), 50, 0.01);
    const std::vector<QString> tips = tooltips(chart, {4800, 200});
    ASSERT_EQ(tips.size(), kept);
    EXPECT_EQ(tips.front(), QString::number(n - kept) + ": " + countText(1));
    EXPECT_EQ(tips.back(), QString::number(n - 1) + ": " + countText(int64_t(kept)));

    // The highlight keeps pointing at its own value, among the columns kept or none.
    auto topAlpha = [&](std::optional<int64_t> highlight, size_t column) {
        const BarChart c{values, labels, Palette::accent, 100, 1, highlight};
        const QRectF bar = rectOf(tagRects(c, {4800, 200}), tag("bar", column));
        return pixelAt(renderImage(c, {4800, 200}, 2), {bar.center().x(), bar.bottom() - 2})
            .alphaF();
    };
    EXPECT_NEAR(topAlpha(int64_t(n - 1), kept - 1), 0.8, 0.05);
    EXPECT_NEAR(topAlpha(int64_t(n - 1), kept - 2), 0.5, 0.05);
    EXPECT_NEAR(topAlpha(int64_t(kept - 1), kept - 1), 0.5, 0.05); // a column not kept
}

std::vector<PersonStat> samplePeople() {
    return {person("a", "Maya Lindqvist", 3200, 2950), person("b", "Jonas Berg", 1500, 2100),
            person("c", "+15551234567", 0, 640), person("d", "\u00DFophie Kraus", 90, 20)};
}

TEST(PeopleListTest, FollowsTheStoredNameStyleAndSeparatesNeighbours) {
    NameStyle names = NameStyle::first;
    auto list = [&](std::vector<PersonStat> people) {
        return PeopleList{std::move(people), [](const PersonStat& p) { return countText(p.total); },
                          Palette::green, names};
    };
    struct Case {
        const char* stored;
        const char* name0;
        const char* badge0;
        const char* badge3;
    };
    for (const Case& c :
         {Case{"initials", "M.L.", "M", "S"}, Case{"full", "Maya Lindqvist", "M", "SS"},
          Case{"first", "Maya", "M", "SS"}, Case{"Initials", "Maya", "M", "SS"}}) {
        SCOPED_TRACE(c.stored);
        names = nameStyle::fromPreference(c.stored);
        const View v = list(samplePeople());
        expectText(v, {500, 400}, "peopleList.name.0", QString::fromUtf8(c.name0), nameFont);
        expectText(v, {500, 400}, "peopleList.initial.0", QString::fromUtf8(c.badge0), badgeFont);
        expectText(v, {500, 400}, "peopleList.initial.3", QString::fromUtf8(c.badge3), badgeFont);
        expectText(v, {500, 400}, "peopleList.initial.2", "+", badgeFont);
    }
    names = NameStyle::first;

    const std::vector<PersonStat> all = samplePeople();
    const Rects three = tagRects(list({all.begin(), all.begin() + 3}), {500, 400});
    EXPECT_EQ(three.count("peopleList.separator.0") + three.count("peopleList.separator.1") +
                  three.count("peopleList.separator.2"),
              2u);
    const QRectF sep = rectOf(three, "peopleList.separator.0");
    EXPECT_NEAR(sep.height(), 1, 0.01);
    EXPECT_NEAR(sep.width(), 500, 0.01);
    // The line is the 28-point badge padded 7 above and below.
    EXPECT_NEAR(sep.top() - rectOf(three, "peopleList.badge.0").top(), 28 + 7, 0.01);
    EXPECT_NEAR(rectOf(three, "peopleList.badge.1").top() - sep.bottom(), 7, 0.01);

    const Rects one = tagRects(list({samplePeople()[0]}), {500, 400});
    EXPECT_EQ(one.count("peopleList.separator.0"), 0u);

    // An empty styled name gives an empty badge.
    EXPECT_NEAR(
        rectOf(tagRects(list({person("e", "", 1, 1)}), {500, 100}), "peopleList.initial.0").width(),
        0, 0.01);
    // Without a style names show as first names.
    expectText(PeopleList{samplePeople(), {}, Palette::green}, {500, 400}, "peopleList.name.1",
               "Jonas", nameFont);
}

TEST(RankedBarsTest, LargestFillsTheAreaAndZeroKeepsSixPoints) {
    const RankedBars bars{
        {{"a", "Maya", 400, "400"}, {"b", "Jonas", 100, "100"}, {"c", "Nobody", 0, "0"}},
        Palette::green};
    const Rects r = tagRects(bars, {600, 200});
    // The area is what the 18 + 150 + 84 columns and three 12-point gaps leave.
    const qreal area = 600 - 18 - 150 - 84 - 3 * 12;
    for (int i = 0; i < 3; ++i) {
        const QRectF track = rectOf(r, QStringLiteral("rankedBars.track.%1").arg(i));
        EXPECT_NEAR(track.left(), 18 + 12 + 150 + 12, 0.01) << i;
        EXPECT_NEAR(track.width(), area, 0.01) << i;
        EXPECT_NEAR(track.height(), 14, 0.01) << i;
    }
    const qreal widths[] = {area, area / 4, 6};
    for (int i = 0; i < 3; ++i) {
        const QRectF bar = rectOf(r, QStringLiteral("rankedBars.bar.%1").arg(i));
        EXPECT_NEAR(bar.width(), widths[i], 0.01) << i;
        EXPECT_NEAR(bar.left(), rectOf(r, QStringLiteral("rankedBars.track.%1").arg(i)).left(),
                    0.01);
    }
    // Line spacing 8 between rows.
    EXPECT_GT(rectOf(r, "rankedBars.track.1").top(), rectOf(r, "rankedBars.track.0").bottom() + 8);
}

TEST(DualBarsTest, SidesScaleToTheLargestTotalAndKeepTwoPointSlivers) {
    std::vector<PersonStat> people = samplePeople();
    const DualBars bars{people, NameStyle::initials};
    const Rects r = tagRects(bars, {600, 300});
    const qreal area = 600 - 18 - 150 - 84 - 3 * 12;
    const QRectF area0 = rectOf(r, "dualBars.area.0");
    EXPECT_NEAR(area0.width(), area, 0.01);
    // The top person: both sides add up to the full width, plus the gap; nothing shortens them.
    const QRectF you0 = rectOf(r, "dualBars.you.0");
    const QRectF them0 = rectOf(r, "dualBars.them.0");
    EXPECT_NEAR(you0.width() + them0.width(), area, 0.01);
    EXPECT_NEAR(them0.left(), you0.right() + 2, 0.01);
    EXPECT_GE(them0.right() - area0.left(), area + 2 - 0.01);
    EXPECT_NEAR(you0.left(), area0.left(), 0.01);
    EXPECT_NEAR(you0.width(), area * 3200 / 6150, 0.01);
    // Only received: still a 2-point "you" sliver.
    EXPECT_NEAR(rectOf(r, "dualBars.you.2").width(), 2, 0.01);
    EXPECT_NEAR(rectOf(r, "dualBars.them.2").width(), std::max(2.0, area * 640 / 6150), 0.01);

    const std::vector<QString> tips = tooltips(bars, {600, 300});
    ASSERT_EQ(tips.size(), people.size());
    EXPECT_EQ(tips[0], "you " + countText(3200) + ", them " + countText(2950));

    expectText(bars, {600, 300}, "dualBars.name.0", "M.L.", nameFont);
    expectText(DualBars{people}, {600, 300}, "dualBars.name.0", "Maya", nameFont);
}

// The colour drawn at full coverage inside `area`: the pixel farthest from the one at its
// top-left corner, which is the backdrop behind a text's glyphs.
QColor inkIn(const QImage& img, QRectF area) {
    const QColor back = pixelAt(img, area.topLeft());
    QColor best = back;
    int bestDistance = -1;
    for (qreal y = area.top(); y < area.bottom(); y += 0.5)
        for (qreal x = area.left(); x < area.right(); x += 0.5) {
            const QColor c = pixelAt(img, {x, y});
            const int d = channelDistance(c, back);
            if (d > bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
    return best;
}

void expectDrawnIn(QColor got, QColor want, const std::string& what) {
    EXPECT_TRUE(colourNear(got, want, 12)) << what;
}

// "You" is the accent and "them" the orange wherever a pair is shown: the dual bars' two sides
// and the tapback tiles' two counts.
TEST(YouAndThemTest, EveryPairDrawsYouInTheAccentAndThemInOrange) {
    const std::vector<PersonStat> people{person("a", "Maya", 3200, 2950)};
    const View bars = DualBars{people};
    const QImage barsImage = renderSample(bars, {600, 120}, "kit_you_and_them_bars.png");
    const Rects b = tagRects(bars, {600, 120});
    expectDrawnIn(pixelAt(barsImage, rectOf(b, "dualBars.you.0").center()), Palette::accent,
                  "sent side");
    expectDrawnIn(pixelAt(barsImage, rectOf(b, "dualBars.them.0").center()), Palette::orange,
                  "received side");

    const View grid = TapbackGrid{{{"love", 888}}, {{"love", 888}}};
    const QImage gridImage = renderSample(grid, {540, 200}, "kit_you_and_them_tapbacks.png");
    const Rects g = tagRects(grid, {540, 200});
    expectDrawnIn(inkIn(gridImage, rectOf(g, "tapbackGrid.sent.love")), Palette::accent,
                  "sent count");
    expectDrawnIn(inkIn(gridImage, rectOf(g, "tapbackGrid.received.love")), Palette::orange,
                  "received count");
}

// The 84-point value column keeps a count on one line, shrinking it when it is too long,
// in the ranked bars and the dual bars alike.
TEST(RankedBarsTest, ValueColumnKeepsLongCountsOnOneLine) {
    const Font valueFont = Font::rounded(12, Weight::bold);
    const qreal line =
        rectOf(tagRects(Text("0").font(valueFont).fixedSize().tag("t"), {100, 100}), "t").height();
    const int64_t counts[] = {5, 987654321, 98765432109876};
    std::vector<RankedBars::Row> rows;
    std::vector<PersonStat> people;
    for (size_t i = 0; i < std::size(counts); ++i) {
        rows.push_back({QString::number(i), "Maya", counts[i],
                        countText(counts[i]) + QStringLiteral("\u00D7")});
        people.push_back(
            person(std::to_string(i), "Maya Lindqvist", counts[i] / 2, counts[i] - counts[i] / 2));
    }
    const qreal width = 420;
    const Rects ranked = tagRects(RankedBars{rows, Palette::green}, {width, 300});
    const Rects dual = tagRects(DualBars{people, NameStyle::full}, {width, 300});
    for (size_t i = 0; i < std::size(counts); ++i) {
        for (const auto& [r, prefix] : {std::pair{&ranked, "rankedBars"}, {&dual, "dualBars"}}) {
            SCOPED_TRACE(std::string(prefix) + " " + std::to_string(counts[i]));
            const QRectF value = rectOf(*r, QStringLiteral("%1.value.%2").arg(prefix).arg(i));
            EXPECT_LE(value.height(), line + 0.01) << "one line";
            EXPECT_GE(value.left(), width - 84 - 0.01);
            EXPECT_LE(value.right(), width + 0.01);
            EXPECT_EQ(value.height() < line - 0.01, i == 2) << "only the longest shrinks";
        }
    }
}

} // namespace
} // namespace vesklar
