#pragma once

#include <string>

namespace qx {

class cmcGTex;
class cmcScreen;

// The message a user sees for a file result code: the headline, an empty line
// and the code's text. Empty for 0 and for a code whose text is empty.
std::string fileResultMessage(cmcGTex& texts, int code);

// Shows that message in a warning box captioned by the application title;
// shows nothing when the message is empty.
void showFileResult(cmcScreen& screen, cmcGTex& texts, int code);

}  // namespace qx
