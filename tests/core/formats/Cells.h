#pragma once

#include <string_view>

#include "formats/CellContext.h"

namespace qx::test {

// The cell contexts the format tests drive: typed text committed, a key
// pressed, a value picked from a choice window.
inline CellContext commit(const char* typed) {
    CellContext ctx;
    ctx.mode = CellMode::Commit;
    ctx.typed = typed;
    return ctx;
}

inline CellContext press(int key) {
    CellContext ctx;
    ctx.key = key;
    return ctx;
}

inline CellContext picked(std::string_view list, int value) {
    CellContext ctx;
    ctx.choice = true;
    ctx.choiceList = list;
    ctx.choiceValue = value;
    return ctx;
}

}  // namespace qx::test
