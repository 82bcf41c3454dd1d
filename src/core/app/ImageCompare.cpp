#include "app/ImageCompare.h"

#include <algorithm>
#include <cstdio>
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
#include "image/MemoryMap.h"
#include "image/Prepare.h"
#include "items/ChannelBanks.h"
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

}  // namespace

// The layouts of the sheets compared, kept for a run of comparisons: a sheet
// is built again only for an image that answers its directives otherwise,
// since they ask nothing of an image but its variant and some of its bytes.
class SettingChangeCounter::KeptLayouts {
public:
    const SheetLayout& layout(Document& doc, std::string_view key, const SheetOptions& options) {
        return built(doc, key, options).layout;
    }

    // Whether `other` answers the directives of the sheet as built for
    // `doc` alike, so that it is laid out alike.
    bool laidOutAlike(Document& doc, std::string_view key, const SheetOptions& options,
                      const cmcEeprom& other) {
        const Built& b = built(doc, key, options);
        return std::all_of(b.asked.begin(), b.asked.end(),
                           [&](const auto& a) { return other.GetByte(a.first) == a.second; });
    }

    // The sheets a user opens follow from the variant alone.
    const std::vector<Document::OpenableSheet>& openable(Document& doc) {
        auto [it, added] = openable_.try_emplace(doc.kind());
        if (added) it->second = doc.openableSheets(false);
        return it->second;
    }

private:
    // The directives' questions, answered from the image and noted.
    class Asking final : public LayoutConditions {
    public:
        explicit Asking(const LayoutConditions& image) : image_(image) {}
        ModelKind modelKind() const override { return image_.modelKind(); }
        std::uint8_t imageByte(std::int64_t address) const override {
            const std::uint8_t b = image_.imageByte(address);
            asked.emplace_back(address, b);
            return b;
        }
        mutable std::vector<std::pair<std::int64_t, std::uint8_t>> asked;

    private:
        const LayoutConditions& image_;
    };

    struct Built {
        explicit Built(SheetLayout built) : layout(std::move(built)) {}
        SheetLayout layout;
        std::vector<std::pair<std::int64_t, std::uint8_t>> asked;
    };

    // Everything of the options but the conditions, with the variant.
    static std::string nameOf(Document& doc, std::string_view key, const SheetOptions& o) {
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%p|%p",
                      numberOf(doc.kind()), static_cast<int>(o.kind), o.bank,
                      o.openLoopCount.value_or(-1), o.channelRecordBase, o.repeaterRecordBase,
                      o.printCondition ? 1 : 0, o.fontHeight.value_or(-1), o.fontScalePercent,
                      o.printerDpi, static_cast<const void*>(o.measure),
                      static_cast<const void*>(o.cellTexts));
        return std::string(key) + numbers;
    }

    const Built& built(Document& doc, std::string_view key, const SheetOptions& options) {
        std::vector<std::unique_ptr<Built>>& built = built_[nameOf(doc, key, options)];
        const cmcEeprom& image = doc.image();
        for (const std::unique_ptr<Built>& b : built)
            if (std::all_of(b->asked.begin(), b->asked.end(),
                            [&](const auto& a) { return image.GetByte(a.first) == a.second; }))
                return *b;
        Asking asking(*options.conditions);
        SheetOptions asked = options;
        asked.conditions = &asking;
        auto b = std::make_unique<Built>(qx::buildSheet(key, doc.texts(), doc.parser(), asked));
        b->asked = std::move(asking.asked);
        built.push_back(std::move(b));
        return *built.back();
    }

    std::map<std::string, std::vector<std::unique_ptr<Built>>> built_;
    std::map<ModelKind, std::vector<Document::OpenableSheet>> openable_;
};

namespace {

// What a comparison takes in: every sheet, or the channel banks and repeater
// groups marked alone.
struct CompareScope {
    bool settings = true;
    std::vector<bool> banks = std::vector<bool>(kBanks, true);
    std::vector<bool> groups = std::vector<bool>(kBanks, true);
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

    // The differences in `scope` alone, unnamed, on the layouts kept.
    std::size_t count(SettingChangeCounter::KeptLayouts& layouts, const CompareScope& scope) {
        layouts_ = &layouts;
        scope_ = &scope;
        placesOnly_ = true;
        for (const Document::OpenableSheet& s : layouts.openable(a_))
            if (s.sheet.key != kCloneInfoSheet) compare(s);
        return out_.differences.size();
    }

private:
    void compare(const Document::OpenableSheet& s) {
        if (s.sheet.sheetKind() == SheetKind::Channel)
            channelSheet(s);
        else if (s.sheet.key == RepeaterSet::kLayout)
            repeaterSheet(s);
        else if (!scope_ ||
                 wantedSheet(s.sheet.key, a_.sheet(s.sheet, 0).options, scope_->settings))
            settingSheet(s);
    }

    // Whether to compare a sheet: one in scope, or one whose directives the
    // other image answers otherwise than this one.
    bool wantedSheet(std::string_view key, const SheetOptions& options, bool inScope) {
        return inScope || !layouts_->laidOutAlike(a_, key, options, b_.image());
    }

    // A sheet as built for `doc` with `options`: one of those kept, or the
    // one built into `own`.
    const SheetLayout& layoutOf(Document& doc, std::string_view key, const SheetOptions& options,
                                std::optional<SheetLayout>& own) {
        if (layouts_) return layouts_->layout(doc, key, options);
        own.emplace(buildSheet(key, doc.texts(), doc.parser(), options));
        return *own;
    }

    void settingSheet(const Document::OpenableSheet& s) {
        std::optional<SheetLayout> ownA, ownB;
        const SheetLayout& la = layoutOf(a_, s.sheet.key, a_.sheet(s.sheet, 0).options, ownA);
        const SheetLayout& lb = layoutOf(b_, s.sheet.key, b_.sheet(s.sheet, 0).options, ownB);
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
            if (scope_ &&
                !wantedSheet(d.key, a_.sheet(d, g).options, scope_->banks[std::size_t(g)]))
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
            if (scope_ && !wantedSheet(s.sheet.key, a_.sheet(s.sheet, g).options,
                                       scope_->groups[std::size_t(g)]))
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
        std::optional<SheetLayout> ownA, ownB;
        const SheetLayout& la = layoutOf(a_, d.key, sa.options, ownA);
        const SheetLayout& lb = layoutOf(b_, d.key, sb.options, ownB);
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
    // item tables tell which bytes each shown setting and field takes. Those
    // above the used end of both images are unused memory, told apart.
    void unshownBytes() {
        const cmcEeprom& x = a_.image();
        const cmcEeprom& y = b_.image();
        const std::int32_t size = std::min(x.size(), y.size());
        const std::int32_t unused = std::max(unusedFrom(a_), unusedFrom(b_));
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
            if (p >= unused && p < place::kEepromSize) {
                UnshownBytes& u = out_.unused;
                if (u.count++ == 0) u.first = p;
                u.last = p;
                continue;
            }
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

    // Where the memory a radio holding the document's image leaves unused
    // begins: past the used end of the image as it is, and as a write packs
    // it (an edit may have moved it); none when it does not fit.
    static std::int32_t unusedFrom(Document& doc) {
        cmcEeprom packed;
        packed.copyFrom(doc.image());
        if (prepareImage(packed, doc.initialImage(), doc.kind(), PrepareMode::PackAfter))
            return place::kEepromSize;
        return std::max(usedEnd(doc.image()), usedEnd(packed)) + 1;
    }

    Document& a_;
    Document& b_;
    SettingChangeCounter::KeptLayouts* layouts_ = nullptr;
    const CompareScope* scope_ = nullptr;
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

bool channelKind(RecordKind kind) {
    const auto families = allModelFamilies();
    return std::any_of(families.begin(), families.end(),
                       [&](ModelFamily f) { return channelRecordKind(f) == kind; });
}

// Which sheets' cells a byte of a working image can change, for a family.
// The cells of a channel sheet read the image through the fields of the
// family's channel records alone, and those of a repeater site sheet through
// the repeater records' fields (the field tables say where each lies): a
// slot's record and its bits in a bitmap show in the bank (group) that holds
// the slot, the fields beside the records (a bank's flags, a group's record,
// fixed places) in any bank (group). The counts of the banks and groups place
// the records. The settings sheets read any other byte of the working area,
// and the settings placed in the EEPROM area; the rest of the EEPROM area is
// the packed copy of the working area, which no cell reads.
class ByteOwners {
public:
    enum Readers : std::uint8_t {
        kSettingSheets = 1,
        kEveryBank = 2,
        kEveryGroup = 4,
    };
    // The records of a channel or repeater part, or their bits in a bitmap.
    struct Slots {
        bool repeaters = false;
        bool bits = false;
        std::int32_t base = 0;
        std::int32_t stride = 0;
        int offset = 0;
    };
    static constexpr std::uint8_t kNoSlots = 0xFF;

    static const ByteOwners& of(ModelFamily family) {
        static const std::vector<ByteOwners> families = [] {
            std::vector<ByteOwners> all;
            for (ModelFamily f : allModelFamilies())
                all.emplace_back(f);
            return all;
        }();
        return families[static_cast<std::size_t>(numberOf(family) - 1)];
    }

    explicit ByteOwners(ModelFamily family)
        : readers_(std::size_t(place::kImageSize), 0),
          slots_(std::size_t(place::kImageSize), kNoSlots) {
        const RecordKind channels = channelRecordKind(family);
        const auto size = std::int64_t(place::kImageSize);
        auto span = [&](std::int64_t first, std::int64_t bytes, auto&& mark) {
            for (std::int64_t x = std::max<std::int64_t>(first, 0);
                 x < std::min(first + bytes, size); ++x)
                mark(std::size_t(x));
        };
        auto readBy = [&](std::uint8_t readers) {
            return [&, readers](std::size_t x) { readers_[x] |= readers; };
        };
        span(place::kWorkStart, place::kWorkEnd - place::kWorkStart, readBy(kSettingSheets));
        // The records first: nothing but their own sheets reads them.
        for (const bool repeaters : {false, true}) {
            const RecordKind kind = repeaters ? RecordKind::Repeater : channels;
            for (const fields::PartDef& part : fields::layoutOf(kind)->parts) {
                const bool bits = part.shape == fields::Shape::Bitmap;
                if (part.shape != fields::Shape::Record && !bits) continue;
                slotRanges_.push_back({repeaters, bits, part.base, part.stride, part.offset});
                const auto id = static_cast<std::uint8_t>(slotRanges_.size() - 1);
                span(part.base, bits ? (part.count + 7) / 8 : part.stride * part.count,
                     [&](std::size_t x) {
                         slots_[x] = id;
                         readers_[x] = 0;
                     });
            }
        }
        for (RecordKind kind : allRecordKinds()) {
            const bool repeaters = kind == RecordKind::Repeater;
            if (kind != channels && channelKind(kind)) continue;  // another family's
            const std::uint8_t shared = kind == channels ? kEveryBank
                                        : repeaters      ? kEveryGroup
                                                         : kSettingSheets;
            const fields::KindLayout* layout = fields::layoutOf(kind);
            if (!layout) continue;
            for (const fields::FieldDef& def : layout->fields) {
                auto piece = [&](const fields::Piece& p) {
                    if (p.part >= layout->parts.size()) return;
                    const fields::PartDef& part = layout->parts[p.part];
                    const bool own = shared != kSettingSheets;
                    switch (part.shape) {
                        case fields::Shape::Image:
                            span(p.byte, p.bytes, readBy(shared));
                            break;
                        case fields::Shape::Bitmap:
                            if (!own) span(part.base, (part.count + 7) / 8, readBy(shared));
                            break;
                        case fields::Shape::BankBitmap:
                            span(part.base, (part.count + 7) / 8, readBy(shared));
                            break;
                        case fields::Shape::Record:
                        case fields::Shape::GroupRecord:
                            if (own && part.shape == fields::Shape::Record) break;
                            for (int r = 0; r < part.count; ++r)
                                span(part.base + std::int64_t(part.stride) * r + p.byte, p.bytes,
                                     readBy(shared));
                            break;
                    }
                };
                for (int k = 0; k < def.pieceCount; ++k)
                    piece(def.pieces[static_cast<std::size_t>(k)]);
                if (def.hasAux) piece(def.aux);
            }
        }
        for (const setting::Row& row : setting::rows())
            span(row.place.address, std::max<int>(row.place.bytes, 1), readBy(kSettingSheets));
        // The counts place the records (the ranges below tell where) and are
        // told on the bank operation sheet.
        span(place::kBankCounts, 2 * kBanks, readBy(kSettingSheets));
        span(place::kRepeaterCounts, kBanks, readBy(kSettingSheets));
    }

    // What to compare of two images of the family: the settings sheets, and
    // which banks and repeater groups.
    CompareScope scopeOf(const cmcEeprom& x, const cmcEeprom& y) const {
        CompareScope scope;
        std::uint8_t readers = 0;
        std::vector<bool> slots(kChannelSlots, false), repeaters(kRepeaterSlots, false);
        auto mark = [](std::vector<bool>& marks, std::int64_t at) {
            if (at >= 0 && at < std::int64_t(marks.size())) marks[std::size_t(at)] = true;
        };
        const std::uint8_t* a = x.bytes();
        const std::uint8_t* b = y.bytes();
        const std::int32_t size = std::min<std::int32_t>(x.size(), place::kImageSize);
        constexpr std::int32_t kRun = 64;
        for (std::int32_t run = 0; run < size; run += kRun) {
            const std::int32_t end = std::min(run + kRun, size);
            if (std::memcmp(a + run, b + run, std::size_t(end - run)) == 0) continue;
            for (std::int32_t p = run; p < end; ++p) {
                if (a[p] == b[p]) continue;
                readers |= readers_[std::size_t(p)];
                if (slots_[std::size_t(p)] == kNoSlots) continue;
                const Slots& r = slotRanges_[slots_[std::size_t(p)]];
                std::vector<bool>& marks = r.repeaters ? repeaters : slots;
                if (!r.bits) {
                    mark(marks, (p - r.base) / r.stride - r.offset);
                    continue;
                }
                for (int bit = 0; bit < 8; ++bit)
                    mark(marks, std::int64_t(p - r.base) * 8 + bit - r.offset);
            }
        }
        scope.settings = (readers & kSettingSheets) != 0;
        // A site sheet shows its group's name and area mark, which lie among
        // the settings, beside every repeater.
        if (scope.settings) readers |= kEveryGroup;
        auto touched = [](const std::vector<bool>& marks, const RecordRange& range) {
            for (int s = range.first; s < range.first + range.count; ++s)
                if (s >= 0 && s < int(marks.size()) && marks[std::size_t(s)]) return true;
            return false;
        };
        for (int g = 0; g < kBanks; ++g) {
            const RecordRange ba = bankRange(x, g), bb = bankRange(y, g);
            scope.banks[std::size_t(g)] = (readers & kEveryBank) || ba.first != bb.first ||
                                          ba.count != bb.count || touched(slots, ba) ||
                                          touched(slots, bb);
            const RecordRange ga = repeaterGroupRange(x, g), gb = repeaterGroupRange(y, g);
            scope.groups[std::size_t(g)] = (readers & kEveryGroup) || ga.first != gb.first ||
                                           ga.count != gb.count || touched(repeaters, ga) ||
                                           touched(repeaters, gb);
        }
        return scope;
    }

private:
    std::vector<std::uint8_t> readers_;  // Readers, a byte
    std::vector<std::uint8_t> slots_;    // an index into slotRanges_, a byte
    std::vector<Slots> slotRanges_;
};

}  // namespace

SettingChangeCounter::SettingChangeCounter() : layouts_(std::make_unique<KeptLayouts>()) {}

SettingChangeCounter::~SettingChangeCounter() = default;

int SettingChangeCounter::count(Document& before, Document& after) {
    if (familyOf(before.kind()) != familyOf(after.kind())) return -1;
    const cmcEeprom& x = before.image();
    const cmcEeprom& y = after.image();
    // Another variant of the family lays its sheets out otherwise.
    if (before.kind() != after.kind() || x.size() != y.size() || x.size() != place::kImageSize)
        return settingsChanged(before, after);
    if (std::memcmp(x.bytes(), y.bytes(), static_cast<std::size_t>(x.size())) == 0) return 0;
    const CompareScope scope = ByteOwners::of(familyOf(before.kind())).scopeOf(x, y);
    return static_cast<int>(Comparer(before, after).count(*layouts_, scope));
}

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
