// The six tapback reactions, each with how many the user sent and received.
#pragma once

#include "platform/view/view.hpp"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace vesklar {

struct TapbackKind {
    const char* name; // the key into the sent and received counts
    QString emoji;
};

// Always shown, always in this order.
inline const std::array<TapbackKind, 6> tapbackKinds{{
    {"love", QStringLiteral("\u2764\uFE0F")},
    {"like", QStringLiteral("\U0001F44D")},
    {"dislike", QStringLiteral("\U0001F44E")},
    {"laugh", QStringLiteral("\U0001F602")},
    {"emphasize", QStringLiteral("\u203C\uFE0F")},
    {"question", QStringLiteral("\u2753")},
}};

struct TapbackGrid {
    std::map<std::string, int64_t> sent;
    std::map<std::string, int64_t> received;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

// The tile of one kind: its emoji, then sent · received.
platform::View tapbackCell(const TapbackKind& kind, int64_t sent, int64_t received);

} // namespace vesklar
