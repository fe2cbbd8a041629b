// Whole-file writes by what lies at the path: a file is replaced, a link's file is replaced
// through it, anything else is refused and left as it was.
#include "fixtures/file_bytes.hpp"
#include "fixtures/home_folder.hpp"
#include "fixtures/test_home.hpp"
#include "platform/system/atomic_file.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesklar::testing {

TEST(AtomicFile, ReplacesFilesAndRefusesWhatIsNoFile) {
    fixtures::HomeFolder home;
    const QString dir = QString::fromStdString(home.path());
    writeFile(dir + "/file", "old");
    writeFile(dir + "/target", "old");
    ASSERT_TRUE(QFile::link(dir + "/target", dir + "/link"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    QDir().mkpath(dir + "/folder");

    ASSERT_TRUE(platform::writeFileAtomically(dir + "/file", "new"));
    EXPECT_EQ(readFile(dir + "/file"), "new");

    ASSERT_TRUE(platform::writeFileAtomically(dir + "/link", "new"));
    EXPECT_TRUE(QFileInfo(dir + "/link").isSymLink()) << "the link stays a link";
    EXPECT_EQ(readFile(dir + "/target"), "new");

    for (const char* odd : {"/fifo", "/folder"}) {
        const Result<> written = platform::writeFileAtomically(dir + odd, "new");
        ASSERT_FALSE(written) << odd;
        EXPECT_EQ(written.error().message.rfind("not a regular file", 0), 0u)
            << written.error().message;
    }
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(dir + "/fifo").constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(dir + "/folder").isDir());

    const Result<> noFolder = platform::writeFileAtomically(dir + "/missing/file", "new");
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().message, "No such file or directory") << "the system's text";

    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    EXPECT_EQ(names.join(' ').toStdString(), "fifo file folder link target")
        << "no temporaries left";
}

} // namespace vesklar::testing
