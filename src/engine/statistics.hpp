// The statistics behind MessageStore::compute, with the threads they may use.
#pragma once

#include "engine/concurrency.hpp"
#include "engine/message_store.hpp"

namespace vesklar {

// The report of one local year (absent: all time); the same for every concurrency.
AnalysisResult computeStatistics(const MessageStore& store, std::optional<int64_t> year,
                                 bool excludeGroups, Instant now, const Concurrency& concurrency);

} // namespace vesklar
