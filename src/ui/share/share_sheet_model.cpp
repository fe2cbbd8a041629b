// What the share sheet remembers while it is open, and what its buttons do.
#include "ui/share/share_sheet_model.hpp"

#include "ui/share/desktop_png.hpp"

#include <QFileInfo>

namespace vesklar {

// Only the exact text "initials" selects initials; any other stored value, including an empty,
// unknown or differently cased one such as "Initials", falls back to first names.
NameStyle shareSheetNameStyle(std::string_view nameStyleRaw) {
    return nameStyleRaw == "initials" ? NameStyle::initials : NameStyle::first;
}

// The notice is built from `services.scheduler` before `services` is moved. Members are set up in
// declaration order, and `toast_` is declared before `services_`, so the argument is read before
// the move.
ShareSheetModel::ShareSheetModel(ShareCard card, Services services)
    : selected_(card), toast_(services.scheduler), services_(std::move(services)) {}

void ShareSheetModel::setOnChange(std::function<void()> onChange) {
    onChange_ = std::move(onChange);
    // Notice changes go through `changed()`, so a notice appearing or clearing redraws the host
    // just as a card change does. The captured `this` is why the model must stay where it was
    // made.
    toast_.setOnChange([this] { changed(); });
}

void ShareSheetModel::changed() const {
    if (onChange_)
        onChange_();
}

// This goes through `setNames`, so the host is notified only when the stored style differs from
// the default of first names.
void ShareSheetModel::applyDefaultNameStyle(std::string_view nameStyleRaw) {
    setNames(shareSheetNameStyle(nameStyleRaw));
}

// Picking the card that is already selected does nothing and triggers no redraw.
void ShareSheetModel::selectCard(ShareCard card) {
    if (card == selected_)
        return;
    selected_ = card;
    changed();
}

void ShareSheetModel::setNames(NameStyle names) {
    if (names == names_)
        return;
    names_ = names;
    changed();
}

// Gives nothing in three cases: no result, no render service, or a null image. Callers treat all
// three alike and show no notice.
std::optional<QImage> ShareSheetModel::render(const std::optional<AnalysisResult>& result) const {
    if (!result || !services_.render)
        return std::nullopt;
    QImage image = services_.render(selected_, *result, names_);
    if (image.isNull())
        return std::nullopt;
    return image;
}

void ShareSheetModel::copyImage(const std::optional<AnalysisResult>& result) {
    const std::optional<QImage> image = render(result);
    if (!image)
        return;
    // Only a write that took place is confirmed.
    if (services_.copyToPasteboard && services_.copyToPasteboard(*image))
        showToast(QStringLiteral("Copied to clipboard"));
}

// `result->year` is safe here, because `render` only gives an image when `result` holds a value.
// On success the notice shows only the file name, so a path ending in "Card.png" reads "Saved
// Card.png". On failure the notice is flagged so the sheet draws it in the failure colour.
void ShareSheetModel::saveToDesktop(const std::optional<AnalysisResult>& result) {
    const std::optional<QImage> image = render(result);
    if (!image)
        return;
    const QString folder = services_.desktopFolder ? services_.desktopFolder() : QString();
    const auto path = savePNGToDesktop(*image, selected_, result->year, folder);
    if (path)
        showToast(QStringLiteral("Saved ") + QFileInfo(*path).fileName());
    else
        toast_.show(QStringLiteral("Couldn't save"), true);
}

} // namespace vesklar
