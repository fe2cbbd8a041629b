// Fuzz target: a message's attributedBody blob into textFromAttributedBody, and the text on
// into the sent-text analysis as the loader does. The text is valid UTF-8 of bounded size and
// both forms of the function agree; the analysis counts the text once.
#include "engine/attributed_body.hpp"
#include "engine/sent_text.hpp"
#include "engine/unicode_text.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> blob(data, size);
    const auto text = vesklar::textFromAttributedBody(blob);
    std::string buffer = "left over";
    const bool found = vesklar::textFromAttributedBody(blob, buffer);
    if (found != text.has_value() || (found ? buffer != *text : !buffer.empty()))
        std::abort();
    if (!text || text->empty())
        return 0;
    // Every byte becomes at most one U+FFFD of three bytes.
    if (!vesklar::unicode::isValidUtf8(*text) || text->size() > 3 * size)
        std::abort();

    static vesklar::SentTextAnalyzer analyzer;
    vesklar::MessageStore::YearAgg agg;
    analyzer.analyzeSentText(*text, agg);
    size_t scalars = 0;
    for (size_t i = 0; i < text->size(); ++scalars)
        vesklar::unicode::nextScalar(*text, i);
    if (agg.sentLens.size() != 1 || agg.sentLens[0] < 1 ||
        static_cast<size_t>(agg.sentLens[0]) > scalars || agg.longest != agg.sentLens[0])
        std::abort();
    return 0;
}
