// Placing, writing, reading and removing the summary cache file.
#include "state/cache_file.hpp"

#include "engine/log.hpp"
#include "model/json_text.hpp"
#include "model/report_json.hpp"
#include "platform/system/atomic_file.hpp"
#include "platform/system/file_read.hpp"
#include "platform/system/places.hpp"
#include "platform/system/text_boundary.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <filesystem>
#include <system_error>

namespace vesklar {

namespace {
// A real cache is tens of kilobytes; anything far larger is not ours and is not read.
constexpr qint64 maxCacheBytes = 64LL * 1024 * 1024;

Result<> saveFailed(const std::string& description) {
    logLine("[Vesklar/cache] save failed: " + description);
    return failure(description);
}
} // namespace

std::optional<QString> cacheDirectory() {
    const std::optional<QString> support = platform::applicationSupportDirectory();
    if (!support)
        return std::nullopt;
    return *support + QStringLiteral("/Vesklar");
}

std::optional<QString> cacheFilePath() {
    const std::optional<QString> dir = cacheDirectory();
    if (!dir)
        return std::nullopt;
    return *dir + QStringLiteral("/report.json");
}

Result<> saveCache(const AnalysisResult& result) {
    const std::optional<QString> dir = cacheDirectory();
    if (!dir)
        return saveFailed("no Application Support folder");
    std::error_code ec;
    std::filesystem::create_directories(platform::nativePath(*dir), ec);
    if (ec)
        return saveFailed(ec.message());
    std::string text;
    try {
        text = compactReportJSON(result);
    } catch (const std::exception& e) {
        return saveFailed(e.what());
    }
    auto written = platform::writeFileAtomically(*dir + QStringLiteral("/report.json"),
                                                 QByteArray::fromStdString(text));
    if (!written)
        return saveFailed(written.error().message);
    return {};
}

void deleteCache() {
    const std::optional<QString> dir = cacheDirectory();
    if (!dir)
        return;
    // A folder that is a link goes as a link: what it points to is not ours.
    if (QFileInfo(*dir).isSymLink()) {
        QFile::remove(*dir);
        return;
    }
    QDir(*dir).removeRecursively();
}

Result<AnalysisResult> readCache() {
    const std::optional<QString> path = cacheFilePath();
    if (!path)
        return failure("no Application Support folder");
    // Read without blocking: a pipe in its place is no cache, not a wait for ever.
    const QByteArray bytes = TRY(platform::readRegularFile(*path, maxCacheBytes));
    Result<AnalysisResult> decoded;
    try {
        decoded = decodeReport(std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception& e) {
        // A decoder that throws on damaged text still means no cache.
        return failure(e.what());
    }
    // Only the all-time result is ever cached; one year's is some other file.
    if (decoded && decoded->year)
        return failure("the cache file holds one year");
    return decoded;
}

} // namespace vesklar
