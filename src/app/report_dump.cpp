// The report dump behind "-dump" and "-dumpTo".
#include "app/report_dump.hpp"

#include "app/process_exit.hpp"
#include "engine/message_store.hpp"
#include "state/atomic_file.hpp"
#include "state/json_text.hpp"

#include <QFile>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace vesklar {

namespace {

// One write(2) for the whole text, continued only if the kernel takes part of it.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
}

std::string elapsedLine(std::chrono::steady_clock::time_point since) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "elapsed %.1fs\n", seconds);
    return buffer;
}

int fail(const std::string& description, const std::optional<std::string>& path) {
    const std::string message = "error: " + description + "\n";
    if (path) {
        (void)writeFileAtomically(QString::fromStdString(*path) + QStringLiteral(".error"),
                                  QByteArray::fromStdString(message));
    }
    writeAll(STDERR_FILENO, message);
    return 1;
}

} // namespace

std::string progressLine(const AnalysisProgress& progress) {
    const double scaled = progress.fraction * 100.0;
    long long percent = 0;
    if (std::isfinite(scaled) && std::fabs(scaled) < 1e15) {
        percent = static_cast<long long>(std::trunc(scaled));
    }
    return std::string(AnalysisProgress::label(progress.stage)) + " " + std::to_string(percent) +
           "% " + progress.detail + "\n";
}

void printProgress(const AnalysisProgress& progress) {
    writeAll(STDERR_FILENO, progressLine(progress));
}

int runDump(std::optional<int64_t> year, const std::optional<std::string>& path) {
    const auto started = std::chrono::steady_clock::now();

    auto loaded = MessageStore::loadForCommandLine(&printProgress);
    if (!loaded)
        return fail(loaded.error().message, path);
    const std::shared_ptr<const MessageStore>& store = *loaded;
    if (!store)
        return fail("no message data", path);

    // The dump always counts group chats, whatever the stored preference says.
    const Instant now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::string json;
    try {
        json = sortedReportJSON(store->compute(year, false, now));
    } catch (const std::exception& e) {
        return fail(e.what(), path);
    }
    json += '\n';
    const std::string timing = elapsedLine(started);

    if (!path) {
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fflush(stdout);
        writeAll(STDERR_FILENO, timing);
        return 0;
    }

    QFile out(QString::fromStdString(*path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail(out.errorString().toStdString(), path);
    }
    if (out.write(json.data(), static_cast<qint64>(json.size())) !=
            static_cast<qint64>(json.size()) ||
        !out.flush()) {
        return fail(out.errorString().toStdString(), path);
    }
    out.close();
    (void)writeFileAtomically(QString::fromStdString(*path) + QStringLiteral(".time"),
                              QByteArray::fromStdString(timing));
    return 0;
}

void dumpReport(std::optional<int64_t> year, const std::optional<std::string>& path) {
    endProcess(runDump(year, path));
}

} // namespace vesklar
