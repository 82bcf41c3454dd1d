/*
 * Reads the "_Body" lines of a key into a tree of outline nodes under one basic cell parsed from
 * "_BasicCell". Builder keeps one cursor, `next`, over the collected lines that all its recursive
 * level calls share. Each call consumes lines of its own depth, recurses on deeper ones and
 * returns on a shallower one, leaving that line for a caller.
 */
#include "overlay/Outline.h"

#include <string>

#include "overlay/CellParser.h"
#include "overlay/GTex.h"

namespace qx {
namespace {

struct Builder {
    const std::vector<std::string>& lines;
    CellParser& parser;
    const Cell* basic;
    std::size_t next = 0;

    OutlineNode node(const std::string& line, int depth) {
        OutlineNode n;
        n.depth = depth;
        // A line without "+" parses as an empty cell, still inheriting from the basic cell.
        const std::size_t plus = line.find('+');
        const std::string_view cell = plus == std::string::npos
                                          ? std::string_view{}
                                          : std::string_view(line).substr(plus + 1);
        parser.parseNextCell(cell, n.cell, basic, nullptr);
        return n;
    }

    // Adds the lines of one level, starting at `next`, to `siblings`.
    void level(std::vector<OutlineNode>& siblings) {
        // Callers make sure `next` is in range; this first line fixes the depth of the whole
        // level.
        const int depth = outlineDepth(lines[next]);
        siblings.push_back(node(lines[next++], depth));
        while (next < lines.size()) {
            const int d = outlineDepth(lines[next]);
            // Depths 0, 2, 2, 0 give a root holding two children, then a second root: any deeper
            // line nests under the last sibling.
            if (d > depth) {
                level(siblings.back().children);
            } else if (d == depth) {
                siblings.push_back(node(lines[next++], depth));
            } else {
                // The shallower line is not consumed, so the enclosing level compares it with its
                // own depth.
                return;
            }
        }
    }
};

int countNodes(const std::vector<OutlineNode>& nodes) {
    int n = 0;
    for (const auto& node : nodes)
        n += 1 + countNodes(node.children);
    return n;
}

}  // namespace

int outlineDepth(std::string_view line) {
    const std::size_t plus = line.find('+');
    return static_cast<int>(plus == std::string_view::npos ? line.size() : plus);
}

int Outline::nodeCount() const {
    return countNodes(roots);
}

Outline buildOutline(std::string_view key, cmcGTex& texts, CellParser& parser) {
    const std::string k(key);
    Outline outline;
    outline.basic = std::make_unique<Cell>();
    parser.parseNextCell(texts.text(k + "_BasicCell", 0), *outline.basic, nullptr, nullptr);

    std::vector<std::string> lines;
    const std::string bodyKey = k + "_Body";
    for (int n = 0;; ++n) {
        std::string line = texts.text(bodyKey, n);
        // Collection stops only at a line beginning with "#"; an empty line stays as a node of
        // depth 0.
        if (!line.empty() && line[0] == '#') break;
        lines.push_back(std::move(line));
    }
    Builder b{lines, parser, outline.basic.get()};
    // A line shallower than the first closes the first level; the next level
    // at the top starts anew, still without a parent.
    while (b.next < lines.size())
        b.level(outline.roots);
    return outline;
}

}  // namespace qx
