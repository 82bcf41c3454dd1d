#include "app/KeyWatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

// Feeds a text and tells at which characters the word was completed.
std::string completions(KeyWatcher& w, const std::string& text) {
    std::string at;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (w.typed(text[i])) at += std::to_string(i) + " ";
    return at;
}

TEST(KeyWatcher, TheLastSevenCharactersInAnyCaseOpenMakerMode) {
    KeyWatcher w;
    EXPECT_EQ(completions(w, "xxKESTREL"), "8 ");
    EXPECT_EQ(completions(w, "kestrekestrel"), "12 ") << "a false start does not count";
    EXPECT_EQ(completions(w, "kestre"), "") << "not yet";
}

}  // namespace
}  // namespace qx
