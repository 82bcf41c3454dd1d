#include "image/CloneFile.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/AtomicFile.h"
#include "common/HexDigit.h"

namespace qx {
namespace {

// Lines are read in pieces of at most this many characters, as the format's
// readers always have; a longer line continues as the next piece.
constexpr int kLineBuffer = 768;
constexpr int kMinDataLine = 8;
constexpr int kMaxDataLine = 516;

// A clone data file is some 280 000 hexadecimal digits: one table look-up
// each instead of three comparisons.
constexpr std::array<std::int8_t, 256> kHexValue = [] {
    std::array<std::int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = std::int8_t(hexDigitValue(char(c)));
    return t;
}();

int hexValue(char c) {
    return kHexValue[std::uint8_t(c)];
}

std::uint32_t hexField(std::string_view s, size_t pos, size_t digits) {
    std::uint32_t v = 0;
    for (size_t i = 0; i < digits; ++i)
        v = v * 16 + std::uint32_t(hexValue(s[pos + i]));
    return v;
}

// Decimal number as the C library reads it (blanks, sign, digits; 0 without
// digits), saturated instead of overflowing.
std::int32_t decimalAt(const std::string& s, size_t pos) {
    while (pos < s.size() && (s[pos] == ' ' || (s[pos] >= '\t' && s[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    std::int64_t v = 0;
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos)
        if (v <= INT_MAX) v = v * 10 + (s[pos] - '0');
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return std::int32_t(v);
}

// One piece of a text line: through its line end (CR LF or LF, kept as "\n")
// or up to the buffer's limit. `complete` tells whether the piece is a whole
// line: it ended with a line end, or it is the last line of the file without
// one (editors often drop the final line end). False at the end of the file.
bool readPiece(std::FILE* f, std::string& out, bool& complete) {
    complete = false;
    // Gathered in a plain array and handed over once: a file holds thousands
    // of lines, and growing a string a character at a time showed at start.
    char line[kLineBuffer];
    int length = 0;
    int c;
    // The caller holds the stream's lock for the whole file.
    while (length < kLineBuffer - 1 && (c = getc_unlocked(f)) != EOF) {
        if (c == '\r') {
            int next = getc_unlocked(f);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, f);
        }
        line[length++] = char(c);
        if (c == '\n') {
            out.assign(line, size_t(length));
            complete = true;
            return true;
        }
    }
    out.assign(line, size_t(length));
    if (out.empty()) return false;
    if (int(out.size()) < kLineBuffer - 1 || std::feof(f)) {
        complete = true;
        out.push_back('\n');
    }
    return true;
}

// The line without its line end; a piece cut by the buffer loses its last
// character, which the format treats as the line end.
std::string_view stripLineEnd(const std::string& piece) {
    return std::string_view(piece).substr(0, piece.size() - 1);
}

}  // namespace

void FileImage::attach(cmcEeprom& image) {
    attach(image, 0, image.size() - 1);
}

void FileImage::attach(cmcEeprom& image, std::int32_t start, std::int32_t end) {
    image_ = &image;
    rangeStart_ = start < 0 ? 0 : start;
    rangeEnd_ = end > image.size() - 1 ? image.size() - 1 : end;
    size_t length = size_t(image.size() + 7) / 8;
    expected_.assign(length, 0);
    coverage_.assign(length, 0);
    if (image.size() > 0) setBits(expected_, 0, image.size() - 1);
}

void FileImage::setBits(std::vector<std::uint8_t>& bitmap, std::int32_t first, std::int32_t last) {
    if (first < 0 || size_t(last) / 8 >= bitmap.size()) return;
    // Whole bytes at once between the ends: a file marks the whole image.
    const std::int32_t wholeFrom = (first + 7) / 8 * 8;
    const std::int32_t wholeTo = (last + 1) / 8 * 8;
    if (wholeFrom >= wholeTo) {
        for (std::int32_t a = first; a <= last; ++a)
            bitmap[size_t(a) / 8] |= std::uint8_t(1u << (a % 8));
        return;
    }
    for (std::int32_t a = first; a < wholeFrom; ++a)
        bitmap[size_t(a) / 8] |= std::uint8_t(1u << (a % 8));
    std::memset(bitmap.data() + wholeFrom / 8, 0xFF, size_t(wholeTo - wholeFrom) / 8);
    for (std::int32_t a = wholeTo; a <= last; ++a)
        bitmap[size_t(a) / 8] |= std::uint8_t(1u << (a % 8));
}

bool FileImage::covered(std::int32_t address) const {
    if (address < 0 || size_t(address) / 8 >= coverage_.size()) return false;
    return coverage_[size_t(address) / 8] & (1u << (address % 8));
}

int FileImage::fail(int code, int error) {
    systemError_ = error;
    return code;
}

int FileImage::probeWrite(const std::string& path) {
    systemError_ = 0;
    if (int error = probeFileWrite(path)) return fail(kFileErrOpen, error);
    return kFileOk;
}

int FileImage::write(const std::string& path, const CloneRangeList& ranges) {
    systemError_ = 0;
    if (!image_) return kFileErrOpen;

    std::string text;
    char head[16];
    std::snprintf(head, sizeof head, "%04X%04X\r\n", modelCode_ & 0xFFFF, extraCode_ & 0xFFFF);
    text += head;
    if (commentMode_) {
        text += "#Comment=" + comment_ + "\r\n";
        text += "#MapRev=" + std::to_string(mapRevision_) + "\r\n";
    }
    for (const CloneRange& r : ranges) {
        if (r.end < r.start) break;
        if (!image_->contains(r.start) || !image_->contains(r.end)) break;
        for (std::int32_t a = r.start; a <= r.end;) {
            std::int32_t n = bytesPerLine_ - a % bytesPerLine_;
            if (n > r.end - a + 1) n = r.end - a + 1;
            char line[8];
            std::snprintf(line, sizeof line, "%04X%02X", unsigned(a) & 0xFFFF, unsigned(n));
            text += line;
            for (std::int32_t i = 0; i < n; ++i) {
                char byte[3];
                std::snprintf(byte, sizeof byte, "%02X", image_->GetByte(a + i));
                text += byte;
            }
            text += "\r\n";
            a += n;
        }
    }

    const FileWrite written = writeFileAtomically(path, text);
    if (!written) return fail(written.opened ? kFileErrAccess : kFileErrOpen, written.error);
    return kFileOk;
}

int FileImage::read(const std::string& path, const CloneRangeList* ranges) {
    if (!image_) return kFileErrOpen;
    cmcEeprom backup(*image_);
    std::fill(coverage_.begin(), coverage_.end(), 0);

    systemError_ = 0;
    failedLine_ = 0;
    int result = kFileErrOpen;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        struct stat st {};
        if (::fstat(fileno(f), &st) != 0) {
            systemError_ = errno;
        } else if (S_ISDIR(st.st_mode)) {
            systemError_ = EISDIR;
        } else {
            errno = 0;
            flockfile(f);
            result = readLines(f);
            funlockfile(f);
            if (result == kFileOk && std::ferror(f)) {
                result = kFileErrFormat;
                systemError_ = errno ? errno : EIO;
                failedLine_ = 0;
            }
            if (result == kFileOk && ranges) result = coverageCheck(ranges);
        }
        std::fclose(f);
    } else {
        systemError_ = errno;
    }
    if (result != kFileOk) image_->copyFrom(backup);
    return result;
}

int FileImage::readLines(std::FILE* f) {
    std::string piece;
    bool complete = false;
    // The line being read; a refusal names it.
    failedLine_ = 1;
    if (!readPiece(f, piece, complete) || !complete) return kFileErrFormat;
    const std::string header(stripLineEnd(piece));
    if (header.size() != 8) return kFileErrFormat;
    for (char c : header)
        if (c < '0' || c > '9') return kFileErrFormat;
    modelCodeRead_ = hexField(header, 0, 4);
    extraCodeRead_ = hexField(header, 4, 4);

    // A refused model or version is the whole file's fault, not a line's.
    failedLine_ = 0;
    int refusal = kFileOk;
    if (headerCheck_) {
        if (!headerCheck_(modelCodeRead_, extraCodeRead_, refusal)) return refusal;
    } else if (modelCodeRead_ != modelCode_) {
        return kFileErrModel;
    } else if (extraCodeRead_ != extraCode_) {
        return kFileErrExtra;
    }

    bool firstData = true;
    int line = 1;  // the header's
    bool lineDone = true;
    while (readPiece(f, piece, complete)) {
        // A piece of a long line belongs to the line it continues.
        if (lineDone) ++line;
        lineDone = complete;
        if (piece[0] == '#') {
            if (piece.find("MapRev=", 1) != std::string::npos) mapRevision_ = decimalAt(piece, 8);
            continue;
        }
        if (firstData) {
            firstData = false;
            if (commentMode_ && (!mapRevisionCheck_ || !mapRevisionCheck_(mapRevision_)))
                return kFileErrMapRev;
        }
        int code = parseDataLine(stripLineEnd(piece));
        if (code != kFileOk) {
            failedLine_ = line;
            return code;
        }
    }
    return kFileOk;
}

int FileImage::parseDataLine(std::string_view line) {
    const int length = int(line.size());
    if (length < kMinDataLine || length > kMaxDataLine) return kFileErrFormat;
    // Every character is a digit or the line is refused as a whole, before
    // its address is looked at; the bytes are taken in the same pass.
    for (size_t i = 0; i < 6; ++i)
        if (hexValue(line[i]) < 0) return kFileErrFormat;
    const std::int32_t start = std::int32_t(hexField(line, 0, 4));
    const std::int32_t count = std::int32_t(hexField(line, 4, 2));
    if (length != 2 * count + 6) return kFileErrFormat;
    std::uint8_t bytes[256];
    for (std::int32_t i = 0; i < count; ++i) {
        const int high = hexValue(line[size_t(6 + 2 * i)]);
        const int low = hexValue(line[size_t(7 + 2 * i)]);
        if (high < 0 || low < 0) return kFileErrFormat;
        bytes[i] = std::uint8_t(high << 4 | low);
    }
    if (!image_->contains(start) || !image_->contains(start + count - 1)) return kFileErrData;
    image_->writeBlock(start, bytes, count);
    setBits(coverage_, start, start + count - 1);
    return kFileOk;
}

int FileImage::coverageCheck(const CloneRangeList* ranges) {
    if (!ranges || !image_ || coverage_.empty()) return kFileErrCoverage;
    std::fill(expected_.begin(), expected_.end(), 0);
    for (const CloneRange& r : *ranges) {
        if (r.end < r.start || !image_->contains(r.start) || !image_->contains(r.end)) break;
        setBits(expected_, r.start, r.end);
    }
    if (expected_ == coverage_) return kFileOk;
    for (size_t i = 0; i < coverage_.size(); ++i)
        if (coverage_[i] & ~expected_[i]) return kFileErrData;
    return kFileErrCoverage;
}

}  // namespace qx
