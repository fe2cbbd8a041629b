// Opening through the desktop: a missing opener or a missing file fails with one log line that
// says what and why.
#include "fixtures/file_bytes.hpp"
#include "fixtures/test_home.hpp"
#include "platform/system/workspace.hpp"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace vesklar::testing {

namespace {

// A plain global, because qInstallMessageHandler takes a function pointer that cannot capture;
// only one OpenerScope may be alive at a time.
QStringList* capturedWarnings = nullptr;

// Collects warnings only while a scope has set the pointer; debug, info and critical messages are
// dropped.
void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (capturedWarnings != nullptr && type == QtWarningMsg)
        capturedWarnings->append(message);
}

// Qt's warnings while it lives, and PATH set to one folder of the test's.
class OpenerScope {
public:
    // PATH is narrowed to the given folder so that xdg-open cannot be found. The previous PATH and
    // message handler are saved so the destructor can put both back in reverse order.
    explicit OpenerScope(const QString& path) : savedPath_(qgetenv("PATH")) {
        qputenv("PATH", path.toLocal8Bit());
        capturedWarnings = &warnings;
        previous_ = qInstallMessageHandler(captureWarning);
    }
    ~OpenerScope() {
        qInstallMessageHandler(previous_);
        capturedWarnings = nullptr;
        qputenv("PATH", savedPath_);
    }
    QStringList warnings;

private:
    QByteArray savedPath_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST(Workspace, AMissingOpenerOrFileFailsWithOneLineSayingWhatAndWhy) {
    TestHome home;
    const QString emptyBin = home.qpath() + "/bin";
    ASSERT_TRUE(QDir().mkpath(emptyBin));
    writeFile(home.qpath() + "/card.png", "png");
    OpenerScope scope(emptyBin);
    platform::Workspace& ws = platform::Workspace::system();

    // Each failing call must add exactly one warning, so the count is checked after every call
    // before its text is read.
    EXPECT_FALSE(ws.openFolder(home.qpath() + "/Library/Messages"));
    ASSERT_EQ(scope.warnings.size(), 1);
    EXPECT_TRUE(scope.warnings[0].contains(home.qpath() + "/Library/Messages"));
    EXPECT_TRUE(scope.warnings[0].contains("xdg-open"));

    EXPECT_FALSE(ws.revealFile(home.qpath() + "/card.png"));
    ASSERT_EQ(scope.warnings.size(), 2);
    EXPECT_TRUE(scope.warnings[1].contains("xdg-open"));

    // This file does not exist; its warning must name the path and give "no such file" as the
    // reason.
    EXPECT_FALSE(ws.revealFile(home.qpath() + "/gone.png"));
    ASSERT_EQ(scope.warnings.size(), 3);
    EXPECT_TRUE(scope.warnings[2].contains(home.qpath() + "/gone.png"));
    EXPECT_TRUE(scope.warnings[2].contains("no such file"));
}

} // namespace vesklar::testing
