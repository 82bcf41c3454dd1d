// Typing into every cell of every sheet of every model variant with the
// shipped overlay: a value typed back the way it is shown, or spelled another
// way that means the same, is taken as unchanged and changes no byte; a text
// a cell refuses, or an empty one, leaves the image as it was, also on the
// new row, which gains a record only when its first value is taken.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/Document.h"
#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "items/ChannelBanks.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ModelTree.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

// Other spellings of a shown decimal number: trailing zeros of the fraction
// dropped one by one down to the whole number, and more of them.
std::vector<std::string> numberSpellings(std::string_view shown) {
    std::vector<std::string> out;
    const std::string t(textnum::trim(shown));
    constexpr std::size_t kLongestNumber = 12;
    if (t.size() > kLongestNumber || t.find_first_not_of("-0123456789.") != std::string::npos ||
        t.find('.') == std::string::npos || t.find_first_of("0123456789") == std::string::npos)
        return out;
    out.push_back(t + "000");
    std::string s = t;
    while (s.back() == '0') {
        s.pop_back();
        out.push_back(s.back() == '.' ? s.substr(0, s.size() - 1) : s);
    }
    return out;
}

// A document on the factory data of a model variant, or on the shipped
// sample, with every sheet of its tree (maker sheets included).
struct Variant {
    explicit Variant(ModelKind k, const char* file = nullptr) : t(k), kind(k) {
        if (file) {
            EXPECT_EQ(t.doc.open(file).code, 0) << file;
        }
    }
    test::TestDocument t;
    ModelKind kind;
    ItemHandler& handler = t.doc.cells();
    cmcEeprom& image = t.doc.image();

    // Bank 0 with a few channels, typed on its new row as a user would.
    void fillBank0() {
        for (const char* mhz : {"151.625", "462.550", "154.600"}) {
            const RecordRange bank = bankRange(image, 0);
            const int record = bank.first + bank.count;
            const CellRef rx = CellRef::temporary(cell::CT_Mch, item::CL_Mch_FreqR, record, 0);
            if (!typeIntoCell(handler, rx, mhz).taken) {
                // A group bank takes a receive group ID first.
                const CellRef id = CellRef::temporary(cell::CT_Mch, item::CL_Grp_RxId, record, 0);
                ASSERT_TRUE(typeIntoCell(handler, id, "12").taken);
            }
        }
    }

    template <typename Visit>
    void forEachValueCell(Visit&& visit) {
        std::set<std::string> seen;
        std::unique_ptr<ModelTree> tree = t.doc.buildTree(true);
        tree->forEach([&](const ModelTreeNode& n) {
            if (n.sheet.key.empty() || !seen.insert(n.sheet.key).second) return;
            const SheetKind sheetKind = n.sheet.sheetKind();
            if (sheetKind != SheetKind::Settings && sheetKind != SheetKind::Channel) return;
            const SheetLayout layout = t.doc.buildSheet(n.sheet, 0);
            for (int r = 0; r < layout.rowCount(); ++r)
                for (int c = 0; c < layout.colCount(); ++c) {
                    const Cell& cell = layout.cell(c, r);
                    if (cell.item < 0 || cell.item >= kNoItem || !cell.selectable()) continue;
                    visit(n.sheet.key, CellRef::in(layout, cell));
                }
        });
    }
};

bool notAValue(Refusal why) {
    return why == Refusal::NotOnModel || why == Refusal::ReadOnly || why == Refusal::FirstValue ||
           why == Refusal::NoValue || why == Refusal::Inactive;
}

std::string where(const std::string& key, const CellRef& ref, std::string_view text) {
    return key + " " + std::string(itemName(ref.item)) + "[" + std::to_string(ref.record) + "] \"" +
           std::string(text) + "\"";
}

// Every factory image, and the shipped sample as its own variant.
std::vector<Variant*> variants(std::vector<std::unique_ptr<Variant>>& keep) {
    for (ModelKind kind : allModelKinds())
        keep.push_back(std::make_unique<Variant>(kind));
    keep.push_back(std::make_unique<Variant>(ModelKind::Lmr, QX_TEST_BIN_DIR "/sample.dat"));
    std::vector<Variant*> out;
    for (auto& v : keep)
        out.push_back(v.get());
    return out;
}

TEST(TypingVerdicts, EverySpellingOfAShownValueIsTakenUnchanged) {
    std::vector<std::unique_ptr<Variant>> keep;
    for (Variant* v : variants(keep)) {
        SCOPED_TRACE(kindShortName(v->kind));
        v->fillBank0();
        int checked = 0;
        ItemAnswer a;
        v->forEachValueCell([&](const std::string& key, const CellRef& ref) {
            v->handler.query(ref, a);
            const std::string shown = a.text;
            // A blank cell (the new row, a blank channel) shows no value.
            if (textnum::trim(shown).empty()) return;
            TypedResult typed = typeIntoCell(v->handler, ref, shown);
            if (!typed.taken) {
                // Cells that show a value nobody types say so; others must
                // take their own text back.
                ItemAnswer probe;
                v->handler.event(ref, ItemEvent::commit(shown), probe);
                EXPECT_TRUE(notAValue(probe.refusal))
                    << where(key, ref, shown) << ": " << typed.reason;
                return;
            }
            // A factory value outside the cell's range moved to the nearest
            // it takes; from there on it is the cell's own.
            const std::string now = typed.shown;
            const cmcEeprom before = v->image;
            std::vector<std::string> spellings = {now};
            if (v->handler.choiceList(ref.item).empty()) {
                for (std::string& s : numberSpellings(now))
                    spellings.push_back(std::move(s));
            } else {
                std::string lower(textnum::trim(now));
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                spellings.push_back(lower);
            }
            for (const std::string& s : spellings) {
                const TypedResult again = typeIntoCell(v->handler, ref, s);
                EXPECT_EQ(again.verdict, Verdict::Unchanged)
                    << where(key, ref, s) << " shown as \"" << now << "\": " << again.reason;
                if (!v->image.equals(before)) {
                    ADD_FAILURE() << where(key, ref, s) << " changed the image";
                    v->image.copyFrom(before);
                }
                ++checked;
            }
        });
        EXPECT_GT(checked, 1000);
    }
}

TEST(TypingVerdicts, ARefusedOrEmptyTextLeavesTheImageAsItWas) {
    std::vector<std::unique_ptr<Variant>> keep;
    for (Variant* v : variants(keep)) {
        SCOPED_TRACE(kindShortName(v->kind));
        v->fillBank0();
        const cmcEeprom before = v->image;
        int refused = 0;
        v->forEachValueCell([&](const std::string& key, const CellRef& ref) {
            for (const char* text : {"", "?!\x7f", "~~"}) {
                const std::size_t steps = v->handler.history().undoCount();
                const TypedResult typed = typeIntoCell(v->handler, ref, text);
                if (typed.taken) {
                    v->image.copyFrom(before);  // a text cell takes any text
                    continue;
                }
                ++refused;
                EXPECT_FALSE(typed.reason.empty()) << where(key, ref, text);
                EXPECT_EQ(v->handler.history().undoCount(), steps) << where(key, ref, text);
                if (!v->image.equals(before)) {
                    ADD_FAILURE() << where(key, ref, text) << " was refused but changed the image";
                    v->image.copyFrom(before);
                }
            }
        });
        EXPECT_GT(refused, 500);
    }
}

}  // namespace
}  // namespace qx
