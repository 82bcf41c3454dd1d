// The maker's EEPROM view and debug compare as a script reaches them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "support/Run.h"

namespace qx {
namespace {

using test::runProgram;

using test::kSample;

using test::has;

TEST(QxrDebug, TheEepromViewShowsGetsAndRefusesLikeEverySheet) {
    auto show = runProgram("qxr", {"show", kSample, "GI_Sheet_EeDebugWin", "--tsv"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_FALSE(has(show.out, "*Yet*"));
    // The radio's identity 55 21, then the format byte 01.
    EXPECT_TRUE(has(show.out, "\n0000\t55\t21\t01\t")) << show.out.substr(0, 400);
    EXPECT_TRUE(has(show.out, "\nFF70\t")) << "the last row of the EEPROM area";
    EXPECT_FALSE(has(show.out, "\nFF80\t"));

    auto get = runProgram("qxr", {"get", kSample, "CL_EeDebugWin_1@0", "eedebugwin_adr@2"});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "21\n0020\n");

    // Named by its column and row as the view shows them.
    auto set = runProgram("qxr", {"set", kSample, "CL_EeDebugWin_3@2=1G"});
    EXPECT_EQ(set.status, 65);
    EXPECT_TRUE(has(set.err, "qxr: 3, 0020: refused \"1G\": 'G' is not a hexadecimal digit"))
        << set.err;
    auto above = runProgram("qxr", {"set", kSample, "CL_EeDebugWin_3@2=100"});
    EXPECT_EQ(above.status, 65);
    EXPECT_TRUE(has(above.err, "it takes a hexadecimal byte from 00 to FF")) << above.err;
}

TEST(QxrDebug, CoverageCountsEveryOpenableSheetAndFindsNoYet) {
    auto coverage = runProgram("qxr", {"coverage"});
    EXPECT_EQ(coverage.status, 0) << coverage.out;
    EXPECT_FALSE(has(coverage.out, "*Yet*\n")) << "header only";
    // Every variant counts the maker's sheets and the windows' sheets too.
    std::istringstream lines(coverage.out);
    std::string line;
    std::getline(lines, line);  // header
    const std::regex row(R"((\S+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+))");
    int variants = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        ++variants;
        EXPECT_GE(std::stoi(m[3]), 4088 * 17) << line << ": the EEPROM view's cells";
        EXPECT_EQ(m[5], "0") << line;
    }
    EXPECT_EQ(variants, 10);
}

TEST(QxrDebug, CompareListsTheBytesThatDifferFromTheReference) {
    auto factory = runProgram("qxr", {"compare", kSample});
    ASSERT_EQ(factory.status, 0) << factory.err;
    const std::regex line(R"([0-9A-F]{4,5} : [0-9A-F]{2} -> [0-9A-F]{2})");
    std::istringstream lines(factory.out);
    int n = 0;
    for (std::string l; std::getline(lines, l); ++n)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    EXPECT_GT(n, 0) << "the sample is no factory image";

    auto same = runProgram("qxr", {"compare", kSample, "--reference", kSample});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
}

}  // namespace
}  // namespace qx
