// The loader behind MessageStore::load and loadForCommandLine, with the threads it may use.
#pragma once

#include "engine/concurrency.hpp"
#include "engine/message_store.hpp"

namespace vesklar {

// The one statement over the message rows; the optional columns read as NULL and 0 when the
// message table lacks them.
std::string messageStatement(const std::set<std::string>& messageColumns);

// What becomes of the store: kept for a session, its growing vectors give back their slack; read
// once by a command whose process then ends, the copy that takes would only cost time.
enum class StoreUse { kept, readOnce };

// Reads chat.db and the contacts into a new store, every table from one committed state of the
// database. Every progress report goes to `sink` on the calling thread, in order; the result is
// the same for every concurrency. A requested stop ends the load early with "cancelled".
Result<std::shared_ptr<const MessageStore>> loadMessageStore(const ProgressSink& sink,
                                                             const Concurrency& concurrency,
                                                             std::stop_token stop = {},
                                                             StoreUse use = StoreUse::kept);

} // namespace vesklar
