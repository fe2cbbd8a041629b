// Saved card files: names numbered upwards, nothing overwritten, nothing written on failure.
#include "ui/share/desktop_png.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesklar {
namespace {

QImage sampleImage() {
    QImage image(8, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

TEST(CardFileBaseName, YearOrAllTime) {
    EXPECT_EQ(cardFileBaseName("Top people", 2024), "Vesklar Top people 2024");
    EXPECT_EQ(cardFileBaseName("Peak hour", std::nullopt), "Vesklar Peak hour all-time");
    // Years are plain digits, never grouped, and keep their sign.
    EXPECT_EQ(cardFileBaseName("Top emoji", 12345), "Vesklar Top emoji 12345");
    EXPECT_EQ(cardFileBaseName("Top emoji", -1), "Vesklar Top emoji -1");
}

TEST(SavePNGToFolder, RepeatedSavesCountUpAndNeverOverwrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = cardFileBaseName("Top people", 2024);

    QStringList names;
    for (int i = 0; i < 4; ++i) {
        const auto path = savePNGToFolder(sampleImage(), dir.path(), base);
        ASSERT_TRUE(path);
        names << QFileInfo(*path).fileName();
    }
    EXPECT_EQ(names,
              (QStringList{"Vesklar Top people 2024.png", "Vesklar Top people 2024 2.png",
                           "Vesklar Top people 2024 3.png", "Vesklar Top people 2024 4.png"}));

    // Each file holds a decodable copy of the image.
    QImage back(dir.filePath("Vesklar Top people 2024 3.png"));
    EXPECT_EQ(back.size(), QSize(8, 4));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::red));
}

TEST(SavePNGToFolder, AllTimeAndGapsAndTakenNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = cardFileBaseName("Peak hour", std::nullopt);
    // A folder, a plain file and a dangling link all take their names; the first free one wins,
    // even when a higher number is already there.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Vesklar Peak hour all-time.png"));
    {
        QFile f(dir.filePath("Vesklar Peak hour all-time 2.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/target.png"),
                            dir.filePath("Vesklar Peak hour all-time 3.png")));
    {
        QFile f(dir.filePath("Vesklar Peak hour all-time 5.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    const auto path = savePNGToFolder(sampleImage(), dir.path(), base);
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).fileName(), "Vesklar Peak hour all-time 4.png");

    QFile kept(dir.filePath("Vesklar Peak hour all-time 2.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

TEST(SavePNGToFolder, FailuresWriteNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = cardFileBaseName("Texts sent", 2023);

    // Missing folder: not created, nothing written beside it.
    const QString missing = dir.filePath("Desktop");
    EXPECT_FALSE(savePNGToFolder(sampleImage(), missing, base));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(entries(dir.path()).isEmpty());

    // No location at all.
    EXPECT_FALSE(savePNGToFolder(sampleImage(), QString(), base));

    // A plain file where the folder should be.
    {
        QFile f(missing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(savePNGToFolder(sampleImage(), missing, base));
    QFile::remove(missing);

    // An image that cannot be encoded.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Desktop"));
    EXPECT_FALSE(savePNGToFolder(QImage(), missing, base));
    EXPECT_TRUE(entries(missing).isEmpty());
}

TEST(SavePNGToFolder, UnwritableFolderWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString desktop = dir.filePath("Desktop");
    ASSERT_TRUE(QDir(dir.path()).mkdir("Desktop"));
    QFile::setPermissions(desktop, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(QDir(desktop).filePath("probe"));
    const bool ignoresPermissions = probe.open(QIODevice::WriteOnly);
    if (ignoresPermissions) {
        probe.close();
        probe.remove();
    }
    const auto path = savePNGToFolder(sampleImage(), desktop, cardFileBaseName("Top emoji", 2024));
    QFile::setPermissions(desktop, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!ignoresPermissions) {
        EXPECT_FALSE(path);
        EXPECT_TRUE(entries(desktop).isEmpty());
    } else if (path) {
        QFile::remove(*path);
    }
    // A folder no one may create files in, whoever runs the test.
    if (QFileInfo(QStringLiteral("/proc")).isDir()) {
        EXPECT_FALSE(savePNGToFolder(sampleImage(), QStringLiteral("/proc"),
                                     cardFileBaseName("Top emoji", 2024)));
    }
}

} // namespace
} // namespace vesklar
