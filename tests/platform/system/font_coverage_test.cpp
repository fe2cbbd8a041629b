// What the fonts draw: every weight of the rounded type its own face, and names in the scripts
// people write them in as text, never as boxes, on the main thread and on a painting worker.
#include "fixtures/test_output.hpp"
#include "platform/system/fonts.hpp"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <thread>

using namespace vesklar::platform;
using vesklar::testing::testPicturePath;

namespace {

QImage drawn(const QString& text, const QFont& font, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(8, 0), size), Qt::AlignVCenter | Qt::AlignLeft, text);
    return image;
}

// How much ink a drawing holds: the sum of its darkness.
double ink(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += 255 - qGray(image.pixel(x, y));
    return sum;
}

// The characters a font lacks with every fallback it reaches (Qt draws those as the first
// font's missing-glyph box, glyph 0).
int boxes(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            missing += glyph == 0 ? 1 : 0;
    return missing;
}

} // namespace

TEST(Fonts, EveryRoundedWeightDrawsItsOwnFace) {
    ASSERT_TRUE(fonts::registerEmbeddedFonts());
    const QString sample = QStringLiteral("Jan 23 · Sent 12,345 texts");
    const QSize size(520, 60);
    const Weight order[] = {Weight::ultraLight, Weight::light,    Weight::regular,
                            Weight::medium,     Weight::semibold, Weight::bold,
                            Weight::heavy,      Weight::black};
    QImage sheet(size.width(), size.height() * int(std::size(order)), QImage::Format_RGB32);
    QPainter p(&sheet);
    double previous = 0;
    for (size_t i = 0; i < std::size(order); ++i) {
        const QImage image = drawn(sample, fonts::toQFont(Font::rounded(28, order[i])), size);
        p.drawImage(0, int(i) * size.height(), image);
        // Each face is heavier than the one before: none falls back to a neighbour's.
        EXPECT_GT(ink(image), previous * 1.02) << "weight " << int(order[i]);
        previous = ink(image);
    }
    p.end();
    sheet.save(testPicturePath("system", "rounded-weights"));
}

TEST(Fonts, NamesInEveryScriptDrawAsTextOnAnyThread) {
    ASSERT_TRUE(fonts::registerEmbeddedFonts());
    const QString names[] = {
        QStringLiteral(u"王秀英"),   QStringLiteral(u"山田 花子"), QStringLiteral(u"김민준"),
        QStringLiteral(u"محمد علي"), QStringLiteral(u"דוד לוי"),   QStringLiteral(u"राहुल शर्मा"),
        QStringLiteral(u"สมชาย"),    QStringLiteral(u"Ζωή Иван"),  QStringLiteral(u"Nguyễn Văn"),
    };
    const Font styles[] = {Font::rounded(24, Weight::bold), Font::system(24)};
    const QSize size(360, 48);
    for (const Font& style : styles) {
        const QFont font = fonts::toQFont(style);
        for (const QString& name : names)
            EXPECT_EQ(boxes(name, font), 0) << name.toStdString();
    }
    // Cards and video frames are painted on workers: the fallback reaches the same fonts there.
    const QFont font = fonts::toQFont(styles[0]);
    std::vector<QImage> onWorker(std::size(names));
    std::thread worker([&] {
        for (size_t i = 0; i < std::size(names); ++i)
            onWorker[i] = drawn(names[i], font, size);
    });
    worker.join();
    QImage sheet(size.width(), size.height() * int(std::size(names)), QImage::Format_RGB32);
    QPainter p(&sheet);
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(drawn(names[i], font, size), onWorker[i]) << names[i].toStdString();
        p.drawImage(0, int(i) * size.height(), onWorker[i]);
    }
    p.end();
    sheet.save(testPicturePath("system", "script-names"));
}
