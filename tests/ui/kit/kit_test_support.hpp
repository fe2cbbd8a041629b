// Helpers for the kit's view tests: tag geometry checks, pixel reads and PNG output.
#pragma once

#include "fixtures/tag_rects.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/view.hpp"
#include "ui/kit/palette.hpp"

#include <QDir>
#include <QImage>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace vesklar::testing {

// The view laid out at `size` points on the cream backdrop colour, at scale 2, saved as PNG.
inline QImage renderSample(const platform::View& view, QSizeF size, const QString& file) {
    const QImage img = platform::renderImage(view, size, 2, {.background = Palette::cream});
    EXPECT_TRUE(img.save(testOutputPath(file))) << file.toStdString();
    return img;
}

// The pixel at a point (in points) of an image rendered at scale 2.
inline QColor pixelAt(const QImage& img, QPointF point) {
    return img.pixelColor(int(point.x() * 2), int(point.y() * 2));
}

// Every placed node of `view` laid out at `size`, depth first, with its frame in points.
struct PlacedNode {
    const platform::detail::Node* node;
    QRectF frame;
};
inline std::vector<PlacedNode> placedNodes(const platform::View& view, QSizeF size) {
    // The layouter owns nodes made during layout; keep it alive with the list's users.
    static thread_local platform::detail::Layouter* keep = nullptr;
    delete keep;
    keep = new platform::detail::Layouter;
    platform::detail::Placed root = platform::layoutTree(view, size, *keep);
    std::vector<PlacedNode> out;
    std::function<void(const platform::detail::Placed&)> walk = [&](const auto& p) {
        out.push_back({p.node, p.frame});
        for (const auto& c : p.children)
            walk(c);
    };
    walk(root);
    return out;
}

// The tooltips of `view` in drawing order.
inline std::vector<QString> tooltips(const platform::View& view, QSizeF size) {
    std::vector<QString> out;
    for (const PlacedNode& n : placedNodes(view, size)) {
        if (!n.node->tooltip().isEmpty())
            out.push_back(n.node->tooltip());
    }
    return out;
}

// Runs the first tap action of `view` (the plain buttons); false when there is none.
inline bool tapFirstButton(const platform::View& view, QSizeF size) {
    for (const PlacedNode& n : placedNodes(view, size)) {
        if (const auto* action = n.node->tapAction(); action && *action) {
            (*action)();
            return true;
        }
    }
    return false;
}

} // namespace vesklar::testing
