#pragma once

#include <span>
#include <string_view>

namespace qx {

// One choice of a selection list: the value it stands for and its caption.
struct SelectionChoice {
    int value = 0;
    std::string_view caption;
};

// The selection lists that list-based formats show, step through and match
// typed text against. A list is named by its key ("GI_Sheet_Sel_…") and the
// item whose choices it picks. The overlay's layout engine implements this;
// the answers must stay valid while the engine lives, so that showing a
// caption needs no copy.
class SelectionLists {
public:
    virtual ~SelectionLists() = default;

    // The choices in the order the overlay lists them.
    virtual std::span<const SelectionChoice> choices(std::string_view list, int item) = 0;

    // Whether a choice has `value`: a pick is taken only when it is one.
    bool contains(std::string_view list, int item, int value);

    // The caption of the choice with `value`; "error" when there is none.
    virtual std::string_view caption(std::string_view list, int item, int value);

    // The value of the next (direction +1) or previous (-1) choice, wrapping
    // at both ends; a value that is no choice steps to the first choice
    // forward and to the last backward. `value` itself when the list is empty.
    virtual int step(std::string_view list, int item, int value, int direction);
};

}  // namespace qx
