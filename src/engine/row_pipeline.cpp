// Batches of message rows, counted on worker threads and applied to the store in row order.
#include "engine/row_pipeline.hpp"

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

namespace vesklar {

namespace {

constexpr size_t rowsPerBatch = 2048;

} // namespace

struct RowPipeline::Batch {
    // A row with its text and body as ranges of `bytes`, which grows while the batch fills.
    struct Row {
        MessageRow fields; // text and body left empty
        size_t textBegin = 0, textSize = 0, bodyBegin = 0, bodySize = 0;
    };

    uint64_t seq = 0;
    std::vector<Row> rows;
    std::string bytes;
    // What the counting hands back, in row order.
    std::vector<PendingEvent> events;
    std::vector<std::pair<int64_t, std::vector<int64_t>>> sentLens; // year -> lengths

    void clear(size_t bytesPerBatch) {
        rows.clear();
        bytes.clear();
        // One huge text must not keep its room in every batch for the rest of the load.
        if (bytes.capacity() > 2 * bytesPerBatch)
            std::string().swap(bytes);
        events.clear();
        sentLens.clear();
    }
};

struct RowPipeline::Worker {
    Worker(const LocalZone& zone, const IngestTables& tables)
        : state(counters, zone.copy(), tables) {}

    MessageStore counters; // only its year counters are used
    IngestState state;
    std::thread thread;
};

RowPipeline::RowPipeline(MessageStore& store, const LocalZone& zone, const IngestTables& tables,
                         unsigned workers, size_t bytesPerBatch)
    : store_(store), bytesPerBatch_(bytesPerBatch) {
    workers = std::max(1u, workers);
    // Two batches per worker keep every worker busy while the loading thread fills the next.
    for (unsigned i = 0; i < 2 * workers + 2; ++i) {
        batches_.push_back(std::make_unique<Batch>());
        batches_.back()->rows.reserve(rowsPerBatch);
        free_.push_back(batches_.back().get());
    }
    for (unsigned i = 0; i < workers; ++i)
        workers_.push_back(std::make_unique<Worker>(zone, tables));
    try {
        for (; threads_ < workers_.size(); ++threads_) {
            Worker& w = *workers_[threads_];
            w.thread = std::thread([this, &w] { work(w); });
        }
    } catch (const std::exception&) {
        // No room for another thread: those started count, or else this thread does.
    }
    workers_.resize(std::max<size_t>(threads_, 1));
}

RowPipeline::~RowPipeline() {
    // Unwinding from a failed row: the workers end, nothing is merged.
    if (!finished_)
        stopWorkers();
}

void RowPipeline::add(const SQLiteDB::Row& r) {
    // Once a worker has failed, the load fails: the rest of the rows are passed over.
    if (failed_.load(std::memory_order_relaxed))
        return;
    if (!filling_)
        filling_ = takeFreeBatch();
    if (!filling_)
        return;
    const MessageRow row = readMessageRow(r);
    Batch::Row& packed = filling_->rows.emplace_back();
    packed.fields = row;
    packed.fields.text = {};
    packed.fields.body = {};
    // The body is read only when the text is empty.
    if (!row.text.empty()) {
        packed.textBegin = filling_->bytes.size();
        packed.textSize = row.text.size();
        filling_->bytes.append(row.text);
    } else if (!row.body.empty()) {
        packed.bodyBegin = filling_->bytes.size();
        packed.bodySize = row.body.size();
        filling_->bytes.append(reinterpret_cast<const char*>(row.body.data()), row.body.size());
    }
    if (filling_->rows.size() == rowsPerBatch || filling_->bytes.size() >= bytesPerBatch_) {
        submit(filling_);
        filling_ = nullptr;
    }
}

// A free batch, or none once a worker has failed.
RowPipeline::Batch* RowPipeline::takeFreeBatch() {
    std::unique_lock lock(queueMutex_);
    batchFree_.wait(lock, [this] { return !free_.empty() || failure_; });
    if (failure_)
        return nullptr;
    Batch* batch = free_.back();
    free_.pop_back();
    return batch;
}

void RowPipeline::submit(Batch* batch) {
    batch->seq = nextSeq_++;
    if (threads_ == 0) {
        count(*batch, *workers_.front());
        completed(batch);
        return;
    }
    {
        std::lock_guard lock(queueMutex_);
        queued_.push_back(batch);
        bytesHeld_ += batch->bytes.size();
        mostBytesHeld_ = std::max(mostBytesHeld_, bytesHeld_);
    }
    workReady_.notify_one();
}

void RowPipeline::work(Worker& worker) {
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(queueMutex_);
            workReady_.wait(lock, [this] { return closed_ || !queued_.empty(); });
            if (queued_.empty())
                return;
            batch = queued_.front();
            queued_.pop_front();
        }
        // Nothing throws across a thread: the failure is handed to the loading thread.
        try {
            count(*batch, worker);
            completed(batch);
        } catch (...) {
            abandon(std::current_exception());
        }
    }
}

void RowPipeline::abandon(std::exception_ptr failure) {
    {
        std::lock_guard lock(queueMutex_);
        if (!failure_)
            failure_ = std::move(failure);
        failed_.store(true, std::memory_order_relaxed);
        queued_.clear();
    }
    batchFree_.notify_all();
}

void RowPipeline::count(Batch& batch, Worker& worker) {
    IngestState& st = worker.state;
    st.pendingEvents = &batch.events;
    const std::string_view bytes = batch.bytes;
    for (const Batch::Row& packed : batch.rows) {
        MessageRow row = packed.fields;
        row.text = bytes.substr(packed.textBegin, packed.textSize);
        row.body = std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + packed.bodyBegin,
                             packed.bodySize);
        countRow(row, st);
    }
    st.pendingEvents = nullptr;
    // The lengths of this batch leave the worker's counters to be appended in batch order.
    for (auto& [year, agg] : worker.counters.years)
        if (!agg.sentLens.empty())
            batch.sentLens.emplace_back(year, std::exchange(agg.sentLens, {}));
}

void RowPipeline::completed(Batch* batch) {
    std::vector<Batch*> applied;
    {
        std::lock_guard lock(mergeMutex_);
        counted_.emplace(batch->seq, batch);
        for (auto it = counted_.begin(); it != counted_.end() && it->first == nextToApply_;
             it = counted_.erase(it), ++nextToApply_) {
            Batch& b = *it->second;
            for (const PendingEvent& e : b.events)
                e.thread->events.push_back(e.event);
            for (auto& [year, lengths] : b.sentLens) {
                auto& into = store_.years[year].sentLens;
                into.insert(into.end(), lengths.begin(), lengths.end());
            }
            applied.push_back(&b);
        }
    }
    if (applied.empty())
        return;
    {
        std::lock_guard lock(queueMutex_);
        for (Batch* b : applied) {
            bytesHeld_ -= b->bytes.size();
            b->clear(bytesPerBatch_);
            free_.push_back(b);
        }
    }
    batchFree_.notify_one();
}

namespace {

template <typename Map> void addCounts(Map& into, const Map& from) {
    for (const auto& [key, count] : from)
        into[key] += count;
}

void addYear(MessageStore::YearAgg& into, const MessageStore::YearAgg& from) {
    into.sent += from.sent;
    into.received += from.received;
    for (size_t h = 0; h < into.hour.size(); ++h)
        into.hour[h] += from.hour[h];
    for (size_t d = 0; d < into.weekday.size(); ++d)
        into.weekday[d] += from.weekday[d];
    addCounts(into.month, from.month);
    addCounts(into.day, from.day);
    addCounts(into.emoji, from.emoji);
    addCounts(into.words, from.words);
    addCounts(into.laugh, from.laugh);
    into.longest = std::max(into.longest, from.longest);
    addCounts(into.tapSent, from.tapSent);
    addCounts(into.tapRecv, from.tapRecv);
    into.attSent += from.attSent;
    into.attRecv += from.attRecv;
    into.night += from.night;
    into.total += from.total;
}

} // namespace

void RowPipeline::stopWorkers() {
    {
        std::lock_guard lock(queueMutex_);
        closed_ = true;
    }
    workReady_.notify_all();
    for (auto& w : workers_)
        if (w->thread.joinable())
            w->thread.join();
}

std::pair<int64_t, int64_t> RowPipeline::finish() {
    if (filling_ && !failed_.load(std::memory_order_relaxed)) {
        if (filling_->rows.empty()) {
            std::lock_guard lock(queueMutex_);
            free_.push_back(filling_);
        } else {
            submit(filling_);
        }
    }
    filling_ = nullptr;
    stopWorkers();
    finished_ = true;
    if (failure_)
        std::rethrow_exception(failure_);

    std::pair<int64_t, int64_t> times{std::numeric_limits<int64_t>::max(),
                                      std::numeric_limits<int64_t>::min()};
    for (auto& w : workers_) {
        for (const auto& [year, agg] : w->counters.years)
            addYear(store_.years[year], agg);
        times.first = std::min(times.first, w->state.minTime);
        times.second = std::max(times.second, w->state.maxTime);
    }
    workers_.clear();
    batches_.clear();
    return times;
}

} // namespace vesklar
