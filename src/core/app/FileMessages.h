#pragma once

#include <string>

namespace qx {

class cmcGTex;
class Screen;

// A clone data file that could not be used, as the user is told of it: the
// result code, the file, the system's reason (an errno value; 0 when the file
// itself was at fault) and the line of a damaged file (0 for none).
struct FileProblem {
    int code = 0;
    std::string path;
    int systemError = 0;
    int line = 0;
};

// What came of opening a clone data file, as both programs tell it: ok, or
// the result code, the system's reason (an errno value, 0 when the file
// itself was at fault) and the message the user reads, which names the file,
// the line of a damaged one and that reason.
struct FileOutcome {
    int code = 0;
    int systemError = 0;
    std::string message;

    bool ok() const { return code == 0; }
    explicit operator bool() const { return ok(); }
};

// Whether an outcome is shown to the user (once, in a warning box) or only
// handed back: an image opened beside the one being edited, whose failure the
// caller words itself, is not.
enum class Tell : bool { Nobody, User };

// The message a user sees for a file that could not be used: the headline,
// an empty line and the code's text, then the file by its path, the line
// and the system's reason, where known. Empty for code 0 and for a code
// whose text is empty.
std::string fileProblemMessage(cmcGTex& texts, const FileProblem& problem);
// The same for a result code alone.
std::string fileResultMessage(cmcGTex& texts, int code);

// The outcome of `problem`, its message as fileProblemMessage words it.
FileOutcome fileOutcome(cmcGTex& texts, const FileProblem& problem);

// Shows that message in a warning box captioned by the application title;
// shows nothing when the message is empty.
void showFileProblem(Screen& screen, cmcGTex& texts, const FileProblem& problem);
void showFileOutcome(Screen& screen, cmcGTex& texts, const FileOutcome& outcome);
void showFileResult(Screen& screen, cmcGTex& texts, int code);

}  // namespace qx
