/*
 * Checks FieldAccess, which loads one record of a RecordKind and index from a raw image pointer
 * into typed fields (integer, text, tone), lets them be edited and stores them back through the
 * same layout. The fixture binds fa to a full-size cmcEeprom. Most tests poke bytes at fixed
 * addresses, load, then read fields, or set fields, store and inspect the bytes. A random sweep
 * over every kind checks that a store rewrites only documented normalising bits and that each
 * field changes alone. Other tests cover channel families, marks, bank flags, refused indexes and
 * rebinding to another image.
 */
#include "image/FieldAccess.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "image/Banks.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "support/FatalTrap.h"
#include "support/KindNames.h"

namespace qx {
namespace {

using fields::Enc;
using fields::FieldDef;
using F = FieldId;

// Numbers no record kind has, as a corrupt number would arrive.
constexpr RecordKind kPastLastKind = static_cast<RecordKind>(kRecordKindCount + 1);
// 0xFF stands for a kind number read from corrupt data that wraps past the table.
constexpr RecordKind kWrappedKind = static_cast<RecordKind>(0xFF);

constexpr std::int32_t kA = 0x0FF80;  // channel record A, 30 bytes per slot
constexpr std::int32_t kB = 0x140D0;  // channel record B, 22 bytes per slot
constexpr std::int32_t kC = 0x208C0;  // channel record C, 6 bytes per slot

std::int32_t recordA(int slot) {
    return kA + 30 * slot;
}
std::int32_t recordB(int slot) {
    return kB + 22 * slot;
}
std::int32_t recordC(int slot) {
    return kC + 6 * slot;
}

class FieldAccessTest : public ::testing::Test {
protected:
    FieldAccessTest() : image(place::kImageSize), fa(image.bytes()) {}

    std::uint8_t* at(std::int32_t address) { return image.bytes() + address; }
    void put32(std::int32_t address, std::uint32_t v) { codec::writeBe(at(address), 4, v); }
    void put16(std::int32_t address, std::uint32_t v) { codec::writeBe(at(address), 2, v); }

    // A seeded fill makes any unexpected write or normalisation visible and reproducible.
    void randomFill(unsigned seed) {
        std::mt19937 rng(seed);
        std::uint8_t* b = image.bytes();
        for (std::int32_t a = 0; a < place::kImageSize; ++a)
            b[a] = static_cast<std::uint8_t>(rng());
    }

    // Banks of 4 channels and repeater groups of 20 repeaters.
    void evenBanks() {
        // With four channels per bank, slot 9 is in bank 2 (slots 8–11) and slot 510 in bank 127.
        // Repeater 63 is position 4 of group 3.
        for (int g = 0; g < kBanks; ++g) {
            setBankCount(image.bytes(), g, 4);
            setRepeaterGroupCount(image.bytes(), g, 20);
        }
    }

    cmcEeprom image;
    FieldAccess fa;
};

// ---- documented edge cases ----

TEST_F(FieldAccessTest, FrequencyFlagAndClamp) {
    // The high bit of the frequency word is the inhibit flag, and the rest is hertz. The unflagged
    // 0x7FFFFFFF reads clamped to 799999950.
    put32(recordA(5), 0x80000000u + 146520000u);
    put32(recordA(5) + 4, 0x7FFFFFFFu);
    fa.load(RecordKind::LmrChannel, 5);
    EXPECT_EQ(fa.value(F::Mch_FreqR), 146520000);
    EXPECT_EQ(fa.value(F::Mch_Inh), 1);
    EXPECT_EQ(fa.value(F::Mch_FreqT), 799999950);
    EXPECT_EQ(fa.value(F::Mch_TxInh), 0);

    fa.setValue(F::Mch_Inh, 0);
    fa.setValue(F::Mch_FreqT, 146520000);
    fa.setValue(F::Mch_TxInh, 1);
    fa.store();
    // Clearing Inh clears the top bit of the receive word, and TxInh sets it on the transmit word.
    EXPECT_EQ(codec::readBe(at(recordA(5)), 4), 146520000u);
    EXPECT_EQ(codec::readBe(at(recordA(5) + 4), 4), 0x80000000u + 146520000u);
}

TEST_F(FieldAccessTest, DtcsInvertedStoresItsBits) {
    fa.load(RecordKind::LmrChannel, 3);
    fa.setTone(F::Mch_CTone_R, ToneSetting{true, true, true, 0, 0754});
    fa.store();
    // Octal 754 is 0x1EC: 0xEC fills byte 9, and bit 8 lands in bit 0 of byte 8 beside the flag
    // bits 0x60.
    EXPECT_EQ(*at(recordA(3) + 8), 0x61);
    EXPECT_EQ(*at(recordA(3) + 9), 0xEC);
    fa.reload();
    EXPECT_EQ(fa.tone(F::Mch_CTone_R), (ToneSetting{true, true, true, 0, 0754}));
}

TEST_F(FieldAccessTest, NameBlankBitFollowsTheText) {
    const struct {
        std::string name;
        bool blank;
    } cases[] = {{"            ", true},
                 {"", true},
                 {"A           ", false},
                 {"          .", false},
                 {std::string(1, '\x7F'), false}};
    for (const auto& c : cases) {
        fa.load(RecordKind::LmrChannel, 7);
        fa.setText(F::Mch_Text, c.name);
        fa.store();
        EXPECT_EQ((*at(recordA(7) + 12) & 0x20) != 0, c.blank) << "'" << c.name << "'";
        EXPECT_EQ(*at(recordA(7) + 12) & ~0x20, 0);  // nothing else in the byte moved
    }
}

TEST_F(FieldAccessTest, ChannelIndex512IsNoChannel) {
    // A 0xFF image makes any field read from memory show as nonzero.
    image.fill(0xFF);
    const cmcEeprom before = image;
    // Index 512 is one past the channel range 0–511. The object keeps kind and index, but reads
    // give 0 or "", and store writes nothing.
    fa.load(RecordKind::LmrChannel, 512);
    EXPECT_FALSE(fa.hasRecord());
    EXPECT_EQ(fa.status(), 0);
    EXPECT_EQ(fa.kind(), RecordKind::LmrChannel);
    EXPECT_EQ(fa.index(), 512);
    for (const FieldDef& f : fa.fieldList()) {
        if (fields::typeOf(f.id) == FieldType::Int) {
            EXPECT_EQ(fa.value(f.id), 0);
        } else if (fields::typeOf(f.id) == FieldType::Text) {
            EXPECT_EQ(fa.text(f.id), "");
        }
    }
    fa.setValue(F::Mch_FreqR, 146520000);
    fa.store();
    EXPECT_TRUE(image.equals(before));
    EXPECT_FALSE(fa.changed());
}

TEST_F(FieldAccessTest, LoadRefusesRecordsOutsideTheirBlocks) {
    const struct {
        RecordKind kind;
        int index;
        bool loads;
    } cases[] = {
        {RecordKind::LmrChannel, -1, false},
        {RecordKind::LmrChannel, 0, true},
        {RecordKind::PmrZChannel, 511, true},
        {RecordKind::LmrP25Channel, 513, false},
        {RecordKind::LmrLtrChannel, 100000, false},
        {RecordKind::None, 0, false},
        {kPastLastKind, 0, false},
        {kWrappedKind, 0, false},
        {RecordKind::FiveToneRxCode, 0, true},
        {RecordKind::FiveToneRxCode, 10, true},
        {RecordKind::FiveToneRxCode, 11, false},
        {RecordKind::TwoToneCode, 0, true},
        {RecordKind::TwoToneCode, 10, true},
        {RecordKind::TwoToneCode, 11, false},
        {RecordKind::MskStatusMessage, 23, true},
        {RecordKind::MskStatusMessage, 24, false},
        {RecordKind::TwoToneTxCommon, 9, true},
        {RecordKind::TwoToneTxCommon, 10, false},
        {RecordKind::Repeater, 2559, true},
        {RecordKind::Repeater, 2560, false},
        {RecordKind::UserTone, 14, true},
        {RecordKind::UserTone, 15, false},
        {RecordKind::DigitalTalkGroup, 249, true},
        {RecordKind::DigitalTalkGroup, 250, false},
        {RecordKind::CtcssTonePair, 39, true},
        {RecordKind::CtcssTonePair, 40, false},
        {RecordKind::Bank, 127, true},
        {RecordKind::Bank, 128, false},
    };
    randomFill(7);
    const cmcEeprom before = image;
    for (const auto& c : cases) {
        EXPECT_EQ(FieldAccess::canLoad(c.kind, c.index), c.loads) << c.kind << "/" << c.index;
        fa.load(c.kind, c.index);
        EXPECT_EQ(fa.hasRecord(), c.loads) << c.kind << "/" << c.index;
        // A refused load must leave status 0 and make store write nothing, which the final
        // comparison with before checks.
        if (!c.loads) {
            EXPECT_EQ(fa.status(), 0);
            fa.store();
        }
    }
    EXPECT_TRUE(image.equals(before));
}

TEST_F(FieldAccessTest, IndexRangesAndAttributes) {
    const struct {
        RecordKind kind;
        int first, last, attribute;
    } cases[] = {
        {RecordKind::LmrChannel, 0, 511, 3},
        {RecordKind::PmrZChannel, 0, 511, 3},
        {RecordKind::CharacterPattern, 0, 15, 3},
        {RecordKind::DtmfMemory, 0, 7, 2},
        {RecordKind::ScanList, 0, 10, 2},
        {RecordKind::CtcssTonePair, 0, 39, 2},
        {RecordKind::FiveToneRxCode, 1, 8, 2},
        {RecordKind::FiveToneTxCode, 0, 31, 2},
        {RecordKind::UserTone, 0, 14, 0},
        {RecordKind::TwoToneCode, 1, 10, 2},
        {RecordKind::TwoToneTxCommon, 0, 9, 2},
        {RecordKind::Bank, 0, 127, 2},
        {RecordKind::MskIdGroup, 0, 7, 2},
        {RecordKind::MskCallList, 0, 31, 2},
        {RecordKind::MskStatusMessage, 0, 22, 2},
        {RecordKind::MskShortText, 0, 7, 2},
        {RecordKind::DigitalIndividualId, 0, 99, 2},
        {RecordKind::DigitalTalkGroup, 0, 249, 2},
        {RecordKind::NacChannel, 0, 39, 2},
        {RecordKind::DigitalStatusMessage, 0, 31, 2},
        {RecordKind::Repeater, 0, 2559, 3},
        {RecordKind::DtmfDecode, 0, 9, 2},
        {kPastLastKind, 0, 100000000, 0},
        {RecordKind::None, 0, 100000000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldAccess::indexRange(c.kind), std::pair(c.first, c.last)) << c.kind;
        EXPECT_EQ(FieldAccess::kindAttribute(c.kind), c.attribute) << c.kind;
    }
}

// ---- bit-exactness over every kind ----

std::uint32_t valueMask(const FieldDef& f) {
    std::uint32_t mask = 0;
    for (int i = 0; i < f.pieceCount; ++i) {
        const fields::Piece& p = f.pieces[static_cast<size_t>(i)];
        const std::uint32_t w = p.width >= 32 ? 0xFFFFFFFFu : (1u << p.width) - 1u;
        mask |= w << p.valueShift;
    }
    return mask;
}

// Address of a piece on a plain record part for `index`, -1 when the part has
// no record there.
std::int32_t pieceAddress(RecordKind kind, int index, const fields::Piece& p) {
    // Image-shaped parts sit at a fixed absolute byte. Record parts use base + stride * (index +
    // offset) + byte while that slot number is within count.
    const fields::PartDef& part = fields::layoutOf(kind)->parts[p.part];
    if (part.shape == fields::Shape::Image) return p.byte;
    if (part.shape != fields::Shape::Record) return -1;
    const int n = index + part.offset;
    return n >= 0 && n < part.count ? part.base + part.stride * n + p.byte : -1;
}

// The bits that a store of unchanged fields may rewrite: the documented
// normalisations (frequency clamp, blank bits, CTCSS code bits, BCD, kind 13's
// "set" byte).
std::vector<std::uint8_t> normalisingMask(RecordKind kind, int index) {
    std::vector<std::uint8_t> mask(place::kImageSize, 0);
    for (const FieldDef& f : fields::fieldsOf(kind)) {
        // Only the first piece, plus a text field's aux bit, is marked, and fields whose first
        // piece is not on a plain part are skipped.
        const std::int32_t a = f.pieceCount ? pieceAddress(kind, index, f.pieces[0]) : -1;
        if (a < 0) continue;
        switch (f.enc) {
            case Enc::Frequency:
                // A clamp may rewrite the 31 frequency bits but never the flag bit 0x80 of the
                // first byte.
                mask[size_t(a)] |= 0x7F;
                for (int i = 1; i < 4; ++i)
                    mask[size_t(a + i)] = 0xFF;
                break;
            case Enc::Text:
                if (f.hasAux) mask[size_t(pieceAddress(kind, index, f.aux))] |= 1 << f.aux.shift;
                break;
            case Enc::Tone:
                mask[size_t(a)] |= 0x21;
                break;
            case Enc::Bcd4:
                mask[size_t(a)] = mask[size_t(a + 1)] = 0xFF;
                break;
            case Enc::SetNibble:
                mask[size_t(a)] = 0xFF;
                break;
            default:
                break;
        }
    }
    return mask;
}

bool skipsEditCheck(Enc enc) {
    // Marks move rather than clear, constants are never stored: own tests below.
    return enc == Enc::Mark || enc == Enc::MarkEnabled || enc == Enc::GroupMark ||
           enc == Enc::Constant;
}

// Compares by the field's declared type, so each kind of value uses its own equality.
bool sameField(const FieldAccess& a, const FieldAccess& b, FieldId id) {
    switch (fields::typeOf(id)) {
        case FieldType::Int:
            return a.value(id) == b.value(id);
        case FieldType::Text:
            return a.text(id) == b.text(id);
        case FieldType::Tone:
            return a.tone(id) == b.tone(id);
    }
    return false;
}

// Gives field f of `fa` a value other than its current one, in normal form.
void changeField(FieldAccess& fa, const FieldDef& f, std::mt19937& rng) {
    // n is the byte count of the first piece; text and byte fields use it as their length, and
    // digit fields use twice it.
    const int n = f.pieceCount ? f.pieces[0].bytes : 0;
    auto randomText = [&](int length, int lo, int hi) {
        std::string s(static_cast<size_t>(length), ' ');
        for (char& c : s)
            c = static_cast<char>(lo + static_cast<int>(rng() % (hi - lo + 1)));
        return s;
    };
    switch (f.enc) {
        case Enc::Bits: {
            const std::uint32_t mask = valueMask(f);
            std::uint32_t flip = 0;
            while (flip == 0)
                flip = static_cast<std::uint32_t>(rng()) & mask;
            // Flipping at least one bit inside the value mask always yields another value within
            // the field.
            fa.setValue(f.id, static_cast<std::uint32_t>(fa.value(f.id)) ^ flip);
            return;
        }
        case Enc::Frequency: {
            std::int64_t hz = fa.value(f.id);
            while (hz == fa.value(f.id))
                hz = rng() % (codec::kMaxFrequency + 1);
            fa.setValue(f.id, hz);
            return;
        }
        case Enc::Bcd4:
            // Adding 1–8999 and wrapping at 10000 can never give back the same four decimal
            // digits.
            fa.setValue(f.id, (fa.value(f.id) + 1 + rng() % 9000) % 10000);
            return;
        case Enc::NonZero:
        case Enc::SetNibble:
            // These encodings hold only 0 or 1 here, so the value is toggled.
            fa.setValue(f.id, fa.value(f.id) == 0);
            return;
        case Enc::Text: {
            std::string t = fa.text(f.id);
            while (t == fa.text(f.id))
                t = rng() % 4 == 0 ? std::string(size_t(n), ' ') : randomText(n, 0x20, 0x7E);
            fa.setText(f.id, t);
            return;
        }
        case Enc::Bytes: {
            std::string t = fa.text(f.id);
            while (t == fa.text(f.id))
                t = randomText(n, -128, 127);
            fa.setText(f.id, t);
            return;
        }
        case Enc::Digits: {
            std::string t = fa.text(f.id);
            static constexpr char kHex[] = "0123456789ABCDEF";
            while (t == fa.text(f.id)) {
                t.assign(size_t(2 * n), '0');
                for (char& c : t)
                    c = kHex[rng() % 16];
            }
            fa.setText(f.id, t);
            return;
        }
        case Enc::Tone: {
            ToneSetting t = fa.tone(f.id);
            while (t == fa.tone(f.id)) {
                // Tries stop once the setting differs, each with random flags and either a DTCS
                // code 0–511 or a tone 0–255.
                t = ToneSetting{rng() % 2 == 0, rng() % 2 == 0, false, 0, 0};
                if (t.dtcs) {
                    t.inverted = rng() % 2 == 0;
                    t.dtcsCode = static_cast<int>(rng() % 512);
                } else {
                    t.tone = static_cast<int>(rng() % 256);
                }
            }
            fa.setTone(f.id, t);
            return;
        }
        default:
            return;
    }
}

std::vector<int> sampleIndexes(RecordKind kind) {
    const auto [first, last] = FieldAccess::indexRange(kind);
    // The set removes duplicates when a range has fewer than four indexes.
    std::set<int> s = {first, last, (first + last) / 2, first + 1};
    // Records that load outside the offered range.
    if (kind == RecordKind::FiveToneRxCode) s.insert({0, 10});
    if (kind == RecordKind::MskStatusMessage) s.insert(23);
    return {s.begin(), s.end()};
}

TEST_F(FieldAccessTest, EveryKindStoresBitExactlyAndEachFieldAlone) {
    std::mt19937 rng(20240611);
    for (RecordKind kind : allRecordKinds()) {
        for (int index : sampleIndexes(kind)) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " index " << index);
            randomFill(static_cast<unsigned>(rng()));
            // Even banks give every channel a bank and every repeater a group, so bank-dependent
            // fields have a record to use.
            evenBanks();
            const cmcEeprom random = image;

            // A store of what was loaded only normalises.
            fa.load(kind, index);
            ASSERT_TRUE(fa.hasRecord());
            fa.store();
            // Any bit that differs outside the mask means a store rewrote data it only read.
            const std::vector<std::uint8_t> mask = normalisingMask(kind, index);
            for (std::int32_t a = 0; a < place::kImageSize; ++a)
                ASSERT_EQ((image.bytes()[a] ^ random.bytes()[a]) & ~mask[size_t(a)], 0)
                    << "address 0x" << std::hex << a;

            // On normal data it changes nothing at all.
            cmcEeprom normal = image;
            fa.load(kind, index);
            fa.store();
            ASSERT_TRUE(image.equals(normal));

            // The snapshot holds the normalised values that every edited field is compared
            // against.
            const FieldAccess original = fa;
            for (const FieldDef& f : fa.fieldList()) {
                if (skipsEditCheck(f.enc)) continue;
                SCOPED_TRACE(fields::nameOf(f.id));
                // Each field starts from a fresh load, so earlier edits do not stay in the object.
                fa.load(kind, index);
                changeField(fa, f, rng);
                const FieldAccess edited = fa;
                // After the reload, the edited field must hold its new value and every other field
                // its old one, which catches pieces that overlap.
                fa.storeAndReload();
                EXPECT_TRUE(sameField(fa, edited, f.id));
                for (const FieldDef& g : fa.fieldList()) {
                    if (g.id != f.id) {
                        EXPECT_TRUE(sameField(fa, original, g.id)) << fields::nameOf(g.id);
                    }
                }

                // Putting the old value back restores every byte; a "not 0" byte
                // that went through 0 comes back as 1.
                cmcEeprom expected = normal;
                if (f.enc == Enc::NonZero) {
                    std::uint8_t& byte = expected.bytes()[pieceAddress(kind, index, f.pieces[0])];
                    byte = byte != 0;
                }
                // Storing all the old values must restore the bytes exactly.
                fa.setValues(original.values());
                fa.store();
                ASSERT_TRUE(image.equals(expected));
                // Carrying expected forward keeps the 0/1 form of a NonZero byte for the fields
                // checked after it.
                normal = expected;
            }
        }
    }
}

// ---- channels ----

TEST_F(FieldAccessTest, TwoToneIndexZeroHasOnlyItsReceiveEntry) {
    randomFill(3);
    fa.load(RecordKind::TwoToneCode, 0);
    // The first store normalises the blank bit, so before then holds only changes made by the
    // writes below.
    fa.store();  // normalises the blank bit
    const cmcEeprom before = image;
    fa.load(RecordKind::TwoToneCode, 0);
    ASSERT_TRUE(fa.hasRecord());
    // Index 0 has only the group-call entry at 0x17E72. Its other fields read 0, and setting them
    // changes nothing.
    EXPECT_EQ(fa.value(F::N2T_GroupCall), *at(0x17E72));
    EXPECT_EQ(fa.value(F::N2T_RxFreq_1st), 0);
    for (FieldId id : {F::N2T_RxFreq_1st, F::K13_DecLow1, F::N2T_1st_Period, F::K13_TxSet})
        fa.setValue(id, 5);
    fa.setText(F::K13_TxText, "XYZ");
    fa.store();
    EXPECT_TRUE(image.equals(before));

    // Index 1 reads the first records of the other blocks, at 0x13E50, 0x17336 + 6 and 0x17398 +
    // 3.
    fa.load(RecordKind::TwoToneCode, 1);  // index 1 reaches the records 0 of the other blocks
    EXPECT_EQ(fa.value(F::N2T_RxFreq_1st), codec::readBe(at(0x13E50), 2));
    EXPECT_EQ(fa.value(F::K13_DecHigh2), codec::readBe(at(0x17336 + 6), 2));
    EXPECT_EQ(fa.value(F::N2T_2nd_Period), *at(0x17398 + 2 + 1));
    fa.setValue(F::K13_TxSet, 0);
    fa.store();
    // TxSet is stored inverted: 0 writes 0x0F to that byte and 1 writes 0x00.
    EXPECT_EQ(*at(0x17CB2 + 12), 0x0F);
    fa.setValue(F::K13_TxSet, 1);
    fa.store();
    EXPECT_EQ(*at(0x17CB2 + 12), 0x00);
}

TEST_F(FieldAccessTest, FamiliesReadRecordBTheirOwnWay) {
    const int slot = 20;
    *at(recordB(slot) + 2) = 0x01;   // AutoReset: bit 0 only counts for kinds 4-5
    *at(recordB(slot) + 8) = 0x85;   // 2Tone / Stn_C with its flag
    *at(recordB(slot) + 10) = 0xAB;  // RxCNo: 10 bits or one byte
    *at(recordB(slot) + 11) = 0xC0;
    *at(recordB(slot) + 18) = 0xE0;  // DtmfDec, Scrm_Type (kinds 1-3)
    *at(recordB(slot) + 20) = 0x42;  // RxCNoDtmf (kinds 1-3)
    const struct {
        RecordKind kind;
        FieldId id;
        std::int64_t value;
    } cases[] = {
        {RecordKind::LmrChannel, F::Mch_AutoReset, 0},
        {RecordKind::PmrChannel, F::Mch_AutoReset, 2},
        {RecordKind::LmrLtrChannel, F::Mch_2Tone, 5},
        {RecordKind::LmrP25Channel, F::Mch_Stn_C, 1},
        {RecordKind::PmrZChannel, F::Mch_Stn_C, 5},
        {RecordKind::PmrZChannel, F::Mch_B8Bit7, 1},
        {RecordKind::LmrChannel, F::Mch_RxCNo, 0x2AF},
        {RecordKind::PmrChannel, F::Mch_RxCNo, 0xAB},
        {RecordKind::LmrP25Channel, F::Mch_DtmfDec, 1},
        {RecordKind::LmrChannel, F::Mch_Scrm_Type, 3},
        {RecordKind::LmrLtrChannel, F::Mch_RxCNoDtmf, 0x42},
    };
    for (const auto& c : cases) {
        fa.load(c.kind, slot);
        EXPECT_EQ(fa.value(c.id), c.value) << c.kind << " " << fields::nameOf(c.id);
    }
    fa.load(RecordKind::LmrChannel, slot);
    EXPECT_FALSE(fa.has(F::Mch_Id_C));
    fa.load(RecordKind::PmrChannel, slot);
    EXPECT_FALSE(fa.has(F::Mch_DtmfDec));

    // Stn_C of kinds 1-3 is a constant and is never written.
    const cmcEeprom before = image;
    fa.load(RecordKind::LmrLtrChannel, slot);
    fa.setValue(F::Mch_Stn_C, 9);
    fa.store();
    EXPECT_TRUE(image.equals(before));
    // The two-bit AutoReset of kinds 4-5 swaps its bits.
    fa.load(RecordKind::PmrZChannel, slot);
    fa.setValue(F::Mch_AutoReset, 1);
    fa.store();
    // Value 1 lands in bit 1.
    EXPECT_EQ(*at(recordB(slot) + 2) & 0x03, 0x02);
}

TEST_F(FieldAccessTest, SplitFieldsGatherTheirBits) {
    const int slot = 30;
    fa.load(RecordKind::PmrChannel, slot);
    fa.setValue(F::Mch_Lockout_Dig, 0x1F);
    fa.setValue(F::Mch_Moni, 0x0F);
    // Bit k of Scan_Zeph stands for scan list k, so 0x405 selects lists 0, 2 and 10.
    fa.setValue(F::Mch_Scan_Zeph, 0x405);  // scan lists 0, 2 and 10
    fa.store();
    EXPECT_EQ(*at(recordB(slot)), 0x4C);       // Lockout bits 2-3, Moni bit 6
    EXPECT_EQ(*at(recordB(slot) + 17), 0x07);  // Lockout high bits
    EXPECT_EQ(*at(recordB(slot) + 1), 0x08);
    EXPECT_EQ(*at(recordB(slot) + 2), 0x30);
    for (int k = 0; k < 11; ++k) {
        // Each scan list has a 64-byte bitmap with the first slot in bit 7; slot 30 is byte 3,
        // mask 0x02.
        const std::uint8_t byte = *at(0x13B90 + 64 * k + slot / 8);
        EXPECT_EQ(byte, (k == 0 || k == 2 || k == 10) ? 0x80 >> (slot % 8) : 0) << k;
    }
}

TEST_F(FieldAccessTest, GroupDataIsReadForEveryFamily) {
    const int slot = 40;
    // The record C bytes are rxId 11, txId 12, home repeater 3, the flag byte 0xE0, 1, and block
    // end 250.
    const std::uint8_t c[] = {11, 12, 3, 0xE0, 1, 250};
    std::copy(std::begin(c), std::end(c), at(recordC(slot)));
    for (ModelFamily family : allModelFamilies()) {
        fa.load(channelRecordKind(family), slot);
        EXPECT_EQ(fa.value(F::Grp_RxId), 11);
        EXPECT_EQ(fa.value(F::Grp_TxId), 12);
        EXPECT_EQ(fa.value(F::Grp_HomeRptCh), 3);
        EXPECT_EQ(
            fa.value(F::Grp_TxInh) + fa.value(F::Grp_PhonePriv) + fa.value(F::Grp_BlockIdEnable),
            3);
        EXPECT_EQ(fa.value(F::Grp_BlockIdEnd), 250);
    }
}

TEST_F(FieldAccessTest, StatusFlagsFollowTheGroupBankRule) {
    evenBanks();
    const struct {
        bool groupBank;
        std::uint32_t freq;
        std::uint8_t rxId;
        bool inUse, active;
    } cases[] = {
        {false, 0, 0, false, false}, {false, 146520000, 0, true, true},
        {false, 0, 7, true, false},  {false, 146520000, 7, true, true},
        {true, 0, 0, false, false},  {true, 146520000, 0, true, false},
        {true, 0, 7, true, true},    {true, 0x80000000u, 0, false, false},
    };
    const int slot = 9;  // bank 2
    for (const auto& c : cases) {
        setBankFlagB(image.bytes(), 2, c.groupBank);
        put32(recordA(slot), c.freq);
        *at(recordC(slot)) = c.rxId;
        fa.load(RecordKind::LmrLtrChannel, slot);
        EXPECT_EQ(fa.inUse(), c.inUse) << c.groupBank << " " << c.freq << " " << int(c.rxId);
        EXPECT_EQ(fa.active(), c.active) << c.groupBank << " " << c.freq << " " << int(c.rxId);
    }
    // DtmfMemory and TwoToneTxCommon report in use on an all-zero image; a repeater needs a
    // nonzero frequency at 0x1A4C0 + 10 * index.
    fa.load(RecordKind::DtmfMemory, 0);
    EXPECT_EQ(fa.status(), FieldAccess::kInUse);
    fa.load(RecordKind::TwoToneTxCommon, 3);
    EXPECT_EQ(fa.status(), FieldAccess::kInUse);
    fa.load(RecordKind::Repeater, 5);
    EXPECT_EQ(fa.status(), 0);
    put32(0x1A4C0 + 10 * 5, 450000000);
    fa.load(RecordKind::Repeater, 5);
    EXPECT_EQ(fa.status(), FieldAccess::kInUse);
}

TEST_F(FieldAccessTest, MarksAreSlotNumbersThatMove) {
    // Marks are slot numbers held in fixed places. Mark 2 also needs its enable bit 0x20 at
    // 0x16CFE, which is clear here.
    put16(0x13B80, 7);
    put16(0x13B82, 7);
    put16(0x16CF4, 7);  // mark 2 place, but its enable bit is clear
    fa.load(RecordKind::LmrChannel, 7);
    EXPECT_EQ(fa.value(F::Mch_Mark0), 1);
    EXPECT_EQ(fa.value(F::Mch_Mark1), 1);
    EXPECT_EQ(fa.value(F::Mch_Mark2), 0);

    // Setting a mark on another channel moves it there.
    fa.load(RecordKind::LmrChannel, 9);
    fa.setValue(F::Mch_Mark0, 1);
    fa.setValue(F::Mch_Mark2, 1);
    fa.store();
    EXPECT_EQ(codec::readBe(at(0x13B80), 2), 9u);
    EXPECT_EQ(codec::readBe(at(0x16CF4), 2), 9u);
    EXPECT_EQ(*at(0x16CFE), 0x20);
    fa.load(RecordKind::LmrChannel, 7);
    EXPECT_EQ(fa.value(F::Mch_Mark0), 0);
    EXPECT_EQ(fa.value(F::Mch_Mark1), 1);

    // Storing channel 7 (no mark 2) must not switch off channel 9's mark 2.
    fa.store();
    EXPECT_EQ(*at(0x16CFE), 0x20);
    fa.load(RecordKind::LmrChannel, 9);
    EXPECT_EQ(fa.value(F::Mch_Mark2), 1);

    // Clearing mark 0 leaves its place; clearing mark 2 on its holder disables it.
    fa.setValue(F::Mch_Mark0, 0);
    fa.setValue(F::Mch_Mark2, 0);
    fa.storeAndReload();
    // Clearing mark 0 leaves 9 in its place, so the reload still shows the mark, while clearing
    // mark 2 only clears its enable bit.
    EXPECT_EQ(fa.value(F::Mch_Mark0), 1);
    EXPECT_EQ(fa.value(F::Mch_Mark2), 0);
    EXPECT_EQ(*at(0x16CFE), 0x00);
}

TEST_F(FieldAccessTest, BankFlagsBelongToTheSlotsBank) {
    evenBanks();
    setBankFlagA(image.bytes(), 2, true);
    fa.load(RecordKind::LmrP25Channel, 9);  // bank 2
    EXPECT_EQ(fa.value(F::Mch_BankFlagA), 1);
    EXPECT_EQ(fa.value(F::Mch_BankFlagB), 0);
    fa.setValue(F::Mch_BankFlagB, 1);
    fa.store();
    // Only the flag of the slot's own bank changes; the banks beside it keep theirs.
    EXPECT_TRUE(bankFlagB(image.bytes(), 2));
    EXPECT_FALSE(bankFlagB(image.bytes(), 1));
    EXPECT_FALSE(bankFlagB(image.bytes(), 3));

    // A slot in no bank has no bank flags to read or write.
    setBankCount(image.bytes(), 127, 0);
    const cmcEeprom before = image;
    fa.load(RecordKind::LmrP25Channel, 510);
    EXPECT_EQ(fa.value(F::Mch_BankFlagA), 0);
    fa.setValue(F::Mch_BankFlagA, 1);
    fa.store();
    EXPECT_TRUE(image.equals(before));
}

// ---- other kinds ----

TEST_F(FieldAccessTest, RepeaterMarkIsTheGroupsPosition) {
    evenBanks();
    const int group = 3, position = 4;
    // Positions in a group count from 1, so repeater 63 is position 4 of group 3, and the group's
    // byte 7 holds the marked position.
    const int repeater = 20 * group + position - 1;
    *at(0x1A0C0 + 8 * group + 7) = position;
    fa.load(RecordKind::Repeater, repeater);
    EXPECT_EQ(fa.value(F::Rpt_Atr), 1);
    fa.load(RecordKind::Repeater, repeater + 1);
    EXPECT_EQ(fa.value(F::Rpt_Atr), 0);
    fa.setValue(F::Rpt_Atr, 1);
    fa.store();
    EXPECT_EQ(*at(0x1A0C0 + 8 * group + 7), position + 1);
}

TEST_F(FieldAccessTest, SharedAndBitmapPlaces) {
    *at(0x16CF9) = 0x0E;  // repeat digit of kinds 10 and 11
    // The bit numbers equal the record indexes: tone pair 33, NAC channel 2 and bank 100.
    codec::setBitmapBit(at(0x16D4E), 33, true);
    codec::setBitmapBit(at(0x16D53), 2, true);
    codec::setBitmapBit(at(0x16E6C), 100, true);
    const struct {
        RecordKind kind;
        int index;
        FieldId id;
        std::int64_t value;
    } cases[] = {
        {RecordKind::FiveToneRxCode, 3, F::RepeatDigit, 0x0E},
        {RecordKind::FiveToneTxCode, 31, F::RepeatDigit, 0x0E},
        {RecordKind::CtcssTonePair, 33, F::CTone_Sel, 1},
        {RecordKind::CtcssTonePair, 32, F::CTone_Sel, 0},
        {RecordKind::NacChannel, 2, F::Digi_NacCh_Sel, 1},
        {RecordKind::NacChannel, 3, F::Digi_NacCh_Sel, 0},
        {RecordKind::Bank, 100, F::Mch_LTR, 1},
        {RecordKind::Bank, 101, F::Mch_LTR, 0},
    };
    for (const auto& c : cases) {
        fa.load(c.kind, c.index);
        EXPECT_EQ(fa.value(c.id), c.value) << c.kind << "/" << c.index;
    }
}

TEST_F(FieldAccessTest, KindFourteenHasNoRecord) {
    image.fill(0x5A);
    const cmcEeprom before = image;
    // Index 4 loads a record with no fields, so store has nothing to write.
    fa.load(RecordKind::TwoToneTxCommon, 4);
    EXPECT_TRUE(fa.hasRecord());
    EXPECT_TRUE(fa.fieldList().empty());
    fa.store();
    EXPECT_TRUE(image.equals(before));
}

TEST_F(FieldAccessTest, ChangedReportsStoresThatWroteSomething) {
    fa.load(RecordKind::DigitalIndividualId, 4);
    fa.store();
    EXPECT_FALSE(fa.changed());
    fa.setValue(F::Digi_Ind_Id_Hex, 0x12345678);
    fa.storeAndReload();
    EXPECT_TRUE(fa.changed());
    // The stored ID sits big-endian at 0x18622 + 16 * index.
    EXPECT_EQ(codec::readBe(at(0x18622 + 16 * 4), 4), 0x12345678u);
    fa.store();
    // The flag records that any store wrote something since the last bind, not only the latest
    // store.
    EXPECT_TRUE(fa.changed());  // stays set until the object is bound again
    fa.rebind(image.bytes());
    EXPECT_FALSE(fa.changed());
}

TEST_F(FieldAccessTest, RebindWritesTheRecordIntoAnotherImage) {
    fa.load(RecordKind::DigitalTalkGroup, 8);
    fa.setText(F::Digi_Grp_Id_Name, "GROUP");
    cmcEeprom other(place::kImageSize);
    fa.rebind(other.bytes());
    fa.store();
    // Store writes the loaded record, with its edited text padded with spaces to 12 characters,
    // into the newly bound image; the old image stays zero.
    EXPECT_EQ(codec::decodeText(other.bytes() + 0x18C62 + 14 * 8 + 2, 12), "GROUP       ");
    EXPECT_EQ(*at(0x18C62 + 14 * 8 + 2), 0);
}

TEST_F(FieldAccessTest, WrongTypedAccessIsAProgramFault) {
    fa.load(RecordKind::LmrChannel, 0);
    // Accessing a field through the wrong type is fatal, and the message names the field.
    EXPECT_FATAL(fa.value(F::Mch_Text), "Field access of the wrong type (Mch_Text).");
    EXPECT_FATAL(fa.setText(F::Mch_FreqR, "1"), "Field access of the wrong type (Mch_FreqR).");
    EXPECT_FATAL(fa.tone(F::Mch_Nar), "Field access of the wrong type (Mch_Nar).");
}

}  // namespace
}  // namespace qx
