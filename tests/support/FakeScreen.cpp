#include "support/FakeScreen.h"

namespace qx::test {

MsgAnswer FakeScreen::messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                                 MsgButtons buttons) {
    boxes.push_back({caption, text, icon, buttons});
    if (!script.empty()) {
        MsgAnswer a = script.front();
        script.pop_front();
        return a;
    }
    return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgAnswer::Yes
                                                                                : MsgAnswer::Ok;
}

}  // namespace qx::test
