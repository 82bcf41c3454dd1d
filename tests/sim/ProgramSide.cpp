/*
 * Builds the frames the program sends to a radio and judges the radio's replies by the clone
 * protocol's rules, turning each exchange into the program's numeric error codes. programFrame
 * underlies the command, speed, data and end frames that go out. checkIdentity and checkRead judge
 * what comes back, and cloneWrite judges the ready bytes and the final confirmation itself.
 * identityRead, cloneRead and cloneWrite drive a Line: each sends first, then calls receive with a
 * stop condition, so the Line decides how long to wait. An outcome keeps its default code 5 when
 * the awaited answer never arrives.
 */
#include "ProgramSide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"

namespace qx::sim::test {
namespace {

constexpr std::string_view kMaker = "Tarn Inc.";

// Decodes one upper-case hex digit. Lower-case letters and anything else give -1, so a record
// written in lower case is refused.
int upperDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes only the low byte, as two upper-case digits: 0x124 gives "24". This is how endFrame and
// checkRead agree on frame counts past 255.
std::string twoDigits(int v) {
    char s[4];
    std::snprintf(s, sizeof s, "%02X", unsigned(v) & 0xFFu);
    return s;
}

Bytes textBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The radio's frames, each from its last 0xFE up to 0xFD, both included.
std::vector<Bytes> frames(std::span<const std::uint8_t> wire) {
    std::vector<Bytes> out;
    Bytes f;
    // Every 0xFE restarts the frame, so a long preamble collapses to one FE and a reply reads FE,
    // EF, EE, command and so on. Bytes before the first FE and a tail without FD are dropped.
    for (std::uint8_t b : wire) {
        if (b == 0xFE) {
            f.assign(1, b);
        } else if (!f.empty()) {
            f.push_back(b);
            if (b == 0xFD) {
                out.push_back(f);
                f.clear();
            }
        }
    }
    return out;
}

}  // namespace

// With preamble 2 and command 0xE0 this gives FE FE FE FE EE EF E0, the body, then FD. Frames from
// the program carry EE EF; the radio's replies carry EF EE.
Bytes programFrame(std::uint8_t command, std::span<const std::uint8_t> body, int preamble) {
    Bytes f(std::size_t(preamble), 0xFE);
    f.insert(f.end(), {0xFE, 0xFE, 0xEE, 0xEF, command});
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(0xFD);
    return f;
}

// The body is the model code high byte first, then two zeros: 0x5513 gives 55 13 00 00.
Bytes commandFrame(std::uint8_t command, std::uint16_t model, int preamble) {
    const std::uint8_t body[] = {std::uint8_t(model >> 8), std::uint8_t(model), 0, 0};
    return programFrame(command, body, preamble);
}

Bytes speedScript(bool write) {
    Bytes s;
    // The first and third frames get 18 extra FE bytes and the middle one none. Only the middle
    // frame's last byte depends on write: 0x31 for write, 0x30 otherwise.
    const std::uint8_t first[] = {0x55, 0x13, 0, 0, 0x01, 0x32, 0x37};
    const std::uint8_t second[] = {0x55, 0x13, 0, 0, 0x55, 0x30, std::uint8_t(write ? 0x31 : 0x30)};
    const std::uint8_t third[] = {0x55, 0x13, 0, 0, 0x01, 0x30, 0x39};
    for (auto [body, preamble] : {std::pair{std::span<const std::uint8_t>(first), 18},
                                  std::pair{std::span<const std::uint8_t>(second), 0},
                                  std::pair{std::span<const std::uint8_t>(third), 18}}) {
        const Bytes f = programFrame(0xE8, body, preamble);
        s.insert(s.end(), f.begin(), f.end());
    }
    return s;
}

// Example: address 0x0100 with the 16 bytes 1..16 gives the record 01 00 10 01..10. It sums to
// 0x99, so the checksum is 0x67 and the body is 40 digits, "010010", then "0102"…"10", then "67".
Bytes dataFrame(std::int32_t address, std::span<const std::uint8_t> data) {
    Bytes record = {std::uint8_t(address >> 8), std::uint8_t(address), std::uint8_t(data.size())};
    record.insert(record.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : record)
        sum = std::uint8_t(sum + b);
    // The two's complement of the byte sum, so the whole record sums to 0 modulo 256, which is the
    // test checkRead applies.
    record.push_back(std::uint8_t(-sum));
    std::string text;
    for (std::uint8_t b : record)
        text += twoDigits(b);
    return programFrame(0xE4, textBytes(text));
}

// The body is kMaker followed by the frame count's low byte in two hex digits.
Bytes endFrame(int frames) {
    return programFrame(0xE5, textBytes(std::string(kMaker) + twoDigits(frames)));
}

IdentityOutcome checkIdentity(std::span<const std::uint8_t> wire) {
    IdentityOutcome r;
    const std::vector<Bytes> all = frames(wire);
    if (all.empty()) return r;
    Bytes f = all.back();  // a later frame replaces an earlier one
    // Drops the closing FD. f is now FE EF EE E1, four BCD bytes from index 4, and the identity
    // from index 8.
    f.pop_back();
    // From here on a frame did arrive, so any malformed reply is code 6 rather than 5.
    r.code = 6;
    if (f.size() <= 7 || f[1] != 0xEF || f[2] != 0xEE || f[3] != 0xE1) return r;
    // Bytes 4 to 7 must each have both nibbles in 0-9. A model code such as 0x5513 passes; 0x55A3
    // would not.
    for (int i = 4; i < 8; ++i)
        if ((f[i] >> 4) > 9 || (f[i] & 0x0F) > 9) return r;
    r.model = std::uint16_t(f[4] << 8 | f[5]);
    r.identity.assign(f.begin() + 8, f.end());
    // Code 11 when the model differs or the identity's first byte is not its own length. Code 14
    // when byte 35 is 6 or more.
    if (r.model != kModel || r.identity[0] != r.identity.size())
        r.code = 11;
    else if (r.identity.size() > 35 && r.identity[35] >= 6)
        r.code = 14;
    else
        r.code = 0;
    return r;
}

// Parses the wire as a stream, frame by frame. Data frames fill image, and the E5 frame ends the
// parse with the count and coverage checks.
ReadOutcome checkRead(std::span<const std::uint8_t> wire, std::int32_t end) {
    ReadOutcome r;
    r.image.resize(place::kImageSize);
    // Marks each address a data frame wrote, for the coverage check the end frame triggers.
    std::vector<bool> got(std::size_t(place::kImageSize), false);
    Bytes f;
    for (std::uint8_t b : wire) {
        if (b == 0xFE) {
            f.assign(1, b);
            continue;
        }
        if (f.empty()) continue;
        if (b != 0xFD) {
            f.push_back(b);
            // A frame that grows past 521 bytes without an FD is code 6 at once.
            if (f.size() > 521) return r.code = 6, r;
            continue;
        }
        // On FD, f holds FE EF EE, the command and the body, without the FD, and must be 12 to 522
        // bytes long.
        if (f.size() < 12 || f.size() > 522 || f[1] != 0xEF || f[2] != 0xEE) return r.code = 6, r;
        const std::span<const std::uint8_t> body(f.data() + 4, f.size() - 4);
        if (f[3] == 0xE4) {
            // A record of n data bytes is 2(n+4) hex digits, so n=16 gives 40. A length of 2 or 3
            // modulo 4 means an odd number of record bytes and is refused here; an odd digit count
            // fails below.
            if (body.size() % 4 > 1) return r.code = 6, r;
            Bytes rec;
            for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
                const int hi = upperDigit(body[i]), lo = upperDigit(body[i + 1]);
                if (hi < 0 || lo < 0) return r.code = 6, r;
                rec.push_back(std::uint8_t(hi << 4 | lo));
            }
            // rec holds the address high and low bytes, the count, the data and the checksum, so
            // its length must be the count plus 4.
            if (body.size() % 2 || rec.size() < 4 || rec.size() != rec[2] + 4u)
                return r.code = 6, r;
            std::uint8_t sum = 0;
            for (std::uint8_t x : rec)
                sum = std::uint8_t(sum + x);
            if (sum != 0) return r.code = 6, r;
            const std::int32_t address = rec[0] << 8 | rec[1];
            // A record running past the image is code 9, the same code as data outside the
            // requested range.
            if (address + rec[2] > place::kImageSize) return r.code = 9, r;
            for (int i = 0; i < rec[2]; ++i) {
                r.image.SetByte(address + i, rec[3 + i]);
                got[std::size_t(address + i)] = true;
            }
            ++r.frames;
        } else if (f[3] == 0xE5) {
            const std::string text(body.begin(), body.end());
            if (text.substr(0, kMaker.size()) != kMaker) return r.code = 6, r;
            // Maker text present but the count wrong is code 7. After 0x124 frames, for example,
            // the body must end in "24".
            if (text != std::string(kMaker) + twoDigits(r.frames)) return r.code = 7, r;
            r.code = 0;
            // Any byte received outside 0..end returns 9 at once. A hole inside the range sets 8,
            // but the scan goes on, so a later stray byte still turns it into 9.
            for (std::size_t a = 0; a < got.size(); ++a) {
                const bool wanted = std::int32_t(a) <= end;
                if (got[a] && !wanted) return r.code = 9, r;
                if (wanted && !got[a]) r.code = 8;
            }
            return r;
        } else {
            return r.code = 6, r;
        }
        f.clear();
    }
    // The bytes ran out before any E5 frame, so the code is still the default 5.
    return r;
}

bool hasByte(const Bytes& b) {
    return !b.empty();
}

bool hasFrame(const Bytes& b) {
    return std::find(b.begin(), b.end(), 0xFD) != b.end();
}

// Needs EF EE E5 followed by an FD. An FD earlier in the buffer does not count.
bool hasEndFrame(const Bytes& b) {
    static const std::uint8_t head[] = {0xEF, 0xEE, 0xE5};
    auto it = std::search(b.begin(), b.end(), std::begin(head), std::end(head));
    return it != b.end() && std::find(it, b.end(), 0xFD) != b.end();
}

// Waits only for the first FD. checkIdentity then judges the last complete frame among the bytes
// received.
IdentityOutcome identityRead(Line& line, int preamble) {
    line.send(commandFrame(0xE0, kModel, preamble));
    return checkIdentity(line.receive(hasFrame));
}

// Waits until the E5 frame is complete, so every data frame before it is already in the buffer.
ReadOutcome cloneRead(Line& line, std::int32_t end, int preamble) {
    line.send(commandFrame(0xE2, kModel, preamble));
    return checkRead(line.receive(hasEndFrame), end);
}

WriteOutcome cloneWrite(Line& line, const cmcEeprom& image, std::int32_t start, std::int32_t end) {
    WriteOutcome r;
    // The program takes one byte per look and drops anything but 0xFB/0xFA.
    auto awaitReady = [&]() {
        // All bytes from one receive are scanned and then discarded. The first FB or FA decides
        // and anything after it is lost; no FB or FA at all gives code 5.
        for (std::uint8_t b : line.receive(hasByte)) {
            if (b == 0xFB) {
                ++r.readyBytes;
                return true;
            }
            if (b == 0xFA) {
                r.code = 6;
                return false;
            }
        }
        r.code = 5;
        return false;
    };
    // E3 goes out with the default model and no preamble.
    line.send(commandFrame(0xE3));
    if (!awaitReady()) return r;
    Bytes batch;
    int batched = 0;
    for (std::int32_t a = start; a <= end;) {
        // Frames never cross a 16-byte line. A start at 0x0108 gives a first frame of 8 bytes,
        // then 16 from 0x0110, and the last frame is cut at end.
        const std::int32_t n = std::min(16 - a % 16, end - a + 1);
        const Bytes f = dataFrame(a, {image.bytes() + a, std::size_t(n)});
        batch.insert(batch.end(), f.begin(), f.end());
        ++r.frames;
        a += n;
        // A batch goes out after 8 frames, at each multiple of 128, or at the end. With 16-byte
        // frames from an aligned start, the eighth frame and the 128 boundary coincide.
        if (++batched == 8 || a % 128 == 0 || a > end) {
            line.send(batch);
            batch.clear();
            batched = 0;
        }
        // For 0x0100..0x047F the ready points are after E3, then 0x0180, 0x0200 … 0x0480: eight
        // ready bytes. An end at a multiple of 128 minus 1 waits once more before the end frame.
        if (a % 128 == 0 && !awaitReady()) return r;
    }
    line.send(endFrame(r.frames));
    const std::vector<Bytes> answer = frames(line.receive(hasFrame));
    if (answer.empty()) return r.code = 5, r;
    static const Bytes kWritten = {0xFE, 0xEF, 0xEE, 0xE6, 0x00, 0xFD};
    // Only the last frame counts. frames() has already reduced the preamble to one FE, hence the
    // single FE in kWritten.
    r.code = answer.back() == kWritten ? 0 : 10;
    return r;
}

cmcEeprom factoryMemory(ModelKind kind) {
    cmcEeprom memory;
    // A failed load is recorded as a test failure, but the memory is still returned.
    EXPECT_EQ(loadFactoryMemory(kind, memory), kFileOk);
    return memory;
}

std::int32_t endMark(const cmcEeprom& m) {
    return packedEnd(m);
}

bool sameBytes(const cmcEeprom& a, const cmcEeprom& b, std::int32_t from, std::int32_t to) {
    // The range from..to is inclusive, so to must not be below from.
    return std::memcmp(a.bytes() + from, b.bytes() + from, std::size_t(to - from + 1)) == 0;
}

}  // namespace qx::sim::test
