// The one logging function and its replaceable sink.
#include "engine/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace vesklar {
namespace {

std::mutex& logMutex() {
    // Both statics are built on first call, before any caller can lock or read them.
    static std::mutex m;
    return m;
}

std::function<void(std::string_view)>& logSink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

} // namespace

void logLine(std::string_view line) {
    // setLogSink takes the same lock, so a sink is not replaced while it runs, and lines from
    // different threads do not interleave.
    std::lock_guard lock(logMutex());
    if (auto& sink = logSink()) {
        sink(line);
        return;
    }
    // The line and its line feed go out in one fwrite, then a flush.
    std::string out(line);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void setLogSink(std::function<void(std::string_view)> sink) {
    std::lock_guard lock(logMutex());
    logSink() = std::move(sink);
}

} // namespace vesklar
