// The per-thread cache of shaped texts.
#include "platform/view/text_shape_cache.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesklar::platform::detail {

size_t TextShapeCache::shapeHash(const TextStyle& style) {
    size_t seed = qHash(style.text);
    hashReal(seed, style.font.size);
    // Weight, design, italic and markdown are folded into one weighted sum. A collision only costs
    // a sameShape comparison, because KeyEqual still decides.
    hashCombine(seed, size_t(style.font.weight) * 7 + size_t(style.font.design) * 3 +
                          size_t(style.font.italic) + size_t(style.markdown) * 11);
    hashReal(seed, style.tracking);
    // An unset line limit hashes as -1.
    hashCombine(seed, size_t(style.lineLimit.value_or(-1)));
    hashReal(seed, style.minimumScaleFactor);
    return seed;
}

bool TextShapeCache::KeyEqual::sameShape(const TextStyle& a, const TextStyle& b) {
    // Colour and multilineAlignment are not compared, matching shapeHash. The text, the costliest
    // field, is compared last.
    return a.markdown == b.markdown && a.font == b.font && a.tracking == b.tracking &&
           a.lineLimit == b.lineLimit && a.minimumScaleFactor == b.minimumScaleFactor &&
           a.text == b.text;
}

std::shared_ptr<const ShapedText> TextShapeCache::get(const TextStyle& style, size_t styleHash,
                                                      const ProposedSize& p) {
    // An unset axis and an infinite one both become -1, so they share one entry.
    qreal w = p.width.value_or(-1), h = p.height.value_or(-1);
    // Heights only matter when they can limit the lines.
    if (p.height && std::isinf(*p.height))
        h = -1;
    if (p.width && std::isinf(*p.width))
        w = -1;
    size_t hash = styleHash;
    hashReal(hash, w);
    hashReal(hash, h);
    // The probe borrows the caller's style, so a hit copies no TextStyle.
    if (auto it = map_.find(Probe{&style, w, h, hash}); it != map_.end()) {
        it->second.lastUse = ++clock_;
        return it->second.shaped;
    }
    Key key{style, w, h, hash};
    key.style.color.reset();
    key.style.multilineAlignment = HAlign::leading;
    // Shaping gets the original proposal, not the normalised w and h.
    auto shaped = std::make_shared<const ShapedText>(shapeText(style, p));
    map_.emplace(std::move(key), Entry{shaped, ++clock_});
    if (map_.size() > capacity)
        evictOldest();
    return shaped;
}

void TextShapeCache::evictOldest() {
    // An eighth at a time: the cut is found once for many insertions.
    std::vector<uint64_t> uses;
    uses.reserve(map_.size());
    for (const auto& [key, entry] : map_)
        uses.push_back(entry.lastUse);
    // Stamps are unique, so exactly `drop` entries go: at 6001 entries, 1 + 750 = 751.
    const size_t drop = std::max<size_t>(1, map_.size() - capacity + capacity / 8);
    std::nth_element(uses.begin(), uses.begin() + long(drop - 1), uses.end());
    const uint64_t cut = uses[drop - 1];
    for (auto it = map_.begin(); it != map_.end();)
        it = it->second.lastUse <= cut ? map_.erase(it) : std::next(it);
}

TextShapeCache& TextShapeCache::forThisThread() {
    // Each thread gets its own map, so no locking is needed.
    thread_local TextShapeCache cache;
    return cache;
}

} // namespace vesklar::platform::detail
