/*
 * Converts a radio image's channels to and from a CSV channel plan, one row per channel. Export
 * walks each bank's slots, skips records with no receive frequency, and renders each channel as
 * text: MHz with six decimals, duplex and offset, tone columns through fillTones, mode, step,
 * skip, power and bank. Import has two passes. First, each data row is parsed alone by RowReader
 * into a PlanChannel, or refused with a diagnostic. Then, only if every accepted channel fits the
 * free memory, they are appended bank by bank into a copy of the image, and that copy replaces the
 * image at the end.
 */
#include "app/ChannelCsv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "common/Utf8.h"
#include "formats/Frequency.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "sheets/CellWords.h"

namespace qx {
namespace {

using namespace channelcsv;

// Tone columns always hold a value, even when the channel does not use them; readers take a
// missing or empty tone column as these same defaults.
constexpr const char* kDefaultTone = "88.5";
constexpr const char* kDefaultDtcs = "023";
constexpr int kNameLength = 12;

// ---------------------------------------------------------------- writing

std::string mhz(std::int64_t hz) {
    // Whole MHz, then the remainder as six digits: 146520000 Hz gives "146.520000".
    char s[32];
    std::snprintf(s, sizeof s, "%lld.%06lld", static_cast<long long>(hz / 1000000),
                  static_cast<long long>(hz % 1000000));
    return s;
}

// Masked to nine bits, so at most three octal digits: code 19 is written "023".
std::string dtcsCode(int code) {
    char s[16];
    std::snprintf(s, sizeof s, "%03o", code & 0x1FF);
    return s;
}

// Name bytes as the radio holds them, one byte a character in the Latin-1
// range, so that any byte goes out and comes back unchanged.
std::string nameText(const std::string& stored) {
    // Only trailing blanks are dropped; a name of all blanks gives npos and so becomes empty.
    const std::size_t end = stored.find_last_not_of(' ');
    return bytesAsCodePoints(
        std::string_view(stored).substr(0, end == std::string::npos ? 0 : end + 1));
}

std::string toneText(const CtcssList& ctcss, int tone) {
    // A tone index outside the radio's CTCSS list falls back to the default tone, so the column is
    // never empty.
    if (tone >= 0 && std::size_t(tone) < ctcss.tones().size()) return ctcss.tones()[size_t(tone)];
    return kDefaultTone;
}

// The coarsest common tuning step both frequencies lie on.
std::string stepText(std::int64_t rx, std::int64_t tx) {
    // The steps are in Hz, coarsest first, so the first one that divides both frequencies wins.
    // For 146520000 the 25000 and 12500 steps fail and 10000 fits, giving "10.00"; 12500 would
    // give "12.50" and 6250 would give "6.25".
    static constexpr std::int64_t kSteps[] = {25000, 12500, 10000, 6250, 5000, 2500};
    for (std::int64_t step : kSteps) {
        if (rx % step == 0 && tx % step == 0) {
            char s[48];
            std::snprintf(s, sizeof s, "%lld.%02lld", static_cast<long long>(step / 1000),
                          static_cast<long long>(step % 1000 / 10));
            return s;
        }
    }
    return "5.00";
}

std::string powerText(ModelKind kind, std::int64_t level) {
    const int* table = isHandHeld(kind) ? channelcsv::kHandHeldWatts10 : channelcsv::kMobileWatts10;
    // Levels 1 to kHighPower pick their own table entry; any other level reads as the third entry.
    const int tenths = table[level >= 1 && level <= codec::kHighPower ? level - 1 : 2];
    char s[32];
    // Whole watts from 10 W up drop the decimal, so 250 tenths gives "25W"; below that one decimal
    // stays, so 50 gives "5.0W" and 55 gives "5.5W".
    if (tenths >= 100 && tenths % 10 == 0)
        std::snprintf(s, sizeof s, "%dW", tenths / 10);
    else
        std::snprintf(s, sizeof s, "%d.%dW", tenths / 10, tenths % 10);
    return s;
}

void fillTones(Row& row, const CtcssList& ctcss, const ToneSetting& tx, const ToneSetting& rx) {
    // These defaults are set first, so every row holds a value in each tone column whichever
    // branch returns.
    row[cRToneFreq] = kDefaultTone;
    row[cCToneFreq] = kDefaultTone;
    row[cDtcsCode] = kDefaultDtcs;
    row[cRxDtcsCode] = kDefaultDtcs;
    row[cDtcsPolarity] = "NN";
    row[cCrossMode] = "Tone->Tone";
    const bool txTone = tx.on && !tx.dtcs, txDtcs = tx.on && tx.dtcs;
    const bool rxTone = rx.on && !rx.dtcs, rxDtcs = rx.on && rx.dtcs;
    // With both sides off, the Tone column keeps the empty value from row.fill.
    if (!tx.on && !rx.on) return;
    if (txTone && !rx.on) {
        row[cTone] = "Tone";
        row[cRToneFreq] = toneText(ctcss, tx.tone);
        return;
    }
    // TSQL uses the CTONE column and needs both sides on CTCSS with the same tone; different tones
    // go on to Cross as "Tone->Tone".
    if (txTone && rxTone && tx.tone == rx.tone) {
        row[cTone] = "TSQL";
        row[cCToneFreq] = toneText(ctcss, tx.tone);
        return;
    }
    // Polarity marks only a DTCS side; a side with a CTCSS tone or with no tone reads N.
    row[cDtcsPolarity] =
        std::string(txDtcs && tx.inverted ? "R" : "N") + (rxDtcs && rx.inverted ? "R" : "N");
    // The reader takes both codes of DTCS mode from the DtcsCode column, so this mode is written
    // only when the codes are equal.
    if (txDtcs && rxDtcs && tx.dtcsCode == rx.dtcsCode) {
        row[cTone] = "DTCS";
        row[cDtcsCode] = dtcsCode(tx.dtcsCode);
        row[cRxDtcsCode] = dtcsCode(rx.dtcsCode);
        return;
    }
    // Every other pair becomes Cross with an empty side for a side that is off: transmit off with
    // a receive tone gives "->Tone", and transmit DTCS with receive off gives "DTCS->".
    row[cTone] = "Cross";
    row[cCrossMode] = std::string(txTone   ? "Tone"
                                  : txDtcs ? "DTCS"
                                           : "") +
                      "->" +
                      (rxTone   ? "Tone"
                       : rxDtcs ? "DTCS"
                                : "");
    if (txTone) row[cRToneFreq] = toneText(ctcss, tx.tone);
    if (txDtcs) row[cDtcsCode] = dtcsCode(tx.dtcsCode);
    if (rxTone) row[cCToneFreq] = toneText(ctcss, rx.tone);
    if (rxDtcs) row[cRxDtcsCode] = dtcsCode(rx.dtcsCode);
}

// ---------------------------------------------------------------- reading

// UTF-8 text -> radio bytes (Latin-1 range); empty when a character has no
// byte.
std::optional<std::string> nameBytes(const std::string& s) {
    // Printable ASCII is kept as is, and two-byte UTF-8 sequences give U+00A0 to U+00FF as single
    // bytes. Anything else, such as tabs, 0x7F or characters of three bytes or more, refuses the
    // name.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() &&
                   (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            // The lead byte gives the top two bits and the continuation byte the low six: "é" (C3
            // A9) gives 0xE9.
            const int code = (c & 0x1F) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            // U+0080 to U+009F are control characters, so a name containing one is refused.
            if (code < 0xA0) return std::nullopt;
            out += char(code);
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// One accepted data row. Location and bank only order the plan and detect duplicates; the row's
// slot is the next appended one in its bank.
struct PlanChannel {
    int line = 0;
    int bank = 0;
    std::int64_t location = 0;
    std::int64_t rx = 0, tx = 0;
    bool txInhibit = false;
    ToneSetting txTone, rxTone;
    std::string name;
    // Left out: the new channel keeps the blank record's value.
    std::optional<int> narrow, power, scanIncluded;
};

// Parses one record against the header's column map. It keeps only the first refusal, so each
// helper can return refuse(...) as false and stop the chain.
struct RowReader {
    const std::vector<int>& index;  // column -> field position, -1 when absent
    const Record& record;
    const CtcssList& ctcss;
    const std::vector<int>& toneTenths;
    ModelKind kind;
    std::optional<CsvDiagnostic> fault;

    bool present(Column c) const { return index[size_t(c)] >= 0; }
    // A column absent from the header, or a row too short to reach it, reads as empty text.
    std::string raw(Column c) const {
        const int at = index[size_t(c)];
        return at >= 0 && std::size_t(at) < record.fields.size() ? record.fields[size_t(at)] : "";
    }
    std::string get(Column c) const { return trimmed(raw(c)); }
    // Missing tone columns read as the defaults every writer puts there.
    // Left empty they read the same: the column says nothing for this row.
    std::string getOr(Column c, const char* fallback) const {
        std::string s = get(c);
        return s.empty() ? std::string(fallback) : s;
    }
    // Later faults are dropped so the diagnostic names the first cause; always returns false.
    bool refuse(Column c, std::string reason) {
        if (!fault) fault = CsvDiagnostic{record.line, kColumns[c], std::move(reason)};
        return false;
    }

    // Read as a frequency cell reads it, except that a plan keeps the hertz
    // it was written with: no grid, no rounding.
    bool frequency(Column c, std::int64_t& hz, bool zeroAllowed) {
        // readMegahertz is called with true as its third argument, per the comment above, so that
        // the hertz are kept as written; on failure its own reason is used, or a generic one if it
        // gives none.
        const std::string s = get(c);
        std::string why;
        const auto v = readMegahertz(s, &why, true);
        if (!v)
            return refuse(c,
                          refusalMessage({}, s, why.empty() ? "it takes a frequency in MHz" : why));
        // Zero is allowed only for a +/- offset; the receive frequency and a split transmit
        // frequency must be non-zero.
        if (*v == 0 && !zeroAllowed) return refuse(c, refusalMessage({}, s, kZeroFrequency));
        hz = *v;
        return true;
    }

    bool ctcssTone(Column c, ToneSetting& t) {
        const std::string s = getOr(c, kDefaultTone);
        const auto tenths = parseFixed(s, 1);
        // The value is matched in tenths against the radio's list, and its position becomes the
        // tone index: "88.5" gives 885, the entry whose tenths is 885.
        const auto at =
            tenths ? std::find(toneTenths.begin(), toneTenths.end(), *tenths) : toneTenths.end();
        if (at == toneTenths.end()) return refuse(c, "'" + s + "' is no CTCSS tone of the radio");
        t = ToneSetting{true, false, false, int(at - toneTenths.begin()), 0};
        return true;
    }

    bool dtcs(Column c, bool inverted, ToneSetting& t) {
        const std::string s = getOr(c, kDefaultDtcs);
        const auto code = parseOctal3(s);
        if (!code) return refuse(c, "'" + s + "' is no DTCS code of three octal digits");
        t = ToneSetting{true, true, inverted, 0, *code};
        return true;
    }

    bool tones(PlanChannel& ch) {
        const std::string mode = upper(get(cTone));
        // An empty Tone column leaves both tone settings at their defaults, whatever the other
        // tone columns hold.
        if (mode.empty()) return true;
        // Only the columns the tone mode uses are read; writers fill the
        // others with defaults or leave them empty.
        const std::string polarity = upper(getOr(cDtcsPolarity, "NN"));
        // Polarity is checked only in the modes that use it, so a junk polarity on a Tone or TSQL
        // row is ignored.
        if ((mode == "DTCS" || mode == "CROSS") &&
            (polarity.size() != 2 || (polarity[0] != 'N' && polarity[0] != 'R') ||
             (polarity[1] != 'N' && polarity[1] != 'R')))
            return refuse(cDtcsPolarity, "'" + get(cDtcsPolarity) + "' is none of NN, NR, RN, RR");
        const bool txInv = polarity.size() == 2 && polarity[0] == 'R';
        const bool rxInv = polarity.size() == 2 && polarity[1] == 'R';
        if (mode == "TONE") return ctcssTone(cRToneFreq, ch.txTone);
        if (mode == "TSQL") {
            if (!ctcssTone(cCToneFreq, ch.txTone)) return false;
            ch.rxTone = ch.txTone;
            return true;
        }
        // Both sides read DtcsCode, as the writer puts the one shared code there; each side takes
        // its own polarity letter.
        if (mode == "DTCS")
            return dtcs(cDtcsCode, txInv, ch.txTone) && dtcs(cDtcsCode, rxInv, ch.rxTone);
        if (mode != "CROSS")
            return refuse(cTone,
                          "'" + get(cTone) + "' is none of Tone, TSQL, DTCS, Cross or empty");
        // Missing or empty, Cross Mode reads as "Tone->Tone". Without an arrow both parts become
        // "?", which the check below refuses.
        const std::string cross = upper(getOr(cCrossMode, "Tone->Tone"));
        const std::size_t arrow = cross.find("->");
        const std::string txPart = arrow == std::string::npos ? "?" : cross.substr(0, arrow);
        const std::string rxPart = arrow == std::string::npos ? "?" : cross.substr(arrow + 2);
        auto known = [](const std::string& p) { return p.empty() || p == "TONE" || p == "DTCS"; };
        // An empty side means no tone on that side; both sides empty would describe no tone at all
        // and is refused.
        if (!known(txPart) || !known(rxPart) || (txPart.empty() && rxPart.empty()))
            return refuse(cCrossMode, "'" + get(cCrossMode) +
                                          "' is none of Tone->Tone, Tone->DTCS, DTCS->Tone, "
                                          "->Tone, ->DTCS, DTCS->, Tone->, DTCS->DTCS");
        if (txPart == "TONE" && !ctcssTone(cRToneFreq, ch.txTone)) return false;
        if (txPart == "DTCS" && !dtcs(cDtcsCode, txInv, ch.txTone)) return false;
        if (rxPart == "TONE" && !ctcssTone(cCToneFreq, ch.rxTone)) return false;
        // In Cross mode the receive DTCS code comes from RxDtcsCode, unlike DTCS mode.
        if (rxPart == "DTCS" && !dtcs(cRxDtcsCode, rxInv, ch.rxTone)) return false;
        return true;
    }

    bool read(PlanChannel& ch) {
        ch.line = record.line;
        const std::string location = get(cLocation);
        // With no decimals, a location such as "3.5" or "abc" is refused.
        const auto loc = parseFixed(location, 0);
        if (!loc) return refuse(cLocation, "'" + location + "' is no whole number");
        ch.location = *loc;

        if (present(cName)) {
            std::string text = raw(cName);
            // Leading blanks stay part of the name. A name of only blanks gives npos+1, which is
            // 0, so it is erased whole.
            text.erase(text.find_last_not_of(' ') + 1);
            const auto bytes = nameBytes(text);
            if (!bytes)
                return refuse(cName, "'" + text + "' has a character the radio cannot show");
            // The byte count is checked after conversion, so "é" counts as one of the 12.
            if (bytes->size() > std::size_t(kNameLength))
                return refuse(cName,
                              "'" + text + "' is longer than the 12 characters the radio shows");
            ch.name = *bytes;
        }

        // Transmit starts equal to receive, which is what an empty Duplex column leaves.
        if (!frequency(cFrequency, ch.rx, false)) return false;
        ch.tx = ch.rx;
        const std::string duplex = upper(get(cDuplex));
        if (!duplex.empty()) {
            if (duplex != "+" && duplex != "-" && duplex != "SPLIT" && duplex != "OFF")
                return refuse(cDuplex,
                              "'" + get(cDuplex) + "' is none of +, -, split, off or empty");
            std::int64_t offset = 0;
            // The Offset column is required in the header unless Duplex is off; an off row ignores
            // Offset.
            if (duplex != "OFF" && !present(cOffset))
                return refuse(cOffset, "the column is missing for Duplex " + get(cDuplex));
            // Example: 145.000000 with "-" and 0.600000 gives transmit 144400000 Hz; with "split"
            // the offset is itself the transmit frequency.
            if (duplex != "OFF" && !frequency(cOffset, offset, duplex != "SPLIT")) return false;
            if (duplex == "+") ch.tx = ch.rx + offset;
            if (duplex == "-") ch.tx = ch.rx - offset;
            if (duplex == "SPLIT") ch.tx = offset;
            if (duplex == "OFF") ch.txInhibit = true;
            // Checked after the arithmetic, so a "-" offset larger than the receive frequency is
            // refused here.
            if (ch.tx <= 0 || ch.tx > codec::kMaxFrequency)
                return refuse(cOffset, "the transmit frequency " + get(cFrequency) + " " + duplex +
                                           " " + get(cOffset) + " MHz is out of range");
        }

        if (!tones(ch)) return false;

        // An empty Mode column leaves narrow unset, so the blank record's bandwidth stays.
        const std::string mode = upper(get(cMode));
        if (mode == "FM")
            ch.narrow = 0;
        else if (mode == "NFM")
            ch.narrow = 1;
        else if (!mode.empty())
            return refuse(cMode, "'" + get(cMode) + "' is neither FM (wide) nor NFM (narrow)");

        // Only a Skip column present in the header decides scanning, and there an empty cell means
        // included. Without the column, the blank record's value stays.
        if (present(cSkip)) {
            const std::string skip = upper(get(cSkip));
            if (skip.empty())
                ch.scanIncluded = 1;
            else if (skip == "S")
                ch.scanIncluded = 0;
            else
                return refuse(cSkip, "'" + get(cSkip) + "' is neither S nor empty");
        }

        std::string power = upper(get(cPower));
        if (!power.empty()) {
            // "5W", "5 W" and "5" all read the same; the trim after dropping W handles the space.
            if (power.back() == 'W') power.pop_back();
            const auto tenths = parseFixed(trimmed(power), 1);
            if (!tenths) return refuse(cPower, "'" + get(cPower) + "' is no power in watts");
            const int* table =
                isHandHeld(kind) ? channelcsv::kHandHeldWatts10 : channelcsv::kMobileWatts10;
            int best = 0;
            // Picks the nearest of the first three table entries in tenths of a watt. The strict <
            // keeps the lower level on a tie, and the stored level is the entry's index plus one.
            for (int level = 1; level < 3; ++level)
                if (std::llabs(table[level] - *tenths) < std::llabs(table[best] - *tenths))
                    best = level;
            ch.power = best + 1;
        }
        return true;
    }
};

// The row's values into the fields the channel's cells edit; a value the
// row leaves out keeps the blank record's.
void storeChannel(FieldAccess& fa, const PlanChannel& ch) {
    // Every field is written even for a default setting, so a tone left off overwrites the blank
    // record's tone.
    fa.setValue(FieldId::Mch_FreqR, ch.rx);
    fa.setValue(FieldId::Mch_FreqT, ch.tx);
    fa.setValue(FieldId::Mch_TxInh, ch.txInhibit ? 1 : 0);
    fa.setTone(FieldId::Mch_CTone_T, ch.txTone);
    fa.setTone(FieldId::Mch_CTone_R, ch.rxTone);
    // read capped the name at 12 bytes, so the padding length cannot go negative.
    fa.setText(FieldId::Mch_Text, ch.name + std::string(kNameLength - ch.name.size(), ' '));
    // Optional values go in only when the row gave them and this model's record has the field.
    if (ch.narrow && fa.has(FieldId::Mch_Nar)) fa.setValue(FieldId::Mch_Nar, *ch.narrow);
    if (ch.power && fa.has(FieldId::Mch_RfPo)) fa.setValue(FieldId::Mch_RfPo, *ch.power);
    if (ch.scanIncluded && fa.has(FieldId::Mch_Scan_Inc))
        fa.setValue(FieldId::Mch_Scan_Inc, *ch.scanIncluded);
    // store writes the edited fields back into the image bytes that the FieldAccess is bound to.
    fa.store();
}

}  // namespace

std::string CsvDiagnostic::text() const {
    if (line == 0) return reason;
    return "line " + std::to_string(line) + ": " + column + ": " + reason;
}

std::string channelNameList(const cmcEeprom& image, ModelKind kind) {
    // Loading never writes; field access only wants a mutable binding.
    auto* bytes = const_cast<std::uint8_t*>(image.bytes());
    FieldAccess ch(bytes);
    const RecordKind channels = channelRecordKind(familyOf(kind));
    std::string out;
    // Every bank is read in bank order, slots counted from each bank's first slot and never past
    // the last channel slot.
    for (int g = 0; g < kBanks; ++g) {
        const int first = firstSlot(bytes, g);
        for (int i = 0; i < bankCount(bytes, g) && first + i < kChannelSlots; ++i) {
            ch.load(channels, first + i);
            // A receive frequency of zero marks a record with no channel; such records, and
            // channels with empty names, add no line.
            if (ch.value(FieldId::Mch_FreqR) == 0) continue;
            const std::string name = nameText(ch.text(FieldId::Mch_Text));
            if (!name.empty()) out += name + "\n";
        }
    }
    return out;
}

std::string exportChannelCsv(const cmcEeprom& image, ModelKind kind, const CtcssList& ctcss,
                             int bank) {
    // Loading never writes; field access only wants a mutable binding.
    auto* bytes = const_cast<std::uint8_t*>(image.bytes());
    const RecordKind channels = channelRecordKind(familyOf(kind));
    std::string out;
    appendRow(out, headerRow());
    Row row;
    FieldAccess ch(bytes);
    // A negative bank exports every bank; any other value exports only that bank.
    for (int g = bank < 0 ? 0 : bank; g < (bank < 0 ? kBanks : bank + 1); ++g) {
        const int first = firstSlot(bytes, g);
        for (int i = 0; i < bankCount(bytes, g) && first + i < kChannelSlots; ++i) {
            ch.load(channels, first + i);
            const std::int64_t rx = ch.value(FieldId::Mch_FreqR);
            if (rx == 0) continue;
            std::int64_t tx = ch.value(FieldId::Mch_FreqT);
            row.fill({});
            // Location is the 1-based position within the bank, not the slot number, which is what
            // import reads back.
            row[cLocation] = std::to_string(i + 1);
            row[cName] = nameText(ch.text(FieldId::Mch_Text));
            row[cFrequency] = mhz(rx);
            // An inhibited channel writes "off" and takes transmit as receive, so the step below
            // depends on receive only.
            if (ch.value(FieldId::Mch_TxInh)) {
                row[cDuplex] = "off";
                tx = rx;
                row[cOffset] = mhz(0);
            } else if (tx == rx) {
                row[cOffset] = mhz(0);
            } else if (std::llabs(tx - rx) <= channelcsv::kLargestShift) {
                row[cDuplex] = tx > rx ? "+" : "-";
                row[cOffset] = mhz(std::llabs(tx - rx));
            } else {
                row[cDuplex] = "split";
                row[cOffset] = mhz(tx);
            }
            fillTones(row, ctcss, ch.tone(FieldId::Mch_CTone_T), ch.tone(FieldId::Mch_CTone_R));
            row[cMode] = ch.has(FieldId::Mch_Nar) && ch.value(FieldId::Mch_Nar) ? "NFM" : "FM";
            // rx and tx here are the values written, after the inhibit case reset tx.
            row[cTStep] = stepText(rx, tx);
            row[cSkip] =
                ch.has(FieldId::Mch_Scan_Inc) && !ch.value(FieldId::Mch_Scan_Inc) ? "S" : "";
            row[cPower] = powerText(
                kind,
                codec::powerLevel(ch.has(FieldId::Mch_RfPo) ? ch.value(FieldId::Mch_RfPo) : 0));
            row[cBank] = std::to_string(bankNumber(g));
            appendRow(out, row);
        }
    }
    return out;
}

CsvImportResult importChannelCsv(cmcEeprom& image, const cmcEeprom& initial, ModelKind kind,
                                 const CtcssList& ctcss, std::string_view csv,
                                 const CsvImportOptions& options) {
    CsvImportResult result;
    // Record 0 is the header, and every later record is a data row.
    const std::vector<Record> records = splitRecords(csv);
    if (records.empty()) {
        result.failure = "the plan has no header line";
        return result;
    }
    const Record& header = records.front();
    const std::vector<int> index = columnIndex(header);
    // bankFromZeroColumn gives a field position or -1; it is used only when BankNo is absent or
    // empty.
    const int fromZero = bankFromZeroColumn(header);
    for (Column c : {cLocation, cFrequency})
        if (index[size_t(c)] < 0) {
            result.failure = std::string("the header (line ") + std::to_string(header.line) +
                             ") has no " + kColumns[c] + " column";
            return result;
        }
    // Only the upper bound is checked: a negative bank means each row's own bank columns decide.
    if (options.bank >= kBanks) {
        result.failure = "bank " + std::to_string(bankNumber(options.bank)) + " is outside 1-" +
                         std::to_string(kBanks);
        return result;
    }

    // These values keep the positions of the radio's tone list, so a match's position is the tone
    // index. An unparsable entry is stored as -1.
    std::vector<int> toneTenths;
    for (const std::string& t : ctcss.tones()) {
        const auto v = parseFixed(trimmed(t), 1);
        toneTenths.push_back(v ? int(*v) : -1);
    }

    // Each row stands or falls alone.
    std::vector<PlanChannel> plan;
    std::map<std::pair<int, std::int64_t>, int> taken;  // bank, location -> line
    const std::size_t width = header.fields.size();
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& rec = records[r];
        auto refuse = [&](std::string column, std::string reason) {
            result.refused.push_back({rec.line, std::move(column), std::move(reason)});
        };
        if (rec.unterminated) {
            // An unclosed quote swallows the rest of the input into the last field, which is named
            // by its header column or by number.
            const std::size_t f = rec.fields.size() - 1;
            refuse(f < width ? trimmed(header.fields[f]) : "field " + std::to_string(f + 1),
                   "the quote opened here is never closed; the rest of the plan is inside it");
            continue;
        }
        // The first missing field is named by the header column it should have filled.
        if (rec.fields.size() < width) {
            refuse(trimmed(header.fields[rec.fields.size()]),
                   "missing: the row has " + std::to_string(rec.fields.size()) +
                       " fields where the header has " + std::to_string(width));
            continue;
        }
        bool extra = false;
        // Extra trailing fields are accepted when empty, so trailing commas do not refuse a row;
        // the first non-empty one does.
        for (std::size_t f = width; f < rec.fields.size() && !extra; ++f)
            if (!trimmed(rec.fields[f]).empty()) {
                refuse("field " + std::to_string(f + 1), "'" + rec.fields[f] +
                                                             "' lies beyond the header's " +
                                                             std::to_string(width) + " columns");
                extra = true;
            }
        if (extra) continue;
        // The reader starts with no fault; a false from read always leaves one set.
        RowReader reader{index, rec, ctcss, toneTenths, kind, std::nullopt};
        PlanChannel ch;
        if (!reader.read(ch)) {
            result.refused.push_back(*reader.fault);
            continue;
        }
        // A bank given in the options applies to every row and overrides the row's bank columns;
        // with neither, the row goes to bank 0.
        ch.bank = options.bank >= 0 ? options.bank : 0;
        if (options.bank < 0) {
            // BankNo counts from 1; the older Bank column from 0.
            const bool numbered = reader.present(cBank) && !reader.get(cBank).empty();
            // BankNo wins when filled. Otherwise the zero-based Bank column is used, and with
            // neither the text is empty and the bank stays 0.
            const std::string text = numbered        ? reader.get(cBank)
                                     : fromZero >= 0 ? trimmed(rec.fields[size_t(fromZero)])
                                                     : std::string();
            if (!text.empty()) {
                // The same digits mean different banks: BankNo "3" is bank index 2, while Bank "3"
                // is index 3.
                const int first = numbered ? 1 : 0;
                const auto b = parseFixed(text, 0);
                if (!b || *b < first || *b >= first + kBanks) {
                    refuse(numbered ? kColumns[cBank] : kBankFromZeroColumn,
                           "'" + text + "' is no bank from " + std::to_string(first) + " to " +
                               std::to_string(first + kBanks - 1));
                    continue;
                }
                ch.bank = int(*b) - first;
            }
        }
        // The first line to claim a bank and location keeps it; later ones are refused and point
        // back to that line.
        const auto [at, fresh] = taken.emplace(std::make_pair(ch.bank, ch.location), rec.line);
        if (!fresh) {
            refuse(kColumns[cLocation], "bank " + std::to_string(bankNumber(ch.bank)) +
                                            " location " + std::to_string(ch.location) +
                                            " is already on line " + std::to_string(at->second));
            continue;
        }
        plan.push_back(std::move(ch));
    }
    // Sorting by bank then location makes each bank's channels consecutive, which the grouping in
    // apply needs, and appends them in location order.
    std::stable_sort(plan.begin(), plan.end(), [](const PlanChannel& a, const PlanChannel& b) {
        return a.bank != b.bank ? a.bank < b.bank : a.location < b.location;
    });

    // Everything below works on a copy that replaces the image at the end.
    cmcEeprom work(image);
    // The editor works on the copy with the initial image passed in, so a failure below leaves the
    // image as it was.
    banks::Editor edit(work, &initial, kind);
    // The banks the accepted rows go to; in replace mode only these banks are emptied.
    std::set<int> filled;
    for (const PlanChannel& ch : plan)
        filled.insert(ch.bank);
    if (options.replace) {
        // A plan of no rows empties the bank given; one whose rows were all
        // refused leaves it as it was.
        if (options.bank >= 0 && result.refused.empty()) filled.insert(options.bank);
        // The room they leave is what the packer makes of it.
        const std::vector<int> emptied(filled.begin(), filled.end());
        // Emptying happens before the room is counted, so a replaced bank's old channels free
        // their space for the new ones.
        edit.clearBanks(emptied);
    }

    const int n = int(plan.size());
    // Channels bound for the last bank are counted apart because packedRoom asks about them
    // separately.
    const int n127 = int(std::count_if(
        plan.begin(), plan.end(), [](const PlanChannel& c) { return c.bank == banks::kLastBank; }));
    int fits = 0;
    // This is the count of free channel slots once any banks have been emptied; the plan cannot
    // exceed it.
    const int slots = kChannelSlots - banks::channelsInAllBanks(work);
    // Tries the largest count first and steps down to find how many would fit; the number is only
    // used to report the room. Example: 10 channels with 8 free slots start at m=8, so fits is at
    // most 8 and the import fails.
    for (int m = std::min(n, slots); m > 0; --m) {
        banks::Records more;
        // Channels for other banks are counted into m first, and the rest are last-bank ones.
        more.channels = std::min(m, n - n127);
        more.lastBankChannels = m - more.channels;
        if (banks::packedRoom(work, more)) {
            fits = m;
            break;
        }
    }
    // The import is all or nothing, so one channel too many refuses it whole. Without replace, the
    // message speaks of room for more.
    if (fits < n) {
        result.failure = "the plan has " + std::to_string(n) + " channel" + (n == 1 ? "" : "s") +
                         "; the radio has room for " + std::to_string(fits) +
                         (options.replace ? "" : " more") + ", nothing was imported";
        return result;
    }

    const RecordKind channels = channelRecordKind(familyOf(kind));
    FieldAccess fa(work.bytes());
    // The room was asked for the whole plan above: its channels come bank by
    // bank, and the packed data follows them once.
    const bool fitted = edit.apply([&] {
        // i and j bound one bank's run in the sorted plan; each run is appended with one call.
        for (std::size_t i = 0; i < plan.size();) {
            const int g = plan[i].bank;
            std::size_t j = i;
            while (j < plan.size() && plan[j].bank == g)
                ++j;
            // The stored channels follow the records reported as added, taken in plan order from
            // the run's start.
            const banks::Change added = banks::appendChannels(work, &initial, g, int(j - i));
            for (int c = 0; c < added.records; ++c) {
                fa.load(channels, added.first + c);
                storeChannel(fa, plan[i + std::size_t(c)]);
            }
            i = j;
        }
        return true;
    });
    // apply can still refuse after the count above; the copy is then dropped and the image is
    // unchanged.
    if (!fitted) {
        result.failure = "the plan does not fit into the radio's memory; nothing was imported";
        return result;
    }
    // The image is replaced only here, after all channels are stored; refused rows do not stop the
    // others from being imported.
    image = work;
    result.imported = n;
    return result;
}

}  // namespace qx
