// "-exportStory" onto a path that holds, or links to, something other than a regular file: the
// program refuses it with the export's error side file and exit code 1, and leaves the thing
// and the link alone.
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
    const QString fifo = home.qpath() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    struct Case {
        const char* name;
        QString linkTo; // empty: the pipe itself is the path
        mode_t type;    // of what the path names
    };
    const Case cases[] = {
        {"a pipe", {}, S_IFIFO},
        {"a link to a device", QStringLiteral("/dev/null"), S_IFCHR},
        {"a link to a pipe", fifo, S_IFIFO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.linkTo.isEmpty() ? fifo : home.qpath() + "/story.mp4";
        if (!c.linkTo.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.linkTo, path));
        }
        const ChildRun r = runVesklar(home, {"-exportStory", path});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(readFile(path + ".error"), "error: not a regular file: " + path.toUtf8());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "what it names is still there";
        if (!c.linkTo.isEmpty()) {
            EXPECT_EQ(QFile::symLinkTarget(path), c.linkTo) << "the link is still there";
            QFile::remove(path);
        }
        QFile::remove(path + ".error");
        EXPECT_TRUE(QDir(home.qpath())
                        .entryList({QStringLiteral(".*.part")}, QDir::Hidden | QDir::Files)
                        .isEmpty());
    }
}

} // namespace vesklar::testing
