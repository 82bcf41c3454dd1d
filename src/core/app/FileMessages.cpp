/*
 * Turns a file result code, with the file's path, line and errno where known, into the warning
 * text a user reads, and shows that text in a message box. Every path runs through
 * fileProblemMessage. The code-only and outcome forms build a FileProblem with an empty path and
 * zeros. The show functions display nothing when the text comes out empty.
 */
#include "app/FileMessages.h"

#include <cstring>

#include "common/Screen.h"
#include "image/FileResult.h"
#include "overlay/GTex.h"

namespace qx {

std::string fileProblemMessage(cmcGTex& texts, const FileProblem& problem) {
    const char* key = fileResultKey(problem.code);
    // With no key for the code there is no text, so the message is empty and showFileOutcome will
    // show nothing.
    if (!key) return {};
    std::string text = texts.message(key);
    if (text.empty()) return {};
    // The headline always comes first; texts.message is looked up again here for the headline key,
    // separate from the code's own text.
    std::string message = texts.message("GI_Mess_FileErr_Headline") + "\n\n" + text;
    // Which file, where in it and what the system said: the user can go and
    // look, and knows a full disk from a damaged file.
    std::string details;
    if (!problem.path.empty()) details += "\nFile: " + problem.path;
    if (problem.line > 0) details += "\nLine: " + std::to_string(problem.line);
    if (problem.systemError != 0)
        details += "\nReason: " + std::string(std::strerror(problem.systemError));
    if (!details.empty()) message += "\n" + details;
    return message;
}

std::string fileResultMessage(cmcGTex& texts, int code) {
    return fileProblemMessage(texts, FileProblem{code, {}, 0, 0});
}

FileOutcome fileOutcome(cmcGTex& texts, const FileProblem& problem) {
    return {problem.code, problem.systemError, fileProblemMessage(texts, problem)};
}

void showFileProblem(Screen& screen, cmcGTex& texts, const FileProblem& problem) {
    showFileOutcome(screen, texts, fileOutcome(texts, problem));
}

void showFileOutcome(Screen& screen, cmcGTex& texts, const FileOutcome& outcome) {
    if (outcome.message.empty()) return;
    screen.messageBox(texts.text("GI_Sys_AppTitle"), outcome.message, MsgIcon::Warning,
                      MsgButtons::Ok);
}

void showFileResult(Screen& screen, cmcGTex& texts, int code) {
    showFileProblem(screen, texts, FileProblem{code, {}, 0, 0});
}

}  // namespace qx
