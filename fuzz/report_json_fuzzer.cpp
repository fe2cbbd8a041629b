// Fuzz target: the text of the summary cache file into decodeReport. Damaged text must give a
// decode error, never a crash or an exception; a report that decodes must encode and decode
// back to the same JSON.
#include "model/report_json.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

std::string encoded(const vesklar::AnalysisResult& r) {
    return vesklar::encodeReport(r).dump(-1, ' ', false,
                                         nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = vesklar::decodeReport(text);
    if (decoded) {
        const std::string once = encoded(*decoded);
        const auto again = vesklar::decodeReport(std::string_view(once));
        if (!again || encoded(*again) != once)
            std::abort();
    }
    return 0;
}
