/*
 * Runs the qxr program as a child process through runProgram and checks its exit status, standard
 * output and standard error. The tests cover help text, argument parsing, verify, new, dump and
 * the escaping of texts taken from an image. Inputs come either from the shipped sample under
 * QX_TEST_BIN_DIR or from files written into a fresh TempDir, so no test depends on files made by
 * another. Where a crafted image is needed, a factory image is edited in memory with FieldAccess,
 * packed and saved before the program reads it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/FileCommands.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

#include "support/Images.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::runProgram;

using test::has;

// The help must list verify with its --json flag, and every line must fit in 80 columns so it
// reads on a standard terminal.
TEST(Qxr, HelpAndVersion) {
    auto help = runProgram("qxr", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(has(help.out, "\n  verify FILE [--json]\n      Check")) << help.out;
    std::istringstream lines(help.out);
    // Each line is checked on its own, so a failure prints the offending line.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;

    auto version = runProgram("qxr", {"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 matches only at the start, so this requires the version output to
    // begin with "qxr ".
    EXPECT_EQ(version.out.rfind("qxr ", 0), 0u);

    // Every command answers --help (-h) wherever it stands, and never takes it
    // for a file or a value.
    for (const char* command :
         {"verify",        "new",    "info",   "dump",   "identify", "read",  "write",
          "virtual-radio", "layout", "show",   "get",    "set",      "check", "items",
          "coverage",      "ports",  "export", "import", "compare",  "diff"}) {
        SCOPED_TRACE(command);
        // The help flag is placed three ways: alone, after a file name, and where --port expects
        // its value; the last proves --help is not swallowed as the port.
        for (auto args : std::vector<std::vector<std::string>>{
                 {command, "--help"}, {command, "x.dat", "-h"}, {command, "--port", "--help"}}) {
            auto r = runProgram("qxr", args);
            EXPECT_EQ(r.status, 0) << r.err;
            // Help goes to standard output with status 0 and starts with the command's own usage
            // line, and standard error stays empty.
            EXPECT_EQ(r.out.rfind(std::string("usage: qxr ") + command, 0), 0u) << r.out;
            EXPECT_TRUE(has(r.out, "  -h, --help")) << r.out;
            EXPECT_TRUE(r.err.empty()) << r.err;
        }
    }
}

// Every bad command line must exit with status 64, with its message only on standard error and
// nothing on standard output.
TEST(Qxr, BadCommandLinesSayWhatIsWrong) {
    struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "usage: qxr COMMAND"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"verify"}, "qxr verify: missing FILE"},
        {{"dump", "a.dat", "b.dat"}, "unexpected argument 'b.dat'"},
        {{"info", "--frob", "a.dat"}, "unknown option '--frob'"},
        {{"identify", "-x"}, "unknown option '-x'"},
        {{"read", "--port"}, "option '--port' needs a value PORT"},
        {{"read", "--port=", "-o", "a.dat"}, "option '--port' needs a value PORT"},
        {{"read", "--port", "1"}, "missing --output (-o) FILE"},
        {{"write", "--port", "1", "--yes=no", "a.dat"}, "option '--yes' takes no value"},
        {{"new", "-m", "Lmr", "-o", "a.dat", "--output", "b.dat"},
         "'--output' given more than once"},
        {{"new", "--model", "Zeph", "-o", "a.dat"}, "unknown model 'Zeph'; models: Lmr"},
        {{"virtual-radio", "--pace", "fast"}, "--pace needs a speed"},
    };
    for (const auto& c : cases) {
        auto r = runProgram("qxr", c.args);
        SCOPED_TRACE(c.says);
        EXPECT_EQ(r.status, 64);
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_TRUE(r.out.empty());
        // An empty command line and an unknown command have no command usage to print, so only the
        // other cases must repeat their command's usage line.
        if (!c.args.empty() && c.args[0] != "frobnicate") {
            EXPECT_TRUE(has(r.err, "usage: qxr " + c.args[0])) << r.err;
        }
    }
}

TEST(Qxr, OptionsTakeTheirValuesInEveryDocumentedForm) {
    test::TempDir dir;
    // The four forms are long with a space, long with '=', short with a space and short with the
    // value attached; each writes its own file so one form's output cannot satisfy another.
    const std::vector<std::vector<std::string>> forms = {
        {"--model", "Pmr", "--output", dir.file("a.dat")},
        {"--model=Pmr", "--output=" + dir.file("b.dat")},
        {"-m", "Pmr", "-o", dir.file("c.dat")},
        {"-mPmr", "-o" + dir.file("d.dat")},
    };
    for (const auto& form : forms) {
        std::vector<std::string> args = {"new"};
        args.insert(args.end(), form.begin(), form.end());
        auto r = runProgram("qxr", args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.out, "new Pmr image")) << r.out;
    }
    // After "--" a file name may start with a dash.
    test::writeFile(dir.file("-x.dat"), test::cloneFileText(test::validImage()));
    EXPECT_EQ(runProgram("qxr", {"verify", "--", dir.file("-x.dat")}).status, 0);
}

TEST(Qxr, VerifyTheShippedSample) {
    // QX_TEST_BIN_DIR is joined to "/sample.dat" by string-literal concatenation.
    auto r = runProgram("qxr", {"verify", QX_TEST_BIN_DIR "/sample.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The report starts with OK, and its labels are padded to one column, which the exact spacing
    // in these strings depends on.
    EXPECT_EQ(r.out.rfind("OK\n", 0), 0u);
    EXPECT_NE(r.out.find("model code 5513, extra code 0000"), std::string::npos);
    EXPECT_NE(r.out.find("map revision      5"), std::string::npos);
    EXPECT_NE(r.out.find("strict check      passed"), std::string::npos);
}

// In the desktop program's words: the file, the line of a damaged one, the
// system's reason.
TEST(Qxr, VerifyReportsTheResultCodeItsMessageAndTheReason) {
    test::TempDir dir;
    std::string text = test::cloneFileText(test::validImage());
    // Dropping the last 40 characters leaves a truncated file, which must give result code 7.
    test::writeFile(dir.file("short.dat"), text.substr(0, text.size() - 40));
    test::writeFile(dir.file("other.dat"), "12340000\r\n");
    std::string damaged = text;
    // Finds the offset just past the second newline, the start of the third line; for "a\nb\nc"
    // the newlines are at 1 and 3, so third is 4.
    const std::size_t third = damaged.find('\n', damaged.find('\n') + 1) + 1;
    damaged.replace(third, 2, "ZZ");
    test::writeFile(dir.file("damaged.dat"), damaged);
    struct Case {
        std::string file;
        int code;
        const char* says;
    } cases[] = {
        {dir.file("missing.dat"), 1, "\nReason: No such file or directory\n"},
        {dir.path(), 1, "\nReason: Is a directory\n"},
        {dir.file("other.dat"), 3, "another radio model"},
        {dir.file("short.dat"), 7, "incomplete"},
        {dir.file("damaged.dat"), 6, "\nLine: 3\n"},
    };
    for (const Case& c : cases) {
        auto r = runProgram("qxr", {"verify", c.file});
        // The exit status carries the result code: 1 for a missing file or a directory, 3 for
        // another model, 6 for a damaged line, 7 for a short file.
        EXPECT_EQ(r.status, c.code) << c.file;
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(has(r.err, "The clone data file could not be used.")) << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        // Every message names the file exactly as it was given on the command line.
        EXPECT_TRUE(has(r.err, "\nFile: " + c.file + "\n")) << r.err;
    }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Each variant, the _Mob ones included, is made with new and must pass verify's strict check and
// name itself in info.
TEST(Qxr, NewImagesOfEveryVariantVerifyAndDescribeThemselves) {
    test::TempDir dir;
    const char* models[] = {"Lmr",     "LmrLtr",     "LmrP25",     "Pmr",     "PmrZ",
                            "Lmr_Mob", "LmrLtr_Mob", "LmrP25_Mob", "Pmr_Mob", "PmrZ_Mob"};
    for (const char* model : models) {
        SCOPED_TRACE(model);
        const std::string file = dir.file(std::string(model) + ".dat");
        auto made = test::runProgram("qxr", {"new", "--model", model, "-o", file});
        ASSERT_EQ(made.status, 0) << made.err;
        auto verified = test::runProgram("qxr", {"verify", file});
        EXPECT_EQ(verified.status, 0);
        EXPECT_NE(verified.out.find("strict check      passed"), std::string::npos);
        auto info = test::runProgram("qxr", {"info", file});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find(std::string("variant           ") + model + " ("),
                  std::string::npos)
            << info.out;
        // A new image has no channel in use.
        EXPECT_NE(info.out.find("channels          0 in use of 0"), std::string::npos);
        // Comparing two booleans requires the repeater groups line exactly for the variants whose
        // name contains Ltr and its absence for all others.
        EXPECT_EQ(info.out.find("repeater groups") != std::string::npos,
                  std::string(model).find("Ltr") != std::string::npos);
    }
}

TEST(Qxr, NewSaysWhyItCouldNotSave) {
    test::TempDir dir;
    struct {
        std::string output;
        const char* says;
    } cases[] = {
        {dir.path(), "Is a directory"},
        {dir.file("no/such/folder.dat"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        auto r = test::runProgram("qxr", {"new", "--model", "Lmr", "-o", c.output});
        // A failed save exits with status 1 and gives the system's reason after the file path.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "File: " + c.output + "\nReason: " + c.says)) << r.err;
        EXPECT_TRUE(has(r.err, "could not be opened")) << r.err;
    }
}

TEST(Qxr, DumpListsTheChannelsOfTheSample) {
    auto r = test::runProgram("qxr", {"dump", QX_TEST_BIN_DIR "/sample.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The channel sheet's captions, then one line for each channel of each
    // bank, numbered as the sheet numbers them.
    EXPECT_EQ(r.out.rfind("Channel ", 0), 0u) << r.out;
    // Seven newlines: the caption line and six channel lines, one for each name checked below.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7) << r.out;
    for (const char* name :
         {"DISPATCH", "REPEATER 1", "TALKAROUND", "WEATHER", "MAINT 1", "MAINT 2"})
        EXPECT_TRUE(has(r.out, name)) << name;
    // The number column is the bank, a dash and the channel padded to three characters.
    EXPECT_TRUE(has(r.out, "\n2-  2 ")) << "the second channel of bank 1";
    // Unlike show, dump lists only channels that exist.
    EXPECT_FALSE(has(r.out, "New")) << "no row for a new channel";
}

// A crafted file must not reach the terminal with control sequences: every
// text of the image is shown escaped.
TEST(Qxr, TextsOfAFileNeverReachTheTerminalRaw) {
    test::TempDir dir;
    cmcEeprom image = test::factoryImage(ModelKind::Lmr);
    image.SetByte(0x16D6C + 1, 1);  // one channel in bank 0
    FieldAccess ch(image.bytes());
    // Record 0 is loaded, given a receive frequency and a name holding an escape sequence, a bell,
    // a backslash and a non-ASCII byte, then stored back.
    ch.load(RecordKind::LmrChannel, 0);
    ch.setValue(FieldId::Mch_FreqR, 151625000);
    ch.setText(FieldId::Mch_Text, "\x1b]2;x\x07\\\xff");
    ch.store();
    // The comment is a terminal control sequence; four bytes are written, leaving out the
    // terminating NUL.
    const char comment[] = "\x1b[2J";
    image.writeBlock(place::kCloneComment1, reinterpret_cast<const std::uint8_t*>(comment), 4);
    // The test requires packImage to return false and saveCloneFile to return 0 before the program
    // reads the file.
    ASSERT_FALSE(packImage(image, ModelKind::Lmr, PackMode::File));
    const std::string file = dir.file("crafted.dat");
    ASSERT_EQ(saveCloneFile(file, image), 0);

    auto dump = test::runProgram("qxr", {"dump", file});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // The name as its cell shows it: what the radio's display cannot show
    // is a blank there.
    auto name = test::runProgram("qxr", {"get", file, "Mch_Text@0"});
    ASSERT_EQ(name.status, 0) << name.err;
    // The printable part of the name's sequence survives in get's output; the all_of check below
    // keeps the control bytes out.
    EXPECT_TRUE(has(name.out, "]2;x")) << name.out;
    // The dump's row must show the same name text as get, set between two-space column gaps.
    EXPECT_TRUE(has(dump.out, "  " + name.out.substr(0, name.out.find('\n')) + "  ")) << dump.out;
    auto info = test::runProgram("qxr", {"info", file});
    ASSERT_EQ(info.status, 0) << info.err;
    // info prints the clone comment quoted, ending in its printable part.
    EXPECT_TRUE(has(info.out, "[2J\"\n")) << info.out;
    // All three outputs may hold only newlines and printable ASCII, which excludes ESC, BEL and
    // the 0xFF byte.
    for (const auto* out : {&dump.out, &info.out, &name.out})
        EXPECT_TRUE(std::all_of(out->begin(), out->end(),
                                [](char c) { return c == '\n' || (c >= 32 && c < 127); }));
}

}  // namespace
}  // namespace qx
