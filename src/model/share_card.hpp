// The eight kinds of share card: their order, raw values, identity and display titles.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesklar {

enum class ShareCard {
    topPeople,
    sentCount,
    streak,
    replyTime,
    emoji,
    peakHour,
    doubleText,
    laugh
};

namespace shareCard {

// Declaration order, which is also the order of the share sheet's list.
inline constexpr std::array<ShareCard, 8> allCases{
    ShareCard::topPeople, ShareCard::sentCount, ShareCard::streak,     ShareCard::replyTime,
    ShareCard::emoji,     ShareCard::peakHour,  ShareCard::doubleText, ShareCard::laugh};

// The case name, letter for letter.
constexpr std::string_view rawValue(ShareCard c) {
    switch (c) {
    case ShareCard::topPeople:
        return "topPeople";
    case ShareCard::sentCount:
        return "sentCount";
    case ShareCard::streak:
        return "streak";
    case ShareCard::replyTime:
        return "replyTime";
    case ShareCard::emoji:
        return "emoji";
    case ShareCard::peakHour:
        return "peakHour";
    case ShareCard::doubleText:
        return "doubleText";
    case ShareCard::laugh:
        return "laugh";
    }
    return "topPeople";
}

// Exact, case-sensitive match of the whole text; anything else gives nothing.
constexpr std::optional<ShareCard> fromRaw(std::string_view raw) {
    for (ShareCard c : allCases) {
        if (rawValue(c) == raw)
            return c;
    }
    return std::nullopt;
}

// Identity of a card where it is a list item or presents a sheet: its raw value.
inline std::string id(ShareCard c) {
    return std::string(rawValue(c));
}

// The card's name in the share sheet's list and in saved file names; never drawn on the card.
constexpr std::string_view title(ShareCard c) {
    switch (c) {
    case ShareCard::topPeople:
        return "Top people";
    case ShareCard::sentCount:
        return "Texts sent";
    case ShareCard::streak:
        return "Longest streak";
    case ShareCard::replyTime:
        return "Reply speed";
    case ShareCard::emoji:
        return "Top emoji";
    case ShareCard::peakHour:
        return "Peak hour";
    case ShareCard::doubleText:
        return "Double texts";
    case ShareCard::laugh:
        return "How I laugh";
    }
    return "Top people";
}

} // namespace shareCard
} // namespace vesklar

// Cards hash as their raw value text, so a card and its identity land in the same bucket.
template <> struct std::hash<vesklar::ShareCard> {
    std::size_t operator()(vesklar::ShareCard c) const noexcept {
        return std::hash<std::string_view>{}(vesklar::shareCard::rawValue(c));
    }
};
