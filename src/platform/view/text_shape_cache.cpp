// The per-thread cache of shaped texts.
#include "platform/view/text_shape_cache.hpp"

#include <cmath>

namespace vesklar::platform::detail {

size_t TextShapeCache::KeyHash::operator()(const Key& k) const {
    size_t seed = qHash(k.spec.text);
    hashReal(seed, k.w);
    hashReal(seed, k.h);
    hashReal(seed, k.spec.font.size);
    hashCombine(seed, size_t(k.spec.font.weight) * 7 + size_t(k.spec.font.design) * 3 +
                          size_t(k.spec.font.italic) + size_t(k.spec.markdown) * 11);
    hashReal(seed, k.spec.tracking);
    hashCombine(seed, size_t(k.spec.lineLimit.value_or(-1)));
    hashReal(seed, k.spec.minimumScaleFactor);
    return seed;
}

std::shared_ptr<const ShapedText> TextShapeCache::get(const TextSpec& spec, const ProposedSize& p) {
    Key key{spec, p.width.value_or(-1), p.height.value_or(-1)};
    key.spec.color.reset();
    key.spec.multilineAlignment = HAlign::leading;
    // Heights only matter when they can limit the lines.
    if (p.height && std::isinf(*p.height))
        key.h = -1;
    if (p.width && std::isinf(*p.width))
        key.w = -1;
    if (auto it = map_.find(key); it != map_.end()) {
        order_.splice(order_.begin(), order_, it->second.second);
        return it->second.first;
    }
    auto shaped = std::make_shared<const ShapedText>(shapeText(spec, p));
    order_.push_front(key);
    map_.emplace(key, Entry(shaped, order_.begin()));
    if (map_.size() > capacity) {
        map_.erase(order_.back());
        order_.pop_back();
    }
    return shaped;
}

TextShapeCache& TextShapeCache::forThisThread() {
    thread_local TextShapeCache cache;
    return cache;
}

} // namespace vesklar::platform::detail
