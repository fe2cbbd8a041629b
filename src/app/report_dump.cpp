// The report dump behind "-dump" and "-dumpTo".
#include "app/report_dump.hpp"

#include "app/process_exit.hpp"
#include "engine/message_store.hpp"
#include "model/json_text.hpp"
#include "platform/system/atomic_file.hpp"
#include "platform/system/text_boundary.hpp"

#include <QString>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace vesklar {

namespace {

// One write(2) for the whole text, continued only if the kernel takes part of it; the
// system's error text when it fails.
Result<> writeAll(int fd, std::string_view text) {
    // Loops because write(2) may take only part of the text: each pass drops the `n` bytes the
    // kernel accepted and writes the rest. A call interrupted by a signal (EINTR) is retried, and
    // any other failure stops at once.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is read here, straight after the failing write, so no later call can change it
            // before it becomes the error text.
            return failure(std::strerror(errno));
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

std::string elapsedSince(std::chrono::steady_clock::time_point since) {
    return elapsedLine(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count());
}

// Every failure goes through here and gives exit code 1. When the dump targets a file, the same
// "error: ..." line is also left beside it as "<path>.error", on a best-effort basis, so an
// unattended caller finds it even without standard error.
int fail(const std::string& description, const std::optional<std::string>& path) {
    const std::string message = "error: " + description + "\n";
    if (path) {
        (void)platform::writeFileAtomically(platform::pathText(*path) + QStringLiteral(".error"),
                                            QByteArray::fromStdString(message));
    }
    (void)writeAll(STDERR_FILENO, message);
    return 1;
}

} // namespace

// to_chars in fixed form with one decimal, e.g. 2.36 gives "elapsed 2.4s\n". If the value does not
// fit the 64-character buffer, `ec` is set and the number part is left empty.
std::string elapsedLine(double seconds) {
    // Side files read the same in every locale: to_chars knows no decimal comma.
    char number[64];
    const auto [end, ec] =
        std::to_chars(number, number + sizeof number, seconds, std::chars_format::fixed, 1);
    return "elapsed " + std::string(number, ec == std::errc{} ? end : number) + "s\n";
}

std::string progressLine(const AnalysisProgress& progress) {
    const double scaled = progress.fraction * 100.0;
    long long percent = 0;
    // NaN, infinities and magnitudes of 1e15 or more read as 0, which keeps the cast inside long
    // long. Otherwise the value is truncated toward zero: a fraction of 0.4567 scales to 45.67 and
    // prints "45%", and -0.005 prints "0%".
    if (std::isfinite(scaled) && std::fabs(scaled) < 1e15) {
        percent = static_cast<long long>(std::trunc(scaled));
    }
    return std::string(AnalysisProgress::label(progress.stage)) + " " + std::to_string(percent) +
           "% " + progress.detail + "\n";
}

void printProgress(const AnalysisProgress& progress) {
    (void)writeAll(STDERR_FILENO, progressLine(progress));
}

namespace {

// Loads the store with progress lines on standard error, summarises `year` as of now (whole
// seconds), turns the summary into sorted JSON, then writes it and the timing.
int dumpOnce(std::optional<int64_t> year, const std::optional<std::string>& path) {
    const auto started = std::chrono::steady_clock::now();

    auto loaded = MessageStore::loadForCommandLine(&printProgress);
    if (!loaded)
        return fail(loaded.error().message, path);
    const std::shared_ptr<const MessageStore>& store = *loaded;
    if (!store)
        return fail("no message data", path);

    // The dump always counts group chats, whatever the stored preference says.
    const Instant now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    auto summary = store->summary(year, false, now);
    if (!summary)
        return fail(summary.error().message, path);
    std::string json;
    // Out of memory is rethrown so runDump reports it without allocating; any other exception from
    // building the JSON becomes an ordinary failure.
    try {
        json = sortedReportJSON(*summary);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return fail(e.what(), path);
    }
    json += '\n';
    const std::string timing = elapsedSince(started);

    if (!path) {
        // Nothing else goes through stdio's buffer, but a failed flush is a lost report too.
        Result<> written = writeAll(STDOUT_FILENO, json);
        // The flush runs only after a successful write. Its errno replaces the result, so the
        // report counts as lost.
        if (written && std::fflush(stdout) != 0)
            written = failure(std::strerror(errno));
        if (!written)
            return fail("cannot write the report to standard output: " + written.error().message,
                        path);
        (void)writeAll(STDERR_FILENO, timing);
        return 0;
    }

    // The report is replaced atomically. The ".time" side file that follows is best effort, and
    // its failure does not change the exit code.
    if (Result<> written = platform::writeFileAtomically(platform::pathText(*path),
                                                         QByteArray::fromStdString(json));
        !written)
        return fail("cannot write " + *path + ": " + written.error().message, path);
    (void)platform::writeFileAtomically(platform::pathText(*path) + QStringLiteral(".time"),
                                        QByteArray::fromStdString(timing));
    return 0;
}

} // namespace

// Catches allocation failures from anywhere in dumpOnce, including inside fail(). The message is a
// static view, so writing it to standard error needs no memory. The ".error" file is tried inside
// a try, because building its QString and QByteArray allocates.
int runDump(std::optional<int64_t> year, const std::optional<std::string>& path) {
    try {
        return dumpOnce(year, path);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Out of memory: the line itself needs none, and no report was written.
    static constexpr std::string_view outOfMemory = "error: out of memory\n";
    if (path) {
        try {
            (void)platform::writeFileAtomically(
                platform::pathText(*path) + QStringLiteral(".error"),
                QByteArray(outOfMemory.data(), static_cast<qsizetype>(outOfMemory.size())));
        } catch (const std::exception&) {
        }
    }
    (void)writeAll(STDERR_FILENO, outOfMemory);
    return 1;
}

// Never returns: endProcess flushes, then ends the process with the code.
void dumpReport(std::optional<int64_t> year, const std::optional<std::string>& path) {
    endProcess(runDump(year, path));
}

} // namespace vesklar
