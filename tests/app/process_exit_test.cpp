// Ending the process: what was written to the preferences just before is in their file.
#include "app/process_exit.hpp"
#include "fixtures/test_home.hpp"
#include "platform/system/preferences.hpp"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <optional>

namespace vesklar {
namespace {

using testing::TestHome;

TEST(EndProcess, KeepsAPreferenceWrittenJustBefore) {
    // The child runs this test again from the start, in a fresh process, with the parent's
    // settings folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child makes no home of its own: it ends without removing one.
    static constexpr const char* parentConfig = "VESKLAR_TEST_PARENT_CONFIG";
    QString config = qEnvironmentVariable(parentConfig);
    std::optional<TestHome> home;
    if (config.isEmpty()) {
        home.emplace();
        config = home->configHome();
        qputenv(parentConfig, config.toUtf8());
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);

    EXPECT_EXIT(
        {
            platform::Preferences prefs("Vesklar", "Vesklar");
            prefs.setString("vesklar.nameStyle", "initials");
            endProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
    qunsetenv(parentConfig);

    QFile f(config + "/Vesklar/Vesklar.conf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    EXPECT_TRUE(f.readAll().contains("vesklar.nameStyle=initials"));
}

} // namespace
} // namespace vesklar
