// The report screen as laid out and drawn: the column's width and centring, the tile grid's
// columns, the hero card, the footer, and whole-page PNGs to look at.
#include "engine/derived.hpp"
#include "fixtures/sample_results.hpp"
#include "model/report_json.hpp"
#include "platform/view/text_fitting.hpp"
#include "platform/view/view_host.hpp"
#include "report_test_support.hpp"
#include "ui/report/backdrop.hpp"
#include "ui/report/report_texts.hpp"
#include "ui/report/report_view.hpp"

#include <QFile>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <set>

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

class ReportViewTest : public ReportStateTest {};

// How many tiles share the first row, and the column of the tiles.
int tileColumns(const Rects& r) {
    int n = 0;
    while (r.count(QStringLiteral("statTile.%1").arg(n)) &&
           std::abs(rectOf(r, QStringLiteral("statTile.%1").arg(n)).top() -
                    rectOf(r, "statTile.0").top()) < 0.01)
        ++n;
    return n;
}

TEST_F(ReportViewTest, ColumnIsAtMost960WideAndCentred) {
    AppState& s = showing(richResult());
    const struct {
        qreal window;
        qreal column;
        int tiles;
    } cases[] = {{860, 860, 3}, {900, 900, 3}, {1040, 960, 4}, {2000, 960, 4}};
    for (const auto& c : cases) {
        const Rects r = tagRects(ReportView{s}, {c.window, 760});
        const QRectF column = rectOf(r, "report.column");
        EXPECT_NEAR(column.width(), c.column, 0.01) << c.window;
        EXPECT_NEAR(column.center().x(), c.window / 2, 0.01) << c.window;
        // The content: 40 in from either side, 18 below the top bar.
        const QRectF hero = rectOf(r, "hero");
        EXPECT_NEAR(hero.left(), column.left() + 40, 0.01) << c.window;
        EXPECT_NEAR(hero.width(), c.column - 80, 0.01) << c.window;
        EXPECT_NEAR(hero.top(), rectOf(r, "report.scroll").top() + 18, 0.01) << c.window;
        // Adaptive tiles: as many columns of 200 as fit, 12 apart, sharing the width.
        EXPECT_EQ(tileColumns(r), c.tiles) << c.window;
        const qreal tile = (c.column - 80 - 12 * (c.tiles - 1)) / c.tiles;
        EXPECT_NEAR(rectOf(r, "statTile.0").left(), hero.left(), 0.01) << c.window;
        EXPECT_NEAR(rectOf(r, "statTile.1").left(), hero.left() + tile + 12, 0.01) << c.window;
        EXPECT_NEAR(rectOf(r, "statTile.0").top(), hero.bottom() + 34, 0.01) << c.window;
        const QRectF nextRow = rectOf(r, QStringLiteral("statTile.%1").arg(c.tiles));
        EXPECT_NEAR(nextRow.top(), rectOf(r, "statTile.0").bottom() + 12, 0.01) << c.window;
    }
}

TEST_F(ReportViewTest, HeroCardAndItsCircles) {
    AppState& s = showing(richResult());
    const Rects r = tagRects(ReportView{s}, {1040, 760});
    const QRectF hero = rectOf(r, "hero");
    EXPECT_NEAR(hero.height(), 236, 0.01);
    // Each circle's box is as high as the card, so the circle's diameter is 236.
    expectRect(r, "hero.whiteCircle", {hero.left() + 520, hero.top() - 140, 380, 236});
    expectRect(r, "hero.yellowCircle", {hero.left() + 700, hero.top() + 110, 260, 236});
    EXPECT_NEAR(rectOf(r, "hero.whiteCircle").center().x() - hero.left(), 710, 0.01);
    EXPECT_NEAR(rectOf(r, "hero.whiteCircle").center().y() - hero.top(), -22, 0.01);
    EXPECT_NEAR(rectOf(r, "hero.yellowCircle").center().x() - hero.left(), 830, 0.01);
    EXPECT_NEAR(rectOf(r, "hero.yellowCircle").center().y() - hero.top(), 228, 0.01);
    // The play button stands at the trailing edge, inside the 28-point padding.
    EXPECT_NEAR(rectOf(r, "hero.play").right(), hero.right() - 28, 0.01);
    EXPECT_NEAR(rectOf(r, "hero.play").center().y(), hero.center().y(), 0.01);

    // The rounded clip cuts the corner, and what lies above the card is not drawn.
    const QImage img = renderImage(ReportView{s}, {1040, 760}, 2);
    const QColor inside = pixelAt(img, {hero.left() + 60, hero.top() + 120});
    const QColor corner = pixelAt(img, {hero.right() - 2, hero.top() + 2});
    EXPECT_GT(inside.red() - inside.blue(), 120); // the warm gradient
    EXPECT_LT(corner.red() - corner.blue(), 60);  // the cream backdrop shows through
}

TEST_F(ReportViewTest, HeroLinesForTheYearAndWithoutDates) {
    AnalysisResult r = yearResult(2024);
    r.lastDate.reset();
    AppState& s = showing(r);
    const Rects rects = tagRects(ReportView{s}, {1040, 760});
    expectSameSize(rects, "hero.kicker",
                   Text("YOUR 2024 IN TEXTS").font(Font::rounded(12, Weight::bold)).tracking(1.6),
                   "the year's kicker");
    expectSameSize(rects, "hero.total",
                   Text("31,524").font(Font::rounded(64, Weight::heavy)).lineLimit(1),
                   "sent + received");
    EXPECT_EQ(rects.count("hero.dates"), 0u);
    // The pill follows the total directly: the column's 8 plus its own 6 on top.
    EXPECT_NEAR(rectOf(rects, "hero.pill").top(), rectOf(rects, "hero.total").bottom() + 8, 0.01);

    const Rects rich = tagRects(ReportView{showing(richResult())}, {1040, 760});
    expectSameSize(
        rich, "hero.kicker",
        Text("YOUR TEXTS, BY THE NUMBERS").font(Font::rounded(12, Weight::bold)).tracking(1.6),
        "the all-time kicker");
    expectSameSize(rich, "hero.dates",
                   Text(QString::fromUtf8("messages \u00B7 Sep 4, 2021 to Dec 28, 2024"))
                       .font(Font::rounded(14, Weight::medium)),
                   "the dates");
    EXPECT_NEAR(rectOf(rich, "hero.dates").top(), rectOf(rich, "hero.total").bottom() + 8, 0.01);
    EXPECT_NEAR(rectOf(rich, "hero.pill").top(), rectOf(rich, "hero.dates").bottom() + 8, 0.01);
}

TEST_F(ReportViewTest, HeroStays236HighAndTheTotalShrinksOnOneLine) {
    AnalysisResult r = richResult();
    r.sent = 4'000'000'000'000'000;
    r.received = 4'000'000'000'000'000;
    AppState& s = showing(r);
    const Rects rects = tagRects(ReportView{s}, {860, 620});
    const QRectF hero = rectOf(rects, "hero");
    EXPECT_NEAR(hero.height(), 236, 0.01);
    const QRectF total = rectOf(rects, "hero.total");
    const QSizeF full = sizeOf(Text(reportText::total(r)).font(Font::rounded(64, Weight::heavy)));
    EXPECT_LT(total.width(), full.width()); // it did not fit at full size
    EXPECT_LE(total.right(), rectOf(rects, "hero.play").left() - 20 + 0.01);
    EXPECT_LT(total.height(), full.height() * 1.5); // one line
    // The content stays centred in the card.
    const QRectF kicker = rectOf(rects, "hero.kicker");
    const QRectF pill = rectOf(rects, "hero.pill");
    EXPECT_NEAR((kicker.top() - hero.top()) - (hero.bottom() - pill.bottom()), 0, 0.01);
}

TEST_F(ReportViewTest, PillTooltipAndPlayButtonThroughTheHost) {
    AnalysisResult r = richResult();
    AppState& s = showing(r);
    ViewHost host([&s] { return View(ReportView{s}); });
    host.watch(&s);
    host.resize(1040, 760);
    host.show();
    host.rebuildNow();
    const QPoint pill = host.tagRects()["hero.pill"].center().toPoint();
    QHelpEvent help(QEvent::ToolTip, pill, host.mapToGlobal(pill));
    QApplication::sendEvent(&host, &help);
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(personalityProfile(r).blurb));
    QToolTip::hideText();

    EXPECT_FALSE(s.showStory());
    QTest::mouseClick(&host, Qt::LeftButton, {}, host.tagRects()["hero.play"].center().toPoint());
    EXPECT_TRUE(s.showStory());
}

TEST_F(ReportViewTest, FooterIsCentredUnderTheColumn) {
    AppState& s = showing(richResult());
    const Rects r = tagRects(ReportView{s}.reportColumn(), {1040, 20000});
    const QRectF footer = rectOf(r, "report.footer");
    EXPECT_NEAR(footer.center().x(), 520, 0.01);
    EXPECT_NEAR(footer.bottom(), rectOf(r, "report.column").bottom() - 40, 0.01);
    expectSameSize(r, "report.footer",
                   Text(reportText::footer(richResult().generated)).font(Font::rounded(12)),
                   "the footer line");
}

// The whole column at a window width over the window-high backdrop, as it scrolls by.
QImage renderPage(AppState& s, const QString& file, qreal width = 1100) {
    const View column = ReportView{s}.reportColumn();
    const qreal height = rectOf(tagRects(column, {width, 100000}), "report.column").height();
    const View page = ZStack(Alignment::top(), {Color(Palette::cream),
                                                View(Backdrop()).frame(std::nullopt, 760), column});
    const QImage img = renderImage(page, {width, height}, 2);
    EXPECT_TRUE(img.save(reportOutput(file))) << file.toStdString();
    return img;
}

TEST_F(ReportViewTest, WholePagesForALook) {
    const QImage rich = renderPage(showing(richResult()), "report-rich.png");
    EXPECT_GT(rich.height(), 2 * 3000);
    renderPage(showing(emptyResult()), "report-empty.png");
    renderPage(showing(yearResult(2024)), "report-year.png");
    // A heavy user's real data at the window widths people use.
    AppState& heavy = showing(heavyResult(), "full");
    for (const int width : {860, 900, 1040})
        renderPage(heavy, QStringLiteral("report-heavy-%1.png").arg(width), width);

    // The window at its default size: the top bar above the start of the column.
    AnalysisResult r = richResult();
    AppState& s = showing(r);
    const QImage window = renderImage(ReportView{s}, {1040, 760}, 2);
    EXPECT_TRUE(window.save(reportOutput("report-window.png")));
    EXPECT_EQ(window.size(), QSize(2080, 1520));
    // Opaque everywhere: the backdrop is under everything.
    EXPECT_EQ(window.pixelColor(4, 1500).alpha(), 255);
    EXPECT_EQ(window.pixelColor(2070, 4).alpha(), 255);
}

// Writes `json` where the cache file lies, as a crafted file would stand there.
void writeCacheText(const nlohmann::json& json) {
    ASSERT_TRUE(saveCache(richResult())); // makes the folder
    QFile f(*cacheFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string text = json.dump();
    ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
}

// A cache with 100,000 hourly counts (232 KB) made one bar each: it is no cache at all.
TEST_F(ReportViewTest, CacheWithAHundredThousandHoursIsNoCache) {
    nlohmann::json j = nlohmann::json(encodeReport(richResult()));
    j["byHour"] = std::vector<int64_t>(100'000, 3);
    writeCacheText(j);
    AppState& s = makeState();
    s.start();
    EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::permission);
    EXPECT_FALSE(s.result().has_value());
}

// The two people talked to most and the first group with million-character first names, in
// every list they stand in: the report costs about what a normal one does, its names cut to
// their lines, and it looks the same as with names of a few thousand characters.
// (Shaping them whole took 72 s for one screenshot.)
TEST_F(ReportViewTest, MillionCharacterNamesShapeWhatTheirLinesShow) {
    auto named = [](const std::string& first) {
        AnalysisResult r = richResult();
        const std::set<std::string> keys = {r.topPeople.at(0).key, r.topPeople.at(1).key};
        for (auto* list : {&r.topPeople, &r.leftOnReadByYou, &r.leftYouOnRead, &r.fastestRepliers,
                           &r.slowestRepliers, &r.longestStreaks, &r.mostDoubleTexted})
            for (PersonStat& p : *list)
                if (keys.count(p.key))
                    p.name = first + " Smith";
        r.topGroups.at(0).name = first;
        return nlohmann::json(encodeReport(r));
    };
    auto shapedFor = [&](const nlohmann::json& cache, Rects& rects) {
        writeCacheText(cache);
        AppState& s = makeState();
        s.start();
        EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::report);
        const uint64_t before = platform::detail::shapedCharacters();
        rects = tagRects(ReportView{s}.reportColumn(), {1100, 100000});
        return platform::detail::shapedCharacters() - before;
    };
    Rects thousands, hundredThousand, million;
    shapedFor(named(std::string(3'000, 'm')), thousands);
    const uint64_t tenfoldCost = shapedFor(named(std::string(100'000, 'm')), hundredThousand);
    const uint64_t millionCost = shapedFor(named(std::string(1'000'000, 'm')), million);
    // Past what the lines hold, a longer name costs nothing more, and far less than itself.
    EXPECT_EQ(millionCost, tenfoldCost);
    EXPECT_LT(millionCost, 500'000u);
    ASSERT_EQ(million.size(), thousands.size());
    for (const auto& [tag, rect] : thousands) {
        ASSERT_TRUE(million.count(tag)) << tag.toStdString();
        EXPECT_NEAR(million.at(tag).width(), rect.width(), 0.01) << tag.toStdString();
        EXPECT_NEAR(million.at(tag).top(), rect.top(), 0.01) << tag.toStdString();
    }
    EXPECT_LE(rectOf(million, "report.column").width(), 960.01);
}

} // namespace
} // namespace vesklar
