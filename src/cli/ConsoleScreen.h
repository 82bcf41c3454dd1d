#pragma once

#include "common/Screen.h"

namespace qx::cli {

// Message boxes on a terminal: texts go to standard error; a question is asked
// on the terminal when there is one, and answered "no" (cancel) when there is
// none, so scripts never hang.
class ConsoleScreen : public cmcScreen {
public:
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override;
};

}  // namespace qx::cli
