// The bit-field and text entry popups without windows: what they show, what
// keys and clicks change, and what OK, Cancel and leaving hand back to the
// cell that opened them, down to the bytes the item handler stores.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/MemberSet.h"
#include "formats/TextFormat.h"
#include "overlay/CellParser.h"
#include "overlay/ItemIds.h"
#include "overlay/SheetLayout.h"
#include "sheets/BitFieldPopup.h"
#include "sheets/CellDrawing.h"
#include "sheets/TextEntryPopup.h"
#include "support/HandlerFixture.h"

namespace qx {
namespace {

// The sheet a popup opens from: one cell, whose events are recorded.
struct OwnerItems : SheetItems {
    // Each recorded event keeps its kind, the choice list name, the choice value and the input
    // text, so a test can read back what the popup handed to the owner's cell.
    struct Call {
        CallKind kind;
        std::string list;
        int value;
        std::string input;
    };
    std::vector<Call> calls;
    // The owner's cell answers nothing of its own. The popups under test only write to it through
    // event().
    void query(const CellRef&, ItemAnswer& a, const CellRef*) override { a.reset(); }
    // Every event is logged in arrival order and asks for a refresh of the cell. The bit-field
    // test checks that this one refresh comes back in the popup's DispatchOutcome.
    int event(const CellRef&, const ItemEvent& e, ItemAnswer& a) override {
        a.reset();
        calls.push_back({e.kind, std::string(e.choiceList), e.choiceValue, std::string(e.input)});
        a.refresh = kRefreshCell;
        return a.result;
    }
};

// Members are built in declaration order. build() reads ovl and measure, and view takes layout and
// items, so each of them must stay declared above layout and view.
struct Owner {
    Owner() : layout(build()), view(layout, items) {}
    SheetLayout build() {
        SheetOptions o;
        o.measure = &measure;
        return buildSheet("GI_Sheet_Owner", ovl.texts, ovl.parser, o);
    }
    // The overlay describes a sheet with one cell holding CL_KDisp_OpeningText, so the popups
    // always open from cell {0, 0}.
    test::MemoryOverlay ovl{{"#GI_Sheet_Owner_Style", "", "#GI_Sheet_Owner_BasicCell", "{($Basic)}",
                             "#GI_Sheet_Owner_Cells", "{S(%CT_Null.CL_KDisp_OpeningText)}", "#",
                             "#CellModel_Basic",
                             "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-12,,,)"}};
    test::FakeMeasure measure;
    SheetLayout layout;
    OwnerItems items;
    SheetView view;
};

// A popup's own sheet on its items.
struct PopupSheet {
    // The same ordering rule as Owner applies here. parser and measure are declared before layout,
    // which build() needs, and layout is declared before view.
    PopupSheet(const std::string& key, cmcGTex& texts, SheetItems& items)
        : parser(texts), layout(build(key, texts)), view(layout, items) {}
    SheetLayout build(const std::string& key, cmcGTex& texts) {
        SheetOptions o;
        o.measure = &measure;
        return buildSheet(key, texts, parser, o);
    }
    // The cell of item `item` and index `index`.
    CellPos find(int item, int index) const {
        // Scans row by row and returns the first cell whose item and index both match. With no
        // match it returns a default CellPos, which callers such as toggle() test with valid().
        for (int r = 0; r < view.rowCount(); ++r)
            for (int c = 0; c < view.colCount(); ++c)
                if (view.cell(c, r).item == item && view.cell(c, r).index == index) return {c, r};
        return {};
    }
    // Gives the text the popup's items answer for the cell, the way the sheet would draw it.
    std::string shows(CellPos at) {
        ItemAnswer a;
        view.query(at.col, at.row, a);
        return a.text;
    }
    CellParser parser;
    test::FakeMeasure measure;
    SheetLayout layout;
    SheetView view;
};

// Bit-field popup.

struct BitField {
    // The popup opens on the owner's cell {0, 0} and reports to the owner's items. Its outcome
    // lands in handedBack, which stays empty until the popup calls back. The sheet is then built
    // from the popup's own layout key and texts, with the popup as its items. The spec fields as
    // used here are the value, the first and last flag, the label kind and the mark mode.
    explicit BitField(BitFieldSpec spec)
        : popup(owner.view, {0, 0}, spec, owner.items,
                [this](DispatchOutcome out) { handedBack = std::move(out); }),
          sheet(popup.layoutKey(), *popup.ownTexts(), popup) {}
    // Space on flag column `column`.
    void toggle(int column) {
        // Flag cells carry item CL_FBits, and their index is the flag number from first to last.
        const CellPos at = sheet.find(item::CL_FBits, column);
        ASSERT_TRUE(at.valid()) << column;
        sheet.view.select(at.col, at.row, false);
        sheet.view.character(ev::kSpace);
    }
    Owner owner;
    std::optional<DispatchOutcome> handedBack;
    BitFieldPopup popup;
    PopupSheet sheet;
};

// Labels sit in row 1 and are joined over every column, so each case gives one string per flag
// range. Kind 2 on flags 1..10 makes the tenth flag "0", and kind 3 adds "Z" for flag 11. Kind 5
// on five flags gives fifteen characters, three per flag, and kind 6 gives two per flag. columns()
// is always last - first + 1.
TEST(BitFieldPopup, HeaderLabelsFollowTheLabelKind) {
    struct Case {
        int kind, first, last;
        std::string labels;
    } cases[] = {
        {2, 1, 10, "1234567890"}, {3, 1, 11, "1234567890Z"},    {1, 9, 12, "9ABC"},
        {4, 1, 3, "ABC"},         {5, 1, 5, "RMCGGAGLLGSAVTG"}, {6, 1, 3, "B2B1B0"},
        {0, 9, 11, "91011"},
    };
    for (const Case& c : cases) {
        BitField b({0, c.first, c.last, c.kind, 0, {}});
        std::string shown;
        for (int col = 0; col < b.sheet.view.colCount(); ++col)
            shown += b.sheet.shows({col, 1});
        EXPECT_EQ(shown, c.labels) << "kind " << c.kind;
        EXPECT_EQ(b.popup.columns(), c.last - c.first + 1);
    }
}

// Flag column n maps to bit 26 - n, so column 1 is bit 25 and column 10 is bit 16. A set flag
// shows "o" in mark mode 0. Space on column 10 adds bit 16, and a double click on column 1 clears
// bit 25.
TEST(BitFieldPopup, ColumnsAreBitsFromTwentyFiveDownAndSpaceOrADoubleClickToggles) {
    BitField b({std::uint32_t{1} << 25, 1, 10, 2, 0, {}});
    const CellPos first = b.sheet.find(item::CL_FBits, 1);
    const CellPos tenth = b.sheet.find(item::CL_FBits, 10);
    EXPECT_EQ(b.sheet.shows(first), "o");
    EXPECT_EQ(b.sheet.shows(tenth), "");

    b.toggle(10);
    EXPECT_EQ(b.popup.value(), (1u << 25) | (1u << 16));
    EXPECT_EQ(b.sheet.shows(tenth), "o");
    b.sheet.view.select(first.col, first.row, false);
    b.sheet.view.doubleClick(first);
    EXPECT_EQ(b.popup.value(), 1u << 16);
    // Enter and other keys leave the flags alone.
    b.sheet.view.character(ev::kEnter);
    b.sheet.view.character('x');
    EXPECT_EQ(b.popup.value(), 1u << 16);
    // Toggles stay inside the popup: nothing reaches the owner until it hands back.
    EXPECT_TRUE(b.owner.items.calls.empty());
}

// OK and leaving both store the value. Cancel stores nothing, and once a popup has finished, later
// steps do nothing. Every case ends finished and invokes the done callback, even a cancel, but
// only a store reaches the owner's event().
TEST(BitFieldPopup, OkCancelAndLeavingHandBackAtMostOnce) {
    enum Step { Ok, Cancel, Leave };
    struct Case {
        std::vector<Step> steps;
        bool handedBack;
    } cases[] = {
        {{Ok}, true},
        {{Leave}, true},
        {{Cancel}, false},
        {{Cancel, Leave}, false},
        {{Ok, Leave, Ok}, true},
        {{Leave, Cancel}, true},
    };
    for (const Case& c : cases) {
        BitField b({0, 1, 8, 0, 1, {}});
        // Flags 1..8 put column 3 at bit 26 - 3 = 23, which is the value checked below.
        b.toggle(3);
        for (Step s : c.steps)
            s == Ok ? b.popup.ok() : s == Cancel ? b.popup.cancel() : b.popup.leave();
        EXPECT_TRUE(b.popup.finished());
        EXPECT_TRUE(b.handedBack.has_value());
        ASSERT_EQ(b.owner.items.calls.size(), c.handedBack ? 1u : 0u);
        if (!c.handedBack) continue;
        const auto& call = b.owner.items.calls[0];
        EXPECT_EQ(call.kind, CallKind::Choice);
        EXPECT_EQ(call.list, kBitFieldLayout);
        EXPECT_EQ(call.value, 1 << 23);
        // What the owner's cell asked for reaches the window that applies it.
        EXPECT_EQ(b.handedBack->refresh.size(), 1u);
    }
}

// With label kind 5, all five flags set is refused: OK is disabled and every flag cell reports an
// error. Setting 1, 2 and 3 is still allowed. Setting 5 as well gives four flags, and OK turns
// off.
TEST(BitFieldPopup, FourSentencesMarkEveryFlagAndHoldOkUntilOneIsCleared) {
    BitField b({0, 1, 5, 5, 1, {}});
    for (int col : {1, 2, 3})
        b.toggle(col);
    EXPECT_TRUE(b.popup.okEnabled());
    b.toggle(5);
    EXPECT_FALSE(b.popup.okEnabled());
    for (int col = 1; col <= 5; ++col) {
        ItemAnswer a;
        const CellPos at = b.sheet.find(item::CL_FBits, col);
        b.sheet.view.query(at.col, at.row, a);
        EXPECT_TRUE(a.error()) << col;
    }
    // A refused OK leaves the popup open with no call to the owner.
    b.popup.ok();
    EXPECT_FALSE(b.popup.finished());
    b.toggle(2);
    EXPECT_TRUE(b.popup.okEnabled());
    b.popup.ok();
    ASSERT_EQ(b.owner.items.calls.size(), 1u);
    // Flags 1, 3 and 5 remain after flag 2 is cleared, which gives bits 25, 23 and 21.
    EXPECT_EQ(b.owner.items.calls[0].value, (1 << 25) | (1 << 23) | (1 << 21));

    // A click elsewhere closes the popup but may not store what OK refuses.
    BitField away({(1u << 25) | (1u << 24) | (1u << 23) | (1u << 22), 1, 5, 5, 1, {}});
    // Bits 25..22 mean flags 1..4 are set, a value the OK check refuses.
    away.popup.leave();
    EXPECT_TRUE(away.popup.finished());
    EXPECT_TRUE(away.owner.items.calls.empty());
}

// In mark mode 1 a set flag draws a check mark with no text. The polygon lies in a square whose
// side is the smaller of width and height, centred along the longer side. Inside that square the
// points are {1,3}, {1,5}, {3,8}, {8,3}, {8,2}, {3,5}. For 20 x 10 each x is moved by (20 - 10) /
// 2 = 5, and for 10 x 20 each y is.
TEST(BitFieldPopup, MarkModeOneDrawsACheckMarkCentredOnTheCellsSquare) {
    BitField b({1u << 25, 1, 2, 0, 1, {}});
    ItemAnswer a;
    const CellPos set = b.sheet.find(item::CL_FBits, 1);
    b.sheet.view.query(set.col, set.row, a);
    EXPECT_TRUE(a.checkMark);
    EXPECT_EQ(a.text, "");
    const CellPos clear = b.sheet.find(item::CL_FBits, 2);
    b.sheet.view.query(clear.col, clear.row, a);
    EXPECT_FALSE(a.checkMark);

    using P = CellPoint;
    // 20 x 10: the square is 10 wide, pushed right by half the spare width.
    EXPECT_EQ(checkMarkPolygon(20, 10),
              (std::array<P, 6>{P{6, 3}, P{6, 5}, P{8, 8}, P{13, 3}, P{13, 2}, P{8, 5}}));
    // 10 x 20: pushed down instead.
    EXPECT_EQ(checkMarkPolygon(10, 20),
              (std::array<P, 6>{P{1, 8}, P{1, 10}, P{3, 13}, P{8, 8}, P{8, 7}, P{3, 10}}));
}

// After ownerClosing() neither leave() nor ok() calls the done callback or the owner's items, so a
// toggled flag is dropped.
TEST(BitFieldPopup, ClosingOwnerEndsThePopupWithoutAWord) {
    BitField b({0, 1, 4, 0, 0, {}});
    b.toggle(1);
    b.popup.ownerClosing();
    b.popup.leave();
    b.popup.ok();
    EXPECT_FALSE(b.handedBack.has_value());
    EXPECT_TRUE(b.owner.items.calls.empty());
}

// Forty flags are cut to kMaxBitFieldColumns. Column 26 then maps to bit 26 - 26 = 0, the lowest
// bit.
TEST(BitFieldPopup, MoreFlagsThanBitsAreCutAtTwentySix) {
    BitField b({0, 1, 40, 0, 0, {}});
    EXPECT_EQ(b.popup.columns(), kMaxBitFieldColumns);
    b.toggle(26);
    EXPECT_EQ(b.popup.value(), 1u);
}

// The member set opens the popup on its own bits and takes the result back.
TEST(BitFieldPopup, MemberSetsOpenItAndStoreItsValue) {
    CellContext ctx;
    ctx.key = kKeyEnter;
    std::int64_t value = 0x28A;  // members 1, 3, 7, 9 of 10 (bits 9..0)
    value |= 0x400;              // no member's
    // Enter returns false and asks for the popup instead of formatting. Member m of 10 sits at
    // value bit 10 - m and at popup bit 26 - m. So 0x28A, bits 9, 7, 3 and 1, becomes popup bits
    // 25, 23, 19 and 17, and the 0x400 bit outside the members is left out.
    EXPECT_FALSE(formatMemberSet(ctx, value, 10));
    ASSERT_TRUE(ctx.openBitField);
    EXPECT_EQ(ctx.bitField.first, 1);
    EXPECT_EQ(ctx.bitField.last, 10);
    EXPECT_EQ(ctx.bitField.labels, 3);
    EXPECT_EQ(ctx.bitField.value, (1u << 25) | (1u << 23) | (1u << 19) | (1u << 17));

    CellContext back;
    back.choice = true;
    back.choiceList = kBitFieldLayout;
    back.choiceValue = (1 << 24) | (1 << 16);  // members 2 and 10
    // Popup bits 24 and 16 are members 2 and 10, which are value bits 8 and 0. The old members are
    // cleared, but the 0x400 bit is kept. The text shows each set member's label and "_" for the
    // rest, so member 10 shows "0".
    EXPECT_TRUE(formatMemberSet(back, value, 10));
    EXPECT_EQ(value, 0x400 | 0x100 | 0x001);
    EXPECT_EQ(back.text, "_2_______0\n");
}

// Text entry popup.

std::vector<std::string> characterSheet() {
    // Each Flex0 cell's index is the character code it picks: 65, 37 and 127. The last cell holds
    // the owner's item.
    return {"#GI_Sheet_Sel_Text_Style",
            "(NoPrint)",
            "#GI_Sheet_Sel_Text_BasicCell",
            "{($Basic)}",
            "#GI_Sheet_Sel_Text_Cells",
            "{S(%Flex0[65])}A|{S(%Flex0[37])}%|{S(%Flex0[127])}|"
            "{S(%CT_Null.CL_KDisp_OpeningText)}x",
            "#",
            "#CellModel_Basic",
            "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-12,,,)"};
}

// Members are built in declaration order. The counters are declared before popup, so the hooks it
// receives can count from its first call, and chars is declared before sheet, which reads its
// texts.
struct TextEntry {
    explicit TextEntry(std::string codes, int limit = 12, bool selectAll = false)
        : popup(owner.view, {0, 0}, owner.view.cellRef(0, 0),
                TextEntryRequest{{0, 0}, std::move(codes), limit, selectAll}, owner.items, hooks()),
          sheet("GI_Sheet_Sel_Text", chars.texts, popup) {}
    // Each hook only counts its calls: edit changes, requests to focus the edit line, and
    // hand-backs.
    TextEntryPopup::Hooks hooks() {
        TextEntryPopup::Hooks h;
        h.editChanged = [this] { ++editChanges; };
        h.focusEdit = [this] { ++editFocus; };
        h.done = [this](DispatchOutcome) { ++done; };
        return h;
    }
    // A key on the character cell of `code`.
    void key(int code, int onCell) {
        // Selects the character cell whose index is onCell, then sends the key there, as a key
        // pressed on that cell.
        const CellPos at = sheet.find(item::Flex0, onCell);
        sheet.view.select(at.col, at.row, false);
        sheet.view.character(code);
    }
    Owner owner;
    test::MemoryOverlay chars{characterSheet()};
    int editChanges = 0;
    int editFocus = 0;
    int done = 0;
    TextEntryPopup popup;
    PopupSheet sheet;
};

// In the edit form, "%" is doubled and codes outside the plain range, 0x7F and above, are written
// as "%" and two upper-case hex digits. Code 0x05 ends the text, so the rest is lost.
TEST(TextEntryPopup, EditFormDoublesPercentAndWritesOtherDisplayCodesInHex) {
    struct Case {
        std::string codes, edit;
    } cases[] = {
        {"50%", "50%%"},
        {"A\x7F"
         "B",
         "A%7FB"},
        {"\xE9t\xFF", "%E9t%FF"},
        {"AB\x05"
         "CD",
         "AB"},  // a code the radio cannot show ends the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textEditForm(c.codes), c.edit) << c.edit;
        TextEntry t(c.codes);
        EXPECT_EQ(t.popup.editText(), c.edit);
    }
    // Back from the edit line: a "%" that starts no pair stays.
    EXPECT_EQ(textFromEditForm("50%%"), "50%");
    // "%7f" is accepted in lower case. "%4" has only one hex digit, so it stays as typed. The
    // decoded result is cut to 255 codes.
    EXPECT_EQ(textFromEditForm("%7f%4"), "\x7F%4");
    EXPECT_EQ(textFromEditForm(std::string(300, 'x')).size(), 255u);
}

// The caret always ends at the end of the edit form, so "OK%%" leaves it at 4. Space picks the
// cell's character but leaves focus in the popup. A double click, a typed character or backspace
// also asks for focus on the edit line, and backspace changes nothing else. With selectAll, a pick
// replaces "OK" entirely.
TEST(TextEntryPopup, PicksAndTypedCharactersGoToTheCaret) {
    struct Case {
        const char* what;
        bool selectAll;
        int code;
        int cell;
        std::string edit;
        int focus;
    } cases[] = {
        {"space picks the cell", false, ev::kSpace, 65, "OKA", 0},
        {"double click picks and returns", false, ev::kSecondClick, 37, "OK%%", 1},
        {"a typed character goes in", false, 'z', 65, "OKz", 1},
        {"a code above 126 goes in", false, 0xE9, 65, "OK%E9", 1},
        {"backspace only returns", false, ev::kBackspace, 65, "OK", 1},
        {"a pick replaces the selected text", true, ev::kSpace, 127, "%7F", 0},
    };
    for (const Case& c : cases) {
        TextEntry t("OK", 12, c.selectAll);
        t.key(c.code, c.cell);
        EXPECT_EQ(t.popup.editText(), c.edit) << c.what;
        EXPECT_EQ(t.popup.caret(), static_cast<int>(c.edit.size())) << c.what;
        EXPECT_EQ(t.editFocus, c.focus) << c.what;
    }
}

// The limit counts codes, not edit-form characters. "ABC" plus 0x7F is four codes even though its
// edit form is six characters, so the second pick is refused and a five-code edit is rejected.
TEST(TextEntryPopup, FieldLengthLimitsPicksAndTyping) {
    TextEntry t("ABC", 4);
    t.key(ev::kSpace, 127);
    EXPECT_EQ(t.popup.codes(), "ABC\x7F");
    t.key(ev::kSpace, 65);
    EXPECT_EQ(t.popup.editText(), "ABC%7F");
    EXPECT_FALSE(t.popup.setEdit("ABCDE", 5));
    EXPECT_EQ(t.popup.editText(), "ABC%7F");
    // Shortening is always taken, and so is a text already too long.
    EXPECT_TRUE(t.popup.setEdit("AB", 2));
    EXPECT_EQ(t.popup.preview(), "AB");
    // The preview cuts the seven codes at the limit of 4, but the popup still holds all seven. Six
    // codes therefore count as a shortening and are taken.
    TextEntry longer("ABCDEFG", 4);
    EXPECT_EQ(longer.popup.preview(), "ABCD");
    EXPECT_TRUE(longer.popup.setEdit("ABCDEF", 6));
}

// Cell 127 draws U+25A1 in place of its code. The owner's item shows nothing on the popup's sheet,
// because the popup's items answer only character cells.
TEST(TextEntryPopup, CharacterCellsShowTheirGlyphAndTheOwnersItemNothing) {
    TextEntry t("");
    EXPECT_EQ(t.sheet.shows(t.sheet.find(item::Flex0, 65)), "A");
    EXPECT_EQ(t.sheet.shows(t.sheet.find(item::Flex0, 37)), "%");
    EXPECT_EQ(t.sheet.shows(t.sheet.find(item::Flex0, 127)), "\u25A1");
    EXPECT_EQ(t.sheet.shows(t.sheet.find(item::CL_KDisp_OpeningText, 0)), "");
}

// Enter on a character cell hands back as OK does. The done hook fires exactly once in every case,
// but only a store calls the owner. The owner receives the edit form "50%%x", not the decoded
// codes.
TEST(TextEntryPopup, EnterOkAndLeavingHandTheEditTextBackOnceCancelDropsIt) {
    enum Step { Ok, Cancel, Leave, Enter };
    struct Case {
        std::vector<Step> steps;
        bool handedBack;
    } cases[] = {
        {{Ok}, true},      {{Enter}, true},          {{Leave}, true},
        {{Cancel}, false}, {{Cancel, Leave}, false}, {{Enter, Ok, Leave}, true},
    };
    for (const Case& c : cases) {
        TextEntry t("50%");
        ASSERT_TRUE(t.popup.setEdit("50%%x", 5));
        for (Step s : c.steps) {
            if (s == Ok) t.popup.ok();
            if (s == Cancel) t.popup.cancel();
            if (s == Leave) t.popup.leave();
            if (s == Enter) t.key(ev::kEnter, 65);
        }
        EXPECT_EQ(t.done, 1);
        ASSERT_EQ(t.owner.items.calls.size(), c.handedBack ? 1u : 0u);
        if (!c.handedBack) continue;
        EXPECT_EQ(t.owner.items.calls[0].kind, CallKind::Choice);
        EXPECT_EQ(t.owner.items.calls[0].list, kTextEntryLayout);
        EXPECT_EQ(t.owner.items.calls[0].input, "50%%x");
    }
}

// Through the item handler: Enter asks for the popup on the stored codes,
// and the handed-back text is stored code by code.
class TextEntryHandler : public test::HandlerTest {};

TEST_F(TextEntryHandler, EnterOpensThePopupAndItsTextIsStoredCodeByCode) {
    // The field is padded with spaces so that only the first four bytes carry text.
    constexpr int kOpening = 0x17FF0;  // 24 bytes
    const std::string text = "HI\x7F%";
    for (std::size_t i = 0; i < 24; ++i)
        image.SetByte(kOpening + static_cast<int>(i),
                      i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
    send(kTitleCellType, item::CL_KDisp_OpeningText, 0, ItemEvent::key(ev::kEnter));
    EXPECT_EQ(answer.result, kResultWindow);
    EXPECT_TRUE(answer.openTextEntry);
    // The trailing padding is not part of entryText, and editLimit is the field's 24 bytes.
    EXPECT_EQ(answer.entryText, text);
    EXPECT_EQ(answer.editLimit, 24);
    // The cell shows what it can print.
    EXPECT_EQ(ask(kTitleCellType, item::CL_KDisp_OpeningText).text, "HI %");

    // "%%a%E9%0A" decodes to "%", "a", 0xE9 and code 0x0A, and the last is stored as a space. The
    // 30 x's are cut so the field holds 4 + 20 = 24 bytes.
    send(kTitleCellType, item::CL_KDisp_OpeningText, 0,
         ItemEvent::textEntryResult("%%a%E9%0A" + std::string(30, 'x')));
    std::string stored;
    for (int i = 0; i < 24; ++i)
        stored += static_cast<char>(image.GetByte(kOpening + i));
    EXPECT_EQ(stored, "%a\xE9 " + std::string(20, 'x'));
}

// Clone comments skip the popup: Enter opens the in-place editor. A handed-back "%7Fx" does not
// store code 0x7F.
TEST_F(TextEntryHandler, CloneCommentsStayPrintableAndEditInPlace) {
    send(kTitleCellType, item::CL_Comm_CloneComment1, 0, ItemEvent::key(ev::kEnter));
    EXPECT_EQ(answer.result, kResultEditor);
    EXPECT_FALSE(answer.openTextEntry);
    send(kTitleCellType, item::CL_Comm_CloneComment1, 0, ItemEvent::textEntryResult("%7Fx"));
    EXPECT_NE(ask(kTitleCellType, item::CL_Comm_CloneComment1).text, "\x7Fx");
}

}  // namespace
}  // namespace qx
