// `cmake --install` into a prefix of the test's own: a program that runs from there, a desktop
// entry that starts it and whose icon and window class resolve, and valid metainfo.
#include "app/child_run.hpp"
#include "app/x11_session.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/test_home.hpp"
#include "vesklar_config.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSvgRenderer>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace vesklar::testing {

namespace {

// A helper program's result. exitCode stays -1 when the program did not start within 10 s, did not
// finish within 120 s, or did not exit normally, so a check against 0 fails in each of those
// cases.
struct Tool {
    int exitCode = -1;
    QByteArray output; // standard output and error together
};

Tool runTool(const QString& program, const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    // Merged channels put both streams in `output`, so one failure message shows everything the
    // tool printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Tool t;
    if (p.waitForStarted(10000) && p.waitForFinished(120000) &&
        p.exitStatus() == QProcess::NormalExit)
        t.exitCode = p.exitCode();
    t.output = p.readAll();
    return t;
}

// The keys of a desktop entry's main group.
std::map<QString, QString> desktopEntry(const QString& path) {
    // Keys from every group land in one map, and a later line with the same key overwrites an
    // earlier one. `eq > 0` skips lines that start with '=' or have none. Comment lines and group
    // headers are skipped, and values are kept untrimmed.
    std::map<QString, QString> keys;
    for (const QByteArray& line : readFile(path).split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('#') && !line.startsWith('['))
            keys[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
    }
    return keys;
}

// The program an Exec line starts: its first argument, unquoted as the format says.
QString execProgram(QString exec) {
    // The escape is undone in two levels. For an Exec value written as "/opt/Vesklar
    // \\"test\\"/bin/vesklar" %U, this step leaves "/opt/Vesklar \"test\"/bin/vesklar" %U. The
    // quoted branch then takes the character after each backslash as it is and stops at the bare
    // closing quote, giving /opt/Vesklar "test"/bin/vesklar.
    exec.replace(QLatin1String("\\\\"), QLatin1String("\\")); // the string value's escape
    if (!exec.startsWith('"'))
        return exec.section(' ', 0, 0);
    QString program;
    for (int i = 1; i < exec.size() && exec[i] != '"'; ++i)
        program += exec[i] == '\\' && i + 1 < exec.size() ? exec[++i] : exec[i];
    return program;
}

nlohmann::json withoutGenerated(const QByteArray& dump) {
    // With exceptions off, invalid input parses to a discarded value rather than throwing. Because
    // that value is no object, the erase is skipped and the value is returned as it is; callers
    // check is_object where that matters.
    nlohmann::json j = nlohmann::json::parse(dump.toStdString(), nullptr, false);
    if (j.is_object())
        j.erase("generated");
    return j;
}

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TOOLS("desktop-file-validate", "appstreamcli");
        // A space and a quote in the prefix: the desktop entry must still name the program.
        prefix = home.qpath() + "/opt/Vesklar \"test\"";
        // The build tree is installed into the odd prefix, and a failed install stops every test
        // before its body runs.
        const Tool install = runTool(QStringLiteral(VESKLAR_CMAKE_COMMAND),
                                     {"--install", VESKLAR_BINARY_DIR, "--prefix", prefix});
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }

    QString share(const QString& path) const { return prefix + "/share/" + path; }
    // The entry's file name is the application id, so the same id must also match Icon and the
    // metainfo.
    QString entryPath() const { return share("applications/" VESKLAR_APP_ID ".desktop"); }

    TestHome home;
    QString prefix;
};

} // namespace

// The installed binary runs from the test home with the same arguments as the build-tree program.
// The two JSON summaries must be equal once "generated" is removed from both.
TEST_F(Install, TheInstalledProgramRunsFromThePrefix) {
    home.writeMessages();
    const QString program = prefix + "/bin/vesklar";
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    QProcess p;
    p.setProcessEnvironment(home.processEnvironment());
    p.setWorkingDirectory(home.qpath());
    p.start(program, {"-dump", "2024"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const nlohmann::json installed = withoutGenerated(p.readAllStandardOutput());
    ASSERT_TRUE(installed.is_object());
    EXPECT_EQ(installed, withoutGenerated(runVesklar(home, {"-dump", "2024"}).out))
        << "the same summary as the built program's";
}

TEST_F(Install, TheDesktopEntryIsValidStartsTheProgramAndItsIconResolves) {
    const Tool validate = runTool("desktop-file-validate", {entryPath()});
    EXPECT_EQ(validate.exitCode, 0);
    // Empty output is required as well as exit code 0, so warnings from the validator also fail.
    EXPECT_TRUE(validate.output.trimmed().isEmpty()) << validate.output.toStdString();

    std::map<QString, QString> entry = desktopEntry(entryPath());
    // The program path must come back exactly, with the prefix's space and quotes, through
    // execProgram's unquoting.
    EXPECT_EQ(execProgram(entry["Exec"]), prefix + "/bin/vesklar") << entry["Exec"].toStdString();
    EXPECT_EQ(entry["StartupWMClass"], QStringLiteral(VESKLAR_WINDOW_CLASS));
    ASSERT_EQ(entry["Icon"], QStringLiteral(VESKLAR_APP_ID));

    // The icon theme's lookup: the name in an apps folder of hicolor, scalable and sized.
    const QString theme = share("icons/hicolor/");
    EXPECT_TRUE(QSvgRenderer(theme + "scalable/apps/" VESKLAR_APP_ID ".svg").isValid());
    // Each sized icon must be exactly size×size, with a transparent corner pixel and an opaque
    // centre pixel.
    for (int size : {48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const QImage png(theme + QStringLiteral("%1x%1/apps/").arg(size) + VESKLAR_APP_ID ".png");
        ASSERT_EQ(png.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0) << "transparent around the tile";
        EXPECT_EQ(qAlpha(png.pixel(size / 2, size / 2)), 255) << "the tile itself";
    }
}

TEST_F(Install, TheMetainfoIsValidAndNamesTheDesktopEntry) {
    const QString metainfo = share("metainfo/" VESKLAR_APP_ID ".metainfo.xml");
    // The validation runs with --no-net and --pedantic, so it needs no network and also reports
    // pedantic-level issues.
    const Tool validate = runTool("appstreamcli", {"validate", "--no-net", "--pedantic", metainfo});
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
    const QByteArray xml = readFile(metainfo);
    EXPECT_TRUE(xml.contains("<id>" VESKLAR_APP_ID "</id>"));
    EXPECT_TRUE(xml.contains(">" VESKLAR_APP_ID ".desktop</launchable>"));
    EXPECT_TRUE(QFileInfo::exists(entryPath()));
}

// The desktop matches a window to its entry by the X11 class (StartupWMClass).
TEST_F(Install, TheInstalledWindowCarriesTheEntrysWindowClass) {
    REQUIRE_TOOLS("Xvfb");
    X11Session x11;
    ASSERT_TRUE(x11.start());
    QProcess app;
    app.setProcessEnvironment(x11.environment(home.processEnvironment()));
    app.setWorkingDirectory(home.qpath());
    app.start(prefix + "/bin/vesklar");
    ASSERT_TRUE(app.waitForStarted(10000));
    const xcb_window_t window = x11.waitForWindow();
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string wmClass = x11.propertyText(window, XCB_ATOM_WM_CLASS);
    // WM_CLASS holds two NUL-terminated strings, the instance and then the class. The text after
    // the first NUL is the class, and remove(QChar(0)) drops its trailing NUL. If no NUL were
    // found, npos + 1 wraps to 0 and the whole string is compared.
    const std::string windowClass = wmClass.substr(wmClass.find('\0') + 1);
    EXPECT_EQ(QString::fromStdString(windowClass).remove(QChar(0)),
              desktopEntry(entryPath())["StartupWMClass"]);
    // The session's close request must end the program normally with code 0.
    x11.requestClose(window);
    EXPECT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace vesklar::testing
