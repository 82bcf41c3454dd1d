/*
 * These tests open clone files and check which result code each kind of defect gives, and build a
 * save comment from the image's two 16-byte text places. They also follow ImageSet's modified flag
 * through edits and saves, together with the title updates it sends to a fake screen. Last, they
 * check that a save whose data overflow the EEPROM is refused and leaves the file on disk
 * untouched. Every file is written into a TempDir, so no test depends on files left by another.
 */
#include "app/FileCommands.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/ImageSet.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "support/FakeScreen.h"
#include "support/Images.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::TempDir;
using test::writeFile;

// Each case spoils one thing in an otherwise good clone file, and the expected code shows which
// check reports it; only the good file opens with 0.
TEST(FileOpen, ChecksInOrder) {
    TempDir dir;
    const cmcEeprom good = test::validImage();
    cmcEeprom badRevision = good;
    badRevision.SetByte(0x0108, 6);
    cmcEeprom newer = good;
    newer.SetByte(0x17FE8, 1);  // the marker of a newer radio version
    // Packing the marked image for a file must already be refused, so the "newer radio data" case
    // below really holds a newer radio's image.
    ASSERT_FALSE(packImage(newer, ModelKind::Lmr, PackMode::File));

    std::string full = test::cloneFileText(good);
    std::string missingLine = full;
    // Drops 40 characters from the line that begins "0020", right after the CR LF before it, which
    // gives the "a line missing" case.
    missingLine.erase(missingLine.find("\r\n0020") + 2, 40);
    struct Case {
        const char* what;
        std::string content;
        int code;
    } cases[] = {
        {"good file", full, 0},
        {"newer map revision", test::cloneFileText(good, "#MapRev=6"), 5},
        {"data check refuses revision 6", test::cloneFileText(badRevision), 8},
        {"a line missing", missingLine, 7},
        {"bytes in the working area", full + "FF80020102\r\n", 8},
        {"newer radio data", test::cloneFileText(newer), 9},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("f.dat"), c.content);
        cmcEeprom scratch;
        OpenedFile info;
        EXPECT_EQ(openCloneFile(dir.file("f.dat"), scratch, true, &info), c.code) << c.what;
        // Only a file that opens cleanly is checked for contents: the image is grown to
        // kImageSize, its first kEepromSize bytes match the source, and the map revision is read
        // as 5.
        if (c.code == 0) {
            EXPECT_EQ(scratch.size(), place::kImageSize);
            EXPECT_EQ(0, std::memcmp(scratch.bytes(), good.bytes(), place::kEepromSize));
            EXPECT_EQ(info.mapRevision, 5);
        }
    }
    writeFile(dir.file("f.dat"), test::cloneFileText(newer));
    cmcEeprom scratch;
    // With the lock-out flag false, the newer radio's data that gave 9 above opens with 0, and the
    // info pointer can be left out.
    EXPECT_EQ(openCloneFile(dir.file("f.dat"), scratch, false), 0) << "lock-out switched off";
}

// The examples fix the rules: outer spaces go, two full 16-character texts join with nothing
// between, two blank texts give "", and tab, 0x7F and 0x01 do not survive as themselves.
TEST(FileSave, CommentFromTheTwoTexts) {
    struct Case {
        const char* first;
        const char* second;
        const char* comment;
    } cases[] = {
        {"  Fleet 7       ", "  north  site   ", "Fleet 7  north  site"},
        {"                ", "                ", ""},
        {"ABCDEFGHIJKLMNOP", "QRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
        {"tab\there\x7f       ", "\x01x              ", "tab here x"},
    };
    for (const Case& c : cases) {
        cmcEeprom image(place::kImageSize);
        std::memcpy(image.bytes() + place::kCloneComment1, c.first, 16);
        std::memcpy(image.bytes() + place::kCloneComment2, c.second, 16);
        EXPECT_EQ(cloneFileComment(image), c.comment);
    }
}

// isModified compares main with the saved copy only when it is asked, and once it answers true it
// keeps answering true until markSaved; setModified forces it on.
TEST(ImageSet, ModifiedStaysSetUntilSaved) {
    test::FakeScreen screen;
    ImageSet images(16, &screen.frame);
    images.markSaved({});
    EXPECT_FALSE(images.isModified());

    images.main().SetByte(3, 9);
    // Reverted before isModified was called, so no difference is ever seen and the flag stays
    // clear.
    images.main().SetByte(3, 0);  // edited back before anyone looked
    EXPECT_FALSE(images.isModified());

    images.main().SetByte(3, 9);
    EXPECT_TRUE(images.isModified());
    images.main().SetByte(3, 0);
    EXPECT_TRUE(images.isModified()) << "seen modified once, stays modified";

    images.markSaved({});
    EXPECT_FALSE(images.isModified());
    images.setModified();
    EXPECT_TRUE(images.isModified());
    // Three title updates in all, and the last one carries the asterisk that marks unsaved
    // changes.
    EXPECT_EQ(screen.callsOf("title"),
              (std::vector<std::string>{"title Untitled", "title Untitled", "title Untitled *"}));
}

// Without a screen, a fresh set is zeroed at the given size, initial equals main, and the saved
// copy is empty, so it counts as modified until the first save.
TEST(ImageSet, StartsZeroedWithEmptySavedCopy) {
    ImageSet images(place::kImageSize);
    EXPECT_EQ(images.main().size(), place::kImageSize);
    EXPECT_TRUE(images.initial().equals(images.main()));
    EXPECT_EQ(images.saved().size(), 0);
    EXPECT_TRUE(images.isModified()) << "nothing saved yet";
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// The same image is refused as LmrLtr with kFileErrOverflow but saves as Lmr, so the overflow
// comes from the LTR data alone.
TEST(FileSave, DataThatDoNotFitAreRefusedAndNothingIsWritten) {
    test::TempDir dir;
    const std::string path = dir.file("fleet.dat");
    test::writeFile(path, "yesterday\n");
    cmcEeprom initial(place::kImageSize);
    cmcEeprom image(place::kImageSize);
    // Every channel and every repeater of an LTR set: more than the EEPROM holds.
    for (int g = 0; g < 128; ++g) {
        image.SetByte(0x16D6C + 2 * g, 0);
        image.SetByte(0x16D6C + 2 * g + 1, 4);
        image.SetByte(0x1A03C + g, 20);
    }
    EXPECT_EQ(saveMainImage(path, image, initial, ModelKind::LmrLtr), kFileErrOverflow);
    // The old content is intact, so the refusal happens before the file is opened for writing or
    // truncated.
    EXPECT_EQ(test::readFile(path), "yesterday\n");
    EXPECT_EQ(saveMainImage(path, image, initial, ModelKind::Lmr), kFileOk) << "fits without LTR";
}

}  // namespace
}  // namespace qx
