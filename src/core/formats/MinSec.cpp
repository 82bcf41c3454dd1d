#include "formats/MinSec.h"

#include <algorithm>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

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

// The leading digits of a part; an empty part counts 0.
std::int64_t partValue(std::string_view part) {
    std::int64_t v = 0;
    for (char c : part) {
        if (!textnum::isDigit(c)) break;
        v = v * 10 + (c - '0');
    }
    return v;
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
                                        bool* limited) {
    const std::string kept = textnum::keepOnly(typed, "0123456789:");
    if (kept.size() > shownWidth(spec) || kept.find_first_of("0123456789") == std::string::npos)
        return std::nullopt;
    const std::string_view text(kept);
    const auto colon = text.find(':');
    const std::int64_t minutes = partValue(text.substr(0, colon));
    const std::int64_t seconds =
        colon == std::string_view::npos ? 0 : partValue(text.substr(colon + 1));
    const int c = unitOf(spec);
    std::int64_t v = minutes * (60 / c) + seconds / c;
    if (seconds % c >= c / 2) ++v;
    // Beyond "mm:ss" only what the cell can show is taken back; such a text
    // is never clamped.
    if (kept.size() > kMaxTyped && (v < lowest(spec) || v > highest(spec))) return std::nullopt;
    const std::int64_t in = std::clamp(v, lowest(spec), highest(spec));
    if (limited) *limited = in != v;
    return in;
}

bool formatMinSec(CellContext& ctx, std::int64_t& value, const MinSecSpec& spec) {
    bool changed = false;
    if (ctx.committing()) {
        const auto v = parseMinSec(ctx.typed, spec, &ctx.limited);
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
