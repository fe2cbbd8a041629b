// Every card rendered for a one-year, an empty and an extreme summary: size, width rule, fit,
// PNGs.
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "ui/share/share_card_view.hpp"

#include <QPainter>
#include <gtest/gtest.h>

namespace vesklar {
namespace {

using platform::tagRects;

// Card layout is 540 by 960 points; renderShareCard draws it at twice that, 1080 by 1920 pixels.
const QRectF cardRect(0, 0, 540, 960);
// The 452 points between the body's side paddings.
const QRectF bodyLane(44, 0, 452, 960);

// Rows with a flexible spacer or flexible bars make a body span the lane; texts alone do not.
bool stretches(ShareCard c, const AnalysisResult& r) {
    // Top people and laugh stretch only when their lists have entries; peak hour always does,
    // since its chart has bars for every hour.
    return (c == ShareCard::topPeople && !r.topPeople.empty()) || c == ShareCard::peakHour ||
           (c == ShareCard::laugh && !r.laugh.empty());
}

QString outputPath(const QString& name) {
    return testing::testOutputPath("share/" + name + ".png");
}

bool inside(const QRectF& outer, const QRectF& inner) {
    const qreal e = 0.5; // text metrics round to half points
    return inner.left() >= outer.left() - e && inner.right() <= outer.right() + e &&
           inner.top() >= outer.top() - e && inner.bottom() <= outer.bottom() + e;
}

// A named summary, where the name goes into the trace and into the saved file names.
struct Sample {
    const char* name;
    AnalysisResult result;
};

std::vector<Sample> samples() {
    return {{"rich", testing::yearResult()},
            {"empty", testing::emptyResult()},
            {"extreme", testing::extremeResult()}};
}

// For each sample, every card is checked for size, body placement, header and footer positions and
// containment, then saved alone and in a contact sheet.
TEST(ShareCardView, EveryCardIsFullSizeAndKeepsItsBodyInsideTheLane) {
    for (const Sample& s : samples()) {
        // All eight at a quarter of their pixels side by side, for a person to look over.
        QImage sheet(4 * 270, 2 * 480, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter sheetPainter(&sheet);
        sheetPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        int index = 0;
        for (ShareCard card : shareCard::allCases) {
            SCOPED_TRACE(std::string(s.name) + " " + std::string(shareCard::rawValue(card)));
            const ShareCardView view{card, s.result, NameStyle::first};
            const auto rects = tagRects(view, shareCardSize);
            // The outer "card" rect fills the whole 540 by 960 layout.
            EXPECT_EQ(rects.at("card"), cardRect);

            const QRectF body = rects.at("body");
            EXPECT_TRUE(inside(bodyLane, body)) << body.x() << " " << body.width();
            // Stretching bodies start at x 44 and are exactly 452 wide; the others are narrower
            // and centred on 270, half of 540.
            if (stretches(card, s.result)) {
                EXPECT_NEAR(body.left(), 44, 1e-6);
                EXPECT_NEAR(body.width(), 452, 1e-6);
            } else {
                EXPECT_LT(body.width(), 452);
                EXPECT_NEAR(body.center().x(), 270, 0.5);
            }
            // The body sits midway between header and footer.
            const QRectF header = rects.at("header.text");
            const QRectF footer = rects.at("footer");
            // The gap above the body and the gap below it differ by at most one point.
            EXPECT_NEAR(body.top() - header.bottom(), footer.top() - body.bottom(), 1.0);
            // The footer ends 50 above the bottom, at 910, and spans the whole lane.
            EXPECT_NEAR(footer.bottom(), 960 - 50, 1e-6);
            EXPECT_NEAR(footer.width(), 452, 1e-6);
            EXPECT_NEAR(header.top(), 60, 1e-6);
            EXPECT_NEAR(header.left(), 44, 1e-6);

            // Nothing tagged inside the body leaves it.
            for (const auto& [tag, rect] : rects) {
                // Only these tags belong to the body; the header and footer tags are placed
                // outside it.
                if (tag.startsWith("name.") || tag.startsWith("row.") || tag.startsWith("emoji.") ||
                    tag.startsWith("laugh.") || tag == "hero" || tag == "chart") {
                    EXPECT_TRUE(inside(body, rect)) << tag.toStdString();
                }
            }

            const QImage image = renderShareCard(card, s.result, NameStyle::first);
            EXPECT_EQ(image.size(), QSize(1080, 1920));
            EXPECT_TRUE(image.save(
                outputPath(QString("card-%1-%2")
                               .arg(QString::fromUtf8(shareCard::rawValue(card).data()), s.name))));
            // Cards fill a 4 by 2 grid of 270 by 480 cells: card 5 goes to column 1, row 1, at
            // (270, 480).
            sheetPainter.drawImage(QRectF((index % 4) * 270, (index / 4) * 480, 270, 480), image);
            ++index;
        }
        sheetPainter.end();
        EXPECT_TRUE(sheet.save(outputPath(QString("cards-%1").arg(s.name))));
    }
}

// Checks the streak card's backdrop colours and opacity and the footer icon and address
// rectangles.
TEST(ShareCardView, HeaderFooterAndBackdrop) {
    const AnalysisResult rich = testing::yearResult();
    const QImage image = renderShareCard(ShareCard::streak, rich, NameStyle::first);
    // Top edge cream, bottom edge peach, away from the corners the faint circles reach.
    const QColor top = image.pixelColor(1, 1);
    const QColor bottom = image.pixelColor(1078, 1918);
    EXPECT_NEAR(top.redF(), 1.0, 0.02);
    EXPECT_GT(top.greenF(), bottom.greenF());
    EXPECT_NEAR(bottom.greenF(), 0.93, 0.03);
    EXPECT_NEAR(bottom.blueF(), 0.86, 0.03);
    // Every pixel is opaque: the backdrop covers the whole card.
    for (int y = 0; y < image.height(); y += 97)
        for (int x = 0; x < image.width(); x += 53)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;

    const auto rects =
        tagRects(ShareCardView{ShareCard::streak, rich, NameStyle::first}, shareCardSize);
    const QRectF icon = rects.at("footer.icon");
    EXPECT_EQ(icon.size(), QSizeF(30, 30));
    EXPECT_DOUBLE_EQ(icon.left(), 44);
    // The address ends before 496, the lane's right edge (44 + 452).
    EXPECT_LT(rects.at("footer.address").right(), 496);
}

TEST(ShareCardView, BarsFollowTheirCounts) {
    AnalysisResult rich = testing::yearResult();
    rich.topPeople[4].total = 400; // under 1/18.75 of the first person's 12840
    const auto people =
        tagRects(ShareCardView{ShareCard::topPeople, rich, NameStyle::first}, shareCardSize);
    // The sample holds at least six people only if row 5 could exist; here no tag "row.5" is
    // drawn.
    EXPECT_FALSE(people.count("row.5")) << "at most five people";
    EXPECT_DOUBLE_EQ(people.at("topbar.0").width(), 450);
    EXPECT_DOUBLE_EQ(people.at("topbar.0").height(), 16);
    EXPECT_DOUBLE_EQ(people.at("topbar.0").left(), 44);
    // 12230 of 12840 scales to about 428.6 of the 450-point maximum.
    EXPECT_NEAR(people.at("topbar.1").width(), 12230 * 450.0 / 12840, 1e-9);
    EXPECT_DOUBLE_EQ(people.at("topbar.4").width(), 24);
    // The row spans the full 452-point lane while the longest bar is 450.
    EXPECT_DOUBLE_EQ(people.at("row.0").width(), 452);

    const auto hours =
        tagRects(ShareCardView{ShareCard::peakHour, rich, NameStyle::first}, shareCardSize);
    const QRectF chart = hours.at("chart");
    EXPECT_DOUBLE_EQ(chart.height(), 160);
    EXPECT_DOUBLE_EQ(chart.width(), 452);
    const QRectF peak = hours.at("bar.22"); // 2600, the busiest
    EXPECT_DOUBLE_EQ(peak.height(), 160);
    // 3 of 2600 scales to about 0.18 and is raised to 4; hour 0 with 310 gives about 19.08.
    EXPECT_NEAR(hours.at("bar.5").height(), 4, 1e-9); // 3 of 2600 stays visible
    EXPECT_NEAR(hours.at("bar.0").height(), 310 * 160.0 / 2600, 1e-9);
    // 24 equal widths share the lane with 5 between them, standing on the chart's bottom.
    const qreal barWidth = (452 - 23 * 5) / 24.0;
    for (int h = 0; h < 24; ++h) {
        const QRectF bar = hours.at(QString("bar.%1").arg(h));
        EXPECT_NEAR(bar.width(), barWidth, 1e-6);
        EXPECT_NEAR(bar.left(), 44 + h * (barWidth + 5), 1e-6);
        EXPECT_NEAR(bar.bottom(), chart.bottom(), 1e-6);
    }
    const QImage image = renderShareCard(ShareCard::peakHour, rich, NameStyle::first);
    auto px = [&](const QRectF& r) {
        // Layout points are doubled to reach image pixels, and the sample sits 2 points above the
        // bar's bottom so it stays inside even a 4-high bar.
        return image.pixelColor(int(r.center().x() * 2), int((r.bottom() - 2) * 2));
    };
    // The peak bar is accent, the others pale coral.
    EXPECT_NEAR(px(peak).redF(), 0.95, 0.03);
    EXPECT_NEAR(px(peak).greenF(), 0.42, 0.03);
    EXPECT_GT(px(hours.at("bar.12")).greenF(), 0.6);

    // All hours empty: every bar 4 high and hour 0 is the peak.
    const AnalysisResult empty = testing::emptyResult();
    // With every hour empty, all 24 bars sit at the 4-point floor.
    const auto flat =
        tagRects(ShareCardView{ShareCard::peakHour, empty, NameStyle::first}, shareCardSize);
    for (int h = 0; h < 24; ++h)
        EXPECT_DOUBLE_EQ(flat.at(QString("bar.%1").arg(h)).height(), 4);
}

TEST(ShareCardView, RowsShownForListsOfEveryLength) {
    AnalysisResult r = testing::yearResult();
    // Counts the tags starting with the prefix in one layout of the card for the current r.
    auto countTags = [&](ShareCard card, const char* prefix) {
        int n = 0;
        for (const auto& [tag, rect] :
             tagRects(ShareCardView{card, r, NameStyle::first}, shareCardSize))
            n += tag.startsWith(prefix) ? 1 : 0;
        return n;
    };
    // The year sample draws three emoji rows, five laugh rows and one fastest line.
    EXPECT_EQ(countTags(ShareCard::emoji, "emoji."), 3);
    EXPECT_EQ(countTags(ShareCard::laugh, "laugh."), 5);
    EXPECT_EQ(countTags(ShareCard::replyTime, "fastest"), 1);
    // Shorter lists draw only the rows they have; the empty summary draws none and no fastest
    // line.
    r.topPeople.resize(2);
    EXPECT_EQ(countTags(ShareCard::topPeople, "row."), 2);
    r.emojiTop.resize(1);
    EXPECT_EQ(countTags(ShareCard::emoji, "emoji."), 1);
    r = testing::emptyResult();
    EXPECT_EQ(countTags(ShareCard::emoji, "emoji."), 0);
    EXPECT_EQ(countTags(ShareCard::laugh, "laugh."), 0);
    EXPECT_EQ(countTags(ShareCard::topPeople, "row."), 0);
    EXPECT_EQ(countTags(ShareCard::replyTime, "fastest"), 0);
}

TEST(ShareCardView, HeroNumbersShrinkToFitOnOneLine) {
    const AnalysisResult extreme = testing::extremeResult();
    const AnalysisResult rich = testing::yearResult();
    for (ShareCard card : {ShareCard::sentCount, ShareCard::streak, ShareCard::doubleText}) {
        SCOPED_TRACE(std::string(shareCard::rawValue(card)));
        // The same cards are laid out for the extreme and the year samples so the hero sizes can
        // be compared.
        const QRectF big =
            tagRects(ShareCardView{card, extreme, NameStyle::full}, shareCardSize).at("hero");
        const QRectF normal =
            tagRects(ShareCardView{card, rich, NameStyle::full}, shareCardSize).at("hero");
        // 452.5 is the lane width plus the half point of rounding that inside() also allows.
        EXPECT_LE(big.width(), 452.5);
        // Shrunk, not wrapped: one line, no taller than the normal number.
        EXPECT_LE(big.height(), normal.height() + 0.5);
    }
}

// Switching names from first to initials changes pixels, but only within the name areas.
TEST(ShareCardView, NameStyleChangesOnlyTheNames) {
    const AnalysisResult rich = testing::yearResult();
    const QImage first = renderShareCard(ShareCard::topPeople, rich, NameStyle::first);
    const QImage initials = renderShareCard(ShareCard::topPeople, rich, NameStyle::initials);
    ASSERT_NE(first, initials);
    const auto a =
        tagRects(ShareCardView{ShareCard::topPeople, rich, NameStyle::first}, shareCardSize);
    const auto b =
        tagRects(ShareCardView{ShareCard::topPeople, rich, NameStyle::initials}, shareCardSize);
    std::vector<QRect> names;
    for (int i = 0; i < 5; ++i) {
        const QString tag = QString("name.%1").arg(i);
        // Each name area is the union of both layouts' rectangles, doubled to pixels and widened
        // by 2 pixels on every side to cover antialiased edges.
        const QRectF u = a.at(tag).united(b.at(tag));
        names.push_back(QRectF(u.x() * 2, u.y() * 2, u.width() * 2, u.height() * 2)
                            .toAlignedRect()
                            .adjusted(-2, -2, 2, 2));
    }
    int outside = 0;
    // Every pixel that differs between the two images must fall inside some name area.
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (first.pixel(x, y) != initials.pixel(x, y) &&
                std::none_of(names.begin(), names.end(),
                             [&](const QRect& r) { return r.contains(x, y); }))
                ++outside;
    EXPECT_EQ(outside, 0);
}

// Names with emoji sequences (a variation selector, a joiner, a keycap) draw each sequence as
// one emoji: a name is as wide as the same name with a plain smiley in its place.
TEST(ShareCardView, EmojiSequencesInNamesDrawWhole) {
    // Each name with a flag, heart, eye, keycap or couple sequence is paired with the same name
    // using a plain smiley in that place.
    const std::pair<const char*, const char*> names[] = {
        {"Alex \U0001F3F3\uFE0F\u200D\U0001F308 Rivera", "Alex \U0001F600 Rivera"},
        {"Sam \u2764\uFE0F\u200D\U0001F525", "Sam \U0001F600"},
        {"Jo \U0001F441\uFE0F\u200D\U0001F5E8\uFE0F Park", "Jo \U0001F600 Park"},
        {"Kim 1\uFE0F\u20E3", "Kim \U0001F600"},
        {"Lee \U0001F469\u200D\u2764\uFE0F\u200D\U0001F468", "Lee \U0001F600"},
    };
    AnalysisResult shown = testing::yearResult();
    AnalysisResult plain = shown;
    // The first five people get the names, which the five name tags the earlier test reads also
    // rely on.
    for (size_t i = 0; i < std::size(names); ++i) {
        shown.topPeople[i].name = names[i].first;
        plain.topPeople[i].name = names[i].second;
    }
    const auto a =
        tagRects(ShareCardView{ShareCard::topPeople, shown, NameStyle::full}, {540, 960});
    const auto b =
        tagRects(ShareCardView{ShareCard::topPeople, plain, NameStyle::full}, {540, 960});
    for (size_t i = 0; i < std::size(names); ++i) {
        const QString tag = QString("name.%1").arg(i);
        // Widths may differ by up to 2 points, as glyph widths can vary between the two emoji.
        EXPECT_NEAR(a.at(tag).width(), b.at(tag).width(), 2) << names[i].first;
    }
    // The emoji names are also drawn at scale 2 and saved so a person can look at the result.
    platform::renderImage(ShareCardView{ShareCard::topPeople, shown, NameStyle::full}, {540, 960},
                          2)
        .save(outputPath("card-topPeople-emoji-names"));
}

} // namespace
} // namespace vesklar
