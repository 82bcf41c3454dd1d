#include "formats/TextFormat.h"

#include <algorithm>

#include "formats/TextNumbers.h"

namespace qx {
namespace {

bool printable(char c) {
    return c >= 32 && c <= 126;
}

bool wantsParse(const CellContext& ctx) {
    return ctx.mode == CellMode::Commit || ctx.mode == CellMode::Typing;
}

void handleKey(CellContext& ctx) {
    if (ctx.key == kKeyEnter || ctx.key == kKeySpace || ctx.key == kKeyBackspace) {
        ctx.beginEdit = true;  // on the text just shown, all of it selected
    } else if (ctx.keyChar() != 0) {
        ctx.editWith(ctx.keyChar());
    }
}

}  // namespace

void textShown(std::string& out, std::string_view stored) {
    out.assign(stored);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return !printable(c); }, ' ');
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
}

std::string textStored(std::string_view typed, std::size_t n) {
    std::string out(n, ' ');
    for (std::size_t i = 0; i < n && i < typed.size(); ++i)
        out[i] = printable(typed[i]) ? typed[i] : ' ';
    return out;
}

bool formatText(CellContext& ctx, std::span<std::uint8_t> bytes) {
    bool changed = false;
    if (wantsParse(ctx)) {
        const std::string stored = textStored(ctx.typed, bytes.size());
        changed =
            !std::equal(bytes.begin(), bytes.end(), stored.begin(),
                        [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
        std::copy(stored.begin(), stored.end(), bytes.begin());
    }
    textShown(ctx.text,
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ctx.selectAll();
    handleKey(ctx);
    return changed;
}

bool formatText(CellContext& ctx, cmcFieldAccess& fa, FieldId field, std::size_t n) {
    bool changed = false;
    if (wantsParse(ctx)) {
        std::string stored = textStored(ctx.typed, n);
        if (stored != fa.text(field)) {
            fa.setText(field, stored);
            changed = true;
        }
    }
    textShown(ctx.text, fa.text(field));
    ctx.selectAll();
    handleKey(ctx);
    return changed;
}

}  // namespace qx
