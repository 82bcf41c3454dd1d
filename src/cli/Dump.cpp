// qxr dump: every channel of an image, one a line, with the cells of its
// channel sheet as that sheet shows them.
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "image/Banks.h"
#include "items/ChannelBanks.h"
#include "sheets/ModelTree.h"

namespace qx::cli {

int runDump(Context& ctx) {
    Session s(ctx);
    if (int code = s.open(ctx.args.operands[0])) return code;
    using Rows = std::vector<std::vector<std::string>>;
    Rows rows;
    Rows heading;
    ItemAnswer answer;
    // The banks' sheets as the tree opens them, in the tree's order.
    s.doc.buildTree(false)->forEach([&](const ModelTreeNode& node) {
        const int bank = node.bank();
        if (bank < 0 || bankCount(s.doc.image().bytes(), bank) == 0) return;
        const HeadlessSheet sheet = s.sheet(node.sheet, bank);
        const RecordRange channels = bankRange(s.doc.image(), bank);
        auto row = [&](int r) {
            std::vector<std::string> line;
            for (int c = 0; c < sheet.colCount(); ++c) {
                sheet.query(s.doc.cells(), c, r, answer);
                line.push_back(oneLine(answer.text));
            }
            return line;
        };
        // The caption rows once, and again only where a bank's differ.
        const int fixed = sheet.layout().fixedRows();
        Rows head;
        for (int r = 0; r < fixed; ++r)
            head.push_back(row(r));
        if (head != heading) rows.insert(rows.end(), head.begin(), head.end());
        heading = std::move(head);
        // The rows of the bank's channels, not the one for a new channel.
        for (int r = fixed; r < sheet.rowCount(); ++r) {
            const Cell& number = sheet.layout().cell(0, r);
            if (isChannelCell(number.cellType) && !channels.outside(number.index))
                rows.push_back(row(r));
        }
    });
    printTable(rows, false);
    return 0;
}

}  // namespace qx::cli
