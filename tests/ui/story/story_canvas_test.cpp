// The story canvas: every slide drawn at its start, middle and end for a rich and an empty
// result (PNGs and one contact sheet per slide under build/test-output/story), the fades,
// the light and dark looks, and the geometry of revealed blocks, bars and rows.
#include "fixtures/colour_compare.hpp"
#include "fixtures/sample_results.hpp"
#include "platform/view/view.hpp"
#include "ui/kit/palette.hpp"
#include "ui/story/story_canvas.hpp"
#include "ui/story/story_style.hpp"
#include "ui/story/story_timeline.hpp"

#include <QDir>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace vesklar;
using namespace vesklar::platform;
using K = StorySlide::Kind;

namespace {

const QSizeF canvasSize{StoryCanvas::width, StoryCanvas::height};

StorySlide slideOf(K kind) {
    // Durations as the slide list gives them; every kind appears in the rich story.
    static const StoryTimeline rich{vesklar::testing::yearResult()};
    for (const auto& s : rich.slides)
        if (s.kind == kind)
            return s;
    ADD_FAILURE() << "kind missing from the rich story";
    return {kind, 6};
}

View canvas(K kind, double t, const AnalysisResult& r, NameStyle names = NameStyle::first) {
    return StoryCanvas{slideOf(kind), t, r, names, 44}.body();
}

QImage render(K kind, double t, const AnalysisResult& r, qreal scale = 1) {
    return renderImage(canvas(kind, t, r), canvasSize, scale);
}

QString outputDir() {
    const QString dir = QStringLiteral(VESKLAR_TEST_OUTPUT_DIR) + "/story";
    QDir().mkpath(dir);
    return dir;
}

int maxAlpha(const QImage& img) {
    int best = 0;
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            best = std::max(best, qAlpha(img.pixel(x, y)));
    return best;
}


QPointF centre(const std::map<QString, QRectF>& rects, const QString& tag) {
    auto it = rects.find(tag);
    EXPECT_NE(it, rects.end()) << tag.toStdString();
    return it == rects.end() ? QPointF() : it->second.center();
}

} // namespace

TEST(StoryCanvas, EverySlideAtStartMiddleAndEnd) {
    const AnalysisResult rich = vesklar::testing::yearResult();
    const AnalysisResult empty = vesklar::testing::emptyResult();
    const QString dir = outputDir();
    for (int k = 0; k < StorySlide::kindCount; ++k) {
        const auto kind = static_cast<K>(k);
        const StorySlide slide = slideOf(kind);
        const QString id = QString::fromUtf8(slide.id().data(), int(slide.id().size()));
        // "Start" is the end of the fade-in (at 0 the canvas is fully transparent), "end" the
        // last moment before the fade-out, when every element has settled.
        const double times[3] = {0.35, slide.duration / 2, slide.duration - 0.35};
        const char* names[3] = {"start", "middle", "end"};

        QImage sheet(3 * 270 + 40, 2 * 480 + 30, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(40, 40, 40));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        int row = 0;
        for (const AnalysisResult* r : {&rich, &empty}) {
            for (int i = 0; i < 3; ++i) {
                const QImage img = render(kind, times[i], *r);
                ASSERT_EQ(img.size(), QSize(540, 960));
                // Fully faded in: the backdrop covers the whole canvas.
                EXPECT_EQ(qAlpha(img.pixel(2, 2)), 255) << id.toStdString() << " " << names[i];
                EXPECT_EQ(qAlpha(img.pixel(537, 957)), 255);
                const QString file =
                    QString("%1/%2_%3_%4.png").arg(dir, id, row == 0 ? "rich" : "empty", names[i]);
                img.save(file);
                p.drawImage(QRectF(10 + i * 280, 10 + row * 490, 270, 480), img);
            }
            ++row;
        }
        p.end();
        sheet.save(QString("%1/sheet_%2.png").arg(dir, id));
    }
}

TEST(StoryCanvas, FadesInAndOut) {
    EXPECT_EQ(storySlideOpacity(0, 6), 0);
    EXPECT_EQ(storySlideOpacity(6, 6), 0);
    EXPECT_EQ(storySlideOpacity(0.35, 6), 1);
    EXPECT_NEAR(storySlideOpacity(5.85, 6), 0.5, 1e-9);
    EXPECT_EQ(storySlideOpacity(-1, 6), 0);
    EXPECT_EQ(storySlideOpacity(9, 6), 0);
    EXPECT_EQ(storySlideOpacity(std::nan(""), 6), 0);

    const auto rich = vesklar::testing::yearResult();
    EXPECT_EQ(maxAlpha(render(K::totals, 0, rich)), 0);
    EXPECT_EQ(maxAlpha(render(K::totals, 6, rich)), 0);
    EXPECT_EQ(maxAlpha(render(K::outro, -1, rich)), 0);
    EXPECT_NEAR(qAlpha(render(K::totals, 5.85, rich).pixel(2, 2)), 128, 2);
}

TEST(StoryCanvas, DarkAndLightLooks) {
    const auto rich = vesklar::testing::yearResult();
    for (int k = 0; k < StorySlide::kindCount; ++k) {
        const auto kind = static_cast<K>(k);
        const QColor corner = render(kind, 3, rich).pixelColor(2, 2);
        const QColor expected = isDarkSlide(kind) ? Palette::ink : Palette::cream;
        EXPECT_TRUE(vesklar::testing::colourNear(corner, expected, 6)) << k;
    }
}

TEST(StoryCanvas, RevealedBlocksRiseIntoTheirPlaceWithoutMovingOthers) {
    // The effect on its own: 28 points low and at 0.96 scale at its start, in place after 0.7 s.
    // The scale comes after the offset, about the layout centre, so it shrinks the drop too.
    const View block = Text("Hi").font(Font::rounded(34, Weight::bold)).tag("block");
    const auto at = [&](double t, double rise) {
        return tagRects(reveal(block, t, 0.6, 0.7, rise), {200, 200}).at("block");
    };
    const QRectF settled = at(1.3, 28);
    EXPECT_NEAR(at(0.6, 28).center().y() - settled.center().y(), 28 * 0.96, 1e-6);
    EXPECT_NEAR(at(0.6, 28).width(), settled.width() * 0.96, 1e-6);
    EXPECT_EQ(at(5, 28), settled);
    EXPECT_NEAR(at(0.6, 14).center().y() - settled.center().y(), 14 * 0.96, 1e-6);

    const auto rich = vesklar::testing::yearResult();
    // Revealed blocks keep their layout place: the totals gap (no reveal) never moves.
    const auto early = tagRects(canvas(K::totals, 0.1, rich), canvasSize);
    const auto late = tagRects(canvas(K::totals, 5.6, rich), canvasSize);
    EXPECT_EQ(early.at("element3"), late.at("element3"));
    EXPECT_EQ(early.at("element6"), late.at("element6"));

    // Every column spans the inset width, leading-aligned at the 44-point inset.
    for (K kind : {K::intro, K::reply, K::emoji, K::leftOnRead, K::outro}) {
        const auto rects = tagRects(canvas(kind, 5, rich), canvasSize);
        EXPECT_NEAR(rects.at("element0").left(), 44, 0.5) << int(kind);
    }

    // The outro's summary lines rise 14 points from their start.
    const auto o0 = tagRects(canvas(K::outro, 1.2, rich), canvasSize);
    const auto o1 = tagRects(canvas(K::outro, 1.9, rich), canvasSize);
    EXPECT_NEAR(centre(o0, "summary1.2").y() - centre(o1, "summary1.2").y(), 14 * 0.96, 1e-6);
}

TEST(StoryCanvas, TopPeopleBars) {
    auto r = vesklar::testing::yearResult();
    r.topPeople[4].total = 0;
    const auto rects = tagRects(canvas(K::topPeople, 6.7, r), canvasSize);
    EXPECT_NEAR(rects.at("bar0").width(), 452, 1e-6);
    EXPECT_NEAR(rects.at("bar1").width(), 452.0 * 12230 / 12840, 1e-6);
    EXPECT_NEAR(rects.at("bar4").width(), 12, 1e-6);
    EXPECT_EQ(rects.count("bar5"), 0u); // five rows at most
    EXPECT_NEAR(rects.at("bar0").height(), 16, 1e-6);
    // Before its start a bar is at its 12-point minimum (inside the row, still scaled 0.96).
    EXPECT_NEAR(tagRects(canvas(K::topPeople, 0.5, r), canvasSize).at("bar0").width(), 12 * 0.96,
                1e-6);
}

TEST(StoryCanvas, HourBars) {
    auto r = vesklar::testing::yearResult();
    const auto rects = tagRects(canvas(K::hours, 6.2, r), canvasSize);
    EXPECT_NEAR(rects.at("hour22").height(), 170, 1e-6); // the peak, 2600
    EXPECT_NEAR(rects.at("hour0").height(), 310.0 * 170 / 2600, 1e-6);
    EXPECT_NEAR(rects.at("hour5").height(), 4, 1e-6); // 3 messages: the floor
    // Shared equally: 24 bars and 23 gaps of 5 in 452 points.
    EXPECT_NEAR(rects.at("hour0").width(), (452.0 - 23 * 5) / 24, 0.01);
    EXPECT_NEAR(rects.at("hour0").bottom(), rects.at("hour23").bottom(), 1e-6);

    r.byHour.assign(24, 0);
    const auto flat = tagRects(canvas(K::hours, 6.2, r), canvasSize);
    for (int h = 0; h < 24; ++h)
        EXPECT_NEAR(flat.at("hour" + QString::number(h)).height(), 4, 1e-6);

    // A damaged cache with a short hour list still draws 24 bars.
    r.byHour = {5, 9};
    const auto shortList = tagRects(canvas(K::hours, 6.2, r), canvasSize);
    EXPECT_NEAR(shortList.at("hour1").height(), 170, 1e-6);
    EXPECT_NEAR(shortList.at("hour23").height(), 4, 1e-6);
}

TEST(StoryCanvas, EmojiRows) {
    const auto r = vesklar::testing::yearResult(); // fourteen entries: three rows
    const auto rects = tagRects(canvas(K::emoji, 5, r), canvasSize);
    EXPECT_EQ(rects.count("emoji2"), 1u);
    EXPECT_EQ(rects.count("emoji3"), 0u);
    // The first row's emoji and count are drawn larger (118 and 56 against 88 and 44).
    // Emoji glyph boxes differ in height, so compare widths.
    EXPECT_NEAR(rects.at("emoji0").width() / rects.at("emoji1").width(), 118.0 / 88, 0.05);
    EXPECT_NEAR(rects.at("count0").height() / rects.at("count1").height(), 56.0 / 44, 0.05);
}

// Nine-digit counts stay on one line inside the slide, shrinking as the cards' do.
TEST(StoryCanvas, LargeCountsKeepOneLine) {
    auto r = vesklar::testing::yearResult();
    r.emojiTop = {{"\U0001F3F3\uFE0F\u200D\U0001F308", 987654321}, {"\u2764\uFE0F", 123456789}};
    r.laugh = {{"hahahahahahahahahahahahahahaha", 987654321}};
    struct Case {
        K kind;
        const char* tag;
        qreal size;
    };
    const Case cases[] = {
        {K::emoji, "count0", 56}, {K::emoji, "count1", 44}, {K::laugh, "laughCount0", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto rects = tagRects(canvas(c.kind, 5, r), canvasSize);
        const qreal line =
            tagRects(Text("0").font(Font::rounded(c.size, Weight::heavy)).fixedSize().tag("t"),
                     {400, 200})
                .at("t")
                .height();
        const QRectF count = rects.at(c.tag);
        EXPECT_LE(count.height(), line + 0.01) << "one line";
        EXPECT_LE(count.right(), StoryCanvas::width - 44 + 0.01);
        EXPECT_GT(count.width(), 0);
    }
    render(K::emoji, 5, r, 2).save(outputDir() + "/emoji-large-counts.png");
}

// The top person's name with an emoji sequence heads the slide as one emoji, in the headline
// and in the ranked rows.
TEST(StoryCanvas, EmojiSequencesInNamesDrawWhole) {
    auto shown = vesklar::testing::yearResult();
    auto plain = shown;
    shown.topPeople[0].name = "Alex \U0001F3F3\uFE0F\u200D\U0001F308 Rivera";
    plain.topPeople[0].name = "Alex \U0001F600 Rivera";
    shown.topPeople[1].name = "Sam \u2764\uFE0F\u200D\U0001F525";
    shown.topPeople[2].name = "Kim 1\uFE0F\u20E3";
    const auto a = tagRects(
        StoryCanvas{slideOf(K::topPerson), 5, shown, NameStyle::full, 44}.body(), canvasSize);
    const auto b = tagRects(
        StoryCanvas{slideOf(K::topPerson), 5, plain, NameStyle::full, 44}.body(), canvasSize);
    EXPECT_NEAR(a.at("element2").width(), b.at("element2").width(), 2);
    EXPECT_NEAR(a.at("element2").height(), b.at("element2").height(), 0.5) << "one line";
    renderImage(StoryCanvas{slideOf(K::topPerson), 5, shown, NameStyle::full, 44}.body(),
                canvasSize, 2)
        .save(outputDir() + "/topPerson-emoji-name.png");
    renderImage(StoryCanvas{slideOf(K::topPeople), 5, shown, NameStyle::full, 44}.body(),
                canvasSize, 2)
        .save(outputDir() + "/topPeople-emoji-names.png");
}

TEST(StoryCanvas, ListsAreCutToTheirSlideLengths) {
    auto r = vesklar::testing::yearResult();
    // Three people the user waits on: three rows; eight the user keeps waiting: three rows.
    auto rects = tagRects(canvas(K::leftOnRead, 5, r), canvasSize);
    EXPECT_EQ(rects.count("row:+1555000105"), 1u);
    EXPECT_EQ(rects.count("row:+1555000112"), 1u);
    EXPECT_EQ(rects.count("row:+1555000113"), 0u);
    EXPECT_EQ(rects.count("element4"), 0u); // headline, two groups, closing line

    // Only the second list: headline, the one group, the closing line, and no gap between.
    r.leftYouOnRead.clear();
    rects = tagRects(canvas(K::leftOnRead, 5, r), canvasSize);
    EXPECT_EQ(rects.count("element3"), 0u);
    EXPECT_NEAR(rects.at("element2").top() - rects.at("element1").bottom(), 22, 1e-6);

    // Five laughs: four rows.
    rects = tagRects(canvas(K::laugh, 5, r), canvasSize);
    EXPECT_EQ(rects.count("laugh3"), 1u);
    EXPECT_EQ(rects.count("laugh4"), 0u);

    // A reply slide without a fastest replier ends after the second big number.
    r.fastestRepliers.clear();
    rects = tagRects(canvas(K::reply, 5, r), canvasSize);
    EXPECT_EQ(rects.count("element4"), 1u);
    EXPECT_EQ(rects.count("element5"), 0u);
}

// Rows of the band between the header and the footer that hold an edge sharper than the
// backdrop's own: its gradient and translucent circles step by at most ~40 a channel, glyphs
// and opaque shapes by far more.
int sharpRows(const QImage& img) {
    int rows = 0;
    for (int y = 130; y < 830; y += 3) {
        bool sharp = false;
        for (int x = 1; x < img.width() && !sharp; ++x) {
            const QColor a = img.pixelColor(x - 1, y), b = img.pixelColor(x, y);
            sharp = vesklar::testing::channelDistance(a, b) > 60;
        }
        rows += sharp;
    }
    return rows;
}

TEST(StoryCanvas, SlidesWithoutTheirDataDrawOnlyTheFrame) {
    // Only a hand-made canvas can ask for these; it must not fail, and must show no leftovers.
    const AnalysisResult empty;
    const AnalysisResult rich = vesklar::testing::yearResult();
    for (K kind : {K::topPerson, K::streak, K::doubleText}) {
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(sharpRows(render(kind, 3, empty)), 0) << "something drawn between the frame";
        EXPECT_GT(sharpRows(render(kind, 3, rich)), 20) << "the check sees the slide's body";
        const auto rects = tagRects(canvas(kind, 3, empty), canvasSize);
        EXPECT_EQ(rects.count("header.text"), 1u);
        EXPECT_EQ(rects.count("footer.address"), 1u);
    }
    // The list slides keep their titles but draw no rows: their views are a part of those the
    // same slide shows with data.
    for (K kind : {K::topPeople, K::emoji, K::laugh, K::leftOnRead}) {
        SCOPED_TRACE(int(kind));
        const QImage img = render(kind, 3, empty);
        for (QPoint p :
             {QPoint(2, 2), QPoint(537, 2), QPoint(2, 957), QPoint(537, 957), QPoint(270, 480)})
            EXPECT_EQ(qAlpha(img.pixel(p)), 255);
        const auto without = tagRects(canvas(kind, 3, empty), canvasSize);
        const auto with = tagRects(canvas(kind, 3, rich), canvasSize);
        for (const auto& [tag, rect] : without)
            EXPECT_EQ(with.count(tag), 1u) << tag.toStdString() << " only without data";
        EXPECT_LT(without.size(), with.size()) << "rows drawn without data";
    }
}

TEST(StoryCanvas, ExportFrameSize) {
    const QImage img = render(K::intro, 2, vesklar::testing::yearResult(), 2);
    EXPECT_EQ(img.size(), QSize(1080, 1920));
}
