/*
 * Runs make_sample on the shipped Lmr initial file and requires its output to equal the shipped
 * sample.dat byte for byte.
 */
#include <gtest/gtest.h>

#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

TEST(MakeSample, RegeneratesTheShippedSampleByteForByte) {
    test::TempDir dir;
    auto r = test::runProgram("make_sample",
                              {QX_SOURCE_DIR "/data/Initial_Lmr.dat", dir.file("sample.dat")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::readFile(dir.file("sample.dat")),
              test::readFile(QX_SOURCE_DIR "/data/sample.dat"));
}

}  // namespace
}  // namespace qx
