#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "formats/CellContext.h"
#include "formats/SelectionLists.h"

namespace qx {

// How typed text picks a choice.
enum class ListMatch : unsigned char {
    Number = 0,           // the caption nearest to the typed number; "of" is 0
    Caption = 1,          // the first caption that begins with the text
    CaptionOrNumber = 2,  // texts of two or more characters: by caption, else by number
};

struct ListChoiceParams {
    std::string_view list;  // "GI_Sheet_Sel_…"
    int item = 0;           // whose choices
    ListMatch match = ListMatch::Caption;
};

inline constexpr int kListEditLimit = 10;  // characters of a typed number

// The value typed text picks among `choices`; empty when it picks none.
std::optional<int> matchChoice(std::string_view typed, std::span<const SelectionChoice> choices,
                               ListMatch match);

// The choice whose caption is the typed text, trimmed, in any letter case.
std::optional<int> exactChoice(std::string_view typed, std::span<const SelectionChoice> choices);

bool formatListChoice(CellContext& ctx, std::int64_t& value, const ListChoiceParams& p,
                      SelectionLists& lists);

}  // namespace qx
