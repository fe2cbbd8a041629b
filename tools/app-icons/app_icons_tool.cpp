// app-icons SVG OUTDIR NAME SIZE...: renders the app icon into OUTDIR/SIZExSIZE/apps/NAME.png
// for each size, the layout of a freedesktop icon theme, at build time.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

// Exits with 2 for usage errors and bad sizes, and 1 for an unreadable SVG or a failed write.
// Sizes are handled in order, so the first failure stops the run with earlier icons already
// written.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: app-icons SVG OUTDIR NAME SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "app-icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        // A size must parse as an integer from 1 to 4096; "0", "-16" or "64px" all fail.
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size <= 0 || size > 4096) {
            std::fprintf(stderr, "app-icons: not a size: %s\n", argv[i]);
            return 2;
        }
        // Both %2 markers take the same size, so 48 gives OUTDIR/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent so parts of the SVG with no paint stay clear in the output.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        // mkpath also returns true for a folder that already exists, so reruns write into existing
        // theme folders.
        if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "app-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
