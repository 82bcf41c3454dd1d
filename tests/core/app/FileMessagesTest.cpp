/*
 * showFileResult turns a nonzero file result code into a warning box whose caption is the
 * application title and whose text is the overlay headline, a blank line, then the code's own
 * message. A result of 0, or a code whose overlay text is empty, shows no box at all.
 * fileResultKey maps each code to its overlay key, and gives nullptr past the last one.
 */
#include "app/FileMessages.h"

#include <gtest/gtest.h>

#include "image/FileResult.h"
#include "overlay/GTex.h"
#include "support/FakeScreen.h"

namespace qx {
namespace {

TEST(FileResult, EveryCodeHasItsMessageInTheShippedOverlay) {
    cmcGTex texts;
    ASSERT_TRUE(texts.setFileSource(QX_TEST_BIN_DIR "/KT5513B.OVL"));
    test::FakeScreen screen;
    showFileResult(screen, texts, 0);
    EXPECT_TRUE(screen.boxes.empty());
    // Codes 1 to 10 each add exactly one box, and 11 has no key, so this loop covers the whole
    // range.
    for (int code = 1; code <= 10; ++code) {
        showFileResult(screen, texts, code);
        ASSERT_EQ(screen.boxes.size(), size_t(code));
        const auto& box = screen.boxes.back();
        EXPECT_EQ(box.caption, "QX-R4410");
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        // rfind with a start of 0 tests that the text begins with the headline and a blank line.
        EXPECT_EQ(box.text.rfind(texts.message("GI_Mess_FileErr_Headline") + "\n\n", 0), 0u);
        // A '#' in the text would mean an overlay key leaked through unresolved.
        EXPECT_EQ(box.text.find("#"), std::string::npos) << code;
    }
    EXPECT_EQ(fileResultKey(11), nullptr);
}

// GI_Mess_FileErr_Model has no text line before the next key, so its message is empty; code 3
// shows nothing, while code 4 still gets its box.
TEST(FileResult, EmptyTextShowsNothing) {
    const std::vector<std::string> overlay = {"#GI_Sys_AppTitle",
                                              "T",
                                              "#GI_Mess_FileErr_Headline",
                                              "Head",
                                              "#GI_Mess_FileErr_Model",
                                              "#GI_Mess_FileErr_Extra",
                                              "Other version",
                                              "#End_Of_Ovl"};
    cmcGTex texts;
    texts.setLineSource(&overlay);
    test::FakeScreen screen;
    showFileResult(screen, texts, 3);
    EXPECT_TRUE(screen.boxes.empty());
    showFileResult(screen, texts, 4);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].text, "Head\n\nOther version");
}

}  // namespace
}  // namespace qx
