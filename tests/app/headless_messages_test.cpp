// The unattended flags print their own lines: the off-screen platform's notes and Qt's runtime
// folder note are dropped, every other message is kept.
#include "app/child_run.hpp"
#include "app/headless_messages.hpp"
#include "fixtures/test_home.hpp"

#include <gtest/gtest.h>

namespace vesklar::testing {

// Each case pairs a message with whether isHeadlessNoise must call it noise. Matching is not a
// loose substring test: the permissions warning is kept although it shares the QStandardPaths
// prefix, and the raise() note is kept once another word stands in front of it.
TEST(HeadlessMessages, OnlyThePlatformsNotesAreNoise) {
    const struct {
        const char* message;
        bool noise;
    } cases[] = {
        {"This plugin does not support raise()", true},
        {"This plugin does not support propagateSizeHints()", true},
        {"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        {"QStandardPaths: wrong permissions on runtime directory /tmp, 0777 instead of 0700",
         false},
        {"[Vesklar/workspace] could not open /home/a: no desktop opener", false},
        {"QPainter::begin: Paint device returned engine == 0, type: 3", false},
        {"Plugin This plugin does not support raise()", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isHeadlessNoise(QString::fromLatin1(c.message)), c.noise) << c.message;
}

// The child runs with XDG_RUNTIME_DIR removed, so Qt prints its runtime-folder note. Standard
// error must then be empty after trimming, so any message other than the dropped notes fails the
// test.
TEST(HeadlessMessages, AScreenshotRunWithoutARuntimeFolderPrintsNoNotes) {
    TestHome home;
    QProcessEnvironment env = home.processEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    const QString png = home.qpath() + "/permission.png";
    const ChildRun r = runVesklar(home, {"-screenshotTo", png, "-shotPhase", "permission"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Trimming lets a lone trailing newline pass while any real text fails.
    EXPECT_TRUE(r.err.trimmed().isEmpty()) << r.err.toStdString();
}

} // namespace vesklar::testing
