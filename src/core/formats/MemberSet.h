#pragma once

#include <cstdint>
#include <string>

#include "formats/CellContext.h"

namespace qx {

inline constexpr int kMaxMembers = 11;

// Members 1..b of a list, one bit each: with b <= 8 member m is bit 8 - m of
// a byte, otherwise bit b - m (member 1 the most significant of b bits).
// Bits that are no member's are never touched.
int memberBit(int member, int members);
std::int64_t memberMask(int members);

// One character per member ("1"-"9", "0" for 10, "Z" for 11, "_" when clear)
// and a line feed.
void memberSetText(std::string& out, std::int64_t value, int members);

bool formatMemberSet(CellContext& ctx, std::int64_t& value, int members);

}  // namespace qx
