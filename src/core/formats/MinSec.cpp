#include "formats/MinSec.h"

#include <algorithm>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

using textnum::refuse;

constexpr std::size_t kMaxTyped = 5;  // "mm:ss"

int unitOf(const MinSecSpec& spec) {
    return spec.unitSeconds > 0 ? spec.unitSeconds : 1;
}

std::int64_t lowest(const MinSecSpec& spec) {
    return spec.minSeconds / unitOf(spec);
}

std::int64_t highest(const MinSecSpec& spec) {
    return spec.maxSeconds / unitOf(spec);
}

// A part of "mm:ss": digits only, an empty part counting 0.
bool readPart(std::string_view part, std::int64_t& v, std::string* why) {
    v = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == ':') return refuse(why, "a second ':'");
        if (!textnum::isDigit(c)) return refuse(why, textnum::strayCharacter(part, i));
        v = std::min<std::int64_t>(v * 10 + (c - '0'), 1'000'000'000);
    }
    return true;
}

// The typed time in seconds, and how many of its characters count against
// the width "mm:ss" (its digits, point and colon).
bool readSeconds(std::string_view text, std::int64_t& seconds, std::size_t& width,
                 std::string* why) {
    // Without a digit the form the cell takes tells what is wanted.
    if (std::none_of(text.begin(), text.end(), textnum::isDigit)) return false;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        const auto minutes = textnum::readNumber(text, {"min", false}, why);
        if (!minutes) return false;
        width = static_cast<std::size_t>(std::count_if(
            text.begin(), text.end(), [](char c) { return textnum::isDigit(c) || c == '.'; }));
        textnum::Decimal d = *minutes;
        for (; d.scale > 9; --d.scale)
            d.digits /= 10;
        // A year of minutes is beyond every time of the cell.
        const bool huge = d.huge || d.digits / textnum::pow10(d.scale) > 525600;
        seconds = huge ? textnum::kSaturated
                       : (d.digits * 60 + textnum::pow10(d.scale) / 2) / textnum::pow10(d.scale);
        return true;
    }
    std::int64_t m = 0, sec = 0;
    if (!readPart(text.substr(0, colon), m, why) || !readPart(text.substr(colon + 1), sec, why))
        return false;
    width = text.size();
    seconds = m * 60 + sec;
    return true;
}

// Minutes of 100 and more show as "mmm:ss": a shown value must type back.
std::size_t shownWidth(const MinSecSpec& spec) {
    std::string widest;
    minSecText(widest, highest(spec), spec);
    return std::max(kMaxTyped, widest.size());
}

}  // namespace

void minSecText(std::string& out, std::int64_t value, const MinSecSpec& spec) {
    const int c = unitOf(spec);
    const std::int64_t perMinute = 60 / c;
    textnum::assignFormat(out, "%2lld:%02lld", static_cast<long long>(value / perMinute),
                          static_cast<long long>(c * (value % perMinute)));
}

std::optional<std::int64_t> parseMinSec(std::string_view typed, const MinSecSpec& spec,
                                        bool* limited, std::string* why) {
    std::int64_t seconds = 0;
    std::size_t width = 0;
    if (!readSeconds(textnum::trim(typed), seconds, width, why)) return std::nullopt;
    if (width > shownWidth(spec)) {
        refuse(why, "more digits than \"mm:ss\" has");
        return std::nullopt;
    }
    const int c = unitOf(spec);
    std::int64_t v = seconds / c;
    if (seconds % c >= c / 2) ++v;
    // Beyond "mm:ss" only what the cell can show is taken back; such a text
    // is never clamped.
    if (width > kMaxTyped && (v < lowest(spec) || v > highest(spec))) return std::nullopt;
    const std::int64_t in = std::clamp(v, lowest(spec), highest(spec));
    if (limited) *limited = in != v;
    return in;
}

bool formatMinSec(CellContext& ctx, std::int64_t& value, const MinSecSpec& spec) {
    bool changed = false;
    if (ctx.committing()) {
        const auto v = parseMinSec(ctx.typed, spec, &ctx.limited, &ctx.why);
        if (v) {
            changed = *v != value;
            value = *v;
        }
        ctx.judge(v.has_value(), changed);
    }
    if (ctx.keyPressed()) {
        const int key = ctx.key;
        if (key == kKeySpace) {
            value = value + 1 > highest(spec) ? lowest(spec) : value + 1;
            changed = true;
        } else if (key == kKeyBackspace) {
            value = value - 1 < lowest(spec) ? highest(spec) : value - 1;
            changed = true;
        }
    }
    minSecText(ctx.text, value, spec);
    ctx.selectAll();
    if (ctx.key == kKeyEnter) {
        const std::string shown(textnum::trim(ctx.text));
        ctx.editText(shown);
    } else if (textnum::isDigit(ctx.keyChar()) || ctx.key == ':') {
        ctx.editWith(static_cast<char>(ctx.key));
    }
    return changed;
}

}  // namespace qx
