#pragma once

#include <string>
#include <vector>

namespace qx::test {

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a program of the build (found beside the tests) with arguments and no
// standard input, and collects what it printed.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args);

// Starts a program of the build in the background, standard output and error
// into the file `out`, no standard input; its process id, or -1.
int startProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& out);

// The sample image the build makes, for commands to work on.
inline const std::string kSample = QX_TEST_BIN_DIR "/sample.dat";

// Whether a program's output holds `part`.
inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace qx::test
