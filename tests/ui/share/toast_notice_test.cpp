// The notice's timer rules, on virtual time.
#include "fixtures/fake_scheduler.hpp"
#include "ui/share/toast_notice.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace vesklar {
namespace {

using std::chrono::milliseconds;

// Each show schedules one timer, and the text lasts exactly 2500 ms: still there at 2499 ms, gone
// at 2500 ms.
TEST(ToastNotice, ClearsAfterItsLifetime) {
    testing::FakeScheduler clock;
    ToastNotice toast(clock);
    toast.show(QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(clock.pending(), 1u);
    clock.advance(milliseconds(2499));
    EXPECT_EQ(toast.text(), QStringLiteral("Copied to clipboard"));
    clock.advance(milliseconds(1));
    EXPECT_EQ(toast.text(), std::nullopt);
    EXPECT_EQ(clock.pending(), 0u);
}

// Equal texts: the first timer clears, the second finds nothing. A different, newer text is
// left alone by the older timer and goes 2.5 s after it was set.
TEST(ToastNotice, OnlyTheTimerOfTheTextShownClearsIt) {
    struct Case {
        const char* second;
        int clearedAtMs;
    };
    // With equal texts, the first timer (2500 ms) matches and clears, and the second (3500 ms)
    // finds nothing. With a different second text, the first timer leaves it alone and the second
    // clears it at 1000 + 2500 = 3500 ms.
    for (const Case& c :
         {Case{"Copied to clipboard", 2500}, Case{"Saved Vesklar Top people 2024.png", 3500}}) {
        testing::FakeScheduler clock;
        ToastNotice toast(clock);
        int changes = 0;
        toast.setOnChange([&] { ++changes; });
        toast.show(QStringLiteral("Copied to clipboard"));
        clock.advance(milliseconds(1000));
        toast.show(QString::fromUtf8(c.second));
        // This brings the total elapsed time to one millisecond before the expected clear.
        clock.advance(milliseconds(c.clearedAtMs - 1 - 1000));
        EXPECT_EQ(toast.text(), QString::fromUtf8(c.second)) << c.second;
        clock.advance(milliseconds(1));
        EXPECT_EQ(toast.text(), std::nullopt) << c.second;
        clock.advance(milliseconds(5000));
        EXPECT_EQ(toast.text(), std::nullopt) << c.second;
        // A timer that finds nothing to clear does not report a change, so the count is two shows
        // plus one clear.
        EXPECT_EQ(changes, 3) << "two shows, one clear";
    }
}

TEST(ToastNotice, ClearIfCurrentComparesExactText) {
    testing::FakeScheduler clock;
    ToastNotice toast(clock);
    // The second argument marks the notice as a failure.
    toast.show(QStringLiteral("Couldn't save"), true);
    EXPECT_TRUE(toast.isFailure());
    // The match is case-sensitive and counts whitespace, so neither call clears the text.
    toast.clearIfCurrent(QStringLiteral("couldn't save"));
    toast.clearIfCurrent(QStringLiteral("Couldn't save "));
    EXPECT_EQ(toast.text(), QStringLiteral("Couldn't save"));
    toast.clearIfCurrent(QStringLiteral("Couldn't save"));
    EXPECT_EQ(toast.text(), std::nullopt);
    // Clearing the text also resets the failure mark.
    EXPECT_FALSE(toast.isFailure());
    toast.clearIfCurrent(QStringLiteral("Couldn't save")); // nothing left: stays empty
    EXPECT_EQ(toast.text(), std::nullopt);
}

TEST(ToastNotice, TimersGoWithTheNotice) {
    testing::FakeScheduler clock;
    int changes = 0;
    auto toast = std::make_unique<ToastNotice>(clock);
    toast->setOnChange([&] { ++changes; });
    toast->show(QStringLiteral("Copied to clipboard"));
    toast->show(QStringLiteral("Saved Vesklar Longest streak 2024.png"));
    EXPECT_EQ(clock.pending(), 2u);
    // Destroying the notice cancels both of its pending timers. Advancing 5000 ms afterwards adds
    // no change, so the count stays at the two shows.
    toast.reset(); // the sheet closed
    EXPECT_EQ(clock.pending(), 0u);
    clock.advance(milliseconds(5000));
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace vesklar
