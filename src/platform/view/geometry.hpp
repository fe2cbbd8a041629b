// Layout vocabulary: proposals, alignments, unit points, edge insets.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <limits>
#include <optional>

namespace vesklar::platform {

inline constexpr qreal infinity = std::numeric_limits<qreal>::infinity();

// What a parent offers a child: each axis a number of points, or unspecified (ideal size).
struct ProposedSize {
    // An empty optional means the axis is unspecified and the child takes its ideal size; a value
    // is a length in points.
    std::optional<qreal> width;
    std::optional<qreal> height;

    ProposedSize() = default;
    ProposedSize(std::optional<qreal> w, std::optional<qreal> h) : width(w), height(h) {}
    // Implicit, so a QSizeF passed where a proposal is expected specifies both axes.
    ProposedSize(QSizeF s) : width(s.width()), height(s.height()) {}

    static ProposedSize unspecified() { return {}; }
    // Unlike unspecified(), this asks for the smallest size and not the ideal one.
    static ProposedSize zero() { return {0.0, 0.0}; }

    // Unspecified axes become `fallback` (the size shapes and readers take without a proposal).
    QSizeF replacingUnspecified(qreal fallback = 10) const {
        // Example: a proposal of (unspecified, 40) gives 10 × 40.
        return {width.value_or(fallback), height.value_or(fallback)};
    }
    // Compares the optionals, so an unspecified axis never equals an axis of 0. drawsAlike relies
    // on this when it compares the proposals of two placed nodes.
    bool operator==(const ProposedSize&) const = default;
};

enum class Axis { horizontal, vertical };

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom };

struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;

    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
    static constexpr Alignment trailing() { return {HAlign::trailing, VAlign::center}; }
    static constexpr Alignment top() { return {HAlign::center, VAlign::top}; }
    static constexpr Alignment bottom() { return {HAlign::center, VAlign::bottom}; }
    static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
    static constexpr Alignment topTrailing() { return {HAlign::trailing, VAlign::top}; }
    static constexpr Alignment bottomLeading() { return {HAlign::leading, VAlign::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HAlign::trailing, VAlign::bottom}; }
    bool operator==(const Alignment&) const = default;
};

inline qreal alignFactor(HAlign a) {
    // Leading maps to 0, center to 0.5 and trailing to 1: the share of the free space that goes
    // before the child.
    return a == HAlign::leading ? 0.0 : a == HAlign::center ? 0.5 : 1.0;
}
inline qreal alignFactor(VAlign a) {
    return a == VAlign::top ? 0.0 : a == VAlign::center ? 0.5 : 1.0;
}

// Where `child` sits inside `container` (top-left of the child), by an alignment.
inline QPointF alignedOrigin(const QRectF& container, QSizeF child, Alignment a) {
    // Example: a 100 × 50 container at (0, 0) with a centred 20 × 10 child gives (40, 20). A child
    // larger than its container gets a negative offset and overhangs on both sides.
    return {container.x() + (container.width() - child.width()) * alignFactor(a.horizontal),
            container.y() + (container.height() - child.height()) * alignFactor(a.vertical)};
}

// A point in a rectangle's unit square: (0, 0) top leading, (1, 1) bottom trailing.
struct UnitPoint {
    qreal x = 0.5;
    qreal y = 0.5;

    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint bottomLeading() { return {0, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }

    // Example: bottomTrailing in a rectangle at (10, 20) sized 100 × 50 gives (110, 70).
    QPointF in(const QRectF& r) const { return {r.x() + r.width() * x, r.y() + r.height() * y}; }
    bool operator==(const UnitPoint&) const = default;
};

struct EdgeInsets {
    qreal top = 0;
    qreal leading = 0;
    qreal bottom = 0;
    qreal trailing = 0;

    static EdgeInsets all(qreal v) { return {v, v, v, v}; }
    // The arguments come horizontal first, but the fields are stored top, leading, bottom,
    // trailing, so the two are swapped in the brace list.
    static EdgeInsets symmetric(qreal horizontal, qreal vertical) {
        return {vertical, horizontal, vertical, horizontal};
    }
    bool operator==(const EdgeInsets&) const = default;
};

// Edge sets for padding: Edge::horizontal | Edge::top, ...
enum class Edge : unsigned {
    // One bit per edge, so the combined members below are unions of these bits.
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = 2 | 8,
    vertical = 1 | 4,
    all = 15
};
inline constexpr Edge operator|(Edge a, Edge b) {
    return Edge(unsigned(a) | unsigned(b));
}
// True when any bit is shared: contains(Edge::horizontal, Edge::leading | Edge::top) holds,
// although top is not in the set.
inline constexpr bool contains(Edge set, Edge e) {
    return (unsigned(set) & unsigned(e)) != 0;
}

} // namespace vesklar::platform
