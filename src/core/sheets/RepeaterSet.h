#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "items/SheetContext.h"

namespace qx {

class cmcEeprom;
class cmcEvMan;
class BusMessage;
class cmcGTex;
class Screen;

// The repeaters of one repeater group edited in a window of their own, without
// the window: the group the window's sheet stands for, the texts of its title
// bar and the snapshot that Cancel puts back. Edits go straight into the
// image; only the revert question undoes them.
class RepeaterSet {
public:
    static constexpr const char* kWindowName = "RptSetWin";
    static constexpr const char* kLayout = "GI_Sheet_RptSetWin";
    static constexpr const char* kDescriptorRest = "R 9";

    // Takes the snapshot and, with a bus, answers the current-group query
    // for as long as it lives.
    RepeaterSet(cmcEeprom& image, cmcGTex& texts, Screen& screen, cmcEvMan* bus, int group);
    ~RepeaterSet();
    RepeaterSet(const RepeaterSet&) = delete;
    RepeaterSet& operator=(const RepeaterSet&) = delete;

    int group() const { return group_; }
    // The group's repeaters as they are now.
    RecordRange range() const;
    // The group's name as the radio's display shows it, and the area text
    // that goes beside it.
    std::string siteName() const;
    std::string areaText() const;
    // How many more repeaters the group can take: the group's, the radio's
    // and the packed memory's limits together.
    int roomLeft() const;
    // The sheet's title: its name, the site counted from 1 and the room left.
    std::string sheetTitle(std::string_view sheetName) const;

    // The window is up: the sheets' titles refresh (its own among them).
    void shown();

    // Whether the image differs from the snapshot.
    bool changed() const;
    // Cancel, Escape or the frame's close box: asks before the changes are
    // undone. True when the window may close (nothing changed, or the user
    // agreed and the snapshot is back); false keeps it open, changes and all.
    bool cancel();

    // The bus asked the sheet titles to refresh, or the application wants
    // pending edits finished (the window then closes, keeping the edits).
    std::function<void()> onTitlesChanged;
    std::function<void()> onFinishEdits;

private:
    static void onBus(void* self, const BusMessage& message);
    void restore();

    cmcEeprom& image_;
    cmcGTex& texts_;
    Screen& screen_;
    cmcEvMan* bus_;
    int group_;
    // The repeater records, the group counts, and the group data that the
    // sheet's name and mark cells edit.
    std::vector<std::uint8_t> records_;
    std::vector<std::uint8_t> counts_;
    std::vector<std::uint8_t> names_;
    std::vector<std::uint8_t> groupRecords_;
    // Adding a repeater packs the image: the exchanged area and its block table.
    std::vector<std::uint8_t> packed_;
    std::vector<std::uint8_t> packTable_;
};

}  // namespace qx
