// The privacy sheet: five short paragraphs on what the program reads, computes, keeps and
// sends, and what happens to share cards.
#pragma once

#include "platform/view/view.hpp"

#include <QString>
#include <functional>

namespace vesklar {

struct PrivacySheet {
    std::function<void()> dismiss;

    platform::View body() const;
    operator platform::View() const { return body(); }

    // The body of "What it keeps", naming where the summary file really lies.
    static QString keepsText();
};

} // namespace vesklar
