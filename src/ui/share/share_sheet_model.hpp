// What the share sheet remembers while it is open, and what its buttons do.
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"
#include "model/share_card.hpp"
#include "platform/system/scheduler.hpp"
#include "ui/share/toast_notice.hpp"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

namespace vesklar {

// The sheet opens with initials only when the stored preference says exactly "initials".
NameStyle shareSheetNameStyle(std::string_view nameStyleRaw);

class ShareSheetModel {
public:
    // The outside world the buttons reach; the view wires in the real ones, tests fakes.
    struct Services {
        // The card as a 1080 x 1920 image, or a null image when rendering failed.
        std::function<QImage(ShareCard, const AnalysisResult&, NameStyle)> render;
        std::function<bool(const QImage&)> copyToPasteboard;
        // Where saved cards go; empty when the platform names no Desktop.
        std::function<QString()> desktopFolder;
        // The notice's clock.
        platform::Scheduler& scheduler = platform::systemScheduler();
    };

    ShareSheetModel(ShareCard card, Services services);
    // Its notice timer and change callback point back at it: it stays where it was made.
    ShareSheetModel(const ShareSheetModel&) = delete;
    ShareSheetModel& operator=(const ShareSheetModel&) = delete;

    ShareCard selected() const { return selected_; }
    NameStyle names() const { return names_; }
    const std::optional<QString>& toast() const { return toast_.text(); }
    bool toastIsFailure() const { return toast_.isFailure(); }

    void applyDefaultNameStyle(std::string_view nameStyleRaw);
    void selectCard(ShareCard card);
    void setNames(NameStyle names);
    void copyImage(const std::optional<AnalysisResult>& result);
    void saveToDesktop(const std::optional<AnalysisResult>& result);
    void showToast(const QString& message) { toast_.show(message); }

    // Called after every change, so the host redraws.
    void setOnChange(std::function<void()> onChange);

private:
    // The selected card for `result`; nothing without a result or when rendering failed.
    std::optional<QImage> render(const std::optional<AnalysisResult>& result) const;
    void changed() const;

    ShareCard selected_;
    NameStyle names_ = NameStyle::first;
    ToastNotice toast_;
    Services services_;
    std::function<void()> onChange_;
};

} // namespace vesklar
