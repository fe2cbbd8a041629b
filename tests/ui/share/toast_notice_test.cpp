// The notice's timer rules, driven by a fake clock.
#include "ui/share/toast_notice.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace vesklar {
namespace {

using std::chrono::milliseconds;

// Holds scheduled callbacks and runs them as time is advanced by hand.
struct FakeClock {
    struct Pending {
        milliseconds due;
        std::function<void()> fn;
    };
    milliseconds now{0};
    std::vector<Pending> pending;

    ToastNotice::Scheduler scheduler() {
        return [this](milliseconds delay, std::function<void()> fn) {
            pending.push_back({now + delay, std::move(fn)});
        };
    }
    void advanceTo(milliseconds t) {
        now = t;
        // Fire in due order; callbacks may schedule more.
        for (bool fired = true; fired;) {
            fired = false;
            for (size_t i = 0; i < pending.size(); ++i) {
                if (pending[i].due <= now) {
                    auto fn = std::move(pending[i].fn);
                    pending.erase(pending.begin() + static_cast<long>(i));
                    fn();
                    fired = true;
                    break;
                }
            }
        }
    }
};

TEST(ToastNotice, ClearsAfterItsLifetime) {
    FakeClock clock;
    ToastNotice toast(clock.scheduler());
    toast.show("Copied to clipboard");
    ASSERT_EQ(clock.pending.size(), 1u);
    EXPECT_EQ(clock.pending[0].due, milliseconds(2500));
    clock.advanceTo(milliseconds(2499));
    EXPECT_EQ(toast.text(), "Copied to clipboard");
    clock.advanceTo(milliseconds(2500));
    EXPECT_EQ(toast.text(), std::nullopt);
}

TEST(ToastNotice, SameTextTwiceIsClearedByTheFirstTimer) {
    FakeClock clock;
    ToastNotice toast(clock.scheduler());
    toast.show("Copied to clipboard");
    clock.advanceTo(milliseconds(1000));
    toast.show("Copied to clipboard");
    clock.advanceTo(milliseconds(2500));
    EXPECT_EQ(toast.text(), std::nullopt);
    clock.advanceTo(milliseconds(3500)); // the second timer finds nothing to clear
    EXPECT_EQ(toast.text(), std::nullopt);
}

TEST(ToastNotice, OlderTimerLeavesANewerNoticeAlone) {
    FakeClock clock;
    ToastNotice toast(clock.scheduler());
    int changes = 0;
    toast.setOnChange([&] { ++changes; });
    toast.show("Copied to clipboard");
    clock.advanceTo(milliseconds(1000));
    toast.show("Saved Vesklar Top people 2024.png");
    clock.advanceTo(milliseconds(2500));
    EXPECT_EQ(toast.text(), "Saved Vesklar Top people 2024.png");
    clock.advanceTo(milliseconds(3499));
    EXPECT_EQ(toast.text(), "Saved Vesklar Top people 2024.png");
    clock.advanceTo(milliseconds(3500));
    EXPECT_EQ(toast.text(), std::nullopt);
    EXPECT_EQ(changes, 3); // two shows, one clear
}

TEST(ToastNotice, ClearIfCurrentComparesExactText) {
    ToastNotice toast(ToastNotice::Scheduler{});
    toast.show("Couldn't save");
    toast.clearIfCurrent("couldn't save");
    toast.clearIfCurrent("Couldn't save ");
    EXPECT_EQ(toast.text(), "Couldn't save");
    toast.clearIfCurrent("Couldn't save");
    EXPECT_EQ(toast.text(), std::nullopt);
    toast.clearIfCurrent("Couldn't save"); // nothing left: stays empty
    EXPECT_EQ(toast.text(), std::nullopt);
}

TEST(ToastNotice, TimerAfterTheSheetIsGoneDoesNothing) {
    FakeClock clock;
    int changes = 0;
    {
        ToastNotice toast(clock.scheduler());
        toast.setOnChange([&] { ++changes; });
        toast.show("Copied to clipboard");
    }
    clock.advanceTo(milliseconds(5000));
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace vesklar
