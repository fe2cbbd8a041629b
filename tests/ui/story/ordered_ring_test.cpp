// The ordered ring between the export's renderers and its writer: items leave in order
// whatever order they were made in, no more than its capacity exist at once, the taker is woken
// exactly when its item arrives, and stopping frees every waiting maker.
#include "ui/story/ordered_ring.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace vesklar;

namespace {

// A move-only item that counts how many of its kind are alive.
struct Tracked {
    explicit Tracked(int v, std::shared_ptr<std::atomic<int>> alive)
        : value(v), alive_(std::move(alive)) {
        ++*alive_;
    }
    Tracked(Tracked&& other) noexcept : value(other.value), alive_(std::move(other.alive_)) {}
    Tracked& operator=(Tracked&&) = delete;
    ~Tracked() {
        if (alive_)
            --*alive_;
    }
    int value;

private:
    std::shared_ptr<std::atomic<int>> alive_;
};

} // namespace

TEST(OrderedRing, TakesInOrderWhateverOrderItemsArriveIn) {
    OrderedRing<int> ring(3, 5);
    EXPECT_EQ(ring.claim(), 0);
    EXPECT_EQ(ring.claim(), 1);
    EXPECT_EQ(ring.claim(), 2);
    EXPECT_FALSE(ring.put(2, 20));
    EXPECT_FALSE(ring.put(1, 10));
    EXPECT_EQ(ring.take(), std::nullopt) << "item 0 is not there yet";
    EXPECT_TRUE(ring.put(0, 0)) << "the taker waits for exactly this one";
    EXPECT_EQ(ring.take(), 0);
    EXPECT_EQ(ring.take(), 10);
    EXPECT_EQ(ring.take(), 20);
    EXPECT_EQ(ring.take(), std::nullopt);

    EXPECT_EQ(ring.claim(), 3);
    EXPECT_EQ(ring.claim(), 4);
    EXPECT_EQ(ring.claim(), std::nullopt) << "every item handed out: makers end";
    EXPECT_FALSE(ring.put(4, 40)) << "a later item does not wake a taker waiting for 3";
    EXPECT_TRUE(ring.put(3, 30));
    EXPECT_EQ(ring.take(), 30);
    EXPECT_EQ(ring.take(), 40);
    EXPECT_EQ(ring.take(), std::nullopt) << "all taken";
}

namespace {
// Until `done`, giving up after 10 s: no fixed wait, the answer is the same however slow the
// machine.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace

TEST(OrderedRing, AMakerWaitsWhileTheRingIsFullAndStopFreesIt) {
    // Claims past the capacity wait for a take; the second one waits until the stop. A maker
    // seen in claim() from here has found the ring full and let the lock go to wait.
    OrderedRing<int> ring(2, 10);
    ASSERT_EQ(ring.claim(), 0);
    ASSERT_EQ(ring.claim(), 1);
    std::optional<int> third, fourth;
    std::atomic<bool> thirdDone = false;
    std::thread maker([&] {
        third = ring.claim();
        thirdDone = true;
        fourth = ring.claim();
    });
    const bool waited = eventually([&] { return ring.makersInClaim() == 1 || thirdDone; });
    EXPECT_TRUE(waited && !thirdDone) << "claimed a third item with two slots full";
    ASSERT_FALSE(ring.put(0, 0));
    ASSERT_EQ(ring.take(), 0);
    EXPECT_TRUE(eventually([&] { return thirdDone && ring.makersInClaim() == 1; }))
        << "the take lets the third claim through, and the fourth waits";
    ring.stop();
    maker.join();
    EXPECT_EQ(third, 2);
    EXPECT_EQ(fourth, std::nullopt);

    // Stopped for good: nothing is handed out, stored or taken any more.
    EXPECT_EQ(ring.claim(), std::nullopt);
    EXPECT_FALSE(ring.put(1, 1));
    EXPECT_EQ(ring.take(), std::nullopt);
}

TEST(OrderedRing, StopDropsWhatIsStoredAndWhatComesLater) {
    auto alive = std::make_shared<std::atomic<int>>(0);
    {
        OrderedRing<Tracked> ring(4, 8);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(ring.claim(), i);
        ASSERT_FALSE(ring.put(1, Tracked(1, alive)));
        ASSERT_FALSE(ring.put(2, Tracked(2, alive)));
        EXPECT_EQ(*alive, 2);
        ring.stop();
        EXPECT_EQ(*alive, 0) << "stored items go at the stop, not with the ring";
        EXPECT_FALSE(ring.put(0, Tracked(0, alive))) << "a maker still drawing finishes later";
        EXPECT_EQ(*alive, 0);
    }
}

TEST(OrderedRing, ManyMakersFeedOneTakerInOrderWithinTheBound) {
    constexpr int capacity = 3;
    constexpr int count = 4000;
    OrderedRing<int> ring(capacity, count);
    std::mutex m;
    std::condition_variable woken;
    int wakes = 0;
    std::atomic<int> taken = 0;
    std::atomic<int> overBound = 0;

    std::vector<std::thread> makers;
    for (int t = 0; t < 4; ++t)
        makers.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            while (const std::optional<int> i = ring.claim()) {
                // The taker counts an item just after the ring let it go: one behind at most.
                if (*i >= taken + capacity + 1)
                    ++overBound;
                if (random() % 4 == 0)
                    std::this_thread::yield();
                if (ring.put(*i, *i * 2)) {
                    std::lock_guard lock(m);
                    ++wakes;
                    woken.notify_one();
                }
            }
        });

    // The taker sleeps only when told to wait, and only a put's wake brings it back: a lost
    // wake-up would hang here.
    std::vector<int> order;
    int seen = 0;
    while (static_cast<int>(order.size()) < count) {
        if (std::optional<int> item = ring.take()) {
            order.push_back(*item);
            ++taken;
            continue;
        }
        std::unique_lock lock(m);
        ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(60), [&] { return wakes > seen; }))
            << "no wake after item " << order.size();
        seen = wakes;
    }
    for (auto& t : makers)
        t.join();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(order[static_cast<std::size_t>(i)], i * 2) << "item " << i;
    EXPECT_EQ(overBound, 0);
    EXPECT_EQ(ring.take(), std::nullopt);
}
