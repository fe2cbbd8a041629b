// Share card kinds: order, raw values, strict parsing, identity, titles.
#include "model/share_card.hpp"

#include <gtest/gtest.h>
#include <unordered_map>
#include <unordered_set>

namespace vesklar {

// Each row fixes a card's place in `allCases`, its raw value (which is also its id), its title,
// and that `fromRaw` maps the raw value back to the card.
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
    // Checking the count first keeps the indexing of `allCases` in the loop in range.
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
    // Other case, spaces inside or around, the empty text and a near name all give no card.
    for (const char* text : {"TopPeople", "top people", "", " topPeople", "topPeople ", "laughs"}) {
        EXPECT_EQ(shareCard::fromRaw(text), std::nullopt) << '"' << text << '"';
    }
}

// Cards key hashed containers: the eight are eight keys, each found again, and no two cards
// share a hash.
TEST(ShareCard, KeysHashedContainers) {
    // The map checks that each card is a distinct key that is found again; the set of hash values
    // checks that no two cards share one.
    std::unordered_map<ShareCard, std::string_view> titles;
    std::unordered_set<size_t> hashes;
    for (ShareCard c : shareCard::allCases) {
        titles.emplace(c, shareCard::title(c));
        hashes.insert(std::hash<ShareCard>{}(c));
    }
    EXPECT_EQ(titles.size(), 8u);
    EXPECT_EQ(hashes.size(), 8u);
    for (ShareCard c : shareCard::allCases)
        EXPECT_EQ(titles.at(c), shareCard::title(c)) << shareCard::rawValue(c);
}

} // namespace vesklar
