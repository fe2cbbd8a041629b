// The per-thread cache of shaped texts, so trees rebuilt every frame do not shape the same
// text again (internal).
#pragma once

#include "platform/view/text_fitting.hpp"

#include <list>
#include <memory>
#include <unordered_map>

namespace vesklar::platform::detail {

// Shaped texts by spec and proposal, least recently used dropped first. What it hands out
// is shared by every node with the same text and is never changed.
class TextShapeCache {
public:
    std::shared_ptr<const ShapedText> get(const TextSpec& spec, const ProposedSize& p);

    // The cache of the calling thread (painting runs on worker threads too).
    static TextShapeCache& forThisThread();

private:
    struct Key {
        TextSpec spec; // colour and alignment are left out: they do not change the shape
        qreal w, h;
        bool operator==(const Key& o) const { return w == o.w && h == o.h && spec == o.spec; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    using Entry = std::pair<std::shared_ptr<const ShapedText>, std::list<Key>::iterator>;

    static constexpr size_t capacity = 6000;
    std::list<Key> order_;
    std::unordered_map<Key, Entry, KeyHash> map_;
};

} // namespace vesklar::platform::detail
