#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/GTex.h"
#include "support/TempDir.h"

namespace qx {
namespace {

TEST(SplitTabFields, SplitsAtEveryTabAndKeepsMultiByteCharacters) {
    struct Case {
        std::string line;
        std::vector<std::string> want;
    } cases[] = {
        {"a\tb", {"a", "b"}},
        {"", {""}},
        {"a\t\tb\t", {"a", "", "b", ""}},
        {"\xC2\xB5s\t\xE2\x80\x94\tY", {"\xC2\xB5s", "\xE2\x80\x94", "Y"}},
        {"\xE2\t\t1", {"\xE2", "", "1"}},  // a lead byte without its character
        {"a\xE2\x80", {"a\xE2\x80"}},      // cut off at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitTabFields(c.line), c.want) << c.line;
}

// The context table is last and not closed: running into the end of the file
// must end the search, not the program.
const char* const kHelp =
    "#GI_AppItem_Topic_ID\n"
    "CL_A\tTopicA\n"
    "CL_B\tTopicB\n"
    "CL_A\tTopicLater\n"
    "\xC2\xB5s\tTopicMicro\n"
    "CL_Lone\tTopicNoContext\n"
    "CL_NoTopic\n"
    "#\n"
    "CL_AfterClose\tTopicA\n"
    "#GI_AppItem_Key_Assign_Topic_ID\n"
    "Scan\tTopicB\n"
    "#\n"
    "#GI_AppItem_Context_ID\n"
    "TopicA\t100\n"
    "TopicB\t200\n"
    "TopicLater\t900\n"
    "TopicA\t101\n"
    "TopicMicro\t300\n"
    "\t555\n";

TEST(HelpGTex, ContextOfAnItem) {
    test::TempDir dir;
    test::writeFile(dir.file("TH.OVL"), kHelp);
    cmcHelpGTex help;
    help.setFileSource(dir.file("TH.OVL"));
    struct Case {
        const char* topicKey;
        const char* name;
        int want;
    } cases[] = {
        {"GI_AppItem_Topic_ID", "CL_A", 101},  // first topic match, last context match
        {"GI_AppItem_Topic_ID", "CL_B", 200},
        {"GI_AppItem_Key_Assign_Topic_ID", "Scan", 200},
        {"GI_AppItem_Topic_ID", "\xC2\xB5s", 300},
        {"GI_AppItem_Topic_ID", "CL_Lone", 0},        // topic without a context
        {"GI_AppItem_Topic_ID", "CL_NoTopic", 0},     // missing field 1
        {"GI_AppItem_Topic_ID", "CL_AfterClose", 0},  // beyond the closing "#"
        {"GI_AppItem_Topic_ID", "CL_Missing", 0},
        {"GI_AppItem_Missing_ID", "CL_A", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(help.helpContext(c.topicKey, c.name), c.want) << c.topicKey << " " << c.name;
    }
}

TEST(HelpGTex, MissingHelpOverlayGivesNoContext) {
    cmcHelpGTex help;
    help.setFileSource("/nonexistent/TH.OVL");
    EXPECT_EQ(help.helpContext("GI_AppItem_Topic_ID", "CL_A"), 0);
}

}  // namespace
}  // namespace qx
