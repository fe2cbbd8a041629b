// One share card: backdrop, header, the card's own body, footer, on a 540 x 960 point canvas.
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"
#include "model/share_card.hpp"
#include "platform/view/view.hpp"

#include <QImage>
#include <QSizeF>

namespace vesklar {

inline constexpr QSizeF shareCardSize{540, 960};
inline constexpr qreal shareCardExportScale = 2; // 1080 x 1920 pixels

// A pure function of its three fields; it reads the result only while the view is built.
struct ShareCardView {
    ShareCard card;
    const AnalysisResult& r;
    NameStyle names;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

// The card's content block alone, as it sits between header and footer.
platform::View shareCardBody(ShareCard card, const AnalysisResult& r, NameStyle names);

// The card as the exported 1080 x 1920 picture; a null image when painting failed.
QImage renderShareCard(ShareCard card, const AnalysisResult& r, NameStyle names);

} // namespace vesklar
