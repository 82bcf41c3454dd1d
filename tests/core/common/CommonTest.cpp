#include <gtest/gtest.h>

#include "common/Fatal.h"
#include "common/Paths.h"
#include "support/FatalTrap.h"
#include "support/TempDir.h"

namespace qx {
namespace {

TEST(FatalDeathTest, ShowsCaptionAndTextThenExitsWith3) {
    EXPECT_EXIT(
        {
            setProgramPath("/opt/radio/bin/qx-tool");
            fatal("Overlapped Hash table.");
        },
        ::testing::ExitedWithCode(kFatalExitStatus), "qx-tool: Overlapped Hash table\\.");
}

TEST(Fatal, HandlerIsReplaceableAndRestored) {
    {
        test::FatalTrap trap;
        EXPECT_THROW(fatal("x"), test::FatalCalled);
    }
    std::string seen;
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
    setDataFolderOverride("");
    EXPECT_EQ(dataFilePath("KT5513B.OVL"), executableFolder() + "KT5513B.OVL");
    EXPECT_EQ(dataFilePath("no-such-file"), executableFolder() + "no-such-file");
}

}  // namespace
}  // namespace qx
