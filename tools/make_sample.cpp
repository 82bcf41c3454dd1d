// Writes the sample clone data file shipped for trying the program: a new
// hand-held conventional radio (its factory data) with a few channels set up
// as a dealer would for a small fleet.
#include <cstdio>
#include <cstring>

#include "app/FileCommands.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "image/Prepare.h"

using namespace qx;

namespace {

struct Channel {
    int bank;
    const char* name;
    std::int64_t rx, tx;  // Hz
    ToneSetting rxTone, txTone;
    int power;
    bool scan;
};

constexpr ToneSetting kOff{};
constexpr ToneSetting ctcss(int tone) {
    return {true, false, false, tone, 0};
}
// DTCS codes here are written with a leading zero, which makes them octal literals in C++.
constexpr ToneSetting dtcs(int code, bool inverted = false) {
    return {true, true, inverted, 0, code};
}

const Channel kChannels[] = {
    {0, "DISPATCH", 151625000, 151625000, ctcss(12), ctcss(12), 0, true},
    {0, "REPEATER 1", 462550000, 467550000, ctcss(18), ctcss(18), 0, true},
    {0, "TALKAROUND", 462550000, 462550000, ctcss(18), ctcss(18), 1, false},
    {0, "WEATHER", 162550000, 0, kOff, kOff, 1, false},
    {1, "MAINT 1", 154570000, 154570000, dtcs(023), dtcs(023), 1, true},
    {1, "MAINT 2", 154600000, 154600000, dtcs(0754, true), dtcs(0754, true), 1, true},
};

// Fills a 16-byte field with spaces, then copies the text without its terminating null, so shorter
// text ends space-padded; the text must be at most 16 characters.
void putText(cmcEeprom& image, std::int32_t address, const char* text) {
    char field[16];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, text, std::strlen(text));
    image.writeBlock(address, reinterpret_cast<const std::uint8_t*>(field), sizeof field);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample INITIAL_FILE OUTPUT\n");
        return 64;
    }
    cmcEeprom initial;
    // A nonzero result means the read failed, and that value becomes the exit status.
    if (int code = openCloneFile(argv[1], initial, false)) {
        std::fprintf(stderr, "make_sample: cannot read %s (%d)\n", argv[1], code);
        return code;
    }
    expandTemplate(initial);
    // The edited copy and the untouched initial image are both passed to saveMainImage at the end.
    cmcEeprom image(initial);
    std::uint8_t* bytes = image.bytes();

    // Every bank's channel count is raised before any record is written, so bank 0 grows by 4 and
    // bank 1 by 2.
    for (const Channel& c : kChannels)
        setBankCount(bytes, c.bank, bankCount(bytes, c.bank) + 1);
    // Each channel goes into its bank's next free slot: the bank's first slot plus the number
    // already placed there, e.g. TALKAROUND gets firstSlot(bank 0) + 2.
    int next[kBanks] = {};
    FieldAccess ch(bytes);
    for (const Channel& c : kChannels) {
        ch.load(RecordKind::LmrChannel, firstSlot(bytes, c.bank) + next[c.bank]++);
        ch.setText(FieldId::Mch_Text, c.name);
        ch.setValue(FieldId::Mch_FreqR, c.rx);
        ch.setValue(FieldId::Mch_FreqT, c.tx);
        // A transmit frequency of 0, as for WEATHER, marks the channel receive-only.
        ch.setValue(FieldId::Mch_TxInh, c.tx == 0);
        ch.setTone(FieldId::Mch_CTone_R, c.rxTone);
        ch.setTone(FieldId::Mch_CTone_T, c.txTone);
        ch.setValue(FieldId::Mch_RfPo, c.power);
        ch.setValue(FieldId::Mch_Scan_Inc, c.scan);
        // The loaded record is only changed in the image once store is called.
        ch.store();
    }
    putText(image, place::kCloneComment1, "Sample fleet");
    putText(image, place::kCloneComment2, " - site A");

    // A nonzero save result is reported and returned as the exit status.
    int code = saveMainImage(argv[2], image, initial, ModelKind::Lmr);
    if (code != 0) std::fprintf(stderr, "make_sample: writing %s failed (%d)\n", argv[2], code);
    return code;
}
