/*
 * Turns one overlay row into cells. The row is split at unescaped '|', and each cell's text is
 * split by braces into attributes and display text. Attributes set alignment and flags with single
 * characters. Parenthesised groups name cell models, colour, font, item reference, counters, image
 * index, popup menu or item flags. Display text is trimmed and unescaped, with counter values
 * inserted. The counters are shared by the cells of one layout, so the parse order matters: a
 * counter stepped in one cell is seen in the next.
 */
#include "overlay/CellParser.h"

#include <cstdio>

#include "common/Fatal.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "overlay/TextScan.h"

namespace qx {
namespace {

// Cell models name one another; a model that reaches itself would recurse
// without end.
constexpr int kMaxModelDepth = 16;
// An inserted counter keeps at most six characters; -2147483648 would be cut to "-21474".
constexpr std::size_t kMaxInsertionChars = 6;

[[noreturn]] void counterError() {
    fatal("Ch No. Error");
}

// "@ch" and one digit not followed by another: the counter's number, with
// `used` set to the 4 characters taken. Anything else is fatal.
int counterNumber(std::string_view s, const Counters* counters, std::size_t& used) {
    // Only exactly one digit passes: "@ch3" gives 3 and "@ch12" is fatal. So is any counter
    // reference made without a counter set.
    if (!counters || s.size() < 4 || !s.starts_with("@ch") || !scan::isDigit(s[3]) ||
        (s.size() > 4 && scan::isDigit(s[4])))
        counterError();
    used = 4;
    return s[3] - '0';
}

// Index of the first `c` in s[from..] that is not escaped; npos when none.
std::size_t findPlain(std::string_view s, char c, std::size_t from) {
    // Steps whole characters, so the second byte of a two-byte character is never taken for `c`; a
    // backslash also skips the character after it. In "a\|b|c", the first plain '|' is at index 4.
    std::size_t i = from;
    while (i < s.size()) {
        if (s[i] == c) return i;
        if (s[i] == '\\') {
            i += 1 + (i + 1 < s.size() ? scan::charWidth(s, i + 1) : 0);
        } else {
            i += scan::charWidth(s, i);
        }
    }
    return std::string_view::npos;
}

// Control bytes, the space and DEL.
bool isTrimmed(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

// Added as unsigned so an overflow wraps instead of being undefined: INT32_MAX + 1 gives
// INT32_MIN.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

CellParser::CellParser(cmcGTex& models) : models_(models) {}

// A row without a bar is one whole cell with an empty rest. "A|B" gives "A" and leaves "B". A
// trailing bar leaves nothing after it, so "A|" and "A" both hold one cell.
std::string_view CellParser::splitCell(std::string_view row, std::string_view& cellText) {
    const std::size_t bar = findPlain(row, '|', 0);
    if (bar == std::string_view::npos) {
        cellText = row;
        return {};
    }
    cellText = row.substr(0, bar);
    return row.substr(bar + 1);
}

// "A||B" counts 3, with an empty middle cell; an empty row counts 0.
int CellParser::countCells(std::string_view row) {
    int n = 0;
    while (!row.empty()) {
        std::string_view cell;
        row = splitCell(row, cell);
        ++n;
    }
    return n;
}

std::string_view CellParser::parseNextCell(std::string_view row, Cell& cell, const Cell* basic,
                                           Counters* counters) {
    std::string_view text;
    const std::string_view rest = splitCell(row, text);
    // Reset first, so nothing of the previously parsed cell carries over, only the basic cell's
    // values.
    cell.reset(basic);

    // Braces switch between attribute and display text; they are never escaped.
    attributes_.clear();
    display_.clear();
    std::string* target = &display_;
    std::size_t run = 0;  // start of the run of bytes that goes to `target`
    // Braces do not nest: each '{' sends what follows to the attributes and each '}' sends it
    // back. So "a{S}b" gives display "ab" and attributes "S", and an unclosed '{' sends the rest
    // to the attributes.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t w = scan::charWidth(text, i);
        if (w == 1 && (text[i] == '{' || text[i] == '}')) {
            target->append(text.substr(run, i - run));
            target = text[i] == '{' ? &attributes_ : &display_;
            run = i + 1;
        }
        i += w;
    }
    target->append(text.substr(run));
    // Groups first, so that a counter stepped in this cell shows its new value.
    applyAttributes(cell, attributes_, counters);
    setDisplayText(cell, display_, counters);
    return rest;
}

// Any character right after '!' uses up the negation, even one that ignores it, such as an
// alignment sign, a group or a two-byte character. Only the W, H, +, B, S and T flags are cleared
// by it: "!S" clears S.
void CellParser::applyAttributes(Cell& cell, std::string_view s, Counters* counters) {
    bool negate = false;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t w = scan::charWidth(s, i);
        const char c = s[i];
        const bool clear = negate;
        negate = false;
        if (w == 2) {
            i += 2;
            continue;
        }
        if (c == '\\') {
            i += 1 + (i + 1 < s.size() ? scan::charWidth(s, i + 1) : 0);
            continue;
        }
        if (c == '(') {
            // An unclosed group runs to the end of the attributes.
            std::size_t end = findPlain(s, ')', i + 1);
            if (end == std::string_view::npos) end = s.size();
            applyGroup(cell, s.substr(i + 1, end - i - 1), counters);
            i = end + 1;
            continue;
        }
        auto setLayout = [&](std::uint8_t bit) {
            cell.layoutFlags =
                static_cast<std::uint8_t>(clear ? cell.layoutFlags & ~bit : cell.layoutFlags | bit);
        };
        auto setOption = [&](std::uint8_t bit) {
            cell.optionFlags =
                static_cast<std::uint8_t>(clear ? cell.optionFlags & ~bit : cell.optionFlags | bit);
        };
        // Alignment replaces both bits of its axis, so "><" leaves the cell left-aligned.
        auto setAlign = [&](std::uint8_t mask, int shift, int value) {
            cell.layoutFlags =
                static_cast<std::uint8_t>((cell.layoutFlags & ~mask) | (value << shift));
        };
        switch (c) {
            case '<':
                setAlign(kAlignHorzMask, 0, 0);
                break;
            case '^':
                setAlign(kAlignHorzMask, 0, 1);
                break;
            case '>':
                setAlign(kAlignHorzMask, 0, 2);
                break;
            case '~':
                setAlign(kAlignVertMask, 2, 0);
                break;
            case '-':
                setAlign(kAlignVertMask, 2, 1);
                break;
            case '_':
                setAlign(kAlignVertMask, 2, 2);
                break;
            case 'W':
                setLayout(kFlagW);
                break;
            case 'H':
                setLayout(kFlagH);
                break;
            case '+':
                setLayout(kFlagJoin);
                break;
            case 'B':
                setLayout(kFlagB);
                break;
            case 'S':
                setOption(kFlagS);
                break;
            case 'T':
                setOption(kFlagT);
                break;
            case '!':
                negate = true;
                break;
            default:
                break;
        }
        ++i;
    }
}

// The group's kind is chosen by its prefix. `value` is what follows the first '='; it is empty
// when there is none.
void CellParser::applyGroup(Cell& cell, std::string_view g, Counters* counters) {
    const std::size_t eq = g.find('=');
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : g.substr(eq + 1);
    if (g.starts_with("$")) {
        const std::string_view name = g.substr(1);
        // Checked before the counter is raised, so a model that names itself stops with a fatal
        // error after 16 levels instead of recursing without end.
        if (modelDepth_ >= kMaxModelDepth)
            fatal("Cell model nested too deeply.\n'" + std::string(name) + "'");
        const std::string& model = cellModel(name);
        // Raises modelDepth_ for the nested parse and lowers it again when the scope ends.
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(++depth) {}
            ~Depth() { --d; }
        } depth(modelDepth_);
        applyAttributes(cell, model, counters);
    } else if (g.starts_with("Color")) {
        if (eq == std::string_view::npos) return;
        if (auto color = colorOfName(value)) cell.color = *color;
    } else if (g.starts_with("Font")) {
        // The first Font group of a cell copies the inherited font, or a default one, so the spec
        // edits on top of it. Later Font groups edit that copy.
        if (!cell.font) {
            const Font* inherited = cell.basic ? cell.basic->effectiveFont() : nullptr;
            cell.font = inherited ? *inherited : Font{};
        }
        if (eq != std::string_view::npos) applyFontSpec(*cell.font, value);
    } else if (g.starts_with("%")) {
        applyItemReference(cell, g.substr(1), counters);
    } else if (g.starts_with("@")) {
        std::size_t used;
        const int n = counterNumber(g, counters, used);
        const std::string_view op = scan::skipBlanks(g.substr(used));
        // "@ch2++" steps counter 2 with wrap-around and "@ch2=5" sets it; any other operation is
        // ignored.
        if (op.starts_with("++")) {
            (*counters)[n] = wrapAdd((*counters)[n], 1);
        } else if (op.starts_with("=")) {
            (*counters)[n] = scan::decimal(op.substr(1));
        }
    } else if (g.starts_with("ImageIndex")) {
        if (eq != std::string_view::npos) cell.imageIndex = scan::decimal(value);
    } else if (g.starts_with("PopupMenu")) {
        if (eq != std::string_view::npos) cell.popupMenu.assign(value);
    } else if (g.starts_with("Flag")) {
        // Only "Flag" plus a digit 0-7, '=' and 0 or 1 counts, as in "Flag3=1"; "Flag8=1" or
        // "Flag3=2" is ignored.
        if (g.size() >= 7 && g[4] >= '0' && g[4] <= '7' && g[5] == '=' &&
            (g[6] == '0' || g[6] == '1'))
            cell.setFlag(g[4] - '0', g[6] == '1');
    }
}

// "Sel.Name[@ch1]:a.b" gives cell type "Sel", item "Name", index = counter 1 and argument "a.b".
void CellParser::applyItemReference(Cell& cell, std::string_view ref, Counters* counters) {
    // [cell type "."] item ["[" index "]"] [":" argument]. Only a "." before the
    // index and argument separates a cell type: an argument may hold dots.
    std::size_t head = 0;
    while (head < ref.size() && ref[head] != '.' && ref[head] != '[' && ref[head] != ':')
        ++head;
    // A '.' right after a backslash does not split; the item name then keeps the backslash and the
    // dot.
    if (head < ref.size() && ref[head] == '.' && (head == 0 || ref[head - 1] != '\\')) {
        cell.cellType = cellTypeOfName(ref.substr(0, head));
        ref = ref.substr(head + 1);
    }
    std::size_t nameEnd = 0;
    while (nameEnd < ref.size() && ref[nameEnd] != '[' && ref[nameEnd] != ':')
        ++nameEnd;
    cell.item = itemIdOfName(ref.substr(0, nameEnd));
    ref = ref.substr(nameEnd);

    if (!ref.empty() && ref[0] == '[') {
        const std::size_t close = ref.find(']');
        const std::string_view index =
            ref.substr(1, close == std::string_view::npos ? ref.npos : close - 1);
        if (!index.empty() && index[0] == '@') {
            // The number first: it checks that there is a counter set at all.
            std::size_t used;
            const int n = counterNumber(index, counters, used);
            cell.index = (*counters)[n];
        } else {
            cell.index = scan::decimal(index);
        }
        ref = close == std::string_view::npos ? std::string_view{} : ref.substr(close + 1);
    }
    if (!ref.empty() && ref[0] == ':') {
        const std::string_view arg = ref.substr(1);
        cell.argument.clear();
        // A backslash is dropped and the character after it is kept as it is; a backslash at the
        // end is dropped.
        for (std::size_t i = 0; i < arg.size();) {
            if (arg[i] == '\\') {
                if (++i >= arg.size()) break;
            }
            const std::size_t w = scan::charWidth(arg, i);
            cell.argument.append(arg.substr(i, w));
            i += w;
        }
    }
}

// Trimmed, then unescaped. "\n" or "\N" makes a line break and "\_" a space. "\(@ch2+1)" inserts
// counter 2 plus 1, so 9 shows "10". Any other escaped character is kept as it is, as in "\|".
void CellParser::setDisplayText(Cell& cell, std::string_view s, const Counters* counters) {
    while (!s.empty() && isTrimmed(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && isTrimmed(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    std::string& out = cell.text;
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t w = scan::charWidth(s, i);
        if (w == 2 || s[i] != '\\') {
            out.append(s.substr(i, w));
            i += w;
            continue;
        }
        if (i + 1 >= s.size()) break;  // a lone backslash at the end escapes nothing
        const char d = s[i + 1];
        if (d == 'N' || d == 'n') {
            out += '\n';
            i += 2;
        } else if (d == '_') {
            out += ' ';
            i += 2;
        } else if (d == '(') {
            std::size_t close = s.find(')', i + 2);
            if (close == std::string_view::npos) close = s.size();
            std::string inner;
            // Blanks are removed, so "\( @ch2 + 1 )" reads like "\(@ch2+1)".
            for (char c : s.substr(i + 2, close - i - 2)) {
                if (!scan::isBlank(c)) inner += c;
            }
            std::size_t used;
            const int n = counterNumber(inner, counters, used);
            std::int32_t add = 0;
            const std::string_view more = std::string_view(inner).substr(used);
            if (!more.empty()) {
                // Only '+' and a number may follow the counter; anything else is fatal.
                if (more[0] != '+') counterError();
                add = scan::decimal(more.substr(1));
            }
            char number[16];
            std::snprintf(number, sizeof number, "%d", wrapAdd((*counters)[n], add));
            out.append(number,
                       std::min(std::char_traits<char>::length(number), kMaxInsertionChars));
            // With no ')', `close` is the text's size, so i passes the end and the loop stops.
            i = close + 1;
        } else {
            const std::size_t dw = scan::charWidth(s, i + 1);
            out.append(s.substr(i + 1, dw));
            i += 1 + dw;
        }
    }
}

// Each model is fetched from the text source once, as "CellModel_" and its name, then served from
// the cache.
const std::string& CellParser::cellModel(std::string_view name) {
    if (auto it = modelCache_.find(name); it != modelCache_.end()) return it->second;
    std::string text = models_.text("CellModel_" + std::string(name), 0);
    return modelCache_.emplace(std::string(name), std::move(text)).first->second;
}

}  // namespace qx
