/*
 * Edits a set of up to 11 members kept as bits of a 64-bit value, each member placed by memberBit.
 * Digit keys and Z toggle one member, space sets all or clears all, backspace inverts all, and a
 * committed text replaces the members' bits. Enter opens a bit-field popup whose result is mapped
 * back member by member. Bits outside memberMask are kept through every one of these edits. The
 * shown text is one character per member and a line feed.
 */
#include "formats/MemberSet.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace qx {
namespace {

// Indexed by member - 1, so member 10 shows as '0' and member 11 as 'Z'.
constexpr char kMemberChars[] = "1234567890Z";

// The member a key toggles, 0 for none.
int memberOfKey(int key) {
    if (key >= '1' && key <= '9') return key - '0';
    if (key == '0') return 10;
    if (key == 'z' || key == 'Z') return 11;
    return 0;
}

// The member set's own letters: 10 shows as 0, 11 as Z.
constexpr int kMemberLabels = 3;
constexpr int kCheckMarks = 1;

std::uint32_t popupBit(int member) {
    // The popup numbers its bits from the top: member 1 is bit 25 and member 11 bit 15.
    return std::uint32_t{1} << (26 - member);
}

// A typed set: the characters of its members in any order, "_" and blanks
// for the others, so that the text the cell shows ("1_3_5______") reads back.
std::optional<std::int64_t> parseMembers(std::string_view typed, int members) {
    std::int64_t value = 0;
    bool read = false;
    for (char c : typed) {
        // Blanks are skipped; a text of blanks alone is refused because nothing was read.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        read = true;
        // '_' counts as read but sets nothing, so "_____" clears every member.
        if (c == '_') continue;
        const int member = memberOfKey(static_cast<unsigned char>(c));
        // Any other character, or a member beyond the set's count, refuses the whole text.
        if (member == 0 || member > members) return std::nullopt;
        value |= std::int64_t{1} << memberBit(member, members);
    }
    if (!read) return std::nullopt;
    return value;
}

}  // namespace

int memberBit(int member, int members) {
    // With 4 members, member 1 is bit 7 and member 4 bit 4; with 10, member 1 is bit 9 and member
    // 10 bit 0.
    return members <= 8 ? 8 - member : members - member;
}

std::int64_t memberMask(int members) {
    std::int64_t mask = 0;
    for (int m = 1; m <= members; ++m)
        mask |= std::int64_t{1} << memberBit(m, members);
    return mask;
}

void memberSetText(std::string& out, std::int64_t value, int members) {
    members = std::clamp(members, 0, kMaxMembers);
    // The text gets one character per member and a line feed; 5 members with value 0xA0 (bits 7
    // and 5) give "1_3__\n".
    out.resize(static_cast<std::size_t>(members) + 1);
    for (int m = 1; m <= members; ++m) {
        const bool set = (value >> memberBit(m, members)) & 1;
        out[static_cast<std::size_t>(m - 1)] = set ? kMemberChars[m - 1] : '_';
    }
    out[static_cast<std::size_t>(members)] = '\n';
}

bool formatMemberSet(CellContext& ctx, std::int64_t& value, int members) {
    members = std::clamp(members, 0, kMaxMembers);
    const std::int64_t mask = memberMask(members);
    const std::int64_t before = value;
    const int key = ctx.key;
    const int member = memberOfKey(key);
    if (ctx.bitFieldResult()) {
        const auto picked = static_cast<std::uint32_t>(ctx.choiceValue);
        for (int m = 1; m <= members; ++m) {
            const std::int64_t bit = std::int64_t{1} << memberBit(m, members);
            // Each member's bit is set or cleared from its popup bit.
            value = (picked & popupBit(m)) ? value | bit : value & ~bit;
        }
        ctx.judge(true, value != before);
    } else if (ctx.committing()) {
        const auto typed = parseMembers(ctx.typed, members);
        if (typed) value = (value & ~mask) | *typed;
        ctx.judge(typed.has_value(), value != before);
    } else if (member != 0 && member <= members) {
        value ^= std::int64_t{1} << memberBit(member, members);
    } else if (key == kKeySpace) {
        // When no member is set, space sets them all; when any is set, it clears them all.
        value = (value & mask) == 0 ? value | mask : value & ~mask;
    } else if (key == kKeyBackspace) {
        value ^= mask;
    }
    memberSetText(ctx.text, value, members);
    ctx.selectAll();
    // The popup opens preloaded with the current members at their popup bits, over members
    // 1..members.
    if (key == kKeyEnter && members > 0) {
        ctx.openBitField = true;
        ctx.bitField = BitFieldSpec{};
        for (int m = 1; m <= members; ++m)
            if ((value >> memberBit(m, members)) & 1) ctx.bitField.value |= popupBit(m);
        ctx.bitField.first = 1;
        ctx.bitField.last = members;
        ctx.bitField.labels = kMemberLabels;
        ctx.bitField.marks = kCheckMarks;
    }
    return value != before;
}

}  // namespace qx
