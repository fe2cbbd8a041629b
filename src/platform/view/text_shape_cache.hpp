// The per-thread cache of shaped texts, so trees rebuilt every frame do not shape the same
// text again (internal).
#pragma once

#include "platform/view/text_fitting.hpp"

#include <memory>
#include <unordered_map>

namespace vesklar::platform::detail {

// Shaped texts by style and proposal, least recently used dropped first (in batches, so a hit
// only stamps its entry). What it hands out is shared by every node with the same text and is
// never changed.
class TextShapeCache {
public:
    // The shaped text for `style` and `p`; `styleHash` is `shapeHash(style)`, worked out by the
    // caller once per text view: layout asks a text several sizes, and hashing the text each
    // time costs more than the lookup.
    std::shared_ptr<const ShapedText> get(const TextStyle& style, size_t styleHash,
                                          const ProposedSize& p);

    // A hash of what changes the shape (colour and alignment do not).
    static size_t shapeHash(const TextStyle& style);

    // The cache of the calling thread (painting runs on worker threads too).
    static TextShapeCache& forThisThread();
    // Drops every shaped text (a thread that is done drawing).
    void clear() { decltype(map_)().swap(map_); }

private:
    struct Key {
        TextStyle style; // colour and alignment are left out: they do not change the shape
        qreal w, h;
        size_t hash;
    };
    // A key to look up with, borrowing the caller's style.
    struct Probe {
        const TextStyle* style;
        qreal w, h;
        size_t hash;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const Key& k) const { return k.hash; }
        size_t operator()(const Probe& k) const { return k.hash; }
    };
    struct KeyEqual {
        using is_transparent = void;
        static bool sameShape(const TextStyle& a, const TextStyle& b);
        bool operator()(const Key& a, const Key& b) const {
            return a.w == b.w && a.h == b.h && sameShape(a.style, b.style);
        }
        bool operator()(const Probe& a, const Key& b) const {
            return a.w == b.w && a.h == b.h && sameShape(*a.style, b.style);
        }
        bool operator()(const Key& a, const Probe& b) const { return (*this)(b, a); }
    };
    struct Entry {
        std::shared_ptr<const ShapedText> shaped;
        uint64_t lastUse = 0;
    };
    void evictOldest();

    static constexpr size_t capacity = 6000;
    uint64_t clock_ = 0;
    std::unordered_map<Key, Entry, KeyHash, KeyEqual> map_;
};

} // namespace vesklar::platform::detail
