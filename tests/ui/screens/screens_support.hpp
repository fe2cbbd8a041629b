// Helpers for the screens' tests: a view host showing a root view the way the window does,
// tag geometry, clicks through real mouse events, pixels, and PNGs under test-output/screens/.
#pragma once

#include "fixtures/app_state_harness.hpp"
#include "fixtures/colour_compare.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"
#include "state/cache_file.hpp"
#include "ui/kit/kit_test_support.hpp"
#include "ui/kit/palette.hpp"
#include "ui/screens/root_view.hpp"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace vesklar::testing {

inline QString screensOutput(const QString& file) {
    return testOutputPath(QStringLiteral("screens/") + file);
}

// The view at `size` points and scale 2, saved under test-output/screens/.
inline QImage saveScreen(const platform::View& view, QSizeF size, const QString& file) {
    return renderSample(view, size, QStringLiteral("screens/") + file);
}

// The texts a view draws, in drawing order: a paint device that keeps every text item painted
// on it and draws nothing. So tests read what is visible, Markdown marks and all.
class DrawnTexts : public QPaintDevice {
public:
    static QStringList of(const platform::View& view, QSizeF size) {
        DrawnTexts device(size.toSize());
        QPainter painter(&device);
        platform::renderInto(painter, view, size, 1);
        painter.end();
        return device.engine_.texts;
    }
    static QString joined(const platform::View& view, QSizeF size) {
        return of(view, size).join(QChar(' '));
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    explicit DrawnTexts(QSize size) : size_(size) {}

    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            texts.push_back(item.text());
        }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };

    QSize size_;
    mutable Engine engine_;
};

// A shown host with a root view, the size of the window's content.
class Shown {
public:
    explicit Shown(std::function<platform::View()> root, QSize size = {1040, 760})
        : host_(std::move(root)) {
        host_.resize(size);
        host_.show();
        host_.rebuildNow();
    }
    explicit Shown(AppState& state, QSize size = {1040, 760})
        : Shown([&state] { return platform::View(RootView{state}); }, size) {
        host_.watch(&state);
    }

    platform::ViewHost& host() { return host_; }
    std::map<QString, QRectF> rects() {
        host_.rebuildNow();
        return host_.tagRects();
    }
    bool has(const QString& tag) { return rects().count(tag) != 0; }
    bool sheetShown() {
        host_.rebuildNow();
        return platform::ViewHostProbe(host_).sheetPresented();
    }
    QRectF rect(const QString& tag) {
        const auto all = rects();
        auto it = all.find(tag);
        EXPECT_NE(it, all.end()) << "no view tagged " << tag.toStdString();
        return it == all.end() ? QRectF() : it->second;
    }
    // A real click in the middle of a tagged view.
    void click(const QString& tag) {
        const QPoint at = rect(tag).center().toPoint();
        QTest::mouseClick(&host_, Qt::LeftButton, {}, at);
    }
    QImage grab() {
        host_.rebuildNow();
        return host_.grab().toImage();
    }
    // Rebuilds as the host would, until `done` holds.
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
        return vesklar::testing::waitFor(
            [&] {
                host_.rebuildNow();
                return done();
            },
            timeoutMs);
    }

private:
    platform::ViewHost host_;
};

// What a shown screen's host did over `ms` of waiting: whole rebuilds, frames that rebuilt only
// their animating views, and the region its last paint covered.
struct IdleWork {
    int rebuilds = 0;
    int frames = 0;
    QRect lastPainted;
};
inline IdleWork idleWorkOver(Shown& shown, int ms) {
    const platform::ViewHostProbe probe(shown.host());
    const int rebuilds = probe.rebuildCount(), frames = probe.partialFrameCount();
    QTest::qWait(ms);
    return {probe.rebuildCount() - rebuilds, probe.partialFrameCount() - frames,
            probe.lastPaintedRegion().boundingRect()};
}

// Every tag whose name starts with `prefix`.
inline std::vector<QString> tagsStartingWith(const std::map<QString, QRectF>& rects,
                                             const QString& prefix) {
    std::vector<QString> out;
    for (const auto& [name, r] : rects)
        if (name.startsWith(prefix))
            out.push_back(name);
    return out;
}

} // namespace vesklar::testing
