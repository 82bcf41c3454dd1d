/*
 * Lower-cases each typed character into a window of the last seven and reports when the window
 * equals the maker's word.
 */
#include "app/KeyWatcher.h"

#include <cctype>

namespace qx {
namespace {

constexpr const char* kMakerWord = "kestrel";
constexpr std::size_t kLength = 7;

}  // namespace

bool KeyWatcher::typed(char c) {
    last_ += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the newest seven characters are kept, so earlier typing never blocks a later match.
    if (last_.size() > kLength) last_.erase(0, last_.size() - kLength);
    return last_ == kMakerWord;
}

}  // namespace qx
