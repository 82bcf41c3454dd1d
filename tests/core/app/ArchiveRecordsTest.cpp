// What a bench is told of a radio another bench is writing: whose it is and
// since when, so that a bench gone away mid-write is told from one at work.
#include "app/ArchiveRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qx {
namespace {

TEST(HeldMessage, NamesTheBenchAndHowLongItHasHeldTheRadio) {
    ::setenv("TZ", "UTC", 1);
    const ArchiveTime now = ArchiveTime(std::chrono::milliseconds(1773500000000LL));  // 14:53
    struct Case {
        ArchiveStatus held;
        const char* says;
    };
    const Case cases[] = {
        {{ArchiveFailure::Held, "", "bench-south", now - std::chrono::seconds(20)},
         "at the bench \"bench-south\" since 14:53 (less than a minute); it was not written"},
        {{ArchiveFailure::Held, "", "bench-south", now - std::chrono::minutes(7)},
         "since 14:46 (7 minutes)"},
        {{ArchiveFailure::Held, "", "bench-south", now - std::chrono::hours(26)},
         "since 12:53 (26 hours)"},
        {{ArchiveFailure::Held, "", "bench-south", {}}, "\"bench-south\"; it was not written"},
        {{ArchiveFailure::Held, "", "", {}}, "at the bench of another user; it was not written"},
    };
    for (const Case& c : cases) {
        const std::string text = heldMessage("12340100482", c.held, now);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_TRUE(text.starts_with("The radio 12340100482 is being written")) << text;
    }
    ::unsetenv("TZ");
}

}  // namespace
}  // namespace qx
