/*
 * Checks two clone helpers: indCloneMan::errorMessage, which builds a failure text from overlay
 * lines, and cloneRangeTotal, which adds up the sizes of address ranges. The overlay is a flat
 * list of lines split into sections by "#" headers, ending at "#End_Of_Ovl". cmcGTex reads that
 * list, and the manager takes its texts from cmcGTex. The FakeScreen only stands in for a real
 * display.
 */
#include "app/CloneMan.h"

#include <gtest/gtest.h>

#include "overlay/GTex.h"
#include "support/FakeScreen.h"

namespace qx {
namespace {

TEST(CloneMan, MessagesNameTheCodeThePortAndTheChecks) {
    // Inside a section, a line's place is its index: in the head section "Port %s failed." is
    // index 2, "No answer." 5, "Other model." 11 and "Locked." 16. The expected texts show that
    // the error code picks the head line by this index.
    const std::vector<std::string> overlay = {"#GI_Mess_CloneErr_Head",
                                              "h0",
                                              "h1",
                                              "Port %s failed.",
                                              "h3",
                                              "h4",
                                              "No answer.",
                                              "h6",
                                              "h7",
                                              "h8",
                                              "h9",
                                              "h10",
                                              "Other model.",
                                              "h12",
                                              "h13",
                                              "h14",
                                              "h15",
                                              "Locked.",
                                              "h17",
                                              "#GI_Mess_CloneErr_Check",
                                              "c0",
                                              "c1",
                                              "c2",
                                              "c3",
                                              "c4",
                                              "c5",
                                              "#GI_Mess_PortErr",
                                              "p0",
                                              "No %s.",
                                              "May not use %s.",
                                              "p3",
                                              "p4",
                                              "p5",
                                              "p6",
                                              "p7",
                                              "#End_Of_Ovl"};
    cmcGTex texts;
    texts.setLineSource(&overlay);
    test::FakeScreen screen;
    indCloneMan man(texts, screen);

    CloneResult r;
    r.port = "/dev/ttyUSB6";
    // The expected texts show that each code also picks the check lines printed after a blank
    // line: codes 2 and 5 give c0 to c3, 11 gives all six, 16 gives none, 10 gives c0, c2, c3 and
    // 14 gives c0, c4, c5. A port line appears only in the code 2 case with a port error set.
    struct Case {
        int code;
        PortError why;
        const char* text;
    } cases[] = {
        {2, PortError::Permission,
         "Port /dev/ttyUSB6 failed.\nMay not use /dev/ttyUSB6.\n\nc0\nc1\nc2\nc3"},
        {5, PortError::None, "No answer.\n\nc0\nc1\nc2\nc3"},
        {11, PortError::None, "Other model.\n\nc0\nc1\nc2\nc3\nc4\nc5"},
        {16, PortError::None, "Locked.\n\n"},
        {10, PortError::None, "h10\n\nc0\nc2\nc3"},
        {14, PortError::None, "h14\n\nc0\nc4\nc5"},
    };
    for (const Case& c : cases) {
        r.error = c.code;
        r.portError = c.why;
        EXPECT_EQ(man.errorMessage(r), c.text) << c.code;
    }
    // NotFound picks "No %s." where Permission picked "May not use %s.", and the system's text
    // follows in parentheses.
    r.error = 2;
    r.portError = PortError::NotFound;
    r.portErrorText = "No such file or directory";
    EXPECT_EQ(man.errorMessage(r),
              "Port /dev/ttyUSB6 failed.\nNo /dev/ttyUSB6. (No such file or "
              "directory)\n\nc0\nc1\nc2\nc3");
}

TEST(CloneMan, RangeTotalStopsAtTheTerminator) {
    // 0x100 to 0x1FF counts 256 bytes and 0 to 15 counts 16, so both ends are included. The test
    // name calls {5, 4} the terminator, and {0, 100} after it adds nothing. An empty list totals
    // 0.
    EXPECT_EQ(cloneRangeTotal({{0x100, 0x1FF}, {0, 15}, {5, 4}, {0, 100}}), 256 + 16);
    EXPECT_EQ(cloneRangeTotal({}), 0);
}

}  // namespace
}  // namespace qx
