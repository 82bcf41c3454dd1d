// Builds the initial data file of every model variant from the readable
// factory description in tools/factory (its README.md gives the line forms).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/FileCommands.h"
#include "image/BlockTable.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "image/ModelCheck.h"

using namespace qx;
namespace fs = std::filesystem;

namespace {

// Sets of variants, bit k for variant number k.
constexpr unsigned kindBit(ModelKind kind) {
    // The bit position is the variant's number, so variant 3 gives 0b1000 and a mask holds at most
    // as many variants as unsigned has bits.
    return 1u << numberOf(kind);
}
// Folds a predicate over all variants into one mask; since its results initialise constexpr
// variables, allModelKinds and the predicates must work in constant expressions.
constexpr unsigned kindsWhere(bool (*in)(ModelKind)) {
    unsigned mask = 0;
    for (ModelKind k : allModelKinds())
        mask |= in(k) ? kindBit(k) : 0;
    return mask;
}
// These are the masks that the section headers [all], [hand-held] and [mobile] select.
constexpr unsigned kAllKinds = kindsWhere([](ModelKind) { return true; });
constexpr unsigned kHandHeldKinds = kindsWhere(isHandHeld);
constexpr unsigned kMobileKinds = kindsWhere(isMobile);

// One byte of the image: the bits of `mask` take those of `value`.
struct ByteWrite {
    std::int32_t address;
    std::uint8_t value;
    // 0xFF replaces the whole byte; a bit field such as bits 2-4 gives 0x1C, and then the byte's
    // other bits keep their value when apply runs.
    std::uint8_t mask;
};

// One description line: the variant mask in force when the line was read, and the byte writes it
// expands to, one per byte per record it names.
struct Setting {
    unsigned kinds;
    std::vector<ByteWrite> writes;
};

// Filled by readRecord from a block: the address of its first record, the bytes per record and the
// number of records.
struct RecordTable {
    std::int32_t base;
    int size;
    int slots;
};

struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every parse error goes through here; readFile catches it and adds the file name and line number.
[[noreturn]] void fail(const std::string& text) {
    throw DescriptionError(text);
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// Splits at runs of whitespace; an empty or blank string gives no words.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])))
            ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The line without its comment; a '#' inside quotes is text.
std::string stripComment(const std::string& line) {
    // Each quote toggles the state, and there is no escape for a quote inside text.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    // A line that ends inside quotes is refused rather than read as text.
    if (quoted) fail("unclosed quote");
    return line;
}

// A decimal or 0x hexadecimal number, optionally negative, taken from `s` at
// `pos`; `pos` moves behind it.
std::int64_t number(const std::string& s, size_t& pos) {
    // Example: "0x1F" read from pos 0 gives 31 and moves pos to 4; "-12" gives -12.
    size_t i = pos;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    int base = 10;
    // The prefix needs a character after the '0', so a lone "0" at the end is read as decimal
    // zero.
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::int64_t v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i, ++digits) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        else
            break;
        v = v * base + d;
        // Checked after each digit, so the magnitude never passes 32 bits and the 64-bit value
        // cannot overflow.
        if (v > 0xFFFFFFFFLL) fail("number too large in '" + s + "'");
    }
    // Only digits after the sign and prefix are counted, so "-" or "0x" alone fails.
    if (digits == 0) fail("number expected in '" + s + "' at '" + s.substr(pos) + "'");
    pos = i;
    return negative ? -v : v;
}

// The whole string must be the number, so "12a" fails here while number() alone would stop at the
// 'a'.
std::int64_t wholeNumber(const std::string& s) {
    size_t pos = 0;
    const std::int64_t v = number(s, pos);
    if (pos != s.size()) fail("not a number: '" + s + "'");
    return v;
}

// Compares at most the prefix's length from pos; a shorter tail does not match.
bool startsWith(const std::string& s, size_t pos, const char* prefix) {
    return s.compare(pos, std::char_traits<char>::length(prefix), prefix) == 0;
}

class Description {
public:
    // Only regular *.txt files are read, in sorted path order; settings therefore apply in a fixed
    // order, and a later file wins on a byte that an earlier file also set.
    void readFolder(const std::string& folder) {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".txt")
                files.push_back(entry.path());
        // When the folder cannot be opened the loop runs zero times, so the error is checked after
        // it.
        if (ec) throw DescriptionError(folder + ": " + ec.message());
        if (files.empty()) throw DescriptionError(folder + ": no description (*.txt) found");
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            readFile(f.string());
    }

    // The image of one variant before packing: every setting that applies to it,
    // in the order of the description.
    void apply(cmcEeprom& image, ModelKind kind) const {
        // Settings run in reading order. Example: with mask 0x1C and value 0x08 over an old byte
        // of 0xFF, (0xFF & ~0x1C) | 0x08 gives 0xEB.
        for (const Setting& s : settings_) {
            if (!(s.kinds & kindBit(kind))) continue;
            for (const ByteWrite& w : s.writes) {
                const std::uint8_t old = image.GetByte(w.address);
                image.SetByte(w.address, std::uint8_t((old & ~w.mask) | (w.value & w.mask)));
            }
        }
    }

private:
    void readFile(const std::string& path) {
        std::ifstream in(path);
        if (!in) throw DescriptionError(path + ": cannot be read");
        // A section header set in one file therefore does not reach into the next one.
        kinds_ = kAllKinds;  // every file starts with all variants
        std::string line;
        // Counting starts at 1 so messages match the line numbers an editor shows.
        for (int n = 1; std::getline(in, line); ++n) {
            try {
                readLine(line);
            } catch (const DescriptionError& e) {
                throw DescriptionError(path + ":" + std::to_string(n) + ": " + e.what());
            }
        }
    }

    void readLine(const std::string& raw) {
        // The comment is stripped before trimming, so "a = 1 # note" becomes "a = 1".
        const std::string line = trim(stripComment(raw));
        if (line.empty()) return;
        // Section and record lines are told apart before the '=' search, since a record line holds
        // an '=' as well.
        if (line.front() == '[') return readSection(line);
        if (startsWith(line, 0, "record ")) return readRecord(line);
        const size_t eq = line.find('=');
        if (eq == std::string::npos) fail("expected PLACE = VALUE");
        // The value is expanded at once with the current mask, so a record must be declared
        // earlier in reading order than any line that uses it.
        settings_.push_back(
            {kinds_, writesFor(trim(line.substr(0, eq)), trim(line.substr(eq + 1)))});
    }

    // Example: "[family A B]" selects both variants of families A and B; later lines take that
    // mask until the next header.
    void readSection(const std::string& line) {
        if (line.back() != ']') fail("section header without ']'");
        const std::vector<std::string> w = words(line.substr(1, line.size() - 2));
        if (w.empty()) fail("empty section header");
        // The single-word forms must stand alone; "[all mobile]" falls through to the
        // unknown-section error.
        if (w.size() == 1 && w[0] == "all") {
            kinds_ = kAllKinds;
        } else if (w.size() == 1 && w[0] == "hand-held") {
            kinds_ = kHandHeldKinds;
        } else if (w.size() == 1 && w[0] == "mobile") {
            kinds_ = kMobileKinds;
        } else if (w[0] == "family" && w.size() > 1) {
            kinds_ = 0;
            for (size_t i = 1; i < w.size(); ++i) {
                // A family goes by the short name of its hand-held variant.
                const auto f = std::find_if(
                    allModelFamilies().begin(), allModelFamilies().end(), [&](ModelFamily fam) {
                        return w[i] == kindShortName(modelKindOf(fam, false));
                    });
                if (f == allModelFamilies().end()) fail("unknown family '" + w[i] + "'");
                // Each family adds both of its variants: the hand-held one, which names it, and
                // the other.
                kinds_ |= kindBit(modelKindOf(*f, false)) | kindBit(modelKindOf(*f, true));
            }
        } else if (w[0] == "variant" && w.size() > 1) {
            kinds_ = 0;
            for (size_t i = 1; i < w.size(); ++i) {
                const std::optional<ModelKind> k = kindFromShortName(w[i]);
                if (!k) fail("unknown variant '" + w[i] + "'");
                kinds_ |= kindBit(*k);
            }
        } else {
            fail("unknown section '" + line + "'");
        }
    }

    void readRecord(const std::string& line) {
        const std::vector<std::string> w = words(line);
        // The line must be exactly five words, so the '=' needs spaces around it.
        if (w.size() != 5 || w[2] != "=" || w[3] != "block")
            fail("expected 'record NAME = block ID'");
        const std::string& name = w[1];
        // Record names must start with a letter because place() tells record places from numeric
        // addresses by their first character.
        if (!std::isalpha(static_cast<unsigned char>(name[0])))
            fail("record name must begin with a letter");
        if (tables_.count(name)) fail("record '" + name + "' named twice");
        // The block must exist and have a nonzero work address; that address, record size and
        // table count become the table.
        const BlockDef* b = findBlock(int(wholeNumber(w[4])));
        if (!b || b->work == 0) fail("block " + w[4] + " has no records of its own");
        tables_[name] = {b->work, b->recordSize, b->tableCount};
    }

    // Where a setting goes: the first byte of the place in each record it
    // names (one for a plain address), the bytes it may cover from there, and
    // the place's form.
    struct Place {
        // Holds one start for a plain address or a single record, and one per record for NAME[*].
        std::vector<std::int32_t> starts;
        std::int32_t room = 0;  // bytes from a start to the end of its record or image
        std::int32_t span = 1;  // bytes of a range
        bool range = false;
        std::string form;  // "", "u16", "u32", "s8", "textN", "bytes"
        int bitLow = 0, bitHigh = 7;
        bool bits = false;
    };

    // Forms: NAME[INDEX or *][+OFFSET][..END] or ADDRESS[..END], then optionally :FORM or
    // .BIT[-BIT]. Example: for a table with base 0x100, 16-byte records and 4 slots, "ch[*]+2"
    // gives starts 0x102, 0x112, 0x122 and 0x132, with room 14.
    Place place(const std::string& t) const {
        Place p;
        size_t pos = 0;
        if (!t.empty() && std::isalpha(static_cast<unsigned char>(t[0]))) {
            size_t open = t.find('[');
            if (open == std::string::npos) fail("expected NAME[INDEX] in '" + t + "'");
            const std::string name = t.substr(0, open);
            auto it = tables_.find(name);
            if (it == tables_.end()) fail("unknown record '" + name + "'");
            const RecordTable& table = it->second;
            pos = open + 1;
            int first = 0, last = table.slots - 1;
            // A '*' leaves first and last spanning every slot.
            if (pos < t.size() && t[pos] == '*') {
                ++pos;
            } else {
                const std::int64_t i = number(t, pos);
                if (i < 0 || i >= table.slots)
                    fail("record " + std::to_string(i) + " of '" + name + "' does not exist (" +
                         std::to_string(table.slots) + " records)");
                first = last = int(i);
            }
            if (pos >= t.size() || t[pos] != ']') fail("expected ']' in '" + t + "'");
            ++pos;
            std::int64_t offset = 0;
            if (pos < t.size() && t[pos] == '+') {
                ++pos;
                offset = number(t, pos);
            }
            if (offset < 0 || offset >= table.size)
                fail("offset " + std::to_string(offset) + " lies outside the " +
                     std::to_string(table.size) + "-byte records of '" + name + "'");
            if (startsWith(t, pos, "..")) {
                pos += 2;
                const std::int64_t end = number(t, pos);
                // For records, END is an offset inside the same record, not an address;
                // "ch[0]+2..5" spans 4 bytes.
                if (end < offset || end >= table.size)
                    fail("range end " + std::to_string(end) + " lies outside the record");
                p.range = true;
                p.span = std::int32_t(end - offset + 1);
            }
            for (int r = first; r <= last; ++r)
                p.starts.push_back(table.base + r * table.size + std::int32_t(offset));
            // Room runs only to the record's end, so a value cannot spill into the next record.
            p.room = std::int32_t(table.size - offset);
        } else {
            const std::int64_t a = number(t, pos);
            if (a < 0 || a >= place::kImageSize) fail("address outside the image");
            if (startsWith(t, pos, "..")) {
                pos += 2;
                const std::int64_t end = number(t, pos);
                if (end < a || end >= place::kImageSize) fail("range end outside the image");
                p.range = true;
                p.span = std::int32_t(end - a + 1);
            }
            p.starts.push_back(std::int32_t(a));
            p.room = std::int32_t(place::kImageSize - a);
        }

        // A form takes the rest of the string, so nothing can follow it; writesFor checks its
        // name.
        if (pos < t.size() && t[pos] == ':') {
            p.form = t.substr(pos + 1);
            pos = t.size();
        } else if (pos < t.size() && t[pos] == '.') {
            ++pos;
            p.bits = true;
            // Bits are given lowest first, so ".3-5" is accepted and ".5-3" is refused below.
            p.bitLow = p.bitHigh = int(number(t, pos));
            if (pos < t.size() && t[pos] == '-') {
                ++pos;
                p.bitHigh = int(number(t, pos));
            }
            if (p.bitLow < 0 || p.bitHigh > 7 || p.bitLow > p.bitHigh)
                fail("bits must lie within 0-7, lowest first");
        }
        if (pos != t.size()) fail("unexpected '" + t.substr(pos) + "' in place '" + t + "'");
        // Ranges take only plain bytes, which is why writesFor can fill them without a form.
        if (p.range && (p.bits || !p.form.empty())) fail("a range takes plain byte values only");
        return p;
    }

    // The bytes are worked out once, then repeated at every start with the same mask.
    std::vector<ByteWrite> writesFor(const std::string& target, const std::string& value) const {
        const Place p = place(target);
        std::vector<std::uint8_t> bytes;  // for each start
        std::uint8_t mask = 0xFF;

        auto numberIn = [&](std::int64_t lo, std::int64_t hi) {
            const std::int64_t v = wholeNumber(value);
            if (v < lo || v > hi)
                fail("value " + value + " lies outside " + std::to_string(lo) + "-" +
                     std::to_string(hi));
            return v;
        };
        // Writes the most significant byte first: u16 0x1234 gives 0x12 then 0x34.
        auto bigEndian = [&](std::int64_t v, int width) {
            for (int i = width - 1; i >= 0; --i)
                bytes.push_back(std::uint8_t((v >> (8 * i)) & 0xFF));
        };

        if (p.range) {
            const std::string ramp = "ascending from ";
            // Example: a 4-byte range "ascending from 10" gives 10, 11, 12, 13; the last value
            // must not pass 255.
            if (startsWith(value, 0, ramp.c_str())) {
                const std::int64_t from = wholeNumber(trim(value.substr(ramp.size())));
                if (from < 0 || from + p.span - 1 > 255) fail("ascending values pass 255");
                for (std::int32_t i = 0; i < p.span; ++i)
                    bytes.push_back(std::uint8_t(from + i));
            } else {
                // Any other value must be a single byte, and it fills the whole range.
                bytes.assign(size_t(p.span), std::uint8_t(numberIn(0, 255)));
            }
        } else if (p.bits) {
            // Example: ".2-4 = 5" gives width 3, so values 0-7 are allowed, mask 0x1C and byte
            // 0x14.
            const int width = p.bitHigh - p.bitLow + 1;
            const std::int64_t v = numberIn(0, (1 << width) - 1);
            mask = std::uint8_t(((1 << width) - 1) << p.bitLow);
            bytes.push_back(std::uint8_t(v << p.bitLow));
        } else if (p.form.empty()) {
            bytes.push_back(std::uint8_t(numberIn(0, 255)));
        } else if (p.form == "s8") {
            // Stored in two's complement, so -1 becomes 0xFF.
            bytes.push_back(std::uint8_t(numberIn(-128, 127) & 0xFF));
        } else if (p.form == "u16") {
            bigEndian(numberIn(0, 0xFFFF), 2);
        } else if (p.form == "u32") {
            bigEndian(numberIn(0, 0xFFFFFFFFLL), 4);
        } else if (p.form == "bytes") {
            // Expects whitespace-separated pairs such as "0A ff 3c"; case does not matter.
            for (const std::string& w : words(value)) {
                if (w.size() != 2 || !std::isxdigit(static_cast<unsigned char>(w[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(w[1])))
                    fail("expected bytes as two hexadecimal digits each, got '" + w + "'");
                bytes.push_back(std::uint8_t(std::stoi(w, nullptr, 16)));
            }
            if (bytes.empty()) fail("no bytes given");
        } else if (startsWith(p.form, 0, "text")) {
            // "text" with no length fails in wholeNumber; "text8" with "AB" gives AB followed by
            // six spaces.
            const std::int64_t n = wholeNumber(p.form.substr(4));
            if (n < 1) fail("text length must be at least 1");
            if (value.size() < 2 || value.front() != '"' || value.back() != '"')
                fail("text must be given in quotes");
            const std::string text = value.substr(1, value.size() - 2);
            if (std::int64_t(text.size()) > n)
                fail("text longer than " + std::to_string(n) + " characters");
            // Anything outside 32-126 is refused, which covers control characters and any byte
            // beyond ASCII.
            for (char c : text)
                if (c < 32 || c > 126) fail("text holds a character that is not printable");
            bytes.assign(text.begin(), text.end());
            bytes.resize(size_t(n), ' ');
        } else {
            fail("unknown form ':" + p.form + "'");
        }

        // The whole value must fit in the room from the place to its record or image end; a range
        // already stays inside it, since its span was checked against that end.
        if (std::int32_t(bytes.size()) > p.room)
            fail(std::to_string(bytes.size()) + " bytes do not fit in the " +
                 std::to_string(p.room) + " bytes left at the place");
        std::vector<ByteWrite> writes;
        // Expands to starts times bytes writes; "ch[*]+2:u16" over 4 records gives 8.
        writes.reserve(p.starts.size() * bytes.size());
        for (std::int32_t start : p.starts)
            for (size_t i = 0; i < bytes.size(); ++i)
                writes.push_back({start + std::int32_t(i), bytes[i], mask});
        return writes;
    }

    // The section mask is the reading state; tables and settings collect across all files of the
    // folder.
    unsigned kinds_ = kAllKinds;
    std::map<std::string, RecordTable> tables_;
    std::vector<Setting> settings_;
};

// The identity the model check and the variant recognition rely on; not left
// to the description.
void stampIdentity(cmcEeprom& image, ModelKind kind) {
    // Runs after apply, so these bytes hold their values whatever the description wrote at them.
    image.SetByte(place::kRadioId, place::kRadioIdHigh);
    image.SetByte(place::kRadioId + 1, place::kRadioIdLow);
    image.SetByte(place::kFormatByte, 1);
    image.writeBlock(place::kMakerText,
                     reinterpret_cast<const std::uint8_t*>(place::kMakerTextValue),
                     place::kMakerTextLength);
    image.SetByte(place::kDataRevision, place::kMaxDataRevision);
    image.SetByte(place::kModelCode, place::kModelCodeValue >> 8);
    image.SetByte(place::kModelCode + 1, place::kModelCodeValue & 0xFF);

    // Only the hand-held bit is set or cleared; the other bits of that byte stay as the
    // description left them.
    const std::uint8_t hh = image.GetByte(place::kHandHeldByte);
    image.SetByte(place::kHandHeldByte, std::uint8_t(isHandHeld(kind) ? hh | place::kHandHeldBit
                                                                      : hh & ~place::kHandHeldBit));
    image.SetByte(place::kVariantBits, variantBitOf(familyOf(kind)));
    // The byte after the variant bits is cleared, so only the first byte carries the variant.
    image.SetByte(place::kVariantBits + 1, 0);
}

// Order matters: the description first, then the identity stamped over it, then packing, then the
// check on the packed image; the file is saved only when both pass.
int writeVariant(const Description& description, ModelKind kind, const std::string& folder) {
    const std::string path = folder + "/Initial_" + kindShortName(kind) + ".dat";
    cmcEeprom image(place::kImageSize);
    description.apply(image, kind);
    stampIdentity(image, kind);
    // A nonzero result from packing is reported as the blocks not fitting, and no file is written
    // for that variant.
    if (packImage(image, kind, PackMode::Factory)) {
        std::fprintf(stderr, "make_factory: the blocks of %s do not fit\n", kindShortName(kind));
        return 1;
    }
    if (!modelCheck(image, true)) {
        std::fprintf(stderr, "make_factory: %s fails the model check\n", kindShortName(kind));
        return 1;
    }
    // A nonzero save code is printed and turned into exit status 1.
    const int code = saveCloneFile(path, image);
    if (code != 0)
        std::fprintf(stderr, "make_factory: writing %s failed (%d)\n", path.c_str(), code);
    return code == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: make_factory [--variant NAME] DESCRIPTION_DIR OUTPUT_DIR\n"
                 "  writes OUTPUT_DIR/Initial_<NAME>.dat for every variant, or for NAME only\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    // --variant is recognised only as the first two arguments, and they are removed so that the
    // two folders remain.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<ModelKind> only;
    if (args.size() >= 2 && args[0] == "--variant") {
        only = kindFromShortName(args[1]);
        if (!only) {
            std::fprintf(stderr, "make_factory: unknown variant '%s'\n", args[1].c_str());
            return usage();
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) return usage();

    Description description;
    try {
        description.readFolder(args[0]);
    } catch (const DescriptionError& e) {
        std::fprintf(stderr, "make_factory: %s\n", e.what());
        // Description errors exit with their own status, distinct from the usage status and from a
        // variant's failure.
        return 65;
    }
    std::error_code ec;
    fs::create_directories(args[1], ec);

    // Stops at the first variant that fails; files already written for earlier variants stay.
    for (ModelKind kind : allModelKinds()) {
        if (only && kind != *only) continue;
        if (int rc = writeVariant(description, kind, args[1])) return rc;
    }
    return 0;
}
