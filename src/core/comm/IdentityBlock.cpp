/*
 * Reads fields from a kept identity block and converts serial numbers between the stored
 * hexadecimal form and the shown decimal form. identityByte skips the block header for every
 * index, and identityText builds on it. successiveSerialNumbers counts on in the shown form, then
 * turns each number back into its stored form.
 */
#include "comm/IdentityBlock.h"

#include <cstdio>
#include <cstdlib>

#include "common/HexDigit.h"

namespace qx {
namespace {

// Accepts digits of either case. Any non-digit gives nothing, and an empty text gives 0.
std::optional<long> hexNumber(std::string_view digits) {
    long v = 0;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

int identityByte(std::span<const std::uint8_t> block, int identityIndex) {
    const std::size_t at = std::size_t(identity::kBlockHeader + identityIndex);
    return at < block.size() ? block[at] : 0;
}

std::string identityText(std::span<const std::uint8_t> block, int start, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) {
        const int c = identityByte(block, start + i);
        s.push_back(c >= 0x20 && c < 0x7F ? char(c) : ' ');
    }
    // Zeros were turned into blanks above, so trimming blanks also drops the zero padding that a
    // text is sent with.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string serialNumberStored(std::span<const std::uint8_t> block) {
    if (block.size() < std::size_t(identity::kBlockSize)) return {};
    return identityText(block, identity::kSerialNumber, identity::kSerialNumberLength);
}

std::string serialNumberShown(std::span<const std::uint8_t> block) {
    return serialNumberShownForm(serialNumberStored(block));
}

std::string serialNumberShownForm(std::string_view stored) {
    // For "04D2010001E2": a = 0x04D2 = 1234, b = 0x01 = 1 and c = 0x0001E2 = 482. These print as
    // "1234", "01" and "00482", giving "12340100482".
    const auto a = hexNumber(std::string_view(stored).substr(0, 4));
    const auto b =
        stored.size() >= 6 ? hexNumber(std::string_view(stored).substr(4, 2)) : std::nullopt;
    const auto c =
        stored.size() == 12 ? hexNumber(std::string_view(stored).substr(6, 6)) : std::nullopt;
    if (stored.size() != 12 || !a || !b || !c)
        return std::string(stored);  // not in the usual form: as stored
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04ld%02ld%05ld", *a, *b, *c);
    return buf;
}

std::optional<std::string> serialNumberStoredForm(std::string_view shown) {
    if (shown.size() != 11) return std::nullopt;
    for (char ch : shown)
        if (ch < '0' || ch > '9') return std::nullopt;
    // Every character is a digit, so stol cannot fail. 9999, 99 and 99999 fit in 4, 2 and 6
    // hexadecimal places, so the result is always 12 characters.
    const long a = std::stol(std::string(shown.substr(0, 4)));
    const long b = std::stol(std::string(shown.substr(4, 2)));
    const long c = std::stol(std::string(shown.substr(6, 5)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lX%02lX%06lX", a, b, c);
    return std::string(buf);
}

std::string serialNumberAfter(const std::string& first, int k) {
    if (first.size() != 11) return first;
    // For "12340100482" and k = 3 the unit becomes 485 and the result is "12340100485". Only the
    // last five digits change.
    const long unit = std::strtol(first.substr(6).c_str(), nullptr, 10) + k;
    if (unit < 0 || unit > 99999) return {};
    char digits[24];
    std::snprintf(digits, sizeof digits, "%05ld", unit);
    return first.substr(0, 6) + digits;
}

std::vector<std::string> successiveSerialNumbers(const std::string& first, int count) {
    std::vector<std::string> serials;
    for (int k = 0; k < count; ++k) {
        const std::optional<std::string> stored =
            serialNumberStoredForm(serialNumberAfter(first, k));
        // An empty result from serialNumberAfter, or an unchanged text of the wrong length, fails
        // the 11-digit check and ends the list.
        if (!stored) break;
        serials.push_back(*stored);
    }
    return serials;
}

}  // namespace qx
