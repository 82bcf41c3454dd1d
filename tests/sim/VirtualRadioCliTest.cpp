/*
 * Drives the qxr program's virtual-radio command as a child process. One test starts it on a link,
 * clones an image into it over that pseudo-terminal, stops it with SIGTERM, and checks its output,
 * exit status, link removal and saved file. The other test runs it with bad command lines and
 * checks each exit status. Both tests skip when qxr --help does not mention the command.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "ProgramSide.h"
#include "PtyLine.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace qx::sim {
namespace {

using namespace test;
using qx::test::waitFor;

// True only when qxr's help text names virtual-radio, so the tests skip rather than fail on a qxr
// without it.
bool qxrHasTheCommand() {
    return qx::test::runProgram("qxr", {"--help"}).out.find("virtual-radio") != std::string::npos;
}

pid_t startQxr(const std::vector<std::string>& args, const std::string& out) {
    return qx::test::startProgram("qxr", args, out);
}

TEST(VirtualRadioCommand, ServesUntilInterruptedAndSavesWhatWasWritten) {
    if (!qxrHasTheCommand()) GTEST_SKIP() << "qxr has no virtual-radio command yet";
    qx::test::TempDir dir;
    const std::string link = dir.file("radio"), saved = dir.file("written.dat"),
                      out = dir.file("out");
    const pid_t pid = startQxr({"virtual-radio", "--model", "Lmr_Mob", "--link", link, "--save",
                                saved, "--pace", "4000000"},
                               out);
    ASSERT_GT(pid, 0);
    // Opening the link before its path exists would fail, so the test waits until the path is
    // there.
    ASSERT_TRUE(waitFor([&] { return ::access(link.c_str(), F_OK) == 0; }));

    cmcEeprom image;
    ASSERT_EQ(loadFactoryMemory(ModelKind::Lmr_Mob, image), kFileOk);
    // Gives 0x0400 to 0x047F each address's low byte, so a saved file that matches proves the
    // write reached the radio and not just the factory image.
    for (std::int32_t a = 0x0400; a < 0x0480; ++a)
        image.SetByte(a, std::uint8_t(a));
    // Ends the write on the last byte of a 128-byte block: a packed end of 0x1234 gives 0x127F.
    const std::int32_t end = packedEnd(image) | 0x7F;
    {
        // The line closes at the end of this scope, before the test waits for the save message.
        PtyLine line(link);
        const IdentityOutcome id = identityRead(line);
        EXPECT_EQ(id.code, 0);
        EXPECT_EQ(id.identity.at(51), 0x00);  // a mobile set
        EXPECT_EQ(cloneWrite(line, image, 0x0100, end).code, 0);
    }
    ASSERT_TRUE(
        waitFor([&] { return qx::test::readFile(out).find("saved ") != std::string::npos; }));

    ::kill(pid, SIGTERM);
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(::access(link.c_str(), F_OK), 0) << "the link outlived the radio";

    const std::string text = qx::test::readFile(out);
    // Each phrase is checked on its own, so a failure names the missing phrase and shows the whole
    // output.
    for (const char* says : {"holding a Lmr_Mob image, mobile", "port: /dev/pts/",
                             "link: ", "identity read", "clone write: stored", "stopped"})
        EXPECT_NE(text.find(says), std::string::npos) << says << " in\n" << text;
    cmcEeprom written;
    ASSERT_EQ(loadRadioMemory(saved, written), kFileOk);
    // Compares all kEepromSize bytes, so the bytes below 0x0100, which the write did not send,
    // must match the factory image too.
    EXPECT_EQ(std::memcmp(written.bytes(), image.bytes(), std::size_t(place::kEepromSize)), 0);
}

TEST(VirtualRadioCommand, RefusesCommandLinesThatMakeNoSense) {
    if (!qxrHasTheCommand()) GTEST_SKIP() << "qxr has no virtual-radio command yet";
    qx::test::TempDir dir;
    // A plain file with known text, used both as a bad memory file and as a link path that must
    // not be replaced.
    const std::string file = dir.file("plain");
    qx::test::writeFile(file, "not a link");
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--fault", "gremlins"}, 64},
        {{"--fault", "refusal@xyz"}, 64},
        {{"--model", "Lmr", "--file", file}, 64},
        {{"--model", "Nope"}, 64},
        {{"--pace", "0"}, 64},
        {{"--link"}, 64},
        {{"--file", dir.file("missing.dat")}, kFileErrOpen},
        {{"--file", file}, kFileErrFormat},
        // An existing file is never replaced by the link.
        {{"--link", file}, 73},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"virtual-radio"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Each case's arguments follow virtual-radio; the last argument labels a failure so the
        // case can be found.
        EXPECT_EQ(qx::test::runProgram("qxr", args).status, c.status) << c.args.back();
    }
    // The file still holds its text, so the --link case did not replace it.
    EXPECT_EQ(qx::test::readFile(file), "not a link");
}

}  // namespace
}  // namespace qx::sim
