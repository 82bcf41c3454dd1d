// Every JSON writer of the program escapes its strings one way: what a JSON
// reader must see escaped always is, and a text's other bytes follow what
// the text is.
#include "common/JsonText.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(JsonText, EscapesWhatJsonRequiresAndTheImagesBytesAsCodePoints) {
    const struct {
        std::string_view text;
        JsonBytes bytes;
        const char* written;
    } cases[] = {
        {"say \"hi\"\\", JsonBytes::Utf8, R"("say \"hi\"\\")"},
        {"a\nb\rc\td\x01", JsonBytes::Utf8, R"("a\nb\rc\td\u0001")"},
        {"Z\xC3\xBCrich", JsonBytes::Utf8, "\"Z\xC3\xBCrich\""},  // UTF-8 passes
        {"Z\xC3\xBC\x7F", JsonBytes::Single, R"("Z\u00c3\u00bc\u007f")"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        appendJsonString(out, c.text, c.bytes);
        EXPECT_EQ(out, std::string("x") + c.written) << c.written;
    }
}

}  // namespace
}  // namespace qx
