// Writing a rendered card as a PNG file on the Desktop under a name that never overwrites.
#pragma once

#include "base/result.hpp"
#include "model/share_card.hpp"

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesklar {

// "Vesklar <title> 2024" or "Vesklar <title> all-time": the saved file's name before any number.
QString cardFileBaseName(std::string_view title, std::optional<int64_t> year);

// The PNG bytes of an image.
Result<QByteArray> encodePNG(const QImage& image);

// Writes the image into `folder` as base + ".png", or base + " 2.png", " 3.png", ... for the
// first name that is free. The folder is never created and nothing is written anywhere else.
// Gives the written file's path.
Result<QString> savePNGToFolder(const QImage& image, const QString& folder,
                                const QString& baseName);

// The user's Desktop folder, or empty when the platform names none.
QString desktopFolder();

// Saves a card as "Vesklar <title> <year or all-time>[ n].png" in `folder`.
Result<QString> savePNGToDesktop(const QImage& image, ShareCard card, std::optional<int64_t> year,
                                 const QString& folder = desktopFolder());

} // namespace vesklar
