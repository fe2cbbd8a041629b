// Share card kinds: order, raw values, strict parsing, identity, titles.
#include "model/share_card.hpp"

#include <gtest/gtest.h>
#include <unordered_set>

namespace vesklar {

TEST(ShareCard, CasesInOrderWithRawValuesAndTitles) {
    struct Row {
        ShareCard card;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {ShareCard::topPeople, "topPeople", "Top people"},
        {ShareCard::sentCount, "sentCount", "Texts sent"},
        {ShareCard::streak, "streak", "Longest streak"},
        {ShareCard::replyTime, "replyTime", "Reply speed"},
        {ShareCard::emoji, "emoji", "Top emoji"},
        {ShareCard::peakHour, "peakHour", "Peak hour"},
        {ShareCard::doubleText, "doubleText", "Double texts"},
        {ShareCard::laugh, "laugh", "How I laugh"},
    };
    ASSERT_EQ(shareCard::allCases.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(shareCard::allCases[i], rows[i].card) << i;
        EXPECT_EQ(shareCard::rawValue(rows[i].card), rows[i].raw);
        EXPECT_EQ(shareCard::id(rows[i].card), rows[i].raw);
        EXPECT_EQ(shareCard::title(rows[i].card), rows[i].title);
        EXPECT_EQ(shareCard::fromRaw(rows[i].raw), rows[i].card);
    }
}

TEST(ShareCard, FromRawMatchesWholeTextExactly) {
    for (const char* text : {"TopPeople", "top people", "", " topPeople", "topPeople ", "laughs"}) {
        EXPECT_EQ(shareCard::fromRaw(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(ShareCard, HashesAsItsRawValue) {
    EXPECT_EQ(std::hash<ShareCard>{}(ShareCard::replyTime),
              std::hash<std::string_view>{}("replyTime"));
    std::unordered_set<ShareCard> all(shareCard::allCases.begin(), shareCard::allCases.end());
    EXPECT_EQ(all.size(), 8u);
}

} // namespace vesklar
