// The unattended flags' standard error: their own lines, not the off-screen platform's notes.
#pragma once

#include <QString>

namespace vesklar {

// Whether a message from Qt is one of the notes the off-screen platform and a missing runtime
// folder print on every run (window calls it cannot carry out, Qt's own runtime folder), which
// say nothing to a person running -screenshotTo or -exportStory.
bool isHeadlessNoise(const QString& message);

// Routes Qt's messages through a filter that drops those notes and passes every other one on to
// the handler that was in place.
void quietHeadlessNoise();

} // namespace vesklar
