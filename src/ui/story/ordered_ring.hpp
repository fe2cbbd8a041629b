// Work items made out of order by several threads and taken strictly in order by one: item i
// waits in slot i % capacity, and no item is handed out to be made until the one `capacity`
// before it has been taken, so at most `capacity` items exist at once however far the makers
// could run ahead.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace vesklar {

template <typename T> class OrderedRing {
public:
    // Items 0 to count - 1 in `capacity` slots (at least one).
    OrderedRing(int capacity, int count)
        : slots_(static_cast<std::size_t>(capacity > 0 ? capacity : 1)),
          count_(count > 0 ? count : 0) {}
    OrderedRing(const OrderedRing&) = delete;
    OrderedRing& operator=(const OrderedRing&) = delete;

    // Makers: the next item to make, waiting while every slot is spoken for; nothing once every
    // item has been handed out or the ring is stopped.
    std::optional<int> claim() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        space_.wait(lock, [this] { return stopped_ || claimed_ >= count_ || hasSpaceLocked(); });
        --waiting_;
        if (stopped_ || claimed_ >= count_)
            return std::nullopt;
        return claimed_++;
    }

    // Makers: stores item i, claimed before. True when the taker found the ring without exactly
    // this item and is waiting for it: the maker is the one to wake it. After stop the item is
    // dropped.
    [[nodiscard]] bool put(int i, T item) {
        std::optional<T> dropped;
        std::lock_guard lock(mutex_);
        if (stopped_ || i < taken_ || i >= claimed_) {
            dropped.emplace(std::move(item)); // destroyed once the lock is let go
            return false;
        }
        slotOf(i).emplace(std::move(item));
        if (takerWaiting_ && i == taken_) {
            takerWaiting_ = false;
            return true;
        }
        return false;
    }

    // The taker: the next item in order, or nothing when it is not there yet (the put that
    // brings it then returns true) or the ring is stopped. Never waits.
    std::optional<T> take() {
        std::optional<T> item;
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || taken_ >= count_)
                return std::nullopt;
            std::optional<T>& slot = slotOf(taken_);
            if (!slot) {
                takerWaiting_ = true;
                return std::nullopt;
            }
            item.emplace(std::move(*slot));
            slot.reset();
            ++taken_;
        }
        space_.notify_all();
        return item;
    }

    // Ends the ring for good: waiting makers wake and get nothing, what is stored is dropped and
    // so is every later put.
    void stop() {
        std::vector<std::optional<T>> dropped;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            takerWaiting_ = false;
            dropped.resize(slots_.size());
            dropped.swap(slots_);
        }
        space_.notify_all();
    }

    // Makers inside claim(): a test's way to know one is waiting there.
    int makersInClaim() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    bool hasSpaceLocked() const { return claimed_ < taken_ + static_cast<int>(slots_.size()); }
    std::optional<T>& slotOf(int i) { return slots_[static_cast<std::size_t>(i) % slots_.size()]; }

    std::mutex mutex_;
    std::condition_variable space_; // a slot came free, or the ring stopped
    std::vector<std::optional<T>> slots_;
    const int count_;
    int claimed_ = 0; // items handed out to be made
    int taken_ = 0;   // items taken, in order
    bool takerWaiting_ = false;
    bool stopped_ = false;
    int waiting_ = 0; // makers in claim()
};

} // namespace vesklar
