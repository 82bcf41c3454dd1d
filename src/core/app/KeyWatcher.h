#pragma once

#include <string>

namespace qx {

// The last seven characters typed while the About box is shown, in lower
// case: when they spell the maker's word, maker mode is asked for.
class KeyWatcher {
public:
    // True when this character completes the word.
    bool typed(char c);

private:
    std::string last_;
};

}  // namespace qx
