/*
 * Opens a sample image and three damaged copies of it, plus a missing file and a directory, and
 * checks that each open returns one outcome. A failed open yields a code and a system error
 * number, a message that starts with the shared headline and names the file, and exactly one
 * warning box holding that message. The image bytes and the untitled state are left as they were.
 * Opening again with Tell::Nobody returns the same outcome without a box. A second test checks
 * that a channel plan file imports as a single undo step and that an unreadable plan leaves
 * nothing to undo.
 */
#include "app/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "image/FileResult.h"
#include "overlay/GTex.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

// Every way a file can fail to open comes back as one outcome, and is told
// once, in the words both programs use; the image stays as it was.
TEST(DocumentOpen, OneOutcomeToldOnce) {
    test::TempDir dir;
    const std::string sample = QX_TEST_BIN_DIR "/sample.dat";
    const std::string good = test::readFile(sample);
    // The index just past the newline before the first line that starts with "0000"; if that
    // newline is at index 30, firstData is 31.
    const std::size_t firstData = good.find("\n0000") + 1;
    const int dataLine = int(std::count(good.begin(), good.begin() + long(firstData), '\n')) + 1;
    std::string damaged = good;
    // 'G' is not a hex digit, so this case expects a format error that reports dataLine.
    damaged.replace(firstData + 7, 2, "G0");
    test::writeFile(dir.file("damaged.dat"), damaged);
    // Cutting the last 40 bytes is expected to give a coverage error; appending an extra record
    // line is expected to give a data error.
    test::writeFile(dir.file("short.dat"), good.substr(0, good.size() - 40));
    test::writeFile(dir.file("long.dat"), good + "FF8001AA\n");
    // Each case gives the expected code and errno, and text the failure message must contain.
    struct Case {
        std::string path;
        int code;
        int systemError;
        std::vector<std::string> says;
    } cases[] = {
        {sample, kFileOk, 0, {}},
        {dir.file("missing.dat"),
         kFileErrOpen,
         ENOENT,
         {"Reason: " + std::string(strerror(ENOENT))}},
        {dir.path(), kFileErrOpen, EISDIR, {"Reason: " + std::string(strerror(EISDIR))}},
        {dir.file("damaged.dat"), kFileErrFormat, 0, {"Line: " + std::to_string(dataLine)}},
        {dir.file("short.dat"), kFileErrCoverage, 0, {}},
        {dir.file("long.dat"), kFileErrData, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh document per case, so the box count and the image snapshot cover only this open.
        test::TestDocument t;
        const std::vector<std::uint8_t> before(t.doc.image().bytes(),
                                               t.doc.image().bytes() + t.doc.image().size());
        const FileOutcome opened = t.doc.open(c.path);
        EXPECT_EQ(opened.code, c.code);
        EXPECT_EQ(opened.systemError, c.systemError);
        EXPECT_EQ(opened.ok(), c.code == kFileOk);
        // The bool conversion is checked against ok() on the line above, so this branch is the
        // success path.
        if (opened) {
            EXPECT_TRUE(opened.message.empty());
            EXPECT_TRUE(t.screen.boxes.empty());
            EXPECT_EQ(t.doc.path(), c.path);
            continue;
        }
        // rfind at position 0 tests for a prefix: the message must begin with the headline text.
        EXPECT_EQ(opened.message.rfind(t.texts.message("GI_Mess_FileErr_Headline"), 0), 0u);
        EXPECT_NE(opened.message.find("\nFile: " + c.path), std::string::npos) << opened.message;
        for (const std::string& s : c.says)
            EXPECT_NE(opened.message.find(s), std::string::npos) << s << " in\n" << opened.message;
        ASSERT_EQ(t.screen.boxes.size(), 1u);
        EXPECT_EQ(t.screen.boxes[0].text, opened.message);
        EXPECT_EQ(t.screen.boxes[0].icon, MsgIcon::Warning);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), t.doc.image().bytes()));
        EXPECT_TRUE(t.doc.untitled());

        // Asked not to tell: the same outcome, nothing shown.
        t.screen.boxes.clear();
        // The quiet open runs on the document the failed open left unchanged, so the outcome must
        // match.
        const FileOutcome quiet = t.doc.open(c.path, Tell::Nobody);
        EXPECT_EQ(quiet.code, opened.code);
        EXPECT_EQ(quiet.message, opened.message);
        EXPECT_TRUE(t.screen.boxes.empty());
    }
}

// A plan file comes in as one action, whoever imports it: one undo takes
// the whole plan back, byte for byte.
TEST(DocumentImport, APlanFileIsOneUndoStep) {
    test::TempDir dir;
    test::TestDocument t;
    // The plan goes into a loaded image, so undo must restore those bytes and not a blank image.
    ASSERT_TRUE(t.doc.open(QX_TEST_BIN_DIR "/sample.dat"));
    const std::vector<std::uint8_t> before(t.doc.image().bytes(),
                                           t.doc.image().bytes() + t.doc.image().size());
    // Three rows, with location 1 used twice in different banks; all three are expected to import.
    test::writeFile(dir.file("plan.csv"),
                    "Location,Name,Frequency,Bank\r\n1,A,146.52,2\r\n2,B,146.55,2\r\n"
                    "1,C,446.1,9\r\n");
    const Document::PlanImport plan =
        t.doc.importChannelPlanFile(dir.file("plan.csv"), {}, Tell::Nobody);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan.result.imported, 3);
    EXPECT_TRUE(t.screen.boxes.empty());
    EXPECT_TRUE(t.doc.undo());
    EXPECT_FALSE(t.doc.canUndo());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), t.doc.image().bytes()));

    // A plan that cannot be read changes nothing and leaves nothing to undo.
    const Document::PlanImport missing =
        t.doc.importChannelPlanFile(dir.file("missing.csv"), {}, Tell::Nobody);
    // A missing file fails with ENOENT in readError and records no history step.
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.readError, ENOENT);
    EXPECT_FALSE(t.doc.canUndo());
}

}  // namespace
}  // namespace qx
