// Placing, writing, reading and removing the summary cache file.
#include "state/cache_file.hpp"

#include "engine/log.hpp"
#include "model/report_json.hpp"
#include "platform/system/places.hpp"
#include "state/atomic_file.hpp"
#include "state/json_text.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <variant>

namespace vesklar {

namespace {
// A real cache is tens of kilobytes; anything far larger is not ours and is not read.
constexpr qint64 maxCacheBytes = 64LL * 1024 * 1024;

void logSaveFailure(const QString& description) {
    logLine("[Vesklar/cache] save failed: " + description.toStdString());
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

void saveCache(const AnalysisResult& result) {
    const std::optional<QString> dir = cacheDirectory();
    if (!dir) {
        logSaveFailure(QStringLiteral("no Application Support folder"));
        return;
    }
    if (!QDir().mkpath(*dir) || !QFileInfo(*dir).isDir()) {
        logSaveFailure(QStringLiteral("could not create the folder %1").arg(*dir));
        return;
    }
    std::string text;
    try {
        text = compactReportJSON(result);
    } catch (const std::exception& e) {
        logSaveFailure(QString::fromUtf8(e.what()));
        return;
    }
    if (auto error = writeFileAtomically(*dir + QStringLiteral("/report.json"),
                                         QByteArray::fromStdString(text))) {
        logSaveFailure(*error);
    }
}

void deleteCache() {
    if (const std::optional<QString> dir = cacheDirectory())
        QDir(*dir).removeRecursively();
}

std::optional<AnalysisResult> readCache() {
    const std::optional<QString> path = cacheFilePath();
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maxCacheBytes)
        return std::nullopt;
    const QByteArray bytes = file.read(maxCacheBytes + 1);
    if (bytes.size() > maxCacheBytes)
        return std::nullopt;
    try {
        auto decoded = decodeReport(std::string_view(bytes.constData(), bytes.size()));
        if (auto* r = std::get_if<AnalysisResult>(&decoded))
            return std::move(*r);
    } catch (const std::exception&) {
        // A decoder that throws on damaged text still means no cache.
    }
    return std::nullopt;
}

} // namespace vesklar
