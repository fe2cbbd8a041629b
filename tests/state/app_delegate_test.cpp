// The one application delegate: shared while it lives, owning a started updater.
#include "state/app_delegate.hpp"
#include "vesklar_config.hpp"

#include <gtest/gtest.h>

namespace vesklar::testing {

TEST(AppDelegate, IsSharedWhileItLivesAndOwnsAStartedUpdater) {
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    {
        AppDelegate delegate;
        EXPECT_EQ(AppDelegate::shared(), &delegate);
        ASSERT_NE(delegate.updater(), nullptr);
        EXPECT_TRUE(delegate.updater()->isStarted());
        EXPECT_TRUE(delegate.updater()->checkMessage().contains(VESKLAR_VERSION));
        EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
        delegate.updater()->checkForUpdates(); // no widgets application here: nothing happens
        delegate.applicationDidFinishLaunching();
    }
    EXPECT_EQ(AppDelegate::shared(), nullptr);
}

} // namespace vesklar::testing
