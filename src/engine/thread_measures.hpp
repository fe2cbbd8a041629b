// The figures of one conversation thread in a period: streaks, reply medians, double texts.
#pragma once

#include "engine/message_store.hpp"
#include "model/report_records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vesklar {

class LocalZone;

std::optional<double> median(std::vector<double> values);
int64_t longestStreak(std::vector<int64_t> days);
// (mine, theirs) in minutes, not rounded; gaps over a day are no replies.
std::pair<std::optional<double>, std::optional<double>>
replyMedians(std::span<const MessageStore::Event> events);
int64_t countDoubleTexts(std::span<const MessageStore::Event> events);
// round(x * 10) / 10, halves away from zero.
double roundToTenth(double x);

// The events of the period (all when no year), in stored order: a view of the thread's events
// or of `scratch`, which holds the year's.
std::span<const MessageStore::Event> periodEvents(const MessageStore::Thread& thread,
                                                  std::optional<int64_t> year,
                                                  std::vector<MessageStore::Event>& scratch);

// Nothing for a thread with fewer than 5 period events.
std::optional<PersonStat> measurePerson(const MessageStore::Thread& thread,
                                        std::span<const MessageStore::Event> events, Instant now,
                                        const LocalZone& zone);
std::optional<GroupStat> measureGroup(const MessageStore::Thread& thread,
                                      std::span<const MessageStore::Event> events,
                                      const LocalZone& zone);

} // namespace vesklar
