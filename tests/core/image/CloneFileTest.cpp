/*
 * Checks the clone-file text format from both sides. A file has a header line of model code and
 * extra code, optional "#Comment=" and "#MapRev=" lines, then data lines of a four-digit hex
 * address, a two-digit hex count and that many hex bytes. saveCloneFile and FileImage::write
 * produce these files, and FileImage::read parses them into an attached image, tracking which
 * addresses were covered. The tests cover the round trip, how lines are cut, result codes and
 * refused line numbers for damaged input, system errors when opening, keeping the old file when a
 * save fails, and a random damage loop.
 */
#include "image/CloneFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "app/FileCommands.h"
#include "image/FixedPlaces.h"
#include "support/Images.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Splits only at '\n', so a CR line end stays on each piece; that is why the expected lines below
// end in "\r". A final line end yields no empty last piece.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(CloneFile, WriteThenReadGivesTheSameEepromArea) {
    TempDir dir;
    cmcEeprom image = test::validImage();
    ASSERT_EQ(saveCloneFile(dir.file("a.dat"), image), kFileOk);

    const std::string text = readFile(dir.file("a.dat"));
    auto l = lines(text);
    // There are three header lines, then 4088 data lines of 16 bytes each, which is 65408 (0xFF80)
    // bytes, so the last line starts at 0xFF70.
    ASSERT_EQ(l.size(), 3u + 4088u);
    EXPECT_EQ(l[0], "55130000\r");
    EXPECT_EQ(l[1].rfind("#Comment=", 0), 0u);
    EXPECT_EQ(l[2], "#MapRev=5\r");
    EXPECT_EQ(l[3].substr(0, 6), "000010");
    EXPECT_EQ(l.back().substr(0, 6), "FF7010");
    for (size_t i = 3; i < l.size(); ++i)
        ASSERT_EQ(l[i].size(), 39u) << i;  // 38 + CR
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // The reader is set up as the application sets it up, with configureAppFile for the header and
    // map revision rules and fileRangeList for the ranges that must be covered.
    cmcEeprom back(place::kImageSize);
    FileImage file;
    configureAppFile(file);
    file.attach(back);
    CloneRangeList ranges = fileRangeList();
    ASSERT_EQ(file.read(dir.file("a.dat"), &ranges), kFileOk);
    EXPECT_EQ(file.mapRevision(), 5);
    // Only the EEPROM area is compared, because the file carries nothing beyond it.
    EXPECT_EQ(0, std::memcmp(back.bytes(), image.bytes(), place::kEepromSize));
    for (std::int32_t a = 0; a < place::kEepromSize; ++a)
        ASSERT_TRUE(file.covered(a)) << a;
    EXPECT_FALSE(file.covered(place::kEepromSize));
}

TEST(CloneFile, LinesAreCutAtMultiplesOfSixteen) {
    TempDir dir;
    cmcEeprom image(64);
    for (int a = 0; a < 64; ++a)
        image.SetByte(a, std::uint8_t(a));
    FileImage file;
    file.attach(image);
    file.setModelCode(0x5513);
    file.setComment("x");
    file.setMapRevision(5);
    // Stops at a range outside the image without an error.
    ASSERT_EQ(file.write(dir.file("r.dat"), {{0x05, 0x25}, {0x30, 0x30}, {0x3F, 0x40}, {0, 3}}),
              kFileOk);
    auto l = lines(readFile(dir.file("r.dat")));
    // Range 0x05–0x25 is cut at 0x10 and 0x20 into 11, 16 and 6 bytes (counts 0B, 10, 06), and
    // 0x30–0x30 gives one byte. No line comes from 0x3F–0x40, whose end lies past the 64-byte
    // image, or from {0, 3} after it.
    std::vector<std::string> want = {
        "55130000\r",
        "#Comment=x\r",
        "#MapRev=5\r",
        "00050B05060708090A0B0C0D0E0F\r",
        "001010101112131415161718191A1B1C1D1E1F\r",
        "002006202122232425\r",
        "00300130\r",
    };
    EXPECT_EQ(l, want);
}

// Reading into a small image exercises the reader's own rules; the header and
// map revision checks are those of the application.
class CloneFileRead : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    // Gives every read a freshly cleared image filled with the 0xEE marker, so untouched() can
    // show whether a refused read wrote anything.
    int read(const std::string& content, const CloneRangeList* ranges = nullptr) {
        writeFile(dir.file("f.dat"), content);
        image.resize(kSize);
        image.fill(0xEE);
        file = FileImage();  // one object per operation, as the program uses it
        configureAppFile(file);
        file.attach(image);
        return file.read(dir.file("f.dat"), ranges);
    }
    bool untouched() const {
        for (int a = 0; a < kSize; ++a)
            if (image.GetByte(a) != 0xEE) return false;
        return true;
    }

    TempDir dir;
    cmcEeprom image;
    FileImage file;
};

// Lines that start and end inside, across and on whole bytes of the
// coverage map mark exactly their own addresses.
TEST_F(CloneFileRead, CoverageHoldsExactlyTheAddressesOfTheLines) {
    const std::string hex(64, 'A');
    // The spans start and end in the middle of coverage bytes, on whole bytes and across them; for
    // example {0x03, 20} covers 0x03 through 0x16.
    const struct { int start, count; } spans[] = {{0x03, 20}, {0x18, 16}, {0x29, 2}, {0x2F, 9}};
    std::string content = "55130000\n#MapRev=5\n";
    // The map is eight addresses longer than the image, to check that addresses past the end never
    // report as covered.
    std::vector<bool> want(kSize + 8, false);
    for (const auto& span : spans) {
        char head[7];
        // The six head characters are a four-digit address and a two-digit count: {0x03, 20} gives
        // "000314".
        std::snprintf(head, sizeof head, "%04X%02X", span.start, span.count);
        content += head + hex.substr(0, size_t(2 * span.count)) + "\n";
        for (int a = span.start; a < span.start + span.count; ++a)
            want[size_t(a)] = true;
    }
    ASSERT_EQ(read(content), 0);
    for (int a = 0; a < kSize + 8; ++a)
        EXPECT_EQ(file.covered(a), want[size_t(a)]) << a;
}

TEST_F(CloneFileRead, ResultCodes) {
    const std::string head = "55130000\n#MapRev=5\n";
    // Address 0000, count 2, bytes 01 and 02.
    const std::string good = "0000020102\n";
    struct Case {
        const char* what;
        std::string content;
        int code;
    } cases[] = {
        {"empty file", "", 6},
        {"7-character header", "5513000\n" + good, 6},
        {"9-character header", "551300000\n" + good, 6},
        {"letter in header", "5513000A\n" + good, 6},
        {"another model", "55140000\n" + good, 3},
        {"another extra code", "55130002\n" + good, 4},
        {"extra code 0100", "55130100\n" + good, 0},
        {"map revision 6", "55130000\n#MapRev=6\n" + good, 5},
        {"map revision 6 after data", head + good + "#MapRev=6\n" + good, 0},
        {"no map revision line", "55130000\n" + good, 0},
        {"comment naming MapRev=", "55130000\n#MapRev=9\n#Comment=MapRev=9\n" + good, 0},
        {"7-character data line", head + "0000010\n", 6},
        {"517-character data line", head + std::string(517, '0') + "\n", 6},
        {"count does not match", head + "000004010203\n", 6},
        {"not hexadecimal", head + "00000201G2\n", 6},
        {"lower-case hexadecimal", head + "003E02abcd\n", 0},
        {"blank line", head + good + "\n" + good, 6},
        {"CR LF line ends", "55130000\r\n#MapRev=5\r\n0000020102\r\n", 0},
        {"last line without line end", head + "0000020102", 0},
        {"header only, no line end", "55130000", 0},
        {"line longer than the buffer", head + std::string(800, '0') + "\n", 6},
        {"bytes past the image", head + "003F020102\n", 8},
        {"address far outside", head + "FF80020102\n", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.content), c.code);
        // Any refused file must leave every byte at the 0xEE fill, even when good lines came
        // before the bad one.
        if (c.code != 0) {
            EXPECT_TRUE(untouched());
        }
    }
}

// A damaged file names the line it was refused at, counted as an editor
// counts them; a refusal of the whole file (another model) names none.
TEST_F(CloneFileRead, ADamagedFileNamesItsLine) {
    const std::string head = "55130000\n#MapRev=5\n";
    const std::string good = "0000020102\n";
    struct {
        const char* what;
        std::string content;
        int code;
        int line;
    } cases[] = {
        {"good", head + good + good, 0, 0},
        {"bad header", "5513000A\n" + good, 6, 1},
        {"empty file", "", 6, 1},
        {"another model", "55140000\n" + good, 3, 0},
        {"map revision 6", "55130000\n#MapRev=6\n" + good, 5, 0},
        {"letter in the fifth line", head + good + good + "00000201G2\n" + good, 6, 5},
        {"blank line", head + good + "\n" + good, 6, 4},
        {"CR LF line ends", "55130000\r\n#MapRev=5\r\n" + good + "000004010203\r\n", 6, 4},
        {"bytes past the image", head + good + "003F020102\n", 8, 4},
        // A line longer than the reader's buffer is one line all the same.
        {"long comment", head + good + "#" + std::string(2000, 'x') + "\n" + good, 6, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.content), c.code);
        EXPECT_EQ(file.failedLine(), c.line);
    }
}

TEST_F(CloneFileRead, StoresBytesInAnyOrderLaterLinesWin) {
    // Here 0A 0B 0C go to 0–2 and the later line puts 1F at 1. Bytes 03 04 go to 0x10–0x11, and
    // 0x12 keeps the fill. A file with no map revision line is accepted.
    ASSERT_EQ(read("55130000\n0010020304\n0000030A0B0C\n0001011F\n"), 0);
    EXPECT_EQ(image.GetByte(0), 0x0A);
    EXPECT_EQ(image.GetByte(1), 0x1F);
    EXPECT_EQ(image.GetByte(2), 0x0C);
    EXPECT_EQ(image.GetByte(0x10), 0x03);
    EXPECT_EQ(image.GetByte(0x11), 0x04);
    EXPECT_EQ(image.GetByte(0x12), 0xEE);
}

TEST_F(CloneFileRead, CommentLineNamingMapRevReadsAsZero) {
    // The revision is read from the ninth character on, which in a comment
    // line is the "=" behind "Comment".
    ASSERT_EQ(read("55130000\n#MapRev=4\n#Comment=MapRev=4\n0000020102\n"), 0);
    // In ResultCodes the same pattern with "#MapRev=9" still returns 0, so the comment line's zero
    // has replaced the earlier value before the check runs.
    EXPECT_EQ(file.mapRevision(), 0);
}

TEST_F(CloneFileRead, WithoutMapRevisionCheckEveryFileIsRefused) {
    // A FileImage set up without configureAppFile, but with comment mode on, refuses the file with
    // code 5; once comment mode is off, the same file reads with code 0.
    image.resize(kSize);
    FileImage bare;
    bare.setModelCode(0x5513);
    bare.attach(image);
    writeFile(dir.file("g.dat"), "55130000\n#MapRev=1\n0000020102\n");
    EXPECT_EQ(bare.read(dir.file("g.dat")), 5);
    bare.setCommentMode(false);
    EXPECT_EQ(bare.read(dir.file("g.dat")), 0);
}

TEST_F(CloneFileRead, Coverage) {
    std::string all = "55130000\n";
    for (int a = 0; a < kSize; a += 16) {
        char line[8];
        // "%04X10" writes a four-digit address and the count 0x10, six characters plus the
        // terminator that line[8] holds.
        std::snprintf(line, sizeof line, "%04X10", a);
        all += line + std::string(32, '0') + "\n";
    }
    const CloneRangeList firstHalf = {{0, 31}};
    // The list ends at the first pair whose end is below its start, so {0, 100} is never used; it
    // would demand addresses past the 64-byte image.
    const CloneRangeList whole = {{0, kSize - 1}, {5, 4}, {0, 100}};  // stops at the end pair
    struct Case {
        const char* what;
        std::string content;
        const CloneRangeList* ranges;
        int code;
    } cases[] = {
        {"every byte", all, &whole, 0},
        {"one line missing", "55130000\n0000020000\n", &whole, 7},
        {"a byte outside the ranges", all, &firstHalf, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.content, c.ranges), c.code);
        if (c.code != 0) {
            EXPECT_TRUE(untouched());
        }
    }
    // With no range list, the coverage check on this object returns 7.
    EXPECT_EQ(file.coverageCheck(nullptr), 7);
}

// Code 1 for every file that cannot be had, with the system's reason beside it.
TEST(CloneFileOpen, MissingFileOrFolderGivesCode1AndTheReason) {
    TempDir dir;
    const std::string readOnly = dir.file("kept.dat");
    writeFile(readOnly, "kept\n");
    ::chmod(readOnly.c_str(), 0444);
    // Root is exempt from file permission checks, so the read-only case then expects success.
    const bool root = ::geteuid() == 0;  // root may write anything
    cmcEeprom image(16);
    FileImage file;
    file.attach(image);

    // Each failing call reports code 1 and keeps the errno value in systemError().
    EXPECT_EQ(file.read(dir.file("none.dat")), 1);
    EXPECT_EQ(file.systemError(), ENOENT);
    EXPECT_EQ(file.read(dir.path()), 1);
    EXPECT_EQ(file.systemError(), EISDIR);

    struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.file("no/such/folder.dat"), ENOENT},
        {dir.path(), EISDIR},
        {"/dev/null", ENOTSUP},
        {readOnly, root ? 0 : EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Code 1 goes with any expected errno, and code 0 goes with none.
        const int code = c.error ? 1 : 0;
        EXPECT_EQ(file.probeWrite(c.path), code);
        EXPECT_EQ(file.systemError(), c.error);
        if (c.path == readOnly && root) continue;  // the write itself would succeed
        EXPECT_EQ(file.write(c.path, {{0, 15}}), code);
        EXPECT_EQ(file.systemError(), c.error);
    }
    // No refused write or probe may have changed the read-only file.
    EXPECT_EQ(readFile(readOnly), "kept\n");

    // A probe that may write leaves no trace, an existing file untouched.
    EXPECT_EQ(file.probeWrite(dir.file("new.dat")), 0);
    EXPECT_EQ(file.systemError(), 0);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        (void)e, ++files;
    // Only kept.dat remains, so the probe created nothing and removed nothing.
    EXPECT_EQ(files, 1);
}

TEST(CloneFileSave, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("radio.dat");
    writeFile(path, "the file saved yesterday\n");
    cmcEeprom image = test::validImage();

    // A disk that fills up half-way: the file size limit stops the write,
    // which says so.
    auto saveOnSmallDisk = [&] {
        // The lambda runs in a child process through EXPECT_EXIT, so the ignored SIGXFSZ and the
        // 4096-byte size limit never reach the test runner. With the signal ignored, the oversized
        // write fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int error = 0;
        const int code = saveCloneFile(path, image, &error);
        // _Exit reports the result as an exit status without running the child's copy of the test
        // framework's teardown; status 0 means code 2 with EFBIG.
        std::_Exit(code == 2 && error == EFBIG ? 0 : 1);
    };
    EXPECT_EXIT(saveOnSmallDisk(), ::testing::ExitedWithCode(0), "");

    // The old content and a single directory entry show that the partial output went elsewhere and
    // was removed.
    EXPECT_EQ(readFile(path), "the file saved yesterday\n");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        (void)e, ++files;
    EXPECT_EQ(files, 1) << "the temporary file was left behind";
}

TEST(CloneFileSave, ReplacesThroughLinksAndKeepsPermissions) {
    TempDir dir;
    const std::string real = dir.file("real.dat"), link = dir.file("link.dat");
    writeFile(real, "old\n");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);

    cmcEeprom image = test::validImage();
    ASSERT_EQ(saveCloneFile(link, image), kFileOk);
    // The link itself must survive; only its target gets the new content, and the target keeps its
    // 0640 mode.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real).substr(0, 8), "55130000");
    struct stat st {};
    ::stat(real.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Damaged files of every sort end in a result code, and a failed read leaves
// the image as it was.
TEST(CloneFileDamage, NeverHarmsTheImage) {
    test::TempDir dir;
    const std::string good = test::cloneFileText(test::validImage());
    // A fixed seed makes every round reproducible, and a failure names its round.
    std::mt19937 rng(1744);
    // The count "sizeof noise - 1" leaves out the terminating NUL.
    const char noise[] = "0123456789ABCDEFabcdefXx#:= \r\n\t";
    for (int round = 0; round < 200; ++round) {
        // Each round takes a prefix of up to 3999 characters of a valid file, then makes 1–6 edits
        // that replace, insert or erase up to 39 characters.
        std::string text = good.substr(0, rng() % 4000);
        for (int edits = int(rng() % 6) + 1; edits > 0; --edits) {
            // On empty text every edit works at position 0; replacement and erasure are skipped
            // there.
            const size_t at = text.empty() ? 0 : rng() % text.size();
            switch (rng() % 3) {
                case 0:
                    if (!text.empty()) text[at] = noise[rng() % (sizeof noise - 1)];
                    break;
                case 1:
                    text.insert(at, 1, noise[rng() % (sizeof noise - 1)]);
                    break;
                default:
                    if (!text.empty()) text.erase(at, rng() % 40);
                    break;
            }
        }
        writeFile(dir.file("d.dat"), text);
        // The 0x3C fill and the copy in before make any write by a refused read visible.
        cmcEeprom image(place::kImageSize);
        image.fill(0x3C);
        const cmcEeprom before(image);
        FileImage file;
        configureAppFile(file);
        file.attach(image);
        CloneRangeList ranges = fileRangeList();
        const int code = file.read(dir.file("d.dat"), &ranges);
        // Whatever the damage, the result must be one of the codes 0–9.
        ASSERT_GE(code, 0);
        ASSERT_LE(code, 9);
        if (code != 0) {
            ASSERT_TRUE(image.equals(before)) << "round " << round << " code " << code;
        }
    }
}

}  // namespace
}  // namespace qx
