// One share card: backdrop, header, the card's own body, footer, on a 540 x 960 point canvas.
#include "ui/share/share_card_view.hpp"

#include "engine/derived.hpp"
#include "engine/formatters.hpp"
#include "ui/share/card_texts.hpp"
#include "ui/kit/brand_frame.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_text.hpp"

namespace vesklar {

using namespace platform;

namespace {

// Header, body and footer keep this far from the card's sides.
constexpr qreal sidePadding = 44;

// The three text styles the bodies share.
View title(const QString& text) {
    // The 28-point title style. fixedSize(false, true) keeps the width bound to the card but lets
    // the height grow, so long titles wrap instead of being cut.
    return Text(text)
        .font(Font::rounded(28, Weight::semibold))
        .foreground(Palette::ink)
        .fixedSize(false, true);
}

// The big accent number. It stays on one line and shrinks down to 40% of `size` before it is cut.
// Each card picks its own size, from 96 to 160.
View hero(const QString& text, qreal size) {
    return Text(text)
        .font(Font::rounded(size, Weight::heavy))
        .foreground(Palette::accent)
        .lineLimit(1)
        .minimumScaleFactor(0.4);
}

// keepUnitsTogether is applied before layout, so the wrapping can fall only where that function
// leaves a break.
View caption(const QString& text) {
    return Text(keepUnitsTogether(text))
        .font(Font::rounded(18))
        .foreground(Palette::muted)
        .fixedSize(false, true);
}

// Counts and labels that a damaged or extreme summary can make wide stay on their line,
// shrinking like the hero numbers before they are cut.
Text oneLine(Text text) {
    return text.lineLimit(1).minimumScaleFactor(0.4);
}

// At most five rows are shown, each with its rank, styled name, count and a bar scaled against the
// first person's total. Example: three people give "My top 3 people" and three rows. Tags count
// from 0, while ranks count from 1. An empty list leaves only the title and the closing caption.
View topPeopleBody(const AnalysisResult& r, NameStyle names) {
    const size_t shown = std::min(r.topPeople.size(), cardText::topPeopleShown);
    const int64_t maxT = cardText::topPeopleMax(r);
    Views rows{title(cardText::topPeopleTitle(shown))};
    for (size_t i = 0; i < shown; ++i) {
        const PersonStat& p = r.topPeople[i];
        rows.push_back(
            VStack(HAlign::leading, 8,
                   {HStack(VAlign::center, {Text(cardText::topPeopleRowName(i + 1, p, names))
                                                .font(Font::rounded(26, Weight::bold))
                                                .foreground(Palette::ink)
                                                .lineLimit(1)
                                                .tag(QString("name.%1").arg(i)),
                                            Spacer(),
                                            oneLine(Text(countText(p.total))
                                                        .font(Font::rounded(22, Weight::semibold))
                                                        .foreground(Palette::muted))}),
                    Capsule()
                        .fill(Palette::accent)
                        .frame(cardText::topPeopleBarWidth(p.total, maxT), 16)
                        .tag(QString("topbar.%1").arg(i))})
                .tag(QString("row.%1").arg(i)));
    }
    // The caption comes last, under the final bar.
    rows.push_back(caption("messages, both directions"));
    return VStack(HAlign::leading, 22, std::move(rows));
}

// The sent count is the hero. The title under it adds the first year, and the caption adds
// received messages and the busiest day.
View sentCountBody(const AnalysisResult& r) {
    return VStack(HAlign::leading, 10,
                  {title("I've sent"), hero(countText(r.sent), 120).tag("hero"),
                   title(cardText::sentSinceTitle(r)), caption(cardText::sentCaption(r))});
}

// The streak length is the 160-point hero, with the partner's name or "nobody" under it.
View streakBody(const AnalysisResult& r, NameStyle names) {
    return VStack(HAlign::leading, 10,
                  {hero(cardText::streakNumber(r), 160).tag("hero"),
                   title(cardText::streakTitle(r, names)).tag("title"),
                   caption("Consecutive days with at least one text either way.")});
}

// The hero is the user's own median reply time, and the caption gives the others' median. The
// tagged "fastest" line is added only when there is a fastest replier.
View replyTimeBody(const AnalysisResult& r, NameStyle names) {
    Views rows{title("I reply in a median of"),
               hero(uiText(formatMinutes(r.overallMyMedianReplyMin)), 96).tag("hero"),
               caption(cardText::replyCaption(r))};
    if (auto fastest = cardText::fastestCaption(r, names))
        rows.push_back(caption(*fastest).tag("fastest"));
    return VStack(HAlign::leading, 10, std::move(rows));
}

// Shows up to three emoji, each beside its count. An empty list leaves only the title.
View emojiBody(const AnalysisResult& r) {
    Views rows{title("My most used emoji")};
    const size_t shown = std::min<size_t>(r.emojiTop.size(), 3);
    for (size_t i = 0; i < shown; ++i) {
        const CountItem& e = r.emojiTop[i];
        rows.push_back(HStack(VAlign::center, 22,
                              {oneLine(Text(uiText(e.label)).font(Font::system(96))),
                               oneLine(Text(countText(e.count))
                                           .font(Font::rounded(48, Weight::bold))
                                           .foreground(Palette::accent))})
                           .tag(QString("emoji.%1").arg(i)));
    }
    return VStack(HAlign::leading, 18, std::move(rows));
}

// Draws 24 bars for hours 0 to 23. Only the peak hour is filled with the accent colour; the others
// use coral at 45% opacity. Heights are scaled against the busiest hour's count. Bottom alignment
// inside a frame of hourChartHeight makes the bars rise from one baseline. A nil width lets the
// stack share out the width among them.
View peakHourBody(const AnalysisResult& r) {
    const int64_t ph = peakHour(r);
    const int64_t maxH = busiestHourCount(r);
    Views bars;
    for (int h = 0; h < 24; ++h) {
        const QColor fill = h == ph ? Palette::accent : withOpacity(Palette::coral, 0.45);
        bars.push_back(RoundedRectangle(3)
                           .fill(fill)
                           .frame(std::nullopt, cardText::hourBarHeight(hourCount(r, h), maxH))
                           .tag(QString("bar.%1").arg(h)));
    }
    return VStack(HAlign::leading, 12,
                  {title("My peak texting hour"), hero(hourLabel(ph), 110).tag("hero"),
                   HStack(VAlign::bottom, 5, std::move(bars))
                       .frame(std::nullopt, cardText::hourChartHeight)
                       .tag("chart"),
                   caption(cardText::peakCaption(r))});
}

// Reads top to bottom as one sentence: the name title, the count, then "times".
View doubleTextBody(const AnalysisResult& r, NameStyle names) {
    return VStack(HAlign::leading, 10,
                  {title(cardText::doubleTextTitle(r, names)),
                   hero(cardText::doubleTextNumber(r), 160).tag("hero"), title("times"),
                   caption("Three or more in a row before they answered. No regrets.")});
}

// Unlike the emoji card, every laugh entry gets a row; there is no cap here.
View laughBody(const AnalysisResult& r) {
    Views rows{title("How I laugh")};
    for (size_t i = 0; i < r.laugh.size(); ++i) {
        const CountItem& l = r.laugh[i];
        rows.push_back(HStack(VAlign::center, {oneLine(Text(uiText(l.label))
                                                           .font(Font::rounded(44, Weight::bold))
                                                           .foreground(Palette::ink)),
                                               Spacer(),
                                               oneLine(Text(countText(l.count))
                                                           .font(Font::rounded(40, Weight::heavy))
                                                           .foreground(Palette::accent))})
                           .tag(QString("laugh.%1").arg(i)));
    }
    return VStack(HAlign::leading, 16, std::move(rows));
}

// The period header is given the summary's year, inset from the sides and 60 points from the top.
View cardHeader(const AnalysisResult& r) {
    return View(PeriodHeader{r.year, 15, Palette::orange})
        .padding(Edge::horizontal, sidePadding)
        .padding(Edge::top, 60);
}

// The brand footer, inset from the sides and 50 points from the bottom.
View cardFooter() {
    return View(BrandFooter{30, 18, 14, Palette::ink, Palette::faint})
        .tag("footer")
        .padding(Edge::horizontal, sidePadding)
        .padding(Edge::bottom, 50);
}

} // namespace

// Only the cards that show names receive the NameStyle. A value outside the listed cases falls
// through to an empty View.
View shareCardBody(ShareCard card, const AnalysisResult& r, NameStyle names) {
    switch (card) {
    case ShareCard::topPeople:
        return topPeopleBody(r, names);
    case ShareCard::sentCount:
        return sentCountBody(r);
    case ShareCard::streak:
        return streakBody(r, names);
    case ShareCard::replyTime:
        return replyTimeBody(r, names);
    case ShareCard::emoji:
        return emojiBody(r);
    case ShareCard::peakHour:
        return peakHourBody(r);
    case ShareCard::doubleText:
        return doubleTextBody(r, names);
    case ShareCard::laugh:
        return laughBody(r);
    }
    return View();
}

// The warm backdrop fills the canvas behind the column. The two spacers around the body split the
// leftover height, so the body sits centred between the header and the footer.
View ShareCardView::body() const {
    const WarmBackdrop backdrop{Palette::cream,
                                Palette::peach,
                                {withOpacity(Palette::coral, 0.18), 520, 220, -380},
                                {withOpacity(Palette::yellow, 0.16), 420, -240, 420}};
    return ZStack(Alignment::center(),
                  {backdrop, VStack(HAlign::center, 0,
                                    {cardHeader(r), Spacer(),
                                     shareCardBody(card, r, names)
                                         .tag("body")
                                         .padding(Edge::horizontal, sidePadding),
                                     Spacer(), cardFooter()})})
        .frame(shareCardSize.width(), shareCardSize.height(), Alignment::center())
        .tag("card");
}

// Builds the card view and renders it at shareCardSize, multiplied by shareCardExportScale.
QImage renderShareCard(ShareCard card, const AnalysisResult& r, NameStyle names) {
    return renderImage(ShareCardView{card, r, names}, shareCardSize, shareCardExportScale);
}

} // namespace vesklar
