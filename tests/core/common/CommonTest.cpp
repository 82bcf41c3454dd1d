/*
 * Tests the fatal error path, replacing the fatal handler, finding data files through an override
 * folder, and the hex SHA-256 digest of a byte span.
 */
#include <gtest/gtest.h>

#include "common/Fatal.h"
#include "common/Paths.h"
#include "common/Sha256.h"
#include "support/FatalTrap.h"
#include "support/TempDir.h"

namespace qx {
namespace {

TEST(FatalDeathTest, ShowsCaptionAndTextThenExitsWith3) {
    // EXPECT_EXIT runs the block in a child process. The output must show only the program's base
    // name, a colon and the text, and the exit code must be kFatalExitStatus. The dot in the
    // pattern is escaped because the pattern is a regular expression.
    EXPECT_EXIT(
        {
            setProgramPath("/opt/radio/bin/qx-tool");
            fatal("Overlapped Hash table.");
        },
        ::testing::ExitedWithCode(kFatalExitStatus), "qx-tool: Overlapped Hash table\\.");
}

TEST(Fatal, HandlerIsReplaceableAndRestored) {
    {
        // While the trap is alive, fatal throws FatalCalled instead of ending the process. The
        // trap is scoped so it is gone before a custom handler is set below.
        test::FatalTrap trap;
        EXPECT_THROW(fatal("x"), test::FatalCalled);
    }
    std::string seen;
    // setFatalHandler returns the handler it replaces. This handler throws, so fatal never reaches
    // its exit. The old handler is put back at the end so that later tests see it.
    auto previous = setFatalHandler([&](const std::string&, const std::string& text) {
        seen = text;
        throw 1;
    });
    EXPECT_THROW(fatal("boom"), int);
    EXPECT_EQ(seen, "boom");
    setFatalHandler(previous);
}

TEST(Paths, DataFilesAreFoundInTheOverrideThenBesideTheProgram) {
    test::TempDir dir;
    test::writeFile(dir.file("KT5513B.OVL"), "#End_Of_Ovl\n");
    setDataFolderOverride(dir.path());
    EXPECT_EQ(dataFilePath("KT5513B.OVL"), dir.file("KT5513B.OVL"));
    // An empty override turns lookup back to the program's own folder.
    setDataFolderOverride("");
    EXPECT_EQ(dataFilePath("KT5513B.OVL"), executableFolder() + "KT5513B.OVL");
    // A file that does not exist still gets a path beside the program rather than an empty result.
    EXPECT_EQ(dataFilePath("no-such-file"), executableFolder() + "no-such-file");
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// The standard's own vectors, across the one- and two-block tails.
TEST(Sha256, StandardVectors) {
    auto of = [](std::string_view s) {
        // Passes the string's bytes, viewed as unsigned bytes, to sha256Hex as a pointer and a
        // length.
        return sha256Hex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    };
    EXPECT_EQ(of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    const std::string million(1000000, 'a');
    EXPECT_EQ(of(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace qx
