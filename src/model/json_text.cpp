// Report JSON text. Slashes are written as "\/", as the platform's standard JSON encoder does;
// a '/' can only occur inside a string, so escaping it after the fact is exact.
#include "model/json_text.hpp"

#include "model/report_json.hpp"

namespace vesklar {

namespace {
std::string escapeSlashes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '/')
            out += '\\';
        out += c;
    }
    return out;
}
} // namespace

std::string compactReportJSON(const AnalysisResult& r) {
    // Invalid UTF-8 from a damaged source becomes U+FFFD instead of failing the write.
    return escapeSlashes(
        encodeReport(r).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string sortedReportJSON(const AnalysisResult& r) {
    const nlohmann::json sorted(encodeReport(r));
    return escapeSlashes(sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace vesklar
