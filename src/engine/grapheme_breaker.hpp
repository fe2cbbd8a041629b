// Extended grapheme clusters (what a reader counts as characters) of UTF-8 text.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace vesklar {

// Keeps one ICU break iterator; make one per thread and reuse it.
class GraphemeBreaker {
public:
    GraphemeBreaker();
    ~GraphemeBreaker();
    GraphemeBreaker(const GraphemeBreaker&) = delete;
    GraphemeBreaker& operator=(const GraphemeBreaker&) = delete;

    // Byte offsets of every boundary of valid UTF-8 `s`, from 0 to s.size().
    void boundaries(std::string_view s, std::vector<size_t>& out);
    size_t count(std::string_view s);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vesklar
