/*
 * Reads the overlay's CTCSS tone texts into a list once and matches typed text against them by
 * prefix.
 */
#include "formats/CtcssList.h"

#include "formats/TextNumbers.h"
#include "overlay/GTex.h"

namespace qx {

CtcssList::CtcssList(std::vector<std::string> tones) : tones_(std::move(tones)) {
    for (std::string& t : tones_)
        t = textnum::upper(textnum::trim(t));
}

CtcssList CtcssList::load(cmcGTex& texts) {
    std::vector<std::string> tones;
    std::string line = texts.text(kKey, 0);
    for (int n = 1; line.empty() || line[0] != '#'; ++n) {
        std::string_view rest(line);
        for (;;) {
            const auto comma = rest.find(',');
            // Each piece, even an empty one, takes the next tone number, so numbers stay in step
            // with the order of the texts.
            tones.emplace_back(rest.substr(0, comma));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (!texts.tryText(kKey, n, line)) break;
    }
    return CtcssList(std::move(tones));
}

int CtcssList::match(std::string_view typed) const {
    const std::string wanted = textnum::upper(textnum::trim(typed));
    if (wanted.empty()) return -1;
    int first = -1;
    int count = 0;
    for (std::size_t i = 0; i < tones_.size(); ++i) {
        if (tones_[i].size() >= wanted.size() && tones_[i].compare(0, wanted.size(), wanted) == 0) {
            if (first < 0) first = static_cast<int>(i);
            ++count;
        }
    }
    // A one-character text that matches several tones is refused: "1" against "100.0" and "110.9"
    // gives -1, while "11" against "110.9" and "114.8" gives 110.9.
    if (count == 1 || (count > 1 && wanted.size() > 1)) return first;
    return -1;
}

}  // namespace qx
