// Length, emoji, words and laughs of the user's own texts, counted into the year's counters.
#include "engine/sent_text.hpp"

#include "engine/grapheme_breaker.hpp"
#include "engine/unicode_text.hpp"

#include <array>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <vector>

namespace vesklar {
namespace {

// Split on spaces and newlines by stopWords(); words listed twice, such as "were" and "was",
// become one entry in the set.
constexpr std::string_view stopWordText =
    "the a an and or but to of in on at for with is it i you we he she they my your this that be "
    "are was were im i'm its it's so if not do did have has had just like can will would get got "
    "me u ur about from as by up out all no yes ok okay yeah yea what when how there here then "
    "than too also https http ll am ve re d s t m don didn doesn isn wasn couldn wouldn shouldn "
    "won can't it'll i'll i've i'd you're we're they're that's there's what's let's gonna wanna "
    "gotta them him her his our us been being were was one two dont cant thats";

// Each pattern is looked for as a substring of the lower-cased text and counts at most once per
// text, however often it appears.
constexpr std::array<std::string_view, 5> laughPatterns{"lol", "haha", "lmao", "\U0001F602",
                                                        "\U0001F480"};

// Skin-tone modifiers in the first range and three symbols in the second are not counted as emoji
// of their own.
bool isEmojiScalar(char32_t c) {
    if (c >= 0x1F300 && c <= 0x1FAFF)
        return !(c >= 0x1F3FB && c <= 0x1F3FF);
    if (c >= 0x2600 && c <= 0x27BF)
        return c != 0x2640 && c != 0x2642 && c != 0x26A7;
    return false;
}

// Only lower-case ASCII letters and the apostrophe, because the text is lower-cased first; digits
// and other punctuation end a word.
bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || c == '\'';
}

// Pure ASCII counts one character per byte; other text is counted in grapheme clusters by a
// breaker kept for each thread.
size_t characters(std::string_view s) {
    if (unicode::isAscii(s))
        return s.size(); // words never hold CR LF
    thread_local GraphemeBreaker breaker;
    return breaker.count(s);
}

} // namespace

// Built once on the first call. The `i <= size` bound lets the last word be taken, and `j > i`
// skips the empty pieces between adjacent separators.
const std::unordered_set<std::string>& stopWords() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> set;
        size_t i = 0;
        while (i <= stopWordText.size()) {
            size_t j = stopWordText.find_first_of(" \n", i);
            if (j == std::string_view::npos)
                j = stopWordText.size();
            if (j > i)
                set.emplace(stopWordText.substr(i, j - i));
            i = j + 1;
        }
        return set;
    }();
    return words;
}

// For example "it's" is dropped as a stop word, "'tis" for its leading apostrophe and "x" for
// having fewer than two characters.
void flushWord(std::string& word, MessageStore::YearAgg& agg) {
    if (!word.empty() && word.front() != '\'' && word.back() != '\'' && characters(word) >= 2 &&
        !stopWords().contains(word))
        ++agg.words[word];
    word.clear();
}

struct SentTextAnalyzer::Impl {
    GraphemeBreaker breaker;
    std::vector<size_t> bounds;
    std::string lower;
    std::string word;
    std::string nfc;
    const icu::Normalizer2* nfcForm = nullptr;

    // The buffer is reused across texts, so it is cleared before each one.
    void lowercase(std::string_view text) {
        lower.clear();
        unicode::appendLowercased(lower, text);
    }

    // A character of several scalars lies between "a" and "z" when its composed form still
    // starts with one of the letters a to y (anything after "z" sorts above "z").
    bool clusterInLetterRange(std::string_view cluster) {
        const char first = cluster.front();
        if (first < 'a' || first > 'y')
            return false;
        // Without a normalizer the first byte alone decides.
        if (!nfcForm)
            return true;
        nfc.clear();
        icu::StringByteSink<std::string> sink(&nfc);
        UErrorCode status = U_ZERO_ERROR;
        nfcForm->normalizeUTF8(
            0, icu::StringPiece(cluster.data(), static_cast<int32_t>(cluster.size())), sink,
            nullptr, status);
        // A failed or empty normalization keeps the cluster as a letter.
        if (U_FAILURE(status) || nfc.empty())
            return true;
        // Because the composed form is checked, "e" followed by U+0301 composes to "é", whose
        // first byte 0xC3 is outside 'a' to 'y', so that cluster is not a letter and it ends the
        // word.
        return nfc.front() >= 'a' && nfc.front() <= 'y';
    }
};

SentTextAnalyzer::SentTextAnalyzer() : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->nfcForm = icu::Normalizer2::getNFCInstance(status);
    // A null form makes clusterInLetterRange fall back to the first-byte test.
    if (U_FAILURE(status))
        impl_->nfcForm = nullptr;
}

SentTextAnalyzer::~SentTextAnalyzer() = default;

void SentTextAnalyzer::analyzeSentText(std::string_view text, MessageStore::YearAgg& agg) {
    Impl& m = *impl_;

    // The length is counted in grapheme clusters. Every text's length is appended for the year,
    // while `longest` keeps only the largest.
    const auto n = static_cast<int64_t>(m.breaker.count(text));
    agg.sentLens.push_back(n);
    if (agg.longest < n)
        agg.longest = n;

    // Every emoji scalar lies above ASCII, so ASCII texts skip this scan. Each scalar is counted
    // under its own UTF-8 bytes, so a joined sequence counts every emoji scalar in it.
    if (!unicode::isAscii(text)) {
        for (size_t i = 0; i < text.size();) {
            const size_t start = i;
            if (isEmojiScalar(unicode::nextScalar(text, i)))
                ++agg.emoji[std::string(text.substr(start, i - start))];
        }
    }

    m.lowercase(text);
    const std::string_view lower = m.lower;
    m.word.clear();
    if (unicode::isAscii(lower)) {
        for (char c : lower) {
            if (isWordByte(c))
                m.word += c;
            else
                flushWord(m.word, agg);
        }
    } else {
        // Non-ASCII text is walked by grapheme cluster, so a letter with its combining marks is
        // kept or dropped as one unit.
        m.breaker.boundaries(lower, m.bounds);
        for (size_t k = 0; k + 1 < m.bounds.size(); ++k) {
            const std::string_view cluster =
                lower.substr(m.bounds[k], m.bounds[k + 1] - m.bounds[k]);
            const bool letter =
                cluster.size() == 1 ? isWordByte(cluster.front()) : m.clusterInLetterRange(cluster);
            if (letter)
                m.word.append(cluster);
            else
                flushWord(m.word, agg);
        }
    }
    // Counts the word that runs to the end of the text.
    flushWord(m.word, agg);

    // Matching on the lower-cased text makes "LOL" count as "lol".
    for (std::string_view pattern : laughPatterns)
        if (lower.find(pattern) != std::string_view::npos)
            ++agg.laugh[std::string(pattern)];
}

} // namespace vesklar
