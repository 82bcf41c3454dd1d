#pragma once

#include <string>

#include "app/Settings.h"

class QWidget;

namespace qx {
class indMain;
}

namespace qx::ui {

// A side window back where the user last left it, in this run or an earlier
// one, pulled into sight when it was kept from a larger or another screen.
// The place found (with what the window keeps besides), or null when none
// is: the window keeps its own.
const WindowPosition* placeRemembered(QWidget& window, indMain& app, const std::string& name);

// Where the window stands now, under `name`, to be remembered.
WindowPosition placeOf(const QWidget& window, const std::string& name);

}  // namespace qx::ui
