#pragma once

#include <deque>
#include <functional>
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
    void showCancellableProgress(const std::string& caption, const std::string& label,
                                 const std::string& button, std::function<void()> cancel) override;

    void answer(MsgAnswer a) { script.push_back(a); }

    // Every call by name: "box", "busy", "idle", "main off", "main on",
    // "progress" (each update), "cancellable progress",
    // "progress end".
    std::vector<std::string> calls;
    std::vector<Box> boxes;
    std::deque<MsgAnswer> script;
    int busyDepth = 0;
    bool mainEnabled = true;
    bool progressShown = false;
    // The last progress shown.
    std::int64_t progressDone = 0;
    std::int64_t progressTotal = 0;
    // The cancellable window's texts (caption, label, button) and its button.
    std::vector<std::string> progressTexts;
    std::function<void()> cancelButton;
};

}  // namespace qx::test
