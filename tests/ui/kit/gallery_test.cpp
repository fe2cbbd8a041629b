// Every kit view with sample data in a section: each saved on its own and checked for its
// badge, card and share button, and all of them on one contact sheet.
#include "fixtures/colour_compare.hpp"
#include "fixtures/sample_results.hpp"
#include "kit_test_support.hpp"
#include "platform/view/containers.hpp"
#include "ui/kit/app_icon_view.hpp"
#include "ui/kit/bar_chart.hpp"
#include "ui/kit/buttons.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/dual_bars.hpp"
#include "ui/kit/emoji_grid.hpp"
#include "ui/kit/empty_note.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/people_list.hpp"
#include "ui/kit/ranked_bars.hpp"
#include "ui/kit/section.hpp"
#include "ui/kit/stat_tile.hpp"
#include "ui/kit/tapback_grid.hpp"
#include "ui/kit/word_cloud.hpp"

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

// One gallery entry: the parts a Section is built from (title, icon, tint, an optional caption and
// share card), the body view, and the width its own PNG is rendered at; with the 24 of padding the
// tests add, the section itself ends up 48 narrower than that width.
struct Sample {
    QString title;
    QString icon;
    QColor tint;
    std::optional<QString> caption;
    std::optional<ShareCard> share;
    View body;
    qreal width; // of the single PNG
};

// Eleven entries, in the order the tests index them: each PNG is named by its index, and the
// contact sheet sends even indices to the left column and odd ones to the right.
std::vector<Sample> samples() {
    // The names include one made only of digits and a plus sign, one that starts with a non-ASCII
    // letter and one too long for most columns, and one of the counts is zero.
    const std::vector<PersonStat> people{
        person("a", "Maya Lindqvist", 3200, 2950), person("b", "Jonas Berg", 1500, 2100),
        person("c", "+15551234567", 0, 640), person("d", "\u00DFophie Kraus", 420, 180),
        person("e", "Ana Lucia Ferreira Costa da Silva", 300, 260)};

    // Hourly counts indexed 0 to 23, paired with the 24 hour labels built below; index 19, which
    // the BarChart below receives, holds the largest count, 96.
    std::vector<int64_t> hours{4,  2,  1,  0,  0,  1,  6,  18, 30, 34, 40, 52,
                               61, 55, 47, 44, 50, 63, 80, 96, 88, 70, 41, 15};
    std::vector<QString> hourNames;
    for (int h = 0; h < 24; ++h)
        hourNames.push_back(hourLabel(h));
    // Copied into a vector because BarChart takes its labels as a std::vector<QString>.
    std::vector<QString> weekdays(weekdayShortNames.begin(), weekdayShortNames.end());

    const std::vector<CountItem> emoji{
        {"\U0001F602", 2412}, {"\u2764\uFE0F", 1310}, {"\U0001F62D", 804}, {"\U0001F44D", 650},
        {"\U0001F60A", 402},  {"\U0001F525", 333},    {"\U0001F64F", 210}, {"\U0001F973", 95}};
    // Counts descend, so the first word carries the largest count and every other chip in the
    // cloud is sized and faded relative to it.
    const std::vector<CountItem> words{
        {"haha", 1234},    {"okay", 980},   {"tonight", 640}, {"love", 610},  {"coffee", 420},
        {"tomorrow", 388}, {"sure", 300},   {"yes", 260},     {"maybe", 190}, {"train", 150},
        {"dinner", 120},   {"weekend", 95}, {"sorry", 80},    {"home", 60},   {"later", 40}};

    // Six tiles for the adaptive grid below, whose items are at least 200 wide with 12 between
    // them, so how many tiles share a row depends on the sample's 760 width.
    Views tiles{
        StatTile{"sent by you", countText(48213), "paperplane.fill", Palette::accent},
        StatTile{"received", countText(51877), "tray.fill", Palette::orange},
        StatTile{"people", countText(86), "person.2.fill", Palette::green},
        StatTile{"longest streak", "212 days", "flame.fill", Palette::coral},
        StatTile{"busiest day", weekdayNames[4], "calendar", Palette::yellow},
        StatTile{"median reply", QString::fromStdString(formatMinutes(14.0)), "clock.fill",
                 Palette::muted},
    };

    // The entries with a ShareCard are the ones whose header should show a share button; the badge
    // and share-button test checks for it only when share is set.
    return {
        {"Buttons", "sparkles", Palette::coral, "Primary, soft and icon", std::nullopt,
         HStack(VAlign::center, 14,
                {
                    PrimaryButton{"Open Settings", "gearshape", [] {}},
                    PrimaryButton{"Try again", std::nullopt, [] {}},
                    SoftButton{"Not now", std::nullopt, [] {}},
                    SoftButton{"Reveal", "folder", [] {}},
                    IconButton{"square.and.arrow.up", "Share this as a card", [] {}},
                    AppIconView{26},
                    AppIconView{72},
                }),
         760},
        {"When you text", "clock.fill", Palette::orange, "By hour of the day", ShareCard::peakHour,
         BarChart{hours, hourNames, Palette::orange, 110, 3, 19}, 640},
        {"Weekdays", "calendar", Palette::accent, std::nullopt, std::nullopt,
         BarChart{
             {820, 760, 790, 900, 1210, 1430, 980}, weekdays, Palette::accent, 90, 1, std::nullopt},
         520},
        {"Longest streaks", "flame.fill", Palette::green, "Days in a row", ShareCard::streak,
         RankedBars{{{"a", "Maya Lindqvist", 212, "212 days"},
                     {"b", "Jonas Berg", 96, "96 days"},
                     {"c", "A very long name that cannot fit in the column", 31, "31 days"},
                     {"d", "Nobody", 0, "0 days"}},
                    Palette::green},
         640},
        {"Who you talk to", "person.2.fill", Palette::accent, "Sent and received",
         ShareCard::topPeople, DualBars{people}, 640},
        {"Fastest repliers", "hare.fill", Palette::green, std::nullopt, std::nullopt,
         PeopleList{people, [](const PersonStat& p) { return countText(p.total); }, Palette::green},
         520},
        {"Your emoji", "face.smiling.fill", Palette::yellow, std::nullopt, ShareCard::emoji,
         EmojiGrid{emoji}, 520},
        {"Reactions", "heart.fill", Palette::accent, "given \u00B7 received", std::nullopt,
         TapbackGrid{{{"love", 1234}, {"like", 640}, {"laugh", 320}, {"question", 12}},
                     {{"love", 980}, {"like", 410}, {"dislike", 3}, {"emphasize", 77}}},
         520},
        {"Words you use most", "text.bubble.fill", Palette::coral, std::nullopt, std::nullopt,
         WordCloud{words}, 640},
        {"At a glance", "chart.bar.fill", Palette::accent, std::nullopt, std::nullopt,
         LazyVGrid(GridItem::adaptive(200, infinity, 12), HAlign::center, 12, tiles), 760},
        {"Nothing here", "eye.slash.fill", Palette::faint, std::nullopt, std::nullopt,
         EmptyNote{"No emoji in this period."}, 520},
    };
}

// The "body" tag goes on the body inside the Section, so the tests can compare the body's rect
// with the whole section's rect.
View sectionOf(const Sample& s) {
    return Section{s.title, s.icon, s.tint, s.caption, s.share, s.body.tag("body")};
}

// Tall enough for the content: the view's height at the width, plus the margins.
QSizeF fitted(const View& view, qreal width) {
    // The view is laid out top-aligned at the given width with a 4000-tall proposal, so it takes
    // its natural height rather than a height pushed on it from outside.
    const Rects r =
        tagRects(view.tag("measure").frame(width, std::nullopt, Alignment::top()), {width, 4000});
    // The height is rounded up, and 1 is added so a fractional edge is not cut off; a measured
    // 312.4 gives 314.
    return {width, std::ceil(rectOf(r, "measure").height()) + 1};
}

// Source-over blending of a colour at the given opacity onto an opaque colour, channel by channel,
// giving an opaque result; white at 0.78 gives each channel 0.78 + 0.22 times the page's channel.
QColor over(QColor top, qreal opacity, QColor below) {
    return QColor::fromRgbF(top.redF() * opacity + below.redF() * (1 - opacity),
                            top.greenF() * opacity + below.greenF() * (1 - opacity),
                            top.blueF() * opacity + below.blueF() * (1 - opacity));
}

// Compares with a tolerance of 4 and prints the label of the sampled region when the colours
// differ.
void expectColour(QColor got, QColor want, const char* what) {
    EXPECT_TRUE(testing::colourNear(got, want, 4)) << what;
}

TEST(KitGalleryTest, EverySectionShowsItsBadgeCardAndShareButton) {
    const std::vector<Sample> all = samples();
    for (size_t i = 0; i < all.size(); ++i) {
        const Sample& sample = all[i];
        SCOPED_TRACE(sample.title.toStdString());
        // The 24 of padding puts bare page on every side, so the pixel at (4, 4) below is the page
        // colour and the section is sample.width - 48 wide.
        const View padded = sectionOf(sample).tag("section").padding(24);
        const QSizeF size = fitted(padded, sample.width);
        // The index is zero-padded to two digits, so the files come out as kit_00.png to
        // kit_10.png and sort in gallery order.
        const QImage img = renderSample(
            padded, size, QStringLiteral("kit_%1.png").arg(i, 2, 10, QLatin1Char('0')));
        const Rects r = tagRects(padded, size);
        const QRectF section = rectOf(r, "section");
        const QRectF body = rectOf(r, "body");
        EXPECT_NEAR(section.width(), sample.width - 48, 0.01);
        // The body sits on the card, 20 in from its edges, below the header row.
        EXPECT_GE(body.left(), section.left() + 20 - 0.01);
        EXPECT_LE(body.right(), section.right() - 20 + 0.01);
        EXPECT_NEAR(section.bottom(), body.bottom() + 20, 0.01);

        const QColor page = Palette::cream;
        expectColour(pixelAt(img, {4, 4}), page, "page");
        // The card: white at 0.78 over the page, inside its padding above the body (clear of
        // the shadows the body's own views cast).
        expectColour(pixelAt(img, {section.left() + 10, body.top() - 14}),
                     over(Qt::white, 0.78, page), "card");
        // The header row ends 12 above the card, whose content starts 20 further down.
        const qreal headerMiddle = (section.top() + body.top() - 32) / 2;
        // For example, with the section's top at 24 and the body's top at 120, the header ends at
        // 88 and its middle is at 56; the badge is sampled 4 in from the card's left edge at that
        // height.
        expectColour(pixelAt(img, {section.left() + 4, headerMiddle}),
                     over(sample.tint, 0.14, page), "badge");
        // This is sampled 4 in from the card's right edge at the header's middle. A section with a
        // share card shows white at 0.85 there; a section without one shows the bare page.
        const QColor trailing = pixelAt(img, {section.right() - 4, headerMiddle});
        if (sample.share)
            expectColour(trailing, over(Qt::white, 0.85, page), "share button");
        else
            expectColour(trailing, page, "no share button");
    }
}

TEST(KitGalleryTest, TheContactSheetHoldsEverySectionInTwoColumns) {
    const std::vector<Sample> all = samples();
    Views left, right;
    for (size_t i = 0; i < all.size(); ++i)
        (i % 2 == 0 ? left : right)
            .push_back(sectionOf(all[i]).tag(QStringLiteral("sheet.%1").arg(i)));

    // Two of the gallery's people, shown again with NameStyle::initials so that both DualBars and
    // PeopleList display the shorter name form.
    const std::vector<PersonStat> two{person("a", "Maya Lindqvist", 3200, 2950),
                                      person("d", "\u00DFophie Kraus", 420, 180)};
    const View initials =
        Section{"Initials only",
                "person.2.fill",
                Palette::accent,
                "The stored name style applies",
                std::nullopt,
                VStack(HAlign::leading, 16,
                       {
                           DualBars{two, NameStyle::initials},
                           PeopleList{two, [](const PersonStat& p) { return countText(p.sent); },
                                      Palette::orange, NameStyle::initials},
                       })};
    // Index 11, after the eleven samples, keeps the "sheet.N" scheme so the checks below find it
    // along with the rest. Being odd, it lands in the right column, which then holds six sections,
    // as the left does.
    right.push_back(initials.tag(QStringLiteral("sheet.%1").arg(all.size())));

    const View sheet =
        HStack(VAlign::top, 32,
               {VStack(HAlign::leading, 34, left).frame(720, std::nullopt, Alignment::top()),
                VStack(HAlign::leading, 34, right).frame(640, std::nullopt, Alignment::top())})
            .padding(40);
    // 720 + 640 for the columns, 32 between them and 40 of padding on each side gives 1472 wide.
    const QSizeF size = fitted(sheet, 720 + 640 + 32 + 80);
    const QImage img = renderSample(sheet, size, "kit_contact_sheet.png");
    // The sample is rendered at scale 2, so 1472 points become a 2944-pixel-wide image.
    EXPECT_EQ(img.size(), (size * 2).toSize());

    // Against each section laid out on its own at its column's width: on the sheet it keeps
    // that height (its column neither squeezes nor stretches it), fills the column, and sits
    // below the one before it in its column without touching it.
    std::vector<View> sections;
    // Built in the same order as the "sheet.N" tags, so sections[i] is the view placed as sheet.i.
    for (const Sample& sample : all)
        sections.push_back(sectionOf(sample));
    sections.push_back(initials);
    const Rects r = tagRects(sheet, size);
    // Each column is told apart only by its left edge. The map holds the bottom of the last
    // section seen in that column, so that the next section can be checked against it.
    std::map<qreal, qreal> columnBottom; // by the column's left edge
    for (size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        const QRectF placed = rectOf(r, QStringLiteral("sheet.%1").arg(i));
        // Even indices among the samples are placed in the 720 column; every other index, the
        // initials section included, is in the 640 column.
        const bool leftColumn = i % 2 == 0 && i < all.size();
        const qreal width = leftColumn ? 720 : 640;
        // The same section is laid out alone with the same top-aligned frame used when fitting a
        // view. A height that matches shows that the sheet's stacks neither squeezed nor stretched
        // it.
        const QRectF alone = rectOf(
            tagRects(View(sections[i]).tag("alone").frame(width, std::nullopt, Alignment::top()),
                     {width, 4000}),
            "alone");
        EXPECT_NEAR(placed.height(), alone.height(), 0.01);
        EXPECT_NEAR(placed.width(), width, 0.01);
        EXPECT_GE(placed.top(), 0);
        EXPECT_LE(placed.bottom(), size.height() + 0.01) << "inside the picture";
        // The first section in a column has no entry yet, so it is not compared with anything.
        if (auto it = columnBottom.find(placed.left()); it != columnBottom.end()) {
            EXPECT_GT(placed.top(), it->second) << "below the section before it";
        }
        columnBottom[placed.left()] = placed.bottom();
        // Drawn: the card's surface inside its bottom corner, not the bare page.
        expectColour(pixelAt(img, {placed.left() + 10, placed.bottom() - 10}),
                     over(Qt::white, 0.78, Palette::cream), "card");
    }
    // Exactly two distinct left edges means every section landed in one of the two columns.
    EXPECT_EQ(columnBottom.size(), 2u) << "two columns";
}

} // namespace
} // namespace vesklar
