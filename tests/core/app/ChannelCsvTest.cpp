/*
 * Tests the channel CSV exchange in both directions. Export is checked against whole expected
 * rows. Import is checked rule by rule, on rows it refuses with a line-and-column diagnostic, on
 * how rows are placed in banks, and on whole-plan failures that leave the image byte for byte as
 * it was. A round trip over random plans runs on every model kind. Helpers read each channel's
 * exchange columns through FieldAccess into a Channel whose tones are normalized, so comparisons
 * ignore bits the CSV does not carry.
 */
#include "app/ChannelCsv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/MemoryMap.h"
#include "support/Images.h"

namespace qx {
namespace {

using test::factoryImage;

// The tone list the shipped overlay gives.
const CtcssList& tones() {
    // Built once, on the first call. The position of each entry is the index a CTCSS ToneSetting
    // stores, so index 8 is "88.5"; the list has 50 entries, which is why randomTone draws rng() %
    // 50.
    static const CtcssList list(
        {"67.0",  "69.3",  "71.9",  "74.4",  "77.0",  "79.7",  "82.5",  "85.4",  "88.5",  "91.5",
         "94.8",  "97.4",  "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3",
         "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "159.8", "162.2", "165.5", "167.9",
         "171.3", "173.8", "177.3", "179.9", "183.5", "186.2", "189.9", "192.8", "196.6", "199.5",
         "203.5", "206.5", "210.7", "218.1", "225.7", "229.1", "233.6", "241.8", "250.3", "254.1"});
    return list;
}
// Indexes into tones(): 8 is "88.5", 12 is "100.0" and 18 is "123.0". The cases name tones this
// way because a ToneSetting holds an index, not hertz.
constexpr int kTone885 = 8, kTone1000 = 12, kTone1230 = 18;

// The 22 columns export writes, followed by CRLF. The refusal test puts the same header over its
// rows, so a 23rd field there is reported as lying beyond the header.
const char* kHeader =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
    "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE,BankNo";

// What the exchange columns carry of a channel; tones that are off compare
// equal whatever stale bits they keep.
struct Channel {
    // Hertz as the record stores them: 146520000 is 146.52 MHz.
    std::int64_t rx = 0, tx = 0;
    bool txInhibit = false;
    // Always filled through normal(), so the defaulted == compares only what the columns can
    // carry.
    ToneSetting txTone, rxTone;
    std::string name;
    // scan is 1 for a scanned channel and 0 for one exported with Skip "S"; narrow 1 is exported
    // as NFM.
    int narrow = 0, power = 0, scan = 0;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of channels.
    bool operator==(const Channel&) const = default;
};

// Reduces a tone to its canonical form: off becomes all-default, DTCS keeps only polarity and
// code, and CTCSS keeps only the tone index. A setting that is off but still holds inverted DTCS
// 0754 therefore equals {}.
ToneSetting normal(ToneSetting t) {
    if (!t.on) return {};
    if (t.dtcs) return {true, true, t.inverted, 0, t.dtcsCode};
    return {true, false, false, t.tone, 0};
}

// Loads the record at slot with the record kind of the model's family and only reads it. The name
// comes back padded with spaces to the 12 characters the record holds.
Channel channelAt(cmcEeprom& image, ModelKind kind, int slot) {
    FieldAccess fa(image.bytes());
    fa.load(channelRecordKind(familyOf(kind)), slot);
    Channel c;
    c.rx = fa.value(FieldId::Mch_FreqR);
    c.tx = fa.value(FieldId::Mch_FreqT);
    c.txInhibit = fa.value(FieldId::Mch_TxInh) != 0;
    c.txTone = normal(fa.tone(FieldId::Mch_CTone_T));
    c.rxTone = normal(fa.tone(FieldId::Mch_CTone_R));
    c.name = fa.text(FieldId::Mch_Text);
    c.narrow = int(fa.value(FieldId::Mch_Nar));
    c.power = int(fa.value(FieldId::Mch_RfPo));
    c.scan = int(fa.value(FieldId::Mch_Scan_Inc));
    return c;
}

// The bank's channels in slot order, from firstSlot(g) for bankCount(g) records; a bank with a
// count of 0 gives an empty vector.
std::vector<Channel> bankChannels(cmcEeprom& image, ModelKind kind, int g) {
    std::vector<Channel> out;
    for (int i = 0; i < bankCount(image.bytes(), g); ++i)
        out.push_back(channelAt(image, kind, firstSlot(image.bytes(), g) + i));
    return out;
}

// Each draw is equally likely off, one of the 50 tone indexes, or DTCS. DTCS takes a random
// polarity and a code of 0 to 511, which is octal 000 to 777.
ToneSetting randomTone(std::mt19937& rng) {
    switch (rng() % 3) {
        case 0:
            return {};
        case 1:
            return {true, false, false, int(rng() % 50), 0};
        default:
            return {true, true, rng() % 2 == 1, 0, int(rng() % 512)};
    }
}

// Channels in random banks with every value the columns carry.
std::vector<int> randomPlan(std::mt19937& rng, cmcEeprom& image, ModelKind kind, int channels) {
    std::uint8_t* bytes = image.bytes();
    // Every bank is emptied first, so the counts set below describe only the plan's channels.
    for (int g = 0; g < kBanks; ++g)
        setBankCount(bytes, g, 0);
    std::vector<int> banks;
    // Splits channels into runs of 1 to 40 added to random banks, and the min keeps the total
    // exact: with 7 left and a draw of 25, n is 7 and the loop ends. A bank drawn twice grows, but
    // is listed only at its first draw.
    for (int left = channels; left > 0;) {
        const int g = int(rng() % kBanks), n = std::min(left, int(rng() % 40) + 1);
        if (bankCount(bytes, g) == 0) banks.push_back(g);
        setBankCount(bytes, g, bankCount(bytes, g) + n);
        left -= n;
    }
    FieldAccess fa(bytes);
    // Fills slots 0 to channels-1, the same number of records the bank counts add up to.
    for (int slot = 0; slot < channels; ++slot) {
        fa.load(channelRecordKind(familyOf(kind)), slot);
        // Whole hertz anywhere, not only on a channel raster.
        const std::int64_t rx = rng() % 2 ? 136000000 + std::int64_t(rng() % 60000) * 6250
                                          : 1 + std::int64_t(rng() % 799999950);
        // tx starts equal to rx. One draw in four each gives a shift down (floored at 1 Hz), a
        // shift up (capped at 799999950, the highest frequency import takes), an unrelated split,
        // or simplex that is half the time receive-only.
        std::int64_t tx = rx;
        bool inhibit = false;
        switch (rng() % 4) {
            case 0:
                tx = std::max<std::int64_t>(1, rx - std::int64_t(rng() % 10000000));
                break;
            case 1:
                tx = std::min<std::int64_t>(799999950, rx + std::int64_t(rng() % 60000000));
                break;
            case 2:
                tx = 1 + std::int64_t(rng() % 799999950);
                break;
            default:
                inhibit = rng() % 2 == 1;
        }
        fa.setValue(FieldId::Mch_FreqR, rx);
        fa.setValue(FieldId::Mch_FreqT, tx);
        fa.setValue(FieldId::Mch_TxInh, inhibit);
        fa.setTone(FieldId::Mch_CTone_T, randomTone(rng));
        // One receive tone in four copies the transmit tone, so matched pairs appear as well as
        // crossed ones.
        fa.setTone(FieldId::Mch_CTone_R,
                   rng() % 4 ? randomTone(rng) : fa.tone(FieldId::Mch_CTone_T));
        // 0 to 12 printable ASCII characters (codes 32 to 126), padded with spaces to 12 so the
        // stored text is what channelAt reads back.
        std::string name;
        const int length = int(rng() % 13);
        for (int i = 0; i < length; ++i)
            name += char(32 + rng() % 95);
        name.resize(12, ' ');
        fa.setText(FieldId::Mch_Text, name);
        // Power is drawn from 1 to 3 and never 0; narrow and scan are each 0 or 1.
        fa.setValue(FieldId::Mch_Nar, rng() % 2);
        fa.setValue(FieldId::Mch_RfPo, 1 + rng() % 3);
        fa.setValue(FieldId::Mch_Scan_Inc, rng() % 2);
        // Writes the loaded record back into the image bytes; without it, the slot keeps its
        // factory contents.
        fa.store();
    }
    // Only the banks that received channels, in the order they were first drawn; the test compares
    // just these.
    return banks;
}

TEST(ChannelCsv, ExportThenImportGivesTheSameChannelsForEveryVariant) {
    // A fixed seed keeps the plans reproducible. One generator serves every model kind in turn, so
    // each kind gets a different plan.
    std::mt19937 rng(4410);
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        // Import takes this factory image as its second image argument, and the target starts from
        // it too.
        const cmcEeprom initial = factoryImage(kind);
        cmcEeprom source = initial;
        // Between 150 and 449 channels per kind.
        const std::vector<int> banks = randomPlan(rng, source, kind, 150 + int(rng() % 300));
        const std::string csv = exportChannelCsv(source, kind, tones());

        cmcEeprom target = initial;
        // replace makes each bank the plan names hold only the plan's rows, instead of appending
        // them behind channels the factory image may already have there.
        const CsvImportResult r =
            importChannelCsv(target, initial, kind, tones(), csv, {.replace = true});
        ASSERT_TRUE(r.ok()) << r.failure;
        // front() is only evaluated to build the failure message, which happens only when refused
        // is not empty.
        ASSERT_TRUE(r.refused.empty()) << r.refused.front().text();
        for (int g : banks) {
            SCOPED_TRACE(g);
            // Compared twice: as normalized channels, and as that bank's own export, which the
            // fourth argument restricts to bank g.
            EXPECT_EQ(bankChannels(target, kind, g), bankChannels(source, kind, g));
            EXPECT_EQ(exportChannelCsv(target, kind, tones(), g),
                      exportChannelCsv(source, kind, tones(), g));
        }
    }
}

TEST(ChannelCsv, ExportWritesTheExchangeLayout) {
    struct Case {
        const char* what;
        ModelKind kind;
        // Fields in order: rx, tx, txInhibit, txTone, rxTone, name, narrow, power, scan.
        Channel ch;
        // Traced on the second case: 146.94 receive with 146.34 transmit gives Duplex "-" and
        // Offset 0.600000. A transmit-only tone gives Tone with rToneFreq 100.0. Narrow gives NFM,
        // scan 0 gives S, and mobile level 1 gives 10W. The name is quoted with its quotes
        // doubled. Unused tone columns show 88.5, 023 and NN.
        const char* row;
    } cases[] = {
        {"simplex, no tone, hand-held high",
         ModelKind::Lmr,
         {146520000, 146520000, false, {}, {}, "CALL", 0, 3, 1},
         "1,CALL,146.520000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,10.00,,5.0W,,,,,,4"},
        {"repeater minus, transmit tone, narrow, mobile low",
         ModelKind::Lmr_Mob,
         {146940000,
          146340000,
          false,
          {true, false, false, kTone1000, 0},
          {},
          "RPT, \"W\"",
          1,
          1,
          0},
         "1,\"RPT, \"\"W\"\"\",146.940000,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,NFM,"
         "10.00,S,10W,,,,,,4"},
        {"split with tone squelch, whole hertz",
         ModelKind::Pmr,
         {446006251,
          146000000,
          false,
          {true, false, false, kTone1230, 0},
          {true, false, false, kTone1230, 0},
          "",
          0,
          2,
          1},
         "1,,446.006251,split,146.000000,TSQL,88.5,123.0,023,NN,023,Tone->Tone,FM,5.00,,2.5W,,,,,,"
         "4"},
        {"receive only, DTCS inverted on receive",
         ModelKind::LmrP25,
         {155000000,
          155000000,
          true,
          {true, true, false, 0, 0754},
          {true, true, true, 0, 0754},
          "",
          0,
          3,
          1},
         "1,,155.000000,off,0.000000,DTCS,88.5,88.5,754,NR,754,Tone->Tone,FM,25.00,,5.0W,,,,,,4"},
        {"cross DTCS to tone",
         ModelKind::Lmr,
         {155000000,
          155500000,
          false,
          {true, true, false, 0, 023},
          {true, false, false, kTone885, 0},
          "",
          0,
          3,
          1},
         "1,,155.000000,+,0.500000,Cross,88.5,88.5,023,NN,023,DTCS->Tone,FM,25.00,,5.0W,,,,,,4"},
        {"cross receive tone only",
         ModelKind::Lmr,
         {155000000, 155000000, false, {}, {true, false, false, kTone1000, 0}, "", 0, 3, 1},
         "1,,155.000000,,0.000000,Cross,88.5,100.0,023,NN,023,->Tone,FM,25.00,,5.0W,,,,,,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cmcEeprom image = factoryImage(c.kind);
        for (int g = 0; g < kBanks; ++g)
            setBankCount(image.bytes(), g, g == 3 ? 1 : 0);
        FieldAccess fa(image.bytes());
        fa.load(channelRecordKind(familyOf(c.kind)), 0);
        fa.setValue(FieldId::Mch_FreqR, c.ch.rx);
        fa.setValue(FieldId::Mch_FreqT, c.ch.tx);
        fa.setValue(FieldId::Mch_TxInh, c.ch.txInhibit);
        fa.setTone(FieldId::Mch_CTone_T, c.ch.txTone);
        fa.setTone(FieldId::Mch_CTone_R, c.ch.rxTone);
        fa.setText(FieldId::Mch_Text, c.ch.name);
        fa.setValue(FieldId::Mch_Nar, c.ch.narrow);
        fa.setValue(FieldId::Mch_RfPo, c.ch.power);
        fa.setValue(FieldId::Mch_Scan_Inc, c.ch.scan);
        fa.store();
        // Every line, the header included, ends in CRLF.
        EXPECT_EQ(exportChannelCsv(image, c.kind, tones()),
                  std::string(kHeader) + "\r\n" + c.row + "\r\n");
    }
}

// An image whose banks are all empty, to import into.
cmcEeprom emptyImage(ModelKind kind) {
    // Bank counts are zeroed but the record bytes are left alone, so an import starts from empty
    // banks.
    cmcEeprom image = factoryImage(kind);
    for (int g = 0; g < kBanks; ++g)
        setBankCount(image.bytes(), g, 0);
    return image;
}

TEST(ChannelCsv, ImportReadsEachRule) {
    // ToneSetting fields are {on, dtcs, inverted, tone index, code}. DTCS codes are octal
    // literals, so 0754 matches the column text "754".
    const ToneSetting off{}, t885{true, false, false, kTone885, 0},
        t1000{true, false, false, kTone1000, 0}, d023{true, true, false, 0, 023},
        d754r{true, true, true, 0, 0754};
    struct Case {
        const char* what;
        std::string csv;
        std::int64_t rx, tx;
        ToneSetting txTone, rxTone;
        std::string name = "";
    } cases[] = {
        {"only Location and Frequency", "Location,Frequency\n1,146.52\n", 146520000, 146520000, off,
         off},
        {"columns in another order, any letter case", "frequency,LOCATION,Name\n446.1,0,Base\n",
         446100000, 446100000, off, off, "Base"},
        {"byte-order mark, quoted names, comments",
         "\xEF\xBB\xBF# plan\r\n\"Location\",\"Frequency\"\r\n# a note\r\n1,146.520000\r\n",
         146520000, 146520000, off, off},
        {"blank lines, also of spaces", "Location,Frequency\r\n\r\n  \t\r\n1,146.52\r\n\r\n",
         146520000, 146520000, off, off},
        {"legacy 18 columns",
         "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
         "Mode,TStep,Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n"
         "0,RPT,146.940000,-,0.600000,Tone,100.0,88.5,023,NN,FM,5.00,,,,,,\n",
         146940000, 146340000, t1000, off, "RPT"},
        {"Duplex +", "Location,Frequency,Duplex,Offset\n1,146.34,+,0.6\n", 146340000, 146940000,
         off, off},
        {"Duplex split", "Location,Frequency,Duplex,Offset\n1,146.34,split,446.000001\n", 146340000,
         446000001, off, off},
        {"TSQL", "Location,Frequency,Tone,cToneFreq\n1,146.52,TSQL,88.50\n", 146520000, 146520000,
         t885, t885},
        {"DTCS, transmit normal, receive inverted",
         "Location,Frequency,Tone,DtcsCode,DtcsPolarity\n1,146.52,DTCS,754,NR\n",
         146520000,
         146520000,
         {true, true, false, 0, 0754},
         d754r},
        {"Cross Tone->DTCS",
         "Location,Frequency,Tone,rToneFreq,RxDtcsCode,DtcsPolarity,CrossMode\n"
         "1,146.52,Cross,100.0,754,NR,Tone->DTCS\n",
         146520000, 146520000, t1000, d754r},
        {"Cross Tone->Tone",
         "Location,Frequency,Tone,rToneFreq,cToneFreq,CrossMode\n"
         "1,146.52,Cross,100.0,88.5,Tone->Tone\n",
         146520000, 146520000, t1000, t885},
        {"Cross DTCS->DTCS",
         "Location,Frequency,Tone,DtcsCode,RxDtcsCode,DtcsPolarity,CrossMode\n"
         "1,146.52,Cross,023,754,NR,DTCS->DTCS\n",
         146520000, 146520000, d023, d754r},
        {"Cross DTCS->Tone",
         "Location,Frequency,Tone,DtcsCode,cToneFreq,CrossMode\n"
         "1,146.52,Cross,023,100.0,DTCS->Tone\n",
         146520000, 146520000, d023, t1000},
        {"Cross ->Tone",
         "Location,Frequency,Tone,cToneFreq,CrossMode\n"
         "1,146.52,Cross,100.0,->Tone\n",
         146520000, 146520000, off, t1000},
        {"Cross DTCS->", "Location,Frequency,Tone,DtcsCode,CrossMode\n1,146.52,Cross,023,DTCS->\n",
         146520000, 146520000, d023, off},
        {"Cross Tone-> is a transmit tone",
         "Location,Frequency,Tone,CrossMode\n1,146.52,Cross,Tone->\n", 146520000, 146520000, t885,
         off},
        {"Cross ->DTCS with the default code",
         "Location,Frequency,Tone,CrossMode\n1,146.52,Cross,->DTCS\n", 146520000, 146520000, off,
         d023},
        {"a quoted name with a comma and a quote",
         "Location,Frequency,Name\n1,146.52,\"A,\"\"B\"\"\"\n", 146520000, 146520000, off, off,
         "A,\"B\""},
        {"a name of Latin-1 letters", "Location,Frequency,Name\n1,146.52,Gr\xC3\xBCn\n", 146520000,
         146520000, off, off, "Gr\xFCn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cmcEeprom initial = factoryImage(ModelKind::Lmr);
        cmcEeprom image = emptyImage(ModelKind::Lmr);
        // Default options give no forced bank and no replace; a row without a bank column lands in
        // bank 0, whatever its Location, even 0.
        const CsvImportResult r = importChannelCsv(image, initial, ModelKind::Lmr, tones(), c.csv);
        ASSERT_TRUE(r.ok()) << r.failure;
        ASSERT_TRUE(r.refused.empty()) << r.refused.front().text();
        ASSERT_EQ(bankCount(image.bytes(), 0), 1);
        const Channel ch = channelAt(image, ModelKind::Lmr, 0);
        EXPECT_EQ(ch.rx, c.rx);
        EXPECT_EQ(ch.tx, c.tx);
        // A case that gives no tone value gets the defaults export shows: "Tone->" means transmit
        // 88.5, and "->DTCS" means receive code 023.
        EXPECT_EQ(ch.txTone, c.txTone);
        EXPECT_EQ(ch.rxTone, c.rxTone);
        // The UTF-8 ü of "Grün" is stored as the single Latin-1 byte 0xFC, and names come back
        // padded to 12.
        EXPECT_EQ(ch.name, c.name + std::string(12 - c.name.size(), ' '));
    }
}

TEST(ChannelCsv, ImportReadsModeSkipPowerAndReceiveOnly) {
    struct Case {
        ModelKind kind;
        const char* row;
        int narrow, power, scan;
        bool inhibit;
    } cases[] = {
        {ModelKind::Lmr, "1,146.52,off,0,NFM,S,5.0W", 1, 3, 0, true},
        {ModelKind::Lmr, "1,146.52,,0,FM,,1W", 0, 1, 1, false},
        {ModelKind::Lmr, "1,146.52,,0,FM,,2.2", 0, 2, 1, false},  // nearest level
        {ModelKind::Lmr_Mob, "1,146.52,,0,NFM,,50W", 1, 3, 1, false},
        {ModelKind::Lmr_Mob, "1,146.52,,0,FM,,5.0W", 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const cmcEeprom initial = factoryImage(c.kind);
        cmcEeprom image = emptyImage(c.kind);
        // Duplex off sets transmit inhibit. Power is matched to the kind's levels: on Lmr, "2.2"
        // with no unit picks the nearest level, 2; on Lmr_Mob, 5.0W is level 1 and 50W is level 3.
        const CsvImportResult r = importChannelCsv(
            image, initial, c.kind, tones(),
            std::string("Location,Frequency,Duplex,Offset,Mode,Skip,Power\n") + c.row + "\n");
        ASSERT_TRUE(r.ok() && r.refused.empty());
        const Channel ch = channelAt(image, c.kind, 0);
        EXPECT_EQ(ch.narrow, c.narrow);
        EXPECT_EQ(ch.power, c.power);
        EXPECT_EQ(ch.scan, c.scan);
        EXPECT_EQ(ch.txInhibit, c.inhibit);
    }
}

TEST(ChannelCsv, RefusedRowsNameLineAndColumnAndTheRestGoesIn) {
    struct Case {
        const char* row;
        const char* says;
    } cases[] = {
        {"x,,146.52,,,,,,,,,,,,,,,,,,,0", "line 3: Location: 'x' is no whole number"},
        {"1,,146.52x,,,,,,,,,,,,,,,,,,,0",
         "line 3: Frequency: refused \"146.52x\": the unit is MHz, not 'x'"},
        {"1,,146.5200001,,,,,,,,,,,,,,,,,,,0",
         "line 3: Frequency: refused \"146.5200001\": a fraction of a hertz"},
        {"1,,0,,,,,,,,,,,,,,,,,,,0", "line 3: Frequency: refused \"0\": 0 MHz is no frequency"},
        {"1,,900,,,,,,,,,,,,,,,,,,,0", "line 3: Frequency: refused \"900\": above 799.99995 MHz"},
        {"1,,146.5.2,,,,,,,,,,,,,,,,,,,0",
         "line 3: Frequency: refused \"146.5.2\": a second decimal point"},
        {"1,,banana,,,,,,,,,,,,,,,,,,,0",
         "line 3: Frequency: refused \"banana\": it takes a frequency in MHz"},
        {"1,,146.52,x,,,,,,,,,,,,,,,,,,0", "line 3: Duplex: 'x' is none of"},
        {"1,,146.52,-,200,,,,,,,,,,,,,,,,,0", "line 3: Offset: the transmit frequency"},
        {"1,,146.52,,,Tone,88.4,,,,,,,,,,,,,,,0", "line 3: rToneFreq: '88.4' is no CTCSS tone"},
        {"1,,146.52,,,TSQL,,77.7,,,,,,,,,,,,,,0", "line 3: cToneFreq: '77.7' is no CTCSS tone"},
        {"1,,146.52,,,DTCS,,,089,,,,,,,,,,,,,0", "line 3: DtcsCode: '089' is no DTCS code"},
        {"1,,146.52,,,DTCS,,,023,NX,,,,,,,,,,,,0", "line 3: DtcsPolarity: 'NX' is none of"},
        {"1,,146.52,,,Cross,,,023,NN,77,DTCS->DTCS,,,,,,,,,,0", "line 3: RxDtcsCode: '77'"},
        {"1,,146.52,,,Cross,,,,NN,,Tone=>DTCS,,,,,,,,,,0", "line 3: CrossMode: 'Tone=>DTCS'"},
        {"1,,146.52,,,DCS,,,,,,,,,,,,,,,,1", "line 3: Tone: 'DCS' is none of"},
        {"1,,146.52,,,,,,,,,,AM,,,,,,,,,1", "line 3: Mode: 'AM' is neither FM"},
        {"1,,146.52,,,,,,,,,,,,P,,,,,,,1", "line 3: Skip: 'P' is neither S"},
        {"1,,146.52,,,,,,,,,,,,,lots,,,,,,1", "line 3: Power: 'lots' is no power"},
        {"1,ABCDEFGHIJKLM,146.52,,,,,,,,,,,,,,,,,,,1", "line 3: Name: 'ABCDEFGHIJKLM' is longer"},
        {"1,\xE2\x82\xAC,146.52,,,,,,,,,,,,,,,,,,,1",
         "line 3: Name: '\xE2\x82\xAC' has a character"},
        {"1,,146.52,,,,,,,,,,,,,,,,,,,129", "line 3: BankNo: '129' is no bank from 1 to 128"},
        {"2,,146.52,,,,,,,,,,,,,,,,,,,1",
         "line 3: Location: bank 1 location 2 is already on line 2"},
        {"1,,146.52,,", "line 3: Tone: missing"},
        {"1,,146.52,,,,,,,,,,,,,,,,,,,1,extra", "line 3: field 23: 'extra' lies beyond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const cmcEeprom initial = factoryImage(ModelKind::Lmr);
        cmcEeprom image = emptyImage(ModelKind::Lmr);
        const std::string csv = std::string(kHeader) + "\r\n2,GOOD,146.52,,,,,,,,,,,,,,,,,,,1\r\n" +
                                c.row + "\r\n3,AFTER,146.55,,,,,,,,,,,,,,,,,,,1\r\n";
        const CsvImportResult r = importChannelCsv(image, initial, ModelKind::Lmr, tones(), csv);
        ASSERT_TRUE(r.ok()) << r.failure;
        std::string all;
        for (const CsvDiagnostic& d : r.refused)
            all += d.text() + "\n";
        ASSERT_EQ(r.refused.size(), 1u) << all;
        // rfind(says, 0) == 0 holds only when the text starts with says, so each case gives just
        // the start of its message.
        EXPECT_EQ(r.refused[0].text().rfind(c.says, 0), 0u) << r.refused[0].text();
        // imported counts rows put in: GOOD and AFTER, never the refused one.
        EXPECT_EQ(r.imported, 2);
        ASSERT_EQ(bankCount(image.bytes(), 0), 2);
        // Bank index 0 holds GOOD at slot 0 and AFTER at slot 1, in location order.
        EXPECT_EQ(channelAt(image, ModelKind::Lmr, 0).name, "GOOD        ");
        EXPECT_EQ(channelAt(image, ModelKind::Lmr, 1).name, "AFTER       ");
    }
}

TEST(ChannelCsv, AQuoteNeverClosedTakesTheRestOfThePlanAndSaysSo) {
    const cmcEeprom initial = factoryImage(ModelKind::Lmr);
    cmcEeprom image = emptyImage(ModelKind::Lmr);
    const CsvImportResult r = importChannelCsv(image, initial, ModelKind::Lmr, tones(),
                                               "Location,Name,Frequency\n1,GOOD,146.52\n"
                                               "2,\"open,146.53\n3,LOST,146.54\n");
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].text(),
              "line 3: Name: the quote opened here is never closed; the rest of the plan is "
              "inside it");
    EXPECT_EQ(r.imported, 1);
}

TEST(ChannelCsv, RowsGoIntoTheirBankInLocationOrderAfterWhatIsThere) {
    const cmcEeprom initial = factoryImage(ModelKind::Lmr);
    cmcEeprom image = emptyImage(ModelKind::Lmr);
    // A plan written before BankNo counts its Bank column from 0.
    ASSERT_TRUE(importChannelCsv(image, initial, ModelKind::Lmr, tones(),
                                 "Location,Frequency,Name,Bank\n1,150,B0,0\n1,151,B5,5\n")
                    .ok());
    const CsvImportResult r = importChannelCsv(
        image, initial, ModelKind::Lmr, tones(),
        "Location,Frequency,Name,BankNo\n9,152,LAST,3\n4,153,FIRST,3\n2,154,MORE,1\n");
    ASSERT_TRUE(r.ok() && r.refused.empty());
    // BankNo 3 is index 2, filled as FIRST (location 4) then LAST (location 9). BankNo 1 adds MORE
    // behind B0. Banks lie in slot order, so B5 moves from slot 1 to slot 4.
    EXPECT_EQ(bankCount(image.bytes(), 0), 2);
    EXPECT_EQ(bankCount(image.bytes(), 2), 2);
    EXPECT_EQ(bankCount(image.bytes(), 5), 1);
    const char* names[] = {"B0", "MORE", "FIRST", "LAST", "B5"};
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(channelAt(image, ModelKind::Lmr, slot).name.substr(0, 5),
                  std::string(names[slot]) + std::string(5 - std::strlen(names[slot]), ' '));

    // The bank given overrides the column; --replace empties it first.
    const CsvImportResult again = importChannelCsv(image, initial, ModelKind::Lmr, tones(),
                                                   "Location,Frequency,Name,Bank\n1,160,NEW,0\n",
                                                   {.bank = 2, .replace = true});
    ASSERT_TRUE(again.ok() && again.refused.empty());
    EXPECT_EQ(bankCount(image.bytes(), 0), 2);
    EXPECT_EQ(bankCount(image.bytes(), 2), 1);
    EXPECT_EQ(channelAt(image, ModelKind::Lmr, 2).name, "NEW         ");
    EXPECT_EQ(channelAt(image, ModelKind::Lmr, 3).name, "B5          ");
}

TEST(ChannelCsv, ReplaceEmptiesTheBankOnlyForAPlanThatMeansIt) {
    const cmcEeprom initial = factoryImage(ModelKind::Lmr);
    struct Case {
        const char* csv;
        int left;
    } cases[] = {
        {"Location,Frequency\n", 0},
        {"Location,Frequency\n1,146.5x\n", 3},
        {"Location,Frequency\n1,146.5x\n2,146.52\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        cmcEeprom image = emptyImage(ModelKind::Lmr);
        // Three channels in bank index 4 before each case.
        ASSERT_TRUE(importChannelCsv(image, initial, ModelKind::Lmr, tones(),
                                     "Location,Frequency\n1,150\n2,151\n3,152\n", {.bank = 4})
                        .ok());
        // In the cases, a plan with no rows empties the bank, and a plan with an imported row
        // replaces it. A plan whose every row is refused leaves all three channels.
        const CsvImportResult r = importChannelCsv(image, initial, ModelKind::Lmr, tones(), c.csv,
                                                   {.bank = 4, .replace = true});
        ASSERT_TRUE(r.ok()) << r.failure;
        EXPECT_EQ(bankCount(image.bytes(), 4), c.left);
    }
}

TEST(ChannelCsv, APlanThatCannotGoInChangesNothing) {
    const cmcEeprom initial = factoryImage(ModelKind::Lmr);
    std::string big = "Location,Frequency\n";
    for (int i = 1; i <= 20; ++i)
        big += std::to_string(i) + ",146.52\n";
    struct Case {
        int existing;
        std::string csv;
        const char* says;
    } cases[] = {
        {500, big,
         "the plan has 20 channels; the radio has room for 12 more, nothing was imported"},
        {0, "Location,Name\n1,A\n", "the header (line 1) has no Frequency column"},
        {0, "# only a comment\n", "the plan has no header line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        cmcEeprom image = emptyImage(ModelKind::Lmr);
        // 500 channels in bank 7 leave room for 12, fewer than the 20 rows, so the whole plan is
        // refused.
        setBankCount(image.bytes(), 7, c.existing);
        const cmcEeprom before = image;
        const CsvImportResult r = importChannelCsv(image, initial, ModelKind::Lmr, tones(), c.csv);
        EXPECT_EQ(r.failure, c.says);
        // A failure of the whole plan, room or header, leaves every byte as it was.
        EXPECT_TRUE(image.equals(before));
    }
}

}  // namespace
}  // namespace qx
