// Grapheme boundaries through ICU, with a plain loop for ASCII text.
#include "engine/grapheme_breaker.hpp"

#include "engine/unicode_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace vesklar {
namespace {

// When every scalar breaks as Other, Control, CR or LF, the only cluster of several scalars is
// CR LF and every other scalar stands alone; that covers most texts (accents written composed,
// lone emoji, punctuation) without running the break iterator.
bool simpleScalars(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const char32_t c = unicode::nextScalar(s, i);
        switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
            break;
        default:
            return false;
        }
    }
    return true;
}

// Past one cluster of text whose scalars all stand alone but CR LF.
void nextSimpleCluster(std::string_view s, size_t& i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
        i += 2;
    else
        unicode::nextScalar(s, i);
}

void scalarBoundaries(std::string_view s, std::vector<size_t>& out) {
    for (size_t i = 0; i < s.size();) {
        nextSimpleCluster(s, i);
        out.push_back(i);
    }
}

} // namespace

struct GraphemeBreaker::Impl {
    std::unique_ptr<icu::BreakIterator> iterator;
    std::vector<size_t> scratch;
};

GraphemeBreaker::GraphemeBreaker() : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->iterator.reset(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        impl_->iterator.reset();
}

GraphemeBreaker::~GraphemeBreaker() = default;

void GraphemeBreaker::boundaries(std::string_view s, std::vector<size_t>& out) {
    out.clear();
    out.push_back(0);
    if (s.empty())
        return;
    if (!impl_->iterator || simpleScalars(s)) {
        scalarBoundaries(s, out);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUTF8(&text, s.data(), static_cast<int64_t>(s.size()), &status);
    impl_->iterator->setText(&text, status);
    if (U_FAILURE(status)) {
        utext_close(&text);
        out.push_back(s.size());
        return;
    }
    for (int32_t b = impl_->iterator->next(); b != icu::BreakIterator::DONE;
         b = impl_->iterator->next())
        out.push_back(static_cast<size_t>(b));
    // Detach the iterator from the caller's bytes before they go away.
    UText empty = UTEXT_INITIALIZER;
    utext_openUTF8(&empty, "", 0, &status);
    impl_->iterator->setText(&empty, status);
    utext_close(&empty);
    utext_close(&text);
    if (out.back() != s.size())
        out.push_back(s.size());
}

size_t GraphemeBreaker::count(std::string_view s) {
    if (simpleScalars(s)) {
        size_t n = 0;
        for (size_t i = 0; i < s.size(); ++n)
            nextSimpleCluster(s, i);
        return n;
    }
    boundaries(s, impl_->scratch);
    return impl_->scratch.size() - 1;
}

} // namespace vesklar
