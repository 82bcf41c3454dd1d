/*
 * Tests the keyed text reader cmcGTex, where a line starting with "#" names a key and the lines
 * after it are that key's text. A parameterised fixture runs the same lookups against a file in a
 * temporary folder and against an in-memory line array. Single tests cover one-time sources,
 * unreadable sources, fatal misses, reordering of the key list, CR LF input, long lines, lazy
 * indexing and the line cache. rawLinesRead, indexedKeyCount, keyListPosition and cachedLineCount
 * let the tests check how much of the source each call touched, not only what it returned.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "overlay/GTex.h"
#include "support/FatalTrap.h"
#include "support/TempDir.h"

namespace qx {
namespace {

// Puts end after every line, the last one included, so fixtures always finish with a terminator;
// CrLfReadsAsOneNewline passes "\r\n" here to get two-byte line ends.
std::string joinLines(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string out;
    for (const auto& l : lines)
        out += l + end;
    return out;
}

// A text table on a fixture file written to a temporary folder.
struct FileOverlay {
    // Declared before table, so it is destroyed after it and the file stays on disk for every
    // lookup the table makes.
    test::TempDir dir;
    cmcGTex table;
    explicit FileOverlay(const std::string& content) {
        test::writeFile(dir.file("T.OVL"), content);
        // Only the source is set here; nothing is read yet, which is why
        // IndexesOnlyAsFarAsTheWantedKey sees rawLinesRead() at 0 straight after construction.
        EXPECT_TRUE(table.setFileSource(dir.file("T.OVL")));
    }
};

// The exact text of the fatal report for a missing key, shared by EXPECT_FATAL checks below.
std::string notFound(const std::string& key) {
    return "GTEX Error !\nThe index '" + key + "' was not found.";
}

// Built to hit every edge case: a lone "#" inside A and Msg, Dup keyed twice, Empty with no lines,
// a tab inside a key, and "#After" placed behind the End_Of_Ovl marker so it is never indexed.
const std::vector<std::string> kOverlay = {
    "#A",     "#",     "#B",        "b0",     "b1",          "b2",     "b3",       "b4",
    "#Dup",   "first", "#Dup",      "second", "#Empty",      "#Msg",   "line one", "",
    "line 3", "#",     "#Tab\tKey", "tab",    "#End_Of_Ovl", "#After", "x",
};

// Every behaviour of the reader must hold for files and for line arrays alike.
enum class Source { File, Lines };

// Each parameter builds only one source, and table_ points at it, so the TEST_P bodies run
// unchanged on both.
class GTexSourceTest : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        if (GetParam() == Source::File) {
            file_ = std::make_unique<FileOverlay>(joinLines(kOverlay));
            table_ = &file_->table;
        } else {
            lines_ = kOverlay;
            // The reader gets the address of lines_, which is a member, so the array exists for as
            // long as own_ does.
            ASSERT_TRUE(own_.setLineSource(&lines_));
            table_ = &own_;
        }
    }
    // Dereferences table_ without a check, so it may only be called after SetUp has run.
    cmcGTex& table() { return *table_; }

private:
    std::unique_ptr<FileOverlay> file_;
    std::vector<std::string> lines_;
    cmcGTex own_;
    cmcGTex* table_ = nullptr;
};

// text(key, n) returns the n-th line after the key line, and n can run past the entry into later
// key lines. For example, A's lines are "#" at 0 and "#B" at 1.
TEST_P(GTexSourceTest, TextLines) {
    struct Case {
        const char* key;
        int n;
        const char* want;
    } cases[] = {
        {"A", 0, "#"},   // a lone "#" is an ordinary line
        {"A", 1, "#B"},  // past the entry: the next key line, "#" included
        {"B", 0, "b0"},
        {"B", 4, "b4"},
        {"Dup", 0, "first"},  // first occurrence wins
        {"Dup", 2, "second"},
        {"Tab\tKey", 0, "tab"},  // keys are taken verbatim
        {"End_Of_Ovl", 0, "#After"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table().text(c.key, c.n), c.want) << c.key << " line " << c.n;
    }
    // A, B, Dup, Dup, Empty, Msg, Tab\tKey, End_Of_Ovl: nothing after the end marker.
    EXPECT_EQ(table().indexedKeyCount(), 8);
    // keyListPosition is the place in the key list; B comes second after A. After is -1 because
    // indexing stops at End_Of_Ovl.
    EXPECT_EQ(table().keyListPosition("B"), 1);
    EXPECT_EQ(table().keyListPosition("After"), -1);
}

// Mixes forward, backward and repeated reads of one entry; each line must come back the same
// whatever read came before it.
TEST_P(GTexSourceTest, BackwardReadsRestartFromTheTextStart) {
    for (int n : {3, 1, 4, 4, 0, 2, 3}) {
        EXPECT_EQ(table().text("B", n), "b" + std::to_string(n));
    }
}

TEST_P(GTexSourceTest, Messages) {
    EXPECT_EQ(table().message("Msg"), "line one\n\nline 3");
    EXPECT_EQ(table().message("B"), "b0\nb1\nb2\nb3\nb4");
    EXPECT_EQ(table().message("Empty"), "");  // followed directly by a key line
    EXPECT_EQ(table().message("A"), "");      // the closing "#" ends it
}

// A miss is fatal in four ways: the key is unknown, the key sits behind the end marker, the line
// is only a text line, or n runs past the end of the source.
TEST_P(GTexSourceTest, MissingKeysAreFatal) {
    EXPECT_FATAL(table().text("Nope"), notFound("Nope"));
    EXPECT_FATAL(table().text("After"), notFound("After"));
    EXPECT_FATAL(table().text("b0"), notFound("b0"));
    EXPECT_FATAL(table().message("Nope"), notFound("Nope"));
    EXPECT_FATAL(table().text("End_Of_Ovl", 3), notFound("End_Of_Ovl"));  // past the source

    // tryText reports the miss through its return value and puts a fixed error string in out
    // instead of ending the program.
    std::string out;
    EXPECT_FALSE(table().tryText("Nope", 0, out));
    EXPECT_EQ(out, "**** ERROR !!! ****");
    EXPECT_TRUE(table().tryText("B", 2, out));
    EXPECT_EQ(out, "b2");
}

// The name generator gives each instance a readable File or Lines suffix.
INSTANTIATE_TEST_SUITE_P(Sources, GTexSourceTest, ::testing::Values(Source::File, Source::Lines),
                         [](const auto& info) {
                             return info.param == Source::File ? "File" : "Lines";
                         });

// With no closing key line, the last entry's message runs to the end of the source.
TEST(GTex, MessageOfTheLastEntryEndsWithTheSource) {
    std::vector<std::string> lines = {"#First", "f", "#Last", "l0", "", "l2"};
    cmcGTex table;
    table.setLineSource(&lines);
    EXPECT_EQ(table.message("Last"), "l0\n\nl2");
    EXPECT_EQ(table.message("First"), "f");
}

// After the first source is set, both setters return false and lookups still read the first
// source.
TEST(GTex, SourceIsSetOnce) {
    std::vector<std::string> lines = {"#A", "a"};
    cmcGTex table;
    EXPECT_TRUE(table.setLineSource(&lines));
    EXPECT_FALSE(table.setLineSource(&lines));
    EXPECT_FALSE(table.setFileSource("/x"));
    EXPECT_EQ(table.text("A"), "a");
}

// A missing file, an empty file name and a null array all behave alike: every key is reported as
// not found and no line is ever read.
TEST(GTex, UnreadableSourceFailsEveryLookup) {
    test::TempDir dir;
    cmcGTex missingFile, emptyName, noArray;
    missingFile.setFileSource(dir.file("NONE.OVL"));
    emptyName.setFileSource("");
    noArray.setLineSource(nullptr);
    for (cmcGTex* t : {&missingFile, &emptyName, &noArray}) {
        EXPECT_FATAL(t->text("GI_Sys_AppTitle"), notFound("GI_Sys_AppTitle"));
        EXPECT_FATAL(t->text("GI_Other"), notFound("GI_Other"));
        EXPECT_EQ(t->rawLinesRead(), 0u);
    }
}

// EXPECT_EXIT runs the block in a child process; the message is a regular expression, so the final
// dot is escaped.
TEST(GTexDeathTest, MissingKeyEndsTheProcessWithStatus3) {
    const std::vector<std::string> lines(1, "#A");
    EXPECT_EXIT(
        {
            cmcGTex table;
            table.setLineSource(&lines);
            table.text("GI_Missing");
        },
        ::testing::ExitedWithCode(3), "GTEX Error !\nThe index 'GI_Missing' was not found\\.");
}

// After reading K12, all 13 keys are indexed in order K0..K12. A hit at position 10 stays where it
// is. A hit at 11 moves to position 0 and pushes K0..K10 down by one, so K10 is then at 11, and
// the next read of K10 moves it to the front in turn.
TEST(GTex, KeysFoundDeepInTheListMoveToTheHead) {
    std::vector<std::string> lines;
    for (int i = 0; i < 13; ++i) {
        lines.push_back("#K" + std::to_string(i));
        lines.push_back("k" + std::to_string(i));
    }
    cmcGTex table;
    table.setLineSource(&lines);
    ASSERT_EQ(table.text("K12"), "k12");

    EXPECT_EQ(table.text("K10"), "k10");  // position 10 stays
    EXPECT_EQ(table.keyListPosition("K10"), 10);
    EXPECT_EQ(table.text("K11"), "k11");  // position 11 moves
    EXPECT_EQ(table.keyListPosition("K11"), 0);
    EXPECT_EQ(table.keyListPosition("K0"), 1);
    EXPECT_EQ(table.keyListPosition("K10"), 11);
    EXPECT_EQ(table.text("K10"), "k10");
    EXPECT_EQ(table.keyListPosition("K10"), 0);
    EXPECT_EQ(table.keyListPosition("K11"), 1);
    EXPECT_EQ(table.indexedKeyCount(), 13);
}

// "#\r\n" gives A a line "#" and does not start a key. If it did, indexing up to B would count
// three key lines instead of two.
TEST(GTex, CrLfReadsAsOneNewline) {
    const std::vector<std::string> lines = {"#A", "a0", "a1", "#", "#B", "x\ry", "#C"};
    FileOverlay f(joinLines(lines, "\r\n"));
    cmcGTex& t = f.table;
    EXPECT_EQ(t.text("A", 2), "#");
    EXPECT_EQ(t.text("B"), "x\ry");     // a lone CR is kept
    EXPECT_EQ(t.indexedKeyCount(), 2);  // "#" followed by CR LF is not a key line
    EXPECT_EQ(t.message("A"), "a0\na1");
    // Positions are byte offsets: resumed, restarted and cached reads must all line up.
    for (int n : {1, 0, 2, 1, 3, 0}) {
        EXPECT_EQ(t.text("A", n), lines[1 + n]) << n;
    }
    EXPECT_FATAL(t.text("C"), notFound("C"));  // nothing after it
}

// Lines from a file are split after 8191 bytes. 8191 x's plus "yy" give two lines, "exact" gives
// an empty second line, and 8190 x's fit in one line even with CR LF after them.
TEST(GTex, LongLinesReadAsSeveralLines) {
    const std::string x8191(8191, 'x');
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> want;  // lines 0.. of key L
    } cases[] = {
        {"split", "#L\n" + x8191 + "yy\n#M\n", {x8191, "yy", "#M"}},
        {"exact", "#L\n" + x8191 + "\n#M\n", {x8191, "", "#M"}},
        {"fits", "#L\n" + std::string(8190, 'x') + "\n#M\n", {std::string(8190, 'x'), "#M"}},
        {"crlf", "#L\r\n" + std::string(8190, 'x') + "\r\n#M\r\n", {std::string(8190, 'x'), "#M"}},
    };
    for (const Case& c : cases) {
        FileOverlay f(c.content);
        for (int n = 0; n < static_cast<int>(c.want.size()); ++n) {
            EXPECT_EQ(f.table.text("L", n), c.want[n]) << c.name << " line " << n;
        }
    }
}

TEST(GTex, LongArrayLineIsCut) {
    std::vector<std::string> lines = {"#L", std::string(9000, 'z'), "next"};
    cmcGTex table;
    table.setLineSource(&lines);
    EXPECT_EQ(table.text("L", 0), std::string(8191, 'z'));
    EXPECT_EQ(table.text("L", 1), "next");
}

TEST(GTex, IndexesOnlyAsFarAsTheWantedKey) {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        lines.push_back("#K" + std::to_string(i));
        lines.push_back("first " + std::to_string(i));
        lines.push_back("second " + std::to_string(i));
    }
    FileOverlay f(joinLines(lines));
    cmcGTex& t = f.table;
    EXPECT_EQ(t.rawLinesRead(), 0u);

    EXPECT_EQ(t.text("K4", 1), "second 4");
    // 13 lines indexed up to the key line of K4, then its lines 0 and 1.
    EXPECT_EQ(t.rawLinesRead(), 15u);
    EXPECT_EQ(t.indexedKeyCount(), 5);

    EXPECT_EQ(t.text("K4", 2), "#K5");  // reading on costs one line
    EXPECT_EQ(t.rawLinesRead(), 16u);
    EXPECT_EQ(t.indexedKeyCount(), 5);

    EXPECT_EQ(t.text("K2", 0), "first 2");  // indexed already, one cache miss
    EXPECT_EQ(t.rawLinesRead(), 17u);
    EXPECT_EQ(t.text("K5", 0), "first 5");  // indexing resumes after K4's key line
    // The four lines are "first 4", "second 4" and "#K5" to reach K5's key line, plus "first 5":
    // 17 plus 4 is 21.
    EXPECT_EQ(t.rawLinesRead(), 21u);
}

// Big's three lines stay cached after the first read. message() also needs the closing key line
// "#K0", which is the only new read.
TEST(GTex, CacheServesRepeatedReadsWithoutTheSource) {
    std::vector<std::string> lines = {"#Big", "b0", "b1", "b2"};
    for (int i = 0; i < 70; ++i) {
        lines.push_back("#K" + std::to_string(i));
        lines.push_back("k" + std::to_string(i));
    }
    cmcGTex t;
    t.setLineSource(&lines);

    EXPECT_EQ(t.text("Big", 2), "b2");
    const auto afterFirst = t.rawLinesRead();
    for (int n : {0, 2, 1, 0, 2})
        EXPECT_EQ(t.text("Big", n), "b" + std::to_string(n));
    EXPECT_EQ(t.message("Big"), "b0\nb1\nb2");
    EXPECT_EQ(t.rawLinesRead(), afterFirst + 1) << "only the closing key line is new";

    for (int i = 0; i < 70; ++i)
        t.text("K" + std::to_string(i));
    // The cache holds 64 lines. After reading K0..K69 in order, recent ones such as K10 and K69
    // are still cached and K0 has been dropped.
    EXPECT_EQ(t.cachedLineCount(), 64);
    const auto afterAll = t.rawLinesRead();
    EXPECT_EQ(t.text("K69"), "k69");  // recent: cached
    EXPECT_EQ(t.text("K10"), "k10");
    EXPECT_EQ(t.rawLinesRead(), afterAll);
    EXPECT_EQ(t.text("K0"), "k0");  // evicted: read again
    EXPECT_EQ(t.rawLinesRead(), afterAll + 1);
    EXPECT_EQ(t.cachedLineCount(), 64);
}

}  // namespace
}  // namespace qx
