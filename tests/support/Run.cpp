/*
 * Starts build programs as child processes with fork and execv, with standard input read from
 * /dev/null. runProgram waits for the child and collects its exit status and both outputs through
 * files in a temporary folder. startProgram leaves the child running and returns its process id.
 */
#include "support/Run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace qx::test {

RunResult runProgram(const std::string& program, const std::vector<std::string>& args) {
    TempDir dir;
    const std::string outPath = dir.file("out"), errPath = dir.file("err");
    // A name without a slash is taken from the test binary folder; a path with a slash is used as
    // given.
    const std::string path = program.find('/') == std::string::npos
                                 ? std::string(QX_TEST_BIN_DIR) + "/" + program
                                 : program;
    RunResult r;
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // The null entry ends argv as execv requires. If execv fails, the child exits with 127.
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal leaves status at -1.
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    // Read only after waitpid, when the child has finished writing.
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

int startProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& out) {
    // Unlike runProgram, this always looks in the test binary folder.
    const std::string path = std::string(QX_TEST_BIN_DIR) + "/" + program;
    const pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> argv = {const_cast<char*>(path.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    // A failed fork returns -1, which is passed on as is.
    return pid;
}

}  // namespace qx::test
