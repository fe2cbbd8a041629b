// The built program run as a child process in a test home, with its exit code and output.
#pragma once

#include "fixtures/test_home.hpp"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace vesklar::testing {

struct ChildRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ChildRun runVesklar(const TestHome& home, const QStringList& arguments,
                           QProcessEnvironment env = {}) {
    QProcess p;
    if (env.isEmpty())
        env = home.processEnvironment();
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.qpath());
    p.start(QStringLiteral(VESKLAR_BINARY_DIR "/vesklar"), arguments);
    EXPECT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(p.waitForFinished(120000));
    ChildRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace vesklar::testing
