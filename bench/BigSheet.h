// The 512-row sheet the item and grid benchmarks measure: a settings row of
// every common form, a group id record and a channel cell in each row, on a
// handler whose application does nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "items/AppOperations.h"

namespace qx::bench {

inline constexpr int kRows = 512;
inline constexpr ModelKind kP25Kind = ModelKind::LmrP25;

// A settings row of every common form, a group id record and a channel cell.
inline std::string row(int i) {
    const std::string n = std::to_string(i);
    return "{($iNo)}" + n + "|{($eWh)(%CT_Null.CL_Comm_Tot_Timer)}|" +
           "{($eWh)(%CT_Null.CL_Comm_Tot_Beep)}|{($eWh)(%CT_Null.CL_ScanComm_VoteLevel_L0)}|" +
           "{($eWh)(%CT_Null.CL_Exp_UserCtcss)}|{($eWh)(%CT_Null.CL_KDisp_OpeningText)}|" +
           "{($eWh)(%CT_Null.CL_Comm_UserPassword)}|{($eWh)(%CT_DIG_Tg.CL_Digi_Grp_Id_Hex[" +
           std::to_string(i % 250) + "])}|{($eWh)(%CT_DIG_Tg.CL_Digi_Grp_Id_Name[" +
           std::to_string(i % 250) + "])}|{($eWh)(%CT_Mch.CL_Mch_FreqR[" + n + "])}";
}

// The sheet "S" under a heading row; the heading's texts size the columns.
inline std::vector<std::string> overlay(std::string_view heading =
                                            "{($iNo)}No.|{($iNo)}TOT|{($iNo)}Beep|{($iNo)}Vote|"
                                            "{($iNo)}CTCSS|{($iNo)}Opening|{($iNo)}Password|"
                                            "{($iNo)}Group|{($iNo)}Name|{($iNo)}RX") {
    std::vector<std::string> l = {"#S_Style",     "(FixedCols=1)(FixedRows=1)",
                                  "#S_BasicCell", "{($Basic)}",
                                  "#S_Cells",     std::string(heading)};
    for (int i = 0; i < kRows; ++i)
        l.push_back(row(i));
    for (const char* s :
         {"#", "#GI_Sheet_Sel_Misc_OnOff_Cells",
          "{(%CL_Comm_Tot_Beep[0])}Off|{(%CL_Comm_Tot_Beep[1])}On", "#", "#GI_AppInd_TimerOff",
          "Off", "#", "#GI_AppUnitIdMax", "9999999", "#", "#CellModel_Basic",
          "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)", "#CellModel_iNo",
          "^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)", "#CellModel_eWh", "S<_WHB",
          "#End_Of_Ovl"})
        l.push_back(s);
    return l;
}

struct QuietApp : AppOperations {
    void newFile() override {}
    void openFile() override {}
    void save() override {}
    void saveAs() override {}
    bool isUntitled() override { return false; }
    std::string recentFile(int) override { return {}; }
    void openRecentFile(int) override {}
    bool canPrintCurrent() override { return true; }
    void print(bool) override {}
    void exit() override {}
    int fontSizeIndex() override { return 0; }
    void applyFontSize(int) override {}
    bool toolBarVisible() override { return true; }
    void toggleToolBar() override {}
    int port() override { return 1; }
    void selectPort(int) override {}
    void usbPortNotice() override {}
    int speedHigh() override { return 0; }
    void setSpeedHigh(int) override {}
    void cloneRead() override {}
    void cloneWrite() override {}
    void cloneInformation() override {}
    ModelKind modelKind() override { return kP25Kind; }
    void changeModel(ModelKind, bool) override {}
    void about() override {}
    void openSheet(std::string_view) override {}
    void showHelpContents() override {}
    void showItemHelp(const HelpName&) override {}
    void copyToClipboard(std::string_view) override {}
    void updateModified() override {}
};

}  // namespace qx::bench
