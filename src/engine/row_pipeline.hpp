// Counting the message rows on worker threads while the loading thread steps the statement.
#pragma once

#include "engine/message_ingest.hpp"
#include "engine/sqlite_db.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vesklar {

// The loading thread copies each row into a batch; workers count whole batches into counters
// of their own. What depends on row order (thread events, sent-text lengths) is handed back
// per batch and applied to the store strictly in batch order, so the store comes out as the
// sequential loader makes it. A batch is closed at a number of rows or of bytes, whichever comes
// first, and a fixed number of batches exist, which bounds memory however long the texts are.
// When no worker thread can be started, the loading thread counts each batch itself.
class RowPipeline {
public:
    // Texts and bodies a batch takes before it is closed early: a normal batch of rows holds a
    // few hundred kilobytes, and a row longer than this is a batch of its own.
    static constexpr size_t defaultBytesPerBatch = 4u << 20;

    RowPipeline(MessageStore& store, const LocalZone& zone, const IngestTables& tables,
                unsigned workers, size_t bytesPerBatch = defaultBytesPerBatch);
    ~RowPipeline();
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    // One row of the message statement, on the loading thread.
    void add(const SQLiteDB::Row& row);

    // Waits for every row to be counted and merges the workers' counters into the store.
    // Returns the smallest and largest time of the counted messages. What a worker threw
    // (running out of memory) is thrown here, on the loading thread.
    std::pair<int64_t, int64_t> finish();

    // The most text and body bytes that closed batches held at once.
    size_t mostBytesHeld() const { return mostBytesHeld_; }

private:
    struct Batch;
    struct Worker;

    Batch* takeFreeBatch();
    void submit(Batch* batch);
    void work(Worker& worker);
    void count(Batch& batch, Worker& worker);
    void completed(Batch* batch);
    void abandon(std::exception_ptr failure);
    void stopWorkers();

    MessageStore& store_;
    const size_t bytesPerBatch_;
    std::vector<std::unique_ptr<Batch>> batches_;
    std::vector<std::unique_ptr<Worker>> workers_;
    Batch* filling_ = nullptr;
    uint64_t nextSeq_ = 0;
    bool finished_ = false;
    size_t threads_ = 0; // worker threads started; with none the loading thread counts
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_; // the first a worker threw, under queueMutex_

    std::mutex queueMutex_;
    std::condition_variable workReady_, batchFree_;
    std::deque<Batch*> queued_;
    std::vector<Batch*> free_;
    bool closed_ = false;
    size_t bytesHeld_ = 0;
    size_t mostBytesHeld_ = 0;

    std::mutex mergeMutex_;
    std::map<uint64_t, Batch*> counted_; // waiting for the batches before them
    uint64_t nextToApply_ = 0;
};

} // namespace vesklar
