#pragma once

#include <functional>

class QObject;

namespace qx::ui {

// Runs `work` from the program's own event loop, `ms` after now at the
// earliest, while `context` lives. A question box or a menu that the input
// being carried out opened runs an event loop of its own; a sheet or the
// tree replaced from there would be pulled from under the code that opened
// the box, which goes on with it once the box closes. So the work waits for
// every such loop to end.
void afterInput(QObject* context, int ms, std::function<void()> work);

}  // namespace qx::ui
