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

// A thread with fewer period events than this is not measured.
inline constexpr size_t minimumPeriodEvents = 5;

// The maximal runs of one year in `events`, appended in stored order. Years follow the dates
// but where a zone stepped back over a New Year's midnight: as a rule one run a year.
void appendYearRuns(std::span<const MessageStore::Event> events,
                    std::vector<MessageStore::YearRun>& out);

// The events of the period (all when no year), in stored order, from the thread's year runs: a
// view of the thread's events, or of `scratch` when the year has several runs.
std::span<const MessageStore::Event> periodEvents(const MessageStore::Thread& thread,
                                                  std::optional<int64_t> year,
                                                  std::span<const MessageStore::YearRun> runs,
                                                  std::vector<MessageStore::Event>& scratch);

// Nothing for a thread with fewer than 5 period events.
std::optional<PersonStat> measurePerson(const MessageStore::Thread& thread,
                                        std::span<const MessageStore::Event> events, Instant now,
                                        const LocalZone& zone);
std::optional<GroupStat> measureGroup(const MessageStore::Thread& thread,
                                      std::span<const MessageStore::Event> events,
                                      const LocalZone& zone);

} // namespace vesklar
