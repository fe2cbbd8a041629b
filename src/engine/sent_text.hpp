// Counters made from the user's own texts: length, emoji, words and laughs.
#pragma once

#include "engine/message_store.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vesklar {

// Words never counted.
const std::unordered_set<std::string>& stopWords();

// Counts `word` into `agg` when it is a real word (2+ characters, no stop word, no apostrophe
// at an edge), then empties it.
void flushWord(std::string& word, MessageStore::YearAgg& agg);

// Holds the Unicode machinery for one loading thread, made once rather than per text.
class SentTextAnalyzer {
public:
    SentTextAnalyzer();
    ~SentTextAnalyzer();
    SentTextAnalyzer(const SentTextAnalyzer&) = delete;
    SentTextAnalyzer& operator=(const SentTextAnalyzer&) = delete;

    // One non-empty sent text (valid UTF-8) into its year's counters.
    void analyzeSentText(std::string_view text, MessageStore::YearAgg& agg);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vesklar
