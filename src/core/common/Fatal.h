#pragma once

#include <functional>
#include <string>

namespace qx {

// Internal consistency failures (a missing text key, access outside the memory
// image, ...) are program faults, not user errors: the text is shown once and
// the process ends with this status, saving nothing.
inline constexpr int kFatalExitStatus = 3;

// Shows a fatal text. The desktop program shows an error box, the command-line
// tool writes to standard error. A handler that returns lets the process end;
// a test handler may throw instead to observe the failure without dying.
using FatalHandler = std::function<void(const std::string& caption, const std::string& text)>;

// Installs a handler and returns the previous one; an empty handler restores
// the default (standard error).
FatalHandler setFatalHandler(FatalHandler handler);

[[noreturn]] void fatal(const std::string& text);

// The executable's file name without its folder: the caption of fatal boxes.
void setProgramPath(const std::string& argv0);
const std::string& programFileName();

}  // namespace qx
