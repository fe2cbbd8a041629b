// What the sample people write and are called: message texts, names, organisations, group names.
#pragma once

#include "random.hpp"

#include <cstdint>
#include <string>

namespace vesklar::samplehome {

// A text the user sent: mixes apostrophe styles, accented words, emoji of every build (skin
// tones, joined families, flags, keycaps, variation selectors), URLs and laughs in mixed case.
std::string sentText(Rng& rng);
std::string receivedText(Rng& rng);
std::string groupText(Rng& rng);
std::string shortCodeText(Rng& rng);
std::string shortCodeReply(Rng& rng);
std::string businessText(Rng& rng, bool fromMe);
// The text the Messages app stores for a reaction row of this associated type.
std::string reactionText(int64_t associatedType, Rng& rng);
// U+FFFC, what an attachment-only message holds as its text.
const std::string& attachmentPlaceholder();

const char* firstName(Rng& rng);
const char* lastName(Rng& rng);
const char* organizationName(Rng& rng);
// A second name someone gives the same person in another account ("Mom", "Coach", ...).
const char* nickname(Rng& rng);
const char* groupName(Rng& rng);

} // namespace vesklar::samplehome
