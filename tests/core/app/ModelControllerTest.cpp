#include "app/ModelController.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "app/FileCommands.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "comm/ManualClock.h"
#include "common/Paths.h"
#include "image/BlockTable.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "support/FakeScreen.h"
#include "support/FatalTrap.h"
#include "support/KindNames.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using namespace place;

// Initial data files of two kinds in a private data folder, and an overlay
// naming them.
class ModelControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (ModelKind kind : {ModelKind::Lmr, ModelKind::Pmr_Mob}) {
            cmcEeprom image(place::kImageSize);
            image.SetByte(0x0000, 0x55);
            image.SetByte(0x0001, 0x21);
            image.SetByte(0x0002, 1);
            image.SetByte(kHandHeldByte, isHandHeld(kind) ? kHandHeldBit : 0);
            image.SetByte(kVariantBits, kind == ModelKind::Pmr_Mob ? 0x40 : 0x00);
            image.SetByte(findBlock(47)->work,
                          std::uint8_t(0x30 + numberOf(kind)));  // repeated record
            ASSERT_FALSE(packImage(image, kind, PackMode::Factory));
            ASSERT_EQ(saveCloneFile(dir.file(std::string("init") + kindShortName(kind)), image), 0);
        }
        setDataFolderOverride(dir.path());
        texts.setLineSource(&overlay);
        images.markSaved({});
        bus.registerListener(&ModelControllerTest::heard, this);
    }
    void TearDown() override {
        bus.unregisterListener(&ModelControllerTest::heard, this);
        setDataFolderOverride("");
    }
    static void heard(void* self, const BusMessage& m) {
        if (m.type() == busmsg::kTreeRebuild)
            static_cast<ModelControllerTest*>(self)->rebuilds.push_back(
                modelKindFromNumber(m.first()));
    }

    test::TempDir dir;
    std::vector<std::string> overlay = {"#GI_Sys_AppTitle",
                                        "QX",
                                        "#GI_AppMess_ChangeModel",
                                        "Change?",
                                        "#GI_App_InitialFile",
                                        "initLmr",
                                        "missing",
                                        "missing",
                                        "missing",
                                        "missing",
                                        "missing",
                                        "missing",
                                        "missing",
                                        "initPmr_Mob",
                                        "missing",
                                        "#GI_Mess_FileErr_Headline",
                                        "Head",
                                        "#GI_Mess_FileErr_FileOpen",
                                        "Cannot open it",
                                        "#End_Of_Ovl"};
    cmcGTex texts;
    test::FakeScreen screen;
    ManualClock clock;
    TimerHostScope host{clock};
    cmcEvMan bus;
    ImageSet images{place::kImageSize};
    ModelController models{images, texts, screen, &bus};
    // The variant each rebuild of the tree was asked for.
    std::vector<ModelKind> rebuilds;
};

TEST_F(ModelControllerTest, AskedChangeStartsANewImageOnlyOnOk) {
    images.main().SetByte(0x17000, 1);
    screen.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(models.changeModel(ModelKind::Pmr_Mob, true));
    EXPECT_FALSE(models.hasKind());
    EXPECT_TRUE(rebuilds.empty());
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].text, "Change?");
    EXPECT_EQ(screen.boxes[0].buttons, MsgButtons::OkCancel);

    EXPECT_TRUE(models.changeModel(ModelKind::Pmr_Mob, true));
    EXPECT_EQ(models.kind(), ModelKind::Pmr_Mob);
    EXPECT_EQ(rebuilds, std::vector<ModelKind>{ModelKind::Pmr_Mob})
        << "one tree for the variant and its new image";
    EXPECT_FALSE(images.isModified());
    EXPECT_EQ(images.main().GetByte(0x17000), 0);
    // Template expansion repeated the first record into every slot.
    const BlockDef* b47 = findBlock(47);
    EXPECT_EQ(images.main().GetByte(b47->work + 2 * 127), 0x38);

    EXPECT_TRUE(models.changeModel(ModelKind::Pmr_Mob, true));  // same kind: nothing
    EXPECT_EQ(screen.boxes.size(), 2u);
}

TEST_F(ModelControllerTest, DetectionFollowsTheDataWithoutAsking) {
    images.main().SetByte(0x17000, 7);
    models.changeModel(ModelKind::Lmr, false);
    EXPECT_EQ(images.main().GetByte(0x17000), 7) << "not replaced without asking";
    cmcEeprom pmr;
    ASSERT_EQ(openCloneFile(dir.file("initPmr_Mob"), pmr, true), 0);
    images.main().copyFrom(pmr);
    EXPECT_EQ(models.detectVariant(), ModelKind::Pmr_Mob);
    EXPECT_EQ(rebuilds, (std::vector<ModelKind>{ModelKind::Lmr, ModelKind::Pmr_Mob}));
    EXPECT_TRUE(screen.boxes.empty());
    EXPECT_EQ(images.main().GetByte(kHandHeldByte) & kHandHeldBit, 0);
}

TEST_F(ModelControllerTest, MissingInitialFileShowsWhyThenEnds) {
    const std::string path = models.initialFilePath(ModelKind::LmrLtr);
    EXPECT_FATAL(models.changeModel(ModelKind::LmrLtr, false), "Cannot open '" + path + "'.");
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].text,
              "Head\n\nCannot open it\n\nFile: " + path + "\nReason: " + std::strerror(ENOENT));
}

}  // namespace
}  // namespace qx
