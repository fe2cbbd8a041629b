// Rasterises the embedded icon SVG at the sizes asked for, keeping the few sizes it has drawn.
#include "ui/kit/app_icon.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <map>
#include <mutex>

namespace vesklar {

namespace {

const QString kResource = QStringLiteral(":/images/vesklar_icon.svg");
constexpr int kMaxPixels = 4096;

// Draws straight from the SVG at whatever size the icon is painted or asked for.
class SvgIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer renderer(kResource);
        if (renderer.isValid())
            renderer.render(painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int edge = qMin(size.width(), size.height());
        const QImage img = appIconImage(edge);
        if (img.isNull())
            return {};
        return QPixmap::fromImage(img);
    }
    QIconEngine* clone() const override { return new SvgIconEngine; }
    QString key() const override { return QStringLiteral("VesklarSvgIcon"); }
    bool isNull() override { return !QSvgRenderer(kResource).isValid(); }
};

} // namespace

QImage appIconImage(int pixels) {
    if (pixels <= 0 || pixels > kMaxPixels)
        return {};
    // The story draws the icon on every frame, from the player and the exporter's thread.
    static std::mutex mutex;
    static std::map<int, QImage> cache;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(pixels); it != cache.end())
            return it->second;
    }
    QSvgRenderer renderer(kResource);
    if (!renderer.isValid())
        return {};
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&p, QRectF(0, 0, pixels, pixels));
    p.end();
    std::lock_guard lock(mutex);
    if (cache.size() >= 16)
        cache.clear(); // a handful of sizes are ever used; never grow without bound
    cache.emplace(pixels, img);
    return img;
}

QIcon appIcon() {
    if (!QSvgRenderer(kResource).isValid())
        return {};
    return QIcon(new SvgIconEngine);
}

} // namespace vesklar
