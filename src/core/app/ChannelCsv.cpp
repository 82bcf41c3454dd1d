#include "app/ChannelCsv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "common/TextCase.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {
namespace {

using channelcsv::kColumns;

enum Column : int {
    cLocation,
    cName,
    cFrequency,
    cDuplex,
    cOffset,
    cTone,
    cRToneFreq,
    cCToneFreq,
    cDtcsCode,
    cDtcsPolarity,
    cRxDtcsCode,
    cCrossMode,
    cMode,
    cTStep,
    cSkip,
    cPower,
    cComment,
    cUrcall,
    cRpt1call,
    cRpt2call,
    cDvcode,
    cBank,
    cColumnCount,
};
static_assert(std::size(kColumns) == cColumnCount);

// Where a channel's records lie besides what field access reads: moving a
// channel to another slot moves its raw records so that fields no column
// carries stay with it.
constexpr std::int32_t kRecordASize = 30;
constexpr std::int32_t kRecordBSize = 22;
constexpr std::int32_t kRecordC = 0x208C0;  // LTR group data, 6 bytes a channel
constexpr std::int32_t kRecordCSize = 6;
constexpr std::int32_t kScanMaps = 0x13B90;  // 11 bitmaps of 64 bytes, one bit a slot
constexpr int kScanMapCount = 11;
constexpr std::int32_t kMarkPlaces[] = {0x13B80, 0x13B82, 0x16CF4};  // slot numbers

constexpr const char* kDefaultTone = "88.5";
constexpr const char* kDefaultDtcs = "023";
constexpr int kNameLength = 12;

// ---------------------------------------------------------------- writing

std::string mhz(std::int64_t hz) {
    char s[32];
    std::snprintf(s, sizeof s, "%lld.%06lld", static_cast<long long>(hz / 1000000),
                  static_cast<long long>(hz % 1000000));
    return s;
}

std::string dtcsCode(int code) {
    char s[16];
    std::snprintf(s, sizeof s, "%03o", code & 0x1FF);
    return s;
}

// Name bytes as the radio holds them, one byte a character in the Latin-1
// range, so that any byte goes out and comes back unchanged.
std::string nameText(const std::string& stored) {
    std::string out;
    std::size_t end = stored.find_last_not_of(' ');
    end = end == std::string::npos ? 0 : end + 1;
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(stored[i]);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void appendField(std::string& line, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

void appendRow(std::string& out, const std::array<std::string, cColumnCount>& row) {
    for (int i = 0; i < cColumnCount; ++i) {
        if (i) out += ',';
        appendField(out, row[size_t(i)]);
    }
    out += "\r\n";
}

std::string toneText(const CtcssList& ctcss, int tone) {
    if (tone >= 0 && std::size_t(tone) < ctcss.tones().size()) return ctcss.tones()[size_t(tone)];
    return kDefaultTone;
}

// The coarsest common tuning step both frequencies lie on.
std::string stepText(std::int64_t rx, std::int64_t tx) {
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

std::string powerText(int kind, std::int64_t level) {
    const int* table =
        isHandHeldKind(kind) ? channelcsv::kHandHeldWatts10 : channelcsv::kMobileWatts10;
    const int tenths = table[level >= 1 && level <= 3 ? level - 1 : 2];
    char s[32];
    if (tenths >= 100 && tenths % 10 == 0)
        std::snprintf(s, sizeof s, "%dW", tenths / 10);
    else
        std::snprintf(s, sizeof s, "%d.%dW", tenths / 10, tenths % 10);
    return s;
}

void fillTones(std::array<std::string, cColumnCount>& row, const CtcssList& ctcss,
               const ToneSetting& tx, const ToneSetting& rx) {
    row[cRToneFreq] = kDefaultTone;
    row[cCToneFreq] = kDefaultTone;
    row[cDtcsCode] = kDefaultDtcs;
    row[cRxDtcsCode] = kDefaultDtcs;
    row[cDtcsPolarity] = "NN";
    row[cCrossMode] = "Tone->Tone";
    const bool txTone = tx.on && !tx.dtcs, txDtcs = tx.on && tx.dtcs;
    const bool rxTone = rx.on && !rx.dtcs, rxDtcs = rx.on && rx.dtcs;
    if (!tx.on && !rx.on) return;
    if (txTone && !rx.on) {
        row[cTone] = "Tone";
        row[cRToneFreq] = toneText(ctcss, tx.tone);
        return;
    }
    if (txTone && rxTone && tx.tone == rx.tone) {
        row[cTone] = "TSQL";
        row[cCToneFreq] = toneText(ctcss, tx.tone);
        return;
    }
    row[cDtcsPolarity] =
        std::string(txDtcs && tx.inverted ? "R" : "N") + (rxDtcs && rx.inverted ? "R" : "N");
    if (txDtcs && rxDtcs && tx.dtcsCode == rx.dtcsCode) {
        row[cTone] = "DTCS";
        row[cDtcsCode] = dtcsCode(tx.dtcsCode);
        row[cRxDtcsCode] = dtcsCode(rx.dtcsCode);
        return;
    }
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

struct Record {
    int line = 0;
    std::vector<std::string> fields;
    bool unterminated = false;  // a quote opened in the last field never closed
};

// Comma-separated records: quoted fields may hold commas, quotes ("") and
// line ends; a record that starts with '#' is a comment; blank lines are
// skipped. CRLF and LF both end a line.
std::vector<Record> splitRecords(std::string_view text) {
    std::vector<Record> records;
    std::size_t i = 0;
    int line = 1;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    auto atLineEnd = [&](std::size_t k) {
        return k >= text.size() || text[k] == '\n' || text[k] == '\r';
    };
    auto skipLineEnd = [&] {
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
        ++line;
    };
    while (i < text.size()) {
        // Spreadsheets pad blank lines with spaces or tabs; they hold no row.
        std::size_t first = i;
        while (first < text.size() && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        if (text[i] == '#' || atLineEnd(first)) {
            while (!atLineEnd(i))
                ++i;
            skipLineEnd();
            continue;
        }
        Record r;
        r.line = line;
        std::string field;
        for (;;) {
            if (i < text.size() && text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
                if (!closed) r.unterminated = true;
            }
            while (i < text.size() && text[i] != ',' && !atLineEnd(i))
                field += text[i++];
            r.fields.push_back(std::move(field));
            field.clear();
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            skipLineEnd();
            break;
        }
        records.push_back(std::move(r));
    }
    return records;
}

std::string trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

std::string upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A decimal number as a whole count of 10^-places units; extra places are
// accepted only while they are zeros, so nothing is rounded away.
std::optional<std::int64_t> parseFixed(const std::string& s, int places) {
    std::int64_t whole = 0, fraction = 0;
    std::size_t i = 0;
    int intDigits = 0, fracDigits = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        if (++intDigits > 9) return std::nullopt;
        whole = whole * 10 + (s[i] - '0');
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
            if (fracDigits < places) {
                fraction = fraction * 10 + (s[i] - '0');
            } else if (s[i] != '0') {
                return std::nullopt;
            }
            ++fracDigits;
        }
    }
    if (i != s.size() || intDigits + fracDigits == 0) return std::nullopt;
    for (int k = std::min(fracDigits, places); k < places; ++k)
        fraction *= 10;
    std::int64_t scale = 1;
    for (int k = 0; k < places; ++k)
        scale *= 10;
    return whole * scale + fraction;
}

std::optional<int> parseOctal3(const std::string& s) {
    if (s.size() != 3) return std::nullopt;
    int code = 0;
    for (char c : s) {
        if (c < '0' || c > '7') return std::nullopt;
        code = code * 8 + (c - '0');
    }
    return code;
}

// UTF-8 text -> radio bytes (Latin-1 range); empty when a character has no
// byte.
std::optional<std::string> nameBytes(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() &&
                   (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            const int code = (c & 0x1F) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            if (code < 0xA0) return std::nullopt;
            out += char(code);
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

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

struct RowReader {
    const std::vector<int>& index;  // column -> field position, -1 when absent
    const Record& record;
    const CtcssList& ctcss;
    const std::vector<int>& toneTenths;
    int kind;
    std::optional<CsvDiagnostic> fault;

    bool present(Column c) const { return index[size_t(c)] >= 0; }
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
    bool refuse(Column c, std::string reason) {
        if (!fault) fault = CsvDiagnostic{record.line, kColumns[c], std::move(reason)};
        return false;
    }

    bool frequency(Column c, std::int64_t& hz, bool zeroAllowed) {
        const std::string s = get(c);
        const auto v = parseFixed(s, 6);
        if (!v) return refuse(c, "'" + s + "' is no frequency in MHz");
        if ((*v == 0 && !zeroAllowed) || *v > codec::kMaxFrequency)
            return refuse(c, "'" + s + "' is outside 0.000001 to 799.999950 MHz");
        hz = *v;
        return true;
    }

    bool ctcssTone(Column c, ToneSetting& t) {
        const std::string s = getOr(c, kDefaultTone);
        const auto tenths = parseFixed(s, 1);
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
        if (mode.empty()) return true;
        // Only the columns the tone mode uses are read; writers fill the
        // others with defaults or leave them empty.
        const std::string polarity = upper(getOr(cDtcsPolarity, "NN"));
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
        if (mode == "DTCS")
            return dtcs(cDtcsCode, txInv, ch.txTone) && dtcs(cDtcsCode, rxInv, ch.rxTone);
        if (mode != "CROSS")
            return refuse(cTone,
                          "'" + get(cTone) + "' is none of Tone, TSQL, DTCS, Cross or empty");
        const std::string cross = upper(getOr(cCrossMode, "Tone->Tone"));
        const std::size_t arrow = cross.find("->");
        const std::string txPart = arrow == std::string::npos ? "?" : cross.substr(0, arrow);
        const std::string rxPart = arrow == std::string::npos ? "?" : cross.substr(arrow + 2);
        auto known = [](const std::string& p) { return p.empty() || p == "TONE" || p == "DTCS"; };
        if (!known(txPart) || !known(rxPart) || (txPart.empty() && rxPart.empty()))
            return refuse(cCrossMode, "'" + get(cCrossMode) +
                                          "' is none of Tone->Tone, Tone->DTCS, DTCS->Tone, "
                                          "->Tone, ->DTCS, DTCS->, Tone->, DTCS->DTCS");
        if (txPart == "TONE" && !ctcssTone(cRToneFreq, ch.txTone)) return false;
        if (txPart == "DTCS" && !dtcs(cDtcsCode, txInv, ch.txTone)) return false;
        if (rxPart == "TONE" && !ctcssTone(cCToneFreq, ch.rxTone)) return false;
        if (rxPart == "DTCS" && !dtcs(cRxDtcsCode, rxInv, ch.rxTone)) return false;
        return true;
    }

    bool read(PlanChannel& ch) {
        ch.line = record.line;
        const std::string location = get(cLocation);
        const auto loc = parseFixed(location, 0);
        if (!loc) return refuse(cLocation, "'" + location + "' is no whole number");
        ch.location = *loc;

        if (present(cName)) {
            std::string text = raw(cName);
            text.erase(text.find_last_not_of(' ') + 1);
            const auto bytes = nameBytes(text);
            if (!bytes)
                return refuse(cName, "'" + text + "' has a character the radio cannot show");
            if (bytes->size() > std::size_t(kNameLength))
                return refuse(cName,
                              "'" + text + "' is longer than the 12 characters the radio shows");
            ch.name = *bytes;
        }

        if (!frequency(cFrequency, ch.rx, false)) return false;
        ch.tx = ch.rx;
        const std::string duplex = upper(get(cDuplex));
        if (!duplex.empty()) {
            if (duplex != "+" && duplex != "-" && duplex != "SPLIT" && duplex != "OFF")
                return refuse(cDuplex,
                              "'" + get(cDuplex) + "' is none of +, -, split, off or empty");
            std::int64_t offset = 0;
            if (duplex != "OFF" && !present(cOffset))
                return refuse(cOffset, "the column is missing for Duplex " + get(cDuplex));
            if (duplex != "OFF" && !frequency(cOffset, offset, duplex != "SPLIT")) return false;
            if (duplex == "+") ch.tx = ch.rx + offset;
            if (duplex == "-") ch.tx = ch.rx - offset;
            if (duplex == "SPLIT") ch.tx = offset;
            if (duplex == "OFF") ch.txInhibit = true;
            if (ch.tx <= 0 || ch.tx > codec::kMaxFrequency)
                return refuse(cOffset, "the transmit frequency " + get(cFrequency) + " " + duplex +
                                           " " + get(cOffset) + " MHz is out of range");
        }

        if (!tones(ch)) return false;

        const std::string mode = upper(get(cMode));
        if (mode == "FM")
            ch.narrow = 0;
        else if (mode == "NFM")
            ch.narrow = 1;
        else if (!mode.empty())
            return refuse(cMode, "'" + get(cMode) + "' is neither FM (wide) nor NFM (narrow)");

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
            if (power.back() == 'W') power.pop_back();
            const auto tenths = parseFixed(trimmed(power), 1);
            if (!tenths) return refuse(cPower, "'" + get(cPower) + "' is no power in watts");
            const int* table =
                isHandHeldKind(kind) ? channelcsv::kHandHeldWatts10 : channelcsv::kMobileWatts10;
            int best = 0;
            for (int level = 1; level < 3; ++level)
                if (std::llabs(table[level] - *tenths) < std::llabs(table[best] - *tenths))
                    best = level;
            ch.power = best + 1;
        }
        return true;
    }
};

// ---------------------------------------------------------------- slots

void copySlot(std::uint8_t* to, int toSlot, const std::uint8_t* from, int fromSlot, bool ltr) {
    std::memmove(to + place::kChannelsA + kRecordASize * toSlot,
                 from + place::kChannelsA + kRecordASize * fromSlot, kRecordASize);
    std::memmove(to + place::kChannelsB + kRecordBSize * toSlot,
                 from + place::kChannelsB + kRecordBSize * fromSlot, kRecordBSize);
    if (ltr)
        std::memmove(to + kRecordC + kRecordCSize * toSlot,
                     from + kRecordC + kRecordCSize * fromSlot, kRecordCSize);
    for (int m = 0; m < kScanMapCount; ++m) {
        const std::uint8_t* map = from + kScanMaps + 64 * m;
        std::uint8_t* out = to + kScanMaps + 64 * m;
        const auto bit = std::uint8_t(0x80 >> (toSlot % 8));
        if (map[fromSlot / 8] & (0x80 >> (fromSlot % 8)))
            out[toSlot / 8] |= bit;
        else
            out[toSlot / 8] = std::uint8_t(out[toSlot / 8] & ~bit);
    }
}

// Marks hold slot numbers; they follow their channel when it moves.
void shiftMarks(cmcEeprom& image, int from, int by) {
    for (std::int32_t at : kMarkPlaces) {
        const int slot = image.GetWord(at);
        if (slot >= from && slot < kChannelSlots) image.SetWord(at, slot + by);
    }
}

// Opens k blank slots at p: the channels from p on move up, the new slots take
// the factory records of their numbers.
void insertBlank(cmcEeprom& image, const cmcEeprom& initial, int p, int k, bool ltr) {
    std::uint8_t* bytes = image.bytes();
    for (int i = kChannelSlots - 1; i >= p + k; --i)
        copySlot(bytes, i, bytes, i - k, ltr);
    for (int i = p; i < p + k && i < kChannelSlots; ++i)
        copySlot(bytes, i, initial.bytes(), i, ltr);
    shiftMarks(image, p, k);
}

void removeSlots(cmcEeprom& image, const cmcEeprom& initial, int p, int k, bool ltr) {
    std::uint8_t* bytes = image.bytes();
    for (int i = p; i + k < kChannelSlots; ++i)
        copySlot(bytes, i, bytes, i + k, ltr);
    for (int i = kChannelSlots - k; i < kChannelSlots; ++i)
        copySlot(bytes, i, initial.bytes(), i, ltr);
    shiftMarks(image, p + k, -k);
}

int channelsInAllBanks(const std::uint8_t* bytes) {
    return std::min(firstSlot(bytes, kBanks), kChannelSlots);
}

}  // namespace

std::string CsvDiagnostic::text() const {
    if (line == 0) return reason;
    return "line " + std::to_string(line) + ": " + column + ": " + reason;
}

std::string exportChannelCsv(const cmcEeprom& image, int kind, const CtcssList& ctcss, int bank) {
    // Loading never writes; field access only wants a mutable binding.
    auto* bytes = const_cast<std::uint8_t*>(image.bytes());
    const int family = familyOfKind(kind);
    std::string out;
    std::array<std::string, cColumnCount> row;
    for (int i = 0; i < cColumnCount; ++i)
        row[size_t(i)] = kColumns[i];
    appendRow(out, row);
    cmcFieldAccess ch(bytes);
    for (int g = bank < 0 ? 0 : bank; g < (bank < 0 ? kBanks : bank + 1); ++g) {
        const int first = firstSlot(bytes, g);
        for (int i = 0; i < bankCount(bytes, g) && first + i < kChannelSlots; ++i) {
            ch.load(family, first + i);
            const std::int64_t rx = ch.value(FieldId::Mch_FreqR);
            if (rx == 0) continue;
            std::int64_t tx = ch.value(FieldId::Mch_FreqT);
            row.fill({});
            row[cLocation] = std::to_string(i + 1);
            row[cName] = nameText(ch.text(FieldId::Mch_Text));
            row[cFrequency] = mhz(rx);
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
            row[cTStep] = stepText(rx, tx);
            row[cSkip] =
                ch.has(FieldId::Mch_Scan_Inc) && !ch.value(FieldId::Mch_Scan_Inc) ? "S" : "";
            row[cPower] =
                powerText(kind, ch.has(FieldId::Mch_RfPo) ? ch.value(FieldId::Mch_RfPo) : 3);
            row[cBank] = std::to_string(g);
            appendRow(out, row);
        }
    }
    return out;
}

CsvImportResult importChannelCsv(cmcEeprom& image, const cmcEeprom& initial, int kind,
                                 const CtcssList& ctcss, std::string_view csv,
                                 const CsvImportOptions& options) {
    CsvImportResult result;
    const std::vector<Record> records = splitRecords(csv);
    if (records.empty()) {
        result.failure = "the plan has no header line";
        return result;
    }
    const Record& header = records.front();
    std::vector<int> index(cColumnCount, -1);
    for (std::size_t f = 0; f < header.fields.size(); ++f) {
        const std::string name = trimmed(header.fields[f]);
        for (int c = 0; c < cColumnCount; ++c)
            if (index[size_t(c)] < 0 && equalsIgnoringCase(name, kColumns[c]))
                index[size_t(c)] = int(f);
    }
    for (Column c : {cLocation, cFrequency})
        if (index[size_t(c)] < 0) {
            result.failure = std::string("the header (line ") + std::to_string(header.line) +
                             ") has no " + kColumns[c] + " column";
            return result;
        }
    if (options.bank >= kBanks) {
        result.failure = "bank " + std::to_string(options.bank) + " is outside 0-127";
        return result;
    }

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
            const std::size_t f = rec.fields.size() - 1;
            refuse(f < width ? trimmed(header.fields[f]) : "field " + std::to_string(f + 1),
                   "the quote opened here is never closed; the rest of the plan is inside it");
            continue;
        }
        if (rec.fields.size() < width) {
            refuse(trimmed(header.fields[rec.fields.size()]),
                   "missing: the row has " + std::to_string(rec.fields.size()) +
                       " fields where the header has " + std::to_string(width));
            continue;
        }
        bool extra = false;
        for (std::size_t f = width; f < rec.fields.size() && !extra; ++f)
            if (!trimmed(rec.fields[f]).empty()) {
                refuse("field " + std::to_string(f + 1), "'" + rec.fields[f] +
                                                             "' lies beyond the header's " +
                                                             std::to_string(width) + " columns");
                extra = true;
            }
        if (extra) continue;
        RowReader reader{index, rec, ctcss, toneTenths, kind, std::nullopt};
        PlanChannel ch;
        if (!reader.read(ch)) {
            result.refused.push_back(*reader.fault);
            continue;
        }
        ch.bank = options.bank >= 0 ? options.bank : 0;
        if (options.bank < 0 && reader.present(cBank) && !reader.get(cBank).empty()) {
            const std::string text = reader.get(cBank);
            const auto b = parseFixed(text, 0);
            if (!b || *b >= kBanks) {
                refuse(kColumns[cBank], "'" + text + "' is no bank from 0 to 127");
                continue;
            }
            ch.bank = int(*b);
        }
        const auto [at, fresh] = taken.emplace(std::make_pair(ch.bank, ch.location), rec.line);
        if (!fresh) {
            refuse(kColumns[cLocation], "bank " + std::to_string(ch.bank) + " location " +
                                            std::to_string(ch.location) + " is already on line " +
                                            std::to_string(at->second));
            continue;
        }
        plan.push_back(std::move(ch));
    }
    std::stable_sort(plan.begin(), plan.end(), [](const PlanChannel& a, const PlanChannel& b) {
        return a.bank != b.bank ? a.bank < b.bank : a.location < b.location;
    });

    // Everything below works on a copy that replaces the image at the end.
    cmcEeprom work(image);
    const bool ltr = familyOfKind(kind) == kFamilyLmrLtr;
    std::set<int> banks;
    for (const PlanChannel& ch : plan)
        banks.insert(ch.bank);
    if (options.replace) {
        // A plan of no rows empties the bank given; one whose rows were all
        // refused leaves it as it was.
        if (options.bank >= 0 && result.refused.empty()) banks.insert(options.bank);
        for (int g : banks) {
            const int count =
                std::min(bankCount(work.bytes(), g), kChannelSlots - firstSlot(work.bytes(), g));
            if (count > 0) removeSlots(work, initial, firstSlot(work.bytes(), g), count, ltr);
            setBankCount(work.bytes(), g, 0);
        }
    }

    // Room: free channel slots, and the memory the packed channels take
    // (30 bytes in area A for banks 0-126, 58 for bank 127; 58 in area B).
    const int n = int(plan.size());
    const int n127 = int(std::count_if(plan.begin(), plan.end(),
                                       [](const PlanChannel& c) { return c.bank == kBanks - 1; }));
    int fits = 0;
    {
        cmcEeprom packed(work);
        const bool over = packImage(packed, kind, PackMode::File);
        const int freeA = place::kEepromSize - packed.GetWord(place::kBank127End);
        const int freeB = place::kEepromSize - packed.GetWord(place::kPackedEndMark);
        const int slots = kChannelSlots - channelsInAllBanks(work.bytes());
        for (int m = std::min(n, slots); m > 0 && !over; --m) {
            const int other = std::min(m, n - n127), last = m - other;
            if (freeA > 30 * other + 58 * last && freeB >= 58 * m) {
                fits = m;
                break;
            }
        }
    }
    if (fits < n) {
        result.failure = "the plan has " + std::to_string(n) + " channel" + (n == 1 ? "" : "s") +
                         "; the radio has room for " + std::to_string(fits) +
                         (options.replace ? "" : " more") + ", nothing was imported";
        return result;
    }

    const int family = familyOfKind(kind);
    cmcFieldAccess fa(work.bytes());
    for (std::size_t i = 0; i < plan.size();) {
        const int g = plan[i].bank;
        std::size_t j = i;
        while (j < plan.size() && plan[j].bank == g)
            ++j;
        const int k = int(j - i);
        const int at = firstSlot(work.bytes(), g) + bankCount(work.bytes(), g);
        insertBlank(work, initial, at, k, ltr);
        setBankCount(work.bytes(), g, bankCount(work.bytes(), g) + k);
        for (int c = 0; c < k; ++c) {
            const PlanChannel& ch = plan[i + size_t(c)];
            fa.load(family, at + c);
            fa.setValue(FieldId::Mch_FreqR, ch.rx);
            fa.setValue(FieldId::Mch_FreqT, ch.tx);
            fa.setValue(FieldId::Mch_TxInh, ch.txInhibit ? 1 : 0);
            fa.setTone(FieldId::Mch_CTone_T, ch.txTone);
            fa.setTone(FieldId::Mch_CTone_R, ch.rxTone);
            fa.setText(FieldId::Mch_Text, ch.name + std::string(kNameLength - ch.name.size(), ' '));
            if (ch.narrow && fa.has(FieldId::Mch_Nar)) fa.setValue(FieldId::Mch_Nar, *ch.narrow);
            if (ch.power && fa.has(FieldId::Mch_RfPo)) fa.setValue(FieldId::Mch_RfPo, *ch.power);
            if (ch.scanIncluded && fa.has(FieldId::Mch_Scan_Inc))
                fa.setValue(FieldId::Mch_Scan_Inc, *ch.scanIncluded);
            fa.store();
        }
        i = j;
    }
    {
        cmcEeprom packed(work);
        if (packImage(packed, kind, PackMode::File)) {
            result.failure = "the plan does not fit into the radio's memory; nothing was imported";
            return result;
        }
    }
    image = work;
    result.imported = n;
    return result;
}

}  // namespace qx
