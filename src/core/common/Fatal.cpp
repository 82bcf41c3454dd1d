/*
 * Keeps the program name and the fatal handler in function-local statics. setProgramPath and
 * setFatalHandler change them. fatal passes the name as caption and the text to the handler, then
 * flushes and ends the process.
 */
#include "common/Fatal.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qx {
namespace {

std::string& programName() {
    static std::string name = "qx-r4410";
    return name;
}

void writeToStderr(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

FatalHandler& handler() {
    static FatalHandler h = writeToStderr;
    return h;
}

}  // namespace

FatalHandler setFatalHandler(FatalHandler h) {
    FatalHandler previous = std::move(handler());
    handler() = h ? std::move(h) : FatalHandler(writeToStderr);
    return previous;
}

void fatal(const std::string& text) {
    handler()(programFileName(), text);
    // _Exit does not flush stdio buffers, so every output stream is flushed first.
    std::fflush(nullptr);
    // No destructors, no saved settings: the state that led here is not trusted.
    std::_Exit(kFatalExitStatus);
}

void setProgramPath(const std::string& argv0) {
    auto slash = argv0.find_last_of('/');
    std::string name = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
    // An empty argv0, or one ending in '/', keeps the name already set.
    if (!name.empty()) programName() = name;
}

const std::string& programFileName() {
    return programName();
}

}  // namespace qx
