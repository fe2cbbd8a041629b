// The built program as a child process: "-dump" and "-dumpTo" outcomes, side files and exit
// codes, and "-exportStory" from the cache or without one.
#include "app/child_run.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_home.hpp"
#include "state/cache_file.hpp"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vesklar::testing {

namespace {

// Keys in order at every level of the text as written.
void expectSortedKeys(const nlohmann::ordered_json& j, const std::string& where) {
    // Recurses through objects and arrays. Within each object every key must compare strictly
    // greater than the one before, so a duplicate fails as well as disorder. The ordered_json type
    // keeps keys in text order, which plain json would re-sort and so hide.
    if (j.is_object()) {
        std::string previous;
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) {
                EXPECT_LT(previous, it.key()) << where;
            }
            previous = it.key();
            first = false;
            // The label grows as "$.key.sub", so a failure names the object that is out of order.
            expectSortedKeys(it.value(), where + "." + it.key());
        }
    } else if (j.is_array()) {
        // Every array element shares one "[]" label, so the index is not reported.
        for (size_t i = 0; i < j.size(); ++i)
            expectSortedKeys(j[i], where + "[]");
    }
}

// Parses without throwing: bad bytes give a discarded value, which callers test with is_discarded
// or which fails their key checks.
nlohmann::json parse(const QByteArray& bytes) {
    return nlohmann::json::parse(bytes.toStdString(), nullptr, false);
}

// Matches one progress line: one of the four stage labels, a space, a percent that may be
// negative, a space and any detail, including an empty one.
const QRegularExpression progressLine(
    QStringLiteral("^(Matching contacts|Reading messages|Computing stats|Building your report) "
                   "-?\\d+% .*$"));

void expectOnlyProgressLines(const QByteArray& err) {
    // SkipEmptyParts drops the piece after the final line feed, so no blank line is tested. At
    // least one progress line must still be present.
    const QStringList lines = QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(progressLine.match(line).hasMatch()) << line.toStdString();
}

} // namespace

// Checks that standard output ends in the closing brace and exactly one line feed, is indented by
// two spaces and has sorted keys. It has no "year" key when no year is given, counts the 22
// messages of the home's database, and carries a UTC timestamp in "generated".
TEST(Dump, ToStandardOutputSortedIndentedWithOneLineFeed) {
    TestHome home;
    home.writeMessages();
    const ChildRun r = runVesklar(home, {"-dump"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    ASSERT_TRUE(r.out.endsWith("}\n"));
    EXPECT_FALSE(r.out.endsWith("\n\n"));
    EXPECT_TRUE(r.out.contains("\n  \"")) << "indented";
    const auto ordered = nlohmann::ordered_json::parse(r.out.toStdString(), nullptr, false);
    ASSERT_FALSE(ordered.is_discarded());
    expectSortedKeys(ordered, "$");
    EXPECT_FALSE(ordered.contains("year"));
    EXPECT_EQ(ordered["totalMessages"], 22);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(QString::fromStdString(ordered["generated"].get<std::string>()))
                    .hasMatch());

    // Progress lines, then the timing line last.
    QStringList lines = QString::fromUtf8(r.err).split('\n');
    // At least three pieces are needed: progress lines, the timing line, and the empty piece after
    // the last line feed, which the first takeLast removes.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.takeLast(), "");
    // The timing line must come last, with exactly one digit after the decimal point.
    EXPECT_TRUE(QRegularExpression("^elapsed \\d+\\.\\ds$").match(lines.takeLast()).hasMatch());
    expectOnlyProgressLines(lines.join('\n').toUtf8());
    EXPECT_FALSE(QFile::exists(home.cacheFile())) << "the dump never writes the cache";
}

// A year argument counts only when it reads as an integer. "+2023" selects 2023 and its 8
// messages. A word, an empty string or an out-of-range number falls back to the whole history
// instead of failing, with exit code 0 in every case.
TEST(Dump, YearArgumentsReadStrictly) {
    TestHome home;
    home.writeMessages();
    const std::pair<QStringList, std::optional<int>> cases[] = {
        {{"-dump", "+2023"}, 2023},
        {{"-dump", "soon"}, std::nullopt},
        {{"-dump", ""}, std::nullopt},
        {{"-dump", "99999999999999999999"}, std::nullopt},
    };
    for (const auto& [arguments, year] : cases) {
        const ChildRun r = runVesklar(home, arguments);
        ASSERT_EQ(r.exitCode, 0) << arguments.join(' ').toStdString();
        const nlohmann::json j = parse(r.out);
        if (year) {
            EXPECT_EQ(j.value("year", 0), *year) << arguments.join(' ').toStdString();
            EXPECT_EQ(j["totalMessages"], 8);
        } else {
            EXPECT_FALSE(j.contains("year")) << arguments.join(' ').toStdString();
        }
    }
}

// With both flags the 2024 report goes to standard output and the "-dumpTo" path is never created.
TEST(Dump, DumpWinsOverDumpTo) {
    TestHome home;
    home.writeMessages();
    const QString path = home.qpath() + "/out.json";
    const ChildRun r = runVesklar(home, {"-dumpTo", path, "-dump", "2024"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(parse(r.out).value("year", 0), 2024);
    EXPECT_FALSE(QFile::exists(path));
}

// The 100,000-byte file at the path checks that the report replaces it. A shorter report written
// over it in place would leave stray bytes, which would neither parse nor end in "}\n". "latest"
// is not a year, so the whole history is dumped.
TEST(Dump, ToFileWithTimingSideFile) {
    TestHome home;
    home.writeMessages();
    const QString path = home.qpath() + "/out.json";
    writeFile(path, QByteArray(100000, 'x')); // replaced, not appended to
    writeFile(path + ".error", "error: old\n");

    const ChildRun r = runVesklar(home, {"-dumpTo", path, "latest"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With a file target nothing reaches standard output. Standard error holds only progress
    // lines, because the timing line goes to the ".time" side file instead.
    EXPECT_TRUE(r.out.isEmpty());
    expectOnlyProgressLines(r.err);

    const QByteArray written = readFile(path);
    ASSERT_TRUE(written.endsWith("}\n"));
    const nlohmann::json j = parse(written);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_FALSE(j.contains("year"));
    EXPECT_TRUE(QRegularExpression("^elapsed \\d+\\.\\ds\\n$")
                    .match(QString::fromUtf8(readFile(path + ".time")))
                    .hasMatch());
    EXPECT_EQ(readFile(path + ".error"), "error: old\n") << "an older error file stays";

    // A second run with a year replaces the same file with that year's report.
    const ChildRun year = runVesklar(home, {"-dumpTo", path, "2024"});
    ASSERT_EQ(year.exitCode, 0);
    EXPECT_EQ(parse(readFile(path)).value("year", 0), 2024);
}

// Setting vesklar.excludeGroups in the settings file does not change the dump: the one group
// thread is still counted and listed.
TEST(Dump, CountsGroupsWhateverThePreference) {
    TestHome home;
    home.writeMessages();
    {
        QSettings s(home.configHome() + "/Vesklar/Vesklar.conf", QSettings::IniFormat);
        s.setValue("vesklar.excludeGroups", true);
    }
    const ChildRun r = runVesklar(home, {"-dump"});
    ASSERT_EQ(r.exitCode, 0);
    const nlohmann::json j = parse(r.out);
    EXPECT_EQ(j["groupThreads"], 1);
    EXPECT_EQ(j["topGroups"].size(), 1u);
}

// Without a database both modes exit 1 with empty standard output and the error as the last line
// on standard error. Only "-dumpTo" also writes the error to the ".error" side file. It creates no
// report and leaves the older ".time" file untouched.
TEST(Dump, LoadFailureGivesErrorLineAndSideFile) {
    TestHome home; // no Messages database
    const QString path = home.qpath() + "/out.json";
    writeFile(path + ".time", "elapsed 1.0s\n");

    const ChildRun plain = runVesklar(home, {"-dump"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(plain.out.isEmpty());
    EXPECT_TRUE(plain.err.endsWith("error: unable to open database file\n"))
        << plain.err.toStdString();

    const ChildRun file = runVesklar(home, {"-dumpTo", path});
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_TRUE(file.out.isEmpty());
    EXPECT_TRUE(file.err.endsWith("error: unable to open database file\n"));
    EXPECT_EQ(readFile(path + ".error"), "error: unable to open database file\n");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(readFile(path + ".time"), "elapsed 1.0s\n") << "an older timing file stays";
}

TEST(Dump, UnwritableOutputFails) {
    TestHome home;
    home.writeMessages();
    // The folder is never created, so neither the output nor its ".error" file can be written.
    const QString path = home.qpath() + "/missing/out.json";
    // Only the "error: " prefix after an earlier line is checked, since the reason text is not
    // pinned. The run must not create the missing folder either.
    const ChildRun r = runVesklar(home, {"-dumpTo", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains("\nerror: ")) << err.toStdString();
    EXPECT_TRUE(err.endsWith('\n'));
    EXPECT_FALSE(QDir(home.qpath() + "/missing").exists());
}

// Exporting with no cached report exits 1 and prints nothing. The reason goes only to the ".error"
// side file, with no line feed, and no video is made.
TEST(StartUp, ExportStoryWithoutCacheEndsWithErrorFile) {
    TestHome home;
    home.writeMessages();
    const QString path = home.qpath() + "/story.mp4";
    const ChildRun r = runVesklar(home, {"-exportStory", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(readFile(path + ".error"), "no cached report");
    EXPECT_FALSE(QFile::exists(path));
}

// Without a display the unattended flags draw off screen: the story goes to exactly the path
// given (replacing the file there, away from the Desktop), the screenshot is made, and only the
// window, which needs a display, says why it cannot open.
TEST(StartUp, WithoutADisplayTheUnattendedFlagsDrawOffScreenAndTheWindowSaysWhy) {
    TestHome home;
    AnalysisResult fiveSlides = sampleResult();
    fiveSlides.topPeople.clear(); // the shortest story: what is checked is where it goes
    // The story export reads this cached result. Without it the run would end as in the previous
    // test.
    ASSERT_TRUE(saveCache(fiveSlides));
    QProcessEnvironment env = home.processEnvironment();
    // Removing all three variables leaves the child no display to reach and no forced platform
    // plugin.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);

    const QString video = home.qpath() + "/my story.mp4";
    writeFile(video, "an older file");
    const ChildRun exported = runVesklar(home, {"-exportStory", video}, env);
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.isEmpty());
    const QByteArray bytes = readFile(video);
    ASSERT_GT(bytes.size(), 1000);
    // Bytes 4 to 7 of an MP4 file hold the "ftyp" box type. Finding it confirms that a real video
    // replaced the 13-byte older text.
    EXPECT_EQ(bytes.mid(4, 4), "ftyp");
    EXPECT_TRUE(QRegularExpression("^elapsed \\d+\\.\\ds\\n$")
                    .match(QString::fromUtf8(readFile(video + ".time")))
                    .hasMatch());
    EXPECT_FALSE(QFile::exists(video + ".error"));
    EXPECT_FALSE(QDir(home.qpath() + "/Desktop").exists()) << "the Desktop is not used";

    const QString png = home.qpath() + "/shot.png";
    const ChildRun shot = runVesklar(home, {"-screenshotTo", png}, env);
    EXPECT_EQ(shot.exitCode, 0) << shot.err.toStdString();
    // The capture has the default size, whose height 760 is also the -shotHeight default. The
    // ".log" side file records the same size.
    EXPECT_EQ(QImage(png).size(), QSize(1100, 760));
    EXPECT_TRUE(readFile(png + ".log").contains("captured 1100x760"));

    // With no flags the window starts. It must fail with a single line that mentions the display.
    const ChildRun window = runVesklar(home, {}, env);
    EXPECT_EQ(window.exitCode, 1);
    const QString said = QString::fromUtf8(window.err);
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.endsWith('\n'));
    EXPECT_TRUE(said.contains("display")) << said.toStdString();
}

} // namespace vesklar::testing
