// The shell of a benchmark: no one to answer, so every box is taken as OK;
// its text goes to standard error, since a message in a benchmark means the
// figure measured something else.
#pragma once

#include <cstdio>
#include <string>

#include "app/Shell.h"

namespace qx::bench {

class QuietShell : public Shell {
public:
    MsgAnswer messageBox(const std::string&, const std::string& text, MsgIcon,
                         MsgButtons) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return MsgAnswer::Ok;
    }
};

}  // namespace qx::bench
