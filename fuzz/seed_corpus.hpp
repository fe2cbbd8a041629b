// Seed inputs for the fuzz targets, made by the fixture builders: real cache files of analysed
// sample homes and real attributedBody blobs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesklar::fuzzing {

// "report_json" or "attributed_body"; empty for any other name.
std::vector<std::string> seedsFor(std::string_view target);

} // namespace vesklar::fuzzing
