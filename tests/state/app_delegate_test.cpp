// The one application delegate: shared while it lives, its updater naming this version, and
// harmless in a process without widgets (the dump and export modes).
#include "state/app_delegate.hpp"
#include "vesklar_config.hpp"

#include <gtest/gtest.h>

namespace vesklar::testing {

TEST(AppDelegate, IsSharedWhileItLivesAndItsUpdaterNamesThisVersion) {
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    {
        AppDelegate delegate;
        EXPECT_EQ(AppDelegate::shared(), &delegate);
        ASSERT_NE(delegate.updater(), nullptr);
        EXPECT_TRUE(delegate.updater()->checkMessage().contains(VESKLAR_VERSION));
    }
    EXPECT_EQ(AppDelegate::shared(), nullptr);
}

TEST(AppDelegate, WithoutAWidgetsApplicationAChecksOpensNoBoxAndThereAreNoWindows) {
    // A message box made here would abort the process: there is no QApplication.
    checkForUpdatesAction(); // no delegate yet
    AppDelegate delegate;
    checkForUpdatesAction();
    delegate.updater()->checkForUpdates();
    EXPECT_EQ(delegate.updater()->box(), nullptr);
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(applicationWindows().isEmpty());
}

} // namespace vesklar::testing
