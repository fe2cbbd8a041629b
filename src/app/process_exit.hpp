// Ending the process from inside start-up or the event loop.
#pragma once

namespace vesklar {

// Waits for preference writes to reach their file, flushes standard output and standard
// error, and ends the process at once with `code`, or by the termination signal that asked it
// to end.
// Skips global destructors on purpose: analysis threads may still be running.
[[noreturn]] void endProcess(int code);

} // namespace vesklar
