// The isolated test home.
#include "test_home.hpp"

#include "fixtures/message_encoding.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <cstdlib>

namespace vesklar::testing {

namespace {
constexpr const char* variables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};

// Converts a UTC date and hour to seconds since the Unix epoch, with minutes and seconds zero and
// month 1 to 12. For 1970-01-01 at hour 0: y is 1969, era 4, yoe 369, doy 306, doe 135080, and
// 4*146097 + 135080 - 719468 gives 0 days.
int64_t unixTime(int year, int month, int day, int hour) {
    // Days from civil (proleptic Gregorian), UTC.
    const int y = month <= 2 ? year - 1 : year;
    // Subtracting 399 first makes the division round down for negative years, so the era is right
    // before year 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March, so February and any leap day fall last in the shifted year and doy
    // needs no leap check.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
    return days * 86400 + hour * 3600;
}
} // namespace

TestHome::TestHome() {
    for (const char* name : variables) {
        if (qEnvironmentVariableIsSet(name)) {
            // Keeping an unset variable as nullopt, apart from one set to an empty value, lets the
            // destructor unset it rather than leave it empty.
            saved_[name] = qgetenv(name);
        } else {
            saved_[name] = std::nullopt;
        }
    }
    // The folders exist before the variables point at them, so code that reads the variables finds
    // real folders.
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    qputenv("HOME", qpath().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    // QSettings works its folder out once per process; point it here explicitly.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome());
}

// Undoes the constructor's overrides for each saved name independently, putting back the old value
// or removing the variable.
TestHome::~TestHome() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            qputenv(name.c_str(), *value);
        } else {
            qunsetenv(name.c_str());
        }
    }
}

void TestHome::writeMessages() {
    fixtures::MessagesDb db(home_.chatDbPath());
    const int64_t ann = db.addHandle("+15551230001");
    const int64_t bob = db.addHandle("bob@example.com");
    const int64_t direct = db.addChat(45, "+15551230001", "", "iMessage", {ann});
    const int64_t group = db.addChat(43, "chat123", "Climbing", "iMessage", {ann, bob});
    // Each year adds eight direct messages, the month 3+i and the hour 12+i, so March to October.
    // Even i are sent, which gives four sent and four received per year.
    for (int year : {2023, 2024}) {
        for (int i = 0; i < 8; ++i) {
            fixtures::MessagesDb::Message m;
            m.date = fixtures::appleDateNanos(unixTime(year, 3 + i, 10, 12 + i));
            m.fromMe = i % 2 == 0;
            m.text = m.fromMe ? "see you at the wall haha" : "on my way";
            // Messages from the owner carry handle 0, not a person's handle.
            m.handle = m.fromMe ? 0 : ann;
            m.chats = {direct};
            db.addMessage(m);
        }
    }
    for (int i = 0; i < 6; ++i) {
        fixtures::MessagesDb::Message m;
        m.date = fixtures::appleDateNanos(unixTime(2024, 6, 1 + i, 18));
        m.fromMe = i % 3 == 0;
        m.text = "group plans";
        // For i from 0 to 5: 0 and 3 are sent, 2 and 4 come from ann, and 1 and 5 come from bob,
        // on June 1 to 6 at hour 18.
        m.handle = m.fromMe ? 0 : (i % 2 == 0 ? ann : bob);
        m.chats = {group};
        db.addMessage(m);
    }
    db.close();
}

QProcessEnvironment TestHome::processEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", qpath());
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CONFIG_HOME", configHome());
    // offscreen lets the child start Qt without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A private runtime folder, as a desktop session has, so Qt has nothing to warn about.
    const QString runtime = qpath() + "/.runtime";
    QDir().mkpath(runtime);
    // Owner-only access, the permissions a runtime folder is expected to have.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    return env;
}

// done is tested before the deadline, so a condition that is already true returns true even with a
// zero timeout. Once the time expires the result is false, with no further test.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Handles pending events for up to 10 ms, then sleeps 1 ms so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// sent 12 plus received 30 matches totalMessages 42, which is also the lone person's total. The
// year list is newest first.
AnalysisResult sampleResult() {
    AnalysisResult r;
    r.generated = Instant(std::chrono::seconds(1714588200));
    r.availableYears = {2024, 2023};
    r.sent = 12;
    r.received = 30;
    r.byHour.assign(24, 1);
    r.byWeekday.assign(7, 2);
    r.totalMessages = 42;
    PersonStat p;
    p.key = "+15551230001";
    p.name = "Ann / Climbing";
    p.total = 42;
    r.topPeople = {p};
    return r;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate replaces any old content. If the open fails, nothing is written and nothing is
    // reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace vesklar::testing
