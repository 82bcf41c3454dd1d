#pragma once

#include <string>

namespace qx {

class cmcGTex;
class cmcScreen;

// A clone data file that could not be used, as the user is told of it: the
// result code, the file, the system's reason (an errno value; 0 when the file
// itself was at fault) and the line of a damaged file (0 for none).
struct FileProblem {
    int code = 0;
    std::string path;
    int systemError = 0;
    int line = 0;
};

// The message a user sees for a file that could not be used: the headline,
// an empty line and the code's text, then the file by its path, the line
// and the system's reason, where known. Empty for code 0 and for a code
// whose text is empty.
std::string fileProblemMessage(cmcGTex& texts, const FileProblem& problem);
// The same for a result code alone.
std::string fileResultMessage(cmcGTex& texts, int code);

// Shows that message in a warning box captioned by the application title;
// shows nothing when the message is empty.
void showFileProblem(cmcScreen& screen, cmcGTex& texts, const FileProblem& problem);
void showFileResult(cmcScreen& screen, cmcGTex& texts, int code);

}  // namespace qx
