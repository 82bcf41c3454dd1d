#include "support/FakeScreen.h"

namespace qx::test {

MsgAnswer FakeScreen::messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                                 MsgButtons buttons) {
    calls.push_back("box");
    boxes.push_back({caption, text, icon, buttons});
    if (!script.empty()) {
        MsgAnswer a = script.front();
        script.pop_front();
        return a;
    }
    return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgAnswer::Yes
                                                                                : MsgAnswer::Ok;
}

void FakeScreen::setBusy(bool busy) {
    calls.push_back(busy ? "busy" : "idle");
    busyDepth += busy ? 1 : -1;
}

void FakeScreen::setMainEnabled(bool enabled) {
    calls.push_back(enabled ? "main on" : "main off");
    mainEnabled = enabled;
}

void FakeScreen::showProgress(std::int64_t done, std::int64_t total) {
    calls.push_back("progress");
    progressDone = done;
    progressTotal = total;
    progressShown = true;
}

void FakeScreen::endProgress() {
    calls.push_back("progress end");
    progressShown = false;
}

void FakeScreen::showCancellableProgress(const std::string& caption, const std::string& label,
                                         const std::string& button, std::function<void()> cancel) {
    calls.push_back("cancellable progress");
    progressTexts = {caption, label, button};
    cancelButton = std::move(cancel);
    progressShown = true;
}

}  // namespace qx::test
