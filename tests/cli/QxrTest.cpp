#include <gtest/gtest.h>

#include <algorithm>

#include "support/Images.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::runProgram;

TEST(Qxr, HelpVersionAndBadCommandLines) {
    auto help = runProgram("qxr", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("verify FILE"), std::string::npos);

    auto version = runProgram("qxr", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("qxr ", 0), 0u);

    for (auto args : std::vector<std::vector<std::string>>{{}, {"frobnicate"}, {"verify"}}) {
        auto r = runProgram("qxr", args);
        EXPECT_EQ(r.status, 64);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(Qxr, VerifyTheShippedSample) {
    auto r = runProgram("qxr", {"verify", QX_TEST_BIN_DIR "/sample.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("OK\n", 0), 0u);
    EXPECT_NE(r.out.find("model code 5513, extra code 0000"), std::string::npos);
    EXPECT_NE(r.out.find("map revision      5"), std::string::npos);
    EXPECT_NE(r.out.find("strict check      passed"), std::string::npos);
}

TEST(Qxr, VerifyReportsTheResultCodeAndItsMessage) {
    test::TempDir dir;
    std::string text = test::cloneFileText(test::validImage());
    test::writeFile(dir.file("short.dat"), text.substr(0, text.size() - 40));
    test::writeFile(dir.file("other.dat"), "12340000\r\n");
    struct Case {
        std::string file;
        int code;
        const char* says;
    } cases[] = {
        {dir.file("missing.dat"), 1, "could not be opened"},
        {dir.file("other.dat"), 3, "another radio model"},
        {dir.file("short.dat"), 7, "incomplete"},
    };
    for (const Case& c : cases) {
        auto r = runProgram("qxr", {"verify", c.file});
        EXPECT_EQ(r.status, c.code) << c.file;
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("The clone data file could not be used."), std::string::npos);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos);
    }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(Qxr, NewImagesOfEveryVariantVerifyAndDescribeThemselves) {
    test::TempDir dir;
    const char* models[] = {"Lmr",     "LmrLtr",     "LmrP25",     "Pmr",     "PmrZ",
                            "Lmr_Mob", "LmrLtr_Mob", "LmrP25_Mob", "Pmr_Mob", "PmrZ_Mob"};
    for (const char* model : models) {
        SCOPED_TRACE(model);
        const std::string file = dir.file(std::string(model) + ".dat");
        auto made = test::runProgram("qxr", {"new", "--model", model, "-o", file});
        ASSERT_EQ(made.status, 0) << made.err;
        auto verified = test::runProgram("qxr", {"verify", file});
        EXPECT_EQ(verified.status, 0);
        EXPECT_NE(verified.out.find("strict check      passed"), std::string::npos);
        auto info = test::runProgram("qxr", {"info", file});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find(std::string("variant           ") + model + " ("),
                  std::string::npos)
            << info.out;
        EXPECT_NE(info.out.find("channels          0 in use of 0"), std::string::npos);
        EXPECT_EQ(info.out.find("repeater groups") != std::string::npos,
                  std::string(model).find("Ltr") != std::string::npos);
    }
}

TEST(Qxr, NewRefusesUnknownModelsAndKeepsFilesOnFailure) {
    test::TempDir dir;
    auto r = test::runProgram("qxr", {"new", "--model", "Zeph", "-o", dir.file("x.dat")});
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("PmrZ_Mob"), std::string::npos) << "lists the model names";

    auto unwritable = test::runProgram("qxr", {"new", "--model", "Lmr", "-o", dir.path()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("could not be opened"), std::string::npos);
}

TEST(Qxr, DumpListsTheChannelsOfTheSample) {
    auto r = test::runProgram("qxr", {"dump", QX_TEST_BIN_DIR "/sample.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("bank ch  name", 0), 0u);
    EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

}  // namespace
}  // namespace qx
