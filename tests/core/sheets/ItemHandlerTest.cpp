/*
 * Tests the item handler that answers queries and events for sheet cells, along with the item
 * table behind it and the bus-backed sheet context. Most tests use the HandlerTest fixture. Its
 * ask() queries a cell by cell type, item and record, and its send() delivers an event to one;
 * both leave the result in answer. The fixture's fake app records each command it is told to run
 * in app.calls and counts modified-state updates and data checks. Queries are expected to leave
 * the image and the app untouched, while events may change image bytes, app calls and answer
 * fields such as result, text, refresh, openList and the jump target. A few tests build their own
 * ItemHandler on a local bus or a substituted app so they can watch bus messages or clipboard
 * calls.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "comm/EvMan.h"
#include "comm/IdentityBlock.h"
#include "comm/ManualClock.h"
#include "image/Banks.h"
#include "items/ItemTable.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "support/FatalTrap.h"
#include "support/HandlerFixture.h"

namespace qx {
namespace {

using test::HandlerTest;

// Prints the answered tally and, for each family, the items still unanswered. It then checks that
// answeredCount plus the unanswered list equals kItemCount, so each item is counted exactly once.
TEST(ItemTable, CountsRowsAndListsTheItemsLeft) {
    // Keyed by family name, so the report comes out sorted by family; each value gathers
    // space-separated item names.
    std::map<std::string, std::string> left;  // family -> names
    for (int id : items::unansweredItems()) {
        auto& names = left[items::familyName(items::entryOf(id).family)];
        // The separator is added only once a name is already present, so no value starts with a
        // space.
        names += (names.empty() ? "" : " ") + std::string(itemName(id));
    }
    std::cout << "items answered: " << items::answeredCount() << " of " << kItemCount << "\n";
    for (const auto& [family, names] : left)
        std::cout << "left (" << family << "): " << names << "\n";
    EXPECT_EQ(items::answeredCount() + static_cast<int>(items::unansweredItems().size()),
              kItemCount);
    // Every menu command, check item and radio-wide setting has its row.
    EXPECT_EQ(items::entryOf(item::CL_Menu_File_New).family, items::Family::Menu);
    EXPECT_EQ(items::entryOf(item::CallSheet).family, items::Family::Menu);
    EXPECT_EQ(items::entryOf(item::CL_Check_Dig_Nacch).family, items::Family::Check);
    EXPECT_EQ(items::entryOf(item::CL_Check_SetMode).family, items::Family::Check);
    // Every radio-wide setting row must sit in the Setting family; the streamed item name
    // identifies a failing row.
    for (const setting::Row& row : setting::rows())
        EXPECT_EQ(items::entryOf(row.item).family, items::Family::Setting) << itemName(row.item);
    // The channel sheet's items and the editing commands keep their place.
    EXPECT_EQ(items::entryOf(item::CL_Mch_FreqR).family, items::Family::Channel);
    EXPECT_EQ(items::entryOf(item::CL_Rpt_FreqR).family, items::Family::Channel);
    EXPECT_EQ(items::entryOf(item::CL_PMenu_Paste).family, items::Family::Editing);
    // This is a lower bound only: the answered count may grow but must not fall below 386.
    EXPECT_GE(items::answeredCount(), 386);
}

// An item with no row answers with its number followed by "*Yet*". Enter returns 0 and keeps that
// text, and the image still equals the copy taken before the event.
TEST_F(HandlerTest, ItemWithoutRowShowsYetAndIgnoresEnter) {
    // Snapshot for the final comparison, which proves Enter wrote nothing.
    const auto before = image;
    EXPECT_EQ(ask(cell::CT_Null, item::CL_Maker_mSFBW).text, "694 *Yet*");
    EXPECT_EQ(send(cell::CT_Null, item::CL_Maker_mSFBW, 0, ItemEvent::key(ev::kEnter)).result, 0);
    EXPECT_EQ(answer.text, "694 *Yet*");
    EXPECT_TRUE(image.equals(before));
}

TEST_F(HandlerTest, QueriesChangeNothingAndEventsUpdateTheModifiedState) {
    // Seeds the byte that CL_Comm_Tot_Timer reads and steps, as the Space event below shows by
    // moving it from 30 to 31.
    image.SetByte(0x16D18, 30);
    ask(cell::CT_Null, item::CL_Comm_Tot_Timer);
    ask(cell::CT_Null, item::CL_Menu_Clone_Read);
    // Neither query may count a modified-state update or reach the app, not even the clone-read
    // menu command.
    EXPECT_EQ(app.modifiedUpdates, 0);
    EXPECT_TRUE(app.calls.empty());
    send(cell::CT_Null, item::CL_Comm_Tot_Timer, 0, ItemEvent::key(ev::kSpace));
    EXPECT_EQ(image.GetByte(0x16D18), 31);
    EXPECT_EQ(app.modifiedUpdates, 1);
    // A Space step asks for a refresh of this cell only.
    EXPECT_EQ(answer.refresh, kRefreshCell);
    // A committed text counts as a change too, giving the second update.
    send(cell::CT_Null, item::CL_Comm_Tot_Timer, 0, ItemEvent::commit("40"));
    EXPECT_EQ(app.modifiedUpdates, 2);
}

TEST_F(HandlerTest, SecondClickIsEnter) {
    // The same checks run once for Enter and once for kSecondClick: the timer opens its editor
    // showing "30.000", and clone write runs.
    for (int code : {ev::kEnter, ev::kSecondClick}) {
        // Reseeded on each pass so the editor text is identical both times.
        image.SetByte(0x16D18, 30);
        send(cell::CT_Null, item::CL_Comm_Tot_Timer, 0, ItemEvent::key(code));
        EXPECT_EQ(answer.result, kResultEditor) << code;
        EXPECT_EQ(answer.text, "30.000") << code;
        send(cell::CT_Null, item::CL_Menu_Clone_Write, 0, ItemEvent::key(code));
    }
    // One clone-write call per pass proves the second click ran the command just as Enter did.
    EXPECT_EQ(app.calls, (std::vector<std::string>{"clone write", "clone write"}));
}

TEST_F(HandlerTest, WithoutAGridNothingOpens) {
    // Registers an On/Off list for the item, which gives Enter a list to open.
    lists.add("GI_Sheet_Sel_Misc_OnOff", item::CL_Comm_Tot_Beep, {{0, "Off"}, {1, "On"}});
    ItemEvent e = ItemEvent::key(ev::kEnter);
    send(cell::CT_Null, item::CL_Comm_Tot_Beep, 0, e);
    EXPECT_EQ(answer.result, kResultWindow);
    EXPECT_EQ(answer.openList, "GI_Sheet_Sel_Misc_OnOff");
    // The same Enter event with grid cleared must open nothing and return kResultNone.
    e.grid = false;
    send(cell::CT_Null, item::CL_Comm_Tot_Beep, 0, e);
    EXPECT_EQ(answer.result, kResultNone);
    EXPECT_TRUE(answer.openList.empty());
}

TEST_F(HandlerTest, UnknownCellTypeIsFatal) {
    // Cell category 31 is unknown, so the fatal trap fires with a message that includes the
    // number.
    EXPECT_FATAL(ask(31, item::Flex0), "Unknown Cell Category. (31)");
}

TEST_F(HandlerTest, JumpTargetIsPresetToTheCell) {
    // The encode item does not jump, yet the answer's jump target already names the sent cell
    // type, item and record 4.
    send(cell::CT_UserTone, item::CL_UTone_Encode, 4, ItemEvent::key(ev::kEnter));
    EXPECT_FALSE(answer.jump);
    EXPECT_EQ(answer.jumpCellType, cell::CT_UserTone);
    EXPECT_EQ(answer.jumpItem, item::CL_UTone_Encode);
    EXPECT_EQ(answer.jumpRecord, 4);
}

// Each menu command must do nothing on a query or on Space and must make exactly its one app call
// on Enter. For indexed menus (font size, port, speed, recent files) the record picks the entry
// and appears in the call.
TEST_F(HandlerTest, MenuCommandsRunOnEnterOnly) {
    // Only the first recent-file slot is filled, so "recent 0" has a file behind it.
    app.recent = {"/a.dat", "", ""};
    const struct {
        item::Id item;
        int record;
        const char* call;
    } cases[] = {
        {item::CL_Menu_File_New, 0, "new"},
        {item::CL_Menu_File_Open, 0, "open"},
        {item::CL_Menu_File_Save, 0, "save"},
        {item::CL_Menu_File_SaveAs, 0, "save as"},
        {item::CL_Menu_File_Print_Current, 0, "print current"},
        {item::CL_Menu_File_Print_All, 0, "print all"},
        {item::CL_Menu_File_Recent, 0, "recent 0"},
        {item::CL_Menu_File_Exit, 0, "exit"},
        {item::CL_Menu_View_FontSize, 2, "font 2"},
        {item::CL_Menu_View_ToolBar, 0, "toolbar"},
        {item::CL_Menu_Port_Com, 3, "port 3"},
        {item::CL_Menu_Port_Usb, 0, "usb notice"},
        {item::CL_Menu_Port_SpeedHigh, 1, "speed 1"},
        {item::CL_Menu_Clone_Read, 0, "clone read"},
        {item::CL_Menu_Clone_Write, 0, "clone write"},
        {item::CL_Menu_Clone_Info, 0, "clone info"},
        {item::CL_Model_LmrP25, 0, "model 2 ask"},
        {item::CL_Model_ZephPmr_Mob, 0, "model 9 ask"},
        {item::CL_Help_About, 0, "about"},
        {item::CL_Help_Contents, 0, "help contents"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so the checks see only this item's calls.
        app.calls.clear();
        ask(cell::CT_Null, c.item, c.record);
        EXPECT_TRUE(app.calls.empty()) << itemName(c.item);
        send(cell::CT_Null, c.item, c.record, ItemEvent::key(ev::kSpace));
        EXPECT_TRUE(app.calls.empty()) << itemName(c.item);
        send(cell::CT_Null, c.item, c.record, ItemEvent::key(ev::kEnter));
        EXPECT_EQ(app.calls, std::vector<std::string>{c.call}) << itemName(c.item);
    }
    app.calls.clear();
    // With an untitled document, Save turns into Save As.
    app.untitled = true;
    send(cell::CT_Null, item::CL_Menu_File_Save, 0, ItemEvent::key(ev::kEnter));
    EXPECT_EQ(app.calls, std::vector<std::string>{"save as"});
    // The two debug menu entries make no app call even on Enter.
    for (auto item : {item::CL_Menu_Debug_Compare, item::CL_Menu_Debug_EeWindow}) {
        app.calls.clear();
        send(cell::CT_Null, item, 0, ItemEvent::key(ev::kEnter));
        EXPECT_TRUE(app.calls.empty());
    }
}

TEST_F(HandlerTest, CallSheetOpensTheSheetNamedByItsArgument) {
    // The cell is built by hand because CallSheet takes the sheet name from the cell's argument.
    // The answer echoes the cell's own text.
    Cell c;
    c.cellType = cell::CT_Null;
    c.item = item::CallSheet;
    c.argument = "GI_Sheet_Common";
    c.text = "Common";
    handler.event(CellRef::of(c), ItemEvent::key(ev::kEnter), answer);
    EXPECT_EQ(app.calls, std::vector<std::string>{"sheet GI_Sheet_Common"});
    EXPECT_EQ(answer.text, "Common");
}

TEST_F(HandlerTest, MenuStates) {
    // These fake app settings decide every expected state below: port 5, speed 1, font 2, toolbar
    // off, PMR model, printing off, and only recent slot 2 filled.
    app.portNumber = 5;
    app.speed = 1;
    app.fontIndex = 2;
    app.toolBar = false;
    app.kind = ModelKind::Pmr;
    app.printable = false;
    app.recent = {"", "", "/c.dat"};
    const struct {
        item::Id item;
        int record;
        std::uint8_t state;
    } cases[] = {
        {item::CL_Menu_Port_Usb, 0, kStateChecked},
        {item::CL_Menu_Port_Com, 5, kStateChecked},
        {item::CL_Menu_Port_Com, 4, 0},
        {item::CL_Menu_Port_SpeedHigh, 1, kStateChecked},
        {item::CL_Menu_Port_SpeedHigh, 0, 0},
        {item::CL_Menu_View_FontSize, 2, kStateChecked},
        {item::CL_Menu_View_FontSize, 1, 0},
        {item::CL_Menu_View_ToolBar, 0, 0},
        {item::CL_Model_Pmr, 0, kStateChecked},
        {item::CL_Model_Pmr_Mob, 0, 0},
        {item::CL_Menu_File_Print_Current, 0, kStateDisabled},
        {item::CL_Menu_File_Recent, 0, kStateDisabled},
        {item::CL_Menu_File_Recent, 1, kStateDisabled | kStateHidden},
        {item::CL_Menu_File_Recent, 2, kStateCaptionChanged},
        {item::CL_PMenu_NoItem, 0, kStateDisabled | kStateHidden},
    };
    // The record selects the entry within indexed menus. Empty recent slot 0 is disabled only,
    // while empty slot 1 is also hidden.
    for (const auto& c : cases)
        EXPECT_EQ(ask(cell::CT_Null, c.item, c.record).state, c.state)
            << itemName(c.item) << " " << c.record;
    // The filled slot's caption numbers it from one, with an ampersand prefix, followed by the
    // path.
    EXPECT_EQ(ask(cell::CT_Null, item::CL_Menu_File_Recent, 2).text, "&3 /c.dat");
    // With one edit entry the no-item placeholder is no longer hidden, but it stays disabled.
    app.editEntries = 1;
    EXPECT_EQ(ask(cell::CT_Null, item::CL_PMenu_NoItem).state, kStateDisabled);
    app.portNumber = 4;
    // USB was checked with port 5 and is unchecked with port 4.
    EXPECT_EQ(ask(cell::CT_Null, item::CL_Menu_Port_Usb).state, 0);
    app.calls.clear();
    // Disabled menu entries ignore Enter, so neither call reaches the app.
    send(cell::CT_Null, item::CL_Menu_File_Print_Current, 0, ItemEvent::key(ev::kEnter));
    send(cell::CT_Null, item::CL_Menu_File_Recent, 1, ItemEvent::key(ev::kEnter));
    EXPECT_TRUE(app.calls.empty());
}

TEST_F(HandlerTest, PopupCommandsSkipTheItemsOwnCase) {
    image.SetByte(0x16D18, 30);
    std::vector<int> commands;
    // The hook records each command it receives and checks the kind and record range the handler
    // passes for user-tone cells, which is 0 through 14 here.
    handler.setEditCommandHook([&](int command, RecordKind kind, int first, int last,
                                   const CellRef&, const ItemEvent&, ItemAnswer&) {
        commands.push_back(command);
        EXPECT_EQ(kind, RecordKind::UserTone);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 14);
    });
    send(cell::CT_UserTone, item::CL_UTone_Encode, 2, ItemEvent::popup(item::CL_PMenu_Copy));
    send(cell::CT_UserTone, item::CL_UTone_Encode, 2, ItemEvent::popup(item::CL_PMenu_Help));
    // Copy reaches the hook, while Help bypasses it and asks the app for help on the item by name,
    // leaving the answer text empty.
    EXPECT_EQ(commands, std::vector<int>{item::CL_PMenu_Copy});
    EXPECT_EQ(app.calls, std::vector<std::string>{"help GI_AppItem_Topic_ID CL_UTone_Encode"});
    EXPECT_TRUE(answer.text.empty());
    // Edit from the popup is Enter on the cell.
    send(cell::CT_Null, item::CL_Comm_Tot_Timer, 0, ItemEvent::popup(item::CL_PMenu_Edit));
    EXPECT_EQ(answer.result, kResultEditor);
}

// Help on a programmable key is help on the function assigned to it now,
// named by its caption in the key-function list of the variant; any other
// item (the SmarTrunk left keys among them) is helped by its own name.
TEST_F(HandlerTest, HelpOnAProgrammableKeyIsHelpOnItsFunction) {
    // Each case gives a variant, a key item, the image place that holds the key's assigned
    // function, and the key-function list for that variant.
    const struct {
        ModelKind kind;
        int item;
        std::int32_t place;
        const char* list;
    } cases[] = {
        {ModelKind::Lmr, item::CL_KDisp_Key_Conv_P0, 0x16D26, "GI_Sheet_Sel_KDisp_Key_LmrPopup"},
        {ModelKind::Pmr_Mob, item::CL_KDisp_Key_Conv_P0, 0x16D26,
         "GI_Sheet_Sel_KDisp_Key_PmrPopup"},
        {ModelKind::LmrLtr, item::CL_KDisp_Key_Conv_DialCw, 0x16D2E,
         "GI_Sheet_Sel_Dials_Conv_ZephPmr"},
        {ModelKind::Lmr, item::CL_KDisp_Key_SmTr_P1, 0x16D37, "GI_Sheet_Sel_KDisp_Key_SmTrPopup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Switches the model variant, so the handler consults that variant's list.
        useKind(c.kind);
        // Stores function value 5 at the key's place; the list maps 5 to "Scan", so the help topic
        // is named Scan.
        image.SetByte(c.place, 5);
        lists.add(c.list, c.item, {{4, "Light"}, {5, "Scan"}});
        app.calls.clear();
        send(cell::CT_Null, c.item, 0, ItemEvent::popup(item::CL_PMenu_Help));
        EXPECT_EQ(app.calls, std::vector<std::string>{"help GI_AppItem_Key_Assign_Topic_ID Scan"});
    }
    app.calls.clear();
    // A SmarTrunk left key gets no function lookup, so help goes to the item's own name.
    send(cell::CT_Null, item::CL_KDisp_Key_SmTr_LeftUp, 0, ItemEvent::popup(item::CL_PMenu_Help));
    EXPECT_EQ(app.calls,
              std::vector<std::string>{"help GI_AppItem_Topic_ID CL_KDisp_Key_SmTr_LeftUp"});
}

TEST_F(HandlerTest, BlankRecordHookAnswersChannelCells) {
    // The current bank is number 3, covering records 10 through 14 (count 5); record 15 lies
    // outside it.
    sheets.bank = {3, 10, 14, 5};
    RecordRange seen;
    handler.setBlankRecordHook(
        [&](const CellRef& cell, const ItemEvent&, const RecordRange& range, ItemAnswer& out) {
            seen = range;
            // Inside the range the hook declines by returning false, so the item answers instead.
            if (!range.outside(cell.record)) return false;
            out.text = "new";
            return true;
        });
    EXPECT_EQ(send(cell::CT_Mch, item::CL_Mch_FreqR, 15, ItemEvent::key(ev::kEnter)).text, "new");
    // The hook receives the bank range reported by the sheets.
    EXPECT_EQ(seen.number, 3);
    // Inside the bank the hook declines and the item itself answers.
    const ItemAnswer inside =
        send(cell::CT_Mch, item::CL_Mch_FreqR, 12, ItemEvent::key(ev::kEnter));
    EXPECT_NE(inside.text, "new");
    // The channel frequency item has a real row, so its answer is not the "*Yet*" placeholder.
    EXPECT_EQ(inside.text.find("*Yet*"), std::string::npos);
}

// Changes are 200 clock units apart and the check fires at 450, so its delay is more than 200 and
// at most 250 after the last change. Had the first change's timer not been restarted, the check
// would have fired before 400.
TEST_F(HandlerTest, EveryChangeRestartsTheDelayedCheck) {
    ManualClock clock;
    TimerHostScope scope(clock);
    send(cell::CT_Null, item::CL_Comm_Tot_Timer, 0, ItemEvent::key(ev::kSpace));
    clock.advance(200);
    send(cell::CT_Null, item::CL_Comm_Tot_Timer, 0, ItemEvent::key(ev::kSpace));
    clock.advance(200);
    EXPECT_EQ(app.dataChecks, 0);
    clock.advance(50);
    EXPECT_EQ(app.dataChecks, 1);
    // A pending check fires once and is not rescheduled.
    clock.advance(1000);
    EXPECT_EQ(app.dataChecks, 1);
    // A query schedules no check.
    ask(cell::CT_Null, item::CL_Comm_Tot_Timer);
    clock.advance(1000);
    EXPECT_EQ(app.dataChecks, 1);
}

// Choice entries of a channel on ZephPmr sets mark the choices that need
// attention while MSK signalling is on.
TEST_F(HandlerTest, ChoiceEntriesMarkedForMskChannels) {
    // Switches to the ZephPmr variant, then turns on MSK signalling in channel 0 through
    // FieldAccess on the image bytes.
    useKind(ModelKind::PmrZ);
    FieldAccess fa(image.bytes());
    fa.load(RecordKind::PmrZChannel, 0);
    ASSERT_TRUE(fa.has(FieldId::Mch_Msk_Sig));
    fa.setValue(FieldId::Mch_Msk_Sig, 1);
    // store() writes the field back into the image, where the handler reads it.
    fa.store();
    const struct {
        item::Id parent;
        int value;
        std::uint8_t marks;
    } cases[] = {
        {item::CL_Mch_Moni, 5, kMarkWarning},    {item::CL_Mch_Moni, 6, 0},
        {item::CL_Mch_CH_Mute, 0, kMarkWarning}, {item::CL_Mch_CH_Mute, 1, 0},
        {item::CL_Mch_Sel, 0, kMarkError},       {item::CL_Mch_Sel, 1, 0},
        {item::CL_Mch_Call, 2, kMarkError},      {item::CL_Mch_PTT, 0, 0},
    };
    for (const auto& c : cases) {
        // Each choice value is asked as a FlexMark cell whose record is the value, with the
        // channel item passed as the parent. The mark depends on both the parent item and the
        // value.
        const CellRef parent = CellRef::temporary(cell::CT_Mch, c.parent, 0);
        handler.query(CellRef::temporary(cell::CT_Null, item::FlexMark, c.value), answer, &parent);
        EXPECT_EQ(answer.marks, c.marks) << itemName(c.parent) << " " << c.value;
    }
    // With MSK off, the choice that was marked as an error carries no mark.
    fa.setValue(FieldId::Mch_Msk_Sig, 0);
    fa.store();
    const CellRef parent = CellRef::temporary(cell::CT_Mch, item::CL_Mch_Sel, 0);
    handler.query(CellRef::temporary(cell::CT_Null, item::FlexMark, 0), answer, &parent);
    EXPECT_EQ(answer.marks, 0);
}

// A family that asks other cells while it answers keeps its own records,
// stored or not: each nested query, however deep, has scratch of its own.
TEST_F(HandlerTest, NestedQueriesKeepTheAskersRecords) {
    useKind(ModelKind::LmrP25);
    // Bank 0 gets three channels so that channel cells have records to read.
    setBankCount(image.bytes(), 0, 3);
    // Exposes the handler's working FieldAccess objects (fa, parentFa) and the nested scratch used
    // by nestedQuery.
    ItemScope& scope = handler.scope();
    const RecordKind channels = channelRecordKind(ModelFamily::LmrP25);
    const struct {
        const char* what;
        CellRef cell;
    } cases[] = {
        {"a channel", CellRef::temporary(cell::CT_Mch, item::CL_Mch_FreqR, 1, 0)},
        {"a repeater", CellRef::temporary(cell::CT_Rpt, item::CL_Rpt_FreqR, 0, 0)},
        {"a radio-wide setting", CellRef::temporary(cell::CT_Null, item::CL_Comm_Tot_Timer, 0)},
        {"a check that asks in turn", CellRef::temporary(cell::CT_Null, item::CL_Check_Mch, 0, 0)},
    };
    for (const auto& c : cases) {
        // Each pass rebuilds the asker's state: fa at channel 5 and parentFa at channel 7. After
        // the nested query, all of it must be unchanged.
        scope.fa.rebind(image.bytes());
        scope.fa.load(channels, 5);
        // The value is set but never stored, so it survives only if the nested query leaves fa
        // alone rather than reloading it from the image.
        scope.fa.setValue(FieldId::Mch_FreqR, 146'000'000);
        scope.parentFa.rebind(image.bytes());
        scope.parentFa.load(channels, 7);
        scope.nestedQuery(c.cell, scope.nested);
        EXPECT_EQ(scope.fa.kind(), channels) << c.what;
        EXPECT_EQ(scope.fa.index(), 5) << c.what;
        EXPECT_EQ(scope.fa.value(FieldId::Mch_FreqR), 146'000'000) << c.what;
        EXPECT_EQ(scope.parentFa.index(), 7) << c.what;
    }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// The open channel sheet answers the bank query on the bus; nobody answering
// means no sheet is open.
TEST(BusSheetContext, AsksTheOpenSheetsForBankAndGroup) {
    ManualClock clock;
    // A clock and timer host are in scope while the bus exists.
    TimerHostScope scope(clock);
    cmcEvMan bus;
    BusSheetContext context(bus);
    // With no listener to answer, the bank query returns an empty range.
    EXPECT_TRUE(context.currentBank().empty());

    struct Sheet {
        cmcEvMan* bus;
        static void listen(void* self, const BusMessage& m) {
            auto* s = static_cast<Sheet*>(self);
            if (m.type() == busmsg::kQueryCurrentBank)
                BusSheetContext::reply(*s->bus, {7, 20, 24, 5});
        }
    } sheet{&bus};
    bus.registerListener(&Sheet::listen, &sheet);
    const RecordRange bank = context.currentBank();
    EXPECT_EQ(bank.number, 7);
    EXPECT_EQ(bank.first, 20);
    EXPECT_EQ(bank.last, 24);
    EXPECT_EQ(bank.count, 5);
    // The last record is inside the range: 24 is inside, 25 is outside.
    EXPECT_FALSE(bank.outside(24));
    EXPECT_TRUE(bank.outside(25));
    // The sheet ignores the group query, so the group comes back empty.
    EXPECT_TRUE(context.currentGroup().empty());
    // Removes the listener before sheet and bus leave scope.
    bus.unregisterListener(&Sheet::listen, &sheet);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// An Edit menu left empty is filled with the placeholder entry on its query.
TEST_F(HandlerTest, EmptyEditMenuGetsItsPlaceholder) {
    ManualClock clock;
    TimerHostScope scope(clock);
    cmcEvMan bus;
    // Collects the text of every type-11 message. The test shows the handler sends one carrying
    // the placeholder name.
    struct Menu {
        std::vector<std::string> fills;
        static void listen(void* self, const BusMessage& m) {
            if (m.type() == 11) static_cast<Menu*>(self)->fills.emplace_back(m.text());
        }
    } menu;
    bus.registerListener(&Menu::listen, &menu);
    // Built on the local bus so that its messages reach the menu listener.
    ItemHandler h(image, ovl.texts, lists, sheets, app, &bus);
    const CellRef top = CellRef::temporary(cell::CT_Null, item::CL_Menu_Edit_Top, 0);
    // With two edit entries nothing is sent; with none, a query on the Edit top item sends the
    // placeholder name.
    app.editEntries = 2;
    h.query(top, answer);
    EXPECT_TRUE(menu.fills.empty());
    app.editEntries = 0;
    h.query(top, answer);
    EXPECT_EQ(menu.fills, std::vector<std::string>{"GI_PMenu_NoItem"});
    bus.unregisterListener(&Menu::listen, &menu);
}

TEST_F(HandlerTest, WindowCopyPutsTheSerialNumberOnTheClipboardAsTheCellShowsIt) {
    struct App : test::FakeApp {
        // Returns the vector the test fills, standing in for a read identity block.
        std::span<const std::uint8_t> identityBlock() override { return block; }
        std::vector<std::uint8_t> block;
    } esnApp;
    ItemHandler h(image, ovl.texts, lists, sheets, esnApp);
    const CellRef cell = CellRef::temporary(cell::CT_Null, item::CL_CloneInfo_Esn, 0);
    // Before an identity read there is nothing to copy.
    h.event(cell, ItemEvent::popup(item::CL_PMenu_WinCopy), answer);
    EXPECT_TRUE(esnApp.calls.empty());

    // The stored serial text against what the cell shows and copies. The second case has an
    // unusual form and passes through unchanged.
    const struct {
        const char* stored;
        const char* copied;
    } cases[] = {
        {"04D2010001E2", "12340100482"},
        // Not in the usual form: copied as stored, as the cell shows it.
        {"RADIO 7", "RADIO 7"},
    };
    for (const auto& c : cases) {
        esnApp.calls.clear();
        // The block is zeroed to full size and the serial text is written at header plus serial
        // offset, leaving zero bytes after it.
        esnApp.block.assign(identity::kBlockSize, 0);
        for (std::size_t i = 0; c.stored[i]; ++i)
            esnApp.block[identity::kBlockHeader + identity::kSerialNumber + i] =
                std::uint8_t(c.stored[i]);
        // The query comes first, so the copied text can be checked against what the cell displays.
        h.query(cell, answer);
        EXPECT_EQ(answer.text, c.copied);
        h.event(cell, ItemEvent::popup(item::CL_PMenu_WinCopy), answer);
        EXPECT_EQ(esnApp.calls, std::vector<std::string>{std::string("clip ") + c.copied})
            << c.stored;
    }
}

}  // namespace
}  // namespace qx
