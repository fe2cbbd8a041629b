// Cache files from a loaded sample home (all time, one year, groups hidden, an empty home) and
// blobs archived around the sample home's own kinds of text plus the length forms.
#include "seed_corpus.hpp"

#include "engine/message_store.hpp"
#include "engine/time_zone.hpp"
#include "fixtures/home_folder.hpp"
#include "fixtures/message_encoding.hpp"
#include "random.hpp"
#include "sample_home.hpp"
#include "sample_text.hpp"
#include "model/json_text.hpp"

namespace vesklar::fuzzing {
namespace {

const Instant reportTime{std::chrono::seconds{1767225600}};

std::vector<std::string> cacheFiles() {
    std::vector<std::string> seeds;
    setCurrentTimeZone("America/New_York");
    seeds.push_back(compactReportJSON(MessageStore().compute(std::nullopt, false, reportTime)));

    fixtures::HomeFolder home;
    samplehome::generateSampleHome({home.path(), 3000, 5});
    fixtures::ScopedHome scope(home.path());
    auto loaded = MessageStore::load(true, {});
    if (loaded) {
        const MessageStore& s = **loaded;
        seeds.push_back(compactReportJSON(s.compute(std::nullopt, false, reportTime)));
        seeds.push_back(compactReportJSON(s.compute(std::nullopt, true, reportTime)));
        if (!s.years.empty())
            seeds.push_back(
                compactReportJSON(s.compute(s.years.rbegin()->first, false, reportTime)));
    }
    return seeds;
}

std::string asString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> blobs() {
    std::vector<std::string> seeds;
    samplehome::Rng rng(17);
    for (int i = 0; i < 24; ++i)
        seeds.push_back(asString(fixtures::attributedBody(samplehome::sentText(rng))));
    for (int64_t type : {2000, 2003, 3001})
        seeds.push_back(asString(fixtures::attributedBody(samplehome::reactionText(type, rng))));
    seeds.push_back(asString(fixtures::attributedBody(samplehome::attachmentPlaceholder())));
    // The length forms: one byte, 0x81 and two bytes, 0x82 and four.
    seeds.push_back(asString(fixtures::attributedBody("")));
    seeds.push_back(asString(fixtures::attributedBody(std::string(300, 'a'))));
    seeds.push_back(asString(fixtures::attributedBody(std::string(70000, 'b'))));
    seeds.push_back(asString(fixtures::attributedBody("line\r\nbreak caf\xC3\xA9 \xC3(")));
    return seeds;
}

} // namespace

std::vector<std::string> seedsFor(std::string_view target) {
    if (target == "report_json")
        return cacheFiles();
    if (target == "attributed_body")
        return blobs();
    return {};
}

} // namespace vesklar::fuzzing
