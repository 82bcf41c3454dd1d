#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "overlay/ItemIds.h"

// Per-item parameters of the numeric formats, keyed by item id: a misspelt
// item does not compile.
namespace qx {

// Value v in units of 10^-stored, shown with `shown` decimals.
struct FixedPointSpec {
    item::Id item = item::CL_Null;
    int stored = 0;
    int shown = 1;
    double minimum = 0;  // in shown units; rounded to stored units on use
    double maximum = 0;
    std::int64_t step = 1;  // in stored units
    bool spin = false;      // space and backspace step the value
    // The unit a typed value may end with, as the column caption names it.
    std::string_view unit;
};

inline constexpr std::int32_t kNoAddress = -1;

// Timer in units of 1/unitsPerSecond second. Byte timers name their byte of
// the memory image; the others live in a record field.
struct TimerSpec {
    item::Id item = item::CL_Null;
    std::int32_t address = kNoAddress;
    int unitsPerSecond = 1;
    std::int64_t minimum = 0;
    std::int64_t maximum = 255;
    bool off = false;  // 0 shows the "off" text
    int trim = 0;      // trailing zeros removed from the shown text
};

// Value in units of unitSeconds (a divisor of 60); bounds in seconds.
struct MinSecSpec {
    item::Id item = item::CL_Null;
    int minSeconds = 0;
    int maxSeconds = 0;
    int unitSeconds = 1;
};

std::span<const FixedPointSpec> fixedPointItems();
std::span<const TimerSpec> timerItems();
std::span<const MinSecSpec> minSecItems();

// nullptr when the item has no entry.
const FixedPointSpec* findFixedPoint(item::Id item);
const TimerSpec* findTimer(item::Id item);
const MinSecSpec* findMinSec(item::Id item);

}  // namespace qx
