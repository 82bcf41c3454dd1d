#include "app/ImageCompare.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "app/Document.h"
#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "image/FieldLayout.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "items/ChannelItems.h"
#include "items/ItemTable.h"
#include "items/RadioSettings.h"
#include "overlay/Names.h"
#include "sheets/RepeaterSet.h"
#include "sheets/SheetView.h"

namespace qx {
namespace {

constexpr std::string_view kCloneInfoSheet = "GI_Sheet_CloneInfo";

// Cells that show a setting of the image: those a user selects to change.
// Captions, commands and check entries differ by nothing an image holds, and
// the counts a sheet shows (channels in use, free) follow from the records
// that are told themselves.
bool valueCell(const Cell& cell) {
    if (cell.item < 0 || cell.item >= kNoItem || !cell.selectable()) return false;
    const items::Entry& e = items::entryOf(cell.item);
    const items::Family f = e.family;
    if (f == items::Family::Channel) {
        using R = items::ChannelRule;
        switch (items::channelRows()[e.row].rule) {
            case R::BankSize:
            case R::BankRepeaters:
            case R::BankUsed:
            case R::UsedTotal:
            case R::UsedLeft:
            case R::UsedQty:
            case R::SelBankFree:
                return false;
            default:
                return true;
        }
    }
    return f == items::Family::Setting || f == items::Family::Field || f == items::Family::Own ||
           f == items::Family::Channel;
}

// One value cell of a record's row.
struct RecordCell {
    int item;
    int col;
    int row;
    std::string text;
};

// A record (channel, repeater) as its sheet shows it; `key` is all it shows,
// which matches it to the other image's records.
struct RecordRow {
    std::vector<RecordCell> cells;
    std::string key;
};

// The names of one built sheet's cells, made only when a difference needs
// them. On a sheet of records the captions head the columns above every
// record, and a record's label is one for its whole row: each is asked once.
class SheetNames {
public:
    SheetNames(const SheetLayout& layout, ItemHandler& handler)
        : layout_(layout), items_(handler) {}

    SheetView& view() {
        if (!view_) view_.emplace(layout_, items_);
        return *view_;
    }
    const std::string& rowLabel(int col, int row) {
        auto [it, added] = labels_.try_emplace(row);
        if (added) it->second = view().rowLabel(col, row);
        return it->second;
    }
    const std::string& column(int col, int row) {
        auto [it, added] = columns_.try_emplace(col);
        if (added) it->second = view().columnCaption(col, row);
        return it->second;
    }

private:
    const SheetLayout& layout_;
    HandlerItems items_;
    std::optional<SheetView> view_;
    std::map<int, std::string> labels_;
    std::map<int, std::string> columns_;
};

class Comparer {
public:
    Comparer(Document& mine, Document& other) : a_(mine), b_(other) {}

    bool wanted(int g) const { return bank_ < 0 || bank_ == g; }

    ImageComparison run(const CompareOptions& options) {
        bank_ = options.bank;
        if (options.placesOn) {
            placesOnly_ = true;
            compare({*options.placesOn, options.placesOn->key});
            return std::move(out_);
        }
        const auto tree = a_.buildTree(false);
        tree->forEach([&](const ModelTreeNode& n) {
            const int g = n.bank();
            if (g >= 0 && g < kBanks && bankNodes_[g].first.empty())
                bankNodes_[g] = {n.caption, n.sheet.text};
        });
        for (const Document::OpenableSheet& s : a_.openableSheets(false)) {
            if (!options.sheetKey.empty() && s.sheet.key != options.sheetKey) continue;
            // The clone information tells the radio's last identity, which
            // no image holds.
            if (s.sheet.key == kCloneInfoSheet) continue;
            compare(s);
        }
        if (options.sheetKey.empty()) unshownBytes();
        return std::move(out_);
    }

private:
    void compare(const Document::OpenableSheet& s) {
        if (s.sheet.sheetKind() == SheetKind::Channel)
            channelSheet(s);
        else if (s.sheet.key == RepeaterSet::kLayout)
            repeaterSheet(s);
        else
            settingSheet(s);
    }

    void settingSheet(const Document::OpenableSheet& s) {
        const SheetLayout la = a_.buildSheet(s.sheet, 0);
        const SheetLayout lb = b_.buildSheet(s.sheet, 0);
        SheetNames na(la, a_.cells()), nb(lb, b_.cells());
        std::set<std::pair<int, int>> seen;
        // This image's layout first; a cell only the other's directives lay
        // out is told where the other shows it.
        for (auto [layout, names] : {std::pair{&la, &na}, std::pair{&lb, &nb}}) {
            for (int r = 0; r < layout->rowCount(); ++r)
                for (int c = 0; c < layout->colCount(); ++c) {
                    const Cell& cell = layout->cell(c, r);
                    if (!valueCell(cell) || !seen.insert({cell.item, cell.index}).second) continue;
                    shownItems_[static_cast<std::size_t>(cell.item)] = true;
                    const CellRef ref = CellRef::in(*layout, cell);
                    a_.cells().query(ref, qa_);
                    b_.cells().query(ref, qb_);
                    if (qa_.text == qb_.text) continue;
                    if (!told_.insert({cell.item, cell.index}).second) continue;
                    bool caption = false;
                    std::string label = placesOnly_ ? "" : names->view().rowLabel(c, r, &caption);
                    // A setting's own caption names it; the caption above
                    // it heads a group of settings.
                    std::string column =
                        caption || placesOnly_ ? "" : names->view().columnCaption(c, r);
                    out_.differences.push_back({.sheet = s.sheet.text,
                                                .sheetCaption = s.caption,
                                                .col = c,
                                                .row = r,
                                                .rowLabel = std::move(label),
                                                .column = std::move(column),
                                                .item = std::string(itemName(cell.item)),
                                                .before = qa_.text,
                                                .after = qb_.text});
                }
        }
    }

    void channelSheet(const Document::OpenableSheet& s) {
        // The counts follow from the channels, which are told one by one.
        countsShown_.push_back({place::kBankCounts, 2 * kBanks});
        // The sheet for any bank: its descriptor without the bank it names.
        const SheetDescriptor d = parseSheetDescriptor("[" + s.sheet.kind + "]" + s.sheet.key);
        for (int g = 0; g < kBanks; ++g) {
            if (!wanted(g)) continue;
            if (bankCount(a_.image().bytes(), g) == 0 && bankCount(b_.image().bytes(), g) == 0)
                continue;
            const auto& [caption, descriptor] = bankNodes_[g];
            recordSheet(d, g, caption.empty() ? s.caption : caption,
                        descriptor.empty() ? s.sheet.text : descriptor);
        }
    }

    void repeaterSheet(const Document::OpenableSheet& s) {
        countsShown_.push_back({place::kRepeaterCounts, kBanks});
        for (int g = 0; g < kBanks; ++g) {
            if (!wanted(g)) continue;
            if (repeaterGroupCount(a_.image().bytes(), g) == 0 &&
                repeaterGroupCount(b_.image().bytes(), g) == 0)
                continue;
            // Its window is opened from the bank operation sheet, one site
            // at a time, and named by the site as the tree names banks.
            recordSheet(s.sheet, g, "Repeater site " + std::to_string(bankNumber(g)), s.sheet.text);
        }
    }

    std::vector<RecordRow> recordRows(Document& doc, const SheetLayout& layout,
                                      const RecordRange& range) {
        std::vector<RecordRow> rows(static_cast<std::size_t>(std::max(range.count, 0)));
        ItemAnswer& answer = &doc == &a_ ? qa_ : qb_;
        // The fixed columns number the rows: a channel's place, not its
        // setting.
        for (int r = 0; r < layout.rowCount(); ++r)
            for (int c = layout.fixedCols(); c < layout.colCount(); ++c) {
                const Cell& cell = layout.cell(c, r);
                if (!valueCell(cell)) continue;
                const int at = cell.index - range.first;
                if (at < 0 || at >= range.count) continue;  // the new row
                RecordRow& row = rows[static_cast<std::size_t>(at)];
                if (row.cells.empty())
                    row.cells.reserve(static_cast<std::size_t>(layout.colCount()));
                if (std::any_of(row.cells.begin(), row.cells.end(),
                                [&](const RecordCell& rc) { return rc.item == cell.item; }))
                    continue;
                shownItems_[static_cast<std::size_t>(cell.item)] = true;
                doc.cells().query(CellRef::in(layout, cell), answer);
                row.cells.push_back({cell.item, c, r, answer.text});
                row.key += answer.text;
                row.key += '\x1f';
            }
        return rows;
    }

    void recordSheet(const SheetDescriptor& d, int g, const std::string& caption,
                     const std::string& descriptor) {
        const SheetSetup sa = a_.sheet(d, g);
        const SheetSetup sb = b_.sheet(d, g);
        const SheetLayout la = buildSheet(d.key, a_.texts(), a_.parser(), sa.options);
        const SheetLayout lb = buildSheet(d.key, b_.texts(), b_.parser(), sb.options);
        std::vector<RecordRow> ra = recordRows(a_, la, sa.records);
        std::vector<RecordRow> rb = recordRows(b_, lb, sb.records);
        SheetNames na(la, a_.cells()), nb(lb, b_.cells());
        // At most every cell of a record here, or the record itself, and
        // every record there.
        std::size_t most = out_.differences.size() + ra.size() + rb.size();
        for (const RecordRow& row : ra)
            most += row.cells.size();
        // Grown by half again at least, as pushing would: a list of many
        // sheets moves a few times, not once a sheet.
        if (most > out_.differences.capacity())
            out_.differences.reserve(std::max(most, out_.differences.capacity() * 3 / 2));

        auto base = [&] {
            SettingDifference diff;
            diff.sheet = descriptor;
            diff.sheetCaption = caption;
            diff.bank = g;
            return diff;
        };
        auto whole = [&](SettingDifference::Kind kind, const RecordRow& row, SheetNames& names) {
            if (row.cells.empty()) return;
            SettingDifference diff = base();
            diff.kind = kind;
            diff.col = row.cells.front().col;
            diff.row = row.cells.front().row;
            if (!placesOnly_) diff.rowLabel = names.rowLabel(diff.col, diff.row);
            std::string text;
            for (const RecordCell& c : row.cells) {
                const std::string_view shown = textnum::trim(c.text);
                if (shown.empty()) continue;
                if (!text.empty()) text += " | ";
                text += shown;
            }
            (kind == SettingDifference::Kind::Added ? diff.after : diff.before) = text;
            out_.differences.push_back(std::move(diff));
        };
        // Each record is told once, by change or as a whole: its texts move
        // into the differences.
        auto changed = [&](RecordRow& x, RecordRow& y) {
            for (RecordCell& cx : x.cells) {
                auto cy = std::find_if(y.cells.begin(), y.cells.end(),
                                       [&](const RecordCell& c) { return c.item == cx.item; });
                std::string after;
                if (cy != y.cells.end()) after = std::move(cy->text);
                if (cx.text == after) continue;
                SettingDifference& diff = out_.differences.emplace_back(base());
                diff.col = cx.col;
                diff.row = cx.row;
                if (!placesOnly_) {
                    diff.rowLabel = na.rowLabel(cx.col, cx.row);
                    diff.column = na.column(cx.col, cx.row);
                }
                diff.item = itemName(cx.item);
                diff.before = std::move(cx.text);
                diff.after = std::move(after);
            }
        };

        // The longest run of records both hold unchanged, in order; between
        // two of its records the rest pair up by place, and what is left
        // over came or went.
        const std::size_t n = ra.size(), m = rb.size();
        std::size_t head = 0;
        while (head < n && head < m && ra[head].key == rb[head].key)
            ++head;
        std::size_t tail = 0;
        while (tail < n - head && tail < m - head && ra[n - 1 - tail].key == rb[m - 1 - tail].key)
            ++tail;
        const std::size_t rn = n - head - tail, rm = m - head - tail;
        std::vector<std::uint16_t> lcs((rn + 1) * (rm + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
            return lcs[i * (rm + 1) + j];
        };
        for (std::size_t i = rn; i-- > 0;)
            for (std::size_t j = rm; j-- > 0;)
                at(i, j) = ra[head + i].key == rb[head + j].key
                               ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                               : std::max(at(i + 1, j), at(i, j + 1));
        std::vector<std::size_t> gone, came;
        auto settle = [&] {
            const std::size_t pairs = std::min(gone.size(), came.size());
            for (std::size_t k = 0; k < pairs; ++k)
                changed(ra[gone[k]], rb[came[k]]);
            for (std::size_t k = pairs; k < gone.size(); ++k)
                whole(SettingDifference::Kind::Removed, ra[gone[k]], na);
            for (std::size_t k = pairs; k < came.size(); ++k)
                whole(SettingDifference::Kind::Added, rb[came[k]], nb);
            gone.clear();
            came.clear();
        };
        std::size_t i = 0, j = 0;
        while (i < rn || j < rm) {
            if (i < rn && j < rm && ra[head + i].key == rb[head + j].key) {
                settle();
                ++i;
                ++j;
            } else if (j == rm || (i < rn && at(i + 1, j) >= at(i, j + 1))) {
                gone.push_back(head + i++);
            } else {
                came.push_back(head + j++);
            }
        }
        settle();
    }

    // Marks the bytes a field of any record kind takes, in every record.
    void coverField(std::vector<bool>& covered, FieldId id) {
        auto cover = [&](std::int64_t first, int bytes) {
            for (std::int64_t x = std::max<std::int64_t>(first, 0);
                 x < first + bytes && x < static_cast<std::int64_t>(covered.size()); ++x)
                covered[static_cast<std::size_t>(x)] = true;
        };
        for (RecordKind kind : allRecordKinds()) {
            const fields::FieldDef* def = fields::findField(kind, id);
            const fields::KindLayout* layout = fields::layoutOf(kind);
            if (!def || !layout) continue;
            auto piece = [&](const fields::Piece& p) {
                if (p.part >= layout->parts.size()) return;
                const fields::PartDef& part = layout->parts[p.part];
                switch (part.shape) {
                    case fields::Shape::Image:
                        cover(p.byte, p.bytes);
                        break;
                    case fields::Shape::Bitmap:
                    case fields::Shape::BankBitmap:
                        cover(part.base, (part.count + 7) / 8);
                        break;
                    case fields::Shape::Record:
                    case fields::Shape::GroupRecord:
                        for (int r = 0; r < part.count; ++r)
                            cover(part.base + std::int64_t(part.stride) * r + p.byte, p.bytes);
                        break;
                }
            };
            for (int k = 0; k < def->pieceCount; ++k)
                piece(def->pieces[static_cast<std::size_t>(k)]);
            if (def->hasAux) piece(def->aux);
        }
    }

    // The differing bytes no compared cell reads, by address range: the
    // item tables tell which bytes each shown setting and field takes.
    void unshownBytes() {
        const cmcEeprom& x = a_.image();
        const cmcEeprom& y = b_.image();
        const std::int32_t size = std::min(x.size(), y.size());
        std::vector<bool> covered(static_cast<std::size_t>(size), false);
        for (int item = 0; item < kNoItem; ++item) {
            if (!shownItems_[static_cast<std::size_t>(item)]) continue;
            const items::Entry& e = items::entryOf(item);
            if (e.family == items::Family::Setting) {
                if (const setting::Row* row = setting::find(item)) {
                    const int bytes = std::max<int>(row->place.bytes, 1);
                    for (int k = 0; k < bytes && row->place.address + k < size; ++k)
                        covered[static_cast<std::size_t>(row->place.address + k)] = true;
                }
            } else if (e.family == items::Family::Channel) {
                coverField(covered, items::channelRows()[e.row].field);
            } else if (e.family == items::Family::Field) {
                coverField(covered, items::fieldRows()[e.row].field);
            }
        }
        for (const auto& [first, bytes] : countsShown_)
            for (std::int32_t k = first; k < first + bytes && k < size; ++k)
                covered[static_cast<std::size_t>(k)] = true;
        // Runs a few bytes apart are one range: a record's unused bytes
        // between its fields read as one place.
        constexpr std::int32_t kJoin = 16;
        for (std::int32_t p = 0; p < size; ++p) {
            if (x.bytes()[p] == y.bytes()[p] || covered[static_cast<std::size_t>(p)]) continue;
            ++out_.unshownBytes;
            if (!out_.unshown.empty() && p - out_.unshown.back().last <= kJoin) {
                out_.unshown.back().last = p;
                ++out_.unshown.back().count;
            } else {
                out_.unshown.push_back({p, p, 1});
            }
        }
        // The bytes past the shorter image differ all.
        const std::int32_t longer = std::max(x.size(), y.size());
        if (longer > size) {
            out_.unshown.push_back({size, longer - 1, longer - size});
            out_.unshownBytes += longer - size;
        }
    }

    Document& a_;
    Document& b_;
    // Every cell of a record's row is asked in turn: each record is decoded
    // once.
    ItemHandler::Reading readingA_{a_.cells()};
    ItemHandler::Reading readingB_{b_.cells()};
    ImageComparison out_;
    int bank_ = -1;
    bool placesOnly_ = false;
    ItemAnswer qa_, qb_;
    std::set<std::pair<int, int>> told_;  // settings told: item, record
    std::vector<bool> shownItems_ = std::vector<bool>(kNoItem, false);
    std::vector<std::pair<std::int32_t, std::int32_t>> countsShown_;  // first byte, bytes
    std::pair<std::string, std::string> bankNodes_[kBanks];
};

}  // namespace

ImageComparison compareImages(Document& mine, Document& other, const CompareOptions& options) {
    ImageComparison out;
    if (familyOf(mine.kind()) != familyOf(other.kind())) {
        out.refusal = std::string("The images are of different model families (") +
                      kindShortName(mine.kind()) + " and " + kindShortName(other.kind()) +
                      "); only images of one family compare by setting.";
        return out;
    }
    // Equal bytes of one variant show equal cells: nothing to walk.
    const cmcEeprom& x = mine.image();
    const cmcEeprom& y = other.image();
    if (mine.kind() == other.kind() && x.size() == y.size() &&
        std::memcmp(x.bytes(), y.bytes(), static_cast<std::size_t>(x.size())) == 0)
        return out;
    return Comparer(mine, other).run(options);
}

int settingsChangedFrom(const std::string& path, Document& image) {
    const std::unique_ptr<Document> read = image.openBeside(path, Tell::Nobody);
    return read ? settingsChanged(*read, image) : -1;
}

int settingsChanged(Document& before, Document& after) {
    const ImageComparison c = compareImages(before, after);
    return c.refused() ? -1 : static_cast<int>(c.differences.size());
}

const char* differenceKindName(SettingDifference::Kind kind) {
    switch (kind) {
        case SettingDifference::Kind::Added:
            return "added";
        case SettingDifference::Kind::Removed:
            return "removed";
        case SettingDifference::Kind::Changed:
            break;
    }
    return "changed";
}

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// A cell's text as one line of print: its line breaks and runs of blanks
// become one blank.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

}  // namespace

std::string comparisonSummary(const ImageComparison& c) {
    if (c.refused()) return c.refusal;
    if (c.equal()) return "The images hold the same settings.";
    std::string text = counted(c.differences.size(), "setting differs", "settings differ");
    if (c.unshownBytes > 0)
        text += "; " +
                counted(static_cast<std::size_t>(c.unshownBytes), "byte that no cell shows differs",
                        "bytes that no cell shows differ") +
                " as well";
    return text + ".";
}

ComparisonReport comparisonReport(const ImageComparison& c, const std::string& mineName,
                                  const std::string& otherName) {
    ComparisonReport report;
    report.title = "Settings of " + otherName + " against " + mineName;
    report.lines.push_back(comparisonSummary(c));
    for (const SettingDifference& d : c.differences) {
        std::string line = oneLine(d.sheetCaption) + " / " + oneLine(d.rowLabel);
        switch (d.kind) {
            case SettingDifference::Kind::Changed:
                if (!d.column.empty()) line += " / " + oneLine(d.column);
                line += ": " + oneLine(d.before) + " -> " + oneLine(d.after);
                break;
            case SettingDifference::Kind::Added:
                line += ": only in " + otherName;
                break;
            case SettingDifference::Kind::Removed:
                line += ": only in " + mineName;
                break;
        }
        report.lines.push_back(std::move(line));
    }
    return report;
}

}  // namespace qx
