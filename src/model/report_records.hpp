// The element records of a report: one person, one group chat, one labelled count.
#pragma once

#include "model/record_fields.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace vesklar {

// One person: a one-to-one thread, all chats with the same normalized handle merged.
struct PersonStat {
    std::string key; // normalized handle
    std::string name;
    bool isNamed = false;
    int64_t total = 0;
    int64_t sent = 0;
    int64_t received = 0;
    std::string first; // day key
    std::string last;  // day key
    int64_t activeDays = 0;
    int64_t longestStreakDays = 0;
    std::optional<double> myMedianReplyMin;
    std::optional<double> theirMedianReplyMin;
    int64_t doubleTexts = 0;
    bool lastFromMe = false;
    int64_t daysSinceLast = 0;

    const std::string& id() const { return key; }
    bool operator==(const PersonStat&) const = default;

    // Every field in declaration order, as the JSON form and the hash see them.
    static constexpr auto fields() {
        return std::tuple{field("key", &PersonStat::key),
                          field("name", &PersonStat::name),
                          field("isNamed", &PersonStat::isNamed),
                          field("total", &PersonStat::total),
                          field("sent", &PersonStat::sent),
                          field("received", &PersonStat::received),
                          field("first", &PersonStat::first),
                          field("last", &PersonStat::last),
                          field("activeDays", &PersonStat::activeDays),
                          field("longestStreakDays", &PersonStat::longestStreakDays),
                          field("myMedianReplyMin", &PersonStat::myMedianReplyMin),
                          field("theirMedianReplyMin", &PersonStat::theirMedianReplyMin),
                          field("doubleTexts", &PersonStat::doubleTexts),
                          field("lastFromMe", &PersonStat::lastFromMe),
                          field("daysSinceLast", &PersonStat::daysSinceLast)};
    }
};
static_assert(listsEveryMember<PersonStat>);

// One group chat.
struct GroupStat {
    std::string key; // "chat:" + chat row id
    std::string name;
    int64_t members = 0;
    int64_t total = 0;
    int64_t sent = 0;
    int64_t received = 0;
    std::string first;
    std::string last;
    int64_t activeDays = 0;

    const std::string& id() const { return key; }
    bool operator==(const GroupStat&) const = default;

    // Every field in declaration order, as the JSON form and the hash see them.
    static constexpr auto fields() {
        return std::tuple{field("key", &GroupStat::key),
                          field("name", &GroupStat::name),
                          field("members", &GroupStat::members),
                          field("total", &GroupStat::total),
                          field("sent", &GroupStat::sent),
                          field("received", &GroupStat::received),
                          field("first", &GroupStat::first),
                          field("last", &GroupStat::last),
                          field("activeDays", &GroupStat::activeDays)};
    }
};
static_assert(listsEveryMember<GroupStat>);

// A labelled count: a month, day, year, emoji, word or laugh.
struct CountItem {
    std::string label;
    int64_t count = 0;

    const std::string& id() const { return label; }
    bool operator==(const CountItem&) const = default;

    // Every field in declaration order, as the JSON form and the hash see them.
    static constexpr auto fields() {
        return std::tuple{field("label", &CountItem::label), field("count", &CountItem::count)};
    }
};
static_assert(listsEveryMember<CountItem>);

// Hashes over every listed field; an optional adds a presence flag, 0.0 == -0.0.
std::size_t hashValue(const PersonStat& p);
std::size_t hashValue(const GroupStat& g);
std::size_t hashValue(const CountItem& c);

} // namespace vesklar

template <> struct std::hash<vesklar::PersonStat> {
    std::size_t operator()(const vesklar::PersonStat& v) const { return vesklar::hashValue(v); }
};
template <> struct std::hash<vesklar::GroupStat> {
    std::size_t operator()(const vesklar::GroupStat& v) const { return vesklar::hashValue(v); }
};
template <> struct std::hash<vesklar::CountItem> {
    std::size_t operator()(const vesklar::CountItem& v) const { return vesklar::hashValue(v); }
};
