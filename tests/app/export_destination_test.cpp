// "-exportStory" onto a path that holds something other than a regular file: the program
// refuses it with the export's error side file and exit code 1, and leaves the thing alone.
#include "app/child_run.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_home.hpp"
#include "state/cache_file.hpp"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesklar::testing {

TEST(StartUp, ExportStoryRefusesAPathThatIsNotARegularFile) {
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    const QString path = home.qpath() + "/story.mp4";
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    const ChildRun r = runVesklar(home, {"-exportStory", path});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(readFile(path + ".error"), "error: not a regular file: " + path.toUtf8());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still there";
    EXPECT_TRUE(QDir(home.qpath())
                    .entryList({QStringLiteral(".story.mp4.*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());
}

} // namespace vesklar::testing
