// What a technician is told to do about each failure, and one way of adding
// a clause to a message.
#include "app/FailureAdvice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/CloneCommands.h"
#include "app/Fleet.h"
#include "comm/CloneDrv.h"

namespace qx {
namespace {

// A clause starts lower-case and has no final full stop, so it can follow a message after a
// semicolon; ".;" would show a sentence run into a clause. The code 999, beside the named ones,
// must get advice too.
TEST(FailureAdvice, EveryCodeSaysWhatToDoInAClauseOfItsOwn) {
    const int codes[] = {kCloneErrPort,
                         kCloneErrTimeout,
                         kCloneErrFrame,
                         kCloneErrCount,
                         kCloneErrIncomplete,
                         kCloneErrAddress,
                         kCloneErrNotWritten,
                         kCloneErrModel,
                         kCloneErrRevision,
                         kCloneErrCheck,
                         kCloneErrLocked,
                         kCloneErrLine,
                         kCloneErrCancelled,
                         kCloneHeld,
                         kFleetRowRefused,
                         kFleetBackupFailed,
                         kFleetSkipped,
                         kFleetOtherVariant,
                         999};
    // Collects every advice text, so the loop below can count how many codes share each one.
    std::vector<std::string> told;
    for (const int code : codes) {
        SCOPED_TRACE(code);
        const std::string advice = failureAdvice(code);
        ASSERT_FALSE(advice.empty());
        // The cast to unsigned char keeps islower defined for bytes above 127.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(advice.front()))) << advice;
        EXPECT_NE(advice.back(), '.') << advice;
        EXPECT_EQ(advice.find(".;"), std::string::npos) << advice;
        EXPECT_EQ(advice.find("what the message says"), std::string::npos) << advice;
        told.push_back(advice);
    }
    // Success needs no advice, so kCloneOk gives an empty string.
    EXPECT_TRUE(failureAdvice(kCloneOk).empty());
    // The causes a technician meets most each have their own advice.
    for (const int code :
         std::initializer_list<int>{kCloneErrTimeout, kCloneErrLine, kCloneHeld, kFleetRowRefused,
                                    kFleetBackupFailed, kFleetOtherVariant, kCloneErrModel})
        EXPECT_EQ(std::count(told.begin(), told.end(), failureAdvice(code)), 1);
    // A count of 1 in told means no other code's advice matches; these lines also check that each
    // text names what to do.
    EXPECT_NE(failureAdvice(kCloneErrTimeout), failureAdvice(kFleetRowRefused));
    EXPECT_NE(failureAdvice(kCloneErrTimeout).find("switched on"), std::string::npos);
    EXPECT_NE(failureAdvice(kFleetRowRefused).find("row of the table"), std::string::npos);
    EXPECT_NE(failureAdvice(kFleetBackupFailed).find("backup folder"), std::string::npos);
    EXPECT_NE(failureAdvice(kFleetOtherVariant).find("variant"), std::string::npos);
}

// A message ending in a full stop or question mark takes the tail as a capitalised sentence with
// one full stop, and trailing spaces are dropped first. Otherwise the two are joined by "; ". An
// empty side leaves the other side unchanged.
TEST(FailureAdvice, AClauseFollowsASentenceAsASentence) {
    const struct {
        const char* message;
        const char* tail;
        const char* joined;
    } cases[] = {
        {"The radio did not answer in time.", "not written",
         "The radio did not answer in time. Not written."},
        {"the port is busy", "not written", "the port is busy; not written"},
        {"Is the adapter unplugged? ", "not written", "Is the adapter unplugged? Not written."},
        {"line 2: refused", "", "line 2: refused"},
        {"", "not written", "not written"},
        {"Partly written.", "its backup is kept.", "Partly written. Its backup is kept."},
    };
    // Streaming the message names the failing case in the report.
    for (const auto& c : cases)
        EXPECT_EQ(joinedMessage(c.message, c.tail), c.joined) << c.message;
}

}  // namespace
}  // namespace qx
