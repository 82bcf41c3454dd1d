#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/Screen.h"

namespace qx::test {

// Records every message box and answers from a script; with the script empty
// it answers the first button (Ok or Yes). Never runs a modal loop.
class FakeScreen : public cmcScreen {
public:
    struct Box {
        std::string caption;
        std::string text;
        MsgIcon icon;
        MsgButtons buttons;
    };

    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override;
    void setBusy(bool busy) override { busyDepth += busy ? 1 : -1; }

    void answer(MsgAnswer a) { script.push_back(a); }

    std::vector<Box> boxes;
    std::deque<MsgAnswer> script;
    int busyDepth = 0;
};

}  // namespace qx::test
