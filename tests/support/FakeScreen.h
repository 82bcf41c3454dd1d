#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/Screen.h"

namespace qx::test {

// Records every call in order and answers message boxes from a script; with
// the script empty it answers the first button (Ok or Yes). Never runs a
// modal loop.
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
    void setBusy(bool busy) override;
    void setMainEnabled(bool enabled) override;
    void showProgress(std::int64_t done, std::int64_t total) override;
    void endProgress() override;

    void answer(MsgAnswer a) { script.push_back(a); }

    // Every call by name: "box", "busy", "idle", "main off", "main on",
    // "progress" (each update), "progress end".
    std::vector<std::string> calls;
    std::vector<Box> boxes;
    std::deque<MsgAnswer> script;
    int busyDepth = 0;
    bool mainEnabled = true;
    bool progressShown = false;
};

}  // namespace qx::test
