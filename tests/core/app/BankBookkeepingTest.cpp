// Random runs of every operation that adds, removes or moves channels and
// repeaters, against a plain model of the banks: every channel carries a
// unique name, so it can be followed wherever it moves, with its marks, its
// scan lists and its bank's flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/ChannelCsv.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/MemoryMap.h"
#include "support/Images.h"

namespace qx {
namespace {

// Each channel's receive and transmit frequencies and each repeater's receive frequency are this
// base plus the record's tag, so a record can be identified by frequency as well as by name. For
// example, tag 7 gives 100000007.
constexpr std::int64_t kBase = 100'000'000;
constexpr FieldId kMarks[] = {FieldId::Mch_Mark0, FieldId::Mch_Mark1, FieldId::Mch_Mark2};
constexpr int kNone = -1;

// Builds the 12-character name for a tag: "T", five zero-padded digits, then six spaces. For
// example, tag 42 gives "T00042      ". Tags 0 to 99999 round-trip through tagOf.
std::string nameOf(int tag) {
    char s[16];
    std::snprintf(s, sizeof s, "T%05d", tag);
    return std::string(s) + std::string(6, ' ');
}

// Returns kNone for any name not of that 12-character shape, such as a blank channel or a factory
// name, so a check names the stray channel's slot instead of throwing.
int tagOf(const std::string& name) {
    return name.size() == 12 && name[0] == 'T' ? std::stoi(name.substr(1, 5)) : kNone;
}

// Scan lists of a tag: a pattern of the 11 bits that differs between neighbours.
std::int64_t scanOf(int tag) {
    // Tag 1 gives 741, tag 2 gives 1482, and tag 3 gives 2223 & 0x7FF = 175.
    return (tag * 0x2E5) & 0x7FF;
}

// Holds the expected banks as plain lists of tags in slot order. check() compares every count,
// name, frequency, scan list, mark and flag against it.
struct Model {
    std::array<std::vector<int>, kBanks> banks;     // tags of each bank's channels
    std::array<std::vector<int>, kBanks> groups;    // tags of each group's repeaters
    std::array<int, 3> marks{kNone, kNone, kNone};  // tag of each marked channel
    // Starts as zeros here, so the BankRun constructor refills it with kNone.
    std::array<int, kBanks> groupMark{};            // tag of each group's marked repeater
    std::array<bool, kBanks> flagA{};
    int channels() const {
        int n = 0;
        for (const auto& b : banks)
            n += int(b.size());
        return n;
    }
    int repeaters() const {
        int n = 0;
        for (const auto& g : groups)
            n += int(g.size());
        return n;
    }
    // A channel that goes takes its marks with it, so the image must drop them too.
    void forgetChannel(int tag) {
        for (int& m : marks)
            if (m == tag) m = kNone;
    }
};

// Applies random bank operations to one model's image and mirrors each one in the Model. step()
// must be followed by check() for a failure to be traced to its step.
class BankRun {
public:
    // Empties every bank and repeater group of the factory image and clears every flag A, so the
    // image starts as empty as the default Model.
    BankRun(ModelKind kind, unsigned seed)
        : kind_(kind),
          channels_(channelRecordKind(familyOf(kind))),
          rng_(seed),
          initial_(test::factoryImage(kind)),
          image_(initial_) {
        model_.groupMark.fill(kNone);
        for (int g = 0; g < kBanks; ++g) {
            banks::clearBank(image_, &initial_, g);
            // Deletes in chunks of at most kMaxRepeatersInGroup until the group's count is zero.
            while (repeaterGroupCount(image_.bytes(), g) > 0)
                banks::deleteRepeaters(image_, &initial_, g, firstRepeater(image_.bytes(), g),
                                       banks::kMaxRepeatersInGroup);
            setBankFlagA(image_.bytes(), g, false);
        }
        packImage(image_, kind_, PackMode::File);
    }

    void step() {
        // Out of ten draws, remove gets two, and insert gets one plus half of the last, about 15
        // percent. Every other operation gets one.
        switch (rng_() % 10) {
            case 0:
                return insert();
            case 1:
                return append();
            case 2:
            case 3:
                return remove();
            case 4:
                return clear();
            case 5:
                return swap();
            case 6:
                return import();
            case 7:
                return repeaters();
            case 8:
                return mark();
            default:
                if (rng_() % 2) return flag();
                return insert();
        }
    }

    // The image holds what the model says, and nothing the model does not.
    void check(const std::string& after) {
        SCOPED_TRACE(after);
        std::uint8_t* bytes = image_.bytes();
        ASSERT_LE(banks::channelsInAllBanks(image_), kChannelSlots);
        ASSERT_LE(banks::repeatersInAllGroups(image_), kRepeaterSlots);
        // The first slot past the last bank must equal the total channel count, so the banks'
        // counts add up to where the last one ends.
        ASSERT_EQ(firstSlot(bytes, kBanks), model_.channels());
        // A channel in use that is not counted in any bank also fails here.
        ASSERT_EQ(banks::usedChannels(image_, channels_), model_.channels())
            << "a used channel outside every bank";
        FieldAccess fa(bytes);
        std::array<int, 3> marked{kNone, kNone, kNone};
        for (int g = 0; g < kBanks; ++g) {
            const auto& tags = model_.banks[std::size_t(g)];
            ASSERT_EQ(bankCount(bytes, g), int(tags.size())) << "bank " << g;
            ASSERT_EQ(usedInBank(bytes, g, channels_), int(tags.size())) << "bank " << g;
            ASSERT_EQ(bankFlagA(bytes, g), model_.flagA[std::size_t(g)]) << "bank " << g;
            const int first = firstSlot(bytes, g);
            for (std::size_t i = 0; i < tags.size(); ++i) {
                fa.load(channels_, first + int(i));
                const int tag = tagOf(fa.text(FieldId::Mch_Text));
                ASSERT_EQ(tag, tags[i]) << "bank " << g << " channel " << i;
                // Frequency and scan list must still belong to the channel's tag, which shows they
                // moved with its name.
                ASSERT_EQ(fa.value(FieldId::Mch_FreqR), kBase + tag);
                ASSERT_EQ(fa.value(FieldId::Mch_Scan_Zeph), scanOf(tag)) << "tag " << tag;
                for (int m = 0; m < 3; ++m)
                    if (fa.value(kMarks[m])) marked[std::size_t(m)] = tag;
            }
        }
        EXPECT_EQ(marked, model_.marks) << "every mark on its channel, none on another";

        for (int g = 0; g < kBanks; ++g) {
            const auto& tags = model_.groups[std::size_t(g)];
            // The marked repeater is the last one in the group found with Rpt_Atr set. kNone means
            // none is marked.
            ASSERT_EQ(repeaterGroupCount(bytes, g), int(tags.size())) << "group " << g;
            const int first = firstRepeater(bytes, g);
            int markedTag = kNone;
            for (std::size_t i = 0; i < tags.size(); ++i) {
                fa.load(RecordKind::Repeater, first + int(i));
                ASSERT_EQ(fa.value(FieldId::Rpt_FreqR), kBase + tags[i]) << "group " << g;
                if (fa.value(FieldId::Rpt_Atr)) markedTag = tags[i];
            }
            ASSERT_EQ(markedTag, model_.groupMark[std::size_t(g)]) << "group " << g;
        }
    }

    int steps = 0;
    int imports = 0;

private:
    // Three draws in four land in banks 0 to 5, so those fill to their limit and empty again. The
    // rest reach any bank.
    int anyBank() {
        // Mostly a few banks, so that they fill up and empty again.
        return rng_() % 4 ? int(rng_() % 6) : int(rng_() % kBanks);
    }
    int filledBank() {
        std::vector<int> filled;
        for (int g = 0; g < kBanks; ++g)
            if (!model_.banks[std::size_t(g)].empty()) filled.push_back(g);
        return filled.empty() ? kNone : filled[rng_() % filled.size()];
    }
    // Seven draws in eight give 1 to 4 records, and the rest give 1 to 40.
    int count() { return 1 + int(rng_() % (rng_() % 8 ? 4 : 40)); }

    // Blank channels take a tag at once, as a user types into them.
    void name(int slot, int tag) {
        FieldAccess fa(image_.bytes());
        fa.load(channels_, slot);
        fa.setValue(FieldId::Mch_FreqR, kBase + tag);
        fa.setValue(FieldId::Mch_FreqT, kBase + tag);
        fa.setText(FieldId::Mch_Text, nameOf(tag));
        fa.setValue(FieldId::Mch_Scan_Zeph, scanOf(tag));
        fa.store();
    }
    // Gives the c.records new records, starting at slot c.first, successive tags. It inserts those
    // tags at position `at` in the bank's list, then packs.
    void added(const banks::Change& c, int bank, int at) {
        auto& tags = model_.banks[std::size_t(bank)];
        for (int i = 0; i < c.records; ++i) {
            name(c.first + i, next_);
            tags.insert(tags.begin() + at + i, next_++);
        }
        packImage(image_, kind_, PackMode::File);
    }

    void insert() {
        const int g = anyBank();
        const int n = count();
        // An operation with no room is skipped, not expected to fail, so the model is left
        // unchanged.
        if (!banks::roomForChannels(image_, g, n)) return;
        const int size = int(model_.banks[std::size_t(g)].size());
        // Ranges over 0 to size inclusive, so inserting after the last channel is covered too.
        const int at = int(rng_() % std::size_t(size + 1));
        const banks::Change c =
            banks::insertChannels(image_, &initial_, g, firstSlot(image_.bytes(), g) + at, n);
        ASSERT_EQ(c.records, n);
        added(c, g, at);
    }
    void append() {
        const int g = anyBank();
        const int n = count();
        if (!banks::roomForChannels(image_, g, n)) return;
        added(banks::appendChannels(image_, &initial_, g, n), g,
              int(model_.banks[std::size_t(g)].size()));
    }
    void remove() {
        const int g = filledBank();
        if (g == kNone) return;
        auto& tags = model_.banks[std::size_t(g)];
        const int at = int(rng_() % tags.size());
        const int n = count();
        // The count may run past the bank's end. The model drops only what the bank held: size 5,
        // at 3 and n 4 remove 2.
        banks::deleteChannels(image_, &initial_, g, firstSlot(image_.bytes(), g) + at, n);
        const int gone = std::min(n, int(tags.size()) - at);
        for (int i = 0; i < gone; ++i)
            model_.forgetChannel(tags[std::size_t(at + i)]);
        tags.erase(tags.begin() + at, tags.begin() + at + gone);
        packImage(image_, kind_, PackMode::File);
    }
    void clear() {
        // One draw in three may pick an empty bank, so clearing an empty bank must also leave the
        // image as the model says.
        const int g = rng_() % 3 ? filledBank() : anyBank();
        if (g == kNone) return;
        banks::clearBank(image_, &initial_, g);
        for (int tag : model_.banks[std::size_t(g)])
            model_.forgetChannel(tag);
        model_.banks[std::size_t(g)].clear();
        packImage(image_, kind_, PackMode::File);
    }
    void swap() {
        // Draws at most kBanks - 2, so g + 1 is always a bank. The channels, repeater group, group
        // mark and flag A all change places. Channel marks stay with their tags.
        const int g = int(rng_() % (kBanks - 1));
        banks::swapBanks(image_, g);
        std::swap(model_.banks[std::size_t(g)], model_.banks[std::size_t(g + 1)]);
        std::swap(model_.groups[std::size_t(g)], model_.groups[std::size_t(g + 1)]);
        std::swap(model_.groupMark[std::size_t(g)], model_.groupMark[std::size_t(g + 1)]);
        std::swap(model_.flagA[std::size_t(g)], model_.flagA[std::size_t(g + 1)]);
        packImage(image_, kind_, PackMode::File);
    }
    void import() {
        const int g = anyBank();
        const int n = count();
        const bool replace = rng_() % 3 == 0;
        std::string csv = "Location,Frequency,Name\r\n";
        for (int i = 0; i < n; ++i) {
            char mhz[32];
            // Writes the frequency in MHz with six decimals. For example, tag 1 gives
            // "100.000001", so the imported channel lands on kBase plus its tag.
            std::snprintf(mhz, sizeof mhz, "%.6f", double(kBase + next_ + i) / 1e6);
            csv += std::to_string(i + 1) + "," + mhz + "," + nameOf(next_ + i) + "\r\n";
        }
        const cmcEeprom before = image_;
        const CsvImportResult r = importChannelCsv(image_, initial_, kind_, CtcssList({"88.5"}),
                                                   csv, {.bank = g, .replace = replace});
        ASSERT_TRUE(r.refused.empty()) << r.refused.front().text();
        // A failed import must leave the image byte for byte as it was before.
        if (!r.ok()) {
            ASSERT_TRUE(image_.equals(before)) << r.failure;
            return;
        }
        ++imports;
        auto& tags = model_.banks[std::size_t(g)];
        if (replace) {
            for (int tag : tags)
                model_.forgetChannel(tag);
            tags.clear();
        }
        // The plan carries no scan lists; they are the tag's from here on.
        const int first = firstSlot(image_.bytes(), g) + int(tags.size());
        for (int i = 0; i < n; ++i) {
            name(first + i, next_);
            tags.push_back(next_++);
        }
    }
    void repeaters() {
        const int g = anyBank();
        auto& tags = model_.groups[std::size_t(g)];
        FieldAccess fa(image_.bytes());
        // An empty group always grows. Otherwise, a coin decides between inserting and deleting.
        if (tags.empty() || rng_() % 2) {
            const int n = 1 + int(rng_() % 5);
            if (!banks::roomForRepeaters(image_, g, n)) return;
            const int at = int(rng_() % (tags.size() + 1));
            const banks::Change c = banks::insertRepeaters(
                image_, &initial_, g, firstRepeater(image_.bytes(), g) + at, n);
            ASSERT_EQ(c.records, n);
            for (int i = 0; i < n; ++i) {
                fa.load(RecordKind::Repeater, c.first + i);
                // Repeaters take tags from the same counter as channels, so no frequency repeats
                // across the run.
                fa.setValue(FieldId::Rpt_FreqR, kBase + next_);
                fa.store();
                tags.insert(tags.begin() + at + i, next_++);
            }
            if (rng_() % 3 == 0) {
                // Mark one of the group's repeaters.
                const int pick = int(rng_() % tags.size());
                fa.load(RecordKind::Repeater, firstRepeater(image_.bytes(), g) + pick);
                fa.setValue(FieldId::Rpt_Atr, 1);
                fa.store();
                model_.groupMark[std::size_t(g)] = tags[std::size_t(pick)];
            }
        } else {
            const int at = int(rng_() % tags.size());
            const int n = 1 + int(rng_() % 4);
            banks::deleteRepeaters(image_, &initial_, g, firstRepeater(image_.bytes(), g) + at, n);
            // Trimmed to the group's end, as in remove(). A mark on a deleted repeater leaves the
            // model.
            const int gone = std::min(n, int(tags.size()) - at);
            for (int i = 0; i < gone; ++i)
                if (model_.groupMark[std::size_t(g)] == tags[std::size_t(at + i)])
                    model_.groupMark[std::size_t(g)] = kNone;
            tags.erase(tags.begin() + at, tags.begin() + at + gone);
        }
        packImage(image_, kind_, PackMode::File);
    }
    void mark() {
        const int g = filledBank();
        if (g == kNone) return;
        const auto& tags = model_.banks[std::size_t(g)];
        const int i = int(rng_() % tags.size());
        const int m = int(rng_() % 3);
        FieldAccess fa(image_.bytes());
        fa.load(channels_, firstSlot(image_.bytes(), g) + i);
        fa.setValue(kMarks[m], 1);
        fa.store();
        model_.marks[std::size_t(m)] = tags[std::size_t(i)];
    }
    // Toggles flag A on the chosen bank. No records move, so the image is not packed again.
    void flag() {
        const int g = anyBank();
        const bool on = !model_.flagA[std::size_t(g)];
        setBankFlagA(image_.bytes(), g, on);
        model_.flagA[std::size_t(g)] = on;
    }

    ModelKind kind_;
    // The channel record kind of this model's family, used for every channel load.
    RecordKind channels_;
    std::mt19937 rng_;
    // The factory image, passed to every bank operation alongside the image being changed.
    cmcEeprom initial_;
    cmcEeprom image_;
    Model model_;
    // The next unused tag, shared by channels and repeaters and never reused.
    int next_ = 1;
};

TEST(BankBookkeeping, RandomRunsKeepCountsMarksAndScanListsWithTheirChannels) {
    constexpr int kStepsPerVariant = 400;
    int steps = 0;
    int imports = 0;
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        // Each model kind gets its own fixed seed, so a failing run repeats exactly.
        BankRun run(kind, 4410u + unsigned(numberOf(kind)));
        run.check("start");
        for (int s = 0; s < kStepsPerVariant; ++s) {
            run.step();
            run.check("step " + std::to_string(s));
            // Stops at the first failure, because every later check would only repeat it.
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) return;
            ++steps;
        }
        imports += run.imports;
    }
    // Equals the full count only if no variant returned early.
    EXPECT_EQ(steps, kModelKindCount * kStepsPerVariant);
    EXPECT_GT(imports, 100) << "the imports went in, not only the refusals";
}

}  // namespace
}  // namespace qx
