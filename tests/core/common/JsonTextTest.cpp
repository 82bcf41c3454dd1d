// Every JSON writer of the program goes through one library and one set of
// rules: what a JSON reader must see escaped always is, a text's other bytes
// follow what the text is, and any bytes make valid output.
#include "common/JsonText.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(JsonText, EscapesWhatJsonRequiresAndTheImagesBytesAsCodePoints) {
    const struct {
        std::string_view text;
        JsonBytes bytes;
        JsonChars chars;
        const char* written;
    } cases[] = {
        {"say \"hi\"\\", JsonBytes::Utf8, JsonChars::Utf8, R"("say \"hi\"\\")"},
        {"a\nb\rc\td\x01", JsonBytes::Utf8, JsonChars::Utf8, R"("a\nb\rc\td\u0001")"},
        {"Z\xC3\xBCrich", JsonBytes::Utf8, JsonChars::Utf8, "\"Z\xC3\xBCrich\""},  // UTF-8 passes
        {"Z\xC3\xBC\x7F", JsonBytes::Single, JsonChars::Ascii, R"("Z\u00c3\u00bc\u007f")"},
        {"\xB0"
         "C",
         JsonBytes::Single, JsonChars::Utf8,
         "\"\xC2\xB0"
         "C\""},
        // Not UTF-8, yet said to be: written, never thrown.
        {"a\xFF"
         "b",
         JsonBytes::Utf8, JsonChars::Utf8,
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"a\xFF"
         "b",
         JsonBytes::Utf8, JsonChars::Ascii, R"("a\ufffdb")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonText(jsonString(c.text, c.bytes), JsonLayout::Rows, c.chars), c.written)
            << c.written;
}

TEST(JsonText, LaysOutIndentedOrOneObjectALine) {
    const JsonValue rows = {{{"b", 1}, {"a", {1, 2}}}, {{"a", nullptr}}};
    EXPECT_EQ(jsonText(rows, JsonLayout::Rows, JsonChars::Utf8),
              "[\n  {\"b\": 1, \"a\": [1, 2]},\n  {\"a\": null}\n]");
    const JsonValue nested = {{"list", {{{"x", true}}}}, {"none", JsonValue::object()}};
    EXPECT_EQ(jsonText(nested, JsonLayout::Rows, JsonChars::Utf8),
              "{\"list\": [\n  {\"x\": true}\n], \"none\": {}}");
    EXPECT_EQ(jsonText(nested, JsonLayout::Indented, JsonChars::Utf8),
              "{\n  \"list\": [\n    {\n      \"x\": true\n    }\n  ],\n  \"none\": {}\n}");
}

TEST(JsonText, ReadsOnlyWholeValidJson) {
    for (const char* bad : {"", "[{\"a\": 1}", "[1,]", "[\"\xFF\"]", "[1] 2", "{'a': 1}"})
        EXPECT_FALSE(parseJson(bad)) << bad;
    const auto read = parseJson(" [{\"s\": \"\\u00b0\"}]\n");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[0]["s"], "\xC2\xB0");
}

}  // namespace
}  // namespace qx
